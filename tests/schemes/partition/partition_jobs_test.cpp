// Partition schemes on the simulated programmer, as the host drives a job:
// four sockets with different bad blocks, what the program selection keeps,
// where each image block lands on each device, which socket fails and why.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "data_job.h"
#include "partition_settings.h"

using namespace e2;

namespace {

using Blocks = std::vector<std::uint32_t>;
using Settings = std::map<std::string, std::uint32_t>;

using parttest::Part;
using parttest::ShortOf;
using parttest::SetQmp;
using parttest::SetSmp;

void Apply(sim::SimHost& host, const Settings& settings)
{
    for (const auto& s : settings) host.SetValue(s.first, s.second);
}

std::vector<std::uint32_t> SelectedBlocks(const sim::SimHost& host, std::uint32_t last = kDevBlocks - 1)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = 0; b <= last; ++b)
        if (host.MapSelected(1, b)) out.push_back(b);
    return out;
}

// Programs one window over image blocks [0, blocks); verifies it too where
// the scheme's page data are its own (the pages on the devices are checked
// directly in any case).
void ProgramWindow(StdNand* nand, std::vector<std::uint8_t>& image, std::uint32_t blocks, bool verify = false)
{
    ImagePageInfo w = Window(image, 0, blocks);
    EXPECT_EQ(nand->Program(w), 0);
    if (verify) {
        EXPECT_EQ(nand->Verify(w), 0);
    }
}

Placement Identity(const std::vector<std::uint32_t>& blocks)
{
    Placement p;
    for (std::uint32_t b : blocks) p[b] = b;
    return p;
}

TEST(PartitionJob, QmpPlacesEachPartitionsDataOnItsGoodBlocksPerSocket)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 26, 24);
    SetQmp(host, {{2, 7, 4}, {12, 19, 5}});
    const std::array<Blocks, 4> bad = {{{5}, {13, 14}, {3, 4, 6}, {17, 19}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = MakeImage(24);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    // The reserves: blocks before the first partition, the first's tail with
    // the gap to the second, the tail of the device after the second's data.
    EXPECT_EQ(SelectedBlocks(host), (std::vector<std::uint32_t>{2, 3, 4, 5, 12, 13, 14, 15, 16}));

    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{ShortOf(2)});
    EXPECT_TRUE(HasLine(host, "Not enough blocks in partition 0 on SKT 2 \n"));
    ProgramWindow(nand, image, 24);

    ExpectPlacement(bench, 0, image, {{2, 2}, {3, 3}, {4, 4}, {6, 5}, {12, 12}, {13, 13}, {14, 14}, {15, 15}, {16, 16}},
                    23, bad[0]);
    ExpectPlacement(bench, 1, image, {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {12, 12}, {15, 13}, {16, 14}, {17, 15}, {18, 16}},
                    23, bad[1]);
    ExpectPlacement(bench, 2, image, {}, 23, bad[2]);  // failed at power-up
    ExpectPlacement(bench, 3, image, Identity({2, 3, 4, 5, 12, 13, 14, 15, 16}), 23, bad[3]);
    EXPECT_EQ(host.FailReports().size(), 1u) << "the other sockets went on";
    nand->PowerDown();

    // Read walks every logical block through the read socket's map: the
    // partitions' data come back; blocks past the data and blocks without a
    // place (outside the partitions, past a partition's End) read erased.
    ASSERT_EQ(nand->PowerUp(), 0);
    SelectReadDut(bench, 1);
    std::vector<std::uint8_t> back(image.size(), 0x00);
    ImagePageInfo w = Window(back, 0, 24);
    EXPECT_EQ(nand->Read(w), 0);
    for (std::uint32_t l = 0; l < 24; ++l) {
        const auto first = back.begin() + static_cast<std::ptrdiff_t>(l) * kBlockBytes;
        const std::vector<std::uint8_t> got(first, first + kBlockBytes);
        if ((l >= 2 && l <= 5) || (l >= 12 && l <= 16))
            EXPECT_TRUE(std::equal(got.begin(), got.end(), image.begin() + (first - back.begin()))) << "logical " << l;
        else
            EXPECT_EQ(got, std::vector<std::uint8_t>(kBlockBytes, 0xFF)) << "logical " << l;
    }
    nand->PowerDown();
}

TEST(PartitionJob, SmpSpecialMarkNeedsBothSpareBytes)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 66, 24);
    SetSmp(host, {{1, 6, 3}, {10, 17, 4}});
    Apply(host, {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 5}});
    // Marks on pages 0 and 1: DUT 0 block 3 and DUT 3 block 12 at spare
    // bytes 0 and 5 (bad); DUT 1 block 3 at byte 0 only, DUT 2 block 11 at
    // byte 5 only (good).
    for (std::uint32_t page : {0u, 1u}) {
        bench.WriteSpare(0, 3, page, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
        bench.WriteSpare(3, 12, page, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
        bench.WriteSpare(1, 3, page, 0, {0x00});
        bench.WriteSpare(2, 11, page, 5, {0x00});
    }
    std::vector<std::uint8_t> image = MakeImage(24);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    EXPECT_EQ(SelectedBlocks(host), (std::vector<std::uint32_t>{1, 2, 3, 10, 11, 12, 13}));
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(host, "Skt4 bad blocks= < 1> 3,"));
    EXPECT_TRUE(HasLine(host, "Skt3 bad blocks= < 0>"));
    EXPECT_TRUE(HasLine(host, "Skt2 bad blocks= < 0>"));
    EXPECT_TRUE(HasLine(host, "Skt1 bad blocks= < 1> 12,"));
    EXPECT_EQ(nand->Erase(), 0);
    ProgramWindow(nand, image, 24);
    EXPECT_TRUE(host.FailReports().empty());

    const Placement plain = Identity({1, 2, 3, 10, 11, 12, 13});
    ExpectPlacement(bench, 0, image, {{1, 1}, {2, 2}, {4, 3}, {10, 10}, {11, 11}, {12, 12}, {13, 13}}, 23, {3});
    ExpectPlacement(bench, 1, image, plain, 23);
    ExpectPlacement(bench, 2, image, plain, 23);
    ExpectPlacement(bench, 3, image, {{1, 1}, {2, 2}, {3, 3}, {10, 10}, {11, 11}, {13, 12}, {14, 13}}, 23, {12});
    nand->PowerDown();
}

TEST(PartitionJob, OmapFirstPartitionHoldsCopiesOfImageBlockZero)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 120, 10);
    SetSmp(host, {{0, 2, 1}, {3, 5, 1}});
    host.SetWorkSpaceSize(kBlockBytes);
    std::vector<std::uint8_t> image = MakeImage(10);
    host.SetImage(image);
    bench.PlantBadBlock(1, 1);
    bench.PlantBadBlock(2, 3);
    bench.PlantBadBlock(3, 1);
    bench.PlantBadBlock(3, 2);  // two bad blocks in a first partition of three: too many

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    // Blocks 6 to 9 lie outside the partitions and stay as the host selected them.
    EXPECT_EQ(SelectedBlocks(host), (std::vector<std::uint32_t>{0, 1, 3, 6, 7, 8, 9}));
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{ShortOf(3)});
    EXPECT_TRUE(HasLine(host, "Not enough blocks in partition 0 on DUT1 \n"));
    ProgramWindow(nand, image, 10, true);

    // Every selected block of the first partition holds image block 0, on
    // the socket's good blocks; selected blocks outside the partitions have
    // no place and are not programmed.
    ExpectPlacement(bench, 0, image, {{0, 0}, {1, 0}, {3, 3}}, 9);
    ExpectPlacement(bench, 1, image, {{0, 0}, {2, 0}, {3, 3}}, 9, {1});
    ExpectPlacement(bench, 2, image, {{0, 0}, {1, 0}, {4, 3}}, 9, {3});
    ExpectPlacement(bench, 3, image, {}, 9, {1, 2});
    nand->PowerDown();
}

TEST(PartitionJob, V21MapsThePairedRangeTwoBlocksAtATime)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 215, 22);
    SetSmp(host, {{1, 9, 1}, {10, 21, 8}});
    Apply(host, {{"SWP: Special Range Start Block", 12}, {"SWP: Special Range End Block", 15}});
    const std::array<Blocks, 4> bad = {{{13}, {12, 13, 18}, {13, 15, 17}, {}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = MakeImage(22);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    // DUT 1's pairs waste its good blocks 12.. (12, 13 bad), DUT 2's push its data past the partition.
    ProgramWindow(nand, image, 22);

    Placement dut0 = Identity({1}), dut1 = dut0, dut3 = dut0;
    const std::uint32_t place0[8] = {10, 11, 14, 15, 16, 17, 18, 19};
    const std::uint32_t place1[8] = {10, 11, 14, 15, 16, 17, 19, 20};
    for (std::uint32_t k = 0; k < 8; ++k) {
        dut0[place0[k]] = 10 + k;
        dut1[place1[k]] = 10 + k;
        dut3[10 + k] = 10 + k;
    }
    ExpectPlacement(bench, 0, image, dut0, 21, bad[0]);
    ExpectPlacement(bench, 1, image, dut1, 21, bad[1]);
    ExpectPlacement(bench, 2, image, {}, 21, bad[2]);
    ExpectPlacement(bench, 3, image, dut3, 21);
    // The pairs (12, 13), (14, 15), (16, 17) each hold a bad block: data block 17 would land past block 21.
    EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{ShortOf(2)});
    EXPECT_TRUE(HasLine(host, "Not enough blocks in partition 1 on DUT2 \n"));
    nand->PowerDown();
}

TEST(PartitionJob, GenericProgramsOnlyThePartitionsData)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 116, 30);
    SetQmp(host, {{20, 29, 4}, {1, 9, 5}});
    const std::array<Blocks, 4> bad = {{{2}, {21, 22}, {}, {4, 5, 6, 7, 8}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = MakeImage(30);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    EXPECT_EQ(SelectedBlocks(host), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 20, 21, 22, 23}));
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{ShortOf(3)});
    EXPECT_TRUE(HasLine(host, "Not enough blocks in partition 1 on DUT1 \n"));
    ProgramWindow(nand, image, 30);

    ExpectPlacement(bench, 0, image, {{1, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 5}, {20, 20}, {21, 21}, {22, 22}, {23, 23}},
                    29, bad[0]);
    ExpectPlacement(bench, 1, image, {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {20, 20}, {23, 21}, {24, 22}, {25, 23}},
                    29, bad[1]);
    ExpectPlacement(bench, 2, image, Identity({1, 2, 3, 4, 5, 20, 21, 22, 23}), 29);
    ExpectPlacement(bench, 3, image, {}, 29, bad[3]);
    nand->PowerDown();
}

TEST(PartitionJob, NfcFillsItsBadBlocksWithZerosOnTheFirstProgram)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 129, 10);
    SetQmp(host, {{1, 9, 5}});
    // The NFC mark: spare bytes 0 and 53 both marked.
    for (std::uint32_t page : {0u, 1u}) {
        bench.WriteSpare(0, 3, page, 0, {0x00});
        bench.WriteSpare(0, 3, page, 53, {0x00});
        bench.WriteSpare(1, 4, page, 0, {0x00});  // byte 0 alone: good
    }
    std::vector<std::uint8_t> image = MakeImage(10);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(host, "Skt4 bad blocks= < 1> 3,"));
    EXPECT_TRUE(HasLine(host, "Skt3 bad blocks= < 0>"));
    EXPECT_EQ(nand->Erase(), 0);
    ProgramWindow(nand, image, 10);
    for (std::uint32_t page : {0u, 1u})
        EXPECT_EQ(bench.Page(0, 3, page), std::vector<std::uint8_t>(kPageBytes, 0x00)) << "page " << page;
    ExpectPlacement(bench, 0, image, {{1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}}, 9, {3});
    ExpectPlacement(bench, 1, image, Identity({1, 2, 3, 4, 5}), 9);
    nand->PowerDown();
}

// ---- ID 184 ----

TEST(PartitionJob, UbootWritesEachSocketsTablesAndFailsABadTableArea)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 184, 10);
    SetQmp(host, {{1, 9, 5}});
    const std::array<Blocks, 4> bad = {{{3}, {}, {1021}, {700}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = MakeImage(10);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    EXPECT_EQ(SelectedBlocks(host), (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 1022, 1023}));
    ASSERT_EQ(nand->PowerUp(), 0);
    const sim::FailReport table_area = {AlgorithmTypes::DEV_OP_BBMARK, 4, 0, 0};
    EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{table_area});
    EXPECT_TRUE(HasLine(host, "Device failed due to bad block in table area: skt:2 blkNum:1021"));

    ProgramWindow(nand, image, 10);
    std::vector<std::uint8_t> tail(2 * kBlockBytes, 0x5A);  // the table blocks take no image data
    ImagePageInfo w = e2::Window(tail, 0, 2);
    w.first_block = 1022;
    w.data_offset = 1022 * kBlockBytes;
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);

    for (int dut : {0, 1, 3}) {
        EXPECT_EQ(bench.Page(dut, 1023, 0), parttest::ExpectedTablePage("Bbt0", bad[dut])) << "main table, DUT " << dut;
        EXPECT_EQ(bench.Page(dut, 1022, 0), parttest::ExpectedTablePage("1tbB", bad[dut])) << "mirror, DUT " << dut;
        for (std::uint32_t block : {1022u, 1023u})
            for (std::uint32_t page = 1; page < kPages; ++page)
                ASSERT_TRUE(bench.Blank(dut, block, page)) << dut << ":" << block << ":" << page;
    }
    EXPECT_TRUE(BlockBlank(bench, 2, 1023));
    ExpectPlacement(bench, 0, image, {{1, 1}, {2, 2}, {4, 3}, {5, 4}, {6, 5}}, 9, bad[0]);
    ExpectPlacement(bench, 1, image, Identity({1, 2, 3, 4, 5}), 9);
    ExpectPlacement(bench, 3, image, Identity({1, 2, 3, 4, 5}), 9);
}

TEST(PartitionJob, UbootPageCheckFindsBlocksMarkedAtAllThreeBytes)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 184, 10);
    SetQmp(host, {{1, 9, 5}});
    host.SetValue("bad block detection", 1);
    // Page 0 bytes 512, 517 and 2048 all marked: bad; two of them: good.
    auto mark = [&](int dut, std::uint32_t block, bool all) {
        bench.WriteBytes(dut, block, 0, 512, {0x00});
        bench.WriteBytes(dut, block, 0, 517, {0x00});
        if (all) bench.WriteBytes(dut, block, 0, 2048, {0x00});
    };
    mark(0, 3, true);
    mark(1, 3, false);
    mark(2, 1020, true);
    mark(3, 700, true);
    bench.PlantBadBlock(3, 9);  // a factory mark alone: the factory scan is not run

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(host, "Skt4 bad blocks= < 1> 3,"));
    EXPECT_TRUE(HasLine(host, "Skt3 bad blocks= < 0>"));
    EXPECT_TRUE(HasLine(host, "Skt2 bad blocks= < 1> 1020,"));
    EXPECT_TRUE(HasLine(host, "Skt1 bad blocks= < 1> 700,"));
    const sim::FailReport table_area = {AlgorithmTypes::DEV_OP_BBMARK, 4, 0, 0};
    EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{table_area});
    EXPECT_TRUE(HasLine(host, "Device failed due to bad block in table area: skt:2 blkNum:1020"));
}

}  // namespace
