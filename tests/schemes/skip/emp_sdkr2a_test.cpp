// "EMP File System for SDKR2A": the skip rule, its mark table, and blocks 0
// and 1 required good.
#include <gtest/gtest.h>

#include "scheme_on_host.h"

namespace {

using scheme_test::Phys;
using scheme_test::SchemeOnHost;

TEST(EmpSdkr2a, SkipsFromBlockZeroAndBringsMarksAtSpareZeroOneAndFive)
{
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(146);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 1004u);
    ASSERT_EQ(bbm.HasSpecialBBmark(), 1);
    const std::uint16_t* t = bbm.GetSpecialBBmark();
    EXPECT_EQ(std::vector<std::uint16_t>(t, t + 7), (std::vector<std::uint16_t>{3, 3, 0, 0, 0, 3, 15}));

    ASSERT_EQ(s.PowerUp({{2, 0x1}, {3, 0x1}, {7, 0x1}}), 0);
    const std::uint32_t expect[] = {0, 1, 4, 5, 6, 8};
    for (std::uint32_t l = 0; l < 6; ++l) EXPECT_EQ(s.Translate(l)[0], expect[l]) << l;
    EXPECT_EQ(s.Translate(5), (Phys{8, 5, 5, 5}));
    EXPECT_TRUE(s.Host().FailReports().empty());
    s.MakeImage(0, 1);
    auto page = s.PageData(0, 5);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(page.data[0], s.ImagePage(0, 5));
}

struct FailCase {
    const char* name;
    std::uint8_t in_job;
    scheme_test::BadBlocks bad;
    int answer;
    std::vector<std::string> posts;  // event-log lines from the checks, in order
    std::vector<sim::FailReport> reports;
};

class EmpSdkr2aChecks : public ::testing::TestWithParam<FailCase> {};

TEST_P(EmpSdkr2aChecks, FailsTheSocketsWhoseBlockZeroOrOneIsBad)
{
    const FailCase& c = GetParam();
    SchemeOnHost s;
    s.Host().SetSocketsInJob(c.in_job);
    s.Build(146);
    EXPECT_EQ(s.PowerUp(c.bad), c.answer);
    EXPECT_EQ(s.ChecksLog(), c.posts);
    EXPECT_EQ(s.Host().FailReports(), c.reports);
}

const auto kRead = AlgorithmTypes::DEV_OP_READ;

INSTANTIATE_TEST_SUITE_P(
    Cases, EmpSdkr2aChecks,
    ::testing::Values(
        FailCase{"BadBlockOneOnDutTwo", 0xF, {{1, 0x4}}, 0, {"\tIFBS block of DUT3\tis bad\n"}, {{kRead, 0x4, 0, 0}}},
        FailCase{"BadBlockZeroIsReportedTwice",
                 0xF,
                 {{0, 0x8}, {1, 0x8}},
                 0,
                 {"Block 0 is bad on Skt1", "\tMBBS block of DUT4\tis bad\n", "\tIFBS block of DUT4\tis bad\n"},
                 {{kRead, 0x8, 0, 1}, {kRead, 0x8, 0, 0}, {kRead, 0x8, 0, 0}}},
        FailCase{"BlockZeroOnTheOnlySocketStopsBeforeTheMbbsCheck",
                 0x1,
                 {{0, 0x1}},
                 1,
                 {"Block 0 is bad on Skt4"},
                 {{kRead, 0x1, 0, 1}}},
        FailCase{"BlockOneOnTheOnlySocketStops", 0x2, {{1, 0x2}}, 1, {"\tIFBS block of DUT2\tis bad\n"},
                 {{kRead, 0x2, 0, 0}}},
        FailCase{"BlockTwoFailsNobody", 0xF, {{2, 0xF}}, 0, {}, {}}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST(EmpSdkr2a, DestructorLineAndHeapAndAWideBus)
{
    {
        SchemeOnHost s;
        s.Build(146);
        EXPECT_EQ(s.Destroy(), "BBMgr_EMP_SDKR2A:\tdtor\nBadBlockMgr: dtor\n");
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
    {
        SchemeOnHost s;
        s.params.dev_width = 16;
        s.params.page_size = 1024;
        s.params.spare_size = 32;
        const std::uint16_t* t = s.Build(146).GetSpecialBBmark();
        EXPECT_EQ(std::vector<std::uint16_t>(t, t + 7), (std::vector<std::uint16_t>{3, 3, 0, 0, 0, 3, 15}));
    }
    SchemeOnHost s;
    s.Host().FailMallocAt(1);
    s.Host().SetValue("Bad block handling type", 146);
    s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
    scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 553, "Allocation of BB mark table Failed.");
}

}  // namespace
