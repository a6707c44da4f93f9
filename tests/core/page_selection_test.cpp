// Page selection inside a block: free-page skipping, pages a scheme gives
// per socket or not at all, the blank check's narrowing by the scheme, and
// blocks a scheme places outside the device.
#include <gtest/gtest.h>

#include <set>

#include "BBMgr_None.h"
#include "BBMgr_Skip.h"
#include "data_job.h"
#include "engine_test_schemes.h"

using namespace e2;

namespace {

void MakeFree(std::vector<std::uint8_t>& image, std::uint32_t block, std::uint32_t page)
{
    std::fill_n(image.begin() + static_cast<std::ptrdiff_t>(block * kBlockBytes + page * kPageBytes), kPageBytes,
                0xFF);
}

// Pages 3 and 4 of block 0 per socket: DUT 2 gets no page 3, DUT 1 its own page 4.
class PerSocketScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: per-socket pages";

    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        if (block != 0 || page < 3 || page > 4) return;
        mode = DATA_MODE_PER_SKT;
        if (page == 3) data[2] = nullptr;
        if (page == 4) {
            for (std::uint32_t k = 0; k < kPageBytes; ++k) m_own[k] = static_cast<std::uint8_t>(~data[1][k]);
            m_own[kMarkColumn] = 0xFF;
            data[1] = m_own;
        }
    }
    static std::uint8_t m_own[kPageBytes];
};
std::uint8_t PerSocketScheme::m_own[kPageBytes];

// Asks the blank check to test block 1 only where page 0 has data: none on DUT 1.
class DisturbScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: blank check by page data";

    int BBMDisturbBlankCheck() override { return 1; }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BBMgr_Skip::PageDataGet(block, page, mode, data, window);
        if (block != 1) return;
        mode = DATA_MODE_PER_SKT;
        data[1] = nullptr;
    }
};

// "None" that has no device block for logical block 1 on DUT 0.
class UnplacedScheme : public BBMgr_None {
public:
    using BBMgr_None::BBMgr_None;
    static constexpr const char* kName = "test: a block without a place";

    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        BBMgr_None::BlockNumTranslate(logical, phys);
        if (logical == 1) phys[0] = 0xFFFFFFFF;
    }
};

}  // namespace

struct FreePageCase {
    bool skip_free_pages;
    bool skip_last_free_space;
    std::set<std::uint32_t> skipped;  // pages of block 0 not programmed
};

class FreePages : public ::testing::TestWithParam<FreePageCase> {};

// Block 0 has all-0xFF pages 5, 30 and 60..63; the pages skipped depend on the switches.
TEST_P(FreePages, AllErasedImagePagesAreNotProgrammed)
{
    const FreePageCase c = GetParam();
    StdNand::ResetBlockStateForSimulation();
    SimBench bench;
    bench.Host().SetValue("Skip Free Pages", c.skip_free_pages ? 1 : 0);
    bench.Host().SetValue("Skip Last Free Space", c.skip_last_free_space ? 1 : 0);
    std::vector<std::uint8_t> image = MakeImage(1, 13);
    for (std::uint32_t p : {5u, 30u, 60u, 61u, 62u, 63u}) MakeFree(image, 0, p);
    StdNand* nand = StartJob(bench, kSkip, 1);
    ImagePageInfo w = Window(image, 0, 1);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);

    for (int s = 0; s < 4; ++s) {
        std::set<std::uint32_t> programmed = ProgrammedPages(bench, s, 0);
        for (std::uint32_t p = 0; p < kPages; ++p)
            EXPECT_EQ(programmed.count(p), c.skipped.count(p) ? 0u : 1u) << "DUT " << s << " page " << p;
        EXPECT_TRUE(BlockHolds(bench, s, 0, image, 0));
    }
    nand->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Switches, FreePages,
                         ::testing::Values(FreePageCase{false, false, {}},
                                           FreePageCase{true, false, {5, 30, 60, 61, 62, 63}},
                                           FreePageCase{false, true, {60, 61, 62, 63}},
                                           FreePageCase{true, true, {5, 30, 60, 61, 62, 63}}));

TEST(PageSockets, APageIsWrittenOnlyToTheSocketsWithDataAndEachGetsItsOwn)
{
    Registration r = Registration::Of<PerSocketScheme, kPerSocketSchemeId>();
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(1, 14);
    StdNand* nand = StartJob(bench, kPerSocketSchemeId, 1);
    ImagePageInfo w = Window(image, 0, 1);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);
    nand->PowerDown();

    EXPECT_TRUE(bench.Host().FailReports().empty());
    for (int s = 0; s < 4; ++s) {
        for (std::uint32_t p = 0; p < kPages; ++p) {
            std::vector<std::uint8_t> want = ImagePage(image, 0, p);
            if (p == 3 && s == 2) want.assign(kPageBytes, 0xFF);
            if (p == 4 && s == 1) want.assign(PerSocketScheme::m_own, PerSocketScheme::m_own + kPageBytes);
            EXPECT_EQ(bench.Page(s, 0, p), want) << "DUT " << s << " page " << p;
        }
    }
}

TEST(BlankCheck, ReportsEveryNonErasedWordWithItsAddress)
{
    struct Dirty {
        int dut;
        std::uint32_t block, page, column;
    };
    // Every page of a block is read, to the last byte of its spare area.
    const Dirty cases[] = {{3, 1, 2, 7}, {0, 0, 63, 0}, {2, 1, 63, kPageBytes - 1}, {1, 0, 40, 2048}};
    for (const Dirty& c : cases) {
        SCOPED_TRACE(testing::Message() << "DUT " << c.dut << " block " << c.block << " page " << c.page
                                        << " column " << c.column);
        SimBench bench;
        bench.WriteBytes(c.dut, c.block, c.page, c.column, {0x7F});
        StdNand* nand = StartJob(bench, kSkip, 2);
        EXPECT_EQ(nand->BlankCheck(), 0);
        const std::uint32_t address = ((c.block << 12) | c.page) + c.column;
        const std::vector<sim::FailReport> expected = {
            {Op::DEV_OP_BLANKCHECK, static_cast<std::uint8_t>(1u << c.dut), address, 0xFFFF}};
        EXPECT_EQ(bench.Host().FailReports(), expected);
        EXPECT_EQ(bench.Host().FailedDuts(), 1u << c.dut);
        nand->PowerDown();
    }
}

TEST(BlankCheck, TheSchemeCanLeaveASocketOutOfABlock)
{
    Registration r = Registration::Of<DisturbScheme, kDisturbSchemeId>();
    SimBench bench;
    bench.WriteBytes(1, 1, 3, 7, {0x00});  // left out: not reported
    bench.WriteBytes(0, 1, 2, 5, {0x00});
    StdNand* nand = StartJob(bench, kDisturbSchemeId, 2);
    EXPECT_EQ(nand->BlankCheck(), 0);
    const std::vector<sim::FailReport> expected = {{Op::DEV_OP_BLANKCHECK, 0x1, ((1u << 12) | 2) + 5, 0xFFFF}};
    EXPECT_EQ(bench.Host().FailReports(), expected);
    EXPECT_EQ(bench.Host().ActiveDuts(), 0xE) << "DUT 1 is back for the next operation";
    nand->PowerDown();
}

TEST(BlankCheck, ANonErasedWordOnEverySocketEndsWith3)
{
    SimBench bench;
    for (int s = 0; s < 4; ++s) bench.WriteBytes(s, 0, 0, 0, {0x00});
    StdNand* nand = StartJob(bench, kSkip, 1);
    EXPECT_EQ(nand->BlankCheck(), 3);
}

TEST(ReadJob, ABlockWithoutAPlaceOnTheReadSocketReadsErased)
{
    Registration r = Registration::Of<UnplacedScheme, kUnplacedSchemeId>();
    SimBench bench;
    bench.WriteBytes(0, 1, 0, 0, {0x11, 0x22});
    bench.WriteBytes(0, 0, 0, 0, {0x33});
    StdNand* nand = StartJob(bench, kUnplacedSchemeId, 2);
    std::vector<std::uint8_t> back(2 * static_cast<std::size_t>(kBlockBytes), 0x00);
    ImagePageInfo w = Window(back, 0, 2);
    EXPECT_EQ(nand->Read(w), 0);  // DUT 0 is the read socket
    EXPECT_EQ(back[0], 0x33);
    for (std::size_t k = kBlockBytes; k < back.size(); ++k) ASSERT_EQ(back[k], 0xFF) << "byte " << k;
    nand->PowerDown();
}

TEST(ProgramWindows, AnEmptyWindowProgramsNothingAndSucceeds)
{
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(1, 15);
    StdNand* nand = StartJob(bench, kSkip, 1);
    ImagePageInfo w = Window(image, 0, 1);
    w.first_block = 1004;  // Skip Bad Blocks programs 1004 blocks
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);
    EXPECT_TRUE(nand->m_ProgCompleted);
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(ProgrammedPages(bench, s, 1004).empty());
    nand->PowerDown();
}

namespace {

// Skip Bad Blocks with the verify allowances a test sets.
class AllowanceScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: verify allowances";
    static std::uint32_t per_sector;
    static std::uint32_t per_block;

    std::uint32_t ErrorBitsAllowedPerSector(int) override { return per_sector; }
    std::uint32_t TotallyErrorBitsAllowedInBlock(int) override { return per_block; }
};
std::uint32_t AllowanceScheme::per_sector = 0xFFFFFFFF;
std::uint32_t AllowanceScheme::per_block = 0xFFFFFFFF;

// The image of block 0 on every part, with `column` of page 2 on DUT 1 changed by `flips`.
std::vector<std::uint8_t> PlantImageWithFlips(SimBench& bench, std::uint32_t column, std::uint8_t flips)
{
    std::vector<std::uint8_t> image = MakeImage(1, 18);
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t p = 0; p < kPages; ++p) bench.WriteBytes(s, 0, p, 0, ImagePage(image, 0, p));
    bench.WriteBytes(1, 0, 2, column, {static_cast<std::uint8_t>(image[2 * kPageBytes + column] ^ flips)});
    return image;
}

}  // namespace

struct AllowanceCase {
    const char* what;
    std::uint32_t setting;     // "Error bits allowed in one page"
    std::uint32_t per_sector;  // the scheme's ErrorBitsAllowedPerSector
    bool hardware_ecc;         // "Hardware ECC": spare words left out of the compare
    std::uint32_t column;
    std::uint8_t flips;
    bool fails;
};

class VerifyAllowance : public ::testing::TestWithParam<AllowanceCase> {};

TEST_P(VerifyAllowance, TheSmallerAllowanceAndTheOnChipEccDecide)
{
    const AllowanceCase c = GetParam();
    Registration r = Registration::Of<AllowanceScheme, kAllowanceSchemeId>();
    AllowanceScheme::per_sector = c.per_sector;
    SimBench bench;
    bench.Host().SetValue("Error bits allowed in one page", c.setting);
    bench.Host().SetValue("Hardware ECC", c.hardware_ecc ? 1 : 0);
    std::vector<std::uint8_t> image = PlantImageWithFlips(bench, c.column, c.flips);
    StdNand* nand = StartJob(bench, kAllowanceSchemeId, 1);
    ImagePageInfo w = Window(image, 0, 1);
    EXPECT_EQ(nand->Verify(w), 0);
    EXPECT_EQ(bench.Host().FailReports().size(), c.fails ? 1u : 0u) << c.what;
    nand->PowerDown();
    AllowanceScheme::per_sector = 0xFFFFFFFF;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VerifyAllowance,
    ::testing::Values(AllowanceCase{"the setting allows 2 bits", 2, 0xFFFFFFFF, false, 10, 0x03, false},
                      AllowanceCase{"the scheme allows only 1", 2, 1, false, 10, 0x03, true},
                      AllowanceCase{"a spare byte compared", 0, 0xFFFFFFFF, false, kMarkColumn + 10, 0x01, true},
                      AllowanceCase{"on-chip ECC: spare left out", 0, 0xFFFFFFFF, true, kMarkColumn + 10, 0x01, false},
                      AllowanceCase{"on-chip ECC: main compared", 0, 0xFFFFFFFF, true, 10, 0x01, true}));

TEST(VerifyAllowance, ABlockBudgetCannotBeKeptOnTheStandardPath)
{
    Registration r = Registration::Of<AllowanceScheme, kAllowanceSchemeId>();
    AllowanceScheme::per_block = 100;
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(1, 19);
    StdNand* nand = StartJob(bench, kAllowanceSchemeId, 1);
    ImagePageInfo w = Window(image, 0, 1);
    sim::HostException e = Raised([&] { nand->Verify(w); });
    AllowanceScheme::per_block = 0xFFFFFFFF;
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "TotallyErrorBitsAllowedInBlock not supported on HXI");
    EXPECT_EQ(e.file, "stdnand");
}

TEST(ProgramWindows, AWindowBeyondTheSchemesBlocksIsCutThere)
{
    SimBench bench;
    Configure(bench, kSkip, 0);
    bench.Host().SetMapRange(1, 1003, 2, true);
    std::vector<std::uint8_t> image = MakeImage(2, 20);
    StdNand* nand = bench.Nand();
    nand->Initialize();
    nand->PowerUp();
    ImagePageInfo w = Window(image, 0, 2);
    w.first_block = 1003;
    w.data_offset = 1003 * kBlockBytes;
    EXPECT_EQ(nand->Program(w), 0);
    for (int s = 0; s < 4; ++s) {
        EXPECT_TRUE(BlockHolds(bench, s, 1003, image, 0));
        EXPECT_TRUE(ProgrammedPages(bench, s, 1004).empty());
    }
    nand->PowerDown();
}
