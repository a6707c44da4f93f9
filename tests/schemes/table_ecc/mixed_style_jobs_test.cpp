// "Mixed style Multiple Partition" on the simulated programmer, as the host
// drives a job: four sockets with different bad blocks, what each device
// holds afterwards page by page (the table pages byte for byte), the tables
// read back at the next power-up, and the streamed path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "data_job.h"
#include "image_blocks_e2e.h"
#include "mixed_style_table.h"
#include "ose.h"

using namespace e2;

namespace sim {
// The build's name in test listings.
inline void PrintTo(FpgaBuild build, std::ostream* out)
{
    *out << (build == FpgaBuild::Standard ? "standard" : build == FpgaBuild::SpeedUp ? "speed-up" : "Flux-Drive");
}
}  // namespace sim

namespace {

using mixedtest::kAbsent;
using mixedtest::kMixedStyleId;
using mixedtest::Partition;
using Blocks = std::vector<std::uint32_t>;
using Placement = std::map<std::uint32_t, std::uint32_t>;  // device block -> the image block it holds
using Bytes = std::vector<std::uint8_t>;

// The parity bytes of a sector whose data bytes are 0xFF. A table page that lists no bad block has
// them in sector 0 as well: the signature at bytes 514..517 does not change the parity, so DUT 3's
// sector 0 in the job below equals this value too.
const Bytes kErasedSectorParity = {0x3F, 0x27, 0x56, 0xF5, 0x29, 0xD8, 0x61, 0xD9, 0x9D, 0x14};

bool ConsoleHas(const std::string& text) { return ose::ConsoleText().find(text) != std::string::npos; }

// P1 = 0..999 (990 data blocks, skip), P2 = 1000..1023 (2 data blocks,
// bad-block map with reverse skip): image blocks 990..1021 carry no data,
// 1022 and 1023 are the table copies.  The job programs image blocks 0..7
// and 1016..1023; the host's image is the whole device's, pseudo-random in
// those pieces and erased elsewhere.
struct TwoPartitionJob {
    // Sets up the host before Initialize runs: the selection, the partition keys, the planted bad
    // blocks, then the image. P1 has 10 blocks beyond its data, so a socket may have up to 10 bad
    // blocks there; P2 has 22 to spare.
    TwoPartitionJob(SimBench& bench, const std::array<Blocks, 4>& bad, const Blocks& selected) : low(0, 8), high(1016, 8)
    {
        skip2e2e::SelectOnly(bench, kMixedStyleId, selected);
        mixedtest::SetPartitions(bench.Host(), {{0, 999, 990}, {1000, 1023, 2, kAbsent, 2}});
        bench.PlantBadBlocks(bad);
        // The host's image spans the device, so a block's offset is its number times kBlockBytes.
        // Image block 1016 therefore goes to 1016 * kBlockBytes, although it is the first block of
        // `high`.
        Bytes image(static_cast<std::size_t>(kDevBlocks) * kBlockBytes, 0xFF);
        std::copy(low.PageAt(0, 0), low.PageAt(0, 0) + 8 * static_cast<std::size_t>(kBlockBytes), image.begin());
        std::copy(high.PageAt(1016, 0), high.PageAt(1016, 0) + 8 * static_cast<std::size_t>(kBlockBytes),
                  image.begin() + 1016 * static_cast<std::ptrdiff_t>(kBlockBytes));
        bench.Host().SetImage(std::move(image));
    }
    // Kept as members because the tests take their program windows from them after the constructor
    // has run.
    skip2e2e::ImagePart low, high;
};

// Each device block of `placed` holds its image block; page 0 of the table
// blocks is the socket's table page instead (signature by the image block).
void ExpectBlocks(const SimBench& bench, int dut, const Bytes& image, const Placement& placed, const Blocks& bad,
                  const std::set<std::uint32_t>& table_blocks)
{
    // Device blocks missing from `placed` are not looked at, so the callers add ProgrammedBlocks
    // or ProgrammedPages to show that nothing else was written.
    for (const auto& p : placed) {
        const std::uint32_t device = p.first, source = p.second;
        if (!table_blocks.count(source)) {
            EXPECT_TRUE(BlockHolds(bench, dut, device, image, source));
            continue;
        }
        // The signature follows the image block and not the place: where device block 1023 is bad,
        // image block 1023 lies in device block 1022 and still carries "Bbt0". The list is the
        // socket's own, so the same copy differs from socket to socket.
        const Bytes expected =
            mixedtest::ExpectedTablePage(ImagePage(image, source, 0), source == kDevBlocks - 1 ? "Bbt0" : "1tbB", bad);
        EXPECT_EQ(bench.Page(dut, device, 0), expected) << "table page, DUT " << dut << " block " << device;
        // From page 1 on a table block holds plain image data. The ASSERT leaves the helper at the
        // first wrong page, so a misplaced block does not report each of its pages.
        for (std::uint32_t page = 1; page < kPages; ++page)
            ASSERT_EQ(bench.Page(dut, device, page), ImagePage(image, source, page))
                << "DUT " << dut << " block " << device << " page " << page;
    }
}

// Sectors lie 528 bytes apart and end with their ten parity bytes: sector 0 has them at 518..527,
// sector 1 at 1046..1055. The page must be long enough for the sector asked for.
Bytes SectorParity(const Bytes& page, unsigned sector)
{
    const auto at = page.begin() + 528 * sector + 518;
    return Bytes(at, at + 10);
}

class MixedStyleJob : public ::testing::TestWithParam<sim::FpgaBuild> {};

TEST_P(MixedStyleJob, TablesAndDataLandPerSocketAndReadBackAtTheNextPowerUp)
{
    SimBench bench(BenchFor(GetParam()));
    sim::SimHost& host = bench.Host();
    host.SetValue("bad block detection", 2);
    // One case per socket. DUT 0 loses the last block, which pushes both table copies down by one;
    // DUT 1 loses a data block, which moves image blocks 5..7 up by one; DUT 2 has 11 bad blocks
    // in P1, one over the limit; DUT 3 has none.
    const std::array<Blocks, 4> bad = {{{1023}, {5}, {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110}, {}}};
    // The selection also names 1016..1021, which carry no data. Initialize has to take them out
    // again, as the list of selected blocks read back after it shows.
    TwoPartitionJob job(bench, bad, {0, 1, 2, 3, 4, 5, 6, 7, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023});
    const Bytes& image = host.Image();

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    std::vector<std::uint32_t> selected;
    for (std::uint32_t b = 0; b < kDevBlocks; ++b)
        if (host.MapSelected(1, b)) selected.push_back(b);
    EXPECT_EQ(selected, (std::vector<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 1022, 1023}));

    // Blank parts hold no table: the factory marks are scanned instead.
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(host, "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_TRUE(HasLine(host, "There are too many bad blocks(11) in partition#0 on DUT2, only #10 BB allowed\n"));
    // The second field is a socket mask, so 0x4 is DUT 2 alone. The same list is compared again
    // after each later stage: a further entry would mean that another socket had failed.
    const std::vector<sim::FailReport> dut2_failed = {{AlgorithmTypes::DEV_OP_BBMARK, 0x4, 0, 1}};
    EXPECT_EQ(host.FailReports(), dut2_failed);

    EXPECT_EQ(nand->Erase(), 0);
    ImagePageInfo windows[2] = {job.low.Window(), job.high.Window()};
    // Under operation 10 image block 0 trades places with table block 1023. The low window thus
    // writes the first table copy and the high window writes image block 0, so the devices hold
    // the full layout only after both.
    for (ImagePageInfo& w : windows) {
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    EXPECT_EQ(host.FailReports(), dut2_failed) << "the other sockets went on";

    const std::set<std::uint32_t> tables = {1022, 1023};
    ExpectBlocks(bench, 0, image, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {1022, 1023}, {1021, 1022}},
                 bad[0], tables);
    ExpectBlocks(bench, 1, image, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {6, 5}, {7, 6}, {8, 7}, {1023, 1023}, {1022, 1022}},
                 bad[1], tables);
    ExpectBlocks(bench, 3, image, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}, {1023, 1023}, {1022, 1022}},
                 bad[3], tables);
    // The exact sets catch writes that ExpectBlocks cannot see, such as a table copy on DUT 0's
    // bad block 1023 or data on DUT 1's bad block 5.
    EXPECT_EQ(ProgrammedBlocks(bench, 0), (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 1021, 1022}));
    EXPECT_EQ(ProgrammedBlocks(bench, 1), (std::set<std::uint32_t>{0, 1, 2, 3, 4, 6, 7, 8, 1022, 1023}));
    EXPECT_TRUE(ProgrammedBlocks(bench, 2).empty());
    EXPECT_EQ(ProgrammedBlocks(bench, 3), (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 1022, 1023}));

    // The sector parities as the target's controller computes them.
    EXPECT_EQ(bench.Page(0, 1022, 0)[514], 'B');
    // Fixed bytes check the encoding independently of ExpectedTablePage. The two values differ
    // because DUT 0's table lists block 1023 and DUT 1's lists block 5.
    EXPECT_EQ(SectorParity(bench.Page(0, 1022, 0), 0), (Bytes{0x7E, 0x18, 0x64, 0x6E, 0xEE, 0x05, 0x4B, 0xE4, 0xA9, 0x1B}));
    EXPECT_EQ(SectorParity(bench.Page(1, 1023, 0), 0), (Bytes{0x5B, 0x02, 0x1C, 0x80, 0x15, 0xC9, 0x49, 0xBE, 0xE9, 0x63}));
    EXPECT_EQ(SectorParity(bench.Page(3, 1023, 0), 0), kErasedSectorParity);
    // A block takes two bits in the table, so 1024 blocks fill 256 bytes, all within sector 0. The
    // other three sectors stay erased on each socket.
    for (unsigned sector = 1; sector < 4; ++sector)
        for (int dut : {0, 1, 3}) EXPECT_EQ(SectorParity(bench.Page(dut, dut == 0 ? 1022 : 1023, 0), sector), kErasedSectorParity);

    // The power-down re-scan reads the tables just written: nothing changed.
    nand->PowerDown();
    EXPECT_FALSE(HasLine(host, "Inconsistent Bad Block Info"));
    EXPECT_EQ(host.FailReports(), dut2_failed);

    // A mark cleared between the jobs stays bad: the table says so.
    for (std::uint32_t page : {0u, 1u}) bench.WriteSpare(1, 5, page, 0, {0xFF});
    // Dropping the recorded operations leaves just the coming power-up's reads for ReadBlocks;
    // otherwise the earlier verify reads would be in the sets too.
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();
    ose::ConsoleClear();
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(ConsoleHas("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#1022, page#0(0 based)\n"));
    EXPECT_TRUE(ConsoleHas("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#1023, page#0(0 based)\n"));
    EXPECT_TRUE(ConsoleHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
    for (int dut : {0, 1, 3}) {
        EXPECT_EQ(ReadBlocks(bench, dut, 0), (std::set<std::uint32_t>{1022, 1023})) << "DUT " << dut;
        EXPECT_TRUE(ReadBlocks(bench, dut, 1).empty()) << "no factory scan, DUT " << dut;
    }
    // Socket numbers run against DUT numbers: DUT 0 is Skt4, DUT 1 is Skt3 and DUT 3 is Skt1.
    // Block 5 is still listed although its marks now read 0xFF, so the entry can only come from
    // the table.
    EXPECT_TRUE(HasLine(host, "Skt4 bad blocks= < 1> 1023,"));
    EXPECT_TRUE(HasLine(host, "Skt3 bad blocks= < 1> 5,"));
    EXPECT_TRUE(HasLine(host, "Skt1 bad blocks= < 0>"));

    // A read of the programmed blocks through DUT 1: the data in order; the
    // blocks without a place read erased; the table blocks as they lie.
    host.SetCurrentOp(0);
    sim::NandFpga& fpga = bench.Fpga();
    // Bits 8 and 9 are replaced by 01 to pick DUT 1 for the read, and the other status bits are
    // kept.
    fpga.SetDutStatus(static_cast<std::uint16_t>((fpga.DutStatus() & ~0x0300u) | (1u << 8)));
    // Zeros differ from the erased value, so a block that the read leaves untouched cannot pass as
    // erased.
    Bytes back(8 * static_cast<std::size_t>(kBlockBytes), 0x00);
    ImagePageInfo w = Window(back, 0, 8);
    EXPECT_EQ(nand->Read(w), 0);
    EXPECT_TRUE(std::equal(back.begin(), back.end(), image.begin()));
    std::fill(back.begin(), back.end(), 0x00);
    // The same buffer serves a second window. The offset has to move together with first_block, as
    // it is the window's place in the whole image.
    w.first_block = 1016;
    w.data_offset = 1016 * kBlockBytes;
    EXPECT_EQ(nand->Read(w), 0);
    for (std::uint32_t b = 1016; b < 1022; ++b)
        EXPECT_EQ(Bytes(back.begin() + (b - 1016) * kBlockBytes, back.begin() + (b - 1015) * kBlockBytes),
                  Bytes(kBlockBytes, 0xFF))
            << "block " << b;
    // Image block 1023 is the eighth block of this window and so starts at 7 * kBlockBytes. Its
    // page 0 is compared with the device and not with the image, because the table page took the
    // image page's place.
    EXPECT_EQ(Bytes(back.begin() + 7 * kBlockBytes, back.begin() + 7 * kBlockBytes + kPageBytes), bench.Page(1, 1023, 0));
    nand->PowerDown();
    EXPECT_EQ(host.FailReports(), dut2_failed);
}

// GoogleTest accepts only letters, digits and underscores in these names and rejects duplicates. A
// third build in the list below would need a branch of its own here, as everything but Standard is
// called SpeedUp.
std::string BuildName(const ::testing::TestParamInfo<sim::FpgaBuild>& info)
{
    return info.param == sim::FpgaBuild::Standard ? "Standard" : "SpeedUp";
}

INSTANTIATE_TEST_SUITE_P(Builds, MixedStyleJob, ::testing::Values(sim::FpgaBuild::Standard, sim::FpgaBuild::SpeedUp),
                         BuildName);

TEST(MixedStyleJobs, TableDetectionWithoutFallbackFailsEverySocketOfBlankParts)
{
    SimBench bench;
    // Nothing is programmed before the scan, so no socket holds a table copy in blocks 1022 and
    // 1023.
    skip2e2e::SelectOnly(bench, kMixedStyleId, {0, 1});
    mixedtest::SetPartitions(bench.Host(), {{0, 999, 990}, {1000, 1023, 2, kAbsent, 2}});
    ExpectTableScanWithoutFallbackFails(bench);
}

TEST(MixedStyleJobs, InPlaceTableBlockBadOnSomeSocketsIsNeitherBlankCheckedNorWrittenThere)
{
    // One style-3 partition: every block's page 0 a table page; block 4 bad on DUT 0 and 2.
    SimBench bench;
    sim::SimHost& host = bench.Host();
    skip2e2e::SelectOnly(bench, kMixedStyleId, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Length 10 fills the range 0..9, so there is no spare block. With style 3 nothing moves: a
    // socket simply goes without the data of a block that is bad on it.
    mixedtest::SetPartitions(host, {{0, 9, 10, kAbsent, 3}});
    bench.PlantBadBlock(0, 4);
    bench.PlantBadBlock(2, 4);
    skip2e2e::ImagePart part(0, 10);
    host.SetImage(Bytes(part.PageAt(0, 0), part.PageAt(0, 0) + 10 * static_cast<std::size_t>(kBlockBytes)));
    const Bytes& image = host.Image();

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(nand->Erase(), 0);
    EXPECT_EQ(nand->BlankCheck(), 0) << "the marked block is not blank-checked where it is bad";
    ImagePageInfo w = part.Window();
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());

    const std::set<std::uint32_t> tables = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    // `without4` leaves out block 4 for DUT 0 and DUT 2, where it is bad. No other block shifts,
    // unlike with the skip styles, so both maps send each block to itself.
    Placement all, without4;
    for (std::uint32_t b = 0; b < 10; ++b) {
        all[b] = b;
        if (b != 4) without4[b] = b;
    }
    ExpectBlocks(bench, 0, image, without4, {4}, tables);
    ExpectBlocks(bench, 1, image, all, {}, tables);
    ExpectBlocks(bench, 2, image, without4, {4}, tables);
    ExpectBlocks(bench, 3, image, all, {}, tables);
    // ExpectBlocks was not told about block 4 on these sockets, so its being left unwritten is
    // checked separately.
    for (int dut : {0, 2}) EXPECT_EQ(ProgrammedPages(bench, dut, 4), std::set<std::uint32_t>{}) << "DUT " << dut;
    nand->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

// ---- The streamed path ----

TEST(MixedStyleJobs, StreamedProgramStopsAtTheExchangedTableBlock)
{
    // The flag is a global and outlives a test, so it is set again before the bench is built.
    bDisable_FD = false;  // as at module load
    SimBench bench(FluxDriveBench());
    sim::SimHost& host = bench.Host();
    const std::array<Blocks, 4> bad = {{{1023}, {5}, {}, {}}};
    TwoPartitionJob job(bench, bad, {0, 1, 2, 3, 4, 5, 6, 7, 1022, 1023});
    const Bytes& image = host.Image();

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    ose::ConsoleClear();
    ImagePageInfo w = job.low.Window();
    // These two fields turn the ordinary window into a streamed one that starts at the beginning
    // of the stream.
    w.src_kind = 4;
    w.stream_offset = 0;
    const sim::HostException e = Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "buf_p != data_pp[0]");
    EXPECT_TRUE(ConsoleHas("This special BBM might can't run with FD\n"));
    EXPECT_TRUE(ConsoleHas("blk_idx = #0 page_idx = #0 ")) << "logical block 0 takes the table block's pages";
    // The stop is an exception for the whole pass and not a device failure, so no socket is
    // reported.
    EXPECT_TRUE(host.FailReports().empty());

    // Logical block 0 is the table copy of image block 1023: its table page
    // (per socket) went out; its next page, fetched into the scheme's own
    // buffer, stopped the pass.  Nothing else was written.
    const std::uint32_t placed[4] = {1022, 1023, 1023, 1023};
    // On DUT 0 block 1023 is bad, so its copy sits in 1022; the others have it in 1023. Exactly
    // one block with exactly page 0 written shows where the pass ended.
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(ProgrammedBlocks(bench, s), std::set<std::uint32_t>{placed[s]}) << "DUT " << s;
        EXPECT_EQ(ProgrammedPages(bench, s, placed[s]), std::set<std::uint32_t>{0}) << "DUT " << s;
        EXPECT_EQ(bench.Page(s, placed[s], 0), mixedtest::ExpectedTablePage(ImagePage(image, 1023, 0), "Bbt0", bad[s]));
    }
}

TEST(MixedStyleJobs, SkipPartitionsAloneGiveTheSameDevicesOnEveryBuild)
{
    // Two skip partitions; image blocks 4, 5 and 9..11 carry no data.
    const std::array<Blocks, 4> bad = {{{2}, {7, 8}, {}, {3, 7}}};
    constexpr std::uint32_t kBlocks = 12;
    // Holds the pages of the standard build, which runs first; the two later builds are compared
    // with them.
    std::vector<Bytes> first;
    for (sim::FpgaBuild build : {sim::FpgaBuild::Standard, sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive}) {
        SCOPED_TRACE(static_cast<int>(build));
        bDisable_FD = false;  // as at module load
        SimBench bench(BenchFor(build));
        sim::SimHost& host = bench.Host();
        skip2e2e::SelectOnly(bench, kMixedStyleId, Blocks{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        mixedtest::SetPartitions(host, {{0, 5, 4}, {6, 11, 3}});
        bench.PlantBadBlocks(bad);
        skip2e2e::ImagePart part(0, kBlocks);
        host.SetImage(Bytes(part.PageAt(0, 0), part.PageAt(0, 0) + kBlocks * static_cast<std::size_t>(kBlockBytes)));
        StdNand* nand = bench.Nand();
        ASSERT_EQ(nand->Initialize(), 0);
        host.SetCurrentOp(10);
        ASSERT_EQ(nand->PowerUp(), 0);
        ImagePageInfo w = part.Window();
        // Only this build gets its data as a stream. No partition here has table pages, so the
        // streamed program runs to its end and returns 0.
        if (build == sim::FpgaBuild::FluxDrive) {
            w.src_kind = 4;
            w.stream_offset = 0;
        }
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
        nand->PowerDown();
        EXPECT_TRUE(host.FailReports().empty());

        std::vector<Bytes> pages;
        // The order of socket, block and page is the same for each build, so equal positions in
        // two lists mean the same page.
        for (int s = 0; s < 4; ++s)
            for (std::uint32_t b = 0; b < kBlocks; ++b)
                for (std::uint32_t p = 0; p < kPages; ++p) pages.push_back(bench.Page(s, b, p));
        if (first.empty()) {
            first = pages;
            const Bytes& image = host.Image();
            // DUT 0 skips block 2, so image block 2 lands in 3. In P2, DUT 1 skips 7 and 8, which
            // sends image block 7 to 9; DUT 3 skips 7, which sends 7 to 8 and 8 to 9.
            EXPECT_TRUE(BlockHolds(bench, 0, 3, image, 2));
            EXPECT_TRUE(BlockHolds(bench, 1, 9, image, 7)) << "P2's data from block 6 on, skipped";
            EXPECT_TRUE(BlockHolds(bench, 3, 9, image, 8));
            EXPECT_EQ(ProgrammedBlocks(bench, 2), (std::set<std::uint32_t>{0, 1, 2, 3, 6, 7, 8}));
        } else {
            // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents of all
            // pages.
            EXPECT_TRUE(pages == first) << "devices differ from the standard build's";
        }
    }
}

}  // namespace
