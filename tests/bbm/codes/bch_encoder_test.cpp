// The generic BCH encoder: its generators against published ones and against
// their roots, its parity against long division written here bit by bit,
// against IT++ where IT++'s field is the code's, and the codeword property
// (every codeword vanishes at alpha .. alpha^2t, and at 1 with the factor
// (x + 1)) for the later codes' fields, in both bit orders.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codes/BchEncoder.h"
#include "itpp_bch.h"
#include "reference_codes.h"

namespace {

using reference::BitPoly;
using Order = codes::BchEncoder::BitOrder;

struct Code {
    const char* name;
    unsigned m;
    std::uint32_t poly;
    unsigned t;
    std::uint32_t message_bits;
    unsigned parity_bits;
    bool times_x_plus_1 = false;
    Order order = Order::kMsbFirst;

    codes::BchEncoder::Options Options() const
    {
        codes::BchEncoder::Options o;
        o.times_x_plus_1 = times_x_plus_1;
        o.bit_order = order;
        return o;
    }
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
    {"Gf13Poly201BT4TimesXPlus1", 13, 0x201B, 4, 4096, 53, true},
    {"Gf13Poly201BT4TimesXPlus1Short", 13, 0x201B, 4, 512 * 8 - 5, 53, true},
    {"Gf4Poly13T2TimesXPlus1ShortOdd", 4, 0x13, 2, 5, 9, true},
    {"Gf13Poly25AFT4LsbFirst", 13, 0x25AF, 4, 528 * 8, 52, false, Order::kLsbFirst},
    {"Gf13Poly201BT8LsbFirstShortOdd", 13, 0x201B, 8, 4099, 104, false, Order::kLsbFirst},
    {"Gf10Poly409T6TimesXPlus1LsbFirst", 10, 0x409, 6, 600, 61, true, Order::kLsbFirst},
};

BitPoly Generator(const codes::BchEncoder& bch)
{
    BitPoly g(bch.ParityBits() + 1);
    for (unsigned i = 0; i <= bch.ParityBits(); ++i) g[i] = bch.GeneratorBit(i);
    return g;
}

// The bits of bytes in the code's bit order, written out here bit by bit.
std::vector<std::uint8_t> BitsInOrder(const codes::BchEncoder& bch, const std::uint8_t* bytes, std::size_t count)
{
    if (bch.Order() == Order::kMsbFirst) return reference::BitsMsbFirst(bytes, count);
    std::vector<std::uint8_t> bits;
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 0; k < 8; ++k) bits.push_back((bytes[i] >> k) & 1u);
    return bits;
}

// The parity bytes as bits, highest power first, the padding bits left out.
std::vector<std::uint8_t> ParityBits(const codes::BchEncoder& bch, const std::vector<std::uint8_t>& parity)
{
    std::vector<std::uint8_t> bits = BitsInOrder(bch, parity.data(), parity.size());
    bits.resize(bch.ParityBits());
    return bits;
}

// The bits past x^0 in the parity's last byte.
std::uint8_t PaddingBits(const codes::BchEncoder& bch, std::uint8_t last)
{
    const unsigned pad = 8 * bch.ParityBytes() - bch.ParityBits();
    const unsigned low = (1u << pad) - 1;
    return static_cast<std::uint8_t>(bch.Order() == Order::kMsbFirst ? last & low : last & (low << (8 - pad)));
}

// A message of MessageBits() bits: the leading bits of byte 0 past them are 0.
std::vector<std::uint8_t> RandomMessage(std::mt19937& rng, const codes::BchEncoder& bch)
{
    std::vector<std::uint8_t> message(bch.MessageBytes());
    for (auto& b : message) b = static_cast<std::uint8_t>(rng());
    if (const unsigned used = bch.MessageBits() % 8) {
        const unsigned low = (1u << used) - 1;
        message[0] &= static_cast<std::uint8_t>(bch.Order() == Order::kMsbFirst ? low : low << (8 - used));
    }
    return message;
}

class BchCodes : public ::testing::TestWithParam<Code> {};

TEST_P(BchCodes, GeneratorVanishesAtTheFirst2tPowersOfAlpha)
{
    const Code& c = GetParam();
    codes::BchEncoder bch;
    ASSERT_TRUE(bch.Build(c.m, c.poly, c.t, c.message_bits, c.Options()));
    EXPECT_EQ(bch.ParityBits(), c.parity_bits);
    EXPECT_EQ(bch.ParityBytes(), (c.parity_bits + 7) / 8);
    BitPoly g = Generator(bch);
    EXPECT_EQ(g.back(), 1);
    std::vector<std::uint8_t> high_first(g.rbegin(), g.rend());
    for (std::uint32_t e = 1; e <= 2 * c.t; ++e)
        EXPECT_EQ(reference::GfEvaluate(high_first, e, c.m, c.poly), 0u) << "alpha^" << e;
    // g(1) = 0 (an even number of terms) exactly when (x + 1) is a factor.
    EXPECT_EQ(reference::GfEvaluate(high_first, 0, c.m, c.poly) == 0, c.times_x_plus_1);
}

TEST_P(BchCodes, ParityIsTheRemainderOfLongDivisionAndMakesACodeword)
{
    const Code& c = GetParam();
    codes::BchEncoder bch;
    ASSERT_TRUE(bch.Build(c.m, c.poly, c.t, c.message_bits, c.Options()));
    const BitPoly g = Generator(bch);
    std::mt19937 rng(c.m * 100 + c.t + c.parity_bits);
    for (int round = 0; round < 6; ++round) {
        std::vector<std::uint8_t> message = RandomMessage(rng, bch);
        if (round == 0) std::fill(message.begin(), message.end(), 0);
        std::vector<std::uint8_t> parity(bch.ParityBytes(), 0xA5);
        bch.Encode(message.data(), static_cast<std::uint32_t>(message.size()), parity.data());
        const std::vector<std::uint8_t> bits = BitsInOrder(bch, message.data(), message.size());
        const std::vector<std::uint8_t> got = ParityBits(bch, parity);
        EXPECT_EQ(got, reference::BchRemainder(bits, g)) << "round " << round;
        EXPECT_TRUE(reference::BchCodewordVanishes(bits, got, c.m, c.poly, c.t)) << "round " << round;
        if (c.times_x_plus_1) {
            unsigned weight = 0;
            for (std::uint8_t b : bits) weight += b;
            for (std::uint8_t b : got) weight += b;
            EXPECT_EQ(weight % 2, 0u) << "round " << round;
        }
        // The bits after x^0 in the last byte stay 0.
        EXPECT_EQ(PaddingBits(bch, parity.back()), 0u);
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

// The 52-bit code of 528-byte fragments taken least significant bit first
// over GF(2^13) / 0x25AF: its generator is x^52 plus the shift register's
// reflected mask 0x000974798D860000 (bit i = coefficient of x^(51 - i)),
// and "abc" and 525 zero bytes give the published parity bytes.
TEST(BchEncoder, LeastSignificantBitFirstGivesTheReflectedRegistersVector)
{
    codes::BchEncoder::Options lsb;
    lsb.bit_order = Order::kLsbFirst;
    codes::BchEncoder bch;
    ASSERT_TRUE(bch.Build(13, 0x25AF, 4, 528 * 8, lsb));
    ASSERT_EQ(bch.ParityBits(), 52u);
    const std::uint64_t mask = 0x000974798D860000ull;
    for (unsigned i = 0; i < 52; ++i) EXPECT_EQ(bch.GeneratorBit(51 - i), (mask >> i) & 1u) << "x^" << 51 - i;
    EXPECT_TRUE(bch.GeneratorBit(52));
    std::vector<std::uint8_t> fragment(528, 0);
    fragment[0] = 'a';
    fragment[1] = 'b';
    fragment[2] = 'c';
    std::vector<std::uint8_t> parity(bch.ParityBytes());
    bch.Encode(fragment.data(), 528, parity.data());
    EXPECT_EQ(parity, (std::vector<std::uint8_t>{0xE0, 0x9F, 0xF4, 0x9D, 0xC8, 0x8F, 0x0D}));
    // Continue works in the mirrored table as well.
    std::vector<std::uint8_t> pieces(bch.ParityBytes());
    bch.Encode(fragment.data(), 2, pieces.data());
    bch.Continue(fragment.data() + 2, 526, pieces.data());
    EXPECT_EQ(pieces, parity);
}

// (x + 1) m1 m3 m5 m7 over GF(2^13) / 0x201B, the minimal polynomials being
// 0x201B, 0x26B1, 0x2993 and 0x274F: multiplied out here.
TEST(BchEncoder, TimesXPlus1IsThatFactorTimesTheMinimalPolynomials)
{
    BitPoly expected{1, 1};
    for (std::uint32_t factor : {0x201Bu, 0x26B1u, 0x2993u, 0x274Fu}) expected = reference::PolyTimes(expected, factor);
    codes::BchEncoder::Options extended;
    extended.times_x_plus_1 = true;
    codes::BchEncoder bch, plain;
    ASSERT_TRUE(bch.Build(13, 0x201B, 4, 4096, extended));
    ASSERT_TRUE(plain.Build(13, 0x201B, 4, 4096));
    EXPECT_EQ(Generator(bch), expected);
    EXPECT_EQ(Generator(bch), reference::PolyTimes(Generator(plain), 0x3));
    // The extra degree leaves room for one message bit less.
    EXPECT_TRUE(bch.Build(13, 0x201B, 4, 8191 - 53, extended));
    EXPECT_FALSE(bch.Build(13, 0x201B, 4, 8191 - 52, extended));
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
