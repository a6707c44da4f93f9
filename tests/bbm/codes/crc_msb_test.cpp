// The most-significant-bit-first CRC: the BTSS header check values, the
// published check value of CRC-16/BUYPASS-style parameters, and a textbook
// version (the message times x^width divided by the polynomial) on random data;
// the shifted-in form against its table-driven definition and Boost.CRC.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "codes/CrcMsb.h"
#include "reference_codes.h"

namespace {

TEST(CrcMsbFirst, BtssCheckValues)
{
    const std::uint8_t nine[] = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    const std::uint8_t empty_list[] = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00};
    const std::uint8_t two_blocks[] = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x05, 0x02, 0xBC};
    EXPECT_EQ(CrcMsbFirst(nine, 0, 16, 0x8005, 0x4F4E), 0x4F4Eu);
    EXPECT_EQ(CrcMsbFirst(nine, 9, 16, 0x8005, 0x4F4E), 0x2771u);
    EXPECT_EQ(CrcMsbFirst(empty_list, 6, 16, 0x8005, 0x4F4E), 0xF734u);
    EXPECT_EQ(CrcMsbFirst(two_blocks, 10, 16, 0x8005, 0x4F4E), 0x2087u);
    // Published: CRC-16/BUYPASS (0x8005, init 0) 0xFEE8; CRC-16/XMODEM (0x1021) 0x31C3;
    // CRC-32/MPEG-2 (0x04C11DB7, init all ones) 0x0376E6E7; CRC-8/SMBUS 0xF4.
    EXPECT_EQ(CrcMsbFirst(nine, 9, 16, 0x8005, 0), 0xFEE8u);
    EXPECT_EQ(CrcMsbFirst(nine, 9, 16, 0x1021, 0), 0x31C3u);
    EXPECT_EQ(CrcMsbFirst(nine, 9, 32, 0x04C11DB7, 0xFFFFFFFF), 0x0376E6E7u);
    EXPECT_EQ(CrcMsbFirst(nine, 9, 8, 0x07, 0), 0xF4u);
    EXPECT_EQ(CrcMsbFirst(nine, 9, 0, 0x07, 0), 0u);
    EXPECT_EQ(CrcMsbFirst(nine, 9, 33, 0x07, 0), 0u);
}

TEST(CrcMsbFirst, IsTheRemainderOfTheMessageDividedByThePolynomial)
{
    std::mt19937 rng(8005);
    struct Params {
        unsigned width;
        std::uint32_t poly, init;
    };
    for (const Params& p : {Params{16, 0x8005, 0x4F4E}, Params{16, 0x1021, 0xFFFF}, Params{32, 0x04C11DB7, 0x12345678},
                            Params{5, 0x05, 0x1F}}) {
        for (std::size_t length : {1u, 2u, 7u, 2020u}) {
            std::vector<std::uint8_t> data(length);
            for (auto& b : data) b = static_cast<std::uint8_t>(rng());
            EXPECT_EQ(CrcMsbFirst(data.data(), static_cast<std::uint32_t>(length), p.width, p.poly, p.init),
                      reference::CrcMsbByDivision(data, p.width, p.poly, p.init))
                << "width " << p.width << " length " << length;
        }
    }
}

}  // namespace

#ifdef NAND_HAVE_BOOST_CRC
#include <boost/crc.hpp>
#endif

namespace {

std::uint32_t ShiftedInByTable(const std::vector<std::uint8_t>& data, std::uint32_t poly)
{
    return reference::Crc32ShiftedInByTable(data.data(), data.size(), poly);
}

std::uint32_t ShiftedIn(const std::vector<std::uint8_t>& data)
{
    return Crc32MsbShiftedIn(data.data(), static_cast<std::uint32_t>(data.size()), 0x04C11DB7);
}

TEST(Crc32MsbShiftedIn, CheckValues)
{
    EXPECT_EQ(ShiftedIn({0x61, 0x62, 0x63, 0x64, 0x65}), 0x7BF0FF0Eu);
    // Four bytes are their own CRC; fewer answer 0.
    EXPECT_EQ(ShiftedIn({0x12, 0x34, 0x56, 0x78}), 0x12345678u);
    EXPECT_EQ(ShiftedIn({0x12, 0x34, 0x56}), 0u);
    // "123456789" and four zero bytes: the CRC-32/BZIP2 check value.
    EXPECT_EQ(ShiftedIn({'1', '2', '3', '4', '5', '6', '7', '8', '9', 0, 0, 0, 0}), 0xFC891918u);
}

TEST(Crc32MsbShiftedIn, IsTheTableDrivenRegisterOfTheDefinition)
{
    std::mt19937 rng(39);
    for (std::size_t length : {4u, 5u, 8u, 513u, 2048u}) {
        std::vector<std::uint8_t> data(length);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(ShiftedIn(data), ShiftedInByTable(data, 0x04C11DB7)) << "length " << length;
        EXPECT_EQ(Crc32MsbShiftedIn(data.data(), static_cast<std::uint32_t>(length), 0x1EDC6F41),
                  ShiftedInByTable(data, 0x1EDC6F41))
            << "length " << length;
    }
}

#ifdef NAND_HAVE_BOOST_CRC
TEST(Crc32MsbShiftedIn, OverAMessageAndFourZeroBytesIsBzip2OfTheMessage)
{
    using Bzip2 = boost::crc_optimal<32, 0x04C11DB7, 0xFFFFFFFF, 0xFFFFFFFF, false, false>;
    Bzip2 nine;
    nine.process_bytes("123456789", 9);
    ASSERT_EQ(nine.checksum(), 0xFC891918u);
    std::mt19937 rng(4);
    for (std::size_t length : {0u, 1u, 3u, 4u, 100u, 2044u}) {
        std::vector<std::uint8_t> message(length);
        for (auto& b : message) b = static_cast<std::uint8_t>(rng());
        Bzip2 reference;
        reference.process_bytes(message.data(), message.size());
        message.insert(message.end(), 4, 0);
        EXPECT_EQ(ShiftedIn(message), reference.checksum()) << "length " << length;
    }
}
#endif

}  // namespace
