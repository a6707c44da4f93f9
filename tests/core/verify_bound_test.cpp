// How far verify walks: the scheme's readable blocks while the host's current
// operation is 13, its programmed blocks otherwise.
#include <gtest/gtest.h>

#include "BBMgr_Skip.h"
#include "data_job.h"
#include "engine_test_schemes.h"

using namespace e2;

namespace {

constexpr std::uint32_t kShortProgSchemeId = 0xE20D;

// Skip Bad Blocks that programs one block but reads two.
class ShortProgScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: programs 1 block, reads 2";
    std::uint32_t NumBlocksProgGet() override { return 1; }
    std::uint32_t NumBlocksReadGet() override { return 2; }
};

}  // namespace

struct BoundCase {
    int current_op;
    bool second_block_verified;
};

class VerifyBound : public ::testing::TestWithParam<BoundCase> {};

TEST_P(VerifyBound, ReadableBlocksOnlyForOperation13)
{
    const BoundCase c = GetParam();
    Registration r = Registration::Of<ShortProgScheme, kShortProgSchemeId>();
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(2, 27);
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b = 0; b < 2; ++b)
            for (std::uint32_t p = 0; p < kPages; ++p) bench.WriteBytes(s, b, p, 0, ImagePage(image, b, p));
    // Complementing the image's own byte guarantees a mismatch whatever value it holds. The image
    // offset is block 1, page 4, column 9, the same place that is written on socket index 3;
    // everything else matches.
    bench.WriteBytes(3, 1, 4, 9, {static_cast<std::uint8_t>(~image[kBlockBytes + 4 * kPageBytes + 9])});
    StdNand* nand = StartJob(bench, kShortProgSchemeId, 2);
    bench.Host().SetCurrentOp(c.current_op);
    ImagePageInfo w = Window(image, 0, 2);
    // Verify returns 0 in both cases, so a mismatch shows only in the host's failure reports.
    EXPECT_EQ(nand->Verify(w), 0);
    ASSERT_EQ(bench.Host().FailReports().size(), c.second_block_verified ? 1u : 0u);
    if (c.second_block_verified) {
        EXPECT_EQ(bench.Host().FailReports()[0].op, Op::DEV_OP_VERIFY);
        EXPECT_EQ(bench.Host().FailReports()[0].dut_mask, 0x8);
        // 0x8 is 1 << 3, the altered socket, and 0x1004 carries block 1 from bit 12 up with page 4
        // below it.
        EXPECT_EQ(bench.Host().FailReports()[0].address, (1u << 12) | 4);
    }
    nand->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Operations, VerifyBound,
                         ::testing::Values(BoundCase{13, true}, BoundCase{10, false}, BoundCase{5, false}));
