#include "BBMgr_Skip.h"

#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip";
}

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip>(params); }

BBMgr_Skip::BBMgr_Skip(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                       std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                       FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                       std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                       std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_width,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, whole_avail_sz_bytes, bb_mark_offset)
{
}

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
    std::uint32_t room = m_dev_blocks - m_blk_bad_max;
    return m_image_blocks < room ? m_image_blocks : room;
}

std::uint32_t BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BB_SCHEME_REGISTER(BBMgr_Skip::Construct, "Skip Bad Blocks", 1);
