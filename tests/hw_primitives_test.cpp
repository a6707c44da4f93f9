// StdNand primitives against the simulated programmer: socket enabling,
// address cycles, busy waits, resets and failure reports.
#include <gtest/gtest.h>

#include "sim_fixture.h"

namespace {

TEST(StdNandPrimitives, ResetDeviceResetsEveryActiveDut)
{
    SimBench bench;
    ASSERT_NE(bench.Nand(), nullptr);
    bench.AttachHardware();
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();
    EXPECT_FALSE(bench.Nand()->ResetDevice());
    for (int s = 0; s < 4; ++s) {
        ASSERT_FALSE(bench.Part(s).Operations().empty());
        EXPECT_EQ(bench.Part(s).Operations()[0].command, 0xFF);
    }
}

}  // namespace
