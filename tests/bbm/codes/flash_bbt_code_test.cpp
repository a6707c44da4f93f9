// The flash bad-block table's sector code (Reed-Solomon over GF(2^9)) and
// its page layout, checked against known vectors, the code's defining
// property (every codeword vanishes at a^1..a^8, computed here bit by bit)
// and, on host builds, libfec.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "codes/FlashBbt.h"
#include "codes/ReedSolomon9.h"
#include "reference_codes.h"

#if defined(NAND_HAVE_LIBFEC)
extern "C" {
#include <fec.h>
}
#endif

namespace {

// Runs calc_ecc on a 519-byte message and returns the 9 check bytes, which land at offset 7 of a
// 16-byte spare area. The 0xA5 fill shows whether the 7 bytes before them were touched. The checks
// use EXPECT because a gtest ASSERT returns without a value and so can't stand in a function that
// returns one.
std::vector<std::uint8_t> Checks(const std::vector<std::uint8_t>& message)
{
    std::vector<std::uint8_t> out(16, 0xA5);
    EXPECT_EQ(codes::calc_ecc(message.data(), out.data()), 0);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], 0xA5) << "spare byte " << i << " must stay";
    return std::vector<std::uint8_t>(out.begin() + 7, out.end());
}

using reference::Gf512Mul;

// The 470 symbols of a sector's codeword, highest power first: the 462
// message symbols and the 8 check symbols, each the inverted bits read
// least significant first, nine to a symbol.
std::vector<std::uint32_t> CodewordSymbols(const std::uint8_t* message, const std::uint8_t* checks)
{
    // Bits are inverted on reading, so an erased 0xFF sector becomes all-zero symbols. Its check
    // symbols are then zero too and are stored as 0xFF bytes.
    auto bit = [](const std::uint8_t* bytes, unsigned n) { return ((bytes[n / 8] >> (n % 8)) & 1u) ^ 1u; };
    std::vector<std::uint32_t> symbols;
    for (unsigned j = 0; j < 462; ++j) {
        std::uint32_t s = 0;
        // 462 symbols take 4158 bits but the message has only 4152. The last symbol starts at bit
        // 4149, gets 3 message bits and keeps zeros in its upper six; the second condition stops
        // the read at the end of the message.
        for (unsigned k = 0; k < 9 && 9 * j + k < 519 * 8; ++k) s |= bit(message, 9 * j + k) << k;
        symbols.push_back(s);
    }
    for (unsigned j = 0; j < 8; ++j) {
        std::uint32_t s = 0;
        // Eight symbols of nine bits fill the 9 check bytes exactly, so no bound is needed here.
        for (unsigned k = 0; k < 9; ++k) s |= bit(checks, 9 * j + k) << k;
        symbols.push_back(s);
    }
    return symbols;
}

// Evaluates the symbols as a polynomial whose last entry is the constant term: {a, b, c} gives
// a*x^2 + b*x + c, and the first of 470 symbols is the coefficient of x^469. An order other than
// that of CodewordSymbols would make valid codewords evaluate to nonzero values.
std::uint32_t EvaluateAt(const std::vector<std::uint32_t>& symbols, std::uint32_t x)
{
    std::uint32_t acc = 0;
    for (std::uint32_t s : symbols) acc = Gf512Mul(acc, x) ^ s;  // Horner, highest power first
    return acc;
}

std::vector<std::uint8_t> RandomMessage(std::mt19937& rng)
{
    std::vector<std::uint8_t> m(codes::kRs9MessageBytes);
    for (auto& b : m) b = static_cast<std::uint8_t>(rng());
    return m;
}

TEST(FlashBbtSectorCode, KnownSectorsGiveTheirCheckBytes)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> message;
        std::vector<std::uint8_t> checks;
    };
    std::vector<std::uint8_t> table_sector(519, 0xFF);
    // The length 7 leaves out the literal's terminating zero, so the signature ends exactly at the
    // end of the 519-byte message.
    std::memcpy(table_sector.data() + 512, "Bbt0\x01\xFF\xFF", 7);
    const Case cases[] = {
        {"erased sector", std::vector<std::uint8_t>(519, 0xFF), std::vector<std::uint8_t>(9, 0xFF)},
        {"zero sector", std::vector<std::uint8_t>(519, 0x00), {0x0F, 0xBD, 0xB0, 0x78, 0xC0, 0x40, 0x41, 0xB5, 0x28}},
        {"main table sector 0", table_sector, {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}},
    };
    for (const Case& c : cases) {
        // Both the code under test and the long-division reference are held to the same fixed
        // bytes, so an error they shared would still show.
        EXPECT_EQ(Checks(c.message), c.checks) << c.name;
        // The tests' long-division reference agrees with the known sectors too.
        EXPECT_EQ(reference::FlashTableSectorChecks(c.message.data()), c.checks) << c.name;
    }
}

TEST(FlashBbtSectorCode, FieldTablesFollowThePolynomial)
{
    // With the field polynomial 0x211, a^9 reduces to a^4 + 1, which is 17. The powers repeat
    // after 511 steps, so entry 511 is 1 again.
    EXPECT_EQ(codes::dec2gf[9], 17u);
    EXPECT_EQ(codes::dec2gf[511], 1u);
    EXPECT_EQ(codes::gf2dec[0], 0u);
    // The logarithm of 1 is stored as 511 and not 0, which is why the loop below leaves out the
    // reverse lookup at i = 0. Entry 0 is just a filler, since zero has no logarithm.
    EXPECT_EQ(codes::gf2dec[1], 511u);
    std::uint32_t power = 1;
    for (std::uint32_t i = 0; i < 511; ++i) {
        ASSERT_EQ(codes::dec2gf[i], power) << i;
        if (i > 0) {
            ASSERT_EQ(codes::gf2dec[power], i);
        }
        power = Gf512Mul(power, 2);
    }
}

TEST(FlashBbtSectorCode, EveryCodewordVanishesAtTheGeneratorRoots)
{
    std::mt19937 rng(2024);
    for (int t = 0; t < 20; ++t) {
        const auto message = RandomMessage(rng);
        const auto checks = Checks(message);
        const auto symbols = CodewordSymbols(message.data(), checks.data());
        std::uint32_t root = 1;
        for (int r = 1; r <= 8; ++r) {
            // Multiplying before the check makes the roots run from a^1 to a^8; a^0 is not a root
            // the code promises.
            root = Gf512Mul(root, 2);
            ASSERT_EQ(EvaluateAt(symbols, root), 0u) << "message " << t << " root a^" << r;
        }
    }
}

#if defined(NAND_HAVE_LIBFEC)
TEST(FlashBbtSectorCode, MatchesLibfecOnRandomMessages)
{
    // RS(511, 503) over the same field, shortened to 470 symbols; libfec
    // keeps symbols in the code's order (message first, then the checks).
    void* rs = init_rs_int(9, 0x211, 1, 1, 8, 511 - 470);
    ASSERT_NE(rs, nullptr);
    std::mt19937 rng(7);
    for (int t = 0; t < 200; ++t) {
        const auto message = RandomMessage(rng);
        const auto ours = Checks(message);
        auto symbols = CodewordSymbols(message.data(), ours.data());
        // The padding of 511 - 470 = 41 leaves 503 - 41 = 462 data symbols, which is how many
        // encode_rs_int reads. The check symbols must stay out of this copy, as they are what its
        // parity is compared with.
        std::vector<unsigned> data(symbols.begin(), symbols.begin() + 462);
        unsigned parity[8];
        encode_rs_int(rs, data.data(), parity);
        for (int k = 0; k < 8; ++k) ASSERT_EQ(symbols[462 + k], parity[k]) << "message " << t << " check symbol " << k;
    }
    free_rs_int(rs);
}
#endif

TEST(FlashBbtSectorCode, SparePackingWritesOnlyWithFlagZero)
{
    const std::uint32_t symbols[8] = {0x1FF, 0, 0x001, 0x100, 0x0AA, 0x155, 0, 0x1FF};
    std::vector<std::uint8_t> sector(528, 0x5A);
    // A nonzero first argument must leave the whole 528-byte sector as it was, so this call comes
    // before the one that writes.
    codes::calc_spare(1, 4, symbols, sector.data());
    EXPECT_EQ(sector, std::vector<std::uint8_t>(528, 0x5A));
    codes::calc_spare(0, 4, symbols, sector.data());
    // Bits least significant first: 0x1FF, 0x000, 0x001, 0x100, ... then inverted.
    EXPECT_EQ(sector[518], 0x5A);
    EXPECT_EQ(sector[519], 0x00);                 // bits 0-7 of 0x1FF
    EXPECT_EQ(sector[520], 0xFE);                 // bit 8 of 0x1FF, then zeros
    EXPECT_EQ(sector[521], 0xFB);                 // bit 18 set: 0x001 starts at bit 18
    // Bits 24 to 31 are the top three bits of 0x001 and the low five of 0x100, all zero before
    // inversion.
    EXPECT_EQ(sector[522], 0xFF);
    EXPECT_EQ(sector[523], 0x57);                 // bit 35 (0x100's bit 8), bits 37 and 39 (0x0AA)
}

TEST(FlashBbtTable, TwoBitsPerBlockAndTheSignatures)
{
    // The page starts as zeros, so a byte that PageInit failed to write would not read as 0xFF.
    std::vector<std::uint8_t> page(2112, 0);
    flashbbt::PageInit(flashbbt::kMainTable, page.data(), 2048, 64);
    flashbbt::MarkBad(page.data(), 5);
    flashbbt::MarkBad(page.data(), 700);
    // Block 5 is in byte 5 / 4 = 1 at bits 2 and 3, and clearing them turns 0xFF into 0xF3. Block
    // 700 is in byte 175 at bits 0 and 1, which gives 0xFC.
    EXPECT_EQ(page[1], 0xF3);
    EXPECT_EQ(page[175], 0xFC);
    for (std::size_t i = 0; i < 2048; ++i)
        if (i != 1 && i != 175) {
            ASSERT_EQ(page[i], 0xFF) << i;
        }
    const std::uint8_t spare[8] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0x00};
    EXPECT_EQ(std::memcmp(page.data() + 2048, spare, 8), 0);
    for (std::size_t i = 2056; i < 2112; ++i) ASSERT_EQ(page[i], 0xFF);

    flashbbt::PageInit(flashbbt::kMirror, page.data(), 2048, 64);
    // Comparing 8 bytes takes in the literal's terminating zero, which matches the 0x00 that
    // follows the signature in the spare area.
    EXPECT_EQ(std::memcmp(page.data() + 2048, "1tbB\x01\xFF\xFF", 8), 0);
    // With the value 3 the page must come out blank, with nothing left of the mirror signature
    // from the call before.
    flashbbt::PageInit(3, page.data(), 2048, 64);
    EXPECT_EQ(page, std::vector<std::uint8_t>(2112, 0xFF));
}

TEST(FlashBbtTable, SectorLayoutInterleavesSpareAndCarriesTheChecks)
{
    std::vector<std::uint8_t> page(2112);
    // i * 7 alone repeats every 256 bytes and would make all four sectors equal; adding i / 256
    // sets them apart, so data taken from the wrong sector is noticed.
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    // InsertChecks rearranges the page in place, so the natural order has to be copied first.
    const std::vector<std::uint8_t> natural = page;
    flashbbt::InsertChecks(page.data(), 2048);
    for (unsigned s = 0; s < 4; ++s) {
        for (unsigned i = 0; i < 512; ++i) ASSERT_EQ(page[528 * s + i], natural[512 * s + i]) << s << ":" << i;
        // Sector 1 shows the offsets: data from 512 goes to 528, its 7 spare bytes from 2064 go to
        // 1040, and its checks fill 1047 to 1055. The other 9 of its 16 natural spare bytes give
        // way to the checks.
        for (unsigned i = 0; i < 7; ++i) ASSERT_EQ(page[528 * s + 512 + i], natural[2048 + 16 * s + i]);
        std::vector<std::uint8_t> message(natural.begin() + 512 * s, natural.begin() + 512 * s + 512);
        message.insert(message.end(), natural.begin() + 2048 + 16 * s, natural.begin() + 2048 + 16 * s + 7);
        const auto checks = Checks(message);
        EXPECT_EQ(std::vector<std::uint8_t>(page.begin() + 528 * s + 519, page.begin() + 528 * s + 528), checks)
            << "sector " << s;
    }
}

TEST(FlashBbtTable, PagesBuiltInTheSectorLayoutEqualTheRearrangedNaturalPage)
{
    std::mt19937 rng(11);
    for (int which : {int(flashbbt::kMainTable), int(flashbbt::kMirror), 0}) {
        for (int t = 0; t < 5; ++t) {
            std::vector<std::uint8_t> natural(2112, 0), direct(2112, 0);
            flashbbt::PageInit(which, natural.data(), 2048, 64);
            flashbbt::SectorPageInit(which, direct.data(), 2112);
            for (int k = 0; k < 40; ++k) {
                // A sector's 512 bitmap bytes cover 2048 blocks, so 8192 blocks reach all four.
                // The layouts part from block 2048 on, which is byte 512 of the natural page but
                // byte 528 of the direct one.
                const std::uint32_t block = rng() % 8192;  // all four sectors
                flashbbt::MarkBad(natural.data(), block);
                EXPECT_TRUE(flashbbt::SectorMarkBad(direct.data(), 2112, block));
            }
            // The checks cover the bitmap, so they are computed only after the last block is
            // marked, in both layouts.
            flashbbt::InsertChecks(natural.data(), 2048);
            flashbbt::SectorChecksInsert(direct.data(), 4);
            ASSERT_EQ(direct, natural) << "signature " << which << ", page " << t;
        }
    }
}

TEST(FlashBbtTable, SectorLayoutPagesOfOtherLengths)
{
    // One sector and filler: blocks past its bitmap are not written.
    std::vector<std::uint8_t> page(600, 0);
    flashbbt::SectorPageInit(flashbbt::kMirror, page.data(), 600);
    EXPECT_EQ(std::memcmp(page.data() + 512, "1tbB\x01\xFF\xFF", 7), 0);
    // Block 2047 is the last one in the sector's bitmap: byte 511, bits 6 and 7, hence 0x3F. Block
    // 2048 would fall on byte 512, where the signature starts, so it must be refused.
    EXPECT_TRUE(flashbbt::SectorMarkBad(page.data(), 600, 2047));
    EXPECT_EQ(page[511], 0x3F);
    EXPECT_FALSE(flashbbt::SectorMarkBad(page.data(), 600, 2048));
    flashbbt::SectorChecksInsert(page.data(), 1);
    std::vector<std::uint8_t> expected(600, 0xFF);
    std::memcpy(expected.data() + 512, "1tbB\x01\xFF\xFF", 7);
    expected[511] = 0x3F;
    // The reference reads the first 519 bytes, so bitmap and signature must be in place by now.
    // Bytes 528 to 599 stay 0xFF as filler.
    const auto checks = reference::FlashTableSectorChecks(expected.data());
    std::memcpy(expected.data() + 519, checks.data(), 9);
    EXPECT_EQ(page, expected);
}

}  // namespace
