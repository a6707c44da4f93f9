/*
 * Builds the simulated programmer bench on which tests drive a NAND algorithm, and checks at
 * teardown that the run left nothing behind. The constructor picks an FPGA model from the options,
 * hands it to the programmer and, if asked, loads the module and performs the handshake that
 * yields the algorithm. Tests then plant or read page contents directly in the simulated parts, by
 * DUT, block and page. Destruction ends the algorithm first and then turns recorded process,
 * protocol and host errors into test failures, the last two unless the test allowed them.
 */
#include "sim_fixture.h"

#include <gtest/gtest.h>

#include <memory>

#include "LM_Phapi.h"
#include "host_checks.h"
#include "ose.h"

SimBenchOptions SpeedUpBench(std::uint8_t revision)
{
    SimBenchOptions o;
    o.fpga_version = 0xF111;
    o.fpga_revision = revision;
    return o;
}

SimBenchOptions FluxDriveBench(std::uint8_t revision)
{
    SimBenchOptions o;
    o.fpga_version = 0xF112;
    o.fpga_revision = revision;
    return o;
}

// Any build other than the two page-engine ones gets the default options unchanged.
SimBenchOptions BenchFor(sim::FpgaBuild build)
{
    switch (build) {
    case sim::FpgaBuild::SpeedUp: return SpeedUpBench();
    case sim::FpgaBuild::FluxDrive: return FluxDriveBench();
    default: return SimBenchOptions();
    }
}

namespace {

// The caller takes ownership of the returned object. The model follows the version alone: 0xF111
// from SpeedUpBench, for instance, must map to a non-Standard build to get the page engine.
sim::NandFpga* MakeFpga(const SimBenchOptions& o)
{
    if (sim::BuildOfVersion(o.fpga_version) == sim::FpgaBuild::Standard) return new sim::NandFpga;
    return new sim::PageEngineFpga(o.fpga_version, o.fpga_revision);
}

}  // namespace

// The programmer's unique_ptr owns the FPGA, while m_fpga stays a plain pointer for direct access,
// so m_fpga must be initialised first and is valid only as long as m_programmer lives.
SimBench::SimBench(const SimBenchOptions& options)
    : m_fpga(MakeFpga(options)), m_programmer(std::unique_ptr<sim::Fpga>(m_fpga))
{
    // Process errors accumulate beyond one bench; remembering the count here lets the destructor
    // report only those added since.
    m_process_errors_before = ose::ProcessErrors().size();
    m_fpga->SetVersion(options.fpga_version, options.fpga_revision);
    // Bit s of the mask stands for socket s: 0x5 puts devices in sockets 0 and 2.
    for (int s = 0; s < 4; ++s) m_fpga->SetSocketPresent(s, (options.present >> s) & 1);
    Host().SetSocketsInJob(options.sockets_in_job);
    if (options.handshake) {
        m_programmer.LoadModule();
        m_algo = m_programmer.Handshake();
        // Null when the algorithm is not a StdNand; m_algo still holds it, so it is destroyed all
        // the same.
        m_nand = dynamic_cast<StdNand*>(m_algo);
    }
}

SimBench::~SimBench()
{
    // Runs before the checks below, so that errors raised during destruction are counted too.
    if (m_algo && !m_destroyed) Destroy();
    const std::vector<std::string> process_errors = ose::ProcessErrors();
    for (std::size_t i = m_process_errors_before; i < process_errors.size(); ++i)
        ADD_FAILURE() << "process error: " << process_errors[i];
    if (!m_allow_protocol_errors) {
        for (const std::string& e : ProtocolErrors()) ADD_FAILURE() << "protocol error: " << e;
    }
    if (!m_allow_host_errors) simtest::ExpectNoHostErrors(Host());
}

void SimBench::Destroy()
{
    if (m_destroyed) return;
    // Set before the early return, so a second call, or the destructor after an explicit call,
    // does nothing.
    m_destroyed = true;
    if (!m_algo) return;
    EXPECT_TRUE(m_programmer.Destroy()) << "no reply to signal 4";
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0) << "pool blocks left after destruction";
    EXPECT_EQ(Host().LiveAllocations(), 0u) << "host heap blocks left after destruction";
    m_algo = nullptr;
    m_nand = nullptr;
}

std::vector<std::string> SimBench::ProtocolErrors() const
{
    std::vector<std::string> all;
    for (const std::string& e : const_cast<sim::Programmer&>(m_programmer).Bus().ProtocolErrors())
        all.push_back("bus: " + e);
    for (const std::string& e : m_fpga->AllProtocolErrors()) all.push_back(e);
    return all;
}

// The marks go to spare byte 0 of pages 0 and 1, each under its own flag; with both off and
// erase_fails on, the block shows its defect only when erased.
void SimBench::PlantBadBlock(int dut, std::uint32_t block, std::uint8_t mark, bool page0, bool page1,
                             bool erase_fails)
{
    if (page0) WriteSpare(dut, block, 0, 0, {mark});
    if (page1) WriteSpare(dut, block, 1, 0, {mark});
    if (erase_fails) Faults(dut).FailErase(block, sim::Persistence::Persistent);
}

void SimBench::WriteBytes(int dut, std::uint32_t block, std::uint32_t page, std::uint32_t column,
                          const std::vector<std::uint8_t>& bytes)
{
    Part(dut).Poke(block, page, column, bytes);
}

void SimBench::WriteSpare(int dut, std::uint32_t block, std::uint32_t page, std::uint32_t spare_offset,
                          const std::vector<std::uint8_t>& bytes)
{
    WriteBytes(dut, block, page, sim::NandGeometry::kMainBytes + spare_offset, bytes);
}

std::vector<std::uint8_t> SimBench::Page(int dut, std::uint32_t block, std::uint32_t page) const
{
    return m_fpga->Part(dut).ReadPage(block, page);
}

std::vector<std::uint8_t> SimBench::Main(int dut, std::uint32_t block, std::uint32_t page) const
{
    std::vector<std::uint8_t> p = Page(dut, block, page);
    p.resize(sim::NandGeometry::kMainBytes);
    return p;
}

std::vector<std::uint8_t> SimBench::Spare(int dut, std::uint32_t block, std::uint32_t page) const
{
    std::vector<std::uint8_t> p = Page(dut, block, page);
    return std::vector<std::uint8_t>(p.begin() + sim::NandGeometry::kMainBytes, p.end());
}

bool SimBench::Blank(int dut, std::uint32_t block, std::uint32_t page) const
{
    for (std::uint8_t b : Page(dut, block, page))
        if (b != 0xFF) return false;
    return true;
}

NANDHardwareAPI& SimBench::AttachHardware()
{
    StdNand* nand = m_nand;
    sim::SimHost& host = Host();
    EXPECT_NE(nand, nullptr);
    // The qualified name runs the base class's Initialize itself, bypassing any override in
    // StdNand.
    nand->KSAlgorithm::Initialize();
    // An existing hardware object is kept, so a repeated call does not create a second one.
    if (!nand->m_nandapi_p) {
        nand->m_nandapi_p = NANDHardwareAPI::CreateObj();
        nand->m_nandapi_p->Initialize(&host, nand->m_legacy_adapter);
    }
    NANDHardwareAPI& api = *nand->m_nandapi_p;
    api.InitPins(nand->m_pinCE, nand->m_pinWE, nand->m_pinRE, nand->m_pinALE, nand->m_pinCLE);
    for (int i = 0; i < 4; ++i) nand->m_SKT_RD_REG[i] = api.m_SKT_RD_REG[i];
    host.Supply1Set(DevParms.supply_1, false);
    host.Supply3Set(DevParms.supply_3, false);
    host.Supply2Set(DevParms.supply_2, true);
    host.PinSet(PIN_WP, PIN_HIGH, 0, 0);
    nand->ChipEnable(true);
    return api;
}
