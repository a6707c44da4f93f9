// "Motorola NAND": one-for-one replacement from the area above the image,
// the five table blocks on each socket's highest good blocks, their pages
// byte for byte, and the geometries and blocks the scheme refuses or leaves
// without a place; at scheme level and as the host drives a job.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "image_blocks_e2e.h"
#include "motorola_pages.h"
#include "scheme_on_host.h"

using namespace e2;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Blocks = std::vector<std::uint32_t>;
using motorolatest::kMotorolaId;
using motorolatest::MapPage;
using motorolatest::TablePage;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// Translate's value for a socket on which a logical block has no device block.
constexpr std::uint32_t kUnplaced = 0xFFFFFFFF;
// Indexed by table block: the first three go with TablePage and the last two with MapPage, so the
// order here has to follow the block order.
const char* const kMarkers[5] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};

// With 20 of the 1024 blocks held back, the image ends at 1004 and its last five logical blocks,
// 999 to 1003, are the tables. Those move to the top of the device, which leaves device blocks 999
// and up free as replacements.
TEST(MotorolaScheme, ReplacementsFromTheAreasBottomAndTablesFromTheTop)
{
    SchemeOnHost s;
    // Both maps start empty, so the blocks found selected further down were selected by the
    // scheme.
    s.Host().SetMapRange(1, 0, 1024, false);
    s.Host().SetMapRange(0, 0, 1024, false);
    BadBlockMgr& bbm = s.Build(kMotorolaId);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1004u);
    ASSERT_EQ(s.PowerUp({{10, 0x1}, {500, 0x1}, {1001, 0x4}, {3, 0x4}, {1022, 0x8}}), 0);
    // The mask beside a bad block has one bit per DUT: 0x1 is DUT 0, 0x8 is DUT 3. DUT 0 uses its
    // candidates in ascending order, so bad 10 takes 999 and bad 500 takes 1000.
    EXPECT_EQ(s.Translate(10), (Phys{999, 10, 10, 10}));
    EXPECT_EQ(s.Translate(500), (Phys{1000, 500, 500, 500}));
    // DUT 2: 3 is the first listed, so the first good candidate; 1001 is skipped.
    EXPECT_EQ(s.Translate(3), (Phys{3, 3, 999, 3}));
    // DUT 3's bad 1022 costs it one step: table block 0 still gets 1023, but block 1 gets 1021 and
    // block 4 gets 1018, while the other sockets use 1023 down to 1019.
    for (std::uint32_t j = 0; j < 5; ++j) {
        const std::uint32_t top = 1023 - j;
        EXPECT_EQ(s.Translate(999 + j), (Phys{top, top, top, j == 0 ? 1023 : top - 1})) << "table block " << j;
    }
    for (std::uint32_t b = 0; b < 1024; ++b) {
        EXPECT_EQ(s.Host().MapSelected(0, b), b >= 1004) << b;
        EXPECT_EQ(s.Host().MapSelected(1, b), b >= 999 && b < 1004) << b;
    }
    EXPECT_EQ(bbm.HasSpecialBBmark(), 1);
    const std::uint16_t* marks = bbm.GetSpecialBBmark();
    ASSERT_NE(marks, nullptr);
    // With no mark offset configured, the first and last of the 64 entries are the ones that are
    // set.
    EXPECT_EQ(marks[0], 3);
    for (int k = 1; k < 63; ++k) EXPECT_EQ(marks[k], 0) << k;
    EXPECT_EQ(marks[63], 15);
}

TEST(MotorolaScheme, TablePagesCarryEachSocketsTableAndMapWithCodesAndMarkers)
{
    SchemeOnHost s;
    s.Build(kMotorolaId);
    ASSERT_EQ(s.PowerUp({{10, 0x1}, {500, 0x1}, {1001, 0x4}, {3, 0x4}, {476, 0x8}}), 0);
    s.MakeImage(999, 5);
    const Blocks bad[4] = {{10, 500}, {}, {3, 1001}, {476}};
    // Each pair is a bad block and the index of its replacement, counted from 999. DUT 2's 1001 is
    // in the bad list above but not here, because it lies among the replacement candidates and
    // needs no replacement itself.
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> map[4] = {{{10, 0}, {500, 1}}, {}, {{3, 0}}, {{476, 0}}};
    for (std::uint32_t j = 0; j < 5; ++j) {
        // The map is expected on pages 0 and 1; page 2 is the first one past it, and 63 lies far
        // beyond.
        for (std::uint32_t p : {0u, 1u, 2u, 63u}) {
            auto page = s.PageData(999 + j, p);
            ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
            for (int i = 0; i < 4; ++i) {
                SCOPED_TRACE("table block " + std::to_string(j) + " page " + std::to_string(p) + " DUT " +
                             std::to_string(i));
                const Bytes got(page.data[i], page.data[i] + 2112);
                // The marker belongs to page 0 alone, so the second map page is built with a null
                // marker.
                const char* marker = p == 0 ? kMarkers[j] : nullptr;
                if (j < 3 && p == 0)
                    EXPECT_EQ(got, TablePage(bad[i], marker));
                else if (j >= 3 && p < 2)
                    EXPECT_EQ(got, MapPage(map[i], p, marker));
                else
                    EXPECT_EQ(got, Bytes(2112, 0xFF));
            }
        }
    }
    // The entries, as the target reads them: 10 and 500 on DUT 0 at indexes 0 and 1.
    auto bbm0 = s.PageData(1002, 0);
    // Map entries are two bytes, low byte first, at twice the block number: block 10 is at byte 20
    // and block 500 at byte 1000, whose index 1 reads 01 00.
    EXPECT_EQ(Bytes(bbm0.data[0] + 20, bbm0.data[0] + 22), (Bytes{0x00, 0x00}));
    EXPECT_EQ(Bytes(bbm0.data[0] + 1000, bbm0.data[0] + 1002), (Bytes{0x01, 0x00}));
    // The bad block table has two bits per block, cleared for a bad one. Block 10 falls in byte 10
    // / 4 = 2 with remainder 2, hence bits 4 and 5, and 0xFF without them is 0xCF; blocks 8, 9 and
    // 11 in the same byte stay set.
    auto nfi = s.PageData(999, 0);
    EXPECT_EQ(nfi.data[0][2], 0xCF);  // block 10: bits 4, 5 of byte 2
}

TEST(MotorolaScheme, ImageBlocksPastTheTableBlocksHaveNoPlace)
{
    SchemeOnHost s(1000);
    BadBlockMgr& bbm = s.Build(kMotorolaId);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1000u);
    ASSERT_EQ(s.PowerUp({}), 0);
    EXPECT_EQ(s.Translate(974), (Phys{974, 974, 974, 974}));
    EXPECT_EQ(s.Translate(975), (Phys{1023, 1023, 1023, 1023})) << "T = 980 - 5";
    // The tables end at 979. Blocks 980 to 999 are still within the 1000 blocks reported for
    // programming, yet no socket has a device block for them.
    for (std::uint32_t l : {980u, 990u, 999u})
        EXPECT_EQ(s.Translate(l), (Phys{kUnplaced, kUnplaced, kUnplaced, kUnplaced})) << l;
}

TEST(MotorolaScheme, DestructorGivesBackTheMarkTable)
{
    SchemeOnHost s;
    s.Build(kMotorolaId);
    // The check after Build proves that there is something to give back; without it the zero below
    // could pass trivially.
    EXPECT_GE(s.Host().LiveAllocations(), 1u);
    s.Destroy();
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

TEST(MotorolaScheme, TheMarkOffsetJoinsTheTableWhileValidAndMustLieBeforeItsEnd)
{
    {
        SchemeOnHost s;
        s.Host().SetValue("Special BB Mark Valid", 1);
        s.Host().SetValue("Bad Block Marker Offset", 5);
        BadBlockMgr& bbm = s.Build(kMotorolaId);
        // Entry 5 gains the same value as entry 0, which keeps its own.
        EXPECT_EQ(bbm.GetSpecialBBmark()[5], 3);
        EXPECT_EQ(bbm.GetSpecialBBmark()[0], 3);
    }
    SchemeOnHost s;
    s.Host().SetValue("Special BB Mark Valid", 1);
    // 63 is the last index of the 64-entry table, and that entry is already in use, so the offset
    // is refused while the scheme is being built.
    s.Host().SetValue("Bad Block Marker Offset", 63);
    ExpectRaise([&] { s.Build(kMotorolaId); }, 553, "Invalid setting for \"Bad Block Marker Offset\"");
}

struct GeometryCase {
    const char* name;
    std::uint32_t page_size, spare_size;
    std::uint8_t width;
};

class MotorolaGeometry : public ::testing::TestWithParam<GeometryCase> {};

TEST_P(MotorolaGeometry, SpareAreasWithoutRoomForTheCodesAndTheMarkerAreRefused)
{
    // The remaining parameters keep the fixture's defaults, so the refusal comes from the page,
    // the spare or the bus width.
    SchemeOnHost s;
    s.params.page_size = GetParam().page_size;
    s.params.spare_size = GetParam().spare_size;
    s.params.dev_width = GetParam().width;
    ExpectRaise([&] { s.Build(kMotorolaId); }, 553, "Page size not supported by this BBM");
}

// For the 16-bit case the sizes count bus words: 256 words are a 512-byte page.
INSTANTIATE_TEST_SUITE_P(Pages, MotorolaGeometry,
                         ::testing::Values(GeometryCase{"Small", 512, 16, 8}, GeometryCase{"ShortSpare", 2048, 32, 8},
                                           GeometryCase{"WideBusOddSectors", 256, 32, 16}),
                         [](const ::testing::TestParamInfo<GeometryCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(MotorolaScheme, OnAWideBusTheTableWordsAndCodesLieAsTheBusCarriesThem)
{
    SchemeOnHost s;
    s.params.page_size = 1024;  // words: 2048 bytes
    s.params.spare_size = 32;
    s.params.dev_width = 16;
    s.Build(kMotorolaId);
    ASSERT_EQ(s.PowerUp({{9, 0x1}}), 0);
    s.MakeImage(999, 5);
    auto nfi = s.PageData(999, 0);
    const std::uint8_t* p = nfi.data[0];
    std::uint16_t word;
    // Copied out rather than read through a cast pointer, which avoids alignment and aliasing
    // trouble. A 16-bit word covers eight blocks, so block 9 is the second pair of bits in word 1:
    // 0xFFFF without 0x000C is 0xFFF3.
    std::memcpy(&word, p + 2, 2);
    EXPECT_EQ(word, 0xFFF3) << "block 9: bits 2, 3 of bus word 1";
    const Bytes c0 = motorolatest::Hamming3ByBits(p, 2), c1 = motorolatest::Hamming3ByBits(p + 512, 2);
    // The codes start 40 bytes into the spare area. Laid end to end, the two three-byte codes form
    // three bus words, and the bytes within each word are exchanged; the middle word therefore
    // mixes the last byte of c0 with the first of c1.
    EXPECT_EQ(Bytes(p + 2048 + 40, p + 2048 + 46), (Bytes{c0[1], c0[0], c1[0], c0[2], c1[2], c1[1]}));
    auto bbm0 = s.PageData(1002, 0);
    std::memcpy(&word, bbm0.data[0] + 18, 2);
    EXPECT_EQ(word, 0x0000) << "block 9's map entry, one bus word";
}

// ---------------------------------------------------------------- the job

const std::array<Blocks, 4> kBad = {{{10, 500}, {}, {1022}, {3, 1001}}};

TEST(MotorolaJob, TablesLandOnEachSocketsFiveHighestGoodBlocks)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Blocks selected;
    for (std::uint32_t b = 0; b < 12; ++b) selected.push_back(b);
    selected.push_back(500);
    // The table blocks 999 to 1003 are not among the blocks selected here, although their data are
    // programmed and verified below; the scheme adds them to the map.
    skip2e2e::SelectOnly(bench, kMotorolaId, selected);
    bench.PlantBadBlocks(kBad);
    skip2e2e::ImagePart low(0, 12), mid(500, 1), tables(999, 5);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    // Checked before Erase: the top 20 blocks must be in map 0 by then, and the homes of the
    // tables, 1018 to 1023, all lie among them.
    for (std::uint32_t b = 1004; b < 1024; ++b) EXPECT_TRUE(host.MapSelected(0, b)) << b;
    ASSERT_EQ(nand->Erase(), 0);
    skip2e2e::ProgramAndVerify(nand, {&low, &mid, &tables});
    EXPECT_TRUE(host.FailReports().empty());

    // DUT 2's 1022 and DUT 3's 1001 are bad but outside the image data, so neither has an entry.
    const std::vector<std::pair<std::uint32_t, std::uint16_t>> map[4] = {{{10, 0}, {500, 1}}, {}, {}, {{3, 0}}};
    // Device blocks in table block order. DUT 2 passes over its bad 1022 and so reaches down to
    // 1018.
    const std::array<std::uint32_t, 5> homes[4] = {
        {1023, 1022, 1021, 1020, 1019}, {1023, 1022, 1021, 1020, 1019}, {1023, 1021, 1020, 1019, 1018},
        {1023, 1022, 1021, 1020, 1019}};
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        for (std::uint32_t j = 0; j < 5; ++j) {
            const std::uint32_t b = homes[dut][j];
            if (j < 3)
                EXPECT_EQ(bench.Page(dut, b, 0), TablePage(kBad[dut], kMarkers[j]));
            else
                for (std::uint32_t p = 0; p < 2; ++p)
                    EXPECT_EQ(bench.Page(dut, b, p), MapPage(map[dut], p, p ? nullptr : kMarkers[j]));
            // Page 5 lies past the table and map pages and must stay erased.
            EXPECT_TRUE(bench.Blank(dut, b, 5));
        }
        Bytes image(low.PageAt(0, 0), low.PageAt(0, 0) + 12 * static_cast<std::size_t>(kBlockBytes));
        for (std::uint32_t l = 0; l < 12; ++l) {
            // A block without a map entry stays at its own number; DUT 0's block 10 and DUT 3's
            // block 3 are both looked for at 999.
            std::uint32_t phys = l;
            for (const auto& e : map[dut])
                if (e.first == l) phys = 999 + e.second;
            EXPECT_TRUE(BlockHolds(bench, dut, phys, image, l));
        }
        Bytes block500(mid.PageAt(500, 0), mid.PageAt(500, 0) + kBlockBytes);
        // The buffer holds a single block, so its index there is 0 although its logical number is
        // 500.
        EXPECT_TRUE(BlockHolds(bench, dut, dut == 0 ? 1000 : 500, block500, 0));
    }
}

}  // namespace

namespace {

// 1000 blocks of 512-byte pages: 2D / W is 3 pages, which hold 768 entries;
// the map gets the 4 pages its 1000 entries need.
TEST(MotorolaScheme, TheBlockMapHoldsAnEntryForEveryBlock)
{
    SchemeOnHost s(1000);
    s.params.dev_blocks = 1000;
    s.params.page_size = 512;
    s.params.spare_size = 48;
    s.Build(kMotorolaId);
    ASSERT_EQ(s.PowerUp({{800, 0x1}}), 0);
    // The tables start at 1000 - 20 - 5 = 975, which puts the first map block at 978.
    s.MakeImage(975, 5);
    auto bbm0 = s.PageData(978, 3);
    ASSERT_EQ(bbm0.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    // A page holds 256 entries, so block 800 is entry 800 - 768 = 32 of page 3, at byte 64.
    EXPECT_EQ(Bytes(bbm0.data[0] + 64, bbm0.data[0] + 66), (Bytes{0x00, 0x00})) << "block 800's entry";
    EXPECT_EQ(Bytes(bbm0.data[1] + 64, bbm0.data[1] + 66), (Bytes{0xFF, 0xFF}));
    auto past = s.PageData(978, 4);
    // 560 bytes are the 512 of data and the 48 of spare, so the page after the map carries no
    // codes either.
    EXPECT_EQ(Bytes(past.data[0], past.data[0] + 560), Bytes(560, 0xFF)) << "the map's pages end there";
}

}  // namespace
