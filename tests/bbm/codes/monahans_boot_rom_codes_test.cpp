// The Atmel-style sector code of "Monahans with AtmelECC" against a
// bit-address reference, and the boot ROM's BCH code against the vectors of
// its definition, its generator's shape, linearity, the roots alpha^1 ..
// alpha^32 and (host builds) IT++'s encoder.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "boot_rom_bch_check.h"
#include "codes/MonahansAtmelEcc.h"
#include "codes/MonahansBch.h"

#ifdef NAND_HAVE_ITPP
#include <itpp/comm/bch.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Random(std::size_t n, std::uint32_t seed)
{
    Bytes b(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x = x * 1103515245u + 12345u;
        v = static_cast<std::uint8_t>(x >> 16);
    }
    return b;
}

// Every set bit (byte i, bit c) of a 256-byte block adds i to LP, 255 - i to
// LPC, c to CP and 7 - c to CPC (XOR); packed MSB first and inverted.
std::array<std::uint8_t, 3> Atmel256Reference(const std::uint8_t* d)
{
    unsigned lp = 0, lpc = 0, cp = 0, cpc = 0;
    for (unsigned i = 0; i < 256; ++i)
        for (unsigned c = 0; c < 8; ++c)
            if (d[i] >> c & 1u) {
                lp ^= i;
                lpc ^= 255 - i;
                cp ^= c;
                cpc ^= 7 - c;
            }
    std::array<unsigned, 22> bits{};  // MSB first
    for (unsigned k = 0; k < 8; ++k) {
        bits[2 * k] = lp >> (7 - k) & 1u;
        bits[2 * k + 1] = lpc >> (7 - k) & 1u;
    }
    for (unsigned k = 0; k < 3; ++k) {
        bits[16 + 2 * k] = cp >> (2 - k) & 1u;
        bits[17 + 2 * k] = cpc >> (2 - k) & 1u;
    }
    std::array<std::uint8_t, 3> out{};
    for (unsigned b = 0; b < 22; ++b) out[b / 8] |= static_cast<std::uint8_t>(bits[b] << (7 - b % 8));
    for (auto& v : out) v = static_cast<std::uint8_t>(~v);
    return out;
}

TEST(MonahansAtmelCode, MatchesTheBitAddressReferenceOverSwappedHalves)
{
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        Bytes sector = Random(512, seed);
        std::uint8_t got[6];
        ECC_Monahans_2_3BByte(sector.data(), got);
        for (unsigned h = 0; h < 2; ++h) {
            std::uint8_t half[256];
            for (unsigned k = 0; k < 256; ++k) half[k] = sector[256 * h + (k ^ 1u)];
            const auto want = Atmel256Reference(half);
            for (unsigned k = 0; k < 3; ++k) EXPECT_EQ(got[3 * h + k], want[k]) << seed << " " << h << " " << k;
        }
    }
}

TEST(MonahansAtmelCode, VectorsOfTheDefinition)
{
    struct Case {
        std::uint8_t fill;
        int one_bit_byte;
        std::array<std::uint8_t, 6> code;
    };
    const Case cases[] = {
        {0x00, -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0xFF, -1, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {0x00, 0, {0xAA, 0xA9, 0xAB, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : cases) {
        Bytes sector(512, c.fill);
        if (c.one_bit_byte >= 0) sector[c.one_bit_byte] = 0x01;
        std::array<std::uint8_t, 6> got{};
        ECC_Monahans_2_3BByte(sector.data(), got.data());
        EXPECT_EQ(got, c.code);
    }
    std::uint8_t b[256];
    for (unsigned k = 0; k < 256; ++k) b[k] = static_cast<std::uint8_t>(k);
    Byte256Swap(b);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[255], 254);
}

Bytes BootRomCode(const Bytes& data)
{
    Bytes code(kBootRomEccBytes);
    CalBootRomEcc(data.data(), code.data());
    return code;
}

Bytes Hex(std::initializer_list<unsigned> v)
{
    Bytes b;
    for (unsigned x : v) b.push_back(static_cast<std::uint8_t>(x));
    return b;
}

TEST(BootRomBch, VectorsOfTheDefinition)
{
    Bytes zero(kBootRomEccDataBytes, 0);
    EXPECT_EQ(BootRomCode(zero), Bytes(30, 0));
    Bytes top = zero;
    top[0] = 0x01;
    EXPECT_EQ(BootRomCode(top), Hex({0x00, 0x55, 0x0b, 0xae, 0x78, 0x36, 0xa7, 0x5c, 0x39, 0xf8, 0xc5, 0xa7, 0x94, 0x29, 0xb7,
                                    0xfd, 0x80, 0xe0, 0x1d, 0x57, 0x27, 0xed, 0xd6, 0xae, 0x04, 0x31, 0xe1, 0xed, 0xe9, 0xf3}));
    Bytes low = zero;
    low[2079] = 0x80;
    EXPECT_EQ(BootRomCode(low), Hex({0x82, 0xee, 0x77, 0x97, 0xcf, 0x6d, 0xc8, 0x54, 0x4c, 0x7d, 0x37, 0xcf, 0xd4, 0x0f, 0x47,
                                    0x56, 0xfc, 0xe6, 0xfd, 0x5f, 0x88, 0xd7, 0x6f, 0xf6, 0xda, 0xc2, 0x11, 0xfa, 0x52, 0x62}));
    Bytes ones(kBootRomEccDataBytes, 0xFF);
    const Bytes ones_code = Hex({0xfc, 0x87, 0x5c, 0x7f, 0x5d, 0xa4, 0xed, 0x53, 0x9f, 0x01, 0x99, 0xe8, 0x14, 0x12, 0xe8,
                                 0xcf, 0xd7, 0x1b, 0x5d, 0x58, 0x12, 0x3e, 0xf8, 0xc1, 0x6f, 0x6c, 0xbe, 0x08, 0xc4, 0xed});
    EXPECT_EQ(BootRomCode(ones), ones_code);
    EXPECT_EQ(BootRomCode(ones), ones_code);  // a second call: the tables stay as built
}

TEST(BootRomBch, GeneratorHasDegree240With139TermsAndItsTopBits)
{
    const BCH bch;
    ASSERT_TRUE(bch.Ready());
    unsigned terms = 0;
    for (unsigned k = 0; k <= 240; ++k) terms += bch.GeneratorBit(k);
    EXPECT_EQ(terms, 139u);
    const unsigned top[16] = {1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1};
    for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(bch.GeneratorBit(240 - k), top[k] != 0) << k;
    EXPECT_TRUE(bch.GeneratorBit(0));
}

TEST(BootRomBch, IsLinearAndItsCodewordsVanishAtTheFirst32Powers)
{
    const Bytes a = Random(kBootRomEccDataBytes, 3), b = Random(kBootRomEccDataBytes, 4);
    Bytes x(kBootRomEccDataBytes);
    for (std::size_t i = 0; i < x.size(); ++i) x[i] = a[i] ^ b[i];
    const Bytes ca = BootRomCode(a), cb = BootRomCode(b), cx = BootRomCode(x);
    for (unsigned k = 0; k < 30; ++k) EXPECT_EQ(cx[k], ca[k] ^ cb[k]);

    // Codeword bytes 0..2109: the data, then the code in reverse byte order.
    Bytes word = a;
    for (unsigned m = 0; m < 30; ++m) word.push_back(ca[29 - m]);
    EXPECT_TRUE(reference::VanishesAtFirst32Powers(word));
    word[100] ^= 0x10;
    EXPECT_FALSE(reference::VanishesAtFirst32Powers(word));
}

#ifdef NAND_HAVE_ITPP
// IT++'s systematic BCH(32767, 16): 15887 zero bits, then the data from byte
// 0 bit 0; its codeword ends with the parity, bit q the coefficient of x^(239 - q).
// IT++ takes about 20 s for a full random page: one is enough.
TEST(BootRomBch, MatchesItppOnTheLowestDataBitAndARandomPage)
{
    itpp::BCH bch(32767, 16, true);
    ASSERT_EQ(bch.get_k(), 32767 - 240);
    Bytes low(kBootRomEccDataBytes, 0);
    low[2079] = 0x80;
    for (const Bytes& data : {low, Random(kBootRomEccDataBytes, 9)}) {
        itpp::bvec m(bch.get_k());
        m.zeros();
        const int offset = bch.get_k() - 8 * static_cast<int>(kBootRomEccDataBytes);
        for (std::size_t i = 0; i < data.size(); ++i)
            for (unsigned j = 0; j < 8; ++j) m(offset + static_cast<int>(8 * i + j)) = (data[i] >> j) & 1u;
        const itpp::bvec c = bch.encode(m);
        const Bytes code = BootRomCode(data);
        for (unsigned q = 0; q < 240; ++q) {
            const unsigned degree = 239 - q;  // code byte k bit j holds x^(8k + 7 - j)
            const unsigned mine = code[degree / 8] >> (7 - degree % 8) & 1u;
            EXPECT_EQ(c(bch.get_k() + static_cast<int>(q)) == itpp::bin(1), mine != 0) << q;
        }
    }
}
#endif

}  // namespace
