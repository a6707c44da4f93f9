// Codes of the DPS record, the HCC EFFS table page and the 16-bit pair swap,
// each against a definition written bit by bit here and the published values.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "codes/Crc32Lsb.h"
#include "codes/Hamming256Word.h"
#include "codes/SwapBuff.h"
#include "reference_codes.h"

namespace {

// Joins 512 bytes into 256 little-endian words, low byte first, so a shorter vector would be read
// past its end. Bytes 0xFE, 0xFF become 0xFFFE, so bit 0 of byte 0 is also bit 0 of word 0, which
// is bit address 0.
std::vector<std::uint16_t> WordsOf(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint16_t> w(256);
    for (unsigned m = 0; m < 256; ++m) w[m] = static_cast<std::uint16_t>(bytes[2 * m] | (bytes[2 * m + 1] << 8));
    return w;
}

TEST(DpsSectorCode, PublishedValuesOfBlankAndZeroSectorsAndOneClearedBit)
{
    std::vector<std::uint8_t> ff(512, 0xFF), zero(512, 0x00), fe(512, 0xFF);
    fe[0] = 0xFE;
    // Each parity covers 2048 of the 4096 bits, an even count, so blank and zero sectors both give
    // parities of 0, which the code holds inverted as ones.
    EXPECT_EQ(make_ecc_256word(WordsOf(ff).data()), 0xFFFFFFu);
    EXPECT_EQ(make_ecc_256word(WordsOf(zero).data()), 0xFFFFFFu);
    // The cleared bit has address 0, so the lower bit of each pair flips: 0xFFFFFF ^ 0x555555 =
    // 0xAAAAAA.
    EXPECT_EQ(make_ecc_256word(WordsOf(fe).data()), 0xAAAAAAu);
}

TEST(DpsSectorCode, MatchesTheBitwiseDefinitionOnRandomSectors)
{
    std::mt19937 rng(84);
    for (int round = 0; round < 40; ++round) {
        std::vector<std::uint16_t> w(256);
        for (auto& x : w) x = static_cast<std::uint16_t>(rng());
        EXPECT_EQ(make_ecc_256word(w.data()), reference::SectorCodeOfWords(w.data())) << "round " << round;
    }
}

TEST(DpsSectorCode, OneFlippedBitFlipsExactlyOneBitOfEveryParityPair)
{
    // A single-bit error at address a changes, for every address bit t, P1[t]
    // if bit t of a is set and P0[t] otherwise: the syndrome is the address.
    std::mt19937 rng(7);
    std::vector<std::uint16_t> w(256);
    for (auto& x : w) x = static_cast<std::uint16_t>(rng());
    const std::uint32_t base = make_ecc_256word(w.data());
    for (unsigned a : {0u, 1u, 15u, 16u, 0x5A3u, 4095u}) {
        auto flipped = w;
        flipped[a / 16] ^= static_cast<std::uint16_t>(1u << (a % 16));
        std::uint32_t diff = base ^ make_ecc_256word(flipped.data());
        std::uint32_t expect = 0;
        // The word index fills code bits 0 to 15 and the bit position within the word bits 16 to
        // 23. Address 0x5A3 is bit 3 of word 0x5A, which gives 0x6699 for the index and 0x5A for
        // the position, so the expected difference is 0x5A6699.
        for (unsigned u = 0; u < 8; ++u) expect |= 1u << (2 * u + ((a >> (4 + u)) & 1u));
        for (unsigned t = 0; t < 4; ++t) expect |= 1u << (16 + 2 * t + ((a >> t) & 1u));
        EXPECT_EQ(diff, expect) << "address " << a;
    }
}

TEST(HccCheckWord, CheckValueAndTheTextbookForm)
{
    const char* nine = "123456789";
    const auto* digits = reinterpret_cast<const std::uint8_t*>(nine);
    // 0x84088000 is 0x11021 with bit i moved to bit 31 - i: bits 16, 12, 5 and 0 land on 15, 19,
    // 26 and 31.
    EXPECT_EQ(Crc32LsbFirst(digits, 9, 0x84088000u, 1), 0x04FC6C0Au);
    EXPECT_EQ(reference::CrcPoly11021Reflected(digits, 9), 0x04FC6C0Au);

    std::mt19937 rng(166);
    std::vector<std::uint8_t> page(2040);
    for (auto& b : page) b = static_cast<std::uint8_t>(rng());
    EXPECT_EQ(Crc32LsbFirst(page.data(), 2040, 0x84088000u, 1), reference::CrcPoly11021Reflected(page.data(), 2040));
    // With no input the seed comes back as it is, which shows that no final inversion is applied.
    EXPECT_EQ(Crc32LsbFirst(page.data(), 0, 0x84088000u, 1), 1u);
}

TEST(HccPositionCode, PublishedValuesAndTheHalvesForm)
{
    std::vector<std::uint8_t> ff(2048, 0xFF);
    EXPECT_EQ(PositionCode32(ff.data(), 2048), 0u);
    std::vector<std::uint8_t> abc = {'a', 'b', 'c', 0};
    // The set bits of these four bytes, numbered from bit 0 of byte 0, are 0, 5, 6, 9, 13, 14, 16,
    // 17, 21 and 22; their XOR is 11, the 0x0B seen in both halves.
    EXPECT_EQ(PositionCode32(abc.data(), 4), 0x000B000Bu);

    std::mt19937 rng(2052);
    std::vector<std::uint8_t> page(2048);
    for (auto& b : page) b = static_cast<std::uint8_t>(rng());
    EXPECT_EQ(PositionCode32(page.data(), 2048), reference::PositionCodeByHalves(page.data(), page.size()));
}

TEST(PairSwap, SwapsEveryWordAndLeavesAnOddTailAlone)
{
    std::uint8_t four[] = {1, 2, 3, 4};
    SwapBuff(four, 4);
    EXPECT_EQ(std::vector<std::uint8_t>(four, four + 4), (std::vector<std::uint8_t>{2, 1, 4, 3}));
    // The sixth byte is a guard: a swap that rounded the length up to 6 would exchange 5 and 0xEE.
    std::uint8_t five[] = {1, 2, 3, 4, 5, 0xEE};
    SwapBuff(five, 5);
    EXPECT_EQ(std::vector<std::uint8_t>(five, five + 6), (std::vector<std::uint8_t>{2, 1, 4, 3, 5, 0xEE}));
    // The buffer is already swapped here, so a stray swap at length 0 would bring the 1 back to
    // the front.
    SwapBuff(five, 0);
    EXPECT_EQ(five[0], 2);
}

TEST(WordReversal, ReversesTheFourBytesOfAValue)
{
    EXPECT_EQ(SwapEndian(0x01020304u), 0x04030201u);
    EXPECT_EQ(SwapEndian(0x000003E8u), 0xE8030000u);
    EXPECT_EQ(SwapEndian(SwapEndian(0xDEADBEEFu)), 0xDEADBEEFu);
}

}  // namespace
