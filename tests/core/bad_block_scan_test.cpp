// The power-up bad-block scan on a small device of the tests' own: special
// mark tables, the scheme's page-check and table styles and their
// fallbacks, the mark pages of the device record, "Fill00 to Initial BB",
// and the check of marks in the image.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine_bench.h"

namespace {

using namespace engine1_test;

constexpr std::uint32_t kBlocks = 16;

// Initialize and power up a small engine under the recording scheme; the
// table the scheme received.
std::vector<std::uint8_t> ScanSmall(EngineBench& b, SmallEngine& n)
{
    b.UseRecordingScheme();
    n->Initialize();
    n->PowerUp();
    return SchemeSetup().reported_table;
}

struct Plant {
    int dut;
    std::uint32_t spare_offset;
    std::uint8_t value;
};

struct SpecialTableCase {
    const char* name;
    std::vector<std::uint16_t> table;
    std::vector<Plant> plants;  // block 3, page 0
    std::map<std::string, std::uint32_t> settings;
    std::uint8_t in_job;
    std::uint8_t expected;  // the block's mask
};

class MarkTableBuilder : public ::testing::TestWithParam<SpecialTableCase> {};

TEST_P(MarkTableBuilder, MarksTheSocketsTheTableNames)
{
    const SpecialTableCase& c = GetParam();
    SimBenchOptions options;
    options.sockets_in_job = c.in_job;
    EngineBench b(options);
    SchemeSetup().special = c.table;
    for (const auto& s : c.settings) b.Host().SetValue(s.first, s.second);
    for (const Plant& p : c.plants) b.bench.WriteSpare(p.dut, 3, 0, p.spare_offset, {p.value});
    SmallEngine n(b.bench, kBlocks);
    std::vector<std::uint8_t> table = ScanSmall(b, n);
    ASSERT_EQ(table.size(), kBlocks);
    EXPECT_EQ(table[3], c.expected);
    for (std::uint32_t blk = 0; blk < kBlocks; ++blk) {
        if (blk == 3) continue;
        EXPECT_EQ(table[blk], 0) << blk;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MarkTableBuilder,
    ::testing::Values(
        // AND: marked only where both bytes carry the mark.
        SpecialTableCase{"AndOfTwoBytes", {3, 3, 15}, {{0, 0, 0x00}, {0, 1, 0x00}, {1, 0, 0x00}, {2, 1, 0x00}}, {},
                         0xF, 0x1},
        // OR: the first or the third byte; the second is read and ignored.
        SpecialTableCase{"OrOfFirstAndThird", {4, 0, 4, 15}, {{0, 0, 0x00}, {1, 2, 0x12}, {2, 1, 0x00}}, {}, 0xF, 0x3},
        SpecialTableCase{"ATableWithoutCode", {0, 0, 15}, {{0, 0, 0x00}}, {}, 0xF, 0x0},
        // Inverted: the sockets that show the mark value, active ones only.
        SpecialTableCase{"InvertedCompareOfTheMarkValue",
                         {4, 15},
                         {{0, 0, 0x00}, {1, 0, 0x55}, {2, 0, 0x00}},
                         {{"Bad Block Flag Type", 1}, {"Special BB flag", 0x00}},
                         0xB,
                         0x1}),
    [](const ::testing::TestParamInfo<SpecialTableCase>& i) { return std::string(i.param.name); });

TEST(MarkTableBuilder, AFlagTypeWithoutTheFlagRaises552)
{
    EngineBench b;
    SchemeSetup().special = {4, 15};
    b.Host().SetValue("Bad Block Flag Type", 1);
    SmallEngine n(b.bench, kBlocks);
    sim::HostException e = RaisedBy([&] { ScanSmall(b, n); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Cannot find Special BB mark");
}

// Read cycles of DUT 0 while the table is walked over page 0 of block 3.
int ReadCyclesOfTheWalk(const std::vector<std::uint16_t>& table, const std::vector<std::uint8_t>& dut0_bytes)
{
    EngineBench b;
    b.bench.WriteBytes(0, 3, 0, 0, dut0_bytes);
    SmallEngine n(b.bench, kBlocks);
    ScanSmall(b, n);
    std::uint32_t blocks[4] = {3, 3, 3, 3};
    n->ChipEnable(true);
    EXPECT_EQ(n->PageReadStd(3, blocks, 0), 0);
    *n->m_nandapi_p->m_COMPARE_DATA_p = 0xFFFF;  // as the scan sets it
    b.bench.Part(0).SetTracing(true);
    n->SpecialBBmarkCompare(table.data());
    int reads = 0;
    for (const sim::NandCycle& c : b.bench.Part(0).Trace()) reads += c.kind == sim::NandCycle::DataOut ? 1 : 0;
    return reads;
}

TEST(MarkTableBuilder, AnAndWalkEndsAtTheFirstPositionCleanOnEverySocket)
{
    EXPECT_EQ(ReadCyclesOfTheWalk({3, 3, 15}, {0xFF, 0x00}), 1);
    EXPECT_EQ(ReadCyclesOfTheWalk({3, 3, 15}, {0x00, 0x00}), 2);
    EXPECT_EQ(ReadCyclesOfTheWalk({0, 4, 0, 4, 15}, {0xFF}), 4);
}

TEST(FactoryScan, ReadsTheMarkAtTheSettingsPosition)
{
    EngineBench b;
    b.Host().SetValue("BB: mark position", 2);
    b.bench.WriteSpare(0, 5, 1, 2, {0x00});
    b.bench.WriteSpare(1, 5, 0, 0, {0x00});
    SmallEngine n(b.bench, kBlocks);
    std::vector<std::uint8_t> table = ScanSmall(b, n);
    EXPECT_EQ(table[5], 0x1);
}

TEST(FactoryScan, TheDeviceRecordsMarkPagesAreTheOnesRead)
{
    {
        EngineBench b;
        SmallEngine first_last(b.bench, kBlocks, 0x50);
        EXPECT_EQ(first_last->GetBBMarkPages(0), 2);
        EXPECT_EQ(first_last->GetRealBBMarkPage(0, 0), 0);
        EXPECT_EQ(first_last->GetRealBBMarkPage(0, 1), 63);
        SmallEngine second_last(b.bench, kBlocks, 0x20);
        EXPECT_EQ(second_last->GetBBMarkPages(0), 1);
        EXPECT_EQ(second_last->GetRealBBMarkPage(0, 0), 62);
        SmallEngine all_three(b.bench, kBlocks, 0x70);
        EXPECT_EQ(all_three->GetBBMarkPages(0), 3);
        EXPECT_EQ(all_three->GetRealBBMarkPage(0, 1), 62);
        EXPECT_EQ(all_three->GetRealBBMarkPage(0, 2), 63);
        SmallEngine plain(b.bench, kBlocks);
        EXPECT_EQ(plain->GetBBMarkPages(0), 2);
        EXPECT_EQ(plain->GetRealBBMarkPage(0, 1), 1);
    }
    EngineBench b;
    b.bench.WriteSpare(0, 4, 63, 0, {0x00});
    b.bench.WriteSpare(1, 4, 1, 0, {0x00});
    SmallEngine n(b.bench, kBlocks, 0x50);
    EXPECT_EQ(ScanSmall(b, n)[4], 0x1);
}

TEST(FactoryScan, Fill00ProgramsZerosOnTheMarkPagesOfTheMarkedSocketOnly)
{
    EngineBench b;
    b.Host().SetValue("Fill00 to Initial BB", 1);
    b.bench.PlantBadBlock(2, 6, 0x00, true, false);
    SmallEngine n(b.bench, kBlocks);
    EXPECT_EQ(ScanSmall(b, n)[6], 0x4);
    EXPECT_EQ(b.bench.Page(2, 6, 0), std::vector<std::uint8_t>(2112, 0x00));
    EXPECT_EQ(b.bench.Page(2, 6, 1), std::vector<std::uint8_t>(2112, 0x00));
    EXPECT_TRUE(b.bench.Blank(2, 6, 2));
    for (int s : {0, 1, 3}) EXPECT_TRUE(b.bench.Blank(s, 6, 0)) << s;
    EXPECT_EQ(b.Host().ActiveDuts(), 0xF);
}

TEST(FactoryScan, EachDieIsIdentifiedByItsOwnRecord)
{
    // The device record's second ID word is not what the parts answer; the
    // die records are.  The scan's ID check must follow the die.
    EngineBench b;
    b.UseRecordingScheme();
    b.bench.PlantBadBlock(2, 9);
    DEVPARMS parms = DevParms;
    parms.flags_3 = 0x100;  // two dies
    parms.id_word_2 = 0x0055;
    StdNandParamsPins params = NandParams;
    params.dev_blocks = params.image_blocks = kBlocks;
    NandDieInfo dies[2] = {{0x00F1, PIN_CE, 0, 7, {0, 0, 0, 0}}, {0x00F1, PIN_CE, 8, 15, {0, 0, 0, 0}}};
    StdNand* n = StdNand::CreateObj(&parms, &DevPins, &DevSectors, &params, nullptr, dies, 0, 0, 0, 0, 0, false);
    ASSERT_NE(n, nullptr);
    n->ProgApiPtrSet(&b.Host());
    n->Initialize();
    EXPECT_EQ(RaisedBy([&] { n->PowerUp(); }).code, 0u);
    EXPECT_TRUE(b.Host().FailReports().empty());
    std::vector<std::uint8_t> expected(kBlocks, 0);
    expected[9] = 0x4;
    EXPECT_EQ(SchemeSetup().reported_table, expected);
    KSAlgorithm::AlgorithmDestruct(n);
}

// Page-check style: the scheme names page 5 of every block, compares its
// bytes with 0xFF and keeps what differed as its own table.
void CheckPageFiveIsBlank()
{
    auto& s = SchemeSetup();
    s.style = BBMARK_PAGECHECK;
    s.check_pages = 1;
    s.info_table.assign(kBlocks, 0);
    s.query_page = [](int, int, int& page, std::uint16_t* expected, std::uint16_t* masks) {
        page = 5;
        for (int k = 0; k < 2112; ++k) {
            expected[k] = 0x00FF;
            masks[k] = 0xFF00;
        }
    };
    s.analyze_page = [](int, int block, const std::uint16_t* results) -> std::uint16_t {
        std::uint8_t bad = 0;
        for (int k = 0; k < 2112; ++k) bad |= static_cast<std::uint8_t>(results[k] & 0xF);
        SchemeSetup().info_table[static_cast<std::size_t>(block)] |= bad;
        SchemeSetup().calls.push_back("analyze " + std::to_string(block));
        return bad;
    };
}

TEST(PageCheckStyle, TheSchemesTableReplacesTheFactoryScan)
{
    EngineBench b;
    b.Host().SetValue("bad block detection", 1);
    CheckPageFiveIsBlank();
    SchemeSetup().info_answer = 1;
    b.bench.WriteBytes(1, 7, 5, 10, {0x00});
    b.bench.PlantBadBlock(0, 2);  // a factory mark the scheme's style does not see
    SmallEngine n(b.bench, kBlocks);
    std::vector<std::uint8_t> table = ScanSmall(b, n);
    EXPECT_EQ(table[7], 0x2);
    EXPECT_EQ(table[2], 0x0);
    EXPECT_NE(ose::ConsoleText().find("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"),
              std::string::npos);
    int analyzed = 0;
    for (const std::string& c : SchemeSetup().calls) analyzed += c.rfind("analyze ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(analyzed, static_cast<int>(kBlocks));
}

TEST(PageCheckStyle, AFinalDecisionOnAnActiveSocketStopsTheStyle)
{
    EngineBench b;
    b.Host().SetValue("bad block detection", 1);
    CheckPageFiveIsBlank();
    SchemeSetup().info_answer = 1;
    SchemeSetup().analyze_page = [](int, int block, const std::uint16_t*) -> std::uint16_t {
        SchemeSetup().calls.push_back("analyze " + std::to_string(block));
        return block == 4 ? 0x0200 : 0x0000;
    };
    SmallEngine n(b.bench, kBlocks);
    ScanSmall(b, n);
    EXPECT_EQ(SchemeSetup().calls.back(), "BadBlocksReadNotify");
    int analyzed = 0;
    for (const std::string& c : SchemeSetup().calls) analyzed += c.rfind("analyze ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(analyzed, 5);
}

TEST(PageCheckStyle, AReadSetUpLeftWithoutSocketsPrintsItsOwnText)
{
    EngineBench b;
    b.Host().SetValue("bad block detection", 1);
    b.Host().SetValue("forcely close safety ID check", 1);
    CheckPageFiveIsBlank();
    SmallEngine n(b.bench, kBlocks);
    // Block 3's page: every part is stuck in a reset when the read set-up
    // polls its status, so the report leaves no socket.
    auto query = SchemeSetup().query_page;
    SchemeSetup().query_page = [&](int index, int block, int& page, std::uint16_t* expected, std::uint16_t* masks) {
        query(index, block, page, expected, masks);
        if (block != 3) return;
        for (int s = 0; s < 4; ++s) b.bench.Faults(s).StickBusy(sim::FaultInjector::kForever, sim::BusyOp::Reset);
        n->CommandCycle(0xFF);
    };
    sim::HostException e = RaisedBy([&] { ScanSmall(b, n); });
    EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
    const std::string console = ose::ConsoleText();
    EXPECT_NE(console.find("\nBlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) "
                           "!= 0\n"),
              std::string::npos)
        << console;
    EXPECT_EQ(console.find("BBMARK_TABLE"), std::string::npos);
    EXPECT_NE(console.find("No active sockets left!\n"), std::string::npos);
}

struct FallbackCase {
    const char* name;
    std::uint32_t detection;
    const char* posted;
    std::uint32_t error;
};

class SchemeStyleFallback : public ::testing::TestWithParam<FallbackCase> {};

TEST_P(SchemeStyleFallback, WithoutTheSchemesTableTheEngineFallsBackOrFails)
{
    const FallbackCase& c = GetParam();
    EngineBench b;
    b.Host().SetValue("bad block detection", c.detection);
    CheckPageFiveIsBlank();
    SchemeSetup().info_answer = 0;
    b.bench.PlantBadBlock(0, 2);
    SmallEngine n(b.bench, kBlocks);
    std::vector<std::uint8_t> table;
    sim::HostException e = RaisedBy([&] { table = ScanSmall(b, n); });
    EXPECT_EQ(e.code, c.error);
    EXPECT_TRUE(b.Logged(c.posted));
    if (c.error) {
        EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
        EXPECT_EQ(b.Host().FailReports(), (std::vector<sim::FailReport>{{Op::DEV_OP_BBMARK, 0xF, 0, 0}}));
    } else {
        ASSERT_EQ(table.size(), kBlocks);
        EXPECT_EQ(table[2], 0x1);  // the factory scan ran
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, SchemeStyleFallback,
                         ::testing::Values(FallbackCase{"FactoryScanAbove1", 2,
                                                        "Use BBMARK_DEFAULT BB mark style As error met\n", 0},
                                           FallbackCase{"EverySocketFailsAt1", 1, "BB mark style As error met\n", 553}),
                         [](const ::testing::TestParamInfo<FallbackCase>& i) { return std::string(i.param.name); });

TEST(TableStyle, EachSocketsCopyOfTheTablePagesReachesTheScheme)
{
    EngineBench b;
    b.Host().SetValue("bad block detection", 1);
    auto& s = SchemeSetup();
    s.style = BBMARK_TABLE;
    s.table_pages = 5;
    s.table_query = [](int index, int& block, int& page) {
        block = 9;
        page = 3 + index;
    };
    std::vector<std::vector<std::uint16_t>> seen;
    s.table_analyze = [&seen](int index, std::uint16_t* pages[4]) {
        for (int d = 0; d < 4; ++d) seen.emplace_back(pages[d], pages[d] + 4);
        return index == 0 ? 1 : 0;  // two pages read
    };
    s.info_answer = 1;
    s.info_table.assign(kBlocks, 0);
    s.info_table[9] = 0x2;
    for (int d = 0; d < 4; ++d)
        b.bench.WriteBytes(d, 9, 3, 0,
                           {static_cast<std::uint8_t>(0x10 * d), static_cast<std::uint8_t>(0x10 * d + 1), 0x5A, 0x00});
    SmallEngine n(b.bench, kBlocks);
    std::vector<std::uint8_t> table = ScanSmall(b, n);
    ASSERT_EQ(seen.size(), 8u);
    for (int d = 0; d < 4; ++d) {
        EXPECT_EQ(seen[d], (std::vector<std::uint16_t>{static_cast<std::uint16_t>(0x10 * d),
                                                       static_cast<std::uint16_t>(0x10 * d + 1), 0x5A, 0x00}))
            << d;
        EXPECT_EQ(seen[4 + d], (std::vector<std::uint16_t>{0xFF, 0xFF, 0xFF, 0xFF})) << d;
    }
    EXPECT_EQ(table[9], 0x2);
}

TEST(TableStyle, ClosingTheSafetyIdCheckReadsNoIdBeforeTheTablePages)
{
    EngineBench b;
    b.Host().SetValue("bad block detection", 1);
    b.Host().SetValue("forcely close safety ID check", 1);
    auto& s = SchemeSetup();
    s.style = BBMARK_TABLE;
    s.table_pages = 3;
    s.table_query = [](int index, int& block, int& page) {
        block = 9;
        page = index;
    };
    s.table_analyze = [](int, std::uint16_t**) { return 1; };
    s.info_answer = 1;
    s.info_table.assign(kBlocks, 0);
    SmallEngine n(b.bench, kBlocks);
    ScanSmall(b, n);
    for (int d = 0; d < 4; ++d) {
        int id_reads = 0, page_reads = 0;
        for (const sim::NandOperation& op : b.bench.Part(d).Operations()) {
            id_reads += op.command == 0x90 ? 1 : 0;
            page_reads += op.command == 0x00 && op.block == 9 ? 1 : 0;
        }
        EXPECT_EQ(id_reads, 0) << d;
        EXPECT_EQ(page_reads, 3) << d;
    }
}

// ---- The image's own mark pages ----

struct ImageMarkCase {
    const char* name;
    bool with_table;
    std::vector<std::uint16_t> table;
    std::uint32_t mode;
    std::map<int, std::uint8_t> spare;  // spare byte offset -> value, in the tested buffer
    std::uint32_t words;
    const char* error;  // null: accepted
    const char* posted;
};

class ImageMarkCheck : public ::testing::TestWithParam<ImageMarkCase> {};

TEST_P(ImageMarkCheck, RefusesAnImageWhoseMarkPageCarriesAMark)
{
    const ImageMarkCase& c = GetParam();
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    SmallEngine n(b.bench, kBlocks);
    n->Initialize();
    std::vector<std::uint8_t> clean(2112, 0xFF), tested(2112, 0xFF);
    for (const auto& s : c.spare) tested[2048 + static_cast<std::size_t>(s.first)] = s.second;
    std::uint8_t* data[4] = {tested.data(), nullptr, nullptr, nullptr};
    if (c.mode == 1) {
        data[0] = nullptr;
        data[1] = clean.data();
        data[2] = tested.data();
        data[3] = clean.data();
    }
    const std::uint16_t* table = c.with_table ? c.table.data() : nullptr;
    sim::HostException e = RaisedBy([&] { n->CheckImageBadBlkmark(c.words, data, c.mode, 2, 1, table); });
    if (!c.error) {
        EXPECT_EQ(e.code, 0u) << e.what();
        return;
    }
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, c.error);
    EXPECT_TRUE(b.Logged(c.posted)) << c.posted;
}

const char kNoTableText[] =
    "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 0\n";

INSTANTIATE_TEST_SUITE_P(
    Rows, ImageMarkCheck,
    ::testing::Values(
        ImageMarkCase{"NoTableClean", false, {}, 0, {{1, 0x00}}, 2112, nullptr, nullptr},
        ImageMarkCase{"NoTableMarked", false, {}, 0, {{0, 0x00}}, 2112, kNoTableText,
                      "Datafile has invalid bad block mark: blk=2, page=1\n"},
        ImageMarkCase{"EmptyTableRefusesEveryPage", true, {15}, 0, {}, 2112,
                      "Datafile has invalid bad block mark: blk=2, page=1 BBmark != NULL i =  0\n",
                      "Datafile has invalid bad block mark: blk=2, page=1 BBmark != NULL i =  0\n"},
        ImageMarkCase{"OrTableClean", true, {2, 15}, 0, {{2, 0x00}}, 2112, nullptr, nullptr},
        ImageMarkCase{"OrTableMarked", true, {2, 15}, 0, {{1, 0x7F}}, 2112,
                      "Datafile has invalid bad block mark: blk=2, page=1 BBmark != NULL i =  1\n",
                      "Datafile has invalid bad block mark: blk=2, page=1 BBmark != NULL i =  1\n"},
        ImageMarkCase{"AndTableOneCleanPositionIsEnough", true, {1, 1, 15}, 0, {{2, 0x00}, {3, 0x00}}, 2112, nullptr,
                      nullptr},
        ImageMarkCase{"AndTableAllMarked", true, {1, 1, 15}, 0, {{1, 0x00}}, 2112,
                      "Datafile has invalid bad block mark: blk=2, page=1 BBmark != NULL i =  2\n",
                      "Datafile has invalid bad block mark: blk=2, page=1 BBmark != NULL i =  2\n"},
        ImageMarkCase{"PerSocketNamesTheBuffer", true, {2, 15}, 1, {{0, 0x00}}, 2112,
                      "Datafile has invalid bad block mark: blk=2, page=1 skt=2 BBmark != NULL i =  1\n",
                      "Datafile has invalid bad block mark: blk=2, page=1 skt=2 BBmark != NULL i =  1\n"},
        ImageMarkCase{"MainAreaOnlyIsNotTested", true, {15}, 0, {{0, 0x00}}, 2048, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<ImageMarkCase>& i) { return std::string(i.param.name); });

TEST(ImageMarkCheck, NothingIsTestedOnceAProgramRunCompleted)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    SmallEngine n(b.bench, kBlocks);
    n->Initialize();
    n->m_ProgCompleted = true;
    std::vector<std::uint8_t> page(2112, 0x00);
    std::uint8_t* data[4] = {page.data(), nullptr, nullptr, nullptr};
    const std::uint16_t empty[] = {15};
    EXPECT_EQ(RaisedBy([&] { n->CheckImageBadBlkmark(2112, data, 0, 2, 0, empty); }).code, 0u);
}

}  // namespace
