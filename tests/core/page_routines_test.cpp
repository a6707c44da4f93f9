// The page routines on a powered small engine: translation, socket
// narrowing, per-socket and single-socket transfers, program status, and
// the compares with their bit-error allowance and block budgets.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FpgaMap.h"
#include "engine_bench.h"
#include "data_job.h"

namespace {

using namespace engine1_test;

constexpr std::uint32_t kBlocks = 16;
constexpr std::uint32_t kWords = 2112;

// A powered small engine under the recording scheme.
struct PoweredEngine {
    explicit PoweredEngine(const SimBenchOptions& options = SimBenchOptions()) : b(options), n(b.bench, kBlocks)
    {
        b.UseRecordingScheme();
        b.Host().SetValue("forcely close safety ID check", 1);
        n->Initialize();
        n->PowerUp();
    }
    StdNand& operator*() { return *n.nand; }
    EngineBench b;
    SmallEngine n;
};

std::vector<std::uint8_t> PatternPage(int seed)
{
    std::vector<std::uint8_t> page(kWords);
    for (std::size_t i = 0; i < page.size(); ++i) page[i] = static_cast<std::uint8_t>(i * 7 + seed * 31 + 1);
    page[2048] = 0xFF;
    return page;
}

// Writes page `page` of `block` with buffer s on DUT s through the per-socket port.
void ProgramPerSocket(StdNand& n, std::uint32_t block, std::uint32_t page, std::vector<std::uint8_t> (&pages)[4])
{
    std::uint32_t blocks[4] = {block, block, block, block};
    std::uint8_t* data[4] = {pages[0].data(), pages[1].data(), pages[2].data(), pages[3].data()};
    ASSERT_EQ(n.BlkAddSet(0x80, false, block, blocks, page, 800, false), 0);
    n.PageProgramSet(data, kWords);
    n.CommandCycle(0x10);
    ASSERT_EQ(n.ProgStatusCheck(), 0);
}

TEST(BlockNumTranslate, WithoutPhysicalBlocksTheSchemeIsNotAsked)
{
    PoweredEngine e;
    SchemeSetup().translate = [](std::uint32_t l, std::uint32_t phys[4]) {
        for (int s = 0; s < 4; ++s) phys[s] = l + 1 + static_cast<std::uint32_t>(s);
    };
    std::uint32_t die_blocks[4], dies[4] = {9, 9, 9, 9};
    (*e).BlockNumTranslate(5, nullptr, die_blocks, dies);
    EXPECT_EQ(std::vector<std::uint32_t>(die_blocks, die_blocks + 4), (std::vector<std::uint32_t>{5, 5, 5, 5}));
    EXPECT_EQ(std::vector<std::uint32_t>(dies, dies + 4), (std::vector<std::uint32_t>{0, 0, 0, 0}));

    std::uint32_t physical[4] = {0, 0, 0, 0};
    (*e).BlockNumTranslate(5, physical, die_blocks, dies);
    EXPECT_EQ(std::vector<std::uint32_t>(physical, physical + 4), (std::vector<std::uint32_t>{6, 7, 8, 9}));
    EXPECT_EQ(std::vector<std::uint32_t>(die_blocks, die_blocks + 4), (std::vector<std::uint32_t>{6, 7, 8, 9}));

    // Beyond the scheme's blocks the caller's physical blocks stand.
    std::uint32_t given[4] = {1, 2, 3, 4};
    (*e).BlockNumTranslate(kBlocks, given, die_blocks, dies);
    EXPECT_EQ(std::vector<std::uint32_t>(die_blocks, die_blocks + 4), (std::vector<std::uint32_t>{1, 2, 3, 4}));
}

TEST(CheckDutlife, AnswersTheSocketsThatHaveData)
{
    SimBenchOptions options;
    options.sockets_in_job = 0xE;  // DUT 0 out of the job
    PoweredEngine e(options);
    std::uint8_t byte = 0;
    std::uint8_t* p = &byte;
    struct Row {
        std::uint32_t mode;
        std::vector<bool> present;
        std::uint8_t expected;
    };
    const Row rows[] = {
        {0, {true, false, false, false}, 0xFF}, {0, {false, true, true, true}, 0x00},
        {1, {true, true, true, true}, 0xFF},    {1, {false, false, false, false}, 0x00},
        {1, {false, true, true, true}, 0xFF},   // the null buffer is an inactive socket's
        {1, {true, true, false, true}, 0x0A},
    };
    for (const Row& r : rows) {
        std::uint8_t* data[4];
        for (int s = 0; s < 4; ++s) data[s] = r.present[static_cast<std::size_t>(s)] ? p : nullptr;
        EXPECT_EQ((*e).CheckDutlife(r.mode, data), r.expected);
    }
}

TEST(CheckDutlife, ASocketWithoutADeviceBlockNeverTakesData)
{
    PoweredEngine e;
    // Logical block 3: unplaced on DUT 1, beyond the device on DUT 3.
    SchemeSetup().translate = [](std::uint32_t l, std::uint32_t phys[4]) {
        for (int s = 0; s < 4; ++s) phys[s] = l;
        if (l == 3) {
            phys[1] = 0xFFFFFFFF;
            phys[3] = kBlocks;
        }
    };
    std::uint8_t byte = 0;
    std::uint8_t* data[4] = {&byte, &byte, &byte, &byte};
    std::uint32_t physical[4], die_blocks[4], dies[4];
    (*e).BlockNumTranslate(3, physical, die_blocks, dies);
    EXPECT_EQ((*e).CheckDutlife(0, data), 0x5);
    EXPECT_EQ((*e).CheckDutlife(1, data), 0x5);
    (*e).BlockNumTranslate(4, physical, die_blocks, dies);
    EXPECT_EQ((*e).CheckDutlife(1, data), 0xFF);
}

TEST(CheckDutlife, AnUnplacedBlockIsProgrammedOnTheOtherSocketsOnlyAndNeverWraps)
{
    EngineBench b;
    b.UseRecordingScheme();
    SchemeSetup().translate = [](std::uint32_t l, std::uint32_t phys[4]) {
        for (int s = 0; s < 4; ++s) phys[s] = l;
        phys[1] = 0xFFFFFFFF;
    };
    b.Host().SetValue("forcely close safety ID check", 1);
    b.Nand().Initialize();
    b.Nand().PowerUp();
    std::vector<std::uint8_t> image = e2::MakeImage(4);
    ImagePageInfo window = e2::Window(image, 3, 1);
    b.Host().SetMapRange(1, 0, 1024, false);
    b.Host().SetMap(1, 3, true);
    EXPECT_EQ(b.Nand().Program(window), 0);
    EXPECT_TRUE(b.Host().FailReports().empty());
    EXPECT_EQ(b.bench.Part(1).StoredPages(), 0u);  // nothing on DUT 1, not even in block 1023
    for (int s : {0, 2, 3}) EXPECT_EQ(b.bench.Page(s, 3, 10), e2::ImagePage(image, 3, 10)) << s;
    EXPECT_EQ(b.Host().ActiveDuts(), 0xF);
}

TEST(PageProgramSet, EachSocketReceivesItsOwnPage)
{
    PoweredEngine e;
    std::vector<std::uint8_t> pages[4] = {PatternPage(0), PatternPage(1), PatternPage(2), PatternPage(3)};
    ProgramPerSocket(*e, 2, 3, pages);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(e.b.bench.Page(s, 2, 3), pages[s]) << s;
}

TEST(PageProgramDut, WritesOneSocketAloneAndStopsBeforeWritingOnAStopRequest)
{
    PoweredEngine e;
    std::vector<std::uint8_t> page = PatternPage(5);
    std::uint32_t blocks[4] = {2, 2, 2, 2};
    EXPECT_EQ((*e).PageProgramDut(1, 2, blocks, 6, page.data(), kWords), 0);
    EXPECT_EQ(e.b.bench.Page(1, 2, 6), page);
    for (int s : {0, 2, 3}) EXPECT_TRUE(e.b.bench.Blank(s, 2, 6)) << s;
    EXPECT_EQ(e.b.Host().ActiveDuts(), 0xF);

    e.b.Host().SetStopRequest([](std::uint32_t) { return 1; });
    EXPECT_EQ((*e).PageProgramDut(2, 2, blocks, 7, page.data(), kWords), 1);
    EXPECT_TRUE(e.b.bench.Blank(2, 2, 7));
    EXPECT_EQ(e.b.Host().ActiveDuts(), 0xF);
}

TEST(GetProgResult, AFailedStatusFailsThatSocketAndAnswers6WhenNoneIsLeft)
{
    PoweredEngine e;
    StdNand& n = *e;
    std::vector<std::uint8_t> page = PatternPage(1);
    std::uint32_t blocks[4] = {2, 2, 2, 2};
    e.b.bench.Faults(2).FailProgram(2, 5, true);
    ASSERT_EQ(n.BlkAddSet(0x80, false, 2, blocks, 5, 800, false), 0);
    n.PageProgramGang(page.data(), kWords);
    n.CommandCycle(0x10);
    EXPECT_EQ(n.GetProgResult(2, blocks, 5), 0);
    EXPECT_EQ(e.b.Host().FailReports(), (std::vector<sim::FailReport>{{Op::DEV_OP_PROGRAM, 0x4, 0x2005, 0xC0}}));
    EXPECT_NE(ose::ConsoleText().find("Program fail, log_blk 2, page 5\n"), std::string::npos);

    for (int s : {0, 1, 3}) e.b.bench.Faults(s).FailProgram(2, 6, true);
    ASSERT_EQ(n.BlkAddSet(0x80, false, 2, blocks, 6, 800, false), 0);
    n.PageProgramGang(page.data(), kWords);
    n.CommandCycle(0x10);
    EXPECT_EQ(n.GetProgResult(2, blocks, 6), 6);
}

TEST(GenerateDevAddr, CarriesEachSocketsRowInItsOwnByte)
{
    PoweredEngine e;
    const std::uint32_t die_blocks[4] = {1, 2, 3, 4};
    std::uint32_t address[5] = {7, 7, 7, 7, 7};
    (*e).GenerateDevAddr(die_blocks, 5, address);
    // Rows 69, 133, 197, 261: two column cycles, then the row bytes.
    EXPECT_EQ(std::vector<std::uint32_t>(address, address + 5),
              (std::vector<std::uint32_t>{0, 0, 0x05C58545u, 0x01000000u, 0}));
}

// Records the words written to the gang port and the compare-data register.
class PortSpy : public hw::Bus {
public:
    PortSpy() : m_next(hw::CurrentBus()) { hw::SetBus(this); }
    ~PortSpy() override { hw::SetBus(m_next); }
    std::uint32_t Read(hw::addr_t a, unsigned bytes) override { return m_next->Read(a, bytes); }
    void Write(hw::addr_t a, unsigned bytes, std::uint32_t value) override
    {
        if (a == sim::FpgaMap::kGangPort) gang.push_back(value);
        if (a == sim::FpgaMap::kCompareData) compare.push_back(value);
        if (a == sim::FpgaMap::Resource(0) && value != 0) socket0.push_back(value);
        m_next->Write(a, bytes, value);
    }
    std::vector<std::uint32_t> gang, compare, socket0;  // socket 0: its per-socket words

private:
    hw::Bus* m_next;
};

TEST(PageProgramGang, A16BitBusCarriesEachWordHighByteFirstAsThePerSocketPathDoes)
{
    EngineBench b;
    b.Host().SetValue("Bad block handling type", 0);
    SmallEngine n(b.bench, kBlocks, 0, [](DEVPARMS& d) { d.data_width = 16; });
    n->Initialize();  // the parts stay unpowered: no cycle reaches them
    alignas(4) std::uint8_t bytes[8] = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0};
    const std::vector<std::uint32_t> words = {0x1234, 0x5678, 0x9ABC, 0xDEF0};
    std::uint8_t* data[4] = {bytes, bytes, bytes, bytes};
    {
        PortSpy spy;
        n->PageProgramGang(bytes, 4);
        EXPECT_EQ(spy.gang, words);
    }
    {
        PortSpy spy;
        n->PageProgramSet(data, 4);
        EXPECT_EQ(spy.socket0, words);
    }
    for (std::uint32_t allowance : {0u, 2u}) {
        PortSpy spy;
        n->m_ErrBitsAllowed = allowance;
        n->PageVerifyGang(0, 0, bytes, 4);  // unpowered parts differ: only the expected words matter here
        EXPECT_EQ(spy.compare, words) << allowance;
    }
}

struct BitErrorCase {
    const char* name;
    std::uint32_t allowance;
    std::uint32_t budget;
    std::vector<std::pair<std::uint32_t, std::uint8_t>> flips;  // DUT 0: byte index, bits flipped
    std::vector<sim::FailReport> reports;
    std::vector<std::string> posted;
    std::uint32_t budget_after;
};

class PageVerifySetBitErrors : public ::testing::TestWithParam<BitErrorCase> {};

TEST_P(PageVerifySetBitErrors, JudgesEachSocketOncePerPage)
{
    const BitErrorCase& c = GetParam();
    PoweredEngine e;
    StdNand& n = *e;
    std::vector<std::uint8_t> pages[4] = {PatternPage(0), PatternPage(1), PatternPage(2), PatternPage(3)};
    ProgramPerSocket(n, 2, 3, pages);
    for (const auto& f : c.flips) pages[0][f.first] ^= f.second;

    n.m_ErrBitsAllowed = c.allowance;
    for (auto& budget : n.m_BlkErrBudget) budget = c.budget;
    std::uint32_t blocks[4] = {2, 2, 2, 2};
    std::uint8_t* data[4] = {pages[0].data(), pages[1].data(), pages[2].data(), pages[3].data()};
    ASSERT_EQ(n.PageReadStd(2, blocks, 3), 0);
    EXPECT_EQ(n.PageVerifySet(2, 3, data, kWords), 0);
    EXPECT_EQ(e.b.Host().FailReports(), c.reports);
    for (const std::string& line : c.posted) EXPECT_TRUE(e.b.Logged(line)) << line;
    EXPECT_EQ(n.m_BlkErrBudget[0], c.budget_after);
    for (int s = 1; s < 4; ++s) EXPECT_EQ(n.m_BlkErrBudget[s], c.budget) << s;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PageVerifySetBitErrors,
    ::testing::Values(
        BitErrorCase{"ExactMatch", 0, 100, {}, {}, {}, 100},
        BitErrorCase{"AnyBitFailsWithoutAllowance", 0, 100, {{100, 0x01}, {300, 0x01}},
                     {{Op::DEV_OP_VERIFY, 0x1, 0x2003 + 100, 0}}, {"Verify blk 2 page 3 - fail Skt4 (1 bit-errors)"}, 99},
        BitErrorCase{"ThreeBitsPassWithAllowanceFour", 4, 100, {{100, 0x07}}, {}, {}, 97},
        // Exactly the allowance, spread over three words: the page passes and
        // the block's budget is charged the page's count once.
        BitErrorCase{"ExactlyTheAllowancePassesAndIsChargedOnce", 4, 100, {{100, 0x03}, {500, 0x01}, {2000, 0x01}},
                     {}, {}, 96},
        BitErrorCase{"ExactlyTheAllowanceAndTheBudgetPass", 4, 4, {{7, 0x81}, {2111, 0x41}}, {}, {}, 0},
        BitErrorCase{"FiveBitsFailOnceWithAllowanceFour",
                     4,
                     100,
                     {{100, 0x1F}, {200, 0x01}, {900, 0x03}},
                     {{Op::DEV_OP_VERIFY, 0x1, 0x2003 + 100, 0}},
                     {"Verify blk 2 page 3 - fail Skt4 (5 bit-errors)",
                      "Dut#0 found ErrorBits#5 till byte#100 (in one page), block=#2, page =#3\n"},
                     95},
        BitErrorCase{"BudgetSmallerThanTheErrors",
                     4,
                     2,
                     {{100, 0x07}},
                     {{Op::DEV_OP_VERIFY, 0x1, 0x2003 + 100, 0}},
                     {"Verify blk 2 page 3 - fail Skt4 (3 bit-errors)",
                      "Verify blk 2 page 3 - fail Skt4 (3 bit-errors, only 2 bit-errors left allowed in this block)"},
                     0}),
    [](const ::testing::TestParamInfo<BitErrorCase>& i) { return std::string(i.param.name); });

TEST(PageVerifyGang, ASocketBeyondTheAllowanceIsReportedWithItsCountAndByte)
{
    PoweredEngine e;
    StdNand& n = *e;
    std::vector<std::uint8_t> common = PatternPage(0);
    std::vector<std::uint8_t> pages[4] = {common, common, common, common};
    pages[1][50] ^= 0x1F;  // five bits on DUT 1
    pages[2][60] ^= 0x03;  // two bits on DUT 2: within the allowance
    ProgramPerSocket(n, 2, 3, pages);

    n.m_ErrBitsAllowed = 4;
    for (auto& budget : n.m_BlkErrBudget) budget = 0xFFFFFFFF;
    std::uint32_t blocks[4] = {2, 2, 2, 2};
    ASSERT_EQ(n.PageReadStd(2, blocks, 3), 0);
    EXPECT_EQ(n.PageVerifyGang(2, 3, common.data(), kWords), 0);
    EXPECT_EQ(e.b.Host().FailReports(),
              (std::vector<sim::FailReport>{{Op::DEV_OP_VERIFY, 0x2, 0x2003, common[kWords - 1]}}));
    EXPECT_TRUE(e.b.Logged("Dut#1 found ErrorBits#5 till byte#50 (in one page), block=#2, page=#3\n"));
    EXPECT_TRUE(e.b.Logged("Verify blk 2 page 3 - fail Skt3 (5 bit-errors)"));

    // Without an allowance the exact compare fails DUT 2 as well.
    n.m_ErrBitsAllowed = 0;
    ASSERT_EQ(n.PageReadStd(2, blocks, 3), 0);
    EXPECT_EQ(n.PageVerifyGang(2, 3, common.data(), kWords), 0);
    EXPECT_EQ(e.b.Host().FailReports().back().dut_mask, 0x4);
}

}  // namespace
