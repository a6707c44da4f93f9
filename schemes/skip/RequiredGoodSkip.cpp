#include "RequiredGoodSkip.h"

#include "ose.h"

void BBMgr_RequiredGoodSkip::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_spare_size != 64) Raise(553, __LINE__, m_file, "Only Large page devices supportted by this BBM now");
}

int BBMgr_RequiredGoodSkip::HasSpecialBBmark()
{
    return 0;
}

int BBMgr_RequiredGoodSkip::ReportBadBlock(std::uint16_t mask, std::uint32_t block)
{
    if (!m_initialized) Raise(32, __LINE__, m_file, "not intialized");
    int answer = 0;
    const bool required = block >= m_dwReqGoodStart && block - m_dwReqGoodStart < m_dwReqGoodCount;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        ++m_blk_bad_found[i];
        if (required) {
            dbgprintf("%s::ReportBadBlock() ERROR:  badblk#%u found within the block#%u~#%u is not allowed\n", m_file,
                      static_cast<unsigned>(block), static_cast<unsigned>(m_dwReqGoodStart),
                      static_cast<unsigned>(m_dwReqGoodStart + m_dwReqGoodCount - 1));
            if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << i),
                                               block * 4096 + 2048, 0) == 0)
                answer = 1;
        }
        else if (m_blk_bad_listed[i] <= m_blk_bad_max) {
            m_blk_bad_list[i][m_blk_bad_listed[i]].block = block;
            ++m_blk_bad_listed[i];
        }
    }
    return answer;
}
