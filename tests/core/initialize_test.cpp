// Initialize as the host calls it after the handshake: the settings it
// reads, the lines it posts, the errors it raises, and a second run.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine_bench.h"

namespace {

using namespace engine1_test;

struct SettingCase {
    const char* name;
    std::map<std::string, std::uint32_t> settings;
    std::vector<std::string> posted;      // event-log lines expected
    std::vector<std::string> not_posted;  // lines that must not appear
    std::uint32_t error;                  // 0: Initialize succeeds
    const char* message;
    std::function<void(StdNand&)> check;
    std::uint32_t job_type = 1;
};

const char kFdWarning[] = "WARNNING: Flux-Drive can't fully support checking BB mark within data file\n";
const char kFdHint[] = "Flux-Drive can be disabled via speical feature [Disable Flux-Drive]\n";

std::vector<SettingCase> SettingCases()
{
    return {
        {"Defaults", {}, {kFdWarning, kFdHint}, {"Error bits allowed in one page=0"}, 0, "",
         [](StdNand& n) {
             EXPECT_TRUE(n.m_CheckBBMarkInFile);
             EXPECT_EQ(n.m_ErrBitsSetting, 0u);
             EXPECT_EQ(n.m_VerifyLevelDiv, 1);
             EXPECT_EQ(n.m_BBHandlingType, 0u);  // the bench's setting (None)
             EXPECT_EQ(n.m_BlkBadMax, 20u);
             EXPECT_EQ(n.m_BadBlkmarkOffset, 0u);
             EXPECT_EQ(n.m_BBMarkCompMask, 0xFF00);
             EXPECT_EQ(n.m_ReadyBit, 0x40);
             EXPECT_EQ(n.m_uSdelayBusyPoll, 0u);
             EXPECT_EQ(n.m_ExtraIDCount, 0);
             EXPECT_FALSE(bDisable_FD);
         }},
        {"ErrorBits14", {{"Error bits allowed in one page", 14}}, {"Error bits allowed in one page=14"}, {}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_ErrBitsSetting, 14u); }},
        {"ErrorBits15", {{"Error bits allowed in one page", 15}}, {"Error bits allowed in one page=15"}, {}, 553,
         "Error bits allowed in one page exceeds maximum of 16", nullptr},
        {"ErrorBits16", {{"Error bits allowed in one page", 16}}, {"Error bits allowed in one page=16"}, {}, 553,
         "Error bits allowed in one page exceeds maximum of 16", nullptr},
        {"VerifyAfter1", {{"Verify After Programming", 1}}, {"Verify After Programming=1"}, {}, 0, "",
         [](StdNand& n) { EXPECT_TRUE(n.m_VerifyAfterProg); }},
        {"VerifyAfter2", {{"Verify After Programming", 2}}, {}, {"Verify After Programming=2"}, 553,
         "Unexpected setting for Verify After Programming", nullptr},
        {"VerifyLevel25", {{"Verify Level", 25}}, {"Verify Level=25"}, {}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_VerifyLevelDiv, 4); }},
        {"VerifyLevel10", {{"Verify Level", 10}}, {"Verify Level=10"}, {}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_VerifyLevelDiv, 10); }},
        {"VerifyLevel30", {{"Verify Level", 30}}, {}, {"Verify Level=30"}, 553, "Unexpected setting for Verify Level", nullptr},
        {"Fill00InProgramJob", {{"Fill00 to Initial BB", 1}}, {}, {}, 0, "",
         [](StdNand& n) { EXPECT_TRUE(n.m_Fill00InitialBB); }},
        {"Fill00InOtherJob", {{"Fill00 to Initial BB", 1}}, {}, {}, 553,
         "\"Fill00 to Initial BB\" can only be used in Program Job", nullptr, 2},
        {"CheckMarkOff", {{"Check BB Marker In DataFile", 0}}, {}, {}, 0, "",
         [](StdNand& n) { EXPECT_FALSE(n.m_CheckBBMarkInFile); }},
        {"SafetyIdCheckClosed",
         {{"forcely close safety ID check", 1}},
         {"safety ID check(what is designed to make sure the chip is properly working while detect BB) had been "
          "forcely closed, NOT recommend!\n"},
         {}, 0, "", [](StdNand& n) { EXPECT_TRUE(n.m_SafetyIDCheckOff); }},
        {"DisableFluxDrive", {{"Disable Flux-Drive", 1}}, {"Disable FD as special feature disabled it\n"},
         {kFdWarning}, 0, "", [](StdNand&) { EXPECT_TRUE(bDisable_FD); }},
        {"SkipFreePages", {{"Skip Free Pages", 1}}, {"Disable FD as Skip Free Pages enabled.\n"}, {kFdWarning}, 0, "",
         [](StdNand& n) {
             EXPECT_TRUE(n.m_SkipFreePages);
             ASSERT_NE(n.m_pPageFreeStatus, nullptr);
             ASSERT_NE(n.m_pBlockLastFreeSpaceBgnPage, nullptr);
             EXPECT_EQ(n.m_pPageFreeStatus[8191], 0);
             EXPECT_EQ(n.m_pBlockLastFreeSpaceBgnPage[1023], 0xFFFF);
         }},
        {"SkipLastFreeSpace", {{"Skip Last Free Space", 1}}, {"Disable FD as Skip Free Pages enabled.\n"}, {}, 0, "", nullptr},
        {"HardwareEcc1", {{"Hardware ECC", 1}}, {"Disable FD as On-Chip ECC enabled.\n"}, {kFdWarning}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.QueryExpOnChipECCState(5), 0xF); }},
        {"HardwareEcc2", {{"Hardware ECC", 2}}, {kFdWarning}, {"Disable FD as On-Chip ECC enabled.\n"}, 0, "", nullptr},
        {"ExtraIds2",
         {{"extra ID: check extra IDs", 2}, {"extra ID: 1th ID value", 0x5A}},
         {"check #2 extra IDs: _0x5A_0xFFFF"}, {}, 0, "",
         [](StdNand& n) {
             EXPECT_EQ(n.m_ExtraIDCount, 2);
             EXPECT_EQ(n.m_ExtraID[0], 0x5A);
             EXPECT_EQ(n.m_ExtraID[1], 0xFFFF);
         }},
        {"ExtraIds11", {{"extra ID: check extra IDs", 11}}, {}, {"check #11 extra IDs: "}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_ExtraIDCount, 0); }},
        {"BadBlockDetection",
         {{"bad block detection", 1}},
         {"WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n",
          "Please NOT put on programmed chips and blank chips together!\n", "BBM Use BBMARK_DEFAULT BB mark style\n"},
         {}, 0, "", [](StdNand& n) { EXPECT_EQ(n.m_BBDetection, 1u); }},
        {"MaxBadBlocksAtBlockCount", {{"BB: max allowed", 1024}}, {}, {}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_bb_mgr_p->m_blk_bad_max, 20u); }},
        {"MaxBadBlocks", {{"BB: max allowed", 5}}, {}, {}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_bb_mgr_p->m_blk_bad_max, 5u); }},
        {"MarkPosition", {{"BB: mark position", 3}}, {}, {}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_BadBlkmarkOffset, 3u); }},
        {"MarkPositionBeyondSpare", {{"BB: mark position", 64}}, {}, {}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_BadBlkmarkOffset, 0u); }},
        {"MarkMaskOn8BitBus", {{"BB: mark mask", 0x00FF}}, {}, {}, 0, "",
         [](StdNand& n) { EXPECT_EQ(n.m_BBMarkCompMask, 0xFF00); }},
    };
}

class InitializeSettings : public ::testing::TestWithParam<SettingCase> {};

TEST_P(InitializeSettings, PostsAndRaisesAsTheSettingsAsk)
{
    const SettingCase& c = GetParam();
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    b.Host().SetJobType(c.job_type);
    for (const auto& s : c.settings) b.Host().SetValue(s.first, s.second);

    sim::HostException e = RaisedBy([&] { b.Nand().Initialize(); });
    EXPECT_EQ(e.code, c.error) << e.what();
    if (c.error) {
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "stdnand");
    }
    for (const std::string& line : c.posted) EXPECT_TRUE(b.Logged(line)) << "missing: " << line;
    for (const std::string& line : c.not_posted) EXPECT_FALSE(b.Logged(line)) << "unexpected: " << line;
    if (!c.error && c.check) c.check(b.Nand());
}

INSTANTIATE_TEST_SUITE_P(Rows, InitializeSettings, ::testing::ValuesIn(SettingCases()),
                         [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

TEST(Initialize, PrintsItsSettingsOnTheConsole)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    b.Host().SetValue("Force OTP Blank Check", 1);
    b.Host().SetValue("Skip Free Pages", 1);
    b.Nand().Initialize();
    const std::string console = ose::ConsoleText();
    for (const char* line :
         {"m_BlkBadMax = #20, m_BadBlkmarkOffset = #0, m_BBMarkCompMask = 0xFF00\n", "m_uSdelayBusyPoll = #0(uS)\n",
          "Force OTP Blank Check Enabled \n",
          "Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n",
          "Within a block, Free Pages which is filled with all 0xFF will skip programming\n",
          "bad block detection is #0\n", "StdNand::Initialize DieNumber = #1\n"})
        EXPECT_NE(console.find(line), std::string::npos) << line;
    EXPECT_EQ(console.find("Warnning, pagesize"), std::string::npos);
    EXPECT_TRUE(b.Nand().m_ForceOTPBlankCheck);
}

TEST(Initialize, AnUnknownMarkStyleOfTheSchemeRaises553)
{
    EngineBench b;
    b.UseRecordingScheme();
    SchemeSetup().style = static_cast<BBMARK_STYLE_E>(7);
    b.Host().SetValue("bad block detection", 1);
    sim::HostException e = RaisedBy([&] { b.Nand().Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Error: Unknown BB MARK STYLE");
}

TEST(Initialize, TheSchemeIsAskedInOrderAndItsMarkOffsetTaken)
{
    EngineBench b;
    b.UseRecordingScheme();
    SchemeSetup().mark_offset = 0x105;
    b.Host().SetValue("bad block detection", 1);
    b.Nand().Initialize();
    EXPECT_EQ(SchemeSetup().calls,
              (std::vector<std::string>{"GetBadBlockMarkOffset", "Initialize", "BB_QueryStyle"}));
    EXPECT_EQ(b.Nand().m_BadBlkmarkOffset, 5u);
}

TEST(Initialize, AFailedHostHeapRequestRaises553NamingTheTable)
{
    const char* expected[] = {"No enough memory m_PrimaryBadBlockInfo_p", "No enough memory m_SecondaryBadBlockInfo_p"};
    for (int n = 1; n <= 2; ++n) {
        EngineBench b;
        b.Host().SetValue("Bad block handling type", 0);
        b.Host().FailMallocAt(static_cast<std::uint32_t>(n));
        sim::HostException e = RaisedBy([&] { b.Nand().Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, expected[n - 1]);
    }
}

TEST(Initialize, TheMarkPageRequestFailingRaises553)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    // The two tables come first; the mark page is the next host request.
    b.Host().FailMallocAt(3);
    sim::HostException e = RaisedBy([&] { b.Nand().Initialize(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "No enough memory m_MarkPage_p");
}

TEST(Initialize, ASecondRunKeepsTheObjectsAndTakesTheSettingsAgain)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    b.Host().SetValue("Verify Level", 50);
    b.Host().SetValue("Disable Flux-Drive", 1);
    b.Host().SetValue("Skip Free Pages", 1);
    StdNand& n = b.Nand();
    n.Initialize();
    BadBlockMgr* scheme = n.m_bb_mgr_p;
    NANDHardwareAPI* hardware = n.m_nandapi_p;
    std::uint8_t* mark_page = n.m_MarkPage_p;
    const int pool = LM_Phapi::PoolBlocksInUse();
    const std::size_t heap = b.Host().LiveAllocations();
    EXPECT_EQ(n.m_VerifyLevelDiv, 2);

    b.Host().SetValue("Verify Level", 100);
    b.Host().RemoveSetting("Disable Flux-Drive");
    n.m_MarkPage_p[7] = 0x00;
    n.Initialize();
    EXPECT_EQ(n.m_bb_mgr_p, scheme);
    EXPECT_EQ(n.m_nandapi_p, hardware);
    EXPECT_EQ(n.m_MarkPage_p, mark_page);
    EXPECT_EQ(n.m_MarkPage_p[7], 0xFF);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), pool);
    EXPECT_EQ(b.Host().LiveAllocations(), heap);
    EXPECT_EQ(n.m_VerifyLevelDiv, 1);
    // Once ruled out, the streamed path stays off.
    EXPECT_TRUE(bDisable_FD);
    EXPECT_FALSE(b.Logged(kFdWarning));
}

struct DeviceFlagCase {
    const char* name;
    std::function<void(DEVPARMS&)> adjust;
    std::vector<std::string> printed;
    const char* error;  // null: Initialize succeeds
    std::function<void(StdNand&)> check;
};

class InitializeDeviceFlags : public ::testing::TestWithParam<DeviceFlagCase> {};

TEST_P(InitializeDeviceFlags, FollowTheDeviceRecord)
{
    const DeviceFlagCase& c = GetParam();
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    SmallEngine n(b.bench, 16, 0, c.adjust);
    sim::HostException e = RaisedBy([&] { n->Initialize(); });
    if (c.error) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.error);
        return;
    }
    EXPECT_EQ(e.code, 0u) << e.what();
    const std::string console = ose::ConsoleText();
    for (const std::string& line : c.printed) EXPECT_NE(console.find(line), std::string::npos) << line;
    if (c.check) c.check(*n.nand);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, InitializeDeviceFlags,
    ::testing::Values(
        DeviceFlagCase{"ReadyBitFromTheRecord", [](DEVPARMS& d) { d.flags_1 |= 0x800000u | (5u << 20); },
                       {"Ready Bit status is 0x20\n"}, nullptr, [](StdNand& n) { EXPECT_EQ(n.m_ReadyBit, 0x20); }},
        DeviceFlagCase{"BusyPollDelay", [](DEVPARMS& d) { d.flags_2 |= 2u << 8; }, {"m_uSdelayBusyPoll = #150(uS)\n"},
                       nullptr, [](StdNand& n) { EXPECT_EQ(n.m_uSdelayBusyPoll, 150u); }},
        DeviceFlagCase{"DieRelativeBlocksAndStandardPath", [](DEVPARMS& d) { d.flags_3 |= 0x1004u; },
                       {"SUBTRACT_STARTBLK for die block translate = true\n", "Force HXII to use std mode\n"}, nullptr,
                       nullptr},
        DeviceFlagCase{"SeveralDiesWithoutDieRecords", [](DEVPARMS& d) { d.flags_3 |= 0x100u; }, {},
                       "Error: No die info while die numbers > 1", nullptr}),
    [](const ::testing::TestParamInfo<DeviceFlagCase>& i) { return std::string(i.param.name); });

TEST(Initialize, A16BitSmallPageDeviceRebuildsTheDefaultMarkTable)
{
    std::vector<std::uint16_t> saved(default_BBmark_16bitsmallpage, default_BBmark_16bitsmallpage + 33);
    EXPECT_EQ(saved[0], 2);
    EXPECT_EQ(saved[6], 15);
    {
        EngineBench b;
        b.Host().SetValue("Bad block handling type", 0);
        b.Host().SetValue("BB: mark position", 3);
        b.Host().SetValue("BB: mark mask", 0xFF00);
        SmallEngine n(
            b.bench, 16, 0, [](DEVPARMS& d) { d.data_width = 16; },
            [](StdNandParamsPins& p) {
                p.page_size = 256;
                p.spare_size = 8;
            });
        n->Initialize();
        EXPECT_EQ(n->m_BBMarkCompMask, 0xFF00);
        std::vector<std::uint16_t> expected(33, 0);
        expected[3] = 4;  // the OR code of the low byte
        expected[32] = 15;
        EXPECT_EQ(std::vector<std::uint16_t>(default_BBmark_16bitsmallpage, default_BBmark_16bitsmallpage + 33),
                  expected);
    }
    std::copy(saved.begin(), saved.end(), default_BBmark_16bitsmallpage);
}

}  // namespace
