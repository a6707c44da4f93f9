// The 3-byte single-error-correcting Hamming code of a 512-byte sector:
// 18 line-parity and 6 column-parity bits, as the spare areas of several
// schemes hold it, and the line and column parities under it, which other
// codes pack their own way (the bit-index parities of a 256-byte chunk).
//
// Notation: byte index i has bits i0..i8; L(k, v) is the parity of all bits
// of the bytes whose index bit k equals v; C0..C5 are the column parities
// over bits {0,2,4,6}, {1,3,5,7}, {0,1,4,5}, {2,3,6,7}, {0..3}, {4..7}.
//
//   ecc_gen[0] = L(3,1) L(3,0) L(2,1) L(2,0) L(1,1) L(1,0) L(0,1) L(0,0)   (bit 7 first)
//   ecc_gen[1] = L(7,1) L(7,0) L(6,1) L(6,0) L(5,1) L(5,0) L(4,1) L(4,0)
//   ecc_gen[2] = C5 C4 C3 C2 C1 C0 L(8,1) L(8,0)
//
// All-0xFF and all-zero sectors give 00 00 00 (FF FF FF only with invert).
// Both routines leave the code in `ecc_gen`; callers copy it out before the
// next call (not reentrant).
#pragma once

#include <cstdint>

extern std::uint8_t ecc_gen[3];

// The code of data[0..511]; invert complements all three bytes.
void EccGen3(const std::uint8_t* data, bool invert);

// The same code without inversion, except that ecc_gen[0]'s bits 3..0 hold
// L(1,0) L(1,1) L(0,0) L(0,1): the layout of a word-wise controller that
// reads the sector as 32-bit words.  Never complemented.
void make_ecc_512(const std::uint8_t* data);

// The parities of any run of bytes, indexes counted from 0 within it.
struct HammingParity {
    std::uint8_t columns;       // XOR of all bytes
    std::uint32_t odd_indexes;  // XOR of the indexes of the bytes of odd parity: bit k is L(k, 1)
    unsigned total;             // parity of all bits

    // L(k, v), v 0 or 1.
    unsigned Line(unsigned k, unsigned v) const
    {
        const unsigned one = (odd_indexes >> k) & 1u;
        return v ? one : (total ^ one);
    }
    // Parity of the bit columns in `mask` (0x55 = C0, 0xAA = C1, 0x33 = C2,
    // 0xCC = C3, 0x0F = C4, 0xF0 = C5).
    unsigned Column(std::uint8_t mask) const;
};

// One pass over data[0 .. length - 1].
HammingParity HammingParities(const std::uint8_t* data, std::uint32_t length);

// The parities of a 256-byte chunk by bit index i = 8 x byte + bit (bit 0
// the least significant of its byte), i = 0..2047: bit k (k = 0..10) of
// *set is the parity of the chunk's bits whose index has bit k set, bit k of
// *clear of those whose index has it clear; bits 11..15 are 0.  Never
// inverted: an all-zero chunk gives 0, 0.
void BitIndexParity256(const std::uint8_t* chunk, std::uint16_t* set, std::uint16_t* clear);
