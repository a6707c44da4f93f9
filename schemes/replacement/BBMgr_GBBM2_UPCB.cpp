// "Samsung GBBM2_UPCB": GBBM2 (Gbbm2Pages.h) with an unlocked PCB in both
// unlocked-PCB blocks, each naming the other, the rest of every PCB block's
// first page from the image, 2 KiB pages on both bus widths, and the special
// blocks read back with the image.  "LPCB location in image file" says
// where the data around the locked PCB come from: 0 the image block at the
// locked PCB's own logical place; 1 and 2 image block m_dev_blocks - 1,
// which with 1 also receives the locked PCB block when it is read.
//
// Composed 2 KiB pages (1024 words on a 16-bit bus, 2048 bytes on an 8-bit
// bus), no code in the chunks:
//   UPCB#1, UPCB#2  page 0 unlocked PCB, PCB, image sectors 2 and 3 of the
//                   block; UPCB#2 names UPCB#1 at bytes 10-11 and 522-523
//                   page 1 UBMP, UBMP, two empty maps
//   LPCB            page 0 locked PCB, PCB, image sectors 2 and 3 (see above)
//                   page 1 LBMP, LBMP, two empty maps
//   pages 2 and above the blank page, common to every socket
// 512-word pages are those of GBBM2, with the small spare layout on both buses.
#include <cstdio>
#include <new>
#include <utility>

#include "Gbbm2Pages.h"
#include "LittleEndian.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_GBBM2_UPCB";

const char* const kLocationLines[] = {"m_LPCB_Location=0, Next block after UPCB#2",
                                      "m_LPCB_Location=1, Last block of device image",
                                      "m_LPCB_Location=2, Last block of device image (DLL handle)"};

}  // namespace

class BBMgr_GBBM2_UPCB : public BadBlockMgr, protected replacement::ReservedAreas, protected gbbm::Gbbm2Pages {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_GBBM2_UPCB>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        replacement::TranslateBlock(*this, *this, SpecialBlocks(), kSpecialBlocks, logical, phys, kFile);
    }
    std::uint32_t NumBlocksProgGet() override { return m_dwUserBlkAmount + kSpecialBlocks; }
    // Reading covers the special blocks.
    std::uint32_t NumBlocksReadGet() override { return m_dwUserBlkAmount + kSpecialBlocks; }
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
    void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                         ImagePageInfo& window) override;
    int BadBlocksReadNotify() override
    {
        const int base = BadBlockMgr::BadBlocksReadNotify();
        return base ? base : PCBBufferGenerate();
    }
    void NewImageDataNotify() override {}
    ~BBMgr_GBBM2_UPCB() override
    {
        dbgprintf("BBMgr_GBBM2_UPCB: dtor\n");
        delete[] m_pFetchBuf;
    }

    virtual int PCBBufferGenerate()
    {
        if (CalculateReplacementBlks()) return 1;
        return BuildPages(*this, *this, kFile);
    }
    virtual int CalculateReplacementBlks() { return CalculateGbbm2Replacements(*this, *this, kFile); }
    // Image page (block, page) whatever the logical layout: from the window
    // when the page lies wholly in it, else fetched from the host.  40 (no
    // message) for a page beyond the image or one the host cannot deliver.
    virtual void PageDataGetExtra(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                  ImagePageInfo& window);

private:
    // The page at image byte `offset` in the window, or null when it does not
    // lie wholly in it.
    std::uint8_t* InWindow(std::uint64_t offset, const ImagePageInfo& window) const;
    // UPCB#2's page 0 names UPCB#1: the block fields of both PCB sectors.
    void NameFirstUnlockedPcb(std::uint32_t i);

    std::uint32_t m_LPCB_Location = 0;
    std::uint8_t* m_pFetchBuf = nullptr;  // one image page from the host, m_page_sz_bytes
};

void BBMgr_GBBM2_UPCB::Initialize()
{
    InitializeAreasAndPages(*this, *this, m_dev_width, gbbm::WideSmallSpare::kSmallLayout, true, kFile);
    if (!m_pFetchBuf) m_pFetchBuf = new (std::nothrow) std::uint8_t[m_page_sz_bytes];
    if (!m_pFetchBuf) Raise(553, __LINE__, kFile, "Not Enough Available memory.");
    SFValueGetPrivate("LPCB location in image file", &m_LPCB_Location, __LINE__, kFile);
    if (m_LPCB_Location > 2) {
        char text[64];
        std::snprintf(text, sizeof text, "Error: m_LPCB_Location = %d is larger than 2",
                      static_cast<int>(m_LPCB_Location));
        m_flashapi_p->EvtLogPost(text);
        m_LPCB_Location = 0;
    } else {
        m_flashapi_p->EvtLogPost(kLocationLines[m_LPCB_Location]);
    }
    replacement::CheckAreas(*this, *this, kFile);
    // The special blocks are programmed and erased whatever the host's maps hold, as with GBBM2.
    replacement::SelectSpecialBlocks(*this, m_dwUserBlkAmount, m_dwUserBlkAmount, kSpecialBlocks);
}

std::uint8_t* BBMgr_GBBM2_UPCB::InWindow(std::uint64_t offset, const ImagePageInfo& window) const
{
    if (!window.beg_data_p || window.end_data_p < window.beg_data_p || offset < window.data_offset) return nullptr;
    const std::uint64_t into = offset - window.data_offset;
    const std::uint64_t last_valid = static_cast<std::uint64_t>(window.end_data_p - window.beg_data_p);
    if (into + m_page_sz_bytes - 1 > last_valid) return nullptr;
    return window.beg_data_p + into;
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                        std::uint8_t* data[4], ImagePageInfo& window)
{
    mode = DATA_MODE_COMMON;
    const std::uint64_t offset = (static_cast<std::uint64_t>(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    const std::uint64_t image_end = static_cast<std::uint64_t>(m_image_blocks) * m_pages_per_blk * m_page_sz_bytes;
    if (offset >= image_end || page > m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    std::uint8_t* p = InWindow(offset, window);
    if (!p) {
        ImagePageInfo fetch{};
        fetch.beg_data_p = m_pFetchBuf;
        // A short answer would leave part of the page stale.
        if (m_flashapi_p->ImageBufGet(offset, &fetch, m_page_sz_bytes) < m_page_sz_bytes)
            Raise(40, __LINE__, kFile, nullptr);
        p = m_pFetchBuf;
    }
    for (int i = 0; i < 4; ++i) data[i] = p;
}

void BBMgr_GBBM2_UPCB::PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                                       ImagePageInfo& window)
{
    if (m_LPCB_Location != 1 || block != m_dwUserBlkAmount + 2) {
        BadBlockMgr::PageDataGetRead(block, page, destination, window);
        return;
    }
    // The locked PCB block belongs at the image's last device block; a page
    // read outside the window would have nowhere to go but a scratch buffer.
    const std::uint64_t offset =
        (static_cast<std::uint64_t>(m_dev_blocks - 1) * m_pages_per_blk + page) * m_page_sz_bytes;
    destination = InWindow(offset, window);
    if (!destination) Raise(552, __LINE__, kFile, "LPCB read-back block is outside the image window.");
}

void BBMgr_GBBM2_UPCB::NameFirstUnlockedPcb(std::uint32_t i)
{
    const bool swapped = m_dev_word_size == 2 && m_flashapi_p->OptionFlagGet(8) == 0;
    for (std::uint32_t at : {10u, 10u + gbbm::kSectorBytes}) {
        std::uint8_t* field = m_pPageBuf[i] + at;
        Store16LE(field, static_cast<std::uint16_t>(m_first_UPCB_blk[i]));
        if (swapped) std::swap(field[0], field[1]);
    }
}

void BBMgr_GBBM2_UPCB::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                   ImagePageInfo& window)
{
    const int special = ComposedBlockOfPage(*this, *this, block, page, mode, data, window, true, kFile);
    if (special < 0) return;
    const std::uint32_t k = static_cast<std::uint32_t>(special);

    if (page >= 2) {
        mode = DATA_MODE_COMMON;
        for (int i = 0; i < 4; ++i) data[i] = m_pBlankBuf;
        return;
    }
    const std::uint8_t* image = nullptr;
    if (page == 0) {
        std::uint8_t* image_page[4];
        if (k == 2 && m_LPCB_Location != 0)
            PageDataGetExtra(m_dev_blocks - 1, 0, mode, image_page, window);
        else
            BadBlockMgr::PageDataGet(block, 0, mode, image_page, window);
        image = image_page[0];
    }
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (page == 0)
            ComposePcbPage(i, k < 2 ? m_pULockPCBBuf : m_pLockPCBBuf, image);
        else
            ComposeMapPage(i, k < 2 ? m_pUnlockedMapBuf : m_pLockedMapBuf);
        if (k == 1 && page == 0) NameFirstUnlockedPcb(i);
        data[i] = m_pPageBuf[i];
    }
    mode = DATA_MODE_PER_SKT;
}

BB_SCHEME_REGISTER(BBMgr_GBBM2_UPCB::Construct, "Samsung GBBM2_UPCB", 28);
