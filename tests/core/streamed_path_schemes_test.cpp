// Bad-block schemes on the Flux-Drive streamed path, end to end: the schemes
// whose pages the engine takes from the stream, or whose per-socket pages
// carry nothing of the image, leave the devices exactly as the standard path
// does; a scheme whose per-socket pages carry image bytes is refused by the
// compatibility test, and one that hands out a common page of its own stops
// the pass at that page.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "data_job.h"
#include "ose.h"
#include "partition_settings.h"
#include "image_blocks_e2e.h"
#include "streamed_job.h"

namespace {

using fdjob::Bad;
using fdjob::ConsoleHas;
using fdjob::Devices;
using fdjob::Range;
using fdjob::SameDevices;
using fdjob::SchemeJob;
using fdjob::Settings;
using fdjob::StoredPages;

// ---------------------------------------------------------------- the same devices on both paths

struct SameCase {
    const char* name;
    std::uint32_t scheme;
    std::vector<Range> windows;
    Bad bad;
    bool per_socket;  // the scheme builds some pages per socket
    Settings settings = {};
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class StreamedLikeStandard : public ::testing::TestWithParam<SameCase> {};

// Program and verify every window on the standard build, then on the
// Flux-Drive build with streamed windows: same results, no failure reports,
// byte-identical devices, and the streamed pass really ran.
TEST_P(StreamedLikeStandard, ProgramsByteIdenticalDevices)
{
    const SameCase& c = GetParam();
    SchemeJob job(c.scheme, c.windows, c.bad, c.settings);

    Devices standard_devices;
    {
        SimBench standard;
        job.Prepare(standard);
        StdNand* nand = standard.Nand();
        ASSERT_EQ(nand->Initialize(), 0);
        ASSERT_EQ(nand->PowerUp(), 0);
        for (std::size_t k = 0; k < job.Windows(); ++k) {
            ImagePageInfo w = job.Window(standard, k);
            EXPECT_EQ(nand->Program(w), 0);
            EXPECT_EQ(nand->Verify(w), 0);
        }
        EXPECT_EQ(nand->PowerDown(), 0);
        EXPECT_TRUE(standard.Host().FailReports().empty());
        standard_devices = StoredPages(standard);
    }

    SimBench streamed(FluxDriveBench());
    job.Prepare(streamed);
    StdNand* nand = streamed.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ose::ConsoleClear();
    for (std::size_t k = 0; k < job.Windows(); ++k) {
        ImagePageInfo w = job.Window(streamed, k);
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    EXPECT_TRUE(ConsoleHas("StdNand::Program_FD() blk")) << ose::ConsoleText();
    EXPECT_TRUE(ConsoleHas("StdNand::Verify _FD() blk"));
    EXPECT_EQ(ConsoleHas("blk_idx = #"), c.per_socket);  // pseudo pages only for per-socket pages
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(streamed.Host().FailReports().empty());

    EXPECT_TRUE(SameDevices(standard_devices, StoredPages(streamed)));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, StreamedLikeStandard,
    ::testing::Values(
        SameCase{"SkipBadBlocks", 1, {{0, 3}}, {{{}, {1}, {2, 3}, {5}}}, false},
        SameCase{"SkipWithReedSolomonECC", 242, {{1002, 3}}, {{{}, {1003}, {5}, {}}}, false},
        SameCase{"EmpSdkr2a", 146, {{0, 2}}, {{{}, {3}, {}, {2}}}, false},
        // The table page of logical block 0 is built per socket from the bad-block list alone.
        SameCase{"HccEffs", 166, {{0, 1}}, {{{}, {5, 700}, {1}, {2, 3}}}, true},
        // The mark block's pages are the scheme's own; its list page per socket.
        SameCase{"Mtk6516", 238, {{1003, 2}}, {{{}, {5}, {7, 300}, {}}}, true},
        // Physical block 0 holds each socket's table of placed blocks.
        SameCase{"SkipBbt", 247, {{1, 1}, {1003, 1}}, {{{}, {1}, {2, 500}, {1003}}}, true},
        // Page 15 of logical block 0: each socket's list page.
        SameCase{"SkipPalmOne", 39, {{0, 2}}, {{{}, {5}, {1, 700}, {2}}}, true},
        SameCase{"PalmMultiPartition", 93, {{2, 3}, {10, 2}, {100, 2}}, {{{3}, {10}, {}, {100}}}, false,
                 {{"PMP: BootCode Parition MaxBB", 2}, {"PMP: Tokens Parition MaxBB", 4},
                  {"PMP: Tokens Parition Physical Block starts", 10},
                  {"PMP: OS Image Parition Physical Block starts", 100}}},
        SameCase{"PanNoMap", 127, {{4, 2}, {200, 1}}, {{{5, 200}, {}, {5, 511}, {}}}, false},
        SameCase{"PanNoMapConfig", 169, {{4, 2}, {200, 1}}, {{{5}, {200}, {}, {}}}, false},
        // Page 0 of the two map blocks: each socket's map sector.
        SameCase{"TdHiffs", 214, {{4, 2}, {1002, 2}}, {{{5}, {1002}, {5, 1023}, {}}}, true},
        // Page 0 of the two table blocks: each socket's table page.
        SameCase{"Hyundai", 218, {{4, 2}, {1022, 2}}, {{{5}, {1021}, {}, {5, 1002}}}, true},
        // Header copies' pages 0 and 1 per socket, checksum first and codes last.
        SameCase{"Icera", 152, {{0, 9}, {16, 2}}, {{{}, {5}, {9, 17}, {}}}, true},
        SameCase{"Icera4Bit", 240, {{0, 9}, {16, 2}}, {{{}, {5}, {9, 17}, {}}}, true},
        // The table blocks' pages are the scheme's own; bad blocks replaced one for one.
        SameCase{"MotorolaNand", 174, {{0, 3}, {1001, 2}}, {{{}, {1}, {2, 1020}, {1023}}}, true},
        // The system block pages are built from the bad-block lists alone.
        SameCase{"Pantech", 118, {{0, 3}, {384, 2}}, {{{}, {1}, {385}, {}}}, true,
                 {{"Pantech_Skip: Boot and DMSS Size (in blocks)", 100},
                  {"Pantech_Skip: Data 1 Size (in blocks)", 200},
                  {"Pantech_Skip: Data 2 Size (in blocks)", 0}}}),
    [](const ::testing::TestParamInfo<SameCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- refused on the streamed path

// The DPS records are the image's pages patched per socket: built from a
// pseudo page they still begin with its bytes, so the streamed path refuses
// the scheme at the first record, for program and verify alike, after the
// ordinary block before it went through.
TEST(StreamedScheme, DpsRecordsAreRefusedByTheCompatibilityTest)
{
    SimBench bench(FluxDriveBench());
    const Bad bad = {{{}, {1022}, {}, {1021, 1023}}};
    SchemeJob job(84, {{999, 5}}, bad);
    job.Prepare(bench);
    // The scheme's marks sit at spare bytes 0 and 53 together.
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b : bad[s])
            for (std::uint32_t p : {0u, 1u}) bench.WriteSpare(s, b, p, 53, {0x00});
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);

    ImagePageInfo w = job.Window(bench, 0);
    for (bool program : {true, false}) {
        SCOPED_TRACE(program ? "Program" : "Verify");
        ose::ConsoleClear();
        const std::size_t heap_before = bench.Host().LiveAllocations();
        sim::HostException e = e2::Raised([&] {
            if (program)
                nand->Program(w);
            else
                nand->Verify(w);
        });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
        // Block 1000 page 0, at image byte 1000 * 64 * 2112.
        EXPECT_TRUE(ConsoleHas("blk_idx = #1000 page_idx = #0 i = 0x80E8000\n")) << ose::ConsoleText();
        EXPECT_FALSE(ConsoleHas("page_idx = #1 "));
        EXPECT_EQ(bench.Host().LiveAllocations(), heap_before) << "pseudo page kept";
        nand->PowerUp();  // the host starts the next operation afresh
    }
    EXPECT_TRUE(bench.Host().FailReports().empty());

    // Block 999 went out of the stream on every socket; nothing of the records landed.
    skip2e2e::ImagePart image(999, 1);
    std::vector<std::uint8_t> bytes(image.PageAt(999, 0), image.PageAt(999, 0) + e2::kBlockBytes);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(e2::BlockHolds(bench, s, 999, bytes, 0));
        for (std::uint32_t b = 1018; b < 1024; ++b) {
            if (std::find(bad[s].begin(), bad[s].end(), b) == bad[s].end()) {
                EXPECT_TRUE(e2::BlockBlank(bench, s, b));
            }
        }
    }
}

// "Lexmark RBA style": block 0's header page is the image page with the
// header fields and codes put in, so it begins with image bytes and the
// compatibility test refuses the scheme at its first page.
TEST(StreamedScheme, LexmarkHeaderPageIsRefusedByTheCompatibilityTest)
{
    SimBench bench(FluxDriveBench());
    SchemeJob job(222, {{0, 2}}, {{{}, {1}, {}, {}}},
                  {{"Lex: Manufactory ID", 0xAD}, {"Lex: Device ID", 0xF1}, {"Lex: Number of Reserved blocks", 20},
                   {"Check BB Marker In DataFile", 0}});
    job.Prepare(bench);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = job.Window(bench, 0);
    ose::ConsoleClear();
    sim::HostException e = e2::Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
    EXPECT_TRUE(ConsoleHas("blk_idx = #0 page_idx = #0 i = 0x0\n")) << ose::ConsoleText();
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(e2::BlockBlank(bench, s, 0));
}

// "Multiple Partition Uboot" on the table blocks: the mirror's table page
// (page 0, per socket, nothing of the image) passes and is programmed; the
// blank page that follows comes in common mode from the scheme's own buffer
// and stops the pass.
TEST(StreamedScheme, UbootBlankPageOfItsOwnStopsThePass)
{
    SimBench bench(FluxDriveBench());
    sim::SimHost& host = bench.Host();
    e2::Configure(bench, 184, 10);
    parttest::SetQmp(host, {{1, 9, 5}});
    const Bad bad = {{{3}, {}, {700}, {5, 9}}};
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b : bad[s]) bench.PlantBadBlock(s, b);
    std::vector<std::uint8_t> tail(2 * e2::kBlockBytes, 0x5A);  // the table blocks take no image data
    host.SetImage(tail);
    bDisable_FD = false;

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ose::ConsoleClear();
    ImagePageInfo w = e2::Window(tail, 0, 2);
    w.first_block = 1022;
    w.data_offset = 1022 * e2::kBlockBytes;
    w.src_kind = 4;
    w.stream_offset = 0;
    sim::HostException e = e2::Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "buf_p != data_pp[0]");
    EXPECT_TRUE(ConsoleHas("StdNand::Program_FD() blk 1022 to 1023\n")) << ose::ConsoleText();
    EXPECT_TRUE(ConsoleHas("blk_idx = #1022 page_idx = #0 "));
    EXPECT_TRUE(ConsoleHas("This special BBM might can't run with FD\n"));
    EXPECT_TRUE(host.FailReports().empty());

    for (int s = 0; s < 4; ++s) {
        std::vector<std::uint32_t> listed = bad[s];
        EXPECT_EQ(bench.Page(s, 1022, 0), parttest::ExpectedTablePage("1tbB", listed)) << "mirror, DUT " << s;
        for (std::uint32_t p = 1; p < e2::kPages; ++p)
            ASSERT_TRUE(bench.Blank(s, 1022, p)) << "DUT " << s << " page " << p;
        EXPECT_TRUE(e2::BlockBlank(bench, s, 1023));
    }
}

}  // namespace
