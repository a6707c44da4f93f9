#include "Gbbm22Scheme.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "ose.h"

namespace gbbm {

namespace {

// Where each page kind's four buffers lie in the work space, in page buffers.
constexpr std::uint32_t kWorkSpaceSlot[Gbbm22Scheme::kPageKinds] = {0, 4, 16, 8, 12, 24, 20};
constexpr std::uint32_t kMapRoomLarge = 2 * kMapEntriesPerSector;  // the two map sectors a 2 KiB page shows
constexpr std::uint32_t kPartitionVersion = 0x00011000;

// Sector `sector` of page kind `kind`; kind -1: 0xFF.
struct SectorRef {
    std::int8_t kind;
    std::uint8_t sector;
};
constexpr SectorRef kNone = {-1, 0};

// Composed pages 0..2 of special blocks k = 2..4 on 2048-byte pages.
constexpr SectorRef kBytePages[3][3][4] = {
    {{{0, 0}, {0, 0}, {6, 0}, {6, 0}}, {{3, 0}, {3, 0}, {3, 1}, {3, 1}}, {{3, 2}, {3, 2}, {3, 3}, {3, 3}}},
    {{{5, 0}, {5, 0}, {6, 0}, {6, 0}}, {{3, 0}, {3, 0}, {3, 1}, {3, 1}}, {{3, 2}, {3, 2}, {3, 3}, {3, 3}}},
    {{{2, 0}, {2, 0}, {1, 0}, {1, 0}}, {{4, 0}, {4, 0}, {4, 1}, {4, 1}}, {{4, 2}, {4, 2}, {4, 3}, {4, 3}}},
};
// Pages 0..1 of special blocks 2 and 4 on 1024-word pages (k = 3 is blank).
constexpr SectorRef kWordPages[2][2][4] = {
    {{{0, 0}, {0, 0}, kNone, kNone}, {{3, 0}, {3, 0}, {3, 1}, {3, 1}}},
    {{{2, 0}, {2, 0}, {1, 0}, {1, 0}}, {{4, 0}, {4, 0}, {4, 1}, {4, 1}}},
};

std::uint8_t* TakeHeap(std::uint32_t bytes, bool& complete)
{
    auto* buffer = new (std::nothrow) std::uint8_t[bytes];
    if (buffer)
        std::memset(buffer, 0xFF, bytes);
    else
        complete = false;
    return buffer;
}

}  // namespace

Gbbm22Scheme::Gbbm22Scheme(const Gbbm22Variant& variant, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_variant(variant), m_bus_width(dev_width)
{
    dbgprintf("%s", m_variant.ctor_line);
}

Gbbm22Scheme::~Gbbm22Scheme()
{
    dbgprintf("%s", m_variant.dtor_line);
    ReleaseBuffers();
}

void Gbbm22Scheme::ReleaseBuffers()
{
    delete[] m_pBlankBuf;
    m_pBlankBuf = nullptr;
    for (std::uint8_t*& page : m_pPageBuf) {
        delete[] page;
        page = nullptr;
    }
    delete[] m_pPartEntries;
    m_pPartEntries = nullptr;
}

void Gbbm22Scheme::InitializePartInfo()
{
    const char* file = m_variant.file;
    SFValueGetPrivate("NumOfPartEntry", &m_partition_num, __LINE__, file);
    // The page, the key set and the arrays hold 31.
    if (m_partition_num > kPartitionEntries) Raise(553, __LINE__, file, "NumOfPartEntry is larger than 31.");
    for (std::uint32_t n = 1; n <= m_partition_num; ++n) {
        std::uint32_t* const values[4] = {&m_ID[n - 1], &m_Attribute[n - 1], &m_Start[n - 1], &m_Length[n - 1]};
        static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
        for (int f = 0; f < 4; ++f) {
            char key[40];
            std::snprintf(key, sizeof key, "Partition %u %s", static_cast<unsigned>(n), kFields[f]);
            SFValueGetPrivate(key, values[f], __LINE__, file);
        }
    }
}

void Gbbm22Scheme::Initialize()
{
    const char* file = m_variant.file;
    InitializePartInfo();
    replacement::ReadListRoom(*this, *this, kSpecialBlocks, file);
    BadBlockMgr::Initialize();

    m_form = FormOf(*this, m_bus_width, WideSmallSpare::kPattern, kEpiaInfo);
    CheckPageForm(*this, m_form, true, file);
    m_dwPageBytes = m_form.page_bytes;
    m_map_sectors = m_page_size == 512 ? 1 : 4;

    std::uint8_t* space = nullptr;
    const std::uint32_t space_bytes = m_flashapi_p->WorkSpaceGet(&space);
    if (!space || space_bytes / kPageKinds / 4 < m_dwPageBytes)
        Raise(545, __LINE__, file, "Work Space not large enough, check Database !!!");
    for (std::uint32_t kind = 0; kind < kPageKinds; ++kind)
        for (std::uint32_t i = 0; i < 4; ++i) {
            std::uint8_t* page = space + (kWorkSpaceSlot[kind] + i) * m_dwPageBytes;
            std::memset(page, 0xFF, m_dwPageBytes);
            m_kind[kind][i] = page;
        }
    ReleaseBuffers();  // a second Initialize takes them afresh
    bool complete = true;
    m_pBlankBuf = TakeHeap(m_dwPageBytes, complete);
    for (std::uint8_t*& page : m_pPageBuf) page = TakeHeap(m_dwPageBytes, complete);
    m_pPartEntries = TakeHeap(kPartitionEntries * kPartitionEntryBytes, complete);
    if (!complete) Raise(553, __LINE__, file, "Not Enough Available memory.");

    replacement::ReadAreas(*this, *this, file);
    m_form.rba_start = m_usRBAStartNo;
    replacement::PostUnlockedStart(*this, *this);
    SFValueGetPrivate("EPIAID", &m_dwEPIAID, __LINE__, file);
    SFValueGetPrivate("EPIASize", &m_dwEPIASize, __LINE__, file);
    std::memset(m_EPIAInfo, 0xFF, sizeof m_EPIAInfo);
    for (std::uint32_t t = 0; t < 2; ++t) {
        char* text = nullptr;
        if (m_flashapi_p->SFStringGet(t == 0 ? "EPIAInf1" : "EPIAInf2", &text))
            CopyEpiaText(m_EPIAInfo + t * kEpiaTextBytes, text);
    }
    replacement::CheckAreas(*this, *this, file);
    // Map 1 by logical block, map 0 by device block.
    replacement::SelectSpecialBlocks(*this, m_dwUserBlkAmount, m_usRBAStartNo, kSpecialBlocks);
}

void Gbbm22Scheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    TranslateSixBlocks(*this, *this, logical, phys, m_variant.file);
}

std::uint32_t Gbbm22Scheme::NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t)
{
    return replacement::WordsProgPerPage(*this, *this, block);
}

std::uint32_t Gbbm22Scheme::NumWordsReadPerPageGet(std::uint32_t, std::uint32_t)
{
    return replacement::WordsReadPerPage(*this);
}

int Gbbm22Scheme::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    return base ? base : PCBBufferGenerate();
}

int Gbbm22Scheme::CalculateReplacementBlks() { return CalculateSixBlockReplacements(*this, *this, 0, m_variant.file); }

int Gbbm22Scheme::PCBBufferGenerate()
{
    const char* file = m_variant.file;
    WritePartitionEntries(m_pPartEntries, m_partition_num, m_ID, m_Attribute, m_Start, m_Length);
    if (CalculateReplacementBlks()) return 1;

    RequireSpareLayout(*this, m_page_size, file);
    const std::uint32_t map_room = m_map_sectors == 1 ? kMapEntriesPerSector : kMapRoomLarge;
    int none_left = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint8_t** pages : {m_pUnlockedMapBuf, m_pLockedMapBuf, m_pPartInfoBuf, m_pEPIABuf})
            std::memset(pages[i], 0xFF, m_dwPageBytes);
        if (replacement::MapTooSmall(*this, i, map_room, none_left)) continue;
        for (std::uint8_t** pages : {m_pULockPCBBuf, m_pLockPCBBuf, m_pULockPCB2Buf})
            std::memset(pages[i], 0xFF, m_dwPageBytes);
        WritePcb(m_pULockPCBBuf[i], "ULOCKPCH", m_second_UPCB_blk[i]);
        WritePartitionInfo(m_pPartInfoBuf[i], kPartitionVersion, m_partition_num, m_pPartEntries);
        WritePcb(m_pLockPCBBuf[i], "LOCKPCHD", m_second_LPCB_blk[i]);
        WriteMap(m_pUnlockedMapBuf[i], m_map_sectors, *this, i, m_UnlockedAreaStartBlk, m_usRBAStartNo,
                 m_usRBAStartNo);
        WriteMap(m_pLockedMapBuf[i], m_map_sectors, *this, i, 0, m_UnlockedAreaStartBlk, m_usRBAStartNo);
        WritePcb(m_pULockPCB2Buf[i], "ULOCKPCH", m_first_UPCB_blk[i]);
        WriteEpia(m_pEPIABuf[i], m_dwEPIAID, m_dwEPIASize, m_EPIAInfo);
        for (std::uint32_t kind = 0; kind < kPageKinds; ++kind)
            FinishPage(*this, m_form, static_cast<std::uint8_t>(kind), m_kind[kind][i], file);
    }
    return none_left;
}

std::uint8_t* Gbbm22Scheme::ComposedPage(std::uint32_t k, std::uint32_t page, std::uint32_t i)
{
    const SectorRef* refs = nullptr;
    if (m_page_size == 2048) {
        // Page 2 carries map sectors 2 and 3, which only a failed socket fills.
        if (page > 2 || (page == 2 && m_blk_bad_listed[i] <= kMapRoomLarge)) return nullptr;
        refs = kBytePages[k - 2][page];
    } else {
        if (k == 3 || page > 1) return nullptr;
        refs = kWordPages[k == 2 ? 0 : 1][page];
    }
    Piece pieces[4];
    for (int s = 0; s < 4; ++s) {
        if (refs[s].kind < 0) continue;
        const std::uint8_t* source = m_kind[refs[s].kind][i];
        pieces[s] = {SectorOf(source, refs[s].sector), ChunkOf(m_form, source), nullptr, true};
    }
    Compose(m_pPageBuf[i], pieces);
    return m_pPageBuf[i];
}

void Gbbm22Scheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                               ImagePageInfo& window)
{
    const char* file = m_variant.file;
    // Block 0 page 0 is always in range: rebuilding before the range check
    // is rebuilding after it.
    if (m_variant.rebuild_at_start && block == 0 && page == 0) PCBBufferGenerate();
    const int special = replacement::SpecialBlockOfPage(*this, *this, kSpecialBlocks, block, page, mode, data, window, file);
    if (special < 0) return;
    const std::uint32_t k = static_cast<std::uint32_t>(special);
    RequireSpareLayout(*this, m_page_size, file);

    // Blank pages too go out per socket, so that the streamed path takes them.
    mode = DATA_MODE_PER_SKT;
    for (std::uint32_t i = 0; i < 4; ++i) {
        data[i] = m_pBlankBuf;
        if (k < 2 || k == 5) continue;
        if (m_page_size != 512) {
            if (std::uint8_t* composed = ComposedPage(k, page, i)) data[i] = composed;
            continue;
        }
        std::uint8_t* const kinds[5] = {m_kind[0][i], m_kind[1][i], m_kind[2][i], m_kind[3][i], m_kind[4][i]};
        data[i] = SmallSpecialPage(k, page, m_bus_width == 16, kinds, m_pBlankBuf, m_pPageBuf[i], m_dwPageBytes);
    }
}

}  // namespace gbbm
