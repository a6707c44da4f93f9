// "Motorola NAND": image blocks stay at their numbers; each bad block below
// the replacement area is replaced one for one from the area's bottom
// (D - M - 5 up), and five table blocks on each socket's five highest good
// blocks hold the socket's bad-block table (NFI, BBT0, BBT1) and block map
// (BBM0, BBM1).  D = m_dev_blocks, M = m_blk_bad_max, U = image blocks - M,
// T = U - 5 (the table blocks are logical T .. U - 1), W = main bytes.
//
//   bad-block table  ceil(D / 4W) pages: 2 bits a block, 11 good, 00 bad;
//                    8-bit bus: byte (b / 4) mod W, bits 2 (b mod 4); 16-bit
//                    bus: the bus word at ((b / 4) mod W) & ~1, bits 2 (b mod 8)
//   block map        16-bit entry of block b at byte 2b mod W of page
//                    b / (W / 2): 0xFFFF none, else replacement - (D - M - 5);
//                    little-endian on an 8-bit bus, one bus word on a 16-bit bus
//   every table page ECC_Hamming_3BYTE of each 512-byte sector at spare
//                    40 + 3i (16-bit bus: sectors in pairs, in the view with
//                    each word's bytes exchanged)
//   page 0           also spare byte 1 = 0x00 and the block's marker in the
//                    last four spare bytes
// Other pages of the table blocks are erased (0xFF).
#include <cstring>
#include <new>

#include "BadBlockMgr.h"
#include "../partition/PartitionMaps.h"
#include "ReserveBlocks.h"
#include "codes/Hamming3Byte.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Motorola_NAND";
constexpr std::uint32_t kTableBlocks = 5;
constexpr std::uint32_t kMarkEntries = 64;

}  // namespace

class BBMgr_Motorola_NAND : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Motorola_NAND>(params); }

    explicit BBMgr_Motorola_NAND(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_usMarkerLen(4), m_dwReplaceBase(m_dev_blocks - m_blk_bad_max - 1)
    {
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override { return 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgr_Motorola_NAND() override;

    // Builds the four sockets' tables and replacements.
    virtual void MapTableGenerate();
    // The (n + 1)-th good block of the replacement area on `socket`, from its
    // bottom; 0xFFFFFFFF when the area has no such block.
    virtual std::uint32_t FindReplacement(std::uint32_t block, std::uint16_t n, int socket);
    // Marks `block` bad in the table (553 "Bad BBT table" beyond its pages).
    virtual void UPDATE_BBT(std::uint32_t block, std::uint8_t* bbt);
    // Stores `block`'s map entry for `replacement`.
    virtual void UPDATE_BBM(std::uint32_t block, std::uint8_t* bbm, std::uint32_t replacement);
    // Spare byte 1 = 0x00 and the marker of table block `logical` at the end of the spare.
    virtual void InsertTableMarker(std::uint32_t logical, std::uint8_t* page);

    static const char NFI_MARKER[4];
    static const char BBT0_MARKER[4];
    static const char BBT1_MARKER[4];
    static const char BBM0_MARKER[4];
    static const char BBM1_MARKER[4];

    std::uint8_t* m_pBlankPage = nullptr;  // module heap
    std::uint32_t m_dwBBTPages = 0;
    std::uint16_t m_usMarkerLen;
    std::uint32_t m_dwReplaceBase;
    std::uint8_t* m_pBBT[4] = {};  // module heap, m_dwBBTPages pages each
    std::uint8_t* m_pBBM[4] = {};  // module heap, BbmPages() pages each
    std::uint16_t* m_pSpecialBBMark = nullptr;  // host heap, 64 entries

private:
    std::uint32_t MainBytes() const { return m_page_size * m_dev_word_size; }
    std::uint32_t Sectors() const { return MainBytes() / 512; }
    // Pages of a block map: 2D / W, one more on pages above 512 words, and
    // never fewer than hold all D entries.
    std::uint32_t BbmPages() const
    {
        const std::uint32_t w = MainBytes();
        std::uint32_t pages = 2 * m_dev_blocks / w;
        if (m_page_size > 512 && pages < 1024) ++pages;
        const std::uint32_t needed = (2 * m_dev_blocks + w - 1) / w;
        return pages < needed ? needed : pages;
    }
    std::uint32_t LastTableBlock() const { return m_image_blocks - m_blk_bad_max; }  // U
    std::uint32_t FirstTableBlock() const { return LastTableBlock() - kTableBlocks; }  // T
    std::uint32_t AreaBottom() const { return m_dev_blocks - m_blk_bad_max - 5; }
    void CodesWrite(std::uint8_t* page);
};

const char BBMgr_Motorola_NAND::NFI_MARKER[4] = {'f', 'N', '0', 'i'};
const char BBMgr_Motorola_NAND::BBT0_MARKER[4] = {'b', 'B', '0', 't'};
const char BBMgr_Motorola_NAND::BBT1_MARKER[4] = {'t', '1', 'B', 'b'};
const char BBMgr_Motorola_NAND::BBM0_MARKER[4] = {'b', 'B', '0', 'm'};
const char BBMgr_Motorola_NAND::BBM1_MARKER[4] = {'m', '1', 'B', 'b'};

void BBMgr_Motorola_NAND::Initialize()
{
    BadBlockMgr::Initialize();
    // The codes must end before the marker in the last four spare bytes; on
    // a 16-bit bus the sectors go in pairs.
    if (std::uint64_t(40) + 3 * Sectors() + m_usMarkerLen > m_spare_sz_bytes ||
        (m_dev_word_size == 2 && Sectors() % 2))
        Raise(553, __LINE__, kFile, "Page size not supported by this BBM");

    const std::uint32_t w = MainBytes();
    m_dwBBTPages = (m_dev_blocks + 4 * w - 1) / (4 * w);

    if (!m_pBlankPage) {
        m_pBlankPage = new (std::nothrow) std::uint8_t[m_page_sz_bytes];
        if (!m_pBlankPage) Raise(553, __LINE__, kFile, "Unable to allocate Blank Page memory");
        std::memset(m_pBlankPage, 0xFF, m_page_sz_bytes);
    }
    for (int s = 0; s < 4; ++s) {
        if (!m_pBBM[s]) {
            m_pBBM[s] = new (std::nothrow) std::uint8_t[BbmPages() * m_page_sz_bytes];
            if (!m_pBBM[s]) Raise(553, __LINE__, kFile, "Unable to allocate BBM table memory");
        }
        if (!m_pBBT[s]) {
            m_pBBT[s] = new (std::nothrow) std::uint8_t[m_dwBBTPages * m_page_sz_bytes];
            if (!m_pBBT[s]) Raise(553, __LINE__, kFile, "Unable to allocate BBT table memory");
        }
    }
    if (m_image_blocks > m_dev_blocks) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    // The five table blocks end M blocks below the image's end.
    if (m_image_blocks < m_blk_bad_max + kTableBlocks)
        partition::RaiseInvalidSetting(*this, "BB: max allowed", __LINE__, kFile);
    if (!m_pSpecialBBMark) m_pSpecialBBMark = partition::BuildMarkTable(*this, kMarkEntries, kFile);
}

BBMgr_Motorola_NAND::~BBMgr_Motorola_NAND()
{
    delete[] m_pBlankPage;
    for (int s = 0; s < 4; ++s) {
        delete[] m_pBBT[s];
        delete[] m_pBBM[s];
    }
    if (m_pSpecialBBMark) m_flashapi_p->Free(m_pSpecialBBMark);
    m_pSpecialBBMark = nullptr;
}

std::uint32_t BBMgr_Motorola_NAND::NumBlocksProgGet() { return BlocksBelowReserve(*this, m_blk_bad_max); }

int BBMgr_Motorola_NAND::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) {
        m_flashapi_p->BlockMapCommit();
        return base;
    }
    for (std::uint32_t l = FirstTableBlock(); l < LastTableBlock(); ++l) m_flashapi_p->BlockMapSet(1, l, true);
    for (std::uint32_t b = m_dev_blocks - m_blk_bad_max; b < m_dev_blocks; ++b) {
        m_flashapi_p->BlockMapSet(0, b, true);
        m_flashapi_p->BlockMapSet(1, b, false);
    }
    MapTableGenerate();
    m_flashapi_p->BlockMapCommit();
    return 0;
}

void BBMgr_Motorola_NAND::MapTableGenerate()
{
    if (m_dev_blocks > 8192) Raise(553, __LINE__, kFile, "BBM table is larger than one block");
    for (int s = 0; s < 4; ++s) {
        std::memset(m_pBBM[s], 0xFF, BbmPages() * m_page_sz_bytes);
        std::memset(m_pBBT[s], 0xFF, m_dwBBTPages * m_page_sz_bytes);
        for (std::uint32_t n = 0; n < m_blk_bad_listed[s]; ++n) {
            BadBlkTable& entry = m_blk_bad_list[s][n];
            UPDATE_BBT(entry.block, m_pBBT[s]);
            if (std::int64_t(entry.block) > std::int64_t(m_dev_blocks) - m_blk_bad_max - 6) continue;
            entry.replacement = FindReplacement(entry.block, static_cast<std::uint16_t>(n), s);
            if (entry.replacement != 0xFFFFFFFFu) UPDATE_BBM(entry.block, m_pBBM[s], entry.replacement);
        }
    }
}

std::uint32_t BBMgr_Motorola_NAND::FindReplacement(std::uint32_t, std::uint16_t n, int socket)
{
    std::uint32_t good = 0;
    for (std::uint32_t c = AreaBottom(); c < m_dev_blocks; ++c) {
        if (IsListedBad(static_cast<std::uint32_t>(socket), c)) continue;
        if (++good == static_cast<std::uint32_t>(n) + 1) return c;
    }
    return 0xFFFFFFFFu;
}

void BBMgr_Motorola_NAND::UPDATE_BBT(std::uint32_t block, std::uint8_t* bbt)
{
    const std::uint32_t w = MainBytes();
    const std::uint32_t page = block / (4 * w);
    if (page >= m_dwBBTPages) Raise(553, __LINE__, kFile, "Bad BBT table");
    std::uint8_t* main = bbt + page * m_page_sz_bytes;
    if (m_dev_word_size == 2) {
        std::uint8_t* at = main + (((block / 4) % w) & ~1u);
        std::uint16_t word;
        std::memcpy(&word, at, 2);
        word = static_cast<std::uint16_t>(word & ~(3u << (2 * (block % 8))));
        std::memcpy(at, &word, 2);
    } else {
        std::uint8_t& at = main[(block / 4) % w];
        at = static_cast<std::uint8_t>(at & ~(3u << (2 * (block % 4))));
    }
}

void BBMgr_Motorola_NAND::UPDATE_BBM(std::uint32_t block, std::uint8_t* bbm, std::uint32_t replacement)
{
    const std::uint32_t w = MainBytes();
    const std::uint16_t entry = static_cast<std::uint16_t>(replacement - AreaBottom());
    std::uint8_t* at = bbm + (block / (w / 2)) * m_page_sz_bytes + (2 * block) % w;
    if (m_dev_word_size == 2) {
        std::memcpy(at, &entry, 2);  // one bus word, as the engine sends it
    } else {
        at[0] = static_cast<std::uint8_t>(entry);
        at[1] = static_cast<std::uint8_t>(entry >> 8);
    }
}

void BBMgr_Motorola_NAND::InsertTableMarker(std::uint32_t logical, std::uint8_t* page)
{
    static const char* const kMarkers[kTableBlocks] = {NFI_MARKER, BBT0_MARKER, BBT1_MARKER, BBM0_MARKER,
                                                       BBM1_MARKER};
    page[m_mainarea_sz_bytes + 1] = 0x00;
    std::memcpy(page + m_page_sz_bytes - m_usMarkerLen, kMarkers[logical - FirstTableBlock()], m_usMarkerLen);
}

void BBMgr_Motorola_NAND::CodesWrite(std::uint8_t* page)
{
    std::uint8_t* spare = page + m_mainarea_sz_bytes;
    for (std::uint32_t i = 0; i < Sectors(); ++i) {
        std::uint8_t code[3];
        if (m_dev_word_size == 1) {
            ECC_Hamming_3BYTE(page + 512 * i, code, 1);
            std::memcpy(spare + 40 + 3 * i, code, 3);
            continue;
        }
        // Sectors i, i + 1: code(i) then code(i + 1) with each word's bytes exchanged.
        std::uint8_t next[3];
        ECC_Hamming_3BYTE(page + 512 * i, code, 2);
        ECC_Hamming_3BYTE(page + 512 * (i + 1), next, 2);
        const std::uint8_t six[6] = {code[1], code[0], next[0], code[2], next[2], next[1]};
        std::memcpy(spare + 40 + 3 * i, six, 6);
        ++i;
    }
}

void BBMgr_Motorola_NAND::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    const std::uint32_t first = FirstTableBlock(), last = LastTableBlock();
    for (std::uint32_t s = 0; s < 4; ++s) {
        phys[s] = 0xFFFFFFFFu;
        if (logical < first) {
            phys[s] = logical;
            for (std::uint32_t n = 0; n < m_blk_bad_listed[s]; ++n)
                if (m_blk_bad_list[s][n].block == logical) phys[s] = m_blk_bad_list[s][n].replacement;
        } else if (logical < last) {
            // The (j + 1)-th good block down from the top.
            std::uint32_t j = logical - first;
            for (std::uint32_t b = m_dev_blocks; b-- > 0;) {
                if (IsListedBad(s, b)) continue;
                if (j-- == 0) {
                    phys[s] = b;
                    break;
                }
            }
        }
        // Logical blocks from U on have no place.
    }
}

void BBMgr_Motorola_NAND::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& window)
{
    const std::uint32_t first = FirstTableBlock(), last = LastTableBlock();
    if (block < first || block >= last) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SKT;
    const bool map_block = block >= last - 2;
    const std::uint32_t pages = map_block ? BbmPages() : m_dwBBTPages;
    for (std::uint32_t s = 0; s < 4; ++s) {
        if (page >= pages) {
            data[s] = m_pBlankPage;
            continue;
        }
        std::uint8_t* p = (map_block ? m_pBBM[s] : m_pBBT[s]) + page * m_page_sz_bytes;
        CodesWrite(p);
        if (page == 0) InsertTableMarker(block, p);
        data[s] = p;
    }
}

BB_SCHEME_REGISTER(BBMgr_Motorola_NAND::Construct, "Motorola NAND", 174);
