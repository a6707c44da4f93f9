// "MTK WCT/SE2/CS5 Style" (178) and "... V306" (185) at scheme level, driven
// as the engine drives them on a simulated host: the program selection and
// its commits, the per-socket maps of both flash disk managers, the remap
// records, the settings and image tables they refuse, the sockets they fail,
// and the 16-bit device's pages.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "MtkWctScheme.h"
#include "mtk_wct_fixture.h"
#include "scheme_on_host.h"

namespace {

using namespace wcttest;
using mtktest::kUnmapped;
using Blocks = std::vector<std::uint32_t>;
using PerSocket = std::array<Blocks, 4>;

// One scheme set-up: the algorithm id, the settings, the raw image with its spare bytes, and the
// geometry the image was laid out for. The builders below return it by value, so a test can change
// one setting or a few image bytes without touching other cases.
struct Job {
    std::uint32_t id = kWct;
    Settings settings;
    Bytes image;
    Geometry geometry;
};

// Has to run before Build, because the scheme checks settings and image tables while it
// initializes. A non-zero image_cut drops that many bytes from the end of the image, which
// shortens whichever table lies there.
void Prepare(scheme_test::SchemeOnHost& t, const Job& job, std::size_t image_cut = 0)
{
    // The host's page count must agree with the geometry the image was packed with, or block
    // offsets in the image would point at other blocks.
    t.params.pages_per_blk = job.geometry.pages;
    t.Host().SetSocketsInJob(0xF);
    Apply(t.Host(), job.settings);
    Bytes image = job.image;
    // The cut is clamped to the image's size, so a larger one gives an empty image instead of
    // wrapping the unsigned subtraction.
    image.resize(image.size() - std::min(image_cut, image.size()));
    t.Host().SetImage(image);
}

// Turns lists of bad blocks per socket into one socket mask per block. With block 5 bad on socket
// 1 and on socket 3, masks[5] becomes 0x2 | 0x8 = 0xA.
scheme_test::BadBlocks Masks(const PerSocket& bad)
{
    scheme_test::BadBlocks masks;
    for (unsigned i = 0; i < 4; ++i)
        for (std::uint32_t b : bad[i]) masks[b] |= static_cast<std::uint8_t>(1u << i);
    return masks;
}

// Collects where the image blocks first..last, both included, land on one socket. A block without
// a place shows up as kUnmapped, so gaps and headers can be compared together with placed blocks.
Blocks Map(scheme_test::SchemeOnHost& t, unsigned socket, std::uint32_t first, std::uint32_t last)
{
    Blocks out;
    for (std::uint32_t l = first; l <= last; ++l) out.push_back(t.Translate(l)[socket]);
    return out;
}

// FDM 4.x, mode 3: H = 2, partitions at 2, 5 and 8 (a block table), the
// file system at image block 16 with four blocks in the region at 20.  The
// map table behind the pattern block.
Job Mode3Job(std::uint32_t logical = 4)
{
    // With the default of four logical blocks the file system takes image blocks 16..19, the
    // pattern block is 20 and the map table starts at block 21. A larger count moves the pattern
    // block and the table up with it.
    Job job;
    job.settings.feature = 3;
    job.settings.fs_start = 16;
    job.settings.fs_physical = 20;
    job.settings.fs_blocks = 256;
    job.settings.parts = {{2, 3}, {5, 2}, {8, 3, kTable}};
    const std::uint32_t table_block = 16 + logical + 1;
    job.settings.map_table_offset = table_block * 2112;
    std::vector<std::uint32_t> values;
    // An identity map: logical block j sits at position j of the region. The tests of capacity
    // limits replace it with values of their own.
    for (std::uint32_t j = 0; j < logical; ++j) values.push_back(j);
    // The image is filled up to the table's offset, and the table then becomes its tail. Cutting a
    // single byte is therefore enough to make the table incomplete.
    job.image.assign(table_block * 2112, 0);
    PutMapTable(job.image, job.settings.map_table_offset, values);
    return job;
}

// FDM 4.x, mode 2 without file system: partitions 2 and 3 laid out by
// partition 2's reserve of 10.
Job ReserveJob()
{
    Job job;
    // Each entry gives start, size, attribute and reserve. Partition 2 starts at 4 with a reserve
    // of 10, so partition 3 is expected at block 14 although its image start is 7.
    job.settings.parts = {{0, 2}, {2, 2}, {4, 3, 0, 10}, {7, 2}};
    // One page is left in front of the table, since the scheme refuses an offset smaller than the
    // 2112 bytes of the pattern page.
    job.settings.map_table_offset = 2112;
    job.image.assign(2 * 2112, 0);
    return job;
}

// FDM 5.0, mode 1: code partitions 0..4 (the super block at 4's... at
// partition 2's first block, a block table in partition 4), the ex-header in
// blocks 1 and 3, the block list 0..60 at block 40's main data, and one disk
// of two regions at 12: region 0 at 12 (one lead block, its mapping table at
// 13, four data blocks 14..17 in two groups, reserves from entry 4) and
// region 1 at 18 (one lead block, its table at 19, data 20..21).
Job Fdm5Job(std::uint32_t pages = 1, std::uint32_t id = kWct)
{
    Job job;
    job.id = id;
    job.geometry.pages = pages;
    Settings& s = job.settings;
    s.fmd = kFdm5;
    s.feature = 1;
    // Two block numbers share this word: the low half holds block 1 and the high half block 3.
    s.ex_block = 1 | 3u << 16;
    // With several pages a block the header begins 48 bytes before the end of the first page's
    // 2048 main bytes. With one page a block it starts at 0.
    s.ex_addr = pages > 1 ? 2000 : 0;
    s.parts = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2, kTable}, {12, 10, kFs}};
    // This offset counts main data bytes, 2048 a page, whereas the FDM 4.x jobs count raw image
    // bytes, 2112 a page. Raw positions have to be derived from it through the geometry.
    s.map_table_offset = 40 * pages * 2048;
    job.image.assign(std::size_t(41) * job.geometry.BlockBytes(), 0);
    std::vector<std::uint32_t> list;
    // Entry n names block n, so list indexes and device blocks can be read interchangeably in the
    // expected maps. Tests that must tell them apart put in another list.
    for (std::uint32_t n = 0; n <= 60; ++n) list.push_back(n);
    PutBlockList(job.image, job.geometry, s.map_table_offset, list);
    Region r0{1, 2, 4, 4, 24, {}};
    // Even entries below 10 belong to group 0 and odd ones to group 1, while entries 10 and 11 are
    // both in group 0. Group 0 thus owns blocks 100, 102, 104, 106, 108, 110 and 111, and group 1
    // owns 101, 103, 105, 107 and 109.
    for (std::uint32_t e = 0; e < 12; ++e) r0.entries.push_back({100 + e, e < 10 ? e % 2 : 0});
    // With several pages a block the mapping table is 2100 bytes long and so runs past the first
    // page's 2048 main bytes into the second page.
    Region r1{1, 1, 2, 2, pages > 1 ? 2100u : 20u, {}};
    for (std::uint32_t e = 0; e < 6; ++e) r1.entries.push_back({200 + e, 0});
    // The regions must lie back to back and fill the disk: region 0 takes 1 + 1 + 4 blocks,
    // 12..17, and region 1 takes 1 + 1 + 2 blocks, 18..21, together the partition's size of 10.
    PutRegion(job.image, job.geometry, 12, r0);
    PutRegion(job.image, job.geometry, 18, r1);
    return job;
}

// Keeps one simulated host and scheme for a test. The order is Start, which prepares the host and
// builds the scheme, then PowerUp with the bad blocks, and after that the maps, logs and pages can
// be read. Tests that run several jobs create a fresh SchemeOnHost for each instead.
class MtkWct : public ::testing::Test {
protected:
    BadBlockMgr& Start(const Job& job)
    {
        Prepare(s, job);
        return s.Build(job.id);
    }
    // The result is 0 as long as at least one socket can go on and 1 when all four have failed, so
    // a test of a partly failed device must also look at the fail reports.
    int PowerUp(const PerSocket& bad) { return s.PowerUp(Masks(bad)); }

    scheme_test::SchemeOnHost s;
};

// ---------------------------------------------------------------- selection

TEST_F(MtkWct, SelectsPartitionStartsAndPatternBlocksAndLeavesOutHeadersAndGaps)
{
    // Selection is checked from both ends: the blocks the scheme adds when none is selected, and
    // those it removes when all are. A block in neither list, such as file-system block 16 in mode
    // 3, keeps what the user chose.
    struct Row {
        const char* name;
        Job job;
        Blocks selected_from_none;
        Blocks deselected_from_all;
        std::uint32_t commits;
    };
    // Blocks 0 and 1 are the header, 7 is the gap between partitions 1 and 2, and 11..15 is the
    // gap up to the file system at 16. The pattern block 20 stays selected, so the tail starts at
    // 21.
    Blocks tail3 = {0, 1, 7, 11, 12, 13, 14, 15};
    for (std::uint32_t b = 21; b < 1024; ++b) tail3.push_back(b);
    Job mode3_v306 = Mode3Job();
    mode3_v306.id = kV306;
    Blocks reserve_tail = {};
    for (std::uint32_t b = 9; b < 1024; ++b) reserve_tail.push_back(b);
    Job fdm5_v306 = Fdm5Job(1, kV306);
    const Row rows[] = {
        // The header blocks, the gap in front of partition 2 and behind it to
        // FS_L, everything behind the pattern block: once each series.
        {"178 mode 3", Mode3Job(), {2, 5, 8, 20}, tail3, 6},
        {"185 mode 3", mode3_v306, {2, 5, 8, 20}, tail3, 4},
        {"178 mode 2 without file system", ReserveJob(), {0, 2, 4, 7}, reserve_tail, 5},
        // Region 0's lead block out, each region's mapping-table block in;
        // the gap behind partition 4 up to the disk.
        {"178 FDM 5.0 mode 1", Fdm5Job(), {0, 2, 4, 6, 8, 13, 19}, {10, 11, 12, 18}, 8},
        {"185 FDM 5.0 mode 1", fdm5_v306, {0, 2, 4, 6, 8, 13, 19}, {10, 11, 12, 18}, 6},
    };
    scheme_test::ExpectSelections(rows, [](scheme_test::SchemeOnHost& t, const Job& job) { Prepare(t, job); });
}

// ---------------------------------------------------------------- FDM 4.x maps

TEST_F(MtkWct, Mode3SkipsFromTheHeaderAndPlacesTheFileSystemInItsRegion)
{
    // The program count is 20 below the device's 1024 blocks. Image blocks at or above 1004 are
    // what several of the refused settings below run into.
    EXPECT_EQ(Start(Mode3Job()).NumBlocksProgGet(), 1004u);
    ASSERT_EQ(PowerUp({{{}, {3}, {21, 22}, {20}}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    // The header blocks have no place; image block 2 lands on each socket's
    // first good block.
    const Blocks none(2, kUnmapped);
    for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(Map(s, i, 0, 1), none);
    // Image block 7 lies in a gap between partitions and is deselected, yet it still takes a
    // place, 5 here. The later blocks therefore keep their distance from partition 0's start.
    EXPECT_EQ(Map(s, 0, 2, 10), (Blocks{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Map(s, 1, 2, 10), (Blocks{0, 1, 2, 4, 5, 6, 7, 8, 9}));
    // File-system blocks 16..19, then the pattern block.
    EXPECT_EQ(Map(s, 0, 16, 21), (Blocks{21, 22, 23, 24, 20, kUnmapped}));
    // Socket 2 has blocks 21 and 22 bad. The pattern block still takes 20, the region's first good
    // block, and the file system begins at 23, the next good one behind it.
    EXPECT_EQ(Map(s, 2, 16, 20), (Blocks{23, 24, 25, 26, 20}));
    EXPECT_EQ(Map(s, 3, 16, 20), (Blocks{22, 23, 24, 25, 21}));
    EXPECT_NE(ose::ConsoleText().find("unused 21 blk has called\n"), std::string::npos);
}

TEST_F(MtkWct, Mode2LaysOutPartitionsByTheirReservesWhateverTheirBadBlocks)
{
    Start(ReserveJob());
    ASSERT_EQ(PowerUp({{{}, {5}, {1}, {14, 15}}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    // Partition 3 starts 10 blocks behind partition 2's start.
    EXPECT_EQ(Map(s, 0, 0, 8), (Blocks{0, 1, 2, 3, 4, 5, 6, 14, 15}));
    // Bad block 5 moves only the rest of partition 2, whose blocks go to 4, 6 and 7. Partition 3
    // still starts at 14, because its start comes from the reserve and not from where partition 2
    // ended.
    EXPECT_EQ(Map(s, 1, 0, 8), (Blocks{0, 1, 2, 3, 4, 6, 7, 14, 15}));
    EXPECT_EQ(Map(s, 2, 0, 8), (Blocks{0, 2, 3, 4, 5, 6, 7, 15, 16}));
    EXPECT_EQ(Map(s, 3, 0, 8), (Blocks{0, 1, 2, 3, 4, 5, 6, 16, 17}));
}

TEST_F(MtkWct, Mode1LeavesFiveGoodBlocksFreeInFrontOfPartition3)
{
    // 185: every partition is a code partition in mode 1 without file system.
    Job job;
    job.id = kV306;
    job.settings.feature = 1;
    job.settings.parts = {{0, 1}, {1, 2}, {3, 2}, {5, 2}};
    job.settings.map_table_offset = 2112;
    job.image.assign(8 * 2112, 0);
    Start(job);
    ASSERT_EQ(PowerUp({{{}, {2}, {}, {}}}), 0);
    // Partitions 0 to 2 end at block 4, then the good blocks 5..9 stay free and partition 3 starts
    // at 10. On socket 1 bad block 2 shifts the end to 5, so 6..10 stay free and partition 3
    // starts at 11.
    EXPECT_EQ(Map(s, 0, 0, 6), (Blocks{0, 1, 2, 3, 4, 10, 11}));
    EXPECT_EQ(Map(s, 1, 0, 6), (Blocks{0, 1, 3, 4, 5, 11, 12}));
}

TEST_F(MtkWct, TheFileSystemLimitCountsABadBlockAtFsPPlusItsBlocks)
{
    // 240 logical blocks in one region: 4 bad blocks allowed in [20, 276].
    Start(Mode3Job(240));
    // The limit is 244 - 240 = 4. Sockets 1 and 2 have five bad blocks each, but 276 = 20 + 256
    // still counts and 277 does not, so only socket 1 fails. Messages number the sockets the other
    // way round: index 1 is DUT3 and index 0 is DUT4.
    ASSERT_EQ(PowerUp({{{}, {21, 22, 23, 24, 276}, {21, 22, 23, 24, 277}, {}}}), 0);
    EXPECT_EQ(s.ChecksLog(),
              std::vector<std::string>{"Found too many bad blocks in FS area: 5, on DUT3, max allowed is 4 \n"});
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 0}}));
    // Logical block 239 would sit at 21 + 239 = 260 on a clean socket, behind the pattern block at
    // 20. The four bad blocks in front of it push it to 264.
    EXPECT_EQ(s.Translate(16 + 239)[2], 20u + 240 + 4);
}

// ---------------------------------------------------------------- FDM 5.0 maps

TEST_F(MtkWct, Fdm5PlacesCodeFromTheBlockListAndReplacesBadDataBlocksFromTheirGroup)
{
    Start(Fdm5Job());
    // DUT 0: region 1's mapping-table entry bad; DUT 1: a code block and
    // region 0's; DUT 2: a group-1 data block; DUT 3: a group-1 data block and
    // the first reserve of its group.
    ASSERT_EQ(PowerUp({{{205}, {3, 111}, {101}, {103, 105}}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    // Partition 0 by skipping, then the list from behind its last block;
    // five entries left out in front of partition 3.
    EXPECT_EQ(Map(s, 0, 0, 9), (Blocks{0, 1, 2, 3, 4, 5, 11, 12, 13, 14}));
    EXPECT_EQ(Map(s, 2, 0, 9), (Blocks{0, 1, 2, 3, 4, 5, 11, 12, 13, 14}));
    // A bad list entry on one socket shifts that socket's later blocks.
    EXPECT_EQ(Map(s, 1, 0, 9), (Blocks{0, 1, 2, 4, 5, 6, 12, 13, 14, 15}));
    // The regions: lead block none, mapping-table block from the top of the
    // entries (group 0, good), data blocks their entries or a reserve.
    EXPECT_EQ(Map(s, 0, 12, 21), (Blocks{kUnmapped, 111, 100, 101, 102, 103, kUnmapped, 204, 200, 201}));
    EXPECT_EQ(Map(s, 1, 12, 19), (Blocks{kUnmapped, 110, 100, 101, 102, 103, kUnmapped, 205}));
    // Data block 1 of region 0 is entry 101 in group 1. The first reserve, 104, belongs to group 0
    // and is passed over, so the block goes to 105.
    EXPECT_EQ(Map(s, 2, 13, 17), (Blocks{111, 100, 105, 102, 103}));
    // Here 103 is bad and so is 105, the first reserve of group 1. The search goes on past 106,
    // which is in group 0, and ends at 107.
    EXPECT_EQ(Map(s, 3, 13, 17), (Blocks{111, 100, 101, 102, 107}));
    // The remap records, high byte first: region, FF, j, group, FF, row + 1, row.
    auto* scheme = dynamic_cast<MtkWctScheme*>(s.scheme);
    ASSERT_NE(scheme, nullptr);
    // Rows count within a group. Group 1 holds 101, 103, 105, 107 and 109, so the replacement 105
    // is row 2, written as 3 and then 2. The 1 in the fourth byte is the replaced data block's
    // number in the region.
    const std::uint8_t dut2[10] = {0, 0xFF, 0, 1, 1, 0xFF, 0, 3, 0, 2};
    EXPECT_EQ(Bytes(scheme->m_dwReMapIndex[2], scheme->m_dwReMapIndex[2] + 20),
              [&] {
                  Bytes b(dut2, dut2 + 10);
                  b.resize(20, 0xFF);
                  return b;
              }());
    // Data block 3 leaves two records, one for the attempt with row 2, which was bad, and one for
    // row 3, which was taken. Rejected reserves are recorded too.
    const std::uint8_t dut3[20] = {0, 0xFF, 0, 3, 1, 0xFF, 0, 3, 0, 2, 0, 0xFF, 0, 3, 1, 0xFF, 0, 4, 0, 3};
    EXPECT_EQ(Bytes(scheme->m_dwReMapIndex[3], scheme->m_dwReMapIndex[3] + 20), Bytes(dut3, dut3 + 20));
    // Socket 0 had to move a mapping-table block but no data block, and such a move leaves no
    // record.
    EXPECT_EQ(scheme->m_dwReMapIndex[0][0], 0xFF);
}

TEST_F(MtkWct, V306RotatesAPartitionSoItsFirstBlockTakesTheLastPlace)
{
    Job job;
    job.id = kV306;
    job.settings.fmd = kFdm5;
    job.settings.feature = 2;
    job.settings.parts = {{0, 2}, {2, 3, kRotate}, {5, 1}};
    job.settings.map_table_offset = 0;
    job.image.assign(2 * 2112, 0);
    // Behind partition 0 the list jumps to 40, so the device block and the list index differ and a
    // mix-up of the two would show in the checks below.
    PutBlockList(job.image, job.geometry, 0, {0, 1, 40, 41, 42, 43});
    for (std::uint32_t id : {kV306, kWct}) {
        SCOPED_TRACE(id);
        scheme_test::SchemeOnHost t;
        job.id = id;
        Prepare(t, job);
        t.Build(id);
        ASSERT_EQ(t.PowerUp({}), 0);
        auto* scheme = dynamic_cast<MtkWctScheme*>(t.scheme);
        // The list indexes of image blocks 2..4, the three blocks of partition 1. The rotation is
        // visible here as well: index 2 belongs to the partition's last block and the first two
        // take 3 and 4.
        const Blocks index(scheme->m_dwRemapTableIdx[0] + 2, scheme->m_dwRemapTableIdx[0] + 5);
        if (id == kV306) {
            EXPECT_EQ(Map(t, 0, 0, 5), (Blocks{0, 1, 41, 42, 40, 43}));
            EXPECT_EQ(index, (Blocks{3, 4, 2}));
        } else {
            EXPECT_EQ(Map(t, 0, 0, 5), (Blocks{0, 1, 40, 41, 42, 43})) << "178 does not rotate";
            EXPECT_EQ(index, (Blocks{2, 3, 4}));
        }
    }
}

TEST_F(MtkWct, V306EmptiesTheRemapRecordsAtEveryNewDeviceAndOnlyWhereTheyExist)
{
    for (std::uint32_t id : {kWct, kV306}) {
        SCOPED_TRACE(id);
        scheme_test::SchemeOnHost t;
        Prepare(t, Fdm5Job(1, id));
        t.Build(id);
        ASSERT_EQ(t.PowerUp(Masks({{{}, {}, {101}, {}}})), 0);
        auto* scheme = dynamic_cast<MtkWctScheme*>(t.scheme);
        // The first byte of a record is the region number, so 0 means that a record for region 0
        // exists, while an empty record reads 0xFF.
        EXPECT_EQ(scheme->m_dwReMapIndex[2][0], 0);
        // A second power-up with a clean device stands for the next device on the same scheme.
        // Records left from the first one would describe replacements this device does not have.
        ASSERT_EQ(t.PowerUp(Masks({{{}, {}, {}, {}}})), 0);
        EXPECT_EQ(Bytes(scheme->m_dwReMapIndex[2], scheme->m_dwReMapIndex[2] + 200), Bytes(200, 0xFF));
    }
    // Without a file system there are none to empty.
    Job job = ReserveJob();
    job.id = kV306;
    job.settings.fmd = kFdm5;
    job.settings.map_table_offset = 2048;
    job.image.assign(4 * 2112, 0);
    std::vector<std::uint32_t> list;
    for (std::uint32_t n = 0; n <= 40; ++n) list.push_back(n);
    PutBlockList(job.image, job.geometry, 2048, list);
    scheme_test::SchemeOnHost t;
    Prepare(t, job);
    t.Build(kV306);
    EXPECT_EQ(t.PowerUp({}), 0);
    // Partition 3 from partition 2's list index plus its reserve, and five
    // entries left out behind partition 2's end.
    EXPECT_EQ(Map(t, 0, 7, 8), (Blocks{19, 20}));
}

TEST_F(MtkWct, Fdm5PlacesNoBlockTwiceOnASocket)
{
    // The list names block 1 (partition 0's) again for partition 2.
    Job job = Fdm5Job();
    // Image block 4, partition 2's first, takes list entry 4 and so block 1, which image block 1
    // already holds. With no bad blocks to tell the sockets apart, all four fail in the same way.
    PutBlockList(job.image, job.geometry, job.settings.map_table_offset, {0, 1, 2, 3, 1});
    Start(job);
    EXPECT_EQ(PowerUp({}), 1);
    EXPECT_EQ(s.ChecksLog().front(), "Image blocks do not fit on DUT4 \n");
    EXPECT_EQ(s.Host().FailedDuts(), 0xF);
}

// ---------------------------------------------------------------- refused settings

struct Refusal {
    const char* name;
    Job job;
    const char* message;
    std::size_t image_cut = 0;
};

// Each case starts from a job that builds and changes as little as it takes to reach one check.
// The expected message shows which check answered, so the order of the checks matters wherever a
// change would break more than one rule.
std::vector<Refusal> Refusals()
{
    std::vector<Refusal> r;
    auto add = [&](const char* name, Job job, const char* message, std::size_t cut = 0) {
        r.push_back({name, job, message, cut});
    };
    Job j = Mode3Job();
    j.settings.parts.push_back({1025, 0});
    add("a start beyond the device", j, "Partition Address exceeds device size.");
    j = Mode3Job();
    j.settings.fs_start = kUnused;
    // 1000 + 25 = 1025 is one block more than the device has. The next case ends at 1005, inside
    // the device, but its last block 1004 is the program count and so already too high.
    j.settings.parts.push_back({1000, 25});
    add("a partition past the device's end", j, "Invalid setting for \"MTK Partition 3 Size\"");
    j = Mode3Job();
    j.settings.fs_start = kUnused;
    j.settings.parts.push_back({1000, 5});
    add("a code block at the program count", j, "Invalid setting for \"MTK Partition 3 Size\"");
    j = Mode3Job();
    j.settings.fs_start = kUnused;
    j.settings.parts.push_back({1004, 0});
    add("a code start at the program count", j, "Invalid setting for \"MTK Partition 3 Start\"");
    j = Mode3Job();
    j.settings.parts[1] = {kUnused, 0};
    add("an unused code partition", j, "Invalid setting for \"MTK Partition 1 Start\"");
    j = Mode3Job();
    j.settings.parts[1] = {4, 2};
    add("code partitions overlapping", j, "Invalid setting for \"MTK Partition 1 Start\"");
    j = Mode3Job();
    // Blocks 8..17 reach over the file system's start at 16.
    j.settings.parts[2] = {8, 10, kTable};
    add("the code area over the file system", j, "Invalid setting for \"FielSystem Start Block\"");
    j = Mode3Job();
    j.settings.parts.resize(1);
    add("mode 3 with one code partition", j, "Invalid setting for \"Max Partitions\"");
    j = Mode3Job();
    j.settings.fs_physical = 900;
    add("the file-system area past the device", j, "Invalid setting for \"FileSystem Physical number of Blocks\"");
    j = Mode3Job(240);
    // The logical blocks would reach up to 770 + 239 = 1009, beyond the last usable image block
    // 1003.
    j.settings.fs_start = 770;
    j.settings.fs_physical = 760;
    add("file-system blocks at the program count", j, "Invalid setting for \"FielSystem Start Block\"");
    j = Mode3Job();
    PutMapTable(j.image, j.settings.map_table_offset, {0, 1, 2, 3, 4});
    // Only the count at the head of the table is raised to 245, the entries are not there. The
    // message about the file system's size therefore shows that the limit is checked before the
    // table's length.
    j.image[j.settings.map_table_offset] = 245;
    add("more logical blocks than 244 a region", j, "Image Error: Map table exceeds FS size.");
    j = Mode3Job();
    // Values count from 0, so 243 is the highest one allowed in a region that holds 244 logical
    // blocks.
    PutMapTable(j.image, j.settings.map_table_offset, {0, 1, 2, 244});
    add("a map value beyond 244 a region", j, "Image Error: Map table entry 3 exceeds FS size.");
    add("a short map table", Mode3Job(), "Image Error: Map table exceeds image size.", 1);
    j = Mode3Job();
    j.settings.map_table_offset = 2111;
    add("a map table without the pattern page in front", j, "Invalid setting for \"Map Table Offset\"");
    j = Mode3Job();
    j.settings.feature = 0;
    add("FDM 4.x in mode 0", j, "Invalid setting for \"Feature set\"");
    j = Mode3Job();
    j.settings.fmd = kFdm5;
    add("FDM 5.0 with a file system in mode 3", j, "Invalid setting for \"Feature set\"");
    j = ReserveJob();
    j.settings.parts = {{0, 2}, {2, 2}, {4, 0}, {4, 3, 0, 10}};
    j.settings.parts[2].max_blks = 0;
    j.settings.parts[3].max_blks = 10;
    j.settings.parts.push_back({7, 1});
    add("an empty partition in front of a laid-out one", j, "Invalid setting for \"MTK Partition 2 Size\"");
    j = Fdm5Job();
    j.settings.parts[0].size = 0;
    j.settings.parts[1].start = 0;
    add("FDM 5.0: an empty partition 0", j, "Invalid setting for \"MTK Partition 0 Size\"");
    j = Fdm5Job(1, kV306);
    j.settings.parts[1].attribute = kRotate;
    j.settings.parts[1].size = 0;
    j.settings.parts[2].start = 2;
    add("V306: an empty rotated partition", j, "Invalid setting for \"MTK Partition 1 Size\"");
    j = Fdm5Job();
    j.settings.ex_addr = 1921;
    add("an ex-header past its block", j, "Invalid setting for \"Ex-Header Addr\"");
    j = Fdm5Job();
    // The high half of the word names block 1024, while the device ends at 1023.
    j.settings.ex_block = 1 | 1024u << 16;
    add("an ex-header block past the device", j, "Invalid setting for \"Ex-Header Block\"");
    j = Fdm5Job();
    j.settings.parts[5].attribute = 0;
    j.settings.parts.push_back({40, 1});
    // The file system now begins at partition 2, which leaves partitions 0 and 1 as the only code
    // partitions.
    j.settings.parts[2].attribute = kFs;
    add("178 mode 1: two code partitions", j, "Invalid setting for \"MTK Partition 2 Attribute\"");
    j = Fdm5Job();
    j.settings.parts[2].attribute = kU;
    add("178: a U-Image in front of the last code partition", j, "U-Image is not the last code image");
    j = Fdm5Job(1, kV306);
    j.settings.parts[2].attribute = kB;
    add("V306: a B-Image in front of the last code partition", j, "B-Image is not the last code image");
    j = Fdm5Job(1, kV306);
    j.settings.parts[2].attribute = kU;
    add("V306: a U-Image without a B-Image last", j, "U-Image is not the last code image");
    j = Fdm5Job(1, kV306);
    j.settings.parts[1].attribute = kU;
    j.settings.parts[4].attribute = kB;
    // Removing the fourth partition leaves code partitions 0 to 3, with the U-Image in 1 and the
    // B-Image last. Its start moves to 6 so that the partitions stay without a gap and no earlier
    // check answers.
    j.settings.parts.erase(j.settings.parts.begin() + 3);
    j.settings.parts[3].start = 6;
    add("V306: a U- and a B-Image in four code partitions", j, "Invalid setting for \"MTK Partition 4 Attribute\"");
    j = Fdm5Job();
    j.settings.parts[5].start = kUnused;
    add("FDM 5.0: an unused first disk", j, "Invalid setting for \"MTK Partition 5 Start\"");
    j = Fdm5Job();
    j.settings.parts[5].size = 1000;
    add("FDM 5.0: a disk past the program count", j, "Invalid setting for \"MTK Partition 5 Size\"");
    j = Fdm5Job();
    j.settings.parts.resize(17, {kUnused, 0});
    add("17 partitions", j, "Invalid setting for \"Max Partitions\"");
    j = Fdm5Job();
    j.settings.parts.clear();
    add("no partition", j, "Image Error: Number of Partitions set to 0.");

    // The regions of the disk, each refused as "Image Error: FS region %d.".
    auto region = [&](const char* name, std::uint32_t word, std::uint32_t value, std::uint32_t which = 0) {
        Job k = Fdm5Job();
        PutAt(k.image, std::uint64_t(which ? 18 : 12) * 2112 + 4 * word, value);
        add(name, k, which ? "Image Error: FS region 1." : "Image Error: FS region 0.");
    };
    region("a region past its disk", 3, 8, 1);
    region("GroupNum 0", 1, 0);
    region("GroupNum 9", 1, 9);
    region("more data blocks than entries", 3, 13);
    region("reserves behind the entries", 5, 13);
    region("a mapping table shorter than its data's rows", 7, 23);
    region("a mapping table larger than its block", 7, 2049, 1);
    region("more entries than the device has blocks", 2, 1025);
    // Region 0 has two groups, numbered 0 and 1, so group 2 is the first one out of range.
    region("an entry's group beyond GroupNum", 12 + 3, 101u << 8 | 2);
    region("an entry's block beyond the device", 12 + 3, 1024u << 8 | 1);
    j = Fdm5Job();
    // The cut leaves region 1's 48 header bytes and two of its six entries of 4 bytes.
    add("a region's entries past the image", j, "Image Error: FS region 1.", 41 * 2112 - (18 * 2112 + 48 + 8));
    j = Fdm5Job();
    j.settings.parts[5].size = 300;
    j.settings.map_table_offset = 400 * 2048;
    j.image.assign(401 * 2112, 0);
    // Each region is a single mapping-table block with no lead and no data blocks, so the 300
    // blocks of the disk give 300 regions. Regions 0 to 254 are accepted and number 255 is the
    // first one refused.
    for (std::uint32_t b = 12; b < 312; ++b) PutRegion(j.image, j.geometry, b, {0, 1, 0, 0, 16, {}});
    PutBlockList(j.image, j.geometry, j.settings.map_table_offset, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13});
    add("256 regions", j, "Image Error: FS region 255.");
    return r;
}

TEST_F(MtkWct, RefusesSettingsAndImageTablesItCannotPlaceAtInitialize)
{
    for (const Refusal& r : Refusals()) {
        SCOPED_TRACE(r.name);
        for (std::uint32_t id : {r.job.id}) {
            scheme_test::SchemeOnHost t;
            Prepare(t, r.job, r.image_cut);
            // A refused set-up must leave nothing allocated, which is checked after Destroy, since
            // initialization may have stopped halfway.
            scheme_test::ExpectRaise([&] { t.Build(id); }, 553, r.message);
            t.Destroy();
            EXPECT_EQ(t.Host().LiveAllocations(), 0u);
        }
    }
}

TEST_F(MtkWct, EveryKeyTheModeReadsIsRequired)
{
    struct Row {
        Job job;
        std::string key;
    };
    const Row rows[] = {
        {Mode3Job(), "FMD Version"},
        {Mode3Job(), "ECC Version"},
        {Mode3Job(), "Map Table Offset"},
        {Mode3Job(), "FielSystem Start Block"},
        {Mode3Job(), "FielSystem Start Physical Block"},
        {Mode3Job(), "FileSystem Physical number of Blocks"},
        {Mode3Job(), "Max Partitions"},
        {Mode3Job(), "MTK Partition 0 Start"},
        {Mode3Job(), "MTK Partition 2 Max Blks"},
        {Fdm5Job(), "Ex-Header Block"},
        {Fdm5Job(1, kV306), "Ex-Header Addr"},
        {Fdm5Job(), "MTK Partition 5 Attribute"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.key);
        scheme_test::SchemeOnHost t;
        Prepare(t, r.job);
        // The key is removed after Prepare has written the complete settings, so this one is the
        // only key missing and the message must name it.
        t.Host().RemoveSetting(r.key);
        scheme_test::ExpectRaise([&] { t.Build(r.job.id); }, 553, ("Missing parameter: " + r.key).c_str());
    }
}

TEST_F(MtkWct, AHeapWithoutRoomIsRefused)
{
    // Failing an early, a middle and a later allocation checks that the blocks obtained before the
    // failure are released again.
    for (std::uint32_t n : {1u, 5u, 9u}) {
        scheme_test::SchemeOnHost t;
        Prepare(t, Fdm5Job());
        t.Host().FailMallocAt(n);
        try {
            t.Build(kWct);
            ADD_FAILURE() << "no error at allocation " << n;
        } catch (const sim::HostException& e) {
            EXPECT_EQ(e.code, 553u);
            EXPECT_NE(e.message.find("Allocation of "), std::string::npos) << e.message;
        }
        t.Destroy();
        EXPECT_EQ(t.Host().LiveAllocations(), 0u);
    }
}

// ---------------------------------------------------------------- failed sockets

struct SocketCase {
    const char* name;
    Job job;
    PerSocket bad;
    std::vector<std::string> lines;
    std::uint8_t failed;
};

std::vector<SocketCase> SocketCases()
{
    std::vector<SocketCase> c;
    Job j = ReserveJob();
    // The reserve equals the partition's size, so there is no spare block. Bad block 5 pushes the
    // partition's last block to 7, where partition 3 starts.
    j.settings.parts[2].max_blks = 3;
    c.push_back(
        {"a partition passing its reserve", j, {{{}, {5}, {}, {}}}, {"Image blocks do not fit on DUT3 \n"}, 0x2});
    j = Mode3Job();
    // On clean sockets the code area ends at block 8, just in front of 9. One bad block moves its
    // last block onto 9 itself.
    j.settings.fs_physical = 9;
    c.push_back({"a code block on FS_P", j, {{{}, {3}, {}, {}}}, {"FS Image start after 9, on DUT3, currently 9 \n"},
                 0x2});
    j = Mode3Job();
    // A clean region takes the values 0..243. The bad block 100 lies inside socket 2's region and
    // lowers its capacity by one, so 243 no longer fits there but does on the other sockets.
    PutMapTable(j.image, j.settings.map_table_offset, {0, 1, 2, 243});
    c.push_back({"a map value beyond the socket's capacity", j, {{{}, {}, {100}, {}}},
                 {"Image blocks do not fit on DUT2 \n"}, 0x4});
    j = Fdm5Job();
    j.settings.fmd = kFdm4;
    j.settings.map_table_offset = 2112;
    c.push_back({"FDM 4.x in mode 1 with a file system", j, {{{}, {}, {}, {}}},
                 {"Format 3 does not use FMD4x \n", "Format 3 does not use FMD4x \n", "Format 3 does not use FMD4x \n",
                  "Format 3 does not use FMD4x \n"},
                 0xF});
    j = Fdm5Job();
    std::vector<std::uint32_t> gapped = {0, 1};
    for (std::uint32_t n = 5; n <= 70; ++n) gapped.push_back(n);
    // Partition 0 is placed by skipping, and with block 1 bad it ends on block 2. The list has no
    // entry for 2, so there is no position from which to go on.
    PutBlockList(j.image, j.geometry, j.settings.map_table_offset, gapped);
    c.push_back({"FDM 5.0: partition 0's last block not in the list", j, {{{}, {1}, {}, {}}},
                 {"Image blocks do not fit on DUT3 \n"}, 0x2});
    j = Fdm5Job();
    PutBlockList(j.image, j.geometry, j.settings.map_table_offset,
                 {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 1024});
    c.push_back({"FDM 5.0: a list entry past the device",
                 j,
                 {{{}, {}, {13}, {}}},
                 {"Image blocks do not fit on DUT2 \n"},
                 0x4});
    j = Fdm5Job();
    // The image ends after 15 list entries, indexes 0..14, which is just enough for a socket
    // without bad blocks. Socket 3 has to skip 12 and would need index 15.
    j.image.resize(j.geometry.ImageOffset(j.settings.map_table_offset + 4 + 4 * 15));
    c.push_back({"FDM 5.0: the list ends with the image",
                 j,
                 {{{}, {}, {}, {12}}},
                 {"Image blocks do not fit on DUT1 \n"},
                 0x8});
    j = Fdm5Job();
    // Data block 101 needs a replacement from group 1, but its reserves 105, 107 and 109 are all
    // bad.
    c.push_back({"FDM 5.0: a group without a further reserve", j, {{{101, 105, 107, 109}, {}, {}, {}}},
                 {"Found too many bad blocks on DUT4, Can not allocate FS remap block \n"}, 0x1});
    // Data block 100 and the mapping table both need a block of group 0. With 104, 108, 110 and
    // 111 bad, 106 is the only reserve left and cannot serve both.
    c.push_back({"FDM 5.0: no mapping-table block above the reserves", j, {{{}, {}, {100, 104, 108, 110, 111}, {}}},
                 {"Found too many bad blocks on DUT2, Can not allocate FS remap block \n"}, 0x4});
    return c;
}

TEST_F(MtkWct, FailsTheSocketsWhoseBlocksDoNotFitAndGoesOnWithTheOthers)
{
    for (const SocketCase& c : SocketCases()) {
        SCOPED_TRACE(c.name);
        scheme_test::SchemeOnHost t;
        Prepare(t, c.job);
        t.Build(c.job.id);
        // Reaching all four sockets makes the power-up fail as a whole. Otherwise it succeeds and
        // the failed sockets appear in the reports alone.
        EXPECT_EQ(t.PowerUp(Masks(c.bad)), c.failed == 0xF ? 1 : 0);
        EXPECT_EQ(t.ChecksLog(), c.lines);
        std::uint8_t reported = 0;
        for (const sim::FailReport& f : t.Host().FailReports()) {
            EXPECT_EQ(f.op, AlgorithmTypes::DEV_OP_READ);
            EXPECT_EQ(f.data, 0u);
            reported |= f.dut_mask;
        }
        EXPECT_EQ(reported, c.failed);
    }
}

// ---------------------------------------------------------------- pages

TEST_F(MtkWct, Mode3PagesCarryTheBootTableTheListAndTheBlockTable)
{
    // H = 2 with partition 1 at 10: the boot block table lists image blocks
    // 3..8; the list at partition 1's last page; partition 2's block table.
    Job job = Mode3Job();
    job.geometry.pages = 4;
    job.settings.parts = {{2, 8}, {10, 2}, {12, 3, kTable | kResb}};
    job.settings.map_table_offset = 21 * 4 * 2112;
    job.image.assign(std::size_t(21) * 4 * 2112, 0);
    PutMapTable(job.image, job.settings.map_table_offset, {0, 1, 2, 3});
    Start(job);
    ASSERT_EQ(PowerUp({{{}, {5}, {}, {}}}), 0);
    s.MakeImage(2, 14);
    // Image blocks 2..15 on DUT 1 (block 5 bad) and on the others.
    const std::uint32_t place[2][14] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13},
                                        {0, 1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13, 14}};
    auto placed = [&](unsigned i, std::uint32_t logical) { return place[i == 1 ? 1 : 0][logical - 2]; };
    // Compares one page on all four sockets with the image page after a patch for each socket. An
    // ASSERT in here leaves only the lambda, so the pages checked afterwards still run.
    auto expect = [&](std::uint32_t block, std::uint32_t page, auto patch) {
        const auto got = s.PageData(block, page);
        ASSERT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT) << block << "/" << page;
        for (unsigned i = 0; i < 4; ++i) {
            Bytes want(s.ImagePage(block, page), s.ImagePage(block, page) + 2112);
            patch(i, want.data());
            // The expected spare bytes are made from the patched page, so this has to follow the
            // patch.
            want = WithWctSpare(want, 2048, 1, kFdm4, false, 0);
            EXPECT_EQ(Bytes(got.data[i], got.data[i] + 2112), want) << "DUT " << i << " " << block << "/" << page;
        }
    };
    expect(2, 0, [&](unsigned i, std::uint8_t* p) {
        // The same six entries are repeated in eight groups 64 bytes apart. They give the places
        // of image blocks 3..8, and on socket 1 the entry for block 5 is 4 and the one for block 6
        // is 5, the value under which the bad block is listed being left out.
        for (unsigned g = 0; g < 8; ++g)
            for (unsigned r = 1; r <= 6; ++r) mtktest::Put16(p + 64 * g + 50 + 2 * (r - 1), placed(i, 2 + r));
    });
    expect(10, 3, [&](unsigned i, std::uint8_t* p) {
        // The records are 16 bytes apart. The first two hold the places of partitions 1 and 2,
        // which start at image blocks 10 and 12, and the other eight hold 0.
        for (unsigned k = 0; k < 10; ++k) Put32(p + 8 + 16 * k, k < 2 ? placed(i, k == 0 ? 10 : 12) : 0);
        std::copy_n("ENFB", 4, p + 28);
        Put32(p + 160, 2);
    });
    expect(12, 0, [&](unsigned i, std::uint8_t* p) {
        Put32(p, placed(i, 13));
        Put32(p + 4, placed(i, 14));
        Put32(p + 8, placed(i, 15));  // the block behind the partition
    });
    // Page 1 would start behind the table's end: not built.
    EXPECT_EQ(s.PageData(12, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(s.PageData(10, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(MtkWct, OnA16BitDeviceReadsTheImageWordsSwappedAndBuildsPagesInBusOrder)
{
    // 1024 + 32 words a page; the image stores each word byte-swapped.
    Job job = Mode3Job();
    job.settings.ecc = 2;
    const Bytes plain = job.image;
    job.image = Swapped(plain);
    Prepare(s, job);
    s.params.dev_width = 16;
    // Sizes count 16-bit words here: 1024 + 32 words are the same 2112 bytes a page as on the
    // 8-bit device, so the image layout stays the same.
    s.params.page_size = 1024;
    s.params.spare_size = 32;
    s.Build(kWct);
    ASSERT_EQ(s.PowerUp(Masks({{{}, {22}, {}, {}}})), 0);
    EXPECT_EQ(Map(s, 1, 16, 20), (Blocks{21, 23, 24, 25, 20}));
    // The pattern page: the page in front of the map table, the region's bad
    // blocks + 12 at bytes 64 and 320, layout 2 over the swapped-back words.
    s.MakeImage(2, 19);
    const auto got = s.PageData(20, 0);
    ASSERT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    for (unsigned i = 0; i < 4; ++i) {
        const auto pattern = plain.begin() + job.settings.map_table_offset - 2112;
        Bytes want(pattern, pattern + 2112);
        // Bad block 22 lies in the file-system region of socket 1, which makes its value 1 + 12 =
        // 13. The other sockets have no bad block there and carry 12.
        Put32(want.data() + 64, i == 1 ? 13 : 12);
        Put32(want.data() + 320, i == 1 ? 13 : 12);
        want = Swapped(WithWctSpare(want, 2048, 2, kFdm4, true, 0));
        EXPECT_EQ(Bytes(got.data[i], got.data[i] + 2112), want) << "DUT " << i;
    }
    // The boot block table in the image's words.
    const auto boot = s.PageData(2, 0);
    // The page is swapped back to natural order first, because the table entries and the spare are
    // built there. The last swap then gives the order on the bus.
    Bytes want = Swapped(Bytes(s.ImagePage(2, 0), s.ImagePage(2, 0) + 2112));
    for (unsigned g = 0; g < 8; ++g)
        for (unsigned r = 1; r <= 6; ++r) mtktest::Put16(want.data() + 64 * g + 50 + 2 * (r - 1), r < 3 ? r : 0);
    want = Swapped(WithWctSpare(want, 2048, 2, kFdm4, false, 0));
    EXPECT_EQ(Bytes(boot.data[0], boot.data[0] + 2112), want);
}

}  // namespace

namespace {

// This has a suite name of its own because GoogleTest does not allow TEST and TEST_F to share one,
// and MtkWct already belongs to the fixture.
TEST(MtkWct16Bit, Fdm5ReadsTheBlockListAndRegionsInTheImagesWordsAndPatchesTheMappingTableInBusOrder)
{
    Job job = Fdm5Job();
    job.image = Swapped(job.image);
    scheme_test::SchemeOnHost t;
    Prepare(t, job);
    t.params.dev_width = 16;
    t.params.page_size = 1024;
    t.params.spare_size = 32;
    t.Build(kWct);
    ASSERT_EQ(t.PowerUp(Masks({{{}, {}, {101}, {}}})), 0);
    EXPECT_EQ(Map(t, 0, 0, 9), (Blocks{0, 1, 2, 3, 4, 5, 11, 12, 13, 14}));
    EXPECT_EQ(Map(t, 2, 13, 17), (Blocks{111, 100, 105, 102, 103}));
    t.MakeImage(12, 2);
    const auto page = t.PageData(13, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    for (unsigned i = 0; i < 4; ++i) {
        Bytes natural = Swapped(Bytes(t.ImagePage(13, 0), t.ImagePage(13, 0) + 2112));
        if (i == 2) {  // the replaced data block's row, then its group's next
            // Each data block has a two-byte row from the start of the table, so byte 2 is data
            // block 1. It now points to row 2 of its group, which is block 105.
            mtktest::Put16(&natural[2], 2);
            // The last 16 of the table's 24 bytes hold one two-byte value for each group, so group
            // 1's is at byte 10. Row 2 has just been used, and its next row is 3.
            mtktest::Put16(&natural[24 - 16 + 2], 3);
        }
        const Bytes want = Swapped(WithWctSpare(natural, 2048, 1, kFdm5, true, 0));
        EXPECT_EQ(Bytes(page.data[i], page.data[i] + 2112), want) << "DUT " << i;
    }
}

}  // namespace
