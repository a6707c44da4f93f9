/*
 * Sends simulated register reads and writes to the one attached bus and aborts the program when
 * none is attached. The bus is not owned here, so it must outlive its use or be replaced through
 * SetBus. A target build leaves the bus code out and reads special register 638 from the
 * processor.
 */
#include "hw_port.h"

#include <cstdio>
#include <cstdlib>

#if !defined(NAND_REAL_HW)

namespace hw {
namespace {
Bus* g_bus = nullptr;

[[noreturn]] void NoBus(addr_t address)
{
    std::fprintf(stderr, "hardware access at 0x%08X with no simulated bus attached\n", static_cast<unsigned>(address));
    std::abort();
}
}  // namespace

void SetBus(Bus* bus) { g_bus = bus; }
Bus* CurrentBus() { return g_bus; }

std::uint32_t BusRead(addr_t address, unsigned bytes)
{
    if (!g_bus) NoBus(address);
    return g_bus->Read(address, bytes);
}

void BusWrite(addr_t address, unsigned bytes, std::uint32_t value)
{
    if (!g_bus) NoBus(address);
    g_bus->Write(address, bytes, value);
}

}  // namespace hw

namespace cpu {
namespace {
std::uint32_t g_spr638 = 0xFF000000u;
}
void SetSpr638ForSimulation(std::uint32_t value) { g_spr638 = value; }
std::uint32_t ReadSpr638() { return g_spr638; }
}  // namespace cpu

#else

namespace cpu {
std::uint32_t ReadSpr638()
{
    std::uint32_t v;
    __asm__ volatile("mfspr %0, 638" : "=r"(v));
    return v;
}
}  // namespace cpu

#endif

namespace cpu {

InterruptGuard::InterruptGuard() {}
InterruptGuard::~InterruptGuard() {}

void SpinLoop(std::uint32_t count)
{
    // The volatile counter keeps the compiler from removing a loop that has no body.
    for (volatile std::uint32_t i = 0; i < count; i = i + 1) {
    }
}

}  // namespace cpu
