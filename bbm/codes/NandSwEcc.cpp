/*
 * Moves separately computed column and line parities to their places in one 24-bit code.
 */
#include "codes/NandSwEcc.h"

#include "codes/Hamming.h"

std::uint32_t NANDCalcSwEcc(const std::uint8_t* data, std::uint32_t count)
{
    const HammingParity h = HammingParities(data, count);
    std::uint32_t code = h.Column(0xAA) | (h.Column(0xCC) << 1) | (h.Column(0xF0) << 2) | (h.Column(0x55) << 12) |
                         (h.Column(0x33) << 13) | (h.Column(0x0F) << 14);
    // Each index bit k yields two parities, twelve positions apart: k = 8 fills bits 11 and 23.
    for (unsigned k = 0; k < 9; ++k) code |= (h.Line(k, 1) << (3 + k)) | (h.Line(k, 0) << (15 + k));
    return code;
}
