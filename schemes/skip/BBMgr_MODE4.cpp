// "Techsonic Mode4 style": the list block of "NAND128MMODE4" pages on each
// device's first good block, the image after it.  The count of the list
// page is one byte, the entries start at byte 19.
#include "ListPageSkip.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_MODE4";
const BBMgr_ListPageSkip::ListPageFormat kMode4Page = {"NAND128MMODE4", 1, 19};

}  // namespace

class BBMgr_MODE4 : public BBMgr_ListPageSkip {
public:
    BBMgr_MODE4(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_ListPageSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                             dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end,
                             whole_avail_sz_bytes, bb_mark_offset, kMode4Page, kFile)
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MODE4>(params); }

    // The image blocks that fit, plus the list block when there is one.
    std::uint32_t NumBlocksProgGet() override
    {
        std::uint32_t room = RoomForImage();
        std::uint32_t blocks = m_image_blocks < room ? m_image_blocks : room;
        return m_dwDevBlocksOffset == 0 ? blocks + 1 : blocks;
    }
    ~BBMgr_MODE4() override { dbgprintf("BBMgr_MODE4: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_MODE4::Construct, "Techsonic Mode4 style", 53);
