// "Block 0 Only": "Skip Bad Blocks" with only block 0 selected for program,
// verify and blank check.  Read still walks every block; a block that a
// socket's bad blocks push past the device end is read nowhere on that
// socket.
#include "BBMgr_Skip.h"
#include "SkipRules.h"
#include "ose.h"

class BBMgr_Block0OnlyType : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        BadBlockMgr* scheme = ConstructInPool<BBMgr_Block0OnlyType>(params);
        dbgprintf("BBMgr_Block0OnlyType: construct\n");
        return scheme;
    }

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
