// Reed-Solomon check bytes of one 528-byte flash table sector.
//
// The code works over GF(2^9) with the field polynomial x^9 + x^4 + 1 and
// the generator (x + a)(x + a^2)...(x + a^8), a = x.  A sector is 512 data
// bytes and 16 spare bytes; its first 519 bytes are the message and its last
// nine bytes the check bytes.  The message bytes are inverted and read least
// significant bit first as 462 nine-bit symbols (the last holds 3 bits);
// the eight check symbols are packed the same way and inverted, so an erased
// sector (all 0xFF) is a valid codeword.
#pragma once

#include <array>
#include <cstdint>

namespace codes {

namespace rs9_detail {
constexpr std::uint32_t kFieldPoly = 0x211;  // x^9 + x^4 + 1
constexpr std::uint32_t kFieldOrder = 511;

constexpr std::array<std::uint32_t, 512> BuildAntilog()
{
    std::array<std::uint32_t, 512> t{};
    std::uint32_t v = 1;
    for (std::uint32_t i = 0; i < kFieldOrder; ++i) {
        t[i] = v;
        v <<= 1;
        if (v & 0x200) v ^= kFieldPoly;
    }
    t[kFieldOrder] = 1;
    return t;
}

constexpr std::array<std::uint32_t, 512> BuildLog(const std::array<std::uint32_t, 512>& antilog)
{
    std::array<std::uint32_t, 512> t{};
    for (std::uint32_t i = 1; i < kFieldOrder; ++i) t[antilog[i]] = i;
    t[1] = kFieldOrder;
    return t;
}
}  // namespace rs9_detail

constexpr unsigned kRs9MessageBytes = 519;
constexpr unsigned kRs9CheckBytes = 9;
constexpr unsigned kRs9SectorBytes = kRs9MessageBytes + kRs9CheckBytes;

// Antilog table: dec2gf[i] = a^i for i = 0..510, dec2gf[511] = 1.
inline constexpr std::array<std::uint32_t, 512> dec2gf = rs9_detail::BuildAntilog();
// Log table: gf2dec[a^i] = i for i = 1..510, gf2dec[1] = 511, gf2dec[0] = 0
// (0 stands for the zero element).
inline constexpr std::array<std::uint32_t, 512> gf2dec = rs9_detail::BuildLog(dec2gf);

// Check bytes of one sector: reads message[0..518], writes out[7..15] and
// leaves out[0..6] as they are.  With message = a 528-byte sector and out =
// its spare bytes (sector + 512) the check bytes land at sector bytes
// 519..527.  Answers 0.
int calc_ecc(const unsigned char* message, unsigned char* out);

// Packs 2 x pairs nine-bit symbols (pairs at most 8), each least significant
// bit first, into 9 x pairs / 4 bytes; with flag 0 writes them inverted to
// buf[519] onward (buf is a whole sector), with any other flag writes nothing.
void calc_spare(char flag, int pairs, const std::uint32_t* symbols, unsigned char* buf);

}  // namespace codes
