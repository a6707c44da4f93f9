// StdNand's object and primitives against the simulated programmer:
// creation, address cycles, busy waits, resets, socket enabling, die
// switching and failure reports.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "ose.h"
#include "sim_fixture.h"

namespace {

constexpr auto DEV_OP_PROGRAM = AlgorithmTypes::DEV_OP_PROGRAM;
constexpr auto DEV_OP_READ = AlgorithmTypes::DEV_OP_READ;
using sim::FaultInjector;

// ---------------------------------------------------------------- creation

TEST(StdNandObject, ConstructionTakesTheDeviceRecords)
{
    SimBench bench;
    StdNand& n = *bench.Nand();
    EXPECT_EQ(n.AlgoTypeGet(), 5u);
    EXPECT_EQ(n.m_DataCompMask, 0xFF00);
    EXPECT_EQ(n.m_BBMarkCompMask, 0xFF00);
    EXPECT_EQ(n.m_BadBlkmarkOffset, 0u);  // mark position from the record
    EXPECT_TRUE(n.m_ResetBeforeProg);
    EXPECT_FALSE(n.m_ResetBeforeRead);
    EXPECT_TRUE(n.m_legacy_adapter);
    EXPECT_EQ(n.m_FullPageWords, 2112u);
    EXPECT_EQ(n.m_FullPageBytes, 2112u);
    EXPECT_EQ(n.m_AleStyle, 2u);
    EXPECT_EQ(n.m_ReadyBit, 0x40);
    EXPECT_EQ(n.m_ChipECC, 0xF0);
    EXPECT_EQ(n.m_VerifyLevelDiv, 1);
    EXPECT_EQ(n.m_DieIdWord2, 0x00F1);
    EXPECT_EQ(n.m_pinSE, PIN_SE);
    // The constructor leaves both pointers null. Tests that drive the bus call AttachHardware
    // first, which is what sets m_nandapi_p.
    EXPECT_EQ(n.m_bb_mgr_p, nullptr);
    EXPECT_EQ(n.m_nandapi_p, nullptr);
    // The start value has all 64 bits set, so it cannot be mistaken for position 0.
    EXPECT_EQ(n.m_fd_start_pos, ~std::uint64_t{0});
}

struct MarkConfigCase {
    std::uint8_t width;
    std::uint32_t config;
    bool use_8bit;
    std::uint16_t mask;
    std::uint32_t offset;
};

// A config of 0x8003 gives offset 3 on both widths. With config 0 the offset follows the bus: 5 on
// 8 bits, 2 on 16 bits with 8-bit marking and 0 on 16 bits without. The mask depends on the width
// alone.
TEST(StdNandObject, MarkPositionAndCompareMaskFollowTheBusWidth)
{
    sim::Programmer p;
    const MarkConfigCase cases[] = {
        {8, 0x8003, false, 0xFF00, 3}, {16, 0x8003, false, 0, 3}, {8, 0, false, 0xFF00, 5},
        {16, 0, true, 0, 2},           {16, 0, false, 0, 0},
    };
    for (const MarkConfigCase& c : cases) {
        // Each case changes its own copy, so the shared DevParms stays as the other tests expect
        // it.
        DEVPARMS parms = DevParms;
        parms.data_width = c.width;
        parms.bb_mark_config = c.config;
        StdNand* n = StdNand::CreateObj(&parms, &DevPins, &DevSectors, &NandParams, 0, 0, 0, 0, 0, c.use_8bit);
        ASSERT_NE(n, nullptr);
        EXPECT_EQ(n->m_DataCompMask, c.mask) << int(c.width) << "/" << c.config;
        EXPECT_EQ(n->m_BadBlkmarkOffset, c.offset) << int(c.width) << "/" << c.config;
        // The page stays 2112 words wide, so a 16-bit bus gives 2112 * 2 = 4224 bytes.
        EXPECT_EQ(n->m_FullPageBytes, 2112u * (c.width / 8));
        KSAlgorithm::AlgorithmDestruct(n);
    }
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
}

TEST(StdNandObject, WrongSelectPinOnAdapter617CreatesNothingAndLeaksNothing)
{
    StdNandParamsPins params = NandParams;
    params.pin_se = PIN_RE;
    {
        sim::Programmer p;  // no host registered yet: the error is printed
        ose::ConsoleClear();
        EXPECT_EQ(StdNand::CreateObj(&DevParms, &DevPins, &DevSectors, &params, 0, 0, 0, 0, 0, false), nullptr);
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
        const std::string console = ose::ConsoleText();
        EXPECT_NE(console.find(": m_pinSE must be A9 on adapter W617\n"), std::string::npos) << console;
        EXPECT_NE(console.find("Error at stdnand line "), std::string::npos) << console;
        // The destructor line shows that the rejected object is taken down inside CreateObj, which
        // agrees with the pool count of 0 above.
        EXPECT_NE(console.find("StdNand dtor\n"), std::string::npos);
    }
    {
        sim::Programmer p;  // with a host the error is raised
        LM_Phapi::LMRegisterAPI(&p.Host());
        try {
            StdNand::CreateObj(&DevParms, &DevPins, &DevSectors, &params, 0, 0, 0, 0, 0, false);
            // Without this line the test would also pass if CreateObj returned normally and raised
            // nothing.
            ADD_FAILURE() << "no error raised";
        } catch (const sim::HostException& e) {
            EXPECT_EQ(e.code, 552u);
            EXPECT_EQ(e.message, "m_pinSE must be A9 on adapter W617");
        }
        // The pool block must come back on the exception path too, where the caller never receives
        // a pointer to destroy.
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
    }
}

TEST(StdNandObject, OtherCreationFormsKeepTheirRecords)
{
    sim::Programmer p;
    NandDieInfo dies[1] = {{0xF1, PIN_CE, 0, 1023, {0, 0, 0, 0}}};
    // The values 1 to 5 are all different, so two swapped arguments would show: m_die_img_start
    // takes the second of them and m_die_img_end the last.
    StdNand* four = StdNand::CreateObj(&DevParms, &DevPins, &DevSectors, &NandParams, nullptr, dies, 1, 2, 3, 4, 5,
                                       false);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(four->m_DieInfo_p, dies);
    EXPECT_EQ(four->m_die_img_start, 2u);
    EXPECT_EQ(four->m_die_img_end, 5u);
    // A start of 1 << 40 does not fit in 32 bits, so the check below fails if the value is
    // narrowed on its way into the object.
    StdNand* five = StdNand::CreateObj(&DevParms, &DevPins, nullptr, &NandParams, nullptr, nullptr, nullptr,
                                       std::uint64_t{1} << 40, 0, 0, 0, 0, AlgorithmTypes::ALGO_TYPE_8, false);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(five->AlgoTypeGet(), 8u);
    EXPECT_EQ(five->m_die_avail_start, std::uint64_t{1} << 40);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 2);
    KSAlgorithm::AlgorithmDestruct(five);
    KSAlgorithm::AlgorithmDestruct(four);  // a given die table is not freed
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
}

TEST(StdNandObject, SmallQueries)
{
    SimBench bench;
    StdNand& n = *bench.Nand();
    // out starts as a non-null pointer, which makes it visible that the query sets it to null.
    void* out = &n;
    EXPECT_TRUE(n.IsSupported(AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_FALSE(n.IsSupported(static_cast<AlgorithmTypes::ALG_SUPPORT_QUERY_E>(1), nullptr));
    // The same query raises an error before the hardware is attached and answers false afterwards,
    // so the two calls must stay on either side of AttachHardware.
    EXPECT_THROW(n.IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_DRIVE, nullptr), sim::HostException);
    EXPECT_EQ(bench.Host().LastException()->code, 552u);
    EXPECT_FALSE(bench.Host().LastException()->has_message);
    bench.AttachHardware();
    EXPECT_FALSE(n.IsSupported(AlgorithmTypes::ALG_SUPPORT_FLUX_DRIVE, nullptr));  // standard FPGA

    // The block goes above bit 12 and the page below it: 1023 << 12 | 63 is 0x3FF03F.
    EXPECT_EQ(StdNand::DeviceAddrCompute(1023, 63), (1023u << 12) | 63u);
    // A word with a single bit set comes back as that socket; 5 has two bits set and gives 0.
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(4), 4);
    EXPECT_EQ(StdNand::GetSocketEnumFromWord(5), 0);
    // The count is rounded up: 513 bytes need a second page, while 512 fit exactly in one.
    EXPECT_EQ(StdNand::GetNum512bPages(513), 2);
    EXPECT_EQ(StdNand::GetNum512bPages(512), 1);

    // The answer is 0 until m_HardwareECC is set, whatever the argument; the same argument then
    // gives 0xF.
    EXPECT_EQ(n.QueryExpOnChipECCState(3), 0);
    n.m_HardwareECC = true;
    EXPECT_EQ(n.QueryExpOnChipECCState(3), 0xF);
    n.SetChipECC(0x12);
    EXPECT_EQ(n.m_ChipECC, 0x12);

    NAND_API_PARMS parms;
    n.InitAPIParams(&parms);
    EXPECT_EQ(parms.page_size, 2112u);
    EXPECT_EQ(parms.addr_bytes, 4u);
    EXPECT_EQ(parms.data_width, 8u);
    EXPECT_EQ(parms.two_byte_read, 1);
    // The index is m_AleStyle and the value is column plus row bytes. This device has style 2,
    // hence the 4 expected above.
    const std::uint32_t bytes_by_style[8] = {3, 4, 4, 5, 4, 5, 5, 5};
    for (std::uint32_t style = 0; style < 8; ++style) {
        n.m_AleStyle = style;
        n.InitAPIParams(&parms);
        EXPECT_EQ(parms.addr_bytes, bytes_by_style[style]);
    }
    // 8 is the first style beyond the table. InitAPIParams raises an error for it, whereas
    // BlkAddSet returns 0 and sends no address.
    n.m_AleStyle = 8;
    try {
        n.InitAPIParams(&parms);
        ADD_FAILURE() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "m_AleStyle invalid");
        EXPECT_EQ(e.file, "stdnand");
    }
}

// ---------------------------------------------------------------- address cycles

struct AddressCase {
    // In the traces C is a command, A an address byte, R a byte read, and E1 or E0 chip enable
    // high or low. After C70 the status is read until the ready bit 0x40 is set: R80 is still
    // busy, RE0 is ready.
    const char* name;
    std::uint8_t command;
    bool wait;
    bool row_only;
    std::uint8_t finish;       // command that completes the sequence, 0 = none
    const char* dut0;          // DUT 0's cycles (block 5, page 3: row 0x0143)
    const char* dut3;          // DUT 3's address bytes (block 8, page 3: row 0x0203)
};

class BlkAddSetTrace : public ::testing::TestWithParam<AddressCase> {};

TEST_P(BlkAddSetTrace, SendsThisDevicesAddressCycles)
{
    const AddressCase& c = GetParam();
    SimBench bench;
    bench.AttachHardware();
    StdNand& n = *bench.Nand();
    // Tracing starts only after the hardware is attached, so cycles sent during the set-up are not
    // part of the expected text.
    bench.Fpga().SetTracing(true);
    // Each DUT gets a block of its own, as after bad-block translation. DUT 0 has row 5 * 64 + 3 =
    // 0x143 and DUT 3 has row 8 * 64 + 3 = 0x203, both sent low byte first.
    const std::uint32_t blocks[4] = {5, 6, 7, 8};
    EXPECT_EQ(n.BlkAddSet(c.command, c.wait, 5, blocks, 3, 100, c.row_only), 0);
    EXPECT_EQ(bench.Part(0).TraceText(), c.dut0);
    std::string dut3 = bench.Part(3).TraceText();
    EXPECT_NE(dut3.find(c.dut3), std::string::npos) << dut3;
    // A case with finish 0 ends at the trace. The others complete the sequence, and each part must
    // then have recorded the opening command with its own block.
    if (c.finish) {
        n.CommandCycle(c.finish);
        EXPECT_EQ(n.BusyWait(100, DEV_OP_PROGRAM, 0, true), 0);
        for (int s = 0; s < 4; ++s) {
            const sim::NandOperation& last = bench.Part(s).Operations().back();
            EXPECT_EQ(last.command, c.command);
            EXPECT_EQ(last.block, blocks[s]);
        }
    }
}

// Program resets first because m_ResetBeforeProg is set, and Read does not because
// m_ResetBeforeRead is clear. ReadWithWait sends C00 again after its status poll, since a NAND
// part keeps putting out status until that command. The erase has no column bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, BlkAddSetTrace,
    ::testing::Values(
        // Program: status poll, reset (this device resets before 0x80), two column and two row bytes.
        AddressCase{"Program", 0x80, false, false, 0x10,
                    "C70 RE0 E1 E0 CFF C70 R80 R80 RE0 C80 A00 A00 A43 A01", "C80 A00 A00 A03 A02"},
        AddressCase{"Read", 0x00, false, false, 0x30, "C70 RE0 C00 A00 A00 A43 A01", "C00 A00 A00 A03 A02"},
        AddressCase{"ReadWithWait", 0x00, true, false, 0,
                    "C70 RE0 C00 A00 A00 A43 A01 C70 RE0 C00", "C00 A00 A00 A03 A02 C70"},
        AddressCase{"EraseRowOnly", 0x60, false, true, 0xD0, "C70 RE0 C60 A43 A01", "C60 A03 A02"}),
    [](const ::testing::TestParamInfo<AddressCase>& i) { return std::string(i.param.name); });

TEST(BlkAddSet, StyleAboveSevenSendsNeitherCommandNorAddress)
{
    SimBench bench;
    bench.AttachHardware();
    StdNand& n = *bench.Nand();
    n.m_AleStyle = 8;
    bench.Fpga().SetTracing(true);
    const std::uint32_t blocks[4] = {1, 1, 1, 1};
    EXPECT_EQ(n.BlkAddSet(0x00, false, 1, blocks, 0, 100, false), 0);
    // Only the status poll that precedes the address goes out, and BlkAddSet still returns 0.
    EXPECT_EQ(bench.Part(2).TraceText(), "C70 RE0");
}

TEST(BlkAddSet, OtherStylesSendTheirColumnAndRowBytes)
{
    // Block 5, page 3: row 0x0143.  Styles 0 and 1 have one column byte and
    // up to three row bytes; style 3 two column bytes and three row bytes.
    const struct {
        // The number of A cycles agrees with the byte counts that InitAPIParams gives: 3 for style
        // 0, 4 for style 1 and 5 for style 3.
        std::uint32_t style;
        const char* cycles;
    } cases[] = {{0, "C00 A00 A43 A01"}, {1, "C00 A00 A43 A01 A00"}, {3, "C00 A00 A00 A43 A01 A00"}};
    for (const auto& c : cases) {
        SimBench bench;
        bench.AllowProtocolErrors();  // the part itself takes two column and two row bytes
        bench.AttachHardware();
        StdNand& n = *bench.Nand();
        n.m_AleStyle = c.style;
        bench.Fpga().SetTracing(true);
        const std::uint32_t blocks[4] = {5, 5, 5, 5};
        EXPECT_EQ(n.BlkAddSet(0x00, false, 5, blocks, 3, 100, false), 0);
        EXPECT_EQ(bench.Part(1).TraceText(), std::string("C70 RE0 ") + c.cycles) << c.style;
    }
}

TEST(BlkAddSet, TheLogicalFormAddressesTheTranslatedBlock)
{
    SimBench bench;
    bench.Host().SetValue("Bad block handling type", 0);
    bench.Host().SetValue("forcely close safety ID check", 1);
    StdNandParamsPins params = NandParams;
    params.image_blocks = 8;  // the scheme maps blocks 0..7 only
    // The image_blocks limit has to be in the record at creation, so this test makes its own
    // engine instead of using the one in the bench.
    StdNand* made = StdNand::CreateObj(&DevParms, &DevPins, &DevSectors, &params, 0, 0, 0, 0, 0, false);
    ASSERT_NE(made, nullptr);
    // CreateObj does not connect the new engine to the host, so the test does it before Initialize
    // and PowerUp.
    made->ProgApiPtrSet(&bench.Host());
    StdNand& n = *made;
    n.Initialize();
    n.PowerUp();
    n.ChipEnable(true);
    bench.Fpga().SetTracing(true);
    // Beyond the scheme's blocks too: the block itself on every socket.
    for (std::uint32_t block : {7u, 1000u}) {
        // The old cycles are cleared on each pass, because the check is a substring search and
        // would also find an address left by the previous block.
        for (int s = 0; s < 4; ++s) bench.Part(s).ClearTrace();
        EXPECT_EQ(n.BlkAddSet(0x00, true, block, 2, 100, false), 0);
        // Block 7 gives row 450 = 0x01C2, sent as AC2 A01. Block 1000 gives 64002 = 0xFA02, sent
        // as A02 AFA.
        const std::uint32_t row = block * 64 + 2;
        char expected[64];
        std::snprintf(expected, sizeof expected, "C00 A00 A00 A%02X A%02X", row & 0xFF, row >> 8);
        for (int s = 0; s < 4; ++s)
            EXPECT_NE(bench.Part(s).TraceText().find(expected), std::string::npos) << bench.Part(s).TraceText();
    }
    // The engine holds a pointer to the bench's host, so it is destroyed while the bench still
    // exists.
    KSAlgorithm::AlgorithmDestruct(made);
}

// ---------------------------------------------------------------- busy waits and resets

TEST(BusyWait, StuckSocketIsReportedAndTheOthersGoOn)
{
    SimBench bench;
    bench.AttachHardware();
    StdNand& n = *bench.Nand();
    bench.Faults(1).StickBusy(FaultInjector::kForever, sim::BusyOp::Reset);
    n.CommandCycle(0xFF);
    // DUT 1 is still busy after 50 polls and is failed, but the answer is 0 because three sockets
    // remain.
    EXPECT_EQ(n.BusyWait(50, DEV_OP_READ, 0x1234, true), 0);
    ASSERT_EQ(bench.Host().FailReports().size(), 1u);
    EXPECT_EQ(bench.Host().FailReports()[0], (sim::FailReport{DEV_OP_READ, 0x2, 0x1234, 0}));
    // 0xF without bit 1 is 0xD: reporting the failure also takes DUT 1 out of the active sockets.
    EXPECT_EQ(bench.Host().ActiveDuts(), 0xD);
    AlgorithmTypes::DEV_OP_E op;
    std::uint64_t address;
    // The failure is stored for each socket in LM_Phapi too, with the operation and address that
    // BusyWait was given.
    LM_Phapi::SocketFailStatusGet(1, op, address);
    EXPECT_EQ(op, DEV_OP_READ);
    EXPECT_EQ(address, 0x1234u);
    // The stuck part takes no further cycles; the others reset normally.
    const std::size_t ops1 = bench.Part(1).Operations().size();
    n.ChipEnable(true);
    // ResetDevice answers false for success, and one socket that is already out of the job does
    // not make it fail.
    EXPECT_FALSE(n.ResetDevice());
    EXPECT_EQ(bench.Part(1).Operations().size(), ops1);
    EXPECT_EQ(bench.Part(0).Operations().back().command, 0xFF);
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);
}

TEST(BusyWait, CountsReportsAndAnswers)
{
    struct Case {
        const char* name;
        std::uint8_t stuck;     // DUTs stuck busy
        std::uint32_t polls;    // for how many polls
        int count;
        bool report;
        int answer;
        std::size_t reports;
        const char* trace;      // DUT 0's cycles, null = not checked
    };
    // The answer is 1 only when no socket is left. A count of 0 sends the status command but reads
    // nothing and fails nobody. A part busy for 20 polls passes with a count of 30 and is reported
    // with a count of 10.
    const Case cases[] = {
        {"CountZeroReadsNothing", 0x1, FaultInjector::kForever, 0, true, 0, 0, "CFF C70"},
        {"UnreportedBusyCarriesOn", 0x1, FaultInjector::kForever, 5, false, 0, 0, nullptr},
        {"BusyForAFewPollsPasses", 0xF, 20, 30, true, 0, 0, nullptr},
        {"BusyLongerThanTheCount", 0x1, 20, 10, true, 0, 1, nullptr},
        {"NoSocketLeft", 0xF, FaultInjector::kForever, 5, true, 1, 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new bench, so stuck parts and reports do not carry over.
        SimBench bench;
        bench.AttachHardware();
        StdNand& n = *bench.Nand();
        for (int s = 0; s < 4; ++s)
            if (c.stuck & (1u << s)) bench.Faults(s).StickBusy(c.polls);
        bench.Fpga().SetTracing(true);
        n.CommandCycle(0xFF);
        EXPECT_EQ(n.BusyWait(c.count, DEV_OP_READ, 7, c.report), c.answer);
        EXPECT_EQ(bench.Host().FailReports().size(), c.reports);
        if (c.trace) {
            EXPECT_EQ(bench.Part(0).TraceText(), c.trace);
        }
    }
}

TEST(Reset, ResetDieSendsTheResetAndADroppedReadSetUp)
{
    SimBench bench;
    bench.AttachHardware();
    StdNand& n = *bench.Nand();
    bench.Fpga().SetTracing(true);
    EXPECT_FALSE(n.ResetDevice());
    // After the reset and its status poll comes a read set-up at address 0. No 0x30 follows, so no
    // page read is started before chip enable goes high.
    const char* expected = "E1 E0 CFF C70 R80 R80 RE0 C70 RE0 C00 A00 A00 A00 A00 C70 RE0 C00 E1";
    for (int s = 0; s < 4; ++s) EXPECT_EQ(bench.Part(s).TraceText(), expected) << "DUT " << s;
    // The low four bits hold one chip enable per socket; 1 means the part is deselected.
    EXPECT_EQ(*bench.Nand()->m_nandapi_p->m_ADX_REG & 0xFu, 0xFu);  // chip enable left high
}

TEST(Reset, FailsWhenNoSocketComesOutOfReset)
{
    SimBench bench;
    bench.AttachHardware();
    for (int s = 0; s < 4; ++s) bench.Faults(s).StickBusy(FaultInjector::kForever, sim::BusyOp::Reset);
    // True means failure: with every part stuck, no socket is left to go on with.
    EXPECT_TRUE(bench.Nand()->ResetDevice());
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);
    EXPECT_EQ(bench.Host().FailReports()[0].dut_mask, 0xF);
}

// ---------------------------------------------------------------- sockets

TEST(SetDutsState, ReEnablesOnlyWhatItDisabled)
{
    SimBench bench;
    NANDHardwareAPI& api = bench.AttachHardware();
    StdNand& n = *bench.Nand();
    sim::SimHost& host = bench.Host();
    // The answer is the mask of sockets still active, 0xF without 0x8.
    EXPECT_EQ(n.MisCompare(DEV_OP_PROGRAM, 0x8, 0x5003, 0x55), 0x7);  // the host fails DUT 3
    // The argument is the set of DUTs to keep. Of the active 0x7 only bit 0 is wanted, so 0x6 is
    // switched off and remembered in m_DisabledDuts.
    EXPECT_TRUE(n.SetDutsState(0x1));
    EXPECT_EQ(n.m_DisabledDuts, 0x6u);
    EXPECT_EQ(host.ActiveDuts(), 0x1);
    EXPECT_EQ(*api.m_ADX_REG & 0xFu, 0xEu);  // chip enable re-driven: only DUT 0 low
    EXPECT_EQ(n.MisCompare(DEV_OP_PROGRAM, 0, 0, 0), 1);  // nothing reported while DUTs are off
    // Asking for 0xFF brings back only the remembered 0x6. DUT 3 was failed by the host and not
    // switched off here, so it does not return.
    EXPECT_TRUE(n.SetDutsState(0xFF));
    EXPECT_EQ(n.m_DisabledDuts, 0u);
    EXPECT_EQ(host.ActiveDuts(), 0x7);  // the failed DUT stays out
    EXPECT_EQ(*api.m_ADX_REG & 0x7u, 0x0u);
    // With no socket left active the answer is false, yet the DUTs are remembered and the next
    // call can bring them back.
    EXPECT_FALSE(n.SetDutsState(0));
    EXPECT_EQ(host.ActiveDuts(), 0x0);
    EXPECT_EQ(n.m_DisabledDuts, 0x7u);
    EXPECT_TRUE(n.SetDutsState(0xF));
    EXPECT_EQ(host.ActiveDuts(), 0x7);
    EXPECT_EQ(host.FailReports().size(), 1u);
}

TEST(SetDutsState, DisableAllButOneAndBack)
{
    SimBenchOptions o;
    // Mask 0xD leaves DUT 1 out of the job from the start.
    o.sockets_in_job = 0xD;
    SimBench bench(o);
    bench.AttachHardware();
    StdNand& n = *bench.Nand();
    bool flags[4];
    n.DisableAllDutsExcept(2, flags);
    EXPECT_EQ(bench.Host().ActiveDuts(), 0x4);
    // A flag is set only for a DUT that this call switched off. DUT 1 was never active and DUT 2
    // is the one kept, so both stay false.
    EXPECT_TRUE(flags[0] && !flags[1] && !flags[2] && flags[3]);
    // The flags decide who comes back, which is why DUT 1 is not switched on by mistake.
    n.EnableDutsExcept(2, flags);
    EXPECT_EQ(bench.Host().ActiveDuts(), 0xD);
    EXPECT_EQ(n.m_DisabledDuts, 0u);
}

TEST(MisCompare, AnswersAndReports)
{
    SimBench bench;
    bench.AttachHardware();
    StdNand& n = *bench.Nand();
    EXPECT_EQ(n.MisCompare(DEV_OP_PROGRAM, 0, 1, 2), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    // The answer is nonzero because sockets remain after DUT 0 is failed.
    EXPECT_NE(n.MisCompare(DEV_OP_PROGRAM, 0x1, (4u << 12) | 2, 0xAB), 0);
    EXPECT_EQ(bench.Host().FailReports().back(), (sim::FailReport{DEV_OP_PROGRAM, 0x1, (4u << 12) | 2, 0xAB}));
    n.m_DisabledDuts = 0x2;  // while DUTs are switched off the answer is 1
    EXPECT_EQ(n.MisCompare(DEV_OP_READ, 0xE, 0, 0), 1);
    n.m_DisabledDuts = 0;
    // 0 is also the answer for an empty mask, so the return value alone does not tell nothing
    // failed from nobody left.
    EXPECT_EQ(n.MisCompare(DEV_OP_READ, 0xF, 0, 0), 0);  // no socket left
    // The three reports come from masks 0x1, 0xE and 0xF; the empty mask gave none, and the one
    // made while a DUT was switched off counts.
    EXPECT_EQ(bench.Host().FailReports().size(), 3u);
}

// ---------------------------------------------------------------- dies

TEST(Dies, OneDieDeviceNeedsNoSwitching)
{
    SimBench bench;
    bench.AttachHardware();
    StdNand& n = *bench.Nand();
    // On a one-die device the table is not consulted: die 0 is found although every DUT names die
    // 1, and a null table is accepted.
    const std::uint32_t none[4] = {1, 1, 1, 1};
    EXPECT_TRUE(n.CheckDieExist(0, none));
    EXPECT_TRUE(n.CheckDieExist(3, nullptr));
    bench.Fpga().SetTracing(true);
    EXPECT_TRUE(n.SwitchToDie(1, nullptr));
    // An empty trace shows that the switch sends nothing to the part.
    EXPECT_EQ(bench.Part(0).TraceText(), "");
}

TEST(Dies, SwitchingKeepsTheDiesIdInTheEngine)
{
    SimBench bench;
    bench.AttachHardware();
    DEVPARMS parms = DevParms;
    parms.flags_3 = 0x100;  // two dies
    // Each die has its own ID word and block range, 0 to 511 and 512 to 1023; the differing IDs
    // make a switch visible in m_DieIdWord2.
    NandDieInfo dies[2] = {{0x00F1, PIN_CE, 0, 511, {0, 0, 0, 0}}, {0x00DA, PIN_CE, 512, 1023, {0, 0, 0, 0}}};
    StdNand* n = StdNand::CreateObj(&parms, &DevPins, &DevSectors, &NandParams, nullptr, dies, 0, 0, 0, 0, 0, false);
    ASSERT_NE(n, nullptr);
    n->ProgApiPtrSet(&bench.Host());
    // The qualified name runs the base class version alone, so the hardware API is created and
    // initialised by hand below.
    n->KSAlgorithm::Initialize();
    n->m_nandapi_p = NANDHardwareAPI::CreateObj();
    n->m_nandapi_p->Initialize(&bench.Host(), true);

    EXPECT_TRUE(n->SwitchToDie(1, nullptr));
    EXPECT_EQ(n->m_DieIdWord2, 0x00DA);
    // The switch changes only the engine's copy of the ID; the device record keeps the ID of the
    // first die.
    EXPECT_EQ(parms.id_word_2, 0x00F1);
    // The table gives the die that each DUT needs. DUTs 1 and 2 need die 1, so switching to it
    // with this table leaves mask 0x6 active.
    const std::uint32_t per_dut[4] = {0, 1, 1, 0};
    EXPECT_TRUE(n->CheckDieExist(1, per_dut));
    EXPECT_FALSE(n->CheckDieExist(2, per_dut));
    EXPECT_TRUE(n->SwitchToDie(1, per_dut));
    EXPECT_EQ(bench.Host().ActiveDuts(), 0x6);
    // A null table means every DUT, so the sockets left out by the previous switch come back.
    EXPECT_TRUE(n->SwitchToDie(0, nullptr));
    EXPECT_EQ(n->m_DieIdWord2, 0x00F1);
    EXPECT_EQ(bench.Host().ActiveDuts(), 0xF);
    // No DUT names die 2, so the switch answers false and leaves every socket off.
    EXPECT_FALSE(n->SwitchToDie(2, per_dut));
    EXPECT_EQ(bench.Host().ActiveDuts(), 0x0);
    KSAlgorithm::AlgorithmDestruct(n);
}

}  // namespace
