// nandjob on each FPGA build: the job file's "fpga" choice runs the same job
// on the speed-up and Flux-Drive FPGAs with the same outcome, in less
// modeled program time.
#include <gtest/gtest.h>

#include <string>

#include "JobFile.h"
#include "JobRunner.h"
#include "StdNand.h"
#include "nandjob_fixture.h"

namespace {

class NandJobBuilds : public NandJob {};

TEST_F(NandJobBuilds, EveryBuildFailsTheSameSocketsOfTheSameJob)
{
    const std::string text = R"({
        "settings": {"Bad block handling type": 1},
        "image": {"blocks": 3, "seed": 5},
        "sockets": {"1": {"bad blocks": [1]}, "2": {}, "3": {}, "4": {"bad blocks": [0, 2]}},
        "operations": ["erase", "blankcheck", "program", "verify"]})";
    std::vector<nandjob::JobResult> results;
    for (const char* fpga : {"standard", "speed-up", "flux-drive"}) {
        SCOPED_TRACE(fpga);
        bDisable_FD = false;  // as at module load: each run stands for a process of its own
        nandjob::Job job = nandjob::ParseJobFile(Write("job.json", text));
        job.fpga = fpga;
        results.push_back(nandjob::RunJob(job, nandjob::LoadImage(job), nandjob::RunOptions{}));
        const nandjob::JobResult& r = results.back();
        ASSERT_FALSE(r.error.raised) << r.error.message;
        ASSERT_EQ(r.sets.size(), 1u);
        EXPECT_TRUE(r.sets[0].protocol_errors.empty());
    }
    for (std::size_t i = 1; i < results.size(); ++i) {
        for (int n = 0; n < 4; ++n) {
            const nandjob::SocketResult& want = results[0].sets[0].sockets[n];
            const nandjob::SocketResult& got = results[i].sets[0].sockets[n];
            EXPECT_EQ(got.passed, want.passed) << "socket " << n + 1;
            EXPECT_EQ(got.block_map, want.block_map) << "socket " << n + 1;
            ASSERT_EQ(got.failures.size(), want.failures.size()) << "socket " << n + 1;
            for (std::size_t k = 0; k < got.failures.size(); ++k) EXPECT_EQ(got.failures[k].op, want.failures[k].op);
        }
        EXPECT_EQ(results[i].pages_programmed, results[0].pages_programmed);
        EXPECT_LT(results[i].program_device_seconds, results[0].program_device_seconds);
    }
    EXPECT_TRUE(results[0].sets[0].sockets[0].passed);
    EXPECT_FALSE(results[0].sets[0].sockets[3].passed);  // socket 4: its block 0 is bad
}

TEST_F(NandJobBuilds, AnUnknownBuildNamesTheKnownOnes)
{
    Outcome o = RunJob(R"({"sockets": {"1": {}}, "operations": [], "fpga": "turbo"})");
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find(R"(unknown FPGA build "turbo" (known: "standard", "speed-up", "flux-drive"))"),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(Exists(Path("out/result.json")));
}

}  // namespace
