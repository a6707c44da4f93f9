// The Reed-Solomon code RS(520, 512) over GF(2^10) (x^10 + x^3 + 1, alpha =
// x) that protects a 512-byte sector of a bad-block table page, t = 4
// symbol errors, in the form the target's NAND controller reads it.
//
// Generator: g(x) = (x + alpha)(x + alpha^2)...(x + alpha^8), coefficients
// g0..g8 = 836, 587, 58, 928, 663, 323, 51, 510, 1 (gi of x^i).
// Message: data byte j (j = 0..511) is the 10-bit symbol coefficient of
// x^(519 - j), so the first byte is the highest power; the parity symbols
// P0..P7 are the remainder of that polynomial divided by g(x) (Pi of x^i).
// Packing: P0..P7 laid end to end as a little-endian bit string (bit b of
// Pi is string bit 10 i + b) into ten bytes B0..B9 (byte q = string bits
// 8q .. 8q + 7).  512 bytes 0xFF give 3F 27 56 F5 29 D8 61 D9 9D 14; zeros
// give zeros.
//
// The system only encodes: a sector read back is encoded again and its ten
// bytes compared; nothing is corrected.
#pragma once

#include <cstdint>

#include "codes/BinaryGaloisField.h"

namespace codes {

class ReedSolomonCode {
public:
    static constexpr unsigned kDataBytes = 512;
    static constexpr unsigned kParitySymbols = 8;
    static constexpr unsigned kParityBytes = 10;

    // The code over GF(2^10) with its generator built from the field.
    ReedSolomonCode();

    // The ten parity bytes B0..B9 of data[0..511] into parity[0..9].
    void EncodeSector(const std::uint8_t* data, std::uint8_t* parity) const;

    std::uint32_t m_n;                                // code symbols: 520
    std::uint32_t m_k;                                // data symbols: 512
    std::uint32_t m_t;                                // correctable symbol errors: 4
    std::uint32_t m_generator[kParitySymbols + 1];    // g0..g8, g8 = 1
    BinaryGaloisField m_field;
};

}  // namespace codes
