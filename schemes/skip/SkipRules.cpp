#include "SkipRules.h"

#include <cstring>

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
