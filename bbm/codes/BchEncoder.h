// Systematic binary BCH encoder over GF(2^m), for the sector codes of the
// schemes: parameters in, parity bits out; how a scheme orders the bits of
// its bytes into the message and packs the parity is the scheme's own.
//
// Field: GF(2^m), 2 <= m <= 16, built on `field_poly` (bit i = coefficient
// of x^i, bit m set), which must be primitive; alpha is a root of it.
// Generator g(x): the product of the distinct minimal polynomials of alpha,
// alpha^2, ..., alpha^2t, of degree r (at most m * t); with
// Options::times_x_plus_1 also the factor (x + 1), one degree more, so that
// every codeword has even weight as well.  Codes of length
// message_bits + r <= 2^m - 1 (shortened from 2^m - 1).
//
// Message: the polynomial m(x) whose coefficients are the bits of a byte
// string, byte 0 first, the first bit the highest power.  kMsbFirst (the
// default) reads each byte from bit 7 to bit 0: the string is one big-endian
// number (leading zero bits change nothing, so a message of k bits sits in
// the low k bits of ceil(k / 8) bytes).  kLsbFirst reads each byte from bit 0
// to bit 7 (a message of k bits then sits in the high k bits).
// Parity: r(x) = x^r m(x) mod g(x) in ParityBytes() bytes, parity bit i
// being the coefficient of x^(r - 1 - i): kMsbFirst puts bit i at bit
// 7 - i % 8 of byte i / 8 (bit 7 of byte 0 is x^(r - 1)), kLsbFirst at bit
// i % 8 of byte i / 8 (the parity as a little-endian number whose bit 0 is
// x^(r - 1)); the bits of the last byte past x^0 are 0 either way.
//
// Build() makes the generator and a 256-entry division table (256 x
// ParityBytes() bytes) on the run-time heap, once; encoding takes no memory.
// The destructor returns the table.
#pragma once

#include <cstdint>

namespace codes {

class BchEncoder {
public:
    static constexpr unsigned kMaxParityBytes = 64;  // r up to 512 bits

    enum class BitOrder { kMsbFirst, kLsbFirst };
    struct Options {
        bool times_x_plus_1 = false;  // g(x) with the factor (x + 1)
        BitOrder bit_order = BitOrder::kMsbFirst;
    };

    BchEncoder() = default;
    BchEncoder(const BchEncoder&) = delete;
    BchEncoder& operator=(const BchEncoder&) = delete;
    ~BchEncoder();

    // Builds the code, replacing any built before.  False (and nothing kept)
    // for a field polynomial that is not primitive of degree m, m outside
    // 2..16, t of 0, a generator beyond kMaxParityBytes, a message of 0 bits
    // or one too long for the field, or a heap that answers null.
    bool Build(unsigned m, std::uint32_t field_poly, unsigned t, std::uint32_t message_bits,
               const Options& options);
    bool Build(unsigned m, std::uint32_t field_poly, unsigned t, std::uint32_t message_bits);
    bool Ready() const { return m_table != nullptr; }

    unsigned ParityBits() const { return m_parity_bits; }
    unsigned ParityBytes() const { return m_parity_bytes; }
    std::uint32_t MessageBits() const { return m_message_bits; }
    std::uint32_t MessageBytes() const { return (m_message_bits + 7) / 8; }
    BitOrder Order() const { return m_bit_order; }
    // Coefficient of x^i in g(x), 0 <= i <= ParityBits().
    bool GeneratorBit(unsigned i) const;

    // parity[0 .. ParityBytes()) := the parity of message[0 .. bytes); bytes
    // is at most MessageBytes() (a shorter message is one with leading zeros),
    // both in the bit order of Build().
    void Encode(const std::uint8_t* message, std::uint32_t bytes, std::uint8_t* parity) const;
    // Goes on from the parity of a message to that of the message followed
    // by `bytes` more bytes (Encode = zeroed parity, then Continue).
    void Continue(const std::uint8_t* message, std::uint32_t bytes, std::uint8_t* parity) const;

private:
    void Release();

    std::uint8_t* m_table = nullptr;      // 256 x m_parity_bytes (in the bit order), then the generator's bytes
    std::uint8_t* m_generator = nullptr;  // into m_table: bit i of byte i / 8 = coefficient of x^i
    unsigned m_parity_bits = 0;
    unsigned m_parity_bytes = 0;
    std::uint32_t m_message_bits = 0;
    BitOrder m_bit_order = BitOrder::kMsbFirst;
};

}  // namespace codes
