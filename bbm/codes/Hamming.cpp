#include "codes/Hamming.h"

std::uint8_t ecc_gen[3];

namespace {

unsigned Parity8(std::uint8_t b)
{
    // Parity of each 4-bit value, one bit per value.
    constexpr unsigned kNibbleParity = 0x6996;
    return ((kNibbleParity >> (b & 0xF)) ^ (kNibbleParity >> (b >> 4))) & 1u;
}

void Hamming512(const std::uint8_t* data, std::uint8_t out[3])
{
    const HammingParity h = HammingParities(data, 512);
    auto pair = [&](unsigned k) -> unsigned { return (h.Line(k, 1) << 1) | h.Line(k, 0); };

    out[0] = static_cast<std::uint8_t>((pair(3) << 6) | (pair(2) << 4) | (pair(1) << 2) | pair(0));
    out[1] = static_cast<std::uint8_t>((pair(7) << 6) | (pair(6) << 4) | (pair(5) << 2) | pair(4));
    out[2] = static_cast<std::uint8_t>((h.Column(0xF0) << 7) | (h.Column(0x0F) << 6) | (h.Column(0xCC) << 5) |
                                       (h.Column(0x33) << 4) | (h.Column(0xAA) << 3) | (h.Column(0x55) << 2) |
                                       pair(8));
}

}  // namespace

unsigned HammingParity::Column(std::uint8_t mask) const { return Parity8(static_cast<std::uint8_t>(columns & mask)); }

// The XOR of all bytes gives the column parities and the total parity; the
// XOR of the indexes of the odd-parity bytes gives L(k, 1) as its bit k, and
// L(k, 0) is the total parity minus that.
HammingParity HammingParities(const std::uint8_t* data, std::uint32_t length)
{
    HammingParity h{0, 0, 0};
    for (std::uint32_t i = 0; i < length; ++i) {
        h.columns ^= data[i];
        if (Parity8(data[i])) h.odd_indexes ^= i;
    }
    h.total = Parity8(h.columns);
    return h;
}

void EccGen3(const std::uint8_t* data, bool invert)
{
    Hamming512(data, ecc_gen);
    if (invert)
        for (std::uint8_t& b : ecc_gen) b = static_cast<std::uint8_t>(~b);
}

void make_ecc_512(const std::uint8_t* data)
{
    Hamming512(data, ecc_gen);
    // Bits 3..0 become L(1,0) L(1,1) L(0,0) L(0,1): each of the two low pairs exchanged.
    std::uint8_t b = ecc_gen[0];
    ecc_gen[0] = static_cast<std::uint8_t>((b & 0xF0) | ((b & 0x0A) >> 1) | ((b & 0x05) << 1));
}

void BitIndexParity256(const std::uint8_t* chunk, std::uint16_t* set, std::uint16_t* clear)
{
    const HammingParity p = HammingParities(chunk, 256);
    // Index bits 0..2 are the bit in the byte (columns), 3..10 the byte index (lines).
    constexpr std::uint8_t kColumnMasks[3] = {0xAA, 0xCC, 0xF0};
    unsigned a = 0, b = 0;
    for (unsigned k = 0; k < 3; ++k) {
        a |= p.Column(kColumnMasks[k]) << k;
        b |= p.Column(static_cast<std::uint8_t>(~kColumnMasks[k])) << k;
    }
    for (unsigned k = 0; k < 8; ++k) {
        a |= p.Line(k, 1) << (k + 3);
        b |= p.Line(k, 0) << (k + 3);
    }
    *set = static_cast<std::uint16_t>(a);
    *clear = static_cast<std::uint16_t>(b);
}
