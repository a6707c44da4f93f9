// QMP variants on the simulated programmer, as the host drives a job on
// four sockets with different bad blocks: the XOR-remapped placement of
// "BroadCom XOR Remapping" (86) on the standard and the streamed path, the main-area mark of
// "QMP with Special BB Mark" (219), the pages "Harman Multiple Partition V2
// style" (221) leaves unprogrammed, the blank pages "Multiple Parition Skip
// for MLC" (153) leaves out of a program-only job, and what the streamed
// path makes of those null pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <set>

#include "data_job.h"
#include "ose.h"
#include "partition_settings.h"

using namespace e2;

namespace {

using Blocks = std::vector<std::uint32_t>;
using Placement = std::map<std::uint32_t, std::uint32_t>;  // device block -> the image block it holds
using parttest::Part;
using parttest::SetQmp;
using parttest::ShortOf;

std::set<std::uint32_t> Pages(std::uint32_t first, std::uint32_t last)
{
    std::set<std::uint32_t> out;
    for (std::uint32_t p = first; p <= last; ++p) out.insert(p);
    return out;
}

// ---- 86 ----

// This part's window: logical block m is device block m XOR 0x3E0.
std::uint32_t DeviceBlockOf(std::uint32_t logical) { return logical ^ 0x3E0; }

// Where the partitions' data land on a socket with these bad device
// blocks: skipped in the window's numbering, placed through it.
Placement WindowPlacement(const std::vector<Part>& parts, const Blocks& bad)
{
    std::set<std::uint32_t> logical_bad;
    for (std::uint32_t b : bad) logical_bad.insert(DeviceBlockOf(b));
    Placement out;
    for (const Part& part : parts) {
        std::uint32_t m = part.start;
        for (std::uint32_t l = part.start; l < part.start + part.length; ++l, ++m) {
            while (logical_bad.count(m)) ++m;
            out[DeviceBlockOf(m)] = l;
        }
    }
    return out;
}

TEST(QmpVariantJob, XorRemappingPlacesThePartitionsThroughTheWindowAlsoWhenStreamed)
{
    // Partition 2 crosses the window's run boundary: logical 30, 31 are device 1022, 1023; 32 is 960.
    const std::vector<Part> parts = {{0, 9, 6}, {30, 37, 5}};
    // DUT 0: logical 30 bad; DUT 1: logical 1; DUT 2: logical 2 to 6, one more than partition 1's spare blocks.
    const std::array<Blocks, 4> bad = {{{1022}, {993}, {994, 995, 996, 997, 998}, {}}};
    Blocks checked;
    for (std::uint32_t b = 0; b < 12; ++b) checked.push_back(b);
    for (std::uint32_t b = 958; b < 1024; ++b) checked.push_back(b);
    std::vector<std::uint8_t> image = MakeImage(38);
    // The host hands over the selected blocks (the partitions' data), as the streamed path needs.
    const std::pair<std::uint32_t, std::uint32_t> windows[] = {{0, 6}, {30, 5}};

    // The processor's path, and the stream's, which takes the common pages from the image stream.
    for (sim::FpgaBuild build : {sim::FpgaBuild::Standard, sim::FpgaBuild::FluxDrive}) {
        SCOPED_TRACE(build == sim::FpgaBuild::Standard ? "standard" : "Flux-Drive");
        bDisable_FD = false;  // as at module load
        SimBench bench(BenchFor(build));
        sim::SimHost& host = bench.Host();
        Configure(bench, 86, 38);
        SetQmp(host, parts);
        bench.PlantBadBlocks(bad);
        host.SetImage(image);

        StdNand* nand = bench.Nand();
        ASSERT_EQ(nand->Initialize(), 0);
        Blocks selected;
        for (std::uint32_t b = 0; b < kDevBlocks; ++b)
            if (host.MapSelected(1, b)) selected.push_back(b);
        EXPECT_EQ(selected, (Blocks{0, 1, 2, 3, 4, 5, 30, 31, 32, 33, 34})) << "in logical blocks";
        ASSERT_EQ(nand->PowerUp(), 0);
        EXPECT_EQ(host.FailReports(), std::vector<sim::FailReport>{ShortOf(2)});
        EXPECT_TRUE(HasLine(host, "Not enough blocks in partition 0 on DUT2 \n"));

        for (const auto& window : windows) {
            ImagePageInfo w = Window(image, window.first, window.second);
            if (build == sim::FpgaBuild::FluxDrive) {
                w.src_kind = 4;
                w.stream_offset = w.data_offset;
            }
            EXPECT_EQ(nand->Program(w), 0);
            EXPECT_EQ(nand->Verify(w), 0);
        }

        const Placement dut3 = WindowPlacement(parts, bad[3]);
        EXPECT_EQ(dut3.at(992), 0u);
        EXPECT_EQ(dut3.at(1022), 30u);
        EXPECT_EQ(dut3.at(960), 32u);
        for (int dut : {0, 1, 3}) ExpectPlaced(bench, dut, image, WindowPlacement(parts, bad[dut]), checked, bad[dut]);
        ExpectPlaced(bench, 2, image, {}, checked, bad[2]);  // failed at power-up
        EXPECT_EQ(host.FailReports().size(), 1u);
    }
}

// ---- 219 ----

TEST(QmpVariantJob, MainAreaMarkMakesABlockBadOnTheSocketThatCarriesIt)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 219, 13);
    SetQmp(host, {{2, 12, 6}});
    host.SetValue("bad block detection", 1);
    host.SetValue("BBM location Page within Block", 1);
    host.SetValue("BBM location Pages", 1);
    host.SetValue("BBM location in Main Area", 100);
    host.SetValue("BBM bytes in Main Area", 2);
    host.SetValue("Check BB Marker In DataFile", 0);  // no power-down scan: one scan keeps the test short
    // DUT 0: byte 101 of page 1 marked. DUT 1: byte 102, past the mark. DUT 2: byte 100 of page 2, past the
    // mark page. DUT 3: a factory mark in the spare area, which the page check does not read.
    bench.WriteBytes(0, 5, 1, 101, {0x00});
    bench.WriteBytes(1, 5, 1, 102, {0x00});
    bench.WriteBytes(2, 5, 2, 100, {0x00});
    for (std::uint32_t page : {0u, 1u}) bench.WriteSpare(3, 5, page, 0, {0x00});
    std::vector<std::uint8_t> image = MakeImage(13);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(host, "Skt4 bad blocks= < 1> 5,"));
    EXPECT_TRUE(HasLine(host, "Skt3 bad blocks= < 0>"));
    EXPECT_TRUE(HasLine(host, "Skt2 bad blocks= < 0>"));
    EXPECT_TRUE(HasLine(host, "Skt1 bad blocks= < 0>"));
    EXPECT_EQ(nand->Erase(), 0);
    ImagePageInfo w = Window(image, 0, 13);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);

    Blocks checked;
    for (std::uint32_t b = 0; b < 13; ++b) checked.push_back(b);
    ExpectPlaced(bench, 0, image, {{2, 2}, {3, 3}, {4, 4}, {6, 5}, {7, 6}, {8, 7}}, checked, {5});
    EXPECT_EQ(bench.Page(0, 5, 1)[101], 0x00) << "the bad block is left as it was";
    for (int dut : {1, 2, 3})
        ExpectPlaced(bench, dut, image, {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}, checked, {});
    EXPECT_TRUE(host.FailReports().empty());
    nand->PowerDown();
}

// ---- 221 ----

TEST(QmpVariantJob, HarmanV2NeverProgramsThePagesPastTheValidCount)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 221, 15);
    // Partition 5's data: logical 9 to 11; pages 0 to 9 of block 11 are valid.
    SetQmp(host, {{1, 2, 1}, {3, 4, 1}, {5, 6, 1}, {7, 8, 1}, {9, 14, 3}});
    host.SetValue("QMP Partition 5 validpagecnt", 2 * 64 + 9);
    const std::array<Blocks, 4> bad = {{{}, {10}, {9, 12}, {13}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = MakeImage(15);
    host.SetCurrentOp(10);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = Window(image, 0, 15);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0) << "the pages without data are not compared";
    EXPECT_TRUE(host.FailReports().empty());

    const std::array<std::array<std::uint32_t, 3>, 4> places = {{{9, 10, 11}, {9, 11, 12}, {10, 11, 13}, {9, 10, 11}}};
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        EXPECT_EQ(ProgrammedPages(bench, dut, places[dut][0]), Pages(0, 63));
        EXPECT_EQ(ProgrammedPages(bench, dut, places[dut][1]), Pages(0, 63));
        const std::uint32_t last = places[dut][2];
        EXPECT_EQ(ProgrammedPages(bench, dut, last), Pages(0, 9));
        for (std::uint32_t p = 0; p < kPages; ++p) {
            if (p <= 9)
                EXPECT_EQ(bench.Page(dut, last, p), ImagePage(image, 11, p)) << "page " << p;
            else
                EXPECT_TRUE(bench.Blank(dut, last, p)) << "page " << p;
        }
        // Partitions 1 to 4 are whole.
        EXPECT_TRUE(BlockHolds(bench, dut, 7, image, 7));
    }
    nand->PowerDown();

    // Read through DUT 1 returns whole pages: the valid ones' data, the rest erased.
    ASSERT_EQ(nand->PowerUp(), 0);
    SelectReadDut(bench, 1);
    std::vector<std::uint8_t> back(image.size(), 0x00);
    ImagePageInfo r = Window(back, 0, 15);
    EXPECT_EQ(nand->Read(r), 0);
    for (std::uint32_t p = 0; p < kPages; ++p)
        EXPECT_EQ(ImagePage(back, 11, p), p <= 9 ? ImagePage(image, 11, p) : std::vector<std::uint8_t>(kPageBytes, 0xFF))
            << "page " << p;
    nand->PowerDown();
}

// ---- 153 ----

TEST(QmpVariantJob, MlcLeavesBlankPagesOutOfAProgramOnlyJob)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, 153, 6);
    SetQmp(host, {{1, 5, 3}});
    const std::array<Blocks, 4> bad = {{{}, {}, {2}, {}}};
    bench.PlantBadBlocks(bad);
    std::vector<std::uint8_t> image = MakeImage(6);
    auto page_at = [&](std::uint32_t b, std::uint32_t p) { return &image[(b * kPages + p) * kPageBytes]; };
    for (const auto& bp : {std::pair<std::uint32_t, std::uint32_t>{1, 3}, {2, 0}, {3, 63}, {2, 1}})
        std::memset(page_at(bp.first, bp.second), 0xFF, kPageBytes);
    page_at(2, 1)[kPageBytes - 1] = 0xFE;  // not blank: its last spare byte

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    host.SetCurrentOp(3);
    ASSERT_EQ(nand->PowerUp(), 0);
    ose::ConsoleClear();
    ImagePageInfo w = Window(image, 0, 6);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_NE(ose::ConsoleText().find("Page Skip on Blk = 2, Page = 0\n"), std::string::npos);

    std::set<std::uint32_t> all_but_3 = Pages(0, 63), all_but_0 = Pages(1, 63), all_but_63 = Pages(0, 62);
    all_but_3.erase(3);
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        const std::uint32_t b2 = dut == 2 ? 3 : 2, b3 = dut == 2 ? 4 : 3;
        EXPECT_EQ(ProgrammedPages(bench, dut, 1), all_but_3);
        EXPECT_EQ(ProgrammedPages(bench, dut, b2), all_but_0);
        EXPECT_EQ(ProgrammedPages(bench, dut, b3), all_but_63);
        EXPECT_TRUE(BlockHolds(bench, dut, 1, image, 1));
        EXPECT_TRUE(BlockHolds(bench, dut, b2, image, 2));
        EXPECT_TRUE(BlockHolds(bench, dut, b3, image, 3));
    }
    nand->PowerDown();

    // A job that programs and verifies programs every page.
    InsertNewParts(bench);
    bench.PlantBadBlocks(bad);
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);
    for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(ProgrammedPages(bench, dut, 1), Pages(0, 63)) << dut;
    nand->PowerDown();
}

// ---- the streamed path ----

struct StreamedCase {
    const char* name;
    std::uint32_t id;
    int operation;
    bool refused;
};
void PrintTo(const StreamedCase& c, std::ostream* os) { *os << c.name; }

class QmpVariantStreamed : public ::testing::TestWithParam<StreamedCase> {};

// The engine takes common pages from the stream: a page handed out
// without data stops the pass.
TEST_P(QmpVariantStreamed, NullCommonPageStopsThePass)
{
    const StreamedCase& c = GetParam();
    bDisable_FD = false;
    SimBench bench(FluxDriveBench());
    sim::SimHost& host = bench.Host();
    Configure(bench, c.id, 6);
    SetQmp(host, {{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 5, 2}});
    host.SetValue("QMP Partition 5 validpagecnt", 64 + 20);  // 221: block 5 valid up to page 20
    std::vector<std::uint8_t> image = MakeImage(6);
    std::memset(&image[(5 * kPages + 30) * kPageBytes], 0xFF, kPageBytes);  // 153: a blank page
    host.SetImage(image);
    host.SetCurrentOp(c.operation);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = Window(image, 0, 6);
    w.src_kind = 4;
    w.stream_offset = 0;
    if (!c.refused) {
        EXPECT_EQ(nand->Program(w), 0);
        for (int dut = 0; dut < 4; ++dut)
            for (std::uint32_t b = 0; b < 6; ++b) EXPECT_TRUE(BlockHolds(bench, dut, b, image, b));
        return;
    }
    ose::ConsoleClear();
    const sim::HostException e = Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "buf_p != data_pp[0]");
    EXPECT_NE(ose::ConsoleText().find("This special BBM might can't run with FD\n"), std::string::npos);
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Partitions, QmpVariantStreamed,
                         ::testing::Values(StreamedCase{"mlc_blank_page_in_operation_3", 153, 3, true},
                                           StreamedCase{"mlc_blank_page_with_verify", 153, 10, false},
                                           StreamedCase{"harman_v2_page_past_the_count", 221, 10, true}),
                         [](const ::testing::TestParamInfo<StreamedCase>& i) { return std::string(i.param.name); });

}  // namespace
