// Hardware access seam.
//
// The engine reaches the FPGA through volatile register pointers whose reads
// and writes have side effects (a read of the gang data port is one NAND read
// cycle on every enabled socket).  On the target a register is a plain
// `volatile T*`.  In every other build it is a pointer-like handle whose reads
// and writes go to a simulated bus: one bus access per read or write, a
// compound assignment one read plus one write.
//
// Hardware addresses stay plain 32-bit numbers in both builds, so address
// arithmetic (a 64 KB boundary, base + 0xA0, fixed addresses) is computed as on
// the target.  The simulated addresses are not mapped in the host process: a
// raw dereference faults at once instead of reading memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace hw {

using addr_t = std::uint32_t;

#if defined(NAND_REAL_HW)

using Address = volatile void*;
template <class T>
using Reg = volatile T*;

template <class T>
inline Reg<T> RegAt(addr_t a) { return reinterpret_cast<volatile T*>(static_cast<std::uintptr_t>(a)); }
inline addr_t AddressOf(const volatile void* p) { return static_cast<addr_t>(reinterpret_cast<std::uintptr_t>(p)); }
inline Address AddressAt(addr_t a) { return reinterpret_cast<volatile void*>(static_cast<std::uintptr_t>(a)); }

#else

// The simulated bus: every register access of the engine ends here.
class Bus {
public:
    virtual ~Bus() = default;
    virtual std::uint32_t Read(addr_t address, unsigned bytes) = 0;
    virtual void Write(addr_t address, unsigned bytes, std::uint32_t value) = 0;
};

// The bus the seam talks to; null = no hardware (an access aborts the program).
void SetBus(Bus* bus);
Bus* CurrentBus();
std::uint32_t BusRead(addr_t address, unsigned bytes);
void BusWrite(addr_t address, unsigned bytes, std::uint32_t value);

// A hardware address the host hands out (its `volatile void*`).
class Address {
public:
    constexpr Address() = default;
    constexpr Address(std::nullptr_t) {}
    constexpr explicit Address(addr_t a) : m_addr(a) {}
    constexpr addr_t value() const { return m_addr; }
    constexpr explicit operator bool() const { return m_addr != 0; }
    constexpr bool operator==(const Address& o) const { return m_addr == o.m_addr; }
    constexpr bool operator!=(const Address& o) const { return m_addr != o.m_addr; }

private:
    addr_t m_addr = 0;
};

// One register cell: reading it is one bus read, assigning it one bus write.
// The read happens on conversion to T, so a discarded `*reg` reads nothing
// (on the target it would): a read done only for its cycle stores the value.
template <class T>
class [[nodiscard]] RegRef {
    static_assert(std::is_integral<T>::value && sizeof(T) <= 4, "registers are 8, 16 or 32 bits");

public:
    constexpr explicit RegRef(addr_t a) : m_addr(a) {}
    operator T() const { return static_cast<T>(BusRead(m_addr, sizeof(T))); }
    const RegRef& operator=(T v) const { BusWrite(m_addr, sizeof(T), static_cast<std::uint32_t>(v)); return *this; }
    const RegRef& operator=(const RegRef& o) const { return *this = static_cast<T>(o); }
    const RegRef& operator|=(T v) const { return *this = static_cast<T>(static_cast<T>(*this) | v); }
    const RegRef& operator&=(T v) const { return *this = static_cast<T>(static_cast<T>(*this) & v); }
    const RegRef& operator^=(T v) const { return *this = static_cast<T>(static_cast<T>(*this) ^ v); }
    const RegRef& operator+=(T v) const { return *this = static_cast<T>(static_cast<T>(*this) + v); }

private:
    addr_t m_addr;
};

// Pointer-like register handle; arithmetic is in elements, as for a pointer.
template <class T>
class Reg {
public:
    constexpr Reg() = default;
    constexpr Reg(std::nullptr_t) {}
    constexpr explicit Reg(addr_t a) : m_addr(a) {}
    constexpr Reg(Address a) : m_addr(a.value()) {}

    RegRef<T> operator*() const { return RegRef<T>(m_addr); }
    RegRef<T> operator[](std::ptrdiff_t i) const { return RegRef<T>(m_addr + static_cast<addr_t>(i * static_cast<std::ptrdiff_t>(sizeof(T)))); }
    Reg operator+(std::ptrdiff_t i) const { return Reg(m_addr + static_cast<addr_t>(i * static_cast<std::ptrdiff_t>(sizeof(T)))); }
    Reg& operator++() { m_addr += sizeof(T); return *this; }
    constexpr explicit operator bool() const { return m_addr != 0; }
    constexpr bool operator==(const Reg& o) const { return m_addr == o.m_addr; }
    constexpr bool operator!=(const Reg& o) const { return m_addr != o.m_addr; }
    constexpr addr_t address() const { return m_addr; }
    constexpr operator Address() const { return Address(m_addr); }

private:
    addr_t m_addr = 0;
};

template <class T>
inline Reg<T> RegAt(addr_t a) { return Reg<T>(a); }
inline addr_t AddressOf(Address a) { return a.value(); }
template <class T>
inline addr_t AddressOf(const Reg<T>& r) { return r.address(); }
inline Address AddressAt(addr_t a) { return Address(a); }

#endif

using Port16 = Reg<std::uint16_t>;
using Reg16 = Reg<std::uint16_t>;
using Reg32 = Reg<std::uint32_t>;

}  // namespace hw

// CPU-level services of the controller.
namespace cpu {

// Masks external interrupts for its lifetime (nothing to mask off the target).
class InterruptGuard {
public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;
};

// A counted empty loop; the count, not a clock, bounds the wait.
void SpinLoop(std::uint32_t count);

// Special purpose register 638: the upper 16 bits hold the base of the
// processor's internal memory map (memory controller registers within it).
std::uint32_t ReadSpr638();

}  // namespace cpu

#if !defined(NAND_REAL_HW)
namespace cpu {
// The simulated special register 638 (default: internal map at 0xFF000000).
void SetSpr638ForSimulation(std::uint32_t value);
}
#endif
