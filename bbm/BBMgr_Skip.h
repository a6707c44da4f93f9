// "Skip Bad Blocks": the image is written block after block from block 0,
// and every bad block of a socket is passed over on that socket, so logical
// block L lands on the L-th good block of each device.  The base checks
// stay in force.  Base of many schemes, which rely on its translation and
// block counts.
#pragma once

#include "BadBlockMgr.h"

class BBMgr_Skip : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    using BadBlockMgr::BadBlockMgr;

    // BlockNumTranslate(logical, phys, 0) through the table, so a subclass's
    // three-argument form serves both.  A subclass that overrides only one
    // form writes `using BBMgr_Skip::BlockNumTranslate;` to keep the other.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // min(m_image_blocks, m_dev_blocks - m_blk_bad_max).
    std::uint32_t NumBlocksProgGet() override;
    // NumBlocksProgGet() through the table.
    std::uint32_t NumBlocksReadGet() override;
    ~BBMgr_Skip() override;

    // Added after the destructor: the skip translation from `start`, raising
    // 40 (no message) when a result reaches m_dev_blocks on any socket,
    // active or not.  Subclasses add their own operations after this one.
    virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start);
};
