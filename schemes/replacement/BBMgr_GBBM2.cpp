// "Samsung GBBM2": bad blocks are replaced from the reserved block area at
// the device's end instead of skipped; each socket gets its partition
// control blocks and two block maps in three special blocks of the RBA
// (Gbbm2Pages.h), from which the target's flash layer learns the
// replacements.  The special pages of 2 KiB pages on an 8-bit bus are not
// built yet: programming stops at the first of them with 552 "Under
// development.", ordinary blocks program as usual.
//
// Special pages by m_page_size:
//   512 words   whole buffers (Gbbm2Pages::ComposedBlockOfPage); on a 16-bit bus
//               with an all-0xFF spare
//   1024 words  (16-bit bus) composed 2 KiB pages, no code in the chunks:
//     UPCB#1    page 0 unlocked PCB, PCB, 0xFF, 0xFF; page 1 UBMP, UBMP, two empty maps
//     UPCB#2    blank
//     LPCB      page 0 locked PCB, PCB, image sectors 2 and 3 of its logical
//               block; page 1 LBMP, LBMP, two empty maps
//     pages 2 and above blank
#include "Gbbm2Pages.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_GBBM2";

}  // namespace

class BBMgr_GBBM2 : public BadBlockMgr, protected replacement::ReservedAreas, protected gbbm::Gbbm2Pages {
public:
    explicit BBMgr_GBBM2(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_bus_width(dev_width) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_GBBM2>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        replacement::TranslateBlock(*this, *this, SpecialBlocks(), kSpecialBlocks, logical, phys, kFile);
    }
    std::uint32_t NumBlocksProgGet() override { return m_dwUserBlkAmount + kSpecialBlocks; }
    std::uint32_t NumBlocksReadGet() override { return m_dwUserBlkAmount; }
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t) override
    {
        return replacement::WordsProgPerPage(*this, *this, block);
    }
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t, std::uint32_t) override
    {
        return replacement::WordsReadPerPage(*this);
    }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override
    {
        const int base = BadBlockMgr::BadBlocksReadNotify();
        return base ? base : PCBBufferGenerate();
    }
    void NewImageDataNotify() override {}
    ~BBMgr_GBBM2() override { dbgprintf("BBMgr_GBBM2: dtor\n"); }

    virtual int PCBBufferGenerate()
    {
        if (CalculateReplacementBlks()) return 1;
        return BuildPages(*this, *this, kFile);
    }
    virtual int CalculateReplacementBlks() { return CalculateGbbm2Replacements(*this, *this, kFile); }

private:
    std::uint8_t m_bus_width;  // 8 or 16
};

void BBMgr_GBBM2::Initialize()
{
    InitializeAreasAndPages(*this, *this, m_bus_width, gbbm::WideSmallSpare::kBlank, false, kFile);
    replacement::CheckAreas(*this, *this, kFile);
    replacement::SelectSpecialBlocks(*this, m_dwUserBlkAmount, m_dwUserBlkAmount, kSpecialBlocks);
}

void BBMgr_GBBM2::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                              ImagePageInfo& window)
{
    const int special = ComposedBlockOfPage(*this, *this, block, page, mode, data, window, false, kFile);
    if (special < 0) return;
    const std::uint32_t k = static_cast<std::uint32_t>(special);

    if (k == 1 || page >= 2) {
        HandOut(m_pBlankBuf, mode, data);
        return;
    }
    const std::uint8_t* image = nullptr;
    if (k == 2 && page == 0) {
        std::uint8_t* image_page[4];
        BadBlockMgr::PageDataGet(block, 0, mode, image_page, window);
        image = image_page[0];
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (page == 0)
            ComposePcbPage(i, k == 0 ? m_pULockPCBBuf : m_pLockPCBBuf, image);
        else
            ComposeMapPage(i, k == 0 ? m_pUnlockedMapBuf : m_pLockedMapBuf);
        data[i] = m_pPageBuf[i];
    }
    mode = DATA_MODE_PER_SKT;
}

BB_SCHEME_REGISTER(BBMgr_GBBM2::Construct, "Samsung GBBM2", 33);
