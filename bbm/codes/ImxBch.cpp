#include "ImxBch.h"

namespace codes {

const ImxBchMember kImxBch14Byte = {8, 524, 8, 14};
const ImxBchMember kImxBch8Byte = {4, 520, 12, 8};

namespace {

constexpr unsigned kFieldDegree = 13;
constexpr std::uint32_t kFieldPoly = 0x201B;

}  // namespace

bool BuildImxBch(BchEncoder& bch, const ImxBchMember& member)
{
    return bch.Build(kFieldDegree, kFieldPoly, member.t, 8 * member.data_bytes);
}

void ImxBchCode(const BchEncoder& bch, const ImxBchMember& member, const std::uint8_t* data, std::uint8_t* out)
{
    std::uint8_t remainder[BchEncoder::kMaxParityBytes] = {};
    for (std::uint32_t k = 0; k + 1 < member.data_bytes; k += 2) {
        // A word's high byte leads the stream.
        const std::uint8_t word[2] = {static_cast<std::uint8_t>(~data[k + 1]), static_cast<std::uint8_t>(~data[k])};
        bch.Continue(word, 2, remainder);
    }
    // The code stream, bit 7 of byte 0 first: remainder inverted, fill 1s, then 0s.
    const unsigned d = bch.ParityBits();
    std::uint8_t stream[BchEncoder::kMaxParityBytes + 4] = {};
    for (unsigned i = 0; i < d + member.fill_ones; ++i) {
        const bool one = i < d ? !((remainder[i / 8] >> (7 - i % 8)) & 1) : true;
        if (one) stream[i / 8] = static_cast<std::uint8_t>(stream[i / 8] | (0x80 >> (i % 8)));
    }
    for (unsigned b = 0; b + 1 < member.stored_bytes; b += 2) {
        out[b] = stream[b + 1];  // the word's low byte holds its later stream bits
        out[b + 1] = stream[b];
    }
}

}  // namespace codes
