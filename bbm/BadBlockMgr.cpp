// What every scheme inherits: the per-socket bad-block lists, the base
// checks, the event-log report, the default page placement and the
// services that schemes call.
#include "BadBlockMgr.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "LM_Phapi.h"
#include "ose.h"

namespace {

const char kFile[] = "BadBlockMgr";

// Longest piece of an event-log post that MgrLogMsg sends.
constexpr std::size_t kLogPiece = 85;

// The bound comes from the array itself, so a name added to the table is accepted without another
// edit. Value 5 gives "ecc imx31"; 6 and above give the fallback text instead of reading past the
// end.
const char* SpareAreaName(std::uint32_t value)
{
    static const char* const names[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31"};
    return value < sizeof names / sizeof names[0] ? names[value] : "unkonw option";
}

// Initialises LM_Phapi on first use, so callers need not care whether a scheme's Initialize has
// already done it. Bit i of the result stands for DUT i.
std::uint16_t ActiveDuts()
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}

}  // namespace

const char* const BadBlockMgr::m_spec_func_RBA_start = "RBA area: Start block";
const char* const BadBlockMgr::m_spec_func_RBA_size = "RBA area: Number of blocks";
const char* const BadBlockMgr::m_spec_func_UBA_start = "UBA area: Start block";
const char* const BadBlockMgr::m_spec_func_BB_type = "Bad block handling type";
const char* const BadBlockMgr::m_spec_func_spare_area_type = "Spare area";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_start = "Required good block area: Start block";
const char* const BadBlockMgr::m_spec_func_needed_good_blk_size = "Required good block area: Number of blocks";

// Sizes in bytes are derived here once from sizes in bus words. With 2048 + 64 words, an 8-bit bus
// gives m_page_sz_bytes = 1 * 2112 = 2112 and a 16-bit bus gives 2 * 2112 = 4224. The list
// pointers start as null, which lets the destructor and Initialize call delete[] on them before
// anything was allocated.
BadBlockMgr::BadBlockMgr(BB_SCHEME_CTOR_PARAMS)
    : m_dev_blocks(dev_blocks),
      m_image_blocks(image_blocks),
      m_die_avail_start(die_avail_start),
      m_die_img_start(die_img_start),
      m_whole_avail_sz_bytes(whole_avail_sz_bytes),
      m_die_avail_end(die_avail_end),
      m_die_img_end(die_img_end),
      m_pages_per_blk(pages_per_blk),
      m_page_size(page_size),
      m_mainarea_size(page_size),
      m_spare_size(spare_size),
      m_full_page_size(page_size + spare_size),
      m_mainarea_sz_bytes(page_size * dev_width / 8),
      m_spare_sz_bytes(spare_size * dev_width / 8),
      m_buf_sz_bytes(static_cast<std::uint32_t>(dev_width / 8) * (page_size + spare_size)),
      m_page_sz_bytes(static_cast<std::uint32_t>(dev_width / 8) * (page_size + spare_size)),
      m_dev_word_size(dev_width / 8),
      m_dev_width(dev_width),
      m_prog_spare_area(0),
      m_blk_bad_max(blk_bad_max),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_initialized(0),
      m_flashapi_p(flashapi_p),
      m_blk_bad_list{},
      m_blk_bad_table(nullptr),
      m_blk_bad_listed{},
      m_blk_bad_found{},
      m_bb_mark_offset(bb_mark_offset),
      m_post_info_cnt(0)
{
}

BadBlockMgr::~BadBlockMgr()
{
    dbgprintf("BadBlockMgr: dtor\n");
    for (BadBlkTable*& list : m_blk_bad_list) {
        delete[] list;
        list = nullptr;
    }
    delete[] m_blk_bad_table;
    m_blk_bad_table = nullptr;
    // Clears the shared pointer only while it still names this object, so destroying an older
    // scheme cannot unregister one that was initialised later.
    if (LM_Phapi::m_BBMgr_p == this) LM_Phapi::m_BBMgr_p = nullptr;
}

void BadBlockMgr::Raise(std::uint32_t code, std::uint16_t line, const char* file, const char* message)
{
    // The host's ExceptionThrow does not come back, so the ExcErrorMsg call below is reached only
    // when there is no host interface. Callers rely on this and carry on without a return after
    // Raise.
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, message);
    ExcErrorMsg(code, line, file, message);
}

void BadBlockMgr::Initialize()
{
    // The zeros stand when a setting is absent: a size of 0 describes an empty area, and no bad
    // block can then fall inside it.
    std::uint32_t start = 0, size = 0;
    m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_start, &start);
    m_flashapi_p->SFValueGet(m_spec_func_needed_good_blk_size, &size);
    m_needed_good_blk_start = start;
    m_needed_good_blk_size = size;
    // Summed wide: a count that wraps round would leave the area empty and
    // pass sockets with bad blocks inside it.
    if (std::uint64_t(start) + size > m_dev_blocks)
        Raise(553, __LINE__, kFile, "NeededGoodBlock area exceeds device size.");

    // From here on NumWordsProgPerPageGet counts the spare words too, for example 2048 + 64 = 2112
    // instead of 2048.
    m_prog_spare_area = 1;

    std::uint32_t spare = 0;
    if (m_flashapi_p->SFValueGet(m_spec_func_spare_area_type, &spare)) {
        char text[64];
        std::snprintf(text, sizeof text, "Spare Area settings = %s", SpareAreaName(spare));
        m_flashapi_p->EvtLogPost(text);
        dbgprintf("Please note spare area will normally programmed even set as DISABLED unless BBM has other "
                  "handling\n");
    }
    dbgprintf("BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    // A scheme initialised a second time gets fresh, empty lists, not a
    // second set: the counts go with the entries they describe.
    for (int i = 0; i < 4; ++i) {
        delete[] m_blk_bad_list[i];
        // The one entry beyond the allowed maximum is what makes an overflow visible: with a
        // maximum of 20, a count of 20 is still acceptable and 21 means too many. The length is
        // fixed from m_blk_bad_max at this moment, so a scheme must change that value before this
        // point, or later writes and clears no longer match the allocation.
        m_blk_bad_list[i] = new BadBlkTable[m_blk_bad_max + 1]();
        m_blk_bad_listed[i] = 0;
        m_blk_bad_found[i] = 0;
    }
    delete[] m_blk_bad_table;
    m_blk_bad_table = new std::uint32_t[m_blk_bad_max + 1]();

    m_post_info_cnt = 0;
    m_initialized = 1;

    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    // Recorded last, after the settings check and the allocations, so a scheme that raises above
    // is never published through LM_Phapi by this call.
    LM_Phapi::m_BBMgr_p = this;
}

std::uint32_t BadBlockMgr::NumWordsProgPerPageGet(std::uint32_t, std::uint32_t)
{
    return m_prog_spare_area ? m_page_size + m_spare_size : m_page_size;
}

std::uint32_t BadBlockMgr::NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page)
{
    return NumWordsProgPerPageGet(block, page);
}

void BadBlockMgr::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                              ImagePageInfo& window)
{
    mode = DATA_MODE_COMMON;
    // Pages lie back to back in the image, spare bytes included. Block 3, page 5 with 64 pages of
    // 2112 bytes starts at (3 * 64 + 5) * 2112 = 416064. The product is formed in 64 bits so that
    // a large block number cannot wrap round and appear to lie inside the image.
    std::uint64_t offset = (static_cast<std::uint64_t>(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    std::uint64_t image_end = static_cast<std::uint64_t>(m_image_blocks) * m_pages_per_blk * m_page_sz_bytes;
    if (offset >= image_end) Raise(40, __LINE__, kFile, nullptr);
    if (block > NumBlocksProgGet() && block > NumBlocksReadGet()) Raise(40, __LINE__, kFile, nullptr);
    if (page > m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);

    // The page must lie wholly inside the window: neither before its first
    // byte nor beyond its last.
    std::uint32_t low = static_cast<std::uint32_t>(offset);
    // Checked before the subtraction below, which would otherwise wrap for a page that starts
    // ahead of the window.
    if (low < window.data_offset || !window.beg_data_p || window.end_data_p < window.beg_data_p)
        Raise(40, __LINE__, kFile, nullptr);
    std::uint64_t into = low - window.data_offset;
    // end_data_p points at the last valid byte, not one past it, so this is the highest usable
    // index. A 2112-byte page at the window's start needs a value of at least 2111, hence the - 1
    // in the test below.
    std::uint64_t last_valid = static_cast<std::uint64_t>(window.end_data_p - window.beg_data_p);
    if (m_page_sz_bytes == 0 || into + m_page_sz_bytes - 1 > last_valid) Raise(40, __LINE__, kFile, nullptr);

    std::uint8_t* p = window.beg_data_p + into;
    for (int i = 0; i < 4; ++i) data[i] = p;
}

void BadBlockMgr::PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                                  ImagePageInfo& window)
{
    DATA_MODE_E mode;
    std::uint8_t* data[4];
    // The qualified name bypasses virtual dispatch. A scheme whose override hands out buffers of
    // its own for programming therefore still has read data stored in the image window.
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    destination = data[0];
}

// Keeps two counts per socket: the listed count stops at m_blk_bad_max + 1, where the array ends,
// while the found count goes on. With a maximum of 20, a 25th bad block leaves 21 listed and 25
// found. Blocks are appended without a duplicate test, so each must be reported once per socket,
// as SkipTranslate counts entries.
int BadBlockMgr::ReportBadBlock(std::uint16_t mask, std::uint32_t block)
{
    if (!m_initialized) Raise(32, __LINE__, kFile, "not intialized");
    for (int i = 0; i < 4; ++i) {
        if (!(mask & (1u << i))) continue;
        if (m_blk_bad_listed[i] <= m_blk_bad_max) {
            m_blk_bad_list[i][m_blk_bad_listed[i]].block = block;
            ++m_blk_bad_listed[i];
        }
        ++m_blk_bad_found[i];
    }
    return 0;
}

int BadBlockMgr::ReportBackBadBlock(std::uint8_t*) { return 0; }

// Empties the lists in place for the next set of devices and keeps the arrays. The cleared length
// must equal the one Initialize allocated, so m_blk_bad_max may not grow in between.
void BadBlockMgr::NewDevicesNotify()
{
    if (!m_initialized) Raise(32, __LINE__, kFile, "not intialized");
    for (int i = 0; i < 4; ++i) {
        std::memset(m_blk_bad_list[i], 0, sizeof(BadBlkTable) * (m_blk_bad_max + 1));
        m_blk_bad_listed[i] = 0;
        m_blk_bad_found[i] = 0;
    }
}

// Looks for one reason per socket to reject it, in this order: too many bad blocks, then the first
// listed entry that is block 0 or lies in the required good area. An empty text means the socket
// passed. The loop continues after a failure, so the remaining sockets are judged and logged as
// well.
int BadBlockMgr::BadBlocksReadNotify()
{
    int answer = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        int n = static_cast<int>(SocketNumChange(i + 1));
        char text[100];
        text[0] = '\0';
        if (m_blk_bad_listed[i] > m_blk_bad_max) {
            std::snprintf(text, sizeof text, "To many bad blocks on Skt%d, need:%d blocks", n,
                          static_cast<int>(m_blk_bad_listed[i] + 1));
            // Drops the overflow entry once it has been reported, so later translations and the
            // printed list work with at most the allowed number. m_blk_bad_found keeps the full
            // count, which is how PostBadBlockInfo can tell that entries are missing.
            m_blk_bad_listed[i] = m_blk_bad_max;
        } else {
            for (std::uint32_t e = 0; e < m_blk_bad_listed[i]; ++e) {
                std::uint32_t b = m_blk_bad_list[i][e].block;
                if (b == 0) {
                    std::snprintf(text, sizeof text, "Block 0 is bad on Skt%d", n);
                    break;
                }
                // With a required area of start 10 and size 5, blocks 10 to 14 match. A size of 0
                // makes both bounds equal, so nothing matches.
                if (b >= m_needed_good_blk_start && b < m_needed_good_blk_start + m_needed_good_blk_size) {
                    std::snprintf(text, sizeof text, "Bad block in Required good block area on Skt%d", n);
                    break;
                }
            }
        }
        if (!text[0]) continue;
        m_flashapi_p->EvtLogPost(text);
        // The mask names just this socket. A zero answer means no active socket is left, and it is
        // remembered rather than returned at once.
        if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << i), 0, 1) == 0)
            answer = 1;
    }
    return answer;
}

void BadBlockMgr::NewImageDataNotify() {}

std::uint32_t BadBlockMgr::GetBadBlockMarkOffset() { return m_bb_mark_offset; }

void BadBlockMgr::PostBadBlockInfo()
{
    ++m_post_info_cnt;
    std::uint32_t most = 0;
    // The longest list sets the size of the one buffer that all four sockets reuse.
    for (std::uint32_t listed : m_blk_bad_listed)
        if (listed > most) most = listed;
    // Eight characters are allowed per entry and 60 for the heading, the counts and the
    // terminator. Three entries give 84 bytes, four give 92.
    const std::size_t buf_len = 8u * most + 60;
    std::unique_ptr<char[]> msg(new char[buf_len]);

    for (std::uint32_t i = 0; i < 4; ++i) {
        char* text = msg.get();
        std::memset(text, 0, buf_len);
        std::snprintf(text, buf_len, "Skt%d bad blocks= ", static_cast<int>(SocketNumChange(i + 1)));
        // Writes at the current end of the text and passes the remaining room, so a piece that is
        // too long is cut instead of overrunning the buffer. The value is passed even for a format
        // that does not use it, as with the disabled text, and is then ignored.
        auto append = [&](const char* format, std::uint32_t value) {
            std::size_t used = std::strlen(text);
            std::snprintf(text + used, buf_len - used, format, static_cast<int>(value));
        };
        if (!(ActiveDuts() & (1u << i))) {
            append("<disabled> ", 0);
        } else {
            append("<%2d>", m_blk_bad_found[i]);
            if (m_blk_bad_found[i] > m_blk_bad_listed[i]) append(" found(only %2d listed)", m_blk_bad_listed[i]);
        }
        for (std::uint32_t e = 0; e < m_blk_bad_listed[i]; ++e) {
            if (!(std::strlen(text) + 6 < buf_len))
                ExcErrorMsg(32, __LINE__, kFile, "assert failed: strlen(msg)+6 < buf_len");
            append(" %d,", m_blk_bad_list[i][e].block);
        }
        // Decided by buffer size, not text length. Up to three entries the buffer is at most 84
        // bytes and the text fits in one post; from four entries on, MgrLogMsg measures the text
        // and splits it only if needed.
        if (buf_len > kLogPiece)
            MgrLogMsg(text, static_cast<int>(buf_len));
        else
            m_flashapi_p->EvtLogPost(text);
    }
}

void BadBlockMgr::MgrLogMsg(const char* text, int capacity)
{
    // Without a usable capacity the text cannot be measured within a bound, so it is posted whole
    // and unsplit.
    if (capacity <= 0) {
        m_flashapi_p->EvtLogPost(text);
        return;
    }
    // Stops at the terminator or at the capacity, whichever comes first, so a text that fills its
    // buffer without a terminator is not read beyond it.
    std::size_t length = 0;
    while (length < static_cast<std::size_t>(capacity) && text[length]) ++length;
    char piece[kLogPiece + 1];
    auto post = [&](std::size_t from, std::size_t count) {
        std::memcpy(piece, text + from, count);
        piece[count] = '\0';
        m_flashapi_p->EvtLogPost(piece);
    };
    std::size_t s = 0;
    while (length - s > kLogPiece) {
        std::size_t cut = 0;  // length of this piece
        // Searches backwards from the last character that fits, so the piece is as long as
        // possible and its comma stays with it. In a 100-character text whose last comma in reach
        // is at index 82, the first piece has 83 characters and 17 remain. A comma at the very
        // start of the piece is not considered.
        for (std::size_t at = s + kLogPiece - 1; at > s; --at)
            if (text[at] == ',') {
                cut = at - s + 1;
                break;
            }
        if (cut == 0) cut = kLogPiece;  // no comma within reach: a full piece
        post(s, cut);
        s += cut;
    }
    // Sends what is left, up to 85 characters. An empty text skips the loop and still produces one
    // empty post.
    post(s, length - s);
}

int BadBlockMgr::GetBlocksToMarkBad(int[4], std::uint32_t*[4], std::uint8_t*, int*) { return 2; }

void BadBlockMgr::CleanUpGetBlocksToMarkBad(int[4], std::uint32_t*[4]) {}

int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }

int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }

int BadBlockMgr::HasSpecialBBmark() { return 0; }

const std::uint16_t* BadBlockMgr::GetSpecialBBmark() { return nullptr; }

int BadBlockMgr::GetNumBlocksPreProg() { return 0; }

std::uint32_t BadBlockMgr::GetPreProgBlock(int, std::uint32_t[4]) { return 0xFFFFFFFFu; }

// Repeats until no further bad block is passed: each round counts the bad blocks in the range just
// covered and moves on by that many, then examines only the new blocks. With 2, 3 and 5 bad,
// logical 4 from start 0 finds two in 0..4 and moves to 6, finds one in 5..6 and moves to 7, finds
// none and answers 7. The order of the list does not matter, but a block listed twice would be
// skipped twice. A logical block below start finds nothing in its range and maps to itself.
std::uint32_t BadBlockMgr::SkipTranslate(std::uint32_t dut, std::uint32_t logical, std::uint32_t start) const
{
    std::uint64_t v = logical;
    std::uint64_t from = start;
    for (;;) {
        std::uint32_t k = 0;
        for (std::uint32_t e = 0; e < m_blk_bad_listed[dut]; ++e) {
            std::uint64_t b = m_blk_bad_list[dut][e].block;
            if (b >= from && b <= v) ++k;
        }
        if (k == 0) break;
        from = v + 1;
        v += k;
    }
    // Saturates instead of wrapping, so a result that ran too far stays large and is caught by the
    // callers' comparison with m_dev_blocks.
    return v > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
}

bool BadBlockMgr::IsListedBad(std::uint32_t dut, std::uint32_t block) const
{
    // Bounded by the listed count because unused entries are zero; searching the whole array would
    // report block 0 as bad.
    for (std::uint32_t e = 0; e < m_blk_bad_listed[dut]; ++e)
        if (m_blk_bad_list[dut][e].block == block) return true;
    return false;
}

void BadBlockMgr::BlockNumTranslate_Skip(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
{
    for (std::uint32_t i = 0; i < 4; ++i) {
        phys[i] = SkipTranslate(i, logical, start);
        // An inactive socket may receive a number beyond the device without an error, so callers
        // must not use phys[i] for a socket that is not active.
        if (phys[i] >= m_dev_blocks && (ActiveDuts() & (1u << i))) Raise(40, __LINE__, kFile, nullptr);
    }
}

void BadBlockMgr::BBMgr_SwapEndian(std::uint8_t* source, std::uint32_t count, std::uint8_t* destination,
                                   std::uint8_t width)
{
    if (!destination) destination = source;
    // A copy from nowhere is as wrong as no buffer at all.
    if (!destination || !source) Raise(553, __LINE__, kFile, "wrong parameters 1\n");
    // The defaults are filled in before the width is examined, so 0 behaves exactly like the
    // explicit value: 16 on a 2-byte bus. The count is in bytes.
    if (width == 0) width = static_cast<std::uint8_t>(8 * m_dev_word_size);
    if (count == 0) count = m_page_sz_bytes;
    switch (width) {
    case 8:
        // In place there is nothing to do at width 8; memmove also copes with buffers that
        // overlap.
        if (source != destination) std::memmove(destination, source, count);
        return;
    case 16:
    case 32: {
        const std::uint32_t group = width / 8;
        if (count % group) Raise(553, __LINE__, kFile, "wrong parameters A\n");
        for (std::uint32_t at = 0; at < count; at += group) {
            // The group is saved before anything is written, which is what makes in-place use
            // work. Width 16 turns 12 34 into 34 12, and width 32 turns 11 22 33 44 into 44 33 22
            // 11.
            std::uint8_t bytes[4];
            std::memcpy(bytes, source + at, group);
            for (std::uint32_t k = 0; k < group; ++k) destination[at + k] = bytes[group - 1 - k];
        }
        return;
    }
    default:
        Raise(553, __LINE__, kFile, "wrong parameters 2\n");
    }
}

int BadBlockMgr::BBMDisturbBlankCheck() { return 0; }

void BadBlockMgr::BBTable_Flexmemcpy(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t count,
                                     std::uint8_t width)
{
    if (width == 0) width = static_cast<std::uint8_t>(8 * m_dev_word_size);
    // The count is in 16-bit entries, not bytes: the default for a page of 2048 + 64 words is 2112
    // entries, read from 4224 source bytes.
    if (count == 0) count = m_page_size + m_spare_size;
    if (!destination || !source) Raise(553, __LINE__, kFile, "BBTable_Flexmemcpy Error\n");
    if (width == 16) {
        std::memmove(destination, source, 2u * count);
    } else if (width == 8) {
        // Entries are 16-bit values in host order: take each value's low 8
        // bits, not the byte that happens to come first in memory.
        for (std::uint32_t i = 0; i < count; ++i) {
            std::uint16_t entry;
            // Copied bytewise because the source is a plain byte pointer and need not be aligned
            // for a 16-bit read. An entry of 0x01FF is stored as FF.
            std::memcpy(&entry, source + 2u * i, 2);
            destination[i] = static_cast<std::uint8_t>(entry & 0xFF);
        }
    } else {
        Raise(553, __LINE__, kFile, "BBTable_Flexmemcpy Error\n");
    }
}

BBMARK_STYLE_E BadBlockMgr::BB_QueryStyle() { return ::BBMARK_DEFAULT; }

int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }

int BadBlockMgr::BB_MarkQueryPage(int, int, int&, std::uint16_t*, std::uint16_t*) { return 0; }

// High byte FF and low byte 00: the decision is final for all DUTs and the block is bad on none,
// so a scheme that does not override this never marks a block.
std::uint16_t BadBlockMgr::BB_MarkAnalyzePageResult(int, int, std::uint16_t*) { return 0xFF00; }

int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }

int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }

int BadBlockMgr::BB_TableAnalyzeResult(int, std::uint16_t*[4]) { return 0; }

int BadBlockMgr::BB_TableGetNumPages() { return 0; }

int BadBlockMgr::BB_GetBadBlockInfo(std::uint8_t*) { return 0; }

int BadBlockMgr::GetPIValue(std::uint32_t*, std::uint32_t) { return 0; }

std::uint8_t BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }

int BadBlockMgr::NeedBBMStyleErase() { return 0; }

std::uint32_t BadBlockMgr::ErrorBitsAllowedPerSector(int) { return 0xFFFFFFFFu; }

std::uint32_t BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return 0xFFFFFFFFu; }

std::uint32_t BadBlockMgr::UserDataSizeCheck(std::uint32_t maximum)
{
    // A missing text counts as size 0, which passes the upper-limit tests on the image size.
    const char* text = m_flashapi_p->ParamStrGet(18);
    // A size beyond 32 bits is taken as the largest 32-bit size, never cut
    // to its low bits (which would let an oversized image pass).
    unsigned long long parsed = text ? std::strtoull(text, nullptr, 10) : 0;
    std::uint32_t size = parsed > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(parsed);

    // Takes the line as an argument so that the error names the test that failed and not this
    // helper.
    auto fail = [&](const char* what, std::uint32_t provided, std::uint32_t most, std::uint16_t line) {
        char message[200];
        std::snprintf(message, sizeof message, "%s (%d bytes provided, %d bytes max)", what,
                      static_cast<int>(provided), static_cast<int>(most));
        Raise(41, line, kFile, message);
    };

    // Without die windows the image is compared directly with the scheme's limit, and none of the
    // die tests below apply.
    if (m_whole_avail_sz_bytes == 0) {
        if (size > maximum) fail("User data image size exceeds maximum available size", size, maximum, __LINE__);
        return size;
    }
    if (size > m_whole_avail_sz_bytes)
        fail("Whole user data image size exceeds whole maximum available size on the devic", size,
             m_whole_avail_sz_bytes, __LINE__);
    std::uint32_t die_part = m_die_img_end - m_die_img_start;
    std::uint32_t die_window = m_die_avail_end - m_die_avail_start;
    if (die_part > die_window)
        fail("User data image size for the Die exceeds maximum available size on the Die", die_part, die_window,
             __LINE__);
    // Here the whole usable window of the die must fit the scheme's limit, not just the part the
    // image fills. A window of 1000 bytes with a limit of 900 is refused even if the die's share
    // is 500. The value returned below is still the size of the whole image.
    if (die_window > maximum)
        fail("User data image size exceeds maximum available size on the Die for the requirement of the "
             "BadBlockScheme",
             die_window, maximum, __LINE__);
    return size;
}

int BadBlockMgr::SFValueGetPrivate(const char* name, std::uint32_t* value, std::uint16_t line, const char* file)
{
    int found = m_flashapi_p->SFValueGet(name, value);
    // Passes the host's nonzero answer through unchanged. After the Raise below no return is
    // needed, as it never comes back.
    if (found) return found;
    char message[160];
    std::snprintf(message, sizeof message, "Missing parameter: %s", name);
    Raise(553, line, file, message);
}

std::uint32_t BadBlockMgr::SocketNumChange(std::uint32_t n) { return 5 - n; }

void BadBlockMgrDeleteForEngine(BadBlockMgr* scheme)
{
    if (scheme) scheme->DeleteObj();
}

BadBlockMgr* BadBlockMgrReadyForEngine(BadBlockMgr* kept, BadBlockMgr::BB_SCHEME_PARAMS* params, const char* key,
                                       std::uint32_t* mark_offset)
{
    // Runs before the test for a kept scheme, so the registry is listed at every engine Initialize
    // and not just at the first.
    BadBlockMgr::GetAllBBSchemes();
    if (kept) {
        *mark_offset = kept->GetBadBlockMarkOffset();
        return kept;
    }
    BadBlockMgr* scheme = BadBlockMgr::Construct(params, key);
    *mark_offset = scheme->GetBadBlockMarkOffset();
    // The caller has no pointer yet while these two calls run, so a scheme that raises must be
    // destroyed here or its pool block would be lost. Its destructor also withdraws the pointer
    // that Initialize may already have stored in LM_Phapi, and the error is then passed on
    // unchanged.
    try {
        scheme->Initialize();
        scheme->NewImageDataNotify();
    } catch (...) {
        scheme->DeleteObj();
        throw;
    }
    return scheme;
}

std::uint8_t BadBlockMgrQueryExpOnChipECCStateForEngine(BadBlockMgr* scheme, int block)
{
    return scheme ? scheme->QueryExpOnChipECCState(block) : 0;
}
