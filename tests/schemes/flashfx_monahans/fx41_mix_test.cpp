// "Monahans_FX41_MIX" at scheme level: 108 on the front and the reserve,
// 210 on the blocks between; which scheme lists which bad block, the
// translations by range, the marker over 210's block-map pages, the on-chip
// ECC answers, the settings' range and the destruction of both sub-schemes.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "scheme_on_host.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;
using Bytes = std::vector<std::uint8_t>;

const char kReserve[] = "MON: Number of Reserved blocks";
const char kMonahansBlocks[] = "MONFX41_MIX: Monahans blocks";
constexpr std::uint8_t kMarker[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

// m = 6, r = 5: 108 on 1024 blocks, 210 on 1013 (its 992 data blocks, its
// block-map copies at its 1011 and 1012).
class Fx41MixOnHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        h.Host().SetValue(kReserve, 5);
        h.Build(236);
    }
    SchemeOnHost h;
};

TEST_F(Fx41MixOnHost, RangesTranslationsAndEcc)
{
    BadBlockMgr& m = *h.scheme;
    EXPECT_EQ(m.NumBlocksProgGet(), 998u);
    EXPECT_EQ(m.NumBlocksReadGet(), 998u);
    // 108's reserve out of map 1, 210's two map blocks (composite 996, 997) in it.
    for (std::uint32_t b : {995u, 996u, 997u, 1018u}) EXPECT_TRUE(h.Host().BlockMapGet(1, b)) << b;
    for (std::uint32_t b = 1019; b < 1024; ++b) EXPECT_FALSE(h.Host().BlockMapGet(1, b)) << b;

    ASSERT_EQ(h.PowerUp({{500, 0x1}, {1020, 0x1}}), 0);
    EXPECT_TRUE(h.Host().FailReports().empty());
    EXPECT_EQ(h.Translate(5), (Phys{5, 5, 5, 5}));
    EXPECT_EQ(h.Translate(6), (Phys{6, 6, 6, 6}));
    // 210 lists it as its 494 and replaces it from the top of its range (1010 + 6).
    EXPECT_EQ(h.Translate(500), (Phys{1016, 500, 500, 500}));
    EXPECT_EQ(h.Translate(996), (Phys{1017, 1017, 1017, 1017}));
    EXPECT_EQ(h.Translate(997), (Phys{1018, 1018, 1018, 1018}));
    ExpectRaise([&] { h.Translate(1019); }, 553, "BlockNumTranslate() blk over range!");

    for (int b = 0; b < 6; ++b) EXPECT_EQ(m.QueryExpOnChipECCState(b), 0) << b;
    for (int b : {6, 500, 997}) EXPECT_EQ(m.QueryExpOnChipECCState(b), 15) << b;
}

TEST_F(Fx41MixOnHost, BlockZeroHoldsEveryBadBlockAndTheMapPagesTheMarker)
{
    ASSERT_EQ(h.PowerUp({{500, 0x1}, {1020, 0x1}}), 0);
    h.MakeImage(0, 1);
    const auto table = h.PageData(0, 63);
    ASSERT_EQ(table.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    // 108 counts both against r = 5: 500 takes 1023, 1020 takes 1022 and is recorded 0xFFFF.
    Bytes want(4 + 4 * 5, 0xFF);
    const Bytes head = {0x4E, 0x52, 2, 0, 0xF4, 0x01, 0xFF, 0x03, 0xFC, 0x03, 0xFF, 0xFF};
    std::copy(head.begin(), head.end(), want.begin());
    EXPECT_EQ(Bytes(table.data[0], table.data[0] + want.size()), want);
    EXPECT_EQ(Bytes(table.data[1], table.data[1] + 4), (Bytes{0x4E, 0x52, 0, 0}));

    h.MakeImage(995, 3);
    for (std::uint32_t block : {996u, 997u}) {
        const auto map = h.PageData(block, 0);
        ASSERT_EQ(map.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        for (int dut = 0; dut < 4; ++dut)
            EXPECT_EQ(Bytes(map.data[dut] + 2048, map.data[dut] + 2056), Bytes(kMarker, kMarker + 8)) << dut;
        EXPECT_NE(Bytes(map.data[0], map.data[0] + 2048), Bytes(map.data[1], map.data[1] + 2048));
        // Other pages of the map blocks are the image's.
        EXPECT_EQ(h.PageData(block, 1).data[0], h.ImagePage(block, 1));
    }
    EXPECT_EQ(h.PageData(995, 0).data[0], h.ImagePage(995, 0));
    ExpectRaise([&] { h.PageData(998, 0); }, 40, nullptr);
}

TEST_F(Fx41MixOnHost, A108FailureLeavesItsSocketUnplaced)
{
    ASSERT_EQ(h.PowerUp({{7, 0x2}, {8, 0x2}, {9, 0x2}, {10, 0x2}, {11, 0x2}, {12, 0x2}}), 0);
    // 108 fails the socket; the others go on to 210's checks.
    ASSERT_FALSE(h.ChecksLog().empty());
    EXPECT_EQ(h.ChecksLog()[0], "Found too many bad blocks: 6, on DUT3, max allowed is 5 \n");
    EXPECT_EQ(h.Host().FailReports(), std::vector<sim::FailReport>{scheme_test::RejectedForBadBlocks(1)});
    EXPECT_EQ(h.Translate(3)[1], 0xFFFFFFFFu);
    EXPECT_EQ(h.Translate(3)[0], 3u);
}

TEST_F(Fx41MixOnHost, DestroysBothSubSchemes)
{
    const std::string text = h.Destroy();
    const std::size_t own = text.find("BBMgr_Monahans_FX41_MIX: dtor\n");
    const std::size_t monahans = text.find("BBMgr_Monahans: dtor\n");
    const std::size_t fx41 = text.find("BBMgrDatalight_v41 Destruct()\n");
    ASSERT_NE(own, std::string::npos) << text;
    ASSERT_NE(monahans, std::string::npos) << text;
    ASSERT_NE(fx41, std::string::npos) << text;
    EXPECT_LT(own, monahans);
    EXPECT_LT(monahans, fx41);
}

TEST(Fx41MixSettings, RangeAndPageChecks)
{
    struct Case {
        std::map<std::string, std::uint32_t> settings;
        std::uint32_t page_words;
        const char* error;
    };
    const Case cases[] = {
        {{{kReserve, 5}, {kMonahansBlocks, 0}}, 2048, "the value of 'MONFX41_MIX: Monahans blocks' is over range!"},
        {{{kReserve, 5}, {kMonahansBlocks, 1019}}, 2048, "the value of 'MONFX41_MIX: Monahans blocks' is over range!"},
        {{{kReserve, 1030}}, 2048, "the value of 'MONFX41_MIX: Monahans blocks' is over range!"},
        {{}, 2048, "Missed Special Feature 'MON: Number of Reserved blocks'"},
        {{{kReserve, 5}}, 512, "Only 2048 page devices supportted by this BBM now"},
    };
    for (const Case& c : cases) {
        SchemeOnHost h;
        h.params.page_size = c.page_words;
        if (c.page_words != 2048) h.params.spare_size = 16;
        for (const auto& [k, v] : c.settings) h.Host().SetValue(k, v);
        h.Host().SetValue("Bad block handling type", 236);
        h.scheme = BadBlockMgr::Construct(&h.params, nullptr);
        ExpectRaise([&] { h.scheme->Initialize(); }, 553, c.error);
    }
}

}  // namespace
