// Program, verify and blank check on the page engine and through the
// image stream, end to end: what the host sees of the stream, the passes'
// results, their failure reports and what lands on the devices.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "streamed_test_scheme.h"
#include "engine_bench.h"
#include "data_job.h"
#include "ose.h"

using namespace e2;
using accel_test::StreamSchemeGuard;
using accel_test::StreamSchemeSetup;
using accel_test::StreamSetup;
using engine1_test::RaisedBy;
using Op = AlgorithmTypes::DEV_OP_E;

namespace {

constexpr std::uint32_t kStreamScheme = accel_test::kStreamSchemeId;

// The failure reports as (operation, DUT mask, address): what a socket failed for and where.
std::vector<std::tuple<int, int, std::uint32_t>> Reported(const sim::SimHost& host)
{
    std::vector<std::tuple<int, int, std::uint32_t>> out;
    for (const sim::FailReport& r : host.FailReports()) out.emplace_back(r.op, r.dut_mask, r.address);
    return out;
}
using R = std::tuple<int, int, std::uint32_t>;

// A bench on `build` with `image_blocks` blocks of image under `scheme`,
// powered up; the streamed window over blocks [first, first + count).
struct StreamBench {
    // window_blocks, when not zero, sizes the image and must then be at least image_blocks: the
    // host's copy below takes image_blocks blocks from the start and would run past a shorter
    // image.
    StreamBench(sim::FpgaBuild build, std::uint32_t scheme, std::uint32_t image_blocks, std::uint32_t window_blocks = 0)
        : bench(BenchFor(build)), image(MakeImage(window_blocks ? window_blocks : image_blocks, 3))
    {
        bDisable_FD = false;  // as at module load
        Configure(bench, scheme, image_blocks);
        std::vector<std::uint8_t> host_image(image.begin(), image.begin() + image_blocks * kBlockBytes);
        bench.Host().SetImage(host_image);
        bench.Host().SetCurrentOp(10);
    }
    StdNand& Nand() { return *bench.Nand(); }
    sim::SimHost& Host() { return bench.Host(); }
    // Tests put faults, settings and the scheme's setup in place before this call when power-up
    // has to see them. The console is emptied last so that later searches do not match
    // initialization text.
    void Start()
    {
        Nand().Initialize();
        Nand().PowerUp();
        ose::ConsoleClear();
    }
    // src_kind 4 marks the window as streamed; the path table below shows that 0 sends the same
    // window to the page engine. The cast comes before the product, which is then formed in 64
    // bits.
    ImagePageInfo StreamWindow(std::uint32_t first, std::uint32_t count)
    {
        ImagePageInfo w = Window(image, first, count);
        w.src_kind = 4;
        w.stream_offset = static_cast<std::uint64_t>(first) * kBlockBytes;
        return w;
    }
    bool Console(const std::string& text) const { return ose::ConsoleText().find(text) != std::string::npos; }
    // A running total, hence the loaded_before differences in the tests. Call it on a Flux-Drive
    // bench, the build that has a stream.
    std::uint64_t StreamPages() { return bench.EngineFpga()->Stream()->PagesLoaded(); }
    // The position the last pass told the host with command 2.
    std::uint64_t Advanced() const
    {
        // Searched from the end for the latest command 2. Without one the answer is all ones,
        // which equals none of the expected positions.
        for (auto it = bench_host().MassStorageCalls().rbegin(); it != bench_host().MassStorageCalls().rend(); ++it)
            if (it->command == 2) return it->position;
        return ~std::uint64_t{0};
    }
    const sim::SimHost& bench_host() const { return const_cast<SimBench&>(bench).Host(); }

    // Members are built in this order and destroyed in reverse, so the scheme guard stands before
    // the bench exists and until it is gone.
    StreamSchemeGuard scheme_guard;
    SimBench bench;
    std::vector<std::uint8_t> image;
};

}  // namespace

// ---------------------------------------------------------------- the stream

TEST(FluxDrive, OneBlockPassLoadsTheBlockBeyondTheFirstFillAndAdvancesTheHost)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, 1, 2);
    t.Start();
    ImagePageInfo w = t.StreamWindow(1, 1);
    const std::uint64_t loaded_before = t.StreamPages();
    EXPECT_EQ(t.Nand().Program(w), 0);
    EXPECT_TRUE(t.Console("StdNand::PV_FD runs blk 1 to 1\n")) << ose::ConsoleText();
    EXPECT_TRUE(t.Console("StdNand::PV_FD: runnning Seek\n"));
    EXPECT_TRUE(t.Console("StdNand::Program_FD() blk 1 to 1\n"));
    // 64 pages of 2112 bytes: 135168 bytes, 0x2000 of them in the first fill.
    EXPECT_EQ(t.StreamPages() - loaded_before, 248u);
    // The loads bring 135168 - 8192 = 126976 bytes, 248 pages of 512. The position told to the
    // host is the window's start, kBlockBytes, plus that amount, without the first fill.
    EXPECT_EQ(t.Advanced(), kBlockBytes + 126976u);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(BlockHolds(t.bench, s, 1, t.image, 1));
    EXPECT_TRUE(t.Host().FailReports().empty());
}

TEST(FluxDrive, PositionComesFromTheWindowOffsetWhenTheStreamOffsetIsAllOnes)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, 1, 2);
    t.Start();
    ImagePageInfo w = t.StreamWindow(1, 1);
    // All ones stands for no stream offset. The position then comes from the window's own data
    // offset and must lead to the same end as in the test above.
    w.stream_offset = ~std::uint64_t{0};
    EXPECT_EQ(t.Nand().Program(w), 0);
    EXPECT_EQ(t.Advanced(), kBlockBytes + 126976u);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(BlockHolds(t.bench, s, 1, t.image, 1));
}

TEST(FluxDrive, BlocksBeyondTheSchemeAreDrainedFromTheStream)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, kStreamScheme, 4);
    StreamSetup().prog_blocks = 3;
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 4);
    const std::uint64_t loaded_before = t.StreamPages();
    EXPECT_EQ(t.Nand().Program(w), 0);
    EXPECT_TRUE(t.Console("StdNand::Program_FD() blk 0 to 2\n"));
    EXPECT_TRUE(t.Console("StdNand::Program_FD() blk 3 to 3 - Calc CRC\n")) << ose::ConsoleText();
    // Block 3 is loaded although no part takes it, so the count covers the whole window: 4 *
    // 135168 - 8192 = 532480 bytes, 1040 pages. Stopping after block 2 would give 776.
    EXPECT_EQ(t.StreamPages() - loaded_before, (4 * kBlockBytes - 0x2000) / 512);
    EXPECT_EQ(t.Advanced(), 4 * kBlockBytes - 0x2000u);
    for (int s = 0; s < 4; ++s) {
        for (std::uint32_t b = 0; b < 3; ++b) EXPECT_TRUE(BlockHolds(t.bench, s, b, t.image, b));
        EXPECT_TRUE(BlockBlank(t.bench, s, 3));
    }
}

TEST(FluxDrive, HostErrorsOfTheStreamRaise)
{
    struct Case {
        const char* name;
        std::function<void(StreamBench&)> fault;
        std::uint32_t code;
    };
    // Three stages of a pass, told apart by their codes: the seek (689), the host's readiness
    // (552) and the page load (553). None carries a text.
    const Case cases[] = {
        {"SeekRefused", [](StreamBench& t) { t.Host().RefuseSeeks(true); }, 689},
        {"NotReady", [](StreamBench& t) { t.Host().SetMassStorageState(0); }, 552},
        {"LoadError", [](StreamBench& t) { t.bench.EngineFpga()->Stream()->FailNextLoad(0x1000); }, 553},
    };
    StreamBench t(sim::FpgaBuild::FluxDrive, 1, 2);
    t.Start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault(t);
        ImagePageInfo w = t.StreamWindow(1, 1);
        sim::HostException e = RaisedBy([&] { t.Nand().Program(w); });
        EXPECT_EQ(e.code, c.code);
        EXPECT_FALSE(e.has_message);
        t.Host().RefuseSeeks(false);
        t.Host().SetMassStorageState(1);
        t.Nand().PowerUp();  // the next job starts afresh
    }
    t.bench.Destroy();
}

// ---------------------------------------------------------------- results of a pass

TEST(FluxDrive, ReportsThatLeaveNoSocketStillDrainTheStreamOnAFirstPass)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, 1, 2);
    for (int s = 0; s < 4; ++s) t.bench.Faults(s).FailProgram(0, 3, true);
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 2);
    // A program pass that loses its last socket answers 6, a verify pass 11. Losing some of the
    // sockets still answers 0, so a caller learns of those from the reports.
    EXPECT_EQ(t.Nand().Program(w), 6);
    ASSERT_EQ(t.Host().FailReports().size(), 1u);
    EXPECT_EQ(t.Host().FailReports()[0], (sim::FailReport{Op::DEV_OP_PROGRAM, 0xF, 3, 0}));
    EXPECT_TRUE(t.Console("Prog/Verify fail @ blk 0, page 3\n"));
    EXPECT_EQ(t.Advanced(), 2 * kBlockBytes - 0x2000u);  // the whole window went through the stream
}

TEST(FluxDrive, AVerifyOfTheSameWindowEndsAtTheReportThatLeavesNoSocket)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, 1, 2);
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 2);
    EXPECT_EQ(t.Nand().Program(w), 0);
    // Page 63 is the last of block 0: its result is collected after the block, and the console
    // line begins with Final.
    for (int s = 0; s < 4; ++s) t.bench.WriteBytes(s, 0, 63, 5, {0x00});
    ose::ConsoleClear();
    const std::uint64_t loaded_before = t.StreamPages();
    // A first pass must take the whole window through the stream; this repeat need not, so it ends
    // at once: 248 pages for block 0, none for block 1 and no Calc CRC line.
    EXPECT_EQ(t.Nand().Verify(w), 11);
    ASSERT_EQ(t.Host().FailReports().size(), 1u);
    EXPECT_EQ(t.Host().FailReports()[0], (sim::FailReport{Op::DEV_OP_VERIFY, 0xF, 63, 0}));
    EXPECT_TRUE(t.Console("Final Prog/Verify fail @ blk 0, page 63\n")) << ose::ConsoleText();
    EXPECT_FALSE(t.Console("Calc CRC"));
    EXPECT_EQ(t.StreamPages() - loaded_before, (kBlockBytes - 0x2000) / 512);  // block 1 never loaded
}

TEST(FluxDrive, EachPageIsReportedOnceAcrossBlockBoundaries)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, 1, 3);
    // Neighbouring pages on either side of a block boundary, on different DUTs: a result collected
    // twice or credited to the wrong block would change the list. The expected addresses are 63
    // and 4096.
    t.bench.Faults(1).FailProgram(0, 63, true);
    t.bench.Faults(2).FailProgram(1, 0, true);
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 3);
    EXPECT_EQ(t.Nand().Program(w), 0);
    const std::vector<sim::FailReport> want = {{Op::DEV_OP_PROGRAM, 0x2, 63, 0},
                                               {Op::DEV_OP_PROGRAM, 0x4, (1u << 12) | 0, 0}};
    EXPECT_EQ(t.Host().FailReports(), want);
}

// The result of a block's last page is collected after the block, also
// when more blocks follow: the socket whose page 63 failed is failed there
// and takes nothing more, on the page engine and on the streamed pass.
TEST(PageEngine, AStatusFailureAtTheLastPageOfABlockFailsThatSocket)
{
    for (sim::FpgaBuild build : {sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive}) {
        SCOPED_TRACE(build == sim::FpgaBuild::SpeedUp ? "speed-up" : "Flux-Drive");
        StreamBench t(build, 1, 2);
        // The fault strikes once, so DUT 2 could program whatever follows. Block 1 staying blank
        // on it therefore shows that the pass left the socket out, not that the part failed again.
        t.bench.Faults(2).FailProgram(0, 63, true, sim::Persistence::OneShot);
        t.Start();
        ImagePageInfo w = t.StreamWindow(0, 2);
        EXPECT_EQ(t.Nand().Program(w), 0);
        EXPECT_EQ(Reported(t.Host()), (std::vector<R>{R{Op::DEV_OP_PROGRAM, 0x4, 63}}));
        EXPECT_EQ(t.Host().FailedDuts(), 0x4);
        EXPECT_EQ(t.Nand().Verify(w), 0);
        // Verify adds no report: DUT 2 has left the job, and its bad page is not compared any
        // more.
        EXPECT_EQ(t.Host().FailReports().size(), 1u);
        for (int s : {0, 1, 3})
            for (std::uint32_t b = 0; b < 2; ++b) EXPECT_TRUE(BlockHolds(t.bench, s, b, t.image, b));
        EXPECT_TRUE(BlockBlank(t.bench, 2, 1));
    }
}

TEST(FluxDrive, StopRequestAndFailedResetEndThePass)
{
    {
        StreamBench t(sim::FpgaBuild::FluxDrive, 1, 2);
        t.Start();
        // The handler answers stop whenever it is asked, so nothing is programmed, yet the window
        // is drained from block 0 on. The result 1 differs from the 6 and 11 of a pass without
        // sockets.
        t.Host().SetStopRequest([](std::uint32_t) { return 1; });
        ImagePageInfo w = t.StreamWindow(0, 2);
        EXPECT_EQ(t.Nand().Program(w), 1);
        EXPECT_TRUE(t.Console("StdNand::Program_FD() blk 0 to 1 - Calc CRC\n"));
        for (int s = 0; s < 4; ++s) EXPECT_TRUE(BlockBlank(t.bench, s, 0));
    }
    for (Op op : {Op::DEV_OP_PROGRAM, Op::DEV_OP_VERIFY}) {
        StreamBench t(sim::FpgaBuild::FluxDrive, 1, 2);
        t.Start();
        for (int s = 0; s < 4; ++s)
            t.bench.Faults(s).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Reset, sim::Persistence::Persistent);
        ImagePageInfo w = t.StreamWindow(0, 1);
        EXPECT_EQ(t.Nand().PV_FD(w, op), op == Op::DEV_OP_PROGRAM ? 6 : 11);
        for (int s = 0; s < 4; ++s) t.bench.Faults(s).Clear();
    }
}

// ---------------------------------------------------------------- what the scheme hands out

TEST(FluxDrive, CommonPagesMustBeTheWindowsOwnBytes)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, kStreamScheme, 2);
    // OwnCopy gives pages that are equal for all sockets but lie outside the window. The stream
    // programs the bytes that went through the FPGA, so a common page at another address is
    // refused.
    StreamSetup().pages = StreamSchemeSetup::Pages::OwnCopy;
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 1);
    sim::HostException e = RaisedBy([&] { t.Nand().Program(w); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "buf_p != data_pp[0]");
    EXPECT_TRUE(t.Console("This special BBM might can't run with FD\n"));
    t.bench.Destroy();
}

TEST(FluxDrive, PartialPagesAreRefused)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, kStreamScheme, 2);
    // Less than the 2112 of a full page; the stream path takes whole pages.
    StreamSetup().words = 2048;
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 1);
    sim::HostException e = RaisedBy([&] { t.Nand().Program(w); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "FD des not support  partial page yet\n");
    t.bench.Destroy();
}

TEST(FluxDrive, PerSocketPagesPassTheCompatibilityTestWithSevenImageBytesAtEachEnd)
{
    struct Case {
        // Image bytes the scheme keeps at the start and at the end of a page; what lies between is
        // its own data for the socket.
        std::uint32_t head, tail;
        bool compatible;
    };
    StreamBench t(sim::FpgaBuild::FluxDrive, kStreamScheme, 2);
    StreamSetup().pages = StreamSchemeSetup::Pages::PerSocket;
    StreamSetup().no_data = 2;
    t.Start();
    // The limit is 7 at each end and not a sum: 7 + 7 = 14 kept bytes pass, while 8 at one end
    // with 0 at the other is refused.
    for (const Case& c : {Case{8, 0, false}, Case{0, 8, false}, Case{7, 7, true}}) {
        SCOPED_TRACE(std::to_string(c.head) + "/" + std::to_string(c.tail));
        StreamSetup().keep_head = c.head;
        StreamSetup().keep_tail = c.tail;
        t.Nand().PowerUp();
        ose::ConsoleClear();
        ImagePageInfo w = t.StreamWindow(0, 1);
        // Measured per case and after power-up, so a difference is what the pass itself left, also
        // when it ends by the exception.
        const std::size_t heap_before = t.Host().LiveAllocations();
        if (!c.compatible) {
            sim::HostException e = RaisedBy([&] { t.Nand().Program(w); });
            EXPECT_EQ(e.code, 552u);
            EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
            EXPECT_EQ(t.Host().LiveAllocations(), heap_before) << "pseudo page kept";
            continue;
        }
        EXPECT_EQ(t.Nand().Program(w), 0);
        // i is the byte offset in the block: page 5 * 2112 = 10560 = 0x2940.
        EXPECT_TRUE(t.Console("blk_idx = #0 page_idx = #5 i = 0x2940\n"));
        // Each socket holds its own page; DUT 2, without one, is left blank.
        for (int s = 0; s < 4; ++s) {
            for (std::uint32_t p = 0; p < kPages; ++p) {
                if (s == 2) {
                    EXPECT_TRUE(t.bench.Blank(s, 0, p));
                    continue;
                }
                std::vector<std::uint8_t> want = ImagePage(t.image, 0, p);
                // With 7 and 7, bytes 7 to 2104 become 0x50 + s. The tail is added on the left, so
                // nothing is subtracted from an unsigned length.
                for (std::uint32_t k = c.head; k + c.tail < kPageBytes; ++k) want[k] = static_cast<std::uint8_t>(0x50 + s);
                ASSERT_EQ(t.bench.Page(s, 0, p), want) << "DUT " << s << " page " << p;
            }
        }
        EXPECT_EQ(t.Nand().Verify(w), 0);
        EXPECT_TRUE(t.Host().FailReports().empty());
        EXPECT_EQ(t.Host().LiveAllocations(), heap_before);
    }
}

TEST(PageEngine, PerSocketPagesFailTheirSocketOnAProgramStatusFailure)
{
    for (sim::FpgaBuild build : {sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive}) {
        SCOPED_TRACE(build == sim::FpgaBuild::SpeedUp ? "speed-up" : "Flux-Drive");
        StreamBench t(build, kStreamScheme, 2);
        StreamSetup().pages = StreamSchemeSetup::Pages::PerSocket;
        StreamSetup().keep_head = 4;
        t.Host().SetValue("Check BB Marker In DataFile", 0);  // the scheme's bytes sit where marks go
        t.bench.Faults(3).FailProgram(1, 17, true);
        t.Start();
        ImagePageInfo w = t.StreamWindow(0, 2);
        EXPECT_EQ(t.Nand().Program(w), 0);
        // The address is (1 << 12) | 17 = 4113. Per-socket pages report data 0xC0 on both builds,
        // where the streamed common pages above report 0.
        EXPECT_EQ(t.Host().FailReports(),
                  (std::vector<sim::FailReport>{{Op::DEV_OP_PROGRAM, 0x8, (1u << 12) | 17, 0xC0}}));
        EXPECT_EQ(t.Host().FailedDuts(), 0x8);
    }
}

// ---------------------------------------------------------------- the page-engine path

TEST(PageEngine, VerifyLevelComparesTheFirstPagesOfEachBlock)
{
    StreamBench t(sim::FpgaBuild::SpeedUp, 1, 2);
    // A percentage of the block: 25 % of 64 pages is 16, pages 0 to 15. Two blocks make the 32
    // engine operations expected below.
    t.Host().SetValue("Verify Level", 25);
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 2);
    EXPECT_EQ(t.Nand().Program(w), 0);
    t.bench.WriteBytes(0, 0, 16, 0, {0x00});  // beyond the 16 pages compared
    t.bench.WriteBytes(1, 1, 15, 0, {0x00});  // the last page compared
    t.bench.EngineFpga()->ClearEngineOperations();
    ose::ConsoleClear();
    t.Host().SetCurrentOp(13);
    EXPECT_EQ(t.Nand().Verify(w), 0);
    EXPECT_TRUE(t.Console("StdNand::Verify_SM() - Verifying 16 device pages per device block\n"));
    EXPECT_EQ(t.bench.EngineFpga()->EngineOperations().size(), 32u);
    // DUT 0's changed page 16 goes unreported; the one entry is DUT 1 at 4096 + 15 = 4111.
    EXPECT_EQ(Reported(t.Host()), (std::vector<R>{R(Op::DEV_OP_VERIFY, 0x2, (1u << 12) | 15)}));
}

TEST(PageEngine, VerifyAfterProgrammingComparesWhileProgrammingAndSkipsTheSeparateVerify)
{
    StreamBench t(sim::FpgaBuild::SpeedUp, 1, 2);
    t.Host().SetValue("Verify After Programming", 1);
    // The fault alters what is stored, which the compare made during programming finds; the report
    // therefore carries the program operation and not the verify.
    t.bench.Faults(2).FlipStoredBits(1, 40, 7, 0x10);
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 2);
    EXPECT_EQ(t.Nand().Program(w), 0);
    EXPECT_EQ(t.Host().FailReports(),
              (std::vector<sim::FailReport>{{Op::DEV_OP_PROGRAM, 0x4, (1u << 12) | 40, 0xC0}}));
    t.bench.EngineFpga()->ClearEngineOperations();
    // Answers 0 without starting the engine, even though DUT 2's stored page is wrong; the program
    // pass has already reported it.
    EXPECT_EQ(t.Nand().Verify(w), 0);
    EXPECT_TRUE(t.Console("Verify After Programming - Skip separate Verify\n"));
    EXPECT_TRUE(t.bench.EngineFpga()->EngineOperations().empty());
}

TEST(PageEngine, AnEmptyWindowTouchesNoDevice)
{
    StreamBench t(sim::FpgaBuild::SpeedUp, 1, 2);
    t.Start();
    // Power-up may already have worked on the parts; cleared so that the check below sees what
    // Program_SM does.
    for (int s = 0; s < 4; ++s) t.bench.Part(s).ClearOperations();
    ImagePageInfo w = t.StreamWindow(0, 1);
    w.first_block = 1024;  // beyond what the scheme programs
    EXPECT_EQ(t.Nand().Program_SM(w), 0);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(t.bench.Part(s).Operations().empty());
    EXPECT_TRUE(t.bench.EngineFpga()->EngineOperations().empty());
}

TEST(FluxDrive, APerSocketPageThatCannotBeReadEndsTheVerifyWith11)
{
    StreamBench t(sim::FpgaBuild::FluxDrive, kStreamScheme, 2);
    StreamSetup().pages = StreamSchemeSetup::Pages::PerSocket;
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 1);
    EXPECT_EQ(t.Nand().Program(w), 0);
    // Set after Program, so the pages are there but no read gets done. The report names the read
    // operation, while the result is the verify's 11.
    for (int s = 0; s < 4; ++s) t.bench.Faults(s).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Read);
    EXPECT_EQ(t.Nand().Verify(w), 11);
    EXPECT_EQ(Reported(t.Host()), (std::vector<R>{R(Op::DEV_OP_READ, 0xF, 0)}));
}

// ---------------------------------------------------------------- which path

struct PathCase {
    const char* name;
    sim::FpgaBuild build;
    std::uint32_t src_kind;
    bool disable_setting;  // "Disable Flux-Drive"
    const char* program_line;
};

class ProgramPath : public ::testing::TestWithParam<PathCase> {};

TEST_P(ProgramPath, FollowsTheFpgaTheWindowAndTheSettings)
{
    const PathCase& c = GetParam();
    StreamBench t(c.build, 1, 2);
    if (c.disable_setting) t.Host().SetValue("Disable Flux-Drive", 1);
    t.Start();
    ImagePageInfo w = t.StreamWindow(0, 2);
    w.src_kind = c.src_kind;
    EXPECT_EQ(t.Nand().Program(w), 0);
    EXPECT_TRUE(t.Console(c.program_line)) << ose::ConsoleText();
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b = 0; b < 2; ++b) EXPECT_TRUE(BlockHolds(t.bench, s, b, t.image, b));
    // Depends on the FPGA and the setting, not on the window: FluxDriveUnstreamedWindow runs on
    // the page engine and still answers true.
    EXPECT_EQ(t.Nand().IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_DRIVE, nullptr),
              c.build == sim::FpgaBuild::FluxDrive && !c.disable_setting);
}

// A streamed window alone does not choose the stream: kind 4 runs Program on Standard and
// Program_SM on SpeedUp or a switched-off Flux-Drive. It takes the FPGA, the window kind and the
// setting together.
INSTANTIATE_TEST_SUITE_P(
    Table, ProgramPath,
    ::testing::Values(PathCase{"Standard", sim::FpgaBuild::Standard, 4, false, "StdNand::Program() blk 0 to 1\n"},
                      PathCase{"SpeedUp", sim::FpgaBuild::SpeedUp, 4, false, "StdNand::Program_SM() blk 0 to 1\n"},
                      PathCase{"FluxDrive", sim::FpgaBuild::FluxDrive, 4, false, "StdNand::PV_FD runs blk 0 to 1\n"},
                      PathCase{"FluxDriveUnstreamedWindow", sim::FpgaBuild::FluxDrive, 0, false,
                               "StdNand::Program_SM() blk 0 to 1\n"},
                      PathCase{"FluxDriveSwitchedOff", sim::FpgaBuild::FluxDrive, 4, true,
                               "StdNand::Program_SM() blk 0 to 1\n"}),
    [](const ::testing::TestParamInfo<PathCase>& i) { return std::string(i.param.name); });

TEST(PageEngine, ABlockWithoutAPlaceOnASocketLeavesThatSocketOut)
{
    for (sim::FpgaBuild build : {sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive}) {
        SCOPED_TRACE(build == sim::FpgaBuild::SpeedUp ? "speed-up" : "Flux-Drive");
        StreamBench t(build, kStreamScheme, 3);
        // Leaves block 1 without a device block on DUT 0, as the checks below show.
        StreamSetup().unplaced = 0;
        t.bench.WriteBytes(1, 1, 0, 6, {0x00});  // not blank on DUT 1
        t.Start();
        EXPECT_EQ(t.Nand().BlankCheck(), 0);
        // DUT 1 is reported for its byte in block 1 and DUT 0 is not: a block without a place is
        // skipped, not failed.
        EXPECT_EQ(Reported(t.Host()), (std::vector<R>{R(Op::DEV_OP_BLANKCHECK, 0x2, 1u << 12)}));
        t.bench.WriteBytes(1, 1, 0, 6, {0xFF});
        // Puts DUT 1 back into the job after its blank-check failure, so it must take the three
        // blocks like DUTs 2 and 3.
        t.Host().SetSocketsInJob(0xF);
        ImagePageInfo w = t.StreamWindow(0, 3);
        EXPECT_EQ(t.Nand().Program(w), 0);
        EXPECT_EQ(t.Nand().Verify(w), 0);
        for (int s = 0; s < 4; ++s)
            for (std::uint32_t b = 0; b < 3; ++b) {
                if (s == 0 && b == 1) continue;
                EXPECT_TRUE(BlockHolds(t.bench, s, b, t.image, b)) << "DUT " << s << " block " << b;
            }
        EXPECT_TRUE(BlockBlank(t.bench, 0, 1));
        EXPECT_TRUE(BlockBlank(t.bench, 0, kDevBlocks - 1));  // where the unplaced row would wrap
        // Still the blank check's entry: neither pass reports the socket it left out.
        EXPECT_EQ(Reported(t.Host()).size(), 1u);
    }
}
