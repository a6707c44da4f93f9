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
    // The fourteen scheme arguments and the source text of the errors the
    // scheme raises.
    BBMgr_SkipRules(BB_SCHEME_CTOR_PARAMS, const char* file)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS),
          m_file(file)
    {
    }

    // The value of a translation that places no block on a socket; the
    // engine programs and reads nothing there.
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

protected:
    // The translation of "Skip Bad Blocks" from `start` on every socket;
    // 40 (no message) when a result reaches m_dev_blocks on any socket,
    // active or not.
    void SkipTranslateEverySocket(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start);
    // The block count of "Skip Bad Blocks": min(m_image_blocks, m_dev_blocks - m_blk_bad_max).
    std::uint32_t SkipBlockCount() const;

    const char* m_file;  // source text of raised errors
};

// The operations of "Skip Bad Blocks" for the schemes that carry their own
// copy of them instead of deriving from BBMgr_Skip: the same translation
// and block counts, the same operation added after the destructor, and no
// destructor line of its own.
class BBMgr_DirectSkip : public BBMgr_SkipRules {
public:
    using BBMgr_SkipRules::BBMgr_SkipRules;

    // BlockNumTranslate(logical, phys, 0) through the table of virtual operations.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        BlockNumTranslate(logical, phys, 0);
    }
    std::uint32_t NumBlocksProgGet() override { return SkipBlockCount(); }
    // NumBlocksProgGet() through the table of virtual operations.
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
    {
        SkipTranslateEverySocket(logical, phys, start);
    }
};

// A scheme class on an intermediate base whose constructor takes the
// fourteen scheme arguments and then the scheme file's own layout record:
// the fourteen are written out once, here.
template <class Base, const auto& kLayout>
class BBMgr_WithLayout : public Base {
public:
    BBMgr_WithLayout(BB_SCHEME_CTOR_PARAMS)
        : Base(BB_SCHEME_CTOR_ARGS, kLayout)
    {
    }
};

// The guard of the skip schemes that count more logical blocks than the
// bad-block limit leaves room for (a list or mark block of their own):
// only blocks the job programs count, so a socket fails only when its bad
// blocks push a data block that map 1 selects onto a block the scheme
// cannot use.
//
// The highest of logical blocks [0, count) that map 1 selects; false when
// it selects none of them.
bool LastSelectedBlock(FlashProgAPI* api, std::uint32_t count, std::uint32_t* last);
// After the base checks: every DUT whose `landing` block (where its last
// selected data block lands) is at or beyond `first_unusable` is in the
// mask returned and, when the base checks left it active, failed as they
// fail one with too many bad blocks ("To many bad blocks on Skt%d,
// need:%d blocks", DEV_OP_READ, address 0, data 1).  *answer becomes 1 when
// a report leaves no active socket.
std::uint8_t FailSocketsThatOverrun(BadBlockMgr& mgr, const std::uint32_t landing[4], std::uint32_t first_unusable,
                                    int* answer);

// Whether `page` is one of the `count` pages listed.
bool PageListed(std::uint32_t page, const std::uint32_t* pages, std::uint32_t count);

// Leaves a page without data on every socket.
void DropPageData(std::uint8_t* data[4]);

// The debug line of the boot-area schemes with the module's build time (hh:mm:ss).
void PrintBuildBanner();
