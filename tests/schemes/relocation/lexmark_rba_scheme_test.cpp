// "Lexmark RBA style" at scheme level: the header fields and relocation
// entries in each byte order, the chained replacements, the sector codes on
// both page sizes, the read-back, the error-bit limits, and the settings
// and sockets the scheme refuses.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "lexmark_pages.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kLexmark = lexmarktest::kLexmarkId;
constexpr std::uint32_t kUnplaced = 0xFFFFFFFF;
using lexmarktest::SectorSpare;
using lexmarktest::SetLexmark;

Bytes At(const std::uint8_t* page, std::size_t at, std::size_t n) { return Bytes(page + at, page + at + n); }

struct FieldsCase {
    std::uint32_t mode;
    Bytes ids, block_size, device_size, bad_max, table_addr, main_bytes;
};

class LexmarkFields : public ::testing::TestWithParam<FieldsCase> {};

TEST_P(LexmarkFields, PageZeroCarriesTheHeaderInTheModesByteOrder)
{
    const FieldsCase& c = GetParam();
    SchemeOnHost s;
    SetLexmark(s.Host());
    if (c.mode != 2) s.Host().SetValue("Lex: Data Swap Mode", c.mode);
    s.Build(kLexmark);
    ASSERT_EQ(s.PowerUp({}), 0);
    s.MakeImage(0, 1);
    auto page = s.PageData(0, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t* p = page.data[i];
        EXPECT_EQ(At(p, 68, 4), c.ids);
        EXPECT_EQ(At(p, 72, 4), c.block_size);
        EXPECT_EQ(At(p, 76, 4), c.device_size);
        EXPECT_EQ(At(p, 104, 4), c.bad_max);
        EXPECT_EQ(At(p, 108, 4), c.table_addr);
        EXPECT_EQ(At(p, 132, 4), c.main_bytes);
        // Everything else is the image page; the spare's first 16 bytes the codes.
        Bytes expected(s.ImagePage(0, 0), s.ImagePage(0, 0) + 2112);
        for (unsigned at : {68u, 72u, 76u, 104u, 108u, 132u}) std::memcpy(expected.data() + at, p + at, 4);
        const Bytes spare = SectorSpare(expected.data());
        std::copy(spare.begin(), spare.end(), expected.begin() + 2048);
        EXPECT_EQ(Bytes(p, p + 2112), expected) << "DUT " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, LexmarkFields,
    ::testing::Values(FieldsCase{2,
                                 {0xAD, 0xF1, 0x00, 0x00},
                                 {0x00, 0x00, 0x02, 0x00},
                                 {0x00, 0x00, 0x00, 0x08},
                                 {0x14, 0x00, 0x00, 0x00},
                                 {0x00, 0xFC, 0x01, 0x00},
                                 {0x00, 0x08, 0x00, 0x00}},
                      FieldsCase{0,
                                 {0x00, 0x00, 0xF1, 0xAD},
                                 {0x00, 0x02, 0x00, 0x00},
                                 {0x08, 0x00, 0x00, 0x00},
                                 {0x00, 0x00, 0x00, 0x14},
                                 {0x00, 0x01, 0xFC, 0x00},
                                 {0x00, 0x00, 0x08, 0x00}},
                      FieldsCase{1,
                                 {0x00, 0x00, 0xAD, 0xF1},
                                 {0x02, 0x00, 0x00, 0x00},
                                 {0x00, 0x08, 0x00, 0x00},
                                 {0x00, 0x00, 0x14, 0x00},
                                 {0x01, 0x00, 0x00, 0xFC},
                                 {0x00, 0x00, 0x00, 0x08}}),
    [](const ::testing::TestParamInfo<FieldsCase>& info) { return "Mode" + std::to_string(info.param.mode); });

TEST(LexmarkScheme, BadBlocksChainThroughTheReserveAndPage63ListsTheLinks)
{
    SchemeOnHost s;
    SetLexmark(s.Host());
    BadBlockMgr& bbm = s.Build(kLexmark);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(bbm.BB_QueryStyle(), BBMARK_TABLE);
    ASSERT_EQ(s.PowerUp({{7, 0x1}, {1023, 0x1}, {500, 0x4}}), 0);
    EXPECT_EQ(s.Translate(7), (Phys{1022, 7, 7, 7}));
    EXPECT_EQ(s.Translate(500), (Phys{500, 500, 1023, 500}));
    EXPECT_EQ(s.Translate(8), (Phys{8, 8, 8, 8}));

    s.MakeImage(0, 1);
    auto page = s.PageData(0, 63);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const std::uint8_t* image = s.ImagePage(0, 63);
    // DUT 0: (7 -> 1023) and (1023 -> 1022), replacement first, low bytes first.
    EXPECT_EQ(At(page.data[0], 1024, 8), (Bytes{0xFF, 0x03, 0x07, 0x00, 0xFE, 0x03, 0xFF, 0x03}));
    EXPECT_EQ(At(page.data[2], 1024, 4), (Bytes{0xFF, 0x03, 0xF4, 0x01}));
    for (int i = 0; i < 4; ++i) {
        const std::size_t entries = i == 0 ? 8 : i == 2 ? 4 : 0;
        Bytes expected(image, image + 2112);
        std::memcpy(expected.data() + 1024, page.data[i] + 1024, entries);
        const Bytes spare = SectorSpare(expected.data() + 1024);
        std::copy(spare.begin(), spare.end(), expected.begin() + 2048 + 32);
        EXPECT_EQ(Bytes(page.data[i], page.data[i] + 2112), expected) << "DUT " << i;
    }
    // Other pages are the image's.
    auto other = s.PageData(0, 5);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(other.data[0], s.ImagePage(0, 5));
}

TEST(LexmarkScheme, SmallPagesCarryTheTableOnPage30AndCodeItsFirstSector)
{
    SchemeOnHost s;
    s.params.page_size = 512;
    s.params.spare_size = 16;
    s.params.pages_per_blk = 32;
    SetLexmark(s.Host());
    s.Build(kLexmark);
    ASSERT_EQ(s.PowerUp({{9, 0x2}}), 0);
    s.MakeImage(0, 1);
    const Bytes header(s.PageData(0, 0).data[1], s.PageData(0, 0).data[1] + 528);
    auto table = s.PageData(0, 30);
    ASSERT_EQ(table.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const std::uint8_t* h = header.data();
    EXPECT_EQ(At(h, 72, 4), (Bytes{0x00, 0x40, 0x00, 0x00}));  // 512 x 32
    EXPECT_EQ(At(h, 108, 4), (Bytes{0x00, 0x3C, 0x00, 0x00}));  // 15360
    EXPECT_EQ(At(h, 132, 4), (Bytes{0x00, 0x02, 0x00, 0x00}));
    EXPECT_EQ(At(h, 512, 16), SectorSpare(h));
    const std::uint8_t* t = table.data[1];
    EXPECT_EQ(At(t, 0, 4), (Bytes{0xFF, 0x03, 0x09, 0x00}));
    Bytes expected(s.ImagePage(0, 30), s.ImagePage(0, 30) + 528);
    std::memcpy(expected.data(), t, 4);
    const Bytes spare = SectorSpare(expected.data());
    std::copy(spare.begin(), spare.end(), expected.begin() + 512);
    EXPECT_EQ(Bytes(t, t + 528), expected);
    EXPECT_EQ(s.PageData(0, 31).mode, BadBlockMgr::DATA_MODE_COMMON) << "the last page is an image page here";
}

TEST(LexmarkScheme, PagesWithoutATableLayoutAreImagePagesAndTheFactoryMarksAreScanned)
{
    SchemeOnHost s;
    s.params.page_size = 4096;
    s.params.spare_size = 128;
    SetLexmark(s.Host());
    BadBlockMgr& bbm = s.Build(kLexmark);
    EXPECT_EQ(bbm.BB_QueryStyle(), BBMARK_DEFAULT);
    ASSERT_EQ(s.PowerUp({{3, 0x1}}), 0);
    s.MakeImage(0, 1);
    for (std::uint32_t p : {0u, 30u, 63u}) {
        auto page = s.PageData(0, p);
        EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(page.data[0], s.ImagePage(0, p));
    }
}

// A DUT's read page as the engine hands it: one 16-bit word per byte.
std::vector<std::uint16_t> AsRead(const std::uint8_t* page, std::size_t bytes)
{
    std::vector<std::uint16_t> words(bytes);
    for (std::size_t i = 0; i < bytes; ++i) words[i] = page[i];
    return words;
}

struct ReadBackCase {
    const char* name;
    std::uint32_t mode;
};

class LexmarkReadBack : public ::testing::TestWithParam<ReadBackCase> {};

TEST_P(LexmarkReadBack, TablesWithTheirOwnCodesGiveTheBadBlocksInTheModeWritten)
{
    SchemeOnHost s;
    SetLexmark(s.Host());
    if (GetParam().mode != 2) s.Host().SetValue("Lex: Data Swap Mode", GetParam().mode);
    BadBlockMgr& bbm = s.Build(kLexmark);
    ASSERT_EQ(s.PowerUp({{7, 0x1}, {1023, 0x1}, {260, 0x4}, {513, 0x8}}), 0);
    s.MakeImage(0, 1);
    // The image's table area is erased, as a target's image has it.
    std::memset(s.ImagePage(0, 63) + 1024, 0xFF, 512);
    auto page = s.PageData(0, 63);
    std::array<std::vector<std::uint16_t>, 4> read;
    std::uint16_t* pages[4];
    for (int i = 0; i < 4; ++i) {
        read[i] = AsRead(page.data[i], 2112);
        pages[i] = read[i].data();
    }
    // DUT 3's page lost a bit of its table: no table there.
    read[3][1024 + 1] ^= 0x01;

    int block = -1, p = -1;
    bbm.BB_InitialHandleBBMark();
    EXPECT_EQ(bbm.BB_TableGetNumPages(), 1);
    ASSERT_EQ(bbm.BB_TableQueryPage(0, block, p), 1);
    EXPECT_EQ(block, 0);
    EXPECT_EQ(p, 63);
    EXPECT_EQ(bbm.BB_TableQueryPage(1, block, p), 0);
    ASSERT_EQ(bbm.BB_TableAnalyzeResult(0, pages), 1);
    std::vector<std::uint8_t> info(1024, 0xEE);
    EXPECT_EQ(bbm.BB_GetBadBlockInfo(info.data()), 0) << "DUT 3 has no table";

    read[3][1024 + 1] ^= 0x01;
    bbm.BB_InitialHandleBBMark();
    ASSERT_EQ(bbm.BB_TableAnalyzeResult(0, pages), 1);
    ASSERT_EQ(bbm.BB_GetBadBlockInfo(info.data()), 1);
    std::vector<std::uint8_t> expected(1024, 0);
    expected[7] = expected[1023] = 0x1;
    expected[260] = 0x4;
    expected[513] = 0x8;
    EXPECT_EQ(info, expected);
    EXPECT_EQ(bbm.BB_GetBadBlockInfo(nullptr), 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, LexmarkReadBack,
                         ::testing::Values(ReadBackCase{"LittleEndian", 2}, ReadBackCase{"BigEndian", 0},
                                           ReadBackCase{"HalvesSwapped", 1}),
                         [](const ::testing::TestParamInfo<ReadBackCase>& info) {
                             return std::string(info.param.name);
                         });

TEST(LexmarkScheme, AnErasedTablePageIsNoTable)
{
    SchemeOnHost s;
    SetLexmark(s.Host());
    BadBlockMgr& bbm = s.Build(kLexmark);
    std::vector<std::uint16_t> erased(2112, 0xFF);
    std::uint16_t* pages[4] = {erased.data(), erased.data(), erased.data(), erased.data()};
    bbm.BB_InitialHandleBBMark();
    EXPECT_EQ(bbm.BB_TableAnalyzeResult(0, pages), 1);
    std::vector<std::uint8_t> info(1024);
    EXPECT_EQ(bbm.BB_GetBadBlockInfo(info.data()), 0);
}

TEST(LexmarkScheme, ErrorBitLimitsCoverTheNoErrorAreaAndEveryBlock)
{
    SchemeOnHost s;
    SetLexmark(s.Host());
    s.Host().SetValue("Max Error Bits Per Block", 3);
    s.Host().SetValue("No Error Bits Area: Start Block", 10);
    s.Host().SetValue("No Error Bits Area: Num Blocks", 5);
    BadBlockMgr& bbm = s.Build(kLexmark);
    EXPECT_EQ(bbm.ErrorBitsAllowedPerSector(9), 0xFFFFFFFFu);
    EXPECT_EQ(bbm.ErrorBitsAllowedPerSector(10), 0u);
    EXPECT_EQ(bbm.ErrorBitsAllowedPerSector(14), 0u);
    EXPECT_EQ(bbm.ErrorBitsAllowedPerSector(15), 0xFFFFFFFFu);
    EXPECT_EQ(bbm.TotallyErrorBitsAllowedInBlock(0), 3u);
    EXPECT_EQ(bbm.TotallyErrorBitsAllowedInBlock(500), 3u);
    const auto& log = s.Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "Only #3 error-bits allowed at maximum per block\n"), log.end());
    EXPECT_NE(std::find(log.begin(), log.end(), "#5 Block(s) from #10 DO NOT allow error-bits\n"), log.end());
}

// ---------------------------------------------------------------- refusals

struct RefusedCase {
    const char* name;
    std::vector<std::pair<std::string, std::uint32_t>> settings;  // on top of SetLexmark
    std::vector<std::string> removed;
    std::uint32_t bad_max;
    const char* message;
};

class LexmarkRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(LexmarkRefused, InitializeRaises553)
{
    const RefusedCase& c = GetParam();
    SchemeOnHost s;
    s.params.blk_bad_max = c.bad_max;
    SetLexmark(s.Host());
    for (const auto& kv : c.settings) s.Host().SetValue(kv.first, kv.second);
    for (const auto& key : c.removed) s.Host().RemoveSetting(key);
    ExpectRaise([&] { s.Build(kLexmark); }, 553, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LexmarkRefused,
    ::testing::Values(
        RefusedCase{"NoManufacturer", {}, {"Lex: Manufactory ID"}, 20, "Missed Special Feature 'Lex: Manufactory ID'"},
        RefusedCase{"NoDevice", {}, {"Lex: Device ID"}, 20, "Missed Special Feature 'Lex: Device ID'"},
        RefusedCase{"NoReserve", {}, {"Lex: Number of Reserved blocks"}, 20,
                    "Missed Special Feature 'Lex: Number of Reserved blocks'"},
        RefusedCase{"ReserveBeyondTheDevice", {{"Lex: Number of Reserved blocks", 1025}}, {}, 20,
                    "the value of 'Lex: Number of Reserved blocks' is over range!"},
        // Both above 64: a table could hold more entries than the power-up reads back.
        RefusedCase{"ReserveAndLimitAbove64", {{"Lex: Number of Reserved blocks", 65}}, {}, 65,
                    "the value of 'Lex: Number of Reserved blocks' is over range!"},
        RefusedCase{"NextBlockBeyondTheDevice", {{"Lex: Next Block of Reserved Area", 1025}}, {}, 20,
                    "Invalid setting for \"Lex: Next Block of Reserved Area\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(LexmarkScheme, AReserveAbove64IsTakenWhileTheListStaysWithin64)
{
    SchemeOnHost s;
    SetLexmark(s.Host(), 65);
    BadBlockMgr& bbm = s.Build(kLexmark);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1024u - 65u);
}

TEST(LexmarkScheme, ASocketWithMoreBadBlocksThanTheReserveFailsAndHasNoPlaces)
{
    SchemeOnHost s;
    SetLexmark(s.Host(), 2);
    s.Build(kLexmark);
    ASSERT_EQ(s.PowerUp({{5, 0x2}, {6, 0x2}, {7, 0x2}, {9, 0x1}}), 0);
    EXPECT_EQ(s.ChecksLog(), (std::vector<std::string>{"Found too many bad blocks: 3, on DUT3, max allowed is 2 \n"}));
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
    EXPECT_EQ(s.Translate(5), (Phys{5, kUnplaced, 5, 5}));
    EXPECT_EQ(s.Translate(9), (Phys{1023, kUnplaced, 9, 9}));
    s.MakeImage(0, 1);
    auto page = s.PageData(0, 63);
    EXPECT_EQ(page.data[1], nullptr) << "no table for the failed socket";
    EXPECT_NE(page.data[0], nullptr);
}

TEST(LexmarkScheme, AReplacementOnABlockTheJobProgramsFailsThatSocket)
{
    SchemeOnHost s;
    SetLexmark(s.Host());
    s.Host().SetValue("Lex: Next Block of Reserved Area", 500);
    s.Host().SetMapRange(1, 0, 1024, true);
    s.Host().SetMap(1, 498, false);
    s.Host().SetMap(1, 499, false);
    s.Build(kLexmark);
    // Replacements 499 and 498, which the job leaves out: every socket passes.
    ASSERT_EQ(s.PowerUp({{7, 0x5}, {8, 0x4}, {600, 0x8}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    EXPECT_EQ(s.Translate(7), (Phys{499, 7, 499, 7}));
    EXPECT_EQ(s.Translate(8), (Phys{8, 8, 498, 8}));
    // Block 499 programmed: the sockets whose replacement it is fail.
    s.Host().SetMap(1, 499, true);
    ASSERT_EQ(s.PowerUp({{7, 0x1}, {300, 0x8}}), 0);
    EXPECT_EQ(s.ChecksLog(), (std::vector<std::string>{"Found too many bad blocks: 1, on DUT4, max allowed is 20 \n",
                                                       "Found too many bad blocks: 1, on DUT1, max allowed is 20 \n"}));
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x1, 0, 1},
                                                                    {AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}}));
    EXPECT_EQ(s.Translate(7), (Phys{kUnplaced, 7, 7, kUnplaced}));
}

TEST(LexmarkScheme, AChainThatComesBackToItsStartEnds)
{
    SchemeOnHost s;
    SetLexmark(s.Host());
    s.Host().SetValue("Lex: Next Block of Reserved Area", 100);
    s.Host().SetMapRange(1, 0, 1024, false);
    s.Build(kLexmark);
    // 98 -> 99 and 99 -> 98: neither is programmed; the translation ends.
    ASSERT_EQ(s.PowerUp({{98, 0x1}, {99, 0x1}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    EXPECT_EQ(s.Translate(98), (Phys{98, 98, 98, 98}));
    EXPECT_EQ(s.Translate(99), (Phys{99, 99, 99, 99}));
}

TEST(LexmarkScheme, AReserveThatWouldReachBelowBlock0FailsTheSocket)
{
    SchemeOnHost s;
    SetLexmark(s.Host());
    s.Host().SetValue("Lex: Next Block of Reserved Area", 1);
    s.Host().SetMapRange(1, 0, 1024, false);
    s.Build(kLexmark);
    ASSERT_EQ(s.PowerUp({{5, 0x2}, {6, 0x2}}), 0);
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
}

TEST(LexmarkScheme, TheReserveIsLeftOutOfMap1AndTheDestructorGivesBackEveryBuffer)
{
    SchemeOnHost s;
    SetLexmark(s.Host(), 30);
    s.Host().SetMapRange(1, 0, 1024, true);
    s.Build(kLexmark);
    for (std::uint32_t b = 0; b < 1024; ++b) EXPECT_EQ(s.Host().MapSelected(1, b), b < 994) << b;
    ASSERT_EQ(s.PowerUp({{5, 0x1}}), 0);
    s.MakeImage(0, 1);
    s.PageData(0, 0);
    const std::string text = s.Destroy();
    EXPECT_NE(text.find("BBMgrLexmarkRBA: dtor\n"), std::string::npos);
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

}  // namespace
