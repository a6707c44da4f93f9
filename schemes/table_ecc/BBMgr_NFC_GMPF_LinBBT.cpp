// "Multi-Partition w NFC an BBT" (unique ID 160): the generic partition
// scheme's settings, checks and program selection (no commit), bad blocks
// skipped upward within each partition per socket, the NFC controller's
// mark positions (spare bytes 0 and 53, or words 0 and 5 on a 16-bit bus)
// and bad blocks filled with zeros.  With two or more used partitions,
// page 0 of every image block from the last one's Start on is the socket's
// flash bad-block table instead of the image's page:
//
//   bytes 0..511    two bits per block, blocks 0..2047 (11 good, 00 bad)
//   bytes 512..518  "Bbt0" 01 FF FF (on a 16-bit bus each pair swapped:
//                   62 42 30 74 FF 01 FF)
//   bytes 519..527  the Reed-Solomon check bytes of bytes 0..518
//   the rest        FF
//
// which on an 8-bit bus with 2048 + 64-byte pages is the flash bad-block
// table page in its sector layout (codes/FlashBbt.h).
#include <cstdio>
#include <cstring>

#include "../partition/QmpPartitionScheme.h"
#include "codes/FlashBbt.h"
#include "codes/SwapBuff.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_NFC_GMPF_LinBBT";
const char kNoMemory[] = "No Enough memory allocated\n";
constexpr std::uint32_t kMarkTableEntries = 128;
constexpr std::uint32_t kTableBlocks = flashbbt::kBlocksPerSector;  // one sector's bitmap
constexpr std::uint16_t kLineWidth = 193;
constexpr std::uint16_t kLineStart = 319;
constexpr std::uint16_t kLineLength = 321;
constexpr std::uint16_t kLineNoPageMemory = 341;
constexpr std::uint16_t kLineNoBlock = 924;

}  // namespace

class BBMgr_NFC_GMPF_LinBBT : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_NFC_GMPF_LinBBT>(params); }

    explicit BBMgr_NFC_GMPF_LinBBT(BB_SCHEME_CTOR_PARAMS)
        : QmpPartitionScheme(BB_SCHEME_CTOR_ARGS)
    {
        m_szFile = kFile;
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            Raise(553, kLineWidth, kFile, "device data width specified niether 16 nor 8!?");
        // Run-time heap (the base's table would go back to the host heap).
        m_pSpecialBBMark = partition::NewNfcMarkTable(m_dev_word_size, kMarkTableEntries);
        if (!m_pSpecialBBMark) Raise(553, __LINE__, kFile, kNoMemory);
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        BlockNumTranslate(logical, phys, 0);
    }
    // phys[i] = the socket's map entry, `start` unused; 0xFFFFFFFF where a
    // block has no place on a socket, so one socket's short partition or an
    // unused image block stops no other socket.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t) override
    {
        partition::TranslateByMaps(*this, m_dwBlockMap, logical, phys, kFile);
    }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int FillBadBlocksWithZeros() override { return 1; }
    int HasSpecialBBmark() override { return 1; }
    ~BBMgr_NFC_GMPF_LinBBT() override;

    std::uint32_t m_dwBBTBlock = 0;  // first image block whose page 0 is the table page
    std::uint8_t* m_pBBTPage[4] = {};  // per socket, m_page_sz_bytes, host heap

private:
    void BuildTablePage(unsigned socket);
};

void BBMgr_NFC_GMPF_LinBBT::Initialize()
{
    BadBlockMgr::Initialize();
    ReadPartitionSettings(kFile);
    m_szShortFmt = partition::kShortOnDut;
    unsigned used = 0;
    m_dwBBTBlock = m_dev_blocks;
    for (unsigned n = 0; n < kPartitions; ++n) {
        if (!m_view.Used(n)) continue;
        // The shared reader passes an End of 0xFFFFFFFF; a used partition needs one on the device.
        if (m_dwPartitionEnd[n] >= m_dev_blocks)
            Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
        if (m_dwPartitionStart[n] > m_dwPartitionEnd[n])
            Raise(553, kLineStart, kFile, "Partition Start Address is invalid value.");
        if (m_dwPartitionLength[n] > m_dwPartitionSize[n])
            Raise(553, kLineLength, kFile, "Partition Length is invalid value.");
        // The table lives in the last used partition, and only when there are two or more.
        if (++used >= 2) m_dwBBTBlock = m_dwPartitionStart[n];
    }
    partition::SelectPartitionDataOnly(*this, m_view, kFile);
    if (m_dev_blocks > kTableBlocks || m_page_sz_bytes < flashbbt::kSectorBytes)
        Raise(553, __LINE__, kFile, "Bad block manager does not support creating tables larger than 1 page.");

    partition::AllocateMaps(*this, m_dwBlockMap, kFile, kNoMemory);
    for (std::uint8_t*& page : m_pBBTPage) {
        if (page) continue;
        page = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_page_sz_bytes));
        if (!page) Raise(553, kLineNoPageMemory, kFile, kNoMemory);
    }
}

int BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()
{
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify()\n");
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    dbgprintf("\nBBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify(); Build BBT\n");
    bool none_left = false;
    for (unsigned i = 0; i < 4; ++i) {
        if (m_blk_bad_listed[i] > m_blk_bad_max) {
            char msg[100];
            std::snprintf(msg, sizeof msg, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(m_blk_bad_listed[i]), static_cast<int>(SocketNumChange(i + 1)),
                          static_cast<int>(m_blk_bad_max));
            if (partition::FailSocket(*this, msg, i) == 0) none_left = true;
            continue;
        }
        BuildTablePage(i);
    }
    dbgprintf("\nCall:  BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    dbgprintf("BBMgr_NFC_GMPF_LinBBT::MapBlocks()\n");
    if (partition::MapBlocks(*this, m_view, m_dwBlockMap, m_szShortFmt, kFile)) none_left = true;
    return none_left ? 1 : 0;
}

void BBMgr_NFC_GMPF_LinBBT::BuildTablePage(unsigned socket)
{
    std::uint8_t* page = m_pBBTPage[socket];
    flashbbt::SectorPageInit(flashbbt::kMainTable, page, m_page_sz_bytes);
    // A 16-bit bus reads the signature bytes in pairs; the bitmap stays as it is.
    if (m_dev_word_size == 2) SwapBuff(page + flashbbt::kSectorDataBytes, flashbbt::kSectorSpareBytes);
    for (std::uint32_t e = 0; e < m_blk_bad_listed[socket]; ++e)
        flashbbt::SectorMarkBad(page, m_page_sz_bytes, m_blk_bad_list[socket][e].block);
    flashbbt::SectorChecksInsert(page, 1);
    dbgprintf("\n ECC for Socket# %d: ", static_cast<int>(4 - socket));
    for (unsigned k = 519; k < flashbbt::kSectorBytes; ++k) dbgprintf("%02X ", page[k]);
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                        std::uint8_t* data[4], ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, kLineNoBlock, kFile, nullptr);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block < m_dwBBTBlock || page != 0) return;
    dbgprintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(block), static_cast<int>(page));
    mode = DATA_MODE_PER_SKT;
    for (unsigned i = 0; i < 4; ++i) data[i] = m_pBBTPage[i];
}

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT()
{
    dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n");
    for (std::uint8_t*& page : m_pBBTPage) {
        if (page) m_flashapi_p->Free(page);
        page = nullptr;
    }
    // From the run-time heap: the base must not hand it to the host.
    delete[] m_pSpecialBBMark;
    m_pSpecialBBMark = nullptr;
}

BB_SCHEME_REGISTER(BBMgr_NFC_GMPF_LinBBT::Construct, "Multi-Partition w NFC an BBT", 160);
