// A full-device job on the simulated programmer: a 1004-block image on four
// sockets under "Skip Bad Blocks", erase + program + verify, on each FPGA
// build (standard, speed-up with the page engine, Flux-Drive).  Reports the
// host's CPU time, programmed pages per host second, the modeled device
// time, and the modeled program time against the part's own limit for the
// pages programmed (2112 bytes at 25 ns a byte plus 200 us a page).
//
// Beside them, the host's own floor: the same process's CPU time for a
// memcpy plus a memcmp of the bytes the job programmed (the image's pages, once
// per socket, a window at a time), and the job's host time per programmed
// byte against it.
//
// One iteration a build: a job runs once, on a module reset to its load-time
// state (on the target every job is a fresh load).
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>

#include "JobFile.h"
#include "JobReport.h"
#include "JobRunner.h"
#include "StdNand.h"

#include <algorithm>
#include <vector>

namespace {

constexpr double kByteCycleSeconds = 25e-9;
constexpr double kPageProgramSeconds = 200e-6;
constexpr std::size_t kWindowBytes = 16 * 64 * 2112;
constexpr int kSockets = 4;

double CpuSeconds() { return static_cast<double>(std::clock()) / CLOCKS_PER_SEC; }

// CPU seconds of a memcpy and a memcmp of `bytes` bytes of the image, a
// window at a time, the image taken again from its start when it runs out.
double CopyAndCompareSeconds(const std::vector<std::uint8_t>& image, double bytes)
{
    std::vector<std::uint8_t> window(kWindowBytes);
    volatile int differ = 0;
    const double start = CpuSeconds();
    std::size_t at = 0;
    for (double done = 0; done < bytes && !image.empty();) {
        if (at >= image.size()) at = 0;
        const std::size_t n = std::min(kWindowBytes, image.size() - at);
        std::memcpy(window.data(), image.data() + at, n);
        differ = differ + std::memcmp(window.data(), image.data() + at, n);
        at += n;
        done += static_cast<double>(n);
    }
    return CpuSeconds() - start;
}

void FullDeviceJob(benchmark::State& state, const char* fpga)
{
    nandjob::Job job = nandjob::ParseJobFile(NAND_SOURCE_DIR "/examples/full-device.json");
    job.fpga = fpga;
    // Made as the host reads it, as nandjob does: the job holds its devices' pages, not the image beside them.
    std::unique_ptr<sim::ImageSource> source = nandjob::OpenImage(job);
    nandjob::JobResult result;
    for (auto _ : state) {
        // The module's load-time state, as in a process of its own.
        bDisable_FD = false;
        StdNand::ResetBlockStateForSimulation();
        result = nandjob::RunJob(job, *source, nandjob::RunOptions{});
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
    const double bytes = pages * nandjob::kPageBytes * kSockets;
    // The floor's own copy of the image, made once the job's devices are gone.
    std::vector<std::uint8_t> image(static_cast<std::size_t>(source->Size()));
    source->Read(0, image.data(), image.size());
    const double floor_s = CopyAndCompareSeconds(image, bytes);
    state.counters["host_ns_per_byte"] = bytes > 0 ? result.host_cpu_seconds * 1e9 / bytes : 0;
    state.counters["floor_ns_per_byte"] = bytes > 0 ? floor_s * 1e9 / bytes : 0;
    state.counters["host_to_floor"] = floor_s > 0 ? result.host_cpu_seconds / floor_s : 0;
}

BENCHMARK_CAPTURE(FullDeviceJob, standard, "standard")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(FullDeviceJob, speed_up, "speed-up")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK_CAPTURE(FullDeviceJob, flux_drive, "flux-drive")->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
