// "Skip HCC EFFS": "Skip Bad Blocks", with the last page of logical block 0
// replaced on every socket by a table page listing that socket's bad blocks.
//
// Table page (2048-byte main area; multi-byte values little-endian):
//   0..3        magic 42 23 1A BB
//   4..7        check word over bytes 8..2047 (Crc32LsbFirst, 0x84088000, 1)
//   8..9        c = the socket's listed bad blocks
//   10 + 2k     entry k: block number, low 16 bits, in list order
//   ..2051      0xFF
//   2052..2055  position code of bytes 0..2047, taken after the check word
//   2056..2059  magic 53 74 98 78
//   2060..      0xFF
#include <cstdio>
#include <cstring>

#include "BBMgr_Skip.h"
#include "LittleEndian.h"
#include "SchemeHeap.h"
#include "codes/Crc32Lsb.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_HCC_EFFS";

constexpr std::uint32_t kMainBytes = 2048;
constexpr std::uint32_t kEntriesAt = 10;
constexpr std::uint32_t kPositionCodeAt = 2052;
constexpr std::uint32_t kTailMagicAt = 2056;
constexpr std::uint32_t kPageBytesNeeded = 2060;
constexpr std::uint8_t kHeadMagic[4] = {0x42, 0x23, 0x1A, 0xBB};
constexpr std::uint8_t kTailMagic[4] = {0x53, 0x74, 0x98, 0x78};

}  // namespace

class BBMgr_Skip_HCC_EFFS : public BBMgr_Skip {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_HCC_EFFS>(params); }

    explicit BBMgr_Skip_HCC_EFFS(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_dwTablePageBytes(m_dev_word_size * (m_page_size + m_spare_size))
    {
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_Skip_HCC_EFFS() override;

    // The position code of data[0..length), little-endian in out[0..3].
    void CalculateECC_SpareArea(std::uint8_t* out, const std::uint8_t* data, std::uint32_t length)
    {
        Store32LE(out, PositionCode32(data, length));
    }

private:
    void BuildTablePage(std::uint8_t* page, std::uint32_t dut);

    std::uint32_t m_dwTablePageBytes;  // one table page: main and spare bytes
    std::uint8_t* m_pTablePage[4] = {};  // per DUT, host heap
};

void BBMgr_Skip_HCC_EFFS::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_mainarea_sz_bytes != kMainBytes || m_dwTablePageBytes < kPageBytesNeeded) Raise(40, __LINE__, kFile, nullptr);
    // Every listed entry must end inside the main area.
    if (kEntriesAt + 2 * static_cast<std::uint64_t>(m_blk_bad_max) > kMainBytes)
        Raise(553, __LINE__, kFile, "'BB: max allowed' has bad value");
    HostBuffersTake(m_flashapi_p, m_pTablePage, m_dwTablePageBytes, 0xFF, "Allocation of table page Failed.",
                    __LINE__, kFile);
}

BBMgr_Skip_HCC_EFFS::~BBMgr_Skip_HCC_EFFS()
{
    dbgprintf("BBMgr_Skip_HCC_EFFS: dtor\n");
    HostBuffersGiveBack(m_flashapi_p, m_pTablePage);
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& window)
{
    if (block == 0 && page == m_pages_per_blk - 1) {
        mode = DATA_MODE_PER_SKT;
        for (int i = 0; i < 4; ++i) data[i] = m_pTablePage[i];
        return;
    }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}

int BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify()
{
    const int answer = BadBlockMgr::BadBlocksReadNotify();
    for (std::uint32_t i = 0; i < 4; ++i) BuildTablePage(m_pTablePage[i], i);
    return answer;
}

void BBMgr_Skip_HCC_EFFS::BuildTablePage(std::uint8_t* page, std::uint32_t dut)
{
    std::memset(page, 0xFF, m_dwTablePageBytes);
    std::memcpy(page, kHeadMagic, sizeof kHeadMagic);
    std::memcpy(page + kTailMagicAt, kTailMagic, sizeof kTailMagic);

    const std::uint32_t count = m_blk_bad_listed[dut];
    page[8] = static_cast<std::uint8_t>(count);
    page[9] = static_cast<std::uint8_t>(count >> 8);
    for (std::uint32_t k = 0; k < count; ++k) {
        const std::uint32_t block = m_blk_bad_list[dut][k].block;
        page[kEntriesAt + 2 * k] = static_cast<std::uint8_t>(block);
        page[kEntriesAt + 2 * k + 1] = static_cast<std::uint8_t>(block >> 8);
    }

    Store32LE(page + 4, Crc32LsbFirst(page + 8, kMainBytes - 8, 0x84088000u, 1));
    CalculateECC_SpareArea(page + kPositionCodeAt, page, kMainBytes);
}

BB_SCHEME_REGISTER(BBMgr_Skip_HCC_EFFS::Construct, "Skip HCC EFFS", 166);
