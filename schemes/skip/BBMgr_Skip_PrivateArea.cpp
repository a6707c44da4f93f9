// "Skip Bad Blocks within PrivateArea": "Skip Bad Blocks" that programs no
// more image blocks than the private area the user sets, counted in good
// blocks from the start of the device.  Large-page devices only.
#include "SkipRules.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_PrivateArea";
const char kPrivateAreaBlocks[] = "Blocks of Private Area";
}  // namespace

class BBMgr_Skip_PRA : public BBMgr_WithLayout<BBMgr_DirectSkip, kFile> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_PRA>(params); }

    void Initialize() override
    {
        dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
        BadBlockMgr::Initialize();
        if (m_spare_size != 64) Raise(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
        m_dwPrivateAreaBlocks = 33;
        if (!m_flashapi_p->SFValueGet(kPrivateAreaBlocks, &m_dwPrivateAreaBlocks))
            Raise(553, __LINE__, kFile, "Missed Special Feature 'Blocks of Private Area'");
        if (m_dwPrivateAreaBlocks > m_dev_blocks - m_blk_bad_max)
            Raise(553, __LINE__, kFile, "the value of 'Blocks of Private Area' is over range!");
        dbgprintf("Blocks of Private Area=#%u\n", static_cast<unsigned>(m_dwPrivateAreaBlocks));
    }
    std::uint32_t NumBlocksProgGet() override
    {
        return m_image_blocks < m_dwPrivateAreaBlocks ? m_image_blocks : m_dwPrivateAreaBlocks;
    }
    ~BBMgr_Skip_PRA() override { dbgprintf("BBMgr_Skip_PRA: dtor\n"); }

private:
    std::uint32_t m_dwPrivateAreaBlocks = 33;  // logical blocks of the private area
};

BB_SCHEME_REGISTER(BBMgr_Skip_PRA::Construct, "Skip Bad Blocks within PrivateArea", 107);
