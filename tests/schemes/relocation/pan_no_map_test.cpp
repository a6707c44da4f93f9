// The PAN No Map twins ("PAN No Map style" 127, "PAN No Map Config style"
// 169): the boot area of each page geometry, the replacement of the data
// part's bad blocks from the top of the boot area, each twin's socket rule
// and line, and a four-socket job of each.
#include <gtest/gtest.h>

#include "image_blocks_e2e.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::RejectedForBadBlocks;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kPlain = 127;
constexpr std::uint32_t kConfig = 169;
// Read by the Config twin. When it is absent, the size of the replacement area, 32 in the default
// geometry, is the limit.
const char kLimitKey[] = "# of Allowable Bad Blocks in Boot Area";

// Marks count consecutive blocks from first as bad on the DUTs whose bits are set in mask.
BadBlocks BadRun(std::uint32_t first, std::uint32_t count, std::uint8_t mask)
{
    BadBlocks bad;
    for (std::uint32_t b = first; b < first + count; ++b) bad[b] = mask;
    return bad;
}

BadBlocks Merge(BadBlocks a, const BadBlocks& b)
{
    // Masks are combined with OR, so a block in both sets stays bad for the DUTs of either one.
    for (const auto& [block, mask] : b) a[block] |= mask;
    return a;
}

struct GeometryCase {
    const char* name;
    BadBlockMgr::BB_SCHEME_PARAMS params;  // flashapi_p filled in by the test
    std::uint32_t boot_blocks, allowed;    // Nb, A
};

void PrintTo(const GeometryCase& c, std::ostream* os) { *os << c.name; }

class PanNoMapGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(PanNoMapGeometry, BootAreaFollowsThePageGeometry)
{
    const GeometryCase& c = GetParam();
    const std::uint32_t Nb = c.boot_blocks, A = c.allowed;
    for (std::uint32_t id : {kPlain, kConfig}) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        s.params = c.params;
        // The case carries a null pointer here, because the host exists only once the fixture
        // does; it has to be set after the parameters are copied and before Build.
        s.params.flashapi_p = &s.Host();
        s.Host().SetMapRange(1, 0, sim::SimHost::kMapBlocks, true);
        BadBlockMgr& bbm = s.Build(id);
        // The replacement area is not programmed as image: with 512 boot blocks and 32 of them for
        // replacements, 480 are left.
        EXPECT_EQ(bbm.NumBlocksProgGet(), Nb - A);
        EXPECT_EQ(bbm.NumBlocksReadGet(), Nb - A);
        // Everything from the replacement area on leaves map 1, without a commit.
        EXPECT_TRUE(s.Host().MapSelected(1, Nb - A - 1));
        for (std::uint32_t b : {Nb - A, Nb, c.params.dev_blocks - 1}) EXPECT_FALSE(s.Host().MapSelected(1, b)) << b;
        EXPECT_EQ(s.Host().MapCommits(), 0u);

        // On DUT 0 the top block, Nb - 1, is bad as well, so its bad block 5 has to take Nb - 2.
        // DUT 1's bad block is the last of the data part and gets Nb - 1.
        ASSERT_EQ(s.PowerUp({{5, 0x1}, {Nb - A - 1, 0x2}, {Nb - 1, 0x1}}), 0);
        EXPECT_EQ(s.Translate(5), (Phys{Nb - 2, 5, 5, 5}));
        EXPECT_EQ(s.Translate(Nb - A - 1), (Phys{Nb - A - 1, Nb - 1, Nb - A - 1, Nb - A - 1}));
        // A block of the replacement area translates to itself, even on DUT 0 where it is bad.
        EXPECT_EQ(s.Translate(Nb - 1), (Phys{Nb - 1, Nb - 1, Nb - 1, Nb - 1}));
        ExpectRaise([&] { s.Translate(Nb); }, 40, nullptr);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PanNoMapGeometry,
    ::testing::Values(
        GeometryCase{"512_words_32_pages", {4096, 4096, 32, 20, 512, 16, nullptr, 8, 0, 0, 0, 0, 0}, 1024, 32},
        GeometryCase{"2048_words_64_pages", {1024, 1024, 64, 20, 2048, 64, nullptr, 8, 0, 0, 0, 0, 0}, 512, 32},
        GeometryCase{"4096_words_64_pages", {2048, 2048, 64, 20, 4096, 128, nullptr, 8, 0, 0, 0, 0, 0}, 256, 16}),
    [](const ::testing::TestParamInfo<GeometryCase>& i) { return std::string(i.param.name); });

TEST(PanNoMap, AGeometryWithoutARowOrADeviceSmallerThanItsBootAreaRaises40)
{
    // Each entry misses in one respect: the pages per block, the page size in words, or the number
    // of blocks.
    const BadBlockMgr::BB_SCHEME_PARAMS refused[] = {
        {1024, 1024, 128, 20, 2048, 64, nullptr, 8, 0, 0, 0, 0, 0},  // no row for 128 pages
        {1024, 1024, 64, 20, 1024, 32, nullptr, 16, 0, 0, 0, 0, 0},  // 1024 words
        {511, 511, 64, 20, 2048, 64, nullptr, 8, 0, 0, 0, 0, 0},     // one block short of Nb = 512
    };
    for (std::uint32_t id : {kPlain, kConfig})
        for (const auto& p : refused) {
            SCOPED_TRACE(std::to_string(id) + ": " + std::to_string(p.dev_blocks) + " blocks");
            SchemeOnHost s;
            s.params = p;
            s.params.flashapi_p = &s.Host();
            // Taken after the fixture is set up and just before Build, so an equal count
            // afterwards means that the refused scheme left nothing in the pool.
            const int pool = LM_Phapi::PoolBlocksInUse();
            ExpectRaise([&] { s.Build(id); }, 40, "Device with these parameters is not found in table");
            EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), pool);
        }
}

TEST(PanNoMap, TheDataPartsBadBlocksTakeTheBootAreasTopBlocksInTurn)
{
    for (std::uint32_t id : {kPlain, kConfig}) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        s.Build(id);
        // 5 and 200 lie in the data part and are replaced in ascending order. 511 is in the
        // replacement area and 700 past the boot area, so neither needs a replacement.
        ASSERT_EQ(s.PowerUp({{5, 0x3}, {200, 0x1}, {511, 0x2}, {700, 0x4}}), 0);
        EXPECT_TRUE(s.Host().FailReports().empty());
        EXPECT_EQ(s.Translate(5), (Phys{511, 510, 5, 5}));  // DUT 1 meets its bad 511 and moves to 510
        EXPECT_EQ(s.Translate(200), (Phys{510, 200, 200, 200}));
        EXPECT_EQ(s.Translate(6), (Phys{6, 6, 6, 6}));
        EXPECT_EQ(s.Translate(511), (Phys{511, 511, 511, 511}));
        // 479 is the last block of the data part and 480 the first of the replacement area.
        EXPECT_EQ(s.Translate(479), (Phys{479, 479, 479, 479}));
        EXPECT_EQ(s.Destroy(), id == kPlain ? "BBMgrPAN_No_Map: dtor\nBadBlockMgr: dtor\n"
                                            : "BBMgrPAN_No_Map_Config: dtor\nBadBlockMgr: dtor\n");
    }
}

struct RuleCase {
    const char* name;
    std::uint32_t id;
    std::uint32_t limit;  // the Config twin's setting; 0: absent
    BadBlocks bad;        // DUT 1's, with "BB: max allowed" 40
    const char* line;     // null: the socket passes
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class PanNoMapRules : public ::testing::TestWithParam<RuleCase> {};

// DUT 1 is socket 3 in the lines.
TEST_P(PanNoMapRules, FailTheSocketWithTheTwinsLine)
{
    const RuleCase& c = GetParam();
    SchemeOnHost s;
    // Raised to 40 so that 33 bad blocks stay within the device's allowance and the twin's own
    // limit decides.
    s.params.blk_bad_max = 40;
    // A limit of 0 leaves the setting absent, which differs from setting it to zero.
    if (c.limit) s.Host().SetValue(kLimitKey, c.limit);
    s.Build(c.id);
    // The answer stays 0 when DUT 1 alone fails; the verdict is read from the host.
    EXPECT_EQ(s.PowerUp(c.bad), 0);
    s.ExpectVerdict(1, c.line);
    // A failed socket keeps its blocks where they are.
    if (c.line) {
        EXPECT_EQ(s.Translate(10)[1], 10u);
    }
}

// 600 to 632 lie past the 512 boot blocks: the plain twin counts them, the Config twin does not.
// The run from 480 lies in the replacement area and still counts, so 20 + 13 = 33 passes the limit
// of 32. A limit is broken by exceeding it: six bad blocks fail at 5 and pass at 6. A setting of
// 40 does not help against 33 replacements, as the area has 32 blocks.
INSTANTIATE_TEST_SUITE_P(
    Cases, PanNoMapRules,
    ::testing::Values(
        RuleCase{"plain_counts_every_bad_block", kPlain, 0, BadRun(600, 33, 0x2),
                 "Too many bad blocks in SKT3 (33 bad blks)"},
        RuleCase{"config_counts_the_boot_area_only", kConfig, 0, BadRun(600, 33, 0x2), nullptr},
        RuleCase{"config_limit_is_the_replacement_area_when_absent", kConfig, 0,
                 Merge(BadRun(10, 20, 0x2), BadRun(480, 13, 0x2)),
                 "Too many bad blocks in Boot Storage Area of SKT3 (33 bad blks)"},
        RuleCase{"config_limit_from_its_setting", kConfig, 5, BadRun(10, 6, 0x2),
                 "Too many bad blocks in Boot Storage Area of SKT3 (6 bad blks)"},
        RuleCase{"config_limit_from_its_setting_not_reached", kConfig, 6, BadRun(10, 6, 0x2), nullptr},
        RuleCase{"thirty_two_replacements_fill_the_area", kPlain, 0, BadRun(10, 32, 0x2), nullptr},
        // Over the replacement area: the twin's line, not 40 for every socket.
        RuleCase{"config_thirty_three_replacements", kConfig, 40, BadRun(10, 33, 0x2),
                 "Too many bad blocks in Boot Storage Area of SKT3 (33 bad blks)"},
        RuleCase{"plain_thirty_three_replacements", kPlain, 0, BadRun(10, 33, 0x2),
                 "Too many bad blocks in SKT3 (33 bad blks)"}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST(PanNoMap, ThirtyTwoReplacementsEndOnTheReplacementAreasFirstBlock)
{
    SchemeOnHost s;
    s.params.blk_bad_max = 40;
    s.Build(kPlain);
    ASSERT_EQ(s.PowerUp(BadRun(10, 32, 0x8)), 0);
    // The 32 bad blocks 10 to 41 count down from 511, and 511 - 31 = 480 is the last place there
    // is.
    EXPECT_EQ(s.Translate(10)[3], 511u);
    EXPECT_EQ(s.Translate(41)[3], 480u);
}

TEST(PanNoMap, TheLastFailedSocketMakesThePowerUpAnswerTrue)
{
    SchemeOnHost s;
    s.params.blk_bad_max = 40;
    s.Host().SetValue(kLimitKey, 40);
    s.Build(kConfig);
    // Mask 0xF fails all four sockets. The setting of 40 would allow 33 bad blocks, but the
    // replacement area cannot hold them.
    EXPECT_EQ(s.PowerUp(BadRun(10, 33, 0xF)), 1);
    EXPECT_EQ(s.Host().FailReports().size(), 4u);
}

// ---- four sockets, end to end ----

struct JobCase {
    const char* name;
    std::uint32_t id;
    const char* line;  // DUT 1's
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

class PanNoMapJob : public ::testing::TestWithParam<JobCase> {};

// "BB: max allowed" 40; DUT 1 has 33 bad blocks in the data part: one more
// than the replacement area holds.
TEST_P(PanNoMapJob, ReplacementsLandAtTheBootAreasTopAndTheSocketShortOfThemFails)
{
    const JobCase& c = GetParam();
    SimBench bench;
    sim::SimHost& host = bench.Host();
    skip2e2e::SelectOnly(bench, c.id, {4, 5, 200});
    // Both limits are above DUT 1's 33 bad blocks, so its failure comes from the 32-block
    // replacement area.
    host.SetValue("BB: max allowed", 40);
    host.SetValue(kLimitKey, 40);
    std::vector<std::uint32_t> many;
    for (std::uint32_t b = 100; b < 133; ++b) many.push_back(b);
    // DUT 1's bad blocks 100 to 132 hold none of this job's data, yet the socket fails, because
    // the data part is judged as a whole.
    const std::vector<std::vector<std::uint32_t>> bad = {{5, 200}, many, {5, 511}, {}};
    bench.PlantBadBlocks(bad);
    skip2e2e::ImagePart low(4, 2), high(200, 1);

    EXPECT_EQ(skip2e2e::EraseProgramVerify(bench, {&low, &high}),
              std::vector<sim::FailReport>{RejectedForBadBlocks(1)});
    EXPECT_TRUE(e2::HasLine(host, c.line));
    // The replacement area starts at 480 and is out of map 1, although 510 and 511 receive data as
    // replacements.
    EXPECT_FALSE(host.MapSelected(1, 480));

    // DUT -> {device block, logical block}.
    const std::vector<std::pair<int, std::pair<std::uint32_t, std::uint32_t>>> placed = {
        {0, {4, 4}}, {0, {511, 5}}, {0, {510, 200}}, {2, {4, 4}}, {2, {510, 5}},
        {2, {200, 200}}, {3, {4, 4}}, {3, {5, 5}}, {3, {200, 200}},
    };
    for (const auto& [dut, where] : placed) {
        skip2e2e::ImagePart& part = where.second == 200 ? high : low;
        EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, dut, where.first, part, where.second));
    }
    // Around the two replacements nothing may be written: not the area's first block, not the next
    // candidate, 509, nor the first block past the boot area.
    for (std::uint32_t b : {480u, 509u, 512u}) {
        EXPECT_TRUE(e2::BlockBlank(bench, 0, b)) << b;
        EXPECT_TRUE(e2::BlockBlank(bench, 3, b)) << b;
    }
    // Kept out of the loop because DUT 0 has its block 5 there.
    EXPECT_TRUE(e2::BlockBlank(bench, 3, 511));
    // Covers the image's own blocks and the top replacement block, so a failed socket must have
    // received nothing in either place.
    for (std::uint32_t b : {4u, 5u, 200u, 511u})
        EXPECT_TRUE(e2::BlockBlank(bench, 1, b)) << "failed socket, block " << b;
}

INSTANTIATE_TEST_SUITE_P(Twins, PanNoMapJob,
                         ::testing::Values(JobCase{"plain", kPlain, "Too many bad blocks in SKT3 (33 bad blks)"},
                                           JobCase{"config", kConfig,
                                                   "Too many bad blocks in Boot Storage Area of SKT3 (33 bad blks)"}),
                         [](const ::testing::TestParamInfo<JobCase>& i) { return std::string(i.param.name); });

}  // namespace
