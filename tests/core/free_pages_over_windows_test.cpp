// "Skip Free Pages" over a job of several windows and a second set of
// devices in the same load of the module: the image is scanned once, and
// the second set skips the same all-0xFF pages and holds the same image.
#include <gtest/gtest.h>

#include <set>

#include "data_job.h"

using namespace e2;

namespace {

constexpr std::uint32_t kImageBlocks = 2;

void ProgramSet(StdNand* nand, std::vector<std::uint8_t>& image)
{
    nand->PowerUp();
    EXPECT_EQ(nand->Erase(), 0);
    for (std::uint32_t first = 0; first < kImageBlocks; ++first) {
        ImagePageInfo w = Window(image, first, 1);
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    nand->PowerDown();
}

}  // namespace

TEST(FreePageJobs, ASecondSetOfDevicesSkipsTheSamePages)
{
    StdNand::ResetBlockStateForSimulation();
    SimBench bench;
    Configure(bench, kSkip, kImageBlocks);
    bench.Host().SetValue("Skip Free Pages", 1);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 29);
    const std::set<std::uint32_t> free_pages[kImageBlocks] = {{2, 40}, {0, 63}};
    for (std::uint32_t b = 0; b < kImageBlocks; ++b)
        for (std::uint32_t p : free_pages[b])
            std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(b * kBlockBytes + p * kPageBytes), kPageBytes,
                        0xFF);
    StdNand* nand = bench.Nand();
    nand->Initialize();

    for (int set = 0; set < 2; ++set) {
        if (set == 1) InsertNewParts(bench);
        ProgramSet(nand, image);
        for (int s = 0; s < 4; ++s) {
            for (std::uint32_t b = 0; b < kImageBlocks; ++b) {
                std::set<std::uint32_t> programmed = ProgrammedPages(bench, s, b);
                for (std::uint32_t p = 0; p < kPages; ++p)
                    EXPECT_EQ(programmed.count(p), free_pages[b].count(p) ? 0u : 1u)
                        << "set " << set << " DUT " << s << " block " << b << " page " << p;
                EXPECT_TRUE(BlockHolds(bench, s, b, image, b)) << "set " << set;
            }
        }
    }
    EXPECT_TRUE(bench.Host().FailReports().empty());
}
