// "File System style": every good block of the image stays at its own
// number; each bad block is replaced by a block of the reserved area at the
// device's end (m_blk_bad_max blocks, the engine's "BB: max allowed").  The
// target's file system finds the replacements in page 0 of block 0, where
// each socket gets the image's page with its map behind the first 8 bytes:
//
//   bytes 0..7          the image's own bytes
//   bytes 8 + 4i ..     pair i of the socket's list, in list (ascending) order:
//                       bad block, replacement; 16 bits each, low byte first
//                       (high byte first on a 16-bit bus whose image keeps
//                       words high byte first, host option 8 clear)
//   the rest            0xFF, spare included: no count, no terminator
//
// Block 0 must be good.  The pairs stay in the main area, clear of block 0's
// mark: a socket listing more than (main bytes - 8) / 4 bad blocks (510 on
// this device) is failed, and so is one whose replacements, pushed on by
// bad blocks of the reserve itself, would run past the device's end.
#include <cstdio>

#include "../skip/SchemeHeap.h"
#include "ReservedArea.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_FS";
constexpr std::uint32_t kMapOffset = 8;  // the pairs begin behind the image's first 8 bytes
constexpr std::uint32_t kPairBytes = 4;

}  // namespace

class BBMgrFS : public BadBlockMgr, protected replacement::ReservedAreas {
public:
    explicit BBMgrFS(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrFS>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        replacement::TranslateUserBlock(*this, *this, logical, phys, kFile);
    }
    std::uint32_t NumBlocksProgGet() override { return replacement::BlocksBesideReserve(*this); }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // Read leaves block 0 page 0 in the window, as the base places it: the
    // page read back is compared with the image's, not with the map page.
    int BadBlocksReadNotify() override
    {
        const int base = BadBlockMgr::BadBlocksReadNotify();
        return base ? base : BMPBufferGenerate();
    }
    ~BBMgrFS() override
    {
        HostBuffersGiveBack(m_flashapi_p, m_pFSMapBuf);
        HostBuffersGiveBack(m_flashapi_p, m_pFSMapPage0Buf);
    }

    // Replacements and map pages of every socket; nonzero when a failure
    // report left no active socket.
    int BMPBufferGenerate();

private:
    void Post(const char* format, std::uint32_t a, std::uint32_t b = 0);
    // Each list entry's replacement; the reserve blocks they take, the bad
    // ones passed over included.
    std::uint32_t CalculateReplacements(std::uint32_t dut);
    void WriteMap(std::uint32_t dut, std::uint32_t pairs);

    std::uint32_t m_dwPageBytes = 0;          // page with spare, bytes
    std::uint8_t* m_pFSMapBuf[4] = {};        // per socket: its map page (bytes 8 on), host heap
    std::uint8_t* m_pFSMapPage0Buf[4] = {};   // per socket: block 0 page 0 as written, host heap
};

void BBMgrFS::Post(const char* format, std::uint32_t a, std::uint32_t b)
{
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<int>(a), static_cast<int>(b));
    m_flashapi_p->EvtLogPost(text);
}

void BBMgrFS::Initialize()
{
    m_flashapi_p->EvtLogPost("No image page get.\n");
    m_usRBABlkAmount = m_blk_bad_max;
    BadBlockMgr::Initialize();
    m_dwPageBytes = (m_page_size + m_spare_size) * m_dev_word_size;
    HostBuffersTake(m_flashapi_p, m_pFSMapBuf, m_dwPageBytes, 0xFF, "Allocation of FS map Failed.", __LINE__, kFile);
    HostBuffersTake(m_flashapi_p, m_pFSMapPage0Buf, m_dwPageBytes, 0xFF, "Allocation of FS map page 0 Failed.",
                    __LINE__, kFile);
    m_needed_good_blk_start = 0;
    m_needed_good_blk_size = 1;
    for (std::uint32_t& listed : m_blk_bad_listed) listed = 0;

    // The engine keeps "BB: max allowed" below the device's block count.
    m_usRBAStartNo = m_dev_blocks - m_blk_bad_max;
    Post("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", m_usRBAStartNo, m_usRBABlkAmount);
    Post("m_usUBAStartNo=%d", m_usUBAStartNo);
    if (m_image_blocks > m_dev_blocks) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    if (m_dev_blocks == 0) Raise(553, __LINE__, kFile, "UBA area exceeds device size.");
    if (m_usRBAStartNo == 0) Raise(553, __LINE__, kFile, "UBA start block is in RBA area.");

    const std::uint64_t most = std::uint64_t(m_dwPageBytes) * (m_dev_blocks - m_blk_bad_max) * m_pages_per_blk;
    const std::uint32_t max_bytes = most > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(most);
    Post("Max user data size = %d bytes", max_bytes);
    UserDataSizeCheck(max_bytes);
}

std::uint32_t BBMgrFS::CalculateReplacements(std::uint32_t dut)
{
    BadBlkTable* list = m_blk_bad_list[dut];
    const std::uint32_t n = m_blk_bad_listed[dut];
    std::uint16_t skip = 0;  // reserve blocks passed over because they are bad themselves
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t candidate = m_usRBAStartNo + i;
        // One pass in list order: ascending lists meet each bad reserve block in turn.
        for (std::uint32_t e = 0; e < n; ++e)
            if (list[e].block == candidate + skip) ++skip;
        list[i].replacement = candidate + skip;
    }
    return n + skip;
}

void BBMgrFS::WriteMap(std::uint32_t dut, std::uint32_t pairs)
{
    std::uint8_t* map = m_pFSMapBuf[dut];
    for (std::uint32_t k = kMapOffset; k < m_dwPageBytes; ++k) map[k] = 0xFF;
    const bool high_first = m_dev_word_size == 2 && m_flashapi_p->OptionFlagGet(8) == 0;
    for (std::uint32_t i = 0; i < pairs; ++i) {
        const std::uint32_t values[2] = {m_blk_bad_list[dut][i].block, m_blk_bad_list[dut][i].replacement};
        std::uint8_t* entry = map + kMapOffset + kPairBytes * i;
        for (int v = 0; v < 2; ++v) {
            const std::uint8_t low = static_cast<std::uint8_t>(values[v]), high = static_cast<std::uint8_t>(values[v] >> 8);
            entry[2 * v] = high_first ? high : low;
            entry[2 * v + 1] = high_first ? low : high;
        }
    }
}

int BBMgrFS::BMPBufferGenerate()
{
    int none_left = 0;
    const std::uint32_t room = m_mainarea_sz_bytes > kMapOffset ? (m_mainarea_sz_bytes - kMapOffset) / kPairBytes : 0;
    for (std::uint32_t s = 0; s < 4; ++s) {
        if (IsListedBad(s, 0)) {
            Post("Block 0 for map table is bad on DUT%d.", s + 1);
            if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << s), 0, 0) ==
                0)
                none_left = 1;
        }
        const std::uint32_t needed = CalculateReplacements(s);
        if (std::uint64_t(m_usRBAStartNo) + needed > m_dev_blocks) {
            char text[96];
            std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n",
                          static_cast<int>(needed), static_cast<int>(s + 1));
            if (replacement::FailSocket(*this, s, text)) none_left = 1;
        }
        const std::uint32_t n = m_blk_bad_listed[s];
        replacement::MapTooSmall(*this, s, room, none_left);
        WriteMap(s, n < room ? n : room);
    }
    return none_left;
}

void BBMgrFS::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                          ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block != 0 || page != 0) return;
    const std::uint8_t* image = data[0];
    for (std::uint32_t s = 0; s < 4; ++s) {
        std::uint8_t* out = m_pFSMapPage0Buf[s];
        for (std::uint32_t k = 0; k < kMapOffset && k < m_dwPageBytes; ++k) out[k] = image[k];
        for (std::uint32_t k = kMapOffset; k < m_dwPageBytes; ++k) out[k] = m_pFSMapBuf[s][k];
        data[s] = out;
    }
    mode = DATA_MODE_PER_SKT;
}

BB_SCHEME_REGISTER(BBMgrFS::Construct, "File System style", 11);
