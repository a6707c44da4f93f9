// "Techsonic Mode4 style": the list block of "NAND128MMODE4" pages on each
// device's first good block, the image after it.  The count of the list
// page is one byte, the entries start at byte 19.
#include "ListPageSkip.h"
#include "SkipRules.h"
#include "ose.h"

namespace {
const BBMgr_ListPageSkip::ListPageFormat kMode4Page = {"NAND128MMODE4", 1, 19, "BBMgr_MODE4"};
}

class BBMgr_MODE4 : public BBMgr_WithLayout<BBMgr_ListPageSkip, kMode4Page> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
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
