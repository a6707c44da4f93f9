// The first family of skip schemes, built through the registry as the engine
// builds them and driven through the scheme interface: where each logical
// block lands per socket over planted bad blocks, the block counts, the page
// data handed out, the list pages byte for byte, the mark tables and the
// sockets each scheme fails.
#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bbm_fixture.h"

namespace {

using bbmtest::SchemeTest;
using List = std::vector<std::uint32_t>;
using Phys = std::array<std::uint32_t, 4>;
using Settings = std::map<std::string, std::uint32_t>;

constexpr std::uint32_t kNone = 0xFFFFFFFF;  // not mapped on that socket
// Marks a PlaceCase row whose translation must raise code 40. It differs from kNone because four
// unmapped sockets are a normal answer to compare, as for logical block 60 in the boot area case.
constexpr std::uint32_t kRaises40 = 0xFFFFFFFE;

// Owns one scheme at a time. A test calls Ready to build and initialize it, PowerUp to feed it bad
// blocks, and then Place or the scheme's own methods to look at the result.
class SkipSchemes : public SchemeTest {
protected:
    void SetUp() override
    {
        SchemeTest::SetUp();
        // One bit per socket, so 0xF puts all four in the job. Tests that want fewer sockets
        // override this before their power-up.
        p.Host().SetSocketsInJob(0xF);
    }
    void TearDown() override
    {
        // The scheme is deleted while the host fixture is still up. A test that has already called
        // DeleteObj must leave the pointer null or assign a new scheme, or the object would be
        // deleted twice.
        if (scheme) scheme->DeleteObj();
        scheme = nullptr;
        SchemeTest::TearDown();
    }

    // Builds and initializes a scheme and leaves it in the fixture. It does not delete an earlier
    // scheme, so the caller must do that first. The settings stay on the host after the scheme is
    // gone; a loop over several cases has to remove them itself.
    BadBlockMgr* Ready(std::uint32_t id, const Settings& settings = {})
    {
        // Settings go in before Build because a scheme may read them in its constructor: scheme 21
        // refuses a marker choice there, before Initialize is reached.
        for (const auto& s : settings) p.Host().SetValue(s.first, s.second);
        // The pointer is stored before Initialize runs, so TearDown can still delete the scheme
        // when Initialize raises.
        scheme = Build(id);
        scheme->Initialize();
        return scheme;
    }

    // The power-up's report to the scheme, in the engine's order.
    int PowerUp(const List (&bad)[4])
    {
        Report(scheme, bad);
        // One byte per device block with bit i standing for socket i. A block that is bad on
        // sockets 0 and 2 gets 0x05. The block numbers in bad must be below m_dev_blocks, as the
        // index is not checked.
        std::vector<std::uint8_t> table(scheme->m_dev_blocks, 0);
        for (int i = 0; i < 4; ++i)
            for (std::uint32_t b : bad[i]) table[b] |= static_cast<std::uint8_t>(1u << i);
        scheme->ReportBackBadBlock(table.data());
        scheme->PostBadBlockInfo();
        // The log length is taken just before BadBlocksReadNotify, so lines posted by the earlier
        // reports stay out of notify_lines.
        const std::size_t before = p.Host().EventLog().size();
        // The answer is 0 when the power-up may go on and 1 when the scheme stops it, for instance
        // because the job has no socket left.
        int answer = scheme->BadBlocksReadNotify();
        const std::vector<std::string>& log = p.Host().EventLog();
        notify_lines.assign(log.begin() + static_cast<std::ptrdiff_t>(before), log.end());
        return answer;
    }

    // Returns the physical block for one logical block on each socket, indexed by socket. Sockets
    // differ as soon as their bad block lists do, and an unmapped one reads kNone. An exception
    // raised by the translation passes through to the caller.
    Phys Place(std::uint32_t logical)
    {
        Phys phys{};
        scheme->BlockNumTranslate(logical, phys.data());
        return phys;
    }

    // Event-log lines that the last power-up's BadBlocksReadNotify posted.
    std::vector<std::string> SchemeLog() const { return notify_lines; }

    // Owned by the fixture and released through DeleteObj, not with delete.
    BadBlockMgr* scheme = nullptr;
    // Replaced by each PowerUp, so it does not pile up over several power-ups, unlike the host's
    // event log and fail reports.
    std::vector<std::string> notify_lines;
};

// ---------------------------------------------------------------------------
// Registry entries and destructor lines
// ---------------------------------------------------------------------------

struct EntryCase {
    std::uint32_t id;
    const char* name;
    const char* file;
    const char* console;  // construction and destruction lines
};

// Each scheme is checked three ways: its line in the registry listing, the name logged when it is
// built, and the console lines of its construction and destruction. The schemes are deleted
// without Initialize having run, so their destructors must cope with that state.
TEST_F(SkipSchemes, EachSchemeIsBuiltByItsIDWithItsNameAndFile)
{
    const EntryCase cases[] = {
        {60, "Skip with Specail Bad Block Mark", "skip/BBMgr_Skip_BBMark.cpp",
         "BBMgr_Skip_BBMark: dtor\nBadBlockMgr: dtor\n"},
        {53, "Techsonic Mode4 style", "skip/BBMgr_MODE4.cpp",
         "BBMgr_MODE4: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {72, "Techsonic Mode5 style", "skip/BBMgr_MODE5.cpp",
         "BBMgr_MODE5: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {21, "1000 Logical Block Skip", "skip/BBMgr_1000_Logical_Block_Skip.cpp",
         "BBMgr_1000_Logical_Block_Skip: dtor\nBadBlockMgr: dtor\n"},
        {54, "1000 Logical Block Skip 2.0", "skip/BBMgr_1000_Logical_Block_Skip_2.cpp",
         "BBMgr_2_1000_LogBlock_Skip: dtor\nBadBlockMgr: dtor\n"},
        {88, "Skip_Inventec", "skip/BBMgr_Skip_Inventec.cpp", "BBMgr_Skip_Inventec: dtor\nBadBlockMgr: dtor\n"},
        {94, "Skip with Required Good Blocks", "skip/BBMgr_Skip_RGB.cpp", "BBMgr_Skip_RGB: dtor\nBadBlockMgr: dtor\n"},
        {107, "Skip Bad Blocks within PrivateArea", "skip/BBMgr_Skip_PrivateArea.cpp",
         "BBMgr_Skip_PRA: dtor\nBadBlockMgr: dtor\n"},
        {203, "Mixed style Multiple Partition", "skip/BBMgr_PhoenixSkipType.cpp",
         "BBMgr_PhoenixSkipType: construct\nBBMgr_PhoenixSkipType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {209, "Block 0 Only", "skip/BBMgr_Block0Only.cpp",
         "BBMgr_Block0OnlyType: construct\nBBMgr_Block0OnlyType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {98, "Skip Bad Blocks for MLC", "skip/BBMgr_Skip_MLC.cpp", "BBMgr_Skip_MLC: dtor\nBadBlockMgr: dtor\n"},
        {138, "Skip bad blocks MLC2", "skip/BBMgr_Skip_MLC2.cpp", "BBMgr_Skip_MLC2: dtor\nBadBlockMgr: dtor\n"},
        {176, "Skip bad blocks MLC4", "skip/BBMgr_Skip_MLC4.cpp", "BBMgr_Skip_MLC4: dtor\nBadBlockMgr: dtor\n"},
        {186, "Skip bad blocks MLC5", "skip/BBMgr_Skip_MLC5.cpp", "BBMgr_Skip_MLC5: dtor\nBadBlockMgr: dtor\n"},
        {139, "Skip bad blocks MLC3", "skip/BBMgr_Skip_MLC3.cpp", "BBMgr_Skip_MLC3: dtor\nBadBlockMgr: dtor\n"},
        {23, "Thales Navigation Skip", "skip/BBMgr_Thales_Nav_Skip.cpp",
         "BBMgr_Thales_Nav_Skip: dtor\nBadBlockMgr: dtor\n"},
        {150, "Magellan Navigation large blocks", "skip/BBMgr_Magellan_Nav_Skip.cpp",
         "BBMgr_Magellan_Nav_Skip: dtor\nBadBlockMgr: dtor\n"},
    };
    ose::ConsoleClear();
    BadBlockMgr::GetAllBBSchemes();
    const std::string listing = ose::ConsoleText();
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ID " << c.id);
        char line[200];
        // Must match the listing's own format character for character. The name is padded to 30
        // columns and the ID is in hex, so ID 60 appears as 0x3C. A file name longer than 20
        // characters is printed in full, not cut.
        std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", c.name, static_cast<unsigned>(c.id),
                      c.file);
        EXPECT_NE(listing.find(line), std::string::npos) << line;

        // Cleared before Build, so the text compared below covers both construction and
        // destruction. Two of the schemes print a line when constructed.
        ose::ConsoleClear();
        BadBlockMgr* s = Build(c.id);
        EXPECT_EQ(p.Host().EventLog().back(), std::string("Bad blocking scheme = ") + c.name);
        s->DeleteObj();
        // The whole text is compared, which also fixes the order of the destructor lines: derived
        // class first, base class last.
        EXPECT_EQ(ose::ConsoleText(), c.console);
        // The pool must be empty after every scheme, so a block left behind is pinned to the ID
        // that leaked it.
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
    }
}

// ---------------------------------------------------------------------------
// Translation and block counts
// ---------------------------------------------------------------------------

struct PlaceCase {
    const char* name;
    std::uint32_t id;
    // Set on the host before the scheme is built and removed after the case. Without the removal,
    // a "device blocks offset" of one Mode4 row would still apply to the rows after it.
    Settings settings;
    // Order is device blocks, image blocks, bad block limit. The defaults are 1024 device blocks
    // and a limit of 20, which is where the count of 1004 in many rows comes from.
    std::uint32_t dev_blocks, image_blocks, max_bad;  // 0 = this device's
    // Bad physical blocks per socket, in ascending order.
    List bad[4];
    // Expected NumBlocksProgGet and NumBlocksReadGet. They differ where a list block is programmed
    // but not read back as image data: Mode4 with a full image programs 1005 blocks and reads
    // 1004.
    std::uint32_t prog, read;
    // Only the first entry of the array is tested for the marker. A row without places checks just
    // the two counts.
    std::vector<std::pair<std::uint32_t, Phys>> places;  // {kRaises40, ...}: raises 40
};

// Plain skipping puts logical block n on the n-th good block of the socket. With 5 and 6 bad on
// socket 0, logical 5 lands on 7 and logical 1003 on 1005, while the other sockets keep 5 and
// 1003.
TEST_F(SkipSchemes, LogicalBlocksLandWhereEachSchemePlacesThem)
{
    // For logical numbers beyond what a scheme can translate, such as 2001 in the zone scheme that
    // counts 2001 blocks.
    const Phys r40 = {kRaises40, kRaises40, kRaises40, kRaises40};
    // Mode4 and Mode5 keep physical block 0 for the list and start the image at block 1, so with 1
    // and 2 bad, image block 0 lands on 3. Zones are 1024 physical blocks; scheme 21 fits 1001
    // logical blocks in the first and scheme 54 fits 1000. With 1, 5, 999 and 1000 bad, logical
    // 998 lands on 1002. Boot areas put logical 0 to 3 in the first eight blocks and start logical
    // 4 at block 8, so 56 lands on 60, or on 63 with three bad blocks in between.
    const PlaceCase cases[] = {
        {"special mark: skip",
         60,
         {{"Bad Block Marker Offset", 0}},
         0,
         0,
         0,
         {{5, 6}, {}, {}, {}},
         1004,
         1004,
         {{4, {4, 4, 4, 4}}, {5, {7, 5, 5, 5}}, {1003, {1005, 1003, 1003, 1003}}}},
        {"Mode4: list block first",
         53,
         {},
         0,
         0,
         0,
         {{}, {1, 2}, {3, 0x102}, {}},
         1005,
         1004,
         {{1004, {0, 0, 0, 0}}, {0, {1, 3, 1, 1}}, {2, {3, 5, 4, 3}}, {1003, {1004, 1006, 1006, 1004}}}},
        {"Mode4: image of 900",
         53,
         {},
         0,
         900,
         0,
         {{}, {}, {}, {}},
         901,
         900,
         {{900, {0, 0, 0, 0}}, {899, {900, 900, 900, 900}}}},
        {"Mode4: offset 2, no list block",
         53,
         {{"device blocks offset", 2}},
         0,
         0,
         0,
         {{}, {1, 2}, {3, 0x102}, {}},
         1002,
         1002,
         {{0, {3, 5, 4, 3}}, {1001, {1004, 1006, 1006, 1004}}}},
        {"Mode5: image of 900 gives block 899 to the list",
         72,
         {},
         0,
         900,
         0,
         {{}, {0x10}, {}, {}},
         900,
         900,
         {{899, {0, 0, 0, 0}}, {898, {899, 900, 899, 899}}}},
        {"Mode5: full image", 72, {}, 0, 0, 0, {{}, {}, {}, {}}, 1005, 1004, {{1004, {0, 0, 0, 0}}, {0, {1, 1, 1, 1}}}},
        {"Mode5: offset 2",
         72,
         {{"device blocks offset", 2}},
         0,
         0,
         0,
         {{}, {}, {}, {}},
         1002,
         1002,
         {{0, {3, 3, 3, 3}}}},
        {"1000 zones, 2048 blocks",
         21,
         {},
         2048,
         2048,
         0,
         {{}, {}, {}, {}},
         2001,
         2001,
         {{1000, {1000, 1000, 1000, 1000}}, {1001, {1024, 1024, 1024, 1024}}, {2001, r40}}},
        {"1000 zones 2.0, 2048 blocks",
         54,
         {},
         2048,
         2048,
         0,
         {{}, {}, {}, {}},
         2000,
         2000,
         {{999, {999, 999, 999, 999}}, {1000, {1024, 1024, 1024, 1024}}, {2000, r40}}},
        {"1000 zones, bad blocks",
         21,
         {},
         2048,
         2048,
         30,
         {{1, 5, 999, 1000, 1023}, {1024, 1030}, {}, {}},
         2001,
         2001,
         {{0, {0, 0, 0, 0}},
          {1, {2, 1, 1, 1}},
          {4, {6, 4, 4, 4}},
          {998, {1002, 998, 998, 998}},
          {1001, {1024, 1025, 1024, 1024}}}},
        {"1000 zones 2.0, bad blocks",
         54,
         {},
         2048,
         2048,
         30,
         {{1, 5, 999, 1000, 1023}, {1024, 1030}, {}, {}},
         2000,
         2000,
         {{1, {2, 1, 1, 1}}, {998, {1002, 998, 998, 998}}, {1000, {1024, 1025, 1024, 1024}}}},
        {"this device's zone counts", 21, {}, 0, 0, 0, {{}, {}, {}, {}}, 1001, 1001, {}},
        {"this device's zone counts 2.0", 54, {}, 0, 0, 0, {{}, {}, {}, {}}, 1000, 1000, {}},
        {"Inventec: skip", 88, {}, 0, 0, 0, {{10}, {}, {}, {}}, 1004, 1004, {{10, {11, 10, 10, 10}}}},
        {"required good: skip",
         94,
         {{"Required good block area: Start block", 100}, {"Required good block area: Number of blocks", 0}},
         0,
         0,
         0,
         {{}, {3}, {}, {}},
         1004,
         1004,
         {{3, {3, 4, 3, 3}}}},
        {"private area",
         107,
         {{"Blocks of Private Area", 33}},
         0,
         0,
         0,
         {{}, {}, {7}, {}},
         33,
         33,
         {{7, {7, 7, 8, 7}}}},
        {"boot areas",
         203,
         {{"Phoenix FileSystem Partition Length", 40}},
         64,
         64,
         6,
         {{2, 3}, {9, 10, 11}, {}, {}},
         64,
         64,
         {{0, {0, 0, 0, 0}},
          {2, {4, 2, 2, 2}},
          {3, {5, 3, 3, 3}},
          {4, {8, 8, 8, 8}},
          {5, {9, 12, 9, 9}},
          {56, {60, 63, 60, 60}},
          {57, {61, kNone, 61, 61}},
          {60, {kNone, kNone, kNone, kNone}}}},
        {"block 0 only",
         209,
         {},
         0,
         0,
         0,
         {{5}, {}, {}, {}},
         1024,
         1024,
         {{5, {6, 5, 5, 5}}, {1022, {1023, 1022, 1022, 1022}}, {1023, {kNone, 1023, 1023, 1023}}}},
        {"MLC", 98, {}, 0, 0, 0, {{}, {}, {1}, {}}, 1004, 1004, {{1, {1, 1, 2, 1}}, {1023, r40}}},
        {"MLC2", 138, {}, 0, 0, 0, {{}, {}, {1}, {}}, 1004, 1004, {{1, {1, 1, 2, 1}}}},
        {"MLC3", 139, {}, 0, 0, 0, {{}, {}, {1}, {}}, 1004, 1004, {{1, {1, 1, 2, 1}}}},
        {"MLC4", 176, {}, 0, 0, 0, {{}, {}, {1}, {}}, 1004, 1004, {{1, {1, 1, 2, 1}}}},
        {"MLC5", 186, {}, 0, 0, 0, {{}, {}, {1}, {}}, 1004, 1004, {{1, {1, 1, 2, 1}}}},
        {"Thales", 23, {}, 0, 0, 0, {{}, {}, {3, 4}, {}}, 1004, 1004, {{3, {3, 3, 5, 3}}, {1024, r40}}},
        {"Magellan", 150, {}, 0, 0, 0, {{}, {}, {3, 4}, {}}, 1004, 1004, {{3, {3, 3, 5, 3}}}},
    };
    for (const PlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts again from the default device, because the previous row may have changed its size
        // or bad block limit. The parameters must be final before Ready builds the scheme.
        params = bbmtest::DeviceParams(&p.Host());
        if (c.dev_blocks) params.dev_blocks = c.dev_blocks;
        if (c.image_blocks) params.image_blocks = c.image_blocks;
        if (c.max_bad) params.blk_bad_max = c.max_bad;
        Ready(c.id, c.settings);
        EXPECT_EQ(PowerUp(c.bad), 0);
        // The reports accumulate over the whole loop, so a socket failed in one row also shows up
        // in the rows that follow.
        EXPECT_TRUE(p.Host().FailReports().empty());
        EXPECT_EQ(scheme->NumBlocksProgGet(), c.prog);
        EXPECT_EQ(scheme->NumBlocksReadGet(), c.read);
        for (const auto& place : c.places) {
            if (place.second[0] == kRaises40) {
                // Translation past the last logical block raises code 40 without a message. The
                // call sits in a lambda because Raised has to run it to catch the exception.
                sim::HostException e = Raised([&] { Place(place.first); });
                EXPECT_EQ(e.code, 40u) << "logical " << place.first;
                EXPECT_FALSE(e.has_message);
                continue;
            }
            EXPECT_EQ(Place(place.first), place.second) << "logical " << place.first;
        }
        scheme->DeleteObj();
        scheme = nullptr;
        // Has to mirror the settings loop in Ready, so that the next row sees just its own
        // settings.
        for (const auto& s : c.settings) p.Host().RemoveSetting(s.first);
    }
}

// ---------------------------------------------------------------------------
// List pages
// ---------------------------------------------------------------------------

class ListPages : public SkipSchemes {
protected:
    // The page each socket gets for the list block, in per-socket mode.
    std::vector<std::uint8_t> ListPage(int dut)
    {
        // The list block is the last logical block to program. That holds without a block offset;
        // with one there is no list block and this would name an ordinary image block.
        std::uint32_t list_block = scheme->NumBlocksProgGet() - 1;
        // Starts as the opposite of the expected mode, so the check below proves that PageDataGet
        // set it.
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
        std::uint8_t* data[4] = {};
        // The window is left empty because the list page does not come from the image.
        ImagePageInfo window{};
        scheme->PageDataGet(list_block, 5, mode, data, window);
        EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SKT);
        // A socket given no data yields an empty vector, which fails the comparison with a full
        // page instead of reading through a null pointer.
        if (!data[dut]) return {};
        // A whole page of 2048 main and 64 spare bytes is copied, so the result stays valid after
        // the scheme is deleted or powered up again.
        return std::vector<std::uint8_t>(data[dut], data[dut] + 2112);
    }

    // Lays out a full list page: 13 magic characters at 0 to 12, a zero at 13, the fields from 16
    // on, and 0xFF everywhere else, including bytes 14 and 15. The magic must have at least 13
    // characters, and the fields must fit the 2096 bytes that are left.
    static std::vector<std::uint8_t> Expected(const char* magic, std::vector<std::uint8_t> fields)
    {
        std::vector<std::uint8_t> page(2112, 0xFF);
        for (int i = 0; i < 13; ++i) page[i] = static_cast<std::uint8_t>(magic[i]);
        page[13] = 0x00;
        for (std::size_t i = 0; i < fields.size(); ++i) page[16 + i] = fields[i];
        return page;
    }
};

// The fields begin with one more than the number of bad blocks, so an empty list gives 1 and two
// bad blocks give 3. In Mode4 this start takes three bytes, in Mode5 four. After it comes each bad
// block as two bytes, low byte first: 0x0102 becomes 02 01.
TEST_F(ListPages, Mode4AndMode5PagesCarryEachSocketsListByteForByte)
{
    Ready(53);
    ASSERT_EQ(PowerUp({{3, 0x0102}, {}, {7}, {}}), 0);
    EXPECT_EQ(ListPage(0), Expected("NAND128MMODE4", {0x03, 0x00, 0x00, 0x03, 0x00, 0x02, 0x01}));
    EXPECT_EQ(ListPage(1), Expected("NAND128MMODE4", {0x01, 0x00, 0x00}));
    EXPECT_EQ(ListPage(2), Expected("NAND128MMODE4", {0x02, 0x00, 0x00, 0x07, 0x00}));
    scheme->DeleteObj();

    // Same bad blocks as before, so the differences in the pages come from the scheme alone:
    // another magic and one more zero byte ahead of the entries.
    scheme = Ready(72);
    ASSERT_EQ(PowerUp({{3, 0x0102}, {}, {7}, {}}), 0);
    EXPECT_EQ(ListPage(0), Expected("NAND002GMODE5", {0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x02, 0x01}));
    EXPECT_EQ(ListPage(1), Expected("NAND002GMODE5", {0x01, 0x00, 0x00, 0x00}));
    EXPECT_EQ(ListPage(3), Expected("NAND002GMODE5", {0x01, 0x00, 0x00, 0x00}));
}

// The same scheme object is powered up twice with different devices. Socket 0 goes from one bad
// block to none, and since the whole page is compared, an entry left over from the first device
// would show.
TEST_F(ListPages, TheListPagesFollowEachPowerUp)
{
    Ready(53);
    ASSERT_EQ(PowerUp({{3}, {}, {}, {}}), 0);
    ASSERT_EQ(PowerUp({{}, {}, {}, {0x0304}}), 0);
    EXPECT_EQ(ListPage(0), Expected("NAND128MMODE4", {0x01, 0x00, 0x00}));
    EXPECT_EQ(ListPage(3), Expected("NAND128MMODE4", {0x02, 0x00, 0x00, 0x04, 0x03}));
}

TEST_F(ListPages, OnlyTheListBlockIsPerSocketAndOtherBlocksComeFromTheImage)
{
    Ready(53);
    ASSERT_EQ(PowerUp({{}, {}, {}, {}}), 0);
    // Two blocks of 64 pages of 2112 bytes, enough to serve logical blocks 0 and 1.
    std::vector<std::uint8_t> image(2 * 64 * 2112, 0x5A);
    ImagePageInfo window{};
    window.beg_data_p = image.data();
    // The end pointer names the last byte of the image, not the one after it.
    window.end_data_p = image.data() + image.size() - 1;
    // Starts as per-socket mode, so the check proves that PageDataGet switches it to common mode
    // for an image block.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SKT;
    std::uint8_t* data[4] = {};
    scheme->PageDataGet(1, 2, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    // The answer points into the image itself. Block 1, page 2 is 66 pages in, at byte 139392.
    EXPECT_EQ(data[0], image.data() + (64 + 2) * 2112);
    // Logical block 1004 is the list block and the last one programmed, so 1006 is out of range.
    // The next line does the same for a page number beyond the 64 pages of a block.
    EXPECT_EQ(Raised([&] { scheme->PageDataGet(1006, 0, mode, data, window); }).code, 40u);
    EXPECT_EQ(Raised([&] { scheme->PageDataGet(0, 65, mode, data, window); }).code, 40u);
}

TEST_F(ListPages, Mode5SelectsItsListBlockInBothMaps)
{
    // Block 1004 is the logical number of the list block for a full image. It is deselected in
    // both maps first, so a selection found afterwards must come from the scheme.
    p.Host().SetMap(1, 1004, false);
    p.Host().SetMap(0, 1004, false);
    // Read after the two SetMap calls, so that only commits made while the scheme is built and
    // initialized are counted. Both maps are changed under a single commit.
    std::uint32_t commits = p.Host().MapCommits();
    Ready(72);
    EXPECT_TRUE(p.Host().MapSelected(1, 1004));
    EXPECT_TRUE(p.Host().MapSelected(0, 1004));
    EXPECT_EQ(p.Host().MapCommits(), commits + 1);
    scheme->DeleteObj();

    p.Host().SetMap(1, 1004, false);
    scheme = Ready(53);
    EXPECT_FALSE(p.Host().MapSelected(1, 1004)) << "Mode4 leaves the maps as the host set them";
}

// Twenty bad blocks are within the device's limit but leave 1004 good ones, while the image and
// the list block together need 1005. The log therefore asks for 21 blocks, the 20 bad ones plus
// one for the list.
TEST_F(ListPages, ASocketWithoutRoomForTheListBlockIsFailedAndLeftUnmapped)
{
    List twenty;
    for (std::uint32_t b = 0; b < 20; ++b) twenty.push_back(100 + b);
    for (std::uint32_t id : {53u, 72u}) {
        SCOPED_TRACE(testing::Message() << "ID " << id);
        p.Host().SetSocketsInJob(0xF);
        Ready(id);
        // Reports accumulate over both IDs, so the count is taken relative to this point.
        const std::size_t reports = p.Host().FailReports().size();
        EXPECT_EQ(PowerUp({{}, twenty, {5}, {}}), 0);
        // The log counts sockets down from 4, so index 1 is Skt3. The fail report uses the bit
        // mask 0x2 for the same socket.
        EXPECT_EQ(SchemeLog(), (std::vector<std::string>{"To many bad blocks on Skt3, need:21 blocks"}));
        ASSERT_EQ(p.Host().FailReports().size(), reports + 1);
        EXPECT_EQ(p.Host().FailReports().back(), (sim::FailReport{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}));
        // Socket 2 is shifted by one more for its bad block 5. The failed socket gets no placement
        // for image blocks, nor for the list block checked next.
        EXPECT_EQ(Place(1003), (Phys{1004, kNone, 1005, 1004}));
        EXPECT_EQ(Place(1004), (Phys{0, kNone, 0, 0}));
        scheme->DeleteObj();
        scheme = nullptr;
        // A job that keeps no socket stops the power-up.
        p.Host().SetSocketsInJob(0x2);
        Ready(id);
        EXPECT_EQ(PowerUp({{}, twenty, {}, {}}), 1);
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

// Only the image blocks map 1 selects need room: a socket at the limit
// passes a job that leaves the top image block out, and that block, which
// would land past its device, is placed nowhere there.
TEST_F(ListPages, OnlyTheImageBlocksMap1SelectsNeedRoom)
{
    List twenty;
    for (std::uint32_t b = 0; b < 20; ++b) twenty.push_back(100 + b);
    for (std::uint32_t id : {53u, 72u}) {
        SCOPED_TRACE(testing::Message() << "ID " << id);
        // Sets every block of map 1 again, since the scheme of the previous pass may have changed
        // the selection. Only logical block 1003 is then taken out.
        p.Host().SetMapRange(1, 0, 1024, true);
        p.Host().SetMap(1, 1003, false);
        Ready(id);
        EXPECT_EQ(PowerUp({{}, twenty, {5}, {}}), 0);
        EXPECT_TRUE(SchemeLog().empty());
        EXPECT_TRUE(p.Host().FailReports().empty());
        // On socket 1 logical 1002 moves up by one for the list block and by 20 for the bad
        // blocks, to 1023, the last block of the device. Logical 1003 would need 1024.
        EXPECT_EQ(Place(1002), (Phys{1003, 1023, 1004, 1003}));
        EXPECT_EQ(Place(1003), (Phys{1004, kNone, 1005, 1004}));
        // Socket 1 passed, so its list block is mapped to physical block 0 like that of the other
        // sockets.
        EXPECT_EQ(Place(1004), (Phys{0, 0, 0, 0}));
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

TEST_F(ListPages, ASocketFailedByTheBaseChecksIsNotReportedTwice)
{
    // One more than the limit of 20, so this socket breaks the general bad block limit as well as
    // the room needed for the list. It must still end up with one log line and one fail report.
    List twenty_one;
    for (std::uint32_t b = 0; b < 21; ++b) twenty_one.push_back(100 + b);
    Ready(53);
    EXPECT_EQ(PowerUp({twenty_one, {}, {}, {}}), 0);
    // 22 is the 21 bad blocks plus one for the list block, and index 0 is Skt4.
    EXPECT_EQ(SchemeLog(), (std::vector<std::string>{"To many bad blocks on Skt4, need:22 blocks"}));
    EXPECT_EQ(p.Host().FailReports().size(), 1u);
    EXPECT_EQ(Place(1003)[0], kNone);
    EXPECT_EQ(Place(1003)[1], 1004u);
}

TEST_F(ListPages, WithAnOffsetTheLastBlockNeedsRoomToo)
{
    List eighteen;
    for (std::uint32_t b = 0; b < 18; ++b) eighteen.push_back(200 + b);
    Ready(53, {{"device blocks offset", 2}});
    EXPECT_EQ(PowerUp({eighteen, {}, {}, eighteen}), 0);
    EXPECT_TRUE(p.Host().FailReports().empty());
    // With offset 2 the image starts at physical block 3, so the last logical block, 1001, lands
    // on 1004, and 18 bad blocks push it to 1022.
    EXPECT_EQ(Place(1001), (Phys{1022, 1004, 1004, 1022}));
    // Two more bad blocks make 20, and 1004 plus 20 is 1024, one past the last block. Socket 0 is
    // failed although there is no list block that needs room.
    eighteen.push_back(300);
    eighteen.push_back(301);
    EXPECT_EQ(PowerUp({eighteen, {}, {}, {}}), 0);
    EXPECT_EQ(p.Host().FailReports().size(), 1u);
    // Socket 3 is back at 1004 because the second power-up reports no bad blocks for it.
    EXPECT_EQ(Place(1001), (Phys{kNone, 1004, 1004, 1004}));
}

// ---------------------------------------------------------------------------
// Page data
// ---------------------------------------------------------------------------

class PageData : public SkipSchemes {
protected:
    void SetUp() override
    {
        SkipSchemes::SetUp();
        // Zero bytes, so no page counts as blank unless a test fills the image itself.
        image.assign(2 * 64 * 2112, 0x00);
        window.beg_data_p = image.data();
        window.end_data_p = image.data() + image.size() - 1;
    }
    // Pages of `block` that get data, as the engine asks for them.
    List PagesWithData(std::uint32_t block)
    {
        // Asks for all 64 pages and collects those that get a program buffer. A null data[0] means
        // the page is left out. The block must be 0 or 1, as the image holds just two.
        List pages;
        for (std::uint32_t page = 0; page < 64; ++page) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SKT;
            std::uint8_t* data[4] = {};
            scheme->PageDataGet(block, page, mode, data, window);
            EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
            if (data[0]) {
                // A skipped page does not shift the ones after it: each page keeps its own
                // position in the image.
                EXPECT_EQ(data[0], image.data() + (block * 64 + page) * 2112);
                pages.push_back(page);
            }
            // Reading is checked for the pages left out of programming too; each of them still
            // gets its place in the image.
            std::uint8_t* read_to = nullptr;
            scheme->PageDataGetRead(block, page, read_to, window);
            EXPECT_EQ(read_to, image.data() + (block * 64 + page) * 2112) << "read skips no page";
        }
        return pages;
    }
    // The expected page list, written as the pages missing from a full block. An empty argument
    // gives all 64.
    static List AllBut(const List& left_out)
    {
        List pages;
        for (std::uint32_t page = 0; page < 64; ++page)
            if (std::find(left_out.begin(), left_out.end(), page) == left_out.end()) pages.push_back(page);
        return pages;
    }

    // The window holds raw pointers into this vector. Tests may overwrite its bytes, but resizing
    // it would leave the window pointing at freed memory.
    std::vector<std::uint8_t> image;
    ImagePageInfo window{};
};

// Scheme 98 leaves out pages 2 to 5 of logical block 0, and 138, 176 and 186 leave out pages 4 to
// 9. Block 1 is complete for each of them, and the last three schemes leave out nothing.
TEST_F(PageData, MlcSchemesLeaveFixedPagesOfLogicalBlockZeroEmpty)
{
    const std::pair<std::uint32_t, List> cases[] = {
        {98, {2, 3, 4, 5}},
        {138, {4, 5, 6, 7, 8, 9}},
        {176, {4, 5, 6, 7, 8, 9}},
        {186, {4, 5, 6, 7, 8, 9}},
        {23, {}},
        {150, {}},
        {60, {}},
    };
    // Scheme 60 refuses to initialize without this setting.
    p.Host().SetValue("Bad Block Marker Offset", 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "ID " << c.first);
        Ready(c.first);
        ASSERT_EQ(PowerUp({{0x20}, {}, {}, {}}), 0);
        EXPECT_EQ(PagesWithData(0), AllBut(c.second));
        EXPECT_EQ(PagesWithData(1), AllBut({}));
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

TEST_F(PageData, Mlc3SkipsBlankPagesOnlyInOperation3)
{
    Ready(139);
    ASSERT_EQ(PowerUp({{}, {}, {}, {}}), 0);
    // Every page starts blank. The two bytes changed next sit at opposite ends of a page, so a
    // blank check that stopped short of the spare area would miss page 7.
    std::fill(image.begin(), image.end(), 0xFF);
    image[(64 + 7) * 2112 + 2111] = 0xFE;  // last spare byte of block 1, page 7
    image[(64 + 9) * 2112] = 0x00;         // first main byte of block 1, page 9
    // In operation 5 the blank pages still get data. The same image is then used in operation 3,
    // where just the two pages with a byte other than 0xFF remain.
    p.Host().SetCurrentOp(5);
    EXPECT_EQ(PagesWithData(1), AllBut({}));
    p.Host().SetCurrentOp(3);
    ose::ConsoleClear();
    EXPECT_EQ(PagesWithData(1), (List{7, 9}));
    EXPECT_NE(ose::ConsoleText().find("Page Skip on Blk = 1, Page = 0\n"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Mark tables
// ---------------------------------------------------------------------------

TEST_F(SkipSchemes, MarkTableBuildersGoToTheEngine)
{
    p.Host().SetValue("Bad Block Marker Offset", 2);
    Ready(60);
    ASSERT_EQ(scheme->HasSpecialBBmark(), 1);
    const std::uint16_t* table = scheme->GetSpecialBBmark();
    ASSERT_NE(table, nullptr);
    // The table has 32 entries. Entries 0 and 5 are marked as well as the one named by the offset
    // setting, and the last entry holds the end code 15.
    std::vector<std::uint16_t> want(32, 0);
    want[0] = want[2] = want[5] = 3;
    want[31] = 15;
    // Compared before DeleteObj, since the pointer is not used beyond the life of the scheme.
    EXPECT_EQ(std::vector<std::uint16_t>(table, table + 32), want);
    scheme->DeleteObj();

    scheme = Ready(150);
    ASSERT_EQ(scheme->HasSpecialBBmark(), 1);
    table = scheme->GetSpecialBBmark();
    // Scheme 150 has a longer table of 64 entries, with a single mark at 5 and the end code in the
    // last one. It takes no notice of the marker offset of 2 still set on the host.
    std::vector<std::uint16_t> magellan(64, 0);
    magellan[5] = 3;
    magellan[63] = 15;
    EXPECT_EQ(std::vector<std::uint16_t>(table, table + 64), magellan);
    scheme->DeleteObj();

    for (std::uint32_t id : {23u, 88u, 98u, 53u}) {
        scheme = Ready(id);
        EXPECT_EQ(scheme->HasSpecialBBmark(), 0) << id;
        scheme->DeleteObj();
    }
    // The loop has deleted its last scheme, so the pointer is cleared for TearDown.
    scheme = nullptr;
}

TEST_F(SkipSchemes, MarkTableSettingsAndBusWidthsThatCannotWork)
{
    // A local pointer is used because Initialize is expected to raise. Each object is deleted by
    // hand here and must accept that in its half-initialized state.
    BadBlockMgr* s = Build(60);
    sim::HostException e = Raised([&] { s->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Missing parameter: Bad Block Marker Offset");
    s->DeleteObj();

    // Entry 31 holds the end code: an offset there is refused like one past the table.
    for (std::uint32_t offset : {31u, 32u}) {
        p.Host().SetValue("Bad Block Marker Offset", offset);
        s = Build(60);
        e = Raised([&] { s->Initialize(); });
        EXPECT_EQ(e.code, 553u) << offset;
        EXPECT_EQ(e.message, "Invalid setting for \"Bad Block Marker Offset\"") << offset;
        EXPECT_EQ(e.file, "BBMgr_Skip_BBMark");
        s->DeleteObj();
    }

    // These parameters stay in force for scheme 60 further down, until they are reset ahead of the
    // allocation check.
    params.dev_width = 16;
    params.page_size = 1024;
    params.spare_size = 32;
    s = Build(150);
    e = Raised([&] { s->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "device data width specified niether 16 nor 8!?");
    s->DeleteObj();

    p.Host().SetValue("Bad Block Marker Offset", 7);
    // With this mask setting on the 16-bit device, the marked entries hold 5 instead of 3. They
    // are again 0, 5 and the entry named by the offset.
    p.Host().SetValue("Bad Block Mark Masks", 2);
    s = Build(60);
    s->Initialize();
    const std::uint16_t* table = s->GetSpecialBBmark();
    EXPECT_EQ(table[0], 5);
    EXPECT_EQ(table[5], 5);
    EXPECT_EQ(table[7], 5);
    s->DeleteObj();

    // Back to the default device, so that scheme 150 now fails for lack of memory and not for its
    // bus width.
    params = bbmtest::DeviceParams(&p.Host());
    p.Host().FailMallocAt(1);
    s = Build(150);
    e = Raised([&] { s->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    s->DeleteObj();
}

// ---------------------------------------------------------------------------
// Sockets each scheme fails, and its settings
// ---------------------------------------------------------------------------

TEST_F(SkipSchemes, TheZoneSchemeFailsAZoneOfMoreThan22BadBlocks)
{
    // Raises the device's own limit above 23, so that the zone check is what fails the sockets.
    params.blk_bad_max = 30;
    Ready(21);
    List bad;
    // Blocks 500 to 522, all in zone 0. Dropping the last one gives socket 1 exactly 22, the
    // highest number that passes.
    for (std::uint32_t b = 0; b < 23; ++b) bad.push_back(500 + b);
    List twenty_two(bad.begin(), bad.end() - 1);
    EXPECT_EQ(PowerUp({bad, twenty_two, {}, bad}), 0);
    // These lines count sockets up from 1, so index 0 is DUT1 and index 3 is DUT4, unlike the Skt
    // numbers of other messages.
    EXPECT_EQ(SchemeLog(), (std::vector<std::string>{"Too many bad blocks in DUT1 (Zone 0: 23 blks)",
                                                     "Too many bad blocks in DUT4 (Zone 0: 23 blks)"}));
    EXPECT_EQ(p.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x1, 0, 1},
                                                                    {AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}}));
    // The second zone scheme has no zone limit.
    scheme->DeleteObj();
    scheme = Ready(54);
    EXPECT_EQ(PowerUp({bad, {}, {}, {}}), 0);
    // Still the two reports from scheme 21; the same 23 bad blocks add none here.
    EXPECT_EQ(p.Host().FailReports().size(), 2u);
}

TEST_F(SkipSchemes, TheZoneSchemesNeedAWholeZoneAndMoveTheMarkOnChoice1)
{
    p.Host().SetValue("Bad Block Marker Offset", 1);
    scheme = Build(21);
    // Read straight after Build, so the offset must be set by the constructor. Choice 1 gives 53
    // in scheme 21, while scheme 54 gives 0.
    EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 53u);
    scheme->DeleteObj();
    scheme = Build(54);
    EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 0u);
    scheme->DeleteObj();
    scheme = nullptr;

    params.page_size = 512;
    params.spare_size = 16;
    // On a small-page device choice 1 is refused during construction. No object comes back to
    // delete, so the pool check confirms that the failed build returned its memory.
    sim::HostException e = Raised([&] { Build(21); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Invalid setting for \"BB Marker Offset\"");
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);

    params = bbmtest::DeviceParams(&p.Host());
    // Half of one 1024-block zone. The marker choice goes back to 0 below, so that the block count
    // is the reason for the refusal.
    params.dev_blocks = 512;
    p.Host().SetValue("Bad Block Marker Offset", 0);
    for (std::uint32_t id : {21u, 54u}) {
        BadBlockMgr* s = Build(id);
        e = Raised([&] { s->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Device does not contain the correct number of blocks for this method");
        s->DeleteObj();
    }
}

// A bad block inside the required area fails the socket while it is being reported, ahead of
// BadBlocksReadNotify. For scheme 88 the area is blocks 0 to 9, so 9 fails the socket and 10 is an
// ordinary bad block.
TEST_F(SkipSchemes, RequiredGoodBlocksFailTheSocketWhenTheBlockIsReported)
{
    Ready(88);
    ose::ConsoleClear();
    EXPECT_EQ(PowerUp({{}, {9, 10, 40}, {}, {}}), 0);
    EXPECT_EQ(p.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 38912, 0}}));
    // Block 9 is counted as found but not listed. The found count is therefore 3, and the list
    // holds just 10 and 40.
    EXPECT_EQ(scheme->m_blk_bad_listed[1], 2u);
    EXPECT_EQ(scheme->m_blk_bad_list[1][0].block, 10u);
    EXPECT_EQ(scheme->m_blk_bad_found[1], 3u);
    EXPECT_NE(ose::ConsoleText().find("BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#9 found within the "
                                      "block#0~#9 is not allowed\n"),
              std::string::npos);
    scheme->DeleteObj();

    // The last socket: the report answers that none is left.
    p.Host().SetSocketsInJob(0x1);
    p.Host().SetValue("Required good block area: Start block", 100);
    p.Host().SetValue("Required good block area: Number of blocks", 10);
    scheme = Ready(94);
    scheme->NewDevicesNotify();
    // The area is 100 to 109, so 110 lies just outside and 109 is its last block. ReportBadBlock
    // is called directly because PowerUp returns only the answer of BadBlocksReadNotify. The
    // second report fails the only socket in the job and answers 1.
    EXPECT_EQ(scheme->ReportBadBlock(0x1, 110), 0);
    EXPECT_EQ(scheme->ReportBadBlock(0x1, 109), 1);
    EXPECT_EQ(scheme->m_blk_bad_listed[0], 1u);
}

TEST_F(SkipSchemes, RequiredGoodAndPrivateAreaSettingsAndPageSize)
{
    struct SettingCase {
        std::uint32_t id;
        Settings settings;
        // A value of 16 also switches the page size to 512 in the loop below, making a small-page
        // device.
        std::uint32_t spare_size;
        const char* message;  // null: accepted
    };
    // The limits come in pairs around the last accepted value. An area of 1000 plus 24 ends
    // exactly at 1024 and passes. The highest offset is 1003, which is 1024 less the 20 spare
    // blocks and one image block. 0xFFFFFFED plus 20 wraps round to 1, so a plain 32-bit sum would
    // let it through. A private area may take up to 1004 blocks.
    const SettingCase cases[] = {
        {94,
         {{"Required good block area: Number of blocks", 4}},
         64,
         "Missed Special Feature 'Required good block area: Start block'"},
        {94,
         {{"Required good block area: Start block", 4}},
         64,
         "Missed Special Feature 'Required good block area: Number of blocks'"},
        {94,
         {{"Required good block area: Start block", 4}, {"Required good block area: Number of blocks", 0}},
         64,
         nullptr},
        // A required area whose 32-bit sum wraps round lies past the device.
        {94,
         {{"Required good block area: Start block", 0xFFFFFFFFu}, {"Required good block area: Number of blocks", 1}},
         64,
         "NeededGoodBlock area exceeds device size."},
        {94,
         {{"Required good block area: Start block", 1}, {"Required good block area: Number of blocks", 0xFFFFFFFFu}},
         64,
         "NeededGoodBlock area exceeds device size."},
        {94,
         {{"Required good block area: Start block", 1000}, {"Required good block area: Number of blocks", 24}},
         64,
         nullptr},
        // An offset must leave room for one image block (1024 blocks, limit 20).
        {53, {{"device blocks offset", 0xFFFFFFFFu}}, 64, "Invalid setting for \"device blocks offset\""},
        {53, {{"device blocks offset", 1004}}, 64, "Invalid setting for \"device blocks offset\""},
        {72, {{"device blocks offset", 0xFFFFFFFFu}}, 64, "Invalid setting for \"device blocks offset\""},
        {72, {{"device blocks offset", 0xFFFFFFEDu}}, 64, "Invalid setting for \"device blocks offset\""},
        {72, {{"device blocks offset", 1004}}, 64, "Invalid setting for \"device blocks offset\""},
        {53, {{"device blocks offset", 1003}}, 64, nullptr},
        {72, {{"device blocks offset", 1003}}, 64, nullptr},
        {107, {}, 64, "Missed Special Feature 'Blocks of Private Area'"},
        {107, {{"Blocks of Private Area", 1004}}, 64, nullptr},
        {107, {{"Blocks of Private Area", 1005}}, 64, "the value of 'Blocks of Private Area' is over range!"},
        {88, {}, 16, "Only Large page devices supportted by this BBM now"},
        {94, {}, 16, "Only Large page devices supportted by this BBM now"},
        {107, {}, 16, "Only Large page devices supportted by this BBM now"},
    };
    for (const SettingCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ID " << c.id << " " << (c.message ? c.message : "accepted"));
        params = bbmtest::DeviceParams(&p.Host());
        params.spare_size = c.spare_size;
        // Schemes 94 and 107 get no settings in these rows, yet the page size message is expected,
        // so the page size has to be checked before the settings.
        if (c.spare_size == 16) params.page_size = 512;
        for (const auto& s : c.settings) p.Host().SetValue(s.first, s.second);
        BadBlockMgr* s = Build(c.id);
        if (c.message) {
            sim::HostException e = Raised([&] { s->Initialize(); });
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.message, c.message);
        }
        else {
            s->Initialize();
        }
        s->DeleteObj();
        // Without this, a row that expects a missing setting would find the one left by the row
        // before.
        for (const auto& setting : c.settings) p.Host().RemoveSetting(setting.first);
    }
}

// Zero is an accepted length, not an error or a request for the whole device.
TEST_F(SkipSchemes, PrivateAreaOfZeroProgramsNothing)
{
    Ready(107, {{"Blocks of Private Area", 0}});
    EXPECT_EQ(scheme->NumBlocksProgGet(), 0u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 0u);
}

TEST_F(SkipSchemes, BootAreasSelectTheirBlocksAndFailShortPartitionsWithoutStopping)
{
    params.dev_blocks = params.image_blocks = 64;
    // Selects every block, so the ones found deselected afterwards were taken out by the scheme.
    p.Host().SetMapRange(1, 0, 64, true);
    Ready(203, {{"Phoenix FileSystem Partition Length", 40}});
    // Four boot blocks plus a partition of 40 make 44 logical blocks, 0 to 43.
    for (std::uint32_t b = 0; b < 64; ++b) EXPECT_EQ(p.Host().MapSelected(1, b), b <= 43) << b;
    p.Host().SetSocketsInJob(0x8);
    List fs_bad;
    // Blocks 20 to 36. The file system area runs from 8 to 63, 56 blocks, and 17 bad ones leave 39
    // where 40 are needed.
    for (std::uint32_t b = 0; b < 17; ++b) fs_bad.push_back(20 + b);
    // Sockets without a job still get their maps built and their reports.
    EXPECT_EQ(PowerUp({{}, {}, fs_bad, {1, 2, 3, 4, 5}}), 0);
    EXPECT_EQ(SchemeLog(), (std::vector<std::string>{"Not enough blocks in partition 1 on skt 2 \n",
                                                     "Not enough blocks in partition 0 on skt 1 \n"}));
    EXPECT_EQ(p.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1},
                                                                    {AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}}));
    EXPECT_EQ(Place(0)[3], 0u);
    EXPECT_EQ(Place(1)[3], 6u);
    EXPECT_EQ(Place(3)[3], 8u) << "a failed socket's boot partition runs into the file system";
    // Logical 3 and 4 share physical block 8 on this failed socket, because the file system map
    // still starts at 8.
    EXPECT_EQ(Place(4)[3], 8u);
}

TEST_F(SkipSchemes, BootAreasDefaultLengthAndRefuseALengthBeyondTheDevice)
{
    Ready(203);
    // Length 996 leaves a spare of 20: every block up to 999 selected.
    EXPECT_TRUE(p.Host().MapSelected(1, 999));
    EXPECT_FALSE(p.Host().MapSelected(1, 1000));
    List twenty;
    // Blocks 500 to 519 use up the spare of 20 exactly, so the socket still passes.
    for (std::uint32_t b = 0; b < 20; ++b) twenty.push_back(500 + b);
    EXPECT_EQ(PowerUp({twenty, {}, {}, {}}), 0);
    EXPECT_TRUE(p.Host().FailReports().empty());
    scheme->DeleteObj();
    scheme = nullptr;

    // The file system area starts at block 8, which leaves 1016 blocks. 1017 is refused, and 1016
    // is accepted below with logical blocks up to 1019 selected.
    p.Host().SetValue("Phoenix FileSystem Partition Length", 1017);
    BadBlockMgr* s = Build(203);
    sim::HostException e = Raised([&] { s->Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Invalid setting for \"Phoenix FileSystem Partition Length\"");
    s->DeleteObj();
    p.Host().SetValue("Phoenix FileSystem Partition Length", 1016);
    scheme = Ready(203);
    EXPECT_TRUE(p.Host().MapSelected(1, 1019));
    EXPECT_FALSE(p.Host().MapSelected(1, 1020));
}

TEST_F(SkipSchemes, AHostHeapThatCannotSupplyTheMapsRaises553)
{
    // The two values make the allocations fail at different points. With 3, earlier ones have
    // succeeded and must be released by DeleteObj.
    for (std::uint32_t n : {1u, 3u}) {
        p.Host().FailMallocAt(n);
        BadBlockMgr* s = Build(203);
        sim::HostException e = Raised([&] { s->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "Allocation of block map Failed.");
        s->DeleteObj();  // returns the maps it got
    }
}

TEST_F(SkipSchemes, BlockZeroOnlyDeselectsEveryOtherBlock)
{
    // Map 1 starts as the reverse of the expected result, with every block but 0 selected. Map 0
    // is filled too, to show that the scheme leaves it alone.
    p.Host().SetMapRange(1, 0, 1024, true);
    p.Host().SetMapRange(0, 0, 1024, true);
    p.Host().SetMap(1, 0, false);
    Ready(209);
    EXPECT_TRUE(p.Host().MapSelected(1, 0));
    // ASSERT stops at the first wrong block instead of reporting up to 1023 of them.
    for (std::uint32_t b = 1; b < 1024; ++b) ASSERT_FALSE(p.Host().MapSelected(1, b)) << b;
    for (std::uint32_t b = 0; b < 1024; ++b) ASSERT_TRUE(p.Host().MapSelected(0, b)) << b;
    // Block 0 bad on index 1 is logged as Skt3, and the power-up still answers 0 with the other
    // sockets in the job.
    EXPECT_EQ(PowerUp({{}, {0}, {}, {}}), 0);
    EXPECT_EQ(SchemeLog(), (std::vector<std::string>{"Block 0 is bad on Skt3"}));
}

}  // namespace
