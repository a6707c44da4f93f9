// A stop request while the first Program writes the scheme's pre-programmed
// blocks: Program ends with 1, the first-program duties stay pending, and the
// next Program writes the block the stop left unwritten.
#include <gtest/gtest.h>

#include "BBMgr_None.h"
#include "data_job.h"
#include "engine_test_schemes.h"

using namespace e2;

namespace {

constexpr std::uint32_t kPreProgStopSchemeId = 0xE20B;
constexpr std::uint32_t kPlace = 1010;

// "None" that pre-programs image block 1 on device block 1010.
class OnePreProgScheme : public BBMgr_None {
public:
    using BBMgr_None::BBMgr_None;
    static constexpr const char* kName = "test: one pre-programmed block";

    int GetNumBlocksPreProg() override { return 1; }
    std::uint32_t GetPreProgBlock(int, std::uint32_t phys[4]) override
    {
        for (int s = 0; s < 4; ++s) phys[s] = kPlace;
        return 1;
    }
};

}  // namespace

TEST(PreProgrammedBlocks, AStopBeforeTheBlockIsWrittenLeavesItForTheNextProgram)
{
    Registration r = Registration::Of<OnePreProgScheme, kPreProgStopSchemeId>();
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(2, 25);
    bench.Host().SetImage(image);
    StdNand* nand = StartJob(bench, kPreProgStopSchemeId, 2);
    ImagePageInfo w = Window(image, 0, 2);

    bench.Host().SetStopRequest([](std::uint32_t) { return 1; });
    EXPECT_EQ(nand->Program(w), 1);
    EXPECT_TRUE(nand->m_PowerUpFlags & 1) << "the first-program duties are still pending";
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(BlockBlank(bench, s, kPlace));
    EXPECT_TRUE(bench.Host().MapSelected(1, 1)) << "the unwritten block is back in the program map";

    bench.Host().SetStopRequest({});
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(BlockHolds(bench, s, kPlace, image, 1));
        EXPECT_TRUE(BlockHolds(bench, s, 0, image, 0));
        EXPECT_TRUE(BlockBlank(bench, s, 1));
    }
    EXPECT_FALSE(bench.Host().MapSelected(1, 1));
    nand->PowerDown();
    nand->PowerUp();
    EXPECT_TRUE(bench.Host().MapSelected(1, 1));
    nand->PowerDown();
    EXPECT_TRUE(bench.Host().FailReports().empty());
}
