// The shared 3-byte Hamming code of a 512-byte sector, against the reference
// of reference_codes.h that walks every data bit through the parity table;
// and the bit-index parities of a 256-byte chunk against their definition.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "codes/Hamming.h"
#include "reference_codes.h"

namespace {

using Code = std::array<std::uint8_t, 3>;

Code ReferenceEccGen3(const std::vector<std::uint8_t>& d, bool invert)
{
    return reference::SectorHamming(d.data(), invert);
}

Code ReferenceMakeEcc512(const std::vector<std::uint8_t>& d) { return reference::SectorHammingWordwise(d.data()); }

Code Gen3(const std::vector<std::uint8_t>& d, bool invert)
{
    EccGen3(d.data(), invert);
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

Code Make512(const std::vector<std::uint8_t>& d)
{
    make_ecc_512(d.data());
    return {ecc_gen[0], ecc_gen[1], ecc_gen[2]};
}

std::vector<std::uint8_t> Sector(std::initializer_list<std::pair<int, std::uint8_t>> bytes, std::uint8_t fill = 0)
{
    std::vector<std::uint8_t> d(512, fill);
    for (auto& b : bytes) d[b.first] = b.second;
    return d;
}

struct Example {
    std::vector<std::uint8_t> data;
    Code gen3, gen3_inverted, make512;
};

TEST(HammingCode, GivesTheDocumentedCodesOfSmallSectors)
{
    const Example examples[] = {
        {Sector({{0, 'a'}, {1, 'b'}, {2, 'c'}}), {0x03, 0x00, 0x3C}, {0xFC, 0xFF, 0xC3}, {0x03, 0x00, 0x3C}},
        {Sector({{0, 0x01}}), {0x55, 0x55, 0x55}, {0xAA, 0xAA, 0xAA}, {0x5A, 0x55, 0x55}},
        {Sector({{1, 0x01}}), {0x56, 0x55, 0x55}, {0xA9, 0xAA, 0xAA}, {0x59, 0x55, 0x55}},
        {Sector({{511, 0x80}}), {0xAA, 0xAA, 0xAA}, {0x55, 0x55, 0x55}, {0xA5, 0xAA, 0xAA}},
        {Sector({}), {0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0, 0, 0}},
        {Sector({}, 0xFF), {0, 0, 0}, {0xFF, 0xFF, 0xFF}, {0, 0, 0}},
    };
    for (const Example& e : examples) {
        EXPECT_EQ(Gen3(e.data, false), e.gen3);
        EXPECT_EQ(Gen3(e.data, true), e.gen3_inverted);
        EXPECT_EQ(Make512(e.data), e.make512);
        // The reference agrees with the documented values too.
        EXPECT_EQ(ReferenceEccGen3(e.data, false), e.gen3);
        EXPECT_EQ(ReferenceMakeEcc512(e.data), e.make512);
    }
}

TEST(HammingCode, MatchesTheBitByBitReferenceOnEverySingleBitAndRandomSectors)
{
    std::vector<std::vector<std::uint8_t>> sectors;
    for (int i = 0; i < 512; i += 37)
        for (int b = 0; b < 8; ++b) sectors.push_back(Sector({{i, static_cast<std::uint8_t>(1u << b)}}));
    std::srand(12345);
    for (int n = 0; n < 40; ++n) {
        std::vector<std::uint8_t> d(512);
        for (auto& x : d) x = static_cast<std::uint8_t>(std::rand() & 0xFF);
        sectors.push_back(d);
    }
    for (const auto& d : sectors) {
        ASSERT_EQ(Gen3(d, false), ReferenceEccGen3(d, false));
        ASSERT_EQ(Gen3(d, true), ReferenceEccGen3(d, true));
        ASSERT_EQ(Make512(d), ReferenceMakeEcc512(d));
    }
}

TEST(HammingCode, ASingleFlippedBitIsLocatedByTheCodeDifference)
{
    // The property the code exists for: the XOR of the codes before and
    // after one flipped bit holds, pair by pair, one bit of the byte index
    // and of the bit position.
    std::vector<std::uint8_t> d(512);
    std::srand(777);
    for (auto& x : d) x = static_cast<std::uint8_t>(std::rand() & 0xFF);
    Code before = Gen3(d, false);
    const int index = 0x15B, bit = 5;
    d[index] ^= 1u << bit;
    Code after = Gen3(d, false);
    unsigned diff = (before[0] ^ after[0]) | (before[1] ^ after[1]) << 8 | (before[2] ^ after[2]) << 16;
    unsigned located_index = 0, located_bit = 0;
    for (int k = 0; k < 9; ++k) {
        unsigned pair = (diff >> (2 * k)) & 3;
        ASSERT_TRUE(pair == 1 || pair == 2);  // exactly one of L(k,0), L(k,1) changes
        if (pair == 2) located_index |= 1u << k;
    }
    for (int k = 0; k < 3; ++k) {
        unsigned pair = (diff >> (18 + 2 * k)) & 3;
        ASSERT_TRUE(pair == 1 || pair == 2);
        if (pair == 2) located_bit |= 1u << k;
    }
    EXPECT_EQ(located_index, static_cast<unsigned>(index));
    EXPECT_EQ(located_bit, static_cast<unsigned>(bit));
}

TEST(BitIndexParity, MatchesItsDefinitionOnSingleBitsAndRandomChunks)
{
    std::vector<std::vector<std::uint8_t>> chunks = {std::vector<std::uint8_t>(256, 0x00),
                                                     std::vector<std::uint8_t>(256, 0xFF)};
    for (unsigned i : {0u, 1u, 7u, 8u, 1029u, 2047u}) {
        std::vector<std::uint8_t> one(256, 0);
        one[i / 8] = static_cast<std::uint8_t>(1u << (i % 8));
        chunks.push_back(one);
    }
    std::srand(148);
    for (int n = 0; n < 20; ++n) {
        std::vector<std::uint8_t> random(256);
        for (auto& b : random) b = static_cast<std::uint8_t>(std::rand());
        chunks.push_back(random);
    }
    for (std::size_t n = 0; n < chunks.size(); ++n) {
        reference::BitIndexParities got;
        got.set = got.clear = 0xAAAA;
        BitIndexParity256(chunks[n].data(), &got.set, &got.clear);
        EXPECT_TRUE(got == reference::BitIndexParity256(chunks[n].data())) << "chunk " << n;
        // Zero and all-ones chunks give 0, 0; the single bit 1029 (byte 128,
        // bit 5) sets its index bits in the first value and the others in the second.
        const reference::BitIndexParities zero{0, 0}, bit1029{1029, 0x7FF & ~1029u};
        EXPECT_TRUE(n >= 2 || got == zero) << "chunk " << n;
        EXPECT_TRUE(n != 6 || got == bit1029);
    }
}

}  // namespace
