// "Samsung PocketMory Filesystem": the target's file system divides each
// bank of the device into seven areas ("PocketMory 1" .. "PocketMory 7",
// bank-relative blocks: Start, End, Length, Option each) and keeps a virtual
// flash layer (VFL) context per bank.  Per socket the scheme maps logical
// onto physical blocks, writes each bank's context into page 0 of its
// context block and the area-5 status into page 126 of the bank's first
// block, and leaves blank image pages unprogrammed.
//
// Areas of a bank (n = 1..7; area 7 runs to the bank's end):
//   1 system        its first block must be good
//   2 TOC           its first good block is the map entry of logical Start2
//   3               good pairs packed from Start3 on, pairs below Start4 only
//   4, 7            each bad block replaced by the area-6 block of its place in
//                   the context's list
//   5               the context block: Start5 + the first good status slot
//   6 VFS reserve   Start6 .. Start7 - 1, at most 800 blocks
// The blocks between an area's data (Start + Length) and the next area, and
// area 7's past its data, leave map 1; the bank's context block is selected.
// Map entries are physical blocks.
//
// VFL context (2012 bytes, little-endian, bank-relative blocks):
//     0  bank number (32)                       4  Start7 / a + 0 .. 9 (10 x 16)
//    24  55 x 0xFFFF                          134  0 (16)
//   136  0xFFFFFFFF                           140  (A + 3) mod 4 for context slot A (32)
//   144  bad blocks met in areas 4..7 (16)    146, 148  0 (16 each)
//   150  that count, halved (rounded up) when a = 2
//   152  800 x 16: area 6's status (0xFFFF bad, 0 good), then over it from entry 0
//        the bad blocks of areas 4 and 7, ascending
//  1752  256 bytes 0xFF, bit 7 - (m / 8) mod 8 of byte m / 64 cleared per bad block
//        m of areas 4 and 7
//  2008  4 area-5 status slots, one per two blocks: 1 bad, 0 good
// Banks from "PocketMory 1 Option" O1: two when any of bits 24..27 is set,
// times two when any of bits 28..31 is; a = 2 when any of bits 16..19 is.
//
// Special pages carry a BCH code: GF(2^13) / x^13 + x^4 + x^3 + x + 1, t = 4
// with the factor (x + 1), 53 bits most significant first in 7 bytes, of each
// 512-byte sector (MakeSpareData below).
#include <cstdio>
#include <cstring>
#include <new>

#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "LittleEndian.h"
#include "codes/BchEncoder.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_SAM_PocketMory";
constexpr std::uint32_t kAreas = 7;
constexpr std::uint32_t kContextBytes = 2012;
constexpr std::uint32_t kStatusPage = 126;
constexpr std::uint32_t kListEntries = 800;
constexpr std::uint32_t kStatusSlots = 4;
constexpr std::uint32_t kMaxArea5 = 2 * kStatusSlots;
constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kParityBytes = 7;

// Context offsets.
constexpr std::uint32_t kCxtBank = 0, kCxtStarts = 4, kCxtFill = 24, kCxtZero = 134, kCxtAllOnes = 136,
                        kCxtSlot = 140, kCxtCount = 144, kCxtHalfCount = 150, kCxtList = 152, kCxtGroups = 1752,
                        kCxtStatus = 2008;
constexpr std::uint32_t kGroupBytes = 256;

enum Key { kStart, kEnd, kLength, kOption };
const char* const kKeys[kAreas][4] = {
    {"PocketMory 1 Start", "PocketMory 1 End", "PocketMory 1 Length", "PocketMory 1 Option"},
    {"PocketMory 2 Start", "PocketMory 2 End", "PocketMory 2 Length", "PocketMory 2 Option"},
    {"PocketMory 3 Start", "PocketMory 3 End", "PocketMory 3 Length", "PocketMory 3 Option"},
    {"PocketMory 4 Start", "PocketMory 4 End", "PocketMory 4 Length", "PocketMory 4 Option"},
    {"PocketMory 5 Start", "PocketMory 5 End", "PocketMory 5 Length", "PocketMory 5 Option"},
    {"PocketMory 6 Start", "PocketMory 6 End", "PocketMory 6 Length", "PocketMory 6 Option"},
    {"PocketMory 7 Start", "PocketMory 7 End", "PocketMory 7 Length", "PocketMory 7 Option"},
};

const char kTocShort[] = "Not enough blocks in TOC on DUT%d \n";
const char kVfsShort[] = "Not enough blocks in VFS reserved area on DUT%d \n";
const char kArea3Short[] = "Not enough blocks in area 3 on DUT%d \n";
const char kSystemBad[] = "System block is bad, %d bad block in socket %d \n";

// A spare layout by main-area size: where the sectors' 8-byte groups begin,
// how many there are, and where the code of the spare itself goes.
struct SpareLayout {
    std::uint32_t main_bytes, groups_at, sectors, self_at;
};
constexpr SpareLayout kSpareLayouts[] = {{2048, 16, 4, 48}, {4096, 24, 8, 88}};
constexpr std::uint32_t kSelfFrom = 4;  // the spare's own code covers bytes 4 .. self_at - 1

const SpareLayout* LayoutFor(std::uint32_t main_bytes)
{
    for (const SpareLayout& l : kSpareLayouts)
        if (l.main_bytes == main_bytes) return &l;
    return nullptr;
}

}  // namespace

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SAMSUNG_Pocketmory>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        partition::TranslateByMaps(*this, m_pBlockMap, logical, phys, kFile);
    }
    std::uint32_t NumBlocksProgGet() override { return m_image_blocks; }
    std::uint32_t NumBlocksReadGet() override { return m_image_blocks; }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_SAMSUNG_Pocketmory() override;

    // The context of DUT s's bank b.
    void MakeVFLCxtLs(std::uint32_t s, std::uint32_t b);
    // DUT s's map; nonzero when a failure report left no active socket.
    int MapBlocks(std::uint32_t s);
    // The spare of a page whose main area is built: type 0 the status page, 1 the context page.
    void MakeSpareData(const std::uint8_t* main, std::uint8_t* spare, int type);
    // The 7 parity bytes of n data bytes.
    void enc_reg(std::uint32_t n, const std::uint8_t* data, std::uint8_t* out) const { m_bch.Encode(data, n, out); }
    // 0 when the block is in DUT s's bad-block list, 1 otherwise.
    int CheckInitialBad(std::uint32_t block, std::uint32_t s) const { return IsListedBad(s, block) ? 0 : 1; }

private:
    std::uint32_t Start(std::uint32_t n) const { return m_dwPMStart[n - 1]; }
    std::uint32_t End(std::uint32_t n) const { return m_dwPMEnd[n - 1]; }
    std::uint32_t Length(std::uint32_t n) const { return m_dwPMLength[n - 1]; }
    std::uint32_t BankBlocks() const { return m_dev_blocks / m_dwTotBankNum; }
    std::uint32_t Step() const { return (m_dwPMOption[0] & 0x000F0000u) ? 2 : 1; }
    bool Bad(std::uint32_t s, std::uint32_t b, std::uint64_t relative) const
    {
        const std::uint64_t block = relative + m_dwBankPhysBase[b];
        return block < m_dev_blocks && IsListedBad(s, static_cast<std::uint32_t>(block));
    }
    // Listed bad blocks of DUT s from `first` to `last`, both inclusive.
    std::uint32_t CountBad(std::uint32_t s, std::uint64_t first, std::uint64_t last) const;
    void CheckAreas();
    void SelectBlocks();
    void SetMap(std::uint32_t s, std::uint64_t logical, std::uint64_t physical)
    {
        if (logical < m_dev_blocks) m_pBlockMap[s][logical] = static_cast<std::uint32_t>(physical);
    }
    void MapArea3(std::uint32_t s, int& none_left);
    void MapReplaced(std::uint32_t s, std::uint32_t n, bool& vfs_failed, int& none_left);
    void MapContextBlock(std::uint32_t s, std::uint32_t b, int& none_left);
    void Fail(std::uint32_t s, const char* format, int& none_left);
    void FailSystemBlock(std::uint32_t s, std::uint32_t block, int& none_left);
    std::uint8_t* TakePage();

    std::uint32_t m_dwPad[kAreas] = {};
    std::uint32_t* m_pBlockMap[4] = {};            // per socket: logical -> physical, host heap
    std::uint8_t* m_pPageBuf[4] = {};              // per socket: a special page, run-time heap
    std::uint8_t* m_pBlankPage = nullptr;          // a page of 0xFF, run-time heap
    std::uint32_t m_dwPMStart[kAreas] = {}, m_dwPMEnd[kAreas] = {}, m_dwPMLength[kAreas] = {},
                  m_dwPMOption[kAreas] = {};
    std::uint8_t* m_pVFLCxt[4][4] = {};            // [socket][bank]: kContextBytes, host heap
    std::uint32_t m_dwListed[4][4] = {};           // [socket][bank]: bad blocks in the context's list
    std::uint32_t m_dwBankPhysBase[4] = {};
    std::uint32_t m_dwBankLogBase[4] = {};
    std::uint32_t m_dwTotBankNum = 1;
    codes::BchEncoder m_bch;
};

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory()
{
    partition::FreeMaps(*this, m_pBlockMap);
    for (auto& socket : m_pVFLCxt)
        for (std::uint8_t*& context : socket) HostBufferGiveBack(m_flashapi_p, context);
    for (std::uint8_t*& page : m_pPageBuf) {
        delete[] page;
        page = nullptr;
    }
    delete[] m_pBlankPage;
}

std::uint8_t* BBMgr_SAMSUNG_Pocketmory::TakePage()
{
    auto* page = new (std::nothrow) std::uint8_t[m_page_sz_bytes];
    if (!page) Raise(553, __LINE__, kFile, "Allocation of page buffers Failed.");
    std::memset(page, 0xFF, m_page_sz_bytes);
    return page;
}

// Refused before any map call: settings that would index past the device,
// the maps or the context.
void BBMgr_SAMSUNG_Pocketmory::CheckAreas()
{
    for (std::uint32_t n = 1; n <= kAreas; ++n)
        if (End(n) >= m_dev_blocks && (End(n) != 0xFFFFFFFFu || n == kAreas))
            Raise(553, __LINE__, kFile, "Partition End Address exceeds device size.");
    for (std::uint32_t n = 1; n <= kAreas; ++n)
        if (Start(n) > End(n) || (n > 1 && Start(n) < Start(n - 1)))
            partition::RaiseInvalidSetting(*this, kKeys[n - 1][kStart], __LINE__, kFile);
    for (std::uint32_t n = 1; n <= kAreas; ++n) {
        // A Length past the next area would make its pad negative.
        const std::uint64_t data_end = std::uint64_t(Start(n)) + Length(n);
        const std::uint64_t next = n < kAreas ? Start(n + 1) : std::uint64_t(End(n)) + 1;
        if (data_end > next) partition::RaiseInvalidSetting(*this, kKeys[n - 1][kLength], __LINE__, kFile);
    }
    if (Start(6) - Start(5) > kMaxArea5) partition::RaiseInvalidSetting(*this, kKeys[4][kStart], __LINE__, kFile);
    if (Start(7) - Start(6) > kListEntries) partition::RaiseInvalidSetting(*this, kKeys[5][kStart], __LINE__, kFile);
    if (m_dwTotBankNum > 1 && std::uint64_t(End(7)) + 1 > BankBlocks())
        partition::RaiseInvalidSetting(*this, kKeys[6][kEnd], __LINE__, kFile);
    // The context fills a main area; its spare holds the codes.
    const SpareLayout* layout = LayoutFor(m_mainarea_sz_bytes);
    const std::uint32_t spare_needed = layout ? layout->self_at + 2 * (kParityBytes + 1) : 4;
    if (m_mainarea_sz_bytes < kContextBytes || m_spare_sz_bytes < spare_needed)
        Raise(40, __LINE__, kFile, "Page too small for the VFL context.");
}

void BBMgr_SAMSUNG_Pocketmory::SelectBlocks()
{
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t n = kAreas; n >= 1; --n) {
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
            const std::uint32_t base = m_dwBankLogBase[b];
            std::uint32_t pad = 0;
            if (n == 1)
                pad = Start(1);
            else if (n < kAreas)
                pad = Start(n) - (Start(n - 1) + Length(n - 1));
            else
                pad = End(7) - Start(7) - Length(7) + 1;
            m_dwPad[n - 1] = pad;
            dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(b), static_cast<int>(base),
                      static_cast<int>(n - 1), static_cast<int>(pad));
            const std::uint32_t first = n < kAreas ? base + Start(n) - pad : base + Start(7) + Length(7);
            for (std::uint32_t k = 0; k < pad; ++k) api->BlockMapSet(1, first + k, false);
            api->BlockMapSet(1, base + Start(5), true);
        }
        api->BlockMapSet(1, 0, true);
    }
    api->BlockMapCommit();
}

void BBMgr_SAMSUNG_Pocketmory::Initialize()
{
    dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
    BadBlockMgr::Initialize();
    for (std::uint32_t n = 0; n < kAreas; ++n) {
        SFValueGetPrivate(kKeys[n][kStart], &m_dwPMStart[n], __LINE__, kFile);
        SFValueGetPrivate(kKeys[n][kEnd], &m_dwPMEnd[n], __LINE__, kFile);
        SFValueGetPrivate(kKeys[n][kLength], &m_dwPMLength[n], __LINE__, kFile);
        SFValueGetPrivate(kKeys[n][kOption], &m_dwPMOption[n], __LINE__, kFile);
    }
    const std::uint32_t o1 = m_dwPMOption[0];
    m_dwTotBankNum = ((o1 & 0x0F000000u) ? 2 : 1) * ((o1 & 0xF0000000u) ? 2 : 1);
    dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
    CheckAreas();
    for (std::uint32_t b = 0; b < 4; ++b) {
        m_dwBankLogBase[b] = b < m_dwTotBankNum ? b * (End(7) + 1) : 0;
        m_dwBankPhysBase[b] = b < m_dwTotBankNum ? b * BankBlocks() : 0;
    }
    SelectBlocks();

    partition::AllocateMaps(*this, m_pBlockMap, kFile);
    for (std::uint32_t s = 0; s < 4; ++s) {
        if (!m_pPageBuf[s]) m_pPageBuf[s] = TakePage();
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b)
            if (!m_pVFLCxt[s][b])
                m_pVFLCxt[s][b] = HostBufferTake(m_flashapi_p, kContextBytes, 0xFF, "Allocation of VFL context Failed.",
                                                 __LINE__, kFile);
    }
    if (!m_pBlankPage) m_pBlankPage = TakePage();
    codes::BchEncoder::Options extended;
    extended.times_x_plus_1 = true;
    if (!m_bch.Ready() && !m_bch.Build(13, 0x201B, 4, 8 * kSectorBytes, extended))
        Raise(553, __LINE__, kFile, "Allocation of BCH table Failed.");
}

std::uint32_t BBMgr_SAMSUNG_Pocketmory::CountBad(std::uint32_t s, std::uint64_t first, std::uint64_t last) const
{
    std::uint32_t n = 0;
    for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e)
        n += m_blk_bad_list[s][e].block >= first && m_blk_bad_list[s][e].block <= last;
    return n;
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs(std::uint32_t s, std::uint32_t b)
{
    std::uint8_t* cxt = m_pVFLCxt[s][b];
    const std::uint32_t a = Step();
    Store32LE(cxt + kCxtBank, b);
    for (std::uint32_t i = 0; i < 10; ++i) Store16LE(cxt + kCxtStarts + 2 * i, Start(7) / a + i);
    std::memset(cxt + kCxtFill, 0xFF, kCxtZero - kCxtFill);
    Store16LE(cxt + kCxtZero, 0);
    Store32LE(cxt + kCxtAllOnes, 0xFFFFFFFFu);
    Store32LE(cxt + kCxtSlot, 3);
    std::memset(cxt + kCxtList, 0, 2 * kListEntries);
    std::memset(cxt + kCxtGroups, 0xFF, kGroupBytes + kStatusSlots);

    std::uint32_t count = 0, listed = 0;
    for (std::uint32_t m = Start(6); m < Start(7); ++m) {
        const bool bad = Bad(s, b, m);
        count += bad;
        Store16LE(cxt + kCxtList + 2 * (m - Start(6)), bad ? 0xFFFF : 0);
    }
    auto list_bad = [&](std::uint32_t m) {
        if (!Bad(s, b, m)) return;
        ++count;
        if (listed < kListEntries) Store16LE(cxt + kCxtList + 2 * listed++, m);
        if (m / 64 < kGroupBytes) cxt[kCxtGroups + m / 64] &= static_cast<std::uint8_t>(~(0x80u >> ((m / 8) % 8)));
    };
    for (std::uint32_t m = Start(4); m < Start(5); ++m) list_bad(m);
    for (std::uint32_t m = Start(5); m < Start(6); m += a) {
        const bool bad = Bad(s, b, m);
        count += bad;
        cxt[kCxtStatus + (m - Start(5)) / 2] = bad ? 1 : 0;
    }
    for (std::uint32_t m = Start(7); m < BankBlocks(); ++m) list_bad(m);
    m_dwListed[s][b] = listed;
    Store16LE(cxt + kCxtCount, count);
    Store16LE(cxt + kCxtCount + 2, 0);
    Store16LE(cxt + kCxtCount + 4, 0);
    Store16LE(cxt + kCxtHalfCount, a == 1 ? count : (count + 1) / 2);
}

void BBMgr_SAMSUNG_Pocketmory::Fail(std::uint32_t s, const char* format, int& none_left)
{
    char text[96];
    std::snprintf(text, sizeof text, format, static_cast<int>(SocketNumChange(s + 1)));
    if (partition::FailSocket(*this, text, s) == 0) none_left = 1;
}

void BBMgr_SAMSUNG_Pocketmory::FailSystemBlock(std::uint32_t s, std::uint32_t block, int& none_left)
{
    char text[96];
    std::snprintf(text, sizeof text, kSystemBad, static_cast<int>(block), static_cast<int>(SocketNumChange(s + 1)));
    if (partition::FailSocket(*this, text, s) == 0) none_left = 1;
}

// Good pairs packed from Start3 on; a pair reaching area 4 is not taken.
void BBMgr_SAMSUNG_Pocketmory::MapArea3(std::uint32_t s, int& none_left)
{
    std::uint32_t filled = 0;
    for (std::uint64_t m = Start(3); filled < Length(3) && m + 1 < Start(4); m += 2) {
        if (Bad(s, 0, m) || Bad(s, 0, m + 1)) continue;
        for (std::uint32_t k = 0; k < 2 && filled < Length(3); ++k) SetMap(s, Start(3) + filled++, m + k);
    }
    if (filled < Length(3)) Fail(s, kArea3Short, none_left);
}

// Area n (4 or 7) of every bank: a bad block goes to the area-6 block of its
// place in the bank's context list, which must be good.
void BBMgr_SAMSUNG_Pocketmory::MapReplaced(std::uint32_t s, std::uint32_t n, bool& vfs_failed, int& none_left)
{
    const std::uint64_t last = std::uint64_t(Start(n)) + Length(n);
    for (std::uint64_t m = Start(n); m <= last; m += 2)
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b)
            for (std::uint64_t r = m; r <= m + 1; ++r) {
                std::uint64_t p = r + m_dwBankPhysBase[b];
                if (Bad(s, b, r)) {
                    const std::uint8_t* list = m_pVFLCxt[s][b] + kCxtList;
                    for (std::uint32_t i = 0; i < m_dwListed[s][b]; ++i) {
                        if ((list[2 * i] | std::uint64_t(list[2 * i + 1]) << 8) != r) continue;
                        p = std::uint64_t(Start(6)) + m_dwBankPhysBase[b] + i;
                        if ((i >= Start(7) - Start(6) || Bad(s, b, Start(6) + std::uint64_t(i))) && !vfs_failed) {
                            vfs_failed = true;
                            Fail(s, kVfsShort, none_left);
                        }
                        break;
                    }
                }
                SetMap(s, r + m_dwBankLogBase[b], p);
            }
}

void BBMgr_SAMSUNG_Pocketmory::MapContextBlock(std::uint32_t s, std::uint32_t b, int& none_left)
{
    std::uint8_t* cxt = m_pVFLCxt[s][b];
    std::uint32_t slot = 0;
    while (slot < kStatusSlots && cxt[kCxtStatus + slot] != 0) ++slot;
    const std::uint32_t block = m_dwBankPhysBase[b] + Start(5) + (slot < kStatusSlots ? slot : 0);
    if (slot == kStatusSlots || IsListedBad(s, block)) {
        FailSystemBlock(s, block, none_left);
        return;
    }
    Store32LE(cxt + kCxtSlot, (slot + 3) % 4);
    SetMap(s, std::uint64_t(m_dwBankLogBase[b]) + Start(5), block);
}

int BBMgr_SAMSUNG_Pocketmory::MapBlocks(std::uint32_t s)
{
    int none_left = 0;
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) MakeVFLCxtLs(s, b);
    std::uint32_t* map = m_pBlockMap[s];
    for (std::uint32_t l = 0; l < m_dev_blocks; ++l) map[l] = partition::kUnmapped;
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b)
        for (std::uint32_t k = 0; k < BankBlocks(); ++k) SetMap(s, std::uint64_t(m_dwBankLogBase[b]) + k, m_dwBankPhysBase[b] + k);

    const std::int64_t toc_room = std::int64_t(End(2)) - Start(2) - Length(2) + 1;
    if (toc_room < CountBad(s, Start(2), End(2))) Fail(s, kTocShort, none_left);
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        const std::uint64_t base = m_dwBankPhysBase[b];
        const std::uint32_t bad = CountBad(s, base + Start(4), base + End(4)) + CountBad(s, base + Start(7), base + End(7));
        if (std::int64_t(End(6)) - Start(6) < bad) Fail(s, kVfsShort, none_left);
    }
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        std::uint32_t m = Start(2);
        while (m < End(2) && Bad(s, b, m)) ++m;
        SetMap(s, std::uint64_t(m_dwBankLogBase[b]) + Start(2), std::uint64_t(m_dwBankPhysBase[b]) + m);
    }
    MapArea3(s, none_left);
    bool vfs_failed = false;
    MapReplaced(s, 4, vfs_failed, none_left);
    MapReplaced(s, 7, vfs_failed, none_left);
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) MapContextBlock(s, b, none_left);
    return none_left;
}

int BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;
    int none_left = 0;
    for (std::uint32_t s = 0; s < 4; ++s)
        for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b)
            if (IsListedBad(s, m_dwBankPhysBase[b])) FailSystemBlock(s, m_dwBankPhysBase[b], none_left);
    if (none_left) return none_left;
    for (std::uint32_t s = 0; s < 4; ++s)
        if (MapBlocks(s)) none_left = 1;
    return none_left;
}

void BBMgr_SAMSUNG_Pocketmory::MakeSpareData(const std::uint8_t* main, std::uint8_t* spare, int type)
{
    spare[0] = 0xFF;
    spare[1] = 0x00;
    spare[2] = spare[3] = 0xFF;
    const SpareLayout* layout = LayoutFor(m_mainarea_sz_bytes);
    if (!layout) return;
    std::memset(spare + 4, 0xFF, layout->groups_at - 4);
    spare[8] = type == 0 ? 0xFF : 0x00;
    for (std::uint32_t k = 0; k < layout->sectors; ++k) {
        std::uint8_t* group = spare + layout->groups_at + (kParityBytes + 1) * k;
        enc_reg(kSectorBytes, main + kSectorBytes * k, group);
        group[kParityBytes] = 0x00;
    }
    // The spare's own code: its bytes 4 .. self_at - 1 as a sector padded with 0xFF.
    std::uint8_t* self = spare + layout->self_at;
    const std::uint32_t covered = layout->self_at - kSelfFrom;
    enc_reg(covered, spare + kSelfFrom, self);
    m_bch.Continue(m_pBlankPage, kSectorBytes - covered, self);
    self[kParityBytes] = 0x00;
    std::memcpy(self + kParityBytes + 1, self, kParityBytes + 1);
}

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                           std::uint8_t* data[4], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    for (std::uint32_t b = 0; b < m_dwTotBankNum; ++b) {
        const bool status = block == m_dwBankLogBase[b] && page == kStatusPage;
        const bool context = block == m_dwBankLogBase[b] + Start(5) && page == 0;
        if (!status && !context) continue;
        for (std::uint32_t s = 0; s < 4; ++s) {
            std::uint8_t* out = m_pPageBuf[s];
            const std::uint8_t* cxt = m_pVFLCxt[s][b];
            std::memset(out, 0xFF, m_page_sz_bytes);
            if (status) {
                std::memcpy(out, cxt + kCxtStatus, kStatusSlots);
            } else {
                std::memset(out, 0x00, m_mainarea_sz_bytes);
                std::memcpy(out, cxt, kContextBytes);
            }
            MakeSpareData(out, out + m_mainarea_sz_bytes, status ? 0 : 1);
            data[s] = out;
        }
        mode = DATA_MODE_PER_SKT;
    }
    // A blank image page stays erased.
    if (mode == DATA_MODE_COMMON && std::memcmp(data[0], m_pBlankPage, m_page_sz_bytes) == 0)
        for (int s = 0; s < 4; ++s) data[s] = nullptr;
}

BB_SCHEME_REGISTER(BBMgr_SAMSUNG_Pocketmory::Construct, "Samsung PocketMory Filesystem", 111);
