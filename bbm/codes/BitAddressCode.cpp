#include "codes/BitAddressCode.h"

std::uint32_t BitAddressCode32(const std::uint8_t* data, std::uint32_t length)
{
    std::uint32_t code = 0;
    for (std::uint32_t i = 0; i < length; ++i)
        for (unsigned k = 0; k < 8; ++k)
            if ((data[i] >> k) & 1u) {
                const std::uint32_t a = 8u * i + k;
                code ^= ((~a & 0xFFFu) << 16) | a;
            }
    return code;
}
