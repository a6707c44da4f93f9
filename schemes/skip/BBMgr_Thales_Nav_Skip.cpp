// "Thales Navigation Skip": "Skip Bad Blocks" on the factory marks.
#include "NavigationSkip.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Thales_Nav_Skip";
}

class BBMgr_Thales_Nav_Skip : public BBMgr_NavigationSkip {
public:
    BBMgr_Thales_Nav_Skip(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                          std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                          FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                          std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                          std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_NavigationSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                               flashapi_p, dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end,
                               whole_avail_sz_bytes, bb_mark_offset, kFile)
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Thales_Nav_Skip>(params); }
    ~BBMgr_Thales_Nav_Skip() override { dbgprintf("BBMgr_Thales_Nav_Skip: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Thales_Nav_Skip::Construct, "Thales Navigation Skip", 23);
