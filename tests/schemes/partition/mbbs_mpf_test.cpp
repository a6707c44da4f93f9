// "Multi bad block scheme multi partition style" (ID 243): its three groups
// (in place, pairs, skip) on each socket, the settings it refuses, its
// per-socket pages, and a job on the simulated programmer whose blank check
// tests only the sockets that get page 0 of a block.
#include <algorithm>
#include <array>
#include <map>

#include "data_job.h"
#include "partition_fixture.h"

namespace {

using parttest::BadLists;
using parttest::MbbsPart;
using parttest::PartitionTest;
using parttest::ShortOf;

constexpr std::uint32_t U = 0xFFFFFFFF;
constexpr std::uint32_t kMbbs = 243;

using Settings = std::map<std::string, std::uint32_t>;

class Mbbs : public PartitionTest {
protected:
    void Set(const std::vector<MbbsPart>& parts, const Settings& more = {})
    {
        parttest::SetMbbs(Host(), parts);
        for (const auto& s : more) Host().SetValue(s.first, s.second);
    }
};

// ---- the groups, one socket each ----

// Blocks 1-4: group 1; 5-10: group 2 (pairs 5-6, 7-8, 9-10); 11-15 and
// 16-17: group 3.
const std::vector<MbbsPart> kThreeGroups = {{1, 3, 4}, {5, 4, 6}, {11, 3, 5}, {16, 2, 2}};

struct GroupCase {
    const char* name;
    std::vector<MbbsPart> parts;
    Settings settings;
    std::vector<std::uint32_t> bad;    // DUT 0
    std::vector<std::uint32_t> map;    // logical 1 .. 1 + map.size() - 1 on DUT 0
    std::vector<std::string> failures; // lines posted for DUT 0 (socket 4)
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.name; }

class MbbsGroups : public Mbbs, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(MbbsGroups, PlaceEachGroupsBlocksItsOwnWay)
{
    const GroupCase& c = GetParam();
    Set(c.parts, c.settings);
    Start(kMbbs);
    BadLists bad;
    bad[0] = c.bad;
    EXPECT_EQ(PowerUp(bad), 0);
    const std::uint32_t last = static_cast<std::uint32_t>(c.map.size());
    EXPECT_EQ(Map(0, 1, last), c.map);
    EXPECT_EQ(FailReportsOf(0), std::vector<sim::FailReport>(c.failures.size(), ShortOf(0)));
    EXPECT_EQ(LinesWith("on SKT 4 "), c.failures);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MbbsGroups,
    ::testing::Values(
        GroupCase{"no_bad_blocks", kThreeGroups, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {}},
        // Group 1: the bad block gets nothing, the blocks after it keep their places.
        GroupCase{"in_place_bad_block", kThreeGroups, {}, {2}, {1, U, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {}},
        // Group 2: both blocks of the pair go.
        GroupCase{"pair_with_a_bad_block", kThreeGroups, {}, {8}, {1, 2, 3, 4, 5, 6, U, U, 9, 10, 11, 12, 13, 14, 15, 16, 17}, {}},
        // Group 3: exactly Size - Length bad blocks pass.
        GroupCase{"skip_uses_every_spare_block", kThreeGroups, {}, {12, 13},
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15, U, U, 16, 17}, {}},
        // One more fails the socket; its map is still built.
        GroupCase{"skip_one_bad_block_too_many", kThreeGroups, {}, {12, 13, 14},
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, U, U, U, 16, 17},
                  {"Not enough blocks in partition 2 on SKT 4 \n"}},
        // A group-1 partition with no good block fails the socket; the group's
        // later partition (partition 1, with bound 0 = 1) stays without a place.
        GroupCase{"in_place_partition_all_bad", {{1, 2, 2}, {3, 2, 2}, {5, 2, 2}}, {{"ALG_MBBS: BBS 0 partition", 1},
                  {"ALG_MBBS: BBS 1 partition", 2}}, {1, 2}, {U, U, U, U, 5, 6},
                  {"Not enough blocks in partition 0 on SKT 4 \n"}},
        GroupCase{"pairs_all_bad", {{1, 1, 1}, {2, 2, 4}, {6, 2, 2}}, {}, {3, 4},
                  {1, U, U, U, U, 6, 7}, {"Not enough blocks in partition 1 on SKT 4 \n"}},
        // Group 1 of one partition with Size 0: no good block, on every socket.
        GroupCase{"in_place_partition_empty", {{1, 0, 0}, {1, 2, 2}}, {}, {}, {1, 2},
                  {"Not enough blocks in partition 0 on SKT 4 \n"}},
        // An odd pair partition (5-9) pairs its last block with block 10,
        // which group 3 then places for itself.
        GroupCase{"odd_pair_partition_takes_the_next_block", {{1, 4, 4}, {5, 4, 5}, {10, 2, 3}}, {}, {10},
                  {1, 2, 3, 4, 5, 6, 7, 8, U, 11, 12, U}, {}},
        // Bound settings: partitions 0-1 in place, 2 in pairs, 3 skip.
        GroupCase{"bounds_from_the_settings", {{1, 2, 2}, {3, 2, 2}, {5, 2, 4}, {9, 1, 2}},
                  {{"ALG_MBBS: BBS 0 partition", 1}, {"ALG_MBBS: BBS 1 partition", 2}}, {3, 5, 9},
                  {1, 2, U, 4, U, U, 7, 8, 10, U}, {}}),
    [](const ::testing::TestParamInfo<GroupCase>& i) { return std::string(i.param.name); });

TEST_F(Mbbs, DeselectsTheBlocksWithoutDataAndMapsTheOtherSocketsInPlace)
{
    Set(kThreeGroups);
    Start(kMbbs);
    // Before partition 0, each partition's blocks past its data, and the
    // device's tail after the last partition's data.
    std::vector<std::uint32_t> expected = {0, 4, 9, 10, 14, 15};
    for (std::uint32_t b = 18; b < 1024; ++b) expected.push_back(b);
    EXPECT_EQ(Deselected(), expected);
    BadLists bad;
    bad[0] = {2, 8, 12};
    EXPECT_EQ(PowerUp(bad), 0);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(Map(s, 1, 17), Range(1, 17)) << "DUT " << s;
    EXPECT_EQ(Map(2, 18, 20), (std::vector<std::uint32_t>{U, U, U})) << "outside the partitions";
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1024u);
    EXPECT_EQ(scheme->BBMDisturbBlankCheck(), 1);
}

TEST_F(Mbbs, LengthEqualToSizeKeepsTheWholePartitionSelected)
{
    Set({{2, 3, 3}, {5, 4, 4}, {9, 2, 2}});
    Start(kMbbs);
    std::vector<std::uint32_t> expected = {0, 1};
    for (std::uint32_t b = 11; b < 1024; ++b) expected.push_back(b);
    EXPECT_EQ(Deselected(), expected);
}

TEST_F(Mbbs, PageDataLeavesOutTheSocketsWithoutAPlace)
{
    Set(kThreeGroups);
    Start(kMbbs);
    BadLists bad;
    bad[1] = {2};
    bad[3] = {7};
    ASSERT_EQ(PowerUp(bad), 0);
    std::vector<std::uint8_t> image(3 * 64 * 2112, 0x5A);
    ImagePageInfo w = e2::Window(image, 0, 3);
    BadBlockMgr::DATA_MODE_E mode;
    std::uint8_t* data[4];
    scheme->PageDataGet(2, 5, mode, data, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const std::uint8_t* page = image.data() + (2 * 64 + 5) * 2112;
    EXPECT_EQ(data[0], page);
    EXPECT_EQ(data[1], nullptr);
    EXPECT_EQ(data[2], page);
    EXPECT_EQ(data[3], page);
    scheme->PageDataGet(1, 0, mode, data, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(data[0], image.data() + 64 * 2112);
    // A block outside the partitions has no place on any socket.
    scheme->PageDataGet(0, 0, mode, data, w);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SKT);
    EXPECT_EQ(std::count(data, data + 4, nullptr), 4);
}

TEST_F(Mbbs, SpecialMarkTableAndDestructorLine)
{
    Set({{1, 1, 1}}, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}});
    Start(kMbbs);
    ASSERT_EQ(scheme->HasSpecialBBmark(), 1);
    const std::uint16_t* table = scheme->GetSpecialBBmark();
    std::vector<std::uint16_t> expected(64, 0);
    expected[0] = 3;
    expected[9] = 3;
    expected[63] = 15;
    EXPECT_EQ(std::vector<std::uint16_t>(table, table + 64), expected);
    ose::ConsoleClear();
    scheme->DeleteObj();
    scheme = nullptr;
    EXPECT_EQ(ose::ConsoleText().rfind("BBMgr_MBBS_MPF: dtor\nBBMgr_Qualcomm: dtor\n", 0), 0u) << ose::ConsoleText();
}

// ---- settings it refuses ----

struct RefusedCase {
    const char* name;
    std::vector<MbbsPart> parts;
    Settings settings;
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class MbbsRefused : public Mbbs, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MbbsRefused, RaisesAtInitialize)
{
    const RefusedCase& c = GetParam();
    Set(c.parts, c.settings);
    const auto e = Raised([&] { Start(kMbbs); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.file, "BBMgr_MBBS_MPF");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MbbsRefused,
    ::testing::Values(
        RefusedCase{"length_above_size", {{1, 3, 2}}, {}, "Partition size too small for data."},
        RefusedCase{"overlap", {{1, 2, 4}, {4, 1, 2}}, {}, "Partition overlap."},
        // An unused partition 0 (Start 0xFFFFFFFF): a partition in use after it overlaps.
        RefusedCase{"used_after_unused", {{U, 1, 1}, {4, 1, 2}}, {}, "Partition overlap."},
        RefusedCase{"past_the_device", {{1000, 10, 30}}, {}, "Partition End Address exceeds device size."},
        RefusedCase{"second_bound_not_above_first", {{1, 1, 1}}, {{"ALG_MBBS: BBS 0 partition", 3},
                    {"ALG_MBBS: BBS 1 partition", 3}}, "BBS Partition index error."},
        RefusedCase{"first_bound_16", {{1, 1, 1}}, {{"ALG_MBBS: BBS 0 partition", 16},
                    {"ALG_MBBS: BBS 1 partition", 17}}, "BBS Partition index error."},
        RefusedCase{"second_bound_16", {{1, 1, 1}}, {{"ALG_MBBS: BBS 1 partition", 16}}, "BBS Partition index error."},
        // Partition 1 (group 2) of 3 blocks ending at the device's last block.
        RefusedCase{"odd_pair_partition_at_the_device_end", {{1, 1, 1}, {1021, 2, 3}}, {},
                    "BBS 2 must be aligned to 2."}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST_F(Mbbs, PartitionZeroWithoutItsLengthIsUnused)
{
    Host().SetValue("ALG_MBBS: Partition 0 Start", 1);
    Host().SetValue("ALG_MBBS: Partition 0 Size", 4);
    Start(kMbbs);
    EXPECT_TRUE(Deselected().empty()) << "no partition in use: nothing deselected";
    EXPECT_EQ(PowerUp({}), 0);
    EXPECT_EQ(Map(0, 0, 4), (std::vector<std::uint32_t>(5, U)));
}

TEST_F(Mbbs, EvenPairPartitionAtTheDeviceEndAndTheLastBoundPass)
{
    Set({{1, 1, 1}, {1020, 2, 4}}, {{"ALG_MBBS: BBS 1 partition", 15}});
    Start(kMbbs);
    BadLists bad;
    bad[2] = {1023};
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Map(2, 1020, 1023), (std::vector<std::uint32_t>{1020, 1021, U, U}));
    EXPECT_TRUE(Host().FailReports().empty());
}

// ---- a job on the simulated programmer ----

using Blocks = std::vector<std::uint32_t>;

class MbbsJob : public ::testing::TestWithParam<sim::FpgaBuild> {};

// Erase, blank check, program and verify with all three groups: the bad
// blocks of groups 1 and 2 stay as they were (their factory marks would
// fail a blank check), group 3 skips; blocks without data stay blank.
TEST_P(MbbsJob, ProgramsEachGroupAndBlankChecksOnlyTheSocketsThatGetPageZero)
{
    SimBench bench(BenchFor(GetParam()));
    sim::SimHost& host = bench.Host();
    e2::Configure(bench, kMbbs, 20);
    parttest::SetMbbs(host, {{1, 3, 4}, {5, 4, 6}, {11, 3, 5}, {16, 2, 2}});
    const std::array<Blocks, 4> bad = {{{2}, {7}, {12, 13}, {3, 9, 14, 15}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = e2::MakeImage(20);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_EQ(nand->Erase(), 0);
    EXPECT_EQ(nand->BlankCheck(), 0) << "the bad blocks of groups 1 and 2 are not blank-checked where they are bad";
    ImagePageInfo w = e2::Window(image, 0, 20);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());

    // Device block -> image block, per socket.
    const std::array<std::map<std::uint32_t, std::uint32_t>, 4> placed = {{
        {{1, 1}, {3, 3}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {11, 11}, {12, 12}, {13, 13}, {16, 16}, {17, 17}},
        {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}, {11, 11}, {12, 12}, {13, 13}, {16, 16}, {17, 17}},
        {{1, 1}, {2, 2}, {3, 3}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {11, 11}, {14, 12}, {15, 13}, {16, 16}, {17, 17}},
        {{1, 1}, {2, 2}, {5, 5}, {6, 6}, {7, 7}, {8, 8}, {11, 11}, {12, 12}, {13, 13}, {16, 16}, {17, 17}},
    }};
    for (int s = 0; s < 4; ++s) e2::ExpectPlacement(bench, s, image, placed[s], 19, bad[s]);
    nand->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Builds, MbbsJob,
                         ::testing::Values(sim::FpgaBuild::Standard, sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive),
                         [](const ::testing::TestParamInfo<sim::FpgaBuild>& i) {
                             return std::string(i.param == sim::FpgaBuild::Standard  ? "standard"
                                                : i.param == sim::FpgaBuild::SpeedUp ? "speed_up"
                                                                                     : "flux_drive");
                         });

// On the streamed path a block that has no place on one socket hands the
// others per-socket pages of the image: the compatibility test refuses it.
// The blocks before it went out of the stream on every socket.
TEST(MbbsStreamed, ASocketWithoutAPlaceIsRefusedByTheCompatibilityTest)
{
    SimBench bench(FluxDriveBench());
    sim::SimHost& host = bench.Host();
    e2::Configure(bench, kMbbs, 4);
    parttest::SetMbbs(host, {{1, 3, 3}});
    bench.PlantBadBlock(1, 2);
    std::vector<std::uint8_t> image = e2::MakeImage(4);
    host.SetImage(image);
    bDisable_FD = false;

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = e2::Window(image, 0, 4);
    w.src_kind = 4;
    w.stream_offset = 0;
    const sim::HostException e = e2::Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
    EXPECT_TRUE(host.FailReports().empty());
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(e2::BlockHolds(bench, s, 1, image, 1)) << "DUT " << s;
        EXPECT_TRUE(e2::BlockBlank(bench, s, 3));
    }
}

}  // namespace
