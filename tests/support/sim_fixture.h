// The whole simulated programmer in one line, for end-to-end tests:
//
//     SimBench bench;                       // host, FPGA (standard build), four NAND parts, OS
//     SimBench fast(FluxDriveBench());      // ... or the Flux-Drive (SpeedUpBench(rev): speed-up) FPGA
//     bench.PlantBadBlock(1, 7);            // DUT 1: block 7 factory bad
//     bench.Faults(2).FailProgram(3, 5, true);
//     StdNand* nand = bench.Nand();         // the module's algorithm object, after signal 3
//     nand->Initialize(); nand->PowerUp(); ...
//     EXPECT_EQ(bench.Page(0, 3, 5)[0], 0x12);
//
// Sockets are DUT indexes 0..3 (the user's socket number is 4 - index).
// Blocks and pages are each part's physical numbers; a column is a byte
// offset in the 2112-byte page (spare byte k = column 2048 + k).
//
// At the end of the test the bench destroys the algorithm (signal 4) unless
// Destroy() already did, and fails the test when the pool or the host heap
// is not clean, when any protocol error was logged (bus, controller or
// part) - unless the test called AllowProtocolErrors() -, when the host
// refused a call (see host_checks.h) - unless the test called
// AllowHostErrors() - or when the module's process ended with an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "FaultInjector.h"
#include "NANDHardwareAPI.h"
#include "NandFpga.h"
#include "NandPart.h"
#include "PageEngineFpga.h"
#include "Programmer.h"
#include "SimHost.h"
#include "StdNand.h"

struct SimBenchOptions {
    std::uint8_t sockets_in_job = 0xF;  // DUTs active in the job (resource 6 bits 12-15)
    std::uint8_t present = 0xF;         // DUTs with a part in the socket
    std::uint16_t fpga_version = 8;     // resource 12, low 16 bits; it chooses the FPGA build
    std::uint8_t fpga_revision = 0;     // resource 12, top 8 bits
    bool handshake = true;              // load the module and exchange signal 3
};

// The speed-up FPGA (0xF111) of `revision`, and the Flux-Drive FPGA (0xF112).
SimBenchOptions SpeedUpBench(std::uint8_t revision = 6);
SimBenchOptions FluxDriveBench(std::uint8_t revision = 2);
// The options of a build, with its usual revision.
SimBenchOptions BenchFor(sim::FpgaBuild build);

class SimBench {
public:
    explicit SimBench(const SimBenchOptions& options = SimBenchOptions());
    ~SimBench();
    SimBench(const SimBench&) = delete;
    SimBench& operator=(const SimBench&) = delete;

    // ---- The pieces ----
    sim::Programmer& Programmer() { return m_programmer; }
    sim::SimHost& Host() { return m_programmer.Host(); }
    sim::NandFpga& Fpga() { return *m_fpga; }
    // The FPGA with the page engine (null on the standard build).
    sim::PageEngineFpga* EngineFpga() { return dynamic_cast<sim::PageEngineFpga*>(m_fpga); }
    sim::NandPart& Part(int dut) { return m_fpga->Part(dut); }
    sim::FaultInjector& Faults(int dut) { return m_fpga->Part(dut).Faults(); }
    // The algorithm object from the handshake (null without one).
    KSAlgorithm* Algo() { return m_algo; }
    StdNand* Nand() { return m_nand; }

    // ---- Planting ----
    // Factory bad block: `mark` at spare byte 0 of page 0 and/or 1; by
    // default an erase of the block fails, else the erase clears the mark.
    void PlantBadBlock(int dut, std::uint32_t block, std::uint8_t mark = 0x00, bool page0 = true,
                       bool page1 = true, bool erase_fails = true);
    // The default factory bad blocks of each DUT: bad[dut] lists its blocks.
    template <class PerDut>
    void PlantBadBlocks(const PerDut& bad)
    {
        for (int dut = 0; dut < 4; ++dut)
            for (std::uint32_t block : bad[dut]) PlantBadBlock(dut, block);
    }
    // Writes bytes into a page directly (no NAND cycle), e.g. between two operations.
    void WriteBytes(int dut, std::uint32_t block, std::uint32_t page, std::uint32_t column,
                    const std::vector<std::uint8_t>& bytes);
    void WriteSpare(int dut, std::uint32_t block, std::uint32_t page, std::uint32_t spare_offset,
                    const std::vector<std::uint8_t>& bytes);
    // Takes the part out of the socket (its lines read 0xFF).
    void SetEmpty(int dut, bool empty = true) { m_fpga->SetSocketPresent(dut, !empty); }

    // ---- Reading back ----
    std::vector<std::uint8_t> Page(int dut, std::uint32_t block, std::uint32_t page) const;
    std::vector<std::uint8_t> Main(int dut, std::uint32_t block, std::uint32_t page) const;
    std::vector<std::uint8_t> Spare(int dut, std::uint32_t block, std::uint32_t page) const;
    // True when the page reads all 0xFF.
    bool Blank(int dut, std::uint32_t block, std::uint32_t page) const;
    // Time on the modeled clock, in nanoseconds.
    std::uint64_t ClockNs() { return m_fpga->ModelClock().NowNs(); }

    // ---- Primitive tests without Initialize ----
    // Gives the engine its hardware layer as Initialize does (pool object,
    // addresses, legacy pins), powers the parts up (supplies on, write
    // protect off) and leaves chip enable low on the active DUTs.
    NANDHardwareAPI& AttachHardware();

    // ---- End of test ----
    // Signal 4 now; expects the pool and the host heap clean afterwards.
    void Destroy();
    std::vector<std::string> ProtocolErrors() const;
    void AllowProtocolErrors() { m_allow_protocol_errors = true; }
    void AllowHostErrors() { m_allow_host_errors = true; }

private:
    sim::NandFpga* m_fpga;
    sim::Programmer m_programmer;
    KSAlgorithm* m_algo = nullptr;
    StdNand* m_nand = nullptr;
    bool m_destroyed = false;
    bool m_allow_protocol_errors = false;
    bool m_allow_host_errors = false;
    std::size_t m_process_errors_before = 0;
};
