// "Mixed style Multiple Partition" driven at scheme level as the engine
// drives it: the partition settings and their rules, the program selection,
// each style's placement and page data, the exchange of image block 0 with
// the table block, the per-partition bad-block limits and the table
// read-back, on this device and on larger ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "mixed_style_table.h"
#include "scheme_on_host.h"

namespace {

using mixedtest::kAbsent;
using mixedtest::kMixedStyleId;
using mixedtest::Partition;
using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// What Translate gives for a socket when the image block has no place on the device.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
const Phys kNowhere = {kNone, kNone, kNone, kNone};

Phys All(std::uint32_t b) { return {b, b, b, b}; }

// A scheme on this device (or `dev_blocks` blocks of `pages` pages) with
// these partitions, every socket in the job.
struct Mixed {
    // The geometry and the host's keys have to be in place before Build, which reads them. Map 1
    // starts with each block selected, so a block found cleared afterwards was cleared by the
    // scheme.
    explicit Mixed(const std::vector<Partition>& parts, std::uint32_t dev_blocks = 1024, std::uint32_t pages = 64)
    {
        s.params.dev_blocks = dev_blocks;
        s.params.image_blocks = dev_blocks;
        s.params.pages_per_blk = pages;
        s.Host().SetSocketsInJob(0xF);
        s.Host().SetMapRange(1, 0, dev_blocks, true);
        mixedtest::SetPartitions(s.Host(), parts);
    }
    // Notes the log's length first, so that InitializeLog returns just the lines posted from this
    // call on.
    BadBlockMgr& Build()
    {
        log_from = s.Host().EventLog().size();
        return s.Build(kMixedStyleId);
    }
    std::vector<std::string> InitializeLog()
    {
        const auto& log = s.Host().EventLog();
        return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(log_from), log.end());
    }
    // A window over image blocks [first, first + count) and the host's
    // image of the device's first `host_blocks` blocks, the same bytes.
    void Image(std::uint32_t first, std::uint32_t count, std::uint32_t host_blocks = 0)
    {
        // The host's image is made first because the second MakeImage decides which blocks
        // s.ImagePage can reach. With Image(0, 2, 32) the window holds image blocks 0 and 1, while
        // block 31 can be had only from the host.
        if (host_blocks) {
            s.MakeImage(0, host_blocks);
            s.Host().SetImage(s.image);
        }
        s.MakeImage(first, count);
    }
    std::vector<std::uint8_t> ImagePage(std::uint32_t block, std::uint32_t page)
    {
        const std::uint8_t* at = s.ImagePage(block, page);
        return std::vector<std::uint8_t>(at, at + s.PageBytes());
    }
    // Reads the host's image by absolute block number, so it also reaches pages outside the
    // window. With 4 pages per block, page 3 of block 31 is page 127 of the image.
    std::vector<std::uint8_t> HostImagePage(std::uint32_t block, std::uint32_t page)
    {
        const std::size_t at = (static_cast<std::size_t>(block) * s.params.pages_per_blk + page) * s.PageBytes();
        return std::vector<std::uint8_t>(s.Host().Image().begin() + static_cast<std::ptrdiff_t>(at),
                                         s.Host().Image().begin() + static_cast<std::ptrdiff_t>(at + s.PageBytes()));
    }
    std::vector<std::uint8_t> Bytes(const std::uint8_t* p) const { return std::vector<std::uint8_t>(p, p + s.PageBytes()); }

    // Public, so that the tests can drive the scheme and the host directly between the helper
    // calls.
    SchemeOnHost s;
    std::size_t log_from = 0;
};

// ---- Settings ----

TEST(MixedStyleSettings, EachPartitionsStyleNoPaddingAndLimitFollowItsKeys)
{
    // `line` is the part of the posted text that depends on the keys; the part with start, end and
    // length is built from `part` in the loop.
    struct Row {
        const char* name;
        Partition part;
        const char* line;
    };
    // The Attribute packs three settings. In 0x00030082 the upper half gives the limit 3, bit 0x80
    // is NO PADDING and the low bits give style 2; an upper half of 0xFFFF asks for the default
    // limit. The skipping styles cannot have more than the blocks beyond the data, so for 100
    // blocks with 90 of data a limit of 50 is cut to 10, while style 0 keeps its 200.
    const Row rows[] = {
        {"no Attribute: skip, the blocks beyond the data", {0, 99, 90},
         "(datafile start = #0) style = 0x1, maxBB = #10 [IN BLOCK]\n"},
        {"Attribute: style 2, NO PADDING, limit 3", {0, 99, 90, 0x00030082},
         "(datafile start = #0) NO PADDING style = 0x2, maxBB = #3 [IN BLOCK]\n"},
        {"Attribute low byte FF: skip, its limit still taken", {0, 99, 90, 0x000500FF},
         "(datafile start = #0) style = 0x1, maxBB = #5 [IN BLOCK]\n"},
        {"Attribute style 0, default limit End - Start", {0, 99, 90, 0xFFFF0000},
         "(datafile start = #0) style = 0x0, maxBB = #99 [IN BLOCK]\n"},
        {"Attribute style 3, default limit End - Start - 1", {0, 99, 90, 0xFFFF0003},
         "(datafile start = #0) style = 0x3, maxBB = #98 [IN BLOCK]\n"},
        {"Style key over the Attribute's style; no NO PADDING then", {0, 99, 90, 0x00030082, 0},
         "(datafile start = #0) style = 0x0, maxBB = #3 [IN BLOCK]\n"},
        {"Style key 0xFFFFFFFF: the Attribute's style", {0, 99, 90, 0xFFFF0003, 0xFFFFFFFF},
         "(datafile start = #0) style = 0x3, maxBB = #98 [IN BLOCK]\n"},
        {"maxBB key", {0, 99, 90, kAbsent, kAbsent, 7}, "(datafile start = #0) style = 0x1, maxBB = #7 [IN BLOCK]\n"},
        {"maxBB key 0xFFFFFFFF: the default", {0, 99, 90, kAbsent, kAbsent, 0xFFFFFFFF},
         "(datafile start = #0) style = 0x1, maxBB = #10 [IN BLOCK]\n"},
        {"skip limit above the blocks beyond the data: those", {0, 99, 90, kAbsent, kAbsent, 50},
         "(datafile start = #0) style = 0x1, maxBB = #10 [IN BLOCK]\n"},
        {"reverse-skip limit from the Attribute above them: those", {0, 99, 90, 0x00300000, 2},
         "(datafile start = #0) style = 0x2, maxBB = #10 [IN BLOCK]\n"},
        {"no-skip limit stays as given", {0, 99, 90, kAbsent, 0, 200},
         "(datafile start = #0) style = 0x0, maxBB = #200 [IN BLOCK]\n"},
        {"style 3 of one block: limit 0", {5, 5, 1, kAbsent, 3}, "(datafile start = #5) style = 0x3, maxBB = #0 [IN BLOCK]\n"},
    };
    for (const Row& r : rows) {
        Mixed m({r.part});
        m.Build();
        const std::vector<std::string> log = m.InitializeLog();
        // The index below counts back from the end, so a shorter log would be read out of bounds.
        ASSERT_GE(log.size(), 3u) << r.name;
        char head[120];
        std::snprintf(head, sizeof head, "Partition#0: start = 0x%X, end = 0x%X, length = 0x%X, ", r.part.start,
                      r.part.end, r.part.length);
        // With a single partition the log ends with its line, the style legend and the mark
        // location, so the partition's line is the third from the end.
        EXPECT_EQ(log[log.size() - 3], std::string(head) + r.line) << r.name;
    }
}

TEST(MixedStyleSettings, InitializePostsThePartitionsTheLegendAndTheMarkLocation)
{
    // The last two entries are not in use: one has no Start, the other has Length 0. They get no
    // line in the log, and the End of 5000 beyond the device raises nothing. P2's limit of 22 is
    // its 24 blocks less the 2 of data.
    Mixed m({{0, 999, 990}, {1000, 1023, 2, kAbsent, 2}, {kAbsent, 5000, 7}, {20, 30, 0}});
    ose::ConsoleClear();
    m.Build();
    EXPECT_EQ(m.InitializeLog(),
              (std::vector<std::string>{
                  "Bad blocking scheme = Mixed style Multiple Partition",
                  "Partition#0: start = 0x0, end = 0x3E7, length = 0x3DE, (datafile start = #0) style = 0x1, "
                  "maxBB = #10 [IN BLOCK]\n",
                  "Partition#1: start = 0x3E8, end = 0x3FF, length = 0x2, (datafile start = #1000) style = 0x2, "
                  "maxBB = #22 [IN BLOCK]\n",
                  "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n",
                  "BB Mark Location = #49, m_bbmarkmask = 0xFF00\n",
              }));
    const std::string console = ose::ConsoleText();
    EXPECT_NE(console.find("*******StdNand was built at "), std::string::npos) << console;
    EXPECT_NE(console.find("Found BBMAP block, setting program flag for block #1023\n"), std::string::npos);
    // One table page in each of P2's two data blocks makes two table pages, the number that
    // BB_TableGetNumPages returns below.
    EXPECT_NE(console.find("m_BBTablepagesPerBlock = #1, m_BBTablepages = #2\n"), std::string::npos);
    EXPECT_EQ(m.s.scheme->BB_TableGetNumPages(), 2);
    // The derived destructor logs before the base one, so the text also shows that the object is
    // destroyed as its real type.
    EXPECT_EQ(m.s.Destroy(), "BBMgr_MixedStyleMPF: dtor\nBadBlockMgr: dtor\n");
}

TEST(MixedStyleSettings, SixteenBitDeviceIsWarnedOf)
{
    SchemeOnHost s;
    s.params.page_size = 1024;
    s.params.spare_size = 32;
    s.params.dev_width = 16;
    mixedtest::SetPartitions(s.Host(), {{0, 99, 90}});
    // The 16-bit width only draws a warning: Build goes through without an exception.
    s.Build(kMixedStyleId);
    const auto& log = s.Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(),
                        "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                        "function under 16bit mode.\n"),
              log.end());
}

TEST(MixedStyleSettings, SettingsThatLeaveDataWithoutAPlaceAreRefused)
{
    struct Row {
        const char* name;
        std::vector<Partition> parts;
        const char* message;
    };
    const char* kEnd = "Partition End Address exceeds device size.";
    // The last valid End on 1024 blocks is 1023. Without End the reach comes from Start and
    // Length: 1020 + 10 and 1000 + 30 both pass 1024. In the NO PADDING row P1 has 100 blocks and
    // 10 of data, which would lower P2's start of 50 by 90, below zero.
    const Row rows[] = {
        {"End at the device size", {{0, 1024, 10}}, kEnd},
        {"End beyond the device in a later partition", {{0, 9, 5}, {10, 2000, 5}}, kEnd},
        {"reverse-skip table without End", {{1000, kAbsent, 2, kAbsent, 2}}, kEnd},
        {"in-place table read past the device", {{1020, kAbsent, 10, kAbsent, 3}}, kEnd},
        {"Start past End", {{10, 5, 1}}, "Invalid setting for \"QMP Partition 1 Start\""},
        {"Start past the device, End absent", {{0, 9, 5}, {5000, kAbsent, 1}},
         "Invalid setting for \"QMP Partition 2 Start\""},
        {"Length above the partition", {{0, 9, 11}}, "Invalid setting for \"QMP Partition 1 Length\""},
        {"Length above the device's rest, End absent", {{1000, kAbsent, 30}},
         "Invalid setting for \"QMP Partition 1 Length\""},
        {"NO PADDING below a partition that overlaps it", {{0, 99, 10, 0xFFFF0081}, {50, 60, 5}},
         "Invalid setting for \"QMP Partition 2 Start\""},
    };
    // Each refusal is raised while the scheme is built, before any device is touched. The messages
    // count partitions from 1, whereas the log lines count from 0.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Mixed m(r.parts);
        const sim::HostException e = simtest::Raised([&] { m.Build(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, r.message);
        EXPECT_EQ(e.file, "BBMgr_MixedStyleMPF");
        if (r.message == std::string(kEnd)) {
            EXPECT_EQ(e.line, 356u);
        }
    }
    // Unused partitions are not checked; a skip partition may leave End out.
    Mixed fine({{kAbsent, 5000, 3}, {10, 2000, 0}, {0, kAbsent, 20}});
    // The first two entries would break the End rule if they were in use. The third has 20 data
    // blocks from 0 and no End, and its last one, image block 19, still has its place.
    fine.Build();
    EXPECT_EQ(fine.s.Translate(19), All(19));
}

// ---- Selection and placement ----

TEST(MixedStyleLayout, MapOneKeepsTheDataWindowsAndTheTableBlocks)
{
    Mixed m({{0, 999, 990}, {1000, 1023, 2, kAbsent, 2}});
    ose::ConsoleClear();
    m.Build();
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (!m.s.Host().MapSelected(1, b)) out.push_back(b);
    // P1's data end at 989 and P2's two data blocks are the last of its range, 1022 and 1023. The
    // 32 blocks between them carry no data and are taken out of the selection.
    std::vector<std::uint32_t> gap;
    for (std::uint32_t b = 990; b <= 1021; ++b) gap.push_back(b);
    EXPECT_EQ(out, gap);
    EXPECT_NE(ose::ConsoleText().find("Found BBMAP block, setting program flag for block #1022\n"), std::string::npos);

    // Each entry is a device block with the mask of the sockets on which it is bad: 1023 on DUT 0,
    // 5 on DUT 1.
    ASSERT_EQ(m.s.PowerUp({{1023, 0x1}, {5, 0x2}}), 0);
    // Only DUT 1 skips block 5 and moves up to 6. P2 counts from its end downwards, so the bad
    // 1023 moves DUT 0's copies down to 1022 and 1021.
    EXPECT_EQ(m.s.Translate(5), (Phys{5, 6, 5, 5}));
    EXPECT_EQ(m.s.Translate(1023), (Phys{1022, 1023, 1023, 1023}));
    EXPECT_EQ(m.s.Translate(1022), (Phys{1021, 1022, 1022, 1022}));
    EXPECT_EQ(m.s.Translate(995), kNowhere) << "no data window holds it";
    // The counts cover the whole device although fewer blocks carry data, because image blocks up
    // to 1023 are in use.
    EXPECT_EQ(m.s.scheme->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(m.s.scheme->NumBlocksReadGet(), 1024u);
}

TEST(MixedStyleLayout, NoPaddingLowersTheLaterDataStartsAndLosesNoImageBlock)
{
    // P1 holds 4 data blocks of 10 and NO PADDING: the image holds only
    // those four, so P2's data start at image block 4 and P3's region at 14
    // (its data last, at image blocks 21..23).
    Mixed m({{0, 9, 4, 0xFFFF0081}, {10, 19, 10}, {20, 29, 3, kAbsent, 2}});
    // P1 gives up the 6 blocks beyond its data, so later data starts drop by 6: P2 from 10 to 4,
    // P3 from 20 to 14. The device ranges themselves do not move.
    m.Build();
    const auto log = m.InitializeLog();
    EXPECT_EQ(log[1], "Partition#0: start = 0x0, end = 0x9, length = 0x4, (datafile start = #0) NO PADDING style = 0x1, "
                      "maxBB = #6 [IN BLOCK]\n");
    EXPECT_EQ(log[2], "Partition#1: start = 0xA, end = 0x13, length = 0xA, (datafile start = #4) style = 0x1, "
                      "maxBB = #0 [IN BLOCK]\n");
    EXPECT_EQ(log[3], "Partition#2: start = 0x14, end = 0x1D, length = 0x3, (datafile start = #14) style = 0x2, "
                      "maxBB = #7 [IN BLOCK]\n");
    // P3's region covers image blocks 14..23, but its three data blocks are the last ones. Hence
    // 14..20 are not selected, and neither is anything from 24 on.
    std::vector<std::uint32_t> selected;
    for (std::uint32_t b = 0; b < 40; ++b)
        if (m.s.Host().MapSelected(1, b)) selected.push_back(b);
    EXPECT_EQ(selected, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 21, 22, 23}));

    ASSERT_EQ(m.s.PowerUp({{2, 0x1}, {29, 0x2}}), 0);
    // The drop is undone on the device: image block 4 goes to device block 10 and 13 to 19. DUT 0
    // skips its bad block 2, so image block 3 lands in 4; on DUT 1 the bad block 29 moves P3's
    // data from 27..29 to 26..28.
    const std::vector<std::pair<std::uint32_t, Phys>> places = {
        {0, All(0)},           {3, {4, 3, 3, 3}},   {4, All(10)},         {13, All(19)},
        {21, {27, 26, 27, 27}}, {23, {29, 28, 29, 29}}, {14, kNowhere},   {24, kNowhere},
    };
    for (const auto& p : places) EXPECT_EQ(m.s.Translate(p.first), p.second) << "image block " << p.first;
}

TEST(MixedStyleLayout, EachStylePlacesItsPagesPerSocket)
{
    // P1 style 0 at 0..9, P2 style 3 at 10..19 (table pages), P3 skip at 20..29.
    Mixed m({{0, 9, 10, kAbsent, 0}, {10, 19, 10, kAbsent, 3}, {20, 29, 5}});
    m.Build();
    // Styles 0 and 3 leave a bad block in its place, where its mark is not blank, so the scheme
    // reports that the blank check is disturbed. Style 3 also makes it ask for tables.
    EXPECT_EQ(m.s.scheme->BBMDisturbBlankCheck(), 1);
    EXPECT_EQ(m.s.scheme->BB_QueryStyle(), BBMARK_TABLE);
    // The masks put blocks 3 and 12 on DUT 0 and DUT 2, and block 21 on DUT 3.
    ASSERT_EQ(m.s.PowerUp({{3, 0x5}, {12, 0x5}, {21, 0x8}}), 0);
    m.Image(0, 30);

    // Style 0: in place; a socket where the block is bad gets nothing.
    EXPECT_EQ(m.s.Translate(3), All(3));
    // The address stays 3 on each socket, so the null pointers are what keeps data away from the
    // bad blocks. That needs per-socket mode even though the good sockets share one page.
    auto page = m.s.PageData(3, 7);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    EXPECT_EQ(page.data, (std::array<std::uint8_t*, 4>{nullptr, m.s.ImagePage(3, 7), nullptr, m.s.ImagePage(3, 7)}));
    page = m.s.PageData(4, 7);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(page.data[0], m.s.ImagePage(4, 7));

    // Style 3: in place, page 0 the socket's table page, nothing where bad.
    EXPECT_EQ(m.s.Translate(12), All(12));
    page = m.s.PageData(12, 0);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    EXPECT_EQ(page.data[0], nullptr);
    EXPECT_EQ(page.data[2], nullptr);
    EXPECT_EQ(m.Bytes(page.data[1]), mixedtest::ExpectedTablePage(m.ImagePage(12, 0), "1tbB", {}));
    // A table lists the socket's bad blocks of the whole device and not just those of its own
    // partition: DUT 3's table in block 12 names block 21 of P3.
    EXPECT_EQ(m.Bytes(page.data[3]), mixedtest::ExpectedTablePage(m.ImagePage(12, 0), "1tbB", {21}));
    page = m.s.PageData(12, 1);
    EXPECT_EQ(page.data, (std::array<std::uint8_t*, 4>{nullptr, m.s.ImagePage(12, 1), nullptr, m.s.ImagePage(12, 1)}));
    page = m.s.PageData(13, 0);
    for (int s = 0; s < 4; ++s) ASSERT_NE(page.data[s], nullptr);
    // DUT 0 is bad in block 12 but good in 13, so its table appears here and names both 3 and 12.
    EXPECT_EQ(m.Bytes(page.data[0]), mixedtest::ExpectedTablePage(m.ImagePage(13, 0), "1tbB", {3, 12}));
    page = m.s.PageData(13, 1);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);

    // Style 1: skipped on the socket, common data.
    EXPECT_EQ(m.s.Translate(21), (Phys{21, 21, 21, 22}));
    page = m.s.PageData(21, 0);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(page.data[0], m.s.ImagePage(21, 0));
}

TEST(MixedStyleLayout, OnlyTheCopysOwnPagesBecomeTablePages)
{
    // 512-byte pages: one table page describes 2048 blocks, all of this
    // device's; page 1 of a table block keeps the image's data.
    SchemeOnHost s;
    s.params.dev_blocks = 2048;
    s.params.image_blocks = 2048;
    s.params.page_size = 512;
    s.params.spare_size = 16;
    s.Host().SetSocketsInJob(0xF);
    // P2's two data blocks are 2046 and 2047, the last of the device, which are also the blocks of
    // the window made below.
    mixedtest::SetPartitions(s.Host(), {{0, 2039, 2000}, {2040, 2047, 2, kAbsent, 2}});
    s.Build(kMixedStyleId);
    ASSERT_EQ(s.PowerUp({{7, 0x2}}), 0);
    s.MakeImage(2046, 2);
    // Block 7 is bad on DUT 1 only, so that socket's page is the one to look at. The page is 528
    // bytes long: 512 of main area and 16 of spare.
    auto page = s.PageData(2047, 0);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const std::vector<std::uint8_t> image0(s.ImagePage(2047, 0), s.ImagePage(2047, 0) + 528);
    EXPECT_EQ(std::vector<std::uint8_t>(page.data[1], page.data[1] + 528),
              mixedtest::ExpectedTablePage(image0, "Bbt0", {7}, 2048));
    page = s.PageData(2047, 1);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    // The pointer itself is compared: page 1 is handed out straight from the window and not from a
    // buffer of the scheme.
    EXPECT_EQ(page.data[0], s.ImagePage(2047, 1));
}

TEST(MixedStyleLayout, BlocksWithoutAPlaceOnAnActiveSocketAreRefused)
{
    {
        // Style 5 is accepted when the scheme is built and powered up; the refusal comes at the
        // first Translate.
        Mixed m({{0, 9, 5, kAbsent, 5}});
        m.Build();
        ASSERT_EQ(m.s.PowerUp({}), 0);
        const sim::HostException e = simtest::Raised([&] { m.s.Translate(2); });
        EXPECT_EQ(e.code, 40u) << "unsupported style";
        EXPECT_EQ(e.line, 640u);
        EXPECT_FALSE(e.has_message);
    }
    // Bad blocks that the limits would have refused (the check is left out
    // here) push the reverse skip below block 0.
    Mixed m({{0, 2, 2, kAbsent, 2}});
    m.Build();
    // Reports the blocks straight to the scheme instead of through PowerUp, whose limit check
    // would have failed DUT 1 first: this partition has one block beyond its data.
    m.s.scheme->NewDevicesNotify();
    for (std::uint32_t b : {0u, 1u, 2u}) m.s.scheme->ReportBadBlock(0x2, b);
    // With blocks 0..2 all bad on DUT 1, the reverse search for image block 2 finds no good block.
    // DUT 1 is still in the job, so the call raises an exception.
    const sim::HostException e = simtest::Raised([&] { m.s.Translate(2); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_EQ(e.line, 573u);
    EXPECT_FALSE(e.has_message);
}

TEST(MixedStyleLayout, ReverseSkipOfAFailedSocketRaisesNothing)
{
    // DUT 1 has more bad blocks at the top than the partition spares: it is
    // failed, and its placement below Start is left to the engine's guard.
    Mixed m({{0, 9, 5}, {10, 12, 2, kAbsent, 2}});
    m.Build();
    // P2 spares one block, and DUT 1 has two bad ones in it, 11 and 12. The power-up still returns
    // 0 because three sockets remain.
    ASSERT_EQ(m.s.PowerUp({{11, 0x2}, {12, 0x2}}), 0);
    EXPECT_EQ(m.s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_BBMARK, 2, 0, 1}}));
    // Going down from 12 past the two bad blocks gives DUT 1 block 10 for image block 12. The next
    // one, 9, already lies below P2's Start of 10.
    EXPECT_EQ(m.s.Translate(12), (Phys{12, 10, 12, 12}));
    EXPECT_EQ(m.s.Translate(11), (Phys{11, 9, 11, 11}));
}

// ---- The exchange of image block 0 with the table block ----

TEST(MixedStyleExchange, ProgrammingWritesTheTableBlockFirst)
{
    // 32 blocks of 4 pages: P2's data at image blocks 29..31, 31 the table block.
    Mixed m({{0, 23, 20}, {24, 31, 3, kAbsent, 2}}, 32, 4);
    m.Build();
    ASSERT_EQ(m.s.PowerUp({{31, 0x1}, {2, 0x4}}), 0);
    // The window holds image blocks 0 and 1 alone, while the host has all 32. The table block's
    // pages therefore have to be fetched from the host's image.
    m.Image(0, 2, 32);

    // Both operations exchange the two blocks, so address and data must change together: block 0
    // takes the place and the pages of 31, and 31 takes those of block 0.
    for (int op : {3, 10}) {
        m.s.Host().SetCurrentOp(op);
        // DUT 0 has block 31 bad, so its table copy goes to 30 even when it is reached through
        // image block 0.
        EXPECT_EQ(m.s.Translate(0), (Phys{30, 31, 31, 31})) << op;
        EXPECT_EQ(m.s.Translate(31), (Phys{0, 0, 0, 0})) << op;
        EXPECT_EQ(m.s.Translate(1), (Phys{1, 1, 1, 1})) << op;
        auto page = m.s.PageData(0, 0);
        EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        // Each socket's page lists its own bad block, 31 on DUT 0 and 2 on DUT 2, on top of the
        // image's page for block 31 and not for block 0.
        EXPECT_EQ(m.Bytes(page.data[0]), mixedtest::ExpectedTablePage(m.HostImagePage(31, 0), "Bbt0", {31}, 32));
        EXPECT_EQ(m.Bytes(page.data[2]), mixedtest::ExpectedTablePage(m.HostImagePage(31, 0), "Bbt0", {2}, 32));
        page = m.s.PageData(0, 3);
        EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(m.Bytes(page.data[0]), m.HostImagePage(31, 3));
        // The partner takes image block 0's pages, whatever the window.
        page = m.s.PageData(31, 2);
        EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(m.Bytes(page.data[0]), m.HostImagePage(0, 2));
    }
    // Verify alone and read: each block at its own place with its own data.
    for (int op : {0, 13}) {
        m.s.Host().SetCurrentOp(op);
        EXPECT_EQ(m.s.Translate(0), All(0)) << op;
        EXPECT_EQ(m.s.Translate(31), (Phys{30, 31, 31, 31})) << op;
        const auto page = m.s.PageData(0, 3);
        EXPECT_EQ(page.data[0], m.s.ImagePage(0, 3)) << op;
    }
}

TEST(MixedStyleExchange, ShortImageFetchIsRefused)
{
    Mixed m({{0, 23, 20}, {24, 31, 3, kAbsent, 2}}, 32, 4);
    m.Build();
    ASSERT_EQ(m.s.PowerUp({}), 0);
    // Page 1 of image block 0 needs page 1 of block 31 under operation 10, and 16 blocks do not
    // reach that far.
    m.Image(0, 2, 16);  // the host's image ends before the table block
    m.s.Host().SetCurrentOp(10);
    ExpectRaise([&] { m.s.PageData(0, 1); }, 552, "ImageBufGet Failed");
}

TEST(MixedStyleExchange, ImageBlockZeroOutsideThePartitionsExchangesNothing)
{
    Mixed m({{1, 23, 20}, {24, 31, 3, kAbsent, 2}}, 32, 4);
    m.Build();
    // P1 starts at 1, so image block 0 belongs to no partition and its selection is cleared. The
    // table block then has no partner and keeps its own place and data, even under operation 10.
    EXPECT_FALSE(m.s.Host().MapSelected(1, 0));
    EXPECT_TRUE(m.s.Host().MapSelected(1, 31));
    ASSERT_EQ(m.s.PowerUp({}), 0);
    m.Image(30, 2, 32);
    m.s.Host().SetCurrentOp(10);
    EXPECT_EQ(m.s.Translate(31), All(31));
    EXPECT_EQ(m.s.Translate(0), kNowhere);
    const auto page = m.s.PageData(31, 1);
    EXPECT_EQ(page.data[0], m.s.ImagePage(31, 1));
}

// ---- Bad-block limits ----

TEST(MixedStyleLimits, ASocketOverAPartitionsLimitFails)
{
    // `bad` maps a device block to its socket mask. `answer` is the power-up's result: 0 as long
    // as a socket is left, 1 when none is.
    struct Row {
        const char* name;
        BadBlocks bad;
        std::vector<std::string> lines;
        std::vector<sim::FailReport> reports;
        int answer;
    };
    // One report per failed socket: the mask carries a single bit, also when several sockets fail
    // in the same power-up.
    auto fail = [](std::uint8_t mask) { return sim::FailReport{AlgorithmTypes::DEV_OP_BBMARK, mask, 0, 1}; };
    BadBlocks eleven, all_over;
    for (std::uint32_t b = 1; b <= 11; ++b) eleven[b] = 0x1;
    // Adds DUT 1 to blocks that already have DUT 0's bit. DUT 1 ends with 10 bad blocks and
    // passes, while DUT 0 has an eleventh and fails.
    for (std::uint32_t b = 1; b <= 10; ++b) eleven[b] |= 0x2;  // ten: just allowed
    eleven[150] = 0x4;
    eleven[151] = 0x4;
    eleven[152] = 0x4;
    for (std::uint32_t b = 1; b <= 11; ++b) all_over[b] = 0xF;
    const Row rows[] = {
        {"within the limits", {{5, 0x1}, {150, 0x2}, {151, 0x2}}, {}, {}, 0},
        {"over a limit in each of two partitions",
         eleven,
         {"There are too many bad blocks(11) in partition#0 on DUT0, only #10 BB allowed\n",
          "There are too many bad blocks(3) in partition#1 on DUT2, only #2 BB allowed\n"},
         {fail(0x1), fail(0x4)},
         0},
        {"no socket left", all_over,
         {"There are too many bad blocks(11) in partition#0 on DUT0, only #10 BB allowed\n",
          "There are too many bad blocks(11) in partition#0 on DUT1, only #10 BB allowed\n",
          "There are too many bad blocks(11) in partition#0 on DUT2, only #10 BB allowed\n",
          "There are too many bad blocks(11) in partition#0 on DUT3, only #10 BB allowed\n"},
         {fail(0x1), fail(0x2), fail(0x4), fail(0x8)},
         1},
    };
    for (const Row& r : rows) {
        // P2's limit of 50 is cut to the 2 blocks beyond its data.  P3 overlaps
        // P2: its blocks count in P2 only.  P4 (style 0, End absent) allows any number.
        Mixed m({{0, 99, 90}, {100, 199, 98, kAbsent, kAbsent, 50}, {150, 160, 1, kAbsent, 0, 0}, {500, kAbsent, 1, kAbsent, 0}});
        // In the first row DUT 1 has blocks 150 and 151 bad. They lie in P3 as well, whose limit
        // is 0, so the socket would fail if they were counted there too.
        m.Build();
        EXPECT_EQ(m.s.PowerUp(r.bad), r.answer) << r.name;
        EXPECT_EQ(m.s.ChecksLog(), r.lines) << r.name;
        EXPECT_EQ(m.s.Host().FailReports(), r.reports) << r.name;
    }
}

// ---- Table read-back ----

// The pages one socket's device holds at the table's nominal blocks, as the
// engine reads them: one 16-bit word per byte.
std::vector<std::uint16_t> Words(const std::vector<std::uint8_t>& page)
{
    // Each byte becomes the low half of its own word, so a page of n bytes gives n words.
    return std::vector<std::uint16_t>(page.begin(), page.end());
}

// What one scan produced: the blocks asked for in query order, the scheme's answer, and the table
// with one byte per device block.
struct ReadBack {
    std::vector<int> blocks;  // the blocks the scheme asked for
    int answer;
    std::vector<std::uint8_t> table;
};

// Runs the power-up's table scan with copies[q][dut] as the page read for query q.
ReadBack ScanTables(BadBlockMgr& scheme, const std::vector<std::vector<std::vector<std::uint8_t>>>& copies)
{
    // Follows the order of the power-up: start the scan afresh, ask for each page and hand it
    // back, then fetch the result. The fresh start lets one scheme be scanned several times
    // without marks from an earlier scan.
    ReadBack out;
    scheme.BB_InitialHandleBBMark();
    for (int q = 0; q < scheme.BB_TableGetNumPages(); ++q) {
        // Starts at -1, so a query that leaves the block or page unset is noticed.
        int block = -1, page = -1;
        EXPECT_EQ(scheme.BB_TableQueryPage(q, block, page), 1);
        EXPECT_EQ(page, 0);
        out.blocks.push_back(block);
        // The words have to live until BB_TableAnalyzeResult returns, as `pages` only points into
        // them.
        std::vector<std::uint16_t> words[4];
        std::uint16_t* pages[4];
        for (int s = 0; s < 4; ++s) {
            words[s] = Words(copies.at(static_cast<std::size_t>(q)).at(static_cast<std::size_t>(s)));
            pages[s] = words[s].data();
        }
        EXPECT_EQ(scheme.BB_TableAnalyzeResult(q, pages), 1);
    }
    int block = 0, page = 0;
    // The index one past the last page must be answered with 0, which tells the caller that there
    // is nothing more to read.
    EXPECT_EQ(scheme.BB_TableQueryPage(scheme.BB_TableGetNumPages(), block, page), 0);
    // The filler differs from both 0 and the socket masks used, so an entry the scheme does not
    // write shows up in the comparison.
    out.table.assign(scheme.m_dev_blocks, 0xEE);
    out.answer = scheme.BB_GetBadBlockInfo(out.table.data());
    return out;
}

TEST(MixedStyleReadBack, TablesWrittenOnEachDeviceSizeReadBack)
{
    for (std::uint32_t dev : {1024u, 2048u, 4096u}) {
        SCOPED_TRACE(dev);
        // P1 leaves 26 blocks beyond its data and P2 leaves 22, so the few bad blocks planted here
        // stay within the limits at each size.
        Mixed m({{0, dev - 25, dev - 50}, {dev - 24, dev - 1, 2, kAbsent, 2}}, dev, 4);
        m.Build();
        BadBlocks bad = {{dev - 1, 0x1}, {5, 0x2}, {7, 0x8}};
        // On the 4096-block device both blocks are added. They fall into sector 1 of the table,
        // which describes blocks from 2048 on: block 2100 is in its byte 13, since 52 / 4 = 13.
        if (dev > 2048) bad[2100] = 0x2;
        if (dev > 3000) bad[3000] = 0x8;
        ASSERT_EQ(m.s.PowerUp(bad), 0);
        m.Image(dev - 2, 2);
        // What each device holds: the copy of image block dev - 1 ("Bbt0") at
        // dev - 1, of dev - 2 at dev - 2; on DUT 0 both one lower (dev - 1 bad).
        std::vector<std::uint8_t> copy[2][4];
        // The first index is the image block, 0 for dev - 2 and 1 for dev - 1. The bytes are
        // copied at once, before the next PageData call can replace what the pointers lead to.
        for (std::uint32_t k = 0; k < 2; ++k) {
            const auto page = m.s.PageData(dev - 2 + k, 0);
            for (int s = 0; s < 4; ++s) copy[k][s] = m.Bytes(page.data[s]);
        }
        // Turns the masks round: from sockets per block to a list of blocks per socket, the form
        // ExpectedTablePage takes.
        std::vector<std::uint32_t> listed[4];
        for (const auto& b : bad)
            for (int s = 0; s < 4; ++s)
                if (b.second & (1u << s)) listed[s].push_back(b.first);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(copy[1][s], mixedtest::ExpectedTablePage(m.ImagePage(dev - 1, 0), "Bbt0", listed[s], dev));
            EXPECT_EQ(copy[0][s], mixedtest::ExpectedTablePage(m.ImagePage(dev - 2, 0), "1tbB", listed[s], dev));
        }
        const std::vector<std::uint8_t> erased(m.s.PageBytes(), 0xFF);
        // The scan asks for dev - 2 first. There DUT 0 has the "Bbt0" copy, moved down by its bad
        // last block, and at dev - 1 it has nothing. Either signature must therefore be accepted
        // in either block, and one copy must be enough.
        const ReadBack r = ScanTables(*m.s.scheme, {{copy[1][0], copy[0][1], copy[0][2], copy[0][3]},
                                                    {erased, copy[1][1], copy[1][2], copy[1][3]}});
        EXPECT_EQ(r.blocks, (std::vector<int>{static_cast<int>(dev - 2), static_cast<int>(dev - 1)}));
        ASSERT_EQ(r.answer, 1);
        // The sockets' separate tables are merged into one byte per block with a bit per socket,
        // so the result equals the masks given to the power-up: 0x1 at dev - 1, 0x2 at 5 and 0x8
        // at 7.
        std::vector<std::uint8_t> expected(dev, 0);
        for (const auto& b : bad) expected[b.first] = b.second;
        EXPECT_EQ(r.table, expected);
    }
}

TEST(MixedStyleReadBack, OnlyValidCopiesCountAndEverySocketNeedsOne)
{
    // 2048 blocks: sector 1 (blocks 2048..) is in use and its parity checked.
    const std::uint32_t dev = 2048;
    Mixed m({{0, dev - 25, dev - 50}, {dev - 24, dev - 1, 2, kAbsent, 2}}, dev, 4);
    m.Build();
    ASSERT_EQ(m.s.PowerUp({{9, 0x1}}), 0);
    m.Image(dev - 2, 2);
    const auto page = m.s.PageData(dev - 1, 0);
    // Only DUT 0 has a bad block, so DUT 1's copy is a valid table without marks.
    const std::vector<std::uint8_t> clean = m.Bytes(page.data[1]), dut0 = m.Bytes(page.data[0]);
    std::vector<std::uint8_t> other = clean;  // a copy that marks block 40 bad
    // A byte describes four blocks with two bits each, the lowest bits first. Block 40 is 40 / 4 =
    // byte 10, and 0xFC clears its two bits.
    other[10] = 0xFC;
    // The changed byte needs a new parity, or the copy would be ignored like the broken ones
    // below.
    const std::vector<std::uint8_t> other_parity = reference::Rs1024SectorParity(other.data());
    std::copy(other_parity.begin(), other_parity.end(), other.begin() + 518);
    std::vector<std::uint8_t> broken = other, unsigned_copy = other, broken_late = other;
    broken[100] ^= 0x01;          // sector 0 data no longer matches its parity
    broken_late[528 + 3] = 0x00;  // nor sector 1's
    // The signature is not part of the parity, so this copy fails by its signature alone.
    std::memcpy(unsigned_copy.data() + 514, "Bbt1", 4);

    struct Row {
        const char* name;
        std::vector<std::uint8_t> second;  // DUT 2's second copy
        bool marks_40;
    };
    const Row rows[] = {
        {"a second valid copy adds its marks", other, true},
        {"a copy with a broken sector 0 is ignored", broken, false},
        {"a copy with a broken sector 1 is ignored", broken_late, false},
        {"a copy without signature is ignored", unsigned_copy, false},
    };
    for (const Row& r : rows) {
        // DUT 2's first copy is valid and clean in each row, so the answer is 1 whatever the
        // second one holds. The mark for block 40 appears only if the second copy was taken.
        const ReadBack back = ScanTables(*m.s.scheme, {{dut0, clean, clean, clean}, {dut0, clean, r.second, clean}});
        ASSERT_EQ(back.answer, 1) << r.name;
        EXPECT_EQ(back.table[9], 0x1) << r.name;
        // The clean first copy does not cancel the mark of the second: a block counts as bad when
        // one valid copy says so. The bit 0x4 is DUT 2.
        EXPECT_EQ(back.table[40], r.marks_40 ? 0x4 : 0) << r.name;
    }
    const std::vector<std::uint8_t> erased(m.s.PageBytes(), 0xFF);
    // DUT 3 without a valid copy: no answer.
    EXPECT_EQ(ScanTables(*m.s.scheme, {{dut0, clean, clean, broken}, {dut0, clean, clean, erased}}).answer, 0);
    // ... unless it has left the job.
    m.s.Host().DeviceFailReport(AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1);
    EXPECT_EQ(ScanTables(*m.s.scheme, {{dut0, clean, clean, broken}, {dut0, clean, clean, erased}}).answer, 1);
    // The scan before this call was answered with 1, so the 0 comes from the null pointer and not
    // from a lacking copy.
    EXPECT_EQ(m.s.scheme->BB_GetBadBlockInfo(nullptr), 0);
}

TEST(MixedStyleReadBack, InPlaceTablesAreReadFromTheFirstTablePartition)
{
    Mixed m({{0, 9, 5}, {20, 29, 3, kAbsent, 3}, {40, 49, 4, kAbsent, 2}});
    m.Build();
    EXPECT_EQ(m.s.scheme->BB_TableGetNumPages(), 3);
    int block = 0, page = 0;
    std::vector<int> blocks;
    for (int q = 0; q < 3; ++q) {
        ASSERT_EQ(m.s.scheme->BB_TableQueryPage(q, block, page), 1);
        blocks.push_back(block);
    }
    // P2 keeps its tables in place from its Start, one in each of its 3 data blocks. P3 has table
    // blocks too, but they are not asked for, since P2 comes first.
    EXPECT_EQ(blocks, (std::vector<int>{20, 21, 22}));
    std::uint16_t word = 0;
    std::uint16_t* pages[4] = {&word, &word, &word, &word};
    // Index 3 is one past the last query and must be turned down before the page is read: each
    // pointer leads to a single word, far less than a table page.
    EXPECT_EQ(m.s.scheme->BB_TableAnalyzeResult(3, pages), 0);
}

TEST(MixedStyleReadBack, OnlyTablePartitionsAskForTablesAndTheBlankCheckIsEachObjectsOwn)
{
    struct Row {
        std::vector<Partition> parts;
        BBMARK_STYLE_E style;
        int disturb;
        int table_pages;
    };
    // In this order: an object after one that needed the blank check decides afresh.
    const Row rows[] = {
        {{{0, 9, 5, kAbsent, 3}}, BBMARK_TABLE, 1, 5},
        {{{0, 9, 5}, {10, 19, 5, kAbsent, 2}}, BBMARK_TABLE, 0, 5},
        {{{0, 9, 5}}, BBMARK_DEFAULT, 0, 0},
        {{{0, 9, 5, kAbsent, 0}}, BBMARK_DEFAULT, 1, 0},
    };
    for (const Row& r : rows) {
        Mixed m(r.parts);
        m.Build();
        EXPECT_EQ(m.s.scheme->BB_QueryStyle(), r.style);
        EXPECT_EQ(m.s.scheme->BBMDisturbBlankCheck(), r.disturb);
        EXPECT_EQ(m.s.scheme->BB_TableGetNumPages(), r.table_pages);
    }
}

TEST(MixedStyleScheme, MissingHeapBlocksAreRefused)
{
    struct Row {
        std::uint32_t malloc_at;
        std::uint32_t code;
        const char* message;
    };
    // Failing the first or the fifth allocation gives the page-buffer error; the sixth is the
    // bad-block table and ends in an assertion with a code of its own.
    for (const Row& r : {Row{1, 553, "Allocation of page buffer Failed."}, Row{5, 553, "Allocation of page buffer Failed."},
                         Row{6, 32, "assert failed: m_BadBlockInfo_p"}}) {
        Mixed m({{0, 9, 5}});
        m.s.Host().FailMallocAt(r.malloc_at);
        const sim::HostException e = simtest::Raised([&] { m.Build(); });
        EXPECT_EQ(e.code, r.code);
        EXPECT_EQ(e.message, r.message);
        // Only the assertion's source position is pinned down; for the page buffers the code and
        // message are compared.
        if (r.code == 32) {
            EXPECT_EQ(e.line, 416u);
        }
    }
}

}  // namespace

namespace {

TEST(MixedStyleScheme, RegistryListsItInItsPlace)
{
    ose::ConsoleClear();
    BadBlockMgr::GetAllBBSchemes();
    const std::string listing = ose::ConsoleText();
    // The ID is listed in hexadecimal, so 0x9C is 156, and a tab separates it from the scheme's
    // name. The whole line has to match, including its indent and line end.
    const std::string line = "    Mixed style Multiple Partition\tID=0x9C  FileName=table_ecc/BBMgr_MixedStyleMPF.cpp\n";
    const std::size_t at = listing.find(line);
    ASSERT_NE(at, std::string::npos) << listing;
    // ID 139 ("Skip bad blocks MLC3") comes just before it in the registry's order.
    const std::size_t before = listing.find("ID=0x8B");
    ASSERT_NE(before, std::string::npos);
    // The positions in the listing give the order. Both searches were checked for a hit first,
    // since npos would make this comparison meaningless.
    EXPECT_LT(before, at);
}

}  // namespace
