// "Datalight FlashFX Pro 3.0" (76) at scheme level, as the engine drives it:
// the reserve, the BMP blocks' selection, each socket's map, replacements
// and page copies after a power-up, the capacity checks and the sockets the
// map cannot serve, on this device, on a 16-bit bus and on larger devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlashFxBmp.h"
#include "flashfx_on_host.h"

namespace {

using fxtest::Bmp;
using fxtest::BmpPage8;
using fxtest::FxScheme;
using fxtest::kBad;
using fxtest::kBmp;
using fxtest::kNowhere;
using fxtest::Replaces;
using fxtest::Blocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;

constexpr std::uint32_t kId = 76;

TEST(DatalightV3, InitializeReservesTheTopAndSelectsTheTwoBmpBlocks)
{
    FxScheme s;
    // Deselects the reserve first, so that finding 1000 and 1001 selected afterwards proves
    // Initialize selected them, while 1002 stays as it was.
    s.Host().SetMapRange(1, 1000, 24, false);
    BadBlockMgr& m = s.Build(kId);
    EXPECT_EQ(m.m_blk_bad_max, 24u);
    // The programmed count adds the two BMP copies to the 1000 data blocks; the readable count
    // leaves them out.
    EXPECT_EQ(m.NumBlocksProgGet(), 1002u);
    EXPECT_EQ(m.NumBlocksReadGet(), 1000u);
    EXPECT_TRUE(s.Host().MapSelected(1, 1000));
    EXPECT_TRUE(s.Host().MapSelected(1, 1001));
    EXPECT_FALSE(s.Host().MapSelected(1, 1002));
    EXPECT_FALSE(m.HasSpecialBBmark());
    EXPECT_EQ(m.GetSpecialBBmark(), nullptr);
    EXPECT_EQ(m.NumWordsProgPerPageGet(1001, 0), 2112u);
    // The size counts spare bytes too: 1000 blocks * 64 pages * 2112 bytes = 135168000.
    EXPECT_TRUE(s.Logged("Max user data size = 135168000 bytes"));
    EXPECT_EQ(s.Destroy(), "BBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n");
}

struct PowerUpCase {
    const char* name;
    std::vector<std::uint32_t> bad;  // on DUT 2
    // The key counts down from the last block: entry k describes block 1023 - k, so 1021 is entry
    // 2 and 1000 is entry 23.
    std::map<std::uint32_t, std::uint32_t> entries;
    // Copy 1 lies one block above copy 0, so a pair at entries 0 and 1 has copy 0 at 1022 and copy
    // 1 at 1023.
    std::uint32_t copy0;                        // DUT 2's BMP copy 0 (kNowhere: none)
    std::map<std::uint32_t, std::uint32_t> at;  // logical -> DUT 2's block
    std::vector<std::string> lines;
    // True when DUT 2 must be reported to the host as failed, with mask 0x4.
    bool failed;
};

void PrintTo(const PowerUpCase& c, std::ostream* os) { *os << c.name; }

class DatalightV3PowerUp : public ::testing::TestWithParam<PowerUpCase> {};

// DUT 2 gets the case's bad blocks; the others none and the plain page.
TEST_P(DatalightV3PowerUp, EachSocketGetsItsMapReplacementsAndCopies)
{
    const PowerUpCase& c = GetParam();
    FxScheme s;
    BadBlockMgr& m = s.Build(kId);
    fxtest::PerDut bad;
    bad[2] = c.bad;
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    EXPECT_EQ(s.ChecksLog(), c.lines);
    if (c.failed)
        EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1}}));
    else
        EXPECT_TRUE(s.Host().FailReports().empty());

    // The map of a socket without bad blocks, expected on the three other DUTs in every case.
    const Bmp plain{1000, 24, {{0, kBmp}, {1, kBmp}}};
    const Bmp mine{1000, 24, c.entries};
    for (unsigned dut = 0; dut < 4; ++dut)
        for (unsigned copy = 0; copy < 2; ++copy) {
            // Both copies are asked for on each socket, so one socket's map showing up in
            // another's page would fail.
            EXPECT_EQ(s.PageFor(1000 + copy, 0, dut), BmpPage8(dut == 2 ? mine : plain, copy))
                << "DUT " << dut << " copy " << copy;
            EXPECT_EQ(s.PageFor(1000 + copy, 1, dut), fxtest::Bytes(2112, 0xFF));
        }
    // kNowhere is passed on unchanged; adding 1 to it would give a different number.
    const std::uint32_t copy1 = c.copy0 == kNowhere ? kNowhere : c.copy0 + 1;
    EXPECT_EQ(s.Translate(1000), (Phys{1022, 1022, c.copy0, 1022}));
    EXPECT_EQ(s.Translate(1001), (Phys{1023, 1023, copy1, 1023}));
    // Only DUT 2 moves the block; the other sockets keep logical and physical equal.
    for (const auto& [logical, block] : c.at) EXPECT_EQ(s.Translate(logical), (Phys{logical, logical, block, logical}));
    (void)m;
}

// Entries 0 and 1 are the BMP copies, so replacements start at entry 2: for 22 bad blocks from 100
// on, entry 2 replaces 100 and entry 23 replaces 121.
std::map<std::uint32_t, std::uint32_t> DataAreaEntries(std::uint32_t first_bad, std::uint32_t count)
{
    std::map<std::uint32_t, std::uint32_t> e = {{0, kBmp}, {1, kBmp}};
    for (std::uint32_t i = 0; i < count; ++i) e[2 + i] = Replaces(first_bad + i);
    return e;
}

// The index is printed in hexadecimal, so 22 blocks give 2 to 17. These lines number the socket
// from 0, while the failure texts call the same socket DUT3.
std::vector<std::string> MainAreaLines(std::uint32_t count)
{
    std::vector<std::string> lines;
    for (std::uint32_t i = 0; i < count; ++i) {
        char text[64];
        std::snprintf(text, sizeof text, "Main Area bad blocks - Skt:2 Index:%X", 2 + i);
        lines.push_back(text);
    }
    return lines;
}

// Every second block up to top, in ascending order: Alternate(1023, 12) gives 1001, 1003 and so on
// to 1023.
std::vector<std::uint32_t> Alternate(std::uint32_t top, unsigned count)
{
    std::vector<std::uint32_t> b;
    for (unsigned i = count; i-- > 0;) b.push_back(top - 2 * i);
    return b;
}

// The first list is taken by value and extended, so the result keeps the order in which the scheme
// logs: the failure, then the blocks it still placed.
std::vector<std::string> With(std::vector<std::string> first, const std::vector<std::string>& more)
{
    first.insert(first.end(), more.begin(), more.end());
    return first;
}

// Entries 0, 2 and so on to 22 are the odd blocks from 1023 down to 1001. No entry is marked as a
// BMP copy, because no pair was found.
std::map<std::uint32_t, std::uint32_t> AlternateEntries()
{
    std::map<std::uint32_t, std::uint32_t> e;
    for (std::uint32_t k = 0; k <= 22; k += 2) e[k] = kBad;
    return e;
}

std::vector<std::string> AlternateLines()
{
    std::vector<std::string> lines;
    for (std::uint32_t k = 0; k <= 22; k += 2) {
        char text[64];
        std::snprintf(text, sizeof text, "RBA area bad blocks - Skt:2 Index:%X", k);
        lines.push_back(text);
    }
    lines.push_back("No free block pair for the block map on DUT3 \n");
    return lines;
}

// The reserve has 24 entries and the copies take two, which leaves 22 replacements. A bad reserved
// block uses up its entry and is skipped: with 1021 bad, block 5 goes to 1020 and block 300 to
// 1019. If 1023 is bad, the pair moves down to 1021 and 1022.
INSTANTIATE_TEST_SUITE_P(
    Cases, DatalightV3PowerUp,
    ::testing::Values(
        PowerUpCase{"NoBadBlocks", {}, {{0, kBmp}, {1, kBmp}}, 1022, {{5, 5}}, {}, false},
        PowerUpCase{"TopBlock", {1023}, {{0, kBad}, {1, kBmp}, {2, kBmp}}, 1021, {}, {"RBA area bad blocks - Skt:2 Index:0"}, false},
        // The search from the top skips the copies.
        PowerUpCase{"DataBlock", {5}, {{0, kBmp}, {1, kBmp}, {2, Replaces(5)}}, 1022, {{5, 1021}, {6, 6}},
                    {"Main Area bad blocks - Skt:2 Index:2"}, false},
        PowerUpCase{"DataAndReserveBlocks", {5, 300, 1021}, {{0, kBmp}, {1, kBmp}, {2, kBad}, {3, Replaces(5)}, {4, Replaces(300)}},
                    1022, {{5, 1020}, {300, 1019}},
                    {"RBA area bad blocks - Skt:2 Index:2", "Main Area bad blocks - Skt:2 Index:3",
                     "Main Area bad blocks - Skt:2 Index:4"},
                    false},
        PowerUpCase{"TwentyTwoDataBlocksFill", Blocks(100, 22), DataAreaEntries(100, 22), 1022, {{100, 1021}, {121, 1000}},
                    MainAreaLines(22), false},
        // n = R - 1: failed, the map still built with what fits, the last block nowhere.
        PowerUpCase{"TwentyThreeDataBlocks", Blocks(100, 23), DataAreaEntries(100, 22), 1022, {{121, 1000}, {122, kNowhere}},
                    With({"Reserved block array too small, need:23 blocks on DUT3 \n"}, MainAreaLines(22)), true},
        // Every other reserved block bad: no two adjacent good ones below entry R - 1.
        PowerUpCase{"NoFreePair", Alternate(1023, 12), AlternateEntries(), kNowhere, {}, AlternateLines(), true}),
    [](const ::testing::TestParamInfo<PowerUpCase>& info) { return std::string(info.param.name); });

TEST(DatalightV3, AReserveTheMapCannotDescribeIsRefused)
{
    // 64 blocks: R = 1, no room for two copies; 512-byte pages on 8192 blocks:
    // R = 192 above the 120 entries; 21547 blocks of 2048 bytes: R = 505 above 504.
    const fxtest::Geometry refused[] = {{64, 2048, 64, 8}, {8192, 512, 16, 8}, {21547, 2048, 64, 8}};
    // The reserve in these cases matches blocks * 24 / 1024 rounded down: 64 gives 1, 8192 gives
    // 192 and 21547 gives 505.
    for (const fxtest::Geometry& g : refused) {
        FxScheme s(g);
        ExpectRaise([&] { s.Build(kId); }, 553, "RBA area size not supported by the block map.");
    }
    // The accepted side of the limit: 21504 blocks give exactly 504.
    FxScheme largest({21504, 2048, 64, 8});
    EXPECT_EQ(largest.Build(kId).m_blk_bad_max, 504u);
}

TEST(DatalightV3, CapacityLimitsOfTheMapOnLargerDevices)
{
    struct Case {
        fxtest::Geometry g;
        // Tested on both sides of the limit, reserve less two: 120 allows 118 bad blocks and 504
        // allows 502.
        std::uint32_t bad;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {fxtest::kSmallPages, 118, {}},
        {fxtest::kSmallPages, 119,
         {"Reserved block array too small, need:119 blocks on DUT1 \n", "Map table is too small for 119 blocks on DUT1 \n"}},
        {{21504, 2048, 64, 8}, 502, {}},
        {{21504, 2048, 64, 8}, 503,
         {"Reserved block array too small, need:503 blocks on DUT1 \n", "Map table is too small for 503 blocks on DUT1 \n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.g.dev_blocks) + " blocks, " + std::to_string(c.bad) + " bad");
        FxScheme s(c.g);
        BadBlockMgr& m = s.Build(kId);
        fxtest::PerDut bad;
        bad[0] = Blocks(100, c.bad);
        EXPECT_EQ(s.PowerUpWith(bad), 0);
        std::vector<std::string> failures;
        // The line logged for each replaced block is dropped, which leaves the failures only.
        for (const std::string& line : s.ChecksLog())
            if (line.find("Main Area") == std::string::npos) failures.push_back(line);
        EXPECT_EQ(failures, c.lines);
        // Each failure line comes with one report to the host, so one block too many gives two
        // reports.
        EXPECT_EQ(s.Host().FailReports().size(), c.lines.size());
        // Every block that fits gets a replacement, downward from the top.
        const std::uint32_t d = c.g.dev_blocks, r = m.m_blk_bad_max;
        // The two copies hold d - 1 and d - 2, so the first replacement is d - 3.
        EXPECT_EQ(s.Translate(100)[0], d - 3);
        // The last bad block that fits gets the lowest reserved block. With 5120 blocks and a
        // reserve of 120, block 217 goes to 5000.
        EXPECT_EQ(s.Translate(100 + r - 3)[0], d - r);
        if (c.bad > r - 2) {
            EXPECT_EQ(s.Translate(100 + r - 2)[0], kNowhere);
        }
    }
}

TEST(DatalightV3, SmallPagesRecordTheirPageSizeAndBlockCode)
{
    FxScheme s(fxtest::kSmallPages);
    s.Build(kId);
    fxtest::PerDut none;
    EXPECT_EQ(s.PowerUpWith(none), 0);
    // 64 pages of 512 bytes: 0x8000, code 15.
    const Bmp page{5000, 120, {{0, kBmp}, {1, kBmp}}, 15};
    // The first BMP copy is logical block 5000, which is 5120 blocks less the reserve of 120.
    EXPECT_EQ(s.PageFor(5000, 0, 1), BmpPage8(page, 0, 512, 16));
    EXPECT_EQ(s.Translate(5001), (Phys{5119, 5119, 5119, 5119}));
}

TEST(DatalightV3, A16BitBusGetsTheMarkTableAndEveryPageWordExchanged)
{
    FxScheme s(fxtest::kWide16);
    BadBlockMgr& m = s.Build(kId);
    ASSERT_TRUE(m.HasSpecialBBmark());
    const std::uint16_t* table = m.GetSpecialBBmark();
    // Stops the test before the next line reads seven words through the pointer.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<std::uint16_t>(table, table + 7), (std::vector<std::uint16_t>{3, 0, 3, 0, 0, 0, 15}));
    EXPECT_TRUE(s.Logged("Max user data size = 135168000 bytes"));

    fxtest::PerDut bad;
    bad[3] = {7};
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    const fxtest::Bytes page = s.PageFor(1001, 0, 3);
    // Literal bytes, so the page's start is checked independently of the helpers used for the
    // comparison of the whole page.
    EXPECT_EQ(fxtest::Bytes(page.begin(), page.begin() + 8), (fxtest::Bytes{0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7}));
    // Logical block 1001 is copy 1. Bad block 7 takes entry 2, the first after the two copies.
    EXPECT_EQ(page, fxtest::Swapped16(BmpPage8({1000, 24, {{0, kBmp}, {1, kBmp}, {2, Replaces(7)}}}, 1)));
    // The count 1000 | bit 31 as the 16-bit bus carries it: (v >> 8), v, (v >> 24), (v >> 16).
    EXPECT_EQ(fxtest::Bytes(page.begin() + 8, page.begin() + 12), (fxtest::Bytes{0x03, 0xE8, 0x80, 0x00}));
}

TEST(DatalightV3, AHostHeapWithoutRoomStopsTheJob)
{
    {
        FxScheme s;
        s.Build(kId);
        // Set after Build, so that the allocation that fails is the one made during power-up.
        s.Host().FailMallocAt(1);
        ExpectRaise([&] { s.PowerUp({}); }, 553, "Malloc is not successful.");
        EXPECT_EQ(s.Host().LastException()->line, 712);
    }
    FxScheme wide(fxtest::kWide16);
    // On a 16-bit bus Build already allocates, so the failure has to be set before it and is
    // raised there.
    wide.Host().FailMallocAt(1);
    ExpectRaise([&] { wide.Build(kId); }, 553, "Malloc is not successful.");
}

}  // namespace
