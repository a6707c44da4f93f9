// Faults during a program job: program-status and erase failures on one
// socket, bit flips within and beyond the allowance, the stop request, and
// an image that carries a bad-block mark.  The sockets that did not fail
// must hold exactly what a run without the fault leaves.
#include <gtest/gtest.h>

#include <functional>

#include "data_job.h"

using namespace e2;

namespace {

constexpr std::uint32_t kImageBlocks = 2;

// The -1 defaults match no value the tests expect from a phase, so a phase that never ran cannot
// pass for success.
struct JobResults {
    int erase = -1;
    int program = -1;
    int verify = -1;
};

// Skip scheme, no bad blocks, one window over the whole image (the blank
// check is left to the job tests: these pin what the faults change).
JobResults RunJob(SimBench& bench, std::vector<std::uint8_t>& image, const std::function<void()>& before_program = {})
{
    StdNand* nand = StartJob(bench, kSkip, kImageBlocks);
    JobResults r;
    r.erase = nand->Erase();
    // The hook runs after the erase and before the first page is programmed, so whatever it
    // installs leaves the erase alone.
    if (before_program) before_program();
    ImagePageInfo w = Window(image, 0, kImageBlocks);
    r.program = nand->Program(w);
    // Verify runs whatever Program returned, which lets a test also pin how a verify ends after a
    // program that was stopped.
    r.verify = nand->Verify(w);
    nand->PowerDown();
    return r;
}

void ExpectImageOn(const SimBench& bench, int dut, const std::vector<std::uint8_t>& image)
{
    // Image block l is looked for on device block l, which holds only while the tests that use
    // this plant no bad blocks and the skip scheme shifts nothing.
    for (std::uint32_t l = 0; l < kImageBlocks; ++l) EXPECT_TRUE(BlockHolds(bench, dut, l, image, l));
}

}  // namespace

// An address is normally block << 12 | page, so block 1 page 5 gives 0x1005. It is a field of its
// own because the last page of the run does not follow that rule.
struct ProgramFailCase {
    std::uint32_t block, page;
    std::uint32_t reported_address;  // the failing page's address; the end-of-run check reports 0
};

class ProgramStatusFailure : public ::testing::TestWithParam<ProgramFailCase> {};

TEST_P(ProgramStatusFailure, FailsOnlyThatSocketAtThePageWhoseStatusFailed)
{
    const ProgramFailCase c = GetParam();
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 5);
    bench.Faults(2).FailProgram(c.block, c.page, true, sim::Persistence::OneShot);
    JobResults r = RunJob(bench, image);

    EXPECT_EQ(r.program, 0);
    EXPECT_EQ(r.verify, 0);
    // Mask 0x4 is bit 2, for DUT 2. Comparing the whole list also shows that the verify adds no
    // second report for the socket that has left the job.
    const std::vector<sim::FailReport> expected = {{Op::DEV_OP_PROGRAM, 0x4, c.reported_address, 0xC0}};
    EXPECT_EQ(bench.Host().FailReports(), expected);
    for (int s : {0, 1, 3}) ExpectImageOn(bench, s, image);
    // DUT 2 took no page after the one whose status failed was found.
    std::uint32_t next = c.block * kPages + c.page + 1;
    // With 64 pages in a block, a failure at block 1 page 5 gives next = 70, so pages 70 to 127
    // must be blank. A failure at block 1 page 63 gives 128 and leaves nothing to look at.
    for (std::uint32_t n = next; n < kImageBlocks * kPages; ++n)
        EXPECT_TRUE(bench.Blank(2, n / kPages, n % kPages)) << "block " << n / kPages << " page " << n % kPages;
}

// The cases are a page inside a block, the last page before a block change, the very first page,
// and the last page of the run, whose status only the end-of-run check can find.
INSTANTIATE_TEST_SUITE_P(Pages, ProgramStatusFailure,
                         ::testing::Values(ProgramFailCase{1, 5, (1u << 12) | 5},
                                           ProgramFailCase{0, 63, 63},
                                           ProgramFailCase{0, 0, 0},
                                           ProgramFailCase{1, 63, 0}));

TEST(ProgramFaults, StatusFailureOnEverySocketEndsProgramWith6)
{
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 5);
    for (int s = 0; s < 4; ++s) bench.Faults(s).FailProgram(1, 5, true, sim::Persistence::OneShot);
    JobResults r = RunJob(bench, image);
    EXPECT_EQ(r.program, 6);
    // ASSERT rather than EXPECT, because the next line indexes the list and must not run when it
    // is empty.
    ASSERT_EQ(bench.Host().FailReports().size(), 1u);
    // Four sockets failing at the same page share one report with mask 0xF instead of giving one
    // report each.
    EXPECT_EQ(bench.Host().FailReports()[0], (sim::FailReport{Op::DEV_OP_PROGRAM, 0xF, (1u << 12) | 5, 0xC0}));
}

TEST(EraseFaults, AFailedEraseFailsThatSocketAndTheEraseGoesOn)
{
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 6);
    bench.Faults(0).FailErase(1, sim::Persistence::OneShot);
    JobResults r = RunJob(bench, image);
    // One failed socket does not change the return value while others are still in the job; the
    // failure shows only in the report list.
    EXPECT_EQ(r.erase, 0);
    EXPECT_EQ(r.program, 0);
    EXPECT_EQ(r.verify, 0);
    const std::vector<sim::FailReport> expected = {{Op::DEV_OP_ERASE, 0x1, 1u << 12, 0xC0}};
    EXPECT_EQ(bench.Host().FailReports(), expected);
    for (int s : {1, 2, 3}) ExpectImageOn(bench, s, image);
    // DUT 0 left the job at the erase, so block 0 must be blank as well, although its own erase
    // did not fail.
    EXPECT_TRUE(BlockBlank(bench, 0, 0));
    EXPECT_TRUE(BlockBlank(bench, 0, 1));
}

TEST(EraseFaults, AnEraseFailingOnEverySocketEndsWith10)
{
    SimBench bench;
    for (int s = 0; s < 4; ++s) bench.Faults(s).FailErase(1, sim::Persistence::OneShot);
    StdNand* nand = StartJob(bench, kSkip, kImageBlocks);
    // An operation that loses its last socket ends with a code of its own: 10 here for the erase,
    // 6 for Program, 11 for Verify and 12 for Read.
    EXPECT_EQ(nand->Erase(), 10);
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);
}

// The number of set bits in flips is what counts against allowed: 0x07 inverts three bits, one
// more than an allowance of 2.
struct FlipCase {
    std::uint32_t allowed;  // "Error bits allowed in one page"
    std::uint8_t flips;     // stored bits inverted in one byte
    bool fails;
};

class VerifyBitErrors : public ::testing::TestWithParam<FlipCase> {};

// The image is put on the parts directly, with bits of one stored byte of
// DUT 1 inverted; only the verify runs.
TEST_P(VerifyBitErrors, FailOnlyBeyondTheAllowanceOfOnePage)
{
    const FlipCase c = GetParam();
    SimBench bench;
    bench.Host().SetValue("Error bits allowed in one page", c.allowed);
    std::vector<std::uint8_t> image = MakeImage(1, 8);
    // The pages are stored without an erase or a program through the engine, so the verify is the
    // only step that can produce a report.
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t p = 0; p < kPages; ++p) bench.WriteBytes(s, 0, p, 0, ImagePage(image, 0, p));
    // The XOR makes the number of wrong bits depend on the mask alone, whatever value the image
    // has at byte 100 of page 7.
    bench.WriteBytes(1, 0, 7, 100, {static_cast<std::uint8_t>(image[7 * kPageBytes + 100] ^ c.flips)});
    StdNand* nand = StartJob(bench, kSkip, 1);
    ImagePageInfo w = Window(image, 0, 1);
    // Verify returns 0 in the failing cases too, since three sockets still match; the branch below
    // tells the cases apart by the reports.
    EXPECT_EQ(nand->Verify(w), 0);
    if (c.fails) {
        ASSERT_EQ(bench.Host().FailReports().size(), 1u);
        const sim::FailReport& f = bench.Host().FailReports()[0];
        EXPECT_EQ(f.op, Op::DEV_OP_VERIFY);
        EXPECT_EQ(f.dut_mask, 0x2);
        // Block 0 page 7 encodes as 0 << 12 | 7, which is 7.
        EXPECT_EQ(f.address, 7u);
        EXPECT_EQ(bench.Host().FailedDuts(), 0x2);
    } else {
        EXPECT_TRUE(bench.Host().FailReports().empty());
    }
    nand->PowerDown();
}

// The pairs sit on both sides of the limit: with 2 allowed, two flips pass and three fail; with 4
// allowed, four pass and five fail.
INSTANTIATE_TEST_SUITE_P(Allowance, VerifyBitErrors,
                         ::testing::Values(FlipCase{0, 0x01, true}, FlipCase{2, 0x03, false},
                                           FlipCase{2, 0x07, true}, FlipCase{4, 0x0F, false},
                                           FlipCase{4, 0x1F, true}));

TEST(StopRequest, EndsProgramWith1AndLeavesTheRestErased)
{
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 9);
    sim::SimHost& host = bench.Host();
    JobResults r = RunJob(bench, image, [&host] {
        // Answered at the second block of the program loop.
        const std::uint32_t start = host.StopPolls();
        // If 10 polls were made before this point, poll 11 is answered 0 and poll 12 gets 1. start
        // is captured by value because the hook has returned by the time the polls come.
        host.SetStopRequest([start](std::uint32_t poll) { return poll > start + 1 ? 1 : 0; });
    });
    EXPECT_EQ(r.program, 1);
    // The request stays installed and answers 1 to every later poll, so the verify is stopped as
    // well.
    EXPECT_EQ(r.verify, 1);
    // Bit 0 stays set until the first-program duties are done. A stop after the first block finds
    // it cleared, unlike a Program that fails in the reset before it.
    EXPECT_FALSE(bench.Nand()->m_PowerUpFlags & 1) << "the first-program duties are done";
    EXPECT_TRUE(host.FailReports().empty());
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(BlockHolds(bench, s, 0, image, 0));
        EXPECT_TRUE(BlockBlank(bench, s, 1));
    }
}

TEST(ImageMarkCheck, AnImageWithAMarkInAMarkPageIsRefused)
{
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 10);
    // The offset is built from whole blocks, then whole pages, then the column of the mark, so
    // exactly one byte of the image changes.
    image[1 * kBlockBytes + 1 * kPageBytes + kMarkColumn] = 0x00;  // block 1, page 1
    StdNand* nand = StartJob(bench, kSkip, kImageBlocks);
    ImagePageInfo w = Window(image, 0, kImageBlocks);
    // Program leaves by an exception here and returns no code, so RunJob, which expects to go on
    // to Verify, cannot be used.
    sim::HostException e = Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message,
              "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n");
    EXPECT_TRUE(HasLine(bench.Host(), "Datafile has invalid bad block mark: blk=1, page=1"));
    // Everything before the refused page went out, nothing from it on.
    EXPECT_TRUE(BlockHolds(bench, 0, 0, image, 0));
    EXPECT_EQ(bench.Page(0, 1, 0), ImagePage(image, 1, 0));
    for (std::uint32_t p = 1; p < kPages; ++p) EXPECT_TRUE(bench.Blank(0, 1, p)) << "page " << p;
}

TEST(ImageMarkCheck, TheSameImageProgramsWithTheCheckSwitchedOff)
{
    SimBench bench;
    bench.Host().SetValue("Check BB Marker In DataFile", 0);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 10);
    image[1 * kBlockBytes + 1 * kPageBytes + kMarkColumn] = 0x00;
    JobResults r = RunJob(bench, image);
    EXPECT_EQ(r.program, 0);
    EXPECT_EQ(r.verify, 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    // The 0x00 in the mark column is now ordinary data, and the comparison expects to find it on
    // the parts.
    for (int s = 0; s < 4; ++s) ExpectImageOn(bench, s, image);
}

TEST(ProgramFaults, AResetThatNeverEndsBeforeProgrammingEndsWith6AndKeepsTheFirstProgramDuties)
{
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 16);
    StdNand* nand = StartJob(bench, kSkip, kImageBlocks);
    // The fault is installed after StartJob, so only resets sent by Program get stuck, not those
    // of the job's start.
    for (int s = 0; s < 4; ++s) bench.Faults(s).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Reset);
    ImagePageInfo w = Window(image, 0, kImageBlocks);
    EXPECT_EQ(nand->Program(w), 6);
    EXPECT_TRUE(nand->m_PowerUpFlags & 1) << "the next Program runs the first-program duties again";
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(bench.Part(s).PageStored(0, 0));
}

TEST(VerifyFaults, AMismatchOnEverySocketEndsVerifyWith11)
{
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(1, 17);
    // Inverting the byte guarantees a mismatch at the first byte of page 0, whatever the image
    // holds there.
    for (int s = 0; s < 4; ++s) bench.WriteBytes(s, 0, 0, 0, {static_cast<std::uint8_t>(~image[0])});
    StdNand* nand = StartJob(bench, kSkip, 1);
    ImagePageInfo w = Window(image, 0, 1);
    EXPECT_EQ(nand->Verify(w), 11);
    ASSERT_EQ(bench.Host().FailReports().size(), 1u);
    EXPECT_EQ(bench.Host().FailReports()[0].op, Op::DEV_OP_VERIFY);
    EXPECT_EQ(bench.Host().FailReports()[0].dut_mask, 0xF);
    EXPECT_EQ(bench.Host().FailReports()[0].address, 0u);
}

TEST(ReadFaults, AReadThatNeverEndsOnEverySocketEndsReadWith12)
{
    SimBench bench;
    StdNand* nand = StartJob(bench, kSkip, 1);
    for (int s = 0; s < 4; ++s) bench.Faults(s).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Read);
    std::vector<std::uint8_t> back(kBlockBytes, 0x00);
    ImagePageInfo w = Window(back, 0, 1);
    EXPECT_EQ(nand->Read(w), 12);
    // Only the first report is pinned, not how many there are; the ASSERT keeps the indexing below
    // from reading an empty list.
    ASSERT_FALSE(bench.Host().FailReports().empty());
    EXPECT_EQ(bench.Host().FailReports()[0].op, Op::DEV_OP_READ);
    EXPECT_EQ(bench.Host().FailReports()[0].address, 0u);
}
