// "Techsonic Mode5 style": the list block of "NAND002GMODE5" pages on each
// device's first good block, the image after it.  The count of the list
// page is two bytes, the entries start at byte 20.  The scheme selects the
// list block in both host maps itself; an image shorter than the devices'
// room gives its last block's place to the list block.
#include "ListPageSkip.h"
#include "SkipRules.h"
#include "ose.h"

namespace {
const BBMgr_ListPageSkip::ListPageFormat kMode5Page = {"NAND002GMODE5", 2, 20, "BBMgr_MODE5"};
}

class BBMgr_MODE5 : public BBMgr_WithLayout<BBMgr_ListPageSkip, kMode5Page> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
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
