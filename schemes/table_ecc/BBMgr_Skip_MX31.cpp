// "Skip_MX31" (unique ID 134): a full-device image for iMX31 targets.  Image
// blocks 0 .. D - M - 5 skip bad blocks from block 0, the last four image
// blocks go to each socket's four highest good blocks, and the M blocks
// between stay unprogrammed (D device blocks, M the bad-block limit).  Image
// block D - 4 holds the target's DPS block; each socket gets its own copy in
// pages 0..7 of the last four logical blocks, patched for its bad blocks:
//
//   52              first block of the reserve (logical D - M - 4) on the socket
//   68              the socket's listed bad blocks
//   q(e) + 8        each used entry's block on the socket (DpsCopy.h, q past 512
//                   steps over sector 0's 16 spare bytes)
//   528 k + 518     sectors k = 0..11: the iMX NFC codes (ImxNfcHamming.h)
//
// all little-endian.  Pages past 8 and sectors 12..31 are the image's own.
#include <cstring>

#include "../partition/PartitionMaps.h"
#include "TopDownSkipScheme.h"
#include "DpsCopy.h"
#include "TopDownPlacement.h"
#include "codes/ImxNfcHamming.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_MX31";
constexpr std::uint32_t kTopBlocks = 4;
constexpr std::uint32_t kCopyPages = 8;
constexpr std::uint32_t kRegionBytes = 16896;  // eight pages of 2112 bytes
constexpr std::uint32_t kRegions = 5;
constexpr std::uint32_t kSectorBytes = 528;
constexpr std::uint32_t kCodedSectors = 12;
constexpr std::uint32_t kCodeAt = 518;
constexpr std::uint32_t kSpareStep = 16;

}  // namespace

class BBMgr_Skip_MX31 : public TopDownSkipScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MX31>(params); }

    explicit BBMgr_Skip_MX31(BB_SCHEME_CTOR_PARAMS) : TopDownSkipScheme(BB_SCHEME_CTOR_ARGS, kFile)
    {
        std::uint32_t offset = 0;
        if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset) && offset == 1) {
            if (m_page_size != 2048) partition::RaiseInvalidSetting(*this, "BB Marker Offset", __LINE__, kFile);
            m_bb_mark_offset = 48;
        }
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_MX31() override;

    table_ecc::DpsEntry m_dps_entry[table_ecc::kDpsEntries] = {};
    std::uint8_t* m_workspace_p = nullptr;

private:
    std::uint8_t* Region(unsigned r) { return m_workspace_p + r * kRegionBytes; }
    void PatchCopy(unsigned socket);
};

void BBMgr_Skip_MX31::Initialize()
{
    BadBlockMgr::Initialize();
    const std::uint32_t d = m_dev_blocks, m = m_blk_bad_max;
    // Eight pages must fit a region; the reserve's first block (word 52) must be a logical block.
    if (m_page_bytes > kRegionBytes / kCopyPages || d < kTopBlocks || m > d - kTopBlocks)
        Raise(40, __LINE__, kFile, nullptr);
    partition::AllocateMaps(*this, m_blk_map, kFile);
    for (std::uint32_t i = 0; i < d; ++i)
        m_flashapi_p->BlockMapSet(1, i, i < d - m - kTopBlocks || i >= d - kTopBlocks);
    m_flashapi_p->BlockMapCommit();

    m_workspace_p = table_ecc::LoadDpsRegion(*this, kRegionBytes, kRegions, m_block_bytes, kFile);
    table_ecc::ReadDpsBlock(*this, Region(0), kSpareStep, m_dps_entry, kFile);
}

void BBMgr_Skip_MX31::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    for (unsigned r = 1; r < kRegions; ++r) std::memcpy(Region(r), Region(0), kRegionBytes);
}

int BBMgr_Skip_MX31::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    table_ecc::BuildSkipTopDownMaps(*this, m_blk_map, m_dev_blocks - m_blk_bad_max, kTopBlocks);
    for (unsigned s = 0; s < 4; ++s) PatchCopy(s);
    // Within the bad-block limit the selected blocks never reach the top ones.
    return table_ecc::FailTopDownCollisions(*this, m_blk_map, kTopBlocks) ? 1 : 0;
}

void BBMgr_Skip_MX31::PatchCopy(unsigned socket)
{
    std::uint8_t* copy = Region(socket + 1);
    table_ecc::PatchDpsCopy(*this, socket, copy, kSpareStep, m_dps_entry, m_blk_map[socket]);
    for (std::uint32_t k = 0; k < kCodedSectors; ++k) {
        std::uint8_t* sector = copy + k * kSectorBytes;
        codes::ImxSectorCodes(sector, sector + 512, sector + kCodeAt);
    }
}

void BBMgr_Skip_MX31::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& window)
{
    if (block >= m_dev_blocks - kTopBlocks && block < m_dev_blocks && page < kCopyPages) {
        mode = DATA_MODE_PER_SKT;
        for (unsigned s = 0; s < 4; ++s) data[s] = Region(s + 1) + page * m_page_bytes;
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

BBMgr_Skip_MX31::~BBMgr_Skip_MX31()
{
    dbgprintf("BBMgr_Skip_MX31: dtor\n");
}

BB_SCHEME_REGISTER(BBMgr_Skip_MX31::Construct, "Skip_MX31", 134);
