// The Voicemate2 code (tools_calculate_ecc) by its definition, bit by bit:
// line parities of the bytes by index bit (bits 0 and 1 of the index, and
// 2..6 for more than four bytes) and the six column parities.
#pragma once

#include <cstdint>
#include <vector>

namespace voicematetest {

inline std::uint32_t ToolsEccByBits(const std::uint8_t* data, std::size_t n)
{
    const unsigned index_bits = n > 4 ? 7 : 2;
    std::uint32_t code = 0;
    for (unsigned k = 0; k < index_bits; ++k)
        for (unsigned v = 0; v < 2; ++v) {
            unsigned parity = 0;
            for (std::size_t i = 0; i < n; ++i)
                if (((i >> k) & 1u) == v)
                    for (unsigned b = 0; b < 8; ++b) parity ^= (data[i] >> b) & 1u;
            code |= parity << (2 * k + v);
        }
    static const unsigned kColumns[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5},
                                            {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    for (unsigned c = 0; c < 6; ++c) {
        unsigned parity = 0;
        for (std::size_t i = 0; i < n; ++i)
            for (unsigned b : kColumns[c]) parity ^= (data[i] >> b) & 1u;
        code |= parity << (16 + c);
    }
    return code;
}

inline void Put32BE(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

// The code word beside a table address: 00 and the three code bytes.
inline std::uint32_t AddressCode(std::uint32_t address)
{
    std::uint8_t bytes[4];
    Put32BE(bytes, address);
    return ToolsEccByBits(bytes, 4);
}

}  // namespace voicematetest
