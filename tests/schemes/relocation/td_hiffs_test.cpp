// "MTK_MTD_MP" ID 214, the TD_HIFFS relocation table: map blocks on each
// socket's first two good reserved blocks, user bad blocks replaced from
// the device's top, both map sectors byte for byte, the limits it refuses,
// and a four-socket job.
#include <gtest/gtest.h>

#include <map>

#include "image_blocks_e2e.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kTdHiffs = 214;

// What a socket's map sector records, by reserved block.
struct Reserved {
    // The device blocks that hold the two map sectors on this socket; they can lie higher than the
    // first two reserved blocks when one of those is bad.
    std::uint32_t first_map, second_map;
    std::vector<std::uint32_t> bad;                    // bad reserved blocks
    // Keyed by the reserved block because the sector has one entry per reserved block, in that
    // order.
    std::map<std::uint32_t, std::uint32_t> replaced;  // reserved block -> the user block it replaces
};

// The page of the map block with this version, from the layout (R reserved
// from, M + 2 entries), with the word sum of bytes 0..507 at 508.
std::vector<std::uint8_t> ExpectedMapPage(int version, const Reserved& r, std::uint32_t R = 1002, std::uint32_t M = 20)
{
    std::vector<std::uint8_t> page(2112, 0xFF);
    const std::uint8_t head[] = {0x0E, 0xC7, 0xB3, 0x5D};
    std::copy(head, head + 4, page.begin());
    page[4] = static_cast<std::uint8_t>(version);
    for (int k = 5; k < 12; ++k) page[k] = 0;
    // Entries are four bytes each from byte 12: with R = 1002, block 1023 is entry 21 at byte 96.
    // The block must not be below R.
    auto entry = [&](std::uint32_t block) { return page.begin() + 12 + 4 * (block - R); };
    // M + 2 entries exist, one for each allowed bad block and two for the map blocks. FF FF FF 00
    // marks an entry as unused; the cases below overwrite only its low bytes.
    for (std::uint32_t b = R; b < R + M + 2; ++b) entry(b)[3] = 0x00;
    entry(r.first_map)[0] = 0xFC;
    entry(r.second_map)[0] = 0xFC;
    for (std::uint32_t b : r.bad) entry(b)[0] = 0xF9;
    // The replaced user block is stored in three bytes, lowest first, so 1001 gives E9 03 00. The
    // fourth byte keeps its zero.
    for (const auto& [block, user] : r.replaced)
        for (int k = 0; k < 3; ++k) entry(block)[k] = static_cast<std::uint8_t>(user >> (8 * k));
    for (int k = 492; k < 508; ++k) page[k] = 0;
    // Summed only once the fields above are in place. The sum wraps at 32 bits and leaves out its
    // own four bytes and whatever follows them. The cast keeps the top byte from being shifted
    // into the sign bit of an int.
    std::uint32_t sum = 0;
    for (int at = 0; at < 508; at += 4)
        sum += page[at] | page[at + 1] << 8 | page[at + 2] << 16 | static_cast<std::uint32_t>(page[at + 3]) << 24;
    for (int k = 0; k < 4; ++k) page[508 + k] = static_cast<std::uint8_t>(sum >> (8 * k));
    return page;
}

std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n = 2112)
{
    return std::vector<std::uint8_t>(p, p + n);
}

// The checksum field.
std::uint32_t Sum(const std::uint8_t* p)
{
    return p[508] | p[509] << 8 | p[510] << 16 | static_cast<std::uint32_t>(p[511]) << 24;
}

TEST(TdHiffs, MapBlocksOpenTheReservedAreaAndTheRestOfItLeavesMap1)
{
    SchemeOnHost s;
    s.Host().SetMapRange(1, 0, 1024, false);
    s.Host().SetMapRange(1, 0, 10, true);
    s.Host().SetMapRange(1, 1000, 24, true);
    // The console is emptied first so that the constructor's line has to be the very first output
    // of this build.
    ose::ConsoleClear();
    BadBlockMgr& bbm = s.Build(kTdHiffs);
    EXPECT_EQ(ose::ConsoleText().rfind("BBMgr_TD_HIFFS: ctor\n", 0), 0u);
    EXPECT_NE(ose::ConsoleText().find("BBMgr_TD_HIFFS::Initialize()\n"), std::string::npos);
    EXPECT_EQ(s.Host().EventLog().back(), "The two sectors(#1003, #1002) of sector table are reserved as 'BBM map "
                                          "blocks' and there should be empty in your data file\n");
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1024u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 1024u);
    for (std::uint32_t b : {0u, 9u, 1000u, 1001u, 1002u, 1003u}) EXPECT_TRUE(s.Host().MapSelected(1, b)) << b;
    // 1004, 1010 and 1023 were selected above and must be dropped: beyond the two map blocks, the
    // reserved area is kept for replacements and not programmed from the image.
    for (std::uint32_t b : {10u, 1004u, 1010u, 1023u}) EXPECT_FALSE(s.Host().MapSelected(1, b)) << b;
    EXPECT_EQ(s.Host().MapCommits(), 1u);
    EXPECT_EQ(s.Host().LiveAllocations(), 0u) << "the sectors come from the module's heap";
    EXPECT_EQ(s.Destroy(), "BBMgr_TD_HIFFS: dtor\nBadBlockMgr: dtor\n");
}

TEST(TdHiffs, EachSocketsSectorsRecordItsMapBlocksReplacementsAndBadReservedBlocks)
{
    SchemeOnHost s;
    s.Build(kTdHiffs);
    // DUT 0 clean; DUT 1 user bad 5 and 6; DUT 2 reserved 1023 bad and user 5;
    // DUT 3 the first reserved block bad and user 1001.
    ASSERT_EQ(s.PowerUp({{5, 0x6}, {6, 0x2}, {1001, 0x8}, {1002, 0x8}, {1023, 0x4}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    EXPECT_EQ(s.Translate(1002), (Phys{1002, 1002, 1002, 1003}));
    // On DUT 3 the bad 1002 pushes both map blocks up by one, to 1003 and 1004.
    EXPECT_EQ(s.Translate(1003), (Phys{1003, 1003, 1003, 1004}));
    // Replacements are handed out from 1023 downwards in the order of the user's bad blocks. DUT 1
    // gives 1023 to block 5 and 1022 to block 6; on DUT 2 block 1023 is bad itself, so 5 goes to
    // 1022.
    EXPECT_EQ(s.Translate(5), (Phys{5, 1023, 1022, 5}));
    EXPECT_EQ(s.Translate(6), (Phys{6, 1022, 6, 6}));
    EXPECT_EQ(s.Translate(1001), (Phys{1001, 1001, 1001, 1023}));
    EXPECT_EQ(s.Translate(7), (Phys{7, 7, 7, 7}));
    // Socket 1, second list entry: the bad block 6.
    EXPECT_EQ(s.scheme->m_blk_bad_list[1][1].replacement, 1022u) << "kept in the list's second word";

    const Reserved expected[4] = {
        {1002, 1003, {}, {}},
        {1002, 1003, {}, {{1023, 5}, {1022, 6}}},
        {1002, 1003, {1023}, {{1022, 5}}},
        {1003, 1004, {1002}, {{1023, 1001}}},
    };
    s.MakeImage(1002, 2);
    auto first = s.PageData(1002, 0), second = s.PageData(1003, 0);
    ASSERT_EQ(first.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    ASSERT_EQ(second.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("DUT " + std::to_string(i));
        EXPECT_EQ(Bytes(first.data[i]), ExpectedMapPage(1, expected[i]));
        EXPECT_EQ(Bytes(second.data[i]), ExpectedMapPage(0, expected[i]));
        // The two sectors differ only in the version byte, 1 and 0, which is the lowest byte of
        // its word, so their sums differ by exactly 1.
        EXPECT_EQ(Sum(first.data[i]) - Sum(second.data[i]), 1u);
    }
    // Clean: entries 0 and 1 the map blocks, 2 .. 21 unused.
    const std::vector<std::uint8_t> clean_head = {0x0E, 0xC7, 0xB3, 0x5D, 1, 0, 0, 0, 0, 0, 0, 0,
                                                  0xFC, 0xFF, 0xFF, 0, 0xFC, 0xFF, 0xFF, 0, 0xFF, 0xFF, 0xFF, 0};
    EXPECT_EQ(Bytes(first.data[0], 24), clean_head);
    // DUT 1: entry 21 (1023) replaces 5, entry 20 (1022) replaces 6.
    EXPECT_EQ(Bytes(first.data[1] + 12 + 4 * 20, 8), (std::vector<std::uint8_t>{6, 0, 0, 0, 5, 0, 0, 0}));
    // Only page 0 of a map block is replaced; from page 1 on the image's data is used.
    auto image_page = s.PageData(1002, 1);
    EXPECT_EQ(image_page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(image_page.data[0], s.ImagePage(1002, 1));
}

TEST(TdHiffs, ShortImagesPutTheMapBlocksBelowTheReservedArea)
{
    // An image of 100 blocks puts the logical map blocks at 100 - 22 = 78 and 79. On the device
    // they still go to the reserved area from 1002 on.
    SchemeOnHost s(100);
    s.Host().SetMapRange(1, 0, 1024, true);
    s.Build(kTdHiffs);
    EXPECT_EQ(s.Host().EventLog().back(), "The two sectors(#79, #78) of sector table are reserved as 'BBM map "
                                          "blocks' and there should be empty in your data file\n");
    EXPECT_TRUE(s.Host().MapSelected(1, 1010)) << "nothing of the image reaches the reserved area";
    ASSERT_EQ(s.PowerUp({{1003, 0x1}}), 0);
    EXPECT_EQ(s.Translate(78), (Phys{1002, 1002, 1002, 1002}));
    // DUT 0 has 1003 bad, so only its second map block moves, to 1004.
    EXPECT_EQ(s.Translate(79), (Phys{1004, 1003, 1003, 1003}));
}

TEST(TdHiffs, RefusesLimitsWithoutRoomForItsEntriesOrMapBlocks)
{
    {
        // M = 118: entry 119 ends at byte 491, just before the zero field.
        SchemeOnHost s;
        s.params.blk_bad_max = 118;
        s.Build(kTdHiffs);
        ASSERT_EQ(s.PowerUp({{5, 0x1}}), 0);
        // With 118 bad blocks allowed the reserved area takes 120 blocks and starts at 1024 - 120
        // = 904. The entries end at 12 + 4 x 120 = 492, where the zero field begins.
        s.MakeImage(904, 2);
        auto page = s.PageData(904, 0);
        EXPECT_EQ(Bytes(page.data[0]), ExpectedMapPage(1, {904, 905, {}, {{1023, 5}}}, 904, 118));
        EXPECT_EQ(Bytes(page.data[0] + 488, 4), (std::vector<std::uint8_t>{5, 0, 0, 0}));
    }
    {
        SchemeOnHost s;
        // One more would need 121 entries, up to byte 496, and overlap the zero field.
        s.params.blk_bad_max = 119;
        ExpectRaise([&] { s.Build(kTdHiffs); }, 553, "Too many bad block allowed");
        EXPECT_EQ(s.Host().EventLog().back(),
                  "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #119\n");
    }
    {
        // The default of 20 bad blocks needs 22 image blocks, so 21 is refused; 22, tried below,
        // is just enough and puts the map blocks at 0 and 1.
        SchemeOnHost s(21);
        ExpectRaise([&] { s.Build(kTdHiffs); }, 553, "Image blks too few for 'BBM map blocks'");
    }
    SchemeOnHost s(22);
    s.Build(kTdHiffs);
    EXPECT_EQ(s.Host().EventLog().back(), "The two sectors(#1, #0) of sector table are reserved as 'BBM map "
                                          "blocks' and there should be empty in your data file\n");
}

TEST(TdHiffs, BuffersAreKeptOverASecondInitializeAndEachPowerUpRebuildsTheSectors)
{
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(kTdHiffs);
    ASSERT_EQ(s.PowerUp({{5, 0x1}}), 0);
    s.MakeImage(1002, 1);
    std::uint8_t* before = s.PageData(1002, 0).data[0];
    bbm.Initialize();
    ASSERT_EQ(s.PowerUp({{9, 0x1}}), 0);
    auto page = s.PageData(1002, 0);
    // The same address shows that the second Initialize kept the buffer. The content must list
    // block 9 alone: an entry left for block 5 would mean that the sector was not rebuilt.
    EXPECT_EQ(page.data[0], before);
    EXPECT_EQ(Bytes(page.data[0]), ExpectedMapPage(1, {1002, 1003, {}, {{1023, 9}}}));
}

// ---- four sockets, end to end ----

TEST(TdHiffsJob, MapSectorsLandOnEachSocketsMapBlocksAndUserBadBlocksOnTheirReplacements)
{
    SimBench bench;
    // 1002 and 1003 are not selected here, yet the checks below expect both map blocks to be
    // programmed.
    skip2e2e::SelectOnly(bench, kTdHiffs, {4, 5, 6});
    const std::vector<std::vector<std::uint32_t>> bad = {{5, 6}, {1002}, {5, 1023}, {}};
    bench.PlantBadBlocks(bad);
    skip2e2e::ImagePart users(4, 3), maps(1002, 2);

    EXPECT_TRUE(skip2e2e::EraseProgramVerify(bench, {&users, &maps}).empty());

    // DUT 0 uses two replacements, DUT 1 has its first reserved block bad, DUT 2 its topmost, and
    // DUT 3 is clean.
    const Reserved reserved[4] = {
        {1002, 1003, {}, {{1023, 5}, {1022, 6}}},
        {1003, 1004, {1002}, {}},
        {1002, 1003, {1023}, {{1022, 5}}},
        {1002, 1003, {}, {}},
    };
    // Device block -> the user block it holds.
    const std::map<std::uint32_t, std::uint32_t> placed[4] = {
        {{4, 4}, {1023, 5}, {1022, 6}},
        {{4, 4}, {5, 5}, {6, 6}},
        {{4, 4}, {1022, 5}, {6, 6}},
        {{4, 4}, {5, 5}, {6, 6}},
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        // User blocks are looked up where the socket really holds them: on DUT 0, logical 5 is
        // read back from block 1023.
        for (const auto& [device, user] : placed[s])
            for (std::uint32_t p = 0; p < e2::kPages; ++p)
                ASSERT_EQ(bench.Page(s, device, p), users.Page(user, p)) << "block " << device << " page " << p;
        const Reserved& r = reserved[s];
        EXPECT_EQ(bench.Page(s, r.first_map, 0), ExpectedMapPage(1, r));
        EXPECT_EQ(bench.Page(s, r.second_map, 0), ExpectedMapPage(0, r));
        for (std::uint32_t p = 1; p < e2::kPages; ++p) {
            // The remaining pages follow the map block to its new place: on DUT 1 the image's
            // block 1002 is found in device block 1003.
            ASSERT_EQ(bench.Page(s, r.first_map, p), maps.Page(1002, p)) << p;
            ASSERT_EQ(bench.Page(s, r.second_map, p), maps.Page(1003, p)) << p;
        }
    }
    // The clean socket needs no replacement, so the first reserved block behind its map blocks and
    // the topmost one must stay blank.
    EXPECT_TRUE(e2::BlockBlank(bench, 3, 1004));
    EXPECT_TRUE(e2::BlockBlank(bench, 3, 1023));
}

}  // namespace
