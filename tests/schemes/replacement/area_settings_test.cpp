// The replacement schemes' settings at Initialize: the area checks in their
// order, the mandatory keys, and the refusals of settings and hosts the
// schemes cannot work with.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "replacement_settings.h"
#include "scheme_on_host.h"

namespace {

using replacement_test::Areas;
using scheme_test::ExpectRaise;
using scheme_test::SchemeOnHost;

// The scheme ids that the tests below loop over, so one set of expectations covers the whole
// family; where 33 and 28 differ from 95 and 112, the tests branch on IsV22.
constexpr std::uint32_t kIds[] = {33, 28, 95, 112};

// Splits the ids by the settings they read: 95 and 112 need partition entries and EPIA keys, 33
// and 28 the OS keys. The two groups also differ in the smallest RBA they accept.
bool IsV22(std::uint32_t id) { return id == 95 || id == 112; }

// The returned name serves twice: as the source file expected with a raised error, and as the
// prefix of the constructor and destructor lines on the console. An id added to kIds needs its own
// case here, or it falls through to the name of 112.
const char* FileOf(std::uint32_t id)
{
    switch (id) {
    case 33: return "BBMgr_GBBM2";
    case 28: return "BBMgr_GBBM2_UPCB";
    case 95: return "BBMgr_GBBM22_SMDImageFormat";
    default: return "BBMgr_GBBM22_AMAX";
    }
}

// Writes a complete, valid set of keys for the id into the host. It has to run before Build,
// because Initialize reads the keys, and after any change to the areas. The v2.2 schemes get a
// single partition entry, so only the "Partition 1" keys matter to them.
void Configure(SchemeOnHost& s, std::uint32_t id, const Areas& a)
{
    if (IsV22(id))
        replacement_test::SetGbbm22(s.Host(), a, {{1, 2, 3, 4}});
    else
        replacement_test::SetGbbm2(s.Host(), a);
}

// Runs Initialize and expects `code` with `message` from the scheme's file.
void ExpectRefused(SchemeOnHost& s, std::uint32_t id, std::uint32_t code, const std::string& message)
{
    scheme_test::ExpectBuildRefused(s, id, code, message, FileOf(id));
}

// One broken setting and the text it must raise. The change works on defaults that are otherwise
// acceptable, so the named check is the one that answers.
struct CheckCase {
    const char* name;
    // Takes the parameters as well as the areas, since some checks compare the image size, which
    // is not a host key.
    std::function<void(Areas&, BadBlockMgr::BB_SCHEME_PARAMS&)> change;
    const char* message;  // 553
    bool before_lists;    // refused before the lists are sized
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case name when a test
// fails, instead of a byte dump of the struct.
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class AreaCheck : public ::testing::TestWithParam<CheckCase> {};

// Runs the case against each id with a fresh host and fresh default areas, since the change edits
// both in place and must not carry over to the next scheme.
TEST_P(AreaCheck, RefusedWithItsTextByEveryScheme)
{
    const CheckCase& c = GetParam();
    for (std::uint32_t id : kIds) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        Areas a;
        c.change(a, s.params);
        Configure(s, id, a);
        ExpectRefused(s, id, 553, c.message);
        // The scheme object outlives the refused Initialize, which is what lets the next line read
        // its state.
        ASSERT_NE(s.scheme, nullptr);
        // m_initialized tells how far Initialize came: 0 when the refusal precedes the sizing of
        // the lists, 1 when it follows.
        EXPECT_EQ(s.scheme->m_initialized, c.before_lists ? 0 : 1);
    }
}

// The defaults are a device of 1024 blocks with an RBA of 24 blocks from 1000, ending exactly at
// the device end. Most cases sit one block off a limit: a start of 1001 gives 1001 + 24 = 1025,
// past the end, and 999 gives 1023, one short. The wrapping start 0xFFFFFFF0 plus 24 is 8 in 32
// bits, which a plain comparison of the sum would accept.
INSTANTIATE_TEST_SUITE_P(
    Checks, AreaCheck,
    ::testing::Values(
        CheckCase{"image_beyond_device", [](Areas&, BadBlockMgr::BB_SCHEME_PARAMS& p) { p.image_blocks = 1025; },
                  "Image blks exceed device blks", false},
        CheckCase{"uba_at_device_end", [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) { a.uba_start = 1024; },
                  "UBA area exceeds device size.", false},
        CheckCase{"rba_past_device_end", [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) { a.rba_start = 1001; },
                  "RBA area exceeds device size.", false},
        // A start that wraps the 32-bit sum to a small number is still beyond the device.
        CheckCase{"rba_start_wrapping", [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) { a.rba_start = 0xFFFFFFF0u; },
                  "RBA area exceeds device size.", false},
        CheckCase{"rba_one_short_of_the_end", [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) { a.rba_start = 999; },
                  "RBA area is not at the end of the device", false},
        CheckCase{"uba_at_rba_start", [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) { a.uba_start = 1000; },
                  "UBA start block is in RBA area.", false},
        CheckCase{"unlocked_below_uba",
                  [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) {
                      // The UBA has to move up from its default of 0 first, as no unsigned start
                      // can lie below 0.
                      a.uba_start = 4;
                      a.unlocked_start = 3;
                  },
                  "Start of second partition is below UBA start", false},
        CheckCase{"unlocked_at_rba_start", [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) { a.unlocked_start = 1000; },
                  "Start of second partition overlaps with RBA area", false},
        CheckCase{"image_below_uba_and_rba",
                  [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS& p) {
                      // UBA start 4 plus 24 RBA blocks needs an image of 28 blocks, so 27 is one
                      // short.
                      a.uba_start = 4;
                      p.image_blocks = 27;
                  },
                  "Image blks below UBA start plus RBA blks", false},
        CheckCase{"rba_beyond_device_before_the_lists",
                  [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) {
                      // The count alone, 1025, exceeds the 1024 blocks. The default count with a
                      // start of 1001 raises the same text, but only after the lists are sized.
                      a.rba_blocks = 1025;
                      a.rba_start = 0;
                  },
                  "RBA area exceeds device size.", true},
        CheckCase{"rba_smaller_than_three", [](Areas& a, BadBlockMgr::BB_SCHEME_PARAMS&) {
                      // 1022 + 2 = 1024, so the area still ends at the device end and only its
                      // size is at fault. Two blocks are too few for either group of schemes.
                      a.rba_blocks = 2;
                      a.rba_start = 1022;
                  },
                  "RBA area is smaller than the special blocks.", true}),
    [](const ::testing::TestParamInfo<CheckCase>& i) { return std::string(i.param.name); });

TEST(AreaSettings, TheImageJustHoldingUbaAndRbaLeavesNoOrdinaryBlock)
{
    // An image of 28 blocks is exactly UBA start 4 plus 24 RBA blocks, the smallest the image
    // check lets through; the three blocks left to program are the special ones.
    SchemeOnHost s(28);
    Areas a;
    a.uba_start = 4;
    replacement_test::SetGbbm2(s.Host(), a);
    EXPECT_EQ(s.Build(33).NumBlocksProgGet(), 3u);
}

TEST(AreaSettings, AnRbaOfFiveHoldsTheThreeSpecialBlocksButNotTheSix)
{
    Areas a;
    // 1019 + 5 = 1024 keeps the area at the device end, so that only its size can decide the
    // outcome.
    a.rba_blocks = 5;
    a.rba_start = 1019;
    for (std::uint32_t id : kIds) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        Configure(s, id, a);
        if (IsV22(id)) {
            ExpectRefused(s, id, 553, "RBA area is smaller than the special blocks.");
            EXPECT_EQ(s.scheme->m_initialized, 0);
            // No list exists yet, which confirms that the size check comes before the allocation.
            EXPECT_EQ(s.scheme->m_blk_bad_list[0], nullptr);
        } else {
            // The bad block limit is what the RBA has left after the special blocks: 5 - 3 = 2.
            EXPECT_EQ(s.Build(id).m_blk_bad_max, 2u);
        }
    }
}

TEST(AreaSettings, SettingsAreReadAndPostedInTheirOrder)
{
    SchemeOnHost s;
    replacement_test::SetGbbm2(s.Host(), Areas(), 1);
    s.Build(28);
    const std::vector<std::string> expected = {"Bad blocking scheme = Samsung GBBM2_UPCB", "m_usRBAStartNo=1000, m_usRBABlkAmount=24", "m_usUBAStartNo=0",
                                               "m_UnlockedAreaStartBlk=100",
                                               "m_LPCB_Location=1, Last block of device image"};
    // Compares the whole log, so an extra, missing or reordered line fails the test.
    EXPECT_EQ(s.Host().EventLog(), expected);
}

TEST(AreaSettings, LpcbLocationLines)
{
    // Indexed by the location value. Location 3 lies past the last valid one, yet it only posts an
    // error line: Build must still succeed.
    const char* lines[] = {"m_LPCB_Location=0, Next block after UPCB#2", "m_LPCB_Location=1, Last block of device image",
                           "m_LPCB_Location=2, Last block of device image (DLL handle)",
                           "Error: m_LPCB_Location = 3 is larger than 2"};
    for (std::uint32_t location = 0; location < 4; ++location) {
        SchemeOnHost s;
        replacement_test::SetGbbm2(s.Host(), Areas(), location);
        s.Build(28);
        // The location line is the last one this scheme posts, so the end of the log is enough to
        // check.
        EXPECT_EQ(s.Host().EventLog().back(), lines[location]);
    }
}

TEST(AreaSettings, EveryNumericKeyIsMandatory)
{
    const std::vector<std::string> gbbm2 = {"Unlocked area: Start block", "RBA area: Number of blocks",
                                            "RBA area: Start block",     "UBA area: Start block",
                                            "OS: Start block",           "OS: Number of blocks"};
    // Scheme 28 reads the same keys as 33 plus the LPCB location.
    std::vector<std::string> upcb = gbbm2;
    upcb.push_back("LPCB location in image file");
    const std::vector<std::string> v22 = {"NumOfPartEntry",        "Partition 1 ID",        "Partition 1 Attribute",
                                          "Partition 1 Start",     "Partition 1 Length",    "Unlocked area: Start block",
                                          "RBA area: Number of blocks", "RBA area: Start block", "UBA area: Start block",
                                          "EPIAID",                "EPIASize"};
    for (std::uint32_t id : kIds) {
        const std::vector<std::string>& keys = id == 33 ? gbbm2 : id == 28 ? upcb : v22;
        for (const std::string& key : keys) {
            SCOPED_TRACE(std::to_string(id) + " " + key);
            SchemeOnHost s;
            Configure(s, id, Areas());
            // Exactly one key is taken out of a complete set, so the message must name that key.
            // The host is rebuilt for each key, as the removal would otherwise pile up.
            s.Host().RemoveSetting(key);
            ExpectRefused(s, id, 553, "Missing parameter: " + key);
        }
    }
    // GBBM v2.2 reads no OS keys and takes absent EPIA texts.
    for (std::uint32_t id : {95u, 112u}) {
        SchemeOnHost s;
        replacement_test::SetGbbm22(s.Host());
        s.Build(id);
    }
}

TEST(AreaSettings, MorePartitionEntriesThanThePageHoldsAreRefusedBeforeAnyPartitionKey)
{
    for (std::uint32_t id : {95u, 112u}) {
        SchemeOnHost s;
        replacement_test::SetGbbm22(s.Host());
        // Only the count is raised, with no keys added for the further entries. If the keys were
        // read before the count was checked, a missing parameter would be reported instead.
        s.Host().SetValue("NumOfPartEntry", 32);
        ExpectRefused(s, id, 553, "NumOfPartEntry is larger than 31.");
    }
    // 31, every key present, is taken.
    SchemeOnHost s;
    std::vector<replacement_test::Partition> parts;
    for (std::uint32_t k = 0; k < 31; ++k) parts.push_back({k, k + 1, 10 * k, 10});
    replacement_test::SetGbbm22(s.Host(), Areas(), parts);
    s.Build(95);
}

TEST(AreaSettings, AWorkSpaceBelowTheTwentyEightPagesIsRefused)
{
    for (std::uint32_t id : {95u, 112u}) {
        SchemeOnHost s;
        replacement_test::SetGbbm22(s.Host());
        // One byte below 28 pages of 2112 bytes (2048 + 64), that is 59135 instead of 59136.
        s.Host().SetWorkSpaceSize(28 * 2112 - 1);
        ExpectRefused(s, id, 545, "Work Space not large enough, check Database !!!");
    }
    SchemeOnHost s;
    replacement_test::SetGbbm22(s.Host());
    // The exact size is enough; the limit itself is accepted.
    s.Host().SetWorkSpaceSize(28 * 2112);
    s.Build(112);
}

struct FormCase {
    const char* name;
    // Page and spare sizes count in units of the device width: bytes on 8 bits, words on 16. A
    // spare of 10 on 16 bits is therefore 20 bytes.
    std::uint32_t page_size, spare_size, width;
    // The ids expected to raise and those expected to build. An id in neither list is not tried
    // with that geometry.
    std::vector<std::uint32_t> refused, taken;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class PageForm : public ::testing::TestWithParam<FormCase> {};

// Pages the special pages cannot be laid out on are refused at Initialize,
// with the debug line naming the page size.
TEST_P(PageForm, UnfitPagesAreRefusedAtInitialize)
{
    const FormCase& c = GetParam();
    auto geometry = [&](SchemeOnHost& s, std::uint32_t id) {
        s.params.page_size = c.page_size;
        s.params.spare_size = c.spare_size;
        s.params.dev_width = static_cast<std::uint8_t>(c.width);
        // Two bytes per unit cover 16-bit pages, and the rest is slack, so a short work space
        // cannot raise its own error ahead of the page check.
        s.Host().SetWorkSpaceSize(28 * 2 * (c.page_size + c.spare_size) * 2);
        Configure(s, id, Areas());
    };
    for (std::uint32_t id : c.refused) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        geometry(s, id);
        ExpectRefused(s, id, 552, "Not defined spare area.");
        // The newline ends the searched text so that a longer number starting with the same digits
        // does not match.
        EXPECT_NE(ose::ConsoleText().find("m_page_size = " + std::to_string(c.page_size) + "\n"), std::string::npos);
    }
    for (std::uint32_t id : c.taken) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        geometry(s, id);
        s.Build(id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, PageForm,
    ::testing::Values(FormCase{"bytes_1024_on_8_bits", 1024, 32, 8, {33, 28, 95}, {}},
                      FormCase{"words_1024_on_16_bits", 1024, 32, 16, {}, {33, 28, 95}},
                      FormCase{"words_1024_with_a_short_spare", 1024, 16, 16, {33, 28, 112}, {}},
                      // GBBM2 does not compose 2048-word pages: they stop at program.
                      FormCase{"words_2048_on_16_bits", 2048, 64, 16, {28, 95, 112}, {33}},
                      FormCase{"bytes_2048_with_a_long_spare", 2048, 128, 8, {28, 95}, {33}},
                      FormCase{"bytes_512_spare_too_short", 512, 8, 8, {33, 28, 95}, {}},
                      // The 16-bit pattern reaches spare byte 21; GBBM2 writes no spare there.
                      FormCase{"words_512_spare_of_20_bytes", 512, 10, 16, {95, 112}, {33, 28}}),
    [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

// Each scheme comes from the registry into the pool and leaves it with its
// own destructor line.
TEST(AreaSettings, RegistryBuildsEveryReplacementSchemeInThePool)
{
    for (std::uint32_t id : kIds) {
        SchemeOnHost s;
        Configure(s, id, Areas());
        BadBlockMgr& m = s.Build(id);
        EXPECT_EQ(m.m_initialized, 1);
        const std::string dtor = s.Destroy();
        const std::string own = std::string(FileOf(id)) + ": dtor\n";
        // Exact equality fixes the order, derived destructor before base, and rules out any other
        // output while the scheme is destroyed.
        EXPECT_EQ(dtor, own + "BadBlockMgr: dtor\n");
    }
}

TEST(AreaSettings, GbbmV22PrintsItsConstructorLine)
{
    for (std::uint32_t id : {95u, 112u}) {
        SchemeOnHost s;
        Configure(s, id, Areas());
        s.Build(id);
        EXPECT_NE(ose::ConsoleText().find(std::string(FileOf(id)) + "::ctor\n"), std::string::npos);
    }
}

}  // namespace
