// "HYUNDAI": a reserved area of R = (D / 1024) x 20 blocks, [RS, D - 2)
// with RS = D - R - 2, below the two table blocks D - 2 and D - 1.  A bad
// user block (below RS) is replaced by the highest good reserved block not
// yet taken; page 0 of both table blocks carries the socket's table page:
//
//   0..1        81 7E
//   2..3        count of the reserved blocks taken or passed over, little-endian
//   4 + 4i      entry i, one per listed bad block below D - 2 in list order:
//               the block and its replacement (0 when it has none), low 16 bits
//               of each, little-endian
//   then        FF FF FF FF for each listed bad block at or above D - 2
//   rest        FF
//   spare 6..8  EccGen3(main bytes 0..511, inverted)
//
// The reserved area is left out of map 1, the table blocks put in it.  A
// listed bad block without a replacement has no place (0xFFFFFFFF).
#include <cstdio>
#include <cstring>

#include "../skip/SchemeHeap.h"
#include "BadBlockMgr.h"
#include "LittleEndian.h"
#include "codes/Hamming.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_HyundaiTelecom";
constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;
constexpr std::uint32_t kEntriesAt = 4;
constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kEccAt = 6;  // in the spare area
constexpr std::uint16_t kSignature = 0x817E;

}  // namespace

class BBMgrHYUNDAI : public BadBlockMgr {
public:
    explicit BBMgrHYUNDAI(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrHYUNDAI>(params); }

    // The areas and their checks (553), m_blk_bad_max lowered to R, the base
    // Initialize, the maps and pages (host heap, once), the table blocks in
    // map 1 and the reserved area out of it.
    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    // The image page; page 0 of a table block: each socket's table page.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks, then each socket's replacements, map and table page;
    // true when any report left no active socket.
    int BadBlocksReadNotify() override;
    ~BBMgrHYUNDAI() override;

    // The SmartMedia code of a 512-byte sector, inverted, in out[0..2].
    static void Calculate_ECC(const std::uint8_t* data, std::uint8_t* out)
    {
        EccGen3(data, true);
        std::memcpy(out, ecc_gen, 3);
    }

private:
    // Answers true when a failure report left no active socket.
    bool MapBlocks(std::uint32_t dut);
    void BMPBufferGenerate(std::uint32_t dut);
    bool FailSocket(std::uint32_t dut, const char* format, std::uint32_t value);
    bool IsTableBlock(std::uint32_t block) const { return block == m_table_blocks[0] || block == m_table_blocks[1]; }

    struct BadBlkInfo {
        std::uint16_t signature;    // 0x817E
        std::uint16_t dwBadBlkCnt;  // reserved blocks taken or passed over
    };

    std::uint32_t m_usRBAStart = 0;      // RS
    std::uint32_t m_usRBASize = 0;       // R
    std::uint32_t m_usUBAStart = 0;      // the user area's start, always 0
    std::uint8_t* m_pTablePage[4] = {};  // per DUT, one page (host heap)
    BadBlkInfo m_stBadBlkInfo[4] = {};
    std::uint32_t* m_dwBlockMap[4] = {};   // per DUT, D entries (host heap)
    std::uint32_t m_table_blocks[2] = {};  // D - 2, D - 1
};

void BBMgrHYUNDAI::Initialize()
{
    const std::uint32_t D = m_dev_blocks;
    m_usRBASize = D / 1024 * 20;
    m_usRBAStart = D - m_usRBASize - 2;
    m_usUBAStart = 0;
    m_table_blocks[0] = D - 2;
    m_table_blocks[1] = D - 1;
    char text[100];
    std::snprintf(text, sizeof text, "Device Total Blocks=%d, Reserved Area Blocks = %d", static_cast<int>(D),
                  static_cast<int>(m_usRBASize));
    m_flashapi_p->EvtLogPost(text);
    std::snprintf(text, sizeof text, "User Block Start=%d", static_cast<int>(m_usUBAStart));
    m_flashapi_p->EvtLogPost(text);
    if (m_image_blocks > D) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    if (m_usUBAStart >= D) Raise(553, __LINE__, kFile, "UBA area exceeds device size.");
    if (m_usRBAStart + m_usRBASize > D) Raise(553, __LINE__, kFile, "RBA area exceeds device size.");
    if (m_usRBAStart <= m_usUBAStart && m_usUBAStart <= m_usRBAStart + m_usRBASize)
        Raise(553, __LINE__, kFile, "UBA start block is in RBA area.");

    if (m_usRBASize < m_blk_bad_max) m_blk_bad_max = m_usRBASize;
    // The table page's entries and code must lie inside the page.
    if (m_mainarea_sz_bytes < kSectorBytes || m_spare_sz_bytes < kEccAt + 3) Raise(40, __LINE__, kFile, nullptr);
    if (kEntriesAt + 4ull * m_blk_bad_max > m_mainarea_sz_bytes)
        Raise(553, __LINE__, kFile, "Invalid setting for \"BB: max allowed\"");
    BadBlockMgr::Initialize();

    for (std::uint32_t i = 0; i < 4; ++i)
        if (!m_dwBlockMap[i])
            m_dwBlockMap[i] = reinterpret_cast<std::uint32_t*>(
                HostBufferTake(m_flashapi_p, 4 * D, 0xFF, "Allocation of Block Map Failed.", __LINE__, kFile));
    HostBuffersTake(m_flashapi_p, m_pTablePage, m_page_sz_bytes, 0xFF, "Allocation of table page Failed.", __LINE__,
                    kFile);
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::memset(m_dwBlockMap[i], 0xFF, 4 * D);
        std::memset(m_pTablePage[i], 0xFF, m_page_sz_bytes);
    }

    m_flashapi_p->BlockMapSet(1, m_table_blocks[0], true);
    m_flashapi_p->BlockMapSet(1, m_table_blocks[1], true);
    m_flashapi_p->BlockMapCommit();
    for (std::uint32_t i = m_usRBAStart; i < m_table_blocks[0]; ++i) m_flashapi_p->BlockMapSet(1, i, false);
    m_flashapi_p->BlockMapCommit();
}

BBMgrHYUNDAI::~BBMgrHYUNDAI()
{
    dbgprintf("BBMgrHYUNDAI: dtor\n");
    for (std::uint32_t*& map : m_dwBlockMap) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(map);
        HostBufferGiveBack(m_flashapi_p, bytes);
        map = nullptr;
    }
    HostBuffersGiveBack(m_flashapi_p, m_pTablePage);
}

void BBMgrHYUNDAI::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical >= m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) phys[i] = m_dwBlockMap[i][logical];
}

void BBMgrHYUNDAI::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                               ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || !IsTableBlock(block)) return;
    dbgprintf("Map Block = %d\n", static_cast<int>(block));
    mode = DATA_MODE_PER_SKT;
    for (int i = 0; i < 4; ++i) data[i] = m_pTablePage[i];
}

int BBMgrHYUNDAI::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    int answer = 0;
    for (std::uint32_t i = 0; i < 4; ++i)
        if (MapBlocks(i)) answer = 1;
    for (std::uint32_t i = 0; i < 4; ++i) BMPBufferGenerate(i);
    return answer;
}

bool BBMgrHYUNDAI::FailSocket(std::uint32_t dut, const char* format, std::uint32_t value)
{
    char text[100];
    std::snprintf(text, sizeof text, format, static_cast<int>(value), static_cast<int>(SocketNumChange(dut + 1)));
    m_flashapi_p->EvtLogPost(text);
    return m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << dut), 0, 1) == 0;
}

bool BBMgrHYUNDAI::MapBlocks(std::uint32_t dut)
{
    bool none_left = false;
    BadBlkTable* list = m_blk_bad_list[dut];
    const std::uint32_t n = m_blk_bad_listed[dut];

    // Replacements from the whole reserved area, from its top down, for the
    // user blocks only; the reserved blocks met bad are passed over.
    const std::uint32_t RS = m_usRBAStart;
    std::uint32_t c = m_table_blocks[0] - 1;
    std::uint32_t count = 0;
    bool short_of_reserve = m_blk_bad_max < n;
    for (std::uint32_t k = 0; k < n && !short_of_reserve; ++k) {
        if (list[k].block >= RS) continue;
        while (c >= RS && IsListedBad(dut, c)) {
            --c;
            ++count;
        }
        if (c < RS) {
            short_of_reserve = true;
            break;
        }
        list[k].replacement = c--;
        ++count;
    }
    if (short_of_reserve && FailSocket(dut, "Not enough blocks for reserved %d on DUT%d \n", n)) none_left = true;
    m_stBadBlkInfo[dut] = {kSignature, static_cast<std::uint16_t>(count)};

    std::uint32_t* map = m_dwBlockMap[dut];
    for (std::uint32_t j = 0; j < m_dev_blocks; ++j) map[j] = j;
    for (std::uint32_t k = 0; k < n; ++k)
        if (list[k].block < m_dev_blocks) map[list[k].block] = list[k].replacement ? list[k].replacement : kUnmapped;

    for (std::uint32_t t : m_table_blocks)
        if (IsListedBad(dut, t)) {
            if (FailSocket(dut, "Not enough blocks for bad block table area %d on DUT%d \n", t)) none_left = true;
            break;
        }
    map[m_table_blocks[0]] = m_table_blocks[0];
    map[m_table_blocks[1]] = m_table_blocks[1];
    return none_left;
}

void BBMgrHYUNDAI::BMPBufferGenerate(std::uint32_t dut)
{
    std::uint8_t* page = m_pTablePage[dut];
    std::memset(page, 0xFF, m_page_sz_bytes);
    page[0] = static_cast<std::uint8_t>(m_stBadBlkInfo[dut].signature >> 8);
    page[1] = static_cast<std::uint8_t>(m_stBadBlkInfo[dut].signature);
    Store16LE(page + 2, m_stBadBlkInfo[dut].dwBadBlkCnt);
    std::uint8_t* entry = page + kEntriesAt;
    for (std::uint32_t k = 0; k < m_blk_bad_listed[dut]; ++k) {
        const BadBlkTable& bad = m_blk_bad_list[dut][k];
        if (bad.block >= m_table_blocks[0]) continue;  // its place stays FF FF FF FF, after the others
        Store16LE(entry, static_cast<std::uint16_t>(bad.block));
        Store16LE(entry + 2, static_cast<std::uint16_t>(bad.replacement));
        entry += 4;
    }
    Calculate_ECC(page, page + m_mainarea_sz_bytes + kEccAt);
}

BB_SCHEME_REGISTER(BBMgrHYUNDAI::Construct, "HYUNDAI", 218);
