// A full-device job on the simulated programmer: a 1004-block image on four
// sockets under "Skip Bad Blocks", erase + program + verify, on each FPGA
// build (standard, speed-up with the page engine, Flux-Drive).  Reports the
// host's CPU time, programmed pages per host second, the modeled device
// time, and the modeled program time against the part's own limit for the
// pages programmed (2112 bytes at 25 ns a byte plus 200 us a page).
//
// One iteration a build: a job runs once, on a module reset to its load-time
// state (on the target every job is a fresh load).
#include <benchmark/benchmark.h>

#include "JobFile.h"
#include "JobReport.h"
#include "JobRunner.h"
#include "StdNand.h"

namespace {

constexpr double kByteCycleSeconds = 25e-9;
constexpr double kPageProgramSeconds = 200e-6;

void FullDeviceJob(benchmark::State& state, const char* fpga)
{
    nandjob::Job job = nandjob::ParseJobFile(NAND_SOURCE_DIR "/examples/full-device.json");
    job.fpga = fpga;
    std::vector<std::uint8_t> image = nandjob::LoadImage(job);
    nandjob::JobResult result;
    for (auto _ : state) {
        // The module's load-time state, as in a process of its own.
        bDisable_FD = false;
        StdNand::ResetBlockStateForSimulation();
        result = nandjob::RunJob(job, image, nandjob::RunOptions{});
    }
    if (result.error.raised) {
        state.SkipWithError(nandjob::ErrorText(result.error).c_str());
        return;
    }
    if (!result.Passed()) state.SkipWithError("a socket failed the job");
    double pages = static_cast<double>(result.pages_programmed);
    double limit = pages * (nandjob::kPageBytes * kByteCycleSeconds + kPageProgramSeconds);
    state.counters["host_s"] = result.host_cpu_seconds;
    state.counters["pages"] = pages;
    state.counters["pages_per_host_s"] = result.host_cpu_seconds > 0 ? pages / result.host_cpu_seconds : 0;
    state.counters["device_s"] = result.device_seconds;
    state.counters["program_device_s"] = result.program_device_seconds;
    state.counters["program_limit_s"] = limit;
    state.counters["program_ratio"] = limit > 0 ? result.program_device_seconds / limit : 0;
}

BENCHMARK_CAPTURE(FullDeviceJob, standard, "standard")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(FullDeviceJob, speed_up, "speed-up")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(FullDeviceJob, flux_drive, "flux-drive")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
