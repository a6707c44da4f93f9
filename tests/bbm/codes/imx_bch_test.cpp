// The iMX51 BCH codes: the generators as written out, the stream order,
// inversion, fill and packing against IT++'s systematic BCH(8191, t), and
// the codes' fixed bytes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "codes/ImxBch.h"
#include "itpp_bch.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The strings have one digit per coefficient from x^0 up, so degree 104 takes 105 digits and
// degree 52 takes 53.
const char kGenerator104[] =
    "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
const char kGenerator52[] = "11010101011000011101010111000010000011000100101000101";

struct Member {
    const codes::ImxBchMember& member;
    const char* generator;  // lowest degree first
};
const Member kMembers[] = {{codes::kImxBch14Byte, kGenerator104}, {codes::kImxBch8Byte, kGenerator52}};

// Encodes one block and returns just the stored bytes. The buffer is two bytes longer than the
// code and filled with 0xA5, so a write into the first byte past the end is seen before the guard
// is trimmed off.
Bytes Code(const Member& m, const Bytes& data)
{
    codes::BchEncoder bch;
    EXPECT_TRUE(codes::BuildImxBch(bch, m.member));
    Bytes out(m.member.stored_bytes + 2, 0xA5);
    codes::ImxBchCode(bch, m.member, data.data(), out.data());
    EXPECT_EQ(out[m.member.stored_bytes], 0xA5) << "nothing written past the kept bytes";
    out.resize(m.member.stored_bytes);
    return out;
}

TEST(ImxBch, GeneratorsAreTheWrittenOnes)
{
    for (const Member& m : kMembers) {
        codes::BchEncoder bch;
        ASSERT_TRUE(codes::BuildImxBch(bch, m.member));
        const std::string g = m.generator;
        // The length has to match before the loop, because the loop uses the string's size to
        // index the generator's bits as well.
        ASSERT_EQ(bch.ParityBits() + 1, g.size());
        for (unsigned i = 0; i < g.size(); ++i) EXPECT_EQ(bch.GeneratorBit(i), g[i] == '1') << "x^" << i;
    }
}

TEST(ImxBch, FixedBytesOfTheCodes)
{
    std::mt19937 rng(51);
    for (const Member& m : kMembers) {
        // All-ones data is inverted to a zero stream, which leaves the register at zero; stored
        // inverted and followed by one bits, each byte is 0xFF.
        EXPECT_EQ(Code(m, Bytes(m.member.data_bytes, 0xFF)), Bytes(m.member.stored_bytes, 0xFF));
        for (int round = 0; round < 4; ++round) {
            Bytes data(m.member.data_bytes);
            for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            const Bytes code = Code(m, data);
            if (m.member.stored_bytes == 14) {
                // The last 8 of the 112 stream bits are fill. Words are little-endian with bit 15
                // first, so they land in the low byte of the last word, which is byte 12 and not
                // 13.
                EXPECT_EQ(code[12], 0xFF);
            } else {
                // Here 52 parity bits leave 12 bits of fill in a 64-bit code: the low 12 bits of
                // the last word, that is byte 6 and the low nibble of byte 7.
                EXPECT_EQ(code[6], 0xFF);
                EXPECT_EQ(code[7] & 0x0F, 0x0F);
            }
        }
    }
}

#if defined(NAND_HAVE_ITPP)
// The code's bit stream, unpacked from little-endian words whose bit 15 comes first.
std::vector<std::uint8_t> StreamOf(const Bytes& code)
{
    std::vector<std::uint8_t> bits;
    for (std::size_t w = 0; w + 1 < code.size(); w += 2) {
        // The high byte comes second in memory but first in the stream, so the bytes are read in
        // the order 1, 0, 3, 2.
        const unsigned word = code[w] | code[w + 1] << 8;
        for (int j = 15; j >= 0; --j) bits.push_back((word >> j) & 1);
    }
    return bits;
}

TEST(ImxBch, ItppsNonSystematicCodewordOfOneIsTheGenerator)
{
    for (const Member& m : kMembers) {
        itpp::BCH bch(8191, static_cast<int>(m.member.t), false);
        itpp::bvec one(bch.get_k());
        one.zeros();
        // The message is the polynomial 1, and a non-systematic encoder multiplies it by the
        // generator, so the codeword is the generator itself.
        one(0) = 1;
        const itpp::bvec c = bch.encode(one);
        // Highest degree first: the written string reversed, then zeros.
        const std::string g = m.generator;
        for (int i = 0; i < c.size(); ++i) {
            const int want = i < static_cast<int>(g.size()) ? g[g.size() - 1 - static_cast<std::size_t>(i)] - '0' : 0;
            ASSERT_EQ(c(i) == itpp::bin(1), want == 1) << "position " << i;
        }
    }
}

// The stream (words high byte first, inverted) padded with leading zeros:
// IT++'s parity is the register, stored inverted and followed by the fill.
TEST(ImxBch, TheCodeIsItppsParityOfTheInvertedWordStream)
{
    std::mt19937 rng(13);
    for (const Member& m : kMembers) {
        Bytes data(m.member.data_bytes);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> stream;
        // Bytes are taken in pairs, so data_bytes must be even or data[w + 1] would lie past the
        // end. Bit 7 of byte 1 goes in first and bit 0 of byte 0 is the sixteenth.
        for (std::size_t w = 0; w < data.size(); w += 2)
            for (std::size_t byte : {w + 1, w})
                for (int bit = 7; bit >= 0; --bit) stream.push_back(((data[byte] >> bit) & 1) ^ 1);
        const std::vector<std::uint8_t> parity = reference::ItppBch8191Parity(m.member.t, stream);
        std::vector<std::uint8_t> want;
        for (std::uint8_t p : parity) want.push_back(p ^ 1);
        // The fill is appended as ones after the inversion of the parity, so it is not inverted
        // itself.
        for (unsigned k = 0; k < m.member.fill_ones; ++k) want.push_back(1);
        while (want.size() < 8 * m.member.stored_bytes) want.push_back(0);
        EXPECT_EQ(StreamOf(Code(m, data)), want) << m.member.stored_bytes << "-byte code";
    }
}
#endif

}  // namespace
