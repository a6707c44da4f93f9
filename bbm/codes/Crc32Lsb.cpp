#include "codes/Crc32Lsb.h"

std::uint32_t Crc32LsbFirst(const std::uint8_t* data, std::uint32_t length, std::uint32_t poly_reflected,
                            std::uint32_t init)
{
    std::uint32_t r = init;
    for (std::uint32_t i = 0; i < length; ++i)
        for (unsigned k = 0; k < 8; ++k) {
            const std::uint32_t bit = (data[i] >> k) & 1u;
            r = ((r ^ bit) & 1u) ? (r >> 1) ^ poly_reflected : r >> 1;
        }
    return r;
}

std::uint32_t PositionCode32(const std::uint8_t* data, std::uint32_t length)
{
    std::uint32_t code = 0;
    for (std::uint32_t i = 0; i < length; ++i)
        for (unsigned k = 0; k < 8; ++k)
            if ((data[i] >> k) & 1u) code ^= 0xFFFFu * (8u * i + k + 1u);
    return code;
}
