// The boot ROM's page code: binary BCH over GF(2^15) (x^15 + x + 1), t = 16,
// 240 parity bits, shortened to 2080 data bytes.
//
// CalBootRomEcc(data, code): data byte i bit j (bit 0 least significant) is
// the coefficient of x^(16879 - 8i - j); the parity r(x) = x^240 m(x) mod
// g(x) goes to code byte k with bit j = coefficient of x^(8k + 7 - j), so
// byte 0 holds the lowest coefficients.
#pragma once

#include <cstdint>

#include "codes/BchEncoder.h"

constexpr std::uint32_t kBootRomEccDataBytes = 2080;
constexpr std::uint32_t kBootRomEccBytes = 30;

// The code's generator and encoder, built once over the shared BCH encoder.
class BCH {
public:
    BCH();
    bool Ready() const { return m_encoder.Ready(); }
    // Coefficient of x^k in g(x), 0 <= k <= 240.
    bool GeneratorBit(unsigned k) const { return m_encoder.GeneratorBit(k); }
    void encode(const std::uint8_t* data, std::uint8_t* code) const;

private:
    codes::BchEncoder m_encoder;
};

void CalBootRomEcc(const std::uint8_t* data, std::uint8_t* code);
