// The simulated bus behind the port seam: an address map of devices, each
// serving a range of hardware addresses.  An access outside every device is
// a protocol error (the program must not read a register nothing defines).
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hw_port.h"

namespace sim {

class BusDevice {
public:
    virtual ~BusDevice() = default;
    virtual std::uint32_t Read(hw::addr_t address, unsigned bytes) = 0;
    virtual void Write(hw::addr_t address, unsigned bytes, std::uint32_t value) = 0;
};

class SimBus : public hw::Bus {
public:
    SimBus();
    ~SimBus() override;

    // Serves [base, base + size) with the device (not owned).
    void Map(hw::addr_t base, std::uint32_t size, BusDevice* device);
    void Unmap(BusDevice* device);

    std::uint32_t Read(hw::addr_t address, unsigned bytes) override;
    void Write(hw::addr_t address, unsigned bytes, std::uint32_t value) override;

    // Accesses nothing serves, as "read 0x... (2 bytes)" texts.
    const std::vector<std::string>& ProtocolErrors() const { return m_errors; }
    void ClearProtocolErrors() { m_errors.clear(); }
    std::uint64_t AccessCount() const { return m_accesses; }

private:
    struct Range {
        std::uint32_t size;
        BusDevice* device;
    };
    BusDevice* Find(hw::addr_t address, hw::addr_t& base);
    std::uint32_t ReadElsewhere(hw::addr_t address, unsigned bytes) __attribute__((noinline));
    void WriteElsewhere(hw::addr_t address, unsigned bytes, std::uint32_t value) __attribute__((noinline));

    std::map<hw::addr_t, Range> m_ranges;
    // The addresses [m_hit_base, m_hit_base + m_hit_span) all reach
    // m_hit_device: the range last found, up to where the next one starts.
    hw::addr_t m_hit_base = 0;
    std::uint32_t m_hit_span = 0;
    BusDevice* m_hit_device = nullptr;
    std::vector<std::string> m_errors;
    std::uint64_t m_accesses = 0;
};

// Registers that read back what was written (8, 16 or 32 bits wide, stored
// as bytes in big-endian order, as the target's bus lays them out).
class RegisterFile : public BusDevice {
public:
    explicit RegisterFile(std::uint32_t size) : m_bytes(size, 0) {}
    std::uint32_t Read(hw::addr_t offset, unsigned bytes) override;
    void Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) override;
    std::uint32_t Peek(hw::addr_t offset, unsigned bytes) const;
    void Poke(hw::addr_t offset, unsigned bytes, std::uint32_t value);

private:
    std::vector<std::uint8_t> m_bytes;
};

// The controller CPU's memory controller: chip-select base and option
// registers within the internal memory map at 0xFF000000.  By default the
// FPGA is on chip select 3 (board type 1) with 3 wait states.
class MemoryController : public BusDevice {
public:
    static constexpr hw::addr_t kInternalMap = 0xFF000000u;
    static constexpr hw::addr_t kFirst = 0x100, kSize = 0x40;

    MemoryController();
    std::uint32_t Read(hw::addr_t offset, unsigned bytes) override;
    void Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) override;

    // Base (BRn) and option (ORn) registers of chip select n.
    void SetChipSelect(int n, std::uint32_t base, std::uint32_t option);
    std::uint32_t Base(int n) const;
    std::uint32_t Option(int n) const;

private:
    RegisterFile m_regs{kSize};
};

}  // namespace sim
