// "Qualcomm Multiple Partition v2.1" (ID 115) and "NComputing L300 0.4"
// (ID 182): partitions numbered from 0, a header of whole blocks before the
// data, each partition's data mapped by its own walk, L300's first
// partition in place and its block-7 rule, the special mark tables, the
// settings they refuse, and a v2.1 job with a header on four sockets.
#include <algorithm>
#include <array>
#include <map>

#include "data_job.h"
#include "partition_fixture.h"
#include "scheme_on_host.h"

namespace {

using parttest::BadLists;
using parttest::Part;
using parttest::PartitionTest;
using parttest::ShortOf;

constexpr std::uint32_t U = 0xFFFFFFFF;
constexpr std::uint32_t kV21 = 115;
constexpr std::uint32_t kL300 = 182;
constexpr std::uint32_t kBlockWords = 64 * 2112;  // one block of image words, 8-bit bus

// "QMP Max Partitions" n, a header of `header_blocks`, and partitions 0 ..
// n - 1 ("QMP Partition %d ..." from 0); those past the rows unused.
void SetV21(sim::SimHost& host, std::uint32_t n, std::uint32_t header_blocks, const std::vector<Part>& parts)
{
    host.SetValue("QMP Max Partitions", n);
    host.SetValue("QMP Data Offset", header_blocks * kBlockWords);
    for (std::uint32_t i = 0; i < n; ++i) {
        const Part part = i < parts.size() ? parts[i] : Part{U, U, 0};
        const std::string key = "QMP Partition " + std::to_string(i);
        host.SetValue(key + " Start", part.start);
        host.SetValue(key + " End", part.end);
        host.SetValue(key + " Length", part.length);
    }
}

std::vector<std::string> LinesStarting(const sim::SimHost& host, const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& line : host.EventLog())
        if (line.rfind(prefix, 0) == 0) out.push_back(line);
    return out;
}

// ---- maps, DUT 0 ----

struct MapCase {
    const char* name;
    std::uint32_t id;
    std::uint32_t header_blocks;
    std::vector<Part> parts;
    std::vector<std::uint32_t> bad;       // DUT 0
    std::vector<std::uint32_t> map;       // image blocks 0 .. map.size() - 1 on DUT 0
    std::vector<std::uint32_t> selected;  // image blocks of map 1 below 16
    std::vector<std::string> failures;    // lines posted for DUT 0 (socket 4)
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class V21Maps : public PartitionTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(V21Maps, MapEachPartitionsDataOnItsGoodBlocks)
{
    const MapCase& c = GetParam();
    SetV21(Host(), 3, c.header_blocks, c.parts);
    Start(c.id);
    EXPECT_EQ(Selected(0, 15), c.selected);
    BadLists bad;
    bad[0] = c.bad;
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Map(0, 0, static_cast<std::uint32_t>(c.map.size() - 1)), c.map);
    EXPECT_EQ(FailReportsOf(0), std::vector<sim::FailReport>(c.failures.size(), ShortOf(0)));
    EXPECT_EQ(LinesWith("DUT4 "), c.failures);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, V21Maps,
    ::testing::Values(
        // Without a header the image and device blocks coincide.
        MapCase{"v21_no_header", kV21, 0, {{1, 4, 3}, {6, 9, 2}}, {3},
                {U, 1, 2, 4, U, U, 6, 7, 8, 9}, {1, 2, 3, 6, 7}, {}},
        MapCase{"v21_short_partition", kV21, 0, {{1, 4, 3}, {6, 9, 2}}, {2, 3},
                {U, 1, 4, U, U, U, 6, 7, 8, 9}, {1, 2, 3, 6, 7}, {"Not enough blocks in partition 0 on DUT4 \n"}},
        // A header block: image block 0 out, each partition's data one image block up.
        MapCase{"v21_header_block", kV21, 1, {{1, 4, 3}, {6, 9, 2}}, {},
                {U, U, 1, 2, 3, 4, U, 6, 7, 8, 9}, {2, 3, 4, 7, 8}, {}},
        // Two header blocks: the partition's own walk places its last data
        // block (image 5, past image block End), skipping its bad block.
        MapCase{"v21_header_and_bad_block", kV21, 2, {{1, 4, 3}, {5, 9, 2}}, {2},
                {U, U, U, 1, 3, 4, U, 5, 6, 7, 8, 9}, {3, 4, 5, 7, 8}, {}},
        MapCase{"v21_header_data_past_end_without_bad_blocks", kV21, 2, {{1, 3, 3}, {4, 8, 2}}, {},
                {U, U, U, 1, 2, 3, 4, 5, 6, 7, 8}, {3, 4, 5, 6, 7}, {}},
        // L300: the first partition in place, its End not written; the others skip.
        MapCase{"l300_no_header", kL300, 0, {{1, 4, 3}, {6, 9, 2}}, {2, 8},
                {U, 1, U, 3, U, U, 6, 7, 9, U}, {1, 2, 3, 6, 7}, {}},
        MapCase{"l300_header_block", kL300, 1, {{1, 4, 3}, {6, 9, 2}}, {2},
                {U, U, 1, U, 3, U, U, 6, 7, 8, 9}, {2, 3, 4, 7, 8}, {}},
        MapCase{"l300_short_second_partition", kL300, 0, {{1, 4, 3}, {6, 8, 2}}, {6, 8},
                {U, 1, 2, 3, U, U, 7, U, U}, {1, 2, 3, 6, 7}, {"Not enough blocks in partition 1 on DUT4 \n"}}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

TEST_F(PartitionTest, V21LengthAboveItsPartitionFailsEverySocket)
{
    SetV21(Host(), 1, 0, {{1, 4, 5}});
    Start(kV21);
    EXPECT_EQ(PowerUp({}), 0);
    EXPECT_EQ(Host().FailReports(), (std::vector<sim::FailReport>{ShortOf(0), ShortOf(1), ShortOf(2), ShortOf(3)}));
    EXPECT_EQ(LinesWith("Not enough blocks in partition 0 on DUT").size(), 4u);
}

TEST_F(PartitionTest, L300BlockSevenBadFailsOncePerLaterPartition)
{
    SetV21(Host(), 4, 0, {{1, 4, 3}, {5, 9, 3}, {10, 14, 3}});
    Start(kL300);
    BadLists bad;
    bad[2] = {7};
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Host().FailReports(), (std::vector<sim::FailReport>{ShortOf(2), ShortOf(2)}));
    EXPECT_EQ(LinesWith("Block#7"),
              (std::vector<std::string>{"Block#7 is bad on DUT2 \n", "Block#7 is bad on DUT2 \n"}));
    EXPECT_EQ(Map(2, 5, 9), (std::vector<std::uint32_t>{5, 6, 8, 9, U}));
}

TEST_F(PartitionTest, L300BlockSevenDoesNotCountWithTheFirstPartitionAlone)
{
    SetV21(Host(), 2, 0, {{1, 9, 4}});
    Start(kL300);
    BadLists bad;
    bad[2] = {7};
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_TRUE(Host().FailReports().empty());
    EXPECT_EQ(Map(2, 6, 9), (std::vector<std::uint32_t>{6, U, 8, U}));
}

TEST_F(PartitionTest, V21BlocksAndTableAndDestructorLines)
{
    for (std::uint32_t id : {kV21, kL300}) {
        SetV21(Host(), 1, 0, {{1, 9, 4}});
        Start(id);
        EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
        EXPECT_EQ(scheme->NumBlocksReadGet(), 1024u);
        ASSERT_EQ(scheme->HasSpecialBBmark(), 1);
        const std::uint16_t* table = scheme->GetSpecialBBmark();
        std::vector<std::uint16_t> expected(64, 0);
        expected[0] = 3;
        expected[63] = 15;
        EXPECT_EQ(std::vector<std::uint16_t>(table, table + 64), expected) << "no BB Mark position: entry 0 only";
        ose::ConsoleClear();
        scheme->DeleteObj();
        scheme = nullptr;
        const std::string line = id == kV21 ? "BBMgr_QualcommMPF_21: dtor\n" : "BBMgr_NC_L300_04: dtor\n";
        EXPECT_EQ(ose::ConsoleText().rfind(line + "BBMgr_Qualcomm: dtor\n", 0), 0u) << ose::ConsoleText();
    }
}

// On a 16-bit bus "BB Mark position" names a spare byte for v2.1 (halved)
// and a spare word for L300; the mark is the whole word.
TEST(V21MarkTable, PositionOnASixteenBitBus)
{
    for (std::uint32_t id : {kV21, kL300}) {
        scheme_test::SchemeOnHost on;
        on.params.dev_width = 16;
        on.params.page_size = 1024;
        on.params.spare_size = 32;
        sim::SimHost& host = on.Host();
        host.SetValue("QMP Max Partitions", 1);
        host.SetValue("QMP Data Offset", 0);
        host.SetValue("QMP Partition 0 Start", 1);
        host.SetValue("QMP Partition 0 End", 9);
        host.SetValue("QMP Partition 0 Length", 4);
        host.SetValue("BB Mark position", 10);
        BadBlockMgr& scheme = on.Build(id);
        const std::uint16_t* table = scheme.GetSpecialBBmark();
        std::vector<std::uint16_t> expected(64, 0);
        expected[0] = 1;
        expected[id == kV21 ? 5 : 10] = 1;
        expected[63] = 15;
        EXPECT_EQ(std::vector<std::uint16_t>(table, table + 64), expected) << id;
    }
}

TEST_F(PartitionTest, V21MarkPositionOnThisDevice)
{
    SetV21(Host(), 1, 0, {{1, 9, 4}});
    Host().SetValue("BB Mark position", 6);
    Start(kV21);
    const std::uint16_t* table = scheme->GetSpecialBBmark();
    EXPECT_EQ(table[0], 3);
    EXPECT_EQ(table[6], 3);
    EXPECT_EQ(std::count(table, table + 64, 0), 61);
}

// ---- settings refused ----

struct RefusedCase {
    const char* name;
    std::uint32_t id;
    std::uint32_t n;
    std::vector<Part> parts;
    std::map<std::string, std::uint32_t> settings;  // set after the partitions
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class V21Refused : public PartitionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(V21Refused, RaisesAtInitialize)
{
    const RefusedCase& c = GetParam();
    SetV21(Host(), c.n, 0, c.parts);
    for (const auto& s : c.settings) Host().SetValue(s.first, s.second);
    const auto e = Raised([&] { Start(c.id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.file, c.id == kV21 ? "BBMgr_QualcommMPF_21" : "BBMgr_NC_L300_04");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, V21Refused,
    ::testing::Values(
        RefusedCase{"no_partitions", kV21, 0, {}, {}, "Image Error: Number of Partitions set to 0."},
        RefusedCase{"more_partitions_than_blocks", kV21, 1025, {}, {},
                    "Invalid setting for \"QMP Max Partitions\""},
        RefusedCase{"offset_not_whole_blocks", kL300, 1, {{1, 9, 4}}, {{"QMP Data Offset", 2112}},
                    "This algorithm only supports data beginning at a block offset."},
        RefusedCase{"offset_past_the_device", kV21, 1, {{1, 9, 4}}, {{"QMP Data Offset", 1025 * kBlockWords}},
                    "Invalid setting for \"QMP Data Offset\""},
        RefusedCase{"end_at_the_device_size", kV21, 2, {{1, 9, 4}, {10, 1024, 4}}, {},
                    "Partition End Address exceeds device size."},
        RefusedCase{"used_partition_without_an_end", kL300, 1, {{1, U, 4}}, {},
                    "Partition End Address exceeds device size."},
        RefusedCase{"start_after_end", kV21, 1, {{9, 1, 0}}, {}, "Invalid setting for \"QMP Partition 0 Start\""},
        RefusedCase{"overlap", kV21, 2, {{10, 20, 4}, {1, 10, 4}}, {},
                    "Invalid setting for \"QMP Partition 1 Start\""},
        RefusedCase{"l300_length_above_its_partition", kL300, 2, {{1, 9, 4}, {10, 12, 4}}, {},
                    "Invalid setting for \"QMP Partition 1 Length\""},
        RefusedCase{"data_past_the_image", kV21, 1, {{1000, 1023, 20}}, {{"QMP Data Offset", 10 * kBlockWords}},
                    "Invalid setting for \"QMP Partition 0 Length\""},
        RefusedCase{"mark_position_past_the_table", kV21, 1, {{1, 9, 4}}, {{"BB Mark position", 64}},
                    "Invalid setting for \"BB Mark position\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// The keys count from 0: those of "Qualcomm Multiple Partition style" (from 1) do not serve.
TEST_F(PartitionTest, V21KeysCountFromZero)
{
    parttest::SetQmp(Host(), {{1, 9, 4}});
    Host().SetValue("QMP Max Partitions", 1);
    Host().SetValue("QMP Data Offset", 0);
    const auto e = Raised([&] { Start(kV21); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Missing parameter: QMP Partition 0 Start");
}

// ---- a v2.1 job with a header ----

// Image block 0 is the header; partition 0 (device blocks 1-5) holds image
// blocks 2-4, partition 1 (device 8-12) image blocks 9-12.
TEST(V21Job, ProgramsThePartitionsDataBehindTheHeader)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    e2::Configure(bench, kV21, 16);
    SetV21(host, 2, 1, {{1, 5, 3}, {8, 12, 4}});
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{2}, {9, 10}, {}, {2, 3, 11}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = e2::MakeImage(16);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    std::vector<std::uint32_t> selected;
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (host.MapSelected(1, b)) selected.push_back(b);
    EXPECT_EQ(selected, (std::vector<std::uint32_t>{2, 3, 4, 9, 10, 11, 12}));
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{ShortOf(1)});
    EXPECT_EQ(LinesStarting(host, "Not enough blocks"),
              std::vector<std::string>{"Not enough blocks in partition 1 on DUT3 \n"});
    ImagePageInfo w = e2::Window(image, 0, 16);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);

    // Device block -> image block.
    const std::array<std::map<std::uint32_t, std::uint32_t>, 4> placed = {{
        {{1, 2}, {3, 3}, {4, 4}, {8, 9}, {9, 10}, {10, 11}, {11, 12}},
        {},  // failed at power-up
        {{1, 2}, {2, 3}, {3, 4}, {8, 9}, {9, 10}, {10, 11}, {11, 12}},
        {{1, 2}, {4, 3}, {5, 4}, {8, 9}, {9, 10}, {10, 11}, {12, 12}},
    }};
    for (int s = 0; s < 4; ++s) e2::ExpectPlacement(bench, s, image, placed[s], 15, bad[s]);
    nand->PowerDown();
}

}  // namespace
