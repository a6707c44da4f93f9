#include "NfcTablePartitionScheme.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "TopDownPlacement.h"
#include "codes/FlashBbt.h"
#include "codes/ImxNfcHamming.h"
#include "codes/ReedSolomon9.h"
#include "codes/SwapBuff.h"
#include "ose.h"

using namespace partition;

namespace {

const char kNoMemory[] = "Malloc is not successful.";
const char kEndBeyondDevice[] = "Partition End Address exceeds device size.";
const char kTooManyBlocks[] = "Bad block manager does not support creating tables larger than 1 page.";
const char kBbtEnabledKey[] = "BBT Enabled";
const char kDebugKey[] = "Debug Messages in Eventlog";
constexpr std::uint32_t kMarkTableEntries = 64;
constexpr std::uint8_t kTableHeader[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
// Sector 0's check bytes of an all-good table page, the self-check of the parity routine.
constexpr std::uint8_t kAllGoodChecks[2][9] = {
    {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB},  // "Bbt0"
    {0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35},  // "1tbB"
};
// Sectors of a scratch table page that carry blocks (0..2047, 2048..4095).
constexpr unsigned kScratchSectors = 2;
constexpr std::uint32_t kFailTooManyBad = 0x4444;
constexpr std::uint32_t kFailMixed = 0x4242;

std::uint32_t OptionalValue(FlashProgAPI* api, const char* key, std::uint32_t preset)
{
    std::uint32_t value = preset;
    api->SFValueGet(key, &value);
    return value;
}

}  // namespace

NfcTablePartitionScheme::NfcTablePartitionScheme(const Record& record, BB_SCHEME_CTOR_PARAMS)
    : QmpPartitionScheme(BB_SCHEME_CTOR_ARGS), m_record(record)
{
    m_szFile = record.file;
}

void NfcTablePartitionScheme::Post(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vsnprintf(m_szMsg, sizeof m_szMsg, format, args);
    va_end(args);
    m_flashapi_p->EvtLogPost(m_szMsg);
}

std::uint32_t NfcTablePartitionScheme::DebugLevel()
{
    if (m_record.pages == kFromTemplate) m_dwDebugLevel = OptionalValue(m_flashapi_p, kDebugKey, 0);
    return m_dwDebugLevel;
}

std::uint32_t NfcTablePartitionScheme::SignatureAt() const
{
    return m_record.pages == kFromTemplate ? m_page_size / 4 : flashbbt::kSectorDataBytes;
}

std::uint8_t* NfcTablePartitionScheme::AllocateOrRaise(std::uint32_t bytes, std::uint16_t line)
{
    auto* buffer = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(bytes));
    if (!buffer) Raise(553, line, m_record.file, kNoMemory);
    return buffer;
}

void NfcTablePartitionScheme::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    if (m_record.pages == kFromTemplate) {
        Post(m_record.built_fmt, __DATE__, __TIME__);
    } else {
        // Absent or any nonzero value: the image's table pages.
        m_dwBBTEnabled = OptionalValue(api, kBbtEnabledKey, 1) != 0 ? 1 : 0;
        m_dwDebugLevel = OptionalValue(api, kDebugKey, m_record.debug_default);
        Post(m_record.built_fmt, __DATE__, __TIME__, static_cast<int>(m_dwBBTEnabled),
             static_cast<int>(m_dwDebugLevel));
        if (m_record.pages == kFromImage && m_dwBBTEnabled == 0)
            RaiseInvalidSetting(*this, kBbtEnabledKey, __LINE__, m_record.file);
    }
    BadBlockMgr::Initialize();

    for (std::uint8_t*& buffer : m_pPageBuf)
        if (!buffer) buffer = AllocateOrRaise(m_page_sz_bytes, m_record.line_no_page_memory);
    if (!m_BadBlockInfo_p) m_BadBlockInfo_p = AllocateOrRaise(m_dev_blocks, m_record.line_no_info_memory);

    ReadPartitionSettings(m_record.file);
    m_szShortFmt = kShortOnDut;
    CheckPartitions();
    m_nPartitions = 0;
    for (unsigned i = 0; i < kPartitions; ++i)
        if (m_view.Used(i)) m_nPartitions = static_cast<std::int32_t>(i) + 1;
    m_view.count = static_cast<std::uint32_t>(m_nPartitions);

    // The bitmap must hold every block of the device.
    std::uint32_t capacity = m_dev_blocks;
    if (m_record.pages == kFromTemplate) capacity = 4 * (m_page_size / 4);
    if (BuildsTables()) {
        const std::uint32_t sectors = m_page_sz_bytes / flashbbt::kSectorBytes;
        capacity = flashbbt::kBlocksPerSector * (sectors < kScratchSectors ? sectors : kScratchSectors);
    }
    if (m_dev_blocks > capacity) Raise(553, __LINE__, m_record.file, kTooManyBlocks);

    SelectBlocks();
    AllocateMaps(*this, m_dwBlockMap, m_record.file, kNoMemory);
    BuildMarkTableOnce();
}

void NfcTablePartitionScheme::CheckPartitions()
{
    for (unsigned i = 0; i < kPartitions; ++i) {
        const std::uint32_t start = m_dwPartitionStart[i], end = m_dwPartitionEnd[i];
        if (end == kUnused) {
            // A used partition needs an End on the device.
            if (start != kUnused) Raise(553, __LINE__, m_record.file, kEndBeyondDevice);
            continue;
        }
        if (end < start) Raise(553, m_record.line_end_below_start, m_record.file, "Partition Start address exceeds end address.");
        if (m_dwPartitionSize[i] < m_dwPartitionLength[i])
            Raise(553, m_record.line_length, m_record.file, "Partition length exceeds partition size.");
        // A used partition behind an unused one overlaps it (its End is 0xFFFFFFFF).
        if (i > 0 && start <= m_dwPartitionEnd[i - 1]) Raise(553, m_record.line_overlap, m_record.file, "Partition overlap.");
    }
}

void NfcTablePartitionScheme::SelectBlocks()
{
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) api->BlockMapSet(1, b, false);
    for (std::int32_t j = 0; j < m_nPartitions; ++j) {
        const std::uint32_t length = m_dwPartitionLength[j];
        // Built tables: the last partition's data are its top blocks.
        const std::uint32_t first =
            BuildsTables() && j == m_nPartitions - 1 ? m_dwPartitionEnd[j] + 1 - length : m_dwPartitionStart[j];
        for (std::uint32_t l = 0; l < length; ++l) api->BlockMapSet(1, first + l, true);
    }
    api->BlockMapCommit();
}

void NfcTablePartitionScheme::BuildMarkTableOnce()
{
    if (m_pSpecialBBMark) return;
    MarkTableOptions options;
    options.fifth_alone_on_narrow_small_pages = true;
    options.width_text = "device data width specified nither 16 nor 8!?";
    options.no_memory_text = kNoMemory;
    m_pSpecialBBMark = BuildMarkTable(*this, kMarkTableEntries, m_record.file, options);
}

void NfcTablePartitionScheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical > m_dev_blocks - 1) Raise(552, m_record.line_wrong_block, m_record.file, "Wrong Block # Passed In");
    for (unsigned i = 0; i < 4; ++i) phys[i] = m_dwBlockMap[i][logical];
}

std::uint32_t NfcTablePartitionScheme::GetPreProgBlock(int, std::uint32_t phys[4])
{
    const std::uint32_t table_block = m_dev_blocks - 1;
    BlockNumTranslate(table_block, phys);
    Post(m_record.preprog_fmt, static_cast<int>(table_block));
    return table_block;
}

// ---- Maps ----

int NfcTablePartitionScheme::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    MapBlocks();
    if (m_record.pages != kFromTemplate || DebugLevel() != 0) {
        if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
        const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
        for (unsigned s = 4; s-- > 0;) {
            if (!(active & (1u << s))) continue;
            for (std::int32_t p = 0; p < m_nPartitions; ++p) PrintPartitionTable(s, static_cast<unsigned>(p));
        }
        for (unsigned s = 4; s-- > 0;) PrintMappedBlocks(s);
    }
    return m_bNoSocketLeft ? 1 : 0;
}

void NfcTablePartitionScheme::MapBlocks()
{
    DebugLevel();
    bool none_left = partition::MapBlocks(*this, m_view, m_dwBlockMap, m_szShortFmt, m_record.file);
    for (unsigned s = 0; s < 4; ++s) {
        std::uint32_t* map = m_dwBlockMap[s];
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
            bool inside = false;
            for (std::int32_t j = 0; j < m_nPartitions && !inside; ++j)
                inside = b >= m_dwPartitionStart[j] && b <= m_dwPartitionEnd[j];
            if (!inside) map[b] = b;
        }
        if (m_nPartitions > 0 && !WalksLastPartition() && PlaceLastPartition(s)) none_left = true;
    }
    m_bNoSocketLeft = none_left;
}

// The last partition in place; its selected top blocks, with built tables,
// and the table block top-down onto the socket's good blocks.
bool NfcTablePartitionScheme::PlaceLastPartition(unsigned s)
{
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t j = static_cast<std::uint32_t>(m_nPartitions - 1);
    const std::uint32_t start = m_dwPartitionStart[j], end = m_dwPartitionEnd[j], length = m_dwPartitionLength[j];
    const std::uint32_t bad = m_dwPartitionBadBlks[s][j];
    std::uint32_t* map = m_dwBlockMap[s];
    for (std::uint32_t b = start; b <= end; ++b) map[b] = b;
    bool none_left = false;

    if (BuildsTables()) table_ecc::MapTopDown(*this, s, map, end, length, end, start);
    const std::uint32_t table_block = m_dev_blocks - 1;
    table_ecc::MapTopDown(*this, s, map, table_block, 1, end, start);
    if (map[table_block] == table_ecc::kNoPlace) {
        Post("Too many bad (%d) blocks in partition %d on DUT%d", static_cast<int>(bad), static_cast<int>(j),
             static_cast<int>(SocketNumChange(s + 1)));
        if (api->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << s), bad,
                                  kFailTooManyBad) == 0)
            none_left = true;
    } else if (map[table_block] != table_block) {
        Post("Mapped socket: %d  BB/PP-table blocks to: %d ", static_cast<int>(4 - s), static_cast<int>(map[table_block]));
    }

    // In place, a selected block of data must be good (the table block has moved).
    if (!BuildsTables() && bad <= m_dwPartitionSize[j] - length) {
        for (std::uint32_t b = start; b < start + length; ++b) {
            if (b == table_block || !IsListedBad(s, b)) continue;
            if (ReportShortPartition(*this, m_szShortFmt, j, s) == 0) none_left = true;
            break;
        }
    }
    return none_left;
}

void NfcTablePartitionScheme::PrintPartitionTable(unsigned s, unsigned p)
{
    if (p == 0) Post("Skt P StartB EndB Size BB");
    if (!m_view.Used(p)) return;
    Post("%3X %1X %4d %4d %4d %4d", 4 - s, p, static_cast<int>(m_dwPartitionStart[p]),
         static_cast<int>(m_dwPartitionEnd[p]), static_cast<int>(m_dwPartitionLength[p]),
         static_cast<int>(m_dwPartitionBadBlks[s][p]));
}

void NfcTablePartitionScheme::PrintMappedBlocks(unsigned s)
{
    for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) {
        const std::uint32_t b = m_blk_bad_list[s][e].block;
        if (b >= m_dev_blocks) continue;
        Post("SKT:%d, Blocks mapped %d --> %d", static_cast<int>(4 - s), static_cast<int>(b),
             static_cast<int>(m_dwBlockMap[s][b]));
    }
}

// ---- Table pages ----

void NfcTablePartitionScheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                          std::uint8_t* data[4], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    if (page != 0) return;
    if (m_record.pages == kFromTemplate) {
        if (block != m_dev_blocks - 1) return;
        mode = DATA_MODE_PER_SKT;
        BuildTemplatePages(data);
        return;
    }
    if (block < m_dev_blocks - 2) return;
    if (m_record.posts_table_request)
        Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(block), static_cast<int>(page),
             static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_dwBBTEnabled));
    if (!BuildsTables()) return;
    mode = DATA_MODE_PER_SKT;
    BuildScratchPages(block, data);
}

void NfcTablePartitionScheme::BuildTemplatePages(std::uint8_t* data[4])
{
    const std::uint8_t* image_page = data[0];
    for (std::uint8_t* buffer : m_pPageBuf) std::memmove(buffer, image_page, m_page_sz_bytes);
    if (std::memcmp(image_page, kTableHeader, sizeof kTableHeader) != 0) {
        Post("BB-TABLE not found in image.bin - %d", 0);
        Raise(552, m_record.line_no_template, m_record.file, "Bbt0 Signature not found in image.bin");
    }
    const std::uint32_t w = SignatureAt();
    for (unsigned s = 0; s < 4; ++s) {
        std::uint8_t* buffer = m_pPageBuf[s];
        std::memset(buffer, 0xFF, w);
        std::memcpy(buffer + w, kTableHeader, sizeof kTableHeader);
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) {
            const std::uint32_t b = m_blk_bad_list[s][e].block;
            if (b < 4 * w) flashbbt::MarkBad(buffer, b);
        }
        if (m_dev_word_size == 2) SwapBuff(buffer, m_page_sz_bytes);
        codes::ImxSectorCodes(buffer, buffer + w, buffer + w + sizeof kTableHeader);
        data[s] = buffer;
    }
}

void NfcTablePartitionScheme::BuildScratchPages(std::uint32_t block, std::uint8_t* data[4])
{
    const int which = block == m_dev_blocks - 1 ? flashbbt::kMainTable : flashbbt::kMirror;
    const std::uint32_t level = m_dwDebugLevel;
    const std::uint32_t sectors = m_page_sz_bytes / flashbbt::kSectorBytes;
    const unsigned used = sectors < kScratchSectors ? sectors : kScratchSectors;
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (unsigned s = 0; s < 4; ++s) {
        std::uint8_t* buffer = m_pPageBuf[s];
        std::memset(buffer, 0xFF, m_page_sz_bytes);
        // Inactive sockets get nothing (the engine writes none there).
        if (!(active & (1u << s))) {
            data[s] = nullptr;
            continue;
        }
        flashbbt::SectorPageInit(which, buffer, m_page_sz_bytes);
        std::uint8_t* checks = buffer + codes::kRs9MessageBytes;
        const std::uint8_t* all_good = kAllGoodChecks[which == flashbbt::kMainTable ? 0 : 1];
        std::memcpy(checks, all_good, codes::kRs9CheckBytes);

        // Self-check of the parity routine on the all-good sector.
        std::uint8_t computed[flashbbt::kSectorSpareBytes];
        codes::calc_ecc(buffer, computed);
        const std::uint8_t* c = computed + 7;
        if (level)
            Post("ecc-SanityChk %X %X %X %X %X %X %X %X %X", c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8]);
        for (unsigned k = 0; k < codes::kRs9CheckBytes; ++k)
            if (c[k] != checks[k]) {
                Post("BB-TABLE ECC Calculation Error! %X %X %X ", k, checks[k], c[k]);
                Raise(552, m_record.line_self_check, m_record.file, "Bbt0 Signature has wrong ECC value.");
            }

        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) {
            const std::uint32_t b = m_blk_bad_list[s][e].block;
            if (!flashbbt::SectorMarkBad(buffer, m_page_sz_bytes, b)) continue;
            if (level > 1) {
                const std::uint32_t at = b / 4 + (b > 2047 ? flashbbt::kSectorSpareBytes : 0);
                Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", 4 - s, m_dev_blocks - block,
                     static_cast<int>(b), at, buffer[at], b % 4);
            }
        }
        if (m_dev_word_size == 2) SwapBuff(buffer, m_page_sz_bytes);
        flashbbt::SectorChecksInsert(buffer, used);
        for (unsigned k = 0; k < used; ++k) {
            // Sector 0's line from level 2 on, sector 1's from level 1 on.
            if (level < (k == 0 ? 2u : 1u)) continue;
            const std::uint8_t* q = buffer + flashbbt::kSectorBytes * k + codes::kRs9MessageBytes;
            Post(k == 0 ? "ecc-tbl0Check %X %X %X %X %X %X %X %X %X" : "ecc-tbl1Check %X %X %X %X %X %X %X %X %X",
                 q[0], q[1], q[2], q[3], q[4], q[5], q[6], q[7], q[8]);
        }
        data[s] = buffer;
    }
    if (level)
        Post("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(block), 0, m_pPageBuf[0][512],
             m_pPageBuf[0][513]);
}

// ---- Power-up read-back ----

int NfcTablePartitionScheme::BB_InitialHandleBBMark()
{
    m_nTablePageFound = -1;
    // Each scan finds its own tables: a fresh part where a tabled one was must not count as tabled.
    for (std::uint32_t& block : m_dwTableBlockFound) block = 0;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int NfcTablePartitionScheme::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || index >= kTableQueries) return 0;
    block = static_cast<int>(m_dev_blocks - kTableQueries + static_cast<std::uint32_t>(index));
    page = 0;
    return 1;
}

int NfcTablePartitionScheme::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4])
{
    const bool imx = m_record.pages == kFromTemplate;
    const std::uint32_t level = DebugLevel();
    const std::uint32_t read_block = m_dev_blocks - kTableQueries + static_cast<std::uint32_t>(index);
    if (imx) {
        if (index == 0) Post("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, m_page_size);
    } else {
        const char* search = "GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X";
        if (level && index == 0) Post(search, index, read_block, m_page_size);
        if (level > 2 && index < 10) Post(search, index, read_block, m_page_size);
    }
    if (index < 0 || index >= kTableQueries || !m_BadBlockInfo_p) return 0;

    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    const std::uint32_t at = SignatureAt();
    for (unsigned s = 0; s < 4; ++s) {
        if (!(active & (1u << s)) || !pages[s]) continue;
        // The page as it was built, before any 16-bit swap: each bus word's
        // low byte first, on any host.
        std::uint8_t* buffer = m_pPageBuf[s];
        for (std::uint32_t k = 0; k < m_page_size + m_spare_size; ++k) {
            const std::uint16_t word = pages[s][k];
            if (m_dev_word_size == 2) {
                buffer[2 * k] = static_cast<std::uint8_t>(word);
                buffer[2 * k + 1] = static_cast<std::uint8_t>(word >> 8);
            } else {
                buffer[k] = static_cast<std::uint8_t>(word);
            }
        }
        if (!imx && level > 1)
            Post("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", s, read_block, index,
                 m_page_size, active, s, buffer[512], buffer[513]);
        if (std::memcmp(buffer + at, kTableHeader, sizeof kTableHeader) != 0) continue;  // no ECC is checked
        if (imx ? level > 1 : level != 0)
            Post("BB-Signature found in device: %d  block: %d  index: %d", 4 - s, static_cast<int>(read_block), index);

        for (std::uint32_t i = 0; i < m_mainarea_sz_bytes && 4 * i < m_dev_blocks; ++i) {
            // Past sector 0's bitmap the bytes follow its 16 spare bytes.
            const std::uint32_t from = !imx && 4 * i > 2044 ? i + flashbbt::kSectorSpareBytes : i;
            if (from >= m_page_sz_bytes) break;
            for (std::uint32_t k = 0; k < 4; ++k) {
                const std::uint32_t b = 4 * i + k;
                if (b >= m_dev_blocks || ((buffer[from] >> (2 * k)) & 3u) != 0) continue;
                if (b != read_block) {
                    m_BadBlockInfo_p[b] |= static_cast<std::uint8_t>(1u << s);
                    continue;
                }
                // The table marks its own block bad.
                const bool enable = imx ? level > 1 : level != 0;
                if (!enable && !(imx && level == 1)) continue;
                Post(enable ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
                            : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
                     s, static_cast<int>(b), static_cast<int>(i));
                m_flashapi_p->BlockMapSet(0, m_dev_blocks - 1, enable);
                m_flashapi_p->BlockMapSet(1, m_dev_blocks - 1, enable);
                m_flashapi_p->BlockMapCommit();
            }
        }
        m_dwTableBlockFound[s] = read_block;
        m_nTablePageFound = index;
    }
    return 1;
}

int NfcTablePartitionScheme::BB_GetBadBlockInfo(std::uint8_t* table)
{
    if (!table || !m_BadBlockInfo_p || m_nTablePageFound == -1) return 0;
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (unsigned s = 0; s < 4; ++s) {
        if (!(active & (1u << s)) || m_dwTableBlockFound[s] != 0) continue;
        Post("Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(m_nTablePageFound));
        m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << s), kFailMixed, 1);
    }
    std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

NfcTablePartitionScheme::~NfcTablePartitionScheme()
{
    for (std::uint8_t*& buffer : m_pPageBuf) {
        if (buffer) m_flashapi_p->Free(buffer);
        buffer = nullptr;
    }
    if (m_BadBlockInfo_p) m_flashapi_p->Free(m_BadBlockInfo_p);
    m_BadBlockInfo_p = nullptr;
}
