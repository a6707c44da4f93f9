#include "codes/Hamming.h"

std::uint8_t ecc_gen[3];

namespace {

int Parity8(std::uint8_t b)
{
    // Parity of each 4-bit value, one bit per value.
    constexpr unsigned kNibbleParity = 0x6996;
    return ((kNibbleParity >> (b & 0xF)) ^ (kNibbleParity >> (b >> 4))) & 1;
}

// The column masks of C0..C5.
constexpr std::uint8_t kColumnMasks[6] = {0x55, 0xAA, 0x33, 0xCC, 0x0F, 0xF0};

void Hamming512(const std::uint8_t* data, std::uint8_t out[3])
{
    const HammingParities p = HammingParitiesOf(data, 512);
    out[0] = static_cast<std::uint8_t>(p.lines);
    out[1] = static_cast<std::uint8_t>(p.lines >> 8);
    out[2] = static_cast<std::uint8_t>((p.columns << 2) | ((p.lines >> 16) & 3));
}

}  // namespace

// One pass: the XOR of all bytes gives the column parities and the total
// parity; the XOR of the indexes of the odd-parity bytes gives L(k, 1) as
// its bit k, and L(k, 0) is the total parity minus that.
HammingParities HammingParitiesOf(const std::uint8_t* data, std::uint32_t length)
{
    std::uint8_t all = 0;
    unsigned odd_indexes = 0;
    for (unsigned i = 0; i < length; ++i) {
        all ^= data[i];
        if (Parity8(data[i])) odd_indexes ^= i;
    }
    const unsigned total = static_cast<unsigned>(Parity8(all));
    HammingParities p{0, 0};
    for (int k = 0; k < 9; ++k) {
        const unsigned one = (odd_indexes >> k) & 1;
        p.lines |= ((total ^ one) << (2 * k)) | (one << (2 * k + 1));
    }
    for (int j = 0; j < 6; ++j)
        p.columns |= static_cast<std::uint8_t>(Parity8(all & kColumnMasks[j]) << j);
    return p;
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
