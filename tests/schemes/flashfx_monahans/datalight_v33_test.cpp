// "Datalight FlashFX Pro 3.3" (206) and "FlashFX Pro 3.3 with BCM5892" (208)
// at scheme level: the reserved area left out of the program, the header
// blocks and replacements per socket, the "dBBM5.00" header byte for byte
// (CRC included) in the image's page, the sockets it fails, and the BCM5892
// marker and codes in the header pages' spare on both page sizes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "flashfx_on_host.h"

namespace {

using fxtest::Blocks;
using fxtest::Bytes;
using fxtest::FxScheme;
using fxtest::Header;
using fxtest::HeaderBytes;
using fxtest::kNowhere;
using scheme_test::ExpectRaise;
using scheme_test::Phys;

constexpr std::uint32_t kV33 = 206;
constexpr std::uint32_t kBcm = 208;

// Copies the whole page, spare included, out of the raw pointer so that pages can be compared by
// value.
Bytes ImagePage(FxScheme& s, std::uint32_t block, std::uint32_t page)
{
    const std::uint8_t* p = s.ImagePage(block, page);
    return Bytes(p, p + s.PageBytes());
}

// With 1024 blocks and a maximum of 24 the reserve is 1000 to 1023. Block 1022 must stay selected
// because the header is programmed through that logical block; the other 23 are deselected.
TEST(DatalightV33, InitializeLeavesTheReserveOutButTheHeaderBlock)
{
    FxScheme s;
    BadBlockMgr& m = s.Build(kV33);
    EXPECT_EQ(m.m_blk_bad_max, 24u);
    EXPECT_EQ(m.NumBlocksProgGet(), 1024u);
    EXPECT_EQ(m.NumBlocksReadGet(), 1024u);
    std::vector<std::uint32_t> deselected;
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (!s.Host().MapSelected(1, b)) deselected.push_back(b);
    std::vector<std::uint32_t> want = Blocks(1000, 22);
    want.push_back(1023);
    EXPECT_EQ(deselected, want);
    // The whole list is compared, so an extra line or a changed order fails as well.
    EXPECT_EQ(s.InitializeLog(),
              (std::vector<std::string>{
                  "Bad blocking scheme = Datalight FlashFX Pro 3.3",
                  "Please note the blocks from #1000 to #1023 of data file will be truncated as this is bad block "
                  "reserved area!\n",
                  "Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n"}));
    // The console prints hexadecimal: 0x18 is the maximum of 24, and 0x1A is 26, two more.
    EXPECT_NE(ose::ConsoleText().find("m_blk_bad_max = 0x18 m_ReservedAreaBlocks = 0x1A\n"), std::string::npos);
    EXPECT_EQ(s.Destroy(), "BBMgrDatalight_v33: dtor\nBadBlockMgr: dtor\n");
}

TEST(DatalightV33, SettingsOfTheReserveAndTheSerialNumber)
{
    {
        FxScheme s;
        s.Host().SetValue("BB: max allowed", 1024);  // not below the device's blocks: ignored
        EXPECT_EQ(s.Build(kV33).m_blk_bad_max, 24u);
    }
    {
        FxScheme s;
        // The image ends at block 999, below the reserve that a maximum of 10 puts at 1014 to
        // 1023. The header then travels in the image's last block but one, 998, where a full image
        // of 1024 blocks uses 1022.
        s.params.image_blocks = 1000;
        s.Host().SetValue("BB: max allowed", 10);
        s.Host().SetValue("Serial Number", 0x12345678);
        EXPECT_EQ(s.Build(kV33).m_blk_bad_max, 10u);
        EXPECT_TRUE(s.Logged("WARNNING!!!!Only #1000 blocks had been supported by the algo while this chips has #1024 "
                             "blocks, Please note the block#998th within your data file have to be empty, otherwise "
                             "this BBM CANNOT work properly!\n"));
        // Only the reserve's blocks that the image has are left out.
        EXPECT_TRUE(s.Host().MapSelected(1, 998));
        EXPECT_TRUE(s.Host().MapSelected(1, 999));
        fxtest::PerDut none;
        EXPECT_EQ(s.PowerUpWith(none), 0);
        s.MakeImage(998, 1);
        Header h{1024, 10, 0x12345678};
        h.next = 1023;
        h.header = 1022;
        const Bytes page = s.PageFor(998, 0, 0);
        // The header takes 56 + 4 * max bytes: 96 for a maximum of 10, 152 for 24 and 536 for 120.
        // Vector equality checks that length too.
        EXPECT_EQ(Bytes(page.begin(), page.begin() + 96), HeaderBytes(h));
        // Only the logical block depends on the image size; the header still goes to physical
        // block 1022 on all four sockets.
        EXPECT_EQ(s.Translate(998), (Phys{1022, 1022, 1022, 1022}));
    }
}

// One power-up of DUT 3 with the given bad blocks, and the header fields, replacements and
// translations it must lead to. The other sockets have no bad blocks.
struct PowerUpCase {
    const char* name;
    std::uint32_t max;               // "BB: max allowed"; 0 = the default
    std::vector<std::uint32_t> bad;  // on DUT 3 (socket 1)
    std::uint32_t next, header;
    // Keyed by the reserved block, so a bad reserved block appears as its own key and value, while
    // a data block appears under the block that stands in for it.
    std::map<std::uint32_t, std::uint32_t> blocks;  // replacement -> bad block
    std::map<std::uint32_t, std::uint32_t> at;      // logical -> DUT 3's block
    const char* line;                               // the failure; null: none
};

// GoogleTest finds this overload through the type's namespace and prints the case name in failure
// messages instead of raw bytes.
void PrintTo(const PowerUpCase& c, std::ostream* os) { *os << c.name; }

class DatalightV33PowerUp : public ::testing::TestWithParam<PowerUpCase> {};

TEST_P(DatalightV33PowerUp, HeaderBlocksAndReplacementsComeDownFromTheTop)
{
    const PowerUpCase& c = GetParam();
    FxScheme s;
    if (c.max) s.Host().SetValue("BB: max allowed", c.max);
    BadBlockMgr& m = s.Build(kV33);
    const std::uint32_t max = m.m_blk_bad_max;
    fxtest::PerDut bad;
    bad[3] = c.bad;
    // Power-up returns 0 even when DUT 3 fails; the failure is seen in the log line and in the
    // host's report.
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    if (c.line) {
        EXPECT_EQ(s.ChecksLog(), std::vector<std::string>{c.line});
        // The mask 0x8 is 1 << 3, so only DUT 3 is failed and the other three go on.
        EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}}));
    } else {
        EXPECT_TRUE(s.ChecksLog().empty());
        EXPECT_TRUE(s.Host().FailReports().empty());
    }
    for (const auto& [logical, block] : c.at) EXPECT_EQ(s.Translate(logical)[3], block) << "logical " << logical;

    // The image is made before any page is asked for, since the expected pages take the bytes
    // outside the header from it.
    s.MakeImage(1022, 1);
    Header h{1024, max};
    h.next = c.next;
    h.header = c.header;
    h.blocks = c.blocks;
    const Bytes header = HeaderBytes(h);
    // This check also runs for the failing cases, so their next, header and blocks values state
    // what the header page holds after the failure.
    EXPECT_EQ(s.PageFor(1022, 0, 3), fxtest::HeaderPage(header, ImagePage(s, 1022, 0)));
    // DUT 0 has no bad blocks and must keep the default header, which shows that the bad blocks of
    // DUT 3 do not leak into another socket's page.
    Header clean{1024, max};
    clean.next = 1023;
    clean.header = 1022;
    EXPECT_EQ(s.PageFor(1022, 0, 0), fxtest::HeaderPage(HeaderBytes(clean), ImagePage(s, 1022, 0)));
    // The header of a 2048-byte page fits in page 0, so page 1 comes through exactly as the image
    // has it.
    EXPECT_EQ(s.PageFor(1022, 1, 3), ImagePage(s, 1022, 1));
    // A failed socket's header location is left unchecked here; the other cases must place logical
    // 1022 on the header block chosen for DUT 3.
    if (!c.line) {
        EXPECT_EQ(s.Translate(1022), (Phys{1022, 1022, 1022, c.header}));
    }
}

// Pairs consecutive bad blocks with replacements going down from top. Replacing(100, 22, 1021)
// gives 1021 for block 100, 1020 for 101 and finally 1000 for 121.
std::map<std::uint32_t, std::uint32_t> Replacing(std::uint32_t first_bad, std::uint32_t count, std::uint32_t top)
{
    std::map<std::uint32_t, std::uint32_t> m;
    for (std::uint32_t i = 0; i < count; ++i) m[top - i] = first_bad + i;
    return m;
}

// Adds bad reserved blocks that stand for themselves. The map is taken by value, so the caller's
// map is not changed.
std::map<std::uint32_t, std::uint32_t> OwnPlaces(std::map<std::uint32_t, std::uint32_t> m,
                                                 std::initializer_list<std::uint32_t> blocks)
{
    for (std::uint32_t b : blocks) m[b] = b;
    return m;
}

// Good blocks are taken from the top: first the next header block, then the header block, then the
// replacements. With 1023 bad they are 1022 and 1021. A reserve of 24 less these two leaves 22
// replacements, 1021 down to 1000. The header block may equal D - max, as in the last case (max 3,
// block 1021), but not lie below it: with 1021 and 1022 bad it would be 1020, and the socket
// fails.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatalightV33PowerUp,
    ::testing::Values(
        PowerUpCase{"NoBadBlocks", 0, {}, 1023, 1022, {}, {{100, 100}}, nullptr},
        // A reserved bad block is its own replacement.
        PowerUpCase{"TopBlock", 0, {1023}, 1022, 1021, {{1023, 1023}}, {}, nullptr},
        PowerUpCase{"TwoTopBlocks", 0, {1022, 1023}, 1021, 1020, {{1022, 1022}, {1023, 1023}}, {}, nullptr},
        PowerUpCase{"DataBlock", 0, {100}, 1023, 1022, {{1021, 100}}, {{100, 1021}, {101, 101}}, nullptr},
        PowerUpCase{"DataBlocksAroundAReservedOne", 0, {100, 200, 1020}, 1023, 1022,
                    {{1021, 100}, {1019, 200}, {1020, 1020}}, {{100, 1021}, {200, 1019}}, nullptr},
        PowerUpCase{"TwentyTwoDataBlocks", 0, Blocks(100, 22), 1023, 1022, Replacing(100, 22, 1021),
                    {{121, 1000}}, nullptr},
        // The 23rd would take block 999, which still holds image block 999.
        PowerUpCase{"TwentyThreeDataBlocks", 0, Blocks(100, 23), 1023, 1022, Replacing(100, 22, 1021),
                    {{121, 1000}, {122, kNowhere}}, "FAILED to found replacement block at dut3"},
        // max 2: the next header block may not reach D - max = 1022.
        PowerUpCase{"NoNextHeaderBlock", 2, {1023}, 1022, 1021, {}, {}, "FAILED to found m_HeaderPhyBlockNext at dut3"},
        PowerUpCase{"NoHeaderBlock", 3, {1021, 1022}, 1023, 1020, {}, {}, "FAILED to found m_HeaderPhyBlock at dut3"},
        PowerUpCase{"HeaderBlockAtTheReserveEnd", 3, {1022}, 1023, 1021, OwnPlaces({}, {1022}), {}, nullptr}),
    [](const ::testing::TestParamInfo<PowerUpCase>& info) { return std::string(info.param.name); });

TEST(DatalightV33, OnA16BitBusTheHeaderWordsAreExchanged)
{
    FxScheme s(fxtest::kWide16);
    s.Build(kV33);
    fxtest::PerDut bad;
    // Block 1023 is in the reserve and keeps its own place, which moves the header blocks down to
    // 1022 and 1021. Data block 40 then gets 1020.
    bad[1] = {1023, 40};
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    s.MakeImage(1022, 1);
    Header h;
    h.next = 1022;
    h.header = 1021;
    h.blocks = {{1023, 1023}, {1020, 40}};
    const Bytes page = s.PageFor(1022, 0, 1);
    // 152 bytes is the header length for the default maximum of 24, 56 + 4 * 24.
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 152), fxtest::Swapped16(HeaderBytes(h)));
    // Spelled out as literals, so the exchange is checked without the test's own helper:
    // "dBBM5.00" becomes "BdMB.500".
    EXPECT_EQ(Bytes(page.begin(), page.begin() + 8), (Bytes{'B', 'd', 'M', 'B', '.', '5', '0', '0'}));
    const Bytes image = ImagePage(s, 1022, 0);
    // From byte 2048 on is the spare area, which this scheme leaves as the image has it.
    EXPECT_EQ(Bytes(page.begin() + 2048, page.end()), Bytes(image.begin() + 2048, image.end()));
}

// ---------------------------------------------------------------- BCM5892

TEST(DatalightV33Bcm5892, HeaderPagesCarryTheMarkerAndCodesOnBothPageSizes)
{
    struct Case {
        fxtest::Geometry g;
        // Spare byte at which the marker and codes are expected when no setting moves them.
        std::uint32_t pos;
        std::uint32_t header_pages;
    };
    // 512-byte pages: max 120, a 536-byte header over pages 0 and 1.
    const Case cases[] = {{fxtest::kThisDevice, 32, 1}, {fxtest::kSmallPages, 8, 2}, {fxtest::kWide16, 32, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.g.page_words) + " words of " + std::to_string(c.g.width) + " bits");
        FxScheme s(c.g);
        BadBlockMgr& m = s.Build(kBcm);
        // Page size is given in bus words, so it is turned into bytes: 1024 words of 16 bits make
        // 2048.
        const std::uint32_t main = c.g.page_words * c.g.width / 8, d = c.g.dev_blocks;
        fxtest::PerDut bad;
        bad[0] = {300};
        EXPECT_EQ(s.PowerUpWith(bad), 0);
        s.MakeImage(d - 2, 1);
        Header h{d, m.m_blk_bad_max};
        h.log2_main = main == 512 ? 9 : 11;
        h.next = d - 1;
        h.header = d - 2;
        // d - 1 and d - 2 hold the header blocks, so the one bad data block is replaced by d - 3.
        h.blocks = {{d - 3, 300}};
        Bytes header = HeaderBytes(h);
        if (c.g.width == 16) header = fxtest::Swapped16(header);
        // One page more than the header needs is compared, to show that the page after it stays
        // the plain image page, without marker or codes.
        for (std::uint32_t p = 0; p < c.header_pages + 1; ++p) {
            Bytes want = ImagePage(s, d - 2, p);
            if (p < c.header_pages) {
                // Main bytes beyond the header are 0xFF, not image data. On 512-byte pages, page 1
                // holds only the last 24 of the 536 header bytes.
                std::fill(want.begin(), want.begin() + main, 0xFF);
                std::copy(header.begin() + p * main, header.begin() + std::min<std::size_t>(header.size(), (p + 1) * main),
                          want.begin());
                // The page is in bus order here, with the bytes of each word exchanged. It is
                // turned back before the marker and codes are added, since they are worked out
                // over the bytes in header order, and then exchanged again.
                if (c.g.width == 16) want = fxtest::Swapped16(want);
                fxtest::AddBcmSpare(want, main, c.pos);
                if (c.g.width == 16) want = fxtest::Swapped16(want);
            }
            EXPECT_EQ(s.PageFor(d - 2, p, 0), want) << "page " << p;
        }
    }
}

// Compares the page as well as the log, so a position that is announced but not used would fail.
TEST(DatalightV33Bcm5892, EccStoreFromIsTakenOnlyWhereTheSpareCodeFits)
{
    const struct {
        std::uint32_t value;
        std::vector<std::string> lines;
    } cases[] = {
        {50, {"ECC result store from #50 byte of spare area, 0 based.\n"}},
        // L = 64 - 3 * 4 = 52: at 51 the spare code's second byte would be spare byte 64.
        {51,
         {"WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n",
          "ECC result store from #32 byte of spare area, 0 based.\n"}},
    };
    for (const auto& c : cases) {
        FxScheme s;
        s.Host().SetValue("ECC store from", c.value);
        s.Build(kBcm);
        std::vector<std::string> lines;
        // Initialize also logs the lines about the reserve; only those on the ECC position matter
        // here.
        for (const std::string& line : s.InitializeLog())
            if (line.find("ECC") != std::string::npos) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
        fxtest::PerDut none;
        EXPECT_EQ(s.PowerUpWith(none), 0);
        s.MakeImage(1022, 1);
        Header h;
        h.next = 1023;
        h.header = 1022;
        Bytes want = fxtest::HeaderPage(HeaderBytes(h), ImagePage(s, 1022, 0));
        // The refused value 51 is not cut down to the maximum of 50: the scheme goes back to its
        // default of 32.
        fxtest::AddBcmSpare(want, 2048, c.value == 50 ? 50 : 32);
        EXPECT_EQ(s.PageFor(1022, 0, 2), want);
    }
}

TEST(DatalightV33Bcm5892, OtherPageSizesAreRefusedAtTheHeaderPage)
{
    // Build and power-up accept the 4096-byte page. The scheme raises the error only when the
    // header page is asked for.
    FxScheme s({1024, 4096, 128, 8});
    s.Build(kBcm);
    fxtest::PerDut none;
    EXPECT_EQ(s.PowerUpWith(none), 0);
    s.MakeImage(1022, 1);
    ExpectRaise([&] { s.PageData(1022, 0); }, 553, "Page size note supported yet!\n");
    // Error code and source line happen to be the same number, 553; they are separate values and
    // both are checked.
    EXPECT_EQ(s.Host().LastException()->line, 553);
    // The scheme can still be destroyed after the raise, and its destructors log from the most
    // derived class down to the base.
    EXPECT_EQ(s.Destroy(),
              "BBMgrDatalight_v33_BCM5892 Destruct()\nBBMgrDatalight_v33: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
