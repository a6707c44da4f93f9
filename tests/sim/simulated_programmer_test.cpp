// The simulated programmer itself: the NAND part's command state machine,
// the FPGA's bus cycles, the fault injector and the modeled clock, driven
// through the engine's own primitives where the engine would drive them.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using sim::FaultInjector;
using sim::NandGeometry;
using sim::Persistence;

// Drives a simulated NAND programmer with four devices under test and checks what the memory, the
// bus registers and the clock show afterwards. Most tests build a bench and put a driver on it,
// which turns page and block operations into command, address and data cycles that go to the
// devices together. Results come back along two paths: the compare logic, which answers one
// mismatch bit per device, and the read registers, which hold the last byte of each socket. The
// bench also gives direct access to stored pages, faults and error logs, so a test can set up or
// check state without any bus cycles.
constexpr auto DEV_OP_PROGRAM = AlgorithmTypes::DEV_OP_PROGRAM;
constexpr auto DEV_OP_READ = AlgorithmTypes::DEV_OP_READ;

// Drives whole NAND operations with the engine's primitives, the way the
// engine's page and block routines do.
class Driver {
public:
    // The engine object is fetched before the hardware is attached, because members are
    // initialised in declaration order. Reordering the fields below would also swap these two
    // bench calls.
    explicit Driver(SimBench& bench) : m_bench(bench), m_nand(*bench.Nand()), m_api(bench.AttachHardware()) {}

    // Program one page on every active DUT; answers the DUTs whose status failed.
    std::uint8_t Program(std::uint32_t block, std::uint32_t page, const std::vector<std::uint8_t>& data)
    {
        // The call takes one block number per DUT as well as the common one; here the four are
        // equal, so the devices work on the same block. It also sends the set-up command 0x80,
        // without which the confirm 0x10 further down would be refused.
        const std::uint32_t blocks[4] = {block, block, block, block};
        EXPECT_EQ(m_nand.BlkAddSet(0x80, false, block, blocks, page, 100, false), 0);
        m_api.DataWriteBuff8(data.data(), static_cast<std::uint32_t>(data.size()));
        m_nand.CommandCycle(0x10);
        return StatusFailures();
    }

    // Works like Program, but without a data phase and with page 0, since an erase covers the
    // whole block. The result is again a mask with one bit per DUT, so 0x2 means that only DUT 1
    // failed.
    std::uint8_t Erase(std::uint32_t block)
    {
        const std::uint32_t blocks[4] = {block, block, block, block};
        EXPECT_EQ(m_nand.BlkAddSet(0x60, false, block, blocks, 0, 100, true), 0);
        m_nand.CommandCycle(0xD0);
        return StatusFailures();
    }

    // Reads `bytes` from `column` of a page: each DUT's bytes (0xFFFF where the DUT took no part).
    std::array<std::vector<std::uint16_t>, 4> Read(std::uint32_t block, std::uint32_t page, std::uint32_t column,
                                                   std::uint32_t bytes)
    {
        // The row numbers pages through the whole device. It goes out as two bytes after the two
        // column bytes, low byte first: column 2048 is sent as 0x00, 0x08. Row bits above the
        // sixteenth would be dropped.
        const std::uint32_t row = block * NandGeometry::kPagesPerBlock + page;
        EXPECT_EQ(m_nand.BusyWait(100, DEV_OP_READ, 0, true), 0);
        m_nand.CommandCycle(0x00);
        for (std::uint32_t byte : {column & 0xFF, column >> 8, row & 0xFF, row >> 8}) m_nand.AddressCycle(byte & 0xFF);
        m_nand.CommandCycle(0x30);
        EXPECT_EQ(m_nand.BusyWait(100, DEV_OP_READ, 0, true), 0);
        // Polling leaves the devices answering with status, and a second 0x00 without an address
        // switches them back to page data at the column already set. With a length of 0 the method
        // stops there, and the caller clocks the bytes out itself.
        m_nand.CommandCycle(0x00);
        return ReadWords(bytes);
    }

    // Sends 0x90 and address 0x00, then reads the ID bytes through the same registers as page
    // data. There is no busy period to wait out.
    std::array<std::vector<std::uint16_t>, 4> ReadId(std::uint32_t bytes)
    {
        m_nand.CommandCycle(0x90);
        m_nand.AddressCycle(0x00);
        return ReadWords(bytes);
    }

    std::array<std::vector<std::uint16_t>, 4> ReadWords(std::uint32_t n)
    {
        // One gang read clocks the next byte out of the participating devices into their read
        // registers, and its own value, the compare result, is dropped. The registers are preset
        // to 0xFFFF before each read, so a socket that took no part is told apart from one whose
        // pulled-up lines give 0x00FF.
        std::array<std::vector<std::uint16_t>, 4> out;
        for (int s = 0; s < 4; ++s) *m_api.m_SKT_RD_REG[s] = 0xFFFF;
        for (std::uint32_t i = 0; i < n; ++i) {
            static_cast<void>(static_cast<std::uint16_t>(*m_api.m_GANG_SKT_p));
            for (int s = 0; s < 4; ++s) {
                out[s].push_back(*m_api.m_SKT_RD_REG[s]);
                *m_api.m_SKT_RD_REG[s] = 0xFFFF;
            }
        }
        return out;
    }

    // Status after the operation: the DUTs with bit 0 set (busy waited out first).
    std::uint8_t StatusFailures()
    {
        // The last argument is false, so a wait that runs out of polls is not reported as a
        // failure. The wait must come first, as a device that is still busy would fail the compare
        // below on its ready bit.
        EXPECT_EQ(m_nand.BusyWait(100, DEV_OP_PROGRAM, 0, false), 0);
        *m_bench.Host().CompareDataAddrGet() = 0xC0;
        *m_bench.Host().CompareMaskAddrGet() = static_cast<std::uint16_t>(~0xC1);
        // Bits set in the mask are left out of the compare, so ~0xC1 leaves bits 7, 6 and 0.
        // Against 0xC0 a device matches when it is unprotected, ready and without failure. Status
        // 0xC1 sets its DUT's bit, and so does 0x40 from a write-protected device.
        return static_cast<std::uint8_t>(*m_api.m_GANG_SKT_p);
    }

    StdNand& Nand() { return m_nand; }
    NANDHardwareAPI& Api() { return m_api; }

private:
    // The driver owns nothing and keeps only references, so the bench has to be declared before it
    // and outlive it.
    SimBench& m_bench;
    StdNand& m_nand;
    NANDHardwareAPI& m_api;
};

// The product with 13 repeats every 256 bytes, and the shifted index breaks that repeat. With seed
// 0x5A, byte 0 is 0x5A, byte 1 is 0x57 and byte 256 is 0x58, so data displaced by 256 bytes does
// not pass for the right data.
std::vector<std::uint8_t> Pattern(std::uint32_t bytes, std::uint8_t seed)
{
    std::vector<std::uint8_t> v(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i) v[i] = static_cast<std::uint8_t>(seed ^ (i * 13) ^ (i >> 7));
    return v;
}

// Lets expected words be written inside EXPECT_EQ. The commas of a bare braced list would split
// the macro's arguments, while the parentheses of a call protect them.
std::vector<std::uint16_t> Words(std::initializer_list<std::uint16_t> w) { return std::vector<std::uint16_t>(w); }

// ---------------------------------------------------------------- the part

TEST(NandPart, ProgramsReadsAndErasesAPage)
{
    SimBench bench;
    Driver d(bench);
    const std::vector<std::uint8_t> data = Pattern(NandGeometry::kPageBytes, 0x5A);
    EXPECT_EQ(d.Program(12, 7, data), 0);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(bench.Page(s, 12, 7), data);
    auto back = d.Read(12, 7, 0, 8);
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 8; ++i) EXPECT_EQ(back[s][i], data[i]);  // zero-extended bytes
    EXPECT_EQ(d.Erase(12), 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(bench.Blank(s, 12, 7));
        // An erased page takes no storage in the simulated device, so the count drops to zero
        // instead of keeping a page full of 0xFF.
        EXPECT_EQ(bench.Part(s).StoredPages(), 0u);
        const auto& ops = bench.Part(s).Operations();
        // Has to be an ASSERT: with fewer than three entries the unsigned subtraction below would
        // wrap and index far outside the log.
        ASSERT_GE(ops.size(), 3u);
        EXPECT_EQ(ops[ops.size() - 3], (sim::NandOperation{0x80, 12, 7, false}));
        EXPECT_EQ(ops[ops.size() - 2], (sim::NandOperation{0x00, 12, 7, false}));
        EXPECT_EQ(ops.back(), (sim::NandOperation{0x60, 12, 0, false}));
    }
}

// A second program without an erase ANDs the new data into the old: 0xF0 with 0x0F gives 0x00,
// 0x0F with 0xFF stays 0x0F, and 0xFF with 0x00 gives 0x00.
TEST(NandPart, ProgrammingOnlyClearsBits)
{
    SimBench bench;
    Driver d(bench);
    EXPECT_EQ(d.Program(3, 0, {0xF0, 0x0F, 0xFF}), 0);
    EXPECT_EQ(d.Program(3, 0, {0x0F, 0xFF, 0x00}), 0);
    EXPECT_EQ(bench.Page(0, 3, 0)[0], 0x00);
    EXPECT_EQ(bench.Page(0, 3, 0)[1], 0x0F);
    EXPECT_EQ(bench.Page(0, 3, 0)[2], 0x00);
}

TEST(NandPart, ReadsTheSpareAreaFromColumn2048)
{
    SimBench bench;
    Driver d(bench);
    // Only DUT 2 gets spare data. DUT 1 stays blank and must read 0x00FF, which shows that the
    // devices keep separate contents.
    bench.WriteSpare(2, 40, 1, 0, {0x00, 0x12});
    auto back = d.Read(40, 1, 2048, 2);
    EXPECT_EQ(back[2], Words({0x0000, 0x0012}));
    EXPECT_EQ(back[1], Words({0x00FF, 0x00FF}));
}

TEST(NandPart, IdentifiesItselfAndConfiguredBytesFollow)
{
    SimBench bench;
    Driver d(bench);
    // The configured bytes start at the third ID byte and replace the defaults 0x00, 0x1D. Reads
    // beyond the known bytes give 0x00.
    bench.Part(3).SetExtraIdBytes({0x80, 0x1D, 0x44});
    auto id = d.ReadId(6);
    EXPECT_EQ(id[0], Words({0xAD, 0xF1, 0x00, 0x1D, 0x00, 0x00}));
    EXPECT_EQ(id[3], Words({0xAD, 0xF1, 0x80, 0x1D, 0x44, 0x00}));
}

TEST(NandPart, StatusShowsWriteProtectAndTheLastFailure)
{
    SimBench bench;
    Driver d(bench);
    bench.Faults(1).FailErase(9, Persistence::OneShot);
    EXPECT_EQ(d.Erase(9), 0x2);
    EXPECT_EQ(d.StatusFailures(), 0x2);  // the failure stays until the next operation
    bench.Nand()->ResetDevice();
    bench.Nand()->ChipEnable(true);
    EXPECT_EQ(d.StatusFailures(), 0x0);  // a reset clears it
    EXPECT_EQ(d.Erase(9), 0);            // one-shot: used up
    bench.Host().PinSet(PIN_WP, PIN_LOW, 0, 0);
    EXPECT_EQ(d.StatusFailures(), 0xF);  // bit 7 clear: protected
    bench.Host().PinSet(PIN_WP, PIN_HIGH, 0, 0);
}

// One scripted run of raw cycles with the refusal it must cause. The byte given with an 'R' cycle
// is ignored.
struct ProtocolCase {
    const char* name;
    std::vector<std::pair<char, std::uint8_t>> cycles;  // 'C' command, 'A' address, 'W' data, 'R' read
    const char* error;                                  // start of the part's protocol error
};

TEST(NandPart, RefusedCyclesGoToTheProtocolLog)
{
    // Column bytes 0x3F, 0x08 make 2111, the last byte of a page, so the first data read is valid
    // and the second runs over the end. Column 0x0840, or 2112, is already refused as an address.
    // The status reads in the first of these cases are allowed while the device is busy, unlike
    // the data read in ReadWhileBusy.
    const ProtocolCase cases[] = {
        {"ConfirmWithoutSetUp", {{'C', 0x10}}, "program confirm 0x10 without"},
        {"EraseConfirmWithoutSetUp", {{'C', 0xD0}}, "erase confirm 0xD0 without"},
        {"UnknownCommand", {{'C', 0x85}}, "unknown command 0x85"},
        {"AddressWithoutCommand", {{'A', 0x00}}, "address 0x00 without a command"},
        {"DataOutsideProgram", {{'W', 0x12}}, "data input 0x12 outside a page program"},
        {"ShortReadAddress", {{'C', 0x00}, {'A', 0}, {'A', 0}, {'C', 0x30}}, "command 0x30 after 2 read address"},
        {"CommandWhileBusy", {{'C', 0xFF}, {'C', 0x90}}, "command 0x90 while busy"},
        {"ReadWhileBusy", {{'C', 0x00}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'C', 0x30}, {'R', 0}},
         "data read while busy"},
        {"ProgramAbandoned", {{'C', 0x80}, {'A', 0}, {'A', 0}, {'A', 0}, {'A', 0}, {'C', 0x70}},
         "command 0x70 abandons a page program"},
        {"ReadBeyondThePage",
         {{'C', 0x00}, {'A', 0x3F}, {'A', 0x08}, {'A', 0}, {'A', 0}, {'C', 0x30}, {'C', 0x70}, {'R', 0}, {'R', 0},
          {'R', 0}, {'C', 0x00}, {'R', 0}, {'R', 0}},
         "data read beyond the page"},
        {"ColumnOutOfRange", {{'C', 0x00}, {'A', 0x40}, {'A', 0x08}, {'A', 0}, {'A', 0}, {'C', 0x30}},
         "address out of range"},
    };
    for (const ProtocolCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own clock and device, so neither a half-finished command nor a logged
        // error can carry over to the next one.
        sim::Clock clock;
        sim::Timing timing;
        sim::NandPart part(clock, timing);
        part.SetPowered(true);
        part.SetWriteProtect(false);
        for (const auto& cycle : c.cycles) {
            switch (cycle.first) {
            case 'C': part.Command(cycle.second); break;
            case 'A': part.Address(cycle.second); break;
            case 'W': part.DataIn(cycle.second); break;
            default: part.DataOut(); break;
            }
        }
        ASSERT_FALSE(part.ProtocolErrors().empty());
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test. Only the first error is compared, since one refused cycle may lead to
        // others.
        EXPECT_EQ(part.ProtocolErrors()[0].rfind(c.error, 0), 0u) << part.ProtocolErrors()[0];
    }
}

TEST(NandPart, ProgramWhileWriteProtectedIsRefused)
{
    SimBench bench;
    Driver d(bench);
    bench.Host().PinSet(PIN_WP, PIN_LOW, 0, 0);
    // The returned status is ignored on purpose. What counts is that the page stays blank and that
    // the refusal is logged.
    d.Program(2, 2, {0x00});
    EXPECT_TRUE(bench.Blank(0, 2, 2));
    EXPECT_EQ(bench.Part(0).ProtocolErrors().at(0), "program while write protected");
    bench.AllowProtocolErrors();
}

TEST(NandPart, PowerOffEndsAnOperationButKeepsTheData)
{
    SimBench bench;
    Driver d(bench);
    d.Program(1, 1, {0x11});
    bench.Host().Supply1Set(0, false);
    EXPECT_FALSE(bench.Part(0).Powered());
    EXPECT_EQ(bench.Page(0, 1, 1)[0], 0x11);
    auto id = d.ReadWords(1);  // unpowered parts read as pulled-up lines
    EXPECT_EQ(id[0], Words({0x00FF}));
}

// ---------------------------------------------------------------- the FPGA

TEST(NandFpga, UndefinedAddressesAreProtocolErrors)
{
    SimBench bench;
    Driver d(bench);
    hw::BusRead(sim::FpgaMap::kBase + 0x40, 4);
    hw::BusWrite(sim::FpgaMap::Resource(12), 4, 1);  // the version word is read only
    hw::BusWrite(sim::FpgaMap::kSinglePort, 2, 1);
    hw::BusRead(0xFA300000u, 2);  // outside every device
    // The list does not follow the order of the accesses: the bus error comes first although its
    // read was made last, and the FPGA errors follow in the order they occurred.
    const std::vector<std::string> errors = bench.ProtocolErrors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].rfind("bus: read 0xFA300000", 0), 0u) << errors[0];
    EXPECT_EQ(errors[1].rfind("FPGA: read of undefined register B+0x40", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("FPGA: write 0x1 to the FPGA version", 0), 0u) << errors[2];
    EXPECT_EQ(errors[3].rfind("FPGA: write 0x1 to the single-socket", 0), 0u) << errors[3];
    bench.AllowProtocolErrors();
}

TEST(NandFpga, CommandAndAddressAtOnceIsAProtocolError)
{
    SimBench bench;
    Driver d(bench);
    d.Api().SetCLE(true);
    d.Api().SetALE(true);
    *d.Api().m_GANG_SKT_p = 0x70;
    // Both latches are released before the log is checked, so that the one illegal write is the
    // only thing recorded.
    d.Api().SetALE(false);
    d.Api().SetCLE(false);
    ASSERT_EQ(bench.ProtocolErrors().size(), 1u);
    EXPECT_EQ(bench.ProtocolErrors()[0], "FPGA: gang write 0x70 with CLE and ALE both set");
    bench.AllowProtocolErrors();
}

TEST(NandFpga, TickCounterAdvancesOnEachRead)
{
    SimBench bench;
    hw::Reg16 tick = hw::RegAt<std::uint16_t>(sim::FpgaMap::kTickCounter);
    const std::uint16_t a = *tick;
    const std::uint16_t b = *tick;
    // The cast brings the difference back to 16 bits, so the test also holds when the counter
    // wraps from 0xFFFF to 0 between the two reads.
    EXPECT_EQ(static_cast<std::uint16_t>(b - a), 1);
}

TEST(NandFpga, SocketsOutOfTheJobOrEmptyNeverTakeACycle)
{
    SimBenchOptions o;
    // Mask 0x7 keeps DUTs 0 to 2 in the job and 0xB puts devices in sockets 0, 1 and 3. That gives
    // both odd cases at once: DUT 2 is in the job without a device, DUT 3 has a device but is out
    // of the job.
    o.sockets_in_job = 0x7;  // DUT 3 out of the job
    o.present = 0xB;         // DUT 2 empty
    SimBench bench(o);
    Driver d(bench);
    d.Program(5, 5, {0x42});
    EXPECT_EQ(bench.Page(0, 5, 5)[0], 0x42);
    EXPECT_TRUE(bench.Blank(2, 5, 5));
    EXPECT_TRUE(bench.Blank(3, 5, 5));
    EXPECT_TRUE(bench.Part(3).Operations().empty());
    // An empty socket in the job reads its pulled-up lines and fails the ID compare.
    auto id = d.ReadId(2);
    EXPECT_EQ(id[2], Words({0x00FF, 0x00FF}));
    EXPECT_EQ(id[3], Words({0xFFFF, 0xFFFF}));  // not read at all
    d.Nand().CommandCycle(0x90);
    d.Nand().AddressCycle(0x00);
    *bench.Host().CompareDataAddrGet() = 0xAD;
    *bench.Host().CompareMaskAddrGet() = 0xFF00;
    // Only bit 2 is set. The empty socket compares 0xFF against 0xAD and fails, while the socket
    // outside the job cannot raise its bit.
    EXPECT_EQ(*d.Api().m_GANG_SKT_p, 0x4);
}

TEST(NandFpga, PerSocketCompareUsesEachSocketsOwnWord)
{
    SimBench bench;
    Driver d(bench);
    for (int s = 0; s < 4; ++s) bench.WriteBytes(s, 6, 0, 0, {static_cast<std::uint8_t>(0x10 + s)});
    // Reading zero bytes only places the devices at column 0, so the gang read below compares the
    // first byte.
    d.Read(6, 0, 0, 0);
    *bench.Host().CompareMaskAddrGet() = 0xFF00;
    // Bit 0x0008 of the legacy register makes the gang read compare with each socket's own write
    // register instead of the common compare word. DUT 2 holds 0x12 but is given 0x99, so the
    // result is 0x4.
    const std::uint16_t expected[4] = {0x10, 0x11, 0x99, 0x13};
    for (int s = 0; s < 4; ++s) *d.Api().m_SKT_WR_REG[s] = expected[s];
    *d.Api().m_LEGACY_REG |= 0x0008;
    EXPECT_EQ(*d.Api().m_GANG_SKT_p, 0x4);
    *d.Api().m_LEGACY_REG &= static_cast<std::uint16_t>(~0x0008);
    EXPECT_EQ(*d.Api().m_SKT_RD_REG[2], 0x12);
}

TEST(NandFpga, SingleSocketPortReadsTheNamedDut)
{
    SimBench bench;
    Driver d(bench);
    for (int s = 0; s < 4; ++s) bench.WriteBytes(s, 6, 0, 0, {static_cast<std::uint8_t>(0x20 + s)});
    d.Read(6, 0, 0, 0);
    // The DUT number sits from bit 8 of this register upwards. It is ORed in, which selects DUT 2
    // only as long as that field was zero before.
    bench.Fpga().SetDutStatus(static_cast<std::uint16_t>(bench.Fpga().DutStatus() | (2u << 8)));
    EXPECT_EQ(*d.Api().m_SINGLE_SKT_p, 0x22);
    EXPECT_EQ(bench.Page(1, 6, 0)[0], 0x21);
}

TEST(NandFpga, GangComparesGoOnFromTheSameByteWhateverComesBetween)
{
    // A verify's stream of compare-data writes and gang reads over a whole
    // page, broken into by a single-socket read of DUT 2 (one byte on for
    // that part alone), a read of DUT 3's read register and a mask write, and
    // read one byte past the page: every answer is that of a byte-by-byte part.
    SimBench bench;
    bench.AllowProtocolErrors();  // the reads past the page, counted below
    Driver d(bench);
    const std::vector<std::uint8_t> page = Pattern(NandGeometry::kPageBytes, 0x3C);
    for (int s = 0; s < 4; ++s) {
        std::vector<std::uint8_t> own = page;
        if (s == 1) own[1000] ^= 0x10;
        bench.WriteBytes(s, 7, 3, 0, own);
    }
    d.Read(7, 3, 0, 0);
    *bench.Host().CompareMaskAddrGet() = 0xFF00;
    // Runs level with the loop index up to byte 500, where the single-socket read moves DUT 2 one
    // byte ahead. From then on its gang compares see column i + 1, and the expected mask is worked
    // out from that column.
    std::uint32_t dut2 = 0;  // DUT 2's column
    for (std::uint32_t i = 0; i <= NandGeometry::kPageBytes; ++i) {
        if (i == 500) {
            bench.Fpga().SetDutStatus(static_cast<std::uint16_t>(bench.Fpga().DutStatus() | (2u << 8)));
            ASSERT_EQ(*d.Api().m_SINGLE_SKT_p, page[dut2++]);
        }
        if (i == 1500) {
            // The read register still holds the byte latched by the previous gang read, hence i -
            // 1. Reading it does not move the device on.
            ASSERT_EQ(*d.Api().m_SKT_RD_REG[3], page[i - 1]);
        }
        if (i == 1800) *bench.Host().CompareMaskAddrGet() = 0xFF00;
        // In the last pass, past the page, 0x00 is expected while the lines give 0xFF, so the four
        // devices must all mismatch and the answer is 0xF.
        const std::uint8_t expected = i < page.size() ? page[i] : 0x00;
        *bench.Host().CompareDataAddrGet() = expected;
        std::uint16_t want = 0;
        auto byte_of = [&](int dut, std::uint32_t column) -> std::uint8_t {
            if (column >= page.size()) return 0xFF;  // past the page: the lines float
            return dut == 1 && column == 1000 ? page[column] ^ 0x10 : page[column];
        };
        for (int dut = 0; dut < 4; ++dut) {
            const std::uint32_t column = dut == 2 ? dut2 : i;
            if (byte_of(dut, column) != expected) want = static_cast<std::uint16_t>(want | (1u << dut));
        }
        ++dut2;
        ASSERT_EQ(*d.Api().m_GANG_SKT_p, want) << "byte " << i;
    }
    EXPECT_EQ(*d.Api().m_SKT_RD_REG[2], 0xFF);
    EXPECT_EQ(*d.Api().m_SKT_RD_REG[0], 0xFF);
    // DUT 2 read two bytes past its page, the others one.
    std::vector<std::string> beyond;
    for (const std::string& e : bench.Fpga().AllProtocolErrors())
        if (e.find("beyond the page") != std::string::npos) beyond.push_back(e);
    // DUT 2 is a byte ahead and overruns in the last two passes, the other three devices only in
    // the last one: 2 + 3 = 5 errors.
    EXPECT_EQ(beyond.size(), 5u);
}

// ---------------------------------------------------------------- the clock

TEST(ModeledClock, ChargesAccessesAndBusyPeriods)
{
    SimBench bench;
    Driver d(bench);
    const std::uint64_t start = bench.ClockNs();
    const std::uint64_t accesses_before = bench.Programmer().Bus().AccessCount();
    d.Program(0, 0, Pattern(NandGeometry::kPageBytes, 1));
    const std::uint64_t accesses = bench.Programmer().Bus().AccessCount() - accesses_before;
    const std::uint64_t elapsed = bench.ClockNs() - start;
    // Every access costs 100 ns; the program and the reset before it wait out their busy times.
    EXPECT_GE(elapsed, 200000u + 5000u);
    // Polls made during a busy period overlap with it, so busy time plus 100 ns per access is an
    // upper bound and not the exact sum. The two lower bounds check each share alone.
    EXPECT_LE(elapsed, 200000u + 5000u + accesses * 100u);
    EXPECT_GE(elapsed, accesses * 100u);
    const std::uint64_t erase_start = bench.ClockNs();
    d.Erase(0);
    EXPECT_GE(bench.ClockNs() - erase_start, 2000000u);
}

// ---------------------------------------------------------------- faults

TEST(Faults, ProgramFailKeepsOrCorruptsTheData)
{
    SimBench bench;
    Driver d(bench);
    const std::vector<std::uint8_t> data = Pattern(NandGeometry::kPageBytes, 0x33);
    // The third argument decides what a failed program leaves behind: true stores the whole page,
    // false only its first half, with the rest still 0xFF. Failures on DUTs 0 and 2 give the mask
    // 0x5.
    bench.Faults(0).FailProgram(4, 1, true);
    bench.Faults(2).FailProgram(4, 1, false, Persistence::OneShot);
    EXPECT_EQ(d.Program(4, 1, data), 0x5);
    EXPECT_EQ(bench.Page(0, 4, 1), data);
    std::vector<std::uint8_t> half = data;
    std::fill(half.begin() + NandGeometry::kPageBytes / 2, half.end(), 0xFF);
    EXPECT_EQ(bench.Page(2, 4, 1), half);
    EXPECT_EQ(bench.Page(1, 4, 1), data);
    EXPECT_TRUE(bench.Part(0).Operations().back().failed);
    d.Erase(4);
    EXPECT_EQ(d.Program(4, 1, data), 0x1);  // persistent on DUT 0 only
}

TEST(Faults, BitFlipsStoredOrTransient)
{
    SimBench bench;
    Driver d(bench);
    // A stored flip changes the memory during the program, 0xFF to 0xFE, and shows in both reads.
    // A read flip changes only the byte on its way out, 0xFF to 0x7F, and leaves the stored page
    // as it was.
    bench.Faults(1).FlipStoredBits(8, 2, 3, 0x01);
    bench.Faults(3).FlipReadBits(8, 2, 1, 0x80);
    EXPECT_EQ(d.Program(8, 2, {0xFF, 0xFF, 0xFF, 0xFF}), 0);
    EXPECT_EQ(bench.Page(1, 8, 2)[3], 0xFE);
    EXPECT_EQ(bench.Page(3, 8, 2)[1], 0xFF);
    auto first = d.Read(8, 2, 0, 4);
    EXPECT_EQ(first[1], Words({0xFF, 0xFF, 0xFF, 0xFE}));
    EXPECT_EQ(first[3], Words({0xFF, 0x7F, 0xFF, 0xFF}));
    auto second = d.Read(8, 2, 0, 4);  // the transient flip was one-shot
    EXPECT_EQ(second[3], Words({0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(second[1], Words({0xFF, 0xFF, 0xFF, 0xFE}));
}

TEST(Faults, EraseLeavesANonBlankByte)
{
    SimBench bench;
    Driver d(bench);
    // Column 2049 is spare byte 1. The erase still reports success, so only a look at the contents
    // reveals this fault.
    bench.Faults(2).LeaveByteAfterErase(30, 63, 2049, 0x7F);
    EXPECT_EQ(d.Erase(30), 0);
    EXPECT_EQ(bench.Spare(2, 30, 63)[1], 0x7F);
    EXPECT_TRUE(bench.Blank(1, 30, 63));
}

TEST(Faults, FactoryBadBlockMarksAndTheirErase)
{
    SimBench bench;
    Driver d(bench);
    bench.PlantBadBlock(1, 100);                          // both pages, erase fails
    // The flags after the mark value select page 0, page 1 and a failing erase, in that order. On
    // DUT 1 the erase fails and the mark stays; on DUT 2 it succeeds and the mark goes.
    bench.PlantBadBlock(2, 100, 0xF0, false, true, false);  // page 1 only, erase clears it
    EXPECT_EQ(d.Read(100, 0, 2048, 1)[1], Words({0x00}));
    EXPECT_EQ(d.Read(100, 1, 2048, 1)[2], Words({0xF0}));
    EXPECT_EQ(d.Read(100, 0, 2048, 1)[2], Words({0xFF}));
    EXPECT_EQ(d.Erase(100), 0x2);
    EXPECT_EQ(bench.Spare(1, 100, 1)[0], 0x00);
    EXPECT_TRUE(bench.Blank(2, 100, 1));
}

TEST(Faults, WrongOrMissingIdFromAScanBlockOn)
{
    SimBench bench;
    Driver d(bench);
    // The second argument is the block from which the wrong ID is given, and -1 makes it apply at
    // once. The fault is triggered by the blocks read so far: a read in block 2 means that the
    // next ID check belongs to block 3.
    bench.Faults(0).AnswerId({0xEC, 0xF1}, 3);
    bench.Faults(1).MissId();
    bench.Faults(2).AnswerId({0xAD, 0xDA}, -1, Persistence::OneShot);
    auto id = d.ReadId(2);
    EXPECT_EQ(id[0], Words({0xAD, 0xF1}));  // block 3 not reached yet
    EXPECT_EQ(id[1], Words({0xFF, 0xFF}));
    EXPECT_EQ(id[2], Words({0xAD, 0xDA}));
    d.Read(2, 0, 2048, 1);  // the scan reaches block 2: the check before block 3 fails
    id = d.ReadId(2);
    EXPECT_EQ(id[0], Words({0xEC, 0xF1}));
    EXPECT_EQ(id[2], Words({0xAD, 0xF1}));  // one-shot: used up
    d.Read(0, 0, 2048, 1);
    EXPECT_EQ(d.ReadId(1)[0], Words({0xEC}));  // once reached, it stays
}

TEST(Faults, StuckBusyForSomePollsThenReady)
{
    SimBench bench;
    Driver d(bench);
    // Forty busy polls outlast the first wait of 30, which gives up silently and returns 0. The
    // second wait would report a timeout, but it starts with only about ten stuck polls left.
    bench.Faults(3).StickBusy(40, sim::BusyOp::Program);
    d.Nand().CommandCycle(0x80);
    for (int i = 0; i < 4; ++i) d.Nand().AddressCycle(0);
    d.Nand().CommandCycle(0x10);
    EXPECT_EQ(d.Nand().BusyWait(30, DEV_OP_PROGRAM, 0, false), 0);  // not reported
    EXPECT_EQ(d.Nand().BusyWait(30, DEV_OP_PROGRAM, 0, true), 0);   // ready within these polls
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

}  // namespace
