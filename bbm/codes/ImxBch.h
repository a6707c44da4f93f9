// The iMX51 boot ROM's BCH codes over GF(2^13) (x^13 + x^4 + x^3 + x + 1),
// one procedure for both members, on the generic BchEncoder:
//
//   stream   the data as 16-bit little-endian words, each from bit 15 down
//            to bit 0, every bit inverted (bytes B0 B1: B1 bit 7 .. 0, then
//            B0 bit 7 .. 0)
//   code     the inverted remainder of stream x x^d by the generator (degree
//            d = 13 t), highest power first, then the member's fill bits
//   packing  code bit 16 w + j is bit 15 - j of word w; words little-endian,
//            word 0 first, as many bytes as the member keeps
//
// Data of all 0xFF therefore codes as all 0xFF.
#pragma once

#include <cstdint>

#include "BchEncoder.h"

namespace codes {

struct ImxBchMember {
    unsigned t;                // errors corrected: the generator has degree 13 t
    std::uint32_t data_bytes;  // even
    unsigned fill_ones;        // 1 bits after the remainder (then 0 bits to the last word)
    unsigned stored_bytes;     // even, at most the formed words' bytes
};

extern const ImxBchMember kImxBch14Byte;  // 524 bytes, t = 8, eight 1 bits and sixteen 0 bits, 14 bytes kept
extern const ImxBchMember kImxBch8Byte;   // 520 bytes, t = 4, twelve 1 bits, 8 bytes

// Builds `bch` for the member (false as BchEncoder::Build).
bool BuildImxBch(BchEncoder& bch, const ImxBchMember& member);

// out[0 .. stored_bytes) := the member's code of data[0 .. data_bytes);
// `bch` built for the member.
void ImxBchCode(const BchEncoder& bch, const ImxBchMember& member, const std::uint8_t* data, std::uint8_t* out);

}  // namespace codes
