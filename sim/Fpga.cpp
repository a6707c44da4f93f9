/*
 * Keeps the DUT status and version words of the plain controller in its register file, at offsets
 * from the block's base.
 */
#include "Fpga.h"

namespace sim {

PlainFpga::PlainFpga() { SetVersion(8); }

std::uint16_t PlainFpga::DutStatus() const
{
    return static_cast<std::uint16_t>(m_regs.Peek(FpgaMap::Resource(6) - FpgaMap::kBase, 2));
}

void PlainFpga::SetDutStatus(std::uint16_t value) { m_regs.Poke(FpgaMap::Resource(6) - FpgaMap::kBase, 2, value); }

void PlainFpga::SetVersion(std::uint32_t word) { m_regs.Poke(FpgaMap::Resource(12) - FpgaMap::kBase, 4, word); }

}  // namespace sim
