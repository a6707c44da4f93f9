// "Skip_SG_BBT": the four table pages of each socket from the layout (the
// written header codes), their top-down places, the refused geometries, and
// a four-socket job with marks at spare byte 48 on the standard and
// Flux-Drive builds.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "image_blocks_e2e.h"
#include "partition_settings.h"
#include "reference_codes.h"
#include "scheme_on_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using scheme_test::BadBlocks;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kId = 227, kD = 1024, kM = 20;

// Expected first table page: the letters BBT, the copy number at byte 8 and the count of bad
// blocks at 16, zeros up to byte 30 and 0xFF after that.
Bytes Header(std::uint32_t copy, const std::set<std::uint32_t>& bad)
{
    Bytes page(2112, 0xFF);
    std::fill(page.begin(), page.begin() + 31, 0x00);
    page[0] = 0x42, page[1] = 0x42, page[2] = 0x54;
    page[8] = static_cast<std::uint8_t>(copy);
    page[13] = 0x02;
    page[16] = static_cast<std::uint8_t>(bad.size());
    // Each 256-byte unit of the 2048 data bytes has a two-byte code, low byte first, from spare
    // byte 0 on. The codes end at spare byte 15, so the mark at byte 48 stays 0xFF.
    for (unsigned u = 0; u < 8; ++u) {
        const std::uint16_t code = reference::SgUnitCodeBitByBit(&page[256 * u]);
        page[2048 + 2 * u] = static_cast<std::uint8_t>(code);
        page[2049 + 2 * u] = static_cast<std::uint8_t>(code >> 8);
    }
    return page;
}
Bytes Bitmap(const std::set<std::uint32_t>& bad)
{
    Bytes page(2112, 0xFF);
    // Two bits a block, four blocks a byte, 11 for good and 00 for bad. With 4 and 7 bad, byte 1
    // loses bits 0..1 and 6..7 and becomes 0x3C.
    for (std::uint32_t b : bad) page[b / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
    for (unsigned u = 0; u < 8; ++u) {
        const std::uint16_t code = reference::SgUnitCodeBitByBit(&page[256 * u]);
        page[2048 + 2 * u] = static_cast<std::uint8_t>(code);
        page[2049 + 2 * u] = static_cast<std::uint8_t>(code >> 8);
    }
    return page;
}

// Copies one socket's page; a page that is common to all sockets is reported as a failure, since a
// table page must differ by socket.
Bytes PageOf(SchemeOnHost& s, std::uint32_t block, std::uint32_t page, unsigned d)
{
    SchemeOnHost::Page p = s.PageData(block, page);
    EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    return Bytes(p.data[d], p.data[d] + 2112);
}

TEST(SgBbt, TablePagesPerSocketWithTheWrittenHeaderCodes)
{
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(kId);
    EXPECT_EQ(bbm.GetBadBlockMarkOffset(), 48u);
    EXPECT_EQ(bbm.NumBlocksProgGet(), kD);
    // No, one or two bad blocks, with 1023 and 1022 bad on different sockets so that both tables
    // have to move.
    const std::set<std::uint32_t> bad[4] = {{4, 7}, {}, {4, 1023}, {1022}};
    BadBlocks report;
    for (unsigned d = 0; d < 4; ++d)
        for (std::uint32_t b : bad[d]) report[b] |= static_cast<std::uint8_t>(1u << d);
    ASSERT_EQ(s.PowerUp(report), 0);
    s.ExpectVerdict(0, nullptr);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        EXPECT_EQ(PageOf(s, kD - 1, 0, d), Header(0, bad[d]));
        EXPECT_EQ(PageOf(s, kD - 1, 1, d), Bitmap(bad[d]));
        EXPECT_EQ(PageOf(s, kD - 2, 0, d), Header(1, bad[d]));
        EXPECT_EQ(PageOf(s, kD - 2, 1, d), Bitmap(bad[d]));
    }
    // Code bytes written out as numbers, so that a mistake shared by the scheme and the reference
    // routine would still show. They are given for a socket with no bad block and one with two.
    const Bytes spare_of[4][2] = {{{}, {}}, {{0x79, 0x10}, {0x39, 0x20}}, {{0xF8, 0x30}, {0xB8, 0x00}}, {{}, {}}};
    for (unsigned d : {1u, 2u})
        for (std::uint32_t copy : {0u, 1u}) {
            const Bytes page = PageOf(s, kD - 1 - copy, 0, d);
            EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2050), spare_of[d][copy]) << d << " copy " << copy;
        }
    EXPECT_EQ(PageOf(s, kD - 1, 1, 0)[1], 0x3C);
    EXPECT_EQ(PageOf(s, kD - 1, 1, 1)[1], 0xFF);
    // The tables take pages 0 and 1; from page 2 on the image is used, so it needs data for these
    // two blocks first.
    s.MakeImage(kD - 2, 2);
    EXPECT_EQ(s.PageData(kD - 1, 2).mode, BadBlockMgr::DATA_MODE_COMMON);
    // Top-down places.
    EXPECT_EQ(s.Translate(kD - 1), (scheme_test::Phys{1023, 1023, 1022, 1023}));
    // With 1023 bad the second table goes to 1021, and so it does with 1022 bad.
    EXPECT_EQ(s.Translate(kD - 2), (scheme_test::Phys{1022, 1022, 1021, 1021}));
    // Block 1021 lies in the reserve below the tables and has no place of its own.
    EXPECT_EQ(s.Translate(kD - 3)[0], 0xFFFFFFFFu);
    // With 4 bad, logical 5 moves to 6; the bad block 7 lies above and does not matter yet.
    EXPECT_EQ(s.Translate(5), (scheme_test::Phys{6, 5, 6, 5}));
    EXPECT_EQ(s.Destroy(), "BBMgr_SG_BBT: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

TEST(SgBbt, RefusesOtherGeometriesAndASmallWorkSpace)
{
    struct Layout {
        std::uint32_t blocks, page, spare, width;
    };
    // The third layout has 2112 bytes a page as well, 1056 words of 16 bits, and is refused all
    // the same. A table page of 2048 data bytes has room for 8192 blocks at two bits each, so 8193
    // is one too many.
    for (const Layout& l : {Layout{1024, 4096, 224, 8}, Layout{1024, 2048, 128, 8}, Layout{1024, 1024, 32, 16},
                            Layout{8193, 2048, 64, 8}}) {
        SchemeOnHost s;
        s.params.dev_blocks = l.blocks;
        s.params.page_size = l.page;
        s.params.spare_size = l.spare;
        s.params.dev_width = static_cast<std::uint8_t>(l.width);
        s.Host().SetValue("Bad block handling type", kId);
        scheme_test::ExpectRaise([&] { s.scheme = BadBlockMgr::Construct(&s.params, nullptr); }, 553,
                                 "Not supported NAND GEOMETRY ");
    }
    SchemeOnHost s;
    // One byte under sixteen pages of 2112 bytes: four table pages for each of four sockets. This
    // is refused in Initialize, not in Construct.
    s.Host().SetWorkSpaceSize(33791);
    s.Host().SetValue("Bad block handling type", kId);
    s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
    scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 545, "Work Space not large enough, check Database !!!");
}

TEST(SgBbt, ASelectedSkippedBlockMayNotReachTheTables)
{
    SchemeOnHost s;
    s.Host().SetMapRange(1, 0, kD, true);
    s.Build(kId);
    BadBlocks report;
    // Nineteen bad blocks are one fewer than the limit, yet they push logical 1003 to 1022, the
    // place of the second table. Just socket 3 fails, so PowerUp still answers 0.
    for (std::uint32_t b = 1; b < kM; ++b) report[b] = 0x8;
    ASSERT_EQ(s.PowerUp(report), 0);
    s.ExpectVerdict(3, "To many bad blocks on Skt1, need:20 blocks");
}

constexpr std::uint32_t kMpfId = 244;

void SetQmpWithAttributes(sim::SimHost& host, const std::vector<parttest::Part>& parts)
{
    parttest::SetQmp(host, parts);
    // Scheme 244 refuses a used partition without an attribute, so all sixteen get one.
    for (unsigned n = 1; n <= 16; ++n) host.SetValue("QMP Partition " + std::to_string(n) + " Attribute", n);
}

// The build, and the scheme: 227, or 244 with one partition whose data are blocks 0..15.
class SgBbtJob : public ::testing::TestWithParam<std::tuple<sim::FpgaBuild, std::uint32_t>> {
protected:
    sim::FpgaBuild Build() const { return std::get<0>(GetParam()); }
};

TEST_P(SgBbtJob, EachSocketGetsItsTablesOnItsTopGoodBlocks)
{
    bDisable_FD = false;
    SimBench bench(BenchFor(Build()));
    sim::SimHost& host = bench.Host();
    e2::Configure(bench, std::get<1>(GetParam()), 16);
    // Set for both schemes: 227 runs with the same settings, and the expectations below do not
    // depend on which of the two is built.
    SetQmpWithAttributes(host, {{0, 999, 16}});
    host.SetMapRange(0, 0, 16, true);
    host.SetMapRange(0, 1008, 16, true);
    const std::set<std::uint32_t> bad[4] = {{}, {1023}, {4, 5, 6}, {7, 1022}};
    for (int d = 0; d < 4; ++d)
        for (std::uint32_t b : bad[d]) {
            bench.PlantBadBlock(d, b, 0xFF, false, false);
            // Marks go on the first two pages, at the spare byte this scheme reads.
            for (std::uint32_t p : {0u, 1u}) bench.WriteSpare(d, b, p, 48, {0x00});
        }
    bench.PlantBadBlock(0, 9, 0x00, true, true, false);  // spare byte 0 is no mark here
    skip2e2e::ImagePart low(0, 16), high(1008, 16);
    // Clears byte 48 in the random spare data, so that programmed blocks do not carry what looks
    // like a mark.
    for (skip2e2e::ImagePart* part : {&low, &high})
        for (std::uint32_t b = 0; b < 16; ++b)
            for (std::uint32_t p = 0; p < 64; ++p) part->PageAt((part == &low ? 0 : 1008) + b, p)[2048 + 48] = 0xFF;
    const bool streamed = Build() == sim::FpgaBuild::FluxDrive;
    if (streamed) skip2e2e::UsePiecesAsHostImage(bench, {&low, &high});

    EXPECT_TRUE(skip2e2e::EraseProgramVerify(bench, {&low, &high}, streamed).empty());

    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        std::uint32_t phys = 0;
        // l and phys advance together, and the inner loop passes bad blocks: with 4, 5 and 6 bad,
        // logical 4 is on 7 and logical 15 on 18.
        for (std::uint32_t l = 0; l < 16; ++l, ++phys) {
            while (bad[d].count(phys)) ++phys;
            EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, d, phys, low, l));
        }
        std::uint32_t top = kD;
        for (std::uint32_t copy = 0; copy < 2; ++copy) {
            // top keeps its value between the copies, so the second search goes on below the first
            // table's block. With 1022 bad the tables are on 1023 and 1021.
            while (bad[d].count(--top)) {
            }
            EXPECT_EQ(bench.Page(d, top, 0), Header(copy, bad[d])) << "block " << top;
            EXPECT_EQ(bench.Page(d, top, 1), Bitmap(bad[d])) << "block " << top;
            // The remaining pages follow the logical block, 1023 for copy 0 and 1022 for copy 1,
            // wherever the copy has landed.
            for (std::uint32_t p = 2; p < 64; ++p) ASSERT_EQ(bench.Page(d, top, p), high.Page(kD - 1 - copy, p)) << p;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, SgBbtJob,
                         ::testing::Combine(::testing::Values(sim::FpgaBuild::Standard, sim::FpgaBuild::FluxDrive),
                                            ::testing::Values(kId, kMpfId)),
                         [](const ::testing::TestParamInfo<std::tuple<sim::FpgaBuild, std::uint32_t>>& info) {
                             // Joins the build and the scheme number, as in Standard227, so that
                             // each combination has its own name.
                             return std::string(std::get<0>(info.param) == sim::FpgaBuild::Standard ? "Standard"
                                                                                                   : "FluxDrive") +
                                    std::to_string(std::get<1>(info.param));
                         });

TEST(SgBbtMpf, PartitionsSkipInsideAndAShortPartitionFailsItsSocket)
{
    SchemeOnHost s;
    // Each part is start, end and data length: 98 data blocks in a partition of 100 leave two
    // spares, 10 in the second leave 90.
    SetQmpWithAttributes(s.Host(), {{0, 99, 98}, {200, 299, 10}});
    BadBlockMgr& bbm = s.Build(kMpfId);
    EXPECT_EQ(bbm.GetBadBlockMarkOffset(), 48u);
    std::set<std::uint32_t> selected;
    for (std::uint32_t b = 0; b < kD; ++b)
        if (s.Host().MapSelected(1, b)) selected.insert(b);
    std::set<std::uint32_t> want;
    // Selected are the data blocks of each partition and the two table blocks; the spares and the
    // gap between partitions are not.
    for (std::uint32_t b = 0; b < 98; ++b) want.insert(b);
    for (std::uint32_t b = 200; b < 210; ++b) want.insert(b);
    want.insert(kD - 2), want.insert(kD - 1);
    EXPECT_EQ(selected, want);

    ASSERT_EQ(s.PowerUp({{5, 0x1}, {6, 0x1}, {150, 0x2}, {1023, 0x4}}), 0);
    s.ExpectVerdict(0, nullptr);
    EXPECT_EQ(s.Translate(5)[0], 7u);
    // Two bad blocks use up both spares: the last data block lands on 99, the partition's last
    // block.
    EXPECT_EQ(s.Translate(97)[0], 99u);
    // Block 150 is in neither partition, so it has no place on any socket.
    EXPECT_EQ(s.Translate(150), (scheme_test::Phys{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    EXPECT_EQ(s.Translate(kD - 1), (scheme_test::Phys{1023, 1023, 1022, 1023}));
    // The same table pages as Skip_SG_BBT's.
    const std::set<std::uint32_t> bad[4] = {{5, 6}, {150}, {1023}, {}};
    for (unsigned d = 0; d < 4; ++d) {
        // The tables cover the whole device: socket 1's bad block 150 is listed although it lies
        // outside the partitions.
        EXPECT_EQ(PageOf(s, kD - 1, 0, d), Header(0, bad[d]));
        EXPECT_EQ(PageOf(s, kD - 2, 1, d), Bitmap(bad[d]));
    }
    // A third bad block in partition 0 leaves 97 good ones for 98 data blocks. Socket 0 fails,
    // under the name DUT4, and the others go on.
    ASSERT_EQ(s.PowerUp({{5, 0x1}, {6, 0x1}, {50, 0x1}}), 0);
    s.ExpectVerdict(0, "Not enough blocks in partition 0 on DUT4 \n");
    EXPECT_EQ(s.Destroy(), "BBMgr_SG_BBT_MPF: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

TEST(SgBbtMpf, PartitionDataReachingTheTablesFailsTheSocket)
{
    SchemeOnHost s;
    // The partition is full, 122 blocks from 900 to 1021, and ends right below the tables. With
    // 1023 bad on socket 1 the second table needs 1021, the block of the last data.
    SetQmpWithAttributes(s.Host(), {{900, 1021, 122}});
    s.Build(kMpfId);
    ASSERT_EQ(s.PowerUp({{1023, 0x2}}), 0);
    s.ExpectVerdict(1, "Not enough blocks in partition 0 on DUT3 \n");
}

TEST(SgBbtMpf, RefusedPartitionSettings)
{
    using parttest::Part;
    struct Case {
        const char* what;
        std::vector<Part> parts;
        const char* message;
    };
    // The device ends at block 1023. Data of 30 blocks from 1000 would run to 1029; a partition
    // 0..9 has 10 blocks, so length 11 is too long; the third partition of the last case starts at
    // 250, inside 200..299.
    const Case cases[] = {
        {"end beyond the device", {{0, 1024, 1}}, "Partition End Address exceeds device size."},
        {"used end 0xFFFFFFFF", {{0, 0xFFFFFFFF, 1}}, "Partition End Address exceeds device size."},
        {"start beyond the device", {{1025, 1023, 1}}, "Partition Start Address is invalid value."},
        {"data beyond the device", {{1000, 1023, 30}}, "Partition Length is invalid value."},
        {"start past end", {{20, 10, 0}}, "Invalid setting for \"QMP Partition 1 Start\""},
        {"length past size", {{0, 9, 11}}, "Invalid setting for \"QMP Partition 1 Length\""},
        {"overlap", {{0, 99, 10}, {200, 299, 10}, {250, 400, 1}}, "Invalid setting for \"QMP Partition 3 Start\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SchemeOnHost s;
        // With the attributes present, a refusal can only be about the ranges.
        SetQmpWithAttributes(s.Host(), c.parts);
        s.Host().SetValue("Bad block handling type", kMpfId);
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 553, c.message);
    }
    SchemeOnHost s;
    // Sets the ranges without attributes, which is the one thing missing from otherwise valid
    // settings.
    parttest::SetQmp(s.Host(), {{0, 99, 10}});
    s.Host().SetValue("Bad block handling type", kMpfId);
    s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
    scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 553, "Missing parameter: QMP Partition 1 Attribute");
}

}  // namespace
