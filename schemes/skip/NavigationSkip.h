// The navigation skip schemes ("Thales Navigation Skip", "Magellan
// Navigation large blocks"): "Skip Bad Blocks" from block 0, every page
// from the image in common mode, and no translation with a start block.
#pragma once

#include <cstdint>

#include "SkipRules.h"

class BBMgr_NavigationSkip : public BBMgr_SkipRules {
public:
    BBMgr_NavigationSkip(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                         std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                         FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                         std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                         std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset, const char* file);

    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;

private:
    const char* m_file;
};
