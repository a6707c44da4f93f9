#include "SkipRules.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "build_info.h"
#include "ose.h"

void BBMgr_SkipRules::SkipTranslateEverySocket(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        phys[i] = SkipTranslate(i, logical, start);
        if (phys[i] >= m_dev_blocks) Raise(40, __LINE__, m_file, nullptr);
    }
}

std::uint32_t BBMgr_SkipRules::SkipBlockCount() const
{
    std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_image_blocks < room ? m_image_blocks : room;
}

bool LastSelectedBlock(FlashProgAPI* api, std::uint32_t count, std::uint32_t* last)
{
    for (std::uint32_t l = count; l-- > 0;)
        if (api->BlockMapGet(1, l)) {
            *last = l;
            return true;
        }
    return false;
}

std::uint8_t FailSocketsThatOverrun(BadBlockMgr& mgr, const std::uint32_t landing[4], std::uint32_t first_unusable,
                                    int* answer)
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    std::uint8_t overrun = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (landing[i] < first_unusable) continue;
        overrun = static_cast<std::uint8_t>(overrun | (1u << i));
        if (!(LM_Phapi::ActiveDUTMaskGet() & (1u << i))) continue;  // failed already by the base checks
        char text[100];
        std::snprintf(text, sizeof text, "To many bad blocks on Skt%d, need:%d blocks",
                      static_cast<int>(BadBlockMgr::SocketNumChange(i + 1)),
                      static_cast<int>(mgr.m_blk_bad_listed[i] + 1));
        mgr.m_flashapi_p->EvtLogPost(text);
        if (mgr.m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << i), 0,
                                               1) == 0)
            *answer = 1;
    }
    return overrun;
}

bool PageListed(std::uint32_t page, const std::uint32_t* pages, std::uint32_t count)
{
    for (std::uint32_t k = 0; k < count; ++k)
        if (pages[k] == page) return true;
    return false;
}

void DropPageData(std::uint8_t* data[4])
{
    for (int i = 0; i < 4; ++i) data[i] = nullptr;
}

void PrintBuildBanner()
{
    // The build date ends with the time of day.
    const char* date = NAND_BUILD_DATE;
    std::size_t length = std::strlen(date);
    dbgprintf("*******StdNand was built at %s*******************\n", length >= 8 ? date + length - 8 : date);
}
