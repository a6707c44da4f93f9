#include "BBMgr_SkipOneMore.h"

std::uint32_t BBMgr_SkipOneMore::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

void BBMgr_SkipOneMore::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        phys[i] = IsUnmapped(i) ? kUnmapped : SkipTranslate(i, logical, start);
        if (phys[i] >= m_dev_blocks || phys[i] >= m_first_unusable) phys[i] = kUnmapped;
    }
}

int BBMgr_SkipOneMore::FailSocketsThatOverrun(std::uint32_t data_blocks, std::uint32_t first_unusable)
{
    int answer = 0;
    m_unmapped_duts = 0;
    m_first_unusable = first_unusable;
    std::uint32_t last = 0;
    if (!LastSelectedBlock(m_flashapi_p, data_blocks, &last)) return 0;
    std::uint32_t landing[4];
    for (std::uint32_t i = 0; i < 4; ++i) landing[i] = SkipTranslate(i, last, 0);
    m_unmapped_duts = ::FailSocketsThatOverrun(*this, landing, first_unusable, &answer);
    return answer;
}
