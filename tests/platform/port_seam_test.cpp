// The port seam: each register access of the engine is one bus cycle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Programmer.h"
#include "hw_port.h"

namespace {

// A bus that records every access.
class RecordingBus : public hw::Bus {
public:
    std::uint32_t Read(hw::addr_t a, unsigned bytes) override
    {
        log.push_back("R" + std::to_string(bytes) + "@" + std::to_string(a));
        // Reads give this fixed value and ignore earlier writes, so a result computed from a read
        // is predictable.
        return value;
    }
    void Write(hw::addr_t a, unsigned bytes, std::uint32_t v) override
    {
        log.push_back("W" + std::to_string(bytes) + "@" + std::to_string(a) + "=" + std::to_string(v));
    }
    std::vector<std::string> log;
    std::uint32_t value = 0x0F0F;
};

TEST(PortSeam, EachAccessIsOneBusCycleAndACompoundIsAReadThenAWrite)
{
    RecordingBus bus;
    // The bus is a global setting and this one lives on the stack, so the earlier bus is put back
    // before the function ends.
    hw::Bus* previous = hw::CurrentBus();
    hw::SetBus(&bus);
    hw::Reg16 r = hw::RegAt<std::uint16_t>(0xFA000010u);
    std::uint16_t v = *r;
    *r = 0x1234;
    *r |= 0x00F0;
    // The mask leaves 0xFA000000, so the write at + 0xA0 lands on 0xFA0000A0.
    hw::Reg32 base = hw::RegAt<std::uint32_t>(0xFA001234u & 0xFFFF0000u);
    *hw::RegAt<std::uint32_t>(hw::AddressOf(base) + 0xA0) = 7;
    // Indexing moves by the element size: byte register 0x20 with index 3 is address 0x23.
    hw::RegAt<std::uint8_t>(0xFA000020u)[3] = 1;
    hw::SetBus(previous);
    EXPECT_EQ(v, 0x0F0F);
    // 4660 is 0x1234. The compound assignment reads 0x0F0F, not the 0x1234 just written, and ORs
    // in 0x00F0, which gives 0x0FFF.
    std::vector<std::string> expected = {
        "R2@" + std::to_string(0xFA000010u),
        "W2@" + std::to_string(0xFA000010u) + "=4660",
        "R2@" + std::to_string(0xFA000010u),
        "W2@" + std::to_string(0xFA000010u) + "=" + std::to_string(0x0FFF),
        "W4@" + std::to_string(0xFA0000A0u) + "=7",
        "W1@" + std::to_string(0xFA000023u) + "=1",
    };
    EXPECT_EQ(bus.log, expected);
}

TEST(PortSeam, UndefinedAddressesAreProtocolErrors)
{
    sim::Programmer p;
    (void)static_cast<std::uint16_t>(*hw::RegAt<std::uint16_t>(0xFB000000u));
    ASSERT_EQ(p.Bus().ProtocolErrors().size(), 1u);
    // The recorded text includes the access width, here the two bytes of a 16-bit register.
    EXPECT_EQ(p.Bus().ProtocolErrors()[0], "read 0xFB000000 (2 bytes)");
}

}  // namespace
