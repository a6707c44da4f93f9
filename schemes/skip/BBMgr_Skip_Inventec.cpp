// "Skip_Inventec": "Skip Bad Blocks" with blocks 0 to 9 required good.  With
// this scheme selected the engine also marks the bad blocks at the first
// program.
#include "RequiredGoodSkip.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_Inventec";
}

class BBMgr_Skip_Inventec : public BBMgr_RequiredGoodSkip {
public:
    BBMgr_Skip_Inventec(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                        std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                        FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                        std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                        std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_RequiredGoodSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                                 flashapi_p, dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                 whole_avail_sz_bytes, bb_mark_offset, "BBMgr_Skip_Inventec", kFile)
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_Inventec>(params); }

    void Initialize() override
    {
        BBMgr_RequiredGoodSkip::Initialize();
        m_dwReqGoodStart = 0;
        m_dwReqGoodCount = 10;
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    ~BBMgr_Skip_Inventec() override { dbgprintf("BBMgr_Skip_Inventec: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_Inventec::Construct, "Skip_Inventec", 88);
