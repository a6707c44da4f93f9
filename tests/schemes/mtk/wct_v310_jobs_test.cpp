// "MTK WCT/SE2/CS5 Style V310" as the host runs a job on four sockets with
// different bad blocks (erase, program, verify), its image an IM file built
// here: where each block lands, the pages in the sector layout, the pages
// the scheme changes (BRLYT, CBR, list, space, mapping tables, substituted
// file-system data, the dummy block's remark) with their BCH codes, the
// streamed path refused, and the bad blocks read back from the BI words.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "data_job.h"
#include "itpp_bch.h"
#include "mtk_im_file.h"
#include "mtk_job.h"
#include "ose.h"
#include "scan_report.h"

namespace {

using imtest::Bytes;
using imtest::ImFile;
using imtest::Put16;
using imtest::Put32;
using mtkjob::Places;
using BadSet = std::set<std::uint32_t>;

constexpr std::uint32_t kMain = 2048, kPages = 64, kBlocks = 22;

const std::set<std::uint32_t> kProgrammed = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 20};

Bytes StandardImage()
{
    Bytes fill;
    std::set<std::uint32_t> filled = kProgrammed;
    filled.insert(16);
    mtkjob::FillBlocks(fill, filled);
    return imtest::StandardLayout(kPages).Build(kBlocks, fill);
}

// The places of one socket and the per-socket values of its pages.
struct Expected {
    std::uint32_t dummy;
    std::vector<std::uint32_t> boot;   // logical 1..4
    std::vector<std::uint32_t> code;   // logical 5..13
    std::vector<std::uint32_t> index;  // control-list positions of logical 5..13
    std::uint32_t data;                // logical 17
    std::vector<std::uint32_t> maps;   // logical 18..20
    std::uint32_t second, boot_end, rec1_first, rec1_end;
    std::uint32_t i0, code_end;
    std::array<std::array<std::uint32_t, 3>, 5> records;  // code records: first, last, end page
};

const std::array<BadSet, 4> kBad = {{{107, 1023}, {7}, {101}, {1}}};

std::array<Expected, 4> ExpectedPlaces()
{
    Expected s0;
    s0.dummy = 1022;
    s0.boot = {0, 1, 2, 3};
    s0.code = {6, 7, 9, 10, 13, 11, 12, 14, 15};
    s0.index = {6, 7, 9, 10, 13, 11, 12, 14, 15};
    s0.data = 106;
    s0.maps = {100, 101, 102};
    s0.second = 128, s0.boot_end = 384, s0.rec1_first = 128, s0.rec1_end = 384;
    s0.i0 = 6, s0.code_end = 8;
    s0.records = {{{384, 511, 575}, {576, 703, 703}, {704, 895, 895}, {896, 959, 959}, {960, 1023, 1023}}};
    Expected s1 = s0;  // image 0's block 6 replaced from behind the image, keeping its position
    s1.dummy = 1023;
    s1.code[1] = 8;
    s1.data = 107;
    s1.records[0] = {384, 575, 575};
    Expected s2 = s0;  // map block 101 replaced by group 1's first reserve
    s2.dummy = 1023;
    s2.data = 107;
    s2.maps = {100, 103, 102};
    Expected s3;  // boot region 0 skips block 1: everything behind moves one on
    s3.dummy = 1023;
    s3.boot = {0, 2, 3, 4};
    s3.code = {7, 8, 10, 11, 14, 12, 13, 15, 16};
    s3.index = s3.code;
    s3.data = 107;
    s3.maps = {100, 101, 102};
    s3.second = 192, s3.boot_end = 448, s3.rec1_first = 192, s3.rec1_end = 448;
    s3.i0 = 7, s3.code_end = 9;
    s3.records = {{{448, 575, 639}, {640, 767, 767}, {768, 959, 959}, {960, 1023, 1023}, {1024, 1087, 1087}}};
    return {s0, s1, s2, s3};
}

Places PlacesOf(const Expected& e)
{
    Places places{{0, e.dummy}, {17, e.data}};
    for (std::uint32_t k = 0; k < 4; ++k) places[1 + k] = e.boot[k];
    for (std::uint32_t k = 0; k < 9; ++k) places[5 + k] = e.code[k];
    for (std::uint32_t k = 0; k < 3; ++k) places[18 + k] = e.maps[k];
    return places;
}

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// The natural page a socket gets before the sector layout, and whether the
// scheme changed it (then each sector carries a fresh code).
std::pair<Bytes, bool> SocketPage(const Bytes& image, const Expected& e, int socket, std::uint32_t block,
                                  std::uint32_t page)
{
    Bytes p = mtkjob::ImagePage(image, block, page);
    auto index = [&](std::uint32_t logical) {
        return logical >= 5 && logical <= 13 ? e.index[logical - 5] : 0xFFFFFFFFu;
    };
    if (block == 1 && page == 1) {
        Put32(&p[12], e.second);
        Put32(&p[16], e.boot_end);
        Put32(&p[28], e.rec1_first);
        Put32(&p[32], e.rec1_end);
        return {p, true};
    }
    if (block == 5 && page == 0) {
        Put32(&p[64], e.i0);
        return {p, true};
    }
    if (block == 5 && page == 2) {
        Put32(&p[20], e.i0 - 1);
        Put32(&p[24], e.i0);
        Put32(&p[28], e.code_end);
        for (std::uint32_t j = 1; j <= 2; ++j) {  // not the U-image (3), not the B-image (4)
            Put32(&p[16 * j + 36], e.records[j][0]);
            Put32(&p[16 * j + 40], e.records[j][2]);
        }
        return {p, true};
    }
    if (block == 5 && page == 3) {
        for (std::uint32_t j = 1; j <= 2; ++j) {
            const std::uint32_t w = 2 + 3 * (j - 1);
            Put32(&p[4 * w], e.records[j][0] / kPages);
            Put32(&p[4 * w + 4], e.records[j][1] / kPages);
            Put32(&p[4 * w + 8], e.records[j][1] / kPages);
        }
        Put32(&p[4 * 32], e.records[3][0] / kPages);
        Put32(&p[4 * 33], e.records[3][1] / kPages);
        Put32(&p[4 * 34], e.records[4][0] / kPages);
        Put32(&p[4 * 35], e.records[4][1] / kPages);
        std::uint32_t sum = 0;
        for (unsigned w = 0; w < 67; ++w) sum += Get32(&p[4 * w]);
        Put32(&p[4 * 67], sum);
        return {p, true};
    }
    if ((block == 7 || block == 9) && page == 0) {  // the mapping tables: the blocks behind the first
        for (std::uint32_t i = 0; i < (block == 7 ? 2u : 3u); ++i) Put32(&p[4 * i], index(block + 1 + i));
        return {p, true};
    }
    if (block == 17 && page == 0 && socket >= 2) {
        // DUT 2's substituted map block: its row at data byte 2, the group's
        // next row at 100 - 16 + 2; DUT 3 after it gets its own page too.
        if (socket == 2) {
            Put16(&p[2], 1);
            Put16(&p[86], 2);
        }
        return {p, true};
    }
    return {p, false};
}

Bytes DevicePage(const Bytes& image, const Expected& e, int socket, std::uint32_t block, std::uint32_t page)
{
    if (block == 0) {  // the dummy block
        Bytes p(e2::kPageBytes, 0xFF);
        if (page == 0) {
            std::copy_n("REMARKED BLOCK", 14, p.begin());
            p[512] = 0x34;
            p[513] = 0x12;
        }
        return p;
    }
    const auto [natural, changed] = SocketPage(image, e, socket, block, page);
    return imtest::SectorLayout(natural, kMain, changed);
}

// The job as a user sets it up: the BI lies at byte 512 of the sector
// layout, not where the engine looks for marks in the data file.
StdNand* StartV310Job(SimBench& bench, const Bytes& image)
{
    bench.Host().SetImage(image);
    bench.Host().SetValue("Check BB Marker In DataFile", 0);
    std::set<std::uint32_t> all;
    for (std::uint32_t b = 0; b < 1024; ++b) all.insert(b);
    return mtkjob::StartJob(bench, imtest::kV310, all, kBad);
}

TEST(MtkV310Job, PlacesTheImFileAndWritesEachSocketsPagesInTheSectorLayout)
{
    SimBench bench;
    StdNand* nand = StartV310Job(bench, StandardImage());
    EXPECT_TRUE(bench.Host().FailReports().empty());
    // The dummy block is selected; the file system's lead block and the gap are not.
    EXPECT_TRUE(bench.Host().MapSelected(1, 0));
    for (std::uint32_t b : {14u, 15u, 16u, 21u}) EXPECT_FALSE(bench.Host().MapSelected(1, b)) << b;
    mtkjob::ProgramAndVerify(bench, nand, kBlocks);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_EQ(nand->PowerDown(), 0);

    const Bytes& image = bench.Host().Image();
    const std::array<Expected, 4> expected = ExpectedPlaces();
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        mtkjob::ExpectDeviceHolds(bench, s, PlacesOf(expected[s]), [&](std::uint32_t logical, std::uint32_t page) {
            return DevicePage(image, expected[s], s, logical, page);
        });
    }
}

TEST(MtkV310Job, ChangedSectorsAreCodewordsAndAgreeWithItpp)
{
    SimBench bench;
    StdNand* nand = StartV310Job(bench, StandardImage());
    mtkjob::ProgramAndVerify(bench, nand, kBlocks);
    // The CBR page of DUT 0 (image block 5 on block 6), sector by sector.
    const Bytes page = bench.Page(0, 6, 0);
    for (unsigned i = 0; i < 4; ++i) {
        const std::uint8_t* sector = page.data() + 528 * i;
        std::vector<std::uint8_t> message, parity;
        for (unsigned k = 0; k < 520 * 8; ++k) message.push_back((sector[k / 8] >> (k % 8)) & 1u);
        for (unsigned k = 0; k < 52; ++k) parity.push_back((sector[520 + k / 8] >> (k % 8)) & 1u);
        EXPECT_TRUE(reference::BchCodewordVanishes(message, parity, 13, 0x201B, 4)) << "sector " << i;
#if defined(NAND_HAVE_ITPP)
        if (i == 1) {
            EXPECT_EQ(parity, reference::ItppBch8191Parity(4, message));
        }
#endif
    }
    // The sector's spare bytes 8..15 past the code: byte 527 and the high
    // nibble of 526 keep the image's.
    const Bytes natural = mtkjob::ImagePage(bench.Host().Image(), 5, 0);
    EXPECT_EQ(page[527], natural[kMain + 15]);
    EXPECT_EQ(page[526] & 0xF0, natural[kMain + 14] & 0xF0);
}

TEST(MtkV310Job, TheStreamedPathRefusesTheSchemeBeforeAnythingIsProgrammed)
{
    SimBench bench(FluxDriveBench());
    bDisable_FD = false;  // as at module load
    StdNand* nand = StartV310Job(bench, StandardImage());
    const sim::HostException e = mtkjob::ProgramStreamed(bench, nand, kBlocks);
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "buf_p != data_pp[0]");
    mtkjob::ExpectNothingProgrammed(bench);
}

TEST(MtkV310Job, AfterAZeroFillASecondPowerUpReadsBackExactlyTheBadBlocks)
{
    SimBench bench;
    bench.Host().SetValue("Fill bad block with zero", 1);
    bench.Host().SetValue("bad block detection", 2);
    StdNand* nand = StartV310Job(bench, StandardImage());
    // A fresh device has no remarked block: the factory scan stands in.
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Use BBMARK_DEFAULT BB mark style As error met\n"));
    mtkjob::ProgramAndVerify(bench, nand, kBlocks);
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());

    const std::size_t from = bench.Host().EventLog().size();
    ASSERT_EQ(nand->PowerUp(), 0);
    const std::vector<std::string> second(bench.Host().EventLog().begin() + static_cast<std::ptrdiff_t>(from),
                                          bench.Host().EventLog().end());
    std::vector<std::string> want, got;
    for (int s = 0; s < 4; ++s)
        want.push_back(scantest::BadBlockLine(s, std::vector<std::uint32_t>(kBad[s].begin(), kBad[s].end())));
    for (const std::string& line : second) {
        EXPECT_NE(line, "Use BBMARK_DEFAULT BB mark style As error met\n");
        if (line.rfind("Skt", 0) == 0 && line.find(" bad blocks= ") != std::string::npos) got.push_back(line);
    }
    EXPECT_EQ(got, want);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_EQ(nand->PowerDown(), 0);
}

}  // namespace
