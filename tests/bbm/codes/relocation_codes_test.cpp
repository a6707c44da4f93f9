// The codes of the relocation and device-maker schemes, each against its
// published vectors and a definition written bit by bit here; the Lexmark
// CRC byte against Boost.CRC and the Pantech unit parity against libfec
// (host builds).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "codes/BitAddressCode.h"
#include "codes/Crc32Lsb.h"
#include "codes/Hamming3Byte.h"
#include "codes/IceraCodes.h"
#include "codes/ReedSolomonUnit520.h"
#include "codes/ToolsEcc.h"
#include "icera_pages.h"
#include "motorola_pages.h"
#include "voicemate_reference.h"

#if defined(NAND_HAVE_BOOST_CRC)
#include <boost/crc.hpp>
#endif
#if defined(NAND_HAVE_LIBFEC)
extern "C" {
#include <fec.h>
}
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Abc(std::size_t length)
{
    Bytes b(length, 0);
    b[0] = 'a';
    b[1] = 'b';
    b[2] = 'c';
    return b;
}

Bytes Random(std::mt19937& rng, std::size_t length)
{
    Bytes b(length);
    for (auto& x : b) x = static_cast<std::uint8_t>(rng());
    return b;
}

unsigned BitOf(const Bytes& data, std::size_t n) { return (data[n / 8] >> (n % 8)) & 1u; }

// ---- the Lexmark bit-address code and CRC byte ----

// Bits 0..11: bit j is the parity of the 1-bits whose address has bit j set;
// bits 16..27: of those whose address has it clear.
std::uint32_t BitAddressByColumns(const Bytes& data)
{
    std::uint32_t code = 0;
    for (unsigned j = 0; j < 12; ++j) {
        unsigned set = 0, clear = 0;
        for (std::size_t n = 0; n < 8 * data.size(); ++n)
            if (BitOf(data, n)) ((n >> j) & 1u ? set : clear) ^= 1u;
        code |= (set << j) | (clear << (16 + j));
    }
    return code;
}

TEST(LexmarkSectorCode, BlankSectorsAndSingleBitsGiveTheDefinedCodes)
{
    EXPECT_EQ(BitAddressCode32(Bytes(512, 0x00).data(), 512), 0u);
    EXPECT_EQ(BitAddressCode32(Bytes(512, 0xFF).data(), 512), 0u);
    for (std::uint32_t a : {0u, 1u, 7u, 8u, 1000u, 4095u}) {
        Bytes one(512, 0);
        one[a / 8] = static_cast<std::uint8_t>(1u << (a % 8));
        EXPECT_EQ(BitAddressCode32(one.data(), 512), ((~a & 0xFFFu) << 16) | a) << "address " << a;
    }
}

TEST(LexmarkSectorCode, MatchesTheColumnParitiesOnRandomSectors)
{
    std::mt19937 rng(222);
    for (int round = 0; round < 20; ++round) {
        Bytes s = Random(rng, 512);
        EXPECT_EQ(BitAddressCode32(s.data(), 512), BitAddressByColumns(s)) << "round " << round;
    }
}

// CRC-16/MCRF4XX: reflected 0x1021 (0x8408), initial 0xFFFF, no final XOR.
std::uint16_t Mcrf4xx(const Bytes& data)
{
    return static_cast<std::uint16_t>(
        Crc32LsbFirst(data.data(), static_cast<std::uint32_t>(data.size()), 0x8408, 0xFFFF));
}

TEST(LexmarkCrcByte, PublishedCheckValueAndBlankSectors)
{
    const char* check = "123456789";
    EXPECT_EQ(Mcrf4xx(Bytes(check, check + 9)), 0x6F91);
    EXPECT_EQ(Mcrf4xx(Bytes(512, 0x00)) & 0xFF, 0x68);
    EXPECT_EQ(Mcrf4xx(Bytes(512, 0xFF)) & 0xFF, 0x96);
}

#if defined(NAND_HAVE_BOOST_CRC)
TEST(LexmarkCrcByte, MatchesBoostCrcOnRandomSectors)
{
    std::mt19937 rng(16);
    for (int round = 0; round < 50; ++round) {
        Bytes s = Random(rng, 1 + rng() % 600);
        boost::crc_optimal<16, 0x1021, 0xFFFF, 0, true, true> crc;
        crc.process_bytes(s.data(), s.size());
        EXPECT_EQ(Mcrf4xx(s), crc.checksum()) << "round " << round;
    }
}
#endif

// ---- the Voicemate2 tools_calculate_ecc ----

TEST(VoicemateCode, AbcGivesThePublishedBytes)
{
    const Bytes abc = {'a', 'b', 'c'};
    EXPECT_EQ(tools_calculate_ecc(abc.data(), 3), 0x0F0003u);
}

TEST(VoicemateCode, MatchesTheBitwiseDefinitionForBothLengthsItIsUsedWith)
{
    std::mt19937 rng(51);
    for (std::size_t n : {1u, 4u, 5u, 128u, 255u})
        for (int round = 0; round < 10; ++round) {
            Bytes d = Random(rng, n);
            EXPECT_EQ(tools_calculate_ecc(d.data(), static_cast<std::uint32_t>(n)),
                      voicematetest::ToolsEccByBits(d.data(), d.size()))
                << n;
        }
}

// ---- the Motorola ECC_Hamming_3BYTE ----

TEST(MotorolaHamming, AbcGivesThePublishedBytesForEitherBus)
{
    const Bytes abc = Abc(512);
    for (int type : {1, 2}) {
        Bytes code(3);
        ECC_Hamming_3BYTE(abc.data(), code.data(), type);
        EXPECT_EQ(code, (Bytes{0x0B, 0x0B, 0x00})) << "type " << type;
    }
}

TEST(MotorolaHamming, MatchesTheBitwiseDefinitionOnRandomSectors)
{
    std::mt19937 rng(174);
    for (int round = 0; round < 20; ++round) {
        const Bytes s = Random(rng, 512);
        for (int type : {1, 2}) {
            Bytes code(3);
            ECC_Hamming_3BYTE(s.data(), code.data(), type);
            EXPECT_EQ(code, motorolatest::Hamming3ByBits(s.data(), type)) << "round " << round << " type " << type;
        }
    }
}

// ---- the ICERA checksum and fragment code ----

TEST(IceraChecksum, PublishedValuesAndTheDefinition)
{
    EXPECT_EQ(CalculateChecksumI4(Abc(56).data(), 56), 0xFFFF9E9Cu);
    EXPECT_EQ(CalculateChecksumI4(Bytes(56, 0).data(), 56), 0xFFFFFFFFu);
    std::mt19937 rng(152);
    for (int round = 0; round < 30; ++round) {
        const Bytes d = Random(rng, 56);
        EXPECT_EQ(CalculateChecksumI4(d.data(), 56), iceratest::Checksum(d.data(), d.size()));
    }
}

TEST(IceraFragmentCode, PublishedValueAndTheDefinition)
{
    EXPECT_EQ(mphalnand_ECCCalculate(Abc(528).data(), 528), 0x001C);
    std::mt19937 rng(528);
    for (int round = 0; round < 20; ++round) {
        const Bytes d = Random(rng, 528);
        EXPECT_EQ(mphalnand_ECCCalculate(d.data(), 528), iceratest::FragmentCode(d.data(), d.size()));
    }
}

// ---- the Pantech unit parity ----

TEST(PantechUnitParity, PublishedValues)
{
    Bytes parity(8);
    codes::shm_gen_ecc520(Bytes(520, 0xFF).data(), parity.data());
    EXPECT_EQ(parity, (Bytes{0x0A, 0xDD, 0xC5, 0xF4, 0x61, 0x41, 0xF2, 0xCB}));
    codes::shm_gen_ecc520(Bytes(520, 0x00).data(), parity.data());
    EXPECT_EQ(parity, Bytes(8, 0));
}

#if defined(NAND_HAVE_LIBFEC)
TEST(PantechUnitParity, MatchesLibfecOnRandomUnits)
{
    // RS(1023, 1017) over x^10 + x^3 + 1, first root alpha^0, shortened to
    // 526 symbols; libfec's parity highest power first, as R0..R5.
    void* rs = init_rs_int(10, 0x409, 0, 1, 6, 497);
    ASSERT_NE(rs, nullptr);
    std::mt19937 rng(118);
    for (int round = 0; round < 20; ++round) {
        const Bytes unit = Random(rng, 520);
        unsigned symbols[520], R[6];
        for (unsigned j = 0; j < 520; ++j) {
            unsigned reversed = 0;
            for (unsigned k = 0; k < 8; ++k) reversed |= ((unit[j] >> k) & 1u) << (9 - k);
            symbols[j] = reversed;
        }
        encode_rs_int(rs, symbols, R);
        std::uint64_t v = 0;
        for (unsigned i = 0; i < 6; ++i)
            for (unsigned k = 0; k < 10; ++k)
                if ((R[i] >> k) & 1u) v |= std::uint64_t(1) << (59 - 10 * i - k);
        Bytes expected(8);
        for (unsigned b = 0; b < 8; ++b) expected[b] = static_cast<std::uint8_t>(v >> (56 - 8 * b));
        Bytes parity(8);
        codes::shm_gen_ecc520(unit.data(), parity.data());
        EXPECT_EQ(parity, expected) << "round " << round;
    }
    free_rs_int(rs);
}
#endif

}  // namespace
