// Program jobs as a user runs them, end to end on the simulated programmer:
// Initialize, PowerUp, IDCheck, Erase, BlankCheck, Program and Verify over
// several windows, PowerDown, a second set of devices, and read jobs.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "data_job.h"

using namespace e2;

namespace {

constexpr std::uint32_t kNone = 0;
constexpr std::uint32_t kImageBlocks = 2;

// One set of devices through the whole program job; each one-block window
// programmed and verified.
void RunProgramJob(StdNand* nand, std::vector<std::uint8_t>& image)
{
    nand->PowerUp();
    EXPECT_EQ(nand->IDCheck(), 1);
    EXPECT_EQ(nand->Erase(), 0);
    EXPECT_EQ(nand->BlankCheck(), 0);
    for (std::uint32_t first = 0; first < kImageBlocks; ++first) {
        ImagePageInfo w = Window(image, first, 1);
        EXPECT_EQ(nand->Program(w), 0) << "window at " << first;
        EXPECT_EQ(nand->Verify(w), 0) << "window at " << first;
    }
    nand->PowerDown();
}

}  // namespace

TEST(ProgramJob, SkipPlacesTheImageAroundEachSocketsOwnBadBlocks)
{
    SimBench bench;
    Configure(bench, kSkip, kImageBlocks);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks);
    std::array<std::set<std::uint32_t>, 4> bad = {{{1}, {1, 2}, {}, {700}}};
    bench.PlantBadBlocks(bad);

    StdNand* nand = bench.Nand();
    nand->Initialize();
    RunProgramJob(nand, image);

    EXPECT_TRUE(bench.Host().FailReports().empty());
    for (int s = 0; s < 4; ++s) {
        std::set<std::uint32_t> used;
        for (std::uint32_t l = 0; l < kImageBlocks; ++l) {
            std::uint32_t b = SkipPlace(l, bad[s]);
            used.insert(b);
            EXPECT_TRUE(BlockHolds(bench, s, b, image, l));
        }
        for (std::uint32_t b = 0; b < 8; ++b) {
            if (used.count(b) || bad[s].count(b)) continue;
            EXPECT_TRUE(BlockBlank(bench, s, b));
        }
        for (std::uint32_t b : bad[s]) EXPECT_EQ(bench.Spare(s, b, 0)[0], 0x00) << "mark of DUT " << s << " block " << b;
    }

    // The next set of devices, with bad blocks elsewhere, in the same load of the module.
    InsertNewParts(bench);
    std::array<std::set<std::uint32_t>, 4> bad2 = {{{}, {1}, {3}, {1, 2}}};
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b : bad2[s]) bench.PlantBadBlock(s, b);
    RunProgramJob(nand, image);

    EXPECT_TRUE(bench.Host().FailReports().empty());
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t l = 0; l < kImageBlocks; ++l)
            EXPECT_TRUE(BlockHolds(bench, s, SkipPlace(l, bad2[s]), image, l));

    bench.Destroy();
    EXPECT_EQ(bench.Host().LiveAllocations(), 0u);
}

TEST(ProgramJob, NonePutsImageBlockLOnDeviceBlockL)
{
    SimBench bench;
    Configure(bench, kNone, kImageBlocks);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 7);
    StdNand* nand = bench.Nand();
    nand->Initialize();
    RunProgramJob(nand, image);

    EXPECT_TRUE(bench.Host().FailReports().empty());
    for (int s = 0; s < 4; ++s) {
        for (std::uint32_t l = 0; l < kImageBlocks; ++l) EXPECT_TRUE(BlockHolds(bench, s, l, image, l));
        EXPECT_TRUE(BlockBlank(bench, s, kImageBlocks));
    }
}

// "None" erases bad blocks too.  DUT 1's bad block 1 erases clean and takes
// image block 1, so the power-down re-scan finds its mark gone and fails DUT
// 1; DUT 2's bad block 0 refuses the erase, which fails DUT 2 at once.  DUTs
// 0 and 3 pass.
TEST(ProgramJob, NoneErasesBadBlocksAndPowerDownFailsTheSocketsWhoseMarksWentAway)
{
    SimBench bench;
    Configure(bench, kNone, kImageBlocks);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 3);
    bench.PlantBadBlock(1, 1, 0x00, true, true, /*erase_fails=*/false);
    bench.PlantBadBlock(2, 0);

    StdNand* nand = bench.Nand();
    nand->Initialize();
    RunProgramJob(nand, image);

    const std::vector<sim::FailReport> expected = {
        {Op::DEV_OP_ERASE, 0x4, 0, 0xC0},
        {Op::DEV_OP_READ, 0x2, 0, 0},
    };
    EXPECT_EQ(bench.Host().FailReports(), expected);
    EXPECT_EQ(bench.Host().FailedDuts(), 0x6);
    EXPECT_TRUE(HasLine(bench.Host(), "Inconsistent Bad Block Info: Block 1 was 0x2, now it's 0x0"));
    for (int s : {0, 1, 3})
        for (std::uint32_t l = 0; l < kImageBlocks; ++l) EXPECT_TRUE(BlockHolds(bench, s, l, image, l));
    // DUT 2 left the job at the erase: nothing programmed, its mark kept.
    EXPECT_TRUE(BlockBlank(bench, 2, 1));
    EXPECT_EQ(bench.Spare(2, 0, 0)[0], 0x00);
}

TEST(ReadJob, ReadsTheImageBackThroughEachSocketsTranslation)
{
    SimBench bench;
    Configure(bench, kSkip, kImageBlocks);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 11);
    bench.PlantBadBlock(1, 1);
    bench.PlantBadBlock(3, 2);
    StdNand* nand = bench.Nand();
    nand->Initialize();
    RunProgramJob(nand, image);

    // A read job on the programmed parts.
    for (int dut : {1, 3}) {
        nand->PowerUp();
        SelectReadDut(bench, dut);
        std::vector<std::uint8_t> back(image.size(), 0x00);
        ImagePageInfo w = Window(back, 0, kImageBlocks);
        EXPECT_EQ(nand->Read(w), 0);
        EXPECT_TRUE(back == image) << "read of DUT " << dut;
        nand->PowerDown();
    }
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

TEST(ReadJob, ReadIsCutAtTheSchemesReadableBlocks)
{
    SimBench bench;
    StdNand* nand = StartJob(bench, kSkip, kImageBlocks);
    // Skip reads 1004 logical blocks: a window reaching beyond gets its last block untouched.
    std::vector<std::uint8_t> back(2 * static_cast<std::size_t>(kBlockBytes), 0x5A);
    ImagePageInfo w = Window(back, 1003, 2);
    w.beg_data_p = back.data();
    w.end_data_p = back.data() + back.size() - 1;
    w.data_offset = 1003 * kBlockBytes;
    EXPECT_EQ(nand->Read(w), 0);
    EXPECT_EQ(back[0], 0xFF);
    EXPECT_EQ(back[kBlockBytes - 1], 0xFF);
    EXPECT_EQ(back[kBlockBytes], 0x5A);
    EXPECT_EQ(back.back(), 0x5A);
    nand->PowerDown();
}
