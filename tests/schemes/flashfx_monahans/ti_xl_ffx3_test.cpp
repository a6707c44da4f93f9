// "TI X-Loader and FFX3.0" (141) at scheme level: the two boot images laid
// out over their areas' good blocks with the padding deselected, the file
// system's replacements and BMP copies taken from the top, its page fields
// counted from the file-system start, and the settings and bad blocks it
// refuses.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "FlashFxBmp.h"
#include "flashfx_on_host.h"

namespace {

using fxtest::Blocks;
using fxtest::Bmp;
using fxtest::BmpPage8;
using fxtest::FxScheme;
using fxtest::kBad;
using fxtest::kBmp;
using fxtest::kNowhere;
using fxtest::OddParity;
using scheme_test::ExpectRaise;
using scheme_test::Phys;

constexpr std::uint32_t kId = 141;
// The file-system start the scheme uses when no setting changes it. FsEntry and Page are computed
// from it, so the power-up cases must leave that setting alone.
constexpr std::uint32_t kFs = 165;

// A file-system block's entry: its distance from the file-system start, odd parity in bit 31.
std::uint32_t FsEntry(std::uint32_t bad) { return OddParity(bad - kFs, 31); }

// Q = (1024 - 165) * 3 / 128 = 20 recorded reserved blocks, 839 data blocks.
Bmp Page(std::map<std::uint32_t, std::uint32_t> entries) { return Bmp{839, 20, std::move(entries)}; }

TEST(TiXlFfx3, DefaultsLayTheAreasOutAndDeselectThePadding)
{
    FxScheme s;
    BadBlockMgr& m = s.Build(kId);
    EXPECT_EQ(s.InitializeLog(),
              (std::vector<std::string>{"Bad blocking scheme = TI X-Loader and FFX3.0",
                                        "1st ptn, start at blk #0, total #52 blks\n",
                                        "2nd ptn, start at blk #53, total #56 blks\n", "FFX ptn, start at blk #165\n"}));
    std::vector<std::uint32_t> deselected;
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (!s.Host().MapSelected(1, b)) deselected.push_back(b);
    // Image 1 takes blocks 0 to 51 and image 2 starts at 53, which leaves block 52. Image 2 ends
    // at 108 and the file system starts at 165, which leaves 109 to 164, 56 blocks.
    std::vector<std::uint32_t> padding = Blocks(109, 56);
    padding.insert(padding.begin(), 52);
    EXPECT_EQ(deselected, padding);
    // 165 + 839 = 1004 blocks hold data, and the two BMP copies are programmed as logical 1004 and
    // 1005. They are not part of the read count.
    EXPECT_EQ(m.NumBlocksProgGet(), 1006u);
    EXPECT_EQ(m.NumBlocksReadGet(), 1004u);
    EXPECT_FALSE(m.HasSpecialBBmark());

    fxtest::PerDut none;
    EXPECT_EQ(s.PowerUpWith(none), 0);
    EXPECT_EQ(s.PageFor(1004, 0, 0), BmpPage8(Page({{0, kBmp}, {1, kBmp}}), 0));
    EXPECT_EQ(s.PageFor(1005, 0, 0), BmpPage8(Page({{0, kBmp}, {1, kBmp}}), 1));
    // The first copy goes to the lower of the two top blocks, 1022, and the second to 1023.
    EXPECT_EQ(s.Translate(1004), (Phys{1022, 1022, 1022, 1022}));
    // Padding has no place on any socket as long as no boot block was shifted into it.
    EXPECT_EQ(s.Translate(52), (Phys{kNowhere, kNowhere, kNowhere, kNowhere}));
    EXPECT_EQ(s.Translate(700), (Phys{700, 700, 700, 700}));
    EXPECT_EQ(s.Destroy(), "BBMgr_TI_XL_FFX3: dtor\nBadBlockMgr: dtor\n");
}

struct PowerUpCase {
    const char* name;
    // Empty means the default layout checked above.
    std::map<std::string, std::uint32_t> settings;
    std::vector<std::uint32_t> bad;  // on DUT 1 (socket 3)
    std::map<std::uint32_t, std::uint32_t> at;  // logical -> DUT 1's block
    // Expected BMP, with keys counting down from block 1023 as 0. Bad blocks in the boot areas do
    // not appear in it.
    std::map<std::uint32_t, std::uint32_t> entries;
    // kNowhere here says that the copies found no room on DUT 1.
    std::uint32_t copy0;
    std::vector<std::string> lines;
};

void PrintTo(const PowerUpCase& c, std::ostream* os) { *os << c.name; }

class TiXlFfx3PowerUp : public ::testing::TestWithParam<PowerUpCase> {};

TEST_P(TiXlFfx3PowerUp, BootBlocksShiftInTheirAreasAndFileSystemBlocksAreReplacedFromTheTop)
{
    const PowerUpCase& c = GetParam();
    FxScheme s;
    for (const auto& [key, value] : c.settings) s.Host().SetValue(key, value);
    s.Build(kId);
    fxtest::PerDut bad;
    bad[1] = c.bad;
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    EXPECT_EQ(s.ChecksLog(), c.lines);
    // A failing socket must be reported once, and a passing one not at all.
    EXPECT_EQ(s.Host().FailReports().size(), c.lines.empty() ? 0u : 1u);
    for (const auto& [logical, block] : c.at) EXPECT_EQ(s.Translate(logical)[1], block) << "logical " << logical;
    // Compared for the failing rows too: the BMP page is still built from what the power-up worked
    // out before it gave up.
    EXPECT_EQ(s.PageFor(1004, 0, 1), BmpPage8(Page(c.entries), 0));
    // kNowhere is a marker and not a block number, so it must not be counted up for the second
    // copy.
    const std::uint32_t copy1 = c.copy0 == kNowhere ? kNowhere : c.copy0 + 1;
    EXPECT_EQ(s.Translate(1005), (Phys{1023, copy1, 1023, 1023}));
}

// The BMP of a socket with no bad block in its file-system area. Rows with bad boot blocks alone
// expect exactly this.
const std::map<std::uint32_t, std::uint32_t> kTop = {{0, kBmp}, {1, kBmp}};

// Every other block bad from 1022 down to `lowest`: each hides the good block above it.
std::vector<std::uint32_t> EveryOtherFromTop(std::uint32_t lowest)
{
    std::vector<std::uint32_t> b;
    // `lowest` must be even for the walk to reach 1022. From 1004 it gives ten blocks, 1004 to
    // 1022.
    for (std::uint32_t x = lowest; x <= 1022; x += 2) b.push_back(x);
    return b;
}

std::map<std::uint32_t, std::uint32_t> EveryOtherEntries(std::uint32_t blocks)
{
    std::map<std::uint32_t, std::uint32_t> e;
    // A bad block and the good one it hides are both entered as bad, so 20 entries stand for
    // blocks 1023 to 1004, the entire reserve.
    for (std::uint32_t k = 0; k < blocks; ++k) e[k] = kBad;
    return e;
}

std::vector<std::uint32_t> With(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Entries 0 to 3 are blocks 1023 to 1020, lost to the bad 1022 and 1020, and the copies sit at
// 1019 and 1018. The remaining 14 entries, blocks 1017 to 1004, replace 300 to 313, so a fifteenth
// bad block finds nothing.
std::map<std::uint32_t, std::uint32_t> ShortReserveEntries()
{
    auto e = EveryOtherEntries(4);
    e[4] = e[5] = kBmp;
    for (std::uint32_t i = 0; i < 14; ++i) e[6 + i] = FsEntry(300 + i);
    return e;
}

// Image 1 has one padding block, 52, so two bad blocks are too many. An image 2 of 108 blocks ends
// at 160 and leaves four, 161 to 164, for five bad blocks. With image 1 starting at 2, bad block 1
// lies in front of it and no shift can help. The reserve messages count bad blocks from the
// file-system start upward: 15 + 2 = 17, and ten in the last row.
INSTANTIATE_TEST_SUITE_P(
    Cases, TiXlFfx3PowerUp,
    ::testing::Values(
        // Logical 10..51 move up one; block 52 is no longer padding.
        PowerUpCase{"BootBlockInImage1", {}, {10}, {{9, 9}, {10, 11}, {51, 52}, {52, kNowhere}, {53, 53}}, kTop, 1022, {}},
        PowerUpCase{"Image2sFirstBlock", {}, {53}, {{52, kNowhere}, {53, 54}, {108, 109}}, kTop, 1022, {}},
        PowerUpCase{"TwoInImage1", {}, {10, 20}, {}, kTop, 1022,
                    {"There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"}},
        PowerUpCase{"Image2OverItsPadding", {{"TI Partition: 2nd Image Code Size (blocks)", 108}}, Blocks(60, 5), {},
                    kTop, 1022,
                    {"There are too many bad blocks in Image 2 on the device need:5 blocks of padding on DUT3 \n"}},
        PowerUpCase{"InFrontOfImage1",
                    {{"TI Parition: 1st Image Start Block", 2}, {"TI Partition: 1st Image Code Size (blocks)", 50}}, {1}, {}, kTop, 1022,
                    {"Bad block in front of Image 1 on DUT3 \n"}},
        // 300 - 165 = 135, four 1-bits: bit 31 set.
        PowerUpCase{"FileSystemBlock", {}, {300}, {{300, 1021}, {301, 301}}, {{0, kBmp}, {1, kBmp}, {2, FsEntry(300)}},
                    1022, {}},
        PowerUpCase{"FileSystemBlockMeetsABadCandidate", {}, {300, 1021}, {{300, 1020}},
                    {{0, kBmp}, {1, kBmp}, {2, kBad}, {3, FsEntry(300)}}, 1022, {}},
        PowerUpCase{"TopBlock", {}, {1023}, {}, {{0, kBad}, {1, kBmp}, {2, kBmp}}, 1021, {}},
        // A good 1023 above a bad 1022 is left unused.
        PowerUpCase{"BelowTheTopBlock", {}, {1022}, {}, {{0, kBad}, {1, kBad}, {2, kBmp}, {3, kBmp}}, 1020, {}},
        PowerUpCase{"BootBlocksGetNoReplacement", {}, {10, 300}, {{10, 11}, {300, 1021}},
                    {{0, kBmp}, {1, kBmp}, {2, FsEntry(300)}}, 1022, {}},
        // The top walk leaves 14 reserved blocks below the copies for 15 file-system blocks.
        PowerUpCase{"ReplacementsRunOutOfTheReserve", {}, With(Blocks(300, 15), {1020, 1022}),
                    {{313, 1004}, {314, kNowhere}}, ShortReserveEntries(), 1018,
                    {"Reserved block array too small, need:17 blocks on DUT2 \n"}},
        // The copies would land below the reserve, on data blocks.
        PowerUpCase{"CopiesBelowTheReserve", {}, EveryOtherFromTop(1004), {}, EveryOtherEntries(20), kNowhere,
                    {"Reserved block array too small, need:10 blocks on DUT2 \n"}}),
    [](const ::testing::TestParamInfo<PowerUpCase>& info) { return std::string(info.param.name); });

TEST(TiXlFfx3, SettingsItRefuses)
{
    // Sizes are refused from the first value that reaches into the next area: 54 blocks from 0
    // would cover block 53, where image 2 starts, and 113 from 53 would cover 165. Equal starts,
    // such as 53 for both image 2 and the file system, already count as out of order.
    const struct {
        std::map<std::string, std::uint32_t> settings;
        const char* text;
    } cases[] = {
        {{{"TI Partition: 2nd Image Start Block", 0}}, "Image 1 followed by 2 then File System"},
        {{{"TI Partition: FS Image Start Block", 53}}, "Image 1 followed by 2 then File System"},
        {{{"TI Partition: 1st Image Code Size (blocks)", 54}},
         "the value of 'TI Partition: 1st Image Code Size (blocks)' is over range!"},
        {{{"TI Partition: 2nd Image Code Size (blocks)", 113}},
         "the value of 'TI Partition: 2nd Image Code Size (blocks)' is over range!"},
        // The BMP copies' logical blocks are 1004 and 1005.
        {{{"TI Partition: FS Image Start Block", 1004}}, "the value of 'TI Partition: FS Image Start Block' is over range!"},
    };
    for (const auto& c : cases) {
        FxScheme s;
        for (const auto& [key, value] : c.settings) s.Host().SetValue(key, value);
        ExpectRaise([&] { s.Build(kId); }, 553, c.text);
    }
    {
        FxScheme s;
        s.Host().SetValue("TI Partition: 2nd Image Start Block", 0);
        ExpectRaise([&] { s.Build(kId); }, 553, "Image 1 followed by 2 then File System");
        // The line number kept in the exception record is compared too, so a change to the scheme
        // that alters it shows up here even when the text stays the same.
        EXPECT_EQ(s.Host().LastException()->line, 277);
    }
    {
        // The largest areas that fit: no padding at all.
        FxScheme fits;
        // 53 blocks fill 0 to 52 and 112 fill 53 to 164, so both areas end right before the next
        // one. The programmed count stays 1006, as it does not depend on the padding.
        fits.Host().SetValue("TI Partition: 1st Image Code Size (blocks)", 53);
        fits.Host().SetValue("TI Partition: 2nd Image Code Size (blocks)", 112);
        EXPECT_EQ(fits.Build(kId).NumBlocksProgGet(), 1006u);
    }
    FxScheme last_fs;
    // One below the refused 1004, which leaves a file system of a single data block. The check is
    // simply that Build raises nothing.
    last_fs.Host().SetValue("TI Partition: FS Image Start Block", 1003);
    last_fs.Build(kId);
}

TEST(TiXlFfx3, ReserveAndHeapChecks)
{
    {
        FxScheme s(fxtest::kThisDevice, 1);
        ExpectRaise([&] { s.Build(kId); }, 553, "RBA area size not supported by the block map.");
    }
    FxScheme s;
    // The first allocation succeeds, so the error comes when one socket already has its map.
    s.Host().FailMallocAt(2);  // the second socket's map
    ExpectRaise([&] { s.Build(kId); }, 553, "Malloc is not successful.");
}

}  // namespace
