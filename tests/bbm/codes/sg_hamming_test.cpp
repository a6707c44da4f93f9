// The SG table pages' 16-bit code against its parity table bit by bit.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "codes/SgHamming.h"
#include "reference_codes.h"

namespace {

TEST(SgHamming, WrittenVectors)
{
    struct Case {
        unsigned at;
        std::uint8_t value;
        std::uint16_t code;
    };
    for (const Case& c : {Case{0, 0x01, 0xB000}, Case{255, 0x80, 0x07FF}}) {
        std::vector<std::uint8_t> unit(256, 0x00);
        unit[c.at] = c.value;
        std::uint16_t code = 0;
        codes::NAND_m_Ecc1Calculate(unit.data(), &code, 256);
        EXPECT_EQ(code, c.code);
    }
    for (std::uint8_t fill : {0x00, 0xFF}) {
        std::vector<std::uint8_t> unit(256, fill);
        std::uint16_t code = 1;
        codes::NAND_m_Ecc1Calculate(unit.data(), &code, 256);
        EXPECT_EQ(code, 0u);
    }
}

TEST(SgHamming, EveryUnitMatchesTheBitTable)
{
    std::mt19937 rng(227);
    std::vector<std::uint8_t> data(8 * 256);
    for (int round = 0; round < 8; ++round) {
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        if (round == 1) data.assign(data.size(), 0), data[777] = 0x40;  // one bit
        std::uint16_t code[9] = {};
        code[8] = 0x5A5A;
        codes::NAND_m_Ecc1Calculate(data.data(), code, static_cast<std::uint32_t>(data.size()));
        for (unsigned u = 0; u < 8; ++u) EXPECT_EQ(code[u], reference::SgUnitCodeBitByBit(&data[256 * u])) << u;
        EXPECT_EQ(code[8], 0x5A5A) << "one code per whole unit";
    }
}

}  // namespace
