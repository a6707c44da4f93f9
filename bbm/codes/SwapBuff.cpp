#include "codes/SwapBuff.h"

void SwapBuff(std::uint8_t* buffer, std::uint32_t length)
{
    for (std::uint32_t k = 0; k + 1 < length; k += 2) {
        const std::uint8_t first = buffer[k];
        buffer[k] = buffer[k + 1];
        buffer[k + 1] = first;
    }
}
