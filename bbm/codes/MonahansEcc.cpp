#include "codes/MonahansEcc.h"

#include "codes/Hamming.h"

namespace {

// The 22 parity bits of one symbol sequence, in output order.
void SequenceParities(const std::uint8_t symbols[256], unsigned bits[22])
{
    const HammingParity h = HammingParities(symbols, 256);
    bits[0] = h.Column(0x55);
    bits[1] = h.Column(0x33);
    bits[2] = h.Column(0x0F);
    bits[11] = h.Column(0xAA);
    bits[12] = h.Column(0xCC);
    bits[13] = h.Column(0xF0);
    for (unsigned b = 0; b < 8; ++b) {
        bits[3 + b] = h.Line(b, 0);
        bits[14 + b] = h.Line(b, 1);
    }
}

}  // namespace

void ECC_Monahans_6BYTE(const std::uint8_t* sector, std::uint8_t* ecc, std::uint32_t width)
{
    std::uint8_t even[256], odd[256];
    for (unsigned k = 0; k < 256; ++k) {
        const unsigned lo = sector[2 * k], hi = sector[2 * k + 1];
        const unsigned w = width == 2 ? (lo << 8) | hi : lo | (hi << 8);
        unsigned e = 0, o = 0;
        for (unsigned c = 0; c < 8; ++c) {
            e |= ((w >> (2 * c)) & 1u) << c;
            o |= ((w >> (2 * c + 1)) & 1u) << c;
        }
        even[k] = static_cast<std::uint8_t>(e);
        odd[k] = static_cast<std::uint8_t>(o);
    }
    unsigned e_bits[22], o_bits[22];
    SequenceParities(even, e_bits);
    SequenceParities(odd, o_bits);
    for (unsigned i = 0; i < 6; ++i) ecc[i] = 0;
    for (unsigned p = 0; p < 22; ++p) {
        const unsigned at = 2 * p;
        ecc[at / 8] = static_cast<std::uint8_t>(ecc[at / 8] | (e_bits[p] << (at % 8)) | (o_bits[p] << (at % 8 + 1)));
    }
}

void ECC_Monahans_6BYTE_Place(std::uint8_t* page, std::uint32_t main_bytes, std::uint32_t word_size)
{
    std::uint8_t* spare = page + main_bytes;
    for (std::uint32_t j = 0; j < main_bytes / 512; ++j) {
        std::uint8_t e[6];
        ECC_Monahans_6BYTE(page + 512 * j, e, word_size);
        std::uint8_t* at = spare + kMonahansEccSpareAt + 6 * j;
        for (unsigned i = 0; i < 6; ++i) at[i] = word_size == 2 ? e[i ^ 1] : e[i];
    }
}
