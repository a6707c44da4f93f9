/*
 * Reverses byte order in place for buffers and by value for single words.
 */
#include "codes/SwapBuff.h"

void SwapBuff(std::uint8_t* buffer, std::uint32_t length)
{
    // Length 5 swaps bytes 0-1 and 2-3 and leaves byte 4; lengths 0 and 1 change nothing.
    for (std::uint32_t k = 0; k + 1 < length; k += 2) {
        const std::uint8_t first = buffer[k];
        buffer[k] = buffer[k + 1];
        buffer[k + 1] = first;
    }
}

std::uint32_t SwapEndian(std::uint32_t value)
{
    // 0x11223344 becomes 0x44332211.
    return (value >> 24) | ((value >> 8) & 0xFF00u) | ((value << 8) & 0xFF0000u) | (value << 24);
}

void SwapEndianBuff(std::uint8_t* buffer, std::uint32_t length, std::uint32_t unit)
{
    if (unit == 2) {
        SwapBuff(buffer, length);
        return;
    }
    if (unit != 4) return;
    for (std::uint32_t k = 0; k + 3 < length; k += 4) {
        std::uint8_t* group = buffer + k;
        // Both are saved because the next two lines overwrite them.
        const std::uint8_t first = group[0], second = group[1];
        group[0] = group[3];
        group[1] = group[2];
        group[2] = second;
        group[3] = first;
    }
}
