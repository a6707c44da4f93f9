// "Skip with Required Good Blocks": "Skip Bad Blocks" with the required good
// area that the user's settings give.
#include "RequiredGoodSkip.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_RGB";
}

class BBMgr_Skip_RGB : public BBMgr_WithLayout<BBMgr_RequiredGoodSkip, kFile> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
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
