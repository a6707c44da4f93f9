#include "codes/ReedSolomonCode.h"

namespace codes {

ReedSolomonCode::ReedSolomonCode() : m_n(520), m_k(512), m_t(4), m_generator(), m_field(10)
{
    // g(x) = (x + alpha)...(x + alpha^2t), one root at a time.
    m_generator[0] = 1;
    for (int i = 1; i <= static_cast<int>(2 * m_t); ++i) {
        m_generator[i] = 1;
        const std::uint32_t root = m_field.AlphaFromIndex(i);
        for (int j = i - 1; j >= 1; --j)
            m_generator[j] = (m_generator[j] ? m_field.Multiply(root, m_generator[j]) : 0) ^ m_generator[j - 1];
        m_generator[0] = m_field.AlphaFromIndex(i * (i + 1) / 2);
    }
}

void ReedSolomonCode::EncodeSector(const std::uint8_t* data, std::uint8_t* parity) const
{
    constexpr unsigned kLast = kDataBytes + kParitySymbols - 1;  // 519: the first byte's power
    std::uint32_t s[kLast + 1] = {};
    for (unsigned j = 0; j < kDataBytes; ++j) s[kLast - j] = data[j];
    // Products through the tables (every factor is a field element, and no
    // generator coefficient is 0): the same results as Multiply, faster.
    const std::uint32_t order = m_field.m_size - 1;
    std::uint32_t log_g[kParitySymbols];
    for (unsigned k = 0; k < kParitySymbols; ++k) log_g[k] = m_field.m_log_table[m_generator[k]];
    for (unsigned r = kLast; r >= kParitySymbols; --r) {
        if (!s[r]) continue;
        const std::uint32_t log_lead = m_field.m_log_table[s[r]];
        for (unsigned k = 1; k <= kParitySymbols; ++k)
            s[r - k] ^= m_field.m_power_table[(log_lead + log_g[kParitySymbols - k]) % order];
        s[r] = 0;
    }
    // Four symbols fill five bytes.
    for (unsigned half = 0; half < 2; ++half) {
        const std::uint32_t* p = s + 4 * half;
        std::uint8_t* b = parity + 5 * half;
        b[0] = static_cast<std::uint8_t>(p[0] & 0xFF);
        b[1] = static_cast<std::uint8_t>(((p[0] >> 8) & 0x03) | ((p[1] << 2) & 0xFC));
        b[2] = static_cast<std::uint8_t>(((p[1] >> 6) & 0x0F) | ((p[2] << 4) & 0xF0));
        b[3] = static_cast<std::uint8_t>(((p[2] >> 4) & 0x3F) | ((p[3] << 6) & 0xC0));
        b[4] = static_cast<std::uint8_t>((p[3] >> 2) & 0xFF);
    }
}

}  // namespace codes
