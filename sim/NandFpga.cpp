/*
 * Turns the host's register accesses into NAND bus cycles on the simulated parts and answers with
 * their data. Read and Write charge the clock, send the gang port down a short path and sort other
 * offsets through Lookup. Successive gang data bytes are held as a run, written bytes in m_run and
 * reads as a count in m_out_n, and reach the parts in one call. Whatever could change where a run
 * goes or what it returns has to flush it first, as the host's supply, pin and pause calls do.
 */
#include "NandFpga.h"

#include <cstdarg>
#include <cstdio>

#include "TextFormat.h"

namespace sim {

namespace {

constexpr hw::addr_t ResOffset(int index) { return FpgaMap::Resource(index) - FpgaMap::kBase; }
// The same as a constant, for the per-access paths.
template <int Index>
constexpr hw::addr_t kRes = ResOffset(Index);
constexpr hw::addr_t kGang = FpgaMap::kGangPort - FpgaMap::kBase;
constexpr hw::addr_t kSingle = FpgaMap::kSinglePort - FpgaMap::kBase;
constexpr hw::addr_t kCompareData = FpgaMap::kCompareData - FpgaMap::kBase;
constexpr hw::addr_t kCompareMask = FpgaMap::kCompareMask - FpgaMap::kBase;
constexpr hw::addr_t kScope = FpgaMap::kScope - FpgaMap::kBase;
constexpr hw::addr_t kRamFirst = 0x10000, kRamEnd = 0x20000;

// Resources the host hands out, and the registers of the block's own layout.
const int kResources[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15, 16, 21, 26};
const hw::addr_t kBlockRegisters[] = {0x80, 0x84, 0x88, 0x8C, 0x90, 0x94, 0x98, 0xA0,
                                      0xA4, 0xA8, 0xAC, 0xB0, 0x250};

// Shifting a 32-bit 1 by 32 is undefined, so four bytes are answered apart. Two bytes give (1 <<
// 16) - 1 = 0xFFFF.
std::uint32_t WidthMask(unsigned bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

}  // namespace

// The free-running tick counter at its fixed address: one tick per read.
class NandFpga::TickCounter : public BusDevice {
public:
    explicit TickCounter(NandFpga& fpga) : m_fpga(fpga) {}
    std::uint32_t Read(hw::addr_t, unsigned) override
    {
        m_fpga.m_clock.Advance(m_fpga.m_timing.access_ns);
        // Counts reads, not modeled time. The count is 16 bits wide, so 0xFFFF is followed by 0.
        return ++m_ticks;
    }
    void Write(hw::addr_t, unsigned, std::uint32_t value) override
    {
        m_fpga.Error("write 0x%X to the tick counter", static_cast<unsigned>(value));
    }

private:
    NandFpga& m_fpga;
    std::uint16_t m_ticks = 0;
};

NandFpga::NandFpga() : m_ram(kRamEnd - kRamFirst, 0), m_tick(new TickCounter(*this))
{
    // Room for two pages, so that holding a page's bytes does not reallocate.
    m_run.reserve(2 * NandGeometry::kPageBytes);
    for (auto& part : m_parts) part.reset(new NandPart(m_clock, m_timing));
    // Offsets not defined here, such as those of resources 10 and 11, are reported as errors when
    // the bus touches them.
    for (int r : kResources) Define(ResOffset(r));
    for (hw::addr_t a : kBlockRegisters) Define(a);
    Define(kGang);
    Define(kSingle);
    Define(kCompareData);
    Define(kCompareMask);
    Define(kScope);
    SetVersion(8, 0);
}

void NandFpga::Define(hw::addr_t offset)
{
    if (offset < kRegisterSpan) m_defined[offset] = true;
}

NandFpga::~NandFpga() = default;

void NandFpga::Attach(SimBus& bus)
{
    bus.Map(FpgaMap::kBase, FpgaMap::kBlockSize, this);
    // The tick counter lies outside the controller's block, so it is mapped as a device of its
    // own.
    bus.Map(FpgaMap::kTickCounter, 2, m_tick.get());
}

void NandFpga::Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_errors.push_back(FormatText(format, args));
    va_end(args);
}

std::vector<std::string> NandFpga::AllProtocolErrors() const
{
    // A part records errors only when it receives the cycles, so a held run is delivered before
    // the lists are read.
    FlushDataRun();
    std::vector<std::string> all;
    for (const std::string& e : m_errors) all.push_back("FPGA: " + e);
    for (int s = 0; s < kSockets; ++s)
        for (const std::string& e : m_parts[s]->ProtocolErrors()) all.push_back("DUT" + std::to_string(s) + ": " + e);
    return all;
}

void NandFpga::SetVersion(std::uint16_t version, std::uint8_t revision)
{
    // Stored directly, because a bus write to this register is refused. Version 8 with revision 1
    // gives 0x01000008.
    m_regs[kRes<12>] = (static_cast<std::uint32_t>(revision) << 24) | version;
}

void NandFpga::SetSocketPresent(int socket, bool present)
{
    FlushDataRun();
    m_present[socket & 3] = present;
}

void NandFpga::InsertNewPart(int socket)
{
    // A held read run keeps positions inside the old part's data, so it must end before that part
    // is destroyed.
    FlushDataRun();
    auto& part = m_parts[socket & 3];
    part.reset(new NandPart(m_clock, m_timing));
    // The new part starts with the socket's present supply state, not always unpowered.
    part->SetPowered(m_supply1_on);
}

void NandFpga::SetTracing(bool on)
{
    FlushDataRun();
    for (auto& part : m_parts) part->SetTracing(on);
}

std::uint16_t NandFpga::DutStatus() const { return Res(6); }

std::uint16_t NandFpga::Res(int index) const
{
    // Resources sit 0x10 apart; only the low 16 bits of a slot are used here.
    return static_cast<std::uint16_t>(m_regs[kRes<0> + 0x10u * static_cast<hw::addr_t>(index)]);
}

void NandFpga::SetDutStatus(std::uint16_t value)
{
    // The active bits choose which sockets a run belongs to, so the run ends under the old ones.
    FlushDataRun();
    m_regs[kRes<6>] = value;
}

// Costs no modeled time and reports no error; an undefined offset gives 0.
std::uint32_t NandFpga::PeekRegister(hw::addr_t offset) const
{
    return Defined(offset) ? m_regs[offset] : 0;
}

void NandFpga::HostSupplySet(int supply, std::uint16_t level)
{
    FlushDataRun();
    // Only supply 1 powers the parts; a change of another supply merely ends the held run.
    if (supply != 1) return;
    m_supply1_on = level != 0;
    for (auto& part : m_parts) part->SetPowered(m_supply1_on);
}

void NandFpga::HostPause(std::uint32_t)
{
    FlushDataRun();
    for (auto& part : m_parts) part->FinishBusy();
}

void NandFpga::HostPinSet(PIN_NAME_E pin, PIN_LEVEL_E level)
{
    FlushDataRun();
    if (pin == PIN_WP) {
        for (auto& part : m_parts) part->SetWriteProtect(level == PIN_LOW);
    } else if (pin == PIN_CE) {
        const bool was = m_host_ce_low;
        // The level is remembered even while the pin register is in control, so that it is right
        // when control returns to the pin. Parts are told only of a real change under pin control.
        m_host_ce_low = level == PIN_LOW;
        if (!(Res(26) & 0x0100) && was != m_host_ce_low)
            for (auto& part : m_parts) part->ChipEnable(m_host_ce_low);
    }
}

// The ports and resource 12 are also marked as defined, so they must be recognized before the
// general register case.
bool NandFpga::Lookup(hw::addr_t offset, Kind& kind) const
{
    if (offset >= kRamFirst && offset < kRamEnd) {
        kind = Kind::Ram;
        return true;
    }
    if (offset == kGang) {
        kind = Kind::GangPort;
        return true;
    }
    if (offset == kSingle) {
        kind = Kind::SinglePort;
        return true;
    }
    if (offset == kRes<12>) {
        kind = Kind::ReadOnly;
        return true;
    }
    kind = Kind::Register;
    return Defined(offset);
}

bool NandFpga::ChipEnableLow(int s) const
{
    // Bit 0x0100 of resource 26 hands chip enable to resource 4, where a set bit s means high,
    // that is, not selected. Otherwise one host pin serves all sockets.
    if (Res(26) & 0x0100) return !(m_regs[kRes<4>] & (1u << s));
    return m_host_ce_low;
}

bool NandFpga::TakesPart(int s) const
{
    return (Res(6) & (1u << (12 + s))) && ChipEnableLow(s);
}

void NandFpga::NotifyChipEnable(std::uint32_t old_adx)
{
    if (!(Res(26) & 0x0100)) return;
    const std::uint32_t adx = m_regs[kRes<4>];
    // Only sockets whose bit changed are told: going from 0x0F to 0x0E enables socket 0 alone.
    // Changes of the CLE and ALE bits in the same register cause no chip enable event.
    for (int s = 0; s < kSockets; ++s)
        if (((old_adx ^ adx) >> s) & 1) m_parts[s]->ChipEnable(!((adx >> s) & 1));
}

// The sockets that take part in a gang cycle: active in resource 6 and with
// chip enable low.  Read once per cycle: this runs for every byte of a page.
std::uint8_t NandFpga::CycleSockets() const
{
    const std::uint32_t active = (Res(6) >> 12) & 0xF;
    if (!(Res(26) & 0x0100)) return static_cast<std::uint8_t>(m_host_ce_low ? active : 0);
    // With resource 6 at 0x3000 and resource 4 at 0x02, sockets 0 and 1 are active but 1 is
    // deselected, which leaves the mask 0x1.
    return static_cast<std::uint8_t>(active & ~m_regs[kRes<4>] & 0xF);
}

void NandFpga::GangWrite(std::uint16_t value)
{
    // Whatever could change where a held run goes ends it first, so an open
    // run takes the next byte as it is.
    if (!m_run.empty()) {
        m_run.push_back(static_cast<std::uint8_t>(value));
        return;
    }
    if (m_regs[kRes<8>] & 0x40) return;  // data pins only
    const std::uint32_t adx = m_regs[kRes<4>];
    // These two bits of resource 4 decide whether the byte is a command, an address or, with both
    // clear, data.
    const bool cle = adx & 0x10, ale = adx & 0x20;
    if (cle && ale) {
        Error("gang write 0x%X with CLE and ALE both set", static_cast<unsigned>(value));
        return;
    }
    // With 0xFFFF in resource 7, socket s takes its byte from resource s instead of the written
    // value.
    const bool own_words = Res(7) == 0xFFFF;
    const std::uint8_t sockets = CycleSockets();
    // A run holds one byte sequence for all its sockets, so cycles with own words cannot join one.
    if (!cle && !ale && !own_words) {
        std::uint8_t takers = 0;
        for (int s = 0; s < kSockets; ++s)
            if (((sockets >> s) & 1) && m_present[s] && m_parts[s]->Powered()) takers = static_cast<std::uint8_t>(takers | (1u << s));
        bool held = takers != 0;
        // One part that cannot take the byte as part of a run keeps the run from opening; the byte
        // then goes to each part singly.
        for (int s = 0; s < kSockets; ++s)
            if (((takers >> s) & 1) && !m_parts[s]->TakesDataRun(1, true)) held = false;
        if (held) {
            m_run_sockets = takers;
            m_run.push_back(static_cast<std::uint8_t>(value));
            return;
        }
    }
    for (int s = 0; s < kSockets; ++s) {
        if (!((sockets >> s) & 1) || !m_present[s]) continue;
        NandPart& part = *m_parts[s];
        if (!part.Powered()) continue;
        const std::uint8_t byte = static_cast<std::uint8_t>(own_words ? Res(s) : value);
        if (cle)
            part.Command(byte);
        else if (ale)
            part.Address(byte);
        else
            part.DataIn(byte);
    }
}

// Delivers the held bytes to the sockets chosen when the run opened, not to those selected now. It
// is const so that readers such as AllProtocolErrors can settle the parts first.
void NandFpga::FlushRun() const
{
    const std::uint32_t n = static_cast<std::uint32_t>(m_run.size());
    for (int s = 0; s < kSockets; ++s) {
        if (!((m_run_sockets >> s) & 1)) continue;
        NandPart& part = *m_parts[s];
        if (part.TakesDataRun(n, true))
            part.DataInRun(m_run.data(), n);
        else
            for (std::uint8_t byte : m_run) part.DataIn(byte);  // the cycles past the page are refused one by one
    }
    m_run.clear();
}

// Opens a run only if every selected socket can serve it; otherwise GangRead takes the cycle
// socket by socket. The run counts as open only once m_out_n is above 0, so the caller must follow
// with HeldRead.
bool NandFpga::StartReadRun(std::uint8_t sockets)
{
    std::uint32_t left = NandGeometry::kPageBytes;
    for (int s = 0; s < kSockets; ++s) {
        if (!((sockets >> s) & 1)) continue;
        const NandPart& part = *m_parts[s];
        if (!m_present[s] || !part.Powered() || !part.TakesDataRun(1, false)) return false;
        m_out_from[s] = part.DataOutAt();
        // The shortest remainder limits the run: with 2112 and 2100 bytes left on two sockets it
        // ends after 2100.
        left = std::min(left, part.DataOutLeft());
    }
    m_out_sockets = sockets;
    m_out_left = left;
    m_out_n = 0;
    return true;
}

inline std::uint16_t NandFpga::HeldRead()
{
    // Set bits of the mask register are ignored in the comparison, so the inverse gives the bits
    // that count.
    const std::uint16_t keep = static_cast<std::uint16_t>(~m_regs[kCompareMask]);
    const std::uint16_t compare = static_cast<std::uint16_t>(m_regs[kCompareData]);
    const bool own_words = Res(26) & 0x0008;
    std::uint16_t answer = 0;
    for (int s = 0; s < kSockets; ++s) {
        if (!((m_out_sockets >> s) & 1)) continue;
        const std::uint16_t word = m_out_from[s][m_out_n];
        // The host finds the word of socket s in resource 13 + s afterwards, beside the pass or
        // fail bits returned.
        m_regs[kRes<13> + 0x10u * static_cast<hw::addr_t>(s)] = word;
        const std::uint16_t expected = own_words ? Res(s) : compare;
        // A word of 0xFE against 0xFF under mask 0xFF00 differs in bit 0, so bit s is set. An
        // answer of 0 means every socket matched.
        if ((word ^ expected) & keep) answer = static_cast<std::uint16_t>(answer | (1u << s));
    }
    ++m_out_n;
    return answer;
}

void NandFpga::FlushReadRun() const
{
    // The parts have not seen the held reads; telling each the count moves its output position on
    // to match.
    for (int s = 0; s < kSockets; ++s)
        if ((m_out_sockets >> s) & 1) m_parts[s]->DataOutRun(m_out_n);
    m_out_n = 0;
}

std::uint16_t NandFpga::GangRead()
{
    // Whatever could change what a held read returns ends the run first.
    if (m_out_n != 0) {
        if (m_out_n < m_out_left) return HeldRead();
        // The run is used up, so the parts catch up before this read tries to open a new one.
        FlushReadRun();
    }
    if (m_regs[kRes<8>] & 0x40) return 0;  // data pins only
    if (m_regs[kRes<4>] & 0x30) {
        Error("gang read with CLE or ALE set");
        return 0;
    }
    const std::uint16_t mask = static_cast<std::uint16_t>(m_regs[kCompareMask]);
    const std::uint16_t compare = static_cast<std::uint16_t>(m_regs[kCompareData]);
    const bool own_words = Res(26) & 0x0008;
    const std::uint8_t sockets = CycleSockets();
    if (sockets != 0 && StartReadRun(sockets)) return HeldRead();
    std::uint16_t answer = 0;
    for (int s = 0; s < kSockets; ++s) {
        if (!((sockets >> s) & 1)) continue;
        NandPart& part = *m_parts[s];
        const bool answers = m_present[s] && part.Powered();
        // A selected socket that is empty or unpowered reads 0x00FF and is still compared, so it
        // shows a mismatch unless that value is expected.
        const std::uint16_t word = answers ? part.DataOut() : 0x00FF;
        m_regs[kRes<13> + 0x10u * static_cast<hw::addr_t>(s)] = word;
        const std::uint16_t expected = own_words ? Res(s) : compare;
        if ((word ^ expected) & static_cast<std::uint16_t>(~mask)) answer = static_cast<std::uint16_t>(answer | (1u << s));
    }
    return answer;
}

std::uint16_t NandFpga::SingleRead()
{
    // Bits 8 and 9 of resource 6 pick the socket. The word is returned itself, with no comparison
    // and no copy in a result resource.
    const int s = (Res(6) >> 8) & 3;
    if (!ChipEnableLow(s) || !m_present[s] || !m_parts[s]->Powered()) return 0x00FF;
    return m_parts[s]->DataOut();
}

std::uint32_t NandFpga::Read(hw::addr_t offset, unsigned bytes)
{
    m_clock.Advance(m_timing.access_ns);
    if (offset == kGang) {  // every byte of a page read
        // Written bytes must reach the parts before a read cycle, or it would see them in their
        // earlier state.
        if (!m_run.empty()) FlushRun();
        if (m_out_n != 0 && m_out_n < m_out_left) return HeldRead();
        return GangRead();
    }
    FlushDataRun();
    return ReadOther(offset, bytes);
}

std::uint32_t NandFpga::ReadOther(hw::addr_t offset, unsigned bytes)
{
    Kind kind;
    if (!Lookup(offset, kind)) {
        Error("read of undefined register B+0x%X (%u bytes)", static_cast<unsigned>(offset), bytes);
        return 0;
    }
    switch (kind) {
    case Kind::GangPort:
        return GangRead();
    case Kind::SinglePort:
        return SingleRead();
    case Kind::Ram: {
        std::uint32_t v = 0;
        // The lowest address is the most significant byte: 0x12 then 0x34 reads as 0x1234. Bytes
        // past the end of the RAM are left out.
        for (unsigned i = 0; i < bytes && offset - kRamFirst + i < m_ram.size(); ++i)
            v = (v << 8) | m_ram[offset - kRamFirst + i];
        return v;
    }
    // The version register also ends here, since it is barred only for writes.
    default:
        return m_regs[offset] & WidthMask(bytes);
    }
}

void NandFpga::Write(hw::addr_t offset, unsigned bytes, std::uint32_t value)
{
    m_clock.Advance(m_timing.access_ns);
    // Every byte of a page programmed or compared comes this way.
    if (offset == kGang) {  // every byte of a page programmed
        // The parts must catch up with the reads already answered before they get a write cycle.
        if (m_out_n != 0) FlushReadRun();
        if (!m_run.empty()) {
            m_run.push_back(static_cast<std::uint8_t>(value & WidthMask(bytes)));
            return;
        }
        GangWrite(static_cast<std::uint16_t>(value & WidthMask(bytes)));
        return;
    }
    if (offset == kCompareData) {
        // The data compared with: a held read run goes on beside it.
        if (!m_run.empty()) FlushRun();
        // HeldRead takes this value afresh for each byte, so the host can set the next expected
        // byte between reads without ending the run.
        m_regs[offset] = value & WidthMask(bytes);
        return;
    }
    FlushDataRun();
    WriteOther(offset, bytes, value);
}

void NandFpga::WriteOther(hw::addr_t offset, unsigned bytes, std::uint32_t value)
{
    Kind kind;
    if (!Lookup(offset, kind)) {
        Error("write of undefined register B+0x%X (%u bytes) = 0x%X", static_cast<unsigned>(offset), bytes,
              static_cast<unsigned>(value));
        return;
    }
    value &= WidthMask(bytes);
    switch (kind) {
    case Kind::GangPort:
        GangWrite(static_cast<std::uint16_t>(value));
        return;
    case Kind::SinglePort:
        Error("write 0x%X to the single-socket port", static_cast<unsigned>(value));
        return;
    case Kind::ReadOnly:
        Error("write 0x%X to the FPGA version register", static_cast<unsigned>(value));
        return;
    case Kind::Ram:
        // Same byte order as the read: 0x1234 in two bytes stores 0x12 first.
        for (unsigned i = 0; i < bytes && offset - kRamFirst + i < m_ram.size(); ++i)
            m_ram[offset - kRamFirst + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
        return;
    case Kind::Register: {
        const std::uint32_t old = m_regs[offset];
        m_regs[offset] = value;
        // Called after the store, because it compares the old value with the one now in the
        // register.
        if (offset == kRes<4>) NotifyChipEnable(old);
        // Every part is told its level under the new owner, even if unchanged; ChipEnableLow
        // already sees the new register value.
        if (offset == kRes<26> && ((old ^ value) & 0x0100)) {
            // Chip enable changes hands between the host's pin and the pin register.
            for (int s = 0; s < kSockets; ++s) m_parts[s]->ChipEnable(ChipEnableLow(s));
        }
        return;
    }
    }
}

}  // namespace sim
