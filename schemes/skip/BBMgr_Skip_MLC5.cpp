// "Skip bad blocks MLC5": "Skip Bad Blocks" that leaves the pages of "Skip bad blocks MLC2"
// of logical block 0 without data.
#include "MlcPageSkip.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_MLC5";
}

class BBMgr_Skip_MLC5 : public BBMgr_MlcPageSkip {
public:
    BBMgr_Skip_MLC5(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                    std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                    FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                    std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                    std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_MlcPageSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                            dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end,
                            whole_avail_sz_bytes, bb_mark_offset, kMlc2SkippedPages,
                            sizeof kMlc2SkippedPages / sizeof kMlc2SkippedPages[0], kFile)
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MLC5>(params); }
    ~BBMgr_Skip_MLC5() override { dbgprintf("BBMgr_Skip_MLC5: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_MLC5::Construct, "Skip bad blocks MLC5", 186);
