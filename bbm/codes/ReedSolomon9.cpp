#include "codes/ReedSolomon9.h"

namespace codes {

namespace {

constexpr std::uint32_t kFieldOrder = rs9_detail::kFieldOrder;
constexpr unsigned kSymbols = 462;  // 4152 message bits, the last symbol holds 3
constexpr unsigned kRegisters = 8;

// Generator coefficients g0..g7 in log form (the x^8 coefficient is 1).
constexpr std::uint32_t kGenLog[kRegisters] = {36, 427, 227, 130, 112, 121, 209, 400};

// Packs `count` nine-bit symbols least significant bit first into `bytes`.
void PackSymbols(const std::uint32_t* symbols, unsigned count, unsigned char* bytes, unsigned nbytes)
{
    for (unsigned i = 0; i < nbytes; ++i) bytes[i] = 0;
    for (unsigned bit = 0; bit < count * 9 && bit / 8 < nbytes; ++bit) {
        if ((symbols[bit / 9] >> (bit % 9)) & 1u) bytes[bit / 8] |= static_cast<unsigned char>(1u << (bit % 8));
    }
}

}  // namespace

int calc_ecc(const unsigned char* message, unsigned char* out)
{
    std::uint32_t reg[kRegisters] = {};
    for (unsigned j = 0; j < kSymbols; ++j) {
        // Symbol j: inverted message bits 9j..9j+8, first bit least significant.
        std::uint32_t symbol = 0;
        for (unsigned k = 0; k < 9; ++k) {
            const unsigned bit = 9 * j + k;
            if (bit / 8 >= kRs9MessageBytes) break;
            if (!((message[bit / 8] >> (bit % 8)) & 1u)) symbol |= 1u << k;
        }
        const std::uint32_t f = gf2dec[symbol ^ reg[kRegisters - 1]];
        for (unsigned k = kRegisters - 1; k >= 1; --k)
            reg[k] = reg[k - 1] ^ (f ? dec2gf[(f + kGenLog[k]) % kFieldOrder] : 0);
        reg[0] = f ? dec2gf[(f + kGenLog[0]) % kFieldOrder] : 0;
    }
    // Highest register first.
    const std::uint32_t ordered[kRegisters] = {reg[7], reg[6], reg[5], reg[4], reg[3], reg[2], reg[1], reg[0]};
    unsigned char packed[kRs9CheckBytes];
    PackSymbols(ordered, kRegisters, packed, kRs9CheckBytes);
    for (unsigned i = 0; i < kRs9CheckBytes; ++i) out[7 + i] = static_cast<unsigned char>(~packed[i]);
    return 0;
}

void calc_spare(char flag, int pairs, const std::uint32_t* symbols, unsigned char* buf)
{
    if (pairs < 0 || pairs > 8) return;  // the store holds 18 bytes
    unsigned char packed[18];
    const unsigned nbytes = 9u * static_cast<unsigned>(pairs) / 4u;
    PackSymbols(symbols, 2u * static_cast<unsigned>(pairs), packed, nbytes);
    if (flag != 0) return;
    for (unsigned i = 0; i < nbytes; ++i) buf[kRs9MessageBytes + i] = static_cast<unsigned char>(~packed[i]);
}

}  // namespace codes
