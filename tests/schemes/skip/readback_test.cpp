// "BBM_ReadBack": one-to-one blocks for read jobs, a chosen chip range
// (moved to image block 0 or not), bad blocks left out, no socket failed.
#include <gtest/gtest.h>

#include "scheme_on_host.h"
#include "image_blocks_e2e.h"

namespace {

using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// Runs scheme 140 on a simulated host and checks which chip blocks it reads and where in the image
// their pages go. Range settings go into the host before Build, bad blocks go in through PowerUp
// as a mask of DUTs, and MakeImage lays out the window that the page calls answer from. ReadPlace
// then asks for a page's destination, where null means the page is left out, and Posted looks up
// the messages. The job test at the end drives a whole read and compares the image bytes.
std::uint8_t* ReadPlace(SchemeOnHost& s, std::uint32_t block, std::uint32_t page = 0)
{
    // Starts at address 1, neither null nor an image page, so a call that left the reference
    // untouched could not pass for either answer.
    std::uint8_t* to = reinterpret_cast<std::uint8_t*>(1);
    s.scheme->PageDataGetRead(block, page, to, s.window);
    return to;
}

bool Posted(SchemeOnHost& s, const std::string& line)
{
    for (const auto& l : s.Host().EventLog())
        if (l == line) return true;
    return false;
}

TEST(ReadBack, BannersComeFirstAndTheDefaultsReadEveryBlockInPlace)
{
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(140);
    const std::string bangs(58, '!');
    const std::vector<std::string> banner = {
        "BBMgr_ReadBack::Initialize()\n",
        "\n" + bangs + "\n",
        "This BBM can only be used for 'Load Master' or 'Read Job'\n",
        "If you machine get dead while read or verify, Please ask Quorvane Algo Engineer\n",
        "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
        "\nAnd, it's prefered to close the 'partial download' feature\n",
        bangs + "\n\n",
    };
    const auto& log = s.Host().EventLog();
    auto first = std::find(log.begin(), log.end(), banner[0]);
    ASSERT_NE(first, log.end());
    // The next check copies banner.size() lines from first on, and a shorter log would make it run
    // past the end.
    ASSERT_GE(static_cast<std::size_t>(log.end() - first), banner.size());
    EXPECT_EQ(std::vector<std::string>(first, first + banner.size()), banner);
    EXPECT_TRUE(Posted(s, "Only blocks #0th ~ #1023th of the chip will be read and other location of the image file "
                          "is meaningless\n"));
    EXPECT_TRUE(Posted(s, "#0th ~ #1023th blocks of the chip will located at the same location of the image file.\n"));
    EXPECT_EQ(log.back(),
              "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over "
              "range!\n");

    EXPECT_EQ(bbm.NumBlocksProgGet(), 1024u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 1024u);
    EXPECT_EQ(bbm.HasSpecialBBmark(), 0);
    // Thirty bad blocks, block 0 among them: nobody is failed.
    scheme_test::BadBlocks bad{{0, 0x1}};
    // Mask 0x2 is DUT 1, so blocks 10, 20 up to 290 give that socket 29 bad blocks; block 0 is bad
    // on DUT 0 and block 500 on DUT 2.
    for (std::uint32_t b = 1; b < 30; ++b) bad[b * 10] = 0x2;
    bad[500] = 0x4;
    EXPECT_EQ(s.PowerUp(bad), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());

    // Lays out blocks 499 to 501, so bad block 500 lies inside the window and its null comes from
    // the bad-block map.
    s.MakeImage(499, 3);
    EXPECT_EQ(ReadPlace(s, 499, 3), s.ImagePage(499, 3));
    EXPECT_EQ(ReadPlace(s, 501, 63), s.ImagePage(501, 63));
    EXPECT_EQ(ReadPlace(s, 500), nullptr);
    // A bad block translates to 0 on the DUT that has it, here DUT 2, and keeps its number on the
    // others.
    EXPECT_EQ(s.Translate(500), (Phys{500, 500, 0, 500}));
    EXPECT_EQ(s.Translate(0), (Phys{0, 0, 0, 0}));
    auto page = s.PageData(500, 1);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(page.data[0], nullptr);
    EXPECT_EQ(s.PageData(501, 1).data[3], s.ImagePage(501, 1));
}

// Leaving a setting out is a case apart from giving it 0, hence -1 for absent. The 64-bit fields
// can hold both -1 and the largest 32-bit total.
struct RangeCase {
    const char* name;
    int move;               // -1 = setting absent
    std::int64_t from;      // -1 = absent
    std::int64_t total;     // -1 = absent
    std::uint32_t prog;     // NumBlocksProgGet
    std::uint32_t first, last;  // chip range of the summary
};

class ReadBackRange : public ::testing::TestWithParam<RangeCase> {};

TEST_P(ReadBackRange, SettingsGiveTheRangeTheSummaryReports)
{
    const RangeCase& c = GetParam();
    SchemeOnHost s;
    if (c.move >= 0) s.Host().SetValue("BBM RB: Move Read Blocks", static_cast<std::uint32_t>(c.move));
    if (c.from >= 0) s.Host().SetValue("BBM RB: Read Chip Blocks From", static_cast<std::uint32_t>(c.from));
    if (c.total >= 0) s.Host().SetValue("BBM RB: Total Read Blocks", static_cast<std::uint32_t>(c.total));
    BadBlockMgr& bbm = s.Build(140);
    EXPECT_EQ(bbm.NumBlocksProgGet(), c.prog);
    const std::string only = "Only blocks #" + std::to_string(c.first) + "th ~ #" + std::to_string(c.last) +
                             "th of the chip will be read and other location of the image file is meaningless\n";
    EXPECT_TRUE(Posted(s, only)) << s.Host().EventLogText();
    if (c.move == 1) {
        const std::string moved = "#" + std::to_string(c.first) + "th ~ #" + std::to_string(c.last) +
                                  "th blocks of the chip will located from 0th ~ #" +
                                  std::to_string(c.last - c.first) + "th blocks of the image file.\n";
        EXPECT_TRUE(Posted(s, moved)) << s.Host().EventLogText();
    }
}

// A start past the device falls back to 0: 2000 with total 10 gives blocks 0 to 9. A total is cut
// at the device end, so 1000 plus 50 stops at 1023 and leaves 24 blocks. In the wrap case 100 +
// 0xFFFFFFFF would be 99 in 32 bits, yet the range must still end at 1023. The program count
// follows the range when blocks are moved and stays 1024 in place.
INSTANTIATE_TEST_SUITE_P(
    Settings, ReadBackRange,
    ::testing::Values(RangeCase{"MovedFifty", 1, 100, 50, 50, 100, 149},
                      RangeCase{"InPlaceFifty", 0, 100, 50, 1024, 100, 149},
                      RangeCase{"InPlaceTotalZero", 0, 100, 0, 1024, 100, 1023},
                      RangeCase{"MovedStartBeyondDevice", 1, 2000, 10, 10, 0, 9},
                      RangeCase{"MovedTotalPastDevice", 1, 1000, 50, 24, 1000, 1023},
                      RangeCase{"MovedTotalAbsentStopsAtDevice", 1, 1000, -1, 24, 1000, 1023},
                      RangeCase{"InPlaceTotalAbsentStopsAtImage", -1, 100, -1, 1024, 100, 1023},
                      RangeCase{"InPlaceStartBeyondTotal", 0, 1024, 5, 1024, 0, 4},
                      RangeCase{"InPlaceTotalThatWouldWrapIsClamped", 0, 100, 0xFFFFFFFF, 1024, 100, 1023}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(ReadBack, MovedReadsChipBlocksIntoImageBlockZeroAndSkipsTheMovedBadOnes)
{
    SchemeOnHost s;
    s.Host().SetValue("BBM RB: Move Read Blocks", 1);
    s.Host().SetValue("BBM RB: Read Chip Blocks From", 100);
    s.Host().SetValue("BBM RB: Total Read Blocks", 50);
    s.Build(140);
    // Chip block 105 bad on DUT 2; block 5 bad on DUT 0 is outside the range.
    ASSERT_EQ(s.PowerUp({{5, 0x1}, {105, 0x4}}), 0);
    // One block more than the range is laid out, so the null for image block 50 comes from the
    // range check and not from the window.
    s.MakeImage(0, 51);
    EXPECT_EQ(s.Translate(0), (Phys{100, 100, 100, 100}));
    // Image block 5 stands for chip block 100 + 5 = 105, and the bad-block lookup has to use the
    // chip number.
    EXPECT_EQ(s.Translate(5), (Phys{105, 105, 0, 105}));
    EXPECT_EQ(ReadPlace(s, 0), s.ImagePage(0, 0));
    EXPECT_EQ(ReadPlace(s, 5, 2), nullptr);
    EXPECT_EQ(ReadPlace(s, 49, 63), s.ImagePage(49, 63));
    EXPECT_EQ(ReadPlace(s, 50), nullptr);
    EXPECT_NE(ose::ConsoleText().find("PageDataGetRead Block #50 over range B\n"), std::string::npos);
}

TEST(ReadBack, InPlaceRangeGivesNullPagesOutsideIt)
{
    SchemeOnHost s;
    s.Host().SetValue("BBM RB: Read Chip Blocks From", 100);
    s.Host().SetValue("BBM RB: Total Read Blocks", 50);
    s.Build(140);
    ASSERT_EQ(s.PowerUp({}), 0);
    // Covers blocks 99 to 150, one neighbour on either side of the range 100 to 149, so both nulls
    // below come from the range limits.
    s.MakeImage(99, 52);
    EXPECT_EQ(ReadPlace(s, 99), nullptr);
    EXPECT_EQ(ReadPlace(s, 100), s.ImagePage(100, 0));
    EXPECT_EQ(ReadPlace(s, 149, 1), s.ImagePage(149, 1));
    EXPECT_EQ(ReadPlace(s, 150), nullptr);
    EXPECT_NE(ose::ConsoleText().find("PageDataGetRead Block #150 over range A\n"), std::string::npos);
    // A page outside the window is refused.
    s.window.end_data_p = s.ImagePage(110, 0) - 1;
    // The window now ends with the last byte of block 109, as end_data_p is inclusive. Block 120
    // is good and in the range, so the call raises 40 here instead of answering null.
    scheme_test::ExpectRaise([&] { ReadPlace(s, 120); }, 40, nullptr);
}

TEST(ReadBack, ReadBadBlocksTreatsThemLikeGoodOnes)
{
    SchemeOnHost s;
    s.Host().SetValue("BBM RB: Read Bad Blocks", 1);
    s.Build(140);
    ASSERT_EQ(s.PowerUp({{9, 0xF}}), 0);
    s.MakeImage(9, 1);
    EXPECT_EQ(s.Translate(9), (Phys{9, 9, 9, 9}));
    EXPECT_EQ(ReadPlace(s, 9), s.ImagePage(9, 0));
    EXPECT_TRUE(Posted(s, "___2nd, Verify may have errors because of the error-bits;\n\n"));
}

TEST(ReadBack, MarkStyleBuildsATableAtTheLocationOrRaises)
{
    {
        SchemeOnHost s;
        s.Host().SetValue("BBM RB: BB Mark Style", 1);
        s.Host().SetValue("BBM RB: BB Mark Location", 0);
        BadBlockMgr& bbm = s.Build(140);
        ASSERT_EQ(bbm.HasSpecialBBmark(), 1);
        // The table is indexed by spare byte: the style code stands at the chosen location,
        // entries before it are 0 and the checked entries after it 15. Style 4 at location 5
        // therefore begins 0, 0, 0, 0, 0, 4, 15.
        const std::uint16_t* t = bbm.GetSpecialBBmark();
        EXPECT_EQ(t[0], 1);
        for (int k = 1; k <= 64; ++k) EXPECT_EQ(t[k], 15) << k;
        EXPECT_TRUE(Posted(s, "BB mark located at #0th of spare area, style is 0x1\n"));
        EXPECT_EQ(s.Destroy(), "BBMgr_ReadBack: dtor\nBadBlockMgr: dtor\n");
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
    {
        SchemeOnHost s;
        s.Host().SetValue("BBM RB: BB Mark Style", 0x4);
        s.Host().SetValue("BBM RB: BB Mark Location", 5);
        const std::uint16_t* t = s.Build(140).GetSpecialBBmark();
        EXPECT_EQ(std::vector<std::uint16_t>(t, t + 7), (std::vector<std::uint16_t>{0, 0, 0, 0, 0, 4, 15}));
    }
    struct Bad {
        int location;  // -1 = absent
        const char* message;
    };
    // Location 64 is the first value past a 64-byte spare area, whose bytes run from 0 to 63.
    for (const Bad& b : {Bad{-1, "'BBM RB: BB Mark Location' missed"}, Bad{64, "'BBM RB: BB Mark Location' has bad value"}}) {
        SchemeOnHost s;
        s.Host().SetValue("BBM RB: BB Mark Style", 1);
        if (b.location >= 0) s.Host().SetValue("BBM RB: BB Mark Location", static_cast<std::uint32_t>(b.location));
        s.Host().SetValue("Bad block handling type", 140);
        // Constructed by hand, so that Initialize runs inside ExpectRaise, where the raise with
        // code 553 is awaited.
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 553, b.message);
    }
}

}  // namespace

namespace {

// A read job with the range moved: chip blocks 100..102 of the master into
// image blocks 0..2, the one bad on another socket left out, nothing read
// beyond the range.
TEST(ReadBackJob, MovedChipBlocksFillTheImageFromBlockZeroAndBadOnesAreSkipped)
{
    SimBench bench;
    e2::Configure(bench, 140, 0);
    bench.Host().SetValue("BBM RB: Move Read Blocks", 1);
    bench.Host().SetValue("BBM RB: Read Chip Blocks From", 100);
    bench.Host().SetValue("BBM RB: Total Read Blocks", 3);
    skip2e2e::ImagePart master(100, 3);
    for (std::uint32_t b = 100; b < 103; ++b)
        for (std::uint32_t p = 0; p < 64; ++p) bench.WriteBytes(1, b, p, 0, master.Page(b, p));
    bench.PlantBadBlock(2, 101);  // bad on another socket: left out of the image

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    sim::NandFpga& fpga = bench.Fpga();
    // Clears the two bits 8 and 9 and puts the value 1 there for DUT 1, leaving the other status
    // bits as they are.
    fpga.SetDutStatus(static_cast<std::uint16_t>((fpga.DutStatus() & ~0x0300u) | (1u << 8)));  // read DUT 1

    // Four blocks are offered for a range of three. The fill 0x5A differs from blank flash, so a
    // block the read never stored can be told from one read as 0xFF.
    std::vector<std::uint8_t> back(4 * static_cast<std::size_t>(e2::kBlockBytes), 0x5A);
    ImagePageInfo w = e2::Window(back, 0, 4);
    EXPECT_EQ(nand->Read(w), 0);
    EXPECT_EQ(nand->PowerDown(), 0);

    auto block_of = [&](std::uint32_t b) {
        return std::vector<std::uint8_t>(back.begin() + static_cast<std::ptrdiff_t>(b) * e2::kBlockBytes,
                                         back.begin() + static_cast<std::ptrdiff_t>(b + 1) * e2::kBlockBytes);
    };
    auto master_block = [&](std::uint32_t b) {
        return std::vector<std::uint8_t>(master.PageAt(b, 0), master.PageAt(b, 0) + e2::kBlockBytes);
    };
    const std::vector<std::uint8_t> untouched(e2::kBlockBytes, 0x5A);
    EXPECT_TRUE(block_of(0) == master_block(100));
    // Chip block 101 holds data on DUT 1, but it is bad on DUT 2, so image block 1 keeps the fill.
    // Block 102 still lands in image block 2; the gap is not closed up.
    EXPECT_TRUE(block_of(1) == untouched);
    EXPECT_TRUE(block_of(2) == master_block(102));
    EXPECT_TRUE(block_of(3) == untouched);
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

}  // namespace
