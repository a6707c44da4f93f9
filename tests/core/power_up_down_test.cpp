// Power-up, identification and power-down as the host drives them after the
// handshake: supplies and pins, the factory scan, the scheme's notification
// order, the sockets that fail on the way, and the re-scan at power-down.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FpgaMap.h"
#include "engine_bench.h"
#include "hw_port.h"

namespace {

using namespace engine1_test;

// Drives StdNand through power-up, identification and power-down on a simulated bench with four
// parts. A test sets host values, scheme answers and faults, calls Initialize, then PowerUp and
// perhaps PowerDown, and compares the host's fail reports, the power log, the event log and the
// calls recorded by the scheme. SchemeSetup() holds both the scheme's answers and its recorded
// calls, so tests clear the calls after Initialize to compare just the step they study. The power
// log keeps growing in the same way, and its new entries are cut out from a position noted
// beforehand.
std::vector<std::string> Since(const std::vector<std::string>& all, std::size_t from)
{
    return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
}

// 0x90 is the NAND read-identification command, so the count shows how often the engine asked this
// part for its ID.
int IdReads(SimBench& bench, int dut)
{
    int n = 0;
    for (const sim::NandOperation& op : bench.Part(dut).Operations()) n += op.command == 0x90 ? 1 : 0;
    return n;
}

TEST(PowerUp, FindsThePlantedBadBlocksAndTellsTheSchemeInOrder)
{
    EngineBench b;
    b.UseRecordingScheme();
    SchemeSetup().mark_answer = 1;
    SchemeSetup().mark_blocks[2] = {33};
    // DUTs 0 and 1 get the same block with opposite flags, and either form must be found. They
    // share one table entry, so the scheme hears of block 5 once, with mask 3.
    b.bench.PlantBadBlock(0, 5, 0x00, true, false);
    b.bench.PlantBadBlock(1, 5, 0x00, false, true);
    b.bench.PlantBadBlock(2, 900);
    b.bench.PlantBadBlock(3, 1, 0x7F, false, true);
    StdNand& n = b.Nand();
    n.Initialize();
    SchemeSetup().calls.clear();
    const std::size_t log_at = b.PowerLog().size();

    EXPECT_EQ(n.PowerUp(), 0);
    EXPECT_EQ(SchemeSetup().calls,
              (std::vector<std::string>{"BB_InitialHandleBBMark", "GetBlocksToMarkBad", "NewDevicesNotify",
                                        "ReportBadBlock(8,1)", "ReportBadBlock(3,5)", "ReportBadBlock(4,33)",
                                        "ReportBadBlock(4,900)", "ReportBackBadBlock", "PostBadBlockInfo",
                                        "BadBlocksReadNotify"}));
    // One byte per block with one bit per DUT: block 1 on DUT 3 gives 0x8, block 5 on DUTs 0 and 1
    // gives 0x3. Block 33 is missing because the scan-time table holds what was read from the
    // parts, before the scheme adds its own block.
    std::vector<std::uint8_t> expected(1024, 0);
    expected[1] = 0x8;
    expected[5] = 0x3;
    expected[900] = 0x4;
    ASSERT_NE(n.m_ScanTimeTable_p, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(n.m_ScanTimeTable_p, n.m_ScanTimeTable_p + 1024), expected);
    expected[33] = 0x4;  // the scheme's block joins the power-up table
    EXPECT_EQ(SchemeSetup().reported_table, expected);
    EXPECT_TRUE(n.IsBlockBad(2, 33));
    EXPECT_FALSE(n.IsBlockBad(1, 33));
    EXPECT_TRUE(b.Host().FailReports().empty());
    // The three pins are driven to 0 before any supply is switched on, and pin 12 goes to 1 once
    // all three supplies are set. The power state is reported last.
    EXPECT_EQ(Since(b.PowerLog(), log_at),
              (std::vector<std::string>{"PinSet(169,0,0,0)", "PinSet(12,0,0,0)", "PinSet(179,0,0,0)",
                                        "Supply1Set(330,0)", "Supply3Set(300,0)", "Supply2Set(800,1)",
                                        "PinSet(12,1,0,0)", "PinSet(179,0,0,0)", "PowerStateSet(1)"}));
    EXPECT_TRUE(b.Logged("StdNand::IDCheckLoop: count = 256"));
    EXPECT_EQ(n.m_fd_start_pos, ~std::uint64_t{0});
    EXPECT_EQ(n.m_PowerUpFlags, 0xFF);

    // Nothing changed: the re-scan (with the scheme's block added again) fails nobody.
    SchemeSetup().calls.clear();
    const std::size_t down_at = b.PowerLog().size();
    EXPECT_EQ(n.PowerDown(), 0);
    EXPECT_TRUE(b.Host().FailReports().empty());
    EXPECT_EQ(SchemeSetup().calls, (std::vector<std::string>{"BB_InitialHandleBBMark", "CleanUpGetBlocksToMarkBad"}));
    // Power-down runs the other way: pin 12 drops and the power state is cleared before the
    // supplies go to 0.
    EXPECT_EQ(Since(b.PowerLog(), down_at),
              (std::vector<std::string>{"PinSet(12,0,0,0)", "PowerStateSet(0)", "Supply1Set(0,0)", "Supply2Set(0,0)",
                                        "Supply3Set(0,1)"}));
    // Power-down gives up the scan-time table and clears the primary one, so even block 900, which
    // is bad on a part, reads 0 afterwards.
    EXPECT_EQ(n.m_ScanTimeTable_p, nullptr);
    EXPECT_EQ(n.m_PrimaryBadBlockInfo_p[900], 0);
}

// The zero count covers the scan as well: the setting turns off the identification loop and also
// the ID read ahead of each block.
TEST(PowerUp, ClosingTheSafetyIdCheckSkipsEveryIdRead)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    b.Host().SetValue("forcely close safety ID check", 1);
    b.Nand().Initialize();
    b.Nand().PowerUp();
    EXPECT_FALSE(b.Logged("StdNand::IDCheckLoop: count = 256"));
    for (int s = 0; s < 4; ++s) EXPECT_EQ(IdReads(b.bench, s), 0) << s;
}

TEST(PowerUp, TheSafetyIdCheckReadsTheIdBeforeEveryBlock)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    b.Nand().Initialize();
    b.Nand().PowerUp();
    // 256 reads come from the identification loop and 1024 from the scan, one for each block.
    for (int s = 0; s < 4; ++s) EXPECT_EQ(IdReads(b.bench, s), 256 + 1024) << s;
}

// A fault on one socket and the traces it must leave. The last value of an ID report is the byte
// that was expected.
struct SocketFailure {
    const char* name;
    std::function<void(SimBench&)> plant;
    std::vector<sim::FailReport> reports;
    const char* posted;  // or null
};

// Reports carry a DUT mask while the posted text names mirrored sockets, numbered 4 minus the DUT
// index: DUT 3 gives mask 0x8 but "socket(s): 1". In WrongDeviceCode the first byte 0xAD matches,
// so the report names 0xF1, the device code that 0xDA should have been; an empty socket already
// fails on 0xAD.
std::vector<SocketFailure> SocketFailures()
{
    return {
        {"WrongDeviceCode", [](SimBench& s) { s.Faults(2).AnswerId({0xAD, 0xDA}); },
         {{Op::DEV_OP_IDCHECK, 0x4, 0, 0xF1}}, "StdNand::IDCheckLoop(): failed on socket(s): 2, "},
        {"EmptySocket", [](SimBench& s) { s.SetEmpty(3); }, {{Op::DEV_OP_IDCHECK, 0x8, 0, 0xAD}},
         "StdNand::IDCheckLoop(): failed on socket(s): 1, "},
        {"StuckBusy",
         [](SimBench& s) { s.Faults(0).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Reset); },
         {{Op::DEV_OP_READ, 0x1, 0, 0}}, nullptr},
        {"IdLostDuringTheScan", [](SimBench& s) { s.Faults(1).MissId(100); }, {{Op::DEV_OP_IDCHECK, 0x2, 0, 0xAD}},
         "StdNand::BadBlockMemUpdate(): ID read failed at blk=100 on socket(s): 3, "},
    };
}

class PowerUpSocketFailure : public ::testing::TestWithParam<SocketFailure> {};

TEST_P(PowerUpSocketFailure, FailsThatSocketAndGoesOnWithTheOthers)
{
    const SocketFailure& c = GetParam();
    EngineBench b;
    b.UseRecordingScheme();
    c.plant(b.bench);
    b.Nand().Initialize();
    SchemeSetup().calls.clear();
    // Losing a socket is no error of the whole power-up, so the answer is still 0.
    EXPECT_EQ(b.Nand().PowerUp(), 0);
    EXPECT_EQ(b.Host().FailReports(), c.reports);
    if (c.posted) {
        EXPECT_TRUE(b.Logged(c.posted)) << c.posted;
    }
    std::uint8_t failed = 0;
    // Collects the DUTs that were reported; the active ones must be exactly the rest.
    // WrongDeviceCode reports 0x4, which leaves 0xB.
    for (const auto& r : c.reports) failed |= r.dut_mask;
    EXPECT_EQ(b.Host().ActiveDuts(), 0xF & ~failed);
    // This is the last notification of a normal power-up, so seeing it shows that the remaining
    // sockets went all the way through.
    EXPECT_EQ(SchemeSetup().calls.back(), "BadBlocksReadNotify");
}

INSTANTIATE_TEST_SUITE_P(Rows, PowerUpSocketFailure, ::testing::ValuesIn(SocketFailures()),
                         [](const ::testing::TestParamInfo<SocketFailure>& i) { return std::string(i.param.name); });

struct FatalCase {
    const char* name;
    std::function<void(EngineBench&)> plant;
    const char* message;
};

// The first two rows leave no socket to go on with; in the other two the parts work and the scheme
// answers with an error. The rows run after this function has returned, so the helper is captured
// by value.
std::vector<FatalCase> FatalCases()
{
    auto all = [](EngineBench& b, const std::function<void(sim::FaultInjector&)>& f) {
        for (int s = 0; s < 4; ++s) f(b.bench.Faults(s));
    };
    return {
        {"EverySocketFailsItsReset",
         [all](EngineBench& b) {
             all(b, [](sim::FaultInjector& f) { f.StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Reset); });
         },
         "Unknown error calling ResetDie"},
        {"TheScanLosesEverySocket", [all](EngineBench& b) { all(b, [](sim::FaultInjector& f) { f.MissId(10); }); },
         "Unknown error calling BadBlockMemUpdate"},
        {"TheSchemeRefusesABadBlock",
         [](EngineBench& b) {
             // Without a bad block the scheme would not be asked, and its refusal would never come
             // up.
             b.bench.PlantBadBlock(0, 3);
             SchemeSetup().report_answer = 1;
         },
         "Unknown error calling ReportBadBlock"},
        {"TheSchemeFindsTheBadBlocksUnacceptable", [](EngineBench&) { SchemeSetup().read_notify_answer = 1; },
         "unexpected number or position of bad blocks see eventlog"},
    };
}

class PowerUpFatal : public ::testing::TestWithParam<FatalCase> {};

TEST_P(PowerUpFatal, Raises553)
{
    EngineBench b;
    b.UseRecordingScheme();
    GetParam().plant(b);
    b.Nand().Initialize();
    // Code and file are the same in all rows, so the message is what shows which step gave up.
    sim::HostException e = RaisedBy([&] { b.Nand().PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, GetParam().message);
    EXPECT_EQ(e.file, "stdnand");
}

INSTANTIATE_TEST_SUITE_P(Rows, PowerUpFatal, ::testing::ValuesIn(FatalCases()),
                         [](const ::testing::TestParamInfo<FatalCase>& i) { return std::string(i.param.name); });

// No power-down comes between the two calls, so the block list from the first power-up is still
// held when the second one begins.
TEST(PowerUp, ASecondPowerUpWithBlocksStillToMarkRaisesMemoryLeak)
{
    EngineBench b;
    b.UseRecordingScheme();
    SchemeSetup().mark_answer = 0;
    SchemeSetup().mark_blocks[0] = {12};
    b.Host().SetValue("forcely close safety ID check", 1);
    b.Nand().Initialize();
    b.Nand().PowerUp();
    sim::HostException e = RaisedBy([&] { b.Nand().PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Memory Leak Detected");
}

// The answer is 1 while at least one socket is left. Sockets drop out step by step here: DUT 1,
// then DUT 2, then DUTs 0 and 3 together.
TEST(IDCheck, FailsTheSocketsThatAnswerOtherwiseAndAnswersWhetherAnyIsLeft)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    b.Host().SetValue("forcely close safety ID check", 1);
    b.Host().SetValue("extra ID: check extra IDs", 2);
    b.Host().SetValue("extra ID: 1th ID value", 0x00);
    b.Host().SetValue("extra ID: 2th ID value", 0x1D);
    b.Nand().Initialize();
    b.Nand().PowerUp();
    EXPECT_EQ(b.Nand().IDCheck(), 1);
    EXPECT_TRUE(b.Host().FailReports().empty());

    // The second extra byte is 0x1E where the settings ask for 0x1D, while the normal ID still
    // matches.
    b.bench.Part(1).SetExtraIdBytes({0x00, 0x1E});
    EXPECT_EQ(b.Nand().IDCheck(), 1);
    b.bench.Faults(2).AnswerId({0xAD, 0x01});
    EXPECT_EQ(b.Nand().IDCheck(), 1);
    for (int s : {0, 3}) b.bench.Faults(s).AnswerId({0x2C});
    EXPECT_EQ(b.Nand().IDCheck(), 0);
    // Each DUT shows up once although IDCheck ran again after it failed, so a failed socket is not
    // reported anew. DUTs 0 and 3 fail in the same way in the same call and share one report with
    // mask 0x9.
    EXPECT_EQ(b.Host().FailReports(), (std::vector<sim::FailReport>{{Op::DEV_OP_IDCHECK, 0x2, 0xED01, 0x1D},
                                                                    {Op::DEV_OP_IDCHECK, 0x4, 0, 0xF1},
                                                                    {Op::DEV_OP_IDCHECK, 0x9, 0, 0xAD}}));
}

// Passes every access on; after the first reset command it plants `fault`.
class ResetSpy : public hw::Bus {
public:
    // Puts itself in front of the current bus and the destructor puts the old one back, so a spy
    // has to end before the bus it wraps does.
    explicit ResetSpy(std::function<void()> fault) : m_next(hw::CurrentBus()), m_fault(std::move(fault)) { hw::SetBus(this); }
    ~ResetSpy() override { hw::SetBus(m_next); }
    std::uint32_t Read(hw::addr_t a, unsigned bytes) override { return m_next->Read(a, bytes); }
    void Write(hw::addr_t a, unsigned bytes, std::uint32_t value) override
    {
        // The access goes through first, so the part has received the reset before the fault
        // appears.
        m_next->Write(a, bytes, value);
        if (a == sim::FpgaMap::Resource(4)) m_adx = value;
        // 0xFF is the NAND reset command, but the same byte may be written to the port for other
        // reasons. Bit 0x10 of the last value written to Resource(4) sorts these out.
        if (a == sim::FpgaMap::kGangPort && (m_adx & 0x10) && value == 0xFF && m_fault) {
            m_fault();
            // Emptying the function makes the fault a one-time event, since the condition above
            // tests it.
            m_fault = nullptr;
        }
    }

private:
    hw::Bus* m_next;
    std::function<void()> m_fault;
    std::uint32_t m_adx = 0;
};

TEST(IDCheckLoop, AResetBetweenTheReadsLeavesTheIdCompareWhole)
{
    // A device that resets after every identification read: a wrong device
    // code that shows up after the first reset is still found.
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    b.Host().SetValue("forcely close safety ID check", 1);
    SmallEngine n(b.bench, 16, 0, [](DEVPARMS& d) { d.flags_2 |= 0x2; });
    n->Initialize();
    n->PowerUp();
    {
        // The spy starts after PowerUp so that resets during power-up cannot trigger it. The first
        // of the three reads still sees the right ID, and a later one has to find 0xDA.
        ResetSpy spy([&] { b.bench.Faults(1).AnswerId({0xAD, 0xDA}); });
        // True, because three other sockets are still good.
        EXPECT_TRUE(n->IDCheckLoop(3));
    }
    EXPECT_EQ(b.Host().FailReports(), (std::vector<sim::FailReport>{{Op::DEV_OP_IDCHECK, 0x2, 0, 0xF1}}));
    EXPECT_TRUE(b.Logged("StdNand::IDCheckLoop(): failed on socket(s): 3, "));
}

struct MarkChange {
    const char* name;
    std::uint32_t check_marks;
    std::vector<sim::FailReport> reports;
};

class PowerDownMarks : public ::testing::TestWithParam<MarkChange> {};

TEST_P(PowerDownMarks, FailsTheSocketWhoseMarkChangedUnlessTheCheckIsOff)
{
    const MarkChange& c = GetParam();
    EngineBench b;
    b.UseRecordingScheme();
    b.Host().SetValue("Check BB Marker In DataFile", c.check_marks);
    b.bench.PlantBadBlock(3, 2);
    b.Nand().Initialize();
    b.Nand().PowerUp();
    EXPECT_EQ(b.Nand().m_ScanTimeTable_p, nullptr);  // the scheme has nothing to mark
    // Changes the spare area of block 40 on DUT 1 after the power-up scan, so the re-scan sees
    // mask 0x2 where the first scan had 0x0.
    b.bench.WriteSpare(1, 40, 0, 0, {0x00});
    SchemeSetup().calls.clear();
    EXPECT_EQ(b.Nand().PowerDown(), 0);
    EXPECT_EQ(b.Host().FailReports(), c.reports);
    EXPECT_EQ(b.Logged("Inconsistent Bad Block Info: Block 40 was 0x0, now it's 0x2\n"), !c.reports.empty());
    const std::vector<std::string> rescan = {"BB_InitialHandleBBMark", "CleanUpGetBlocksToMarkBad"};
    const std::vector<std::string> no_rescan = {"CleanUpGetBlocksToMarkBad"};
    // Switching the check off drops the re-scan, but the scheme's clean-up call must come either
    // way.
    EXPECT_EQ(SchemeSetup().calls, c.check_marks ? rescan : no_rescan);
    EXPECT_EQ(b.PowerLog().back(), "Supply3Set(0,1)");
    EXPECT_EQ(b.Nand().m_PrimaryBadBlockInfo_p[2], 0);
}

INSTANTIATE_TEST_SUITE_P(Rows, PowerDownMarks,
                         ::testing::Values(MarkChange{"Checked", 1, {{Op::DEV_OP_READ, 0x2, 0, 0}}},
                                           MarkChange{"NotChecked", 0, {}}),
                         [](const ::testing::TestParamInfo<MarkChange>& i) { return std::string(i.param.name); });

// Without the flag the order is supply 1, 3, 2; with it supply 3 moves to the front and the values
// stay the same.
TEST(PowerUp, WithTheDeviceFlagSupplyThreeGoesOnFirst)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    SmallEngine n(b.bench, 16, 0x80000000u);
    n->Initialize();
    const std::size_t at = b.PowerLog().size();
    n->PowerUp();
    std::vector<std::string> supplies;
    for (const std::string& e : Since(b.PowerLog(), at))
        if (e.rfind("Supply", 0) == 0) supplies.push_back(e);
    EXPECT_EQ(supplies, (std::vector<std::string>{"Supply3Set(300,0)", "Supply1Set(330,0)", "Supply2Set(800,1)"}));
}

TEST(PowerUp, PowerAndIdentificationBeforeInitializeRaiseInsteadOfCrashing)
{
    EngineBench b;
    // Initialize is left out on purpose, and each entry point has to notice that by itself.
    for (const auto& call : std::vector<std::function<void()>>{[&] { b.Nand().PowerUp(); },
                                                                [&] { b.Nand().IDCheck(); },
                                                                [&] { b.Nand().PowerDown(); }}) {
        sim::HostException e = RaisedBy(call);
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Initialization failed");
    }
}

}  // namespace
