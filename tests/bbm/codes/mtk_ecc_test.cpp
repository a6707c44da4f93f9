// The MTK spare codes: the published vectors, and the codes of random data
// against their tables walked bit by bit (reference_codes.h).
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codes/MtkEcc.h"
#include "reference_codes.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Data(std::size_t length, std::uint8_t fill, std::initializer_list<std::pair<std::size_t, std::uint8_t>> set = {})
{
    Bytes d(length, fill);
    for (const auto& s : set) d[s.first] = s.second;
    return d;
}

Bytes SectorCode(const Bytes& d)
{
    Bytes out(4, 0xA5);
    GetECCVal(d.data(), out.data());
    return out;
}
Bytes HalfCode(const Bytes& d)
{
    Bytes out(3, 0xA5);
    make_ecc_256_ECC2(out.data(), d.data());
    return out;
}
Bytes SpareCode(const Bytes& d)
{
    Bytes out(2, 0xA5);
    make_ecc_8_ECC2(out.data(), d.data());
    return out;
}

TEST(MtkCodes, PublishedVectors)
{
    struct Case {
        const char* name;
        Bytes (*code)(const Bytes&);
        Bytes data;
        Bytes want;
    };
    const Case cases[] = {
        {"sector of FF", SectorCode, Data(512, 0xFF), {0x00, 0x00, 0x00, 0x00}},
        {"sector of 00", SectorCode, Data(512, 0x00), {0x00, 0x00, 0x00, 0x00}},
        {"sector, byte 0 = 01", SectorCode, Data(512, 0x00, {{0, 0x01}}), {0xFF, 0x0F, 0x00, 0x00}},
        {"sector, byte 511 = 80", SectorCode, Data(512, 0x00, {{511, 0x80}}), {0x00, 0x00, 0xFF, 0x0F}},
        {"half of FF", HalfCode, Data(256, 0xFF), {0x7F, 0xF7, 0xFF}},
        {"half of 00", HalfCode, Data(256, 0x00), {0x7F, 0xF7, 0xFF}},
        {"half, byte 0 = 01", HalfCode, Data(256, 0x00, {{0, 0x01}}), {0x00, 0x07, 0xFF}},
        {"half, byte 255 = 80", HalfCode, Data(256, 0x00, {{255, 0x80}}), {0x7F, 0xF0, 0x00}},
        {"eight FF", SpareCode, Data(8, 0xFF), {0x7F, 0x7F}},
        {"eight 00", SpareCode, Data(8, 0x00), {0x7F, 0x7F}},
        {"eight, byte 0 = 01", SpareCode, Data(8, 0x00, {{0, 0x01}}), {0x00, 0x7F}},
        {"61 62 63 00 ..", SpareCode, Data(8, 0x00, {{0, 0x61}, {1, 0x62}, {2, 0x63}}), {0x74, 0x74}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.code(c.data), c.want) << c.name;
}

TEST(MtkCodes, RandomDataMatchTheirTablesBitByBit)
{
    std::mt19937 rng(99);
    for (int round = 0; round < 60; ++round) {
        Bytes d(512);
        for (auto& b : d) b = static_cast<std::uint8_t>(rng());
        // A few sparse inputs too: one or two set bits find a misplaced parity.
        if (round % 3 == 0) {
            d.assign(512, 0);
            d[rng() % 512] = static_cast<std::uint8_t>(1u << (rng() % 8));
        }
        EXPECT_EQ(SectorCode(d), reference::MtkSectorCode(d.data())) << "round " << round;
        const Bytes half(d.begin() + 256, d.end());
        EXPECT_EQ(HalfCode(half), reference::MtkHalfCode(half.data())) << "round " << round;
        const Bytes eight(d.begin() + 8 * (round % 64), d.begin() + 8 * (round % 64) + 8);
        EXPECT_EQ(SpareCode(eight), reference::MtkSpareCode(eight.data())) << "round " << round;
    }
}

TEST(MtkCodes, OneFlippedBitChangesTheCodeByItsAddress)
{
    // The difference of two sector codes that differ in bit b of byte i is
    // the bit's address: the line parities of i's bits, the column parities of b.
    std::mt19937 rng(157);
    Bytes d(512);
    for (auto& b : d) b = static_cast<std::uint8_t>(rng());
    const Bytes base = SectorCode(d);
    for (unsigned i : {0u, 1u, 255u, 256u, 300u, 511u}) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            Bytes flipped = d;
            flipped[i] ^= static_cast<std::uint8_t>(1u << bit);
            const Bytes code = SectorCode(flipped);
            Bytes diff(4);
            for (int k = 0; k < 4; ++k) diff[k] = static_cast<std::uint8_t>(code[k] ^ base[k]);
            Bytes single(512, 0);
            single[i] = static_cast<std::uint8_t>(1u << bit);
            EXPECT_EQ(diff, SectorCode(single)) << "byte " << i << " bit " << bit;
            // Twelve of the 24 parities change: one of each line pair and three columns.
            int ones = 0;
            for (auto b : diff) ones += __builtin_popcount(b);
            EXPECT_EQ(ones, 12) << "byte " << i << " bit " << bit;
        }
    }
}

}  // namespace
