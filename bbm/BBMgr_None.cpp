/*
 * Implements the simplest block mapping: a logical block number goes to all four sockets
 * unchanged, so bad-block lists play no part in placement. The constructor may replace the mark
 * offset held by the base, and the registration at the end makes the class selectable by its ID.
 */
#include "BBMgr_None.h"

#include "ose.h"

namespace {
const char kFile[] = "BBMgr_None";
}

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_None>(params); }

BBMgr_None::BBMgr_None(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS)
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

// An image larger than the device is cut to the device for programming: 1100 image blocks on 1024
// device blocks give 1024.
std::uint32_t BBMgr_None::NumBlocksProgGet() { return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks; }

std::uint32_t BBMgr_None::NumBlocksReadGet() { return m_image_blocks; }

int BBMgr_None::BadBlocksReadNotify() { return 0; }

BB_SCHEME_REGISTER(BBMgr_None::Construct, "None", 0);
