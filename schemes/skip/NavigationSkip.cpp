#include "NavigationSkip.h"

void BBMgr_NavigationSkip::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    SkipTranslateEverySocket(logical, phys, 0);
}

std::uint32_t BBMgr_NavigationSkip::NumBlocksProgGet()
{
    return SkipBlockCount();
}

std::uint32_t BBMgr_NavigationSkip::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

void BBMgr_NavigationSkip::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                       std::uint8_t* data[4], ImagePageInfo& window)
{
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}
