// "Pantech Bad Block Management": three fixed areas, bad blocks skipped
// inside each, and a system block in block 0 naming the file system's
// version, its partitions and each partition's bad blocks.
//
//   Boot and DMSS  blocks 0 .. 383      m_dwBootDMSSBlks image blocks
//   Data 1         blocks 384 .. 1023   m_dwData1Blks
//   Data 2         blocks 1024 .. 2046  m_dwData2Blks (mapped up to the
//                                       scheme's block count)
// An area's n-th logical block lands on its n-th good block; logical blocks
// past an area's image blocks have no place, and the tails are not
// programmed.  A walk that leaves its area fails the socket.
//
// System block data (16384 bytes per socket, 0xFF but for these; 32-bit
// values little-endian):
//   0x0000, 0x3E00   "OKNFS_SYS_FAT_100S" and a zero byte
//   0x0200 3, 0x0204 13, 0x0208 11
//   0x0210 + 0xA4 p  partition p: 0x00010001, start, length (1/16 blocks)
//   0x0A00 + 0x800 p "OKNFS1S0", the count n, n entries (bad block x 16),
//                    and "OKNFS1S0" again at 0x11F8 + 0x800 p
// Its pages (logical block 0, pages 0..7, 2112 bytes each): page g is four
// 528-byte units; unit u holds data bytes 2048g + 512u .. + 511 and eight
// bytes 0xFF (for u = 0 and g < 2 the first four of those are data bytes
// 2048g + 2000 .. 2003), each 4-byte group reversed, then the unit's
// Reed-Solomon parity (codes/ReedSolomonUnit520.h).
#include <cstdio>
#include <cstring>

#include "BadBlockMgr.h"
#include "LittleEndian.h"
#include "ReserveBlocks.h"
#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "codes/ReedSolomonUnit520.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_PantechH9_Skip";
const char kNoMemory[] = "No Enough memory allocated\n";
const char kWalkPastArea[] = "Device Block in block map exceeds device FS start.";

constexpr std::uint32_t kSysDataBytes = 16384;
constexpr std::uint32_t kSysPages = 8;
constexpr std::uint32_t kSysPageBytes = 2112;
constexpr std::uint32_t kUnitBytes = 528;
constexpr std::uint32_t kListAt = 0x0A00;
constexpr std::uint32_t kListStride = 0x800;
constexpr std::uint32_t kListEndAt = 0x11F8;
constexpr std::uint32_t kListEntries = (kListEndAt - (kListAt + 12)) / 4;  // room before the end marker
constexpr std::uint32_t kPartitions = 3;

}  // namespace

class BBMgr_PantechH9_Skip : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_PantechH9_Skip>(params); }

    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    // 0xFFFFFFFF for a block without a place, and on a socket failed at power-up.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_PantechH9_Skip() override;

    static const char* const m_sBootDMSSSize;
    static const char* const m_sData1Size;
    static const char* const m_sData2Size;
    static const char m_nand_nfs_id[8];
    static const char* const m_OKNFS_SYS_VER;

    std::uint32_t m_dwData1Start = 384;
    std::uint32_t m_dwData2Start = 1024;
    std::uint32_t m_dwData2End = 2047;
    std::uint32_t m_dwBootDMSSBlks = 0;
    std::uint32_t m_dwData1Blks = 0;
    std::uint32_t m_dwData2Blks = 0;
    std::uint32_t* m_pBlockMap[4] = {};     // host heap, m_dev_blocks entries each
    std::uint8_t* m_pSysParams[4] = {};     // host heap, 16384 bytes each
    std::uint8_t* m_pSysImage[4] = {};      // host heap, 8 x 2112 bytes each
    std::uint8_t* m_pCurSysParams = nullptr;

private:
    void init_system_block(std::uint32_t s);
    void fill_h9_system_parameters(std::uint32_t s);
    // False when a walk leaves its area (the socket is then failed).
    bool MapBlocks(std::uint32_t s);
    void add_bad_block(std::uint32_t partition, std::uint32_t block);
    void gen_nand_system_block_image(std::uint32_t s);
    // Maps `count` logical blocks from `first` onto the good blocks from
    // `first` below `end`; logical blocks from `needed` on may stay
    // unplaced.  False when a needed block finds no place.
    bool MapArea(std::uint32_t s, std::uint32_t partition, std::uint32_t first, std::uint32_t count,
                 std::uint32_t needed, std::uint32_t end);
    void DumpPage(std::uint32_t s, const std::uint8_t* page);

    std::uint32_t m_list_count[kPartitions] = {};
    bool m_socket_failed[4] = {};
};

const char* const BBMgr_PantechH9_Skip::m_sBootDMSSSize = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData1Size = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData2Size = "Pantech_Skip: Data 2 Size (in blocks)";
const char BBMgr_PantechH9_Skip::m_nand_nfs_id[8] = {'O', 'K', 'N', 'F', 'S', '1', 'S', '0'};
const char* const BBMgr_PantechH9_Skip::m_OKNFS_SYS_VER = "OKNFS_SYS_FAT_100S";

void BBMgr_PantechH9_Skip::Initialize()
{
    // The first two areas fill blocks 0..1023, and the system block is a
    // 2112-byte page.
    if (m_dev_blocks < m_dwData2Start) {
        char text[80];
        std::snprintf(text, sizeof text, "Device not large enough, need:%d blocks", static_cast<int>(m_dwData2Start));
        Raise(553, __LINE__, kFile, text);
    }
    if (m_page_sz_bytes != kSysPageBytes || m_mainarea_sz_bytes != 2048)
        Raise(553, __LINE__, kFile, "Page size not supported by this BBM");
    // Each partition's list must end before its end marker.
    if (m_blk_bad_max + 1 > kListEntries) partition::RaiseInvalidSetting(*this, "BB: max allowed", __LINE__, kFile);

    SFValueGetPrivate(m_sBootDMSSSize, &m_dwBootDMSSBlks, __LINE__, kFile);
    SFValueGetPrivate(m_sData1Size, &m_dwData1Blks, __LINE__, kFile);
    SFValueGetPrivate(m_sData2Size, &m_dwData2Blks, __LINE__, kFile);
    // An area whose last image block the engine never reaches loses data.
    const std::uint64_t programmed = NumBlocksProgGet();
    auto beyond = [&](std::uint32_t start, std::uint32_t size) {
        return size && start + std::uint64_t(size) > programmed;
    };
    if (m_dwBootDMSSBlks > 384 || beyond(0, m_dwBootDMSSBlks))
        Raise(553, __LINE__, kFile, "Too many bytes in Boot and DMSS Code");
    if (m_dwData1Blks > 640 || beyond(384, m_dwData1Blks)) Raise(553, __LINE__, kFile, "Data 1 Size too large");
    if (m_dwData2Blks > 1023 || beyond(1024, m_dwData2Blks)) Raise(553, __LINE__, kFile, "Data 2 Size too large");

    m_dwData1Start = 384;
    m_dwData2Start = 1024;
    m_dwData2End = 2047;
    for (std::uint32_t*& map : m_pBlockMap)
        if (!map) {
            map = static_cast<std::uint32_t*>(m_flashapi_p->Malloc(4 * m_dev_blocks));
            if (!map) Raise(553, __LINE__, kFile, kNoMemory);
            for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = 0xFFFFFFFFu;
        }

    auto deselect = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t b = from; b < to && b < m_dev_blocks; ++b) m_flashapi_p->BlockMapSet(1, b, false);
    };
    deselect(m_dwBootDMSSBlks, m_dwData1Start);
    deselect(m_dwData1Start + m_dwData1Blks, m_dwData2Start);
    deselect(m_dwData2Start + m_dwData2Blks, m_dwData2End);
    m_flashapi_p->BlockMapSet(1, 0, true);
    m_flashapi_p->BlockMapCommit();

    BadBlockMgr::Initialize();
    for (bool& f : m_socket_failed) f = false;
    dbgprintf("Initialize Function Out\n");
}

BBMgr_PantechH9_Skip::~BBMgr_PantechH9_Skip()
{
    dbgprintf("BBMgr_PantechH9_Skip: dtor\n");
    for (std::uint32_t*& map : m_pBlockMap) {
        if (map) m_flashapi_p->Free(map);
        map = nullptr;
    }
    HostBuffersGiveBack(m_flashapi_p, m_pSysParams);
    HostBuffersGiveBack(m_flashapi_p, m_pSysImage);
}

std::uint32_t BBMgr_PantechH9_Skip::NumBlocksProgGet() { return BlocksBelowReserve(*this, m_blk_bad_max); }

void BBMgr_PantechH9_Skip::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    for (std::uint32_t s = 0; s < 4; ++s)
        phys[s] = m_socket_failed[s] || logical >= m_dev_blocks || !m_pBlockMap[s] ? 0xFFFFFFFFu
                                                                                   : m_pBlockMap[s][logical];
}

int BBMgr_PantechH9_Skip::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;
    int answer = 0;
    for (std::uint32_t s = 0; s < 4; ++s) {
        init_system_block(s);
        fill_h9_system_parameters(s);
        m_socket_failed[s] = !MapBlocks(s);
        if (m_socket_failed[s] && partition::FailSocket(*this, kWalkPastArea, s) == 0) answer = 1;
        gen_nand_system_block_image(s);
    }
    return answer;
}

void BBMgr_PantechH9_Skip::init_system_block(std::uint32_t s)
{
    if (!m_pSysParams[s])
        m_pSysParams[s] = HostBufferTake(m_flashapi_p, kSysDataBytes, 0xFF, kNoMemory, __LINE__, kFile);
    if (!m_pSysImage[s])
        m_pSysImage[s] = HostBufferTake(m_flashapi_p, kSysPages * kSysPageBytes, 0xFF, kNoMemory, __LINE__, kFile);
    std::memset(m_pSysParams[s], 0xFF, kSysDataBytes);
    std::memset(m_pSysImage[s], 0xFF, kSysPages * kSysPageBytes);
}

void BBMgr_PantechH9_Skip::fill_h9_system_parameters(std::uint32_t s)
{
    m_pCurSysParams = m_pSysParams[s];
    std::uint8_t* d = m_pCurSysParams;
    const std::size_t version = std::strlen(m_OKNFS_SYS_VER) + 1;
    std::memcpy(d, m_OKNFS_SYS_VER, version);
    std::memcpy(d + 0x3E00, m_OKNFS_SYS_VER, version);
    Store32LE(d + 0x200, 3);
    Store32LE(d + 0x204, 13);
    Store32LE(d + 0x208, 11);
    static const std::uint32_t kStart[kPartitions] = {16, 6144, 16384};
    static const std::uint32_t kLength[kPartitions] = {6128, 10240, 16384};
    for (std::uint32_t p = 0; p < kPartitions; ++p) {
        Store32LE(d + 0x210 + 0xA4 * p, 0x00010001);
        Store32LE(d + 0x214 + 0xA4 * p, kStart[p]);
        Store32LE(d + 0x218 + 0xA4 * p, kLength[p]);
        std::memcpy(d + kListAt + kListStride * p, m_nand_nfs_id, 8);
        Store32LE(d + kListAt + 8 + kListStride * p, 0);
        std::memcpy(d + kListEndAt + kListStride * p, m_nand_nfs_id, 8);
        m_list_count[p] = 0;
    }
}

void BBMgr_PantechH9_Skip::add_bad_block(std::uint32_t partition, std::uint32_t block)
{
    dbgprintf("add_bad_block drive = %d, bad_block = %d\n", static_cast<int>(partition), static_cast<int>(block));
    std::uint32_t& n = m_list_count[partition];
    if (n >= kListEntries) return;
    Store32LE(m_pCurSysParams + kListAt + 12 + kListStride * partition + 4 * n, block * 16);
    ++n;
}

bool BBMgr_PantechH9_Skip::MapArea(std::uint32_t s, std::uint32_t partition, std::uint32_t first,
                                   std::uint32_t count, std::uint32_t needed, std::uint32_t end)
{
    std::uint32_t* map = m_pBlockMap[s];
    std::uint32_t p = first;
    for (std::uint32_t i = first; i < first + count; ++i) {
        while (p < end && IsListedBad(s, p)) add_bad_block(partition, p++);
        if (p >= end) {
            for (std::uint32_t k = i; k < first + count; ++k) map[k] = 0xFFFFFFFFu;
            return i >= needed;
        }
        map[i] = p++;
    }
    return true;
}

bool BBMgr_PantechH9_Skip::MapBlocks(std::uint32_t s)
{
    dbgprintf("MapBlocks Function In Socket Count = %d\n", static_cast<int>(s));
    std::uint32_t* map = m_pBlockMap[s];
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = 0xFFFFFFFFu;
    // Block 0 holds the system block, whatever the area's size (the base
    // fails a socket whose block 0 is bad).
    map[0] = 0;
    bool placed = MapArea(s, 0, 0, m_dwBootDMSSBlks, m_dwBootDMSSBlks, m_dwData1Start) &&
                  MapArea(s, 1, m_dwData1Start, m_dwData1Blks, m_dwData1Start + m_dwData1Blks, m_dwData2Start);
    const std::uint32_t programmed = NumBlocksProgGet();
    if (placed && programmed > m_dwData2Start) {
        const std::uint32_t end = m_dwData2End < m_dev_blocks ? m_dwData2End : m_dev_blocks;
        placed = MapArea(s, 2, m_dwData2Start, programmed - m_dwData2Start, m_dwData2Start + m_dwData2Blks, end);
    }
    for (std::uint32_t p = 0; p < kPartitions; ++p)
        Store32LE(m_pCurSysParams + kListAt + 8 + kListStride * p, m_list_count[p]);
    return placed;
}

void BBMgr_PantechH9_Skip::gen_nand_system_block_image(std::uint32_t s)
{
    const std::uint8_t* data = m_pSysParams[s];
    for (std::uint32_t g = 0; g < kSysPages; ++g)
        for (std::uint32_t u = 0; u < 4; ++u) {
            std::uint8_t input[codes::kRsUnitMessageBytes];
            std::memcpy(input, data + 2048 * g + 512 * u, 512);
            std::memset(input + 512, 0xFF, 8);
            if (u == 0 && g < 2) std::memcpy(input + 512, data + 2048 * g + 2000, 4);
            std::uint8_t* unit = m_pSysImage[s] + kSysPageBytes * g + kUnitBytes * u;
            BBMgr_SwapEndian(input, codes::kRsUnitMessageBytes, unit, 32);
            codes::shm_gen_ecc520(unit, unit + codes::kRsUnitMessageBytes);
        }
}

void BBMgr_PantechH9_Skip::DumpPage(std::uint32_t s, const std::uint8_t* page)
{
    dbgprintf("\n\n\n SKT num = %d\n\n", static_cast<int>(s));
    for (std::uint32_t at = 0; at < kSysPageBytes; at += 16) {
        char line[100];
        int n = std::snprintf(line, sizeof line, "\n%08X :", static_cast<unsigned>(at));
        for (std::uint32_t k = 0; k < 16; ++k)
            n += std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), "%02X ", page[at + k]);
        dbgprintf("%s", line);
    }
    dbgprintf("\n");
}

void BBMgr_PantechH9_Skip::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                       std::uint8_t* data[4], ImagePageInfo& window)
{
    if (page >= m_pages_per_blk || block >= NumBlocksProgGet()) Raise(40, __LINE__, kFile, nullptr);
    dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", static_cast<int>(block),
              static_cast<int>(page));
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page >= kSysPages) return;
    mode = DATA_MODE_PER_SKT;
    for (std::uint32_t s = 0; s < 4; ++s) {
        data[s] = m_pSysImage[s] ? m_pSysImage[s] + page * kSysPageBytes : nullptr;
        if (data[s]) DumpPage(s, data[s]);
    }
}

BB_SCHEME_REGISTER(BBMgr_PantechH9_Skip::Construct, "Pantech Bad Block Management", 118);
