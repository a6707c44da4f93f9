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
    explicit BBMgr_None(BB_SCHEME_CTOR_PARAMS);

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
