// The two schemes that count one block more than "Skip Bad Blocks": the
// 6516 mark block in the device's last block, and 242's plain extra block.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "scheme_on_host.h"
#include "image_blocks_e2e.h"

namespace {

using scheme_test::BadBlocks;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kUnmapped = 0xFFFFFFFFu;
const char kMark[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

// Twenty bad blocks 10..29 on the DUTs of `mask`.
BadBlocks Twenty(std::uint8_t mask, BadBlocks more = {})
{
    for (std::uint32_t b = 10; b < 30; ++b) more[b] |= mask;
    return more;
}

TEST(Mtk6516, TheMarkBlockIsTheLastLogicalBlockOnTheDevicesLastBlock)
{
    SchemeOnHost s(100);
    s.Host().SetMap(1, 100, false);
    BadBlockMgr& bbm = s.Build(238);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 101u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 101u);
    EXPECT_EQ(bbm.NeedBBMStyleErase(), 1);
    EXPECT_TRUE(s.Host().MapSelected(1, 100));
    EXPECT_GE(s.Host().MapCommits(), 1u);
    EXPECT_NE(ose::ConsoleText().find("BBMgr_MTK6516::Initialize\n"), std::string::npos);

    ose::ConsoleClear();
    ASSERT_EQ(s.PowerUp({{5, 0x1}, {1023, 0x2}}), 0);
    EXPECT_NE(ose::ConsoleText().find(std::string("MARK = ") + kMark + "\nm_bSetBBTable = 1\n"), std::string::npos);
    EXPECT_EQ(s.Translate(100), (Phys{1023, 1023, 1023, 1023}));
    EXPECT_EQ(s.Translate(5), (Phys{6, 5, 5, 5}));
    EXPECT_EQ(s.Translate(99), (Phys{100, 99, 99, 99}));
    EXPECT_EQ(s.Destroy(), "BBMgr_MTK6516: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

class Mtk6516Pages : public ::testing::Test {
protected:
    // A full image: the mark block is logical block 1004.
    void Start(const char* position_setting_absent_or_value = nullptr, std::uint32_t position = 0)
    {
        if (position_setting_absent_or_value) s.Host().SetValue("BB: mark position", position);
        s.Build(238);
        s.MakeImage(1003, 2);
    }
    std::vector<std::uint8_t> MarkPage(std::uint32_t zero_at)
    {
        std::vector<std::uint8_t> page(2112, 0xFF);
        std::memcpy(page.data(), kMark, sizeof kMark);
        page[zero_at] = 0x00;
        return page;
    }
    bool InImage(const std::uint8_t* p) { return p >= s.image.data() && p < s.image.data() + s.image.size(); }
    SchemeOnHost s;
};

TEST_F(Mtk6516Pages, MarkAndBlankPagesComeFromTheSchemesOwnPageOnEverySocket)
{
    Start();
    ASSERT_EQ(s.PowerUp({}), 0);
    for (std::uint32_t page = 0; page < 63; ++page) {
        auto got = s.PageData(1004, page);
        SCOPED_TRACE("page " + std::to_string(page));
        ASSERT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        ASSERT_NE(got.data[0], nullptr);
        EXPECT_FALSE(InImage(got.data[0]));
        for (int i = 1; i < 4; ++i) EXPECT_EQ(got.data[i], got.data[0]);
        const bool mark = page == 0 || page == 1 || page == 60 || page == 62;
        const auto expect = mark ? MarkPage(2096) : std::vector<std::uint8_t>(2112, 0xFF);
        EXPECT_EQ(std::vector<std::uint8_t>(got.data[0], got.data[0] + 2112), expect);
    }
    // Other blocks go out of the image.
    auto plain = s.PageData(1003, 0);
    EXPECT_EQ(plain.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(plain.data[0], s.ImagePage(1003, 0));
}

TEST_F(Mtk6516Pages, TheListPageIsTheImagesUntilAPowerUpThenEachSocketsList)
{
    Start("BB: mark position", 0x0FFFFFFF);
    auto before = s.PageData(1004, 63);
    EXPECT_EQ(before.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(before.data[0], s.ImagePage(1004, 63));

    ASSERT_EQ(s.PowerUp({{7, 0x2}, {300, 0x2}, {301, 0x8}}), 0);
    auto list = s.PageData(1004, 63);
    ASSERT_EQ(list.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    std::vector<std::uint8_t> dut1(2112, 0), dut3(2112, 0), none(2112, 0);
    const std::uint8_t head1[] = {0, 0, 0, 7, 0, 0, 1, 0x2C}, head3[] = {0, 0, 1, 0x2D};
    std::memcpy(dut1.data(), head1, sizeof head1);
    std::memcpy(dut3.data(), head3, sizeof head3);
    const std::vector<std::uint8_t>* expect[4] = {&none, &dut1, &none, &dut3};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(std::vector<std::uint8_t>(list.data[i], list.data[i] + 2112), *expect[i]) << "DUT " << i;

    // The next devices have fewer bad blocks: only theirs are listed.
    ASSERT_EQ(s.PowerUp({{9, 0x2}}), 0);
    list = s.PageData(1004, 63);
    const std::uint8_t head9[] = {0, 0, 0, 9, 0, 0, 0, 0};
    EXPECT_EQ(std::vector<std::uint8_t>(list.data[1], list.data[1] + 8), std::vector<std::uint8_t>(head9, head9 + 8));
    EXPECT_EQ(std::vector<std::uint8_t>(list.data[3], list.data[3] + 2112), none);
    // 0x0FFFFFFF stands for position 24: spare byte 48.
    EXPECT_EQ(std::vector<std::uint8_t>(s.PageData(1004, 0).data[0], s.PageData(1004, 0).data[0] + 2112), MarkPage(2096));
}

TEST(Mtk6516, MarkPositionSettingMovesTheMarkByteOrIsRefusedOutsideThePage)
{
    {
        SchemeOnHost s;
        s.Host().SetValue("BB: mark position", 10);
        s.Build(238);
        s.MakeImage(1004, 1);
        ASSERT_EQ(s.PowerUp({}), 0);
        const std::uint8_t* p = s.PageData(1004, 1).data[2];
        EXPECT_EQ(p[2068], 0x00);
        EXPECT_EQ(p[2096], 0xFF);
        EXPECT_EQ(p[40], 0x00);  // the text's own end
        EXPECT_EQ(p[41], 0xFF);
    }
    for (std::uint32_t position : {32u, 0x10000000u}) {
        SchemeOnHost s;
        s.Host().SetValue("BB: mark position", position);
        s.Host().SetValue("Bad block handling type", 238);
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 553, "'BB: mark position' has bad value");
    }
}

struct OverrunCase {
    const char* name;
    std::uint32_t id;
    std::uint8_t in_job;
    BadBlocks bad;
    int answer;
    std::vector<std::string> posts;  // lines of the checks
    std::vector<sim::FailReport> reports;
    std::uint8_t unmapped;  // DUTs left without blocks
};

class OneMoreOverrun : public ::testing::TestWithParam<OverrunCase> {};

TEST_P(OneMoreOverrun, ASocketWhoseLastDataBlockRunsIntoTheReservedBlockIsFailedAndUnmapped)
{
    const OverrunCase& c = GetParam();
    SchemeOnHost s;
    s.Host().SetSocketsInJob(c.in_job);
    BadBlockMgr& bbm = s.Build(c.id);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1005u);
    EXPECT_EQ(s.PowerUp(c.bad), c.answer);
    EXPECT_EQ(s.ChecksLog(), c.posts);
    EXPECT_EQ(s.Host().FailReports(), c.reports);
    for (std::uint32_t l : {0u, 500u, 1003u, 1004u}) {
        Phys phys = s.Translate(l);
        for (int i = 0; i < 4; ++i) {
            if (c.unmapped & (1u << i))
                EXPECT_EQ(phys[i], kUnmapped) << "logical " << l << " DUT " << i;
            else
                EXPECT_LT(phys[i], 1024u) << "logical " << l << " DUT " << i;
        }
    }
}

const auto kRead = AlgorithmTypes::DEV_OP_READ;

INSTANTIATE_TEST_SUITE_P(
    Cases, OneMoreOverrun,
    ::testing::Values(
        OverrunCase{"Mtk6516TwentyBadBlocksReachTheMarkBlock", 238, 0xF, Twenty(0x4), 0,
                    {"To many bad blocks on Skt2, need:21 blocks"}, {{kRead, 0x4, 0, 1}}, 0x4},
        OverrunCase{"Mtk6516NineteenFit", 238, 0xF, Twenty(0x0, {{10, 0x1}, {11, 0x1}, {12, 0x1}, {13, 0x1}, {14, 0x1},
                    {15, 0x1}, {16, 0x1}, {17, 0x1}, {18, 0x1}, {19, 0x1}, {20, 0x1}, {21, 0x1}, {22, 0x1}, {23, 0x1},
                    {24, 0x1}, {25, 0x1}, {26, 0x1}, {27, 0x1}, {28, 0x1}}), 0, {}, {}, 0x0},
        OverrunCase{"Mtk6516TooManyIsReportedOnceAndUnmapped", 238, 0xF, Twenty(0x8, {{30, 0x8}}), 0,
                    {"To many bad blocks on Skt1, need:22 blocks"}, {{kRead, 0x8, 0, 1}}, 0x8},
        OverrunCase{"Mtk6516TheOnlySocketStops", 238, 0x1, Twenty(0x1), 1,
                    {"To many bad blocks on Skt4, need:21 blocks"}, {{kRead, 0x1, 0, 1}}, 0x1},
        OverrunCase{"ReedSolomonTwentyBadBlocksRunPastTheDevice", 242, 0xF, Twenty(0x2), 0,
                    {"To many bad blocks on Skt3, need:21 blocks"}, {{kRead, 0x2, 0, 1}}, 0x2},
        OverrunCase{"ReedSolomonBadBlocksAboveTheImageFit", 242, 0xF, {{1010, 0xF}, {1020, 0xF}}, 0, {}, {}, 0x0}),
    [](const ::testing::TestParamInfo<OverrunCase>& info) { return std::string(info.param.name); });

TEST(SkipWithReedSolomon, TheExtraBlockIsSkippedLikeAnyOtherAndComesFromTheImage)
{
    SchemeOnHost s(100);
    BadBlockMgr& bbm = s.Build(242);
    EXPECT_NE(ose::ConsoleText().find("BBMgr_Skip_With_Hamming_ECC::Initialize\n"), std::string::npos);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 101u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 101u);
    EXPECT_EQ(bbm.NeedBBMStyleErase(), 0);
    ose::ConsoleClear();
    ASSERT_EQ(s.PowerUp({{5, 0x1}, {1023, 0xF}}), 0);
    EXPECT_NE(ose::ConsoleText().find("m_bSetBBTable = 1\n"), std::string::npos);
    EXPECT_EQ(s.Translate(100), (Phys{101, 100, 100, 100}));
    s.MakeImage(98, 2);
    auto page = s.PageData(99, 63);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(page.data[0], s.ImagePage(99, 63));
    EXPECT_EQ(s.Destroy(), "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace

namespace {

// Four sockets, the last with twenty bad blocks below the mark block: it is
// failed at power-up and the other three carry the mark block in their last
// device block, which the scheme's own erase clears again.
TEST(Mtk6516Job, TheMarkBlockLandsInEachDevicesLastBlockAndIsErasedThroughTheScheme)
{
    SimBench bench;
    skip2e2e::SelectOnly(bench, 238, {1003, 1004});
    const std::vector<std::vector<std::uint32_t>> bad = {{}, {5}, {7, 300}, {}};
    bench.PlantBadBlocks(bad);
    for (std::uint32_t b = 10; b < 30; ++b) bench.PlantBadBlock(3, b);
    skip2e2e::ImagePart top(1003, 2);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    EXPECT_TRUE(bench.Host().MapSelected(1, 1004));
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "To many bad blocks on Skt1, need:21 blocks"));
    EXPECT_EQ(bench.Host().FailReports(),
              (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}}));
    skip2e2e::ProgramAndVerify(nand, {&top});
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);

    std::vector<std::uint8_t> mark(2112, 0xFF);
    std::memcpy(mark.data(), kMark, sizeof kMark);
    mark[2096] = 0x00;
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        const std::set<std::uint32_t> bad_set(bad[s].begin(), bad[s].end());
        for (std::uint32_t p = 0; p < 64; ++p)
            ASSERT_EQ(bench.Page(s, e2::SkipPlace(1003, bad_set), p), top.Page(1003, p)) << "page " << p;
        std::vector<std::uint8_t> list(2112, 0x00);
        for (std::size_t k = 0; k < bad[s].size(); ++k)
            for (int b = 0; b < 4; ++b) list[4 * k + b] = static_cast<std::uint8_t>(bad[s][k] >> (24 - 8 * b));
        for (std::uint32_t p = 0; p < 64; ++p) {
            const bool is_mark = p == 0 || p == 1 || p == 60 || p == 62;
            const std::vector<std::uint8_t> want = p == 63 ? list : is_mark ? mark : std::vector<std::uint8_t>(2112, 0xFF);
            ASSERT_EQ(bench.Page(s, 1023, p), want) << "page " << p;
        }
    }
    // The failed socket got nothing.
    for (std::uint32_t b : {1003u, 1023u}) EXPECT_TRUE(e2::BlockBlank(bench, 3, b));

    // Erase walks the scheme's blocks: the mark block goes with the image's.
    EXPECT_EQ(nand->Erase(), 0);
    for (int s = 0; s < 3; ++s) {
        const std::set<std::uint32_t> bad_set(bad[s].begin(), bad[s].end());
        EXPECT_TRUE(e2::BlockBlank(bench, s, 1023)) << "DUT " << s;
        EXPECT_TRUE(e2::BlockBlank(bench, s, e2::SkipPlace(1003, bad_set))) << "DUT " << s;
    }
    EXPECT_EQ(nand->PowerDown(), 0);
}

}  // namespace
