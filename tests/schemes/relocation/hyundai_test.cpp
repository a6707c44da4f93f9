// "HYUNDAI": user bad blocks replaced from the reserved area's top, the
// table page of each socket on page 0 of both last blocks with its
// SmartMedia code, the sockets it fails, other geometries, and a
// four-socket job.
#include <gtest/gtest.h>

#include <utility>

#include "image_blocks_e2e.h"
#include "reference_codes.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::RejectedForBadBlocks;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kHyundai = 218;
// What Translate gives for a socket on which the block has no place, such as a listed bad block in
// the reserved area.
constexpr std::uint32_t U = 0xFFFFFFFF;

using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // bad block, replacement

// The table page from the layout: signature, count, the entries, `tail`
// entries of FF for the bad table blocks, the code of main bytes 0..511 at
// spare 6..8.
std::vector<std::uint8_t> ExpectedTablePage(std::uint32_t count, const Entries& entries, std::size_t main = 2048,
                                            std::size_t spare = 64)
{
    // Starting from FF leaves the unused entries and the spare bytes outside the code erased, so a
    // page with no entries differs from a blank one just in its signature, count and code.
    std::vector<std::uint8_t> page(main + spare, 0xFF);
    page[0] = 0x81;
    page[1] = 0x7E;
    page[2] = static_cast<std::uint8_t>(count);
    page[3] = static_cast<std::uint8_t>(count >> 8);
    std::size_t at = 4;
    for (const auto& [block, replacement] : entries) {
        // Both block numbers go low byte first: 5 replaced by 1021 (0x3FD) becomes 05 00 FD 03.
        const std::uint8_t e[4] = {static_cast<std::uint8_t>(block), static_cast<std::uint8_t>(block >> 8),
                                   static_cast<std::uint8_t>(replacement), static_cast<std::uint8_t>(replacement >> 8)};
        std::copy(e, e + 4, page.begin() + static_cast<std::ptrdiff_t>(at));
        at += 4;
    }
    // The code has to be taken after the entries are in place, because it covers them. It lands at
    // main + 6, which is 2054 for a 2048-byte page and 518 for a 512-byte one.
    const std::array<std::uint8_t, 3> code = reference::SectorHamming(page.data(), true);
    std::copy(code.begin(), code.end(), page.begin() + static_cast<std::ptrdiff_t>(main + 6));
    return page;
}

// Copies the page so that EXPECT_EQ compares contents, not pointers. The default length is one
// 2048 + 64 byte page; for smaller pages the caller has to pass the length.
std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n = 2112)
{
    return std::vector<std::uint8_t>(p, p + n);
}

TEST(Hyundai, ReservedAreaLeavesMap1AndTheTableBlocksJoinIt)
{
    SchemeOnHost s;
    s.Host().SetMapRange(1, 0, 1024, false);
    // The second range selects 1000 to 1004, across the start of the reserved area at 1002. Build
    // must therefore clear 1002 and 1003 and add 1022 and 1023, which were not selected.
    s.Host().SetMapRange(1, 0, 10, true);
    s.Host().SetMapRange(1, 1000, 5, true);
    BadBlockMgr& bbm = s.Build(kHyundai);
    const auto& log = s.Host().EventLog();
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()),
              (std::vector<std::string>{"Device Total Blocks=1024, Reserved Area Blocks = 20", "User Block Start=0"}));
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1024u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 1024u);
    EXPECT_EQ(bbm.m_blk_bad_max, 20u);
    for (std::uint32_t b : {0u, 9u, 1000u, 1001u, 1022u, 1023u}) EXPECT_TRUE(s.Host().MapSelected(1, b)) << b;
    for (std::uint32_t b : {1002u, 1003u, 1021u}) EXPECT_FALSE(s.Host().MapSelected(1, b)) << b;
    EXPECT_EQ(s.Host().MapCommits(), 2u);
    // Destroy returns the destructor trace, derived class first, and by then each buffer the
    // scheme took must be back on the host heap.
    EXPECT_EQ(s.Destroy(), "BBMgrHYUNDAI: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

TEST(Hyundai, EachSocketsTablePageListsItsBadBlocksAndTheirReplacements)
{
    SchemeOnHost s;
    s.Build(kHyundai);
    // DUT 0: 5 and 9; DUT 1: 5 and the reserved 1021; DUT 2: 7 and the
    // reserved area's first block; DUT 3: the last table block.
    const int answer = s.PowerUp({{5, 0x3}, {7, 0x4}, {9, 0x1}, {1002, 0x4}, {1021, 0x2}, {1023, 0x8}});
    // One failed socket does not fail the power-up. The log numbers sockets the other way round
    // from the masks, as 4 minus the index: mask bit 3 is "DUT1" there, while the fail report
    // takes index 3.
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(s.ChecksLog(), std::vector<std::string>{"Not enough blocks for bad block table area 1023 on DUT1 \n"});
    EXPECT_EQ(s.Host().FailReports(), std::vector<sim::FailReport>{RejectedForBadBlocks(3)});

    // Replacements are handed out from 1021 downwards, per socket. DUT 0 puts 5 at 1021 and 9 at
    // 1020; on DUT 1 block 1021 is itself bad, so 5 goes to 1020.
    EXPECT_EQ(s.Translate(5), (Phys{1021, 1020, 5, 5}));
    EXPECT_EQ(s.Translate(9), (Phys{1020, 9, 9, 9}));
    EXPECT_EQ(s.Translate(7), (Phys{7, 7, 1021, 7}));
    // Listed bad blocks without a replacement have no place; the table blocks stay.
    EXPECT_EQ(s.Translate(1021), (Phys{1021, U, 1021, 1021}));
    EXPECT_EQ(s.Translate(1002), (Phys{1002, 1002, U, 1002}));
    EXPECT_EQ(s.Translate(1023), (Phys{1023, 1023, 1023, 1023}));
    // 1024 is the first block past the device, and asking for its place raises instead of giving
    // U.
    ExpectRaise([&] { s.Translate(1024); }, 40, nullptr);

    s.MakeImage(1022, 2);
    for (std::uint32_t block : {1022u, 1023u}) {
        SCOPED_TRACE(block);
        auto page = s.PageData(block, 0);
        ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        EXPECT_EQ(Bytes(page.data[0]), ExpectedTablePage(2, {{5, 1021}, {9, 1020}}));
        // A bad block inside the reserved area is listed and counted too, with replacement 0. DUT
        // 3's bad table block is not listed, so its page has a count of 0.
        EXPECT_EQ(Bytes(page.data[1]), ExpectedTablePage(2, {{5, 1020}, {1021, 0}}));
        EXPECT_EQ(Bytes(page.data[2]), ExpectedTablePage(1, {{7, 1021}, {1002, 0}}));
        EXPECT_EQ(Bytes(page.data[3]), ExpectedTablePage(0, {}));
    }
    auto page = s.PageData(1022, 0);
    // The first 12 bytes are spelled out by hand, so that a mistake in ExpectedTablePage cannot
    // hide the same mistake in the scheme.
    EXPECT_EQ(Bytes(page.data[0], 12), (std::vector<std::uint8_t>{0x81, 0x7E, 2, 0, 5, 0, 0xFD, 3, 9, 0, 0xFC, 3}));
    EXPECT_EQ(Bytes(page.data[1], 12), (std::vector<std::uint8_t>{0x81, 0x7E, 2, 0, 5, 0, 0xFC, 3, 0xFD, 3, 0, 0}));
    // Page 0 is the table; page 1 of the same block comes straight from the image, one buffer for
    // all sockets.
    auto image_page = s.PageData(1022, 1);
    EXPECT_EQ(image_page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(image_page.data[0], s.ImagePage(1022, 1));
}

TEST(Hyundai, TwentyUserBadBlocksTakeTheWholeReservedAreaDownToItsFirstBlock)
{
    SchemeOnHost s;
    s.Build(kHyundai);
    BadBlocks bad;
    Entries entries;
    for (std::uint32_t b = 1; b <= 20; ++b) {
        bad[b] = 0x1;
        // Block b goes to 1022 - b: 1 to 1021, and 20 to 1002, the first reserved block. Twenty is
        // exactly the limit, so no socket fails.
        entries.push_back({b, 1022 - b});
    }
    ASSERT_EQ(s.PowerUp(bad), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    EXPECT_EQ(s.Translate(1)[0], 1021u);
    EXPECT_EQ(s.Translate(20)[0], 1002u);
    EXPECT_EQ(s.Translate(21)[0], 21u);
    s.MakeImage(1022, 1);
    EXPECT_EQ(Bytes(s.PageData(1022, 0).data[0]), ExpectedTablePage(20, entries));
}

TEST(Hyundai, APowerUpThatFailsTheLastSocketAnswersTrue)
{
    SchemeOnHost s;
    s.Build(kHyundai);
    // With 1022 bad on all four sockets none is left, and the answer changes from 0 to 1. The
    // first of the four lines is for index 0, which the log calls DUT4.
    EXPECT_EQ(s.PowerUp({{1022, 0xF}}), 1);
    EXPECT_EQ(s.ChecksLog().size(), 4u);
    EXPECT_EQ(s.ChecksLog()[0], "Not enough blocks for bad block table area 1022 on DUT4 \n");
}

TEST(Hyundai, TheBadBlockLimitIsLoweredToTheReservedArea)
{
    SchemeOnHost s;
    s.params.blk_bad_max = 30;
    BadBlockMgr& bbm = s.Build(kHyundai);
    EXPECT_EQ(bbm.m_blk_bad_max, 20u);
    BadBlocks bad;
    // Blocks 100 to 120 make 21 bad blocks on DUT 1, within the requested 30 but one over the
    // lowered limit of 20. The other three sockets go on, so PowerUp still answers 0.
    for (std::uint32_t b = 100; b < 121; ++b) bad[b] = 0x2;
    EXPECT_EQ(s.PowerUp(bad), 0);
    EXPECT_EQ(s.ChecksLog().front(), "To many bad blocks on Skt3, need:22 blocks");
}

// 2048 blocks of 512 + 16-byte pages: R = 40, the tables in 2046 and 2047,
// a table page of 528 bytes with its code at spare 6..8.
TEST(Hyundai, OnA2048BlockDeviceOfSmallPages)
{
    SchemeOnHost s;
    s.params = {2048, 2048, 32, 50, 512, 16, &s.Host(), 8, 0, 0, 0, 0, 0};
    // Selecting the whole device first shows that Build clears the reserved area: 2048 less 2
    // table blocks less 40 is 2006, so 2006 to 2045 must drop out.
    s.Host().SetMapRange(1, 0, 2048, true);
    BadBlockMgr& bbm = s.Build(kHyundai);
    const auto& log = s.Host().EventLog();
    EXPECT_EQ(log[log.size() - 2], "Device Total Blocks=2048, Reserved Area Blocks = 40");
    EXPECT_EQ(bbm.m_blk_bad_max, 40u);
    EXPECT_TRUE(s.Host().MapSelected(1, 2005));
    EXPECT_FALSE(s.Host().MapSelected(1, 2006));
    EXPECT_FALSE(s.Host().MapSelected(1, 2045));
    EXPECT_TRUE(s.Host().MapSelected(1, 2046));
    EXPECT_TRUE(s.Host().MapSelected(1, 2047));
    // The top reserved block 2045 is bad, so the replacement for 5 moves down to 2044 and 2045 is
    // listed with replacement 0.
    ASSERT_EQ(s.PowerUp({{5, 0x1}, {2045, 0x1}}), 0);
    EXPECT_EQ(s.Translate(5)[0], 2044u);
    s.MakeImage(2046, 2);
    for (std::uint32_t block : {2046u, 2047u}) {
        auto page = s.PageData(block, 0);
        EXPECT_EQ(Bytes(page.data[0], 528), ExpectedTablePage(2, {{5, 2044}, {2045, 0}}, 512, 16)) << block;
        EXPECT_EQ(Bytes(page.data[1], 528), ExpectedTablePage(0, {}, 512, 16)) << block;
    }
}

TEST(Hyundai, RefusedImageAndHostHeap)
{
    {
        SchemeOnHost s(1025);
        ExpectRaise([&] { s.Build(kHyundai); }, 553, "Image blks exceed device blks");
    }
    {
        // Buffers are taken once.
        SchemeOnHost s;
        BadBlockMgr& bbm = s.Build(kHyundai);
        const std::size_t taken = s.Host().LiveAllocations();
        // A second Initialize on the same object must leave the number of live allocations
        // unchanged.
        bbm.Initialize();
        EXPECT_EQ(s.Host().LiveAllocations(), taken);
    }
    // Each pair gives which allocation of the build fails and the message raised for it.
    const std::pair<std::uint32_t, const char*> refusals[] = {{1, "Allocation of Block Map Failed."},
                                                              {5, "Allocation of table page Failed."}};
    for (const auto& [n, message] : refusals) {
        SchemeOnHost s;
        s.Host().FailMallocAt(n);
        ExpectRaise([&] { s.Build(kHyundai); }, 553, message);
        // Build has raised halfway, so Destroy must cope with a partly set up scheme and give back
        // the buffers taken before the failure, such as those ahead of the fifth.
        s.Destroy();
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
}

// ---- four sockets, end to end ----

TEST(HyundaiJob, TablePagesLandInTheLastTwoBlocksAndTheSocketWithABadTableBlockFails)
{
    SimBench bench;
    skip2e2e::SelectOnly(bench, kHyundai, {4, 5, 19, 20, 21});
    std::vector<std::uint32_t> twenty;
    for (std::uint32_t b = 1; b <= 20; ++b) twenty.push_back(b);
    // By socket: a full reserved area, a bad table block, a bad user block together with the top
    // reserved block, and no bad block.
    const std::vector<std::vector<std::uint32_t>> bad = {twenty, {1023}, {5, 1021}, {}};
    bench.PlantBadBlocks(bad);
    skip2e2e::ImagePart low(4, 2), mid(19, 3), tables(1022, 2);

    EXPECT_EQ(skip2e2e::EraseProgramVerify(bench, {&low, &mid, &tables}),
              std::vector<sim::FailReport>{RejectedForBadBlocks(1)});
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Not enough blocks for bad block table area 1023 on DUT3 \n"));

    Entries dut0;
    for (std::uint32_t b = 1; b <= 20; ++b) dut0.push_back({b, 1022 - b});
    const std::vector<std::uint8_t> table_pages[4] = {ExpectedTablePage(20, dut0), {},
                                                      ExpectedTablePage(2, {{5, 1020}, {1021, 0}}),
                                                      ExpectedTablePage(0, {})};
    // Device block -> logical block.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> placed[4] = {
        {{1018, 4}, {1017, 5}, {1003, 19}, {1002, 20}, {21, 21}},
        {},
        {{4, 4}, {1020, 5}, {19, 19}, {20, 20}, {21, 21}},
        {{4, 4}, {5, 5}, {19, 19}, {20, 20}, {21, 21}},
    };
    // Socket 1 is left out because it failed at power-up, which is also why its table page and
    // placement above are empty.
    for (int s : {0, 2, 3}) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        for (const auto& [device, logical] : placed[s]) {
            skip2e2e::ImagePart& part = logical < 10 ? low : mid;
            for (std::uint32_t p = 0; p < e2::kPages; ++p)
                ASSERT_EQ(bench.Page(s, device, p), part.Page(logical, p)) << "block " << device << " page " << p;
        }
        // Both table blocks carry the socket's own page 0, while their other pages hold the image
        // of that same block.
        for (std::uint32_t block : {1022u, 1023u}) {
            EXPECT_EQ(bench.Page(s, block, 0), table_pages[s]) << block;
            for (std::uint32_t p = 1; p < e2::kPages; ++p)
                ASSERT_EQ(bench.Page(s, block, p), tables.Page(block, p)) << "block " << block << " page " << p;
        }
    }
    // DUT 3 needs no replacement, so its reserved area stays erased. The failed socket must stay
    // blank even in 1022, a good block there, which shows that programming skipped the whole
    // socket.
    EXPECT_TRUE(e2::BlockBlank(bench, 3, 1002));
    for (std::uint32_t b : {4u, 5u, 1022u}) EXPECT_TRUE(e2::BlockBlank(bench, 1, b)) << "failed socket, block " << b;
}

}  // namespace
