// "Skip with DPS": bad blocks are skipped from block 0 for every image block
// but the last four, which go to the four highest good blocks of each
// device.  Page 0 of each of those four blocks holds a DPS record whose
// block numbers are rewritten per socket for that socket's bad blocks, and
// whose four 528-byte sectors (512 data bytes, 16 spare bytes) carry a
// 24-bit Hamming code over their data as little-endian 16-bit words.
//
// DPS record fields (page bytes, all little-endian 32-bit):
//   52            block number            forward-translated
//   68            bad-block count         the socket's listed bad blocks
//   104 + 48 j    entry j, j = 0..8       see PatchRecord
//   120 + 48 j    entry j, j = 9..15      (sector 0's spare bytes lie between)
//   528 s + 518   sector s code, 3 bytes  bits 0..7, 8..15, 16..23
#include <cstring>

#include "LittleEndian.h"
#include "SchemeHeap.h"
#include "SkipRules.h"
#include "codes/Hamming256Word.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_DPS";

constexpr std::uint32_t kDpsBlocks = 4;
constexpr std::uint32_t kSectorBytes = 528;
constexpr std::uint32_t kSectors = 4;
constexpr std::uint32_t kBlockNumberAt = 52;
constexpr std::uint32_t kBadCountAt = 68;
constexpr std::uint32_t kEntries = 16;
constexpr std::uint32_t kSectorCodeAt = 518;
constexpr std::uint32_t kMarkTableEntries = 56;

std::uint32_t EntryOffset(std::uint32_t j) { return j < 9 ? 104 + 48 * j : 120 + 48 * j; }

}  // namespace

class BBMgr_Skip_DPS : public BBMgr_SkipRules {
public:
    explicit BBMgr_Skip_DPS(BB_SCHEME_CTOR_PARAMS) : BBMgr_SkipRules(BB_SCHEME_CTOR_ARGS, kFile) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_DPS>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override { BlockNumTranslate(logical, phys, 0); }
    std::uint32_t NumBlocksProgGet() override { return SkipBlockCount(); }
    // The four DPS blocks are not read back.
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet() - kDpsBlocks; }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int HasSpecialBBmark() override { return 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgr_Skip_DPS() override;

    virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start);

    // The 24-bit code of a sector's 256 words, in bits 0..23.
    static std::uint32_t make_ecc_256word(const std::uint16_t words[256]) { return ::make_ecc_256word(words); }

private:
    bool IsDpsBlock(std::uint32_t logical) { return !(logical < NumBlocksProgGet() - kDpsBlocks); }
    void PatchRecord(std::uint8_t* page, std::uint32_t dut);

    std::uint8_t* m_pDPSPage[4] = {};       // per DUT: the patched copy of a DPS page
    std::uint16_t* m_pSpecialBBMark = nullptr;  // kMarkTableEntries codes, host heap
};

void BBMgr_Skip_DPS::Initialize()
{
    BadBlockMgr::Initialize();
    // The record's fixed offsets need four whole sectors in a page.
    if (m_page_sz_bytes < kSectors * kSectorBytes) Raise(40, __LINE__, kFile, nullptr);
    if (!m_pSpecialBBMark) {
        std::uint8_t* table = HostBufferTake(m_flashapi_p, 2 * kMarkTableEntries, 0, "Allocation of DPS Failed.",
                                             __LINE__, kFile);
        m_pSpecialBBMark = reinterpret_cast<std::uint16_t*>(table);
        if (m_dev_word_size != 1) Raise(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
        // Spare bytes 0 and 53 both carry the mark.
        m_pSpecialBBMark[0] = BBMARK_CODE_LOW_AND;
        m_pSpecialBBMark[53] = BBMARK_CODE_LOW_AND;
        m_pSpecialBBMark[54] = BBMARK_CODE_END;
    }
    HostBuffersTake(m_flashapi_p, m_pDPSPage, m_dev_word_size * (m_page_size + m_spare_size), 0xFF,
                    "Allocation of DPS Failed.", __LINE__, kFile);
}

BBMgr_Skip_DPS::~BBMgr_Skip_DPS()
{
    dbgprintf("BBMgr_Skip_DPS: dtor\n");
    HostBuffersGiveBack(m_flashapi_p, m_pDPSPage);
    auto* table = reinterpret_cast<std::uint8_t*>(m_pSpecialBBMark);
    HostBufferGiveBack(m_flashapi_p, table);
    m_pSpecialBBMark = nullptr;
}

void BBMgr_Skip_DPS::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start)
{
    if (!IsDpsBlock(logical)) {
        SkipTranslateEverySocket(logical, phys, start);
        return;
    }
    const std::uint32_t n = NumBlocksProgGet();
    for (std::uint32_t i = 0; i < 4; ++i) {
        // Counted down from the device's top past the socket's highest bad
        // blocks: the four DPS blocks take the four highest good blocks.
        phys[i] = m_dev_blocks - (n - logical);
        for (std::uint32_t e = m_blk_bad_listed[i]; e-- > 0;) {
            if (m_blk_bad_list[i][e].block < phys[i]) break;
            --phys[i];
        }
    }
}

void BBMgr_Skip_DPS::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                 ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (!IsDpsBlock(block) || page != 0) return;

    mode = DATA_MODE_PER_SKT;
    const std::uint8_t* image = data[0];
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::memcpy(m_pDPSPage[i], image, m_dev_word_size * (m_page_size + m_spare_size));
        PatchRecord(m_pDPSPage[i], i);
        data[i] = m_pDPSPage[i];
    }
}

void BBMgr_Skip_DPS::PatchRecord(std::uint8_t* page, std::uint32_t dut)
{
    const BadBlkTable* list = m_blk_bad_list[dut];
    const std::uint32_t count = m_blk_bad_listed[dut];

    std::uint32_t v = Load32LE(page + kBlockNumberAt);
    for (std::uint32_t k = 0; k < count && list[k].block <= v; ++k) ++v;
    Store32LE(page + kBlockNumberAt, v);
    Store32LE(page + kBadCountAt, count);

    // Entries rise from entry 0 up to the first one that does not; only that
    // rising run is forward-translated (entry 14 never is).  Entry 15 counts
    // down from the top like the DPS blocks themselves.
    std::uint32_t e[kEntries];
    for (std::uint32_t j = 0; j < kEntries; ++j) e[j] = Load32LE(page + EntryOffset(j));
    std::uint32_t run = 14;
    for (std::uint32_t j = 1; j < 15; ++j)
        if (e[j] <= e[j - 1]) {
            run = j;
            break;
        }
    for (std::uint32_t k = 0; k < count; ++k)
        for (std::uint32_t j = 0; j < run; ++j)
            if (list[k].block <= e[j]) ++e[j];
    for (std::uint32_t k = count; k-- > 0;)
        if (list[k].block >= e[15]) --e[15];
    for (std::uint32_t j = 0; j < run; ++j) Store32LE(page + EntryOffset(j), e[j]);
    Store32LE(page + EntryOffset(15), e[15]);

    for (std::uint32_t s = 0; s < kSectors; ++s) {
        std::uint8_t* sector = page + kSectorBytes * s;
        std::uint16_t words[256];
        for (std::uint32_t m = 0; m < 256; ++m)
            words[m] = static_cast<std::uint16_t>(sector[2 * m] | (sector[2 * m + 1] << 8));
        const std::uint32_t code = make_ecc_256word(words);
        for (int k = 0; k < 3; ++k) sector[kSectorCodeAt + k] = static_cast<std::uint8_t>(code >> (8 * k));
    }
}

BB_SCHEME_REGISTER(BBMgr_Skip_DPS::Construct, "Skip with DPS", 84);
