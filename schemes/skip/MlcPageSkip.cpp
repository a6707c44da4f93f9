#include "MlcPageSkip.h"

const std::uint32_t kMlc2SkippedPages[8] = {4, 5, 6, 7, 8, 9, 126, 127};

BBMgr_MlcPageSkip::BBMgr_MlcPageSkip(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                                     std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                                     FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                                     std::uint32_t die_img_start, std::uint32_t die_avail_end,
                                     std::uint32_t die_img_end, std::uint32_t whole_avail_sz_bytes,
                                     std::uint32_t bb_mark_offset, const SkippedPages& skipped)
    : BBMgr_DirectSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                      dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end, whole_avail_sz_bytes,
                      bb_mark_offset, skipped.file),
      m_skipped(skipped)
{
}

void BBMgr_MlcPageSkip::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                    ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    if (block == 0 && PageListed(page, m_skipped.pages, m_skipped.count)) DropPageData(data);
}
