// Blocks a scheme gives no place on a socket (translation 0xFFFFFFFF): the
// blank check and the erase through the scheme leave that socket out of the
// block instead of reaching whatever block the wrapped row address names.
#include <gtest/gtest.h>

#include <set>

#include "BBMgr_None.h"
#include "data_job.h"
#include "engine_test_schemes.h"

using namespace e2;

namespace {

constexpr std::uint32_t kNoPlaceSchemeId = 0xE209;

// "None" without a device block for logical block 1 on DUT 0; erases by its
// logical blocks when asked to, and may ask the blank check to look at page
// data first.
class NoPlaceScheme : public BBMgr_None {
public:
    using BBMgr_None::BBMgr_None;
    static constexpr const char* kName = "test: block 1 has no place on DUT 0";
    static bool logical_erase;
    static bool disturb;

    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        BBMgr_None::BlockNumTranslate(logical, phys);
        if (logical == 1) phys[0] = 0xFFFFFFFF;
    }
    int NeedBBMStyleErase() override { return logical_erase ? 1 : 0; }
    int BBMDisturbBlankCheck() override { return disturb ? 1 : 0; }
};
bool NoPlaceScheme::logical_erase = false;
bool NoPlaceScheme::disturb = false;

}  // namespace

class UnplacedBlankCheck : public ::testing::TestWithParam<bool> {};

// DUT 0's last block holds data (the row 0xFFFFFFFF x 64 wraps to it); DUT 0
// block 2 and DUT 1 block 1 are not blank and must be reported.
TEST_P(UnplacedBlankCheck, LeavesTheSocketOutOfThatBlockOnly)
{
    Registration r = Registration::Of<NoPlaceScheme, kNoPlaceSchemeId>();
    NoPlaceScheme::disturb = GetParam();
    SimBench bench;
    bench.WriteBytes(0, kDevBlocks - 1, 0, 0, {0x00});
    bench.WriteBytes(0, 2, 0, 4, {0x00});
    bench.WriteBytes(1, 1, 0, 6, {0x00});
    StdNand* nand = StartJob(bench, kNoPlaceSchemeId, 3);
    EXPECT_EQ(nand->BlankCheck(), 0);
    NoPlaceScheme::disturb = false;
    const std::vector<sim::FailReport> expected = {
        {Op::DEV_OP_BLANKCHECK, 0x2, (1u << 12) + 6, 0xFFFF},
        {Op::DEV_OP_BLANKCHECK, 0x1, (2u << 12) + 4, 0xFFFF},
    };
    EXPECT_EQ(bench.Host().FailReports(), expected);
    nand->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(PageDataSelection, UnplacedBlankCheck, ::testing::Bool());

TEST(UnplacedErase, TheSchemesEraseLeavesTheSocketOutOfThatBlock)
{
    Registration r = Registration::Of<NoPlaceScheme, kNoPlaceSchemeId>();
    NoPlaceScheme::logical_erase = true;
    SimBench bench;
    bench.WriteBytes(0, kDevBlocks - 1, 0, 0, {0x12});
    StdNand* nand = StartJob(bench, kNoPlaceSchemeId, 3);
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();
    EXPECT_EQ(nand->Erase(), 0);
    NoPlaceScheme::logical_erase = false;
    EXPECT_EQ(ErasedBlocks(bench, 0), std::set<std::uint32_t>({0, 2}));
    for (int s : {1, 2, 3}) EXPECT_EQ(ErasedBlocks(bench, s), std::set<std::uint32_t>({0, 1, 2}));
    EXPECT_EQ(bench.Page(0, kDevBlocks - 1, 0)[0], 0x12);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_EQ(bench.Host().ActiveDuts(), 0xF);
    nand->PowerDown();
}
