#include "BBMgr_None.h"

#include "ose.h"

namespace {
const char kFile[] = "BBMgr_None";
}

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_None>(params); }

BBMgr_None::BBMgr_None(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                       std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                       FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                       std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                       std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
    : BadBlockMgr(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_width,
                  die_avail_start, die_img_start, die_avail_end, die_img_end, whole_avail_sz_bytes, bb_mark_offset)
{
    // Offset choice 1: the mark sits in spare byte 48 of a large page.
    std::uint32_t choice = 0;
    if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &choice) && choice == 1) {
        if (m_page_size != 2048) Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
        m_bb_mark_offset = 48;
    }
}

BBMgr_None::~BBMgr_None() { dbgprintf("BBMgr_None: dtor\n"); }

void BBMgr_None::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    for (int i = 0; i < 4; ++i) phys[i] = logical;
}

std::uint32_t BBMgr_None::NumBlocksProgGet() { return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks; }

std::uint32_t BBMgr_None::NumBlocksReadGet() { return m_image_blocks; }

int BBMgr_None::BadBlocksReadNotify() { return 0; }

BB_SCHEME_REGISTER(BBMgr_None::Construct, "None", 0);
