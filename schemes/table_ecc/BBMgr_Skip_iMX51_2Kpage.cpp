// "Skip_iMX51_2Kpage" (unique ID 197): bad blocks skipped from block 0, the
// SMP partitions (main-area byte addresses) deciding only what map 1
// selects, and page 0 of the last two logical blocks, placed on each
// socket's two highest good blocks, a flash bad-block table of the socket:
//
//   0..511    two bits per block, 11 good, 00 bad (FlashBbt.h), 0xFF past the device
//   512..519  "Bbt0" 01 FF FF FF (logical D - 1) or "1tbB" 01 FF FF FF (D - 2)
//   520..527  the 8-byte BCH code of bytes 0..519 (ImxBch.h)
//   the rest  0xFF
//
// Logical D - M .. D - 3 (D device blocks, M the limit) have no place.
#include <cstring>

#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "TopDownSkipScheme.h"
#include "TopDownPlacement.h"
#include "codes/FlashBbt.h"
#include "codes/ImxBch.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_iMX51_2Kpage";
const char kNoMemory[] = "No Enough memory allocated\n";
constexpr std::uint32_t kTopBlocks = 2;
constexpr std::uint32_t kPartitions = 16;
constexpr std::uint32_t kTablePageBytes = 2112;
constexpr std::uint32_t kTableBufBytes = 16896;  // two pages per socket
constexpr std::uint32_t kTableBytes = 512;
constexpr std::uint32_t kSignatureAt = 512;
constexpr std::uint32_t kCodeAt = 520;
constexpr std::uint32_t kMaxBlocks = 4 * kTableBytes;
const std::uint8_t kTable0[8] = {'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xFF};
const std::uint8_t kTable1[8] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xFF};

}  // namespace

class BBMgr_Skip_iMX51_2Kpage : public TopDownSkipScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_Skip_iMX51_2Kpage>(params);
    }

    explicit BBMgr_Skip_iMX51_2Kpage(BB_SCHEME_CTOR_PARAMS) : TopDownSkipScheme(BB_SCHEME_CTOR_ARGS, kFile)
    {
        std::uint32_t offset = 0;
        if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &offset)) m_bb_mark_offset = offset;
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_iMX51_2Kpage() override;

    static void ParseBlockNum(std::uint32_t block, std::uint32_t& byte, std::uint32_t& mask)
    {
        static const std::uint8_t kMasks[4] = {0xFC, 0xF3, 0xCF, 0x3F};
        byte = block / 4;
        mask = kMasks[block % 4];
    }

    std::uint8_t* m_pBBTBuf = nullptr;
    std::uint32_t m_dwPartitionStart[kPartitions] = {};
    std::uint32_t m_dwPartitionEnd[kPartitions] = {};
    std::uint32_t m_dwPartitionLength[kPartitions] = {};
    std::uint32_t m_dwPartitionCount = 0;

private:
    std::uint8_t* Mirror(unsigned s) { return m_pBBTBuf + s * 2 * kTablePageBytes; }
    std::uint8_t* Main(unsigned s) { return Mirror(s) + kTablePageBytes; }
    void Code(std::uint8_t* page) const { codes::ImxBchCode(m_bch, codes::kImxBch8Byte, page, page + kCodeAt); }
    void ReadPartitionSettings();

    std::uint32_t m_size[kPartitions] = {};
    std::uint32_t m_bad_blocks[4 * kPartitions] = {};
    codes::BchEncoder m_bch;
};

void BBMgr_Skip_iMX51_2Kpage::ReadPartitionSettings()
{
    SFValueGetPrivate(partition::kSmpPartitionNumberKey, &m_dwPartitionCount, __LINE__, kFile);
    if (m_dwPartitionCount == 0 || m_dwPartitionCount > kPartitions)
        partition::RaiseInvalidSetting(*this, partition::kSmpPartitionNumberKey, __LINE__, kFile);
    partition::Partitions p{m_dwPartitionCount, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength,
                            m_size, m_bad_blocks, kPartitions};
    p.smp_bytes_per_block = m_pages_per_blk * m_main_bytes;
    partition::ReadPartitions(*this, partition::kSmpKeys, p, kFile);
    partition::CheckPartitionSizes(*this, partition::kSmpKeys, p, false, kFile);
    // A later partition starting inside an earlier one's data would deselect some of it.
    partition::CheckQmpOrder(*this, p, kFile, partition::kSmpKeys);
    for (std::uint32_t j = 0; j < m_dwPartitionCount; ++j) {
        // Logical D - M .. D - 3 have no place on the device.
        const std::uint32_t data_end = m_dwPartitionStart[j] + m_dwPartitionLength[j];
        if (m_dwPartitionLength[j] && data_end > m_dev_blocks - m_blk_bad_max &&
            m_dwPartitionStart[j] + kTopBlocks < m_dev_blocks)
            partition::RaiseInvalidSetting(*this, partition::PartitionKey(partition::kSmpKeys, partition::kLengthKey, j + 1),
                                           __LINE__, kFile);
    }
}

void BBMgr_Skip_iMX51_2Kpage::Initialize()
{
    BadBlockMgr::Initialize();
    const std::uint32_t d = m_dev_blocks;
    // The skip region's end and the table's two blocks need room below D.
    if (m_blk_bad_max + kTopBlocks > d) Raise(40, __LINE__, kFile, nullptr);
    ReadPartitionSettings();
    if (m_main_bytes != 2048 || m_spare_bytes != 64 || d > kMaxBlocks) {
        dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
        Raise(40, __LINE__, kFile, nullptr);
    }
    partition::AllocateMaps(*this, m_blk_map, kFile);

    FlashProgAPI* api = m_flashapi_p;
    std::uint32_t tail = 0;
    for (std::uint32_t j = 0; j < m_dwPartitionCount; ++j) {
        const std::uint32_t data_end = m_dwPartitionStart[j] + m_dwPartitionLength[j];
        for (std::uint32_t b = m_dwPartitionStart[j]; b < data_end; ++b) api->BlockMapSet(1, b, true);
        for (std::uint32_t b = data_end; b <= m_dwPartitionEnd[j]; ++b) api->BlockMapSet(1, b, false);
        tail = m_dwPartitionEnd[j] + 1 > data_end ? m_dwPartitionEnd[j] + 1 : data_end;
    }
    for (std::uint32_t b = tail; b < d; ++b) api->BlockMapSet(1, b, b + kTopBlocks >= d);
    api->BlockMapCommit();

    if (!m_bch.Ready() && !codes::BuildImxBch(m_bch, codes::kImxBch8Byte)) Raise(553, __LINE__, kFile, kNoMemory);
    if (!m_pBBTBuf) m_pBBTBuf = HostBufferTake(api, kTableBufBytes, 0xFF, kNoMemory, __LINE__, kFile);
    std::memset(m_pBBTBuf, 0xFF, kTableBufBytes);
    for (unsigned s = 0; s < 4; ++s) {
        std::memcpy(Mirror(s) + kSignatureAt, kTable0, sizeof kTable0);
        std::memcpy(Main(s) + kSignatureAt, kTable1, sizeof kTable1);
        Code(Mirror(s));
        Code(Main(s));
    }
}

int BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    table_ecc::BuildSkipTopDownMaps(*this, m_blk_map, m_dev_blocks - m_blk_bad_max, kTopBlocks);
    for (unsigned s = 0; s < 4; ++s) {
        for (std::uint8_t* page : {Mirror(s), Main(s)}) {
            std::memset(page, 0xFF, kTableBytes);
            for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) flashbbt::MarkBad(page, m_blk_bad_list[s][e].block);
            Code(page);
        }
    }
    // From M - 1 bad blocks a selected skipped block can reach the table's blocks.
    return table_ecc::FailTopDownCollisions(*this, m_blk_map, kTopBlocks) ? 1 : 0;
}

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                          std::uint8_t* data[4], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (page != 0 || block + kTopBlocks < m_dev_blocks || block >= m_dev_blocks) return;
    mode = DATA_MODE_PER_SKT;
    for (unsigned s = 0; s < 4; ++s) data[s] = block == m_dev_blocks - 1 ? Main(s) : Mirror(s);
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage()
{
    dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n");
    HostBufferGiveBack(m_flashapi_p, m_pBBTBuf);
}

BB_SCHEME_REGISTER(BBMgr_Skip_iMX51_2Kpage::Construct, "Skip_iMX51_2Kpage", 197);
