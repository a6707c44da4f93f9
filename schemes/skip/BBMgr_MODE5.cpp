// "Techsonic Mode5 style": the list block of "NAND002GMODE5" pages on each
// device's first good block, the image after it.  The count of the list
// page is two bytes, the entries start at byte 20.  The scheme selects the
// list block in both host maps itself; an image shorter than the devices'
// room gives its last block's place to the list block.
#include "ListPageSkip.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_MODE5";
const BBMgr_ListPageSkip::ListPageFormat kMode5Page = {"NAND002GMODE5", 2, 20};

}  // namespace

class BBMgr_MODE5 : public BBMgr_ListPageSkip {
public:
    BBMgr_MODE5(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_ListPageSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                             dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end,
                             whole_avail_sz_bytes, bb_mark_offset, kMode5Page, kFile)
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MODE5>(params); }

    void Initialize() override
    {
        BBMgr_ListPageSkip::Initialize();
        std::uint32_t n = NumBlocksProgGet();
        if (n == 0) return;
        m_flashapi_p->BlockMapSet(1, n - 1, true);
        m_flashapi_p->BlockMapSet(0, n - 1, true);
        m_flashapi_p->BlockMapCommit();
    }
    std::uint32_t NumBlocksProgGet() override
    {
        std::uint32_t room = RoomForImage();
        if (m_image_blocks < room) return m_image_blocks;
        return m_dwDevBlocksOffset == 0 ? room + 1 : room;
    }
    ~BBMgr_MODE5() override { dbgprintf("BBMgr_MODE5: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_MODE5::Construct, "Techsonic Mode5 style", 72);
