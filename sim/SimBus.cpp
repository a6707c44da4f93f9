/*
 * Routes each hardware access to the device whose range holds the address and hands it the offset
 * from the range's start. Read and Write first try the range last found; on a miss the slower pair
 * calls Find, which searches the map and refills that one-entry cache. Map and Unmap empty the
 * cache, since it holds a bare device pointer. An access that finds no range is recorded as text,
 * and such a read gives 0.
 */
#include "SimBus.h"

#include <cstdio>
#include <iterator>

namespace sim {

SimBus::SimBus() = default;
SimBus::~SimBus()
{
    // Another bus may have been installed since, and it must stay in place.
    if (hw::CurrentBus() == this) hw::SetBus(nullptr);
}

void SimBus::Map(hw::addr_t base, std::uint32_t size, BusDevice* device)
{
    // Mapping the same base again replaces the earlier range.
    m_ranges[base] = {size, device};
    m_hit_span = 0;
}

void SimBus::Unmap(BusDevice* device)
{
    m_hit_span = 0;
    for (auto it = m_ranges.begin(); it != m_ranges.end();) {
        if (it->second.device == device)
            it = m_ranges.erase(it);
        else
            ++it;
    }
}

BusDevice* SimBus::Find(hw::addr_t address, hw::addr_t& base)
{
    // One unsigned compare checks both ends: an address below the base wraps to a large number,
    // and a span of 0 matches nothing.
    if (address - m_hit_base < m_hit_span) {
        base = m_hit_base;
        return m_hit_device;
    }
    // The candidate is the range with the highest base not above the address. With bases 0x1000
    // and 0x2000, address 0x1800 finds 0x2000 here and steps back to 0x1000.
    auto next = m_ranges.upper_bound(address);
    if (next == m_ranges.begin()) return nullptr;
    auto it = std::prev(next);
    if (address - it->first >= it->second.size) return nullptr;
    base = it->first;
    m_hit_base = it->first;
    m_hit_span = it->second.size;
    // Where ranges overlap, the higher base wins. A range of 0x3000 bytes at 0x1000 with the next
    // at 0x2000 is cached for 0x1000 bytes only; otherwise the cache would take accesses that
    // belong to the next device.
    if (next != m_ranges.end() && next->first - it->first < m_hit_span) m_hit_span = next->first - it->first;
    m_hit_device = it->second.device;
    return it->second.device;
}

// The range last found serves nearly every access; the rest, and the
// protocol errors, go the long way.
std::uint32_t SimBus::Read(hw::addr_t address, unsigned bytes)
{
    ++m_accesses;
    if (address - m_hit_base < m_hit_span) return m_hit_device->Read(address - m_hit_base, bytes);
    return ReadElsewhere(address, bytes);
}

void SimBus::Write(hw::addr_t address, unsigned bytes, std::uint32_t value)
{
    ++m_accesses;
    if (address - m_hit_base < m_hit_span) {
        m_hit_device->Write(address - m_hit_base, bytes, value);
        return;
    }
    WriteElsewhere(address, bytes, value);
}

std::uint32_t SimBus::ReadElsewhere(hw::addr_t address, unsigned bytes)
{
    hw::addr_t base = 0;
    BusDevice* d = Find(address, base);
    if (!d) {
        char text[64];
        std::snprintf(text, sizeof text, "read 0x%08X (%u bytes)", static_cast<unsigned>(address), bytes);
        m_errors.push_back(text);
        return 0;
    }
    return d->Read(address - base, bytes);
}

void SimBus::WriteElsewhere(hw::addr_t address, unsigned bytes, std::uint32_t value)
{
    hw::addr_t base = 0;
    BusDevice* d = Find(address, base);
    if (!d) {
        char text[80];
        std::snprintf(text, sizeof text, "write 0x%08X (%u bytes) = 0x%X", static_cast<unsigned>(address), bytes,
                      static_cast<unsigned>(value));
        m_errors.push_back(text);
        return;
    }
    d->Write(address - base, bytes, value);
}

std::uint32_t RegisterFile::Peek(hw::addr_t offset, unsigned bytes) const
{
    std::uint32_t v = 0;
    // Bytes 0x12 0x34 read as 0x1234. Bytes past the end are left out, not read as zeros.
    for (unsigned i = 0; i < bytes && offset + i < m_bytes.size(); ++i) v = (v << 8) | m_bytes[offset + i];
    return v;
}

void RegisterFile::Poke(hw::addr_t offset, unsigned bytes, std::uint32_t value)
{
    for (unsigned i = 0; i < bytes && offset + i < m_bytes.size(); ++i)
        m_bytes[offset + i] = static_cast<std::uint8_t>(value >> (8 * (bytes - 1 - i)));
}

std::uint32_t RegisterFile::Read(hw::addr_t offset, unsigned bytes) { return Peek(offset, bytes); }
void RegisterFile::Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) { Poke(offset, bytes, value); }

MemoryController::MemoryController()
{
    SetChipSelect(0, 0xFE000001u, 0xFF000F50u);  // boot flash
    SetChipSelect(3, 0xFA400001u, 0xFFF00F30u);  // the FPGA, 3 wait states
}

void MemoryController::SetChipSelect(int n, std::uint32_t base, std::uint32_t option)
{
    // Each chip select takes eight bytes, base then option: n = 3 uses offsets 0x18 and 0x1C, and
    // n = 7 fills the last of the 0x40 bytes.
    m_regs.Poke(static_cast<hw::addr_t>(8 * n), 4, base);
    m_regs.Poke(static_cast<hw::addr_t>(8 * n + 4), 4, option);
}

std::uint32_t MemoryController::Base(int n) const { return m_regs.Peek(static_cast<hw::addr_t>(8 * n), 4); }
std::uint32_t MemoryController::Option(int n) const { return m_regs.Peek(static_cast<hw::addr_t>(8 * n + 4), 4); }

std::uint32_t MemoryController::Read(hw::addr_t offset, unsigned bytes) { return m_regs.Read(offset, bytes); }
void MemoryController::Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) { m_regs.Write(offset, bytes, value); }

}  // namespace sim
