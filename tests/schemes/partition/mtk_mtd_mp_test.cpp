// "MTK_MTD_MP" (ID 213): partitions at physical byte addresses with their
// data packed back to back in the image, skip translation from block 0,
// blocks outside the data without a place, the sockets that fail at
// power-up, the settings it refuses, and a program and read job.
#include <algorithm>
#include <array>
#include <map>

#include "data_job.h"
#include "partition_fixture.h"
#include "scheme_on_host.h"

namespace {

using parttest::BadLists;
using parttest::PartitionTest;
using parttest::ShortOf;

constexpr std::uint32_t U = 0xFFFFFFFF;
constexpr std::uint32_t kMtd = 213;
constexpr std::uint32_t kBlockBytes = 2048 * 64;  // main-area bytes of a block

struct MtdPart {
    int index;
    std::uint32_t start_bytes;  // U: no "Physical Start"
    std::uint32_t size_bytes;   // U: no "Data Size"
};

void SetMtd(sim::SimHost& host, const std::vector<MtdPart>& parts)
{
    for (const MtdPart& p : parts) {
        const std::string key = "Partition " + std::to_string(p.index);
        if (p.start_bytes != U) host.SetValue(key + " Physical Start", p.start_bytes);
        if (p.size_bytes != U) host.SetValue(key + " Data Size", p.size_bytes);
    }
}

std::vector<std::uint32_t> Blocks(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = first; b <= last; ++b) out.push_back(b);
    return out;
}

const std::vector<MtdPart> kTwoParts = {{0, 0, 10 * kBlockBytes}, {1, 16 * kBlockBytes, 4 * kBlockBytes}};

struct MapCase {
    const char* name;
    std::vector<MtdPart> parts;
    std::vector<std::uint32_t> bad;       // DUT 0
    std::vector<std::uint32_t> map;       // image blocks 0 .. map.size() - 1 on DUT 0
    std::vector<std::uint32_t> selected;  // map 1 below 24
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MtdMaps : public PartitionTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MtdMaps, PlaceThePackedDataAtEachPartitionsStart)
{
    const MapCase& c = GetParam();
    SetMtd(Host(), c.parts);
    SelectAll();
    Start(kMtd);
    EXPECT_EQ(Selected(0, 23), c.selected);
    BadLists bad;
    bad[0] = c.bad;
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_TRUE(Host().FailReports().empty());
    EXPECT_EQ(Map(0, 0, static_cast<std::uint32_t>(c.map.size() - 1)), c.map);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MtdMaps,
    ::testing::Values(
        MapCase{"two_partitions", kTwoParts, {}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 18, 19, U, U}, Blocks(0, 13)},
        // Bad blocks count from block 0: those of partition 0 shift partition 1 too.
        MapCase{"bad_block_shifts_every_later_block", kTwoParts, {3},
                {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 17, 18, 19, 20, U}, Blocks(0, 13)},
        // A Data Size without a Physical Start still moves the later data.
        MapCase{"size_of_an_unused_index", {{0, 0, 5 * kBlockBytes}, {1, U, 3 * kBlockBytes},
                {2, 20 * kBlockBytes, 2 * kBlockBytes}}, {}, {0, 1, 2, 3, 4, U, U, U, 20, 21, U},
                {0, 1, 2, 3, 4, 8, 9}},
        // Byte values are cut down to whole blocks of main-area bytes.
        MapCase{"bytes_cut_to_blocks", {{0, 2 * kBlockBytes + 5, 3 * kBlockBytes + 2111}}, {}, {2, 3, 4, U},
                {0, 1, 2}},
        MapCase{"last_index", {{31, 1000 * kBlockBytes, 2 * kBlockBytes}}, {}, {1000, 1001, U}, {0, 1}}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

TEST_F(PartitionTest, MtdLogsItsPartitionsAndNotesAndPrintsItsLines)
{
    SetMtd(Host(), kTwoParts);
    ose::ConsoleClear();
    Start(kMtd);
    const std::string console = ose::ConsoleText();
    EXPECT_NE(console.find("BBMgr_MTK_MTD_MP: ctor\n"), std::string::npos);
    EXPECT_NE(console.find("BBMgr_MTK_MTD_MP::Initialize()\n"), std::string::npos);
    const std::vector<std::string>& log = Host().EventLog();
    const std::vector<std::string> tail(log.end() - 4, log.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"Partition #0: PhyStartBlock#0, DataStartBlock#0, DataBlocks#10\n",
                                              "Partition #1: PhyStartBlock#16, DataStartBlock#10, DataBlocks#4\n",
                                              "Please note data blocks should be continuously allocated, NO padding data!!!!\n",
                                              "Please note FW >= 5.35.00 required!!!!\n"}));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1024u);
    EXPECT_EQ(scheme->HasSpecialBBmark(), 0);
    // A block in no partition's data: no place on any socket, a debug line.
    ASSERT_EQ(PowerUp({}), 0);
    ose::ConsoleClear();
    EXPECT_EQ(Map(2, 14, 14), std::vector<std::uint32_t>{U});
    EXPECT_EQ(ose::ConsoleText(), "blk = #14, doesn't belongs to any partition!\n");
    ose::ConsoleClear();
    scheme->DeleteObj();
    scheme = nullptr;
    EXPECT_EQ(ose::ConsoleText().rfind("BBMgr_MTK_MTD_MP: dtor\nBadBlockMgr: dtor\n", 0), 0u) << ose::ConsoleText();
}

TEST(MtdBlockCount, IsTheSmallerOfImageAndDevice)
{
    scheme_test::SchemeOnHost on(100);
    BadBlockMgr& scheme = on.Build(kMtd);
    EXPECT_EQ(scheme.NumBlocksProgGet(), 100u);
    EXPECT_EQ(scheme.NumBlocksReadGet(), 100u);
}

// A socket whose data run onto the next partition's start or past the
// device fails at power-up; the others go on, and the failed socket's
// blocks past the device have no place.
TEST_F(PartitionTest, MtdFailsTheSocketWhoseDataRunIntoTheNextPartition)
{
    SetMtd(Host(), {{0, 0, 10 * kBlockBytes}, {1, 12 * kBlockBytes, 2 * kBlockBytes},
                    {2, 1018 * kBlockBytes, 3 * kBlockBytes}});
    Start(kMtd);
    BadLists bad;
    bad[0] = {3, 5};              // partition 0 ends on block 11, partition 2 on 1022: passes
    bad[1] = {3, 5, 7};           // partition 0 would end on block 12, partition 1's start
    bad[2] = {1, 2, 1019, 1020};  // partition 2 would end past the device
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Host().FailReports(), (std::vector<sim::FailReport>{ShortOf(1), ShortOf(2)}));
    EXPECT_EQ(LinesWith("Not enough"), (std::vector<std::string>{"Not enough blocks in partition 0 on DUT3 \n",
                                               "Not enough blocks in partition 2 on DUT2 \n"}));
    EXPECT_EQ(Map(0, 9, 11), (std::vector<std::uint32_t>{11, 14, 15}));
    EXPECT_EQ(Map(2, 12, 14), (std::vector<std::uint32_t>{1022, 1023, U}));
    EXPECT_EQ(Map(3, 12, 14), (std::vector<std::uint32_t>{1018, 1019, 1020}));
}

struct RefusedCase {
    const char* name;
    std::vector<MtdPart> parts;
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class MtdRefused : public PartitionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(MtdRefused, RaisesAtInitialize)
{
    SetMtd(Host(), GetParam().parts);
    const auto e = Raised([&] { Start(kMtd); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, GetParam().message);
    EXPECT_EQ(e.file, "BBMgr_MTK_MTD_MP");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MtdRefused,
    ::testing::Values(RefusedCase{"data_past_the_device", {{0, 1020 * kBlockBytes, 5 * kBlockBytes}},
                                  "Invalid setting for \"Partition 0 Data Size\""},
                      RefusedCase{"data_over_the_next_start",
                                  {{0, 0, 10 * kBlockBytes}, {1, 9 * kBlockBytes, 2 * kBlockBytes}},
                                  "Invalid setting for \"Partition 0 Data Size\""},
                      RefusedCase{"two_partitions_at_one_start",
                                  {{0, 4 * kBlockBytes, 1 * kBlockBytes}, {3, 4 * kBlockBytes, 2 * kBlockBytes}},
                                  "Invalid setting for \"Partition 0 Data Size\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

// ---- program and read ----

TEST(MtdJob, ProgramsThePackedDataAndReadsItBack)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    e2::Configure(bench, kMtd, 20);
    SetMtd(host, kTwoParts);
    const std::array<std::vector<std::uint32_t>, 4> bad = {{{3}, {}, {12, 17}, {2, 3, 4, 5, 6, 7, 8}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = e2::MakeImage(20);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{ShortOf(3)});
    EXPECT_TRUE(e2::HasLine(host, "Not enough blocks in partition 0 on DUT1 \n"));
    EXPECT_EQ(nand->Erase(), 0);
    ImagePageInfo w = e2::Window(image, 0, 20);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);

    // Device block -> image block.
    std::array<std::map<std::uint32_t, std::uint32_t>, 4> placed;
    for (std::uint32_t b = 0; b < 10; ++b) {
        placed[0][b < 3 ? b : b + 1] = b;
        placed[1][b] = b;
        placed[2][b] = b;
    }
    for (std::uint32_t k = 0; k < 4; ++k) {
        placed[0][17 + k] = 10 + k;
        placed[1][16 + k] = 10 + k;
        placed[2][18 + k] = 10 + k;  // blocks 12 and 17 bad: 16 + 2
    }
    for (int s = 0; s < 4; ++s) e2::ExpectPlacement(bench, s, image, placed[s], 29, bad[s]);
    nand->PowerDown();

    // Read through DUT 2: the partitions' data come back, blocks outside
    // them read erased.
    ASSERT_EQ(nand->PowerUp(), 0);
    sim::NandFpga& fpga = bench.Fpga();
    fpga.SetDutStatus(static_cast<std::uint16_t>((fpga.DutStatus() & ~0x0300u) | (2u << 8)));
    std::vector<std::uint8_t> back(image.size(), 0x00);
    ImagePageInfo r = e2::Window(back, 0, 20);
    EXPECT_EQ(nand->Read(r), 0);
    for (std::uint32_t l = 0; l < 20; ++l) {
        const auto first = back.begin() + static_cast<std::ptrdiff_t>(l) * e2::kBlockBytes;
        const std::vector<std::uint8_t> got(first, first + e2::kBlockBytes);
        if (l < 14)
            EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin() + (first - back.begin()))) << "image " << l;
        else
            EXPECT_EQ(got, std::vector<std::uint8_t>(e2::kBlockBytes, 0xFF)) << "image " << l;
    }
    nand->PowerDown();
}

}  // namespace
