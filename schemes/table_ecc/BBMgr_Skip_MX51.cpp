// "Skip_MX51" (unique ID 177): Skip_MX31's layout for iMX51 targets with
// 4096 + 224-byte pages.  The DPS copy (pages 0..3 of the last four logical
// blocks) is a run of 538-byte chunks (512 data, 12 further bytes, a 14-byte
// BCH code, ImxBch.h); entries past 512 step over 26 bytes; besides 52 and
// 68 it gets 02 00 00 CB at 40 and 01 00 00 00 at 56 and 60, and the codes
// of chunks 0 and 1.  The entry before the first zero block names the BADT
// block, whose page 0 a socket with bad blocks gets with its list:
//
//   0      42 41 44 54 ("BADT", the image's; checked)
//   4      the socket's listed bad blocks n, little-endian
//   8 + 4i the i-th listed bad block, as far as it ends before 524
//   524    the BCH code of bytes 0..523
//
// Only logical D - M - 3 .. D - 5 leave map 1 (D device blocks, M the limit)
// and D - 3 .. D - 1 join it.
#include <cstdio>
#include <cstring>

#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "TopDownSkipScheme.h"
#include "DpsCopy.h"
#include "LittleEndian.h"
#include "MarkTableBuilder.h"
#include "TopDownPlacement.h"
#include "codes/ImxBch.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_MX51";
constexpr std::uint32_t kTopBlocks = 4;
constexpr std::uint32_t kCopyPages = 4;
constexpr std::uint32_t kRegionBytes = 17280;  // four pages of 4320 bytes
constexpr std::uint32_t kRegions = 5;
constexpr std::uint32_t kChunkBytes = 538;
constexpr std::uint32_t kCodedBytes = 524;
constexpr std::uint32_t kSpareStep = 26;
constexpr std::uint32_t kMarkTableEntries = 200;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
const std::uint8_t kBadtSignature[4] = {0x42, 0x41, 0x44, 0x54};

}  // namespace

class BBMgr_Skip_MX51 : public TopDownSkipScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MX51>(params); }

    explicit BBMgr_Skip_MX51(BB_SCHEME_CTOR_PARAMS) : TopDownSkipScheme(BB_SCHEME_CTOR_ARGS, kFile)
    {
        dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_main_bytes), static_cast<int>(m_spare_bytes));
        std::uint32_t offset = 0;
        if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset) && (offset == 0 || offset == 2 || offset == 3)) {
            if (m_page_size != 4096) partition::RaiseInvalidSetting(*this, "BB Marker Offset", __LINE__, kFile);
            m_bb_mark_offset = offset == 0 ? 0 : offset == 2 ? 96 : 183;
        }
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override { return 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgr_Skip_MX51() override;

    std::uint16_t* m_pSpecialBBMark = nullptr;  // kMarkTableEntries codes, host heap
    table_ecc::DpsEntry m_dps_entry[table_ecc::kDpsEntries] = {};
    std::uint8_t* m_workspace_p = nullptr;
    std::uint32_t m_bbt_block = kNone;
    std::uint8_t* m_page_buf[4] = {};

private:
    std::uint8_t* Region(unsigned r) { return m_workspace_p + r * kRegionBytes; }
    void ChunkCode(std::uint8_t* chunk) const { codes::ImxBchCode(m_bch, codes::kImxBch14Byte, chunk, chunk + kCodedBytes); }

    codes::BchEncoder m_bch;
};

void BBMgr_Skip_MX51::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_main_bytes != 4096 || m_spare_bytes != 224) {
        dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
        Raise(40, __LINE__, kFile, nullptr);
    }
    const std::uint32_t d = m_dev_blocks, m = m_blk_bad_max;
    // Word 52 names logical D - M - 4.
    if (d < kTopBlocks || m > d - kTopBlocks) Raise(40, __LINE__, kFile, nullptr);
    partition::AllocateMaps(*this, m_blk_map, kFile);
    for (std::uint32_t i = d - m - 3; i + kTopBlocks < d; ++i) m_flashapi_p->BlockMapSet(1, i, false);
    for (std::uint32_t i = d - 3; i < d; ++i) m_flashapi_p->BlockMapSet(1, i, true);
    m_flashapi_p->BlockMapCommit();

    m_workspace_p = table_ecc::LoadDpsRegion(*this, kRegionBytes, kRegions, m_block_bytes, kFile);
    table_ecc::ReadDpsBlock(*this, Region(0), kSpareStep, m_dps_entry, kFile, "Wrong DPS Signature in data file");
    for (unsigned e = 1; e < table_ecc::kDpsEntries; ++e)
        if (m_dps_entry[e].block == 0 && m_dps_entry[e - 1].block != 0) m_bbt_block = m_dps_entry[e - 1].block;

    if (!m_pSpecialBBMark) {
        MarkTableBuilder::Layout layout{};
        layout.entries = kMarkTableEntries;
        layout.positions[0] = 0;
        layout.positions[1] = 5;
        layout.num_positions = m_mainarea_sz_bytes == 512 ? 2 : 1;
        layout.offset_rule = MarkTableBuilder::OFFSET_WHEN_VALID;
        layout.masks_rule = MarkTableBuilder::MASKS_NOT_READ;
        layout.width_text = "device data width specified neither 16 nor 8!?";
        m_pSpecialBBMark = MarkTableBuilder::Build(m_flashapi_p, m_dev_word_size, layout, kFile);
    }
    HostBuffersTake(m_flashapi_p, m_page_buf, m_page_bytes, 0xFF, "No Enough memory allocated\n", __LINE__, kFile);
    if (!m_bch.Ready() && !codes::BuildImxBch(m_bch, codes::kImxBch14Byte))
        Raise(553, __LINE__, kFile, "No Enough memory allocated\n");
}

void BBMgr_Skip_MX51::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    for (unsigned r = 1; r < kRegions; ++r) std::memcpy(Region(r), Region(0), kRegionBytes);
}

int BBMgr_Skip_MX51::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    table_ecc::BuildSkipTopDownMaps(*this, m_blk_map, m_dev_blocks - m_blk_bad_max, kTopBlocks);
    for (unsigned s = 0; s < 4; ++s) {
        std::uint8_t* copy = Region(s + 1);
        const std::uint8_t word40[4] = {0x02, 0x00, 0x00, 0xCB};
        std::memcpy(copy + 40, word40, 4);
        Store32LE(copy + 56, 1);
        Store32LE(copy + 60, 1);
        table_ecc::PatchDpsCopy(*this, s, copy, kSpareStep, m_dps_entry, m_blk_map[s]);
        ChunkCode(copy);
        ChunkCode(copy + kChunkBytes);
    }
    // With M bad blocks logical D - M - 4 reaches the top blocks.
    return table_ecc::FailTopDownCollisions(*this, m_blk_map, kTopBlocks) ? 1 : 0;
}

void BBMgr_Skip_MX51::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                  std::uint8_t* data[4], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block >= m_dev_blocks - kTopBlocks && block < m_dev_blocks && page < kCopyPages) {
        mode = DATA_MODE_PER_SKT;
        for (unsigned s = 0; s < 4; ++s) data[s] = Region(s + 1) + page * m_page_bytes;
        return;
    }
    if (block != m_bbt_block || page != 0) return;
    mode = DATA_MODE_PER_SKT;
    const std::uint8_t* image = data[0];
    for (unsigned s = 0; s < 4; ++s) {
        std::uint8_t* buf = m_page_buf[s];
        std::memcpy(buf, image, m_page_bytes);
        data[s] = buf;
        const std::uint32_t n = m_blk_bad_listed[s];
        if (n == 0) continue;
        for (unsigned k = 0; k < 4; ++k) {
            if (buf[k] == kBadtSignature[k]) continue;
            char text[60];
            std::snprintf(text, sizeof text, "BBT Signature is not correct in SKT%d",
                          static_cast<int>(SocketNumChange(s + 1)));
            m_flashapi_p->EvtLogPost(text);
            if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << s), 0, 1) ==
                0)
                return;
        }
        Store32LE(buf + 4, n);
        for (std::uint32_t i = 0; i < n && 8 + 4 * i + 4 <= kCodedBytes; ++i)
            Store32LE(buf + 8 + 4 * i, m_blk_bad_list[s][i].block);
        ChunkCode(buf);
    }
}

BBMgr_Skip_MX51::~BBMgr_Skip_MX51()
{
    dbgprintf("BBMgr_Skip_MX51: dtor\n");
    HostBuffersGiveBack(m_flashapi_p, m_page_buf);
    if (m_pSpecialBBMark) m_flashapi_p->Free(m_pSpecialBBMark);
    m_pSpecialBBMark = nullptr;
}

BB_SCHEME_REGISTER(BBMgr_Skip_MX51::Construct, "Skip_MX51", 177);
