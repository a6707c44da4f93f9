// The XSR-format schemes at Initialize: their checks in order and the
// refusals, the mandatory keys, the partition list (ended by the first
// missing key), PIA's partition count, the block maps, the registry.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "bbm_fixture.h"
#include "scheme_on_host.h"
#include "xsr_settings.h"

namespace {

using namespace xsr_test;
using scheme_test::SchemeOnHost;

const char* FileOf(std::uint32_t id) { return id == kXsr ? "BBMgr_ADI_XSR" : "BBMgr_GBBM2_PIA_RFS121"; }

void ExpectRefused(SchemeOnHost& s, std::uint32_t id, std::uint32_t code, const std::string& message)
{
    scheme_test::ExpectBuildRefused(s, id, code, message, FileOf(id));
}

struct Layout {
    Areas areas;
    std::uint32_t boot_blocks = 2;
    std::uint32_t uba_start = 0;
    std::uint32_t image_blocks = 1024;
};

struct CheckCase {
    const char* name;
    std::vector<std::uint32_t> ids;  // the schemes that refuse it; the others take it
    std::function<void(Layout&)> change;
    const char* message;  // 553
    bool before_lists;    // refused before BadBlockMgr::Initialize
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

void Configure(SchemeOnHost& s, std::uint32_t id, const Layout& setup)
{
    s.params.image_blocks = setup.image_blocks;
    Areas a = setup.areas;
    a.uba_start = setup.uba_start;
    if (id == kXsr)
        SetXsr(s.Host(), a, setup.boot_blocks);
    else
        SetPia(s.Host(), a);
}

class InitializeCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(InitializeCheck, RefusedWithItsTextInItsPlace)
{
    const CheckCase& c = GetParam();
    for (std::uint32_t id : {kXsr, kPia}) {
        SCOPED_TRACE(id);
        Layout setup;
        c.change(setup);
        SchemeOnHost s;
        Configure(s, id, setup);
        const bool refused = std::find(c.ids.begin(), c.ids.end(), id) != c.ids.end();
        if (!refused) {
            s.Build(id);
            continue;
        }
        ExpectRefused(s, id, 553, c.message);
        ASSERT_NE(s.scheme, nullptr);
        EXPECT_EQ(s.scheme->m_initialized, c.before_lists ? 0 : 1);
    }
}

// Rows with two faults name the check that comes first.
INSTANTIATE_TEST_SUITE_P(
    Checks, InitializeCheck,
    ::testing::Values(
        CheckCase{"rba_of_five", {kXsr, kPia},
                  [](Layout& s) {
                      s.areas.rba_blocks = 5;
                      s.areas.rba_start = 1019;
                  },
                  "RBA area is smaller than the special blocks.", true},
        CheckCase{"rba_of_1025", {kXsr, kPia},
                  [](Layout& s) {
                      s.areas.rba_blocks = 1025;
                      s.areas.rba_start = 0;
                  },
                  "RBA area exceeds device size.", true},
        CheckCase{"image_beyond_device_and_rba_past_end", {kXsr, kPia},
                  [](Layout& s) {
                      s.image_blocks = 1025;
                      s.areas.rba_start = 1001;
                  },
                  "Image blks exceed device blks", false},
        CheckCase{"rba_past_end_and_unlocked_below_8", {kXsr, kPia},
                  [](Layout& s) {
                      s.areas.rba_start = 1001;
                      s.areas.unlocked_start = 7;
                  },
                  "RBA area exceeds device size.", false},
        // A start that wraps the 32-bit sum is still beyond the device.
        CheckCase{"rba_start_wrapping", {kXsr, kPia}, [](Layout& s) { s.areas.rba_start = 0xFFFFFFF0u; },
                  "RBA area exceeds device size.", false},
        CheckCase{"rba_ending_below_the_device_end_and_unlocked_below_8", {kXsr, kPia},
                  [](Layout& s) {
                      s.areas.rba_start = 999;
                      s.areas.unlocked_start = 7;
                  },
                  "RBA area is not at the end of the device", false},
        // XSR counts its special blocks from the image's end too.
        CheckCase{"rba_at_the_device_end_beyond_the_image", {kXsr}, [](Layout& s) { s.image_blocks = 1000; },
                  "RBA area is not at the end of the device", false},
        CheckCase{"uba_at_the_rba_start", {kPia}, [](Layout& s) { s.uba_start = 1000; },
                  "UBA start block is in RBA area.", false},
        CheckCase{"uba_at_the_last_rba_block", {kPia}, [](Layout& s) { s.uba_start = 1023; },
                  "UBA start block is in RBA area.", false},
        CheckCase{"uba_at_the_rba_end", {kPia}, [](Layout& s) { s.uba_start = 1024; },
                  "UBA area exceeds device size.", false},
        CheckCase{"unlocked_below_the_uba", {kPia},
                  [](Layout& s) {
                      s.uba_start = 10;
                      s.areas.unlocked_start = 9;
                  },
                  "Start of second partition is below UBA start", false},
        CheckCase{"unlocked_below_8_and_boot_of_8", {kXsr},
                  [](Layout& s) {
                      s.areas.unlocked_start = 7;
                      s.boot_blocks = 8;
                  },
                  "Start of second partition is below UBA start", false},
        CheckCase{"unlocked_at_the_rba_and_boot_of_8", {kXsr, kPia},
                  [](Layout& s) {
                      s.areas.unlocked_start = 1000;
                      s.boot_blocks = 8;
                  },
                  "Start of second partition overlaps with RBA area", false},
        CheckCase{"boot_of_8", {kXsr}, [](Layout& s) { s.boot_blocks = 8; },
                  "bootloader block size overlaps with XSR area", false}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

TEST(XsrSettings, AnImageEndingWithTheRbaBelowTheDeviceEndIsTaken)
{
    SchemeOnHost s;
    s.params.image_blocks = 1000;
    Areas a;
    a.rba_start = 976;
    SetXsr(s.Host(), a);
    BadBlockMgr& m = s.Build(kXsr);
    EXPECT_EQ(m.NumBlocksProgGet(), 976u + 6);
    EXPECT_EQ(m.NumBlocksReadGet(), 976u + 6);
    EXPECT_EQ(m.m_blk_bad_max, 18u);
}

TEST(XsrSettings, EveryNumericKeyIsMandatory)
{
    const std::vector<std::string> xsr = {"Unlocked area: Start block", "RBA area: Number of blocks",
                                          "RBA area: Start block", "BootCode SizeBlock"};
    const std::vector<std::string> pia = {"Unlocked area: Start block", "RBA area: Number of blocks",
                                          "RBA area: Start block", "UBA area: Start block"};
    for (std::uint32_t id : {kXsr, kPia})
        for (const std::string& key : id == kXsr ? xsr : pia) {
            SCOPED_TRACE(std::to_string(id) + " " + key);
            SchemeOnHost s;
            SetScheme(s.Host(), id);
            s.Host().RemoveSetting(key);
            ExpectRefused(s, id, 553, "Missing parameter: " + key);
        }
    SchemeOnHost s;
    SetXsr(s.Host());
    s.Build(kXsr);
    EXPECT_EQ(s.Host().ValuesAsked().count("UBA area: Start block"), 0u);
}

TEST(XsrSettings, InitializePostsItsLinesInOrder)
{
    const std::vector<Partition> parts = {{1, 0x10, 0, 100}, {2, 0x20, 100, 0x3E8}};
    {
        SchemeOnHost s;
        SetXsr(s.Host(), Areas(), 3, parts);
        s.Build(kXsr);
        EXPECT_EQ(s.Host().EventLog(),
                  (std::vector<std::string>{
                      "Bad blocking scheme = XSR with ADI solution", "Partition info number is 2 \n",
                      "Last partition info = 2, ID =    2, Attribute =   20, Start =   64, m_Length =  3E8, \n",
                      "m_usRBAStartNo=1000, m_usRBABlkAmount=24 m_dwBootLoaderBlks = 3",
                      "m_UnlockedAreaStartBlk=100"}));
        EXPECT_NE(ose::ConsoleText().find("BBMgr_ADI_XSR::Initialize\nm_partition_num = 2\n"), std::string::npos);
    }
    SchemeOnHost p;
    SetPia(p.Host(), Areas(), parts);
    p.Build(kPia);
    EXPECT_EQ(p.Host().EventLog(),
              (std::vector<std::string>{
                  "Bad blocking scheme = Samsung GBBM2.2 For PIA File", "Partition info number is 2 \n",
                  "Last partition info = 2, ID =    2, Attribute =   20, Start =   64, m_Length =  3E8, \n",
                  "m_usRBAStartNo=1000, m_usRBABlkAmount=24", "m_usUBAStartNo=0", "m_UnlockedAreaStartBlk=100"}));
}

// ---- the partition list ----

struct ListCase {
    const char* name;
    std::vector<Partition> parts;      // set in full
    std::vector<std::string> removed;  // keys taken away again
    std::uint32_t in_bytes;            // "Partition Table Format start size"
    std::vector<std::string> lines;    // the list's end, as posted (none: all 31 read)
    std::vector<Partition> xsr, pia;   // the partition page's entries
};

void PrintTo(const ListCase& c, std::ostream* os) { *os << c.name; }

std::vector<Partition> Numbered(std::uint32_t count, std::uint32_t first_start)
{
    std::vector<Partition> parts;
    for (std::uint32_t k = 0; k < count; ++k) parts.push_back({k + 1, 0x100 + k, first_start + 10 * k, 10});
    return parts;
}

const Partition kBytes1 = {7, 1, 0, 3 * 131072}, kBytes2 = {8, 2, 3 * 131072, 131072 * 5 + 131071};

// The partition page, sector 2 of the locked PCB block's page 0.
Bytes PartitionPageOf(SchemeOnHost& s)
{
    s.MakeImage(1000, 6);
    const scheme_test::SchemeOnHost::Page page = s.PageData(1004, 0);
    return Bytes(page.data[0] + 1024, page.data[0] + 1536);
}

class PartitionList : public ::testing::TestWithParam<ListCase> {};

TEST_P(PartitionList, EndsAtTheFirstMissingKeyAndFillsThePartitionPage)
{
    const ListCase& c = GetParam();
    for (std::uint32_t id : {kXsr, kPia}) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        s.Host().SetSocketsInJob(0xF);
        SetScheme(s.Host(), id, Areas(), c.parts);
        s.Host().SetValue("Partition Table Format start size", c.in_bytes);
        for (const std::string& key : c.removed) s.Host().RemoveSetting(key);
        s.Build(id);
        const auto& log = s.Host().EventLog();
        const auto end = log.begin() + 1 + static_cast<std::ptrdiff_t>(c.lines.size());
        EXPECT_EQ(std::vector<std::string>(log.begin() + 1, end), c.lines);
        if (c.lines.empty()) {
            EXPECT_EQ(log[1].rfind("m_usRBAStartNo=", 0), 0u) << log[1];
        }
        ASSERT_EQ(s.PowerUp({}), 0);
        const std::vector<Partition>& entries = id == kXsr ? c.xsr : c.pia;
        EXPECT_EQ(PartitionPageOf(s), PartitionSector(id == kXsr ? 0x00010000 : 0x00011000, entries));
        EXPECT_EQ(s.Host().ValuesAsked().count("Partition Table Format start size"), entries.empty() ? 0u : 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PartitionList,
    ::testing::Values(
        ListCase{"none", {}, {}, 0,
                 {"Partition info number is 0 \n",
                  "Last partition info = 0, ID =    0, Attribute =    0, Start =    0, m_Length =    0, \n"},
                 {}, {}},
        ListCase{"two_from_block_0", Numbered(2, 0), {}, 0,
                 {"Partition info number is 2 \n",
                  "Last partition info = 2, ID =    2, Attribute =  101, Start =    A, m_Length =    A, \n"},
                 Numbered(2, 0), Numbered(2, 0)},
        // No key is missing, nothing is caught; PIA's 1 + 31 is held at 31.
        ListCase{"all_31", Numbered(31, 5), {}, 0, {}, Numbered(31, 5), Numbered(31, 5)},
        // Partition 3 without its Start and Length is not counted.
        ListCase{"third_partly_read", Numbered(3, 0), {"Partition 3 Start", "Partition 3 Length"}, 0,
                 {"Partition info number is 2 \n",
                  "Last partition info = 2, ID =    2, Attribute =  101, Start =    A, m_Length =    A, \n"},
                 Numbered(2, 0), Numbered(2, 0)},
        // Starts and lengths in bytes become whole blocks of 64 x 2048 bytes.
        ListCase{"byte_counts", {kBytes1, kBytes2}, {}, 1,
                 {"Partition info number is 2 \n",
                  "Last partition info = 2, ID =    8, Attribute =    2, Start = 60000, m_Length = BFFFF, \n"},
                 {{7, 1, 0, 3}, {8, 2, 3, 5}}, {{7, 1, 0, 3}, {8, 2, 3, 5}}}),
    [](const ::testing::TestParamInfo<ListCase>& i) { return std::string(i.param.name); });

// PIA counts partition 1 (expected at block 0) and each partition read with
// a nonzero start, never more than it read.
TEST(XsrSettings, PiaCountsItsPartitionsByTheirStarts)
{
    struct Case {
        std::vector<std::uint32_t> starts;
        std::uint32_t count;
    };
    const Case cases[] = {{{0, 100, 200}, 3}, {{0, 0, 200}, 2}, {{100, 200}, 2}, {{0}, 1}, {{5}, 1}, {{0, 0}, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.starts));
        std::vector<Partition> parts;
        for (std::uint32_t k = 0; k < c.starts.size(); ++k) parts.push_back({k + 1, 0, c.starts[k], 50});
        SchemeOnHost s;
        s.Host().SetSocketsInJob(0xF);
        SetPia(s.Host(), Areas(), parts);
        s.Build(kPia);
        EXPECT_NE(ose::ConsoleText().find("m_partition_num = " + std::to_string(c.count) + "\n"), std::string::npos);
        ASSERT_EQ(s.PowerUp({}), 0);
        const std::vector<Partition> listed(parts.begin(), parts.begin() + c.count);
        EXPECT_EQ(PartitionPageOf(s), PartitionSector(0x00011000, listed));
    }
}

// "Partition Table Format start size" is read per partition at power-up.
TEST(XsrSettings, APartitionListWithoutTheFormatKeyStopsThePowerUp)
{
    SchemeOnHost s;
    s.Host().SetSocketsInJob(0xF);
    SetXsr(s.Host(), Areas(), 2, Numbered(1, 0));
    s.Host().RemoveSetting("Partition Table Format start size");
    s.Build(kXsr);
    scheme_test::ExpectRaise([&] { s.PowerUp({}); }, 553, "Missing parameter: Partition Table Format start size");
}

// ---- the block maps ----

TEST(XsrSettings, XsrSelectsItsSpecialBlocksAndLeavesThePaddingOutOfMapOne)
{
    SchemeOnHost s;
    s.Host().SetMapRange(1, 0, 1024, true);
    s.Host().SetMapRange(0, 0, 1024, false);
    Areas a;
    a.rba_start = 990;
    a.rba_blocks = 34;
    SetXsr(s.Host(), a, 3);
    s.Build(kXsr);
    for (std::uint32_t b = 0; b < 1024; ++b) {
        const bool selected = b < 3 || (b >= 8 && b < 996);
        EXPECT_EQ(s.Host().MapSelected(1, b), selected) << "map 1 block " << b;
        EXPECT_FALSE(s.Host().MapSelected(0, b)) << "map 0 block " << b;
    }
}

// PIA's special logical blocks follow the ordinary ones, which the UBA
// start moves down; map 0 takes the RBA's first six device blocks.
TEST(XsrSettings, PiaSelectsItsSpecialLogicalBlocksWhereverTheUbaStarts)
{
    for (std::uint32_t uba : {0u, 4u}) {
        SCOPED_TRACE(uba);
        SchemeOnHost s;
        s.Host().SetMapRange(1, 0, 1024, false);
        s.Host().SetMapRange(0, 0, 1024, false);
        Areas a;
        a.uba_start = uba;
        SetPia(s.Host(), a);
        BadBlockMgr& m = s.Build(kPia);
        const std::uint32_t user = 1000 - uba;
        EXPECT_EQ(m.NumBlocksProgGet(), user + 6);
        EXPECT_EQ(m.NumBlocksReadGet(), user + 6);
        for (std::uint32_t b = 0; b < 1024; ++b) {
            EXPECT_EQ(s.Host().MapSelected(1, b), b >= user && b < user + 6) << "map 1 block " << b;
            EXPECT_EQ(s.Host().MapSelected(0, b), b >= 1000 && b < 1006) << "map 0 block " << b;
        }
    }
}

// ---- the registry ----

using bbmtest::SchemeTest;

struct Entry {
    std::uint32_t id;
    const char* name;
    const char* line;
};

const Entry kEntries[] = {
    {112, "AMAX GBBM v2.2",
     "    AMAX GBBM v2.2                \tID=0x70  FileName=replacement/BBMgr_GBBM22_AMAX.cpp\n"},
    {77, "Samsung GBBM2.2 For PIA File",
     "    Samsung GBBM2.2 For PIA File  \tID=0x4D  FileName=replacement/BBMgr_GBBM2_PIA_RFS121.cpp\n"},
    {172, "XSR with ADI solution",
     "    XSR with ADI solution         \tID=0xAC  FileName=replacement/BBMgr_ADI_XSR.cpp\n"},
};

TEST_F(SchemeTest, RegistryListsBothXsrSchemesInTheirPlace) { EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries)); }

TEST_F(SchemeTest, EachXsrIdBuildsItsSchemeInThePool)
{
    for (const Entry& e : {kEntries[1], kEntries[2]}) {
        SCOPED_TRACE(e.id);
        SetScheme(p.Host(), e.id, Areas(), {{1, 2, 0, 4}});
        const int before = LM_Phapi::PoolBlocksInUse();
        BadBlockMgr* scheme = Build(e.id);
        EXPECT_EQ(p.Host().EventLog().back(), std::string("Bad blocking scheme = ") + e.name);
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), before + 1);
        scheme->Initialize();
        EXPECT_EQ(scheme->m_initialized, 1);
        ose::ConsoleClear();
        scheme->DeleteObj();
        EXPECT_EQ(ose::ConsoleText(), "BadBlockMgr: dtor\n");
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), before);
    }
}

}  // namespace
