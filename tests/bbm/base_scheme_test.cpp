// What every scheme inherits: the bad-block lists, the base checks, the
// event-log report, the default page placement and the services.
#include <cstring>

#include "bbm_fixture.h"

namespace {

using bbmtest::SchemeTest;
using List = std::vector<std::uint32_t>;

// A scheme that overrides only what has no base behaviour.
class PlainScheme : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    // Identity mapping on the four sockets, so a shifted block number in these tests comes from
    // the base class's skip service and not from the scheme.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        for (int i = 0; i < 4; ++i) phys[i] = logical;
    }
    // Both counts come from plain fields, which lets a test change them between calls to reach the
    // block-count check.
    std::uint32_t NumBlocksProgGet() override { return prog_blocks; }
    std::uint32_t NumBlocksReadGet() override { return read_blocks; }
    // Placement of its own, which read must not use.
    void PageDataGet(std::uint32_t, std::uint32_t, DATA_MODE_E& mode, std::uint8_t* data[4], ImagePageInfo&) override
    {
        // Mode and pointers both differ from what the base placement answers, so a test can tell
        // which of the two versions ran.
        mode = DATA_MODE_PER_SKT;
        for (int i = 0; i < 4; ++i) data[i] = nullptr;
    }
    std::uint32_t prog_blocks = 1004;
    std::uint32_t read_blocks = 1004;
};

class SchemeBase : public SchemeTest {
protected:
    void SetUp() override
    {
        SchemeTest::SetUp();
        // The base fixture's SetUp comes first because the construction takes its params. The cast
        // is valid since PlainScheme is the type constructed here.
        scheme = static_cast<PlainScheme*>(BadBlockMgr::ConstructInPool<PlainScheme>(&params));
    }
    void TearDown() override
    {
        // The test framework runs TearDown even when SetUp fails, so the scheme may still be null.
        // It is released before the base fixture takes its own state down.
        if (scheme) scheme->DeleteObj();
        SchemeTest::TearDown();
    }
    std::vector<std::string> Log() { return p.Host().EventLog(); }
    PlainScheme* scheme = nullptr;
};

TEST_F(SchemeBase, ReportsBeforeInitializeRaise32)
{
    // Before Initialize a page counts 2048 words. The next test expects 2112 once Initialize has
    // read a spare-area setting of 3.
    EXPECT_EQ(scheme->NumWordsProgPerPageGet(0, 0), 2048u);
    // Lambdas without captures convert to plain function pointers, so both calls can share one
    // loop and one expected error.
    void (*calls[])(BadBlockMgr*) = {[](BadBlockMgr* s) { s->ReportBadBlock(1, 5); },
                                     [](BadBlockMgr* s) { s->NewDevicesNotify(); }};
    for (auto call : calls) {
        sim::HostException e = Raised([&] { call(scheme); });
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.message, "not intialized");
    }
}

TEST_F(SchemeBase, InitializeReadsTheRequiredAreaAndLogsTheSpareAreaChoice)
{
    p.Host().SetValue("Required good block area: Start block", 100);
    p.Host().SetValue("Required good block area: Number of blocks", 10);
    p.Host().SetValue("Spare area", 3);
    scheme->Initialize();
    EXPECT_EQ(scheme->m_needed_good_blk_start, 100u);
    EXPECT_EQ(scheme->m_needed_good_blk_size, 10u);
    // The setting is 3 but the field becomes 1: it holds whether the spare area is programmed,
    // while the chosen kind shows up in the log line.
    EXPECT_EQ(scheme->m_prog_spare_area, 1u);
    EXPECT_EQ(scheme->m_initialized, 1u);
    // Initialize also registers the scheme in this static pointer, so the scheme initialized last
    // is the one found there.
    EXPECT_EQ(LM_Phapi::m_BBMgr_p, scheme);
    EXPECT_EQ(scheme->NumWordsProgPerPageGet(0, 0), 2112u);
    EXPECT_EQ(scheme->NumWordsReadPerPageGet(7, 3), 2112u);
    EXPECT_EQ(Log(), std::vector<std::string>{"Spare Area settings = ecc linux"});
    EXPECT_EQ(ose::ConsoleText(),
              "Please note spare area will normally programmed even set as DISABLED unless BBM has other handling\n"
              "BadBlockMgr: _BB_DEBUG defined, parameterchecks are enabled\n");

    // The index is the setting's value. Value 6 lies past the named settings and must still
    // produce a log line instead of an error.
    const char* names[] = {"unused", "enabled", "ecc", "ecc linux", "update ecc field", "ecc imx31", "unkonw option"};
    for (std::uint32_t v = 0; v < 7; ++v) {
        p.Host().SetValue("Spare area", v);
        scheme->Initialize();  // a second run replaces the lists, leaks none
        // Every Initialize adds its line to the same log, so the newest entry is the one to
        // compare.
        EXPECT_EQ(Log().back(), std::string("Spare Area settings = ") + names[v]);
    }
}

TEST_F(SchemeBase, ARequiredAreaBeyondTheDeviceIsRefused)
{
    // The device has 1024 blocks and the area's end may equal that: 1020 + 4 passes, 1020 + 10 =
    // 1030 does not. In 32 bits 1 + 0xFFFFFFFF gives 0, which a plain comparison of the sum would
    // accept. An empty area passes at 1024 but not at 0xFFFFFFFF, so the start is bounded too.
    struct AreaCase {
        std::uint32_t start, size;
        bool refused;
    };
    // A sum that wraps past 32 bits lies beyond the device as well: it must
    // not turn into an empty area.
    const AreaCase cases[] = {
        {1020, 10, true},         {1020, 4, false},         {0, 1024, false},          {0, 1025, true},
        {1, 0xFFFFFFFFu, true},   {0xFFFFFFFFu, 1, true},   {0xFFFFFFFFu, 0, true},    {1024, 0, false},
        {0x80000000u, 0x80000000u, true},
    };
    for (const AreaCase& c : cases) {
        p.Host().SetValue("Required good block area: Start block", c.start);
        p.Host().SetValue("Required good block area: Number of blocks", c.size);
        if (!c.refused) {
            scheme->Initialize();  // ends at or before the device's end
            continue;
        }
        sim::HostException e = Raised([&] { scheme->Initialize(); });
        EXPECT_EQ(e.code, 553u) << c.start << " + " << c.size;
        EXPECT_EQ(e.message, "NeededGoodBlock area exceeds device size.") << c.start << " + " << c.size;
    }
    // This test sets no spare-area value, and neither the accepted nor the refused runs write a
    // log line.
    EXPECT_TRUE(Log().empty());
}

// Array index and mask bit i mean the same socket, but the log names it Skt(4 - i): index 0 is
// Skt4 and index 3, mask 0x8, is Skt1.
struct CheckCase {
    const char* what;
    std::uint32_t area_start, area_size;
    List bad[4];
    std::uint8_t failed;                // DUTs failed, reported in ascending order
    std::vector<std::string> log;       // lines of BadBlocksReadNotify
    // 1 when the four sockets have all failed and nothing is left to work on, 0 as long as one
    // remains.
    int answer;
};

// Blocks 10 to 220 in steps of 10. Block 0 is left out so that the count is the one rule these
// blocks break when no area is required.
List TwentyTwo()
{
    List blocks;
    for (std::uint32_t b = 1; b <= 22; ++b) blocks.push_back(b * 10);
    return blocks;
}

// An area of 100 + 10 covers blocks 100 to 109, so 99 and 110 on the neighbouring sockets must
// pass. With 5 + 10, index 0 has both block 0 and block 6 bad but gets just the block 0 text, and
// block 20 lies outside the area.
const CheckCase kCheckCases[] = {
    {"no bad blocks", 0, 0, {}, 0, {}, 0},
    {"too many on index 2", 0, 0, {{}, {}, TwentyTwo(), {}}, 0x4, {"To many bad blocks on Skt2, need:22 blocks"}, 0},
    {"block 0 on index 3", 0, 0, {{}, {}, {}, {0, 9}}, 0x8, {"Block 0 is bad on Skt1"}, 0},
    {"area 100+10: 109 fails, 110 does not", 100, 10, {{109}, {110}, {99}, {}}, 0x1,
     {"Bad block in Required good block area on Skt4"}, 0},
    {"one text per socket, the first hit", 5, 10, {{0, 6}, {6, 20}, {20}, {}}, 0x3,
     {"Block 0 is bad on Skt4", "Bad block in Required good block area on Skt3"}, 0},
    {"every socket failed: stop", 0, 0, {{0}, {0}, {0}, {0}}, 0xF,
     {"Block 0 is bad on Skt4", "Block 0 is bad on Skt3", "Block 0 is bad on Skt2", "Block 0 is bad on Skt1"}, 1},
};

class BaseChecks : public SchemeTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BaseChecks, FailExactlyTheSocketsThatBreakTheRules)
{
    const CheckCase& c = GetParam();
    // The area has to be set before Initialize, which is where the scheme reads it.
    p.Host().SetValue("Required good block area: Start block", c.area_start);
    p.Host().SetValue("Required good block area: Number of blocks", c.area_size);
    BadBlockMgr* s = BadBlockMgr::ConstructInPool<PlainScheme>(&params);
    s->Initialize();
    Report(s, c.bad);
    EXPECT_EQ(s->BadBlocksReadNotify(), c.answer);
    EXPECT_EQ(p.Host().EventLog(), c.log);
    // One report per failed socket, each with a single mask bit: a failed value of 0x3 expects two
    // reports with masks 1 and 2, not one report with 3.
    std::vector<sim::FailReport> expected;
    for (int i = 0; i < 4; ++i)
        if (c.failed & (1u << i))
            expected.push_back({AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << i), 0, 1});
    EXPECT_EQ(p.Host().FailReports(), expected);
    // Reporting 22 blocks leaves 21 in the list, as the list test below shows. BadBlocksReadNotify
    // must therefore bring the count back to the maximum of 20, even on a socket it fails.
    for (int i = 0; i < 4; ++i) EXPECT_LE(s->m_blk_bad_listed[i], 20u);
    s->DeleteObj();
}

INSTANTIATE_TEST_SUITE_P(Table, BaseChecks, ::testing::ValuesIn(kCheckCases));

// The maximum is 20 and the list holds 21 entries, the extra one showing that the maximum was
// passed. The 22nd report raises the found count to 22 but is not stored, so the last entry, index
// 20, is block 21.
TEST_F(SchemeBase, ListsHoldOneMoreThanTheMaximumAndCountEveryReport)
{
    scheme->Initialize();
    List twenty_two;
    for (std::uint32_t b = 1; b <= 22; ++b) twenty_two.push_back(b);
    Report(scheme, {{5, 100}, {}, twenty_two, {}});
    EXPECT_EQ(scheme->m_blk_bad_listed[2], 21u);
    EXPECT_EQ(scheme->m_blk_bad_found[2], 22u);
    EXPECT_EQ(scheme->m_blk_bad_list[2][20].block, 21u);
    EXPECT_EQ(scheme->m_blk_bad_list[0][1].block, 100u);
    EXPECT_EQ(scheme->m_blk_bad_list[0][1].replacement, 0u);

    // A new power-up starts from empty lists.
    scheme->NewDevicesNotify();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scheme->m_blk_bad_listed[i], 0u);
        EXPECT_EQ(scheme->m_blk_bad_found[i], 0u);
        // Runs through index 20 to cover the extra entry as well. The stored blocks must be
        // zeroed, not just the counts.
        for (std::uint32_t e = 0; e <= 20; ++e) EXPECT_EQ(scheme->m_blk_bad_list[i][e].block, 0u);
    }
    // Mask bits above the four sockets are ignored.
    scheme->ReportBadBlock(0xFFF0, 7);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(scheme->m_blk_bad_found[i], 0u);

    // A second Initialize with a smaller maximum: the fresh lists start
    // empty, so no count points beyond them or at zeroed entries.
    Report(scheme, {{5, 100}, {}, twenty_two, {}});
    scheme->m_blk_bad_max = 4;
    scheme->Initialize();
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(scheme->m_blk_bad_listed[i], 0u);
        EXPECT_EQ(scheme->m_blk_bad_found[i], 0u);
    }
    // The 22 blocks found earlier on index 2 would exceed the new maximum of 4, so an answer of 0
    // without fail reports shows that the old counts are gone.
    EXPECT_EQ(scheme->BadBlocksReadNotify(), 0);
    EXPECT_TRUE(p.Host().FailReports().empty());
    std::uint32_t phys[4];
    scheme->BlockNumTranslate_Skip(3, phys, 0);
    // With an empty list, block 3 maps to itself. Zeroed entries taken for a bad block 0 would
    // have pushed the result higher.
    EXPECT_EQ(phys[2], 3u);
}

TEST_F(SchemeBase, PostBadBlockInfoWritesOneLinePerSocket)
{
    // 0xD is binary 1101, so bit 1 is clear and its socket, Skt3, gets the disabled text instead
    // of a count.
    p.Host().SetSocketsInJob(0xD);  // DUT 1 is not in the job
    scheme->Initialize();
    Report(scheme, {{5, 100}, {}, {}, {}});
    scheme->PostBadBlockInfo();
    // Lines follow the array index, so Skt4 comes first. The count is padded to two places, which
    // gives the blank in "< 2>".
    EXPECT_EQ(Log(), (std::vector<std::string>{"Skt4 bad blocks= < 2> 5, 100,", "Skt3 bad blocks= <disabled> ",
                                                "Skt2 bad blocks= < 0>", "Skt1 bad blocks= < 0>"}));
    EXPECT_EQ(scheme->m_post_info_cnt, 1u);
}

TEST_F(SchemeBase, PostBadBlockInfoNotesBlocksFoundBeyondTheListAndCutsLongLines)
{
    scheme->Initialize();
    List twenty_two;
    for (std::uint32_t b = 0; b < 22; ++b) twenty_two.push_back(1000 + b);
    Report(scheme, {{}, {}, twenty_two, {}});
    scheme->PostBadBlockInfo();
    // The heading takes 43 characters and each entry, such as " 1000,", takes 6. Seven entries
    // fill the first piece to exactly 85, and the other 14 make a second piece of 84.
    std::string line = "Skt2 bad blocks= <22> found(only 21 listed)";
    for (std::uint32_t b = 0; b < 21; ++b) line += " " + std::to_string(1000 + b) + ",";
    std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[0], "Skt4 bad blocks= < 0>");
    EXPECT_EQ(log[1], "Skt3 bad blocks= < 0>");
    EXPECT_EQ(log.back(), "Skt1 bad blocks= < 0>");
    std::string joined;
    // Skips the two lines before and the one after; what lies between is the long line in its
    // pieces. Joined without a separator they must give the full text, so a cut may neither drop
    // nor add a character.
    for (std::size_t i = 2; i + 1 < log.size(); ++i) {
        joined += log[i];
        EXPECT_LE(log[i].size(), 85u);
        EXPECT_EQ(log[i].back(), ',');
    }
    EXPECT_EQ(joined, line);
    EXPECT_EQ(log[3][0], ' ');
}

TEST_F(SchemeBase, MgrLogMsgCutsAtTheLastCommaThatFits)
{
    std::string line = "Skt4 bad blocks= <40>";
    for (int b = 0; b < 40; ++b) line += " " + std::to_string(b * 7) + ",";
    // The second argument is the buffer's capacity, so it includes the terminating zero.
    scheme->MgrLogMsg(line.c_str(), static_cast<int>(line.size() + 1));
    std::vector<std::string> log = Log();
    ASSERT_GE(log.size(), 3u);
    std::string joined;
    for (std::size_t i = 0; i < log.size(); ++i) {
        joined += log[i];
        EXPECT_LE(log[i].size(), 85u);
        EXPECT_EQ(log[i].back(), ',');
        if (i > 0) {
            // The cut falls right after a comma, so the blank before the next number opens the
            // following piece.
            EXPECT_EQ(log[i][0], ' ');
        }
        // The cut is at the last comma: the next number would not have fitted.
        if (i + 1 < log.size()) {
            // The find gives the length of the next piece's first number with its blank and comma.
            // Had it fitted within 85 characters, the cut came too early.
            EXPECT_GT(log[i].size() + log[i + 1].find(',') + 1, 85u);
        }
    }
    EXPECT_EQ(joined, line);
}

TEST_F(SchemeBase, MgrLogMsgPostsShortTextsWholeAndCutsCommalessTextsByLength)
{
    scheme->MgrLogMsg("short, text", 200);
    scheme->MgrLogMsg("", 10);
    std::string exact(85, 'x');
    scheme->MgrLogMsg(exact.c_str(), 0);  // no capacity: whole
    // An empty text still makes a line of its own, and exactly 85 characters stay in one piece.
    EXPECT_EQ(Log(), (std::vector<std::string>{"short, text", "", exact}));

    std::string plain(200, 'y');
    // 200 characters without a comma split as 85 + 85 + 30. The three lines posted before make
    // these entries 3 to 5.
    scheme->MgrLogMsg(plain.c_str(), 300);
    std::vector<std::string> log = Log();
    ASSERT_EQ(log.size(), 6u);
    EXPECT_EQ(log[3].size(), 85u);
    EXPECT_EQ(log[4].size(), 85u);
    EXPECT_EQ(log[5].size(), 30u);

    // The capacity bounds what is read.
    std::string longer(120, 'z');
    scheme->MgrLogMsg(longer.c_str(), 50);
    EXPECT_EQ(Log().back(), std::string(50, 'z'));
}

TEST_F(SchemeBase, TheSkipServiceCountsBadBlocksFromItsStartBlock)
{
    // Index 3 is left out of the job, so its bad blocks at the device's end can push a result past
    // the last block without raising an error.
    p.Host().SetSocketsInJob(0x7);
    scheme->Initialize();
    Report(scheme, {{2, 3, 7}, {}, {}, {1020, 1021, 1022, 1023}});
    // Good blocks of index 0 in order, with 2, 3 and 7 bad: logical 2 skips two blocks and becomes
    // 4, logical 5 skips three and becomes 8.
    const std::uint32_t from_zero[] = {0, 1, 4, 5, 6, 8};
    for (std::uint32_t l = 0; l < 6; ++l) {
        std::uint32_t phys[4];
        scheme->BlockNumTranslate_Skip(l, phys, 0);
        EXPECT_EQ(phys[0], from_zero[l]) << l;
        EXPECT_EQ(phys[1], l);
    }
    std::uint32_t phys[4];
    // Counting starts at block 3, so the bad block 2 below it is ignored and logical 2 stays 2.
    // Logical 3 meets the bad block 3 and becomes 4.
    scheme->BlockNumTranslate_Skip(2, phys, 3);
    EXPECT_EQ(phys[0], 2u);
    scheme->BlockNumTranslate_Skip(3, phys, 3);
    EXPECT_EQ(phys[0], 4u);

    // Beyond the device: only an active socket raises.
    scheme->BlockNumTranslate_Skip(1020, phys, 0);
    EXPECT_EQ(phys[3], 1024u);
    EXPECT_EQ(phys[0], 1023u);
    sim::HostException e = Raised([&] { scheme->BlockNumTranslate_Skip(1021, phys, 0); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_FALSE(e.has_message);
}

class PageWindow : public SchemeBase {
protected:
    void SetUp() override
    {
        SchemeBase::SetUp();
        // Two blocks of 64 pages with 2112 bytes each, so block 2 is the first block that does not
        // fit.
        image.assign(2 * 64 * 2112, 0);
        window = ImagePageInfo{};
        window.beg_data_p = image.data();
        // The end pointer names the window's last byte, not the one after it.
        window.end_data_p = image.data() + image.size() - 1;
        window.data_offset = 0;
    }
    std::uint8_t* Page(std::uint32_t block, std::uint32_t page)
    {
        // Starts with the value the base placement does not answer, so the check below proves that
        // the mode was written.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SKT;
        std::uint8_t* data[4] = {};
        // The qualified name bypasses PlainScheme's override and calls the base placement
        // directly.
        scheme->BadBlockMgr::PageDataGet(block, page, mode, data, window);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(data[i], data[0]);
        return data[0];
    }
    std::vector<std::uint8_t> image;
    ImagePageInfo window{};
};

TEST_F(PageWindow, PagesLieAtTheirImageOffsetWithinTheWindow)
{
    EXPECT_EQ(Page(0, 1), image.data() + 2112);
    // Page 127 is the last in the window: its final byte is the one the end pointer names.
    EXPECT_EQ(Page(1, 63), image.data() + (64 + 63) * 2112);
    // A window that starts at block 1.
    window.data_offset = 64 * 2112;
    // The address is the page's image offset minus the window's: block 1 starts at 64 * 2112, so
    // the difference is 0.
    EXPECT_EQ(Page(1, 0), image.data());
    // A page number equal to the block's page count still passes.
    window.data_offset = 0;
    // Page 64 of block 0 gets the address of page 0 in block 1. The page check lets equality
    // through; 65 is the first value refused.
    EXPECT_EQ(Page(0, 64), image.data() + 64 * 2112);

    std::uint8_t* destination = nullptr;
    scheme->PageDataGetRead(1, 2, destination, window);
    EXPECT_EQ(destination, image.data() + 66 * 2112);
}

TEST_F(PageWindow, PagesOutsideTheImageTheCountsTheBlockOrTheWindowRaise40)
{
    struct Bad {
        const char* what;
        std::uint32_t block, page, data_offset, prog, read;
    } cases[] = {
        {"beyond the window's end", 2, 0, 0, 1004, 1004},
        {"beyond the image", 1024, 0, 0, 2000, 2000},
        {"beyond both block counts", 6, 0, 6 * 64 * 2112, 5, 4},
        {"page beyond the block", 0, 65, 0, 1004, 1004},
        {"before the window", 0, 0, 2112, 1004, 1004},
    };
    for (const Bad& c : cases) {
        window.data_offset = c.data_offset;
        scheme->prog_blocks = c.prog;
        scheme->read_blocks = c.read;
        sim::HostException e = Raised([&] { Page(c.block, c.page); });
        EXPECT_EQ(e.code, 40u) << c.what;
        EXPECT_FALSE(e.has_message) << c.what;
    }
    // A block equal to one count passes that test.
    window.data_offset = 0;
    // Block 1 is above the read count of 0 but not above the program count of 1. Exceeding one of
    // the counts is not enough to raise.
    scheme->prog_blocks = 1;
    scheme->read_blocks = 0;
    EXPECT_EQ(Page(1, 0), image.data() + 64 * 2112);
}

TEST_F(PageWindow, ReadUsesTheBasePlacementWhateverTheScheme)
{
    BadBlockMgr::DATA_MODE_E mode;
    std::uint8_t* data[4];
    // A virtual call, unlike the one in Page(), so the override runs and fills both the mode and
    // the array.
    scheme->PageDataGet(0, 1, mode, data, window);  // the scheme's own: per socket, nothing
    EXPECT_EQ(data[0], nullptr);
    std::uint8_t* destination = nullptr;
    scheme->PageDataGetRead(0, 1, destination, window);
    EXPECT_EQ(destination, image.data() + 2112);
}

TEST_F(SchemeBase, SwapEndianReversesGroupsOfTheGivenWidth)
{
    std::uint8_t src[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    std::uint8_t dst[8] = {};
    scheme->BBMgr_SwapEndian(src, 8, dst, 16);
    EXPECT_EQ(std::vector<std::uint8_t>(dst, dst + 8), (std::vector<std::uint8_t>{2, 1, 4, 3, 6, 5, 8, 7}));
    scheme->BBMgr_SwapEndian(src, 8, dst, 32);
    EXPECT_EQ(std::vector<std::uint8_t>(dst, dst + 8), (std::vector<std::uint8_t>{4, 3, 2, 1, 8, 7, 6, 5}));
    // A null destination means the source is rewritten. A count of 4 must leave bytes 5 to 8 as
    // they are.
    scheme->BBMgr_SwapEndian(src, 4, nullptr, 32);  // in place
    EXPECT_EQ(std::vector<std::uint8_t>(src, src + 8), (std::vector<std::uint8_t>{4, 3, 2, 1, 5, 6, 7, 8}));
    std::memset(dst, 0, sizeof dst);
    // The source still holds the result of the swap in place, hence 4, 3, 2. A plain copy has no
    // groups, so the odd count of 3 is accepted and the fourth byte stays 0.
    scheme->BBMgr_SwapEndian(src, 3, dst, 0);  // the bus width: a plain copy
    EXPECT_EQ(std::vector<std::uint8_t>(dst, dst + 4), (std::vector<std::uint8_t>{4, 3, 2, 0}));

    std::vector<std::uint8_t> page(2112), out(2112);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i);
    scheme->BBMgr_SwapEndian(page.data(), 0, out.data(), 16);  // count 0: a whole page
    // The last pair of the page is swapped too, which shows that count 0 reached all 2112 bytes.
    EXPECT_EQ(out[2110], page[2111]);
    EXPECT_EQ(out[2111], page[2110]);

    struct Bad {
        std::uint8_t* s;
        std::uint32_t count;
        std::uint8_t width;
        const char* message;
    } cases[] = {
        {src, 3, 16, "wrong parameters A\n"},
        {src, 6, 32, "wrong parameters A\n"},
        {src, 8, 24, "wrong parameters 2\n"},
        {nullptr, 8, 16, "wrong parameters 1\n"},
    };
    for (const Bad& c : cases) {
        sim::HostException e = Raised([&] { scheme->BBMgr_SwapEndian(c.s, c.count, nullptr, c.width); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
    }
    // A destination without a source is refused too, on every width.
    for (std::uint8_t width : {0, 8, 16, 32}) {
        sim::HostException e = Raised([&] { scheme->BBMgr_SwapEndian(nullptr, 8, dst, width); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "wrong parameters 1\n");
    }
}

TEST_F(SchemeBase, FlexmemcpyTakesTheLowByteOfEachValueOnAnEightBitBus)
{
    const std::uint16_t entries[] = {0x0003, 0x00FF, 0x1234, 0xAB00};
    std::uint8_t bytes[8] = {};
    // The count is in table entries, not bytes: 4 entries are 8 source bytes and give 4 bytes on
    // an 8-bit bus.
    scheme->BBTable_Flexmemcpy(bytes, reinterpret_cast<const std::uint8_t*>(entries), 4, 8);
    EXPECT_EQ(std::vector<std::uint8_t>(bytes, bytes + 4), (std::vector<std::uint8_t>{0x03, 0xFF, 0x34, 0x00}));
    std::uint16_t copy[4] = {};
    scheme->BBTable_Flexmemcpy(reinterpret_cast<std::uint8_t*>(copy), reinterpret_cast<const std::uint8_t*>(entries),
                               4, 16);
    EXPECT_EQ(copy[2], 0x1234);

    // Width and count 0: the bus width and a whole page of entries.
    std::vector<std::uint16_t> page(2112, 0x0155);
    // One byte longer than a page, so the zero checked at index 2112 shows that the copy stopped
    // at 2112 entries.
    std::vector<std::uint8_t> out(2113, 0);
    scheme->BBTable_Flexmemcpy(out.data(), reinterpret_cast<const std::uint8_t*>(page.data()), 0, 0);
    EXPECT_EQ(out[0], 0x55);
    EXPECT_EQ(out[2111], 0x55);
    EXPECT_EQ(out[2112], 0);

    const std::uint8_t* table = reinterpret_cast<const std::uint8_t*>(entries);
    // An unsupported width, a missing destination and a missing source share one error text, so
    // one loop can check them.
    std::function<void()> bad[] = {[&] { scheme->BBTable_Flexmemcpy(bytes, bytes, 2, 32); },
                                   [&] { scheme->BBTable_Flexmemcpy(nullptr, table, 2, 8); },
                                   [&] { scheme->BBTable_Flexmemcpy(bytes, nullptr, 2, 16); }};
    for (auto& call : bad) {
        sim::HostException e = Raised(call);
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "BBTable_Flexmemcpy Error\n");
    }
}

// With `whole` at 0 the image is compared with `maximum` alone. Otherwise the image is checked
// against `whole`, and the die's share, img_end - img_start, against both the die window and
// `maximum`.
struct SizeCase {
    const char* what;
    std::uint32_t image, maximum;
    std::uint32_t whole, avail_start, avail_end, img_start, img_end;
    const char* message;  // null: answers the image size
};

// "windows fit" passes a 300-byte image with a maximum of 100, because the die's share is just 100
// bytes. In the die window case the share of 150 exceeds the window of 200 - 100 = 100 while the
// maximum of 1000 leaves room, so the two checks are told apart.
const SizeCase kSizeCases[] = {
        {"fits", 200, 200, 0, 0, 0, 0, 0, nullptr},
        {"too large", 300, 200, 0, 0, 0, 0, 0,
         "User data image size exceeds maximum available size (300 bytes provided, 200 bytes max)"},
        {"windows fit", 300, 100, 400, 100, 200, 0, 100, nullptr},
        {"beyond the whole size", 500, 100, 400, 0, 0, 0, 0,
         "Whole user data image size exceeds whole maximum available size on the devic (500 bytes provided, 400 "
         "bytes max)"},
        {"die share beyond the die window", 300, 1000, 400, 100, 200, 0, 150,
         "User data image size for the Die exceeds maximum available size on the Die (150 bytes provided, 100 "
         "bytes max)"},
        {"die window beyond the scheme's maximum", 300, 50, 400, 100, 200, 0, 100,
         "User data image size exceeds maximum available size on the Die for the requirement of the BadBlockScheme "
         "(100 bytes provided, 50 bytes max)"},
};

class ImageSize : public SchemeTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(ImageSize, UserDataSizeCheckComparesTheImageAndTheDieWindows)
{
    {
        const SizeCase& c = GetParam();
        p.Host().SetImage(std::vector<std::uint8_t>(c.image));
        BadBlockMgr::BB_SCHEME_PARAMS lp = params;
        lp.whole_avail_sz_bytes = c.whole;
        lp.die_avail_start = c.avail_start;
        lp.die_avail_end = c.avail_end;
        lp.die_img_start = c.img_start;
        lp.die_img_end = c.img_end;
        BadBlockMgr* s = BadBlockMgr::ConstructInPool<PlainScheme>(&lp);
        if (!c.message) {
            // Success answers the whole image size, not the die's share: 300 in the "windows fit"
            // case.
            EXPECT_EQ(s->UserDataSizeCheck(c.maximum), c.image);
        } else {
            try {
                s->UserDataSizeCheck(c.maximum);
                ADD_FAILURE() << "no error raised";
            } catch (const sim::HostException& e) {
                EXPECT_EQ(e.code, 41u);
                EXPECT_EQ(e.message, c.message);
            }
        }
        s->DeleteObj();
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ImageSize, ::testing::ValuesIn(kSizeCases));

// A host whose image-size text is given by the test.
class SizeTextHost : public sim::SimHost {
public:
    using sim::SimHost::SimHost;
    // Replaces the image-size text at index 18 and passes other indexes on to the simulated host.
    const char* ParamStrGet(int index) override { return index == 18 ? size_text : sim::SimHost::ParamStrGet(index); }
    const char* size_text = "0";
};

TEST_F(SchemeTest, AnImageSizeBeyond32BitsIsTooLargeOnEveryHost)
{
    SizeTextHost host(p.Controller());
    BadBlockMgr::BB_SCHEME_PARAMS lp = params;
    // Changes a local copy of the parameters, so just this scheme talks to the substitute host.
    lp.flashapi_p = &host;
    BadBlockMgr* s = BadBlockMgr::ConstructInPool<PlainScheme>(&lp);
    // 2^32 + 200: its low 32 bits alone would pass a 1000-byte maximum.
    host.size_text = "4294967496";
    sim::HostException e = Raised([&] { s->UserDataSizeCheck(1000); });
    EXPECT_EQ(e.code, 41u);
    EXPECT_EQ(e.message, "User data image size exceeds maximum available size (-1 bytes provided, 1000 bytes max)");
    // The largest size that 32 bits hold is still valid and passes against an equal maximum. The
    // same scheme sees the new text, so the size is read at each check.
    host.size_text = "4294967295";
    EXPECT_EQ(s->UserDataSizeCheck(0xFFFFFFFFu), 0xFFFFFFFFu);
    s->DeleteObj();
}

TEST_F(SchemeBase, MandatorySettingsAndSocketNumbers)
{
    p.Host().SetValue("Blocks of Private Area", 12);
    std::uint32_t value = 0;
    EXPECT_NE(scheme->SFValueGetPrivate("Blocks of Private Area", &value, 321, "BBMgr_Test"), 0);
    EXPECT_EQ(value, 12u);
    sim::HostException e = Raised([&] { scheme->SFValueGetPrivate("Missing One", &value, 321, "BBMgr_Test"); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Missing parameter: Missing One");
    EXPECT_EQ(e.line, 321);
    EXPECT_EQ(e.file, "BBMgr_Test");
    // The failed lookup must leave the caller's variable alone, so it keeps the 12 from the first
    // one.
    EXPECT_EQ(value, 12u);

    // Takes a number counted from 1 and mirrors it: 1 becomes 4 and 4 becomes 1, the order seen in
    // the Skt names of the log.
    for (std::uint32_t dut = 0; dut < 4; ++dut) EXPECT_EQ(BadBlockMgr::SocketNumChange(dut + 1), 4 - dut);
}

TEST_F(SchemeBase, OptionalOperationsAnswerTheirDefaults)
{
    // The 9s are markers: GetPreProgBlock answers 0xFFFFFFFF and must leave the array unwritten.
    std::uint32_t phys[4] = {9, 9, 9, 9};
    int counts[4] = {};
    std::uint32_t* blocks[4] = {};
    std::uint8_t page[16] = {};
    int pages = 0, block = 0, page_no = 0;
    std::uint16_t words[4] = {};
    std::uint16_t* tables[4] = {};
    std::uint32_t value = 0;
    EXPECT_EQ(scheme->GetBlocksToMarkBad(counts, blocks, page, &pages), 2);
    scheme->CleanUpGetBlocksToMarkBad(counts, blocks);
    EXPECT_EQ(scheme->ReportBackBadBlock(page), 0);
    EXPECT_EQ(scheme->FillBadBlocksWithZeros(), 0);
    EXPECT_EQ(scheme->EraseBadBlockBeforeFillWithZeros(), 0);
    EXPECT_EQ(scheme->HasSpecialBBmark(), 0);
    EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(scheme->GetNumBlocksPreProg(), 0);
    EXPECT_EQ(scheme->GetPreProgBlock(0, phys), 0xFFFFFFFFu);
    EXPECT_EQ(phys[0], 9u);
    EXPECT_EQ(scheme->BBMDisturbBlankCheck(), 0);
    EXPECT_EQ(scheme->BB_QueryStyle(), BBMARK_DEFAULT);
    EXPECT_EQ(scheme->BB_InitialHandleBBMark(), 1);
    EXPECT_EQ(scheme->BB_MarkQueryPage(0, 0, page_no, words, words), 0);
    EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(0, 0, words), 0xFF00);
    EXPECT_EQ(scheme->BB_MarkGetNumPages(0), 0);
    EXPECT_EQ(scheme->BB_TableQueryPage(0, block, page_no), 0);
    EXPECT_EQ(scheme->BB_TableAnalyzeResult(0, tables), 0);
    EXPECT_EQ(scheme->BB_TableGetNumPages(), 0);
    EXPECT_EQ(scheme->BB_GetBadBlockInfo(page), 0);
    EXPECT_EQ(scheme->GetPIValue(&value, 1), 0);
    EXPECT_EQ(scheme->QueryExpOnChipECCState(0), 0);
    EXPECT_EQ(scheme->NeedBBMStyleErase(), 0);
    EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(0), 0xFFFFFFFFu);
    EXPECT_EQ(scheme->TotallyErrorBitsAllowedInBlock(0), 0xFFFFFFFFu);
    EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 0u);
    // Gives no result to compare; the test just needs it to return without raising.
    scheme->NewImageDataNotify();
}

TEST_F(SchemeBase, DerivedSizesFollowTheBusWidth)
{
    // Changing params here does not affect the scheme that SetUp has already built, so the test
    // constructs a second one and has to delete it itself.
    params.dev_width = 16;
    params.page_size = 1024;
    params.spare_size = 32;
    BadBlockMgr* wide = BadBlockMgr::ConstructInPool<PlainScheme>(&params);
    // Sizes without "bytes" in the name count bus words: 1024 + 32 = 1056 words, which at 2 bytes
    // a word gives the 2112 bytes expected below.
    EXPECT_EQ(wide->m_full_page_size, 1056u);
    EXPECT_EQ(wide->m_mainarea_sz_bytes, 2048u);
    EXPECT_EQ(wide->m_spare_sz_bytes, 64u);
    EXPECT_EQ(wide->m_page_sz_bytes, 2112u);
    EXPECT_EQ(wide->m_buf_sz_bytes, 2112u);
    EXPECT_EQ(wide->m_dev_word_size, 2u);
    EXPECT_EQ(wide->m_mainarea_size, 1024u);
    wide->DeleteObj();
}

}  // namespace
