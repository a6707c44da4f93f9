#include "NavigationSkip.h"

BBMgr_NavigationSkip::BBMgr_NavigationSkip(std::uint32_t dev_blocks, std::uint32_t image_blocks,
                                           std::uint32_t pages_per_blk, std::uint32_t blk_bad_max,
                                           std::uint32_t page_size, std::uint32_t spare_size,
                                           FlashProgAPI* flashapi_p, std::uint8_t dev_width,
                                           std::uint32_t die_avail_start, std::uint32_t die_img_start,
                                           std::uint32_t die_avail_end, std::uint32_t die_img_end,
                                           std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset,
                                           const char* file)
    : BBMgr_SkipRules(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                      dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end, whole_avail_sz_bytes,
                      bb_mark_offset),
      m_file(file)
{
}

void BBMgr_NavigationSkip::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    SkipTranslateEverySocket(logical, phys, 0, m_file);
}

std::uint32_t BBMgr_NavigationSkip::NumBlocksProgGet() { return SkipBlockCount(); }

std::uint32_t BBMgr_NavigationSkip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_NavigationSkip::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                       std::uint8_t* data[4], ImagePageInfo& window)
{
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}
