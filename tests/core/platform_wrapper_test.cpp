// The platform wrapper: pool, board recognition, failure records, log splitting.
#include <gtest/gtest.h>

#include <string>

#include "LM_Phapi.h"
#include "Programmer.h"

namespace {

// Runs LM_Phapi against a simulated programmer and reads the outcome from return values, the
// host's records and the console text. Each test gets its own sim::Programmer and a cleared
// console. Registering hands the host to the wrapper, recognises the board from the chip selects
// and runs the stored callbacks, so chip selects and callbacks have to be in place before Register
// is called. With a host registered, failures arrive as sim::HostException; a test that leaves
// Register out finds them as console text.
class Wrapper : public ::testing::Test {
protected:
    void SetUp() override { ose::ConsoleClear(); }
    void Register() { LM_Phapi::LMRegisterAPI(&p.Host()); }
    sim::Programmer p;
};

TEST_F(Wrapper, PoolIsAStackThatReturnsToEmpty)
{
    Register();
    std::uint8_t* a = LM_Phapi::AlignedBufGet(10);
    std::uint8_t* b = LM_Phapi::AlignedBufGet(0);
    std::uint8_t* c = LM_Phapi::AlignedBufGet(1);
    EXPECT_EQ(a, LM_Phapi::PoolStart());
    // The size is rounded up to whole alignment units: with a unit of 8, 10 bytes would take (10 +
    // 7) / 8 * 8 = 16.
    EXPECT_EQ(static_cast<std::size_t>(b - a), (10 + kPoolAlign - 1) / kPoolAlign * kPoolAlign);
    // Zero bytes still take one alignment unit.
    EXPECT_EQ(static_cast<std::size_t>(c - b), kPoolAlign);
    for (std::uint8_t* q : {a, b, c}) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(q) % kPoolAlign, 0u);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 3);
    // Blocks go back newest first, the reverse of their allocation. Once the count is 0, the next
    // request begins at the start of the pool again.
    LM_Phapi::AlignedBufFree(c);
    LM_Phapi::AlignedBufFree(b);
    LM_Phapi::AlignedBufFree(a);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
    EXPECT_EQ(LM_Phapi::AlignedBufGet(4), LM_Phapi::PoolStart());
}

TEST_F(Wrapper, ABlockEndingExactlyAtThePoolsEndFitsOneByteMoreRaises31)
{
    Register();
    LM_Phapi::AlignedBufGet(static_cast<unsigned>(kPoolAlign));
    EXPECT_NE(LM_Phapi::AlignedBufGet(static_cast<unsigned>(kPoolBytes - kPoolAlign)), nullptr);
    // The pool is full at this point, and the last request of this test can fit only if this call
    // released the newest block, so freeing null still pops the stack.
    LM_Phapi::AlignedBufFree(nullptr);
    try {
        LM_Phapi::AlignedBufGet(static_cast<unsigned>(kPoolBytes - kPoolAlign + 1));
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 31u);
        EXPECT_EQ(e.file, "LM_Phapi");
        EXPECT_EQ(e.message, "unable to alloc " + std::to_string(kPoolBytes - kPoolAlign + 1) + " bytes");
    }
    EXPECT_NE(LM_Phapi::AlignedBufGet(static_cast<unsigned>(kPoolBytes - kPoolAlign)), nullptr);
}

// Rounding such a size up in 32 bits could wrap to a tiny number that seems to fit: 0xFFFFFFFD + 7
// becomes 4.
TEST_F(Wrapper, SizesNearFourGigabytesRaise31InsteadOfWrapping)
{
    Register();
    LM_Phapi::AlignedBufGet(8);
    for (unsigned size : {0xFFFFFFFFu, 0xFFFFFFFDu, 0xFFFFFFF0u, 0x80000000u}) {
        try {
            LM_Phapi::AlignedBufGet(size);
            ADD_FAILURE() << size << ": no error raised";
        } catch (const sim::HostException& e) {
            EXPECT_EQ(e.code, 31u) << size;
            // The message shows the size as a signed number, so 0xFFFFFFFF reads as -1 and
            // 0xFFFFFFF0 as -16.
            EXPECT_EQ(e.message, "unable to alloc " + std::to_string(static_cast<int>(size)) + " bytes") << size;
        }
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 1) << size;
    }
}

// Small blocks make the request hit the limit on entries rather than on bytes. Both limits raise
// 31, so the message tells them apart.
TEST_F(Wrapper, TheFifteenthBlockRaises31)
{
    Register();
    for (int i = 0; i < kPoolMaxBlocks; ++i) ASSERT_NE(LM_Phapi::AlignedBufGet(8), nullptr);
    try {
        LM_Phapi::AlignedBufGet(8);
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 31u);
        EXPECT_EQ(e.message, "too many elements allocated");
    }
}

TEST_F(Wrapper, WithoutAHostAFullPoolPrintsAndHandsOutNothing)
{
    for (int i = 0; i < kPoolMaxBlocks; ++i) LM_Phapi::AlignedBufGet(8);
    // With no host to raise the error, the call returns to its caller, which gets null while the
    // block count stays at the limit.
    EXPECT_EQ(LM_Phapi::AlignedBufGet(8), nullptr);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), kPoolMaxBlocks);
    EXPECT_NE(ose::ConsoleText().find("Error at LM_Phapi line "), std::string::npos);
    LM_Phapi::ExceptionThrow(553, 7, "stdnand", nullptr);
    EXPECT_NE(ose::ConsoleText().find("Error at stdnand line 7\n"), std::string::npos);
}

// A board_type of 0 marks a setup that must be refused; its wait_states is then not looked at.
struct BoardCase {
    const char* name;
    std::uint32_t br0, or0, br3, or3;
    int board_type;
    int wait_states;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// BoardCase.
void PrintTo(const BoardCase& c, std::ostream* os) { *os << c.name; }

class BoardRecognition : public Wrapper, public ::testing::WithParamInterface<BoardCase> {};

TEST_P(BoardRecognition, FromTheChipSelectThatMapsTheFpga)
{
    const BoardCase& c = GetParam();
    p.MemCtrl().SetChipSelect(0, c.br0, c.or0);
    p.MemCtrl().SetChipSelect(3, c.br3, c.or3);
    if (c.board_type == 0) {
        try {
            Register();
            FAIL() << "no error raised";
        } catch (const sim::HostException& e) {
            EXPECT_EQ(e.code, 37u);
            EXPECT_EQ(e.message, "unable to determine Controller Board type");
        }
        EXPECT_FALSE(LM_Phapi::m_initialized);
        return;
    }
    Register();
    EXPECT_EQ(theLM_Phapi.m_board_type, c.board_type);
    EXPECT_EQ(theLM_Phapi.m_fpga_ws_default, c.wait_states);
}

// The expected wait states are bits 4 to 7 of the matching option value: 0xFFF00F30 gives 3 and
// 0xFFF000A0 gives 10. In ChipSelect3Wins both bases begin with 0xFA4, and chip select 3 decides,
// so the answer is 7 and not 10.
INSTANTIATE_TEST_SUITE_P(
    Boards, BoardRecognition,
    ::testing::Values(BoardCase{"ChipSelect3", 0xFE000001, 0xFF000F50, 0xFA400001, 0xFFF00F30, 1, 3},
                      BoardCase{"ChipSelect3Wins", 0xFA400001, 0xFFF000A0, 0xFA4FFFFF, 0xFFF00F70, 1, 7},
                      BoardCase{"ChipSelect0", 0xFA400001, 0xFFF000A0, 0xFA500001, 0xFFF00F30, 2, 10},
                      BoardCase{"Neither", 0xFE000001, 0xFFF000A0, 0xFA500001, 0xFFF00F30, 0, 0}),
    [](const ::testing::TestParamInfo<BoardCase>& info) { return std::string(info.param.name); });

TEST_F(Wrapper, WaitStatesGoIntoTheFpgaOptionRegisterAndPatchBit0x8000OnBoard1)
{
    p.MemCtrl().SetChipSelect(3, 0xFA400001, 0xFFF08F30);
    Register();
    LM_Phapi::SetFPGAAccessWS(5);
    // From 0xFFF08F30, the 5 replaces the 3 in bits 4 to 7 and bit 0x8000 is cleared.
    EXPECT_EQ(p.MemCtrl().Option(3), 0xFFF00F50u);
    EXPECT_NE(ose::ConsoleText().find("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"), std::string::npos);
    // -1 brings back the default read at registration, here 3, while the patched bit stays clear.
    LM_Phapi::SetFPGAAccessWS(-1);
    EXPECT_EQ(p.MemCtrl().Option(3), 0xFFF00F30u);
    try {
        // 16 is the first value that no longer fits the four-bit field.
        LM_Phapi::SetFPGAAccessWS(16);
        FAIL() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 39u);
        EXPECT_FALSE(e.has_message);
    }
}

TEST_F(Wrapper, SocketFailStatusSetWritesOnlyTheMaskedDuts)
{
    Register();
    LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_PROGRAM, 0x5, 0x12345000ull);
    for (int dut = 0; dut < 4; ++dut) {
        AlgorithmTypes::DEV_OP_E op;
        std::uint64_t address;
        LM_Phapi::SocketFailStatusGet(dut, op, address);
        bool set = dut == 0 || dut == 2;
        EXPECT_EQ(op, set ? AlgorithmTypes::DEV_OP_PROGRAM : AlgorithmTypes::DEV_OP_NONE) << dut;
        EXPECT_EQ(address, set ? 0x12345000ull : 0ull) << dut;
    }
    AlgorithmTypes::DEV_OP_E op;
    std::uint64_t address;
    EXPECT_THROW(LM_Phapi::SocketFailStatusGet(4, op, address), sim::HostException);
    EXPECT_EQ(p.Host().LastException()->message, "assert failed: nDUT<MAX_SOCKET_NUM");
    EXPECT_THROW(LM_Phapi::SocketFailStatusGet(-1, op, address), sim::HostException);
    EXPECT_EQ(p.Host().LastException()->message, "assert failed: nDUT>=0");
}

TEST_F(Wrapper, SocketModesDriveTheDutStatusRegister)
{
    Register();
    LM_Phapi::SetGangSktMode(0x9);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x9);
    EXPECT_EQ(LM_Phapi::ActiveSocketMaskGet(), 0x9);
    // Sockets mirror the DUT order: DUT bits 0 and 1 become socket bits 3 and 2, so 0x3 turns into
    // 0xC. The earlier 0x9 mirrors onto itself and could not show this.
    LM_Phapi::SetGangSktMode(0x3);
    EXPECT_EQ(LM_Phapi::ActiveSocketMaskGet(), 0xC);
    // Single mode counts from 1, so DUT 3 is mask bit 2 (0x4), and its mirrored socket is 5 - 3 =
    // 2.
    LM_Phapi::SetSingleSktMode(3);
    std::uint16_t dut = 0, socket = 0;
    EXPECT_TRUE(LM_Phapi::ActiveReadDUTGet(&dut));
    EXPECT_EQ(dut, 3);
    EXPECT_TRUE(LM_Phapi::ActiveReadSocketGet(&socket));
    EXPECT_EQ(socket, 2);
    EXPECT_EQ(LM_Phapi::ActiveDUTMaskGet(), 0x4);
    EXPECT_THROW(LM_Phapi::SetSingleSktMode(5), sim::HostException);
    EXPECT_THROW(LM_Phapi::SetGangSktMode(16), sim::HostException);
}

TEST_F(Wrapper, DebugTextGoesToTheEventLogInLinesOfAtMost85)
{
    p.Host().SetValue("Debug Messages in Eventlog", 1);
    Register();
    std::string long_line(200, 'x');
    hx_printf("first\r\nsecond %s\n", long_line.c_str());
    const auto& log = p.Host().EventLog();
    ASSERT_EQ(log.size(), 4u);
    EXPECT_EQ(log[0], "first");
    // "second " uses 7 of the 85 characters, leaving room for 78. The other 122 split into 85 and
    // 37.
    EXPECT_EQ(log[1], "second " + std::string(78, 'x'));
    EXPECT_EQ(log[2], std::string(85, 'x'));
    EXPECT_EQ(log[3], std::string(37, 'x'));
}

TEST_F(Wrapper, DebugTextGoesToTheConsoleWithoutTheSetting)
{
    Register();
    hx_printf("value %d\n", 42);
    EXPECT_TRUE(p.Host().EventLog().empty());
    EXPECT_NE(ose::ConsoleText().find("value 42\n"), std::string::npos);
}

TEST_F(Wrapper, CallbacksRunAtInitializeInOrder)
{
    // Static storage lets the lambdas reach the string without a capture. It outlives one run of
    // the test, hence the clear.
    static std::string order;
    order.clear();
    LM_Phapi::InitCallbackSet([] { order += "a"; });
    LM_Phapi::InitCallbackSet([] { order += "b"; });
    Register();
    EXPECT_EQ(order, "ab");
    EXPECT_NE(ose::ConsoleText().find("LM_Phapi: InitializeCallBack_0\nLM_Phapi: InitializeCallBack_1\n"),
              std::string::npos);
}

TEST_F(Wrapper, MallocTrackingReportsAMissingEntry)
{
    int x = 0, y = 0;
    AddMallocInfo(&x, 12, "file.cpp");
    // Removing an unknown pointer is reported and must leave the entry for x in place, which the
    // dump then shows.
    RemoveMallocInfo(&y);
    EXPECT_NE(ose::ConsoleText().find("DynPtrArray::Remove: element not in list\n"), std::string::npos);
    DumpMallocInfo();
    EXPECT_NE(ose::ConsoleText().find("DumpMallocInfo:\nMALLOC: p="), std::string::npos);
    EXPECT_NE(ose::ConsoleText().find(", file.cpp line 12\n"), std::string::npos);
    // Takes the entry out so that the list does not keep the address of a local variable.
    RemoveMallocInfo(&x);
}

}  // namespace
