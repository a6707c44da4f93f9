// "Lexmark RBA style" as the host drives a job: four sockets with different
// bad blocks, the header and relocation pages and the replaced blocks on
// each device byte for byte, the table read back at the next power-up, the
// fall-back for erased parts, and the error-bit limits of the verify.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "image_blocks_e2e.h"
#include "lexmark_pages.h"
#include "ose.h"

using namespace e2;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Blocks = std::vector<std::uint32_t>;
using lexmarktest::kLexmarkId;
using lexmarktest::SectorSpare;

// DUT 0: 7 -> 1023 -> 1022; DUT 2: 3 -> 1023, 500 -> 1022; DUT 3: 1010 -> 1023.
const std::array<Blocks, 4> kBad = {{{7, 1023}, {}, {3, 500}, {1010}}};

// Image blocks 0..9, the table area of block 0 (page 63 bytes 1024..1535)
// erased as a target's image has it.  The header page carries a zero byte
// at spare 0, which the image check would refuse.
struct LexmarkJob {
    explicit LexmarkJob(SimBench& bench, std::uint32_t mode = 2) : part(0, 10)
    {
        skip2e2e::SelectOnly(bench, kLexmarkId, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
        lexmarktest::SetLexmark(bench.Host());
        if (mode != 2) bench.Host().SetValue("Lex: Data Swap Mode", mode);
        bench.Host().SetValue("Check BB Marker In DataFile", 0);
        std::memset(part.PageAt(0, 63) + 1024, 0xFF, 512);
        bench.PlantBadBlocks(kBad);
    }
    void Run(StdNand* nand)
    {
        ImagePageInfo w = part.Window();
        EXPECT_EQ(nand->Erase(), 0);
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    skip2e2e::ImagePart part;
};

// A 32-bit value in the mode's byte order.
Bytes Field(std::uint32_t v, std::uint32_t mode)
{
    const Bytes le = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                      static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
    if (mode == 2) return le;
    return Bytes(le.rbegin(), le.rend());
}

// Page 0 of block 0 on a socket: the image page, the header, the codes.
Bytes ExpectedHeader(const Bytes& image_page, std::uint32_t mode)
{
    Bytes page = image_page;
    const std::pair<unsigned, std::uint32_t> fields[] = {{68, 0xF1AD},  {72, 131072}, {76, 134217728},
                                                         {104, 20},     {108, 130048}, {132, 2048}};
    for (const auto& f : fields) {
        const Bytes b = Field(f.second, mode);
        std::copy(b.begin(), b.end(), page.begin() + f.first);
    }
    const Bytes spare = SectorSpare(page.data());
    std::copy(spare.begin(), spare.end(), page.begin() + 2048);
    return page;
}

// Page 63: the entries (bad << 16 | replacement) at 1024, the codes at spare 32.
Bytes ExpectedTable(const Bytes& image_page, const std::vector<std::array<std::uint32_t, 2>>& links, std::uint32_t mode)
{
    Bytes page = image_page;
    for (std::size_t j = 0; j < links.size(); ++j) {
        const Bytes b = Field((links[j][0] << 16) | links[j][1], mode);
        std::copy(b.begin(), b.end(), page.begin() + 1024 + 4 * static_cast<std::ptrdiff_t>(j));
    }
    const Bytes spare = SectorSpare(page.data() + 1024);
    std::copy(spare.begin(), spare.end(), page.begin() + 2048 + 32);
    return page;
}

const std::vector<std::array<std::uint32_t, 2>> kLinks[4] = {
    {{7, 1023}, {1023, 1022}}, {}, {{3, 1023}, {500, 1022}}, {{1010, 1023}}};

// Where each image block lands: its own number, or the end of its chain.
Placement PlacementOf(int dut)
{
    Placement p;
    for (std::uint32_t b = 1; b < 10; ++b) p[b] = b;
    if (dut == 0) {
        p.erase(7);
        p[1022] = 7;
    }
    if (dut == 2) {
        p.erase(3);
        p[1023] = 3;
    }
    return p;
}

std::set<std::uint32_t> ReadPages(SimBench& bench, int dut, std::uint32_t page)
{
    std::set<std::uint32_t> blocks;
    for (const sim::NandOperation& op : bench.Part(dut).Operations())
        if (op.command == 0x00 && op.page == page) blocks.insert(op.block);
    return blocks;
}

class LexmarkJobs : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LexmarkJobs, EachDeviceCarriesItsTablesAndTheNextPowerUpReadsThemBack)
{
    const std::uint32_t mode = GetParam();
    SimBench bench;
    sim::SimHost& host = bench.Host();
    LexmarkJob job(bench, mode);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    for (std::uint32_t b = 1004; b < 1024; ++b) EXPECT_FALSE(host.MapSelected(1, b));
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    job.Run(nand);
    ASSERT_TRUE(host.FailReports().empty());

    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        EXPECT_EQ(bench.Page(dut, 0, 0), ExpectedHeader(job.part.Page(0, 0), mode));
        EXPECT_EQ(bench.Page(dut, 0, 63), ExpectedTable(job.part.Page(0, 63), kLinks[dut], mode));
        for (std::uint32_t p = 1; p < 63; ++p) ASSERT_EQ(bench.Page(dut, 0, p), job.part.Page(0, p)) << "page " << p;
        Bytes image(job.part.PageAt(0, 0), job.part.PageAt(0, 0) + 10 * static_cast<std::size_t>(kBlockBytes));
        for (const auto& placed : PlacementOf(dut))
            EXPECT_TRUE(BlockHolds(bench, dut, placed.first, image, placed.second));
    }
    EXPECT_TRUE(ProgrammedPages(bench, 0, 7).empty()) << "a bad block is never written";
    nand->PowerDown();

    // The next power-up takes the bad blocks from the tables: a factory mark
    // cleared in between is still bad, and no block's marks are scanned.
    host.SetValue("bad block detection", 1);
    for (std::uint32_t p : {0u, 1u}) bench.WriteSpare(2, 500, p, 0, {0xFF});
    ASSERT_EQ(nand->Initialize(), 0);
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();
    ose::ConsoleClear();
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_NE(ose::ConsoleText().find("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"),
              std::string::npos);
    EXPECT_TRUE(HasLine(host, "Skt4 bad blocks= < 2> 7, 1023,"));
    EXPECT_TRUE(HasLine(host, "Skt3 bad blocks= < 0>"));
    EXPECT_TRUE(HasLine(host, "Skt2 bad blocks= < 2> 3, 500,"));
    EXPECT_TRUE(HasLine(host, "Skt1 bad blocks= < 1> 1010,"));
    for (int dut = 0; dut < 4; ++dut) {
        EXPECT_EQ(ReadPages(bench, dut, 63), (std::set<std::uint32_t>{0})) << "DUT " << dut;
        EXPECT_TRUE(ReadPages(bench, dut, 1).empty()) << "no factory scan, DUT " << dut;
    }
    EXPECT_TRUE(host.FailReports().empty());
}

INSTANTIATE_TEST_SUITE_P(Modes, LexmarkJobs, ::testing::Values(2u, 0u),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return "Mode" + std::to_string(info.param);
                         });

TEST(LexmarkJobsOnErasedParts, DetectionTwoFallsBackToTheFactoryMarks)
{
    SimBench bench;
    LexmarkJob job(bench);
    bench.Host().SetValue("bad block detection", 2);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(bench.Host(), "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_TRUE(HasLine(bench.Host(), "Skt4 bad blocks= < 2> 7, 1023,"));
    EXPECT_TRUE(HasLine(bench.Host(), "Skt2 bad blocks= < 2> 3, 500,"));
    job.Run(nand);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_EQ(bench.Page(2, 0, 63), ExpectedTable(job.part.Page(0, 63), kLinks[2], 2));
}

TEST(LexmarkJobsOnErasedParts, DetectionOneFailsEverySocket)
{
    SimBench bench;
    LexmarkJob job(bench);
    bench.Host().SetValue("bad block detection", 1);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    const sim::HostException e = Raised([&] { nand->PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_TRUE(HasLine(bench.Host(), "BB mark style As error met\n"));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_BBMARK, 0xF, 0, 0}}));
}

// ---------------------------------------------------------------- error-bit limits

// "Error bits allowed in one page" 1; no error bits in block 5; at most 2 in
// any block.  One stored bit error on DUT 1 in block 3 passes; one on DUT 2
// in block 5 fails; three on DUT 3 in block 8, one a page, fail.
TEST(LexmarkErrorBits, TheSpeedUpVerifyKeepsThePerSectorAndPerBlockLimits)
{
    SimBench bench(SpeedUpBench());
    sim::SimHost& host = bench.Host();
    LexmarkJob job(bench);
    host.SetValue("Error bits allowed in one page", 1);
    host.SetValue("No Error Bits Area: Start Block", 5);
    host.SetValue("No Error Bits Area: Num Blocks", 1);
    host.SetValue("Max Error Bits Per Block", 2);
    bench.Faults(1).FlipStoredBits(3, 2, 100, 0x01);
    bench.Faults(2).FlipStoredBits(5, 2, 100, 0x01);
    for (std::uint32_t p : {1u, 2u, 3u}) bench.Faults(3).FlipStoredBits(8, p, 200, 0x10);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = job.part.Window();
    ASSERT_EQ(nand->Erase(), 0);
    ASSERT_EQ(nand->Program(w), 0);
    ASSERT_TRUE(host.FailReports().empty());
    EXPECT_EQ(nand->Verify(w), 0);
    std::uint8_t failed = 0;
    for (const sim::FailReport& r : host.FailReports()) {
        EXPECT_EQ(r.op, AlgorithmTypes::DEV_OP_VERIFY);
        failed = static_cast<std::uint8_t>(failed | r.dut_mask);
    }
    EXPECT_EQ(failed, 0xC) << "DUT 1's single error passes; DUT 2 and DUT 3 fail";
}

TEST(LexmarkErrorBits, TheStandardVerifyRefusesABlockBudget)
{
    SimBench bench;
    LexmarkJob job(bench);
    bench.Host().SetValue("Max Error Bits Per Block", 2);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = job.part.Window();
    ASSERT_EQ(nand->Program(w), 0);
    const sim::HostException e = Raised([&] { nand->Verify(w); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "TotallyErrorBitsAllowedInBlock not supported on HXI");
}

}  // namespace
