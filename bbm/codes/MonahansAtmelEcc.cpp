#include "MonahansAtmelEcc.h"

#include <cstring>

namespace {

unsigned Parity(unsigned v)
{
    v ^= v >> 4;
    v ^= v >> 2;
    v ^= v >> 1;
    return v & 1u;
}

}  // namespace

void Byte256Swap(std::uint8_t* buffer)
{
    for (unsigned k = 0; k < 256; k += 2) {
        const std::uint8_t t = buffer[k];
        buffer[k] = buffer[k + 1];
        buffer[k + 1] = t;
    }
}

void Compute256(const std::uint8_t* data, std::uint8_t* code)
{
    unsigned x = 0, lp = 0, lpc = 0, cp = 0, cpc = 0;
    for (unsigned i = 0; i < 256; ++i) {
        x ^= data[i];
        if (Parity(data[i])) {
            lp ^= i;
            lpc ^= 255 - i;
        }
    }
    for (unsigned c = 0; c < 8; ++c)
        if (x & (1u << c)) {
            cp ^= c;
            cpc ^= 7 - c;
        }
    unsigned packed[3] = {0, 0, 0};
    for (unsigned k = 0; k < 4; ++k) {
        // Byte 0 holds bits 7..4, byte 1 bits 3..0, each LP then LPC.
        const unsigned hi = 7 - k, lo = 3 - k;
        packed[0] |= (((lp >> hi) & 1u) << (7 - 2 * k)) | (((lpc >> hi) & 1u) << (6 - 2 * k));
        packed[1] |= (((lp >> lo) & 1u) << (7 - 2 * k)) | (((lpc >> lo) & 1u) << (6 - 2 * k));
    }
    for (unsigned k = 0; k < 3; ++k) {
        const unsigned bit = 2 - k;
        packed[2] |= (((cp >> bit) & 1u) << (7 - 2 * k)) | (((cpc >> bit) & 1u) << (6 - 2 * k));
    }
    for (unsigned k = 0; k < 3; ++k) code[k] = static_cast<std::uint8_t>(~packed[k]);
}

void ECC_Monahans_2_3BByte(const std::uint8_t* sector, std::uint8_t* code)
{
    std::uint8_t half[256];
    for (unsigned h = 0; h < 2; ++h) {
        std::memcpy(half, sector + 256 * h, sizeof half);
        Byte256Swap(half);
        Compute256(half, code + 3 * h);
    }
}
