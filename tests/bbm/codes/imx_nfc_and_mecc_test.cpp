// The iMX NFC software ECC and the MECC sector code, against their known
// vectors and the routines' definitions written here bit by bit: one
// parity per address bit and column, each starting at 1 where the code is
// inverted.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codes/ImxNfcHamming.h"
#include "codes/MeccHamming.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// Column c of a byte: the XOR of its bits in kColumns[c].
const int kColumns[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};

int Bit(std::uint8_t byte, int k) { return (byte >> k) & 1; }

int ByteParity(std::uint8_t byte)
{
    int p = 0;
    for (int k = 0; k < 8; ++k) p ^= Bit(byte, k);
    return p;
}

// The iMX code over `n` bytes with `address_bits` line-parity pairs, from
// every parity at 1: lp[2k] / lp[2k + 1] take the byte parity of the bytes
// whose index bit k is 0 / 1, cp[c] the bits of column c of every byte.
struct ImxParities {
    int lp[18];
    int cp[6];
};

ImxParities ImxTextbook(const std::uint8_t* d, int n, int address_bits)
{
    ImxParities p;
    for (int& v : p.lp) v = 1;
    for (int& v : p.cp) v = 1;
    for (int i = 0; i < n; ++i) {
        for (int c = 0; c < 6; ++c)
            for (int k : kColumns[c]) p.cp[c] ^= Bit(d[i], k);
        for (int k = 0; k < address_bits; ++k) p.lp[2 * k + ((i >> k) & 1)] ^= ByteParity(d[i]);
    }
    return p;
}

std::uint32_t Textbook512(const std::uint8_t* d)
{
    const ImxParities p = ImxTextbook(d, 512, 9);
    std::uint32_t code = 0;
    for (int j = 0; j < 16; ++j) code |= std::uint32_t(p.lp[j + 2]) << j;
    for (int c = 0; c < 6; ++c) code |= std::uint32_t(p.cp[c]) << (16 + c);
    return code | std::uint32_t(p.lp[0]) << 22 | std::uint32_t(p.lp[1]) << 23;
}

std::uint32_t Textbook3(const std::uint8_t* d)
{
    const ImxParities p = ImxTextbook(d, 3, 2);
    std::uint32_t code = std::uint32_t(p.lp[2]) | std::uint32_t(p.lp[3]) << 1;
    for (int c = 0; c < 6; ++c) code |= std::uint32_t(p.cp[c]) << (2 + c);
    return code | std::uint32_t(p.lp[0]) << 8 | std::uint32_t(p.lp[1]) << 9;
}

// ComputeECC_V1 as its definition reads: X the XOR of all bytes, r(j) the
// parity of byte j, e_l / o_l the XOR of r(j) over the j whose bit l is 0 / 1.
Bytes MeccTextbook(const std::uint8_t* d)
{
    std::uint8_t x = 0;
    int e[9] = {}, o[9] = {};
    for (int j = 0; j < 512; ++j) {
        x ^= d[j];
        for (int l = 0; l < 9; ++l) ((j >> l) & 1 ? o : e)[l] ^= ByteParity(d[j]);
    }
    auto parity = [](unsigned v) { return ByteParity(static_cast<std::uint8_t>(v)); };
    unsigned low = parity(x & 0x55) | parity(x & 0x33) << 1 | parity(x & 0x0F) << 2;
    unsigned high = parity(x & 0xAA) | parity(x & 0xCC) << 1 | parity(x & 0xF0) << 2;
    for (int l = 0; l < 9; ++l) {
        low |= unsigned(e[l]) << (3 + l);
        high |= unsigned(o[l]) << (3 + l);
    }
    return {static_cast<std::uint8_t>(~(high >> 8)), static_cast<std::uint8_t>(~high),
            static_cast<std::uint8_t>(~(low >> 8)), static_cast<std::uint8_t>(~low)};
}

Bytes Mecc(const Bytes& page, int offset = 0)
{
    Bytes ecc(6, 0x5A);
    codes::ComputeECC_V1(page.data(), ecc.data(), offset);
    EXPECT_EQ(ecc[4], 0x5A) << "only four bytes are written";
    EXPECT_EQ(ecc[5], 0x5A);
    ecc.resize(4);
    return ecc;
}

Bytes Random(std::mt19937& rng, std::size_t n)
{
    Bytes b(n);
    for (auto& v : b) v = static_cast<std::uint8_t>(rng());
    return b;
}

TEST(ImxNfcEcc, KnownSectorsAndSpareBytesGiveTheirCodes)
{
    Bytes ones(512, 0xFF), zeros(512, 0x00), first(512, 0x00), last(512, 0x00);
    first[0] = 0x01;
    last[511] = 0x80;
    EXPECT_EQ(codes::make_ecc_512byte(ones.data()), 0xFFFFFFu);
    EXPECT_EQ(codes::make_ecc_512byte(zeros.data()), 0xFFFFFFu);
    EXPECT_EQ(codes::make_ecc_512byte(first.data()), 0xAAAAAAu);
    EXPECT_EQ(codes::make_ecc_512byte(last.data()), 0x555555u);

    const std::uint8_t spare_ones[3] = {0xFF, 0xFF, 0xFF}, spare_zeros[3] = {0, 0, 0}, spare_one[3] = {0x01, 0, 0};
    EXPECT_EQ(codes::make_ecc_3byte(spare_ones), 0x3FFu);
    EXPECT_EQ(codes::make_ecc_3byte(spare_zeros), 0x3FFu);
    EXPECT_EQ(codes::make_ecc_3byte(spare_one), 0x2AAu);

    // A bitmap with block 5 bad and the signature's first three bytes, as
    // the controller keeps them at sector bytes 518..522.
    Bytes table(512, 0xFF);
    table[1] = 0xF3;
    const std::uint8_t signature[3] = {'B', 'b', 't'};
    std::uint8_t out[codes::kImxSectorCodeBytes];
    codes::ImxSectorCodes(table.data(), signature, out);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{0xFF, 0xFF, 0xFC, 0xAA, 0x01}));
}

TEST(ImxNfcEcc, CodesEqualTheirBitByBitDefinition)
{
    std::mt19937 rng(107);
    for (int t = 0; t < 200; ++t) {
        // Sparse sectors too, where single bits decide.
        Bytes sector = t % 2 ? Random(rng, 512) : Bytes(512, 0);
        if (t % 2 == 0) sector[rng() % 512] = static_cast<std::uint8_t>(1u << (rng() % 8));
        const std::uint32_t code = codes::make_ecc_512byte(sector.data());
        ASSERT_EQ(code, Textbook512(sector.data())) << t;
        ASSERT_EQ(code >> 24, 0u);
        const Bytes spare = Random(rng, 3);
        ASSERT_EQ(codes::make_ecc_3byte(spare.data()), Textbook3(spare.data())) << t;

        std::uint8_t out[codes::kImxSectorCodeBytes];
        codes::ImxSectorCodes(sector.data(), spare.data(), out);
        const std::uint32_t spare_code = Textbook3(spare.data());
        ASSERT_EQ(Bytes(out, out + 5), (Bytes{static_cast<std::uint8_t>(code), static_cast<std::uint8_t>(code >> 8),
                                              static_cast<std::uint8_t>(code >> 16),
                                              static_cast<std::uint8_t>(spare_code),
                                              static_cast<std::uint8_t>(spare_code >> 8)}));
    }
}

TEST(ImxNfcEcc, ParityCodeGivesTheBitsAndTheirXor)
{
    for (unsigned v : {0x00u, 0x01u, 0x80u, 0xA5u, 0xFEu, 0xFFu}) {
        std::uint32_t out[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
        codes::parity_code(static_cast<std::uint8_t>(v), out);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(out[k], (v >> k) & 1u) << v << " bit " << k;
        EXPECT_EQ(out[8], static_cast<std::uint32_t>(ByteParity(static_cast<std::uint8_t>(v)))) << v;
    }
}

TEST(MeccCode, ErasedAndZeroSectorsAndTheBitByBitDefinition)
{
    EXPECT_EQ(Mecc(Bytes(512, 0xFF)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Mecc(Bytes(512, 0x00)), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
    std::mt19937 rng(106);
    for (int t = 0; t < 100; ++t) {
        Bytes page = Random(rng, 1056);  // two sectors: only the first counts
        const Bytes ecc = Mecc(page);
        ASSERT_EQ(ecc, MeccTextbook(page.data())) << t;
        ASSERT_EQ(ecc[0] & 0xF0, 0xF0);
        ASSERT_EQ(ecc[2] & 0xF0, 0xF0);
        ASSERT_EQ(Mecc(page, 528), ecc) << "the offset is not used";
    }
    for (int i = 0; i < 14; ++i) EXPECT_EQ(codes::Power2(i), 1 << i);
    EXPECT_EQ(codes::Power2(14), 0);
    EXPECT_EQ(codes::Power2(-1), 0);
}

}  // namespace
