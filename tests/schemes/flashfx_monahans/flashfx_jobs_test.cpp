// The seven FlashFX schemes on the simulated programmer, as the host drives
// a job, on all three FPGA builds: four sockets with no bad block, a bad top
// block, bad data blocks, and too many for the scheme (that socket gets its
// line and nothing programmed, the others program and verify); what each
// device holds afterwards, the BMP pages and headers byte for byte.  Then
// the streamed path: the header scheme refused, the BMP scheme stopped at
// its blank page, and the OMAP scheme kept on the page engine.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "data_job.h"
#include "flashfx_pages.h"
#include "image_blocks_e2e.h"
#include "ose.h"
#include "streamed_job.h"

namespace sim {
// The build's name in test listings.
inline void PrintTo(FpgaBuild build, std::ostream* out)
{
    *out << (build == FpgaBuild::Standard ? "standard" : build == FpgaBuild::SpeedUp ? "speed-up" : "Flux-Drive");
}
}  // namespace sim

namespace {

using fxtest::Bmp;
using fxtest::BmpPage8;
using fxtest::Bytes;
using fxtest::kBad;
using fxtest::kBmp;
using fxtest::Replaces;
using fdjob::ConsoleHas;
using fdjob::Range;
using Pages = std::vector<Bytes>;                  // the 64 pages of a block
using e2::DeviceBlocks;
using e2::DeviceHolds;
using BadPerDut = fdjob::Bad;

std::vector<std::uint32_t> Blocks(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> b;
    for (std::uint32_t i = 0; i < count; ++i) b.push_back(first + i);
    return b;
}

std::set<std::uint32_t> ProgrammedBlocks(SimBench& bench, int dut)
{
    std::set<std::uint32_t> blocks;
    for (const sim::NandOperation& op : bench.Part(dut).Operations())
        if (op.command == 0x80) blocks.insert(op.block);
    return blocks;
}

// One scheme's job: its settings, each DUT's bad blocks, the image pieces it
// programs (each one window), and what DUT 3 is failed with.
struct SchemeCase {
    const char* name;
    std::uint32_t id;
    std::map<std::string, std::uint32_t> settings;
    BadPerDut bad;
    std::vector<Range> windows;
    const char* failure;  // DUT 3's line
};

void PrintTo(const SchemeCase& c, std::ostream* os) { *os << c.name; }

class FlashFxJob {
public:
    explicit FlashFxJob(const SchemeCase& c) : m_case(c)
    {
        for (const Range& r : c.windows) {
            m_parts.emplace_back(r.first, r.count);
            for (std::uint32_t b = r.first; b < r.first + r.count; ++b) m_selected.push_back(b);
        }
    }

    void Prepare(SimBench& bench)
    {
        skip2e2e::SelectOnly(bench, m_case.id, m_selected);
        for (const auto& [key, value] : m_case.settings) bench.Host().SetValue(key, value);
        bench.PlantBadBlocks(m_case.bad);
    }

    // The window of piece k, never streamed.
    ImagePageInfo Window(std::size_t k) { return m_parts[k].Window(); }
    std::size_t Windows() const { return m_parts.size(); }

    Bytes ImagePage(std::uint32_t logical, std::uint32_t page)
    {
        for (std::size_t k = 0; k < m_parts.size(); ++k) {
            const Range& r = m_case.windows[k];
            if (logical >= r.first && logical < r.first + r.count) return m_parts[k].Page(logical, page);
        }
        ADD_FAILURE() << "logical block " << logical << " is in no window";
        return {};
    }

    // The image's data blocks at their places (`moved`: logical -> device
    // block on this socket), all but `own` (the scheme's own blocks).
    DeviceBlocks Data(const std::map<std::uint32_t, std::uint32_t>& moved, const std::set<std::uint32_t>& own)
    {
        DeviceBlocks d;
        for (std::uint32_t logical : m_selected) {
            if (own.count(logical)) continue;
            auto it = moved.find(logical);
            Pages& pages = d[it == moved.end() ? logical : it->second];
            for (std::uint32_t p = 0; p < e2::kPages; ++p) pages.push_back(ImagePage(logical, p));
        }
        return d;
    }

    const SchemeCase& Case() const { return m_case; }

private:
    SchemeCase m_case;
    std::vector<skip2e2e::ImagePart> m_parts;
    std::vector<std::uint32_t> m_selected;
};

// ---------------------------------------------------------------- what each device must hold

// A BMP block: its page, then 63 pages of 0xFF.
Pages BmpBlock(Bytes page0)
{
    Pages pages(e2::kPages, Bytes(e2::kPageBytes, 0xFF));
    pages[0] = std::move(page0);
    return pages;
}

// How the FlashFX Pro 3.0 family leaves DUTs 0..2 of the jobs below: none,
// block 1023 bad, blocks 5 and 300 bad (both replaced from the top).
struct BmpSocket {
    std::map<std::uint32_t, std::uint32_t> entries;
    std::uint32_t copy0;
    std::map<std::uint32_t, std::uint32_t> moved;
};

DeviceBlocks ExpectBmpFamily(FlashFxJob& job, int dut)
{
    const std::uint32_t id = job.Case().id;
    const bool ti = id == 141;
    const std::uint32_t bmp_logical = ti ? 1004 : 1000;
    // 141 counts from its file system's start (165): Q = 20 reserved, 839 data blocks.
    const std::uint32_t count = ti ? 839 : 1000, reserved = ti ? 20 : 24;
    const std::uint32_t fs_300 = fxtest::OddParity(300 - 165, 31);
    const BmpSocket sockets[3] = {
        {{{0, kBmp}, {1, kBmp}}, 1022, {}},
        {{{0, kBad}, {1, kBmp}, {2, kBmp}}, 1021, {}},
        ti ? BmpSocket{{{0, kBmp}, {1, kBmp}, {2, fs_300}}, 1022, {{10, 11}, {11, 12}, {300, 1021}}}
           : BmpSocket{{{0, kBmp}, {1, kBmp}, {2, Replaces(5)}, {3, Replaces(300)}}, 1022, {{5, 1021}, {300, 1020}}},
    };
    const BmpSocket& s = sockets[dut];
    DeviceBlocks d = job.Data(s.moved, {bmp_logical, bmp_logical + 1});
    for (unsigned copy = 0; copy < 2; ++copy) {
        Bytes page = BmpPage8(Bmp{count, reserved, s.entries}, copy);
        if (id == 210) fxtest::AddV41Spare(page, 2048);
        if (id == 212) page[2048 + 3] = 0x00;
        if (id == 142) fxtest::AddMarvellSpare(page, 2048, false);
        d[s.copy0 + copy] = BmpBlock(page);
    }
    return d;
}

// FlashFX Pro 3.3: the header in logical block 1022's page 0, the rest its image.
DeviceBlocks ExpectHeaderScheme(FlashFxJob& job, int dut)
{
    fxtest::Header h;
    std::map<std::uint32_t, std::uint32_t> moved;
    h.next = 1023;
    h.header = 1022;
    if (dut == 1) {
        h.next = 1022;
        h.header = 1021;
        h.blocks = {{1023, 1023}};
    } else if (dut == 2) {
        h.blocks = {{1021, 5}, {1020, 300}};
        moved = {{5, 1021}, {300, 1020}};
    }
    DeviceBlocks d = job.Data(moved, {1022});
    Pages pages;
    for (std::uint32_t p = 0; p < e2::kPages; ++p) pages.push_back(job.ImagePage(1022, p));
    pages[0] = fxtest::HeaderPage(fxtest::HeaderBytes(h), pages[0]);
    if (job.Case().id == 208) fxtest::AddBcmSpare(pages[0], 2048, 32);
    d[h.header] = pages;
    return d;
}

DeviceBlocks Expect(FlashFxJob& job, int dut)
{
    const std::uint32_t id = job.Case().id;
    return id == 206 || id == 208 ? ExpectHeaderScheme(job, dut) : ExpectBmpFamily(job, dut);
}

// ---------------------------------------------------------------- the jobs

// Each socket's moved blocks and one neighbour, and the scheme's own blocks.
const std::vector<Range> kBmpWindows = {{4, 2}, {300, 1}, {1000, 2}};
const std::vector<Range> kHeaderWindows = {{4, 2}, {300, 1}, {1022, 1}};
const BadPerDut kSocketCases = {{{}, {1023}, {5, 300}, Blocks(100, 23)}};
const char kTooSmall[] = "Reserved block array too small, need:23 blocks on DUT4 \n";

const SchemeCase kCases[] = {
    {"Datalight30", 76, {}, kSocketCases, kBmpWindows, kTooSmall},
    {"TiXLoader", 141, {}, {{{}, {1023}, {10, 300}, {10, 20}}}, {{9, 3}, {300, 1}, {1004, 2}},
     "There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT1 \n"},
    {"MarvelEcc", 142, {}, kSocketCases, kBmpWindows, kTooSmall},
    {"Datalight33", 206, {}, kSocketCases, kHeaderWindows, "FAILED to found replacement block at dut3"},
    {"Bcm5892", 208, {}, kSocketCases, kHeaderWindows, "FAILED to found replacement block at dut3"},
    {"Datalight41", 210, {}, kSocketCases, kBmpWindows, kTooSmall},
    {"Omap", 212, {}, kSocketCases, kBmpWindows, kTooSmall},
};

class FlashFxJobs : public ::testing::TestWithParam<std::tuple<SchemeCase, sim::FpgaBuild>> {};

TEST_P(FlashFxJobs, EachSocketHoldsItsDataAndItsOwnPagesAndTheFailingOneNothing)
{
    const SchemeCase& c = std::get<0>(GetParam());
    SimBench bench(BenchFor(std::get<1>(GetParam())));
    FlashFxJob job(c);
    job.Prepare(bench);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(), c.failure)) << bench.Host().EventLogText();
    const std::vector<sim::FailReport> dut3_failed = {{AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}};
    EXPECT_EQ(bench.Host().FailReports(), dut3_failed);

    for (std::size_t k = 0; k < job.Windows(); ++k) {
        ImagePageInfo w = job.Window(k);
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_EQ(bench.Host().FailReports(), dut3_failed) << "the other sockets program and verify";

    for (int dut = 0; dut < 3; ++dut) EXPECT_TRUE(DeviceHolds(bench, dut, Expect(job, dut))) << "DUT " << dut;
    EXPECT_TRUE(ProgrammedBlocks(bench, 3).empty());
}

std::string JobName(const ::testing::TestParamInfo<FlashFxJobs::ParamType>& info)
{
    const sim::FpgaBuild b = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) +
           (b == sim::FpgaBuild::Standard ? "Standard" : b == sim::FpgaBuild::SpeedUp ? "SpeedUp" : "FluxDrive");
}

INSTANTIATE_TEST_SUITE_P(Standard, FlashFxJobs,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(sim::FpgaBuild::Standard)),
                         JobName);
// The page engine takes the per-socket pages its own way: the two page layouts
// (BMP copies with blank pages, the header in an image page) and 141's map.
INSTANTIATE_TEST_SUITE_P(PageEngine, FlashFxJobs,
                         ::testing::Combine(::testing::Values(kCases[0], kCases[1], kCases[3]),
                                            ::testing::Values(sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive)),
                         JobName);

// ---------------------------------------------------------------- the streamed path

// The header page is the image's page with the header in its main area: built
// from a pseudo page it still ends in the pseudo bytes, so the pass is refused.
TEST(FlashFxStreamed, TheHeaderSchemeIsRefusedByTheCompatibilityTest)
{
    SimBench bench(FluxDriveBench());
    fdjob::SchemeJob job(206, {{1022, 1}}, {{{}, {1023}, {}, {}}});
    job.Prepare(bench);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = job.Window(bench, 0);
    const sim::HostException e = e2::Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
    EXPECT_TRUE(ConsoleHas("blk_idx = #1022 page_idx = #0 ")) << ose::ConsoleText();
    for (int dut = 0; dut < 4; ++dut) EXPECT_TRUE(ProgrammedBlocks(bench, dut).empty());
}

// Page 0 of a BMP block is per socket and nothing of the image: it passes and
// is programmed; page 1 is the scheme's own blank page in common mode.
TEST(FlashFxStreamed, TheBmpSchemeStopsAtItsBlankPage)
{
    SimBench bench(FluxDriveBench());
    fdjob::SchemeJob job(76, {{1000, 2}}, {{{}, {1023}, {5}, {}}});
    job.Prepare(bench);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ose::ConsoleClear();
    ImagePageInfo w = job.Window(bench, 0);
    const sim::HostException e = e2::Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "buf_p != data_pp[0]");
    EXPECT_TRUE(ConsoleHas("StdNand::Program_FD() blk 1000 to 1001\n")) << ose::ConsoleText();
    EXPECT_TRUE(ConsoleHas("blk_idx = #1000 page_idx = #0 "));
    EXPECT_FALSE(ConsoleHas("page_idx = #1 "));
    EXPECT_TRUE(ConsoleHas("This special BBM might can't run with FD\n"));
    EXPECT_TRUE(bench.Host().FailReports().empty());
    const std::uint32_t copy0[4] = {1022, 1021, 1022, 1022};
    for (int dut = 0; dut < 4; ++dut) {
        const Bmp bmp{1000, 24, dut == 1 ? std::map<std::uint32_t, std::uint32_t>{{0, kBad}, {1, kBmp}, {2, kBmp}}
                                : dut == 2 ? std::map<std::uint32_t, std::uint32_t>{{0, kBmp}, {1, kBmp}, {2, Replaces(5)}}
                                           : std::map<std::uint32_t, std::uint32_t>{{0, kBmp}, {1, kBmp}}};
        EXPECT_EQ(bench.Page(dut, copy0[dut], 0), BmpPage8(bmp, 0)) << "DUT " << dut;
        EXPECT_EQ(ProgrammedBlocks(bench, dut), std::set<std::uint32_t>{copy0[dut]}) << "DUT " << dut;
    }
}

// The controller's ECC from block 4 on turns the streamed path off: the job
// runs on the page engine and leaves the devices of the standard build.
TEST(FlashFxStreamed, TheOmapSchemeRunsOffTheStreamAndLeavesTheStandardDevices)
{
    fdjob::SchemeJob job(212, kBmpWindows, {{{}, {1023}, {5, 300}, {}}});
    fdjob::Devices standard;
    {
        SimBench bench;
        job.Prepare(bench);
        StdNand* nand = bench.Nand();
        ASSERT_EQ(nand->Initialize(), 0);
        ASSERT_EQ(nand->PowerUp(), 0);
        for (std::size_t k = 0; k < job.Windows(); ++k) {
            ImagePageInfo w = job.Window(bench, k);
            EXPECT_EQ(nand->Program(w), 0);
        }
        standard = fdjob::StoredPages(bench);
    }
    SimBench bench(FluxDriveBench());
    job.Prepare(bench);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Disable FD as On-Chip ECC enabled.\n"));
    ASSERT_EQ(nand->PowerUp(), 0);
    ose::ConsoleClear();
    for (std::size_t k = 0; k < job.Windows(); ++k) {
        ImagePageInfo w = job.Window(bench, k);
        EXPECT_EQ(w.src_kind, 4);
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    EXPECT_FALSE(ConsoleHas("_FD() blk"));
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_TRUE(fdjob::SameDevices(standard, fdjob::StoredPages(bench)));
}

// 141's padding blocks have no place: deselected for the program and read
// back as erased, whatever block the skip left over at the area's end.
TEST(FlashFxRead, TiPaddingReadsErasedAndImage1ReadsInOrder)
{
    SimBench bench;
    FlashFxJob job({"TiXLoader", 141, {}, {{{}, {}, {10}, {}}}, {{50, 4}}, ""});
    job.Prepare(bench);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    EXPECT_FALSE(bench.Host().MapSelected(1, 52));
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = job.Window(0);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(ProgrammedBlocks(bench, 2), (std::set<std::uint32_t>{51, 52, 53}));

    e2::SelectReadDut(bench, 2);
    std::vector<std::uint8_t> back(4 * static_cast<std::size_t>(e2::kBlockBytes), 0x00);
    ImagePageInfo r{};
    r.beg_data_p = back.data();
    r.end_data_p = back.data() + back.size() - 1;
    r.data_offset = 50 * e2::kBlockBytes;
    r.first_block = 50;
    r.num_blocks = 4;
    r.stream_offset = ~std::uint64_t{0};
    EXPECT_EQ(nand->Read(r), 0);
    for (std::uint32_t logical = 50; logical < 54; ++logical)
        for (std::uint32_t p = 0; p < e2::kPages; ++p) {
            const auto at = back.begin() + static_cast<std::ptrdiff_t>(((logical - 50) * e2::kPages + p) * e2::kPageBytes);
            const Bytes got(at, at + e2::kPageBytes);
            ASSERT_EQ(got, logical == 52 ? Bytes(e2::kPageBytes, 0xFF) : job.ImagePage(logical, p))
                << "logical " << logical << " page " << p;
        }
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

}  // namespace
