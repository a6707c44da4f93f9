/*
 * Derives both spare codes from shared Hamming routines, then rearranges or extends their bits.
 */
#include "codes/XsrEcc.h"

#include "codes/Hamming.h"
#include "codes/Hamming256Word.h"

void XsrEcc24(const std::uint8_t* sector, std::uint32_t word_size, std::uint8_t ecc[3])
{
    std::uint32_t s = 0;  // already inverted
    if (word_size == 2) {
        std::uint16_t units[256];
        // Assembling each unit from bytes keeps the result independent of host byte order and
        // sector alignment.
        for (unsigned j = 0; j < 256; ++j)
            units[j] = static_cast<std::uint16_t>(sector[2 * j] | (sector[2 * j + 1] << 8));
        s = make_ecc_256word(units);
    } else {
        // The result arrives in the shared ecc_gen, so it is copied out straight after the call.
        EccGen3(sector, true);
        s = ecc_gen[0] | (static_cast<std::uint32_t>(ecc_gen[1]) << 8) | (static_cast<std::uint32_t>(ecc_gen[2]) << 16);
    }
    // For example, s = 0x123456 gives 45 23 61.
    ecc[0] = static_cast<std::uint8_t>(s >> 4);
    ecc[1] = static_cast<std::uint8_t>(s >> 12);
    ecc[2] = static_cast<std::uint8_t>(((s & 0x0Fu) << 4) | ((s >> 20) & 0x0Fu));
}

void XsrEcc28(const std::uint8_t* sector, std::uint8_t ecc[4])
{
    EccGen3(sector, true);
    for (int k = 0; k < 3; ++k) ecc[k] = ecc_gen[k];
    const unsigned total = HammingParities(sector, 512).total;
    // LP18 (bit 4) and LP20 (bit 6) are the total parity, LP19 and LP21 zero; the nibble inverted.
    const unsigned high = (total << 4) | (total << 6);
    // Total parity 1 makes high 0x50 and this byte 0xA0; parity 0 gives 0xF0.
    ecc[3] = static_cast<std::uint8_t>(~high & 0xF0u);
}
