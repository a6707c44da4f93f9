#include "NandFpga.h"

#include <cstdarg>
#include <cstdio>

#include "TextFormat.h"

namespace sim {

namespace {

constexpr hw::addr_t ResOffset(int index) { return FpgaMap::Resource(index) - FpgaMap::kBase; }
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

std::uint32_t WidthMask(unsigned bytes) { return bytes >= 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1; }

}  // namespace

// The free-running tick counter at its fixed address: one tick per read.
class NandFpga::TickCounter : public BusDevice {
public:
    explicit TickCounter(NandFpga& fpga) : m_fpga(fpga) {}
    std::uint32_t Read(hw::addr_t, unsigned) override
    {
        m_fpga.m_clock.Advance(m_fpga.m_timing.access_ns);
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
    for (auto& part : m_parts) part.reset(new NandPart(m_clock, m_timing));
    for (int r : kResources) m_regs[ResOffset(r)] = 0;
    for (hw::addr_t a : kBlockRegisters) m_regs[a] = 0;
    m_regs[kGang] = 0;
    m_regs[kSingle] = 0;
    m_regs[kCompareData] = 0;
    m_regs[kCompareMask] = 0;
    m_regs[kScope] = 0;
    for (int r : kResources) m_res_cell[static_cast<std::size_t>(r)] = &m_regs[ResOffset(r)];
    m_compare_data_cell = &m_regs[kCompareData];
    m_compare_mask_cell = &m_regs[kCompareMask];
    SetVersion(8, 0);
}

NandFpga::~NandFpga() = default;

void NandFpga::Attach(SimBus& bus)
{
    bus.Map(FpgaMap::kBase, FpgaMap::kBlockSize, this);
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
    std::vector<std::string> all;
    for (const std::string& e : m_errors) all.push_back("FPGA: " + e);
    for (int s = 0; s < kSockets; ++s)
        for (const std::string& e : m_parts[s]->ProtocolErrors()) all.push_back("DUT" + std::to_string(s) + ": " + e);
    return all;
}

void NandFpga::SetVersion(std::uint16_t version, std::uint8_t revision)
{
    m_regs[ResOffset(12)] = (static_cast<std::uint32_t>(revision) << 24) | version;
}

void NandFpga::SetSocketPresent(int socket, bool present) { m_present[socket & 3] = present; }

void NandFpga::InsertNewPart(int socket)
{
    auto& part = m_parts[socket & 3];
    part.reset(new NandPart(m_clock, m_timing));
    part->SetPowered(m_supply1_on);
}

void NandFpga::SetTracing(bool on)
{
    for (auto& part : m_parts) part->SetTracing(on);
}

std::uint16_t NandFpga::DutStatus() const { return Res(6); }

std::uint16_t NandFpga::Res(int index) const
{
    if (index >= 0 && index < static_cast<int>(m_res_cell.size()) && m_res_cell[static_cast<std::size_t>(index)])
        return static_cast<std::uint16_t>(*m_res_cell[static_cast<std::size_t>(index)]);
    auto it = m_regs.find(ResOffset(index));
    return static_cast<std::uint16_t>(it->second);
}

void NandFpga::SetDutStatus(std::uint16_t value) { m_regs[ResOffset(6)] = value; }

std::uint32_t NandFpga::PeekRegister(hw::addr_t offset) const
{
    auto it = m_regs.find(offset);
    return it == m_regs.end() ? 0 : it->second;
}

void NandFpga::HostSupplySet(int supply, std::uint16_t level)
{
    if (supply != 1) return;
    m_supply1_on = level != 0;
    for (auto& part : m_parts) part->SetPowered(m_supply1_on);
}

void NandFpga::HostPause(std::uint32_t)
{
    for (auto& part : m_parts) part->FinishBusy();
}

void NandFpga::HostPinSet(PIN_NAME_E pin, PIN_LEVEL_E level)
{
    if (pin == PIN_WP) {
        for (auto& part : m_parts) part->SetWriteProtect(level == PIN_LOW);
    } else if (pin == PIN_CE) {
        const bool was = m_host_ce_low;
        m_host_ce_low = level == PIN_LOW;
        if (!(Res(26) & 0x0100) && was != m_host_ce_low)
            for (auto& part : m_parts) part->ChipEnable(m_host_ce_low);
    }
}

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
    if (offset == ResOffset(12)) {
        kind = Kind::ReadOnly;
        return true;
    }
    if (offset == kCompareData) {
        kind = Kind::Register;
        return true;
    }
    kind = Kind::Register;
    return m_regs.count(offset) != 0;
}

bool NandFpga::ChipEnableLow(int s) const
{
    if (Res(26) & 0x0100) return !(m_regs.at(ResOffset(4)) & (1u << s));
    return m_host_ce_low;
}

bool NandFpga::TakesPart(int s) const
{
    return (Res(6) & (1u << (12 + s))) && ChipEnableLow(s);
}

void NandFpga::NotifyChipEnable(std::uint32_t old_adx)
{
    if (!(Res(26) & 0x0100)) return;
    const std::uint32_t adx = m_regs[ResOffset(4)];
    for (int s = 0; s < kSockets; ++s)
        if (((old_adx ^ adx) >> s) & 1) m_parts[s]->ChipEnable(!((adx >> s) & 1));
}

// The sockets that take part in a gang cycle: active in resource 6 and with
// chip enable low.  Read once per cycle: this runs for every byte of a page.
std::uint8_t NandFpga::CycleSockets() const
{
    const std::uint32_t active = (Res(6) >> 12) & 0xF;
    if (!(Res(26) & 0x0100)) return static_cast<std::uint8_t>(m_host_ce_low ? active : 0);
    return static_cast<std::uint8_t>(active & ~*m_res_cell[4] & 0xF);
}

void NandFpga::GangWrite(std::uint16_t value)
{
    if (*m_res_cell[8] & 0x40) return;  // data pins only
    const std::uint32_t adx = *m_res_cell[4];
    const bool cle = adx & 0x10, ale = adx & 0x20;
    if (cle && ale) {
        Error("gang write 0x%X with CLE and ALE both set", static_cast<unsigned>(value));
        return;
    }
    const bool own_words = Res(7) == 0xFFFF;
    const std::uint8_t sockets = CycleSockets();
    for (int s = 0; s < kSockets; ++s) {
        if (!((sockets >> s) & 1) || !m_present[s] || !m_parts[s]->Powered()) continue;
        const std::uint8_t byte = static_cast<std::uint8_t>(own_words ? Res(s) : value);
        if (cle)
            m_parts[s]->Command(byte);
        else if (ale)
            m_parts[s]->Address(byte);
        else
            m_parts[s]->DataIn(byte);
    }
}

std::uint16_t NandFpga::GangRead()
{
    if (*m_res_cell[8] & 0x40) return 0;  // data pins only
    if (*m_res_cell[4] & 0x30) {
        Error("gang read with CLE or ALE set");
        return 0;
    }
    const std::uint16_t mask = static_cast<std::uint16_t>(*m_compare_mask_cell);
    const std::uint16_t compare = static_cast<std::uint16_t>(*m_compare_data_cell);
    const bool own_words = Res(26) & 0x0008;
    const std::uint8_t sockets = CycleSockets();
    std::uint16_t answer = 0;
    for (int s = 0; s < kSockets; ++s) {
        if (!((sockets >> s) & 1)) continue;
        const bool answers = m_present[s] && m_parts[s]->Powered();
        const std::uint16_t word = answers ? m_parts[s]->DataOut() : 0x00FF;
        *m_res_cell[static_cast<std::size_t>(13 + s)] = word;
        const std::uint16_t expected = own_words ? Res(s) : compare;
        if ((word ^ expected) & static_cast<std::uint16_t>(~mask)) answer = static_cast<std::uint16_t>(answer | (1u << s));
    }
    return answer;
}

std::uint16_t NandFpga::SingleRead()
{
    const int s = (Res(6) >> 8) & 3;
    if (!ChipEnableLow(s) || !m_present[s] || !m_parts[s]->Powered()) return 0x00FF;
    return m_parts[s]->DataOut();
}

std::uint32_t NandFpga::Read(hw::addr_t offset, unsigned bytes)
{
    m_clock.Advance(m_timing.access_ns);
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
        for (unsigned i = 0; i < bytes && offset - kRamFirst + i < m_ram.size(); ++i)
            v = (v << 8) | m_ram[offset - kRamFirst + i];
        return v;
    }
    default:
        return m_regs[offset] & WidthMask(bytes);
    }
}

void NandFpga::Write(hw::addr_t offset, unsigned bytes, std::uint32_t value)
{
    m_clock.Advance(m_timing.access_ns);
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
        for (unsigned i = 0; i < bytes && offset - kRamFirst + i < m_ram.size(); ++i)
            m_ram[offset - kRamFirst + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
        return;
    case Kind::Register: {
        std::uint32_t& cell = offset == kCompareData ? *m_compare_data_cell : m_regs[offset];
        const std::uint32_t old = cell;
        cell = value;
        if (offset == ResOffset(4)) NotifyChipEnable(old);
        if (offset == ResOffset(26) && ((old ^ value) & 0x0100)) {
            // Chip enable changes hands between the host's pin and the pin register.
            for (int s = 0; s < kSockets; ++s) m_parts[s]->ChipEnable(ChipEnableLow(s));
        }
        return;
    }
    }
}

}  // namespace sim
