// The two "Voicemate2" schemes at scheme level, on devices large enough for
// their layout (small pages keep the host image and the work space short):
// the management pages, the runs and table groups per socket, the table
// words patched in each socket's copies with their codes, the blocks a
// region cannot hold, and what Initialize refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "scheme_on_host.h"
#include "voicemate_reference.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;
using voicematetest::AddressCode;
using voicematetest::Put32BE;

constexpr std::uint32_t kVoicemate2 = 51;
constexpr std::uint32_t kVoicemate2_1 = 65;
constexpr std::uint32_t kUnplaced = 0xFFFFFFFF;
// 512 + 16-byte pages, 4 pages a block: a block is 2112 bytes, A(b) = 2048 b.
constexpr std::uint32_t kPageBytes = 528;
constexpr std::uint32_t kBlockBytes = 4 * kPageBytes;

std::uint32_t A(std::uint32_t b) { return b * 2048; }
Phys All(std::uint32_t b) { return Phys{b, b, b, b}; }

// A device of `blocks` blocks with an image of as many; the host image holds
// the blocks up to `image_end`, erased but for the words planted in them.
class VoicemateBench {
public:
    VoicemateBench(std::uint32_t blocks, std::uint32_t image_end, std::uint32_t slots) : s(blocks)
    {
        s.params.dev_blocks = blocks;
        s.params.page_size = 512;
        s.params.spare_size = 16;
        s.params.pages_per_blk = 4;
        image.assign(static_cast<std::size_t>(image_end) * kBlockBytes, 0xFF);
        s.Host().SetWorkSpaceSize(slots * kBlockBytes);
    }
    // A big-endian word at byte `at` of image block `block`.
    void Plant(std::uint32_t block, std::uint32_t at, std::uint32_t word)
    {
        Put32BE(image.data() + static_cast<std::size_t>(block) * kBlockBytes + at, word);
    }
    void Fill(std::uint32_t block, std::uint8_t value)
    {
        std::memset(image.data() + static_cast<std::size_t>(block) * kBlockBytes, value, kBlockBytes);
    }
    BadBlockMgr& Build(std::uint32_t id)
    {
        s.Host().SetImage(image);
        return s.Build(id);
    }
    // The block a socket's page hands out for (block, page), as bytes.
    Bytes Block(std::uint32_t block, int dut)
    {
        Bytes out;
        for (std::uint32_t p = 0; p < 4; ++p) {
            auto page = s.PageData(block, p);
            EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
            out.insert(out.end(), page.data[dut], page.data[dut] + kPageBytes);
        }
        return out;
    }
    Bytes ImageBlock(std::uint32_t block) const
    {
        auto first = image.begin() + static_cast<std::ptrdiff_t>(block) * kBlockBytes;
        return Bytes(first, first + kBlockBytes);
    }

    SchemeOnHost s;
    Bytes image;
};

// A management page from its region addresses (index -> block) and the
// socket's bad blocks, built here from the layout.
Bytes ManagementPage(const std::map<std::uint32_t, std::uint32_t>& regions, const std::vector<std::uint32_t>& bad)
{
    Bytes page(kPageBytes, 0xFF);
    std::memcpy(page.data(), "Voicemate2", 10);
    for (const auto& r : regions) {
        const std::uint32_t at = r.first < 100 ? 10 + 4 * r.first : 128 + 4 * (r.first - 100);
        Put32BE(page.data() + at, A(r.second));
    }
    Put32BE(page.data() + 124, voicematetest::ToolsEccByBits(page.data(), 128));
    Put32BE(page.data() + 252, voicematetest::ToolsEccByBits(page.data() + 128, 128));
    for (std::size_t k = 0; k < bad.size(); ++k) Put32BE(page.data() + 256 + 4 * k, A(bad[k]));
    return page;
}

// ---------------------------------------------------------------- ID 51

// D = 2048: groups at 524, 922, 1320, the tail from 1718.
constexpr std::uint32_t kD = 2048;
constexpr std::uint32_t kG0 = 524;

// DUT 0 no bad block; DUT 1 66 (the pairs move); DUT 2 525 and 529 (the
// group's table pairs move, its 64-block area overflows); DUT 3 10 (the
// first skip region overflows) and 624 (in the group's 330-block area).
const scheme_test::BadBlocks kBad51 = {{10, 0x8}, {66, 0x2}, {525, 0x4}, {529, 0x4}, {624, 0x8}};

class Voicemate2Scheme : public ::testing::Test {
protected:
    Voicemate2Scheme() : bench(kD, kG0 + 3 * 398 - 330 + 70, 100)
    {
        bench.Plant(kG0, 0, A(534));           // 64-block area
        bench.Plant(kG0, 8, A(700) + 0x123);   // 330-block area, inside the block
        bench.Plant(kG0, 16, A(30));           // first skip region
        bench.Plant(kG0, 24, A(2100));         // past the device
        bench.Plant(kG0, 32, A(590));          // a block DUT 2 cannot place
        bench.Plant(kG0, kBlockBytes - 4, A(540));  // the last word of the block (a spare byte)
        bench.Fill(kG0 + 2, 0xAA);             // the image's codes
        bench.Plant(79, 0, A(81) + 0x40);      // points into logical 81
        bench.Fill(80, 0xAA);
    }
    VoicemateBench bench;
};

TEST_F(Voicemate2Scheme, RunsGroupsAndRegionsFollowEachSocketsBadBlocks)
{
    BadBlockMgr& bbm = bench.Build(kVoicemate2);
    EXPECT_EQ(bbm.NumBlocksProgGet(), kD);
    EXPECT_TRUE(bench.s.Host().MapSelected(1, 65));
    ASSERT_EQ(bench.s.PowerUp(kBad51), 0);
    EXPECT_TRUE(bench.s.Host().FailReports().empty());
    auto& s = bench.s;
    EXPECT_EQ(s.Translate(0), All(0));
    EXPECT_EQ(s.Translate(9), All(9));
    EXPECT_EQ(s.Translate(10), (Phys{10, 10, 10, 11}));
    EXPECT_EQ(s.Translate(64), (Phys{64, 64, 64, kUnplaced})) << "the region ends at 64";
    EXPECT_EQ(s.Translate(65), (Phys{65, 67, 65, 65}));
    EXPECT_EQ(s.Translate(78), (Phys{78, 80, 78, 78}));
    EXPECT_EQ(s.Translate(79), (Phys{79, 81, 79, 79}));
    EXPECT_EQ(s.Translate(81), (Phys{81, 83, 81, 81}));
    for (std::uint32_t l : {82u, 150u, 192u}) EXPECT_EQ(s.Translate(l), All(192)) << l;
    EXPECT_EQ(s.Translate(193), All(193));
    EXPECT_EQ(s.Translate(523), All(523));
    // Group 0 on DUT 2: pairs at 526 and 530, the 64-block area from 532.
    EXPECT_EQ(s.Translate(kG0), (Phys{524, 524, 526, 524}));
    EXPECT_EQ(s.Translate(kG0 + 3), (Phys{527, 527, 531, 527}));
    EXPECT_EQ(s.Translate(kG0 + 4), (Phys{528, 528, 532, 528}));
    EXPECT_EQ(s.Translate(kG0 + 63), (Phys{587, 587, 591, 587}));
    EXPECT_EQ(s.Translate(kG0 + 64), (Phys{588, 588, kUnplaced, 588}));
    EXPECT_EQ(s.Translate(kG0 + 67), (Phys{591, 591, kUnplaced, 591}));
    EXPECT_EQ(s.Translate(kG0 + 68), All(592));
    EXPECT_EQ(s.Translate(700), (Phys{700, 700, 700, 701}));
    EXPECT_EQ(s.Translate(kG0 + 397), (Phys{921, 921, 921, kUnplaced}));
    EXPECT_EQ(s.Translate(kG0 + 398), All(922));
    EXPECT_EQ(s.Translate(kD - 330), All(kD - 330));
    EXPECT_EQ(s.Translate(kD - 1), All(kD - 1));
}

TEST_F(Voicemate2Scheme, ManagementPagesNameEachSocketsRegions)
{
    bench.Build(kVoicemate2);
    ASSERT_EQ(bench.s.PowerUp(kBad51), 0);
    bench.s.MakeImage(0, 1);
    std::map<std::uint32_t, std::uint32_t> common = {{0, 1},    {1, 65},   {19, 193},     {20, 193},    {21, 449},
                                                     {22, 449}, {23, 513}, {24, kD - 330}, {25, kD}};
    for (std::uint32_t g = 0; g < 3; ++g) {
        const std::uint32_t G = kG0 + 398 * g;
        const std::uint32_t values[6] = {G, G + 2, G + 68, G + 68, G + 69, G + 398};
        for (std::uint32_t k = 0; k < 6; ++k) common[100 + 6 * g + k] = values[k];
    }
    auto runs = [](std::map<std::uint32_t, std::uint32_t> r, std::uint32_t p1) {
        for (std::uint32_t j = 0; j < 7; ++j) {
            r[2 + 2 * j] = p1 + 2 * j;
            r[3 + 2 * j] = p1 + 2 * j + 2;
        }
        r[16] = p1 + 14;
        r[17] = r[18] = p1 + 17;
        return r;
    };
    std::map<std::uint32_t, std::uint32_t> dut2 = runs(common, 65);
    dut2[100] = 526;
    dut2[101] = 530;
    std::map<std::uint32_t, std::uint32_t> dut3 = runs(common, 65);
    dut3[0] = 1;
    const Bytes expected[4] = {ManagementPage(runs(common, 65), {}), ManagementPage(runs(common, 67), {66}),
                               ManagementPage(dut2, {525, 529}), ManagementPage(dut3, {10, 624})};
    for (std::uint32_t block : {0u, 65u}) {
        auto page = bench.s.PageData(block, 0);
        ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Bytes(page.data[i], page.data[i] + kPageBytes), expected[i]) << "block " << block << " DUT " << i;
    }
    // A code recomputed from a finished page takes its own four bytes as 0xFF.
    Bytes half(expected[1].begin(), expected[1].begin() + 128);
    std::memset(half.data() + 124, 0xFF, 4);
    EXPECT_EQ(voicematetest::ToolsEccByBits(half.data(), 128) & 0xFFFFFF,
              static_cast<std::uint32_t>(expected[1][125] << 16 | expected[1][126] << 8 | expected[1][127]));
    // The other pages of block 0 are the image's.
    EXPECT_EQ(bench.s.PageData(0, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Voicemate2Scheme, TableWordsFollowTheirBlocksOnEachSocketWithTheirCodes)
{
    bench.Build(kVoicemate2);
    ASSERT_EQ(bench.s.PowerUp(kBad51), 0);
    bench.s.MakeImage(0, 100);
    const Bytes table = bench.ImageBlock(kG0), codes = bench.ImageBlock(kG0 + 2);
    // (socket, byte, new block): the words whose block the socket holds elsewhere.
    struct Moved {
        int dut;
        std::uint32_t at, address;
    };
    const Moved moved[] = {{2, 0, A(538)}, {3, 8, A(701) + 0x123}, {3, 16, A(31)}, {2, kBlockBytes - 4, A(544)}};
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        Bytes want_table = table, want_codes = codes;
        for (const Moved& m : moved)
            if (m.dut == dut) {
                Put32BE(want_table.data() + m.at, m.address);
                Put32BE(want_codes.data() + m.at, AddressCode(m.address));
            }
        EXPECT_EQ(bench.Block(kG0, dut), want_table);
        EXPECT_EQ(bench.Block(kG0 + 2, dut), want_codes);
        // Tables without words, and the other templates, as the image has them.
        EXPECT_EQ(bench.Block(kG0 + 1, dut), bench.ImageBlock(kG0 + 1));
        EXPECT_EQ(bench.Block(kG0 + 69, dut), bench.ImageBlock(kG0 + 69));
        EXPECT_EQ(bench.Block(kG0 + 398, dut), bench.ImageBlock(kG0 + 398));
        // Block 79's word follows logical 81, the run of three's third block.
        Bytes want79 = bench.ImageBlock(79), want80 = bench.ImageBlock(80);
        if (dut == 1) {
            Put32BE(want79.data(), A(83) + 0x40);
            Put32BE(want80.data(), AddressCode(A(83) + 0x40));
        }
        EXPECT_EQ(bench.Block(79, dut), want79);
        EXPECT_EQ(bench.Block(80, dut), want80);
    }
    EXPECT_EQ(bench.s.PageData(81, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Voicemate2Scheme, RunsThatReachTheFixedBlockFailTheSocket)
{
    bench.s.params.blk_bad_max = 60;
    bench.Build(kVoicemate2);
    // Every other block from 66 to 176: the pairs start at 177, the run of
    // three at 191 reaches 193.
    scheme_test::BadBlocks bad;
    for (std::uint32_t b = 66; b <= 176; b += 2) bad[b] = 0x2;
    ASSERT_LE(bad.size(), 60u);
    ASSERT_EQ(bench.s.PowerUp(bad), 0);
    EXPECT_EQ(bench.s.ChecksLog(), (std::vector<std::string>{"Not enough blocks for the runs on DUT3 \n"}));
    EXPECT_EQ(bench.s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
    EXPECT_EQ(bench.s.Translate(65), (Phys{65, kUnplaced, 65, 65}));
    EXPECT_EQ(bench.s.Translate(kG0), (Phys{kG0, kUnplaced, kG0, kG0}));
}

// ---------------------------------------------------------------- ID 65

class Voicemate2_1Scheme : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(Voicemate2_1Scheme, LanguageGroupsEndAtTheDeviceEndAndTheRunsFollowBadBlocks)
{
    const std::uint32_t n = GetParam();
    const std::uint32_t d = n == 4 ? 2048 : 2560;
    const std::uint32_t g0 = d - 398 * n;
    VoicemateBench bench(d, d - 398 + 70, 20 + 30 * n);
    const std::uint32_t last = d - 398;
    bench.Plant(last, 0, A(last + 200));   // the last group's 330-block area
    bench.Plant(80, 4, A(82) + 0x10);      // into logical 82, q1 + 2
    bench.Plant(84, 0, A(86));             // into logical 86, q2 + 2
    bench.s.Host().SetValue("Voicemate2 - language cnt", n);
    BadBlockMgr& bbm = bench.Build(kVoicemate2_1);
    EXPECT_EQ(bbm.NumBlocksProgGet(), d);
    // DUT 1: 65 bad (u moves to 66, the pairs after it); DUT 2: 82 (q1 moves
    // to 83, q2 to 87); DUT 3: one in the last group's 330-block area.
    ASSERT_EQ(bench.s.PowerUp({{65, 0x2}, {82, 0x4}, {last + 100, 0x8}}), 0);
    auto& s = bench.s;
    EXPECT_EQ(s.Translate(65), (Phys{65, 66, 65, 65}));
    EXPECT_EQ(s.Translate(66), (Phys{66, 67, 66, 66}));
    EXPECT_EQ(s.Translate(79), (Phys{79, 80, 79, 79}));
    EXPECT_EQ(s.Translate(80), (Phys{80, 81, 83, 80}));
    EXPECT_EQ(s.Translate(84), (Phys{84, 85, 87, 84}));
    EXPECT_EQ(s.Translate(87), (Phys{87, 88, 90, 87}));
    for (std::uint32_t l : {88u, 128u}) EXPECT_EQ(s.Translate(l), All(128)) << l;
    EXPECT_EQ(s.Translate(449), All(449));
    EXPECT_EQ(s.Translate(g0 - 1), All(g0 - 1));
    EXPECT_EQ(s.Translate(g0), All(g0));
    EXPECT_EQ(s.Translate(last + 200), (Phys{last + 200, last + 200, last + 200, last + 201}));
    EXPECT_EQ(s.Translate(d - 1), (Phys{d - 1, d - 1, d - 1, kUnplaced}));

    s.MakeImage(0, 1);
    std::map<std::uint32_t, std::uint32_t> regions = {{0, 1},    {1, 65},   {22, 129}, {23, 129},
                                                      {24, 385}, {25, 385}, {26, 449}};
    const std::uint32_t u = 65;
    regions[2] = u;
    for (std::uint32_t j = 0; j < 7; ++j) {
        regions[3 + 2 * j] = u + 1 + 2 * j;
        regions[4 + 2 * j] = u + 3 + 2 * j;
    }
    regions[17] = 80;
    regions[18] = regions[19] = 84;
    regions[20] = regions[21] = 88;
    for (std::uint32_t g = 0; g < n; ++g) {
        const std::uint32_t G = g0 + 398 * g;
        const std::uint32_t values[6] = {G, G + 2, G + 68, G + 68, G + 69, G + 398};
        for (std::uint32_t k = 0; k < 6; ++k) regions[100 + 6 * g + k] = values[k];
    }
    auto page = s.PageData(65, 0);
    EXPECT_EQ(Bytes(page.data[0], page.data[0] + kPageBytes), ManagementPage(regions, {}));

    // DUT 2's redirected tables: block 80's word to q1 + 2 = 85, block 84's to q2 + 2 = 89.
    Bytes want80 = bench.ImageBlock(80), want81 = bench.ImageBlock(81);
    Put32BE(want80.data() + 4, A(85) + 0x10);
    Put32BE(want81.data() + 4, AddressCode(A(85) + 0x10));
    EXPECT_EQ(bench.Block(80, 2), want80);
    EXPECT_EQ(bench.Block(81, 2), want81);
    Bytes want84 = bench.ImageBlock(84), want85 = bench.ImageBlock(85);
    Put32BE(want84.data(), A(89));
    Put32BE(want85.data(), AddressCode(A(89)));
    EXPECT_EQ(bench.Block(84, 2), want84);
    EXPECT_EQ(bench.Block(85, 2), want85);
    EXPECT_EQ(bench.Block(84, 0), bench.ImageBlock(84));
    // DUT 3's last group table follows the block past its bad one.
    Bytes want_last = bench.ImageBlock(last);
    Put32BE(want_last.data(), A(last + 201));
    EXPECT_EQ(bench.Block(last, 3), want_last);
    EXPECT_EQ(bench.Block(last, 0), bench.ImageBlock(last));
}

INSTANTIATE_TEST_SUITE_P(Languages, Voicemate2_1Scheme, ::testing::Values(4u, 5u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Groups" + std::to_string(info.param);
                         });

// ---------------------------------------------------------------- refusals

struct RefusedCase {
    const char* name;
    std::uint32_t id, blocks, image_end, slots, bad_max;
    std::uint32_t language;  // 0: not set
    std::uint32_t code;
    const char* message;
};

class VoicemateRefused : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(VoicemateRefused, InitializeRaises)
{
    const RefusedCase& c = GetParam();
    VoicemateBench bench(c.blocks, c.image_end, c.slots);
    bench.s.params.blk_bad_max = c.bad_max;
    if (c.language) bench.s.Host().SetValue("Voicemate2 - language cnt", c.language);
    ExpectRaise([&] { bench.Build(c.id); }, c.code, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Initialize, VoicemateRefused,
    ::testing::Values(
        RefusedCase{"ThisDevice51", 51, 1024, 1024, 100, 20, 0, 553, "Device not large enough, need:2037 blocks"},
        RefusedCase{"TooSmall51", 51, 2036, 2036, 100, 20, 0, 553, "Device not large enough, need:2037 blocks"},
        RefusedCase{"TooSmall65", 65, 2048, 2048, 170, 20, 5, 553, "Device not large enough, need:2439 blocks"},
        RefusedCase{"NoLanguages", 65, 2048, 2048, 140, 20, 0, 553, "Missing parameter: Voicemate2 - language cnt"},
        RefusedCase{"ThreeLanguages", 65, 2048, 2048, 140, 20, 3, 553,
                    "Parameter out of range: Voicemate2 - language cnt "},
        RefusedCase{"ShortWorkSpace51", 51, 2048, 1400, 99, 20, 0, 545,
                    "Work Space not large enough, check Database !!!"},
        RefusedCase{"ShortWorkSpace65", 65, 2048, 1730, 139, 20, 4, 545,
                    "Work Space not large enough, check Database !!!"},
        RefusedCase{"ShortImage", 51, 2048, 1389, 100, 20, 0, 552, "ImageBufGet Failed"},
        // A 528-byte page holds 68 addresses from byte 256.
        RefusedCase{"ListPastThePage", 51, 2048, 1400, 100, 69, 0, 553, "Invalid setting for \"BB: max allowed\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

TEST(VoicemateRefusedOnLargePages, TheListHoldsAtMost200Addresses)
{
    SchemeOnHost s(2048);
    s.params.dev_blocks = 2048;
    s.params.blk_bad_max = 201;
    s.params.pages_per_blk = 1;
    s.Host().SetWorkSpaceSize(100 * 2112);
    s.Host().SetImage(Bytes(1400 * 2112, 0xFF));
    ExpectRaise([&] { s.Build(kVoicemate2); }, 553, "Invalid setting for \"BB: max allowed\"");
}

}  // namespace
