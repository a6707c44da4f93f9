// The Monahans schemes on the Flux-Drive build's streamed path: 108's table
// page without sector codes ends in the image's bytes and is refused, with
// them it passes; 192 leaves the devices of the standard build; 230's
// device ECC keeps the job on the page engine.
#include <gtest/gtest.h>

#include "data_job.h"
#include "ose.h"
#include "streamed_job.h"

namespace {

using fdjob::ConsoleHas;
using fdjob::Range;

const std::vector<Range> kWindows = {{0, 2}, {5, 3}};

fdjob::Devices StandardDevices(fdjob::SchemeJob& job)
{
    SimBench bench;
    job.Prepare(bench);
    StdNand* nand = bench.Nand();
    EXPECT_EQ(nand->Initialize(), 0);
    EXPECT_EQ(nand->PowerUp(), 0);
    for (std::size_t k = 0; k < job.Windows(); ++k) {
        ImagePageInfo w = job.Window(bench, k);
        EXPECT_EQ(nand->Program(w), 0);
    }
    return fdjob::StoredPages(bench);
}

// The job on `bench` programs and verifies every piece, fails no socket and
// leaves the `standard` devices.
void StreamedJobLeaves(SimBench& bench, fdjob::SchemeJob& job, const fdjob::Devices& standard)
{
    job.Prepare(bench);
    fdjob::StartProgramAndVerify(bench, job);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_TRUE(fdjob::SameDevices(standard, fdjob::StoredPages(bench)));
}

TEST(MonahansStreamed, TheTablePageWithoutCodesIsRefused)
{
    SimBench bench(FluxDriveBench());
    fdjob::SchemeJob job(108, kWindows, {{{}, {5}, {}, {}}}, {{"MON: Number of Reserved blocks", 16}});
    job.Prepare(bench);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = job.Window(bench, 0);
    const sim::HostException e = e2::Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
}

TEST(MonahansStreamed, TheTablePageWithCodesPassesAndMatchesTheStandardBuild)
{
    const fdjob::Settings settings = {{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}};
    fdjob::SchemeJob job(108, kWindows, {{{}, {5}, {}, {}}}, settings);
    const fdjob::Devices standard = StandardDevices(job);
    SimBench bench(FluxDriveBench());
    StreamedJobLeaves(bench, job, standard);
}

TEST(MonahansStreamed, SkipWithMonahansEccLeavesTheStandardDevices)
{
    fdjob::SchemeJob job(192, kWindows, {{{}, {5}, {1, 6}, {}}});
    const fdjob::Devices standard = StandardDevices(job);
    SimBench bench(FluxDriveBench());
    StreamedJobLeaves(bench, job, standard);
}

TEST(MonahansStreamed, InternalEccRunsOnThePageEngine)
{
    const fdjob::Settings settings = {{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}};
    fdjob::SchemeJob job(230, kWindows, {{{}, {5}, {}, {}}}, settings);
    const fdjob::Devices standard = StandardDevices(job);
    SimBench bench(FluxDriveBench());
    ose::ConsoleClear();
    StreamedJobLeaves(bench, job, standard);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Disable FD as On-Chip ECC enabled.\n"));
    EXPECT_FALSE(ConsoleHas("_FD() blk"));
}

}  // namespace
