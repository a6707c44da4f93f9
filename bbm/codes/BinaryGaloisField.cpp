#include "codes/BinaryGaloisField.h"

namespace codes {

namespace {

// Primitive polynomials by degree (none for m = 0 and 1).
constexpr std::uint32_t kPrimitivePolynomial[17] = {
    0,    0,    7,    11,   19,    37,   67,    137,   285,  // m = 0 .. 8
    529,  1033, 2053, 4179, 8219, 17475, 32771, 69643,        // m = 9 .. 16
};

// The degree the tables can hold nearest to m.
unsigned Degree(unsigned m)
{
    return m < 2 ? 2 : m > BinaryGaloisField::kMaxDegree ? BinaryGaloisField::kMaxDegree : m;
}

}  // namespace

BinaryGaloisField::BinaryGaloisField(unsigned m)
    : m_polynomial(kPrimitivePolynomial[Degree(m)]),
      m_primitive(2),
      m_size(1u << Degree(m)),
      m_power_table(),
      m_log_table()
{
    m_power_table[0] = 1;
    m_log_table[0] = 1;
    for (std::uint32_t i = 1; i < m_size; ++i) {
        const std::uint32_t power = Multiply(m_power_table[i - 1], m_primitive);
        m_power_table[i] = static_cast<std::uint16_t>(power);
        m_log_table[power] = static_cast<std::uint16_t>(i);
    }
}

int BinaryGaloisField::Order(std::uint32_t a)
{
    int order = 0;
    for (int bit = 31; bit > 0; --bit)
        if (a & (1u << bit)) {
            order = bit;
            break;
        }
    return order;
}

std::uint32_t BinaryGaloisField::Multiply(std::uint32_t a, std::uint32_t b) const
{
    std::uint32_t p = 0;
    for (int j = 0; j < 16; ++j)
        if (a & (1u << j)) p ^= b << j;
    const int d = Order(m_polynomial);
    if (Order(p) < d) return p;
    for (int j = Order(p); j >= d; --j)
        if (p & (1u << j)) p ^= m_polynomial << (j - d);
    return p;
}

std::uint32_t BinaryGaloisField::AlphaFromIndex(int i) const
{
    const int order = static_cast<int>(m_size - 1);
    int r = i % order;
    if (r < 0) r += order;
    return m_power_table[r];
}

}  // namespace codes
