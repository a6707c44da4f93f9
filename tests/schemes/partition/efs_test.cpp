// The EFS schemes: "Qualcomm MSM6100 EFS style" (ID 9), "Qualcomm MSM6280
// EFS style" (ID 56) and "Qualcomm MSM EFS Skip" (ID 43): the boot part, the
// padding and the file-system part on each socket, each scheme's power-up
// rule, the layouts they refuse, and jobs on the simulated programmer.
#include <algorithm>
#include <array>
#include <map>

#include "data_job.h"
#include "partition_fixture.h"

namespace {

using parttest::BadLists;
using parttest::PartitionTest;
using parttest::ShortOf;

constexpr std::uint32_t U = 0xFFFFFFFF;
constexpr std::uint32_t k6100 = 9, k6280 = 56, kSkipEfs = 43;

// Boot/code size, image FS start, device FS start.
void SetEfs(sim::SimHost& host, std::uint32_t boot, std::uint32_t image_fs, std::uint32_t device_fs)
{
    host.SetValue("EFS: Boot/Code Partition Size", boot);
    host.SetValue("EFS: Image Start block", image_fs);
    host.SetValue("EFS: Device Start block", device_fs);
}

TEST_F(PartitionTest, EfsDefaultsLeaveTheFileSystemPartEmpty)
{
    for (std::uint32_t id : {k6100, k6280, kSkipEfs}) {
        SelectAll();
        Start(id);
        EXPECT_EQ(scheme->NumBlocksProgGet(), 1004u);
        EXPECT_EQ(scheme->NumBlocksReadGet(), 1004u);
        EXPECT_EQ(Deselected(), Range(900, 1022)) << id;
        EXPECT_EQ(scheme->HasSpecialBBmark(), 0);
        BadLists bad;
        bad[1] = {5};
        EXPECT_EQ(PowerUp(bad), 0);
        EXPECT_TRUE(Host().FailReports().empty()) << "padding 123";
        EXPECT_EQ(Map(0, 0, 899), Range(0, 899));
        std::vector<std::uint32_t> dut1 = Range(0, 4);
        for (std::uint32_t b = 6; b <= 900; ++b) dut1.push_back(b);
        EXPECT_EQ(Map(1, 0, 899), dut1);
        // A gap block translates to the entry of image block 1022, itself in
        // the gap; "MSM EFS Skip" walks the gap on through the padding.
        EXPECT_EQ(Map(0, 900, 1003), id == kSkipEfs ? Range(900, 1003) : std::vector<std::uint32_t>(104, U));
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

// Boot/code 1000, device FS start 1003 (padding 3).
struct RuleCase {
    std::uint32_t id;
    std::vector<int> failed;         // DUT indexes, in report order
    std::vector<std::string> lines;  // the lines posted
};

class EfsRules : public PartitionTest, public ::testing::WithParamInterface<RuleCase> {};

TEST_P(EfsRules, FailTheSocketsEachSchemesRuleNames)
{
    const RuleCase& c = GetParam();
    SetEfs(Host(), 1000, 1003, 1003);
    Start(c.id);
    BadLists bad;
    bad[0] = {10, 20, 30, 1003};  // four at or below the device FS start, one of them the start block
    bad[1] = {10, 20, 30, 1010};  // three at or below it, four on the device
    bad[2] = {10, 20, 30, 40};    // four below it
    EXPECT_EQ(PowerUp(bad), 0);
    std::vector<sim::FailReport> reports;
    for (int dut : c.failed) reports.push_back(ShortOf(dut));
    EXPECT_EQ(Host().FailReports(), reports);
    EXPECT_EQ(LinesWith("DUT"), c.lines);
    // The socket without bad blocks: boot part and file-system block in place
    // (the gap too under "MSM EFS Skip").
    const std::vector<std::uint32_t> gap = c.id == kSkipEfs ? Range(1000, 1002) : std::vector<std::uint32_t>(3, U);
    std::vector<std::uint32_t> expected = {998, 999};
    expected.insert(expected.end(), gap.begin(), gap.end());
    expected.push_back(1003);
    EXPECT_EQ(Map(3, 998, 1003), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ids, EfsRules,
    ::testing::Values(
        RuleCase{k6100,
                 {0, 2},
                 {"Device FS Start block is bad on DUT 4.",
                  "There are too many bad blocks before the FS start on the device need:3 blocks of padding on DUT2 \n"}},
        RuleCase{kSkipEfs,
                 {0, 2},
                 {"There are too many bad blocks before the FS start on the device need:3 blocks of padding on DUT4 \n",
                  "There are too many bad blocks before the FS start on the device need:3 blocks of padding on DUT2 \n"}},
        RuleCase{k6280,
                 {0, 1, 2},
                 {"Reserved block array too small, need:4 blocks on DUT4 \n",
                  "Reserved block array too small, need:4 blocks on DUT3 \n",
                  "Reserved block array too small, need:4 blocks on DUT2 \n"}}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return "id" + std::to_string(i.param.id); });

// A report that leaves no active socket makes the answer 1, and no map is built.
TEST_F(PartitionTest, EfsAnswersOneWhenNoSocketIsLeft)
{
    SetEfs(Host(), 10, 12, 12);
    Host().SetSocketsInJob(0x1);
    Start(k6100);
    BadLists bad;
    bad[0] = {12};
    EXPECT_EQ(PowerUp(bad), 1);
    EXPECT_EQ(Map(0, 0, 2), (std::vector<std::uint32_t>{U, U, U}));
}

// The maps around the padding: boot/code 6, image FS start 8, device FS start 10.
struct MapCase {
    const char* name;
    std::uint32_t id;
    std::vector<std::uint32_t> bad;   // DUT 0
    std::vector<std::uint32_t> map;   // image blocks 0 .. 13
    std::vector<std::uint32_t> erase_deselected;  // map 0, blocks below 14
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class EfsMaps : public PartitionTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(EfsMaps, PlaceTheBootAndFileSystemParts)
{
    const MapCase& c = GetParam();
    SetEfs(Host(), 6, 8, 10);
    Host().SetMapRange(0, 0, 1024, true);
    Start(c.id);
    EXPECT_EQ(Deselected(0, 13), (std::vector<std::uint32_t>{6, 7}));
    BadLists bad;
    bad[0] = c.bad;
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_TRUE(Host().FailReports().empty());
    EXPECT_EQ(Map(0, 0, 13), c.map);
    std::vector<std::uint32_t> erase_deselected;
    for (std::uint32_t b = 0; b < 14; ++b)
        if (!Host().MapSelected(0, b)) erase_deselected.push_back(b);
    EXPECT_EQ(erase_deselected, c.erase_deselected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EfsMaps,
    ::testing::Values(
        MapCase{"no_bad_blocks", k6100, {}, {0, 1, 2, 3, 4, 5, U, U, 10, 11, 12, 13, 14, 15}, {}},
        MapCase{"boot_and_fs_skip", k6100, {2, 11}, {0, 1, 3, 4, 5, 6, U, U, 10, 12, 13, 14, 15, 16}, {}},
        MapCase{"6280_the_same_maps", k6280, {2, 11}, {0, 1, 3, 4, 5, 6, U, U, 10, 12, 13, 14, 15, 16}, {}},
        // The gap continues the boot part's walk through the padding.
        MapCase{"skip_gap_in_the_padding", kSkipEfs, {2}, {0, 1, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 14, 15}, {}},
        // Gap block 7 would reach the device FS start: no place, out of the erase selection.
        MapCase{"skip_gap_reaching_the_fs_start", kSkipEfs, {1, 8, 9}, {0, 2, 3, 4, 5, 6, 7, U, 10, 11, 12, 13, 14, 15},
                {7}},
        MapCase{"skip_gap_after_a_full_padding", kSkipEfs, {1, 2, 3, 4}, {0, 5, 6, 7, 8, 9, U, U, 10, 11, 12, 13, 14, 15},
                {6, 7}}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

// Without a gap the file-system part follows the boot part directly.
TEST_F(PartitionTest, EfsWithoutAGap)
{
    SetEfs(Host(), 8, 8, 10);
    SelectAll();
    Start(k6100);
    EXPECT_TRUE(Deselected(0, 1003).empty());
    BadLists bad;
    bad[1] = {3};
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Map(1, 0, 11), (std::vector<std::uint32_t>{0, 1, 2, 4, 5, 6, 7, 8, 10, 11, 12, 13}));
}

// A socket whose selected file-system blocks run past the device fails;
// the others go on.
TEST_F(PartitionTest, EfsFileSystemPartPastTheDeviceFailsTheSocket)
{
    SetEfs(Host(), 4, 4, 1000);
    Host().SetMapRange(1, 0, 1024, false);
    Host().SetMapRange(1, 0, 10, true);  // FS image blocks 4-9 onto device blocks 1000-1005
    Start(k6100);
    BadLists bad;
    for (std::uint32_t b = 1001; b <= 1020; ++b) bad[2].push_back(b);
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Host().FailReports(), std::vector<sim::FailReport>{ShortOf(2)});
    EXPECT_EQ(LinesWith("DUT"),
              std::vector<std::string>{"There are not enough blocks after the FS start on the device on DUT2 \n"});
    EXPECT_EQ(Map(0, 4, 9), Range(1000, 1005));
}

TEST_F(PartitionTest, EfsFileSystemPartPastTheDeviceOnEverySocketLeavesNone)
{
    SetEfs(Host(), 4, 4, 1000);
    SelectAll();  // FS image blocks 4-1003 cannot fit from device block 1000
    Start(kSkipEfs);
    EXPECT_EQ(PowerUp({}), 1);
    EXPECT_EQ(Host().FailReports().size(), 4u);
}

struct RefusedCase {
    const char* name;
    std::uint32_t id;
    std::uint32_t boot, image_fs, device_fs;
    std::string message;
    std::string file;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class EfsRefused : public PartitionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(EfsRefused, RaisesAtInitialize)
{
    const RefusedCase& c = GetParam();
    SetEfs(Host(), c.boot, c.image_fs, c.device_fs);
    const auto e = Raised([&] { Start(c.id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.file, c.file);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EfsRefused,
    ::testing::Values(
        RefusedCase{"image_fs_after_device_fs", k6100, 10, 21, 20, "Device FS start is less than the Image FS start.",
                    "BBMgr_QualcommEFS"},
        RefusedCase{"skip_image_fs_after_device_fs", kSkipEfs, 10, 21, 20,
                    "Device FS start is less than the Image FS start.", "BBMgr_QualcommSkipEFS"},
        RefusedCase{"boot_above_device_fs", k6280, 30, 20, 20,
                    "Invalid setting for \"EFS: Boot/Code Partition Size\"", "BBMgr_QualcommEFS"},
        RefusedCase{"device_fs_past_the_device", k6100, 10, 20, 1025,
                    "Invalid setting for \"EFS: Device Start block\"", "BBMgr_QualcommEFS"}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST_F(PartitionTest, EfsDestructorLines)
{
    const std::pair<std::uint32_t, std::string> lines[] = {
        {k6100, "BBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\n"},
        {k6280, "BBMgr_Qualcomm6280EFS: dtor\nBBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\n"},
        {kSkipEfs, "BBMgr_QualcommSkipEFS: dtor\nBBMgr_Qualcomm: dtor\n"}};
    for (const auto& l : lines) {
        Start(l.first);
        ose::ConsoleClear();
        scheme->DeleteObj();
        scheme = nullptr;
        EXPECT_EQ(ose::ConsoleText().rfind(l.second, 0), 0u) << ose::ConsoleText();
    }
}

// ---- jobs ----

// Boot/code 6, image FS start 8, device FS start 10 (padding 4), a 14-block
// image; the same four sockets under each scheme: DUT 1's device FS start
// block is bad, DUT 2 has five bad blocks below it, DUT 3 five on the device.
class EfsJob : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(EfsJob, PlacesBothPartsAroundThePaddingAndFailsBySchemeRule)
{
    const std::uint32_t id = GetParam();
    SimBench bench;
    sim::SimHost& host = bench.Host();
    e2::Configure(bench, id, 14);
    SetEfs(host, 6, 8, 10);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{2, 5}, {10}, {1, 2, 3, 4, 9}, {1, 2, 12, 13, 14}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = e2::MakeImage(14);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    const std::map<std::uint32_t, std::vector<int>> failed = {{k6100, {1, 2}}, {kSkipEfs, {2}}, {k6280, {2, 3}}};
    std::vector<sim::FailReport> reports;
    for (int dut : failed.at(id)) reports.push_back(ShortOf(dut));
    EXPECT_EQ(host.FailReports(), reports);
    EXPECT_EQ(host.MapSelected(0, 6), id != kSkipEfs) << "DUT 2's gap has no padding block left";
    EXPECT_EQ(nand->Erase(), 0);
    ImagePageInfo w = e2::Window(image, 0, 14);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);

    // Device block -> image block on the sockets that pass (the gap is not programmed).
    const std::array<std::map<std::uint32_t, std::uint32_t>, 4> placed = {{
        {{0, 0}, {1, 1}, {3, 2}, {4, 3}, {6, 4}, {7, 5}, {10, 8}, {11, 9}, {12, 10}, {13, 11}, {14, 12}, {15, 13}},
        {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {11, 8}, {12, 9}, {13, 10}, {14, 11}, {15, 12}, {16, 13}},
        {},
        {{0, 0}, {3, 1}, {4, 2}, {5, 3}, {6, 4}, {7, 5}, {10, 8}, {11, 9}, {15, 10}, {16, 11}, {17, 12}, {18, 13}},
    }};
    for (int s = 0; s < 4; ++s) {
        const std::vector<int>& f = failed.at(id);
        const bool passed = std::find(f.begin(), f.end(), s) == f.end();
        e2::ExpectPlacement(bench, s, image, passed ? placed[s] : e2::Placement{}, 23, bad[s]);
    }
    nand->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Ids, EfsJob, ::testing::Values(k6100, kSkipEfs, k6280),
                         [](const ::testing::TestParamInfo<std::uint32_t>& i) { return "id" + std::to_string(i.param); });

}  // namespace
