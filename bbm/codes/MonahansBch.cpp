#include "MonahansBch.h"

#include "ose.h"

namespace {

constexpr unsigned kFieldBits = 15;
constexpr std::uint32_t kFieldPoly = 0x8003;  // x^15 + x + 1
constexpr unsigned kCorrectable = 16;

std::uint8_t Reversed(std::uint8_t v)
{
    v = static_cast<std::uint8_t>((v & 0xF0) >> 4 | (v & 0x0F) << 4);
    v = static_cast<std::uint8_t>((v & 0xCC) >> 2 | (v & 0x33) << 2);
    return static_cast<std::uint8_t>((v & 0xAA) >> 1 | (v & 0x55) << 1);
}

}  // namespace

BCH::BCH()
{
    if (!m_encoder.Build(kFieldBits, kFieldPoly, kCorrectable, 8 * kBootRomEccDataBytes) ||
        m_encoder.ParityBytes() != kBootRomEccBytes)
        dbgprintf("BCH constructor error!\n");
}

void BCH::encode(const std::uint8_t* data, std::uint8_t* code) const
{
    // The encoder reads bit 7 first; this code reads bit 0 first.
    std::uint8_t parity[kBootRomEccBytes] = {};
    std::uint8_t chunk[32];  // 2080 = 65 x 32
    for (std::uint32_t at = 0; at < kBootRomEccDataBytes; at += sizeof chunk) {
        for (unsigned i = 0; i < sizeof chunk; ++i) chunk[i] = Reversed(data[at + i]);
        m_encoder.Continue(chunk, sizeof chunk, parity);
    }
    for (unsigned k = 0; k < kBootRomEccBytes; ++k) code[k] = Reversed(parity[kBootRomEccBytes - 1 - k]);
}

void CalBootRomEcc(const std::uint8_t* data, std::uint8_t* code)
{
    static const BCH bch;
    if (!bch.Ready()) {
        for (unsigned k = 0; k < kBootRomEccBytes; ++k) code[k] = 0;
        return;
    }
    bch.encode(data, code);
}
