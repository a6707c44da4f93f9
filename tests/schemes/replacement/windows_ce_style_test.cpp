// "Samsung Windows CE style": the BFFI table (table block, count, entries,
// the gap codes of complete pages on a 16-bit bus), the sockets it fails,
// the one-page shift, and the job end to end on four sockets and on the
// streamed path.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "data_job.h"
#include "reference_codes.h"
#include "scheme_on_host.h"
#include "streamed_job.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kSamMs = 16;

std::uint16_t Word(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Table page `k` (device page k + 1 of the table block) of DUT `dut`.
const std::uint8_t* TablePage(SchemeOnHost& s, std::uint32_t table_logical, int dut, std::uint32_t k)
{
    SchemeOnHost::Page page = s.PageData(table_logical, k + 1);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    return page.data[dut];
}

struct TableCase {
    const char* name;
    std::uint32_t bad_max;
    std::vector<std::uint32_t> bad;             // DUT 1's
    std::uint32_t table_block;
    std::uint16_t count;
    std::map<std::uint32_t, std::uint16_t> entries;  // the others 0xFFFF
    std::vector<std::string> lines;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

const TableCase kTableCases[] = {
    {"NoBadBlock", 20, {}, 1023, 0, {}, {}},
    {"TwoBadBlocks", 20, {7, 9}, 1023, 2, {{7, 1022}, {9, 1021}}, {}},
    // A bad candidate is passed over and counted; the bad block gets the next.
    {"BadCandidate", 20, {7, 1022}, 1023, 3, {{7, 1021}, {1022, 1020}}, {}},
    // The bad top block counts twice and takes a candidate; its entry lies in
    // spare bytes 0-1 of table page 0, on the page's mark.
    {"BadLastBlock", 20, {1023}, 1022, 2, {{1023, 1021}},
     {"BFFI entry of block 1023 is on the bad block mark on dut3"}},
    // Past the maximum after the table: failed, the count still written.
    {"CountPastTheMaximum", 4, {5, 6, 1021, 1022}, 1023, 6, {{5, 1020}, {6, 1019}, {1021, 1018}, {1022, 1017}},
     {"Number of bad blocks exceeds maximum on dut3"}},
    // Past it at the top already: failed before any entry is written.
    {"TopBlocksPastTheMaximum", 2, {1022, 1023}, 1021, 0xFFFF, {}, {"Number of bad blocks exceeds maximum on dut3"}},
};

class SamMsTable : public ::testing::TestWithParam<TableCase> {};

TEST_P(SamMsTable, HoldsTheCountAndEachBadBlocksReplacement)
{
    const TableCase& c = GetParam();
    SchemeOnHost s;
    s.params.blk_bad_max = c.bad_max;
    BadBlockMgr& ms = s.Build(kSamMs);
    scheme_test::BadBlocks bad;
    for (std::uint32_t b : c.bad) bad[b] = 0x2;
    ASSERT_EQ(s.PowerUp(bad), 0);
    EXPECT_EQ(s.ChecksLog(), c.lines);
    EXPECT_EQ(s.Host().FailReports().size(), c.lines.size());
    for (const sim::FailReport& r : s.Host().FailReports())
        EXPECT_EQ(r, (sim::FailReport{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}));

    const std::uint32_t table_logical = 1024 - c.bad_max - 1;
    EXPECT_EQ(ms.NumBlocksProgGet(), table_logical + 1);
    EXPECT_EQ(s.Translate(table_logical), (Phys{1023, c.table_block, 1023, 1023}));
    // A failed socket's table pages are handed out only when no entry lies on a mark.
    const bool marked = !c.lines.empty() && c.lines[0].find("BFFI") == 0;
    EXPECT_EQ(s.PageData(table_logical, 1).data[1] == nullptr, marked);
    if (marked) {
        // The table as built, for the test: through the scheme's own translation.
        for (const auto& [block, value] : c.entries) EXPECT_EQ(s.Translate(block)[1], value);
        return;
    }
    // 8-bit bus: entries of blocks 0..1022 in table page 0's main area, 1023 in its spare.
    const std::uint8_t* page = TablePage(s, table_logical, 1, 0);
    EXPECT_EQ(Word(page), c.count);
    for (std::uint32_t b = 0; b < 1024; ++b) {
        const std::uint16_t want = c.entries.count(b) ? c.entries.at(b) : 0xFFFF;
        ASSERT_EQ(Word(page + 2 + 2 * b), want) << "block " << b;
        if (b < table_logical) {
            ASSERT_EQ(s.Translate(b)[1], want == 0xFFFF ? b : want);
        }
    }
    for (std::uint32_t k = 2050; k < 2112; ++k) ASSERT_EQ(page[k], 0xFF);
    for (std::uint32_t k = 1; k < 63; ++k) {
        const std::uint8_t* rest = TablePage(s, table_logical, 1, k);
        ASSERT_EQ(Bytes(rest, rest + 2112), Bytes(2112, 0xFF)) << "table page " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SamMsTable, ::testing::ValuesIn(kTableCases),
                         [](const ::testing::TestParamInfo<TableCase>& info) { return std::string(info.param.name); });

TEST(SamMsScheme, ShiftsEveryBlockByOnePageAndFetchesThePageAfterTheWindow)
{
    SchemeOnHost s;
    // The host's image: blocks 0..3, each page's bytes telling its place.
    s.MakeImage(0, 4);
    Bytes host = s.image;
    s.Host().SetImage(host);
    s.Build(kSamMs);
    ASSERT_EQ(s.PowerUp({}), 0);
    s.MakeImage(0, 3);
    for (std::uint32_t b = 0; b < 3; ++b)
        for (std::uint32_t p : {0u, 1u, 62u}) {
            SchemeOnHost::Page page = s.PageData(b, p);
            EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
            EXPECT_EQ(page.data[0], s.ImagePage(b, p + 1));
        }
    EXPECT_EQ(s.PageData(1, 63).data[0], s.ImagePage(2, 0));
    // The window's last block: page 0 of block 3 from the host.
    SchemeOnHost::Page last = s.PageData(2, 63);
    EXPECT_EQ(Bytes(last.data[0], last.data[0] + 2112), Bytes(host.begin() + 3 * 64 * 2112, host.begin() + (3 * 64 + 1) * 2112));
    // Past the host's image the page is erased.
    s.MakeImage(3, 1);
    last = s.PageData(3, 63);
    EXPECT_EQ(Bytes(last.data[0], last.data[0] + 2112), Bytes(2112, 0xFF));
    // The table block's page 0 is the image's first page.
    SchemeOnHost::Page first = s.PageData(1003, 0);
    EXPECT_EQ(first.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    EXPECT_EQ(Bytes(first.data[2], first.data[2] + 2112), Bytes(host.begin(), host.begin() + 2112));
}

// 1024 words x 16 bits: table page 0 is complete (word 0 and blocks
// 0..1022); its gap, the page's spare, is the image's first spare with the
// make_ecc_512 code of the page's first 512 bytes, the count included, at
// bytes 8..10; block 1023 opens table page 1, which gets no gap.
TEST(SamMsScheme, CompleteTablePagesOnASixteenBitBusCarryTheirGapCode)
{
    SchemeOnHost s;
    s.params.dev_width = 16;
    s.params.page_size = 1024;
    s.params.spare_size = 32;
    s.MakeImage(0, 1);
    s.Host().SetImage(s.image);
    const Bytes spare0(s.image.begin() + 2048, s.image.begin() + 2112);
    s.Build(kSamMs);
    ASSERT_EQ(s.PowerUp({{3, 0x4}, {1023, 0x4}}), 0);
    EXPECT_TRUE(s.ChecksLog().empty());

    const std::uint8_t* page0 = TablePage(s, 1003, 2, 0);
    EXPECT_EQ(Word(page0), 3);  // 1023 counted at the top and in the walk, and 3
    EXPECT_EQ(Word(page0 + 2 + 2 * 3), 1021);
    for (std::uint32_t b = 0; b < 1023; ++b) {
        if (b == 3) continue;
        ASSERT_EQ(Word(page0 + 2 + 2 * b), 0xFFFF) << b;
    }
    Bytes gap = spare0;
    const std::array<std::uint8_t, 3> code = reference::SectorHammingWordwise(page0);
    std::copy(code.begin(), code.end(), gap.begin() + 8);
    EXPECT_EQ(Bytes(page0 + 2048, page0 + 2112), gap);
    const std::uint8_t* page1 = TablePage(s, 1003, 2, 1);
    EXPECT_EQ(Word(page1), 1020);
    EXPECT_EQ(Bytes(page1 + 2, page1 + 2112), Bytes(2110, 0xFF));
    EXPECT_EQ(s.Translate(1023)[2], 1020u);
    EXPECT_EQ(s.Translate(1003)[2], 1022u);
}

TEST(SamMsScheme, RefusesATableThatDoesNotFitItsBlockAndAHeapWithoutRoom)
{
    {
        // One page a block leaves no table page.
        SchemeOnHost s;
        s.params.pages_per_blk = 1;
        ExpectRaise([&] { s.Build(kSamMs); }, 553, "Bad pBFFI");
    }
    {
        // 8 pages of 528 bytes hold 3696 table bytes; 4096 blocks need 8194.
        SchemeOnHost s(4096);
        s.params.dev_blocks = 4096;
        s.params.pages_per_blk = 8;
        s.params.page_size = 512;
        s.params.spare_size = 16;
        ExpectRaise([&] { s.Build(kSamMs); }, 553, "Bad pBFFI");
    }
    for (std::uint32_t n : {1u, 4u}) {
        SchemeOnHost s;
        s.Host().FailMallocAt(n);
        ExpectRaise([&] { s.Build(kSamMs); }, 553,
                    n == 1 ? "Allocation of image page 0 Failed." : "Allocation of BFFI Failed.");
    }
}

// ---- end to end ----

const fdjob::Bad kBad = {{{7, 9}, {1023}, {}, {3, 1021}}};

// The expected table page 0 of a socket on this device: count, then an entry per block.
Bytes ExpectedTablePage(std::uint16_t count, const std::map<std::uint32_t, std::uint16_t>& entries)
{
    Bytes page(e2::kPageBytes, 0xFF);
    page[0] = static_cast<std::uint8_t>(count);
    page[1] = static_cast<std::uint8_t>(count >> 8);
    for (const auto& [block, value] : entries) {
        page[2 + 2 * block] = static_cast<std::uint8_t>(value);
        page[3 + 2 * block] = static_cast<std::uint8_t>(value >> 8);
    }
    return page;
}

TEST(SamMsJob, WritesTheShiftedImageAndEachSocketsTableAndFailsAMarkedTable)
{
    SimBench bench;
    fdjob::SchemeJob job(kSamMs, {{0, 2}, {7, 3}, {1003, 1}}, kBad);
    job.Prepare(bench);
    skip2e2e::ImagePart host(0, 11), low(0, 2), mid(7, 3), table(1003, 1);
    ImagePageInfo whole = host.Window();
    bench.Host().SetImage(Bytes(whole.beg_data_p, whole.end_data_p + 1));
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "BFFI entry of block 1023 is on the bad block mark on dut3"));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
    skip2e2e::ProgramAndVerify(nand, {&low, &mid, &table});
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);

    // Device block -> image block, and the table, per socket that passed.
    struct Socket {
        int dut;
        std::map<std::uint32_t, std::uint32_t> placed;
        std::uint16_t count;
        std::map<std::uint32_t, std::uint16_t> entries;
    };
    const Socket sockets[] = {
        {0, {{0, 0}, {1, 1}, {1022, 7}, {8, 8}, {1021, 9}}, 2, {{7, 1022}, {9, 1021}}},
        {2, {{0, 0}, {1, 1}, {7, 7}, {8, 8}, {9, 9}}, 0, {}},
        {3, {{0, 0}, {1, 1}, {7, 7}, {8, 8}, {9, 9}}, 3, {{3, 1022}, {1021, 1020}}},
    };
    for (const Socket& s : sockets) {
        SCOPED_TRACE("DUT " + std::to_string(s.dut));
        for (const auto& [device, logical] : s.placed)
            for (std::uint32_t p = 0; p < e2::kPages; ++p) {
                // Page p holds image page p + 1; the last page the next block's page 0.
                const std::uint32_t b = p + 1 < e2::kPages ? logical : logical + 1;
                ASSERT_EQ(bench.Page(s.dut, device, p), host.Page(b, (p + 1) % e2::kPages))
                    << "block " << device << " page " << p;
            }
        EXPECT_EQ(bench.Page(s.dut, 1023, 0), host.Page(0, 0));
        EXPECT_EQ(bench.Page(s.dut, 1023, 1), ExpectedTablePage(s.count, s.entries));
        for (std::uint32_t p = 2; p < e2::kPages; ++p) ASSERT_TRUE(bench.Blank(s.dut, 1023, p));
    }
    // The failed socket got nothing.
    for (std::uint32_t b : {0u, 1u, 7u, 8u, 9u, 1022u}) EXPECT_TRUE(e2::BlockBlank(bench, 1, b));
}

TEST(SamMsJob, IsRefusedOnTheStreamedPathAtItsFirstPage)
{
    SimBench bench(FluxDriveBench());
    fdjob::SchemeJob job(kSamMs, {{0, 2}}, {});
    job.Prepare(bench);
    const sim::HostException e = fdjob::RefusedProgram(bench, job);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "buf_p != data_pp[0]");
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(bench.Blank(s, 0, 0));
}

}  // namespace
