// "Skip with Required Good Blocks": "Skip Bad Blocks" with the required good
// area that the user's settings give.
#include "RequiredGoodSkip.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_RGB";
}

class BBMgr_Skip_RGB : public BBMgr_RequiredGoodSkip {
public:
    BBMgr_Skip_RGB(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                   std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                   FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                   std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                   std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_RequiredGoodSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                                 flashapi_p, dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end,
                                 whole_avail_sz_bytes, bb_mark_offset, "BBMgr_Skip_RGB", kFile)
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_RGB>(params); }

    void Initialize() override
    {
        BBMgr_RequiredGoodSkip::Initialize();
        if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &m_dwReqGoodStart))
            Raise(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Start block'");
        if (!m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &m_dwReqGoodCount))
            Raise(553, __LINE__, kFile, "Missed Special Feature 'Required good block area: Number of blocks'");
        dbgprintf("RequiredGood Block start=#%u, Number of Required good block=#%u\n",
                  static_cast<unsigned>(m_dwReqGoodStart), static_cast<unsigned>(m_dwReqGoodCount));
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
    }
    ~BBMgr_Skip_RGB() override { dbgprintf("BBMgr_Skip_RGB: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_RGB::Construct, "Skip with Required Good Blocks", 94);
