// The reserved-area replacement rule: which blocks each socket's special
// blocks take, which replacement each listed bad block gets, where the
// ordinary logical blocks land, and the rule's own refusals.
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>

#include "ReservedArea.h"
#include "replacement_settings.h"
#include "scheme_on_host.h"

namespace {

using replacement_test::Areas;
using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// Settings of scheme `id`, every socket in the job, both host maps empty.
void Configure(SchemeOnHost& s, std::uint32_t id, const Areas& areas)
{
    s.Host().SetSocketsInJob(0xF);
    s.Host().SetMapRange(0, 0, sim::SimHost::kMapBlocks, false);
    s.Host().SetMapRange(1, 0, sim::SimHost::kMapBlocks, false);
    if (id == replacement_test::kGbbm22Smd || id == replacement_test::kGbbm22Amax)
        replacement_test::SetGbbm22(s.Host(), areas);
    else
        replacement_test::SetGbbm2(s.Host(), areas);
}

std::uint32_t SpecialCount(std::uint32_t id) { return id == 95 || id == 112 ? 6 : 3; }

// The replacement the list holds for `block` on DUT `dut`.
std::uint32_t Replacement(const BadBlockMgr& m, int dut, std::uint32_t block)
{
    for (std::uint32_t e = 0; e < m.m_blk_bad_listed[dut]; ++e)
        if (m.m_blk_bad_list[dut][e].block == block) return m.m_blk_bad_list[dut][e].replacement;
    ADD_FAILURE() << "block " << block << " not listed on DUT " << dut;
    return 0;
}

struct RuleCase {
    const char* name;
    std::uint32_t id;
    BadBlocks bad;                                  // block -> DUT mask
    int dut;                                        // the socket the expectations are for
    std::vector<std::uint32_t> special;             // special blocks in logical order
    std::map<std::uint32_t, std::uint32_t> replaced;  // bad block -> replacement
};

void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }

class Rule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(Rule, SpecialBlocksAndReplacementsOfEachSocket)
{
    const RuleCase& c = GetParam();
    SchemeOnHost s;
    Configure(s, c.id, Areas());
    BadBlockMgr& m = s.Build(c.id);
    ASSERT_EQ(s.PowerUp(c.bad), 0);
    const std::uint32_t user = m.NumBlocksProgGet() - SpecialCount(c.id);
    ASSERT_EQ(user, 1000u);
    for (std::uint32_t k = 0; k < c.special.size(); ++k) {
        const Phys phys = s.Translate(user + k);
        EXPECT_EQ(phys[c.dut], c.special[k]) << "special block " << k;
    }
    for (const auto& [bad, replacement] : c.replaced) {
        EXPECT_EQ(Replacement(m, c.dut, bad), replacement) << "bad block " << bad;
        if (bad < 1000) {
            const Phys phys = s.Translate(bad);  // UBA 0: logical = device block
            for (int i = 0; i < 4; ++i) EXPECT_EQ(phys[i], i == c.dut ? replacement : bad) << "DUT " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, Rule,
    ::testing::Values(
        RuleCase{"gbbm2_no_bad_blocks", 33, {}, 2, {1000, 1001, 1023}, {}},
        // In report order: 5 takes the top, 200 the first above the unlocked PCBs, 1000 itself.
        RuleCase{"gbbm2_locked_unlocked_and_rba", 33, {{5, 1}, {200, 1}, {1000, 1}}, 0, {1001, 1002, 1023},
                 {{5, 1022}, {200, 1003}, {1000, 1000}}},
        RuleCase{"gbbm2_top_blocks_bad", 28, {{5, 2}, {1022, 2}, {1023, 2}}, 1, {1000, 1001, 1021},
                 {{5, 1020}, {1022, 1022}, {1023, 1023}}},
        // The last locked block and the first unlocked one go opposite ways.
        RuleCase{"gbbm2_unlocked_start_boundary", 33, {{99, 8}, {100, 8}}, 3, {1000, 1001, 1023},
                 {{99, 1022}, {100, 1002}}},
        // Each list entry skips the other listed blocks, later ones included.
        RuleCase{"gbbm2_replacement_skips_later_bad", 33, {{150, 1}, {1002, 1}, {1003, 1}}, 0, {1000, 1001, 1023},
                 {{150, 1004}}},
        RuleCase{"gbbm22_no_bad_blocks", 95, {}, 0, {1000, 1001, 1002, 1003, 1023, 1022}, {}},
        RuleCase{"gbbm22_rba_start_bad", 112, {{150, 4}, {1000, 4}}, 2, {1001, 1002, 1003, 1004, 1023, 1022},
                 {{150, 1005}, {1000, 1000}}},
        RuleCase{"gbbm22_locked_below_both_lpcbs", 95, {{5, 1}, {6, 1}, {1022, 1}}, 0,
                 {1000, 1001, 1002, 1003, 1023, 1021}, {{5, 1020}, {6, 1019}}}),
    [](const ::testing::TestParamInfo<RuleCase>& i) { return std::string(i.param.name); });

TEST(ReplacementRule, ListRoomBlockCountsAndSelectedSpecialBlocks)
{
    for (std::uint32_t id : {33u, 28u, 95u, 112u}) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        Configure(s, id, Areas());
        BadBlockMgr& m = s.Build(id);
        const std::uint32_t special = SpecialCount(id);
        EXPECT_EQ(m.m_blk_bad_max, 24 - special);
        EXPECT_EQ(m.NumBlocksProgGet(), 1000 + special);
        EXPECT_EQ(m.NumBlocksReadGet(), id == 28 ? 1003u : 1000u);
        for (std::uint32_t b = 990; b < 1024; ++b) {
            const bool selected = b >= 1000 && b < 1000 + special;
            EXPECT_EQ(s.Host().MapSelected(1, b), selected) << "map 1 block " << b;
            EXPECT_EQ(s.Host().MapSelected(0, b), selected) << "map 0 block " << b;
        }
    }
}

TEST(ReplacementRule, UbaStartMovesTheOrdinaryBlocksAndNotTheSpecialOnes)
{
    for (std::uint32_t id : {33u, 95u}) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        Areas a;
        a.uba_start = 4;
        Configure(s, id, a);
        BadBlockMgr& m = s.Build(id);
        const std::uint32_t special = SpecialCount(id);
        EXPECT_EQ(m.NumBlocksProgGet(), 1024 - 24 - 4 + special);
        ASSERT_EQ(s.PowerUp({{9, 1}}), 0);
        EXPECT_EQ(s.Translate(0), (Phys{4, 4, 4, 4}));
        const std::uint32_t top = special == 3 ? 1022 : 1021;  // below the locked PCB block(s)
        EXPECT_EQ(s.Translate(5), (Phys{top, 9, 9, 9}));
        EXPECT_EQ(s.Translate(995), (Phys{999, 999, 999, 999}));
        EXPECT_EQ(s.Translate(996)[1], 1000u);  // the first special block
        // Map 1 holds the special logical blocks, map 0 the RBA's device blocks.
        EXPECT_TRUE(s.Host().MapSelected(1, 996));
        EXPECT_EQ(s.Host().MapSelected(1, 996 + special), false);
        EXPECT_EQ(s.Host().MapSelected(0, 1000), special == 6);
        EXPECT_EQ(s.Host().MapSelected(0, 996), special == 3);
    }
}

TEST(ReplacementRule, LogicalBlocksBeyondTheSpecialOnesAreRefused)
{
    for (std::uint32_t id : {33u, 95u}) {
        SCOPED_TRACE(id);
        SchemeOnHost s;
        Configure(s, id, Areas());
        s.Build(id);
        ASSERT_EQ(s.PowerUp({}), 0);
        const std::uint32_t end = 1000 + SpecialCount(id);
        ExpectRaise([&] { s.Translate(end); }, 40, nullptr);
        ExpectRaise([&] { s.Translate(end + 1); }, 40, nullptr);
    }
}

// The rule itself, called as the schemes call it: a list longer than the
// lists' room fails the socket with the scheme's line, and special blocks
// and replacements that meet raise the overflow.  Through the engine neither
// happens (the base check cuts the lists to what the RBA holds).
TEST(ReplacementRule, AListBeyondItsRoomFailsTheSocketWithTheSchemeLine)
{
    SchemeOnHost s;
    Configure(s, 33, Areas());
    BadBlockMgr& m = s.Build(33);
    BadBlocks bad;
    for (std::uint32_t b = 10; b < 10 + 22; ++b) bad[b] = 0x4;  // 22: one more than the room of 21
    s.scheme->NewDevicesNotify();
    for (const auto& [block, mask] : bad) m.ReportBadBlock(mask, block);
    ASSERT_EQ(m.m_blk_bad_listed[2], 22u);

    std::uint32_t end[4] = {7, 7, 7, 7}, up1[4] = {}, up2[4] = {};
    std::uint32_t* const from_end[] = {end};
    std::uint32_t* const from_rba[] = {up1, up2};
    const replacement::ReplacementRule rule = {1000, 100, 0, 1, 2, false};
    EXPECT_EQ(replacement::CalculateReplacements(m, rule, from_end, from_rba, "BBMgr_GBBM2"), 0);
    ASSERT_EQ(s.Host().EventLog().back(), "Reserved block array too small, need:22 blocks on DUT3 \n");
    ASSERT_EQ(s.Host().FailReports().size(), 1u);
    EXPECT_EQ(s.Host().FailReports()[0], (sim::FailReport{AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1}));
    EXPECT_EQ(end[2], 7u);  // the failed socket keeps its blocks
    EXPECT_EQ(end[0], 1023u);
    EXPECT_EQ(up2[3], 1001u);
}

struct OverflowCase {
    const char* name;
    std::uint32_t rba_start;  // the rule's RBA, within the scheme's
    std::uint32_t from_end, from_rba;
    BadBlocks bad;
    bool overflow;
};

void PrintTo(const OverflowCase& c, std::ostream* os) { *os << c.name; }

class Overflow : public ::testing::TestWithParam<OverflowCase> {};

TEST_P(Overflow, BlocksHandedOutFromBothEndsMustNotMeet)
{
    const OverflowCase& c = GetParam();
    SchemeOnHost s;
    Configure(s, 33, Areas());
    BadBlockMgr& m = s.Build(33);
    s.scheme->NewDevicesNotify();
    for (const auto& [block, mask] : c.bad) m.ReportBadBlock(mask, block);

    std::uint32_t end[2][4] = {}, rba[4][4] = {};
    std::uint32_t* const from_end[] = {end[0], end[1]};
    std::uint32_t* const from_rba[] = {rba[0], rba[1], rba[2], rba[3]};
    const replacement::ReplacementRule rule = {c.rba_start, 100, 0, c.from_end, c.from_rba, false};
    auto run = [&] { replacement::CalculateReplacements(m, rule, from_end, from_rba, "BBMgr_GBBM2"); };
    if (c.overflow)
        ExpectRaise(run, 552, "RBA table overflow");
    else
        run();
}

INSTANTIATE_TEST_SUITE_P(
    Rules, Overflow,
    ::testing::Values(
        // Three blocks hold the three special blocks exactly.
        OverflowCase{"three_of_three", 1021, 1, 2, {}, false},
        OverflowCase{"six_of_five", 1019, 2, 4, {}, true},
        OverflowCase{"six_of_six", 1018, 2, 4, {}, false},
        // One locked and one unlocked replacement fill a five-block RBA.
        OverflowCase{"replacements_fill_the_rba", 1019, 1, 2, {{5, 1}, {200, 1}}, false},
        OverflowCase{"one_replacement_too_many", 1019, 1, 2, {{5, 1}, {6, 1}, {200, 1}}, true},
        // A bad RBA block takes room from both ends' walks.
        OverflowCase{"bad_rba_block_between", 1020, 1, 2, {{1021, 8}, {5, 8}}, true},
        // Every block from the device end down is bad: the walk leaves the RBA.
        OverflowCase{"all_top_blocks_bad", 1021, 1, 2, {{1021, 2}, {1022, 2}, {1023, 2}}, true}),
    [](const ::testing::TestParamInfo<OverflowCase>& i) { return std::string(i.param.name); });

}  // namespace
