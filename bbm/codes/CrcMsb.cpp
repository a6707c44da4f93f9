#include "codes/CrcMsb.h"

std::uint32_t CrcMsbFirst(const std::uint8_t* data, std::uint32_t length, unsigned width, std::uint32_t poly,
                          std::uint32_t init)
{
    if (width == 0 || width > 32) return 0;
    const std::uint32_t mask = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    const std::uint32_t top_bit = 1u << (width - 1);
    std::uint32_t r = init & mask;
    for (std::uint32_t i = 0; i < length; ++i)
        for (int k = 7; k >= 0; --k) {
            const bool top = (r & top_bit) != 0;
            r = (r << 1) & mask;
            if (top != (((data[i] >> k) & 1u) != 0)) r ^= poly & mask;
        }
    return r;
}

std::uint32_t Crc32MsbShiftedIn(const std::uint8_t* data, std::uint32_t length, std::uint32_t poly)
{
    if (length < 4) return 0;
    // Shifting the last four bytes in instead of four zero bytes adds them
    // to the remainder of the usual register.
    const std::uint8_t* tail = data + length - 4;
    const std::uint32_t last = static_cast<std::uint32_t>(tail[0]) << 24 | static_cast<std::uint32_t>(tail[1]) << 16 |
                               static_cast<std::uint32_t>(tail[2]) << 8 | tail[3];
    return ~(CrcMsbFirst(data, length - 4, 32, poly, 0xFFFFFFFFu) ^ last);
}
