// "Pantech Bad Block Management": the three areas each skipping their own
// bad blocks, the system block pages with their lists and codes byte for
// byte, the settings and geometries refused, a walk that leaves its area,
// and a read job over blocks without a place; at scheme level (also Data 2
// on a larger device) and as the host drives a job.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "image_blocks_e2e.h"
#include "pantech_pages.h"
#include "scheme_on_host.h"

using namespace e2;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Blocks = std::vector<std::uint32_t>;
using pantechtest::kPantechId;
using pantechtest::SystemData;
using pantechtest::SystemPage;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// Translate's result for a logical block without a place on a socket. It can't collide with a real
// block number, as the largest device in these tests has 4096 blocks.
constexpr std::uint32_t kUnplaced = 0xFFFFFFFF;

// Call this before the scheme is built, because Initialize reads the settings and raises when the
// Boot or Data 2 size is missing; an unused Data 2 area therefore still needs an explicit 0. The
// values are lengths only: the areas start at blocks 0, 384 and 1024 whatever sizes are given.
void SetSizes(sim::SimHost& host, std::uint32_t boot, std::uint32_t data1, std::uint32_t data2)
{
    host.SetValue("Pantech_Skip: Boot and DMSS Size (in blocks)", boot);
    host.SetValue("Pantech_Skip: Data 1 Size (in blocks)", data1);
    host.SetValue("Pantech_Skip: Data 2 Size (in blocks)", data2);
}

Phys All(std::uint32_t b) { return Phys{b, b, b, b}; }

TEST(PantechScheme, ThreeAreasMapOnTheirOwnGoodBlocksOnALargerDevice)
{
    SchemeOnHost s(2048);
    s.params.dev_blocks = 2048;
    // Map 1 starts with the whole device selected, so a bit found clear further down was cleared
    // while the scheme was built.
    s.Host().SetMapRange(1, 0, 2048, true);
    SetSizes(s.Host(), 100, 200, 300);
    BadBlockMgr& bbm = s.Build(kPantechId);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 2028u);
    for (std::uint32_t b = 0; b < 2048; ++b) {
        // With sizes 100, 200 and 300 the areas are 0..99, 384..583 and 1024..1323. Their unused
        // tails lose their selection, and block 2047 is expected to keep its own although it lies
        // outside the three areas.
        const bool used = b < 100 || (b >= 384 && b < 584) || (b >= 1024 && b < 1324) || b == 2047;
        EXPECT_EQ(s.Host().MapSelected(1, b), used) << b;
    }
    ASSERT_EQ(s.PowerUp({}), 0);
    // 1500 and 2027 lie behind Data 2's 300 blocks and still map to themselves; 2027 is the last
    // of the 2028 blocks counted above. Only the tails of the first two areas, checked next, have
    // no place.
    for (std::uint32_t l : {0u, 99u, 384u, 583u, 1024u, 1323u, 1500u, 2027u}) EXPECT_EQ(s.Translate(l), All(l)) << l;
    for (std::uint32_t l : {100u, 383u, 584u, 1023u}) EXPECT_EQ(s.Translate(l), All(kUnplaced)) << l;
}

TEST(PantechScheme, Data2SkipsItsOwnBadBlocksAndListsThemInPartition2)
{
    SchemeOnHost s(2048);
    s.params.dev_blocks = 2048;
    SetSizes(s.Host(), 100, 200, 300);
    s.Build(kPantechId);
    // The second value is a mask of sockets, bit 0 for DUT 0, so 0x2 marks a block bad on DUT 1
    // alone. DUT 0's bad block 5 must not show up in DUT 1's lists.
    ASSERT_EQ(s.PowerUp({{1024, 0x2}, {1100, 0x2}, {5, 0x1}}), 0);
    EXPECT_EQ(s.Translate(1024), (Phys{1024, 1025, 1024, 1024}));
    // 1099 is the 76th block of Data 2. On DUT 1 the bad 1024 moves it to 1100, which is bad as
    // well, so it ends on 1101.
    EXPECT_EQ(s.Translate(1099), (Phys{1099, 1101, 1099, 1099}));
    s.MakeImage(0, 1);
    // The lists are indexed by area: boot, Data 1, Data 2.
    const Blocks lists[3] = {{}, {}, {1024, 1100}};
    const Bytes data = SystemData(lists);
    for (std::uint32_t g = 0; g < 8; ++g) {
        auto page = s.PageData(0, g);
        EXPECT_EQ(Bytes(page.data[1], page.data[1] + 2112), SystemPage(data, g)) << "page " << g;
    }
}

TEST(PantechScheme, BadBlocksMoveTheirAreaUpAndFillTheListsOfTheSystemBlock)
{
    SchemeOnHost s;
    SetSizes(s.Host(), 100, 200, 0);
    s.Build(kPantechId);
    // DUT 0: 5 and 390; DUT 1: 200 (in the unused tail) and 384; DUT 3: 99.
    ASSERT_EQ(s.PowerUp({{5, 0x1}, {390, 0x1}, {200, 0x2}, {384, 0x2}, {99, 0x8}}), 0);
    EXPECT_EQ(s.Translate(4), All(4));
    EXPECT_EQ(s.Translate(5), (Phys{6, 5, 5, 5}));
    // The skip may run past the configured size: with 100 boot blocks, logical 99 lands on 100, in
    // the unused tail. DUT 0 gets there through bad block 5, DUT 3 because 99 itself is bad.
    EXPECT_EQ(s.Translate(99), (Phys{100, 99, 99, 100}));
    EXPECT_EQ(s.Translate(384), (Phys{384, 385, 384, 384}));
    // Two different causes give 391: on DUT 0 block 390 is bad, on DUT 1 the bad 384 has already
    // moved the whole area up by one.
    EXPECT_EQ(s.Translate(390), (Phys{391, 391, 390, 390}));
    EXPECT_EQ(s.Translate(200), All(kUnplaced));

    s.MakeImage(0, 1);
    // DUT 1's bad block 200 is in none of its lists, because it lies in the unused tail and the
    // boot area never had to step over it.
    const Blocks lists[4][3] = {{{5}, {390}, {}}, {{}, {384}, {}}, {{}, {}, {}}, {{99}, {}, {}}};
    for (int i = 0; i < 4; ++i) {
        const Bytes data = SystemData(lists[i]);
        for (std::uint32_t g = 0; g < 8; ++g) {
            auto page = s.PageData(0, g);
            ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
            EXPECT_EQ(Bytes(page.data[i], page.data[i] + 2112), SystemPage(data, g)) << "DUT " << i << " page " << g;
        }
    }
    // Page 8 is the first one behind the system pages, and from there on the sockets share the
    // same data again.
    auto page8 = s.PageData(0, 8);
    EXPECT_EQ(page8.mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST(PantechScheme, AWalkThatLeavesItsAreaFailsThatSocketAlone)
{
    SchemeOnHost s;
    // A boot area of 384 blocks has no tail to grow into, so one bad block pushes its last block
    // onto 384, where Data 1 starts.
    SetSizes(s.Host(), 384, 10, 0);
    s.Build(kPantechId);
    // 0x4 is DUT 2, which has the bad boot block. DUT 0's bad 500 lies behind Data 1's ten blocks,
    // 384..393, and does no harm. The result stays 0 because three sockets are still in the job.
    EXPECT_EQ(s.PowerUp({{7, 0x4}, {500, 0x1}}), 0);
    EXPECT_EQ(s.ChecksLog(), (std::vector<std::string>{"Device Block in block map exceeds device FS start."}));
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1}}));
    // The failed socket loses its whole mapping, even block 6, which lies below its bad block 7.
    EXPECT_EQ(s.Translate(6), (Phys{6, 6, kUnplaced, 6}));
    EXPECT_EQ(s.Translate(383), (Phys{383, 383, kUnplaced, 383}));
}

struct RefusedCase {
    const char* name;
    std::uint32_t dev_blocks, page_size, spare_size;
    // Settings to store before the build; a setting left out of this list is how a case tests a
    // missing parameter.
    std::vector<std::pair<std::string, std::uint32_t>> sizes;
    const char* message;
};

class PantechRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PantechRefused, InitializeRaises553)
{
    const RefusedCase& c = GetParam();
    SchemeOnHost s(c.dev_blocks);
    s.params.dev_blocks = c.dev_blocks;
    s.params.page_size = c.page_size;
    s.params.spare_size = c.spare_size;
    // The settings have to be in the host before Build, which runs the Initialize that raises.
    for (const auto& kv : c.sizes) s.Host().SetValue(kv.first, kv.second);
    ExpectRaise([&] { s.Build(kPantechId); }, 553, c.message);
}

// The settings that pass together on a 1024-block device. A case that needs another value reuses
// the name through `.first` and supplies its own number.
const std::pair<std::string, std::uint32_t> kBoot{"Pantech_Skip: Boot and DMSS Size (in blocks)", 100};
const std::pair<std::string, std::uint32_t> kData1{"Pantech_Skip: Data 1 Size (in blocks)", 200};
const std::pair<std::string, std::uint32_t> kData2{"Pantech_Skip: Data 2 Size (in blocks)", 0};

// The numbers sit just past a limit where one is known: boot 385 against 384, and Data 1 621, as
// 384 + 621 = 1005 exceeds 1004. Data 2 starts at 1024, so a 1024-block device refuses even one
// block. On 4096 blocks, 1024 + 1024 = 2048 would still fit the device, so that refusal comes from
// a limit on the area's own size.
INSTANTIATE_TEST_SUITE_P(
    Settings, PantechRefused,
    ::testing::Values(
        RefusedCase{"NoBootSize",
                    1024,
                    2048,
                    64,
                    {kData1, kData2},
                    "Missing parameter: Pantech_Skip: Boot and DMSS Size (in blocks)"},
        RefusedCase{
            "NoData2Size", 1024, 2048, 64, {kBoot, kData1}, "Missing parameter: Pantech_Skip: Data 2 Size (in blocks)"},
        RefusedCase{"BootTooLarge",
                    1024,
                    2048,
                    64,
                    {{kBoot.first, 385}, kData1, kData2},
                    "Too many bytes in Boot and DMSS Code"},
        // Blocks 1004 and up are never programmed on this device.
        RefusedCase{
            "Data1PastTheBlockCount", 1024, 2048, 64, {kBoot, {kData1.first, 621}, kData2}, "Data 1 Size too large"},
        RefusedCase{"Data2OnThisDevice", 1024, 2048, 64, {kBoot, kData1, {kData2.first, 1}}, "Data 2 Size too large"},
        RefusedCase{"Data2TooLarge", 4096, 2048, 64, {kBoot, kData1, {kData2.first, 1024}}, "Data 2 Size too large"},
        RefusedCase{
            "SmallDevice", 1000, 2048, 64, {kBoot, kData1, kData2}, "Device not large enough, need:1024 blocks"},
        RefusedCase{"SmallPages", 1024, 512, 16, {kBoot, kData1, kData2}, "Page size not supported by this BBM"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

// The accepted side of two limits at once: the boot area at its maximum of 384, and Data 1 ending
// at 384 + 620 = 1004, exactly the programmable count.
TEST(PantechScheme, Data1UpTo620BlocksFitsThisDevice)
{
    SchemeOnHost s;
    SetSizes(s.Host(), 384, 620, 0);
    BadBlockMgr& bbm = s.Build(kPantechId);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1004u);
}

// ---------------------------------------------------------------- the job

const std::array<Blocks, 4> kBad = {{{5, 390}, {}, {200, 384}, {99}}};

TEST(PantechJob, SystemBlockPagesListsAndAreasLandPerSocketAndReadBack)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Blocks selected;
    for (std::uint32_t b = 0; b < 8; ++b) selected.push_back(b);
    for (std::uint32_t b = 384; b < 392; ++b) selected.push_back(b);
    // Selected on purpose although they lie outside the areas: Initialize has to drop them again,
    // and nothing may be programmed there.
    for (std::uint32_t b : {100u, 101u, 700u}) selected.push_back(b);
    skip2e2e::SelectOnly(bench, kPantechId, selected);
    SetSizes(host, 100, 200, 0);
    bench.PlantBadBlocks(kBad);
    skip2e2e::ImagePart boot(0, 8), data1(384, 8);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    for (std::uint32_t b : {100u, 101u, 383u, 584u, 700u, 1023u}) EXPECT_FALSE(host.MapSelected(1, b)) << b;
    for (std::uint32_t b : {0u, 7u, 384u, 391u}) EXPECT_TRUE(host.MapSelected(1, b)) << b;
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    ASSERT_EQ(nand->Erase(), 0);
    skip2e2e::ProgramAndVerify(nand, {&boot, &data1});
    EXPECT_TRUE(host.FailReports().empty());

    const Blocks lists[4][3] = {{{5}, {390}, {}}, {{}, {}, {}}, {{}, {384}, {}}, {{99}, {}, {}}};
    // The compare buffers take eight blocks in one run from the first page, so they rely on the
    // image part keeping its pages contiguous.
    Bytes low(boot.PageAt(0, 0), boot.PageAt(0, 0) + 8 * static_cast<std::size_t>(kBlockBytes));
    Bytes high(data1.PageAt(384, 0), data1.PageAt(384, 0) + 8 * static_cast<std::size_t>(kBlockBytes));
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Bytes data = SystemData(lists[dut]);
        for (std::uint32_t g = 0; g < 8; ++g) EXPECT_EQ(bench.Page(dut, 0, g), SystemPage(data, g)) << "page " << g;
        for (std::uint32_t p = 8; p < kPages; ++p) ASSERT_EQ(bench.Page(dut, 0, p), boot.Page(0, p)) << "page " << p;
        // Block 0 is left out because its first pages differ from the image; it was compared page
        // by page above. DUT 0's bad block 5 moves logical 5, 6 and 7 to 6, 7 and 8.
        for (std::uint32_t l = 1; l < 8; ++l)
            EXPECT_TRUE(BlockHolds(bench, dut, dut == 0 && l >= 5 ? l + 1 : l, low, l));
        // DUT 2 has 384 bad, so its whole area sits one block higher; DUT 0 has 390 bad, so only
        // logical 390 and 391 move, to 391 and 392.
        for (std::uint32_t l = 384; l < 392; ++l) {
            std::uint32_t phys = l;
            if (dut == 2) phys = l + 1;
            if (dut == 0 && l >= 390) phys = l + 1;
            EXPECT_TRUE(BlockHolds(bench, dut, phys, high, l - 384));
        }
        EXPECT_TRUE(ProgrammedPages(bench, dut, 100).empty());
        EXPECT_TRUE(ProgrammedPages(bench, dut, 700).empty());
    }

    // A read through DUT 0 of the first blocks and of the unused tail after
    // them: the data in order, the blocks without a place erased.
    host.SetCurrentOp(0);
    SelectReadDut(bench, 0);
    Bytes back(8 * static_cast<std::size_t>(kBlockBytes), 0x00);
    ImagePageInfo w = Window(back, 0, 8);
    ASSERT_EQ(nand->Read(w), 0);
    for (std::uint32_t g = 0; g < 8; ++g)
        EXPECT_EQ(Bytes(back.begin() + g * kPageBytes, back.begin() + (g + 1) * kPageBytes),
                  SystemPage(SystemData(lists[0]), g));
    EXPECT_TRUE(std::equal(back.begin() + 8 * kPageBytes, back.end(), low.begin() + 8 * kPageBytes));
    // Clearing to 0x00 matters here: a buffer still holding 0xFF could not show that the read
    // itself filled in the unplaced blocks.
    std::fill(back.begin(), back.end(), 0x00);
    w.first_block = 96;
    w.data_offset = 96 * kBlockBytes;
    ASSERT_EQ(nand->Read(w), 0);
    // The window now covers blocks 96..103. The first four belong to the boot area; 100..103 have
    // no place and must read as erased without failing the read.
    EXPECT_TRUE(std::all_of(back.begin() + 4 * kBlockBytes, back.end(), [](std::uint8_t b) { return b == 0xFF; }));
}

}  // namespace
