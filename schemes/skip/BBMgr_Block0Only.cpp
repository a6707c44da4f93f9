// "Block 0 Only": "Skip Bad Blocks" with only block 0 selected for program,
// verify and blank check.  Read still walks every block; a block that a
// socket's bad blocks push past the device end is read nowhere on that
// socket.
#include "BBMgr_Skip.h"
#include "SkipRules.h"
#include "ose.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    BBMgr_Block0OnlyType(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                         std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                         FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                         std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                         std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_Skip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                     dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end, whole_avail_sz_bytes,
                     bb_mark_offset)
    {
        dbgprintf("BBMgr_Block0OnlyType: construct\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Block0OnlyType>(params); }

    void Initialize() override
    {
        PrintBuildBanner();
        BBMgr_Skip::Initialize();
        m_flashapi_p->BlockMapSet(1, 0, true);
        for (std::uint32_t b = 1; b < m_dev_blocks; ++b) m_flashapi_p->BlockMapSet(1, b, false);
        m_flashapi_p->BlockMapCommit();
    }
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        for (std::uint32_t i = 0; i < 4; ++i) {
            std::uint32_t v = SkipTranslate(i, logical, 0);
            phys[i] = v < m_dev_blocks ? v : BBMgr_SkipRules::kUnmapped;
        }
    }
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    ~BBMgr_Block0OnlyType() override { dbgprintf("BBMgr_Block0OnlyType: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Block0OnlyType::Construct, "Block 0 Only", 209);
