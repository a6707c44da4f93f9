// The generic BCH encoder in the configurations of the schemes' sector
// codes, against the codes' published vectors, IT++ and the roots:
//   - the MTK V310 sector code: GF(2^13) / x^13 + x^4 + x^3 + x + 1, t = 4,
//     sector bytes 0..519 read from bit 0 of byte 0 on (the first bit the
//     highest power), the 52 parity bits in the same order from byte 520;
//   - the boot-ROM code: GF(2^15) / x^15 + x + 1, t = 16, its generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codes/BchEncoder.h"
#include "itpp_bch.h"
#include "reference_codes.h"

namespace {

constexpr std::uint32_t kSectorMessage = 520;

codes::BchEncoder& V310Code()
{
    static codes::BchEncoder bch;
    if (!bch.Ready()) {
        codes::BchEncoder::Options lsb;
        lsb.bit_order = codes::BchEncoder::BitOrder::kLsbFirst;
        EXPECT_TRUE(bch.Build(13, 0x201B, 4, 8 * kSectorMessage, lsb));
    }
    return bch;
}

// Bits of bytes, each from bit 0 to bit 7: the first is the highest power.
std::vector<std::uint8_t> BitsLsbFirst(const std::uint8_t* bytes, std::size_t count, std::size_t bits)
{
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < count * 8 && out.size() < bits; ++i) out.push_back((bytes[i / 8] >> (i % 8)) & 1u);
    return out;
}

std::vector<std::uint8_t> RandomSector(std::mt19937& rng)
{
    std::vector<std::uint8_t> sector(kSectorMessage);
    for (auto& b : sector) b = static_cast<std::uint8_t>(rng());
    return sector;
}

TEST(BchSectorCodes, MtkV310GivesThePublishedParityOfZeroAndErasedSectors)
{
    const codes::BchEncoder& bch = V310Code();
    ASSERT_EQ(bch.ParityBits(), 52u);
    std::vector<std::uint8_t> parity(bch.ParityBytes(), 0x5A);
    const std::vector<std::uint8_t> zeros(kSectorMessage, 0x00), ones(kSectorMessage, 0xFF);
    bch.Encode(zeros.data(), kSectorMessage, parity.data());
    EXPECT_EQ(parity, std::vector<std::uint8_t>(7, 0x00));
    bch.Encode(ones.data(), kSectorMessage, parity.data());
    // Bytes 520..525 and the low nibble of 526; the nibble above x^0 stays 0.
    EXPECT_EQ(parity, (std::vector<std::uint8_t>{0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0x0C}));
}

TEST(BchSectorCodes, MtkV310CodewordsVanishAtAlphaToAlpha8)
{
    const codes::BchEncoder& bch = V310Code();
    std::mt19937 rng(310);
    for (int round = 0; round < 4; ++round) {
        const std::vector<std::uint8_t> sector = RandomSector(rng);
        std::vector<std::uint8_t> parity(bch.ParityBytes());
        bch.Encode(sector.data(), kSectorMessage, parity.data());
        EXPECT_TRUE(reference::BchCodewordVanishes(BitsLsbFirst(sector.data(), sector.size(), 4160),
                                                   BitsLsbFirst(parity.data(), parity.size(), 52), 13, 0x201B, 4))
            << "round " << round;
    }
}

#if defined(NAND_HAVE_ITPP)
// IT++'s systematic BCH(8191, t = 4) over its default field 0x201B: 3979
// zero bits, then the sector's 4160 bits; its codeword ends in the parity.
TEST(BchSectorCodes, MtkV310AgreesWithItppOnRandomSectors)
{
    const codes::BchEncoder& bch = V310Code();
    std::mt19937 rng(2013310);
    for (int round = 0; round < 2; ++round) {
        const std::vector<std::uint8_t> sector = RandomSector(rng);
        std::vector<std::uint8_t> parity(bch.ParityBytes());
        bch.Encode(sector.data(), kSectorMessage, parity.data());
        EXPECT_EQ(BitsLsbFirst(parity.data(), parity.size(), 52),
                  reference::ItppBch8191Parity(4, BitsLsbFirst(sector.data(), sector.size(), 4160)))
            << "round " << round;
    }
}
#endif

TEST(BchSectorCodes, TheBootRomGeneratorHasDegree240With139TermsAndItsTopBits)
{
    codes::BchEncoder bch;
    ASSERT_TRUE(bch.Build(15, 0x8003, 16, 2080 * 8));
    ASSERT_EQ(bch.ParityBits(), 240u);
    unsigned terms = 0;
    for (unsigned i = 0; i <= 240; ++i) terms += bch.GeneratorBit(i) ? 1 : 0;
    EXPECT_EQ(terms, 139u);
    const int top[16] = {1, 0, 1, 0, 0, 0, 1, 1, 0, 0, 1, 0, 0, 1, 0, 1};  // x^240 downward
    for (unsigned k = 0; k < 16; ++k) EXPECT_EQ(bch.GeneratorBit(240 - k), top[k] == 1) << "x^" << 240 - k;
}

}  // namespace
