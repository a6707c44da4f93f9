#include "BBMgr_SkipOneMore.h"

#include <cstdio>

#include "LM_Phapi.h"

namespace {
const char kFile[] = "BBMgr_SkipOneMore";
}

std::uint32_t BBMgr_SkipOneMore::NumBlocksProgGet() { return BBMgr_Skip::NumBlocksProgGet() + 1; }

void BBMgr_SkipOneMore::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (IsUnmapped(i)) {
            phys[i] = kUnmapped;
            continue;
        }
        phys[i] = SkipTranslate(i, logical, start);
        if (phys[i] >= m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
    }
}

int BBMgr_SkipOneMore::FailSocketsThatOverrun(std::uint32_t last_data, std::uint32_t first_unusable)
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    int answer = 0;
    m_unmapped_duts = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (SkipTranslate(i, last_data, 0) < first_unusable) continue;
        m_unmapped_duts = static_cast<std::uint8_t>(m_unmapped_duts | (1u << i));
        if (!(LM_Phapi::ActiveDUTMaskGet() & (1u << i))) continue;
        char text[100];
        std::snprintf(text, sizeof text, "To many bad blocks on Skt%d, need:%d blocks",
                      static_cast<int>(SocketNumChange(i + 1)), static_cast<int>(m_blk_bad_listed[i] + 1));
        m_flashapi_p->EvtLogPost(text);
        if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << i), 0, 1) == 0)
            answer = 1;
    }
    return answer;
}
