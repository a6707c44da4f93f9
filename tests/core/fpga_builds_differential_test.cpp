// The same jobs on the standard, the speed-up and the Flux-Drive FPGA: each
// build must leave byte-identical devices, return the same results and fail
// the same sockets with the same operation codes (the addresses in the
// reports differ by path: the standard compares name the failing word).
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "data_job.h"
#include "partition_settings.h"

using namespace e2;
using Op = AlgorithmTypes::DEV_OP_E;

namespace {

constexpr std::uint32_t kImageBlocks = 3;
constexpr std::uint32_t kBlocksKept = 12;  // device blocks compared: the image's, its skips and some beyond

struct Job {
    const char* name;
    std::uint8_t failed;                           // the DUTs the job fails
    std::uint32_t scheme;                          // "Bad block handling type"
    std::uint32_t verify_after_programming;        // the setting
    bool erase;                                    // the job erases first
    std::function<void(SimBench&)> faults;         // before the program job
    std::function<void(SimBench&)> before_verify;  // before a separate verify job (null: none)
    // With "Verify After Programming" the speed-up path compares while it
    // programs and skips the job's own verify: the engine's program result
    // is the only result that run reads, so a compare failure is a program
    // failure of that socket, found at the failing page.  The Flux-Drive
    // pass and the standard path compare in the verify that follows.
    bool program_compares = false;
    // Before the program job's first Verify (null: nothing).
    std::function<void(SimBench&)> before_first_verify = nullptr;
    // A page read that never ends: the standard path's busy wait reports
    // the read; the engine waits on the part itself and hands its time-out
    // back in the compare's result byte, which the verify reports as a
    // compare failure of that socket.
    bool read_as_verify = false;
    // The scheme's settings, before Initialize (null: none); schemes that
    // deselect blocks in map 1 there get windows of several blocks, so the
    // streamed pass has blocks to leave out and blocks after them to place.
    std::function<void(SimBench&)> scheme_settings = nullptr;
    std::uint32_t window_blocks = 1;
    std::uint32_t image_blocks = kImageBlocks;
    // The streamed pass takes every block of its window through the stream,
    // also those the job leaves out: only a job that programs most of them
    // is held to the engine's speed.
    bool timed = true;
};

void PrintTo(const Job& job, std::ostream* os) { *os << job.name; }

using Reports = std::vector<std::pair<int, int>>;  // (operation code, DUT mask) in report order

struct Outcome {
    std::vector<int> results;  // each operation's, in call order
    Reports program_job;       // failure reports of the program job
    Reports verify_job;        // and of the verify job
    std::uint8_t failed = 0;   // DUTs the host holds failed at the end
    std::vector<std::vector<std::uint8_t>> pages;  // every DUT's kept blocks, page by page
    std::uint64_t program_ns = 0;
};

Reports ReportsFrom(const sim::SimHost& host, std::size_t first)
{
    Reports out;
    for (std::size_t i = first; i < host.FailReports().size(); ++i)
        out.emplace_back(host.FailReports()[i].op, host.FailReports()[i].dut_mask);
    return out;
}

ImagePageInfo StreamWindow(std::vector<std::uint8_t>& image, std::uint32_t first, std::uint32_t count)
{
    ImagePageInfo w = Window(image, first, count);
    w.src_kind = 4;  // a streamed image: the Flux-Drive path takes it
    w.stream_offset = static_cast<std::uint64_t>(first) * kBlockBytes;
    return w;
}

Outcome RunJob(sim::FpgaBuild build, const Job& job)
{
    bDisable_FD = false;  // as at module load
    SimBench bench(BenchFor(build));
    Configure(bench, job.scheme, job.image_blocks);
    sim::SimHost& host = bench.Host();
    host.SetValue("Verify After Programming", job.verify_after_programming);
    std::vector<std::uint8_t> image = MakeImage(job.image_blocks, 7);
    host.SetImage(image);
    bench.PlantBadBlock(1, 1);
    bench.PlantBadBlock(3, 2);
    if (job.faults) job.faults(bench);
    if (job.scheme_settings) job.scheme_settings(bench);

    Outcome out;
    StdNand* nand = bench.Nand();
    nand->Initialize();
    host.SetCurrentOp(10);
    nand->PowerUp();
    if (job.erase) out.results.push_back(nand->Erase());
    out.results.push_back(nand->BlankCheck());
    for (std::uint32_t first = 0; first < job.image_blocks; first += job.window_blocks) {
        ImagePageInfo w = StreamWindow(image, first, std::min(job.window_blocks, job.image_blocks - first));
        const std::uint64_t started = bench.ClockNs();
        out.results.push_back(nand->Program(w));
        out.program_ns += bench.ClockNs() - started;
        if (first == 0 && job.before_first_verify) job.before_first_verify(bench);
        out.results.push_back(nand->Verify(w));
    }
    nand->PowerDown();
    out.program_job = ReportsFrom(host, 0);

    if (job.before_verify) {
        // A verify job over the programmed devices.
        job.before_verify(bench);
        host.SetCurrentOp(13);
        nand->PowerUp();
        for (std::uint32_t first = 0; first < job.image_blocks; first += job.window_blocks) {
            ImagePageInfo w = StreamWindow(image, first, std::min(job.window_blocks, job.image_blocks - first));
            out.results.push_back(nand->Verify(w));
        }
        nand->PowerDown();
    }
    out.verify_job = ReportsFrom(host, out.program_job.size());
    out.failed = host.FailedDuts();
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b = 0; b < kBlocksKept; ++b)
            for (std::uint32_t p = 0; p < kPages; ++p) out.pages.push_back(bench.Page(s, b, p));
    for (const std::string& e : host.Errors()) ADD_FAILURE() << "host: " << e;
    // A sound run has no cycle the simulated parts, bus or controller refuse.
    const std::vector<std::string> protocol = bench.ProtocolErrors();
    EXPECT_TRUE(protocol.empty()) << protocol.size() << " protocol errors, the first: " << protocol.front();
    bench.AllowProtocolErrors();  // named once above
    return out;
}

bool Erased(const std::vector<std::uint8_t>& page)
{
    return std::all_of(page.begin(), page.end(), [](std::uint8_t v) { return v == 0xFF; });
}

std::string ReportsText(const Reports& reports)
{
    std::string text;
    for (const auto& r : reports) text += "(op " + std::to_string(r.first) + ", DUTs " + std::to_string(r.second) + ") ";
    return text;
}

class SameJobOnEveryBuild : public ::testing::TestWithParam<Job> {};

TEST_P(SameJobOnEveryBuild, LeavesTheSameDevicesAndFailsTheSameSockets)
{
    const Job& job = GetParam();
    const Outcome standard = RunJob(sim::FpgaBuild::Standard, job);
    ASSERT_FALSE(::testing::Test::HasFailure());
    EXPECT_EQ(standard.failed, job.failed) << ReportsText(standard.program_job) << "| " << ReportsText(standard.verify_job);
    for (sim::FpgaBuild build : {sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive}) {
        const char* name = build == sim::FpgaBuild::SpeedUp ? "speed-up" : "Flux-Drive";
        SCOPED_TRACE(name);
        const Outcome fast = RunJob(build, job);
        EXPECT_EQ(fast.results, standard.results);
        Reports expected = standard.program_job;
        for (auto& r : expected) {
            if (job.program_compares && build == sim::FpgaBuild::SpeedUp && r.first == AlgorithmTypes::DEV_OP_VERIFY)
                r.first = AlgorithmTypes::DEV_OP_PROGRAM;
            if (job.read_as_verify && r.first == AlgorithmTypes::DEV_OP_READ) r.first = AlgorithmTypes::DEV_OP_VERIFY;
        }
        EXPECT_EQ(fast.program_job, expected) << "standard: " << ReportsText(standard.program_job) << "\n"
                                              << name << ": " << ReportsText(fast.program_job);
        EXPECT_EQ(fast.verify_job, standard.verify_job);
        EXPECT_EQ(fast.failed, standard.failed);

        // A socket that fails while the speed-up path compares is left at
        // the failing page: the pages after it stay erased, where the
        // standard path writes the whole window before its verify fails the
        // socket.  Everything else is the same.
        const std::uint8_t left_early = job.program_compares && build == sim::FpgaBuild::SpeedUp ? standard.failed : 0;
        std::size_t left_erased = 0;
        ASSERT_EQ(fast.pages.size(), standard.pages.size());
        for (std::size_t i = 0; i < fast.pages.size(); ++i) {
            const std::size_t dut = i / (kBlocksKept * kPages), block = i / kPages % kBlocksKept, page = i % kPages;
            if ((left_early & (1u << dut)) && fast.pages[i] != standard.pages[i]) {
                ASSERT_TRUE(Erased(fast.pages[i])) << "DUT " << dut << " block " << block << " page " << page;
                ++left_erased;
                continue;
            }
            ASSERT_EQ(fast.pages[i], standard.pages[i]) << "DUT " << dut << " block " << block << " page " << page;
        }
        if (left_early) {
            EXPECT_GT(left_erased, 0u) << "the failing socket was not left early";
        }
        // The page engine keeps the NAND busy: no slower than the CPU-driven
        // path (a failing page costs the engine its result's long poll).
        if (standard.failed == 0 && job.timed) {
            EXPECT_LE(fast.program_ns, standard.program_ns);
        }
    }
}

void FailProgram(SimBench& b) { b.Faults(2).FailProgram(0, 5, true); }
void FlipStored(SimBench& b) { b.Faults(0).FlipStoredBits(1, 7, 100, 0x04); }
void FlipRead(SimBench& b) { b.Faults(0).FlipReadBits(1, 30, 2050, 0x80, sim::Persistence::OneShot); }
void StickProgram(SimBench& b) { b.Faults(0).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Program); }
void StickRead(SimBench& b) { b.Faults(2).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Read); }
void FailErase(SimBench& b) { b.Faults(0).FailErase(5); }
void LeaveByte(SimBench& b)
{
    b.Faults(2).LeaveByteAfterErase(1, 9, 17, 0x7F);
    b.WriteBytes(2, 1, 9, 0, {0x00});  // something for the erase to clear
}
void DamageProgrammed(SimBench& b) { b.WriteBytes(1, 2, 40, 2000, {0x00}); }
// "Error bits allowed in one page" 2: one flipped bit on DUT 2 is excused, three on DUT 3 are not.
void FlipWithinAndBeyondTheAllowance(SimBench& b)
{
    b.Host().SetValue("Error bits allowed in one page", 2);
    b.Faults(2).FlipStoredBits(0, 12, 300, 0x01);
    b.Faults(3).FlipStoredBits(1, 50, 2100, 0x07);
}

// Schemes that take blocks out of map 1 at Initialize: QMP and SMP leave
// each partition's reserve (blocks 2, 3 and 7) and the rest of the device
// out, "Block 0 Only" everything but block 0.
void QmpTwoPartitions(SimBench& b) { parttest::SetQmp(b.Host(), {{0, 3, 2}, {4, 7, 3}}); }
void SmpTwoPartitions(SimBench& b) { parttest::SetSmp(b.Host(), {{0, 3, 2}, {4, 7, 3}}); }
Job SchemeJob(const char* name, std::uint32_t scheme, std::function<void(SimBench&)> settings,
              std::uint32_t window_blocks, std::function<void(SimBench&)> before_verify = nullptr,
              std::uint8_t failed = 0, bool timed = true)
{
    Job job{name, failed, scheme, 0, false, nullptr, before_verify};
    job.timed = timed;
    job.scheme_settings = std::move(settings);
    job.window_blocks = window_blocks;
    job.image_blocks = 8;
    return job;
}
// Pages the scheme builds per socket, which the streamed pass hands to the
// processor, at the end of a block that more blocks follow in the window:
// HCC EFFS's table page (the last page of block 0), and every page of the
// OMAP boot partition (copies of image block 0 in blocks 0 and 1).
void OmapBootPartition(SimBench& b)
{
    parttest::SetSmp(b.Host(), {{0, 2, 1}, {3, 5, 1}});
    b.Host().SetWorkSpaceSize(kBlockBytes);
}
// A damaged reserve block would fail a verify that did not leave it out.
void DamageReserve(SimBench& b) { b.WriteBytes(0, 2, 10, 100, {0x00}); }

INSTANTIATE_TEST_SUITE_P(
    Schemes, SameJobOnEveryBuild,
    ::testing::Values(SchemeJob("QmpReservesLeftOutInWindowsOfThree", 26, QmpTwoPartitions, 3),
                      SchemeJob("QmpSeparateVerifyJobLeavesTheReservesOut", 26, QmpTwoPartitions, 8, DamageReserve),
                      SchemeJob("SmpSpareBlocksLeftOut", 66, SmpTwoPartitions, 8),
                      SchemeJob("Block0Only", 209, nullptr, 4, nullptr, 0, false),
                      SchemeJob("HccEffsTablePage", 166, nullptr, 8),
                      // The processor writes these pages on every build.
                      SchemeJob("OmapBootCopies", 120, OmapBootPartition, 8, nullptr, 0, false)),
    [](const ::testing::TestParamInfo<Job>& i) { return std::string(i.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Jobs, SameJobOnEveryBuild,
    ::testing::Values(
        Job{"SkipClean", 0x0, 1, 0, false, nullptr, nullptr},
        Job{"NoneBadBlocksFailTheBlankCheck", 0xA, 0, 0, false, nullptr, nullptr},
        Job{"SkipVerifyAfterProgramming", 0x0, 1, 1, false, nullptr, nullptr},
        Job{"ProgramStatusFail", 0x4, 1, 0, false, FailProgram, nullptr},
        Job{"ProgramStatusFailVerifyAfterProgramming", 0x4, 1, 1, false, FailProgram, nullptr},
        Job{"StoredBitFlip", 0x1, 1, 0, false, FlipStored, nullptr},
        Job{"StoredBitFlipVerifyAfterProgramming", 0x1, 1, 1, false, FlipStored, nullptr, true},
        Job{"BitErrorsWithinAndBeyondTheAllowance", 0x8, 1, 0, false, FlipWithinAndBeyondTheAllowance, nullptr},
        Job{"ReadBitFlip", 0x1, 1, 0, false, nullptr, nullptr, false, FlipRead},
        Job{"StuckProgram", 0x1, 1, 0, false, StickProgram, nullptr},
        Job{"StuckRead", 0x4, 1, 0, false, nullptr, nullptr, false, StickRead, true},
        Job{"EraseFailAndLeftoverByte", 0x4, 1, 0, true, [](SimBench& b) { FailErase(b); LeaveByte(b); }, nullptr},
        Job{"SeparateVerifyJob", 0x2, 1, 0, false, nullptr, DamageProgrammed},
        Job{"SeparateVerifyJobAfterVerifyAfterProgramming", 0x3, 1, 1, false, FlipStored, DamageProgrammed, true}),
    [](const ::testing::TestParamInfo<Job>& i) { return std::string(i.param.name); });

}  // namespace
