// "FlashFX Pro 3.0 with MarvelECC" (142) at scheme level: the copies right
// below the bad blocks at the very top, replacements downward from below
// them, the Marvell sector codes in each copy's spare (pairs exchanged on a
// 16-bit bus), and what the scheme refuses.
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
using fxtest::Bytes;
using fxtest::FxScheme;
using fxtest::kBad;
using fxtest::kBmp;
using fxtest::kNowhere;
using fxtest::Replaces;
using scheme_test::ExpectRaise;
using scheme_test::Phys;

constexpr std::uint32_t kId = 142;

// Expected bytes of one BMP copy, main and spare. On a 16-bit bus the page is exchanged before the
// codes are added, because they are computed over the bytes in bus order; the other order would
// give different codes.
Bytes MarvellPage(const Bmp& b, unsigned copy, bool bus16 = false)
{
    Bytes page = BmpPage8(b, copy);
    if (bus16) page = fxtest::Swapped16(page);
    fxtest::AddMarvellSpare(page, 2048, bus16);
    return page;
}

struct Case {
    const char* name;
    std::vector<std::uint32_t> bad;  // on DUT 0 (socket 4)
    // The key counts down from the top block: entry 0 is 1023 and entry 2 is 1021.
    std::map<std::uint32_t, std::uint32_t> entries;
    std::uint32_t copy0;
    std::map<std::uint32_t, std::uint32_t> at;  // logical -> DUT 0's block
    // Expected log of the power-up checks, empty where everything fits.
    std::vector<std::string> lines;
};

// GoogleTest finds this overload by its name and prints the case name in failures instead of the
// raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class MarvelEccPowerUp : public ::testing::TestWithParam<Case> {};

TEST_P(MarvelEccPowerUp, CopiesAndReplacementsComeFromTheTop)
{
    const Case& c = GetParam();
    FxScheme s;
    s.Build(kId);
    fxtest::PerDut bad;
    bad[0] = c.bad;
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    EXPECT_EQ(s.ChecksLog(), c.lines);
    for (unsigned copy = 0; copy < 2; ++copy) {
        EXPECT_EQ(s.PageFor(1000 + copy, 0, 0), MarvellPage({1000, 24, c.entries}, copy)) << "copy " << copy;
        // DUT 1 has no bad blocks, so its table must stay the plain one whatever happens on DUT 0.
        EXPECT_EQ(s.PageFor(1000 + copy, 0, 1), MarvellPage({1000, 24, {{0, kBmp}, {1, kBmp}}}, copy));
    }
    EXPECT_EQ(s.Translate(1000), (Phys{c.copy0, 1022, 1022, 1022}));
    for (const auto& [logical, block] : c.at) EXPECT_EQ(s.Translate(logical)[0], block) << "logical " << logical;
}

// Bad blocks 1022 and 1020 each cost the good block above them too, which takes entries 0 to 3.
// The copies follow at 1019 and 1018, and entries 6 to 23 are blocks 1017 to 1000, replacing 100
// to 117. That fills all 24 entries.
std::map<std::uint32_t, std::uint32_t> ShortReserveEntries()
{
    std::map<std::uint32_t, std::uint32_t> e = {{0, kBad}, {1, kBad}, {2, kBad}, {3, kBad}, {4, kBmp}, {5, kBmp}};
    for (std::uint32_t i = 0; i < 18; ++i) e[6 + i] = Replaces(100 + i);
    return e;
}

std::vector<std::uint32_t> With(std::vector<std::uint32_t> a, const std::vector<std::uint32_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// In DataBlockMeetsABadCandidate, entry 2 is the bad block 1021, so 7 goes on to entry 3, block
// 1020. The 21 in the last row's message is the number of bad blocks, 19 in the data area and two
// at the top.
INSTANTIATE_TEST_SUITE_P(
    Cases, MarvelEccPowerUp,
    ::testing::Values(Case{"NoBadBlocks", {}, {{0, kBmp}, {1, kBmp}}, 1022, {{7, 7}}, {}},
                      Case{"TopBlock", {1023}, {{0, kBad}, {1, kBmp}, {2, kBmp}}, 1021, {}, {}},
                      // 1023 good above a bad 1022: left unused.
                      Case{"BelowTheTop", {1022}, {{0, kBad}, {1, kBad}, {2, kBmp}, {3, kBmp}}, 1020, {}, {}},
                      Case{"DataBlock", {7}, {{0, kBmp}, {1, kBmp}, {2, Replaces(7)}}, 1022, {{7, 1021}}, {}},
                      Case{"DataBlockMeetsABadCandidate", {7, 1021}, {{0, kBmp}, {1, kBmp}, {2, kBad}, {3, Replaces(7)}},
                           1022, {{7, 1020}}, {}},
                      // Six top blocks taken, 18 left for 19 data blocks: n = 21 passes the
                      // checks, the last data block would land on block 999.
                      Case{"ReplacementsRunOutOfTheReserve", With(Blocks(100, 19), {1020, 1022}), ShortReserveEntries(),
                           1018, {{117, 1000}, {118, kNowhere}},
                           {"Reserved block array too small, need:21 blocks on DUT1 \n"}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(MarvelEcc, OnA16BitBusTheCodesAreOfTheBusWordsWithTheirPairsExchanged)
{
    FxScheme s(fxtest::kWide16);
    BadBlockMgr& m = s.Build(kId);
    EXPECT_TRUE(m.HasSpecialBBmark());
    fxtest::PerDut bad;
    bad[2] = {5};
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    // Checks the second copy on DUT 2, so the copy number, the socket and the exchanged pairs all
    // have to be right together.
    EXPECT_EQ(s.PageFor(1001, 0, 2), MarvellPage({1000, 24, {{0, kBmp}, {1, kBmp}, {2, Replaces(5)}}}, 1, true));
}

TEST(MarvelEcc, ASpareTooSmallForTheCodesIsRefused)
{
    // A 2048-byte page does not help if its spare is 32 bytes; it is refused with the same text as
    // a small page.
    for (const fxtest::Geometry& g : {fxtest::kSmallPages, fxtest::Geometry{1024, 2048, 32, 8}}) {
        FxScheme s(g);
        ExpectRaise([&] { s.Build(kId); }, 553, "Only Large page devices supportted by this BBM now");
    }
}

}  // namespace
