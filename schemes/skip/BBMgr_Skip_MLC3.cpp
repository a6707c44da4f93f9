// "Skip bad blocks MLC3": "Skip Bad Blocks" that, while the host runs
// operation 3, leaves every page whose image data are blank (all 0xFF)
// without data.
#include <cstring>

#include "SkipRules.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_Skip_MLC3";
constexpr int kBlankSkipOperation = 3;
}  // namespace

class BBMgr_Skip_MLC3 : public BBMgr_DirectSkip {
public:
    BBMgr_Skip_MLC3(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_DirectSkip(BB_SCHEME_CTOR_ARGS, kFile),
          m_pBlankPage(new std::uint8_t[BlankBytes()])
    {
        std::memset(m_pBlankPage, 0xFF, BlankBytes());
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MLC3>(params); }

    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        mode = DATA_MODE_COMMON;
        const int* operation = m_flashapi_p->CurrentOpGet();
        if (!operation || *operation != kBlankSkipOperation) return;
        if (std::memcmp(data[0], m_pBlankPage, BlankBytes()) != 0) return;
        DropPageData(data);
        dbgprintf("Page Skip on Blk = %u, Page = %u\n", static_cast<unsigned>(block), static_cast<unsigned>(page));
    }
    ~BBMgr_Skip_MLC3() override
    {
        dbgprintf("BBMgr_Skip_MLC3: dtor\n");
        delete[] m_pBlankPage;
        m_pBlankPage = nullptr;
    }

private:
    // Main plus spare words taken as bytes: the part of each page compared.
    std::uint32_t BlankBytes() const { return m_page_size + m_spare_size; }

    std::uint8_t* m_pBlankPage;  // the blank template, run-time heap
};

BB_SCHEME_REGISTER(BBMgr_Skip_MLC3::Construct, "Skip bad blocks MLC3", 139);
