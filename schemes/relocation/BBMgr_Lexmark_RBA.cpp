// "Lexmark RBA style": image blocks at their own numbers; each socket's bad
// blocks replaced from a reserve taken downward from "Lex: Next Block of
// Reserved Area", the links chained (a replacement that is bad itself has an
// entry of its own).  Block 0 carries per socket a header on page 0 and the
// relocation entries on page 30 (512-byte main areas) or 63 (2048-byte):
//
//   page 0        image page; bytes 68..79, 104..111, 132..135 the header
//                 fields below; protected sector bytes 0..511, spare 0..15
//   page 30 / 63  image page; entries j at 4j (512) or 1024 + 4j (2048);
//                 protected sector 0..511 (spare 0..15) or 1024..1535
//                 (spare 32..47)
//
// Header fields and entries are 32-bit values in "Lex: Data Swap Mode"
// order: 2 little-endian, 1 the high half first (each half low byte first),
// anything else big-endian.
//   68  device ID low byte << 8 | manufacturer ID low byte
//   72  block size (main words x pages)    76  device size (that x blocks)
//   104 m_blk_bad_max                      108 m_table_addr
//   132 main-area bytes                    entry j: bad << 16 | replacement
//
// The 16 spare bytes of a protected sector at s: s = 0x00, s+1..s+3 the CRC
// byte, s+4..s+15 three copies of the bit-address code, least significant
// byte first, both over the sector with each 4-byte group reversed.
//
// Read back at power-up (BBMARK_TABLE): a socket's page 30 / 63 is its table
// only when its CRC byte and code match their first stored copies; entries
// are read in the byte order they were written in.  The error-bit settings
// bound the engine's verify per sector and per block.
#include <cstdio>
#include <cstring>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "LittleEndian.h"
#include "ReserveBlocks.h"
#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "codes/BitAddressCode.h"
#include "codes/Crc32Lsb.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Lexmark_RBA";
const char kNoMemory[] = "No Enough memory allocated\n";
const char kTooManyBad[] = "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n";

constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kEntriesAt = 176;      // in the assembled table page
constexpr std::uint32_t kEntriesReadBack = 64;  // entries the power-up reads

// A 32-bit field in the byte order of a swap mode.
void StoreField(std::uint8_t* p, std::uint32_t v, std::uint32_t mode)
{
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                               static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    static const unsigned kOrder[3][4] = {{3, 2, 1, 0}, {2, 3, 0, 1}, {0, 1, 2, 3}};
    const unsigned* order = kOrder[mode == 2 ? 2 : mode == 1 ? 1 : 0];
    for (unsigned k = 0; k < 4; ++k) p[k] = b[order[k]];
}

std::uint32_t LoadField(const std::uint8_t* p, std::uint32_t mode)
{
    std::uint8_t le[4];
    if (mode == 2) {
        std::memcpy(le, p, 4);
    } else if (mode == 1) {
        const std::uint8_t swapped[4] = {p[2], p[3], p[0], p[1]};
        std::memcpy(le, swapped, 4);
    } else {
        const std::uint8_t reversed[4] = {p[3], p[2], p[1], p[0]};
        std::memcpy(le, reversed, 4);
    }
    return Load32LE(le);
}

}  // namespace

class BBMgrLexmarkRBA : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrLexmarkRBA>(params); }

    explicit BBMgrLexmarkRBA(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_num_reserved_blks(m_blk_bad_max), m_next_reserved_blk(m_dev_blocks)
    {
        dbgprintf("BBMgrLexmarkRBA: ctor\n");
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        BlockNumTranslate(logical, phys, 0);
    }
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override { return TablePage() ? ::BBMARK_TABLE : ::BBMARK_DEFAULT; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return 1; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    std::uint32_t ErrorBitsAllowedPerSector(int block) override;
    std::uint32_t TotallyErrorBitsAllowedInBlock(int) override { return m_max_err_bits_blk; }
    ~BBMgrLexmarkRBA() override;

    // Added after the destructor.  `start` is not read.  0xFFFFFFFF on a
    // socket failed at power-up; 40 (no message) for a result at or beyond
    // the device end.
    virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start);

    // The bit-address code and the CRC byte of a 512-byte sector, both over
    // the sector with each 4-byte group reversed.
    void GenerateECCandCRC_512(const std::uint8_t* sector, std::uint32_t* code, std::uint8_t* crc);

    std::uint32_t m_num_reserved_blks;
    std::uint32_t m_next_reserved_blk;
    std::uint32_t m_data_swap_mode = 2;
    std::uint8_t* m_table_page_p[4] = {};
    std::uint32_t* m_replace_blk_p[4] = {};  // host heap, m_replace_capacity entries each
    std::uint32_t m_manufacturer_id = 0;
    std::uint32_t m_device_id = 0;
    std::uint32_t m_table_addr = 0;
    std::uint32_t m_table_addr_full = 0;
    std::int32_t m_table_page_read[4] = {-1, -1, -1, -1};
    std::uint8_t* m_BadBlockInfo_p = nullptr;
    std::uint8_t* m_out_page_p[4] = {};
    std::uint32_t m_max_err_bits_blk = 0xFFFFFFFFu;
    std::uint32_t m_no_err_bits_start = 0;
    std::uint32_t m_no_err_bits_num = 0;

private:
    // Page of block 0 that holds the entries: 30 or 63; 0 when the main area
    // has no table layout.
    std::uint32_t TablePage() const
    {
        return m_mainarea_sz_bytes == 512 ? 30 : m_mainarea_sz_bytes == 2048 ? 63 : 0;
    }
    // Byte offsets of the entries (and protected sector) and of its 16 spare bytes.
    std::uint32_t EntriesOffset() const { return m_mainarea_sz_bytes == 2048 ? 1024 : 0; }
    std::uint32_t EntriesSpare() const { return m_mainarea_sz_bytes == 2048 ? 32 : 0; }
    void RaiseMissing(const char* key, std::uint16_t line);
    void BuildTablePage(std::uint32_t dut);
    void BuildPage(std::uint32_t dut, const std::uint8_t* image, std::uint32_t page);
    bool StoredCodesMatch(const std::uint8_t* page) const;
    void ReleaseReplacements();

    std::uint32_t m_replace_capacity = 0;
    bool m_socket_failed[4] = {};
};

void BBMgrLexmarkRBA::RaiseMissing(const char* key, std::uint16_t line)
{
    char text[100];
    std::snprintf(text, sizeof text, "Missed Special Feature '%s'", key);
    Raise(553, line, kFile, text);
}

void BBMgrLexmarkRBA::Initialize()
{
    BadBlockMgr::Initialize();

    m_manufacturer_id = 0xFF;
    if (!m_flashapi_p->SFValueGet("Lex: Manufactory ID", &m_manufacturer_id))
        RaiseMissing("Lex: Manufactory ID", __LINE__);
    m_device_id = 0xFF;
    if (!m_flashapi_p->SFValueGet("Lex: Device ID", &m_device_id)) RaiseMissing("Lex: Device ID", __LINE__);

    m_num_reserved_blks = m_blk_bad_max;
    if (!m_flashapi_p->SFValueGet("Lex: Number of Reserved blocks", &m_num_reserved_blks))
        RaiseMissing("Lex: Number of Reserved blocks", __LINE__);
    // The power-up reads back 64 entries: a table that may hold more would
    // come back short.
    if (m_num_reserved_blks > m_dev_blocks ||
        (m_num_reserved_blks > kEntriesReadBack && m_blk_bad_max > kEntriesReadBack))
        Raise(553, __LINE__, kFile, "the value of 'Lex: Number of Reserved blocks' is over range!");

    std::uint32_t next = m_dev_blocks;
    if (m_flashapi_p->SFValueGet("Lex: Next Block of Reserved Area", &next)) {
        if (next > m_dev_blocks)
            partition::RaiseInvalidSetting(*this, "Lex: Next Block of Reserved Area", __LINE__, kFile);
        m_next_reserved_blk = next;
    }
    m_flashapi_p->SFValueGet("Lex: Data Swap Mode", &m_data_swap_mode);

    char text[120];
    m_max_err_bits_blk = 0xFFFFFFFFu;
    m_flashapi_p->SFValueGet("Max Error Bits Per Block", &m_max_err_bits_blk);
    std::snprintf(text, sizeof text, "Only #%d error-bits allowed at maximum per block\n",
                  static_cast<int>(m_max_err_bits_blk));
    MgrLogMsg(text, sizeof text);
    m_no_err_bits_start = 0;
    m_no_err_bits_num = 0;
    m_flashapi_p->SFValueGet("No Error Bits Area: Start Block", &m_no_err_bits_start);
    m_flashapi_p->SFValueGet("No Error Bits Area: Num Blocks", &m_no_err_bits_num);
    std::snprintf(text, sizeof text, "#%d Block(s) from #%d DO NOT allow error-bits\n",
                  static_cast<int>(m_no_err_bits_num), static_cast<int>(m_no_err_bits_start));
    MgrLogMsg(text, sizeof text);

    if (m_mainarea_sz_bytes == 512) {
        m_table_addr = 15360;
        m_table_addr_full = 15840;
    } else if (m_mainarea_sz_bytes == 2048) {
        m_table_addr = 130048;
        m_table_addr_full = 134080;
    }

    for (std::uint32_t b = m_dev_blocks - m_num_reserved_blks; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockMapSet(1, b, false);
    m_flashapi_p->BlockMapCommit();

    // One replacement per reserve block: a second Initialize with a larger
    // reserve gets larger arrays.
    if (m_replace_capacity != m_num_reserved_blks) ReleaseReplacements();
    for (std::uint32_t*& r : m_replace_blk_p)
        if (!r) {
            const std::uint32_t entries = m_num_reserved_blks ? m_num_reserved_blks : 1;
            r = static_cast<std::uint32_t*>(m_flashapi_p->Malloc(4 * entries));
            if (!r) Raise(553, __LINE__, kFile, kNoMemory);
        }
    m_replace_capacity = m_num_reserved_blks;
    HostBuffersTake(m_flashapi_p, m_table_page_p, m_page_sz_bytes, 0xFF, kNoMemory, __LINE__, kFile);
    HostBuffersTake(m_flashapi_p, m_out_page_p, m_page_sz_bytes, 0xFF, kNoMemory, __LINE__, kFile);
    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks ? m_dev_blocks : 1));
        if (!m_BadBlockInfo_p) ExcErrorMsg(32, __LINE__, kFile, "assert failed: m_BadBlockInfo_p");
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }
    for (bool& f : m_socket_failed) f = false;
}

void BBMgrLexmarkRBA::ReleaseReplacements()
{
    for (std::uint32_t*& r : m_replace_blk_p) {
        if (r) m_flashapi_p->Free(r);
        r = nullptr;
    }
}

BBMgrLexmarkRBA::~BBMgrLexmarkRBA()
{
    dbgprintf("BBMgrLexmarkRBA: dtor\n");
    ReleaseReplacements();
    HostBuffersGiveBack(m_flashapi_p, m_table_page_p);
    HostBuffersGiveBack(m_flashapi_p, m_out_page_p);
    HostBufferGiveBack(m_flashapi_p, m_BadBlockInfo_p);
}

std::uint32_t BBMgrLexmarkRBA::NumBlocksProgGet() { return BlocksBelowReserve(*this, m_num_reserved_blks); }

void BBMgrLexmarkRBA::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (m_socket_failed[i]) {
            phys[i] = 0xFFFFFFFFu;
            continue;
        }
        const std::uint32_t n = m_blk_bad_listed[i] < m_replace_capacity ? m_blk_bad_listed[i] : m_replace_capacity;
        std::uint32_t c = logical;
        // Each entry is followed at most once, so a chain that comes back to
        // a block it passed ends.
        for (std::uint32_t links = 0; links < n; ++links) {
            std::uint32_t j = 0;
            while (j < n && m_blk_bad_list[i][j].block != c) ++j;
            if (j == n) break;
            c = m_replace_blk_p[i][j];
        }
        if (c >= m_dev_blocks) Raise(40, __LINE__, kFile, nullptr);
        phys[i] = c;
    }
}

int BBMgrLexmarkRBA::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    int answer = 0;
    const std::uint32_t programmed = NumBlocksProgGet();
    for (std::uint32_t i = 0; i < 4; ++i) {
        m_socket_failed[i] = false;
        const std::uint32_t n = m_blk_bad_listed[i];
        // A replacement below the reserve's start would wrap round; one on a
        // block the job programs would overwrite image data.
        bool fits = n <= m_num_reserved_blks;
        for (std::uint32_t j = 0; fits && j < n; ++j) {
            std::uint32_t r = 0;
            for (std::uint32_t k = 0; k < n; ++k)
                if (m_blk_bad_list[i][k].block <= m_blk_bad_list[i][j].block) ++r;
            if (r > m_next_reserved_blk) {
                fits = false;
                break;
            }
            const std::uint32_t replacement = m_next_reserved_blk - r;
            if (replacement < programmed && m_flashapi_p->BlockMapGet(1, replacement)) fits = false;
            m_replace_blk_p[i][j] = replacement;
        }
        if (!fits) {
            char text[120];
            std::snprintf(text, sizeof text, kTooManyBad, static_cast<int>(n),
                          static_cast<int>(SocketNumChange(i + 1)), static_cast<int>(m_num_reserved_blks));
            m_socket_failed[i] = true;
            if (partition::FailSocket(*this, text, i) == 0) answer = 1;
            continue;
        }
        BuildTablePage(i);
    }
    return answer;
}

void BBMgrLexmarkRBA::BuildTablePage(std::uint32_t dut)
{
    std::uint8_t* t = m_table_page_p[dut];
    std::memset(t, 0xFF, m_page_sz_bytes);
    // Pages without the table layout carry no table.
    if (!TablePage()) return;
    const std::uint32_t mode = m_data_swap_mode;
    const std::uint32_t block_size = m_mainarea_size * m_pages_per_blk;
    StoreField(t + 68, ((m_device_id & 0xFF) << 8) | (m_manufacturer_id & 0xFF), mode);
    StoreField(t + 72, block_size, mode);
    StoreField(t + 76, m_dev_blocks * block_size, mode);
    StoreField(t + 104, m_blk_bad_max, mode);
    StoreField(t + 108, m_table_addr, mode);
    StoreField(t + 132, m_mainarea_sz_bytes, mode);
    for (std::uint32_t j = 0; j < m_blk_bad_listed[dut]; ++j)
        StoreField(t + kEntriesAt + 4 * j, (m_blk_bad_list[dut][j].block << 16) | (m_replace_blk_p[dut][j] & 0xFFFF),
                   mode);
}

void BBMgrLexmarkRBA::GenerateECCandCRC_512(const std::uint8_t* sector, std::uint32_t* code, std::uint8_t* crc)
{
    std::uint8_t reversed[kSectorBytes];
    BBMgr_SwapEndian(const_cast<std::uint8_t*>(sector), kSectorBytes, reversed, 32);
    *code = BitAddressCode32(reversed, kSectorBytes);
    *crc = static_cast<std::uint8_t>(Crc32LsbFirst(reversed, kSectorBytes, 0x8408, 0xFFFF));
}

void BBMgrLexmarkRBA::BuildPage(std::uint32_t dut, const std::uint8_t* image, std::uint32_t page)
{
    std::uint8_t* out = m_out_page_p[dut];
    const std::uint8_t* table = m_table_page_p[dut];
    std::memcpy(out, image, m_page_sz_bytes);
    std::uint32_t sector = 0, spare = 0;
    if (page == 0) {
        std::memcpy(out + 68, table + 68, 12);
        std::memcpy(out + 104, table + 104, 8);
        std::memcpy(out + 132, table + 132, 4);
    } else {
        sector = EntriesOffset();
        spare = EntriesSpare();
        std::memcpy(out + sector, table + kEntriesAt, 4 * m_blk_bad_listed[dut]);
    }
    std::uint32_t code = 0;
    std::uint8_t crc = 0;
    GenerateECCandCRC_512(out + sector, &code, &crc);
    std::uint8_t* s = out + m_mainarea_sz_bytes + spare;
    s[0] = 0x00;
    s[1] = s[2] = s[3] = crc;
    for (unsigned copy = 0; copy < 3; ++copy) Store32LE(s + 4 + 4 * copy, code);
}

void BBMgrLexmarkRBA::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                  ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || !TablePage() || (page != 0 && page != TablePage())) return;
    mode = DATA_MODE_PER_SKT;
    const std::uint8_t* image = data[0];
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (m_socket_failed[i]) {
            data[i] = nullptr;
            continue;
        }
        if (!m_out_page_p[i])
            m_out_page_p[i] = HostBufferTake(m_flashapi_p, m_page_sz_bytes, 0xFF, kNoMemory, __LINE__, kFile);
        BuildPage(i, image, page);
        data[i] = m_out_page_p[i];
    }
}

int BBMgrLexmarkRBA::BB_InitialHandleBBMark()
{
    for (std::int32_t& r : m_table_page_read) r = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgrLexmarkRBA::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index != 0 || !TablePage()) return 0;
    block = 0;
    page = static_cast<int>(TablePage());
    return 1;
}

bool BBMgrLexmarkRBA::StoredCodesMatch(const std::uint8_t* page) const
{
    std::uint32_t code = 0;
    std::uint8_t crc = 0;
    const_cast<BBMgrLexmarkRBA*>(this)->GenerateECCandCRC_512(page + EntriesOffset(), &code, &crc);
    const std::uint8_t* s = page + m_mainarea_sz_bytes + EntriesSpare();
    return s[1] == crc && Load32LE(s + 4) == code;
}

int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4])
{
    if (index != 0 || !TablePage() || !m_BadBlockInfo_p) return 0;
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (!(active & (1u << i)) || !pages[i]) continue;
        std::uint8_t* t = m_table_page_p[i];
        std::memset(t, 0xFF, m_page_sz_bytes);
        BBTable_Flexmemcpy(t, reinterpret_cast<const std::uint8_t*>(pages[i]), m_page_size + m_spare_size, 0);
        BBMgr_SwapEndian(t, 0, nullptr, 0);
        // An erased or foreign page is no table: the engine falls back.
        if (!StoredCodesMatch(t)) continue;
        const std::uint8_t* entry = t + EntriesOffset();
        for (std::uint32_t k = 0; k < kEntriesReadBack; ++k, entry += 4) {
            const std::uint32_t bad = LoadField(entry, m_data_swap_mode) >> 16;
            if (bad == 0xFFFF || bad >= m_dev_blocks) continue;
            m_BadBlockInfo_p[bad] = static_cast<std::uint8_t>(m_BadBlockInfo_p[bad] | (1u << i));
        }
        m_table_page_read[i] = 0;
    }
    return 1;
}

int BBMgrLexmarkRBA::BB_GetBadBlockInfo(std::uint8_t* table)
{
    if (!table || !m_BadBlockInfo_p) return 0;
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (std::uint32_t i = 0; i < 4; ++i)
        if ((active & (1u << i)) && m_table_page_read[i] == -1) return 0;
    std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

std::uint32_t BBMgrLexmarkRBA::ErrorBitsAllowedPerSector(int block)
{
    const std::int32_t start = static_cast<std::int32_t>(m_no_err_bits_start);
    const std::int32_t end = static_cast<std::int32_t>(m_no_err_bits_start + m_no_err_bits_num);
    return block >= start && block < end ? 0 : 0xFFFFFFFFu;
}

BB_SCHEME_REGISTER(BBMgrLexmarkRBA::Construct, "Lexmark RBA style", 222);
