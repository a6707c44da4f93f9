/*
 * Replaces bad image blocks with good ones from the top of the device and gives each socket a
 * header page set that records where they went. Initialize sizes the reserved area, takes the
 * buffers and deselects the image blocks that would fall in it. Once the bad blocks are read, each
 * socket gets its two header blocks first and its replacements second, since replacements must
 * avoid the header blocks; the headers are then built from both. Translation and page output use
 * these results, so they depend on that step having run.
 */
#include "BBMgr_Datalight_v33.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "../partition/PartitionMaps.h"
#include "FlashFxBmp.h"
#include "codes/Crc32Lsb.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Datalight_v33";
const char kNoMemory[] = "NO enough memory gotten\n";
constexpr std::uint16_t kLineNoBuffer = 226;
constexpr std::uint16_t kLineNoHeader = 569;

const char kSignature[] = "dBBM5.00";
// Also the base of the block table: entry k lies at 44 + 4k, so the first one, k = 1, directly
// follows the CRC at 48.
constexpr std::uint32_t kCrcAt = 44;
constexpr std::uint32_t kHeaderBlockFlag = 0x10000000;  // bit 28: a header block's own entry

// Stores the low byte first whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
void Put32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

}  // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(BB_SCHEME_CTOR_PARAMS)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS)
{
    for (unsigned s = 0; s < 4; ++s) {
        m_HeaderPhyBlock[s] = dev_blocks - 2;
        m_HeaderPhyBlockNext[s] = dev_blocks - 1;
    }
}

BBMgrDatalight_v33::~BBMgrDatalight_v33()
{
    dbgprintf("BBMgrDatalight_v33: dtor\n");
    for (unsigned s = 0; s < 4; ++s) {
        delete[] m_pHeaderBuf[s];
        delete[] m_pPageBuf[s];
        m_pHeaderBuf[s] = nullptr;
        m_pPageBuf[s] = nullptr;
    }
}

void BBMgrDatalight_v33::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    // The 64-bit product cannot overflow before the division; 1024 blocks give 24 and 2048 give
    // 48.
    std::uint32_t max = static_cast<std::uint32_t>(std::uint64_t(m_dev_blocks) * 24 / 1024);
    std::uint32_t value = 0;
    if (api->SFValueGet("BB: max allowed", &value) && value < m_dev_blocks) max = value;
    m_blk_bad_max = max;
    m_ReservedAreaBlocks = max + 2;
    dbgprintf("m_blk_bad_max = 0x%X m_ReservedAreaBlocks = 0x%X\n", static_cast<unsigned>(max),
              static_cast<unsigned>(m_ReservedAreaBlocks));
    m_dwSerialNumber = 0;
    api->SFValueGet("Serial Number", &m_dwSerialNumber);
    dbgprintf("Serial Number = 0x%X\n", static_cast<unsigned>(m_dwSerialNumber));

    BadBlockMgr::Initialize();

    m_dwHeaderSize = 4 * m_ReservedAreaBlocks + 48;
    for (unsigned s = 0; s < 4; ++s) {
        // The extra page lets PageDataGet copy a full main area for the last header page, and its
        // 0xFF bytes are what that page shows past H. With nothrow a failed request is a null
        // pointer, which is reported as 553 below.
        if (!m_pHeaderBuf[s]) m_pHeaderBuf[s] = new (std::nothrow) std::uint8_t[m_dwHeaderSize + m_buf_sz_bytes];
        if (!m_pPageBuf[s]) m_pPageBuf[s] = new (std::nothrow) std::uint8_t[m_buf_sz_bytes];
        if (!m_pHeaderBuf[s] || !m_pPageBuf[s]) Raise(553, kLineNoBuffer, kFile, kNoMemory);
        std::memset(m_pHeaderBuf[s], 0xFF, m_dwHeaderSize + m_buf_sz_bytes);
        std::memset(m_pPageBuf[s], 0xFF, m_buf_sz_bytes);
    }

    char line[300];
    if (m_image_blocks < m_dev_blocks) {
        std::snprintf(line, sizeof line,
                      "WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, "
                      "Please note the block#%dth within your data file have to be empty, otherwise this BBM CANNOT "
                      "work properly!\n",
                      static_cast<int>(m_image_blocks), static_cast<int>(m_dev_blocks),
                      static_cast<int>(m_image_blocks - 2));
        api->EvtLogPost(line);
    }
    std::snprintf(line, sizeof line,
                  "Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved "
                  "area!\n",
                  static_cast<int>(m_dev_blocks - max), static_cast<int>(m_dev_blocks - 1));
    api->EvtLogPost(line);

    // The image's blocks in the reserved area are not programmed, but for the header's.
    for (std::uint32_t i = 0; i < max; ++i) {
        const std::uint32_t b = m_dev_blocks - 1 - i;
        // With D = I = 1024 and max = 24, blocks 1023 down to 1000 are deselected except 1022, the
        // logical block that carries the header.
        if (b < m_image_blocks && b != m_image_blocks - 2) api->BlockMapSet(1, b, false);
    }
    api->BlockMapSet(1, m_image_blocks - 2, true);
    api->BlockMapCommit();
    api->EvtLogPost("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

std::int64_t BBMgrDatalight_v33::SearchDown(unsigned s, std::int64_t start, std::int64_t lowest, bool* below) const
{
    // Each pass over the list moves the block down past every listed block it
    // meets, until a pass moves it no more or it reaches `lowest`.
    std::int64_t block = start;
    *below = false;
    for (;;) {
        const std::int64_t before = block;
        // One pass is not enough for a run of bad blocks: with 1022 and 1023 listed in that order,
        // a start at 1023 moves to 1022 in the first pass and 1021 in the second, and the third
        // finds nothing to move.
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e)
            if (m_blk_bad_list[s][e].block == block) --block;
        if (block == before) return block;
        if (block < lowest) {
            *below = true;
            return block;
        }
    }
}

int BBMgrDatalight_v33::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    const std::int64_t d = m_dev_blocks;
    const std::int64_t lowest = d - m_blk_bad_max;
    char line[80];
    for (unsigned s = 0; s < 4; ++s) {
        // Entries that get no replacement keep this value, and the header table then leaves them
        // out.
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) m_blk_bad_list[s][e].replacement = kUnmapped;
        auto fail = [&](const char* format) {
            std::snprintf(line, sizeof line, format, static_cast<int>(s));
            return partition::FailSocket(*this, line, s) == 0;
        };

        // The next header block may not reach D - max itself, the header block may.
        bool below = false;
        const std::int64_t next = SearchDown(s, d - 1, lowest + 1, &below);
        m_HeaderPhyBlockNext[s] = static_cast<std::uint32_t>(next);
        // A provisional value, so that a socket that fails just below still has a header block
        // number.
        m_HeaderPhyBlock[s] = static_cast<std::uint32_t>(next - 1);
        if (below) {
            if (fail("FAILED to found m_HeaderPhyBlockNext at dut%d")) return 1;
            continue;
        }
        const std::int64_t header = SearchDown(s, next - 1, lowest, &below);
        m_HeaderPhyBlock[s] = static_cast<std::uint32_t>(header);
        if (below) {
            if (fail("FAILED to found m_HeaderPhyBlock at dut%d")) return 1;
            continue;
        }

        std::int64_t previous = d;
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) {
            BadBlkTable& entry = m_blk_bad_list[s][e];
            // A bad block up here carries no image data to move. It stands as its own replacement,
            // so its table entry holds its own number and marks it as bad.
            if (entry.block > lowest) {
                entry.replacement = entry.block;
                continue;
            }
            // Replacements run strictly downward, so no block is given out twice. With D = 1024
            // and blocks 5, 9 and 1023 bad, the header blocks are 1022 and 1021; block 5 gets 1020
            // and block 9 gets 1019.
            std::int64_t candidate = previous - 1;
            while (candidate >= lowest &&
                   (candidate == header || candidate == next || IsListedBad(s, static_cast<std::uint32_t>(candidate))))
                --candidate;
            // Below the reserved area the block still holds its own image block.
            if (candidate < lowest) {
                if (fail("FAILED to found replacement block at dut%d")) return 1;
                break;
            }
            entry.replacement = static_cast<std::uint32_t>(candidate);
            previous = candidate;
        }
    }
    return BMPBufferGenerate();
}

int BBMgrDatalight_v33::BMPBufferGenerate()
{
    const std::uint32_t h = m_dwHeaderSize;
    const std::uint32_t reserved = m_ReservedAreaBlocks;
    // The smallest power of two that holds the main area: 2048 bytes give 11, 512 give 9.
    std::uint32_t log2_main = 1;
    while ((1u << log2_main) < m_mainarea_sz_bytes) ++log2_main;
    for (unsigned s = 0; s < 4; ++s) {
        std::uint8_t* header = m_pHeaderBuf[s];
        if (!header) Raise(553, kLineNoHeader, kFile, kNoMemory);
        std::memset(header, 0xFF, h);
        std::memcpy(header, kSignature, 8);
        Put32(header + 8, m_dwSerialNumber);
        Put32(header + 12, 12);
        header[16] = static_cast<std::uint8_t>(m_pages_per_blk);
        header[17] = static_cast<std::uint8_t>(m_pages_per_blk >> 8);
        header[18] = static_cast<std::uint8_t>(log2_main);
        header[19] = 0;
        Put32(header + 20, reserved & 0xFFFF);
        Put32(header + 24, m_dev_blocks - reserved);
        Put32(header + 28, reserved);
        Put32(header + 32, 1);
        Put32(header + 36, m_HeaderPhyBlockNext[s] & 0xFFFFFF);
        Put32(header + 40, 0);
        Put32(header + kCrcAt, 0);

        // Only entries inside the table: an unplaced block, or one past it, has none.
        auto put_entry = [&](std::uint32_t block, std::uint32_t value) {
            // Signed 64-bit arithmetic keeps k from wrapping. For D = 1024 a replacement at 1020
            // has k = 4, so its bad block's number goes to offset 60.
            const std::int64_t k = std::int64_t(m_dev_blocks) - block;
            if (block < m_dev_blocks && k >= 1 && k <= reserved) Put32(header + kCrcAt + 4 * k, value);
        };
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) {
            const BadBlkTable& entry = m_blk_bad_list[s][e];
            put_entry(entry.replacement, entry.block & 0x0FFFFFFF);
        }
        // Bit 28 tells a header block from a bad block that holds its own number: block 1022 is
        // stored as 0x100003FE.
        for (std::uint32_t block : {m_HeaderPhyBlockNext[s], m_HeaderPhyBlock[s]})
            put_entry(block, (block & 0x0FFFFFFF) | kHeaderBlockFlag);

        // The CRC covers its own field as zero, so the field is cleared above and filled in last.
        // The byte exchange has to follow, because the CRC is taken over the unswapped bytes.
        Put32(header + kCrcAt, ~Crc32LsbFirst(header, h, 0xEDB88320, 0xFFFFFFFF));
        if (m_dev_word_size == 2) BBMgr_SwapEndian(header, h, nullptr, 16);
    }
    return 0;
}

void BBMgrDatalight_v33::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    // The header's logical block is fixed by the image size, but its physical block can differ
    // from socket to socket.
    if (logical == m_image_blocks - 2) {
        for (unsigned s = 0; s < 4; ++s) phys[s] = m_HeaderPhyBlock[s];
        dbgprintf("HEADER was programmed to phical block for [0~3]: #%d, #%d, #%d, #%d\n",
                  static_cast<int>(phys[0]), static_cast<int>(phys[1]), static_cast<int>(phys[2]),
                  static_cast<int>(phys[3]));
        return;
    }
    for (unsigned s = 0; s < 4; ++s) phys[s] = ListedReplacement(*this, s, logical);
}

void BBMgrDatalight_v33::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsHeaderPage(block, page)) return;
    // Saved before the loop, because the first pass redirects data[0] to socket 0's own buffer
    // while the later sockets still need the image page.
    const std::uint8_t* image_page = data[0];
    mode = DATA_MODE_PER_SKT;
    for (unsigned s = 0; s < 4; ++s) {
        // The whole image page goes in first and the header then overwrites the main area alone,
        // which keeps the image's spare bytes. The buffers are reused for each header page, so the
        // pointers handed out show this page only until the next one is requested.
        std::memcpy(m_pPageBuf[s], image_page, m_buf_sz_bytes);
        std::memcpy(m_pPageBuf[s], m_pHeaderBuf[s] + page * m_mainarea_sz_bytes, m_mainarea_sz_bytes);
        data[s] = m_pPageBuf[s];
    }
}

BB_SCHEME_REGISTER(BBMgrDatalight_v33::Construct, "Datalight FlashFX Pro 3.3", 206);
