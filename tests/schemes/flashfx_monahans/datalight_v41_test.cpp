// The two FlashFX Pro 4.1 schemes at scheme level: "Datalight FlashFX Pro
// 4.1" (210) with its status byte and sector codes in the BMP spare under
// each setting, on a 16-bit bus and on the block count the Monahans
// composite gives it; "FlashFX Pro 4.1 with OMAP" (212) with its status
// byte and the blocks it programs with the controller's ECC.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "flashfx_on_host.h"

namespace {

using fxtest::Bmp;
using fxtest::BmpPage8;
using fxtest::Bytes;
using fxtest::FxScheme;
using fxtest::kBad;
using fxtest::kBmp;
using fxtest::Replaces;
using scheme_test::Phys;

constexpr std::uint32_t kV41 = 210;
constexpr std::uint32_t kOmap = 212;

const Bmp kPlain{1000, 24, {{0, kBmp}, {1, kBmp}}};

struct SpareCase {
    const char* name;
    std::map<std::string, std::uint32_t> settings;
    std::uint32_t ecc1, ecc2, status;  // as placed; status 64 = none
    bool codes;                        // sector codes written
    std::vector<std::string> lines;
    bool header_ecc = true;
};

void PrintTo(const SpareCase& c, std::ostream* os) { *os << c.name; }

class DatalightV41Spare : public ::testing::TestWithParam<SpareCase> {};

TEST_P(DatalightV41Spare, TheBmpSpareHoldsTheStatusAndCodesTheSettingsAskFor)
{
    const SpareCase& c = GetParam();
    FxScheme s;
    for (const auto& [key, value] : c.settings) s.Host().SetValue(key, value);
    s.Build(kV41);
    std::vector<std::string> lines;
    for (const std::string& line : s.InitializeLog())
        if (line.find("Max user data") == std::string::npos && line.find("Bad blocking scheme") == std::string::npos)
            lines.push_back(line);
    EXPECT_EQ(lines, c.lines);

    fxtest::PerDut bad;
    bad[1] = {1023};
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    for (unsigned dut : {0u, 1u})
        for (unsigned copy = 0; copy < 2; ++copy) {
            Bytes want = BmpPage8(dut == 1 ? Bmp{1000, 24, {{0, kBad}, {1, kBmp}, {2, kBmp}}} : kPlain, copy);
            if (c.header_ecc) {
                if (c.codes)
                    fxtest::AddV41Spare(want, 2048, c.ecc1, c.ecc2, c.status);
                else if (c.status < 64)
                    want[2048 + c.status] = 0x0F;
            }
            // Asked twice: the page stays the same.
            EXPECT_EQ(s.PageFor(1000 + copy, 0, dut), want) << "DUT " << dut << " copy " << copy;
            EXPECT_EQ(s.PageFor(1000 + copy, 0, dut), want);
        }
}

const char kDefaultCopies[] = "Two copies of ECC result stored from #12 and #8 of spare area, 0 based.";
const char kStatusAt7[] = "Block Status is stored at #7th byte of spare area, 0 based. will be updated";

INSTANTIATE_TEST_SUITE_P(
    Settings, DatalightV41Spare,
    ::testing::Values(
        // Four bytes between the copies: sector 0 only.
        SpareCase{"Defaults", {}, 12, 8, 7, true, {kDefaultCopies, kStatusAt7}},
        SpareCase{"AllFourSectors", {{"ECC1 store from", 20}, {"ECC2 store from", 8}}, 20, 8, 7, true,
                  {"Two copies of ECC result stored from #20 and #8 of spare area, 0 based.", kStatusAt7}},
        SpareCase{"SecondCopyFirst", {{"ECC1 store from", 4}, {"ECC2 store from", 11}}, 4, 11, 10, true,
                  {"Two copies of ECC result stored from #4 and #11 of spare area, 0 based.",
                   "Block Status is stored at #10th byte of spare area, 0 based. will be updated"}},
        // Above S - 3 = 61: ignored without a word.
        SpareCase{"FirstCopyPastTheSpare", {{"ECC1 store from", 62}}, 12, 8, 7, true, {kDefaultCopies, kStatusAt7}},
        // The last start accepted: a sector's three bytes end at spare byte 63.
        SpareCase{"FirstCopyAtTheEnd", {{"ECC1 store from", 61}, {"ECC2 store from", 40}}, 61, 40, 39, true,
                  {"Two copies of ECC result stored from #61 and #40 of spare area, 0 based.",
                   "Block Status is stored at #39th byte of spare area, 0 based. will be updated"}},
        SpareCase{"HardwareEcc", {{"Hardware ECC", 1}}, 12, 8, 3, false,
                  {"HW ECC will be used for the header.",
                   "Block Status is stored at #3th byte of spare area, 0 based. will be updated"}},
        // Read after "Hardware ECC", so it wins.
        SpareCase{"StatusPositionOverridesHardwareEcc", {{"Hardware ECC", 1}, {"Block Status Position", 5}}, 12, 8, 5,
                  false,
                  {"HW ECC will be used for the header.",
                   "Block Status is stored at #5th byte of spare area, 0 based. will be updated"}},
        SpareCase{"StatusPastTheSpare", {{"Block Status Position", 64}}, 12, 8, 64, true, {kDefaultCopies}},
        SpareCase{"NoHeaderEcc", {{"FlashFX: Header ECC", 0}}, 12, 8, 7, true, {kDefaultCopies, kStatusAt7}, false}),
    [](const ::testing::TestParamInfo<SpareCase>& info) { return std::string(info.param.name); });

TEST(DatalightV41, OnA16BitBusTheStatusIsInBusOrderAndTheCodesInByteOrder)
{
    FxScheme s(fxtest::kWide16);
    s.Host().SetValue("ECC1 store from", 20);
    s.Build(kV41);
    fxtest::PerDut bad;
    bad[0] = {9};
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    Bytes byte_order = BmpPage8({1000, 24, {{0, kBmp}, {1, kBmp}, {2, Replaces(9)}}}, 0);
    fxtest::AddV41Spare(byte_order, 2048, 20, 8, 64);
    Bytes bus = fxtest::Swapped16(byte_order);
    bus[2048 + 7] = 0x0F;
    EXPECT_EQ(s.PageFor(1000, 0, 0), bus);
    // Sector 0's first code byte is byte order spare 8: on the bus, spare byte 9.
    EXPECT_EQ(bus[2048 + 9], reference::DclStored(byte_order.data())[0]);
}

TEST(DatalightV41, RunsOnTheBlocksTheCompositeLeavesIt)
{
    // 1013 blocks: R = 1013 * 24 / 1024 = 23, data blocks 0..989.
    FxScheme s({1013, 2048, 64, 8});
    BadBlockMgr& m = s.Build(kV41);
    EXPECT_EQ(m.m_blk_bad_max, 23u);
    EXPECT_EQ(m.NumBlocksProgGet(), 992u);
    EXPECT_TRUE(s.Logged("Max user data size = 133816320 bytes"));
    fxtest::PerDut bad;
    bad[2] = {494, 1012};
    EXPECT_EQ(s.PowerUpWith(bad), 0);
    EXPECT_EQ(s.Translate(990), (Phys{1011, 1011, 1010, 1011}));
    EXPECT_EQ(s.Translate(494), (Phys{494, 494, 1009, 494}));
    Bytes want = BmpPage8({990, 23, {{0, kBad}, {1, kBmp}, {2, kBmp}, {3, Replaces(494)}}}, 1);
    fxtest::AddV41Spare(want, 2048);
    EXPECT_EQ(s.PageFor(991, 0, 2), want);
}

TEST(DatalightV41Omap, ControllerEccFromTheConfiguredBlockOn)
{
    struct Case {
        bool set;
        std::uint32_t count;
        std::map<int, std::uint8_t> answers;
    };
    const Case cases[] = {
        {false, 0, {{0, 0}, {3, 0}, {4, 15}, {1001, 15}}},
        {true, 10, {{9, 0}, {10, 15}}},
        {true, 0, {{0, 15}}},
        // Compared as a signed number: all ones is -1, below every block.
        {true, 0xFFFFFFFF, {{0, 15}, {500, 15}}},
    };
    for (const Case& c : cases) {
        FxScheme s;
        if (c.set) s.Host().SetValue("OMAP ECC Block Cnt", c.count);
        BadBlockMgr& m = s.Build(kOmap);
        for (const auto& [block, answer] : c.answers) EXPECT_EQ(m.QueryExpOnChipECCState(block), answer) << block;
    }
}

TEST(DatalightV41Omap, TheBmpSpareHoldsOneZeroStatusByte)
{
    for (const fxtest::Geometry& g : {fxtest::kThisDevice, fxtest::kWide16}) {
        FxScheme s(g);
        s.Build(kOmap);
        fxtest::PerDut bad;
        bad[3] = {1022};
        EXPECT_EQ(s.PowerUpWith(bad), 0);
        for (unsigned copy = 0; copy < 2; ++copy) {
            // Block 1022 bad (entry 1): the lowest pair of good entries is 2 and 3 (1021, 1020).
            Bytes want = BmpPage8({1000, 24, {{1, kBad}, {2, kBmp}, {3, kBmp}}}, copy);
            want[2048 + 3] = 0x00;
            if (g.width == 16) want = fxtest::Swapped16(want);
            EXPECT_EQ(s.PageFor(1000 + copy, 0, 3), want) << "width " << int(g.width) << " copy " << copy;
        }
        EXPECT_EQ(s.Translate(1000), (Phys{1022, 1022, 1022, 1020}));
    }
}

TEST(DatalightV41Omap, EccStoreFromIsCheckedAndLoggedOnly)
{
    const struct {
        bool set;
        std::uint32_t value;
        std::vector<std::string> lines;
    } cases[] = {
        {false, 0, {"OMAP ECC result store from #2 byte of spare area, 0 based.\n"}},
        {true, 51, {"OMAP ECC result store from #51 byte of spare area, 0 based.\n"}},
        // L = 64 - 3 * 4 = 52.
        {true, 52,
         {"WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n",
          "OMAP ECC result store from #2 byte of spare area, 0 based.\n"}},
    };
    for (const auto& c : cases) {
        FxScheme s;
        if (c.set) s.Host().SetValue("ECC store from", c.value);
        s.Build(kOmap);
        std::vector<std::string> lines;
        for (const std::string& line : s.InitializeLog())
            if (line.find("ECC") != std::string::npos) lines.push_back(line);
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
