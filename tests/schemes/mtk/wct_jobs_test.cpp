// "MTK WCT/SE2/CS5 Style" and its V306 revision as the host runs a job on
// four sockets with different bad blocks (erase, program, verify): where
// every image block lands on each device, each page the scheme builds byte
// for byte (its spare worked out from the codes' definitions), every other
// page as the image has it, and the socket that fails.
#include <gtest/gtest.h>

#include <array>
#include <set>

#include "data_job.h"
#include "mtk_job.h"
#include "mtk_wct_fixture.h"
#include "ose.h"

namespace {

using namespace wcttest;
using e2::kBlockBytes;
using mtkjob::ImagePage;
using mtkjob::Patched;
using mtkjob::Places;
using mtktest::BadSet;
using mtktest::Put16;

constexpr std::uint32_t kMain = 2048;

std::uint32_t Get32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

// The XOR of an ex-header's 32 little-endian words into bytes 24..27 of each
// of the eight 64-byte records, then the boot block table's six entries.
void PutBootBlockTable(std::uint8_t* page, const std::vector<std::uint32_t>& entries, const Bytes* ex_header)
{
    if (ex_header) {
        std::uint32_t x = 0;
        for (unsigned w = 0; w < 32; ++w) x ^= Get32(ex_header->data() + 4 * w);
        for (unsigned g = 0; g < 8; ++g) Put32(page + 64 * g + 24, Get32(page + 64 * g + 24) ^ x);
    }
    for (unsigned g = 0; g < 8; ++g)
        for (unsigned r = 1; r <= 6; ++r)
            Put16(page + 64 * g + 50 + 2 * (r - 1), r <= entries.size() ? entries[r - 1] : 0);
}

// Records page: count, 14 records {first, last, reserve's last} (10 at 8,
// the insert at 128, 4 at 144), zeros to 268, the checksum.
void PutRecords(std::uint8_t* page, std::uint32_t count, const std::vector<std::array<std::uint32_t, 3>>& records,
                const std::array<std::uint32_t, 4>& insert)
{
    Put32(page + 4, count);
    for (unsigned k = 0; k < 14; ++k)
        for (unsigned w = 0; w < 3; ++w)
            Put32(page + (k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10)) + 4 * w, k < records.size() ? records[k][w] : 0);
    for (unsigned w = 0; w < 4; ++w) Put32(page + 128 + 4 * w, insert[w]);
    std::fill(page + 192, page + 268, 0);
    PutRecordsChecksum(page);
}

constexpr std::uint32_t kFF = 0xFFFFFFFF;

// ---------------------------------------------------------------- FDM 4.x, mode 2

// H = 2; partition 1 at 4 (the super block); 3 with a block table and a
// reserve of 5; 4 "RESB"; the file system at image block 16, 240 logical
// blocks in the region at 40 (four bad blocks allowed in [40, 296]); the map
// table behind the pattern block.
const std::vector<Part> kMode2Parts = {{2, 2}, {4, 2}, {6, 2}, {8, 3, kTable, 5}, {13, 2, kResb}};
constexpr std::uint32_t kMode2Table = 257 * kBlockBytes;

Settings Mode2Settings()
{
    Settings s;
    s.feature = 2;
    s.map_table_offset = kMode2Table;
    s.fs_start = 16;
    s.fs_physical = 40;
    s.fs_blocks = 256;
    s.parts = kMode2Parts;
    return s;
}

Bytes Mode2Image(const std::set<std::uint32_t>& program)
{
    Bytes image(kMode2Table, 0);
    mtkjob::FillBlocks(image, program);
    std::vector<std::uint32_t> values;
    for (std::uint32_t j = 0; j < 240; ++j) values.push_back(j);
    PutMapTable(image, kMode2Table, values);
    return image;
}

TEST(MtkWctJob, Mode2UnderFdm4WithAFileSystemAndOneSocketOverItsLimit)
{
    const std::set<std::uint32_t> program = {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 16, 17, 255, 256};
    const std::array<BadSet, 4> bad = {{{}, {3, 41}, {7, 40}, {41, 42, 43, 44, 45}}};
    SimBench bench;
    bench.Host().SetImage(Mode2Image(program));
    Apply(bench.Host(), Mode2Settings());
    StdNand* nand = mtkjob::StartJob(bench, kWct, program, bad);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Found too many bad blocks in FS area: 5, on DUT1, max allowed is 4 \n"));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x8, 0, 0}}));
    for (std::uint32_t b : {0u, 1u, 11u, 12u, 15u, 257u}) EXPECT_FALSE(bench.Host().MapSelected(1, b)) << b;
    mtkjob::ProgramAndVerify(bench, nand, 257);
    EXPECT_EQ(bench.Host().FailReports().size(), 1u) << "the other sockets went on";
    EXPECT_EQ(nand->PowerDown(), 0);

    // The code places of image blocks 2..14 (11 and 12 have none).
    const std::uint32_t code[3][13] = {{0, 1, 2, 3, 4, 5, 6, 7, 8, kFF, kFF, 11, 12},
                                       {0, 1, 2, 4, 5, 6, 7, 8, 9, kFF, kFF, 12, 13},
                                       {0, 1, 2, 3, 4, 5, 6, 8, 9, kFF, kFF, 11, 12}};
    const Bytes& image = bench.Host().Image();
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        auto map = [&](std::uint32_t l) { return code[s][l - 2]; };
        // The region's good blocks: the first is the pattern block, file-system
        // block j the (j + 1)-th behind it.
        const std::vector<std::uint32_t> good = mtktest::GoodBlocks(bad[s], 40, 295);
        Places places;
        for (std::uint32_t l : program) places[l] = l < 16 ? map(l) : l == 256 ? good[0] : good[l - 16 + 1];

        auto spare = [&](Bytes page, bool flag = false, std::uint32_t value = 0) {
            return WithWctSpare(page, kMain, 1, kFdm4, flag, value);
        };
        Patched patched;
        Bytes page = ImagePage(image, 2, 0);
        PutBootBlockTable(page.data(), {map(3)}, nullptr);
        patched[{2, 0}] = spare(page);
        page = ImagePage(image, 4, 0);  // the header keeps the image's spare
        std::copy_n("MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31, page.begin());
        patched[{4, 0}] = page;
        page = ImagePage(image, 4, 1);  // records of partitions 2, 3, 4
        PutRecords(page.data(), 3,
                   {{map(6), map(7), map(7)}, {map(8), map(10), map(8) + 4}, {map(13), map(14), map(14)}},
                   {kFF, kFF, kFF, kFF});
        patched[{4, 1}] = spare(page);
        page = ImagePage(image, 4, 2);  // the list of partitions 2..11
        for (unsigned k = 0; k < 10; ++k)
            Put32(&page[8 + 16 * k], k == 0 ? map(6) : k == 1 ? map(8) : k == 2 ? map(13) : 0);
        std::copy_n("ENFB", 4, &page[28]);
        std::copy_n("RESB", 4, &page[44]);
        Put32(&page[160], 3);
        patched[{4, 2}] = spare(page);
        page = ImagePage(image, 8, 0);  // partition 3's block table: 9, 10 and the gap block behind
        Put32(&page[0], map(9));
        Put32(&page[4], map(10));
        Put32(&page[8], kFF);
        patched[{8, 0}] = spare(page);
        // The pattern page: the page in front of the map table, the region's bad blocks + 12.
        const std::uint32_t value = static_cast<std::uint32_t>(256 - good.size()) + 12;
        page = ImagePage(image, 256, 63);
        Put32(&page[64], value);
        Put32(&page[320], value);
        patched[{256, 0}] = spare(page, true, value);
        mtkjob::ExpectDevice(bench, s, image, places, patched);
    }
    for (std::uint32_t b = 0; b < 300; ++b) {
        if (bad[3].count(b)) continue;
        EXPECT_TRUE(e2::BlockBlank(bench, 3, b)) << "failed at power-up";
    }
}

TEST(MtkWctJob, TheStreamedPathRefusesTheSchemeBeforeAnythingIsProgrammed)
{
    // The first selected page, the boot block table, is built per socket
    // from the pseudo page: the Flux-Drive build refuses there.
    SimBench bench(FluxDriveBench());
    const std::set<std::uint32_t> program = {2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 14, 16, 17, 256};
    bench.Host().SetImage(Mode2Image(program));
    Apply(bench.Host(), Mode2Settings());
    bDisable_FD = false;  // as at module load
    StdNand* nand = mtkjob::StartJob(bench, kWct, program, {{{}, {3}, {}, {}}});
    ose::ConsoleClear();
    const sim::HostException e = mtkjob::ProgramStreamed(bench, nand, 257);
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
    EXPECT_NE(ose::ConsoleText().find("blk_idx = #2 page_idx = #0 "), std::string::npos);
    mtkjob::ExpectNothingProgrammed(bench);
}

// ---------------------------------------------------------------- FDM 5.0, mode 1

// Code partitions 0..4 (the super block in partition 2's first block, a
// block table in partition 4), the ex-header at byte 2000 of blocks 1 and 3
// (split over two pages), the block list 0..60 in block 40's main data, one
// disk of two regions: 12 (lead) 13 (mapping table) 14..17 (data in two
// groups), 18 (lead) 19 (mapping table of 2100 bytes) 20..21.
constexpr std::uint32_t kListBlock = 40;

Bytes Fdm5Image(const std::set<std::uint32_t>& program)
{
    Bytes image(std::size_t(kListBlock + 1) * kBlockBytes, 0);
    mtkjob::FillBlocks(image, program);
    const Geometry g{64};
    std::vector<std::uint32_t> list;
    for (std::uint32_t n = 0; n <= 60; ++n) list.push_back(n);
    PutBlockList(image, g, std::uint64_t(kListBlock) * 64 * kMain, list);
    Region r0{1, 2, 4, 4, 24, {}};
    for (std::uint32_t e = 0; e < 12; ++e) r0.entries.push_back({100 + e, e < 10 ? e % 2 : 0});
    Region r1{1, 1, 2, 2, 2100, {}};
    for (std::uint32_t e = 0; e < 6; ++e) r1.entries.push_back({200 + e, 0});
    PutRegion(image, g, 12, r0);
    PutRegion(image, g, 18, r1);
    return image;
}

// The ex-header of 128 bytes at main-data address `addr` of `block`.
Bytes ExHeader(const Bytes& image, std::uint32_t block, std::uint32_t addr)
{
    Bytes ex;
    for (std::uint32_t k = 0; k < 128; ++k) {
        const std::uint32_t at = addr + k;
        ex.push_back(image[std::size_t(block) * kBlockBytes + at / kMain * e2::kPageBytes + at % kMain]);
    }
    return ex;
}

// The ex-header's bytes written where they lie in page `page` of its block.
void PutExHeaderBytes(Bytes& page_bytes, std::uint32_t page, std::uint32_t addr, const Bytes& ex,
                      const std::set<std::uint32_t>& only = {})
{
    for (std::uint32_t k = 0; k < 128; ++k) {
        const std::uint32_t at = addr + k;
        if (at / kMain != page || (!only.empty() && !only.count(k))) continue;
        page_bytes[at % kMain] = ex[k];
    }
}

TEST(MtkWctJob, Mode1UnderFdm5WithADataBlockBadOnOneSocketOnly)
{
    Settings settings;
    settings.fmd = kFdm5;
    settings.ecc = 2;
    settings.feature = 1;
    settings.ex_block = 1 | 3u << 16;
    settings.ex_addr = 2000;
    settings.parts = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2, kTable}, {12, 10, kFs}};
    settings.map_table_offset = kListBlock * 64 * kMain;
    const std::set<std::uint32_t> program = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 13, 14, 15, 16, 17, 19, 20, 21};
    // DUT 2 alone has data block 101 (group 1) bad; DUT 0 has region 1's
    // second data block and its mapping-table entry bad; DUT 1 a code block.
    const std::array<BadSet, 4> bad = {{{201, 205}, {3}, {101}, {}}};
    SimBench bench;
    bench.Host().SetImage(Fdm5Image(program));
    Apply(bench.Host(), settings);
    StdNand* nand = mtkjob::StartJob(bench, kWct, program, bad);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    for (std::uint32_t b : {10u, 11u, 12u, 18u}) EXPECT_FALSE(bench.Host().MapSelected(1, b)) << b;
    mtkjob::ProgramAndVerify(bench, nand, kListBlock + 1);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_EQ(nand->PowerDown(), 0);

    const Bytes& image = bench.Host().Image();
    const Bytes ex_image = ExHeader(image, 1, 2000);
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        // The list is 0, 1, 2, ...: a code block's list index is its place.
        std::vector<std::uint32_t> code = {0, 1, 2, 3, 4, 5, 11, 12, 13, 14};
        if (s == 1) code = {0, 1, 2, 4, 5, 6, 12, 13, 14, 15};
        auto idx = [&](std::uint32_t l) { return l < 2 ? kFF : l < 10 ? code[l] : kFF; };
        Places places;
        for (std::uint32_t l = 0; l < 10; ++l) places[l] = code[l];
        places[13] = 111;
        for (std::uint32_t j = 0; j < 4; ++j) places[14 + j] = 100 + j;
        if (s == 2) places[15] = 105;  // group 1's first reserve, entry 5
        places[19] = s == 0 ? 204 : 205;
        places[20] = 200;
        places[21] = s == 0 ? 202 : 201;  // group 0's first reserve of region 1

        auto spare = [&](Bytes page, bool flag = false) { return WithWctSpare(page, kMain, 2, kFdm5, flag, 0); };
        Patched patched;
        Bytes ex = ex_image;
        Put32(&ex[32], idx(2));
        Put32(&ex[40], idx(3));
        Put32(&ex[108], idx(3));
        Bytes page = ImagePage(image, 0, 0);
        PutBootBlockTable(page.data(), {code[1]}, &ex);
        patched[{0, 0}] = spare(page);
        // Both ex-header blocks get block 1's ex-header, split over pages 0 and 1.
        for (std::uint32_t block : {1u, 3u})
            for (std::uint32_t p : {0u, 1u}) {
                page = ImagePage(image, block, p);
                PutExHeaderBytes(page, p, 2000, ex);
                patched[{block, p}] = spare(page);
            }
        page = ImagePage(image, 4, 0);
        std::copy_n("MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31, page.begin());
        patched[{4, 0}] = page;
        page = ImagePage(image, 4, 1);  // records of partitions 3 and 4
        PutRecords(page.data(), 2, {{idx(6), idx(7), idx(7)}, {idx(8), idx(9), idx(9)}}, {kFF, kFF, kFF, kFF});
        patched[{4, 1}] = spare(page);
        page = ImagePage(image, 4, 2);  // the list from partition 2; mode 1 leaves entry 0 at 0
        for (unsigned k = 0; k < 10; ++k) Put32(&page[8 + 16 * k], k == 1 ? idx(6) : k == 2 ? idx(8) : 0);
        std::copy_n("ENFB", 4, &page[44]);
        Put32(&page[160], 3);
        patched[{4, 2}] = spare(page);
        page = ImagePage(image, 8, 0);  // partition 4's block table
        Put32(&page[0], idx(9));
        Put32(&page[4], kFF);
        patched[{8, 0}] = spare(page);
        // Mapping tables: each replaced data block's row at 2j, the group's
        // next row in the table's last 16 bytes.
        page = ImagePage(image, 13, 0);
        if (s == 2) {
            Put16(&page[2], 2);
            Put16(&page[24 - 16 + 2], 3);
        }
        patched[{13, 0}] = spare(page, true);
        page = ImagePage(image, 19, 0);
        if (s == 0) Put16(&page[2], 2);
        patched[{19, 0}] = spare(page, true);
        page = ImagePage(image, 19, 1);  // the table's tail: 2084 = page 1, byte 36
        if (s == 0) Put16(&page[36], 3);
        patched[{19, 1}] = spare(page, true);
        mtkjob::ExpectDevice(bench, s, image, places, patched);
    }
}

// ---------------------------------------------------------------- V306, mode 1

TEST(MtkWctJob, V306Mode1WithAUImageAndABImage)
{
    // Partition 4: a rotated block table; 5 the U-Image; 6 the B-Image, last.
    Settings settings;
    settings.fmd = kFdm5;
    settings.feature = 1;
    settings.ex_block = 1 | 3u << 16;
    settings.ex_addr = 100;
    settings.parts = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2, kTable | kRotate}, {10, 2, kU}, {12, 2, kB}};
    settings.map_table_offset = kListBlock * 64 * kMain;
    std::set<std::uint32_t> program;
    for (std::uint32_t b = 0; b < 14; ++b) program.insert(b);
    const std::array<BadSet, 4> bad = {{{}, {15}, {5}, {30}}};
    SimBench bench;
    Bytes image_in(std::size_t(kListBlock + 1) * kBlockBytes, 0);
    mtkjob::FillBlocks(image_in, program);
    std::vector<std::uint32_t> list;
    for (std::uint32_t n = 0; n <= 60; ++n) list.push_back(n);
    PutBlockList(image_in, Geometry{64}, settings.map_table_offset, list);
    bench.Host().SetImage(image_in);
    Apply(bench.Host(), settings);
    StdNand* nand = mtkjob::StartJob(bench, kV306, program, bad);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    mtkjob::ProgramAndVerify(bench, nand, kListBlock + 1);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    EXPECT_EQ(nand->PowerDown(), 0);

    const Bytes& image = bench.Host().Image();
    const std::vector<std::vector<std::uint32_t>> places_of = {
        {0, 1, 2, 3, 4, 5, 11, 12, 14, 13, 15, 16, 17, 18},
        {0, 1, 2, 3, 4, 5, 11, 12, 14, 13, 16, 17, 18, 19},
        {0, 1, 2, 3, 4, 6, 12, 13, 15, 14, 16, 17, 18, 19},
        {0, 1, 2, 3, 4, 5, 11, 12, 14, 13, 15, 16, 17, 18}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        const std::vector<std::uint32_t>& code = places_of[s];
        auto idx = [&](std::uint32_t l) { return code[l]; };
        Places places;
        for (std::uint32_t l = 0; l < 14; ++l) places[l] = code[l];
        auto spare = [&](Bytes page) { return WithWctSpare(page, kMain, 1, kFdm5, false, 0); };
        Patched patched;
        const std::set<std::uint32_t> entry_bytes = {32, 33, 34, 35, 40, 41, 42, 43, 108, 109, 110, 111};
        Bytes ex = ExHeader(image, 1, 100);
        Put32(&ex[32], idx(2));
        Put32(&ex[40], idx(3));
        Put32(&ex[108], idx(3));
        Bytes page = ImagePage(image, 0, 0);
        PutBootBlockTable(page.data(), {code[1]}, &ex);
        patched[{0, 0}] = spare(page);
        // Each ex-header block keeps its own bytes around the entries.
        for (std::uint32_t block : {1u, 3u}) {
            page = ImagePage(image, block, 0);
            PutExHeaderBytes(page, 0, 100, ex, entry_bytes);
            patched[{block, 0}] = spare(page);
        }
        page = ImagePage(image, 4, 0);
        std::copy_n("MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31, page.begin());
        patched[{4, 0}] = page;
        // Records of partitions 3 and 4; the U-Image's (5) is zero; the insert
        // holds the U-Image's and the B-Image's first and last blocks.
        page = ImagePage(image, 4, 1);
        PutRecords(page.data(), 2, {{idx(6), idx(7), idx(7)}, {idx(8), idx(9), idx(9)}},
                   {idx(10), idx(11), idx(12), idx(13)});
        patched[{4, 1}] = spare(page);
        // The list: partition 5's slot (bytes 56..63) as the image has it.
        page = ImagePage(image, 4, 2);
        for (unsigned k = 0; k < 10; ++k)
            if (k != 3) Put32(&page[8 + 16 * k], k == 1 ? idx(6) : k == 2 ? idx(8) : 0);
        std::copy_n("ENFB", 4, &page[44]);
        Put32(&page[160], 3);
        patched[{4, 2}] = spare(page);
        page = ImagePage(image, 8, 0);
        Put32(&page[0], idx(9));
        Put32(&page[4], idx(10));
        patched[{8, 0}] = spare(page);
        mtkjob::ExpectDevice(bench, s, image, places, patched);
    }
}

}  // namespace
