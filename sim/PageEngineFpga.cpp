/*
 * Models an FPGA whose page engine programs or compares one NAND page in several sockets in
 * lockstep, on top of the plain bus access of NandFpga. The CPU fills a data RAM and the address
 * RAM, sets the configuration, transfer and mask registers, then writes one start bit to the
 * control register. Start runs all NAND cycles of the operation at once, keeps the outcome aside
 * and puts the clock back; later reads of the control register count down the busy time until
 * Finish publishes the outcome and moves the clock on. Build and revision decide which RAMs and
 * registers answer, and the Standard build hands its accesses at the block to NandFpga. Stuck bits
 * bend values on their way into RAMs and registers and out of registers.
 */
#include "PageEngineFpga.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

// These are offsets from FpgaMap::kBase, as Read and Write receive them; stuck bits use full
// addresses instead, so kBase is added back before ApplyStuck.
constexpr hw::addr_t kGang = FpgaMap::kGangPort - FpgaMap::kBase;
constexpr hw::addr_t kFillAddress = 0x250;
constexpr hw::addr_t kRamFirst = 0x10000;
constexpr hw::addr_t kAddressRam = 0x12000;
constexpr hw::addr_t kSecondBuffer = 0x14000;
constexpr hw::addr_t kPageRam = 0x18000;
// The first buffer covers 0x10000 to 0x11FFF and so ends exactly where the address RAM begins; a
// larger size would make the two overlap.
constexpr std::uint32_t kBufferBytes = 0x2000;
// Room for two sets of eight 32-bit address words, the second set starting at byte 0x20.
constexpr std::uint32_t kAddressRamBytes = 0x40;

// Control register.
constexpr std::uint32_t kStarts = 0x0100 | 0x0200 | 0x0400;
// Of the three start bits only this one programs; Start runs either of the other two as a compare.
constexpr std::uint32_t kStartProgram = 0x0100;
constexpr std::uint32_t kReset = 0x10000;
// Kept in m_control and read back along with kReset; start bits are not kept.
constexpr std::uint32_t kInput = 0x20000;
// Configuration and transfer.
constexpr std::uint32_t kReadConfirm = 0x10;
constexpr std::uint32_t kInterleavedVerify = 0x20;
// A bit of the transfer register. It selects the second address set and, on builds without the
// page ring, a buffer offset taken from the register's upper half.
constexpr std::uint32_t kSecondSet = 0x20000000;

// Each pass clears the lowest set bit, so the loop runs once per set bit: 0x0C becomes 0x08, then
// 0, and the answer is 2.
unsigned BitCount(std::uint32_t v)
{
    unsigned n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

// The bus is big-endian: the bytes 12 34 read as two bytes give 0x1234. ApplyStuck relies on the
// same order.
std::uint32_t LoadBytes(const std::uint8_t* p, unsigned bytes)
{
    std::uint32_t v = 0;
    for (unsigned i = 0; i < bytes; ++i) v = (v << 8) | p[i];
    return v;
}

// The inverse of LoadBytes: the byte at the lowest address gets the highest bits, and bits of the
// value above the access width are dropped.
void StoreBytes(std::uint8_t* p, unsigned bytes, std::uint32_t v)
{
    for (unsigned i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * (bytes - 1 - i)));
}

}  // namespace

// The version alone picks the build; the revision matters later, in RamAt and HasRegister, for
// features added within the SpeedUp build.
FpgaBuild BuildOfVersion(std::uint16_t version)
{
    if (version == 0xF110 || version == 0xF111) return FpgaBuild::SpeedUp;
    if (version == 0xF112) return FpgaBuild::FluxDrive;
    return FpgaBuild::Standard;
}

// The page RAM as the CPU sees it at its fixed address (Flux-Drive only).
class PageEngineFpga::Window : public BusDevice {
public:
    explicit Window(PageEngineFpga& fpga) : m_fpga(fpga) {}
    std::uint32_t Read(hw::addr_t offset, unsigned bytes) override
    {
        // Time is charged before the range check, so a refused access costs as much as a good one.
        m_fpga.ModelClock().Advance(m_fpga.ModelTiming().access_ns);
        if (!Usable(offset, bytes)) return 0;
        return LoadBytes(&m_fpga.m_page_ram[offset], bytes);
    }
    void Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) override
    {
        m_fpga.ModelClock().Advance(m_fpga.ModelTiming().access_ns);
        if (!Usable(offset, bytes)) return;
        // The stuck address is the one inside the FPGA block, not the window's own, so a cell has
        // the same stuck bits whichever way the CPU writes it.
        StoreBytes(&m_fpga.m_page_ram[offset], bytes,
                   m_fpga.ApplyStuck(FpgaMap::kBase + kPageRam + offset, bytes, value));
    }

private:
    bool Usable(hw::addr_t offset, unsigned bytes)
    {
        // The whole access must fit, not just its first byte. Attach maps the window for all
        // builds, so one without this RAM ends up here and gets the error.
        if (m_fpga.m_build == FpgaBuild::FluxDrive && offset + bytes <= m_fpga.m_page_ram.size()) return true;
        m_fpga.Error("page RAM window access at 0x%X on an FPGA without it",
                     static_cast<unsigned>(FpgaMap::kStreamRam + offset));
        return false;
    }
    PageEngineFpga& m_fpga;
};

// The free-running tick counter: one tick per read, unless stopped.
class PageEngineFpga::Tick : public BusDevice {
public:
    explicit Tick(PageEngineFpga& fpga) : m_fpga(fpga) {}
    std::uint32_t Read(hw::addr_t, unsigned) override
    {
        m_fpga.ModelClock().Advance(m_fpga.ModelTiming().access_ns);
        // Counts before answering, so the first read gives 1. The counter has 16 bits and goes
        // from 0xFFFF to 0; while stopped, reads repeat the last value.
        if (!m_stopped) ++m_ticks;
        return m_ticks;
    }
    void Write(hw::addr_t, unsigned, std::uint32_t value) override
    {
        m_fpga.Error("write 0x%X to the tick counter", static_cast<unsigned>(value));
    }
    bool m_stopped = false;

private:
    PageEngineFpga& m_fpga;
    std::uint16_t m_ticks = 0;
};

PageEngineFpga::PageEngineFpga(std::uint16_t version, std::uint8_t revision)
    : m_buffer(kBufferBytes, 0), m_address_ram(kAddressRamBytes, 0), m_second(kBufferBytes, 0),
      m_page_ram(StreamController::kRingBytes, 0), m_window(new Window(*this)), m_tick(new Tick(*this))
{
    // The stream controller must exist before SetVersion below, which hands it its ring.
    m_stream.reset(new StreamController(ModelClock(), ModelTiming(), nullptr,
                                        [this](const std::string& e) { Error("stream: %s", e.c_str()); }));
    SetVersion(version, revision);
}

// Defined here because Window and Tick are complete types only in this file, and deleting them
// needs that.
PageEngineFpga::~PageEngineFpga() = default;

// Switches build and revision together with the base class. The contents of the RAMs and the
// engine registers are not touched here, so they carry over to the new build.
void PageEngineFpga::SetVersion(std::uint16_t version, std::uint8_t revision)
{
    NandFpga::SetVersion(version, revision);
    m_build = BuildOfVersion(version);
    m_revision = revision;
    // The stream controller works on the very RAM the engine takes its pages from, so what it
    // stores there needs no copying; other builds give it no ring.
    m_stream->SetRing(m_build == FpgaBuild::FluxDrive ? &m_page_ram : nullptr);
}

// The bus gets plain pointers to this object and to devices it owns, so this object must stay
// alive as long as the bus uses them.
void PageEngineFpga::Attach(SimBus& bus)
{
    bus.Map(FpgaMap::kBase, FpgaMap::kBlockSize, this);
    bus.Map(FpgaMap::kTickCounter, 2, m_tick.get());
    bus.Map(FpgaMap::kStreamRegs, FpgaMap::kStreamRegsSize, m_stream.get());
    bus.Map(FpgaMap::kStreamRam, FpgaMap::kStreamRamSize, m_window.get());
}

void PageEngineFpga::StopTickCounter(bool stopped) { m_tick->m_stopped = stopped; }

// The limits count status polls in WaitReady. The read limit also covers the verify that follows a
// program. With a limit of 0 every participating socket counts as timed out.
void PageEngineFpga::SetEnginePollLimits(std::uint32_t program, std::uint32_t read)
{
    m_program_polls = program;
    m_read_polls = read;
}

// Takes a full CPU address of a single byte and a mask within that byte. Entries add up and are
// applied in order, so for the same bit the last one wins.
void PageEngineFpga::StickBits(hw::addr_t address, std::uint8_t mask, bool level)
{
    m_stuck.push_back({address, mask, level});
}

// Bends those bits of a big-endian access that fall on stuck bytes. For a 4-byte access at A, a
// stuck byte at A + 3 has shift 0 and one at A has shift 24; bytes outside the access are skipped.
std::uint32_t PageEngineFpga::ApplyStuck(hw::addr_t address, unsigned bytes, std::uint32_t value) const
{
    for (const Stuck& s : m_stuck) {
        if (s.address < address || s.address >= address + bytes) continue;
        const unsigned shift = 8 * (bytes - 1 - (s.address - address));
        const std::uint32_t bits = static_cast<std::uint32_t>(s.mask) << shift;
        value = s.level ? (value | bits) : (value & ~bits);
    }
    return value;
}

// ---------------------------------------------------------------- bus side

std::uint8_t* PageEngineFpga::RamAt(hw::addr_t offset, std::uint32_t& left)
{
    // The page RAM of the build first: the self tests and transfers run there.
    std::vector<std::uint8_t>& main = m_build == FpgaBuild::FluxDrive ? m_page_ram : m_buffer;
    const hw::addr_t main_first = m_build == FpgaBuild::FluxDrive ? kPageRam : kRamFirst;
    // An offset below main_first becomes a huge number in this unsigned comparison and fails it,
    // so one test covers both ends.
    if (offset - main_first < main.size() && m_build != FpgaBuild::Standard) {
        // Callers compare `left` with their access size, so an access that starts inside a RAM but
        // runs past its end is refused.
        left = static_cast<std::uint32_t>(main.size() - (offset - main_first));
        return &main[offset - main_first];
    }
    auto region = [&](hw::addr_t first, std::vector<std::uint8_t>& ram) -> std::uint8_t* {
        if (offset < first || offset >= first + ram.size()) return nullptr;
        left = static_cast<std::uint32_t>(first + ram.size() - offset);
        return &ram[offset - first];
    };
    std::uint8_t* cell = region(kAddressRam, m_address_ram);
    if (cell) return cell;
    if (m_build == FpgaBuild::FluxDrive) return region(kPageRam, m_page_ram);
    if (m_build != FpgaBuild::SpeedUp) return nullptr;
    cell = region(kRamFirst, m_buffer);
    // The second buffer exists only from revision 4 of the SpeedUp build.
    if (!cell && m_revision >= 4) cell = region(kSecondBuffer, m_second);
    return cell;
}

// Must stay in step with RegisterRead and RegisterWrite, whose default cases say nothing: an
// offset missing here is reported as an error before it reaches them.
bool PageEngineFpga::HasRegister(hw::addr_t offset) const
{
    switch (offset) {
    case 0x80: case 0x84: case 0x88: case 0x8C: case 0x90: case 0x94: case 0x98: case 0xA0: case 0xA4:
        return true;
    case 0xA8:
        return m_build == FpgaBuild::SpeedUp && m_revision >= 5;
    case 0xAC:
        return m_build == FpgaBuild::SpeedUp && m_revision >= 6;
    case 0xB0: case kFillAddress:
        return m_build == FpgaBuild::FluxDrive;
    default:
        return false;
    }
}

std::uint32_t PageEngineFpga::Read(hw::addr_t offset, unsigned bytes)
{
    if (m_build == FpgaBuild::Standard) return NandFpga::Read(offset, bytes);
    // Done before any access other than to the gang port takes effect, so a run of gang port data
    // is settled before registers or RAMs change.
    if (offset != kGang) FlushDataRun();
    if (offset >= kRamFirst) {
        ModelClock().Advance(ModelTiming().access_ns);
        std::uint32_t left = 0;
        const std::uint8_t* cell = RamAt(offset, left);
        if (!cell || left < bytes) {
            Error("read of B+0x%X, outside this FPGA's RAMs", static_cast<unsigned>(offset));
            return 0;
        }
        return LoadBytes(cell, bytes);
    }
    if (offset >= 0x80 && offset <= kFillAddress) {
        ModelClock().Advance(ModelTiming().access_ns);
        // Engine registers take 32-bit accesses only; narrower ones are reported and read 0.
        if (!HasRegister(offset) || bytes != 4) {
            Error("read of B+0x%X (%u bytes): no such register on this FPGA", static_cast<unsigned>(offset), bytes);
            return 0;
        }
        // A stuck bit reads its level, also in the registers the CPU only reads.
        const std::uint32_t value = RegisterRead(offset);
        return m_stuck.empty() ? value : ApplyStuck(FpgaMap::kBase + offset, bytes, value);
    }
    // A non-zero first mask register means the engine, not the CPU, drives the NAND bus.
    if (offset == kGang && m_masks[0] != 0) {
        // The engine holds the NAND lines: the CPU's read reaches no socket.
        ModelClock().Advance(ModelTiming().access_ns);
        return 0;
    }
    return NandFpga::Read(offset, bytes);
}

void PageEngineFpga::Write(hw::addr_t offset, unsigned bytes, std::uint32_t value)
{
    if (m_build == FpgaBuild::Standard) {
        NandFpga::Write(offset, bytes, value);
        return;
    }
    if (offset != FpgaMap::kGangPort - FpgaMap::kBase) FlushDataRun();
    // Applied before the address is decoded, so it reaches registers as well as RAMs. In the
    // control register a stuck bit can therefore set or suppress a start or the reset.
    if (!m_stuck.empty()) value = ApplyStuck(FpgaMap::kBase + offset, bytes, value);
    if (offset >= kRamFirst) {
        ModelClock().Advance(ModelTiming().access_ns);
        std::uint32_t left = 0;
        std::uint8_t* cell = RamAt(offset, left);
        if (!cell || left < bytes) {
            Error("write of B+0x%X, outside this FPGA's RAMs", static_cast<unsigned>(offset));
            return;
        }
        StoreBytes(cell, bytes, value);
        return;
    }
    if (offset >= 0x80 && offset <= kFillAddress) {
        ModelClock().Advance(ModelTiming().access_ns);
        if (!HasRegister(offset) || bytes != 4) {
            Error("write of B+0x%X (%u bytes) = 0x%X: no such register on this FPGA", static_cast<unsigned>(offset),
                  bytes, static_cast<unsigned>(value));
            return;
        }
        RegisterWrite(offset, value);
        return;
    }
    if (offset == kGang && m_masks[0] != 0)
        Error("gang port write 0x%X while the page engine owns the NAND bus", static_cast<unsigned>(value));
    NandFpga::Write(offset, bytes, value);
}

// Reading has a side effect at 0x80 only among the engine's own registers: each read of the
// control register counts as one poll.
std::uint32_t PageEngineFpga::RegisterRead(hw::addr_t offset)
{
    switch (offset) {
    case 0x80: return ControlRead();
    case 0x84: return m_config;
    case 0x88: return m_transfer;
    // Reads 0 in reset, and also while an operation runs, because Start clears the result and only
    // Finish fills it.
    case 0x8C: return (m_control & kReset) ? 0 : m_compare;
    case 0x90: return m_masks[0];
    case 0x94: return m_masks[1];
    case 0x98: return m_masks[2];
    case 0xA0: return m_pin_route;
    case 0xA4: return (m_control & kReset) ? 0 : m_bit_errors;
    case 0xA8: return m_ext_pins;
    case 0xAC: return m_busy_wait;
    case 0xB0: return m_page_start;
    case kFillAddress: return m_stream->FillAddressRead();
    default: return 0;
    }
}

void PageEngineFpga::RegisterWrite(hw::addr_t offset, std::uint32_t value)
{
    switch (offset) {
    case 0x80: ControlWrite(value); return;
    case 0x84: m_config = value; return;
    case 0x88: m_transfer = value; return;
    case 0x8C: Error("write 0x%X to the compare result", static_cast<unsigned>(value)); return;
    case 0x90: m_masks[0] = value; return;
    case 0x94: m_masks[1] = value; return;
    case 0x98: m_masks[2] = value; return;
    case 0xA0: m_pin_route = value; return;
    case 0xA4: Error("write 0x%X to the bit-error register", static_cast<unsigned>(value)); return;
    case 0xA8: m_ext_pins = value; return;
    case 0xAC: m_busy_wait = value; return;
    case 0xB0: m_page_start = value; return;
    case kFillAddress: m_stream->FillAddressWrite(value); return;
    default: return;
    }
}

// ---------------------------------------------------------------- engine

std::uint32_t PageEngineFpga::ControlRead()
{
    if (m_busy && !m_engine_stuck) {
        if (m_busy_left > 0)
            --m_busy_left;
        else
            Finish();
    }
    const std::uint32_t status = (m_control & kReset) ? 0 : (m_busy ? 0x01 : m_status);
    return m_control | status;
}

// Reset is handled before the start bits, so a write with both clears the results and is then
// refused as a start.
void PageEngineFpga::ControlWrite(std::uint32_t value)
{
    // Start bits act once and are not stored, so they never read back and a later write does not
    // repeat them.
    m_control = value & (kReset | kInput);
    if (m_control & kReset) {
        // The operation in flight is dropped with its outcome.
        m_busy = false;
        m_status = 0;
        m_compare = 0;
        m_bit_errors = 0;
    }
    const std::uint32_t starts = value & kStarts;
    if (!starts) return;
    if (BitCount(starts) != 1) {
        Error("page engine start bits 0x%X at once", static_cast<unsigned>(starts));
        return;
    }
    if (m_control & kReset) {
        Error("page engine started while held in reset");
        return;
    }
    Start(starts);
}

// Answers a mask with bit s for socket s. Empty or unpowered sockets are left out and so can
// neither fail nor report differences.
std::uint8_t PageEngineFpga::Participants() const
{
    std::uint8_t duts = 0;
    for (int s = 0; s < kSockets; ++s)
        if (TakesPart(s) && SocketPresent(s) && Part(s).Powered()) duts = static_cast<std::uint8_t>(duts | (1u << s));
    return duts;
}

// Gives one bus cycle to each chosen part but charges its time once, since the sockets share the
// cycle. An empty mask still costs a cycle. The mask is a copy, so a step may change the caller's
// own.
template <class Step>
void PageEngineFpga::Lockstep(std::uint8_t duts, Step step)
{
    for (int s = 0; s < kSockets; ++s)
        if (duts & (1u << s)) step(Part(s), s);
    ModelClock().Advance(ModelTiming().nand_cycle_ns);
}

// Whether every part of `duts` takes the next `n` data cycles as a run: then
// the engine's lockstep over them is the same as one run per part.
bool PageEngineFpga::TakeDataRun(std::uint8_t duts, std::size_t n, bool in)
{
    for (int s = 0; s < kSockets; ++s)
        if ((duts & (1u << s)) && !Part(s).TakesDataRun(static_cast<std::uint32_t>(n), in)) return false;
    return true;
}

// Polls until all parts are ready or `limit` polls are used up, and answers the sockets that
// failed or never became ready. Without check_status only the time-outs are reported. The parts
// are left showing their status, so a read must send 0x00 before it takes data.
std::uint8_t PageEngineFpga::WaitReady(std::uint8_t duts, std::uint32_t limit, bool check_status)
{
    Lockstep(duts, [](NandPart& p, int) { p.Command(0x70); });
    std::uint8_t waiting = duts, failed = 0;
    for (std::uint32_t n = 0; n < limit && waiting; ++n) {
        Lockstep(waiting, [&](NandPart& p, int s) {
            const std::uint8_t status = p.DataOut();
            if (!(status & 0x40)) return;
            // A ready part gets no further polls. The status is masked with 0xC1: 0xC0 passes,
            // while 0xC1 (operation failed) and 0x40 (write protected) fail.
            waiting = static_cast<std::uint8_t>(waiting & ~(1u << s));
            // Not write protected, ready, not failed: the standard path's own test.
            if (check_status && (status & 0xC1) != 0xC0) failed = static_cast<std::uint8_t>(failed | (1u << s));
        });
    }
    return static_cast<std::uint8_t>(failed | waiting);
}

void PageEngineFpga::SendAddress(std::uint8_t duts, std::uint8_t command, const Address& address, unsigned cycles)
{
    Lockstep(duts, [&](NandPart& p, int) { p.Command(command); });
    // The cycles are common to the sockets but the bytes are not: each socket may get its own row
    // and so work on a different block.
    for (unsigned k = 0; k < cycles; ++k) Lockstep(duts, [&](NandPart& p, int s) { p.Address(address[k][s]); });
}

// Reads the page and adds each socket's differing bits to `counts`, which the caller must have
// zeroed. Answers the sockets that timed out; they get no data cycles and their counts stay as
// they were.
std::uint8_t PageEngineFpga::ReadAndCompare(std::uint8_t duts, const Address& address, unsigned cycles,
                                            const std::vector<std::uint8_t>& data, std::uint32_t counts[4])
{
    SendAddress(duts, 0x00, address, cycles);
    if (m_config & kReadConfirm) Lockstep(duts, [](NandPart& p, int) { p.Command(0x30); });
    const std::uint8_t timed_out = WaitReady(duts, m_read_polls, false);
    const std::uint8_t ready = static_cast<std::uint8_t>(duts & ~timed_out);
    Lockstep(ready, [](NandPart& p, int) { p.Command(0x00); });
    // Cycle by cycle until the rest can go as one run: the first data cycle
    // after 0x00 alone is the one that takes a part back to data output.
    for (std::size_t done = 0; done < data.size();) {
        const std::size_t rest = data.size() - done;
        // With 2112 bytes and no tracing, typically the first byte goes as a single cycle and the
        // other 2111 as one run.
        if (TakeDataRun(ready, rest, false)) {
            for (int s = 0; s < kSockets; ++s)
                if (ready & (1u << s))
                    counts[s] += Part(s).CompareOutRun(data.data() + done, static_cast<std::uint32_t>(rest));
            // Charges what single cycles would have cost, so taking the fast way does not change
            // the timing.
            ModelClock().Advance(static_cast<std::uint64_t>(rest) * ModelTiming().nand_cycle_ns);
            break;
        }
        const std::uint8_t expected = data[done++];
        Lockstep(ready, [&](NandPart& p, int s) { counts[s] += BitCount(static_cast<std::uint8_t>(p.DataOut() ^ expected)); });
    }
    // The engine leaves the parts showing their status, as after a program.
    Lockstep(ready, [](NandPart& p, int) { p.Command(0x70); });
    return timed_out;
}

// Programs the same data into all chosen parts. Every kind of failure, including a difference
// found by the verify, ends up in `failed`; the compare result and bit-error counts are not filled
// in.
PageEngineFpga::Outcome PageEngineFpga::RunProgram(std::uint8_t duts, const Address& address, unsigned cycles,
                                                   const std::vector<std::uint8_t>& data)
{
    Outcome o;
    SendAddress(duts, 0x80, address, cycles);
    if (TakeDataRun(duts, data.size(), true)) {
        for (int s = 0; s < kSockets; ++s)
            if (duts & (1u << s)) Part(s).DataInRun(data.data(), static_cast<std::uint32_t>(data.size()));
        ModelClock().Advance(static_cast<std::uint64_t>(data.size()) * ModelTiming().nand_cycle_ns);
    } else {
        for (std::uint8_t byte : data) Lockstep(duts, [&](NandPart& p, int) { p.DataIn(byte); });
    }
    Lockstep(duts, [](NandPart& p, int) { p.Command(0x10); });
    o.failed = WaitReady(duts, m_program_polls, true);
    if (m_config & kInterleavedVerify) {
        // Parts whose program already failed are not read back; they stay failed whatever they
        // hold.
        const std::uint8_t written = static_cast<std::uint8_t>(duts & ~o.failed);
        std::uint32_t counts[4] = {0, 0, 0, 0};
        o.failed |= ReadAndCompare(written, address, cycles, data, counts);
        for (int s = 0; s < kSockets; ++s)
            if (counts[s]) o.failed = static_cast<std::uint8_t>(o.failed | (1u << s));
    }
    return o;
}

// Here `failed` means only a time-out. Differences go to `compare` and `bit_errors`, unlike in
// RunProgram.
PageEngineFpga::Outcome PageEngineFpga::RunCompare(std::uint8_t duts, const Address& address, unsigned cycles,
                                                   const std::vector<std::uint8_t>& data)
{
    Outcome o;
    std::uint32_t counts[4] = {0, 0, 0, 0};
    o.failed = ReadAndCompare(duts, address, cycles, data, counts);
    for (int s = 0; s < kSockets; ++s) {
        if (!counts[s]) continue;
        o.compare = static_cast<std::uint8_t>(o.compare | (1u << s));
        // Bits 0 to 3 mark sockets that differ, bits 4 to 7 those with more than 15 wrong bits,
        // whose 4-bit count stops at 15. With 3 wrong bits in socket 1 and 20 in socket 2, compare
        // is 0x46 and bit_errors 0xF30.
        if (counts[s] > 15) o.compare = static_cast<std::uint8_t>(o.compare | (1u << (s + 4)));
        o.bit_errors |= (counts[s] > 15 ? 15u : counts[s]) << (4 * s);
    }
    return o;
}

void PageEngineFpga::Start(std::uint32_t start_bits)
{
    // A second start leaves the running operation and its pending outcome alone.
    if (m_busy) {
        Error("page engine started while busy");
        return;
    }
    if (m_masks[0] == 0) Error("page engine started while the CPU owns the NAND bus");
    if ((m_config & 0x700) != 0x300)
        Error("page engine configured for another bus than 8 bits (0x%X)", static_cast<unsigned>(m_config));

    const bool second = m_transfer & kSecondSet;
    const std::uint32_t words = m_transfer & 0xFFFF;
    const unsigned cycles = m_config & 0x7;
    Address address{};
    for (unsigned k = 0; k < cycles && k < address.size(); ++k) {
        // Each word holds one address cycle, with socket 0 in the lowest byte: 0x04030201 sends 01
        // to socket 0 and 04 to socket 3.
        const std::uint32_t word = LoadBytes(&m_address_ram[(second ? 0x20 : 0) + 4 * k], 4);
        for (int s = 0; s < kSockets; ++s) address[k][s] = static_cast<std::uint8_t>(word >> (8 * s));
    }
    std::vector<std::uint8_t>& data = m_data;
    // If the buffer turns out too small the data stays all 0xFF, and programming that clears no
    // bits.
    data.assign(words, 0xFF);
    if (m_build == FpgaBuild::FluxDrive) {
        // The page RAM is a ring: the page may wrap round its end.
        const std::size_t ring = m_page_ram.size();
        for (std::size_t i = 0; i < words;) {
            const std::size_t at = (m_page_start + i) % ring;
            // Copies up to the end of the ring, then goes on at its start: a 2112-byte page that
            // begins 100 bytes before the end is copied as 100 and then 2012 bytes.
            const std::size_t n = std::min<std::size_t>(words - i, ring - at);
            std::memcpy(&data[i], &m_page_ram[at], n);
            i += n;
        }
    } else {
        // The select bit itself lands on 0x2000 after the shift and must be masked out of the
        // offset. A transfer of 0x60000840 gives 0x6000, then 0x4000: 2112 bytes from the second
        // buffer at 0x14000.
        const hw::addr_t first = kRamFirst + (second ? ((m_transfer >> 16) & ~0x2000u) : 0);
        std::uint32_t left = 0;
        const std::uint8_t* cell = RamAt(first, left);
        if (!cell || left < words)
            Error("page engine buffer B+0x%X holds fewer than %u bytes", static_cast<unsigned>(first),
                  static_cast<unsigned>(words));
        else
            data.assign(cell, cell + words);
    }

    // The operation runs beside the CPU: its cycles are timed from now, and
    // the CPU's clock moves on to its end only when a poll finds it done.
    Clock& clock = ModelClock();
    // For example, started at 1000 ns with 300000 ns of cycles, m_done_at is 301000 and the clock
    // returns to 1000, so the CPU can do other work in the meantime.
    const std::uint64_t started = clock.NowNs();
    const std::uint8_t duts = Participants();
    const bool program = start_bits == kStartProgram;
    m_outcome = program ? RunProgram(duts, address, cycles, data) : RunCompare(duts, address, cycles, data);
    m_done_at = clock.NowNs();
    clock.Reset();
    clock.Advance(started);

    m_busy = true;
    // Set after the NAND work is done: this many control reads will still answer busy, however
    // long the cycles took.
    m_busy_left = m_engine_busy_polls;
    m_status = 0;
    m_compare = 0;
    m_bit_errors = 0;
    // The failed sockets are logged shifted by 4, as the control register shows them. The entry is
    // made at the start, so an operation that is later reset is in the log too.
    m_operations.push_back({program ? 'P' : 'C', duts, static_cast<std::uint8_t>(m_outcome.failed << 4),
                            m_outcome.compare, words, second});
}

// Called from ControlRead once the busy polls are used up. Failed sockets go to bits 4 to 7 of the
// status, clear of the busy bit: socket 1 alone gives 0x20.
void PageEngineFpga::Finish()
{
    m_busy = false;
    m_status = static_cast<std::uint32_t>(m_outcome.failed) << 4;
    m_compare = m_outcome.compare;
    m_bit_errors = m_outcome.bit_errors;
    ModelClock().AdvanceTo(m_done_at);
}

}  // namespace sim
