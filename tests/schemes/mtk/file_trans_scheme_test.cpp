// "MTK File Trans format" (99) and "MTK NAND FDM 4.5" (157) at scheme level,
// driven as the engine drives them on a simulated host: the program
// selection, the per-socket maps, the settings they refuse and the sockets
// they fail.  Blocks of one page keep the images that carry a placement
// table small; the maps do not depend on the pages a block has.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "mtk_fixture.h"
#include "scheme_on_host.h"

namespace {

using mtktest::kFdm45;
using mtktest::kFileTrans;
using mtktest::kUnmapped;
using mtktest::kUnused;
using mtktest::Part;
using Blocks = std::vector<std::uint32_t>;
using PerSocket = std::array<Blocks, 4>;

constexpr std::uint32_t kBlockBytes = 2112;  // one page a block

// The scheme on the host with its settings and an image that holds the
// placement table behind the pattern blocks.
struct Job {
    std::uint32_t id = kFileTrans;
    std::vector<Part> parts;
    std::vector<std::uint32_t> values;  // the placement table
    std::uint32_t table_block = 0;      // where it starts: m_FS_Start + L + R
    std::uint32_t feature = 1, version = 0;
};

// A fresh host with the job's settings and image (less `image_cut` bytes at
// its end), blocks of one page.
void Prepare(scheme_test::SchemeOnHost& t, const Job& job, std::uint32_t image_cut = 0)
{
    t.params.pages_per_blk = 1;
    t.Host().SetSocketsInJob(0xF);
    mtktest::SetPartitions(t.Host(), job.id, job.parts);
    t.Host().SetValue("Version", job.version);
    t.Host().SetValue("Feature set", job.feature);
    mtktest::Bytes image = mtktest::PlacementImage(kBlockBytes, job.table_block, job.values);
    image.resize(image.size() - image_cut);
    t.Host().SetImage(image);
}

class MtkScheme : public ::testing::Test {
protected:
    sim::SimHost& Host() { return s.Host(); }

    BadBlockMgr& Start(const Job& job)
    {
        Prepare(s, job);
        return s.Build(job.id);
    }
    int PowerUp(const PerSocket& bad)
    {
        scheme_test::BadBlocks masks;
        for (unsigned i = 0; i < 4; ++i)
            for (std::uint32_t b : bad[i]) masks[b] |= static_cast<std::uint8_t>(1u << i);
        return s.PowerUp(masks);
    }
    Blocks Map(unsigned socket, std::uint32_t first, std::uint32_t last)
    {
        Blocks out;
        for (std::uint32_t l = first; l <= last; ++l) out.push_back(s.Translate(l)[socket]);
        return out;
    }

    scheme_test::SchemeOnHost s;
};

// Two code partitions in front of a file system of two regions at block 12
// with six logical blocks, three placed in each region.
Job TwoRegions(std::uint32_t id)
{
    Job job;
    job.id = id;
    const std::uint32_t logical = 6;
    job.parts = {{0, 4, 1, 0}, {4, 4, 1, 1}, {12, 512, 0, 0}};
    if (id == kFileTrans) job.parts[2].flag = logical;
    job.parts[2].max_blocks = logical;
    job.values = {0, 1, 2, 300, 301, 302};
    job.table_block = 12 + logical + 2;
    return job;
}

// 486 logical blocks in two regions, in table order: two bad blocks of the
// file-system area allowed.
Job NearlyFullRegions()
{
    Job job;
    job.parts = {{0, 4, 1, 0}, {4, 4, 1, 0}, {12, 512, 0, 486}};
    for (std::uint32_t j = 0; j < 486; ++j) job.values.push_back(j);
    job.table_block = 12 + 486 + 2;
    return job;
}

TEST_F(MtkScheme, SelectsCodeStartsAndPatternBlocksAndLeavesOutTheGapsWithOneCommit)
{
    struct Row {
        const char* name;
        Job job;
        Blocks selected_from_none;   // map 1 all out before Initialize
        Blocks deselected_from_all;  // map 1 all in before Initialize
        std::uint32_t commits;
    };
    Job three = TwoRegions(kFileTrans);
    three.parts = {{0, 4, 1, 0}, {4, 4, 1, 1}, {10, 2, 1, 0}, {16, 512, 0, 20}};
    three.values.assign(20, 0);
    three.table_block = 16 + 20 + 2;
    Job three_157 = three;
    three_157.id = kFdm45;
    three_157.parts[3] = {16, 512, 0, 0, 20};
    Job reserved = three_157;
    reserved.feature = 0;
    reserved.parts[2].max_blocks = 4;
    Job no_fs = three;
    no_fs.parts[3].start = kUnused;
    Job all_code = three;
    all_code.parts[3].code_flag = 1;
    Blocks tail = {12, 13, 14, 15};
    for (std::uint32_t b = 38; b < 1024; ++b) tail.push_back(b);
    const Row rows[] = {
        {"99", three, {0, 4, 10, 36, 37}, tail, 1},
        {"157 feature 1", three_157, {0, 4, 10, 36, 37}, tail, 1},
        {"157 feature 0", reserved, {0, 4, 10, 36, 37}, tail, 1},
        {"99 file system unused", no_fs, {}, {}, 0},
        {"99 no file system", all_code, {}, {}, 0},
    };
    scheme_test::ExpectSelections(rows, [](scheme_test::SchemeOnHost& t, const Job& job) { Prepare(t, job); });
}

TEST_F(MtkScheme, MapsCodeBySkippingAndEachFileSystemBlockIntoItsRegion)
{
    for (std::uint32_t id : {kFileTrans, kFdm45}) {
        SCOPED_TRACE(id);
        scheme_test::SchemeOnHost t;
        Prepare(t, TwoRegions(id));
        BadBlockMgr& bbm = t.Build(id);
        EXPECT_EQ(bbm.NumBlocksProgGet(), 1004u);
        // DUT 1: two bad code blocks; DUT 2: the first two blocks of region 0
        // and the first of region 1 bad (the pattern blocks move), one later
        // in region 1 (nothing moves); DUT 3: a bad block behind each pattern block.
        ASSERT_EQ(t.PowerUp({{2, 0x2}, {5, 0x2}, {12, 0x4}, {13, 0xC}, {268, 0x4}, {269, 0x8}, {300, 0x4}}), 0);
        EXPECT_TRUE(t.Host().FailReports().empty());

        struct Row {
            std::uint32_t logical;
            scheme_test::Phys phys;
        };
        const Row rows[] = {
            {0, {0, 0, 0, 0}},         {2, {2, 3, 2, 2}},         {5, {5, 7, 5, 5}},
            {7, {7, 9, 7, 7}},         {11, {11, 13, 11, 11}},  // the gap, mapped, never programmed
            {12, {13, 13, 15, 14}},    {13, {14, 14, 16, 15}},    {14, {15, 15, 17, 16}},
            {15, {269, 269, 270, 270}}, {16, {270, 270, 271, 271}}, {17, {271, 271, 272, 272}},
            {18, {12, 12, 14, 12}},    {19, {268, 268, 269, 268}},  // the pattern blocks
            {20, {kUnmapped, kUnmapped, kUnmapped, kUnmapped}},
        };
        for (const Row& r : rows) EXPECT_EQ(t.Translate(r.logical), r.phys) << "logical " << r.logical;
        EXPECT_NE(ose::ConsoleText().find("unused 20 blk in 0 has called\n"), std::string::npos);
    }
}

TEST_F(MtkScheme, TheFileSystemLimitCountsABadBlockAtTheEndOfTheLastRegion)
{
    // Two bad blocks allowed in [12, 12 + 512], both ends included.
    Start(NearlyFullRegions());
    ASSERT_EQ(PowerUp({{Blocks{}, {20, 30, 524}, {20, 30, 525}, {11, 20, 30}}}), 0);
    EXPECT_EQ(s.ChecksLog(),
              std::vector<std::string>{"Found too many bad blocks in FS area: 3, on DUT3, max allowed is 2 \n"});
    EXPECT_EQ(Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 0}}));
    // DUT 2's region 0 has 242 usable blocks: value 242 opens region 1.
    EXPECT_EQ(s.Translate(12 + 241)[2], 12u + 242 + 2);
    EXPECT_EQ(s.Translate(12 + 242)[2], 269u);
    EXPECT_EQ(s.Translate(12 + 485)[2], 268u + 244);
}

TEST_F(MtkScheme, Fdm45LaysOutPartitionsWithReservedSizesBehindTheSkippedOnes)
{
    Job job;
    job.id = kFdm45;
    job.feature = 0;
    // Partitions 1, 2 skipped from block 0; 3 with a reserve of 10; 4 without
    // one; 5 right behind it; the file system at 32.
    job.parts = {{0, 2, 1}, {2, 2, 1}, {4, 3, 1, 0, 10}, {7, 2, 1}, {9, 1, 1}, {32, 256, 0, 0, 4}};
    job.values = {0, 1, 2, 3};
    job.table_block = 32 + 4 + 1;
    Start(job);
    ASSERT_EQ(PowerUp({{Blocks{}, {1}, {5}, {14, 15}}}), 0);
    EXPECT_TRUE(Host().FailReports().empty());
    EXPECT_EQ(Map(0, 0, 9), (Blocks{0, 1, 2, 3, 4, 5, 6, 14, 15, 16}));
    EXPECT_EQ(Map(1, 0, 9), (Blocks{0, 2, 3, 4, 5, 6, 7, 15, 16, 17}));
    // A bad block inside partition 3 does not move partition 4.
    EXPECT_EQ(Map(2, 0, 9), (Blocks{0, 1, 2, 3, 4, 6, 7, 14, 15, 16}));
    EXPECT_EQ(Map(3, 0, 9), (Blocks{0, 1, 2, 3, 4, 5, 6, 16, 17, 18}));
    // Behind the last code partition, up to the file system: no place.
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Map(i, 10, 31), Blocks(22, kUnmapped)) << "DUT " << i;
    EXPECT_EQ(s.Translate(32)[0], 33u);
}

// ---------------------------------------------------------------- refused settings

struct Refusal {
    const char* name;
    Job job;
    const char* message;
    std::uint32_t image_cut = 0;  // bytes taken off the image's end
};

Job Base(std::uint32_t id, std::uint32_t feature = 1)
{
    Job job = TwoRegions(id);
    job.feature = feature;
    return job;
}

std::vector<Refusal> Refusals()
{
    std::vector<Refusal> r;
    auto add = [&](const char* name, Job job, const char* message, std::uint32_t cut = 0) {
        r.push_back({name, job, message, cut});
    };
    Job j = Base(kFileTrans);
    j.parts.push_back({1025, 0, 1});
    add("a start beyond the device", j, "Partition Address exceeds device size.");
    j = Base(kFileTrans);
    j.parts.push_back({1000, 25, 1});
    add("a partition past the device's end", j, "Invalid setting for \"MTK Partition 4 Size\"");
    j = Base(kFileTrans);
    j.parts[1] = {1024, 0, 1, 0};
    add("a code start at the device's end", j, "Invalid setting for \"MTK Partition 2 Start\"");
    j = Base(kFileTrans);
    j.parts = {{0, 4, 1}, {1001, 4, 1}, {1005, 0, 0, 0}};
    j.values = {};
    j.table_block = 1005;
    add("a code block at the program count", j, "Invalid setting for \"MTK Partition 2 Size\"");
    j = Base(kFileTrans);
    j.parts[2] = {768, 256, 0, 240};
    j.values.assign(240, 0);
    j.table_block = 768 + 240 + 1;
    add("file-system blocks at the program count", j, "Invalid setting for \"MTK Partition 3 MFlag\"");
    j.parts[2].flag = 236;
    j.values.assign(236, 0);
    j.table_block = 768 + 236 + 1;
    add("a pattern block at the program count", j, "Invalid setting for \"MTK Partition 3 Size\"");
    j = Base(kFileTrans);
    j.parts = {{0, 4, 1}, {kUnused, 0, 1}, {12, 512, 0, 6}};
    add("an unused partition in front of the file system", j, "Invalid setting for \"MTK Partition 2 Start\"");
    j = Base(kFileTrans);
    j.parts = {{0, 4, 1}, {12, 512, 0, 6}};
    add("one code partition", j, "Invalid setting for \"MTK Partition 2 CodeFlag\"");
    j.parts = {{12, 512, 0, 6}};
    add("no code partition", j, "Invalid setting for \"MTK Partition 1 CodeFlag\"");
    j = Base(kFileTrans);
    j.parts[2].flag = 489;
    add("more logical blocks than 244 a region", j, "Invalid setting for \"MTK Partition 3 MFlag\"");
    j = Base(kFdm45);
    j.parts[2].max_blocks = 489;
    add("157: more logical blocks than 244 a region", j, "Invalid setting for \"MTK Partition 3 Max blocks\"");
    j = Base(kFileTrans);
    j.parts = {{4, 4, 1}, {0, 4, 1}, {12, 512, 0, 6}};
    add("code partitions out of order", j, "Invalid setting for \"MTK Partition 2 Start\"");
    j = Base(kFileTrans);
    j.parts[2].start = 6;
    add("a file system over the code area", j, "Invalid setting for \"MTK Partition 3 Start\"");
    j = Base(kFdm45, 0);
    j.parts[1].size = 0;
    add("157 feature 0: an empty partition 2", j, "Invalid setting for \"MTK Partition 2 Size\"");
    j = Base(kFdm45, 0);
    j.parts = {{0, 2, 1}, {2, 2, 1}, {10, 3, 1, 0, 4}, {5, 2, 1}, {kUnused, 0, 0}};
    add("157 feature 0 without file system: laid-out partitions out of order", j,
        "Invalid setting for \"MTK Partition 4 Start\"");
    j = Base(kFileTrans);
    add("a short placement table", j, "Image Error: Placement table exceeds image size.", 1);
    j = Base(kFileTrans);
    j.values[3] = 488;
    add("a placement value beyond 244 a region", j, "Image Error: Placement table entry 3 exceeds FS size.");
    return r;
}

TEST_F(MtkScheme, RefusesSettingsAndTablesItCannotPlaceAtInitialize)
{
    for (const Refusal& r : Refusals()) {
        SCOPED_TRACE(r.name);
        scheme_test::SchemeOnHost t;
        Prepare(t, r.job, r.image_cut);
        scheme_test::ExpectRaise([&] { t.Build(r.job.id); }, 553, r.message);
        t.Destroy();
        EXPECT_EQ(t.Host().LiveAllocations(), 0u);
    }
}

TEST_F(MtkScheme, PassesWhatTheRefusalsLeaveOpen)
{
    // A start at the device's end with no blocks, behind the file system; a
    // size-0 partition 2 with the File Trans code area.
    Job j = Base(kFileTrans);
    j.parts.push_back({1024, 0, 1});
    Job k = Base(kFdm45, 1);
    k.parts[1].size = 0;
    for (const Job& job : {j, k}) {
        scheme_test::SchemeOnHost t;
        Prepare(t, job);
        EXPECT_NO_THROW(t.Build(job.id));
    }
}

TEST_F(MtkScheme, EverySettingIsRequired)
{
    for (const auto& [id, key] : std::vector<std::pair<std::uint32_t, std::string>>{
             {kFileTrans, "MTK Partition 5 CodeFlag"}, {kFileTrans, "MTK Partition 16 MFlag"},
             {kFdm45, "MTK Partition 1 Max blocks"}, {kFdm45, "MTK Partition 9 MRFlag"}, {kFdm45, "Version"},
             {kFdm45, "Feature set"}}) {
        scheme_test::SchemeOnHost t;
        Prepare(t, TwoRegions(id));
        t.Host().RemoveSetting(key);
        scheme_test::ExpectRaise([&] { t.Build(id); }, 553, ("Missing parameter: " + key).c_str());
    }
}

TEST_F(MtkScheme, AHeapWithoutRoomForTheMapsIsRefused)
{
    Prepare(s, TwoRegions(kFileTrans));
    Host().FailMallocAt(2);
    scheme_test::ExpectRaise([&] { s.Build(kFileTrans); }, 553, "Allocation of Block Map Failed.");
    s.Destroy();
    EXPECT_EQ(Host().LiveAllocations(), 0u);
}

// ---------------------------------------------------------------- failed sockets

struct SocketCase {
    const char* name;
    Job job;
    PerSocket bad;
    std::vector<std::string> lines;  // what the power-up posts
    std::uint8_t failed;             // the DUTs reported
};

std::vector<SocketCase> SocketCases()
{
    std::vector<SocketCase> c;
    Job j = Base(kFileTrans);
    j.parts[2] = {12, 256, 0, 3};
    j.values = {0, 1, 243};
    j.table_block = 12 + 3 + 1;
    c.push_back({"a value beyond the socket's capacity", j, {{{}, {100}, {}, {}}},
                 {"Image blocks do not fit on DUT3 \n"}, 0x2});
    j = Base(kFileTrans);
    j.parts[2].flag = 250;
    j.values.assign(250, 0);
    j.table_block = 12 + 250 + 2;
    c.push_back({"blocks leaving their region", j, {{{}, {20, 21, 22, 23, 24}, {20, 21, 22, 23, 24, 25}, {}}},
                 {"Image blocks do not fit on DUT2 \n"}, 0x4});
    j = Base(kFileTrans);
    j.parts[2].flag = 5;
    j.values = {0, 1, 2, 300, 5};
    j.table_block = 12 + 5 + 2;
    c.push_back({"a block back in its region on one already placed", j, {{{}, {}, {}, {}}},
                 {"Image blocks do not fit on DUT4 \n", "Image blocks do not fit on DUT3 \n",
                  "Image blocks do not fit on DUT2 \n", "Image blocks do not fit on DUT1 \n"},
                 0xF});
    j = Base(kFileTrans);
    j.parts[2].start = 8;
    j.table_block = 8 + 6 + 2;
    c.push_back({"the code area into the file system", j, {{{}, {3}, {}, {}}},
                 {"FS Image start after 8, on DUT3, currently 8 \n"}, 0x2});
    j = Base(kFdm45, 0);
    j.parts = {{0, 2, 1}, {2, 2, 1}, {4, 3, 1, 0, 4}, {7, 2, 1}, {32, 256, 0, 0, 4}};
    j.values = {0, 1, 2, 3};
    j.table_block = 32 + 4 + 1;
    c.push_back({"157: a partition passing its reserve", j, {{{5}, {5, 6}, {}, {}}},
                 {"Image blocks do not fit on DUT3 \n"}, 0x2});
    return c;
}

TEST_F(MtkScheme, FailsTheSocketsWhoseBlocksDoNotFitAndGoesOnWithTheOthers)
{
    for (const SocketCase& c : SocketCases()) {
        SCOPED_TRACE(c.name);
        scheme_test::SchemeOnHost t;
        Prepare(t, c.job);
        t.Build(c.job.id);
        scheme_test::BadBlocks masks;
        for (unsigned i = 0; i < 4; ++i)
            for (std::uint32_t b : c.bad[i]) masks[b] |= static_cast<std::uint8_t>(1u << i);
        EXPECT_EQ(t.PowerUp(masks), c.failed == 0xF ? 1 : 0);
        EXPECT_EQ(t.ChecksLog(), c.lines);
        std::uint8_t reported = 0;
        for (const sim::FailReport& f : t.Host().FailReports()) {
            EXPECT_EQ(f.op, AlgorithmTypes::DEV_OP_READ);
            EXPECT_EQ(f.address, 0u);
            EXPECT_EQ(f.data, 0u);
            reported |= f.dut_mask;
        }
        EXPECT_EQ(reported, c.failed);
        EXPECT_EQ(t.Host().FailReports().size(), c.lines.size()) << "one report per socket";
    }
}

TEST_F(MtkScheme, ASocketAlreadyFailedGetsNoSecondReport)
{
    // DUT 0 has block 0 bad (the base check fails it) and too many in the
    // file system: only the base's report.
    Start(NearlyFullRegions());
    ASSERT_EQ(PowerUp({{Blocks{0, 20, 30, 40}, {}, {}, {}}}), 0);
    EXPECT_EQ(s.ChecksLog(), std::vector<std::string>{"Block 0 is bad on Skt4"});
    EXPECT_EQ(Host().FailReports().size(), 1u);
}

// ---------------------------------------------------------------- unmapped blocks and tables

TEST_F(MtkScheme, WithoutFileSystemBlocksRegionZeroHasNoPatternBlock)
{
    Job job = TwoRegions(kFileTrans);
    job.parts[2].flag = 0;
    job.values = {};
    job.table_block = 12 + 2;
    Start(job);
    ASSERT_EQ(PowerUp({}), 0);
    ose::ConsoleClear();
    EXPECT_EQ(s.Translate(12), (scheme_test::Phys{kUnmapped, kUnmapped, kUnmapped, kUnmapped}));
    EXPECT_EQ(s.Translate(13), (scheme_test::Phys{268, 268, 268, 268}));
    EXPECT_NE(ose::ConsoleText().find("unused 12 blk in 3 has called\n"), std::string::npos);
}

TEST_F(MtkScheme, ABlockTableOfAPartitionAtTheDevicesEndListsTheBlockBehindItAsUnmapped)
{
    // No bad blocks allowed: every block is programmed, a partition may end
    // at the device's end.
    Job job;
    job.parts = {{0, 4, 1, 0}, {4, 1020, 1, 1}, {1024, 0, 0, 0}};
    job.table_block = 1024;
    Prepare(s, job);
    s.params.blk_bad_max = 0;
    s.params.pages_per_blk = 4;  // the last page is the partition table's
    s.Build(job.id);
    ASSERT_EQ(PowerUp({}), 0);
    s.MakeImage(4, 1);
    const auto page = s.PageData(4, 1);  // entries 512 .. 1019 of 1020
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint8_t* p = page.data[i];
        EXPECT_EQ(p[0] | p[1] << 8, 4 + 1 + 512);
        EXPECT_EQ(p[4 * 506] | p[4 * 506 + 1] << 8, 1023);
        EXPECT_EQ(std::vector<std::uint8_t>(p + 4 * 507, p + 4 * 508), std::vector<std::uint8_t>(4, 0xFF));
        // The rest of the page keeps the image's bytes.
        EXPECT_EQ(p[4 * 508], s.ImagePage(4, 1)[4 * 508]);
    }
}

}  // namespace
