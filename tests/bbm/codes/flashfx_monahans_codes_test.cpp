// The codes of the FlashFX and Monahans pages against references written
// from their definitions: the FlashFX block-map word and its stored bytes,
// the SmartMedia table behind it, the BCM5892 header code, the Marvell
// 6-byte sector code and its spare placement, and the header CRC.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "codes/Crc32Lsb.h"
#include "codes/DclEcc.h"
#include "codes/Hamming.h"
#include "codes/MonahansEcc.h"
#include "codes/NandSwEcc.h"
#include "reference_codes.h"

#ifdef NAND_HAVE_ZLIB
#include <zlib.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;

// Fills n bytes from a 32-bit xorshift generator, so the same seed gives the same data on every
// platform. A state of zero would stay zero for ever; the + 1 makes seed 0 start from 1. Each byte
// is taken from bits 11 to 18 of the state.
Bytes Random(std::size_t n, std::uint32_t seed)
{
    Bytes b(n);
    std::uint32_t x = seed * 2654435761u + 1;
    for (auto& v : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        v = static_cast<std::uint8_t>(x >> 11);
    }
    return b;
}

// Sectors that exercise every parity: edges, single bits, sparse and dense data.
std::vector<Bytes> Sectors()
{
    std::vector<Bytes> out = {Bytes(512, 0x00), Bytes(512, 0xFF)};
    Bytes fe(512, 0xFF);
    fe[0] = 0xFE;
    out.push_back(fe);
    // These are the two ends of the first byte, the last bit of the sector (4095), and bit 3 of
    // byte 300.
    for (unsigned bit : {0u, 7u, 8u * 511 + 7, 8u * 300 + 3}) {
        Bytes one(512, 0);
        one[bit / 8] = static_cast<std::uint8_t>(1u << (bit % 8));
        out.push_back(one);
    }
    for (std::uint32_t seed = 1; seed <= 12; ++seed) out.push_back(Random(512, seed));
    return out;
}

// ---------------------------------------------------------------- FlashFX block-map code

TEST(FlashFxCode, TheColumnTableIsTheSmartMediaTableOfEachByte)
{
    for (unsigned b = 0; b < 256; ++b) {
        const std::uint8_t byte = static_cast<std::uint8_t>(b);
        const reference::LineColumnBits p = reference::LineColumnBitByBit(&byte, 1);
        unsigned want = (p.lp[0] ^ p.lp[1]) << 6;  // the byte's own parity
        for (unsigned c = 0; c < 6; ++c) want |= p.cp[c] << c;
        // Byte 0x01 has odd parity, which sets bit 6, and its bit 0 counts in column parities 0, 2
        // and 4, which add 0x15: the entry is 0x55. Byte 0x03 has even parity, and only columns 0
        // and 1 don't cancel, so its entry is 0x03.
        EXPECT_EQ(ECC_CP_TABLE[b], want) << "byte " << b;
    }
    const std::uint8_t first_row[16] = {0x00, 0x55, 0x56, 0x03, 0x59, 0x0C, 0x0F, 0x5A,
                                        0x5A, 0x0F, 0x0C, 0x59, 0x03, 0x56, 0x55, 0x00};
    EXPECT_EQ(std::memcmp(ECC_CP_TABLE, first_row, 16), 0);
    for (unsigned n = 0; n < 16; ++n) {
        unsigned spread = 0;
        // Bit j of the nibble moves to bit 2j, leaving the odd bits free: 11 (binary 1011) becomes
        // 1 + 4 + 64 = 0x45.
        for (unsigned j = 0; j < 4; ++j) spread |= ((n >> j) & 1u) << (2 * j);
        EXPECT_EQ(merge[n], spread) << n;
    }
}

TEST(FlashFxCode, TheWordHoldsTheInvertedLineAndColumnParities)
{
    for (const Bytes& s : Sectors()) EXPECT_EQ(DclEccGenerate(s.data(), 512), reference::DclWord(s.data(), 512));
    // Longer runs carry line parities up to index bit 12 (bit 31 of the word).
    for (std::size_t count : {1u, 3u, 1000u, 5000u, 8192u}) {
        // Lengths such as 3 and 1000 are not powers of two, so the halves behind a line parity are
        // of unequal size there. 8192 bytes use index bits 0 to 12.
        const Bytes data = Random(count, static_cast<std::uint32_t>(count));
        EXPECT_EQ(DclEccGenerate(data.data(), static_cast<unsigned>(count)),
                  reference::DclWord(data.data(), count))
            << count << " bytes";
    }
}

TEST(FlashFxCode, StoredBytesOfTheWorkedExamples)
{
    Bytes fe(512, 0xFF);
    fe[0] = 0xFE;
    std::uint8_t out[3];
    EXPECT_EQ(DclEccGenerate(fe.data(), 512), 0xAAAAAAAAu);
    DclEccStore(0xAAAAAAAAu, out);
    // The last byte is 0xAB and not 0xAA because its two lowest bits are stored as ones.
    EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xAA, 0xAA, 0xAB}));
    for (std::uint8_t fill : {0x00, 0xFF}) {
        const Bytes same(512, fill);
        EXPECT_EQ(DclEccGenerate(same.data(), 512), 0xFFFFFFFFu);
        DclEccStore(0xFFFFFFFFu, out);
        EXPECT_EQ(Bytes(out, out + 3), (Bytes{0xFF, 0xFF, 0xFF}));
    }
}

TEST(FlashFxCode, StoredBytesAreTheSharedHammingCodeInvertedWithItsFirstTwoBytesExchanged)
{
    for (const Bytes& s : Sectors()) {
        std::uint8_t stored[3];
        DclEccStore(DclEccGenerate(s.data(), 512), stored);
        EXPECT_EQ(Bytes(stored, stored + 3), reference::DclStored(s.data()));
        // EccGen3 leaves its result in the shared ecc_gen array, so the comparisons must come
        // before the next call that writes it.
        EccGen3(s.data(), false);
        // For a sector with one odd bit at address 0, ecc_gen is 0x55 three times; inverted, with
        // the last byte ORed with 0x03, it gives the stored bytes AA AA AB.
        EXPECT_EQ(stored[0], static_cast<std::uint8_t>(~ecc_gen[1]));
        EXPECT_EQ(stored[1], static_cast<std::uint8_t>(~ecc_gen[0]));
        EXPECT_EQ(stored[2], static_cast<std::uint8_t>(~ecc_gen[2] | 0x03));
    }
}

// ---------------------------------------------------------------- BCM5892 header code

TEST(NandSwEccCode, IsTheSharedHammingCodesBitsInItsOwnOrder)
{
    for (const Bytes& s : Sectors()) {
        const std::uint32_t code = NANDCalcSwEcc(s.data(), 512);
        EXPECT_EQ(code, reference::NandSwCode(s.data(), 512));
        // EccGen3: byte 0 bit 2k / 2k + 1 = L(k, 0) / L(k, 1) for k < 4, byte 1 for
        // k = 4..7, byte 2 bits 0, 1 = L(8, 0), L(8, 1), bits 2..7 = C0..C5.
        EccGen3(s.data(), false);
        // Gathers the 18 line parities in one word, with L(k, v) at bit 2k + v, so that the lambda
        // can pick them by index.
        const std::uint32_t g = ecc_gen[0] | (ecc_gen[1] << 8) | ((ecc_gen[2] & 3u) << 16);
        auto line = [&](unsigned k, unsigned v) { return (g >> (2 * k + v)) & 1u; };
        auto column = [&](unsigned c) { return (ecc_gen[2] >> (2 + c)) & 1u; };
        std::uint32_t want = column(1) | (column(3) << 1) | (column(5) << 2) | (column(0) << 12) | (column(2) << 13) |
                             (column(4) << 14);
        // The L(k, 1) parities take bits 3 to 11 and the L(k, 0) parities bits 15 to 23, above the
        // odd and the even columns, so the 24 bits are filled without gaps. A lone bit 0 in byte 0
        // sets the even columns and each L(k, 0), which gives 0xFFF000.
        for (unsigned k = 0; k < 9; ++k) want |= (line(k, 1) << (3 + k)) | (line(k, 0) << (15 + k));
        EXPECT_EQ(code, want);
        EXPECT_EQ(code >> 24, 0u);
    }
    // An 8-byte run checks that the length argument is honoured; the comparison with EccGen3 is
    // left out since that code covers 512 bytes.
    const Bytes eight = Random(8, 99);
    EXPECT_EQ(NANDCalcSwEcc(eight.data(), 8), reference::NandSwCode(eight.data(), 8));
}

// ---------------------------------------------------------------- Marvell 6-byte code

TEST(Monahans6ByteCode, MatchesTheBitAddressReferenceOnBothBusWidths)
{
    for (const Bytes& s : Sectors())
        for (std::uint32_t width : {1u, 2u}) {
            std::uint8_t ecc[6];
            ECC_Monahans_6BYTE(s.data(), ecc, width);
            EXPECT_EQ(Bytes(ecc, ecc + 6), reference::Monahans6Byte(s.data(), width)) << "width " << width;
            // The code fills 44 of the 48 bits, so the high nibble of the last byte stays zero.
            EXPECT_EQ(ecc[5] & 0xF0, 0);
        }
}

TEST(Monahans6ByteCode, VectorsOfTheDefinition)
{
    std::uint8_t ecc[6];
    for (std::uint8_t fill : {0x00, 0xFF}) {
        const Bytes same(512, fill);
        ECC_Monahans_6BYTE(same.data(), ecc, 1);
        EXPECT_EQ(Bytes(ecc, ecc + 6), Bytes(6, 0));
    }
    Bytes one(512, 0);
    one[0] = 0x01;
    ECC_Monahans_6BYTE(one.data(), ecc, 1);
    // The first 22 bits, read from the low end, are 0x155555: a one in the lower place of each of
    // eleven pairs, as for a bit at address 0.
    EXPECT_EQ(Bytes(ecc, ecc + 6), (Bytes{0x55, 0x55, 0x15, 0x00, 0x00, 0x00}));
    // On a 16-bit bus byte 1 is the low byte of word 0.
    one[0] = 0x00;
    one[1] = 0x01;
    ECC_Monahans_6BYTE(one.data(), ecc, 2);
    EXPECT_EQ(Bytes(ecc, ecc + 6), (Bytes{0x55, 0x55, 0x15, 0x00, 0x00, 0x00}));
}

TEST(Monahans6ByteCode, PlacedAtSpareByte40PerSectorAndPairSwappedOn16Bits)
{
    const Bytes page = Random(2112, 7);
    for (std::uint32_t word : {1u, 2u}) {
        Bytes placed = page;
        ECC_Monahans_6BYTE_Place(placed.data(), 2048, word);
        // The expectation starts from the whole page, so a write outside the code bytes fails the
        // test as well.
        Bytes want = page;
        for (unsigned j = 0; j < 4; ++j) {
            const Bytes e = reference::Monahans6Byte(page.data() + 512 * j, word);
            // Sector j has its six bytes at 2088 + 6j, and the last ends at 2111, the final byte
            // of the page. For 16-bit words i ^ 1 takes the code in the order 1, 0, 3, 2, 5, 4.
            for (unsigned i = 0; i < 6; ++i) want[2048 + 40 + 6 * j + i] = word == 2 ? e[i ^ 1] : e[i];
        }
        EXPECT_EQ(placed, want) << "word size " << word;
    }
}

// ---------------------------------------------------------------- header CRC

std::uint32_t HeaderCrc(const std::uint8_t* data, std::uint32_t n)
{
    // Crc32LsbFirst works on the raw register, so the all-ones start and the final inversion are
    // supplied here. Empty input therefore gives ~0xFFFFFFFF = 0, the value zlib returns for it.
    return ~Crc32LsbFirst(data, n, 0xEDB88320u, 0xFFFFFFFFu);
}

TEST(HeaderCrc, IsTheStandardCrc32)
{
    const char check[] = "123456789";
    EXPECT_EQ(HeaderCrc(reinterpret_cast<const std::uint8_t*>(check), 9), 0xCBF43926u);
#ifdef NAND_HAVE_ZLIB
    for (std::uint32_t n : {0u, 1u, 152u, 2048u}) {
        const Bytes data = Random(n, n + 3);
        EXPECT_EQ(HeaderCrc(data.data(), n), crc32(0L, data.data(), n)) << n << " bytes";
    }
#endif
}

}  // namespace
