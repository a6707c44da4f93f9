// "Samsung PocketMory Filesystem": the banks and the host map, the VFL
// context byte for byte, the block map of each area, the sockets it fails,
// the special pages' BCH code against a reference built from the field, the
// other page forms, its refusals at Initialize, and the job end to end on
// four sockets and on the streamed path.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "data_job.h"
#include "reference_codes.h"
#include "replacement_settings.h"
#include "scheme_on_host.h"
#include "streamed_job.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;
using Bytes = std::vector<std::uint8_t>;

using replacement_test::kPocketMory;

using Areas = replacement_test::PocketMoryAreas;
using replacement_test::SetPocketMory;

// Index i of this array holds area i + 1, so a[2] is area 3 and a[6] is area 7. Tests change a
// copy, so each starts from the same one-bank layout.
const Areas kAreas = replacement_test::OneBankPocketMory();

// The same areas in banks of 256 blocks (area 7 200-249).
Areas SmallBankAreas(std::uint32_t option1)
{
    Areas a = kAreas;
    // Start 200, End 255 and length 50. End + 1 = 256 is the logical distance between banks, which
    // the bank test relies on.
    a[6] = {200, 255, 50, 0};
    a[0].option = option1;
    return a;
}

// Stores the low byte first and drops all bits above 15. The caller must leave room for at + 1, as
// the vector is not grown.
void Put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// The low half goes first, so the four bytes are little-endian. Put16 cuts off the upper half of v
// itself.
void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v);
    Put16(b, at + 2, v >> 16);
}

// ---- the code, from the field ----

using reference::BitPoly;

// The minimal polynomial of alpha^i over GF(2^13) / 0x201B: the product of
// (x + alpha^c) over the cyclotomic coset of i, as a bit mask.
std::uint32_t MinimalPolynomial(std::uint32_t i)
{
    std::vector<std::uint32_t> coef = {1};  // lowest power first, over GF(2^13)
    std::uint32_t c = i;
    // Each pass multiplies the product by one factor (x + alpha^c) and then doubles c. For i = 1
    // the exponents run 1, 2, 4 up to 4096, and 8192 mod 8191 is 1 again, which gives 13 factors
    // and so degree 13.
    do {
        std::uint32_t root = 1;
        // Builds alpha^c by multiplying by alpha, the element 2, c times. This is slow but needs
        // no log tables that could share an error with the code under test.
        for (std::uint32_t k = 0; k < c; ++k) root = reference::GfMul(root, 2, 13, 0x201B);
        std::vector<std::uint32_t> next(coef.size() + 1, 0);
        for (std::size_t k = 0; k < coef.size(); ++k) {
            // Multiplying by (x + root) adds each coefficient one power higher and root times it
            // at its own power. Addition in this field is XOR.
            next[k + 1] ^= coef[k];
            next[k] ^= reference::GfMul(coef[k], root, 13, 0x201B);
        }
        coef = next;
        // 8191 = 2^13 - 1 is the order of alpha, so exponents wrap there.
        c = (2 * c) % 8191;
    } while (c != i);
    std::uint32_t mask = 0;
    for (std::size_t k = 0; k < coef.size(); ++k) {
        // A product over a whole coset has its coefficients in GF(2). A larger value would spill
        // into neighbouring bits of the mask, so it is checked before it is packed.
        EXPECT_LE(coef[k], 1u);
        mask |= coef[k] << k;
    }
    return mask;
}

// g(x) = (x + 1) m1(x) m3(x) m5(x) m7(x).
const BitPoly& Generator()
{
    // Built once, at first use. The degree is 1 + 4 * 13 = 53, hence 53 parity bits for each
    // sector.
    static const BitPoly g = [] {
        BitPoly p = {1, 1};
        for (std::uint32_t i : {1u, 3u, 5u, 7u}) p = reference::PolyTimes(p, MinimalPolynomial(i));
        return p;
    }();
    return g;
}

// The 7 parity bytes of a 512-byte sector: the remainder of long division,
// most significant bit first, the last three bits 0.
Bytes Parity(const std::uint8_t* sector)
{
    const std::vector<std::uint8_t> bits =
        reference::BchRemainder(reference::BitsMsbFirst(sector, 512), Generator());
    Bytes out(7, 0);
    // The 53 bits fill six bytes and the top five bits of the seventh: bit 52 lands in byte 6 as
    // 0x80 >> 4 = 0x08.
    for (std::size_t k = 0; k < bits.size(); ++k)
        if (bits[k]) out[k / 8] |= static_cast<std::uint8_t>(0x80u >> (k % 8));
    return out;
}

TEST(PocketMoryCode, IsTheFactorXPlusOneTimesTheMinimalPolynomialsOfTheFirstFourOddPowers)
{
    EXPECT_EQ(MinimalPolynomial(1), 0x201Bu);
    EXPECT_EQ(MinimalPolynomial(3), 0x26B1u);
    EXPECT_EQ(MinimalPolynomial(5), 0x2993u);
    EXPECT_EQ(MinimalPolynomial(7), 0x274Fu);
    EXPECT_EQ(Generator().size(), 54u);
    // Codewords of random sectors vanish at alpha .. alpha^8 and have even weight.
    std::uint32_t x = 111;
    for (int round = 0; round < 3; ++round) {
        Bytes sector(512);
        // A linear congruential generator with a fixed seed. The unsigned arithmetic wraps, so
        // every run tests the same three sectors.
        for (auto& b : sector) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 16);
        const Bytes parity = Parity(sector.data());
        std::vector<std::uint8_t> bits = reference::BitsMsbFirst(parity.data(), 7);
        // Seven bytes unpack to 56 bits. The last three are filler and are not part of the
        // codeword, so they are cut before the check.
        bits.resize(53);
        EXPECT_TRUE(reference::BchCodewordVanishes(reference::BitsMsbFirst(sector.data(), 512), bits, 13, 0x201B, 4));
        // The factor (x + 1) makes the number of set bits in data and parity together even, which
        // the roots tested above do not show.
        unsigned weight = 0;
        for (std::uint8_t b : reference::BitsMsbFirst(sector.data(), 512)) weight += b;
        for (std::uint8_t b : bits) weight += b;
        EXPECT_EQ(weight % 2, 0u);
    }
}

// The spare of a special page (type 0 status, 1 context) over its main area.
Bytes ExpectedSpare(const Bytes& main, std::size_t spare_bytes, int type)
{
    Bytes sp(spare_bytes, 0xFF);
    sp[1] = 0x00;
    const bool large = main.size() == 4096;
    // For any other main size only the marker in byte 1 is set and no codes are added.
    if (main.size() != 2048 && !large) return sp;
    sp[8] = type ? 0x00 : 0xFF;
    // Where the sector codes begin, how many there are, and where the spare's own code begins.
    // Each code takes 8 bytes, so 16 + 4 * 8 = 48 and 24 + 8 * 8 = 88: the spare's own code
    // follows directly.
    const std::size_t groups = large ? 24 : 16, sectors = large ? 8 : 4, self = large ? 88 : 48;
    for (std::size_t k = 0; k < sectors; ++k) {
        const Bytes p = Parity(main.data() + 512 * k);
        std::copy(p.begin(), p.end(), sp.begin() + static_cast<std::ptrdiff_t>(groups + 8 * k));
        sp[groups + 8 * k + 7] = 0x00;
    }
    // The spare protects itself too: bytes 4 up to self are laid at the front of a 512-byte sector
    // padded with 0xFF and coded like main data. This has to follow the type byte and the sector
    // codes, because the range covers both.
    Bytes block(512, 0xFF);
    std::copy(sp.begin() + 4, sp.begin() + static_cast<std::ptrdiff_t>(self), block.begin());
    const Bytes p = Parity(block.data());
    std::copy(p.begin(), p.end(), sp.begin() + static_cast<std::ptrdiff_t>(self));
    sp[self + 7] = 0x00;
    // A second copy of the spare's own code follows the first. With 64 spare bytes it ends exactly
    // at the end (56 to 63); with 128 it takes 96 to 103 and the rest stays 0xFF.
    std::copy(sp.begin() + static_cast<std::ptrdiff_t>(self), sp.begin() + static_cast<std::ptrdiff_t>(self + 8),
              sp.begin() + static_cast<std::ptrdiff_t>(self + 8));
    return sp;
}

// ---- the context ----

struct Context {
    // The defaults describe bank 0 of a socket without bad blocks in areas 4 to 7, so tests set
    // just the fields that differ.
    std::uint32_t bank = 0;
    std::uint32_t first_start = 200;                 // Start7 / a
    std::uint32_t count = 0;                         // offset 144
    std::uint32_t half = 0;                          // offset 150
    // 3 when the context lies in block 100, and 1 in the case where it lies in 102.
    std::uint32_t slot = 3;                          // offset 140
    // Entry n also serves as the status of the reserve's block n, counted from area 6's start;
    // 0xFFFF marks a bad one.
    std::vector<std::uint16_t> list;                 // from entry 0; the rest 0
    // Logical block numbers. One bit stands for eight blocks, so several bad blocks in one group
    // clear the same bit.
    std::vector<std::uint32_t> grouped;              // blocks whose group bit is cleared
    std::array<std::uint8_t, 4> status = {0, 0, 0, 0};
};

Bytes ContextBytes(const Context& c)
{
    // Fields are written over 0xFF, so bytes 24 to 133 and 136 to 139, which nothing below
    // touches, are expected to read 0xFF.
    Bytes b(2012, 0xFF);
    Put32(b, 0, c.bank);
    for (std::uint32_t i = 0; i < 10; ++i) Put16(b, 4 + 2 * i, c.first_start + i);
    Put16(b, 134, 0);
    Put32(b, 140, c.slot);
    Put16(b, 144, c.count);
    Put16(b, 146, 0);
    Put16(b, 148, 0);
    Put16(b, 150, c.half);
    // 800 entries of two bytes run from 152 up to 1752, where the group bits begin. Entries past
    // the end of the list are 0.
    for (std::uint32_t i = 0; i < 800; ++i) Put16(b, 152 + 2 * i, i < c.list.size() ? c.list[i] : 0);
    // The group bits count from the most significant bit. Block 500 is in group 62, so byte 1752 +
    // 7 loses bit 0x80 >> 6 = 0x02; block 45 is in group 5 and clears 0x04 of byte 1752.
    for (std::uint32_t m : c.grouped) b[1752 + m / 64] &= static_cast<std::uint8_t>(~(0x80u >> ((m / 8) % 8)));
    std::copy(c.status.begin(), c.status.end(), b.begin() + 2008);
    return b;
}

// The context page: the context, 0x00 to the main area's end, its spare.
Bytes ContextPage(const Context& c, std::size_t main_bytes = 2048, std::size_t spare_bytes = 64)
{
    Bytes main(main_bytes, 0x00);
    const Bytes cxt = ContextBytes(c);
    std::copy(cxt.begin(), cxt.end(), main.begin());
    Bytes page = main;
    const Bytes sp = ExpectedSpare(main, spare_bytes, 1);
    page.insert(page.end(), sp.begin(), sp.end());
    return page;
}

// Returns main and spare area of the page given to one socket. The mode check matters because the
// context differs from socket to socket, so a page shared by all would be wrong.
Bytes Handed(SchemeOnHost& s, std::uint32_t block, std::uint32_t page, int dut)
{
    SchemeOnHost::Page got = s.PageData(block, page);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT) << "block " << block << " page " << page;
    return Bytes(got.data[dut], got.data[dut] + s.PageBytes());
}

BadBlockMgr& Build(SchemeOnHost& s, const Areas& a = kAreas)
{
    // The settings have to be in the host before Build, which reads and checks them.
    SetPocketMory(s.Host(), a);
    return s.Build(kPocketMory);
}

// The value of each entry is a mask of DUTs, so 0x2 marks the block bad on DUT 1 alone.
scheme_test::BadBlocks OnDut1(const std::vector<std::uint32_t>& blocks)
{
    scheme_test::BadBlocks bad;
    for (std::uint32_t b : blocks) bad[b] = 0x2;
    return bad;
}

TEST(PocketMoryScheme, TheOptionOfAreaOneGivesTheBanksAndTheirBases)
{
    struct Case {
        std::uint32_t option1, banks;
    };
    // Each of the two top hex digits of the option doubles the banks when it is not 0, whatever
    // its value. 0x0FFFFFFF has a zero top digit and so gives 2, not 4.
    for (const Case& c : {Case{0, 1}, Case{0x01000000, 2}, Case{0x10000000, 2}, Case{0x11000000, 4},
                          Case{0xFF000000, 4}, Case{0x0FFFFFFF, 2}}) {
        SCOPED_TRACE(c.option1);
        SchemeOnHost s;
        // Starts with the whole range selected, so the EXPECT_FALSE lines below show that the
        // scheme itself deselects blocks outside the areas.
        s.Host().SetMapRange(1, 0, 1024, true);
        BadBlockMgr& pm = Build(s, SmallBankAreas(c.option1));
        EXPECT_NE(ose::ConsoleText().find("m_dwTotBankNum = " + std::to_string(c.banks) + "\n"), std::string::npos);
        EXPECT_EQ(pm.NumBlocksProgGet(), 1024u);
        ASSERT_EQ(s.PowerUp({}), 0);
        const std::uint32_t bank_blocks = 1024 / c.banks;
        for (std::uint32_t b = 0; b < c.banks; ++b) {
            // Logical banks lie 256 blocks apart, while physical ones divide the device evenly.
            // With two banks, logical 356 is bank 1's block 100 and lands on 512 + 100 = 612.
            const std::uint32_t logical = 256 * b, physical = bank_blocks * b;
            EXPECT_EQ(s.Translate(logical + 50)[0], physical + 50);
            EXPECT_EQ(s.Translate(logical + 100)[3], physical + 100);
            EXPECT_TRUE(s.Host().MapSelected(1, logical + 100));
            EXPECT_FALSE(s.Host().MapSelected(1, logical + 250));  // area 7 past its data
            EXPECT_FALSE(s.Host().MapSelected(1, logical + 10));   // before area 3
            EXPECT_TRUE(s.Host().MapSelected(1, logical + 25));
            s.MakeImage(logical + 100, 1);
            Context expected;
            expected.bank = b;
            // The hex digit at bits 16 to 19 gives the divisor a. Of the cases above just
            // 0x0FFFFFFF sets it, and the expected start drops from 200 to 100.
            expected.first_start = (c.option1 & 0x000F0000) ? 100 : 200;
            EXPECT_EQ(Handed(s, logical + 100, 0, 2), ContextPage(expected));
        }
    }
}

// Bad blocks 45 (area 4), 500 and 700 (area 7): listed in the context and
// replaced by the first three blocks of area 6.
TEST(PocketMoryScheme, TheContextListsTheBadBlocksOfAreasFourAndSevenAndTheMapReplacesThem)
{
    for (std::uint32_t option1 : {0u, 0x00010000u}) {
        SCOPED_TRACE(option1);
        SchemeOnHost s;
        Areas a = kAreas;
        a[0].option = option1;
        Build(s, a);
        ASSERT_EQ(s.PowerUp(OnDut1({45, 500, 700, 150, 104})), 0);
        EXPECT_TRUE(s.ChecksLog().empty());
        for (const auto& [logical, device] : std::map<std::uint32_t, std::uint32_t>{{45, 108}, {500, 109}, {700, 110}, {46, 46}, {188, 188}})
            EXPECT_EQ(s.Translate(logical), (Phys{logical, device, logical, logical})) << logical;
        s.MakeImage(100, 1);
        Context c;
        // 45, 500, 700, the reserve's 150 and the context area's 104; a = 2
        // halves the count and looks at every other block of the context
        // area, where a = 1 lets 105 overwrite 104's slot.
        c.count = 5;
        // Half of 5 is rounded up to 3.
        c.half = option1 ? 3 : 5;
        c.first_start = option1 ? 100 : 200;
        c.list = {45, 500, 700};
        c.grouped = {45, 500, 700};
        // Blocks 104 and 105 share status byte (104 - 100) / 2 = 2.
        c.status = {0, 0, static_cast<std::uint8_t>(option1 ? 1 : 0), 0};
        // Area 6's status entries below the list: 150 at entry 42.
        c.list.resize(92, 0);
        // 150 - 108 = 42, counted from the first block of area 6. The resize to 92 entries covers
        // 108 to 199 and makes this index valid.
        c.list[42] = 0xFFFF;
        EXPECT_EQ(Handed(s, 100, 0, 1), ContextPage(c));
    }
}

TEST(PocketMoryScheme, AreaThreeTakesGoodPairsBelowAreaFour)
{
    SchemeOnHost s;
    Build(s);
    // A pair is dropped when either of its blocks is bad. DUT 1 loses 24 and 25, so logical 24
    // moves to 26. On DUT 2 nothing below 32 is usable, which leaves 8 blocks for the 10 that area
    // 3 needs.
    ASSERT_EQ(s.PowerUp({{25, 0x2}, {20, 0x4}, {22, 0x4}, {24, 0x4}, {26, 0x4}, {28, 0x4}, {31, 0x4}}), 0);
    const std::uint32_t dut1[10] = {20, 21, 22, 23, 26, 27, 28, 29, 30, 31};
    for (std::uint32_t l = 0; l < 10; ++l) EXPECT_EQ(s.Translate(20 + l)[1], dut1[l]) << 20 + l;
    // DUT 2: five bad pairs leave four good ones below 40 (32..39).
    EXPECT_EQ(s.ChecksLog(), (std::vector<std::string>{"Not enough blocks in area 3 on DUT2 \n"}));
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1}}));
}

struct FailCase {
    const char* name;
    std::vector<std::uint32_t> bad;  // DUT 1's
    // Expected log lines in order; each one also brings one fail report.
    std::vector<std::string> lines;
    std::uint32_t context_block;     // where logical 100 lands on DUT 1
    std::uint32_t slot;              // offset 140
};

// Found by GoogleTest through argument-dependent lookup, so a failure prints the case's name
// instead of raw bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

// The messages count sockets the other way round: DUT 1 is number 3, DUT 2 is 2 and DUT 3 is 1. In
// the last case 101 and 103 spoil the first two status slots, so the third, index 2, gives block
// 100 + 2 = 102 and slot value 3 - 2 = 1. The failing cases keep 100 and 3.
const FailCase kFailCases[] = {
    {"TocShortOfGoodBlocks", {2, 3, 4, 5, 6}, {"Not enough blocks in TOC on DUT3 \n"}, 100, 3},
    // 45's replacement, area 6's first block, is bad itself.
    {"BadReplacement", {45, 108}, {"Not enough blocks in VFS reserved area on DUT3 \n"}, 100, 3},
    {"BadSystemBlock", {0}, {"Block 0 is bad on Skt3", "System block is bad, 0 bad block in socket 3 \n"}, 100, 3},
    // The first good slot names a block of the pair it stands for.
    {"ContextSlotOnABadBlock", {101}, {"System block is bad, 101 bad block in socket 3 \n"}, 100, 3},
    {"ContextBlockBad", {100}, {"System block is bad, 100 bad block in socket 3 \n"}, 100, 3},
    {"ContextInTheThirdSlot", {101, 103}, {}, 102, 1},
};

class PocketMoryFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(PocketMoryFailure, FailsTheSocketWithItsLine)
{
    const FailCase& c = GetParam();
    SchemeOnHost s;
    Build(s);
    // A bad socket does not make PowerUp fail: it returns 0 and the failure shows in the log and
    // the reports.
    ASSERT_EQ(s.PowerUp(OnDut1(c.bad)), 0);
    EXPECT_EQ(s.ChecksLog(), c.lines);
    std::vector<sim::FailReport> reports(c.lines.size(), {AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1});
    EXPECT_EQ(s.Host().FailReports(), reports);
    EXPECT_EQ(s.Translate(100)[1], c.context_block);
    s.MakeImage(100, 1);
    const Bytes page = Handed(s, 100, 0, 1);
    EXPECT_EQ(page[140] | page[141] << 8, static_cast<int>(c.slot));
    // The TOC's map entry: its first good block.
    EXPECT_EQ(s.Translate(2)[1], c.name == std::string("TocShortOfGoodBlocks") ? 7u : 2u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PocketMoryFailure, ::testing::ValuesIn(kFailCases),
                         [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST(PocketMoryScheme, BlankImagePagesAreNotProgrammed)
{
    SchemeOnHost s;
    Build(s);
    ASSERT_EQ(s.PowerUp({}), 0);
    s.MakeImage(20, 1);
    std::fill(s.ImagePage(20, 5), s.ImagePage(20, 5) + s.PageBytes(), 0xFF);
    // A null pointer means there is nothing to program. The next page, not blank, is passed as the
    // image's own memory without a copy.
    EXPECT_EQ(s.PageData(20, 5).data[0], nullptr);
    EXPECT_EQ(s.PageData(20, 6).data[0], s.ImagePage(20, 6));
}

// 128 pages a block: page 126 of the bank's first block holds the context
// area's status; 4096-byte pages: eight sectors' codes from spare byte 24.
TEST(PocketMoryScheme, OtherPageForms)
{
    {
        SchemeOnHost s;
        // Page geometry has to be set before Build, as the scheme sizes its pages from it.
        s.params.pages_per_blk = 128;
        Build(s);
        ASSERT_EQ(s.PowerUp(OnDut1({105})), 0);
        s.MakeImage(0, 1);
        Bytes main(2048, 0xFF);
        // One byte for each pair of context blocks, 0 for good and 1 for bad. Block 105 is in pair
        // (105 - 100) / 2 = 2.
        main[0] = main[1] = main[3] = 0;
        main[2] = 1;
        Bytes page = main;
        const Bytes sp = ExpectedSpare(main, 64, 0);
        page.insert(page.end(), sp.begin(), sp.end());
        EXPECT_EQ(Handed(s, 0, 126, 1), page);
        EXPECT_EQ(s.PageData(0, 125).mode, BadBlockMgr::DATA_MODE_COMMON);
    }
    {
        SchemeOnHost s;
        s.params.page_size = 4096;
        s.params.spare_size = 128;
        Build(s);
        ASSERT_EQ(s.PowerUp({}), 0);
        s.MakeImage(100, 1);
        EXPECT_EQ(Handed(s, 100, 0, 0), ContextPage(Context(), 4096, 128));
    }
    {
        // A main area the context does not fit.
        SchemeOnHost s;
        // The context takes 2012 bytes, so 512 cannot hold it.
        s.params.page_size = 512;
        s.params.spare_size = 16;
        SetPocketMory(s.Host(), kAreas);
        ExpectRaise([&] { s.Build(kPocketMory); }, 40, "Page too small for the VFL context.");
    }
}

struct RefuseCase {
    const char* name;
    std::function<void(Areas&)> change;
    const char* message;  // 553; null: accepted
};

void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

// Several cases sit on a limit. Area 3 starts at 20 and area 4 at 40, so length 20 just fits and
// 21 does not; End 1024 is the first block past the device; and moving area 6 to 109 gives area 5
// nine blocks.
const RefuseCase kRefuseCases[] = {
    {"EndAtTheDevice", [](Areas& a) { a[3].end = 1024; }, "Partition End Address exceeds device size."},
    {"UnusedEnd", [](Areas& a) { a[3].end = 0xFFFFFFFF; }, nullptr},
    // Area 7's End sets the banks' bases.
    {"UnusedEndOfAreaSeven", [](Areas& a) { a[6].end = 0xFFFFFFFF; }, "Partition End Address exceeds device size."},
    {"StartPastItsEnd", [](Areas& a) { a[2].start = 40; }, "Invalid setting for \"PocketMory 3 Start\""},
    {"AreasOutOfOrder", [](Areas& a) { a[3].start = 15; }, "Invalid setting for \"PocketMory 4 Start\""},
    {"LengthPastTheNextStart", [](Areas& a) { a[2].length = 21; }, "Invalid setting for \"PocketMory 3 Length\""},
    {"LengthUpToTheNextStart", [](Areas& a) { a[2].length = 20; }, nullptr},
    {"LengthPastAreaSevensEnd", [](Areas& a) { a[6].length = 825; }, "Invalid setting for \"PocketMory 7 Length\""},
    {"ContextAreaOfNineBlocks", [](Areas& a) { a[5].start = 109; }, "Invalid setting for \"PocketMory 5 Start\""},
    {"ReserveOf801Blocks",
     [](Areas& a) {
         // The reserve begins at 108, so 909 makes it 801 blocks, one more than the context's 800
         // entries. Length and area 6's End move along so that no other rule is broken first.
         a[6].start = 909;
         a[6].length = 100;
         a[5].end = 908;
     },
     "Invalid setting for \"PocketMory 6 Start\""},
    {"AreaSevenPastTheBank", [](Areas& a) { a[0].option = 0x01000000; }, "Invalid setting for \"PocketMory 7 End\""},
};

class PocketMoryRefusal : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(PocketMoryRefusal, AtInitializeBeforeAnyMapCall)
{
    const RefuseCase& c = GetParam();
    SchemeOnHost s;
    Areas a = kAreas;
    c.change(a);
    SetPocketMory(s.Host(), a);
    if (!c.message) {
        s.Build(kPocketMory);
        // One commit shows that an accepted layout reached the host map; a refusal must leave no
        // commit and no allocation behind.
        EXPECT_EQ(s.Host().MapCommits(), 1u);
        return;
    }
    ExpectRaise([&] { s.Build(kPocketMory); }, 553, c.message);
    EXPECT_EQ(s.Host().MapCommits(), 0u);
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, PocketMoryRefusal, ::testing::ValuesIn(kRefuseCases),
                         [](const ::testing::TestParamInfo<RefuseCase>& info) { return std::string(info.param.name); });

TEST(PocketMoryScheme, RefusesMissingSettingsAndAHeapWithoutRoom)
{
    {
        SchemeOnHost s;
        SetPocketMory(s.Host(), kAreas);
        s.Host().RemoveSetting("PocketMory 4 Length");
        ExpectRaise([&] { s.Build(kPocketMory); }, 553, "Missing parameter: PocketMory 4 Length");
    }
    // Fails the first and then the fifth allocation, to reach the two different messages.
    for (std::uint32_t n : {1u, 5u}) {
        SchemeOnHost s;
        SetPocketMory(s.Host(), kAreas);
        s.Host().FailMallocAt(n);
        ExpectRaise([&] { s.Build(kPocketMory); }, 553,
                    n == 1 ? "Allocation of Block Map Failed." : "Allocation of VFL context Failed.");
    }
}

// ---- end to end ----

const fdjob::Bad kBad = {{{45, 500, 700}, {25}, {}, {101}}};
// The order matters: the job test picks image parts by their position in this list.
const std::vector<fdjob::Range> kWindows = {{20, 10}, {45, 1}, {100, 1}, {500, 1}, {700, 1}};

TEST(PocketMoryJob, WritesEachSocketsContextAndMapsItsAreas)
{
    SimBench bench;
    SetPocketMory(bench.Host(), kAreas);
    fdjob::SchemeJob job(kPocketMory, kWindows, kBad);
    job.Prepare(bench);
    std::vector<skip2e2e::ImagePart> parts;
    for (const fdjob::Range& r : kWindows) parts.emplace_back(r.first, r.count);
    // A blank image page stays erased.
    std::fill(parts[1].PageAt(45, 5), parts[1].PageAt(45, 5) + e2::kPageBytes, 0xFF);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "System block is bad, 101 bad block in socket 1 \n"));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}}));
    for (skip2e2e::ImagePart& part : parts) {
        ImagePageInfo w = part.Window();
        // DUT 3 has already failed at PowerUp, yet the calls still return 0 for the remaining
        // sockets. The single report checked after PowerDown shows that none of these steps added
        // another.
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);

    struct Socket {
        int dut;
        std::map<std::uint32_t, std::uint32_t> placed;  // logical -> device
        Context context;
    };
    Context dut0;
    dut0.count = dut0.half = 3;
    dut0.list = {45, 500, 700};
    dut0.grouped = {45, 500, 700};
    // DUT 1's bad block 25 shifts area 3 from 24 on, but it is not listed in the context, so that
    // socket expects the default one. DUT 3 is missing here because it failed, and its blocks are
    // checked to be blank at the end.
    const Socket sockets[] = {
        {0, {{20, 20}, {29, 29}, {45, 108}, {500, 109}, {700, 110}}, dut0},
        {1, {{20, 20}, {24, 26}, {25, 27}, {29, 31}, {45, 45}, {500, 500}, {700, 700}}, Context()},
        {2, {{20, 20}, {29, 29}, {45, 45}, {500, 500}, {700, 700}}, Context()},
    };
    for (const Socket& s : sockets) {
        SCOPED_TRACE("DUT " + std::to_string(s.dut));
        for (const auto& [logical, device] : s.placed) {
            skip2e2e::ImagePart& part = logical < 30 ? parts[0] : logical == 45 ? parts[1] : logical == 500 ? parts[3] : parts[4];
            for (std::uint32_t p = 0; p < e2::kPages; ++p) {
                if (logical == 45 && p == 5) {
                    EXPECT_FALSE(bench.Part(s.dut).PageStored(device, p));
                    continue;
                }
                ASSERT_EQ(bench.Page(s.dut, device, p), part.Page(logical, p)) << logical << " page " << p;
            }
        }
        EXPECT_EQ(bench.Page(s.dut, 100, 0), ContextPage(s.context));
        // Just page 0 of the context block is made by the scheme; the others come from the image.
        for (std::uint32_t p = 1; p < e2::kPages; ++p) ASSERT_EQ(bench.Page(s.dut, 100, p), parts[2].Page(100, p));
    }
    for (std::uint32_t b : {20u, 45u, 100u, 500u}) EXPECT_TRUE(e2::BlockBlank(bench, 3, b));
}

// Without blank pages every page reaches the streamed pass at its place or
// through the per-socket path: the devices are those of the standard path;
// a blank page is refused there.
TEST(PocketMoryJob, StreamedDevicesAreTheStandardOnesAndABlankPageIsRefused)
{
    const fdjob::Bad bad = {{{45}, {25}, {}, {700}}};
    const std::vector<fdjob::Range> windows = {{20, 10}, {45, 1}, {100, 1}};
    fdjob::Devices standard;
    // The standard run has to come first, since it fills the devices the streamed run is compared
    // with.
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "standard");
        SimBench bench(streamed ? FluxDriveBench() : SimBenchOptions());
        SetPocketMory(bench.Host(), kAreas);
        fdjob::SchemeJob job(kPocketMory, windows, bad);
        job.Prepare(bench);
        fdjob::ProgramAndVerifyJob(bench, job);
        EXPECT_TRUE(bench.Host().FailReports().empty());
        if (streamed)
            EXPECT_TRUE(fdjob::SameDevices(standard, fdjob::StoredPages(bench)));
        else
            standard = fdjob::StoredPages(bench);
    }
    SimBench bench(FluxDriveBench());
    SetPocketMory(bench.Host(), kAreas);
    fdjob::SchemeJob job(kPocketMory, {{40, 1}}, {});
    job.Prepare(bench);
    Bytes stream = bench.Host().Image();
    // Page 3 is blanked in the host's image and again in the job's window, so that both sources
    // hold the same data.
    std::fill(stream.begin() + 3 * e2::kPageBytes, stream.begin() + 4 * e2::kPageBytes, 0xFF);
    bench.Host().SetImage(stream);
    std::uint8_t* window = job.Window(bench, 0).beg_data_p;
    std::fill(window + 3 * e2::kPageBytes, window + 4 * e2::kPageBytes, 0xFF);
    const sim::HostException e = fdjob::RefusedProgram(bench, job);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "buf_p != data_pp[0]");
}

}  // namespace
