#include "XsrScheme.h"

#include <cstdio>
#include <cstring>

#include "ose.h"

namespace xsr {

using namespace gbbm;

XsrScheme::XsrScheme(const XsrVariant& variant, BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_variant(variant), m_bus_width(dev_width)
{
}

XsrScheme::~XsrScheme()
{
    for (int i = 0; i < 4; ++i)
        for (std::uint8_t** pages :
             {m_pULockPCBBuf, m_pPartInfoBuf, m_pLockPCBBuf, m_pUnlockedMapBuf, m_pLockedMapBuf, m_pPageBuf})
            GiveBack(pages[i]);
    GiveBack(m_pEmptyMapBuf);
    GiveBack(m_pBlankBuf);
    GiveBack(m_pPartEntries);
}

void XsrScheme::InitializePartInfo()
{
    std::uint32_t read = kPartitionEntries;
    for (std::uint32_t n = 1; n <= kPartitionEntries; ++n) {
        std::uint32_t* const values[4] = {&m_ID[n - 1], &m_Attribute[n - 1], &m_Start[n - 1], &m_Length[n - 1]};
        static const char* const kFields[4] = {"ID", "Attribute", "Start", "Length"};
        try {
            for (int f = 0; f < 4; ++f) {
                char key[40];
                std::snprintf(key, sizeof key, "Partition %u %s", static_cast<unsigned>(n), kFields[f]);
                SFValueGetPrivate(key, values[f], __LINE__, m_variant.file);
            }
        } catch (...) {
            // The first missing key ends the list; a partly read partition is not counted.
            read = n - 1;
            char text[160];
            std::snprintf(text, sizeof text, "Partition info number is %d \n", static_cast<int>(read));
            m_flashapi_p->EvtLogPost(text);
            const std::uint32_t last = read ? read - 1 : 0;
            const bool any = read != 0;
            std::snprintf(text, sizeof text,
                          "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n",
                          static_cast<int>(read), any ? m_ID[last] : 0u, any ? m_Attribute[last] : 0u,
                          any ? m_Start[last] : 0u, any ? m_Length[last] : 0u);
            m_flashapi_p->EvtLogPost(text);
            break;
        }
    }
    m_partition_num = read;
    if (m_variant.count_started_partitions && read) {
        // Partition 1 is expected at block 0 and counted by the 1; never
        // more entries than were read.
        std::uint32_t count = 1;
        for (std::uint32_t k = 0; k < read; ++k) count += m_Start[k] != 0;
        m_partition_num = count < read ? count : read;
    }
    dbgprintf("m_partition_num = %d\n", static_cast<int>(m_partition_num));
}

void XsrScheme::AllocateBuffers()
{
    const char* file = m_variant.file;
    m_form = FormOf(*this, m_bus_width, WideSmallSpare::kPattern, m_variant.empty_map ? kEmptyMap : kLockedMap,
                    m_variant.slot_code);
    CheckPageForm(*this, m_form, true, file);
    m_dwPageBytes = m_form.page_bytes;
    bool complete = true;
    for (int i = 0; i < 4; ++i)
        for (std::uint8_t** pages :
             {m_pULockPCBBuf, m_pPartInfoBuf, m_pLockPCBBuf, m_pUnlockedMapBuf, m_pLockedMapBuf, m_pPageBuf})
            complete = TakePage(pages[i], m_dwPageBytes) && complete;
    if (m_variant.empty_map) complete = TakePage(m_pEmptyMapBuf, m_dwPageBytes) && complete;
    complete = TakePage(m_pBlankBuf, m_dwPageBytes) && complete;
    complete = TakePage(m_pPartEntries, kPartitionEntries * kPartitionEntryBytes) && complete;
    if (!complete) Raise(553, __LINE__, file, "Not Enough Available memory.");
}

std::uint32_t XsrScheme::NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t)
{
    return replacement::WordsProgPerPage(*this, *this, block);
}

std::uint32_t XsrScheme::NumWordsReadPerPageGet(std::uint32_t, std::uint32_t)
{
    return replacement::WordsReadPerPage(*this);
}

int XsrScheme::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    return base ? base : PCBBufferGenerate();
}

int XsrScheme::CalculateReplacementBlks()
{
    return CalculateSixBlockReplacements(*this, *this, m_variant.locked_from, m_variant.file);
}

int XsrScheme::PCBBufferGenerate()
{
    const char* file = m_variant.file;
    // Byte counts become blocks of main bytes.
    const std::uint64_t block_bytes = static_cast<std::uint64_t>(m_pages_per_blk) * m_page_size * m_dev_word_size;
    std::uint32_t start[kPartitionEntries], length[kPartitionEntries];
    for (std::uint32_t k = 0; k < m_partition_num; ++k) {
        std::uint32_t in_bytes = 0;
        SFValueGetPrivate("Partition Table Format start size", &in_bytes, __LINE__, file);
        start[k] = in_bytes && block_bytes ? static_cast<std::uint32_t>(m_Start[k] / block_bytes) : m_Start[k];
        length[k] = in_bytes && block_bytes ? static_cast<std::uint32_t>(m_Length[k] / block_bytes) : m_Length[k];
    }
    WritePartitionEntries(m_pPartEntries, m_partition_num, m_ID, m_Attribute, start, length);
    if (CalculateReplacementBlks()) return 1;

    RequireSpareLayout(*this, m_page_size, file);
    int none_left = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        for (std::uint8_t** pages : {m_pUnlockedMapBuf, m_pLockedMapBuf, m_pPartInfoBuf})
            std::memset(pages[i], 0xFF, m_dwPageBytes);
        if (replacement::MapTooSmall(*this, i, kMapEntriesPerSector, none_left)) continue;
        // Every buffer from 0xFF: a 16-bit swap would otherwise carry bytes
        // of the last build into the slot.
        for (std::uint8_t** pages : {m_pULockPCBBuf, m_pLockPCBBuf}) std::memset(pages[i], 0xFF, m_dwPageBytes);
        WritePcb(m_pULockPCBBuf[i], "ULOCKPCH", m_second_UPCB_blk[i]);
        FinishPage(*this, m_form, kUnlockedPcb, m_pULockPCBBuf[i], file);
        WritePartitionInfo(m_pPartInfoBuf[i], m_variant.partition_version, m_partition_num, m_pPartEntries);
        FinishPage(*this, m_form, kPartitionInfo, m_pPartInfoBuf[i], file);
        WritePcb(m_pLockPCBBuf[i], "LOCKPCHD", m_second_LPCB_blk[i]);
        FinishPage(*this, m_form, kLockedPcb, m_pLockPCBBuf[i], file);
        WriteMap(m_pUnlockedMapBuf[i], 1, *this, i, m_UnlockedAreaStartBlk, m_usRBAStartNo, m_usRBAStartNo);
        FinishPage(*this, m_form, kUnlockedMap, m_pUnlockedMapBuf[i], file);
        WriteMap(m_pLockedMapBuf[i], 1, *this, i, m_variant.locked_from, m_UnlockedAreaStartBlk, m_usRBAStartNo);
        FinishPage(*this, m_form, kLockedMap, m_pLockedMapBuf[i], file);
        if (m_variant.empty_map) {
            std::memset(m_pEmptyMapBuf, 0xFF, m_dwPageBytes);
            WriteMap(m_pEmptyMapBuf, 1, *this, i, 0, 0, m_usRBAStartNo);  // no block belongs: the header
            FinishPage(*this, m_form, kEmptyMap, m_pEmptyMapBuf, file);
        }
    }
    return none_left;
}

std::uint8_t* XsrScheme::ComposedPage(std::uint32_t k, std::uint32_t page, std::uint32_t i)
{
    if ((k != 2 && k != 4) || page > 1) return nullptr;
    const bool unlocked = k == 2;
    auto piece = [&](const std::uint8_t* source) { return Piece{SectorOf(source, 0), ChunkOf(m_form, source)}; };
    if (page == 0) {
        const Piece pcb = piece(unlocked ? m_pULockPCBBuf[i] : m_pLockPCBBuf[i]);
        const Piece second = unlocked ? Piece{} : piece(m_pPartInfoBuf[i]);
        const Piece pieces[4] = {pcb, pcb, second, second};
        Compose(m_pPageBuf[i], pieces);
        return m_pPageBuf[i];
    }
    const std::uint8_t* map = unlocked ? m_pUnlockedMapBuf[i] : m_pLockedMapBuf[i];
    if (!m_variant.empty_map) {
        ComposeMapPage(m_pPageBuf[i], m_form, map);
        return m_pPageBuf[i];
    }
    const Piece sector = piece(map), empty = piece(m_pEmptyMapBuf);
    const Piece pieces[4] = {sector, sector, empty, empty};
    Compose(m_pPageBuf[i], pieces);
    return m_pPageBuf[i];
}

void XsrScheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                            ImagePageInfo& window)
{
    const char* file = m_variant.file;
    const int special =
        replacement::SpecialBlockOfPage(*this, *this, kSpecialBlocks, block, page, mode, data, window, file);
    if (special < 0) return;
    const std::uint32_t k = static_cast<std::uint32_t>(special);
    if (block == 511) dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(k));
    RequireSpareLayout(*this, m_page_size, file);

    // Blank pages too go out per socket, so that the streamed path takes them.
    mode = DATA_MODE_PER_SKT;
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (m_page_size != 512) {
            std::uint8_t* composed = ComposedPage(k, page, i);
            data[i] = composed ? composed : m_pBlankBuf;
            continue;
        }
        std::uint8_t* const kinds[5] = {m_pULockPCBBuf[i], m_pPartInfoBuf[i], m_pLockPCBBuf[i], m_pUnlockedMapBuf[i],
                                        m_pLockedMapBuf[i]};
        data[i] = SmallSpecialPage(k, page, m_bus_width == 16, kinds, m_pBlankBuf, m_pPageBuf[i], m_dwPageBytes);
    }
}

}  // namespace xsr
