// "None": every logical block on the device block of the same number on
// every socket, the image unchanged, no socket ever failed for its bad
// blocks (they are still found, listed and reported).
#pragma once

#include "BadBlockMgr.h"

class BBMgr_None : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // "Bad Block Marker Offset" = 1 moves the mark to byte 48 on a
    // 2048-word page and raises 553 on any other page size.
    BBMgr_None(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
               std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size, FlashProgAPI* flashapi_p,
               std::uint8_t dev_width, std::uint32_t die_avail_start, std::uint32_t die_img_start,
               std::uint32_t die_avail_end, std::uint32_t die_img_end, std::uint32_t whole_avail_sz_bytes,
               std::uint32_t bb_mark_offset);

    // phys[0..3] = logical, no range test.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // min(m_dev_blocks, m_image_blocks).
    std::uint32_t NumBlocksProgGet() override;
    // m_image_blocks.
    std::uint32_t NumBlocksReadGet() override;
    // 0 at once: no base check runs.
    int BadBlocksReadNotify() override;
    ~BBMgr_None() override;
};
