// The page engine, the image stream controller and the FPGA self tests of
// the hardware layer against the simulated speed-up and Flux-Drive FPGAs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine_bench.h"
#include "ose.h"
#include "sim_fixture.h"

using engine1_test::RaisedBy;

namespace {

// The engine's 32-bit registers hold their most significant byte first: bit 0 of the byte at B +
// 0x8E is bit 8 of the register at B + 0x8C and reads as 0x100. An address written as register + 3
// therefore names the low byte.
constexpr hw::addr_t B = sim::FpgaMap::kBase;

// Matches a whole log entry, so the expected text must carry its trailing newline; an entry that
// merely contains the text does not count.
bool Posted(sim::SimHost& host, const std::string& line)
{
    const auto& log = host.EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The hardware layer as Initialize and power-up leave it: addresses, self
// tests, engine defaults and parameters, legacy pins, parts powered.
NANDHardwareAPI& EngineReady(SimBench& bench)
{
    // InitAPIParams has to fill parms before set-up reads it, and SetFPGADefaults goes before
    // SM_InitNandParameters. The reference is for use while the bench lives; the tests do not
    // delete it, unlike the object StuckBit creates.
    NANDHardwareAPI& api = bench.AttachHardware();
    NAND_API_PARMS parms;
    bench.Nand()->InitAPIParams(&parms);
    api.SetFPGADefaults();
    api.SM_InitNandParameters(&parms);
    return api;
}

// Page `page` of block `block` on every DUT, as the engine's address words.
void EngineAddress(StdNand& nand, std::uint32_t block, std::uint32_t page, std::uint32_t address[5])
{
    const std::uint32_t blocks[4] = {block, block, block, block};
    nand.GenerateDevAddr(blocks, page, address);
}

// Byte i is (7 * i + seed) mod 256: with seed 1 the page starts 1, 8, 15 and byte 37 is 260 mod
// 256 = 4. Pages of seeds 1 and 2 differ at every byte, so one taken from the wrong buffer cannot
// pass a comparison.
std::vector<std::uint8_t> Pattern(std::uint32_t seed)
{
    std::vector<std::uint8_t> page(sim::NandGeometry::kPageBytes);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 + seed);
    return page;
}

}  // namespace

// ---------------------------------------------------------------- identification and set-up

struct BuildCase {
    // Becomes the suffix of the test's name, so it may hold letters, digits and underscores and
    // must be unique in the table.
    const char* name;
    std::uint16_t version;
    std::uint8_t revision;
    const char* posted;
    bool flux_drive;
    std::uint32_t second_buf_offset;
    std::uint32_t busy_wait;  // m_SM_BUSYWAIT_REG after set-up with a 10 us poll delay (0: not there)
};

class AcceleratedBuild : public ::testing::TestWithParam<BuildCase> {};

TEST_P(AcceleratedBuild, IsAcceptedTestedAndSetUp)
{
    const BuildCase& c = GetParam();
    SimBenchOptions o;
    o.fpga_version = c.version;
    o.fpga_revision = c.revision;
    SimBench bench(o);
    ose::ConsoleClear();
    NANDHardwareAPI& api = bench.AttachHardware();

    EXPECT_TRUE(Posted(bench.Host(), c.posted)) << bench.Host().EventLogText();
    EXPECT_TRUE(api.SpeedUpInstalled());
    EXPECT_EQ(api.IsFDSupported(), c.flux_drive);
    // Needs both a build without the stream and revision 5 or later: SpeedUp5 and SpeedUp6 answer
    // true, the other rows false.
    EXPECT_EQ(api.IsDUTSpecificCESupported(), !c.flux_drive && c.revision >= 5);
    const std::string console = ose::ConsoleText();
    EXPECT_NE(console.find("FPGARegisterTest\n"), std::string::npos) << console;
    EXPECT_NE(console.find("FPGATest_BRAM\n"), std::string::npos) << console;
    EXPECT_EQ(hw::AddressOf(api.m_FPGA_BRAM_p), c.flux_drive ? B + 0x18000 : B + 0x10000);
    EXPECT_EQ(hw::AddressOf(api.m_FPGA_BRAM3_p), c.flux_drive ? B + 0x1A400 : B + 0x14000);

    NAND_API_PARMS parms;
    bench.Nand()->InitAPIParams(&parms);
    // Changed after InitAPIParams has filled the structure and before set-up reads it. At 48 MHz
    // the 10 us become 10 * 48 = 480 clocks, the value expected in the busy-wait register of
    // revision 6.
    parms.busy_poll_delay = 10;
    api.SetFPGADefaults();
    ose::ConsoleClear();
    api.SM_InitNandParameters(&parms);
    EXPECT_EQ(api.m_second_buf_offset, c.second_buf_offset);
    EXPECT_EQ(api.m_half_page_ram, 0x2400u);
    EXPECT_EQ(api.m_data_mask, 0xFFu);
    EXPECT_EQ(*api.m_SM_CFG_REG, 0x314u);  // 4 address cycles, read confirm, 8-bit bus
    EXPECT_NE(ose::ConsoleText().find("NandAPI params: PageSize=2112\tNumAddrBytes=4\tTwoByteReadCmd=1\tWaitStates=0\n"),
              std::string::npos);
    if (c.busy_wait) {
        EXPECT_EQ(*api.m_SM_BUSYWAIT_REG, c.busy_wait);
        EXPECT_NE(ose::ConsoleText().find("*m_SM_BUSYWAIT_REG = #480(clks at 48Mhz)\n"), std::string::npos);
    } else {
        // A build without the register does not refuse the delay: set-up goes on and prints this
        // line. The text is compared exactly, so its spelling and exclamation marks belong to the
        // expectation.
        EXPECT_NE(ose::ConsoleText().find("Delay before busy poll NOT supportted while uSdelayBusyPoll = #10!!!!!"),
                  std::string::npos);
    }
}

// SpeedUp4 to SpeedUp6 share one version word, so these rows show what the revision alone changes:
// the DUT-specific CE answer from 5 on and the busy wait at 6.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceleratedBuild,
    ::testing::Values(
        BuildCase{"SpeedUp3", 0xF110, 3, "Using Nand accelerated FPGA (0xF110; revision 3)\n", false, 0x1000, 0},
        BuildCase{"SpeedUp4", 0xF111, 4, "Using Nand accelerated FPGA (0xF111; revision 4)\n", false, 0x4000, 0},
        BuildCase{"SpeedUp5", 0xF111, 5, "Using Nand accelerated FPGA (0xF111; revision 5)\n", false, 0x4000, 0},
        BuildCase{"SpeedUp6", 0xF111, 6, "Using Nand accelerated FPGA (0xF111; revision 6)\n", false, 0x4000, 480},
        BuildCase{"FluxDrive2", 0xF112, 2, "Using Nand-FD FPGA (0xF112; revision 2)\n", true, 0x1000, 0}),
    [](const ::testing::TestParamInfo<BuildCase>& i) { return std::string(i.param.name); });

TEST(AcceleratedBuild, UnsupportedBusWidthIsRefused)
{
    SimBench bench(SpeedUpBench());
    NANDHardwareAPI& api = bench.AttachHardware();
    NAND_API_PARMS parms;
    bench.Nand()->InitAPIParams(&parms);
    parms.data_width = 12;
    sim::HostException e = RaisedBy([&] { api.SM_InitNandParameters(&parms); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "unsupported data width");
    EXPECT_EQ(e.file, "NANDAPI");
}

// The bit is stuck after the hardware was attached, so the self tests pass and the failure falls
// to a read-back check of the engine set-up. A fresh bench per case keeps a half-finished set-up
// away from the next one.
TEST(AcceleratedBuild, EngineRegistersThatDoNotReadBackAreRefused)
{
    struct Case {
        hw::addr_t byte;  // the byte with bit 0 stuck
        bool level;
        const char* message;
        bool defaults;  // raised by SetFPGADefaults, else by SM_InitNandParameters
    };
    // A stuck bit is noticed just where it contradicts the expected value, hence the level in each
    // row: high spoils a register that should read with the bit clear, low one that should read
    // with it set. B + 0x94 + 3 is the low byte of its register, B + 0x84 + 2 holds bits 8 to 15.
    const Case cases[] = {
        {B + 0x94 + 3, true, "SetFPGADefaults: Register reset fail", true},
        {B + 0x80 + 1, true, "Clear: SM reset failed", true},
        {B + 0x84 + 2, false, "SM_COUNT_REG verify fail", false},
        {B + 0x88 + 2, true, "m_SM_START_ADDR_REG verify fail", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        SimBench bench(SpeedUpBench());
        NANDHardwareAPI& api = bench.AttachHardware();
        NAND_API_PARMS parms;
        bench.Nand()->InitAPIParams(&parms);
        // For the checks of SM_InitNandParameters the defaults go in while the registers still
        // work; with the bit already stuck, SetFPGADefaults could raise first with another text.
        if (!c.defaults) api.SetFPGADefaults();
        bench.EngineFpga()->StickBits(c.byte, 0x01, c.level);
        sim::HostException e = RaisedBy([&] {
            if (c.defaults)
                api.SetFPGADefaults();
            else
                api.SM_InitNandParameters(&parms);
        });
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.message, c.message);
        bench.EngineFpga()->ClearStuckBits();
    }
}

// ---------------------------------------------------------------- self tests

struct StuckCase {
    const char* name;
    std::uint16_t version;
    std::uint8_t revision;
    hw::addr_t address;  // the byte with the stuck bit
    bool level;
    const char* message;
};

class StuckBit : public ::testing::TestWithParam<StuckCase> {};

// Creates the hardware object itself instead of using AttachHardware, because Initialize is the
// call expected to raise. Besides the code it checks what a failed self test must still do: give
// back its buffer and restore the tested registers.
TEST_P(StuckBit, FailsTheSelfTestWithItsCode)
{
    const StuckCase& c = GetParam();
    SimBenchOptions o;
    o.fpga_version = c.version;
    o.fpga_revision = c.revision;
    SimBench bench(o);
    sim::PageEngineFpga& fpga = *bench.EngineFpga();
    // What the seven registers of the register test hold before it.
    const hw::addr_t regs[7] = {sim::FpgaMap::kCompareData, sim::FpgaMap::Resource(0), sim::FpgaMap::Resource(1),
                                sim::FpgaMap::Resource(2),  sim::FpgaMap::Resource(3), sim::FpgaMap::Resource(7),
                                sim::FpgaMap::Resource(9)};
    // Seven distinct values, 0x0110 to 0x0770, so a register restored with a neighbour's contents
    // shows. The entry at index r fails with code r + 1: Resource(2) at index 3 gives code 4.
    for (int r = 0; r < 7; ++r) *hw::RegAt<std::uint16_t>(regs[r]) = static_cast<std::uint16_t>(0x0110 * (r + 1));
    fpga.StickBits(c.address, 0x10, c.level);
    const std::size_t heap_before = bench.Host().LiveAllocations();

    NANDHardwareAPI* api = NANDHardwareAPI::CreateObj();
    sim::HostException e = RaisedBy([&] { api->Initialize(&bench.Host(), true); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.file, "NANDAPI");
    EXPECT_EQ(bench.Host().LiveAllocations(), heap_before) << "pattern buffer kept";
    // The bit has to come free before the registers are read, or the read itself would show it.
    fpga.ClearStuckBits();
    // The failing register may have been saved through its stuck bit, so bit 4 of either byte says
    // nothing; OR with 0x1010 takes both out of the comparison. Register 3 is compared as 0x0330 |
    // 0x1010 = 0x1330.
    for (int r = 0; r < 7; ++r)
        EXPECT_EQ(*hw::RegAt<std::uint16_t>(regs[r]) | 0x1010, 0x0110 * (r + 1) | 0x1010) << "register " << r + 1;
    api->DeleteObj();
}

// FluxDrivePageRam sits at offset 0x47FD, past the second buffer's start at 0x2400 and within the
// last four bytes of the 0x4800, so it fails with code 2 and needs the test to reach the very end.
INSTANTIATE_TEST_SUITE_P(
    Table, StuckBit,
    ::testing::Values(
        StuckCase{"CompareData", 0xF111, 6, sim::FpgaMap::kCompareData + 1, false, "FPGARegisterTest failed - code 1\n"},
        StuckCase{"SocketWrite2", 0xF111, 6, sim::FpgaMap::Resource(2), true, "FPGARegisterTest failed - code 4\n"},
        StuckCase{"SocketSelect", 0xF110, 3, sim::FpgaMap::Resource(7) + 1, false, "FPGARegisterTest failed - code 6\n"},
        StuckCase{"Auxiliary", 0xF112, 2, sim::FpgaMap::Resource(9) + 1, true, "FPGARegisterTest failed - code 7\n"},
        StuckCase{"FirstBuffer", 0xF111, 4, B + 0x10000 + 0x7FF, true, "Reset to solve: BRAM failed - code 1"},
        StuckCase{"SecondBuffer", 0xF111, 4, B + 0x14000 + 0x123, false, "Reset to solve: BRAM failed - code 2"},
        StuckCase{"AddressRam", 0xF110, 3, B + 0x12000 + 0x3E, true, "Reset to solve: BRAM failed - code 51"},
        StuckCase{"FluxDrivePageRam", 0xF112, 2, B + 0x18000 + 0x47FD, false, "Reset to solve: BRAM failed - code 2"}),
    [](const ::testing::TestParamInfo<StuckCase>& i) { return std::string(i.param.name); });

// ---------------------------------------------------------------- page engine

TEST(PageEngine, ProgramsAPageFromEitherBufferOnEveryRevision)
{
    for (std::uint8_t revision : {3, 4, 6}) {
        SCOPED_TRACE(revision);
        SimBench bench(SpeedUpBench(revision));
        NANDHardwareAPI& api = EngineReady(bench);
        api.SM_Clear();
        api.SM_SetSwitchMask(2, 1);
        std::uint32_t address[5];
        const std::vector<std::uint8_t> first = Pattern(1), second = Pattern(2);

        EngineAddress(*bench.Nand(), 5, 3, address);
        // The last argument picks the buffer, false for the first and true for the second.
        // Address, data and start of one page must name the same one, or a page would go out with
        // the other page's address.
        api.SM_SetNandAddr(address, false);
        api.CopyData2BRAM(first.data(), false, 2112);
        api.SM_DataWriteBuff8(2112, false);
        EngineAddress(*bench.Nand(), 9, 0, address);
        api.SM_SetNandAddr(address, true);
        api.CopyData2BRAM(second.data(), true, 2112);  // while page 3 runs
        // The first result is collected before the second start: one engine serves both buffers,
        // so loading may overlap a running program but starting may not.
        EXPECT_EQ(api.SM_ProgData_GetResult(), 0);
        api.SM_DataWriteBuff8(2112, true);
        // Buffer offset in the upper half, length in the lower: with offset 0x4000 and 2112 =
        // 0x840 the register reads 0x60000840, on revision 3 with offset 0x1000 it reads
        // 0x30000840.
        EXPECT_EQ(*api.m_SM_XFER_REG, 0x20000000u | (api.m_second_buf_offset << 16) | 2112u);
        EXPECT_EQ(api.SM_ProgData_GetResult(), 0);
        api.SM_ResetSwitchMask();

        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(bench.Page(s, 5, 3), first);
            EXPECT_EQ(bench.Page(s, 9, 0), second);
        }
        ASSERT_EQ(bench.EngineFpga()->EngineOperations().size(), 2u);
        EXPECT_TRUE(bench.EngineFpga()->EngineOperations()[1].second);
    }
}

TEST(PageEngine, ResultBytesNameTheFailingSockets)
{
    SimBench bench(SpeedUpBench());
    NANDHardwareAPI& api = EngineReady(bench);
    api.SM_Clear();
    api.SM_SetSwitchMask(2, 1);
    std::uint32_t address[5];
    const std::vector<std::uint8_t> data = Pattern(3);

    // DUTs 0 and 1 never get ready after the program: both bits of each.
    bench.Faults(0).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Program);
    bench.Faults(1).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Program);
    EngineAddress(*bench.Nand(), 2, 0, address);
    api.SM_SetNandAddr(address, false);
    api.CopyData2BRAM(data.data(), false, 2112);
    api.SM_DataWriteBuff8(2112, false);
    ose::ConsoleClear();
    // The low four bits name the failing sockets, the high four those that timed out: DUTs 0 and 1
    // give 0x03 | 0x30.
    EXPECT_EQ(api.SM_ProgData_GetResult(), 0x33);
    EXPECT_NE(ose::ConsoleText().find("ProgData_GetResult: DUT timeout, mask 0x3\n"), std::string::npos);
    EXPECT_EQ(*api.m_SM_CTRL_REG & 0xFF, 0u) << "reset pulsed";

    // DUTs 0 and 2 hold other data: the compare names them, with their bit errors.
    api.SM_ResetSwitchMask();
    bench.Host().SetSocketsInJob(0xF);  // the parts recover with the next reset
    bench.Nand()->ResetDevice();
    bench.Nand()->ChipEnable(true);
    bench.WriteBytes(0, 4, 1, 0, std::vector<std::uint8_t>(2112, 0x00));
    bench.WriteBytes(1, 4, 1, 0, data);
    std::vector<std::uint8_t> two_bits = data;
    two_bits[10] ^= 0x81;
    bench.WriteBytes(2, 4, 1, 0, two_bits);
    bench.WriteBytes(3, 4, 1, 0, data);
    api.SM_SetSwitchMask(2, 1);
    EngineAddress(*bench.Nand(), 4, 1, address);
    api.SM_SetNandAddr(address, true);
    api.CopyData2BRAM(data.data(), true, 2112);
    api.SM_DataCompareBuff8(2112, true, true);
    EXPECT_EQ(api.SM_VerData_GetResult(), 0x05 | 0x10);  // DUT 0 beyond what its count holds
    // Four bits per DUT, the lowest for DUT 0: 0x20F is 2 errors on DUT 2 (the two bits flipped by
    // 0x81), none on DUT 1 and 15, the most a field holds, on DUT 0. The mask leaves DUT 3 out.
    EXPECT_EQ(*api.m_SM_BITERR_REG & 0xFFF, 0x20Fu);

    // An engine that never ends: every socket.
    bench.EngineFpga()->StickEngineBusy(true);
    api.SM_DataCompareBuff8(2112, true, true);
    ose::ConsoleClear();
    EXPECT_EQ(api.SM_VerData_GetResult(), 0xFF);
    EXPECT_NE(ose::ConsoleText().find("VerData_GetResult: SM timeout\n"), std::string::npos);
    bench.EngineFpga()->StickEngineBusy(false);
    api.SM_ResetSwitchMask();
}

TEST(PageEngine, ResetWithAStoppedTickCounterRaises)
{
    SimBench bench(SpeedUpBench());
    NANDHardwareAPI& api = EngineReady(bench);
    bench.EngineFpga()->StopTickCounter(true);
    sim::HostException e = RaisedBy([&] { api.SM_Clear(); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "Clear: SM busy fail");
    bench.EngineFpga()->StopTickCounter(false);
    api.SM_Clear();
    EXPECT_EQ(*api.m_SM_CTRL_REG, 0u);
}

// A status, compare or bit-error register with a stuck bit: the engine's own
// checks stop with their texts (the byte order of a register is memory order).
TEST(PageEngine, StuckStatusBitsStopTheEngineChecksWithTheirTexts)
{
    struct Case {
        const char* name;
        hw::addr_t byte;
        std::uint8_t mask;
        std::function<std::uint32_t(NANDHardwareAPI&)> call;
        const char* message;  // of the 32 raised; null: none, the call answers `answer`
        std::uint32_t answer;
        const char* console;
    };
    const auto clear = [](NANDHardwareAPI& a) -> std::uint32_t { a.SM_Clear(); return 0; };
    const auto result = [](NANDHardwareAPI& a) -> std::uint32_t { return a.SM_VerData_GetResult(); };
    const auto start = [](NANDHardwareAPI& a) -> std::uint32_t {
        a.FD_StartOp(AlgorithmTypes::DEV_OP_VERIFY, 2112, 0, true, false, false);
        return 0;
    };
    // At B + 0x83 bit 0 is busy and raises, while bit 1 is neither busy nor a DUT bit and gives
    // 0xFF without raising. At B + 0x8E bit 0 makes the compare result 0x100, more than a byte
    // holds.
    const Case cases[] = {
        {"BusyAfterReset", B + 0x83, 0x01, clear, "Clear: SM busy fail", 0, nullptr},
        {"CompareResultAfterReset", B + 0x8F, 0x40, clear, "Clear: Compare result reset failed", 0, nullptr},
        {"BitErrorsAfterReset", B + 0xA6, 0x10, clear, "Clear: BitError result reset failed", 0, nullptr},
        {"CompareResultBeyondAByte", B + 0x8E, 0x01, result, "VerData_GetResult: invalid SM_COMP_Q_REG", 0,
         "VerData_GetResult: SM_COMP_Q_REG return 0x100\n"},
        {"StatusWithoutABusyOrDutBit", B + 0x83, 0x02, result, nullptr, 0xFF,
         "VerData_GetResult: unexpected failure \n"},
        {"BusyAtAStreamPage", B + 0x83, 0x01, start, "FD_StartOp: SM is busy!", 0, nullptr},
    };
    SimBench bench(FluxDriveBench());
    NANDHardwareAPI& api = EngineReady(bench);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bench.EngineFpga()->StickBits(c.byte, c.mask, true);
        ose::ConsoleClear();
        if (c.message) {
            sim::HostException e = RaisedBy([&] { c.call(api); });
            EXPECT_EQ(e.code, 32u);
            EXPECT_EQ(e.message, c.message);
            EXPECT_EQ(e.file, "NANDAPI");
        } else {
            EXPECT_EQ(c.call(api), c.answer);
        }
        if (c.console) {
            EXPECT_NE(ose::ConsoleText().find(c.console), std::string::npos) << ose::ConsoleText();
        }
        // The bit is freed before SM_Clear, which could otherwise raise on it outside RaisedBy;
        // the clear then hands the next case an idle engine, as one bench serves the whole table.
        bench.EngineFpga()->ClearStuckBits();
        api.SM_Clear();
    }
}

TEST(PageEngine, FluxDrivePageStartIsInWordsOnA16BitBus)
{
    SimBench bench(FluxDriveBench());
    NANDHardwareAPI& api = EngineReady(bench);
    api.m_data_width = 16;
    // An operation the engine is not started for: only the registers are set.
    api.FD_StartOp(AlgorithmTypes::DEV_OP_READ, 1056, 0x4804, true, true, true);
    // 0x4804 lies 4 bytes past the end of the 0x4800-byte ring, so it wraps to byte 4, which is
    // word 2. The stream's counts below stay in bytes: 1056 words * 2 = 2112.
    EXPECT_EQ(*api.m_SM_BRAM_START_REG, 2u);
    EXPECT_EQ(*api.m_SM_XFER_REG, 0x20000000u | 1056u);
    EXPECT_EQ(*api.m_MS_COUNT_A_REG, 2112u);
    EXPECT_EQ(*api.m_MS_COUNT_B_REG, 2112u);
    EXPECT_TRUE(bench.EngineFpga()->EngineOperations().empty());
    api.m_data_width = 8;
}

TEST(PageEngine, BadMultiplexerOrInputIsAnAssertion)
{
    SimBench bench(FluxDriveBench());
    NANDHardwareAPI& api = EngineReady(bench);
    // The unary plus turns each lambda into a plain function pointer; without it the two have
    // different types and the braced list has no common one.
    for (auto call : {+[](NANDHardwareAPI& a) { a.FD_SetBRAM_Mux(1); }, +[](NANDHardwareAPI& a) { a.FD_DataInputSel(2); }}) {
        sim::HostException e = RaisedBy([&] { call(api); });
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.message, "assert failed: false");
    }
}

// ---------------------------------------------------------------- image stream

TEST(ImageStream, LoadsPagesAtTheFillAddressAndCopiesAroundTheRing)
{
    SimBench bench(FluxDriveBench());
    NANDHardwareAPI& api = EngineReady(bench);
    std::vector<std::uint8_t> image(0x10000);
    // The high address byte is mixed in, so each run of 256 bytes differs from the next: offsets
    // 0x0000, 0x0100 and 0x0200 hold 0, 1 and 2. Data shifted by a whole 256 bytes is noticed.
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i ^ (i >> 8));
    bench.Host().SetImage(image);
    sim::StreamController& stream = *bench.EngineFpga()->Stream();

    api.FD_MassStorageSetAddrWrapMode(1);
    api.FD_MassStorageSetBRAMAddr(0x4700);
    EXPECT_EQ(*api.m_MS_BRAM_ADDR_REG, 0x8E00u);
    // One page is 512 bytes. From 0x4700 the first 0x100 reach the ring's end at 0x4800 and the
    // other 0x100 go to its start, which leaves the fill address at 0x100. The register holds
    // twice that.
    api.SD_MassStorageLoad(1);
    EXPECT_EQ((stream.Control() >> 24) & 0x3F, 0u);
    api.SD_MassStorageWaitDone();
    EXPECT_EQ(stream.PagesLoaded(), 1u);
    EXPECT_EQ(*api.m_MS_BRAM_ADDR_REG, 2u * 0x100);

    // 16 bytes from 0x47F8: the ring's last 8 bytes, then its first 8 (what the load wrapped there).
    std::vector<std::uint8_t> got(16);
    api.FD_CopyBRAMBuffer(got.data(), 16, 0x47F8, true);
    // Ring address 0x47F8 is 0xF8 bytes past the fill address 0x4700, so the copy starts at image
    // byte 0xF8 and ends before 0x108.
    const std::vector<std::uint8_t> want(image.begin() + 0xF8, image.begin() + 0x108);
    EXPECT_EQ(got, want);
    EXPECT_EQ(*api.m_MS_COUNT_A_REG, 16u);
    EXPECT_EQ(*api.m_MS_COUNT_B_REG, 16u);

    // Length and ring address must both be multiples of 4; 6 and 2 break one rule at a time.
    EXPECT_EQ(RaisedBy([&] { api.FD_CopyBRAMBuffer(got.data(), 6, 0, false); }).message, "assert failed: (nBytes%4)==0");
    EXPECT_EQ(RaisedBy([&] { api.FD_CopyBRAMBuffer(got.data(), 8, 2, false); }).message,
              "assert failed: (byte_addr%4)==0");
    api.FD_Reset();
    EXPECT_EQ(stream.Control() & 0xFF800000u, 15u << 24);
}

TEST(ImageStream, ErrorsAndABusyStreamRaise553)
{
    struct Case {
        const char* name;
        std::function<void(sim::StreamController&, sim::PageEngineFpga&)> fault;
        std::function<void(NANDHardwareAPI&)> call;
        bool has_message;
        const char* message;
    };
    // NeverDone and LoadWhileBusy share a fault and differ in the call: waiting gives up on a
    // stream that stays busy, loading refuses to start on one. In FillAddressStuckBit 0x2000 is
    // written as 0x4000 and reads back 0x4100.
    const Case cases[] = {
        {"Flag800", [](sim::StreamController& s, sim::PageEngineFpga&) { s.FailNextLoad(0x800); },
         [](NANDHardwareAPI& a) { a.SD_MassStorageLoad(2); a.SD_MassStorageWaitDone(); }, false, ""},
        {"Flag1000", [](sim::StreamController& s, sim::PageEngineFpga&) { s.FailNextLoad(0x1000); },
         [](NANDHardwareAPI& a) { a.SD_MassStorageLoad(2); a.SD_MassStorageWaitDone(); }, false, ""},
        {"Flag2000", [](sim::StreamController& s, sim::PageEngineFpga&) { s.FailNextLoad(0x2000); },
         [](NANDHardwareAPI& a) { a.SD_MassStorageLoad(2); a.SD_MassStorageWaitDone(); }, false, ""},
        {"NeverDone", [](sim::StreamController& s, sim::PageEngineFpga&) { s.StickBusy(true); },
         [](NANDHardwareAPI& a) { a.SD_MassStorageWaitDone(); }, false, ""},
        {"LoadWhileBusy", [](sim::StreamController& s, sim::PageEngineFpga&) { s.StickBusy(true); },
         [](NANDHardwareAPI& a) { a.SD_MassStorageLoad(1); }, false, ""},
        {"FillAddressWhileBusy", [](sim::StreamController& s, sim::PageEngineFpga&) { s.StickBusy(true); },
         [](NANDHardwareAPI& a) { a.FD_MassStorageSetBRAMAddr(0x2000); }, true, "SM_BUSY\n"},
        {"FillAddressStuckBit", [](sim::StreamController&, sim::PageEngineFpga& f) { f.StickBits(B + 0x250 + 2, 0x01, true); },
         [](NANDHardwareAPI& a) { a.FD_MassStorageSetBRAMAddr(0x2000); }, true, "i=000\n"},
    };
    SimBench bench(FluxDriveBench());
    NANDHardwareAPI& api = EngineReady(bench);
    bench.Host().SetImage(std::vector<std::uint8_t>(0x4000, 0x11));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.fault(*bench.EngineFpga()->Stream(), *bench.EngineFpga());
        sim::HostException e = RaisedBy([&] { c.call(api); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.has_message, c.has_message);
        EXPECT_EQ(e.message, c.message);
        // StickBusy and StickBits last until undone and would spoil the next case.
        bench.EngineFpga()->Stream()->StickBusy(false);
        bench.EngineFpga()->ClearStuckBits();
    }
}

TEST(ImageStream, FillAddressIgnoresItsLowThreeBits)
{
    SimBench bench(FluxDriveBench());
    NANDHardwareAPI& api = EngineReady(bench);
    // Mask 0x05 in the low byte sets bits 0 and 2. 0x2000 is written as 0x4000 and reads back
    // 0x4005, which is accepted, while bit 8 in the table above was refused.
    bench.EngineFpga()->StickBits(B + 0x250 + 3, 0x05, true);
    api.FD_MassStorageSetBRAMAddr(0x2000);
    EXPECT_EQ(*api.m_MS_BRAM_ADDR_REG, 0x4005u);
}
