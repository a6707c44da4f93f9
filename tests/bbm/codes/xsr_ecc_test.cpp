// The XSR spare-slot codes (24-bit in byte and 16-bit-unit form, 28-bit)
// against their definitions on the bit-by-bit line and column parities, the
// published vectors, and the unit swap.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <vector>

#include "codes/SwapBuff.h"
#include "codes/XsrEcc.h"
#include "xsr_settings.h"

namespace {

using Sector = std::vector<std::uint8_t>;

std::array<std::uint8_t, 3> Code24(const Sector& s, std::uint32_t word_size)
{
    std::array<std::uint8_t, 3> out{};
    XsrEcc24(s.data(), word_size, out.data());
    return out;
}

std::array<std::uint8_t, 4> Code28(const Sector& s)
{
    std::array<std::uint8_t, 4> out{};
    XsrEcc28(s.data(), out.data());
    return out;
}

// Random sectors, and single set and cleared bits at the corners of the
// sector and of its units.
std::vector<Sector> Sectors()
{
    std::vector<Sector> out;
    std::mt19937 rng(172);
    for (int r = 0; r < 24; ++r) {
        Sector s(512);
        for (auto& b : s) b = static_cast<std::uint8_t>(rng());
        out.push_back(s);
    }
    for (unsigned bit : {0u, 7u, 8u, 15u, 2049u, 4095u, 2403u}) {
        Sector one(512, 0x00), zero(512, 0xFF);
        one[bit / 8] = static_cast<std::uint8_t>(1u << (bit % 8));
        zero[bit / 8] = static_cast<std::uint8_t>(~(1u << (bit % 8)));
        out.push_back(one);
        out.push_back(zero);
    }
    return out;
}

TEST(XsrEcc, BothTwentyFourBitFormsMatchTheirParities)
{
    for (const Sector& s : Sectors()) {
        EXPECT_EQ(Code24(s, 1), xsr_test::XsrCode24(s.data(), 1));
        EXPECT_EQ(Code24(s, 2), xsr_test::XsrCode24(s.data(), 2));
    }
}

TEST(XsrEcc, TwentyEightBitCodeMatchesItsParities)
{
    for (const Sector& s : Sectors()) EXPECT_EQ(Code28(s), xsr_test::XsrCode28(s.data()));
}

TEST(XsrEcc, PublishedVectors)
{
    const Sector ff(512, 0xFF), zero(512, 0x00);
    Sector odd(512, 0x00);
    odd[100] = 0x01;
    EXPECT_EQ(Code24(ff, 1), (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Code24(ff, 2), (std::array<std::uint8_t, 3>{0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Code28(ff), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Code28(zero), (std::array<std::uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xF0}));
    EXPECT_EQ(Code28(odd)[3], 0xA0);
}

// A single flipped data bit flips exactly one bit of each parity pair: the
// 24-bit code's regrouping moves, never loses, the syndrome bits.
TEST(XsrEcc, OneFlippedBitChangesTwelveCodeBitsInEitherForm)
{
    std::mt19937 rng(9);
    Sector base(512);
    for (auto& b : base) b = static_cast<std::uint8_t>(rng());
    for (std::uint32_t word_size : {1u, 2u}) {
        const auto before = Code24(base, word_size);
        for (unsigned bit : {0u, 9u, 1234u, 4095u}) {
            Sector flipped = base;
            flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
            const auto after = Code24(flipped, word_size);
            int changed = 0;
            for (int k = 0; k < 3; ++k) changed += __builtin_popcount(before[k] ^ after[k]);
            EXPECT_EQ(changed, 12) << "bit " << bit << " word size " << word_size;
        }
    }
}

TEST(SwapEndianBuff, SwapsByItsUnit)
{
    const std::vector<std::uint8_t> in = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    struct Case {
        std::uint32_t length, unit;
        std::vector<std::uint8_t> out;
    };
    const Case cases[] = {
        {10, 2, {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 10}},
        {11, 2, {1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 10}},   // the odd last byte stays
        {10, 4, {3, 2, 1, 0, 7, 6, 5, 4, 8, 9, 10}},   // a short last group stays
        {8, 4, {3, 2, 1, 0, 7, 6, 5, 4, 8, 9, 10}},
        {3, 4, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {10, 1, in},
        {10, 3, in},
        {10, 8, in},
        {0, 2, in},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = in;
        SwapEndianBuff(b.data(), c.length, c.unit);
        EXPECT_EQ(b, c.out) << "length " << c.length << " unit " << c.unit;
    }
}

}  // namespace
