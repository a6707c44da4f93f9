// The generic BCH encoder: its generators against published ones and against
// their roots, its parity against long division written here bit by bit,
// against IT++ where IT++'s field is the code's, and the codeword property
// (every codeword vanishes at alpha .. alpha^2t) for the later codes' fields.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codes/BchEncoder.h"
#include "itpp_bch.h"
#include "reference_codes.h"

namespace {

using reference::BitPoly;

struct Code {
    const char* name;
    unsigned m;
    std::uint32_t poly;
    unsigned t;
    std::uint32_t message_bits;
    unsigned parity_bits;
};

void PrintTo(const Code& c, std::ostream* os) { *os << c.name; }

const Code kCodes[] = {
    {"Gf13Poly2E91T4", 13, 0x2E91, 4, 4096, 52},
    {"Gf13Poly201BT8", 13, 0x201B, 8, 4120, 104},
    {"Gf13Poly201BT4", 13, 0x201B, 4, 4160, 52},
    {"Gf13Poly225DT4", 13, 0x225D, 4, 4096, 52},
    {"Gf15Poly8003T16", 15, 0x8003, 16, 2080 * 8, 240},
    {"Gf10Poly409T6", 10, 0x409, 6, 600, 60},
    {"Gf4Poly13T2ShortOdd", 4, 0x13, 2, 5, 8},
};

BitPoly Generator(const codes::BchEncoder& bch)
{
    BitPoly g(bch.ParityBits() + 1);
    for (unsigned i = 0; i <= bch.ParityBits(); ++i) g[i] = bch.GeneratorBit(i);
    return g;
}

// The parity bytes as bits, highest power first, the padding bits left out.
std::vector<std::uint8_t> ParityBits(const codes::BchEncoder& bch, const std::vector<std::uint8_t>& parity)
{
    std::vector<std::uint8_t> bits = reference::BitsMsbFirst(parity.data(), parity.size());
    bits.resize(bch.ParityBits());
    return bits;
}

std::vector<std::uint8_t> RandomMessage(std::mt19937& rng, const codes::BchEncoder& bch)
{
    std::vector<std::uint8_t> message(bch.MessageBytes());
    for (auto& b : message) b = static_cast<std::uint8_t>(rng());
    if (bch.MessageBits() % 8) message[0] &= static_cast<std::uint8_t>((1u << (bch.MessageBits() % 8)) - 1);
    return message;
}

class BchCodes : public ::testing::TestWithParam<Code> {};

TEST_P(BchCodes, GeneratorVanishesAtTheFirst2tPowersOfAlpha)
{
    const Code& c = GetParam();
    codes::BchEncoder bch;
    ASSERT_TRUE(bch.Build(c.m, c.poly, c.t, c.message_bits));
    EXPECT_EQ(bch.ParityBits(), c.parity_bits);
    EXPECT_EQ(bch.ParityBytes(), (c.parity_bits + 7) / 8);
    BitPoly g = Generator(bch);
    EXPECT_EQ(g.back(), 1);
    std::vector<std::uint8_t> high_first(g.rbegin(), g.rend());
    for (std::uint32_t e = 1; e <= 2 * c.t; ++e)
        EXPECT_EQ(reference::GfEvaluate(high_first, e, c.m, c.poly), 0u) << "alpha^" << e;
}

TEST_P(BchCodes, ParityIsTheRemainderOfLongDivisionAndMakesACodeword)
{
    const Code& c = GetParam();
    codes::BchEncoder bch;
    ASSERT_TRUE(bch.Build(c.m, c.poly, c.t, c.message_bits));
    const BitPoly g = Generator(bch);
    std::mt19937 rng(c.m * 100 + c.t);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::uint8_t> message = RandomMessage(rng, bch);
        if (round == 0) std::fill(message.begin(), message.end(), 0);
        std::vector<std::uint8_t> parity(bch.ParityBytes(), 0xA5);
        bch.Encode(message.data(), static_cast<std::uint32_t>(message.size()), parity.data());
        const std::vector<std::uint8_t> bits = reference::BitsMsbFirst(message.data(), message.size());
        const std::vector<std::uint8_t> got = ParityBits(bch, parity);
        EXPECT_EQ(got, reference::BchRemainder(bits, g)) << "round " << round;
        EXPECT_TRUE(reference::BchCodewordVanishes(bits, got, c.m, c.poly, c.t)) << "round " << round;
        // The bits after x^0 in the last byte stay 0.
        const unsigned pad = 8 * bch.ParityBytes() - bch.ParityBits();
        EXPECT_EQ(parity.back() & ((1u << pad) - 1), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Fields, BchCodes, ::testing::ValuesIn(kCodes),
                         [](const ::testing::TestParamInfo<Code>& info) { return std::string(info.param.name); });

TEST(BchEncoder, GeneratorsAreThePublishedOnes)
{
    struct Published {
        unsigned m;
        std::uint32_t poly;
        unsigned t;
        const char* hex;
    };
    for (const Published& p : {Published{13, 0x2E91, 4, "1381A10BDA2D8F"},
                               Published{13, 0x201B, 8, "115F914E07B0C138741C5C4FB23"}}) {
        codes::BchEncoder bch;
        ASSERT_TRUE(bch.Build(p.m, p.poly, p.t, 4096));
        EXPECT_EQ(Generator(bch), reference::PolyFromHex(p.hex)) << p.hex;
    }
    // The t = 4 generator on the reciprocal field 0x225D is the reciprocal of 0x2E91's.
    codes::BchEncoder a, b;
    ASSERT_TRUE(a.Build(13, 0x2E91, 4, 4096));
    ASSERT_TRUE(b.Build(13, 0x225D, 4, 4096));
    BitPoly ga = Generator(a), gb = Generator(b);
    EXPECT_EQ(ga, BitPoly(gb.rbegin(), gb.rend()));
}

TEST(BchEncoder, ShorterMessagesAreLeadingZerosAndContinueAppends)
{
    codes::BchEncoder bch;
    ASSERT_TRUE(bch.Build(13, 0x201B, 8, 4120));
    std::mt19937 rng(5);
    std::vector<std::uint8_t> message = RandomMessage(rng, bch);
    std::vector<std::uint8_t> whole(13), padded(13), pieces(13);
    bch.Encode(message.data() + 3, 512, whole.data());
    std::vector<std::uint8_t> zeros_first(message.begin(), message.begin() + 515);
    zeros_first[0] = zeros_first[1] = zeros_first[2] = 0;
    bch.Encode(zeros_first.data(), 515, padded.data());
    EXPECT_EQ(whole, padded);
    bch.Encode(message.data(), 100, pieces.data());
    bch.Continue(message.data() + 100, 415, pieces.data());
    bch.Encode(message.data(), 515, whole.data());
    EXPECT_EQ(pieces, whole);
}

TEST(BchEncoder, RefusesFieldsAndLengthsItCannotServe)
{
    struct Bad {
        const char* why;
        unsigned m;
        std::uint32_t poly;
        unsigned t;
        std::uint32_t message_bits;
    };
    for (const Bad& b : {Bad{"x^13 + 1 is reducible", 13, 0x2001, 4, 4096},
                         Bad{"x^4 + x^3 + x^2 + x + 1 is irreducible but not primitive", 4, 0x1F, 1, 4},
                         Bad{"degree not m", 13, 0x101B, 4, 4096},
                         Bad{"no message", 13, 0x201B, 4, 0},
                         Bad{"message and parity beyond 8191 bits", 13, 0x201B, 4, 8191 - 52 + 1},
                         Bad{"t of 0", 13, 0x201B, 0, 4096},
                         Bad{"field above 2^16", 17, 0x20009, 1, 16},
                         Bad{"polynomial of another degree", 13, 0x401B, 4, 4096},
                         Bad{"parity beyond 512 bits", 16, 0x1100B, 40, 1000}}) {
        codes::BchEncoder bch;
        EXPECT_FALSE(bch.Build(b.m, b.poly, b.t, b.message_bits)) << b.why;
        EXPECT_FALSE(bch.Ready()) << b.why;
    }
    // The longest message the field allows is served, and a rebuild replaces the code.
    codes::BchEncoder bch;
    EXPECT_TRUE(bch.Build(13, 0x201B, 4, 8191 - 52));
    EXPECT_TRUE(bch.Build(4, 0x13, 1, 11));
    EXPECT_EQ(bch.ParityBits(), 4u);
}

#if defined(NAND_HAVE_ITPP)
// IT++'s field for m = 13 is 0x201B: the t = 4 and t = 8 codes of that field
// give IT++'s parity for 512-byte sectors (one each: IT++ takes about half a
// second a sector).
TEST(BchEncoder, MatchesItppOverItsOwnField)
{
    std::mt19937 rng(2013);
    for (unsigned t : {4u, 8u}) {
        codes::BchEncoder bch;
        ASSERT_TRUE(bch.Build(13, 0x201B, t, 4096));
        std::vector<std::uint8_t> message = RandomMessage(rng, bch);
        std::vector<std::uint8_t> parity(bch.ParityBytes());
        bch.Encode(message.data(), 512, parity.data());
        EXPECT_EQ(ParityBits(bch, parity),
                  reference::ItppBch8191Parity(t, reference::BitsMsbFirst(message.data(), message.size())))
            << "t = " << t;
    }
}
#endif

}  // namespace
