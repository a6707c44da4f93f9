// What the skip schemes that do not derive from "Skip Bad Blocks" share
// with it, so each of them states only its own rule.
//
// BBMgr_SkipRules adds no virtual operation and prints no destructor line:
// a class derived from it keeps BadBlockMgr's table of virtual operations
// and its own destructor line followed by BadBlockMgr's.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

class BBMgr_SkipRules : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;

    // The value of a translation that places no block on a socket; the
    // engine programs and reads nothing there.
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

protected:
    // The translation of "Skip Bad Blocks" from `start` on every socket;
    // 40 (no message, raised with `file`) when a result reaches m_dev_blocks
    // on any socket, active or not.
    void SkipTranslateEverySocket(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start,
                                  const char* file);
    // The block count of "Skip Bad Blocks": min(m_image_blocks, m_dev_blocks - m_blk_bad_max).
    std::uint32_t SkipBlockCount() const;
};

// Whether `page` is one of the `count` pages listed.
bool PageListed(std::uint32_t page, const std::uint32_t* pages, std::uint32_t count);

// Leaves a page without data on every socket.
void DropPageData(std::uint8_t* data[4]);

// The debug line of the boot-area schemes with the module's build time (hh:mm:ss).
void PrintBuildBanner();
