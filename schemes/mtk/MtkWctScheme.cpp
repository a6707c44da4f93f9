/*
 * Plans where the code and the file system of an MTK image go on four sockets, and rewrites the
 * pages that name those places. Initialize reads and checks the settings, loads the image's tables
 * and selects the blocks to program; later code indexes arrays on the strength of those checks.
 * Once the bad blocks are read, BadBlocksReadNotify fills m_dwBlockMap by the FDM 4.x or the FDM
 * 5.0 path, then builds the ex-headers from the result. BlockNumTranslate answers from these maps,
 * and PageDataGet patches their numbers into per-socket page copies, so the maps must be complete
 * before pages are asked for.
 */
#include "MtkWctScheme.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "LittleEndian.h"
#include "codes/SwapBuff.h"
#include "ose.h"

namespace {

// Settings are looked up by these strings exactly as spelled here, so a changed spelling would ask
// for another setting.
const char kMaxPartitionsKey[] = "Max Partitions";
const char kFeatureKey[] = "Feature set";
const char kMapTableKey[] = "Map Table Offset";
const char kExBlockKey[] = "Ex-Header Block";
const char kExAddrKey[] = "Ex-Header Addr";
const char kFsStartKey[] = "FielSystem Start Block";
const char kFsPhysicalKey[] = "FielSystem Start Physical Block";
const char kFsBlocksKey[] = "FileSystem Physical number of Blocks";
const char kShortImage[] = "Image Error: Map table exceeds image size.";
// Sizes the reserve pointers in MapSocket5; MakeFSData refuses a region with more groups, which
// would index past them.
constexpr std::uint32_t kMaxGroups = 8;
constexpr std::uint32_t kMaxRegions = 255;  // a record's region byte 0xFF marks it empty
constexpr std::uint32_t kFreeInFrontOf3 = 5;  // good blocks left free in front of partition 3

}  // namespace

// The file system starts out at the device's end, meaning there is none and all blocks in front
// belong to code.
MtkWctScheme::MtkWctScheme(BB_SCHEME_CTOR_PARAMS) : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS), m_FS_Start_L(m_dev_blocks)
{
}

// The callers have no return behind this or the other Refuse methods and go on to use the refused
// value, so they count on control not coming back.
void MtkWctScheme::RefuseSetting(const char* key, std::uint16_t line)
{
    partition::RaiseInvalidSetting(*this, key, line, m_szFile);
}

void MtkWctScheme::RefuseImage(const char* text, std::uint16_t line)
{
    Raise(553, line, m_szFile, text);
}

void MtkWctScheme::RefuseRegion(std::uint32_t region, std::uint16_t line)
{
    char text[48];
    std::snprintf(text, sizeof text, "Image Error: FS region %d.", static_cast<int>(region));
    RefuseImage(text, line);
}

std::uint8_t* MtkWctScheme::RunTimeBuffer(std::uint32_t bytes, std::uint8_t fill, const char* table)
{
    // Asks for at least one byte so that a size of 0 still gives a real pointer. The buffer is
    // released with delete[] in the destructor.
    std::uint8_t* buffer = new (std::nothrow) std::uint8_t[bytes ? bytes : 1];
    if (!buffer) {
        char text[64];
        std::snprintf(text, sizeof text, "Allocation of %s Failed.", table);
        RefuseImage(text, __LINE__);
    }
    std::memset(buffer, fill, bytes);
    return buffer;
}

// Takes memory through the programming API instead of the heap, so it goes back through
// m_flashapi_p->Free and must not meet delete[].
void* MtkWctScheme::HostBuffer(std::uint32_t bytes, std::uint8_t fill, const char* table)
{
    char text[64];
    std::snprintf(text, sizeof text, "Allocation of %s Failed.", table);
    return HostBufferTake(m_flashapi_p, bytes ? bytes : 1, fill, text, __LINE__, m_szFile);
}

// ------------------------------------------------------------------ Initialize

void MtkWctScheme::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_bTrace) dbgprintf("%s: Initialize\n", m_szName);
    if (!mtk::PageFitsTheLayouts(mtk::SpareGeometry::Of(*this, mtk::SpareForm::kWct)))
        RefuseImage("Page size not supported by this BBM.", __LINE__);
    // The order from here on is fixed. The attribute check sets m_u_image_idx, which CheckSettings
    // needs to count the required partitions; the checked ranges then bound the allocations and
    // image reads; SelectBlocks comes last because the regions are found through the image and the
    // settled partition list.
    ReadSettings();
    CheckImageAttributes();
    CheckSettings();
    AllocateTables();
    ReadImageTables();
    SelectBlocks();
}

void MtkWctScheme::ReadSettings()
{
    const char* file = m_szFile;
    SFValueGetPrivate("FMD Version", &m_FMD_Version, __LINE__, file);
    SFValueGetPrivate("ECC Version", &m_ECC_Version, __LINE__, file);
    SFValueGetPrivate(kFeatureKey, &m_Feature, __LINE__, file);
    SFValueGetPrivate(kMapTableKey, &m_map_table_offset, __LINE__, file);
    if (m_bTrace) {
        dbgprintf("m_Feature = 0x%4X\n", static_cast<unsigned>(m_Feature));
        dbgprintf("FMD Version = 0x%4X\n", static_cast<unsigned>(m_FMD_Version));
    }
    // FDM 4.x never maps a mode-0 code area: verify would pass on blank sockets.
    if (!Fdm5() && Mode(0)) RefuseSetting(kFeatureKey, __LINE__);
    // Back to the state without a file system, so that a repeated Initialize does not keep an
    // earlier job's start.
    m_FS_Start_L = m_dev_blocks;
    m_has_fs = 0;
    if (Mode(1)) {
        std::uint32_t blocks = 0;
        SFValueGetPrivate(kExBlockKey, &blocks, __LINE__, file);
        // One setting packs two block numbers, the first in the low half: 0x00050004 gives blocks
        // 4 and 5.
        m_ex_header0 = static_cast<std::uint16_t>(blocks);
        m_ex_header1 = static_cast<std::uint16_t>(blocks >> 16);
        SFValueGetPrivate(kExAddrKey, &m_ex_addr, __LINE__, file);
    } else {
        std::uint32_t start = 0;
        SFValueGetPrivate(kFsStartKey, &start, __LINE__, file);
        if (start != mtk::kUnused) {
            // Under FDM 5.0 only mode 1 has the regions' pages.
            if (Fdm5()) RefuseSetting(kFeatureKey, __LINE__);
            m_FS_Start_L = start;
            m_has_fs = 1;
            std::uint8_t raw[4];
            // The first word of the map table is the number of logical file-system blocks; the
            // placement values follow it. On a 16-bit device the image holds its words
            // byte-swapped, hence the swap before decoding.
            if (!mtk::ReadImage(*this, m_map_table_offset, raw, 4)) RefuseImage(kShortImage, __LINE__);
            if (m_dev_word_size == 2) SwapBuff(raw, 4);
            m_logical_blk_num = Load32LE(raw);
            SFValueGetPrivate(kFsPhysicalKey, &m_FS_Start_P, __LINE__, file);
            SFValueGetPrivate(kFsBlocksKey, &m_FS_phys_blocks, __LINE__, file);
            // Only whole regions of 256 blocks count: 600 physical blocks give 2 regions, and the
            // last 88 are not used. The 64-bit type keeps the range check below from wrapping.
            const std::uint64_t regions = m_FS_phys_blocks >> 8;
            if (std::uint64_t(m_FS_Start_P) + mtk::kRegionBlocks * regions > m_dev_blocks)
                RefuseSetting(kFsBlocksKey, __LINE__);
            m_region_num = static_cast<std::uint16_t>(regions);
        }
    }

    SFValueGetPrivate(kMaxPartitionsKey, &m_max_partitions, __LINE__, file);
    if (m_max_partitions == 0) RefuseImage("Image Error: Number of Partitions set to 0.", __LINE__);
    // Must come before the loop, which fills arrays indexed by partition number.
    if (m_max_partitions > kPartitions) RefuseSetting(kMaxPartitionsKey, __LINE__);
    // Without m_bV306, mode 1 has no code partitions unless the loop finds a file-system mark, and
    // CheckSettings then refuses the count of 0. In the other cases all partitions are code until
    // a mark in mode 1 says otherwise.
    m_num_code_partitions = Mode(1) && !m_bV306 ? 0 : m_max_partitions;
    bool fs_found = false;
    for (unsigned p = 0; p < m_max_partitions; ++p) {
        SFValueGetPrivate(mtk::PartitionKey(mtk::kStartKey, p), &m_dwPartitionStartBlock[p], __LINE__, file);
        SFValueGetPrivate(mtk::PartitionKey(mtk::kSizeKey, p), &m_dwPartitionSize[p], __LINE__, file);
        SFValueGetPrivate(mtk::PartitionKey(mtk::kAttributeKey, p), &m_dwPartitionAttribute[p], __LINE__, file);
        SFValueGetPrivate(mtk::PartitionKey(mtk::kMaxBlksKey, p), &m_dwPartitionMaxblocks[p], __LINE__, file);
        // An unused partition carries 0xFFFFFFFF as its start, so it has to be left out of this
        // comparison.
        if (Used(p) && Start(p) > m_dev_blocks) RefuseImage("Partition Address exceeds device size.", __LINE__);
        // The first marked partition ends the code partitions. Those behind it count as file
        // system too, whether or not they carry the mark.
        if (Mode(1) && !fs_found && Has(p, kAttrFileSystem)) {
            fs_found = true;
            m_num_code_partitions = p;
            m_has_fs = 1;
        }
        if (m_bTrace)
            dbgprintf("m_dwPartitionMaxblocks[%d] = %4X, MFlash = %X\n", static_cast<int>(p),
                      static_cast<unsigned>(m_dwPartitionMaxblocks[p]),
                      static_cast<unsigned>(m_dwPartitionAttribute[p]));
    }
    // The blocks in front of partition 0 are the header blocks; SelectBlocks switches them off,
    // and the code maps begin behind them.
    m_header_blocks = Start(0);
    m_num_fs_partitions = m_max_partitions - m_num_code_partitions;
    if (m_bTrace)
        dbgprintf("max_partitions = %d, m_num_code_partitions = %d, m_num_fs_partitions = %d\n",
                  static_cast<int>(m_max_partitions), static_cast<int>(m_num_code_partitions),
                  static_cast<int>(m_num_fs_partitions));
    if (Mode(1) && m_has_fs && Fdm5()) m_FS_Start_L = Start(m_num_code_partitions);
}

// Mode 1's special code images: the U-Image (V306: and the B-Image) only last.
void MtkWctScheme::CheckImageAttributes()
{
    // -1 stands for no U-Image in front of a last B-Image. A U-Image that is itself the last code
    // partition also leaves it at -1, because the loop stops before the last one.
    m_u_image_idx = -1;
    if (!Mode(1) || m_num_code_partitions == 0) return;
    const unsigned last = m_num_code_partitions - 1;
    for (unsigned k = 0; k < last; ++k) {
        if (!m_bV306) {
            if (Has(k, kAttrUImage)) RefuseImage("U-Image is not the last code image", __LINE__);
            continue;
        }
        if (Has(k, kAttrBImage)) RefuseImage("B-Image is not the last code image", __LINE__);
        if (Has(k, kAttrUImage)) {
            if (!Has(last, kAttrBImage)) RefuseImage("U-Image is not the last code image", __LINE__);
            // If several partitions carry the mark, the highest index stays.
            m_u_image_idx = static_cast<std::int32_t>(k);
        }
    }
}

// Which attribute makes the last code partition special depends on m_bV306. The page builders drop
// such a partition from their ordinary records and counts, so CheckSettings demands one more
// partition for it.
bool MtkWctScheme::SpecialLast() const
{
    return m_num_code_partitions > 0 && Has(m_num_code_partitions - 1, m_bV306 ? kAttrBImage : kAttrUImage);
}

// `last` is the end of the ordinary partitions, itself excluded. Index 0 and the -1 of no U-Image
// both answer false, which also protects the casts to unsigned in the callers.
bool MtkWctScheme::UImageInFront(unsigned last) const
{
    return m_bV306 && m_u_image_idx > 0 && static_cast<unsigned>(m_u_image_idx) < last;
}

void MtkWctScheme::CheckSettings()
{
    // Blocks at or beyond this number are the ones held back for bad blocks, so the image's own
    // blocks have to end in front of it.
    const std::uint64_t programmed = NumBlocksProgGet();
    const unsigned code = m_num_code_partitions;

    // The pages' counts would go negative with fewer code partitions.
    unsigned needed = 1;
    if (Mode(2) || Mode(3)) needed = 2;
    if (Mode(1)) {
        // With a special last partition and a U-Image in front the need is 5, and MakeSpacePage's
        // count for 5 partitions is then 5 - 4 - 1 = 0, the lowest it can reach.
        needed = 3 + (SpecialLast() ? 1 : 0) + (m_u_image_idx > 0 ? 1 : 0);
        if (!Fdm5() && needed < 4) needed = 4;  // the FDM 4.x layout leaves room in front of partition 3
    }
    // Names the setting that caused the shortage: if an attribute cut the list short, that
    // partition's attribute, otherwise the number of partitions.
    if (code < needed)
        RefuseSetting(code < m_max_partitions ? mtk::PartitionKey(mtk::kAttributeKey, code) : kMaxPartitionsKey,
                      __LINE__);

    for (unsigned p = 0; p < m_max_partitions; ++p)
        if (Used(p) && std::uint64_t(Start(p)) + Size(p) > m_dev_blocks)
            RefuseSetting(mtk::PartitionKey(mtk::kSizeKey, p), __LINE__);
    // Code partitions ascend from H to FS_L; their starts are programmed.
    for (unsigned p = 0; p < code; ++p) {
        const char* start_key = mtk::PartitionKey(mtk::kStartKey, p);
        if (!Used(p) || Start(p) >= programmed) RefuseSetting(start_key, __LINE__);
        if (std::uint64_t(Start(p)) + Size(p) > programmed)
            RefuseSetting(mtk::PartitionKey(mtk::kSizeKey, p), __LINE__);
        // Overlapping partitions are refused, while a gap between two is allowed; SelectBlocks
        // switches the blocks of a gap off.
        if (p > 0 && Start(p) < std::uint64_t(Start(p - 1)) + Size(p - 1)) RefuseSetting(start_key, __LINE__);
    }
    if (Fdm5() && Mode(1) && m_has_fs && !Used(code)) RefuseSetting(mtk::PartitionKey(mtk::kStartKey, code), __LINE__);
    // Here code is at least 1 by the check of `needed`, so code - 1 is a valid index.
    if (std::uint64_t(Start(code - 1)) + Size(code - 1) > m_FS_Start_L)
        RefuseSetting(Mode(1) ? mtk::PartitionKey(mtk::kStartKey, code) : kFsStartKey, __LINE__);

    // Partitions whose blocks give a successor its start, or are rotated, hold a block.
    auto needs_blocks = [&](unsigned p) {
        if (Size(p) == 0) RefuseSetting(mtk::PartitionKey(mtk::kSizeKey, p), __LINE__);
    };
    if (Fdm5()) {
        // MapSocket5 searches the block list for the place of partition 0's last block, h +
        // Size(0) - 1, which exists only if the partition holds a block.
        needs_blocks(0);
        for (unsigned p = 1; p < code; ++p) {
            if (p >= 2 && m_dwPartitionMaxblocks[p - 1] != 0) needs_blocks(p - 1);
            if (m_bV306 && Has(p, kAttrRotate)) needs_blocks(p);
        }
        if (Mode(1) && m_has_fs)
            for (unsigned p = code; p < m_max_partitions; ++p)
                if (Used(p) && std::uint64_t(Start(p)) + Size(p) > programmed)
                    RefuseSetting(mtk::PartitionKey(mtk::kSizeKey, p), __LINE__);
    } else if (Mode(1) || Mode(2)) {
        // Repeats the search of MapCodeArea4 and must stay in step with it. From s on, a partition
        // starts relative to the mapped place of the one in front: with s = 4 and 6 code
        // partitions, partitions 3 and 4 must hold blocks. If none has a reserve, s ends at `code`
        // and nothing is demanded.
        unsigned s = Mode(1) ? 4 : 2;
        while (s < code && m_dwPartitionMaxblocks[s] == 0) ++s;
        for (unsigned n = s; n < code; ++n) needs_blocks(n - 1);
    }

    if (Mode(1)) {
        const std::uint64_t block_bytes = std::uint64_t(MainBytes()) * m_pages_per_blk;
        if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks) RefuseSetting(kExBlockKey, __LINE__);
        // The ex-header may cross from one page into the next but not out of its block, since the
        // builders look for it in one block.
        if (std::uint64_t(m_ex_addr) + kExHeaderBytes > block_bytes) RefuseSetting(kExAddrKey, __LINE__);
    }
    // The pattern page is the page directly in front of the map table; a smaller offset would wrap
    // when ReadImageTables subtracts a page.
    if (!Fdm5() && m_map_table_offset < m_page_sz_bytes) RefuseSetting(kMapTableKey, __LINE__);

    if (m_has_fs && !Fdm5() && !Mode(1)) {
        const std::uint64_t regions = m_region_num, logical = m_logical_blk_num;
        // Also keeps the subtraction in BadBlocksReadNotify from wrapping. For example, 4 regions
        // hold at most 976 logical blocks.
        if (logical > mtk::kRegionUsable * regions) RefuseImage("Image Error: Map table exceeds FS size.", __LINE__);
        // Behind the logical blocks the image needs room for one pattern block per region.
        if (m_FS_Start_L + logical + regions > programmed) RefuseSetting(kFsStartKey, __LINE__);
    }
}

void MtkWctScheme::AllocateTables()
{
    partition::AllocateMaps(*this, m_dwBlockMap, m_szFile);
    if (Fdm5()) partition::AllocateMaps(*this, m_dwRemapTableIdx, m_szFile);
    // The null tests here and below let a repeated Initialize keep the buffers it already has,
    // instead of leaking them.
    for (std::uint8_t*& buffer : m_page_buf)
        if (!buffer) buffer = RunTimeBuffer(m_page_sz_bytes, 0xFF, "Page Buffer");
    // One bit for each device block, rounded up to whole bytes; MapSocket5 clears and reuses it
    // for each socket in turn.
    if (Fdm5() && !m_pTaken) m_pTaken = RunTimeBuffer((m_dev_blocks + 7) / 8, 0, "Block Table");
    if (Mode(1)) {
        for (std::uint8_t*& buffer : m_ex_buf)
            if (!buffer) buffer = RunTimeBuffer(kExHeaderBytes, 0, "Ex-Header");
        if (!m_pExImage) m_pExImage = RunTimeBuffer(kExHeaderBytes, 0xFF, "Ex-Header");
    }
}

void MtkWctScheme::ReadImageTables()
{
    const bool pairs = m_dev_word_size == 2;
    if (!Fdm5()) {
        // The pattern pages are built from the page in front of the map table.
        if (!m_pattern_data) m_pattern_data = RunTimeBuffer(m_page_sz_bytes, 0xFF, "Pattern Data");
        // Kept in the image's byte order, because BuildSocketPages swaps its source page itself.
        // The ex-header below is swapped once at loading instead.
        if (!mtk::ReadImage(*this, m_map_table_offset - m_page_sz_bytes, m_pattern_data, m_page_sz_bytes))
            RefuseImage(kShortImage, __LINE__);
        if (m_bTrace)
            dbgprintf("Make m_pattern_data : %4X\n", static_cast<unsigned>(m_map_table_offset - m_page_sz_bytes));
        if (m_has_fs && !m_dwPlacement)
            m_dwPlacement = mtk::ReadPlacementTable(*this, std::uint64_t(m_map_table_offset) + 4, m_logical_blk_num,
                                                    mtk::kRegionUsable * m_region_num, m_szFile, "Map", pairs);
        if (m_has_fs && m_region_num > 0 && !m_pPlaced)
            m_pPlaced = RunTimeBuffer(mtk::PlacedScratchBytes(m_region_num), 0, "Region Table");
    } else if (!m_pBlockList) {
        // The block list: main-data offset Map Table Offset + 4 on, 32 bits an
        // entry; it ends with the device's count of entries or the image.
        m_pBlockList = new (std::nothrow) std::uint32_t[m_dev_blocks ? m_dev_blocks : 1];
        if (!m_pBlockList) RefuseImage("Allocation of Block List Failed.", __LINE__);
        const std::uint32_t mb = MainBytes(), spare = m_spare_size * m_dev_word_size;
        m_block_list_size = 0;
        for (std::uint32_t n = 0; n < m_dev_blocks; ++n) {
            const std::uint64_t main_offset = std::uint64_t(m_map_table_offset) + 4 + 4ull * n;
            // Turns a main-data offset into an image offset by adding the spare bytes of the full
            // pages in front. With 2048 main and 64 spare bytes, main offset 2052 lies at image
            // byte 2116.
            const std::uint64_t offset = main_offset + (main_offset / mb) * spare;
            std::uint8_t raw[4];
            // The end of the image is a regular end of the list here, not an error;
            // m_block_list_size keeps how many entries were read.
            if (!mtk::ReadImage(*this, offset, raw, 4)) break;
            if (pairs) SwapBuff(raw, 4);
            m_pBlockList[m_block_list_size++] = Load32LE(raw);
        }
    }
    if (Mode(1)) {
        // The ex-header as the image holds it in block m_ex_header0 (main data).
        const std::uint32_t mb = MainBytes(), p0 = ExHeaderFirstPage(), off = m_ex_addr - p0 * mb;
        const std::uint64_t block_offset = std::uint64_t(m_ex_header0) * m_page_sz_bytes * m_pages_per_blk;
        // An ex-header that crosses a page boundary has spare bytes in its middle, so it is read
        // in two parts: up to the end of the main data of page p0, then from the start of the next
        // page.
        const std::uint32_t first = off + kExHeaderBytes <= mb ? kExHeaderBytes : mb - off;
        if (!mtk::ReadImage(*this, block_offset + std::uint64_t(p0) * m_page_sz_bytes + off, m_pExImage, first) ||
            !mtk::ReadImage(*this, block_offset + std::uint64_t(p0 + 1) * m_page_sz_bytes, m_pExImage + first,
                            kExHeaderBytes - first))
            RefuseImage(kShortImage, __LINE__);
        if (pairs) SwapBuff(m_pExImage, kExHeaderBytes);
    }
}

void MtkWctScheme::SelectBlocks()
{
    FlashProgAPI* api = m_flashapi_p;
    const bool each = !m_bV306;  // 178 closes every series; V306 once a partition and at the end
    for (std::uint32_t b = 0; b < m_header_blocks; ++b) {
        api->BlockMapSet(1, b, false);
        if (m_bTrace) dbgprintf("header_blk = %d does not programmed\n", static_cast<int>(b));
    }
    if (each) api->BlockMapCommit();
    if (m_has_fs) {
        if (Fdm5()) {
            MakeFSData();
        } else {
            // The pattern blocks follow the logical blocks in the image: with the file system at
            // 100, 488 logical blocks and 2 regions they are blocks 588 and 589, and everything
            // from 590 on is switched off.
            const std::uint32_t pattern_first = m_FS_Start_L + m_logical_blk_num;
            for (std::uint32_t k = 0; k < m_region_num; ++k) {
                api->BlockMapSet(1, pattern_first + k, true);
                if (m_bTrace) dbgprintf("pattern block %d programmed\n", static_cast<int>(pattern_first + k));
            }
            if (each) api->BlockMapCommit();
            for (std::uint32_t b = pattern_first + m_region_num; b < m_dev_blocks; ++b) api->BlockMapSet(1, b, false);
            if (each) api->BlockMapCommit();
        }
        for (unsigned i = 0; i < 4; ++i) {
            // Room for one replacement record per allowed bad block; MapSocket5 stops with a
            // report when the records run out.
            if (Fdm5() && !m_dwReMapIndex[i])
                m_dwReMapIndex[i] = static_cast<std::uint8_t*>(
                    HostBuffer(m_blk_bad_max * kRemapRecordBytes, 0xFF, "Remap Records"));
            if (!Fdm5() && m_region_num > 0 && !m_BadBlksInRegion[i]) {
                // The trailing parentheses start the counts at zero.
                m_BadBlksInRegion[i] = new (std::nothrow) std::uint32_t[m_region_num]();
                if (!m_BadBlksInRegion[i]) RefuseImage("Allocation of Region Table Failed.", __LINE__);
            }
        }
    }
    // Only the first block of a partition is switched on explicitly, as the block in which
    // BuildCodePage puts tables; the others keep the selection they have. With start 10, size 4
    // and the next start at 20, block 10 goes on and blocks 14 to 19 go off.
    for (unsigned p = 0; p < m_num_code_partitions; ++p) {
        api->BlockMapSet(1, Start(p), true);
        if (m_bTrace) dbgprintf("m_dwPartitionStartBlock %d programmed\n", static_cast<int>(Start(p)));
        const std::uint32_t end = Start(p) + Size(p);
        // Behind the last code partition the gap runs to the file system, or to the device's end
        // if there is none.
        const std::uint32_t next = p + 1 < m_num_code_partitions ? Start(p + 1) : m_FS_Start_L;
        for (std::uint32_t b = end; b < next; ++b) api->BlockMapSet(1, b, false);
        if (m_bTrace) dbgprintf("part_end = %d ~ next_st = %d does not programmed\n", static_cast<int>(end),
                                static_cast<int>(next));
        api->BlockMapCommit();
    }
    if (!each) api->BlockMapCommit();
}

// Finds the regions by walking each file-system partition from header to header, as a region's
// length is known only from its own header. Two walks are needed because the arrays can be sized
// only after all regions are counted. Both read and check the headers, but only the first touches
// the block selection.
void MtkWctScheme::MakeFSData()
{
    FlashProgAPI* api = m_flashapi_p;
    const bool pairs = m_dev_word_size == 2;
    const std::uint64_t block_bytes = std::uint64_t(m_page_sz_bytes) * m_pages_per_blk;
    const std::uint64_t table_room = std::uint64_t(MainBytes()) * m_pages_per_blk;

    // Two walks over the disks' regions: the first checks and selects, the
    // second keeps the regions and their entries.
    std::uint32_t regions = 0;
    std::uint64_t all_entries = 0;
    for (int walk = 0; walk < 2; ++walk) {
        std::uint32_t region = 0, entry_at = 0;
        for (unsigned p = m_num_code_partitions; p < m_max_partitions; ++p) {
            if (!Used(p)) continue;
            const std::uint64_t disk_end = std::uint64_t(Start(p)) + Size(p);
            if (walk == 0 && m_bTrace)
                dbgprintf("disk_start = %d, disk_num_blks = %d, \n", static_cast<int>(Start(p)),
                          static_cast<int>(Size(p)));
            for (std::uint64_t f = Start(p); f < disk_end; ++region) {
                std::uint8_t header[kRegionHeaderBytes];
                // The count is tested before the read. The limit also keeps a region's number
                // distinct from the 0xFF of an empty record when it is stored in one byte.
                if (region >= kMaxRegions || !mtk::ReadImage(*this, block_bytes * f, header, sizeof header))
                    RefuseRegion(region, __LINE__);
                if (pairs) SwapBuff(header, sizeof header);
                FsRegion r{};
                r.first = static_cast<std::uint32_t>(f);
                r.lead = Load32LE(header + 0);
                r.groups = Load32LE(header + 4);
                r.entries = Load32LE(header + 8);
                r.data = Load32LE(header + 12);
                r.reserve = Load32LE(header + 20);
                r.table_bytes = Load32LE(header + 28);
                r.first_disk = p == m_num_code_partitions;
                // A region is its lead blocks, one mapping-table block and its data blocks. With f
                // = 100, lead = 2 and data = 50, the table is block 102, the data are blocks 103
                // to 152, and the next region starts at 153. The added 1 also guarantees that the
                // walk moves on.
                const std::uint64_t next = f + r.lead + r.data + 1;
                // The bounds that later code relies on: groups within the reserve pointers, data
                // and reserve within the entries, and a table that fits one block. Its lower limit
                // leaves two bytes per data block plus 16 bytes for eight group words, which
                // MakeMappingTablePage writes.
                if (next > disk_end || r.groups == 0 || r.groups > kMaxGroups || r.entries > m_dev_blocks ||
                    r.data > r.entries || r.reserve > r.entries || r.table_bytes > table_room ||
                    r.table_bytes < 2ull * r.data + 16)
                    RefuseRegion(region, __LINE__);
                if (walk == 0) {
                    // The lead blocks go off and the mapping-table block goes on, since its pages
                    // are built per socket.
                    for (std::uint64_t b = f; b < f + r.lead; ++b)
                        api->BlockMapSet(1, static_cast<std::uint32_t>(b), false);
                    api->BlockMapSet(1, static_cast<std::uint32_t>(f + r.lead), true);
                    if (!m_bV306) api->BlockMapCommit();
                    all_entries += r.entries;
                } else {
                    // The entries: a physical block in bits 8-31, its group in bits 0-7.
                    std::uint32_t* entries = m_pRegionEntries + entry_at;
                    if (r.entries) {
                        // The entries are read into their final array and decoded in place; each
                        // word is loaded completely before its own four bytes are overwritten.
                        std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(entries);
                        if (!mtk::ReadImage(*this, block_bytes * f + kRegionHeaderBytes, raw, 4 * r.entries))
                            RefuseRegion(region, __LINE__);
                        if (pairs) SwapBuff(raw, 4 * r.entries);
                        for (std::uint32_t e = 0; e < r.entries; ++e) {
                            entries[e] = Load32LE(raw + 4 * e);
                            // Group and block are checked once here, so MapSocket5 can use the
                            // group as an index without testing it again. An entry 0x00012302 is
                            // block 0x123 in group 2.
                            if ((entries[e] & 0xFF) >= r.groups || (entries[e] >> 8) >= m_dev_blocks)
                                RefuseRegion(region, __LINE__);
                        }
                    }
                    // All regions share one entry array, and entry_at is the sum of the entries in
                    // front: after regions of 300 and 200 entries the third starts at 500.
                    r.entry_at = entry_at;
                    entry_at += r.entries;
                    m_pRegions[region] = r;
                    // BuildFileSystemPage recognizes the mapping-table block by this logical
                    // number and uses the byte size to tell which of its pages belong to the
                    // table.
                    m_logical_remap_blk[region] = {r.first + r.lead, r.table_bytes};
                    if (m_bTrace) {
                        dbgprintf("m_logical_remap_blk[%d].log_blk_num = %d \n", static_cast<int>(region),
                                  static_cast<int>(r.first + r.lead));
                        dbgprintf("m_logical_remap_blk[%d].mapping_table_size = %d \n", static_cast<int>(region),
                                  static_cast<int>(r.table_bytes));
                    }
                }
                f = next;
            }
        }
        if (walk == 0) {
            regions = region;
            if (m_bTrace) dbgprintf("region_num = %d \n", static_cast<int>(regions));
            // Without a region nothing is allocated and the second walk is left out.
            if (regions == 0) break;
            // Fits in 16 bits because the walk stops at kMaxRegions.
            m_region_num = static_cast<std::uint16_t>(regions);
            m_pRegions = new (std::nothrow) FsRegion[regions];
            m_pRegionEntries = new (std::nothrow) std::uint32_t[all_entries ? all_entries : 1];
            if (!m_pRegions || !m_pRegionEntries) RefuseImage("Allocation of Region Table Failed.", __LINE__);
            m_logical_remap_blk = static_cast<LogicalRemapBlock*>(
                HostBuffer(regions * static_cast<std::uint32_t>(sizeof(LogicalRemapBlock)), 0xFF, "Region Table"));
        }
    }
}

// ------------------------------------------------------------------ power-up

void MtkWctScheme::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    // With m_bV306 the replacement records are emptied here, when new devices arrive. Without it
    // MapSocket5 empties them before filling, so that path needs nothing now.
    if (!m_bV306 || !Fdm5()) return;
    // The pointers stay null for an image without a file system.
    for (std::uint8_t* records : m_dwReMapIndex)
        if (records) std::memset(records, 0xFF, m_blk_bad_max * kRemapRecordBytes);
}

// Mapping waits for this call because it depends on the sockets' bad block lists. The limits come
// first, so sockets with too many bad blocks are reported before the maps are built, and a nonzero
// answer ends the work at once.
int MtkWctScheme::BadBlocksReadNotify()
{
    int answer = BadBlockMgr::BadBlocksReadNotify();
    if (answer) return answer;
    if (m_bTrace) dbgprintf("%s: BadBlocksReadNotify\n", m_szName);
    const std::uint64_t fs_last = std::uint64_t(m_FS_Start_P) + m_FS_phys_blocks;
    // The allowance is the usable room left over: 4 regions with 900 logical blocks leave 976 -
    // 900 = 76 blocks. Mode 1 is excluded, since its file system is placed from the regions' own
    // entry lists.
    answer = mtk::CheckBadBlockLimits(*this, m_has_fs && !Mode(1), m_FS_Start_P,
                                      fs_last < 0xFFFFFFFFu ? static_cast<std::uint32_t>(fs_last) : 0xFFFFFFFFu,
                                      mtk::kRegionUsable * m_region_num - m_logical_blk_num);
    if (answer) return answer;
    answer = Fdm5() ? FMD5MapBlocks() : FMD4MapBlocks();
    // The ex-headers hold block numbers, so they can be filled only from finished maps.
    if (answer == 0 && Mode(1)) MakeExHeaderPage();
    return answer;
}

std::uint64_t MtkWctScheme::HighestCodePlace(unsigned i) const
{
    std::uint64_t highest = 0;
    const mtk::MapView map = Map(i);
    for (unsigned p = 0; p < m_num_code_partitions; ++p)
        for (std::uint32_t k = 0; k < Size(p); ++k) {
            const std::uint32_t place = map.At(std::uint64_t(Start(p)) + k);
            // A block without a place counts as lying at the device's end, so the comparisons in
            // MapSocket4 fail for it just as for a place that is too high. Without any code block
            // the result is 0.
            const std::uint64_t at = place == mtk::kUnmapped ? m_dev_blocks : place;
            if (at > highest) highest = at;
        }
    return highest;
}

mtk::CodeArea MtkWctScheme::MapCodeArea4(const mtk::BadList& bad, std::uint32_t* map) const
{
    mtk::CodeArea area;
    const std::uint32_t h = m_header_blocks, code = m_num_code_partitions;
    if (Mode(3)) {
        // All code from the first partition to the file system is one run: logical block h goes to
        // the first good block of the device, and bad blocks push the rest up.
        mtk::MapBySkipping(bad, map, m_dev_blocks, h, m_FS_Start_L, 0);
        return area;
    }
    // Modes 2 and 1: the partitions from the first with a reserved size
    // (searched from 2, in mode 1 from 4) laid out by their reserves.
    unsigned s = Mode(1) ? 4 : 2;
    while (s < code && m_dwPartitionMaxblocks[s] == 0) ++s;
    // Skipping covers the blocks in front of the first partition to be laid out by reserves, or
    // all code if no partition has one.
    const std::uint32_t e = s < code ? Start(s) : m_FS_Start_L;
    if (Mode(2)) {
        mtk::MapBySkipping(bad, map, m_dev_blocks, h, e, 0);
    } else {
        mtk::MapBySkipping(bad, map, m_dev_blocks, h, Start(3), 0);
        // Five good blocks stay free in front of partition 3. With h = 2 and Start(3) = 12, blocks
        // 2 to 11 take good blocks 0 to 9, and block 12 takes good block 15, so 10 to 14 are left
        // over.
        mtk::MapBySkipping(bad, map, m_dev_blocks, Start(3), e, Start(3) - h + kFreeInFrontOf3);
    }
    const mtk::CodePartitions parts{m_dwPartitionStartBlock, m_dwPartitionSize, m_dwPartitionMaxblocks};
    // Has to follow the skipping, because partition s is placed relative to partition s - 1 as the
    // map holds it.
    mtk::LayOutWithReserves(bad, map, m_dev_blocks, parts, s, code, area);
    return area;
}

// Returns null when the socket is mapped, otherwise `text` with the reason filled in. The checks
// run from code to file system, and the file system is placed only once the code is known to end
// in front of it.
const char* MtkWctScheme::MapSocket4(unsigned i, char* text, std::size_t size)
{
    const int number = static_cast<int>(SocketNumChange(i + 1));
    const mtk::BadList bad(*this, i);
    std::uint32_t* map = m_dwBlockMap[i];
    if (m_has_fs && Mode(1)) {
        std::snprintf(text, size, "Format 3 does not use FMD4x \n");
        return text;
    }
    const mtk::CodeArea area = MapCodeArea4(bad, map);
    const std::uint64_t highest = HighestCodePlace(i);
    // With a file system, a code block beyond the device is left to the next test, which reports
    // it against the file system's start.
    if (!area.within_reserves || (!m_has_fs && highest >= m_dev_blocks)) {
        std::snprintf(text, size, "Image blocks do not fit on DUT%d \n", number);
    } else if (!m_has_fs) {
        // All code fits and nothing else is to be placed.
        return nullptr;
    } else if (highest >= m_FS_Start_P) {
        std::snprintf(text, size, "FS Image start after %d, on DUT%d, currently %d \n", static_cast<int>(m_FS_Start_P),
                      number, static_cast<int>(highest));
    } else {
        if (m_bTrace)
            dbgprintf("m_FS_Start_L  = %d, m_logical_blk_num = %d, m_FS_Start_P  = %d\n",
                      static_cast<int>(m_FS_Start_L), static_cast<int>(m_logical_blk_num),
                      static_cast<int>(m_FS_Start_P));
        const mtk::FileSystemPlan fs{m_FS_Start_L, m_FS_Start_P, m_logical_blk_num, m_region_num, m_dwPlacement};
        if (mtk::PlaceFileSystem(bad, m_dev_blocks, fs, i, map, m_BadBlksInRegion[i], m_pPlaced)) return nullptr;
        std::snprintf(text, size, "Image blocks do not fit on DUT%d \n", number);
    }
    return text;
}

// Maps all four sockets, including those already out of the job, whose failure text is dropped.
// The answers are combined, so one nonzero report is enough to make the result nonzero while the
// remaining sockets still get their maps.
int MtkWctScheme::FMD4MapBlocks()
{
    if (m_bTrace) dbgprintf("%s: FMD4MapBlocks\n", m_szName);
    int answer = 0;
    for (unsigned i = 0; i < 4; ++i) {
        std::uint32_t* map = m_dwBlockMap[i];
        // Cleared first, so that a block no step places reads as unmapped and not as the previous
        // device's place.
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = mtk::kUnmapped;
        char text[100];
        // A socket already out of the job had its report.
        if (MapSocket4(i, text, sizeof text) && mtk::SocketActive(i)) answer |= mtk::FailSocket(*this, i, text);
    }
    return answer;
}

// Code behind partition 0 and the file system follow lists from the image; bad blocks are passed
// over in the first and replaced from reserved entries in the second. Returns null on success,
// otherwise `text` with the reason. Beside the places it records list positions in `index`, which
// PageMap hands to the page builders.
const char* MtkWctScheme::MapSocket5(unsigned i, char* text, std::size_t size)
{
    const int number = static_cast<int>(SocketNumChange(i + 1));
    std::uint32_t* map = m_dwBlockMap[i];
    std::uint32_t* index = m_dwRemapTableIdx[i];
    const mtk::BadList bad(*this, i);
    auto no_fit = [&] {
        std::snprintf(text, size, "Image blocks do not fit on DUT%d \n", number);
        return text;
    };
    auto no_remap = [&] {
        std::snprintf(text, size, "Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", number);
        return text;
    };

    // Every block the image's lists name is placed once on the socket.
    std::memset(m_pTaken, 0, (m_dev_blocks + 7) / 8);
    // Marks a block as used and answers false for one already used or outside the device, which
    // includes kUnmapped. Block 13 is bit 5 of byte 1.
    auto take = [&](std::uint32_t block) {
        if (block >= m_dev_blocks || (m_pTaken[block / 8] >> (block % 8)) & 1u) return false;
        m_pTaken[block / 8] = static_cast<std::uint8_t>(m_pTaken[block / 8] | (1u << (block % 8)));
        return true;
    };

    // Partition 0 by skipping, the other code partitions from the block
    // list behind the place of partition 0's last block.
    const std::uint32_t h = m_header_blocks;
    mtk::MapBySkipping(bad, map, m_dev_blocks, h, h + Size(0), 0);
    for (std::uint32_t b = h; b < h + Size(0); ++b)
        if (!take(map[b])) return no_fit();
    // This place ties the two schemes together: the list is searched for it, and partition 1
    // continues with the entry behind it. A list that lacks it cannot be followed.
    const std::uint32_t last0 = map[h + Size(0) - 1];
    std::uint64_t x = 0;
    while (x < m_block_list_size && m_pBlockList[x] != last0) ++x;
    if (x == m_block_list_size) return no_fit();
    ++x;
    if (m_bTrace)
        dbgprintf("remap_idx = %d, m_dwPartitionStartBlock[1] = %d, fs_start_blk = %d \n", static_cast<int>(x),
                  static_cast<int>(Start(1)), static_cast<int>(m_FS_Start_L));
    for (unsigned p = 1; p < m_num_code_partitions; ++p) {
        // A reserve sets the next start relative to the list position recorded for the first block
        // of the partition in front: position 40 with a reserve of 20 gives 60, however many bad
        // blocks were passed. If that steps back onto blocks already used, take() refuses them.
        if (p >= 2 && m_dwPartitionMaxblocks[p - 1] != 0)
            x = std::uint64_t(index[Start(p - 1)]) + m_dwPartitionMaxblocks[p - 1];
        // The gap is counted in list entries, bad ones included, and is added when partition p - 1
        // ends exactly where partition 3 begins.
        if (std::uint64_t(Start(p - 1)) + Size(p - 1) == Start(3)) x += kFreeInFrontOf3;
        for (std::uint32_t k = 0; k < Size(p); ++k) {
            while (x < m_block_list_size && IsListedBad(i, m_pBlockList[x])) ++x;
            if (x >= m_block_list_size || !take(m_pBlockList[x])) return no_fit();
            map[Start(p) + k] = m_pBlockList[x];
            // The position in the list is kept beside the physical block, because later reserves
            // count from it and the built pages store it. Partition 0 gets none and stays
            // kUnmapped here.
            index[Start(p) + k] = static_cast<std::uint32_t>(x);
            ++x;
        }
        if (m_bV306 && Has(p, kAttrRotate) && Size(p) > 0) {
            // Each block takes its successor's place, the last the first's.
            const std::uint32_t first = Start(p), last = Start(p) + Size(p) - 1;
            // Saved before the loop overwrites them: places 50, 51, 52 become 51, 52, 50. The list
            // positions move along, so both arrays keep describing the same blocks.
            const std::uint32_t first_map = map[first], first_index = index[first];
            for (std::uint32_t b = first; b < last; ++b) {
                map[b] = map[b + 1];
                index[b] = index[b + 1];
            }
            map[last] = first_map;
            index[last] = first_index;
        }
    }
    if (!m_has_fs) return nullptr;

    std::uint8_t* records = m_dwReMapIndex[i];
    if (!m_bV306) std::memset(records, 0xFF, m_blk_bad_max * kRemapRecordBytes);
    // A reference, since the count runs on over all regions of the socket; FMD5MapBlocks sets it
    // back to zero.
    std::uint32_t& count = m_remap_records[i];
    for (std::uint32_t n = 0; n < m_region_num; ++n) {
        const FsRegion& r = m_pRegions[n];
        const std::uint32_t* entries = m_pRegionEntries + r.entry_at;
        std::uint32_t reserve[kMaxGroups];
        // Each group searches the entries for replacements from the region's reserve position on,
        // with its own pointer, so a replacement used by one group does not move the others.
        for (std::uint32_t g = 0; g < kMaxGroups; ++g) reserve[g] = r.reserve;
        if (m_bTrace)
            dbgprintf("Region.GroupNum = %d\n", static_cast<int>(r.groups));
        for (std::uint32_t j = 0; j < r.data; ++j) {
            const std::uint32_t t = r.first + r.lead + 1 + j;
            const std::uint32_t g = entries[j] & 0xFF;
            map[t] = entries[j] >> 8;
            // A loop and not a single test, because a replacement can be bad itself. Each attempt
            // leaves its own record and moves the group's pointer on, so the last record for a
            // data block describes the entry finally used.
            while (IsListedBad(i, map[t])) {
                // The next reserved entry of the block's group.
                while (reserve[g] < r.entries && (entries[reserve[g]] & 0xFF) != g) ++reserve[g];
                if (reserve[g] >= r.entries || count >= m_blk_bad_max) return no_remap();
                map[t] = entries[reserve[g]] >> 8;
                // The row is the entry's index divided by the number of groups: with 4 groups,
                // entry 42 is row 10.
                const std::uint32_t row = reserve[g] / r.groups;
                std::uint8_t* record = records + kRemapRecordBytes * count++;
                // Region, data block number, group, following row and own row, with 16-bit values
                // high byte first. MakeMappingTablePage decodes the same positions, so the two
                // must change together.
                const std::uint8_t fields[kRemapRecordBytes] = {
                    static_cast<std::uint8_t>(n),       0xFF, static_cast<std::uint8_t>(j >> 8),
                    static_cast<std::uint8_t>(j),       static_cast<std::uint8_t>(g),  0xFF,
                    static_cast<std::uint8_t>((row + 1) >> 8), static_cast<std::uint8_t>(row + 1),
                    static_cast<std::uint8_t>(row >> 8), static_cast<std::uint8_t>(row)};
                std::memcpy(record, fields, sizeof fields);
                ++reserve[g];
            }
            // Also catches an entry list that names a block twice or shares one with the code
            // area.
            if (!take(map[t])) return no_fit();
            if (j == 0 && r.first_disk && m_FS_Start_P > map[t]) {
                std::snprintf(text, size, "FS Image start after %d, on DUT%d, currently %d \n",
                              static_cast<int>(m_FS_Start_P), number, static_cast<int>(map[t]));
                return text;
            }
        }
        // The mapping-table block: the highest good group-0 entry above the
        // group-0 reserve pointer.
        std::uint32_t k = r.entries;
        // k is one past the entry under test, so the search can run down to 0 without wrapping. It
        // must follow the data blocks, because their replacements have moved reserve[0] to its
        // final position.
        while (k > 0 && k - 1 > reserve[0] &&
               ((entries[k - 1] & 0xFF) != 0 || IsListedBad(i, entries[k - 1] >> 8)))
            --k;
        if (k == 0 || k - 1 <= reserve[0]) return no_remap();
        // Taken like any other block, so it cannot coincide with a data block or the table of
        // another region.
        if (!take(entries[k - 1] >> 8)) return no_fit();
        map[r.first + r.lead] = entries[k - 1] >> 8;
        if (m_bTrace)
            dbgprintf("FS map block : m_dwBlockMap[%d][%d] = %d  \n", static_cast<int>(i),
                      static_cast<int>(r.first + r.lead), static_cast<int>(map[r.first + r.lead]));
    }
    return nullptr;
}

int MtkWctScheme::FMD5MapBlocks()
{
    if (m_bTrace) dbgprintf("%s: FMD5MapBlocks\n", m_szName);
    int answer = 0;
    for (unsigned i = 0; i < 4; ++i) {
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[i][b] = m_dwRemapTableIdx[i][b] = mtk::kUnmapped;
        // Restarts the records for this mapping run; otherwise a second run would continue behind
        // the first and use up the room sooner.
        m_remap_records[i] = 0;
        char text[100];
        if (MapSocket5(i, text, sizeof text) && mtk::SocketActive(i)) answer |= mtk::FailSocket(*this, i, text);
    }
    return answer;
}

void MtkWctScheme::MakeExHeaderPage()
{
    // Blocks Start(1) .. e of partition 1 (from block 0 when the ex-header
    // lies in block 0): the first ten and the last.
    const std::uint64_t s = m_ex_header0 != 0 ? Start(1) : 0;
    // Signed, so that the sum minus one can become negative and be tested instead of wrapping to a
    // huge block number.
    const std::int64_t e = std::int64_t(Start(1)) + Size(1) - 1;
    for (unsigned i = 0; i < 4; ++i) {
        const mtk::MapView map = PageMap(i);
        std::uint8_t* header = m_ex_buf[i];
        // Starts from the image's ex-header at each power-up, so entries past the last block hold
        // the image's bytes and not those of an earlier device.
        std::memcpy(header, m_pExImage, kExHeaderBytes);
        // Ten slots of eight bytes from byte 32, of which the first four bytes are written. The
        // last block's number goes to byte 108, the second half of the tenth slot.
        for (unsigned m = 0; m < 10; ++m)
            if (std::int64_t(s + m) <= e) Store32LE(header + 32 + 8 * m, map.At(s + m));
        Store32LE(header + 108, e < 0 ? mtk::kUnmapped : map.At(static_cast<std::uint64_t>(e)));
    }
}

// ------------------------------------------------------------------ translation

void MtkWctScheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    // A block without a place, or one outside the map, comes out as kUnmapped. All four sockets
    // are filled, but the trace below looks at the first one alone.
    for (unsigned i = 0; i < 4; ++i) phys[i] = Map(i).At(logical);
    if (phys[0] == mtk::kUnmapped && m_bTrace) dbgprintf("unused %d blk has called\n", static_cast<int>(logical));
}

// One block is held back for each bad block a device may have: 4096 blocks with a limit of 80
// leave 4016.
std::uint32_t MtkWctScheme::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

// The numbers that go into built pages: physical blocks under FDM 4.x, positions in the block list
// under FDM 5.0. Without an index array the view has size 0, and each lookup gives kUnmapped.
mtk::MapView MtkWctScheme::PageMap(unsigned socket) const
{
    if (!Fdm5()) return Map(socket);
    return {m_dwRemapTableIdx[socket], m_dwRemapTableIdx[socket] ? m_dev_blocks : 0};
}

// ------------------------------------------------------------------ pages

template <class Patch>
void MtkWctScheme::BuildSocketPages(DATA_MODE_E& mode, std::uint8_t* data[4], const std::uint8_t* source, Patch patch)
{
    for (unsigned i = 0; i < 4; ++i) {
        std::uint8_t* page = m_page_buf[i];
        // data[i] is read here before it is redirected to the copy below. A given source page
        // replaces the image's page for all sockets.
        mtk::BeginSocketPage(page, source ? source : data[i], m_page_sz_bytes);
        // The patch works on the target's byte order, in which the little-endian stores and the
        // spare codes are defined; the second swap restores the order of the image. Without the
        // pair a 16-bit device would get its numbers byte-swapped.
        if (m_dev_word_size == 2) SwapBuff(page, m_page_sz_bytes);
        patch(i, page);
        if (m_dev_word_size == 2) SwapBuff(page, m_page_sz_bytes);
        data[i] = page;
    }
    // The four pointers now lead to different pages, so the caller must not treat one of them as
    // shared.
    mode = DATA_MODE_PER_SKT;
}

// Expects the page in the target's byte order, so it belongs inside a patch. For ECC version 2 the
// flag asks for the spare code; otherwise it stores `value` in place of the sum.
void MtkWctScheme::RecomputeSpare(std::uint8_t* page, bool flag, int value) const
{
    mtk::RecomputeSpare(mtk::SpareGeometry::Of(*this, mtk::SpareForm::kWct, m_FMD_Version), m_ECC_Version, page, flag,
                        value);
}

void MtkWctScheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                               ImagePageInfo& window)
{
    // Fills in the image's page first. If none of the builders recognizes the page, that data goes
    // out as it is, which is why their answers are not looked at here.
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // Tested before the code pages, so the first page of partition 0 gets the boot block table and
    // nothing from BuildCodePage.
    if (block == m_header_blocks && page == 0) {
        BuildSocketPages(mode, data, nullptr, [&](unsigned i, std::uint8_t* p) {
            WriteBootBlockTable(p, i);
            RecomputeSpare(p, false, 0);
        });
    } else if (block < m_FS_Start_L) {
        BuildCodePage(block, page, mode, data);
    } else {
        BuildFileSystemPage(block, page, mode, data);
    }
}

void MtkWctScheme::WriteBootBlockTable(std::uint8_t* page, unsigned socket) const
{
    if (Mode(1)) {
        std::uint32_t x = 0;
        // XORs all words of this socket's ex-header together and then XORs the result into the
        // word at byte 24 of the eight records. It therefore needs the ex-header finished by
        // MakeExHeaderPage.
        for (unsigned w = 0; w < kExHeaderBytes / 4; ++w) x ^= Load32LE(m_ex_buf[socket] + 4 * w);
        for (unsigned g = 0; g < 8; ++g) Store32LE(page + 64 * g + 24, Load32LE(page + 64 * g + 24) ^ x);
    }
    // Takes the physical map and not PageMap: under FDM 5.0 partition 0 has no positions in the
    // index array.
    mtk::WriteBootBlockTable(page, Map(socket), m_header_blocks, Start(1));
}

bool MtkWctScheme::BuildCodePage(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4])
{
    unsigned tables_from = 0;  // the first partition whose block table counts
    unsigned super_block = 0;  // the partition whose first block holds the super block (mode 2, 1)
    if (Mode(3)) {
        // In mode 3 the partition list sits on the last page of partition 1's first block, and no
        // super block is built.
        if (block == Start(1) && page == m_pages_per_blk - 1) {
            BuildSocketPages(mode, data, nullptr, [&](unsigned i, std::uint8_t* p) { MakeListPage(p, i); });
            return true;
        }
        tables_from = 2;
    } else if (Mode(2)) {
        super_block = 1;
        tables_from = 3;
    } else if (Mode(1)) {
        // Comes before the super block and the tables, so on a page where they would meet the
        // ex-header wins.
        if ((block == m_ex_header0 || block == m_ex_header1) && page >= ExHeaderFirstPage() &&
            page <= ExHeaderLastPage()) {
            BuildSocketPages(mode, data, nullptr, [&](unsigned i, std::uint8_t* p) {
                WriteExHeaderBytes(p, page, i);
                RecomputeSpare(p, false, 0);
            });
            return true;
        }
        super_block = 2;
        tables_from = 4;
    } else {
        return false;
    }
    // Page 0 takes the header text, page 1 the partition records and page 2 the partition list.
    // These three pages get no block table, even if the partition is marked for one.
    if (super_block && block == Start(super_block) && page <= 2) {
        BuildSocketPages(mode, data, nullptr, [&](unsigned i, std::uint8_t* p) {
            if (page == 0)
                mtk::WriteSuperBlockHeader(p);  // the image's spare stays
            else if (page == 1)
                MakeSpacePage(p, i);
            else
                MakeListPage(p, i);
        });
        return true;
    }
    // Only pages that some partition's table reaches are built.
    if (!WriteBlockTables(nullptr, block, page, 0, tables_from)) return false;
    BuildSocketPages(mode, data, nullptr, [&](unsigned i, std::uint8_t* p) {
        WriteBlockTables(p, block, page, i, tables_from);
        RecomputeSpare(p, false, 0);
    });
    return true;
}

// With a null page it writes nothing and just answers whether a table reaches this page. That
// depends on settings common to all sockets, so asking for socket 0 is enough.
bool MtkWctScheme::WriteBlockTables(std::uint8_t* page, std::uint32_t block, std::uint32_t page_no, unsigned socket,
                                    unsigned first_partition) const
{
    const std::uint32_t per_page = MainBytes() / 4;
    const std::uint32_t qualifies = Mode(1) && m_bV306 ? kAttrBlockTable | kAttrRotate : kAttrBlockTable;
    bool written = false;
    for (unsigned n = first_partition; n < m_num_code_partitions; ++n) {
        if (Start(n) != block || !Has(n, qualifies)) continue;
        std::uint32_t table_page = page_no;
        // These tables start on page 1 of the block, so page 0 is left alone and the table's own
        // pages count from there.
        if (Mode(1) && Has(n, kAttrTableAt1)) {
            if (page_no == 0) continue;
            table_page = page_no - 1;
        }
        const std::uint64_t first = std::uint64_t(table_page) * per_page;
        // A start equal to Size still counts: with 512 entries a page and Size 512, page 1 gets no
        // entry but is built and its spare recomputed.
        if (first > Size(n)) continue;
        if (page)
            mtk::WriteBlockTable(page, PageMap(socket), Start(n), Size(n), static_cast<std::uint32_t>(first), per_page);
        written = true;
    }
    return written;
}

std::uint32_t MtkWctScheme::ExHeaderLastPage() const
{
    // 178 counts the page behind an ex-header that ends at a page's end.
    return (m_ex_addr + kExHeaderBytes - (m_bV306 ? 1 : 0)) / MainBytes();
}

void MtkWctScheme::WriteExHeaderBytes(std::uint8_t* page, std::uint32_t page_no, unsigned socket) const
{
    // 178 writes the whole ex-header of block m_ex_header0; V306 only its
    // entries, into the block's own bytes.
    const std::uint32_t mb = MainBytes();
    const std::uint8_t* header = m_ex_buf[socket];
    const std::int64_t e = std::int64_t(Start(1)) + Size(1) - 1;
    const std::int64_t s = m_ex_header0 != 0 ? Start(1) : 0;
    for (std::uint32_t k = 0; k < kExHeaderBytes; ++k) {
        const std::uint32_t at = m_ex_addr + k;
        // An ex-header that crosses a page boundary is written by two calls, and each takes the
        // bytes that fall on its own page.
        if (at / mb != page_no) continue;
        if (m_bV306) {
            // Selects the bytes MakeExHeaderPage filled: the first four of each eight-byte slot
            // whose block does not pass e, and bytes 108 to 111. The conditions there and here
            // must agree.
            const bool entry = k >= 32 && k < 112 && (k >= 108 || ((k - 32) % 8 < 4 && s + (k - 32) / 8 <= e));
            if (!entry) continue;
        }
        page[at % mb] = header[k];
    }
}

// Describes the ordinary partitions from `first` up to `last` in consecutive records and puts
// special images into the 16 inserted bytes. In mode 1 with 8 code partitions and a special last
// one, partitions 3 to 6 are listed and the count is 4; a U-Image in front lowers it to 3.
void MtkWctScheme::MakeSpacePage(std::uint8_t* page, unsigned socket) const
{
    const unsigned code = m_num_code_partitions;
    unsigned first = 2, last = code;
    std::uint32_t count = code - 2;
    if (Mode(1)) {
        first = 3;
        count = code - 3;
        if (SpecialLast()) {
            count = code - 4;
            last = code - 1;
        }
        if (UImageInFront(last)) --count;
    }
    const mtk::MapView map = PageMap(socket);
    auto first_of = [&](unsigned n) { return map.At(Start(n)); };
    auto last_of = [&](unsigned n) { return map.At(std::uint64_t(Start(n)) + Size(n) - 1); };
    mtk::PartitionRecord records[mtk::kRecords] = {};
    for (unsigned k = 0; k < mtk::kRecords; ++k) {
        const unsigned n = first + k;
        // A slot passed over stays all zero from the initialization. The U-Image keeps its slot
        // empty, so the partitions behind it do not move up.
        if (n >= last || (UImageInFront(last) && n == static_cast<unsigned>(m_u_image_idx))) continue;
        const std::uint32_t reserve = m_dwPartitionMaxblocks[n];
        // The reserve ends at first + reserve - 1: first block 100 with 20 reserved gives 119.
        // Without a reserve it ends with the partition's last block.
        records[k] = {first_of(n), last_of(n), reserve ? first_of(n) + reserve - 1 : last_of(n)};
    }
    std::uint8_t insert[16];
    // Whichever half has no special image stays 0xFF.
    std::memset(insert, 0xFF, sizeof insert);
    if (m_bV306) {
        if (UImageInFront(last)) {
            const unsigned u = static_cast<unsigned>(m_u_image_idx);
            Store32LE(insert, first_of(u));
            Store32LE(insert + 4, last_of(u));
        }
        if (SpecialLast()) {
            Store32LE(insert + 8, first_of(code - 1));
            Store32LE(insert + 12, last_of(code - 1));
        }
    } else if (SpecialLast()) {
        Store32LE(insert, first_of(code - 1));
        Store32LE(insert + 4, last_of(code - 1));
    }
    mtk::WritePartitionRecords(page, count, records, insert);
    RecomputeSpare(page, false, 0);
}

// Slot k belongs to partition first + k, so a partition left out does not shift the others. With 8
// code partitions in mode 1 and a special last one, the count is 5, for partitions 2 to 6.
void MtkWctScheme::MakeListPage(std::uint8_t* page, unsigned socket) const
{
    const unsigned code = m_num_code_partitions;
    unsigned first = Mode(3) ? 1 : 2, last = code;
    std::uint32_t count = code - first;
    if (Mode(1) && SpecialLast()) {
        count = code - 3;
        last = code - 1;
    }
    const bool skip_u = Mode(1) && UImageInFront(last);
    if (skip_u) --count;
    const mtk::MapView map = PageMap(socket);
    mtk::ListEntry entries[mtk::kListEntries];
    bool first_entry_set = false;
    std::uint32_t first_entry = 0;
    for (unsigned k = 0; k < mtk::kListEntries; ++k) {
        const unsigned n = first + k;
        mtk::ListEntry& entry = entries[k];
        entry.block = 0;
        // Chosen before the range test below, so a slot that ends up with block 0 can still carry
        // a marker. A null marker leaves the image's four bytes.
        entry.marker = Has(n, kAttrBlockTable) ? mtk::kMarkerBlockTable
                       : Has(n, kAttrReserved) ? mtk::kMarkerReserved
                                               : nullptr;
        if (skip_u && n == static_cast<unsigned>(m_u_image_idx)) {
            entry.keep_image = true;
            continue;
        }
        // Slot 0 in mode 1 is the partition with the super block; its number stays 0 unless a
        // marked partition fills it after the loop.
        if (n >= last || (Mode(1) && k == 0)) continue;
        entry.block = map.At(Start(n));
        if (Has(n, kAttrFirstEntry)) {
            first_entry = entry.block;
            first_entry_set = true;
        }
    }
    // The list's first entry also names the (last) partition marked for it.
    if (first_entry_set && !entries[0].keep_image) entries[0].block = first_entry;
    mtk::WritePartitionList(page, entries, count, 4);
    RecomputeSpare(page, false, 0);
}

// Under FDM 4.x the built pages are the regions' pattern pages, under FDM 5.0 the mapping tables
// of mode 1. Answers false, with the data untouched, for any other page.
bool MtkWctScheme::BuildFileSystemPage(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                       std::uint8_t* data[4])
{
    if (!m_has_fs) return false;
    if (!Mode(1)) {
        const std::uint64_t first = std::uint64_t(m_FS_Start_L) + m_logical_blk_num;
        if (Fdm5() || page != 0 || block < first || block >= first + m_region_num) return false;
        const std::uint32_t k = static_cast<std::uint32_t>(block - first);
        // Starts from the pattern page kept by ReadImageTables, not from the data the image gave
        // for this block. Three bad blocks in the region make the value 15.
        BuildSocketPages(mode, data, m_pattern_data, [&](unsigned i, std::uint8_t* p) {
            const std::uint32_t value = m_BadBlksInRegion[i][k] + mtk::kPatternBias;
            mtk::WritePatternCount(p, value);
            RecomputeSpare(p, true, static_cast<int>(value));
        });
        return true;
    }
    if (!Fdm5()) return false;
    for (std::uint32_t r = 0; r < m_region_num; ++r) {
        if (m_logical_remap_blk[r].log_blk_num != block) continue;
        // Pages behind the table's end keep the image's data: a table of 5000 bytes on 2048-byte
        // pages covers pages 0 to 2.
        if (std::uint64_t(page) * MainBytes() >= m_logical_remap_blk[r].mapping_table_size) return false;
        if (m_bTrace)
            dbgprintf("block_num = %d page_num = %d is m_logical_remap_blk[%d].log_blk_num\n", static_cast<int>(block),
                      static_cast<int>(page), static_cast<int>(r));
        BuildSocketPages(mode, data, nullptr, [&](unsigned i, std::uint8_t* p) {
            MakeMappingTablePage(p, i, page, r);
            RecomputeSpare(p, true, 0);
        });
        return true;
    }
    return false;
}

void MtkWctScheme::MakeMappingTablePage(std::uint8_t* page, unsigned socket, std::uint32_t page_no,
                                        std::uint32_t region) const
{
    const std::uint64_t lo = std::uint64_t(page_no) * MainBytes(), hi = lo + MainBytes();
    // The table's last 16 bytes hold one 16-bit word per group. MakeFSData refuses smaller tables,
    // so the subtraction cannot wrap.
    const std::uint64_t tail = m_logical_remap_blk[region].mapping_table_size - 16;
    const std::uint8_t* records = m_dwReMapIndex[socket];
    const std::uint32_t examined = m_blk_bad_listed[socket] < m_blk_bad_max ? m_blk_bad_listed[socket] : m_blk_bad_max;
    for (std::uint32_t k = 0; k < examined; ++k) {
        const std::uint8_t* record = records + kRemapRecordBytes * k;
        // Empty records carry 0xFF here, which no region number reaches. Records are applied in
        // the order they were made, so for a block replaced twice the later row overwrites the
        // earlier one.
        if (record[0] != region) continue;
        const std::uint32_t j = (record[2] << 8) | record[3], g = record[4];
        const std::uint16_t next_row = static_cast<std::uint16_t>((record[6] << 8) | record[7]);
        const std::uint16_t row = static_cast<std::uint16_t>((record[8] << 8) | record[9]);
        // Each value on the page that holds it.
        if (2ull * j >= lo && 2ull * j < hi) Store16LE(page + (2ull * j - lo), row);
        const std::uint64_t at = tail + 2ull * g;
        // The group's word gets the row behind the replacement, so after the last record it points
        // past the reserved rows used so far.
        if (at >= lo && at < hi) Store16LE(page + (at - lo), next_row);
    }
}

// Memory goes back the way it came: HostBuffer's blocks through the API's Free, the maps through
// FreeMaps, and the rest with delete[], which accepts the null of a buffer that was not needed.
MtkWctScheme::~MtkWctScheme()
{
    partition::FreeMaps(*this, m_dwBlockMap);
    partition::FreeMaps(*this, m_dwRemapTableIdx);
    for (unsigned i = 0; i < 4; ++i) {
        delete[] m_page_buf[i];
        delete[] m_ex_buf[i];
        delete[] m_BadBlksInRegion[i];
        if (m_dwReMapIndex[i]) m_flashapi_p->Free(m_dwReMapIndex[i]);
        m_page_buf[i] = m_ex_buf[i] = m_dwReMapIndex[i] = nullptr;
        m_BadBlksInRegion[i] = nullptr;
    }
    if (m_logical_remap_blk) m_flashapi_p->Free(m_logical_remap_blk);
    m_logical_remap_blk = nullptr;
    delete[] m_pattern_data;
    delete[] m_dwPlacement;
    delete[] m_pPlaced;
    delete[] m_pBlockList;
    delete[] m_pRegions;
    delete[] m_pRegionEntries;
    delete[] m_pExImage;
    delete[] m_pTaken;
}
