// The generic partition family (IDs 116, 114, 129) and "Multiple Partition
// Uboot" (ID 184) with its flash bad-block table pages, page-check marks
// and table-area rule.
#include <cstring>

#include "partition_fixture.h"

namespace {

using parttest::BadLists;
using parttest::kUnused;
using parttest::Part;
using parttest::PartitionTest;

constexpr std::uint32_t U = 0xFFFFFFFF;

std::vector<std::uint8_t> Bytes(const std::uint8_t* p, std::size_t n) { return std::vector<std::uint8_t>(p, p + n); }

// ---- generic selection and checks ----

TEST_F(PartitionTest, GenericSelectsOnlyTheUsedPartitionsDataWithoutCommit)
{
    SetQmp({{20, 29, 3}, {kUnused, kUnused, 0}, {2, 9, 2}});
    Start(116);
    std::vector<std::uint32_t> selected;
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (Host().MapSelected(1, b)) selected.push_back(b);
    EXPECT_EQ(selected, (std::vector<std::uint32_t>{2, 3, 20, 21, 22}));
    EXPECT_EQ(Host().MapCommits(), 0u);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);

    BadLists bad;
    bad[3] = {21, 22, 23, 24, 25, 26, 27, 28};  // one more than partition 0's seven spare blocks
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Host().EventLog().back(), "Not enough blocks in partition 0 on DUT1 \n");
    EXPECT_EQ(Map(3, 20, 22), (std::vector<std::uint32_t>{20, 29, U}));
    EXPECT_EQ(Map(0, 2, 3), (std::vector<std::uint32_t>{2, 3}));
}

struct GenericCase {
    const char* name;
    Part part;
    const char* message;  // null: accepted
};

void PrintTo(const GenericCase& c, std::ostream* os) { *os << c.name; }

class GenericChecks : public PartitionTest, public ::testing::WithParamInterface<GenericCase> {};

TEST_P(GenericChecks, StartAndDataEndAreValidated)
{
    const GenericCase& c = GetParam();
    SetQmp({c.part});
    if (!c.message) {
        Start(116);
        return;
    }
    const auto e = Raised([&] { Start(116); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(e.file, "BBMgr_GenericMPF");
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, GenericChecks,
    ::testing::Values(GenericCase{"data_end_at_device_end", {1000, 1023, 24}, nullptr},
                      GenericCase{"data_one_block_past_device", {1000, 1023, 25}, "Partition Length is invalid value."},
                      GenericCase{"length_wrapping_the_sum", {10, 20, 0xFFFFFFF8u}, "Partition Length is invalid value."},
                      GenericCase{"start_at_device_blocks", {1024, 1023, 0}, nullptr},
                      GenericCase{"start_past_device", {1025, 1023, 0}, "Partition Start Address is invalid value."},
                      GenericCase{"start_negative", {0x80000000u, 10, 0}, "Partition Start Address is invalid value."},
                      GenericCase{"end_past_device", {0, 1024, 1}, "Partition End Address exceeds device size."},
                      GenericCase{"used_partition_without_end", {20, 0xFFFFFFFFu, 0},
                                  "Partition End Address exceeds device size."}),
    [](const ::testing::TestParamInfo<GenericCase>& i) { return std::string(i.param.name); });

TEST_F(PartitionTest, GenericMarkTableOnlyOnSmallPages)
{
    SetQmp({{0, 9, 8}});
    for (std::uint32_t id : {116u, 114u}) {
        Start(id);
        EXPECT_EQ(scheme->HasSpecialBBmark(), 0) << id;
        const std::uint16_t expected[7] = {3, 0, 0, 0, 0, 3, 15};
        EXPECT_EQ(std::memcmp(scheme->GetSpecialBBmark(), expected, sizeof expected), 0);
        scheme->DeleteObj();
        scheme = nullptr;
    }
    params.page_size = 512;
    params.spare_size = 16;
    Start(116);
    EXPECT_EQ(scheme->HasSpecialBBmark(), 1);
}

TEST_F(PartitionTest, NfcMarksSpareBytesZeroAndFiftyThreeAndFillsBadBlocks)
{
    SetQmp({{0, 9, 8}});
    Start(129);
    EXPECT_EQ(scheme->FillBadBlocksWithZeros(), 1);
    ASSERT_EQ(scheme->HasSpecialBBmark(), 1);
    const std::uint16_t* t = scheme->GetSpecialBBmark();
    for (int k = 0; k < 64; ++k) EXPECT_EQ(t[k], k == 0 || k == 53 ? 3 : k == 54 ? 15 : 0) << k;

    scheme->DeleteObj();
    scheme = nullptr;
    params.dev_width = 16;
    params.page_size = 1024;
    params.spare_size = 32;
    Start(129);
    const std::uint16_t wide[7] = {1, 0, 0, 0, 0, 1, 15};
    EXPECT_EQ(std::memcmp(scheme->GetSpecialBBmark(), wide, sizeof wide), 0);
}

TEST_F(PartitionTest, GenericFamilyDestructorLines)
{
    SetQmp({{0, 9, 8}});
    const char* generic = "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n";
    for (std::uint32_t id : {116u, 114u, 129u, 184u}) {
        Start(id);
        ose::ConsoleClear();
        scheme->DeleteObj();
        scheme = nullptr;
        EXPECT_EQ(ose::ConsoleText(), generic) << id;
        EXPECT_EQ(Host().LiveAllocations(), 0u) << id;
    }
}

TEST_F(PartitionTest, HostHeapRefusingAMapRaises)
{
    SetQmp({{0, 9, 8}});
    Host().FailMallocAt(2);
    const auto e = Raised([&] { Start(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Allocation of Block Map Failed.");
}

// ---- ID 184 ----

class Uboot : public PartitionTest {
protected:
    void SetUp() override
    {
        PartitionTest::SetUp();
        SetQmp({{1, 99, 90}, {100, 1019, 900}});
        Start(184);
    }

    // The page the scheme hands out for `block`, page `page`, socket `dut`.
    std::vector<std::uint8_t> Page(std::uint32_t block, std::uint32_t page, int dut,
                                   BadBlockMgr::DATA_MODE_E* mode_out = nullptr)
    {
        std::vector<std::uint8_t> image(2112);
        ImagePageInfo window{image.data(), image.data() + image.size() - 1, 0, 0, 1, 0, 1, 1, 1, 0, 0, 1, 0};
        BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_PER_SKT;
        std::uint8_t* data[4] = {};
        scheme->PageDataGet(block, page, mode, data, window);
        if (mode_out) *mode_out = mode;
        const std::uint8_t* p = mode == BadBlockMgr::DATA_MODE_COMMON ? data[0] : data[dut];
        return Bytes(p, 2112);
    }
};

TEST_F(Uboot, TablePagesCarryEachSocketsBadBlocks)
{
    BadLists bad;
    bad[0] = {5, 700};
    bad[2] = {1, 2, 3, 513};
    EXPECT_EQ(PowerUp(bad), 0);
    for (int dut = 0; dut < 4; ++dut) {
        EXPECT_EQ(Page(1023, 0, dut), parttest::ExpectedTablePage("Bbt0", bad[dut])) << "main table, DUT " << dut;
        EXPECT_EQ(Page(1022, 0, dut), parttest::ExpectedTablePage("1tbB", bad[dut])) << "mirror, DUT " << dut;
    }
    const auto dut0 = Page(1023, 0, 0);
    EXPECT_EQ(dut0[1], 0xF3);
    EXPECT_EQ(dut0[175], 0xFC);
    EXPECT_EQ(Page(1023, 0, 1)[1], 0xFF);
}

TEST_F(Uboot, TablePageWithoutBadBlocksByTheKnownSectorCodes)
{
    EXPECT_EQ(PowerUp({}), 0);
    std::vector<std::uint8_t> expected(2112, 0xFF);
    const std::uint8_t sector0[16] = {'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                      0xD9, 0x62, 0xB7, 0xEB};
    std::memcpy(expected.data() + 512, sector0, 16);
    EXPECT_EQ(Page(1023, 0, 3), expected);
}

TEST_F(Uboot, TableBlocksKeepTheirPlaceAndHoldBlankPages)
{
    EXPECT_EQ(PowerUp({{1022}, {}, {}, {}}), 0);
    EXPECT_EQ(Map(0, 1022, 1023), (std::vector<std::uint32_t>{1022, 1023}));
    EXPECT_EQ(Map(1, 98, 101), (std::vector<std::uint32_t>{98, 99, 100, 101}));
    EXPECT_TRUE(Host().MapSelected(1, 1022));
    EXPECT_TRUE(Host().MapSelected(1, 1023));
    EXPECT_FALSE(Host().MapSelected(1, 1021));
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(Page(1022, 7, 0, &mode), std::vector<std::uint8_t>(2112, 0xFF));
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Uboot, BadBlockInTheLastFourFailsTheSocketForMarking)
{
    BadLists bad;
    bad[1] = {1021};
    bad[2] = {1020, 1023};
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Host().FailReports(),
              (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_BBMARK, 2, 0, 0}, {AlgorithmTypes::DEV_OP_BBMARK, 4, 0, 0}}));
    const auto& log = Host().EventLog();
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "Device failed due to bad block in table area: skt:1 blkNum:1021");
    EXPECT_EQ(log.back(), "Device failed due to bad block in table area: skt:2 blkNum:1020");
}

TEST_F(Uboot, PageCheckJudgesBytes512And517And2048)
{
    EXPECT_EQ(scheme->BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(scheme->BB_MarkGetNumPages(7), 1);
    std::vector<std::uint16_t> expected(2112, 0), masks(2112, 0xAAAA);
    int page = -1;
    scheme->BB_InitialHandleBBMark();
    scheme->BB_MarkQueryPage(0, 7, page, expected.data(), masks.data());
    EXPECT_EQ(page, 0);
    EXPECT_EQ(expected, std::vector<std::uint16_t>(2112, 0x00FF));
    for (std::uint32_t k = 0; k < 2112; ++k) EXPECT_EQ(masks[k], k == 512 || k == 517 || k == 2048 ? 0 : 0x00FF) << k;

    std::vector<std::uint16_t> results(2112, 0);
    results[512] = 0x3;
    results[517] = 0x3;
    results[2048] = 0x2;  // DUT 0 reads 0xFF at byte 2048: not bad there
    EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(0, 7, results.data()), 0);
    results[2048] = 0;
    scheme->BB_MarkAnalyzePageResult(0, 9, results.data());  // byte 2048 clean everywhere
    std::vector<std::uint8_t> table(1024, 0x55);
    EXPECT_EQ(scheme->BB_GetBadBlockInfo(table.data()), 1);
    std::vector<std::uint8_t> want(1024, 0);
    want[7] = 0x2;
    EXPECT_EQ(table, want);
    scheme->BB_InitialHandleBBMark();
    scheme->BB_GetBadBlockInfo(table.data());
    EXPECT_EQ(table, std::vector<std::uint8_t>(1024, 0));
}

TEST_F(PartitionTest, UbootRefusesAPartitionReachingTheTableBlocks)
{
    SetQmp({{0, 99, 90}, {100, 1022, 900}});
    const auto e = Raised([&] { Start(184); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Invalid setting for \"QMP Partition 2 End\"");
    scheme->DeleteObj();
    scheme = nullptr;
    SetQmp({{0, 99, 90}, {100, 1023, 900}});
    Start(116);  // the generic scheme lets a partition end at the device's end
}

TEST_F(PartitionTest, UbootRefusesATableLargerThanOnePage)
{
    SetQmp({{0, 99, 90}});
    host_errors_allowed = true;  // the simulated host's maps end at block 4095
    // Four blocks a byte of the 2048-byte main area: 8192 blocks fit; one
    // block more needs a byte past the main area (the signature's place).
    for (std::uint32_t blocks : {8193u, 8196u}) {
        params.dev_blocks = blocks;
        const auto e = Raised([&] { Start(184); });
        EXPECT_EQ(e.message, "Bad block manager does not support creating tables larger than 1 page.") << blocks;
        scheme->DeleteObj();
        scheme = nullptr;
    }
    params.dev_blocks = 8192;
    Start(184);
}

}  // namespace
