// The binary extension field GF(2^m) of the Reed-Solomon codes over 10-bit
// symbols.  Elements are polynomials over GF(2) held as integers (bit i =
// coefficient of x^i); the field is built from a fixed table of primitive
// polynomials indexed by m, with alpha = x (2) as the generator of its
// power table.  Only m = 10 is built (x^10 + x^3 + 1, 0x409); the tables
// have room for 2^10 elements: a degree outside 2..10 is taken as the
// nearest of the two.
//
// Table conventions, kept as the codes that use them expect:
//   power table  entry i = alpha^i for i = 0 .. 2^m - 1 (entry 2^m - 1 = 1);
//   log table    entry alpha^i = i for i = 1 .. 2^m - 1, so entry 1 holds
//                2^m - 1 (not 0); entry 0 (no logarithm) holds 1.
// A plain value: copying copies the scalars and both tables.
#pragma once

#include <cstdint>

namespace codes {

class BinaryGaloisField {
public:
    static constexpr unsigned kMaxDegree = 10;
    static constexpr std::uint32_t kMaxSize = 1u << kMaxDegree;

    // GF(2^m) with the table's primitive polynomial for m.
    explicit BinaryGaloisField(unsigned m);

    // The index of the highest set bit of a (its degree as a polynomial over
    // GF(2)); 0 for a = 0 and for a = 1, 31 when bit 31 is set.
    static int Order(std::uint32_t a);
    // The field product, formed bit by bit: the carry-less product of the low
    // 16 bits of a with b, reduced modulo m_polynomial.
    std::uint32_t Multiply(std::uint32_t a, std::uint32_t b) const;
    // alpha^i: the power table entry at i mod (m_size - 1).
    std::uint32_t AlphaFromIndex(int i) const;

    std::uint32_t m_polynomial;  // the defining primitive polynomial
    std::uint32_t m_primitive;   // the generator of the power table: 2
    std::uint32_t m_size;        // elements: 2^m
    std::uint16_t m_power_table[kMaxSize];
    std::uint16_t m_log_table[kMaxSize];
};

}  // namespace codes
