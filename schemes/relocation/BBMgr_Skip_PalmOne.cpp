// "Skip PalmOne": "Skip Bad Blocks", with page 15 of logical block 0
// replaced on every socket by a list page of that socket's bad blocks.  A
// socket with more than two bad blocks among blocks 0..3 is failed.
//
// List page (M main bytes; every byte not named 0xFF):
//   0..3             CE FA AD BA
//   4..7             n = the socket's listed bad blocks, little-endian
//   8 + 4i           entry i: the block number's low 16 bits, little-endian in 4 bytes
//   8 + 4n           AF DE FE CA
//   spare 1..4       CRC of main bytes 0..M - 1, little-endian (spare 0..3 when
//                    the main area is not 2048 words; the mark then sits at 5)
// The CRC is Crc32MsbShiftedIn with 0x04C11DB7.
#include <cstdio>
#include <cstring>

#include "../skip/SchemeHeap.h"
#include "../skip/SkipRules.h"
#include "LittleEndian.h"
#include "codes/CrcMsb.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_PalmOne";
const char kAllocationFailed[] = "Allocation of bad block list Failed.";

constexpr std::uint32_t kListBlock = 0;
constexpr std::uint32_t kListPage = 15;
constexpr std::uint32_t kEntriesAt = 8;
constexpr std::uint32_t kFixedBytes = 12;  // the two magic words and the count
constexpr std::uint32_t kEarlyBlocks = 4;  // blocks 0..3
constexpr std::uint32_t kEarlyBadAllowed = 2;
constexpr std::uint32_t kCrcPoly = 0x04C11DB7;

void StoreMagic(std::uint8_t* p, std::uint32_t magic)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(magic >> (24 - 8 * k));
}

}  // namespace

class BBMgr_Skip_PalmOne : public BBMgr_DirectSkip {
public:
    explicit BBMgr_Skip_PalmOne(BB_SCHEME_CTOR_PARAMS) : BBMgr_DirectSkip(BB_SCHEME_CTOR_ARGS, kFile) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_PalmOne>(params); }

    // 553 `Invalid setting for "BB: max allowed"` when a full list would pass
    // the main area; the buffers (once), the mark offset, then the base.
    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks, then the lists and the early-block rule; true when
    // any report left no active socket.
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_PalmOne() override;

private:
    // The socket's list; answers true when a failure report left no active socket.
    bool MapBlocks(std::uint32_t dut);
    void BuildListPage(std::uint32_t dut);
    bool LargePage() const { return m_page_size == 2048; }

    std::uint32_t* m_bb_list[4] = {};  // per DUT, m_blk_bad_max entries: the list page's block numbers (host heap)
    std::uint32_t m_magic_start = 0;
    std::uint32_t m_magic_end = 0;
    std::uint8_t* m_page_buf[4] = {};  // per DUT, m_page_sz_bytes (host heap)
    std::uint32_t m_bb_count[4] = {};  // per DUT, entries of the list page
};

void BBMgr_Skip_PalmOne::Initialize()
{
    if (kFixedBytes + 4ull * m_blk_bad_max > m_mainarea_sz_bytes)
        Raise(553, __LINE__, kFile, "Invalid setting for \"BB: max allowed\"");
    if (m_spare_sz_bytes < 5) Raise(40, __LINE__, kFile, nullptr);  // no room for the CRC
    m_magic_start = 0xCEFAADBA;
    m_magic_end = 0xAFDEFECA;
    // A limit of 0 still takes one entry a list.
    const std::uint32_t entries = m_blk_bad_max ? m_blk_bad_max : 1;
    HostBuffersTake(m_flashapi_p, m_page_buf, m_page_sz_bytes, 0xFF, kAllocationFailed, __LINE__, kFile);
    for (std::uint32_t i = 0; i < 4; ++i) {
        if (!m_bb_list[i])
            m_bb_list[i] = reinterpret_cast<std::uint32_t*>(
                HostBufferTake(m_flashapi_p, 4 * entries, 0xFF, kAllocationFailed, __LINE__, kFile));
        m_bb_count[i] = 0;
        std::memset(m_page_buf[i], 0xFF, m_page_sz_bytes);
        std::memset(m_bb_list[i], 0xFF, 4 * entries);
    }
    m_bb_mark_offset = LargePage() ? 0 : 5;
    BadBlockMgr::Initialize();
}

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne()
{
    dbgprintf("BBMgr_Skip_PalmOne: dtor\n");
    HostBuffersGiveBack(m_flashapi_p, m_page_buf);
    for (std::uint32_t*& list : m_bb_list) {
        auto* bytes = reinterpret_cast<std::uint8_t*>(list);
        HostBufferGiveBack(m_flashapi_p, bytes);
        list = nullptr;
    }
}

int BBMgr_Skip_PalmOne::BadBlocksReadNotify()
{
    int answer = BadBlockMgr::BadBlocksReadNotify();
    for (std::uint32_t i = 0; i < 4; ++i)
        if (MapBlocks(i)) answer = 1;
    return answer;
}

bool BBMgr_Skip_PalmOne::MapBlocks(std::uint32_t dut)
{
    bool none_left = false;
    std::uint32_t early = 0;
    // The base checks leave at most m_blk_bad_max entries listed.
    const std::uint32_t count = m_blk_bad_listed[dut] < m_blk_bad_max ? m_blk_bad_listed[dut] : m_blk_bad_max;
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t block = m_blk_bad_list[dut][k].block;
        m_bb_list[dut][k] = block & 0xFFFF;  // the list keeps a block's low and high byte
        if (block >= kEarlyBlocks || ++early <= kEarlyBadAllowed) continue;
        char text[64];
        std::snprintf(text, sizeof text, "Too many early bad blocks on Skt%d", static_cast<int>(dut));
        m_flashapi_p->EvtLogPost(text);
        const std::uint8_t mask = static_cast<std::uint8_t>(1u << dut);
        if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, mask, 0, 1) == 0) none_left = true;
    }
    m_bb_count[dut] = count;
    return none_left;
}

void BBMgr_Skip_PalmOne::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                     ImagePageInfo& window)
{
    if (block != kListBlock || page != kListPage) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SKT;
    for (std::uint32_t i = 0; i < 4; ++i) {
        BuildListPage(i);
        data[i] = m_page_buf[i];
    }
}

void BBMgr_Skip_PalmOne::BuildListPage(std::uint32_t dut)
{
    std::uint8_t* page = m_page_buf[dut];
    std::memset(page, 0xFF, m_page_sz_bytes);
    const std::uint32_t n = m_bb_count[dut];
    StoreMagic(page, m_magic_start);
    Store32LE(page + 4, n);
    for (std::uint32_t i = 0; i < n; ++i) Store32LE(page + kEntriesAt + 4 * i, m_bb_list[dut][i]);
    StoreMagic(page + kEntriesAt + 4 * n, m_magic_end);
    const std::uint32_t crc = Crc32MsbShiftedIn(page, m_mainarea_sz_bytes, kCrcPoly);
    Store32LE(page + m_mainarea_sz_bytes + (LargePage() ? 1 : 0), crc);
}

BB_SCHEME_REGISTER(BBMgr_Skip_PalmOne::Construct, "Skip PalmOne", 39);
