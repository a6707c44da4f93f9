// "Skip PalmOne": the skip rule, page 15 of logical block 0 replaced per
// socket by the socket's list page with its CRC, the early-bad-block rule,
// other geometries, and a four-socket job.
#include <gtest/gtest.h>

#include <set>

#include "image_blocks_e2e.h"
#include "reference_codes.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::RejectedForBadBlocks;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kPalmOne = 39;

// The list page of a socket with these bad blocks, from the layout: main
// bytes, then the spare with the CRC at `crc_at`.
std::vector<std::uint8_t> ExpectedListPage(const std::vector<std::uint32_t>& bad, std::size_t main = 2048,
                                           std::size_t spare = 64, std::size_t crc_at = 1)
{
    // Starting from 0xFF leaves unused main bytes, and the spare bytes outside the CRC, in the
    // erased state. The list needs 12 + 4 x count bytes, which must fit in `main`.
    std::vector<std::uint8_t> page(main + spare, 0xFF);
    const std::uint8_t head[] = {0xCE, 0xFA, 0xAD, 0xBA}, tail[] = {0xAF, 0xDE, 0xFE, 0xCA};
    std::copy(head, head + 4, page.begin());
    // Writes a 32-bit value with its lowest byte first: 700, or 0x2BC, becomes BC 02 00 00.
    auto le32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) page[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    le32(4, static_cast<std::uint32_t>(bad.size()));
    for (std::size_t i = 0; i < bad.size(); ++i) le32(8 + 4 * i, bad[i] & 0xFFFF);
    // The closing word follows the last entry directly, so its place depends on the count: byte 8
    // for no bad block, byte 16 for two.
    std::copy(tail, tail + 4, page.begin() + static_cast<std::ptrdiff_t>(8 + 4 * bad.size()));
    // This has to come last, as the CRC covers the finished main area. It doesn't cover the spare,
    // where it is stored itself; starting at spare byte 1 keeps byte 0 free for the bad block
    // mark.
    le32(main + crc_at, reference::Crc32ShiftedInByTable(page.data(), main, 0x04C11DB7));
    return page;
}

std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n) { return std::vector<std::uint8_t>(p, p + n); }

TEST(SkipPalmOne, EachSocketsListPageIsPage15OfLogicalBlockZero)
{
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(kPalmOne);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 1004u);
    EXPECT_EQ(bbm.GetBadBlockMarkOffset(), 0u);
    ASSERT_EQ(s.PowerUp({{5, 0x2}, {6, 0x8}, {700, 0x2}, {1000, 0x8}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    EXPECT_EQ(s.Translate(5), (Phys{5, 6, 5, 5}));
    // DUT 1 moves 6 to 7 because of its bad block 5, DUT 3 because 6 itself is bad.
    EXPECT_EQ(s.Translate(6), (Phys{6, 7, 6, 7}));
    s.MakeImage();

    auto page = s.PageData(0, 15);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    // The far blocks 700 and 1000 are listed too: the page records the socket's bad blocks across
    // the device, not only those an image runs into.
    const std::vector<std::vector<std::uint32_t>> bad = {{}, {5, 700}, {}, {6, 1000}};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Bytes(page.data[i], 2112), ExpectedListPage(bad[i])) << "DUT " << i;
    // No bad block: the two magic words around a zero count, the CRC at spare 1..4.
    const std::vector<std::uint8_t> head = {0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA, 0xFF};
    EXPECT_EQ(Bytes(page.data[0], head.size()), head);
    EXPECT_EQ(page.data[0][2048], 0xFF) << "the mark byte stays clean";
    EXPECT_EQ(Bytes(page.data[1] + 4, 12), (std::vector<std::uint8_t>{2, 0, 0, 0, 5, 0, 0, 0, 0xBC, 2, 0, 0}));

    // The neighbours on both sides, and page 15 of the next block, show that only this one page of
    // block 0 is replaced.
    for (auto [block, p] : {std::pair<std::uint32_t, std::uint32_t>{0, 14}, {0, 16}, {1, 15}}) {
        auto other = s.PageData(block, p);
        EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(other.data[0], s.ImagePage(block, p));
    }
    EXPECT_EQ(s.Destroy(), "BBMgr_Skip_PalmOne: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

struct EarlyCase {
    const char* name;
    std::vector<std::uint32_t> bad;  // DUT 1
    std::vector<std::string> lines;
    std::vector<sim::FailReport> reports;
};

// GoogleTest finds this by argument lookup, so it has to stay in the namespace of EarlyCase. It
// makes a failing case print its name instead of the raw bytes of the struct.
void PrintTo(const EarlyCase& c, std::ostream* os) { *os << c.name; }

class PalmOneEarlyBadBlocks : public ::testing::TestWithParam<EarlyCase> {};

// The line names the socket by its index (DUT 1 here), the base's lines by
// its number (3).
TEST_P(PalmOneEarlyBadBlocks, FailTheSocketOnceForEachBeyondTheSecond)
{
    const EarlyCase& c = GetParam();
    SchemeOnHost s;
    s.Build(kPalmOne);
    scheme_test::BadBlocks bad;
    for (std::uint32_t b : c.bad) bad[b] = 0x2;
    // Only DUT 1 can fail here, so PowerUp answers 0 for the sockets that remain.
    EXPECT_EQ(s.PowerUp(bad), 0);
    EXPECT_EQ(s.ChecksLog(), c.lines);
    EXPECT_EQ(s.Host().FailReports(), c.reports);
    // The page lists the socket's bad blocks all the same.
    s.MakeImage();
    EXPECT_EQ(Bytes(s.PageData(0, 15).data[1], 2112), ExpectedListPage(c.bad));
}

// Blocks 1 to 3 count as early and 4 no longer does, so {1, 3, 4, 9} has just two. The third early
// block brings one line and one report, the fourth another of each. In the last case the bad block
// 0 adds the base's own report, which makes three.
INSTANTIATE_TEST_SUITE_P(
    Cases, PalmOneEarlyBadBlocks,
    ::testing::Values(EarlyCase{"two_early", {1, 3, 4, 9}, {}, {}},
                      EarlyCase{"three_early",
                                {1, 2, 3},
                                {"Too many early bad blocks on Skt1"},
                                {RejectedForBadBlocks(1)}},
                      EarlyCase{"four_early_block_0_among_them",
                                {0, 1, 2, 3},
                                {"Block 0 is bad on Skt3", "Too many early bad blocks on Skt1",
                                 "Too many early bad blocks on Skt1"},
                                {RejectedForBadBlocks(1), RejectedForBadBlocks(1), RejectedForBadBlocks(1)}}),
    [](const ::testing::TestParamInfo<EarlyCase>& i) { return std::string(i.param.name); });

TEST(SkipPalmOne, APowerUpThatFailsTheLastSocketAnswersTrue)
{
    {
        // The scheme's own reports fail every socket.
        SchemeOnHost s;
        s.Build(kPalmOne);
        // With blocks 1, 2 and 3 bad on all four sockets, each goes one past the two allowed and
        // is reported once, hence four reports. No socket is left, so the result is 1.
        EXPECT_EQ(s.PowerUp({{1, 0xF}, {2, 0xF}, {3, 0xF}}), 1);
        EXPECT_EQ(s.Host().FailReports().size(), 4u);
    }
    {
        // The base fails the only socket in the job; the scheme still lists its blocks.
        SchemeOnHost s;
        s.Build(kPalmOne);
        s.Host().SetSocketsInJob(0x1);
        EXPECT_EQ(s.PowerUp({{0, 0x1}, {9, 0x1}}), 1);
        EXPECT_EQ(s.ChecksLog(), std::vector<std::string>{"Block 0 is bad on Skt4"});
        s.MakeImage();
        EXPECT_EQ(Bytes(s.PageData(0, 15).data[0], 2112), ExpectedListPage({0, 9}));
    }
}

TEST(SkipPalmOne, SmallPagesMoveTheMarkToByte5AndTheCrcToSpare0)
{
    SchemeOnHost s;
    // The parameters are assigned by position, so a change in the struct's field order would
    // silently change this geometry. They have to be set before Build.
    s.params = {4096, 4096, 32, 80, 512, 16, &s.Host(), 8, 0, 0, 0, 0, 0};
    BadBlockMgr& bbm = s.Build(kPalmOne);
    EXPECT_EQ(bbm.GetBadBlockMarkOffset(), 5u);
    ASSERT_EQ(s.PowerUp({{7, 0x1}, {3000, 0x1}}), 0);
    s.MakeImage();
    auto page = s.PageData(0, 15);
    // 512 + 16 = 528 bytes. The CRC fills spare bytes 0..3 and so stays clear of the mark at byte
    // 5.
    EXPECT_EQ(Bytes(page.data[0], 528), ExpectedListPage({7, 3000}, 512, 16, 0));
    EXPECT_EQ(Bytes(page.data[3], 528), ExpectedListPage({}, 512, 16, 0));
}

TEST(SkipPalmOne, OnA16BitBusTheWholePageIsBuilt)
{
    // 1024 words of main area: 2048 bytes, but not a 2048-word page.
    SchemeOnHost s;
    // On this bus the page and spare sizes are given in words: 1024 and 32 words make the 2048 +
    // 64 bytes compared below. The mark and CRC offsets follow the small-page rule all the same.
    s.params = {1024, 1024, 64, 20, 1024, 32, &s.Host(), 16, 0, 0, 0, 0, 0};
    BadBlockMgr& bbm = s.Build(kPalmOne);
    EXPECT_EQ(bbm.GetBadBlockMarkOffset(), 5u);
    ASSERT_EQ(s.PowerUp({{70, 0x4}}), 0);
    s.MakeImage();
    EXPECT_EQ(Bytes(s.PageData(0, 15).data[2], 2112), ExpectedListPage({70}, 2048, 64, 0));
}

TEST(SkipPalmOne, TheLongestListThatFitsEndsOnTheMainAreasLastByte)
{
    {
        // 12 + 4 x 509 = 2048.
        SchemeOnHost s;
        s.params.blk_bad_max = 509;
        s.Build(kPalmOne);
        scheme_test::BadBlocks bad;
        std::vector<std::uint32_t> listed;
        // The run starts at 100 to keep the early-block rule out of this test; it ends at 608,
        // giving 509 blocks.
        for (std::uint32_t b = 100; b < 609; ++b) {
            bad[b] = 0x1;
            listed.push_back(b);
        }
        ASSERT_EQ(s.PowerUp(bad), 0);
        EXPECT_TRUE(s.Host().FailReports().empty());
        s.MakeImage();
        const std::uint8_t* page = s.PageData(0, 15).data[0];
        EXPECT_EQ(Bytes(page, 2112), ExpectedListPage(listed));
        EXPECT_EQ(Bytes(page + 2044, 4), (std::vector<std::uint8_t>{0xAF, 0xDE, 0xFE, 0xCA}));
    }
    SchemeOnHost s;
    // One entry more would need 12 + 4 x 510 = 2052 bytes. The limit is checked against the
    // allowed maximum, so Initialize refuses before a bad block has been seen.
    s.params.blk_bad_max = 510;
    s.Host().SetValue("Bad block handling type", kPalmOne);
    // Construct is called by hand so that only Initialize runs inside the expected raise.
    s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
    ExpectRaise([&] { s.scheme->Initialize(); }, 553, "Invalid setting for \"BB: max allowed\"");
}

TEST(SkipPalmOne, HostBuffersAreTakenOnceAndAnEmptyHeapRaises553)
{
    {
        SchemeOnHost s;
        BadBlockMgr& bbm = s.Build(kPalmOne);
        const std::size_t taken = s.Host().LiveAllocations();
        EXPECT_GT(taken, 0u);
        // A second Initialize must reuse the buffers it already has; allocating again would raise
        // the count.
        bbm.Initialize();
        EXPECT_EQ(s.Host().LiveAllocations(), taken);
    }
    // Failing the first, a middle and a later request checks that whatever was granted before the
    // failure is given back when the scheme is destroyed.
    for (std::uint32_t n : {1u, 5u, 8u}) {
        SchemeOnHost s;
        s.Host().SetValue("Bad block handling type", kPalmOne);
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        s.Host().FailMallocAt(n);
        ExpectRaise([&] { s.scheme->Initialize(); }, 553, "Allocation of bad block list Failed.");
        s.Destroy();
        EXPECT_EQ(s.Host().LiveAllocations(), 0u) << "after request " << n;
    }
}

// ---- four sockets, end to end ----

TEST(SkipPalmOneJob, EverySocketCarriesItsListPageAndTheSocketWithThreeEarlyBadBlocksFails)
{
    SimBench bench;
    skip2e2e::SelectOnly(bench, kPalmOne, {0, 1, 2});
    const std::vector<std::vector<std::uint32_t>> bad = {{}, {1, 2, 3}, {2, 700}, {1, 9}};
    bench.PlantBadBlocks(bad);
    skip2e2e::ImagePart image(0, 3);

    EXPECT_EQ(skip2e2e::EraseProgramVerify(bench, {&image}),
              std::vector<sim::FailReport>{RejectedForBadBlocks(1)});
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Too many early bad blocks on Skt1"));

    // DUT 1 is left out because it failed at power-up and was not programmed.
    for (int s : {0, 2, 3}) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        const std::set<std::uint32_t> bad_set(bad[s].begin(), bad[s].end());
        for (std::uint32_t l = 0; l < 3; ++l) {
            // Logical blocks move up past the socket's own bad ones: with 1 bad on DUT 3, logical
            // 1 and 2 are found in 2 and 3.
            const std::uint32_t block = e2::SkipPlace(l, bad_set);
            for (std::uint32_t p = 0; p < e2::kPages; ++p) {
                // This page carries the socket's list instead of image data and is compared on its
                // own after the loop.
                if (l == 0 && p == 15) continue;
                ASSERT_EQ(bench.Page(s, block, p), image.Page(l, p)) << "logical " << l << " page " << p;
            }
        }
        EXPECT_EQ(bench.Page(s, 0, 15), ExpectedListPage(bad[s]));
    }
    // The failed socket's good blocks must still be blank. Its three bad blocks are exempt, as
    // their content is not what is being tested.
    for (std::uint32_t b = 0; b < 8; ++b) EXPECT_TRUE(e2::BlockBlank(bench, 1, b) || b == 1 || b == 2 || b == 3);
}

}  // namespace
