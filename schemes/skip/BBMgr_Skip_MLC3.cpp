// "Skip bad blocks MLC3": "Skip Bad Blocks" that, while the host runs
// operation 3, leaves every page whose image data are blank (all 0xFF)
// without data.
#include "BlankPageSkip.h"
#include "SkipRules.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_MLC3";
}  // namespace

class BBMgr_Skip_MLC3 : public BBMgr_DirectSkip {
public:
    BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_DirectSkip(BB_SCHEME_CTOR_ARGS, kFile),
          m_pBlankPage(BlankPageMake(m_flashapi_p, m_page_sz_bytes, kFile))
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MLC3>(params); }

    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        mode = DATA_MODE_COMMON;
        BlankPageDrop(m_flashapi_p, m_pBlankPage, m_page_sz_bytes, block, page, data);
    }
    ~BBMgr_Skip_MLC3() override
    {
        dbgprintf("BBMgr_Skip_MLC3: dtor\n");
        delete[] m_pBlankPage;
        m_pBlankPage = nullptr;
    }

private:
    std::uint8_t* m_pBlankPage;  // the blank template: one whole page, main and spare bytes; run-time heap
};

BB_SCHEME_REGISTER(BBMgr_Skip_MLC3::Construct, "Skip bad blocks MLC3", 139);
