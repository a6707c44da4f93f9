// "MTK File Trans format" and "MTK NAND FDM 4.5" as the host runs a job on
// four sockets with different bad blocks (erase, program, verify): where
// every image block lands on each device, the pages patched per socket byte
// for byte with their spares worked out from the codes' definitions, every
// other page as the image has it, and the socket that fails.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>

#include "data_job.h"
#include "mtk_fixture.h"
#include "mtk_job.h"

namespace {

using e2::kBlockBytes;
using e2::kPageBytes;
using e2::kPages;
using mtktest::BadSet;
using mtktest::Bytes;
using mtktest::Part;
using mtktest::Put16;
using mtktest::Put32;

using mtkjob::ImagePage;
using mtkjob::Patched;
using mtkjob::Places;
using mtkjob::ProgramAndVerify;

// An image of `blocks` blocks: the listed ones pseudo-random (spare byte 0
// 0xFF), the rest 0.  The placement table goes behind.
Bytes MakeJobImage(std::uint32_t blocks, const std::set<std::uint32_t>& filled,
                   const std::vector<std::uint32_t>& values)
{
    Bytes image = mtktest::PlacementImage(kBlockBytes, blocks, values);
    mtkjob::FillBlocks(image, filled);
    return image;
}

// The k-th good block from block 0.
std::uint32_t Skip(std::uint32_t k, const BadSet& bad) { return e2::SkipPlace(k, bad); }

StdNand* RunJob(SimBench& bench, std::uint32_t id, const std::vector<Part>& parts,
                const std::set<std::uint32_t>& program,
                const std::array<BadSet, 4>& bad)
{
    mtktest::SetPartitions(bench.Host(), id, parts);
    return mtkjob::StartJob(bench, id, program, bad);
}

// ---------------------------------------------------------------- "MTK File Trans format"

TEST(MtkFileTransJob, TwoCodePartitionsTwoRegionsAndASocketOverTheFileSystemLimit)
{
    // Partition 1: blocks 0..3; partition 2: 4..6 with a block table; the
    // file system at 12 in two regions of 256, 480 logical blocks (8 bad
    // blocks allowed in [12, 524]).  Half the blocks in each region.
    const std::vector<Part> parts = {{0, 4, 1, 0}, {4, 3, 1, 1}, {12, 512, 0, 480}};
    std::vector<std::uint32_t> values;
    for (std::uint32_t j = 0; j < 480; ++j) values.push_back(j < 240 ? j / 2 : 300 + (j - 240) / 2);
    const std::array<BadSet, 4> bad = {{{},
                                        {2, 12, 100},       // a code block; region 0's first: its pattern moves
                                        {5, 268, 269},      // a block of partition 2; region 1's first two
                                        {20, 21, 22, 30, 40, 300, 301, 400, 524}}};  // nine: over the limit
    // Programmed: the code, the first and last file-system blocks of each
    // region, the pattern blocks.
    const std::set<std::uint32_t> program = {0, 1, 2, 3, 4, 5, 6, 12, 13, 252, 253, 491, 492, 493};

    SimBench bench;
    bench.Host().SetImage(MakeJobImage(494, program, values));
    StdNand* nand = RunJob(bench, mtktest::kFileTrans, parts, program, bad);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Found too many bad blocks in FS area: 9, on DUT1, max allowed is 8 \n"));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x8, 0, 0}}));
    // The gap behind the code and everything behind the pattern blocks left map 1.
    for (std::uint32_t b : {7u, 11u, 494u, 1023u}) EXPECT_FALSE(bench.Host().MapSelected(1, b)) << b;
    ProgramAndVerify(bench, nand, 494);
    EXPECT_EQ(bench.Host().FailReports().size(), 1u) << "the other sockets went on";
    EXPECT_EQ(nand->PowerDown(), 0);

    const Bytes& image = bench.Host().Image();
    const mtktest::FileSystem fs{12, 12, 480, 2, values};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        Places all;  // every logical block's place (the tables list unprogrammed ones too)
        for (std::uint32_t l = 0; l < 12; ++l) all[l] = Skip(l, bad[s]);
        const auto fs_places = mtktest::ExpectedFileSystem(bad[s], fs);
        ASSERT_TRUE(fs_places);
        all.insert(fs_places->begin(), fs_places->end());
        Places places;
        for (std::uint32_t l : program) places[l] = all.at(l);

        Patched patched;
        Bytes page = ImagePage(image, 0, 0);  // the boot block table: partition 1's blocks 1..3
        for (unsigned g = 0; g < 8; ++g)
            for (unsigned r = 1; r <= 6; ++r) Put16(&page[64 * g + 50 + 2 * (r - 1)], r < 4 ? all[r] : 0);
        patched[{0, 0}] = mtktest::WithFileTransSpare(page, 2048, 1, false, 0);
        page = ImagePage(image, 4, 63);  // the partition table: partition 2, "ENFB", one entry
        for (unsigned r = 1; r <= 10; ++r) Put32(&page[16 * r - 8], r == 1 ? all[4] : 0);
        std::copy_n("ENFB", 4, &page[12]);
        Put16(&page[160], 1);
        patched[{4, 63}] = mtktest::WithFileTransSpare(page, 2048, 1, false, 0);
        page = ImagePage(image, 4, 0);  // partition 2's block table: blocks 5, 6 and the one behind
        for (unsigned e = 0; e < 3; ++e) Put32(&page[4 * e], all[5 + e]);
        patched[{4, 0}] = mtktest::WithFileTransSpare(page, 2048, 1, false, 0);
        for (unsigned k = 0; k < 2; ++k) {  // the pattern pages: the region's bad blocks + 12
            const std::uint32_t rs = 12 + 256 * k;
            std::uint32_t count = 0;
            for (std::uint32_t b : bad[s]) count += b >= rs && b <= rs + 255;
            page = ImagePage(image, 492 + k, 0);
            Put32(&page[64], count + 12);
            Put32(&page[320], count + 12);
            patched[{492 + k, 0}] = mtktest::WithFileTransSpare(page, 2048, 1, true, count + 12);
        }
        mtkjob::ExpectDevice(bench, s, image, places, patched);
    }
    for (std::uint32_t b : program) EXPECT_TRUE(e2::BlockBlank(bench, 3, b)) << "failed at power-up";
}

// ---------------------------------------------------------------- "MTK NAND FDM 4.5"

// Partition 1: 0..1; 2: 2..3 (the super block in FDM 4.5); 3: 4..6, block
// table and "ENFB", reserve 5; 4: 9..10, "RESB"; the file system at 16, one
// region, four logical blocks.
const std::vector<Part> kFdmParts = {
    {0, 2, 1, 0, 0}, {2, 2, 1, 0, 0}, {4, 3, 1, 1, 5}, {9, 2, 1, 2, 0}, {16, 256, 0, 0, 4}};
const std::array<BadSet, 4> kFdmBad = {{{}, {1}, {5}, {14, 16}}};
const std::set<std::uint32_t> kFdmProgram = {0, 1, 2, 3, 4, 5, 6, 9, 10, 16, 19, 20};

struct FdmCase {
    const char* name;
    bool speed_up;  // the FPGA build with the page engine
    std::uint32_t feature, version;
    // The code places per socket of logical blocks 0..10 (7 and 8 lie between
    // partitions 3 and 4).
    std::array<std::vector<std::uint32_t>, 4> code;
};

const std::array<std::vector<std::uint32_t>, 4> kFdmLayoutCode = {{{0, 1, 2, 3, 4, 5, 6, 0, 0, 9, 10},
                                                                    {0, 2, 3, 4, 5, 6, 7, 0, 0, 10, 11},
                                                                    {0, 1, 2, 3, 4, 6, 7, 0, 0, 9, 10},
                                                                    {0, 1, 2, 3, 4, 5, 6, 0, 0, 9, 10}}};

class MtkFdm45Job : public ::testing::TestWithParam<FdmCase> {};

TEST_P(MtkFdm45Job, PlacesCodeAndFileSystemAndPatchesItsPages)
{
    const FdmCase& c = GetParam();
    const bool fdm_layout = !(c.feature & 1);
    const std::vector<std::uint32_t> values = {0, 1, 2, 3};
    SimBench bench(c.speed_up ? SpeedUpBench() : SimBenchOptions());
    bench.Host().SetImage(MakeJobImage(21, kFdmProgram, values));
    bench.Host().SetValue("Feature set", c.feature);
    bench.Host().SetValue("Version", c.version);
    StdNand* nand = RunJob(bench, mtktest::kFdm45, kFdmParts, kFdmProgram, kFdmBad);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    ProgramAndVerify(bench, nand, 21);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_EQ(nand->PowerDown(), 0);

    const Bytes& image = bench.Host().Image();
    auto spare = [&](Bytes page, bool flag = false, std::uint32_t value = 0) {
        return mtktest::WithFileTransSpare(page, 2048, c.version, flag, value);
    };
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        Places all;
        for (std::uint32_t l = 0; l <= 10; ++l) all[l] = c.code[s][l];
        const auto fs = mtktest::ExpectedFileSystem(kFdmBad[s], {16, 16, 4, 1, values});
        ASSERT_TRUE(fs);
        all.insert(fs->begin(), fs->end());
        Places places;
        for (std::uint32_t l : kFdmProgram) places[l] = all.at(l);

        Patched patched;
        Bytes page = ImagePage(image, 0, 0);
        for (unsigned g = 0; g < 8; ++g)
            for (unsigned r = 1; r <= 6; ++r) Put16(&page[64 * g + 50 + 2 * (r - 1)], r < 2 ? all[r] : 0);
        patched[{0, 0}] = spare(page);
        if (fdm_layout) {
            page = ImagePage(image, 2, 0);  // the header keeps the image's spare
            std::copy_n("MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31, page.begin());
            patched[{2, 0}] = page;
            page = ImagePage(image, 2, 1);  // records of partitions 3 and 4 (indexes 2, 3)
            Put32(&page[4], 2);
            const std::uint32_t rec[2][3] = {{all[4], all[6], all[4] + 5 - 1}, {all[9], all[10], all[10]}};
            for (unsigned k = 0; k < 14; ++k)
                for (unsigned w = 0; w < 3; ++w)
                    Put32(&page[(k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10)) + 4 * w], k < 2 ? rec[k][w] : 0);
            std::fill(page.begin() + 128, page.begin() + 144, 0xFF);
            std::fill(page.begin() + 192, page.begin() + 268, 0x00);
            std::uint32_t sum = 0;
            for (unsigned w = 0; w < 67; ++w)
                for (unsigned b = 0; b < 4; ++b) sum += std::uint32_t(page[4 * w + b]) << (8 * b);
            Put32(&page[268], sum);
            patched[{2, 1}] = spare(page);
            page = ImagePage(image, 2, 2);  // the list of partitions 3..12
            for (unsigned k = 0; k < 10; ++k) Put32(&page[8 + 16 * k], k == 0 ? all[4] : k == 1 ? all[9] : 0);
            std::copy_n("ENFB", 4, &page[12]);
            std::copy_n("RESB", 4, &page[28]);
            Put32(&page[160], 2);
            patched[{2, 2}] = spare(page);
        } else {
            page = ImagePage(image, 2, 63);  // the File Trans partition table, a 32-bit count
            for (unsigned r = 1; r <= 10; ++r)
                Put32(&page[16 * r - 8], r == 1 ? all[2] : r == 2 ? all[4] : r == 3 ? all[9] : 0);
            std::copy_n("ENFB", 4, &page[28]);
            std::copy_n("RESB", 4, &page[44]);
            Put32(&page[160], 3);
            patched[{2, 63}] = spare(page);
        }
        page = ImagePage(image, 4, 0);  // partition 3's block table: 5, 6 and block 7
        const std::uint32_t behind = fdm_layout ? mtktest::kUnmapped : all[7];
        Put32(&page[0], all[5]);
        Put32(&page[4], all[6]);
        Put32(&page[8], behind);
        patched[{4, 0}] = spare(page);
        std::uint32_t count = 0;
        for (std::uint32_t b : kFdmBad[s]) count += b >= 16 && b <= 271;
        page = ImagePage(image, 20, 0);
        Put32(&page[64], count + 12);
        Put32(&page[320], count + 12);
        patched[{20, 0}] = spare(page, true, count + 12);
        mtkjob::ExpectDevice(bench, s, image, places, patched);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Features, MtkFdm45Job,
    ::testing::Values(
        // Partitions 3 and 4 laid out by their reserves: 4 starts 5 blocks
        // behind 3's start whatever lies between.
        FdmCase{"Fdm45LayoutAndSpareLayout2", false, 0, 2, kFdmLayoutCode},
        FdmCase{"Fdm45LayoutOnTheSpeedUpBuild", true, 0, 2, kFdmLayoutCode},
        // Every code block by skipping, as "MTK File Trans format".
        FdmCase{"FileTransLayoutResbAndACount32", false, 1, 0,
                {{{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                  {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
                  {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11},
                  {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}}}),
    [](const ::testing::TestParamInfo<FdmCase>& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// ---------------------------------------------------------------- the streamed path

// Block 0 page 0 is the image's page with each socket's boot block table in
// it: built from a pseudo page it still carries the pseudo bytes, so the
// Flux-Drive path refuses the scheme there, before any page is programmed.
TEST(MtkFileTransStreamed, IsRefusedAtBlockZeroPageZeroBeforeAnythingIsProgrammed)
{
    SimBench bench(FluxDriveBench());
    const std::vector<Part> parts = {{0, 4, 1, 0}, {4, 3, 1, 1}, {12, 256, 0, 4}};
    const std::set<std::uint32_t> program = {0, 1, 2, 3, 4, 5, 6, 12, 13, 14, 15, 16};
    bench.Host().SetImage(MakeJobImage(17, program, {0, 1, 2, 3}));
    bDisable_FD = false;  // as at module load
    StdNand* nand = RunJob(bench, mtktest::kFileTrans, parts, program, {{{}, {3}, {}, {13}}});
    ose::ConsoleClear();
    const sim::HostException e = mtkjob::ProgramStreamed(bench, nand, 17);
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
    EXPECT_NE(ose::ConsoleText().find("blk_idx = #0 page_idx = #0 "), std::string::npos) << ose::ConsoleText();
    mtkjob::ExpectNothingProgrammed(bench);
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

}  // namespace
