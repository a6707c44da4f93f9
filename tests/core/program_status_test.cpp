// The program status of a page is read before the next page narrows the
// sockets: a socket that the next page leaves out is still checked, and its
// failure is reported at the page whose status failed.
#include <gtest/gtest.h>

#include "BBMgr_Skip.h"
#include "data_job.h"
#include "engine_test_schemes.h"

using namespace e2;

namespace {

constexpr std::uint32_t kNarrowingSchemeId = 0xE20A;
constexpr std::uint32_t kNarrowedPage = 3;

// Skip Bad Blocks whose page 3 of block 0 has no data for DUT 2.
class NarrowingScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: page 3 without DUT 2";

    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        if (block != 0 || page != kNarrowedPage) return;
        mode = DATA_MODE_PER_SKT;
        data[2] = nullptr;
    }
};

}  // namespace

struct NarrowedCase {
    int dut;             // the socket whose status fails at page 2 of block 0
    std::uint8_t mask;
};

class NarrowedStatus : public ::testing::TestWithParam<NarrowedCase> {};

TEST_P(NarrowedStatus, AFailureBeforeANarrowedPageNamesItsOwnPage)
{
    const NarrowedCase c = GetParam();
    Registration r = Registration::Of<NarrowingScheme, kNarrowingSchemeId>();
    SimBench bench;
    bench.Faults(c.dut).FailProgram(0, kNarrowedPage - 1, true, sim::Persistence::OneShot);
    std::vector<std::uint8_t> image = MakeImage(1, 24);
    StdNand* nand = StartJob(bench, kNarrowingSchemeId, 1);
    ImagePageInfo w = Window(image, 0, 1);
    EXPECT_EQ(nand->Program(w), 0);

    const std::vector<sim::FailReport> expected = {{Op::DEV_OP_PROGRAM, c.mask, kNarrowedPage - 1, 0xC0}};
    EXPECT_EQ(bench.Host().FailReports(), expected);
    for (int s = 0; s < 4; ++s) {
        if (s == c.dut) continue;
        for (std::uint32_t p = 0; p < kPages; ++p) {
            std::vector<std::uint8_t> want = ImagePage(image, 0, p);
            if (p == kNarrowedPage && s == 2) want.assign(kPageBytes, 0xFF);
            EXPECT_EQ(bench.Page(s, 0, p), want) << "DUT " << s << " page " << p;
        }
    }
    for (std::uint32_t p = kNarrowedPage; p < kPages; ++p) EXPECT_TRUE(bench.Blank(c.dut, 0, p)) << "page " << p;
    nand->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Sockets, NarrowedStatus,
                         ::testing::Values(NarrowedCase{2, 0x4}, NarrowedCase{1, 0x2}));
