// Table page fields (4 bytes each, UpdateInfo), with P pages a block and
// Q = floor(floor((b - TS) / 2) * P / 2) + floor(p / 2) for page p of block b:
//
//   even page  12 + 4m, m < 24   map[64 + 2m]: the pairs 64 .. 110
//              1208 + 4m, m < 8  map[DS + 16Q + 2m]
//              1804              map[2 floor(b / 2)]: the block's own pair
//              3284, 3288        available blocks, bad table blocks
//              2256, 2260 + 4m   (tail blocks, page pair L - 1) the pairs mapped in
//                                the free area and their first physical blocks
//   odd page   16 + 4m, m < 8    map[DS + 16Q + 2m]
//
// Sector k's code covers its 512 main bytes and spare bytes 16k .. 16k + 2
// and goes to spare bytes 16k + 3 .. 16k + 15; even pages recompute sectors
// 0, 2, 3 and 6 (the free-list page all), odd pages sector 0.
#include "BBMgr_Skip_Partition_Table.h"

#include <cstdio>
#include <cstring>

#include "LittleEndian.h"
#include "../skip/SchemeHeap.h"
#include "LM_Phapi.h"
#include "PartitionMaps.h"
#include "ose.h"

using partition::kUnmapped;

namespace {

const char kFile[] = "BBMgr_Skip_Partition_Table";
const char kTableStartKey[] = "SPWT:Table Partition Start Block";
const char kTableLengthKey[] = "SPWT:Table Partition Block Number";
const char kDataStartKey[] = "SPWT:Data Partition Start Block";
const char kFreeBlocksKey[] = "SPWT:Free Block Numer";

constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kSectorSpare = 16;  // 3 bytes of sector information, 13 of code
constexpr std::uint32_t kInfoBytes = 3;
constexpr std::uint32_t kCodeBytes = 13;
constexpr std::uint32_t kEccMessageBytes = kSectorBytes + kInfoBytes;
constexpr std::uint32_t kMainBytesNeeded = 4096;
constexpr std::uint32_t kTableBlocks = 6;   // every page in the table
constexpr std::uint32_t kTailBlocks = 2;    // their first page pairs in the table
constexpr std::int32_t kTablePagePairs = 236;

// Field offsets.
constexpr std::uint32_t kFixedPairsAt = 12, kFixedPairs = 24, kFixedPairsFirst = 64;
constexpr std::uint32_t kEvenDataAt = 1208, kOddDataAt = 16, kDataEntries = 8;
constexpr std::uint32_t kOwnPairAt = 1804;
constexpr std::uint32_t kAvailAt = 3284, kBadTableAt = 3288;
constexpr std::uint32_t kFreeCountAt = 2256, kFreeListAt = 2260;
constexpr unsigned kEvenSectors[] = {0, 2, 3, 6};

std::uint8_t ReverseBits(std::uint8_t v)
{
    std::uint8_t r = 0;
    for (int k = 0; k < 8; ++k) r = static_cast<std::uint8_t>(r | (((v >> k) & 1u) << (7 - k)));
    return r;
}

}  // namespace

BadBlockMgr* BBMgr_Skip_Partition_Table::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructInPool<BBMgr_Skip_Partition_Table>(params);
}

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS)
{
}

void BBMgr_Skip_Partition_Table::Initialize()
{
    HostBuffersTake(m_flashapi_p, m_pPageBuf, m_buf_sz_bytes, 0xFF, "Allocation of page buffer Failed.", __LINE__,
                    kFile);
    partition::AllocateMaps(*this, m_dwBlockMap, kFile);

    m_dwDevPartitionSt[0] = 0;
    m_dwDevPartitionLen[0] = 0;
    m_dwDevPartitionSt[1] = 64;
    m_dwDevPartitionLen[1] = 3776;
    m_dwDataPartitionSt = 112;
    m_dwFreeBlockNum = 208;
    FlashProgAPI* api = m_flashapi_p;
    api->SFValueGet(kTableStartKey, &m_dwDevPartitionSt[1]);
    api->SFValueGet(kTableLengthKey, &m_dwDevPartitionLen[1]);
    api->SFValueGet(kDataStartKey, &m_dwDataPartitionSt);
    api->SFValueGet(kFreeBlocksKey, &m_dwFreeBlockNum);
    for (int i = 0; i < 2; ++i) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "Partition %d nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = "
                      "0x%X\n",
                      i, static_cast<unsigned>(m_dwDevPartitionSt[i]), static_cast<unsigned>(m_dwDevPartitionLen[i]),
                      static_cast<unsigned>(m_dwFreeBlockNum), static_cast<unsigned>(m_dwDataPartitionSt));
        api->EvtLogPost(line);
    }
    CheckGeometry();

    const std::int32_t table_start = static_cast<std::int32_t>(m_dwDevPartitionSt[1]);
    for (std::int32_t b = static_cast<std::int32_t>(m_dwDevPartitionSt[0] + m_dwDevPartitionLen[0]); b < table_start;
         ++b)
        api->BlockMapSet(1, static_cast<std::uint32_t>(b), false);
    api->BlockMapCommit();

    if (!m_bch.Ready() && !m_bch.Build(13, 0x201B, 8, 8 * kEccMessageBytes))
        Raise(553, __LINE__, kFile, "Not Enough Available memory.");
    BadBlockMgr::Initialize();
}

// The fields and codes reach byte 3291 and sector 6 of the main area, and
// name map entries up to DS + 16 Q + 14: refuse what would write past the
// page buffer or read past the maps.
void BBMgr_Skip_Partition_Table::CheckGeometry()
{
    if (m_mainarea_sz_bytes < kMainBytesNeeded || m_spare_sz_bytes < m_mainarea_sz_bytes / kSectorBytes * kSectorSpare ||
        m_dev_blocks <= kFixedPairsFirst + 2 * (kFixedPairs - 1))
        Raise(553, __LINE__, kFile, "This BBM needs 4096-byte pages or larger with 16 spare bytes per 512 bytes.");
    const std::uint64_t ts = m_dwDevPartitionSt[1], tl = m_dwDevPartitionLen[1];
    const std::uint64_t blocks = m_dev_blocks;
    if (ts + kTableBlocks + kTailBlocks > blocks) partition::RaiseInvalidSetting(*this, kTableStartKey, __LINE__, kFile);
    if (tl == 0 || ts + tl > blocks) partition::RaiseInvalidSetting(*this, kTableLengthKey, __LINE__, kFile);
    const std::uint64_t free_pairs = (std::uint64_t(m_dwFreeBlockNum) + 1) / 2;
    if (m_dwFreeBlockNum > blocks - ts || kFreeListAt + 4 * free_pairs > m_mainarea_sz_bytes)
        partition::RaiseInvalidSetting(*this, kFreeBlocksKey, __LINE__, kFile);
    std::uint64_t last_entry = 0;
    for (std::uint32_t b = m_dwDevPartitionSt[1]; b < m_dwDevPartitionSt[1] + kTableBlocks + kTailBlocks; ++b)
        for (std::uint32_t p = 0; p < m_pages_per_blk; ++p)
            if (IsTablePage(b, p)) {
                const std::uint64_t entry = std::uint64_t(TableIndex(b, p)) + 2 * (kDataEntries - 1);
                if (entry > last_entry) last_entry = entry;
            }
    if (last_entry >= blocks) partition::RaiseInvalidSetting(*this, kDataStartKey, __LINE__, kFile);
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    partition::TranslateByMaps(*this, m_dwBlockMap, logical, phys, kFile);
}

std::uint32_t BBMgr_Skip_Partition_Table::NumBlocksProgGet()
{
    const std::uint32_t end = m_dev_blocks - m_dwFreeBlockNum;
    return m_image_blocks < end ? m_image_blocks : end;
}

std::uint32_t BBMgr_Skip_Partition_Table::NumBlocksReadGet()
{
    return NumBlocksProgGet();
}

std::int32_t BBMgr_Skip_Partition_Table::TailTablePages() const
{
    return kTablePagePairs - 3 * static_cast<std::int32_t>(m_pages_per_blk / 2);
}

bool BBMgr_Skip_Partition_Table::IsTablePage(std::uint32_t block, std::uint32_t page) const
{
    const std::uint32_t ts = m_dwDevPartitionSt[1];
    if (block < ts || page >= m_pages_per_blk) return false;
    if (block < ts + kTableBlocks) return true;
    return block < ts + kTableBlocks + kTailBlocks && static_cast<std::int32_t>(page / 2) < TailTablePages();
}

bool BBMgr_Skip_Partition_Table::IsFreeListPage(std::uint32_t block, std::uint32_t page) const
{
    const std::uint32_t ts = m_dwDevPartitionSt[1];
    return block >= ts + kTableBlocks && block < ts + kTableBlocks + kTailBlocks && page % 2 == 0 &&
           static_cast<std::int32_t>(page / 2) == TailTablePages() - 1;
}

std::uint32_t BBMgr_Skip_Partition_Table::TableIndex(std::uint32_t block, std::uint32_t page) const
{
    const std::uint32_t q = (block - m_dwDevPartitionSt[1]) / 2 * m_pages_per_blk / 2 + page / 2;
    return m_dwDataPartitionSt + 16 * q;
}

int BBMgr_Skip_Partition_Table::BadBlocksReadNotify()
{
    const int answer = BadBlockMgr::BadBlocksReadNotify();
    if (answer != 0) return answer;
    MapBlocks();
    const std::uint32_t ts = m_dwDevPartitionSt[1];
    for (unsigned s = 0; s < 4; ++s) {
        const BadBlkTable* list = m_blk_bad_list[s];
        const std::uint32_t listed = m_blk_bad_listed[s];
        std::uint32_t bad = 0;
        for (std::uint32_t k = 0; k < listed; ++k) {
            const std::uint32_t b = list[k].block;
            if (b < ts) continue;
            bad += 2;
            if (b % 2 == 0 && k + 1 < listed && list[k + 1].block == b + 1) ++k;  // the same pair
        }
        m_dwBadTableBlocks[s] = bad;
        m_dwAvailBlocks[s] = m_dev_blocks - ts - bad;
    }
    return 0;
}

std::uint64_t BBMgr_Skip_Partition_Table::MapPairs(unsigned s, std::uint32_t from, std::uint32_t end, std::uint64_t j,
                                                  bool count)
{
    const BadBlkTable* list = m_blk_bad_list[s];
    const std::uint32_t listed = m_blk_bad_listed[s];
    std::uint32_t* map = m_dwBlockMap[s];
    std::uint32_t cursor = 0;
    // A physical block past the device is no place: the logical block stays unmapped.
    auto place = [&](std::uint64_t logical, std::uint64_t physical) {
        if (logical < m_dev_blocks) map[logical] = physical < m_dev_blocks ? static_cast<std::uint32_t>(physical) : kUnmapped;
    };
    for (std::uint64_t k = from; k < end; k += 2) {
        for (;;) {
            while (cursor < listed && list[cursor].block < j) ++cursor;
            if (cursor < listed && list[cursor].block <= j + 1) {
                j += 2;
                continue;
            }
            break;
        }
        if (count && j >= m_dev_blocks) break;
        place(k, j);
        place(k + 1, j + 1);
        if (count) ++m_dwFreeMapped[s];
        j += 2;
    }
    return j;
}

void BBMgr_Skip_Partition_Table::MapBlocks()
{
    const std::uint32_t ts = m_dwDevPartitionSt[1];
    const std::uint32_t region_end = m_dev_blocks - m_dwFreeBlockNum;
    const std::uint32_t last = ts + m_dwDevPartitionLen[1] - 1;
    for (unsigned s = 0; s < 4; ++s) {
        m_dwFreeMapped[s] = 0;
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = kUnmapped;
        MapPairs(s, m_dwDevPartitionSt[0], ts, m_dwDevPartitionSt[0], false);
        const std::uint64_t j = MapPairs(s, ts, region_end, ts, false);
        const std::uint32_t end_map = m_dwBlockMap[s][last];
        if (end_map >= m_dev_blocks) {
            dbgprintf("endBlock = %d, m_dev_blocks = %d, map = %d\n", static_cast<int>(last),
                      static_cast<int>(m_dev_blocks), static_cast<int>(end_map));
            dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %d\n", static_cast<int>(last + 1));
            partition::ReportShortPartition(*this, "Not enough blocks in partition %d on DUT%d \n", 1, s);
            continue;
        }
        MapPairs(s, region_end, m_dev_blocks, j, true);
    }
}

void BBMgr_Skip_Partition_Table::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                             std::uint8_t* data[4], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsTablePage(block, page)) return;
    const std::uint8_t* image = data[0];
    mode = DATA_MODE_PER_SKT;
    for (unsigned s = 0; s < 4; ++s) {
        std::memcpy(m_pPageBuf[s], image, m_buf_sz_bytes);
        PatchPage(s, block, page, m_pPageBuf[s]);
        data[s] = m_pPageBuf[s];
    }
}

void BBMgr_Skip_Partition_Table::PatchPage(unsigned s, std::uint32_t block, std::uint32_t page, std::uint8_t* buf)
{
    const std::uint32_t* map = m_dwBlockMap[s];
    const std::uint32_t entries = TableIndex(block, page);
    if (page % 2) {
        for (std::uint32_t m = 0; m < kDataEntries; ++m) UpdateInfo(buf + kOddDataAt + 4 * m, map[entries + 2 * m]);
        RecomputeSector(buf, 0);
        return;
    }
    for (std::uint32_t m = 0; m < kFixedPairs; ++m)
        UpdateInfo(buf + kFixedPairsAt + 4 * m, map[kFixedPairsFirst + 2 * m]);
    for (std::uint32_t m = 0; m < kDataEntries; ++m) UpdateInfo(buf + kEvenDataAt + 4 * m, map[entries + 2 * m]);
    UpdateInfo(buf + kOwnPairAt, map[block / 2 * 2]);
    UpdateInfo(buf + kAvailAt, m_dwAvailBlocks[s]);
    UpdateInfo(buf + kBadTableAt, m_dwBadTableBlocks[s]);
    if (IsFreeListPage(block, page)) {
        UpdateInfo(buf + kFreeCountAt, m_dwFreeMapped[s]);
        const std::uint32_t first = m_dev_blocks - m_dwFreeBlockNum;
        for (std::uint32_t m = 0; m < m_dwFreeMapped[s]; ++m) UpdateInfo(buf + kFreeListAt + 4 * m, map[first + 2 * m]);
        for (unsigned k = 0; k < m_mainarea_sz_bytes / kSectorBytes; ++k) RecomputeSector(buf, k);
        return;
    }
    for (unsigned k : kEvenSectors) RecomputeSector(buf, k);
}

void BBMgr_Skip_Partition_Table::RecomputeSector(std::uint8_t* buf, unsigned sector) const
{
    std::uint8_t* spare = buf + m_mainarea_sz_bytes + kSectorSpare * sector;
    std::uint8_t message[kEccMessageBytes];
    std::memcpy(message, buf + kSectorBytes * sector, kSectorBytes);
    std::memcpy(message + kSectorBytes, spare, kInfoBytes);
    Ecc_13B_BCH(message, spare + kInfoBytes, kEccMessageBytes);
}

void BBMgr_Skip_Partition_Table::Ecc_13B_BCH(const std::uint8_t* data, std::uint8_t* code, std::uint32_t length) const
{
    if (length != kEccMessageBytes || !m_bch.Ready()) ExcErrorMsg(32, __LINE__, kFile, "assert failed: length==515");
    std::uint8_t message[kEccMessageBytes];
    for (std::uint32_t i = 0; i < kSectorBytes; i += 2) {
        message[i] = ReverseBits(data[i + 1]);
        message[i + 1] = ReverseBits(data[i]);
    }
    for (std::uint32_t i = 0; i < kInfoBytes; ++i) message[kSectorBytes + i] = ReverseBits(data[length - 1 - i]);
    std::uint8_t parity[kCodeBytes];
    m_bch.Encode(message, kEccMessageBytes, parity);
    // The parity fills its 13 bytes exactly: little-endian is the byte order reversed.
    for (std::uint32_t i = 0; i < kCodeBytes; ++i) code[i] = parity[kCodeBytes - 1 - i];
}

void BBMgr_Skip_Partition_Table::UpdateInfo(std::uint8_t* field, std::uint32_t value)
{
    Store32LE(field, value & 0xFFFFu);
}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table()
{
    dbgprintf("BBMgr_Skip_Partition_Table: dtor\n");
    partition::FreeMaps(*this, m_dwBlockMap);
    HostBuffersGiveBack(m_flashapi_p, m_pPageBuf);
}

BB_SCHEME_REGISTER(BBMgr_Skip_Partition_Table::Construct, "Skip in Partitions with Table", 183);
