#include "codes/Hamming3Byte.h"

#include "codes/Hamming256Word.h"

void ECC_Hamming_3BYTE(const std::uint8_t* data, std::uint8_t code[3], int type)
{
    std::uint16_t words[256];
    for (unsigned j = 0; j < 256; ++j) {
        const unsigned low = type == 2 ? data[2 * j + 1] : data[2 * j];
        const unsigned high = type == 2 ? data[2 * j] : data[2 * j + 1];
        words[j] = static_cast<std::uint16_t>(low | (high << 8));
    }
    // Uninverted: bits 2u, 2u + 1 = R0u, R1u; bits 16 + 2k, 17 + 2k = C0k, C1k.
    const std::uint32_t v = ~make_ecc_256word(words) & 0x00FFFFFFu;
    auto bit = [v](unsigned n) { return static_cast<unsigned>((v >> n) & 1u); };
    std::uint8_t out[3] = {};
    for (unsigned k = 0; k < 4; ++k) {
        out[0] = static_cast<std::uint8_t>(out[0] | (bit(16 + 2 * k) << k) | (bit(2 * k) << (4 + k)));
        out[1] = static_cast<std::uint8_t>(out[1] | (bit(17 + 2 * k) << k) | (bit(2 * k + 1) << (4 + k)));
        out[2] = static_cast<std::uint8_t>(out[2] | (bit(8 + 2 * k) << k) | (bit(9 + 2 * k) << (4 + k)));
    }
    code[0] = out[0];
    code[1] = out[1];
    code[2] = out[2];
}
