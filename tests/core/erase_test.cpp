// Erase: device blocks directly (bad blocks held off on the sockets where
// they are bad, except under "None"), or the scheme's logical blocks when
// the scheme asks for it.
#include <gtest/gtest.h>

#include <set>

#include "BBMgr_Skip.h"
#include "data_job.h"
#include "engine_test_schemes.h"

using namespace e2;

namespace {

std::set<std::uint32_t> Range(std::uint32_t first, std::uint32_t last)
{
    std::set<std::uint32_t> blocks;
    for (std::uint32_t b = first; b <= last; ++b) blocks.insert(b);
    return blocks;
}

// Skip Bad Blocks whose erase goes through its translation.
class LogicalEraseScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: erase by logical blocks";
    int NeedBBMStyleErase() override { return 1; }
};

}  // namespace

TEST(Erase, DeviceBlocksBeyondTheImageAlwaysAndBadOnesOnlyWhereTheyAreGood)
{
    SimBench bench;
    bench.PlantBadBlock(2, 1);
    for (int s : {0, 1, 3}) bench.Faults(s).FailErase(1, sim::Persistence::OneShot);
    StdNand* nand = StartJob(bench, kSkip, 2);  // map 0: blocks 0 and 1
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();
    EXPECT_EQ(nand->Erase(), 0) << "a block held off on one socket does not end the erase";

    // Blocks 0 and 1 as map 0 selects, 1004..1023 beyond what Skip programs.
    std::set<std::uint32_t> all = Range(1004, 1023);
    all.insert({0, 1});
    EXPECT_EQ(ErasedBlocks(bench, 0), std::set<std::uint32_t>({0, 1}));  // the failure put DUT 0 out
    std::set<std::uint32_t> dut2 = all;
    dut2.erase(1);
    EXPECT_EQ(ErasedBlocks(bench, 2), dut2);
    const std::vector<sim::FailReport> expected = {{Op::DEV_OP_ERASE, 0xB, 1u << 12, 0xC0}};
    EXPECT_EQ(bench.Host().FailReports(), expected);
    EXPECT_EQ(bench.Host().ActiveDuts(), 0x4);
    EXPECT_EQ(bench.Spare(2, 1, 0)[0], 0x00);
    nand->PowerDown();
}

TEST(Erase, TheSchemeCanAskForItsLogicalBlocks)
{
    Registration r = Registration::Of<LogicalEraseScheme, kLogicalEraseSchemeId>();
    SimBench bench;
    bench.PlantBadBlock(0, 1);
    StdNand* nand = StartJob(bench, kLogicalEraseSchemeId, 2);
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();
    EXPECT_EQ(nand->Erase(), 0);
    EXPECT_EQ(ErasedBlocks(bench, 0), std::set<std::uint32_t>({0, 2}));
    for (int s : {1, 2, 3}) EXPECT_EQ(ErasedBlocks(bench, s), std::set<std::uint32_t>({0, 1}));
    EXPECT_TRUE(bench.Host().FailReports().empty());
    nand->PowerDown();
}

TEST(Erase, TheStopRequestEndsItWith1)
{
    SimBench bench;
    StdNand* nand = StartJob(bench, kSkip, 2);
    bench.Host().SetStopRequest([](std::uint32_t) { return 1; });
    EXPECT_EQ(nand->Erase(), 1);
    bench.Host().SetStopRequest({});
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(ErasedBlocks(bench, s).empty());
    nand->PowerDown();
}
