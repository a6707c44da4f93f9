// The first program after power-up: marks of blocks the scheme declares bad,
// zero fill of bad blocks, the scheme-88 mark pattern, and the scheme's
// pre-programmed blocks.  "None" and "Skip Bad Blocks" ask for none of it,
// so test schemes under IDs of their own do.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "BBMgr_None.h"
#include "BBMgr_Skip.h"
#include "data_job.h"
#include "engine_test_schemes.h"
#include "ose.h"

using namespace e2;

namespace {

constexpr std::uint32_t kImageBlocks = 2;

// Skip Bad Blocks that declares, after the scan, block 30 bad on DUT 0 and
// block 6 bad on DUTs 1 and 2, marked with its own page on pages 0 and 1.
class MarkingScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: marks new bad blocks";

    int GetBlocksToMarkBad(int counts[4], std::uint32_t* blocks[4], std::uint8_t* mark_page, int* pages) override
    {
        counts[0] = 1;
        blocks[0] = m_dut0;
        counts[1] = 1;
        blocks[1] = m_dut12;
        counts[2] = 1;
        blocks[2] = m_dut12;
        counts[3] = 0;
        blocks[3] = nullptr;
        mark_page[0] = 0x5A;
        mark_page[kMarkColumn] = 0x00;
        *pages = 2;
        return 0;
    }

private:
    std::uint32_t m_dut0[1] = {30};
    std::uint32_t m_dut12[1] = {6};
};

// Skip Bad Blocks that asks for zero fill, with or without the erase before.
class ZeroFillScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: zero fill";
    static bool erase_first;

    int FillBadBlocksWithZeros() override { return 1; }
    int EraseBadBlockBeforeFillWithZeros() override { return erase_first ? 1 : 0; }
};
bool ZeroFillScheme::erase_first = false;

// "None" with three pre-program blocks: image block 1 on device block 1010,
// a block beyond the image (0xFF data) on 1011, image block 2 (not in map 1)
// on 1012.
class PreProgScheme : public BBMgr_None {
public:
    using BBMgr_None::BBMgr_None;
    static constexpr const char* kName = "test: pre-programmed blocks";

    int GetNumBlocksPreProg() override { return 3; }
    std::uint32_t GetPreProgBlock(int index, std::uint32_t phys[4]) override
    {
        static const std::uint32_t kDevice[3] = {1010, 1011, 1012};
        static const std::uint32_t kImage[3] = {1, 0xFFFFFFFF, 2};
        for (int s = 0; s < 4; ++s) phys[s] = kDevice[index];
        return kImage[index];
    }
};

// Skip Bad Blocks under the ID of "Skip_Inventec", for builds without it.
class Id88Scheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "Skip_Inventec";
};

// Power-up and the first program of a one-window image of kImageBlocks blocks.
void PowerUpAndProgram(SimBench& bench, std::vector<std::uint8_t>& image)
{
    StdNand* nand = bench.Nand();
    nand->Initialize();
    nand->PowerUp();
    ImagePageInfo w = Window(image, 0, kImageBlocks);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);
}

std::vector<std::uint8_t> ErasedPage() { return std::vector<std::uint8_t>(kPageBytes, 0xFF); }

bool ProgrammedOn(const SimBench& bench, int dut, std::uint32_t block)
{
    for (const sim::NandOperation& op : const_cast<SimBench&>(bench).Part(dut).Operations())
        if (op.command == 0x80 && op.block == block) return true;
    return false;
}

}  // namespace

TEST(NewBadBlockMarks, OnlyBlocksGoodAtTheScanGetTheSchemesMarkPage)
{
    Registration r = Registration::Of<MarkingScheme, kMarkingSchemeId>();
    SimBench bench;
    Configure(bench, kMarkingSchemeId, kImageBlocks);
    bench.PlantBadBlock(1, 6);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks);
    ose::ConsoleClear();
    PowerUpAndProgram(bench, image);
    bench.Nand()->PowerDown();

    std::vector<std::uint8_t> mark = ErasedPage();
    mark[0] = 0x5A;
    mark[kMarkColumn] = 0x00;
    for (int dut : {0, 2}) {
        std::uint32_t b = dut == 0 ? 30 : 6;
        EXPECT_EQ(bench.Page(dut, b, 0), mark) << "DUT " << dut;
        EXPECT_EQ(bench.Page(dut, b, 1), mark) << "DUT " << dut;
        for (std::uint32_t p = 2; p < kPages; ++p) EXPECT_TRUE(bench.Blank(dut, b, p));
    }
    // DUT 1's block 6 was bad at the scan already: left as the maker marked it.
    EXPECT_FALSE(ProgrammedOn(bench, 1, 6));
    EXPECT_FALSE(ProgrammedOn(bench, 3, 6));
    EXPECT_FALSE(ProgrammedOn(bench, 3, 30));
    std::string console = ose::ConsoleText();
    EXPECT_NE(console.find("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:DUT0-30, DUT2-6, \n"),
              std::string::npos);
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t l = 0; l < kImageBlocks; ++l) EXPECT_TRUE(BlockHolds(bench, s, l, image, l));
    // The power-down scan finds the marks written where the scheme declared them.
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

TEST(ZeroFill, FillsPages0And1OfEachBadBlockOnTheSocketsWhereItIsBad)
{
    SimBench bench;
    Configure(bench, 1, kImageBlocks);
    bench.Host().SetValue("Fill bad block with zero", 1);
    bench.PlantBadBlock(0, 1);
    bench.PlantBadBlock(2, 5);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 2);
    PowerUpAndProgram(bench, image);
    bench.Nand()->PowerDown();

    const std::vector<std::uint8_t> zeros(kPageBytes, 0x00);
    for (int dut : {0, 2}) {
        std::uint32_t b = dut == 0 ? 1 : 5;
        EXPECT_EQ(bench.Page(dut, b, 0), zeros);
        EXPECT_EQ(bench.Page(dut, b, 1), zeros);
        EXPECT_TRUE(bench.Blank(dut, b, 2));
    }
    EXPECT_FALSE(ProgrammedOn(bench, 0, 5));
    EXPECT_TRUE(BlockHolds(bench, 0, 2, image, 1));
    EXPECT_TRUE(BlockHolds(bench, 1, 1, image, 1));
    EXPECT_TRUE(BlockBlank(bench, 1, 5));
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

TEST(ZeroFill, TheSchemeCanAskForItWithAnEraseOfTheBlockFirst)
{
    Registration r = Registration::Of<ZeroFillScheme, kZeroFillSchemeId>();
    ZeroFillScheme::erase_first = true;
    SimBench bench;
    Configure(bench, kZeroFillSchemeId, kImageBlocks);
    bench.PlantBadBlock(0, 3, 0x00, true, true, /*erase_fails=*/false);
    bench.WriteBytes(0, 3, 9, 0, {0x12, 0x34});
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 4);
    PowerUpAndProgram(bench, image);
    ZeroFillScheme::erase_first = false;

    const std::vector<std::uint8_t> zeros(kPageBytes, 0x00);
    EXPECT_EQ(bench.Page(0, 3, 0), zeros);
    EXPECT_EQ(bench.Page(0, 3, 1), zeros);
    EXPECT_TRUE(bench.Blank(0, 3, 9)) << "the erase before the fill cleared the block";
    for (int s = 0; s < 4; ++s) {
        bool erased = false;
        for (const sim::NandOperation& op : bench.Part(s).Operations())
            if (op.command == 0x60 && op.block == 3) erased = true;
        EXPECT_TRUE(erased) << "DUT " << s;
    }
    EXPECT_FALSE(ProgrammedOn(bench, 1, 3));
    bench.Nand()->PowerDown();
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

TEST(PreProgrammedBlocks, AreWrittenBeforeTheImageAndTakenOutOfTheProgramMap)
{
    Registration r = Registration::Of<PreProgScheme, kPreProgSchemeId>();
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(3, 6);
    bench.Host().SetImage(image);
    Configure(bench, kPreProgSchemeId, kImageBlocks);
    PowerUpAndProgram(bench, image);
    StdNand* nand = bench.Nand();

    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(BlockHolds(bench, s, 1010, image, 1));
        EXPECT_TRUE(BlockHolds(bench, s, 0, image, 0));
        EXPECT_TRUE(BlockBlank(bench, s, 1)) << "image block 1 went to its pre-programmed place only";
        EXPECT_TRUE(ProgrammedOn(bench, s, 1011)) << "the block beyond the image is written with 0xFF";
        EXPECT_TRUE(BlockBlank(bench, s, 1011));
        EXPECT_FALSE(ProgrammedOn(bench, s, 1012)) << "map 1 leaves image block 2 out";
    }
    EXPECT_FALSE(bench.Host().MapSelected(1, 1));
    EXPECT_FALSE(bench.Host().MapSelected(1, 2));

    // The next power-up gives the block back to the host's map.
    nand->PowerDown();
    nand->PowerUp();
    EXPECT_TRUE(bench.Host().MapSelected(1, 1));
    nand->PowerDown();
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

TEST(Scheme88Marks, EveryPageOfEachBadBlockGetsTheMarkPattern)
{
    // The system's own scheme 88 when it is linked in, this stand-in otherwise.
    BadBlockMgr::BBQueryFunc own = nullptr;
    std::optional<Registration> stand_in;
    if (!BadBlockMgr::GetBBSchemeCallBack(88, &own)) stand_in.emplace(Registration::Of<Id88Scheme, 88>());
    SimBench bench;
    bench.PlantBadBlock(0, 12);
    bench.PlantBadBlock(3, 13);
    std::vector<std::uint8_t> image = MakeImage(kImageBlocks, 12);
    StdNand* nand = StartJob(bench, 88, kImageBlocks);
    ImagePageInfo w = Window(image, 0, kImageBlocks);
    EXPECT_EQ(nand->Program(w), 0);

    for (int dut : {0, 3}) {
        std::uint32_t b = dut == 0 ? 12 : 13;
        for (std::uint32_t p = 0; p < kPages; ++p) {
            std::vector<std::uint8_t> want = ErasedPage();
            for (std::uint32_t k : {2053u, 2069u, 2085u, 2101u}) want[k] = 0x00;
            if (p < 2) want[kMarkColumn] = 0x00;  // the factory mark stays
            EXPECT_EQ(bench.Page(dut, b, p), want) << "DUT " << dut << " page " << p;
        }
    }
    for (int s = 0; s < 4; ++s) {
        for (std::uint32_t l = 0; l < kImageBlocks; ++l) EXPECT_TRUE(BlockHolds(bench, s, l, image, l));
        EXPECT_EQ(ProgrammedOn(bench, s, 12), s == 0);
        EXPECT_EQ(ProgrammedOn(bench, s, 13), s == 3);
    }
    nand->PowerDown();
    EXPECT_TRUE(bench.Host().FailReports().empty());
    bench.Destroy();
    if (own) {
        EXPECT_NE(ose::ConsoleText().find("BBMgr_Skip_Inventec: dtor"), std::string::npos);
    }
}
