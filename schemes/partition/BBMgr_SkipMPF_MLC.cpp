// "Multiple Parition Skip for MLC": the QMP partition scheme for MLC parts,
// whose blank pages must stay erased: while the host programs without
// verifying (operation 3) a page whose image data are all 0xFF is
// programmed on no socket.  The special mark table is the 64-entry table of
// the "Skip with Partition style" schemes.
#include "BlankPageSkip.h"
#include "QmpPartitionScheme.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_SkipMPF_MLC";
}  // namespace

class BBMgr_SkipMPF_MLC : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SkipMPF_MLC>(params); }

    BBMgr_SkipMPF_MLC(BB_SCHEME_CTOR_PARAMS)
        : QmpPartitionScheme(BB_SCHEME_CTOR_ARGS),
          m_pBlankPage(BlankPageMake(m_flashapi_p, m_page_sz_bytes, kFile))
    {
    }

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        InitializeQmp(kFile, 64, DutLineRules());
    }

    // The base page in common mode; in operation 3 a blank page gets no data.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        mode = DATA_MODE_COMMON;
        BlankPageDrop(m_flashapi_p, m_pBlankPage, m_page_sz_bytes, block, page, data);
    }

    ~BBMgr_SkipMPF_MLC() override
    {
        dbgprintf("BBMgr_SkipMPF_MLC: dtor\n");
        delete[] m_pBlankPage;
        m_pBlankPage = nullptr;
    }

    std::uint8_t* m_pBlankPage;  // the blank template: one whole page, main and spare bytes; run-time heap
};

BB_SCHEME_REGISTER(BBMgr_SkipMPF_MLC::Construct, "Multiple Parition Skip for MLC", 153);
