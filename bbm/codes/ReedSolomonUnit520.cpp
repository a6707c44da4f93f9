/*
 * Divides the message by the generator in a six-symbol shift register, working with logarithms,
 * and bit-reverses symbols on the way in and out. The field tables and generator logarithms are
 * built on the first call and only read afterwards.
 */
#include "codes/ReedSolomonUnit520.h"

#include "codes/BinaryGaloisField.h"

namespace codes {

namespace {

constexpr unsigned kRoots = 6;

// The field and the logarithms of g's coefficients g0..g5, built once; they
// live here, not in any scheme object.
struct UnitCode {
    UnitCode() : field(10)
    {
        std::uint32_t g[kRoots + 1] = {1};
        for (unsigned i = 0; i < kRoots; ++i) {
            // g := g (x + alpha^i)
            const std::uint32_t root = field.AlphaFromIndex(static_cast<int>(i));
            // Runs downward so that g[j - 1] still holds its old value; g[0] changes last for the
            // same reason.
            for (unsigned j = i + 1; j > 0; --j) g[j] = g[j - 1] ^ field.Multiply(g[j], root);
            g[0] = field.Multiply(g[0], root);
        }
        for (unsigned k = 0; k < kRoots; ++k) log_g[k] = field.m_log_table[g[k]];
    }
    std::uint32_t Times(std::uint32_t log_f, unsigned k) const
    {
        // Logarithms add modulo 1023, the order of alpha; log_f must come from a nonzero element.
        return field.m_power_table[(log_f + log_g[k]) % (field.m_size - 1)];
    }
    BinaryGaloisField field;
    std::uint32_t log_g[kRoots];
};

const UnitCode& Code()
{
    static const UnitCode code;
    return code;
}

std::uint32_t Reverse(std::uint32_t v, unsigned bits)
{
    std::uint32_t r = 0;
    for (unsigned b = 0; b < bits; ++b) r |= ((v >> b) & 1u) << (bits - 1 - b);
    return r;
}

}  // namespace

void shm_gen_ecc520(const std::uint8_t* unit, std::uint8_t* parity)
{
    const UnitCode& code = Code();
    // R[i] = coefficient of x^(5 - i).
    std::uint32_t R[kRoots] = {};
    for (unsigned j = 0; j < kRsUnitMessageBytes; ++j) {
        // Byte 0x01 reverses to 0x80 and enters as 0x200, the symbol's top bit.
        const std::uint32_t f = (Reverse(unit[j], 8) << 2) ^ R[0];
        for (unsigned i = 0; i + 1 < kRoots; ++i) R[i] = R[i + 1];
        R[kRoots - 1] = 0;
        // Zero has no logarithm, and the shift above is already the whole step.
        if (!f) continue;
        const std::uint32_t log_f = code.field.m_log_table[f];
        for (unsigned i = 0; i < kRoots; ++i) R[i] ^= code.Times(log_f, kRoots - 1 - i);
    }
    std::uint64_t v = 0;
    // R[0] lands in bits 59..50 and R[5] in bits 9..0.
    for (unsigned i = 0; i < kRoots; ++i) v |= static_cast<std::uint64_t>(Reverse(R[i], 10)) << (50 - 10 * i);
    for (unsigned b = 0; b < kRsUnitParityBytes; ++b) parity[b] = static_cast<std::uint8_t>(v >> (56 - 8 * b));
}

}  // namespace codes
