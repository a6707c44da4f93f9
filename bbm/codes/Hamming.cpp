#include "codes/Hamming.h"

std::uint8_t ecc_gen[3];

namespace {

int Parity8(std::uint8_t b)
{
    // Parity of each 4-bit value, one bit per value.
    constexpr unsigned kNibbleParity = 0x6996;
    return ((kNibbleParity >> (b & 0xF)) ^ (kNibbleParity >> (b >> 4))) & 1;
}

// One pass: the XOR of all bytes gives the column parities and the total
// parity; the XOR of the indexes of the odd-parity bytes gives L(k, 1) as
// its bit k, and L(k, 0) is the total parity minus that.
void Hamming512(const std::uint8_t* data, std::uint8_t out[3])
{
    std::uint8_t columns = 0;
    unsigned odd_indexes = 0;
    for (unsigned i = 0; i < 512; ++i) {
        columns ^= data[i];
        if (Parity8(data[i])) odd_indexes ^= i;
    }
    const unsigned total = static_cast<unsigned>(Parity8(columns));
    auto line = [&](int k, int v) -> unsigned {
        unsigned one = (odd_indexes >> k) & 1;
        return v ? one : (total ^ one);
    };
    auto pair = [&](int k) -> unsigned { return (line(k, 1) << 1) | line(k, 0); };
    auto column = [&](unsigned mask) -> unsigned { return static_cast<unsigned>(Parity8(columns & mask)); };

    out[0] = static_cast<std::uint8_t>((pair(3) << 6) | (pair(2) << 4) | (pair(1) << 2) | pair(0));
    out[1] = static_cast<std::uint8_t>((pair(7) << 6) | (pair(6) << 4) | (pair(5) << 2) | pair(4));
    out[2] = static_cast<std::uint8_t>((column(0xF0) << 7) | (column(0x0F) << 6) | (column(0xCC) << 5) |
                                       (column(0x33) << 4) | (column(0xAA) << 3) | (column(0x55) << 2) | pair(8));
}

}  // namespace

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
