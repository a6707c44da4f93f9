/*
 * Maps logical blocks to good device blocks socket by socket, using the lists the base collected
 * from reported bad blocks. The two-argument translation forwards to the virtual three-argument
 * one with start 0, so results are right only once the lists are filled.
 */
#include "BBMgr_Skip.h"

#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip";
}

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip>(params); }

BBMgr_Skip::~BBMgr_Skip() { dbgprintf("BBMgr_Skip: dtor\n"); }

void BBMgr_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    BlockNumTranslate(logical, phys, 0);
}

void BBMgr_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
{
    // Unlike the base service, an inactive socket is no excuse: the count
    // keeps every socket inside the device.
    for (std::uint32_t i = 0; i < 4; ++i) {
        phys[i] = SkipTranslate(i, logical, start);
        if (phys[i] >= m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
    }
}

std::uint32_t BBMgr_Skip::NumBlocksProgGet()
{
    // Reserves the allowed bad blocks: with 1024 blocks and 20 allowed, 1004 remain, so logical
    // 1003 reaches at most block 1023.
    std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_image_blocks < room ? m_image_blocks : room;
}

std::uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_SCHEME_REGISTER(BBMgr_Skip::Construct, "Skip Bad Blocks", 1);
