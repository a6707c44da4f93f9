// The field GF(2^10) and the table sectors' Reed-Solomon code over it,
// checked against the known vectors, the tests' own shift-and-add field and
// long division, the code's defining property (every codeword vanishes at
// a^1..a^8) and, on host builds, libfec.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

#include "codes/BinaryGaloisField.h"
#include "codes/ReedSolomonCode.h"
#include "reference_codes.h"

#if defined(NAND_HAVE_LIBFEC)
extern "C" {
#include <fec.h>
}
#endif

namespace {

using reference::Gf1024Mul;

std::vector<std::uint8_t> Parity(const codes::ReedSolomonCode& code, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> out(10, 0xA5);
    code.EncodeSector(data.data(), out.data());
    return out;
}

// P0..P7 from the ten packed bytes (bit b of Pi at string bit 10 i + b).
std::vector<std::uint32_t> Unpack(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint32_t> p(8, 0);
    for (unsigned n = 0; n < 80; ++n)
        if ((bytes[n / 8] >> (n % 8)) & 1u) p[n / 10] |= 1u << (n % 10);
    return p;
}

std::vector<std::uint8_t> RandomSector(std::mt19937& rng)
{
    std::vector<std::uint8_t> s(512);
    for (auto& b : s) b = static_cast<std::uint8_t>(rng());
    return s;
}

TEST(Gf1024Field, TablesFollowThePolynomialWithTheirConventions)
{
    const codes::BinaryGaloisField field(10);
    EXPECT_EQ(field.m_polynomial, 0x409u);
    EXPECT_EQ(field.m_primitive, 2u);
    EXPECT_EQ(field.m_size, 1024u);
    EXPECT_EQ(field.m_log_table[1], 1023u);
    EXPECT_EQ(field.m_log_table[0], 1u);
    EXPECT_EQ(field.m_power_table[1023], 1u);
    std::uint32_t power = 1;
    std::set<std::uint32_t> seen;
    for (std::uint32_t i = 0; i < 1023; ++i) {
        ASSERT_EQ(field.m_power_table[i], power) << i;
        if (i > 0) {
            ASSERT_EQ(field.m_log_table[power], i) << i;
        }
        seen.insert(power);
        power = Gf1024Mul(power, 2);
    }
    EXPECT_EQ(seen.size(), 1023u) << "alpha = x generates the whole multiplicative group";

    EXPECT_EQ(field.AlphaFromIndex(1023), 1u);
    EXPECT_EQ(field.AlphaFromIndex(1024), 2u);
    EXPECT_EQ(field.AlphaFromIndex(0), 1u);
    EXPECT_EQ(field.AlphaFromIndex(10), 0x9u) << "x^10 = x^3 + 1";

    struct OrderCase {
        std::uint32_t a;
        int order;
    };
    for (const OrderCase& c : {OrderCase{0, 0}, {1, 0}, {2, 1}, {3, 1}, {0x409, 10}, {0x80000000u, 31}, {~0u, 31}})
        EXPECT_EQ(codes::BinaryGaloisField::Order(c.a), c.order) << std::hex << c.a;

    const codes::BinaryGaloisField copy(field);
    EXPECT_TRUE(std::equal(copy.m_power_table, copy.m_power_table + 1024, field.m_power_table));
    EXPECT_TRUE(std::equal(copy.m_log_table, copy.m_log_table + 1024, field.m_log_table));
    EXPECT_EQ(copy.m_size, field.m_size);
}

TEST(Gf1024Field, ProductsMatchShiftAndAdd)
{
    const codes::BinaryGaloisField field(10);
    std::mt19937 rng(10);
    for (int t = 0; t < 20000; ++t) {
        const std::uint32_t a = rng() & 0x3FF, b = rng() & 0x3FF;
        ASSERT_EQ(field.Multiply(a, b), Gf1024Mul(a, b)) << a << " * " << b;
    }
    for (std::uint32_t a : {0u, 1u, 0x3FFu})
        for (std::uint32_t b : {0u, 1u, 0x3FFu}) EXPECT_EQ(field.Multiply(a, b), Gf1024Mul(a, b));
}

TEST(Gf1024ReedSolomon, GeneratorIsTheProductOfItsEightRoots)
{
    const codes::ReedSolomonCode code;
    const std::uint32_t expected[9] = {836, 587, 58, 928, 663, 323, 51, 510, 1};
    EXPECT_TRUE(std::equal(expected, expected + 9, code.m_generator));
    EXPECT_EQ(std::vector<std::uint32_t>(code.m_generator, code.m_generator + 9), reference::RootsGenerator(Gf1024Mul, 8));
    EXPECT_EQ(code.m_n, 520u);
    EXPECT_EQ(code.m_k, 512u);
    EXPECT_EQ(code.m_t, 4u);
}

TEST(Gf1024ReedSolomon, KnownSectorsGiveTheirParity)
{
    const codes::ReedSolomonCode code;
    EXPECT_EQ(Parity(code, std::vector<std::uint8_t>(512, 0xFF)),
              (std::vector<std::uint8_t>{0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14}));
    EXPECT_EQ(Parity(code, std::vector<std::uint8_t>(512, 0x00)), std::vector<std::uint8_t>(10, 0x00));
    // x^8 alone leaves the generator's low terms.
    std::vector<std::uint8_t> last_one(512, 0x00);
    last_one[511] = 1;
    EXPECT_EQ(Unpack(Parity(code, last_one)), (std::vector<std::uint32_t>{836, 587, 58, 928, 663, 323, 51, 510}));
}

TEST(Gf1024ReedSolomon, RandomSectorsMatchLongDivisionAndVanishAtTheRoots)
{
    const codes::ReedSolomonCode code;
    std::mt19937 rng(4102);
    for (int t = 0; t < 50; ++t) {
        const auto data = RandomSector(rng);
        const auto parity = Parity(code, data);
        ASSERT_EQ(parity, reference::Rs1024SectorParity(data.data())) << "sector " << t;
        // The codeword, highest power first: the data bytes, then P7..P0.
        const auto p = Unpack(parity);
        std::vector<std::uint32_t> word(data.begin(), data.end());
        for (int i = 7; i >= 0; --i) word.push_back(p[static_cast<unsigned>(i)]);
        std::uint32_t root = 1;
        for (int r = 1; r <= 8; ++r) {
            root = Gf1024Mul(root, 2);
            std::uint32_t acc = 0;
            for (std::uint32_t s : word) acc = Gf1024Mul(acc, root) ^ s;
            ASSERT_EQ(acc, 0u) << "sector " << t << " root a^" << r;
        }
    }
}

TEST(Gf1024ReedSolomon, OneFlippedBitChangesTheParity)
{
    const codes::ReedSolomonCode code;
    std::mt19937 rng(9);
    const auto data = RandomSector(rng);
    const auto parity = Parity(code, data);
    for (unsigned bit : {0u, 7u, 8u, 2047u, 4095u}) {
        auto flipped = data;
        flipped[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
        EXPECT_NE(Parity(code, flipped), parity) << "bit " << bit;
    }
}

#if defined(NAND_HAVE_LIBFEC)
TEST(Gf1024ReedSolomon, MatchesLibfecOnRandomSectors)
{
    // RS(1023, 1015) shortened to 520 symbols, first root a^1; libfec's
    // parity is highest power first.
    void* rs = init_rs_int(10, 0x409, 1, 1, 8, 1023 - 520);
    ASSERT_NE(rs, nullptr);
    const codes::ReedSolomonCode code;
    std::mt19937 rng(520);
    for (int t = 0; t < 200; ++t) {
        const auto data = RandomSector(rng);
        std::vector<unsigned> symbols(data.begin(), data.end());
        unsigned parity[8];
        encode_rs_int(rs, symbols.data(), parity);
        const auto ours = Unpack(Parity(code, data));
        for (unsigned i = 0; i < 8; ++i) ASSERT_EQ(ours[i], parity[7 - i]) << "sector " << t << " P" << i;
    }
    free_rs_int(rs);
}
#endif

}  // namespace
