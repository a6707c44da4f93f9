// "File System style": the map page of block 0 byte for byte on both bus
// widths, the replacement rule around the reserve's own bad blocks, the
// sockets it fails and why, its refusals at Initialize, and the job end to
// end on four sockets and on the streamed path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data_job.h"
#include "scheme_on_host.h"
#include "streamed_job.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::SchemeOnHost;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kFs = 11;

// The map page the scheme hands DUT `dut` for block 0, page 0.
Bytes MapPage(SchemeOnHost& s, int dut)
{
    SchemeOnHost::Page page = s.PageData(0, 0);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    return Bytes(page.data[dut], page.data[dut] + s.PageBytes());
}

// Image bytes 0..7, then `pairs` as written, then 0xFF to the spare's end.
Bytes ExpectedMapPage(const std::uint8_t* image, std::size_t page_bytes, const Bytes& pairs)
{
    Bytes page(page_bytes, 0xFF);
    std::copy(image, image + 8, page.begin());
    std::copy(pairs.begin(), pairs.end(), page.begin() + 8);
    return page;
}

struct MapCase {
    const char* name;
    std::uint32_t width;      // bus width
    bool low_byte_first;      // host option 8 (a 16-bit image stores words low byte first)
    std::vector<std::uint32_t> bad;
    Bytes pairs;
    std::vector<std::uint32_t> replacements;  // logical bad[k] lands on replacements[k]
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

const MapCase kMapCases[] = {
    {"NoBadBlock", 8, false, {}, {}, {}},
    {"TwoBadBlocks", 8, false, {5, 17}, {0x05, 0x00, 0xEC, 0x03, 0x11, 0x00, 0xED, 0x03}, {1004, 1005}},
    // The reserve's bad blocks are passed over and get replacements themselves.
    {"BadBlocksInTheReserve", 8, false, {5, 1004, 1005},
     {0x05, 0x00, 0xEE, 0x03, 0xEC, 0x03, 0xEF, 0x03, 0xED, 0x03, 0xF0, 0x03}, {1006, 1007, 1008}},
    {"SixteenBitsHighByteFirst", 16, false, {5}, {0x00, 0x05, 0x03, 0xEC}, {1004}},
    {"SixteenBitsLowByteFirst", 16, true, {5}, {0x05, 0x00, 0xEC, 0x03}, {1004}},
};

class FsMapPage : public ::testing::TestWithParam<MapCase> {};

TEST_P(FsMapPage, HoldsEachListedBlockAndItsReplacementBehindTheImagesFirstEightBytes)
{
    const MapCase& c = GetParam();
    SchemeOnHost s;
    if (c.width == 16) {
        s.params.dev_width = 16;
        s.params.page_size = 1024;
        s.params.spare_size = 32;
    }
    s.Host().SetByteSwapped(c.low_byte_first);
    BadBlockMgr& fs = s.Build(kFs);
    scheme_test::BadBlocks bad;
    for (std::uint32_t b : c.bad) bad[b] = 0x2;
    ASSERT_EQ(s.PowerUp(bad), 0);
    EXPECT_TRUE(s.ChecksLog().empty());
    s.MakeImage(0, 1);

    EXPECT_EQ(MapPage(s, 1), ExpectedMapPage(s.ImagePage(0, 0), s.PageBytes(), c.pairs));
    EXPECT_EQ(MapPage(s, 0), ExpectedMapPage(s.ImagePage(0, 0), s.PageBytes(), {}));
    for (std::size_t k = 0; k < c.bad.size(); ++k)
        if (c.bad[k] < 1004) {
            EXPECT_EQ(s.Translate(c.bad[k]), (scheme_test::Phys{c.bad[k], c.replacements[k], c.bad[k], c.bad[k]}));
        }
    EXPECT_EQ(s.Translate(6), (scheme_test::Phys{6, 6, 6, 6}));
    EXPECT_EQ(fs.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(fs.NumBlocksReadGet(), 1004u);
    // Every other page is the image's own.
    SchemeOnHost::Page other = s.PageData(0, 1);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(other.data[0], s.ImagePage(0, 1));
    // Read stores block 0 page 0 in the window, as the image holds it.
    std::uint8_t* destination = nullptr;
    fs.PageDataGetRead(0, 0, destination, s.window);
    EXPECT_EQ(destination, s.ImagePage(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Cases, FsMapPage, ::testing::ValuesIn(kMapCases),
                         [](const ::testing::TestParamInfo<MapCase>& info) { return std::string(info.param.name); });

struct FailCase {
    const char* name;
    std::uint32_t bad_max;
    std::vector<std::uint32_t> bad;  // on DUT 1
    std::vector<std::string> lines;  // posted by the checks
    std::vector<std::uint16_t> data;  // of DUT 1's failure reports, in order
};

void PrintTo(const FailCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::uint32_t> Blocks(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t b = first; b <= last; ++b) v.push_back(b);
    return v;
}

const FailCase kFailCases[] = {
    // The base's required good area and the map's own check, the second with data 0.
    {"BadBlockZeroIsReportedTwice", 20, {0, 9}, {"Block 0 is bad on Skt3", "Block 0 for map table is bad on DUT2."}, {1, 0}},
    // RBA 1021..1023: 100 -> 1023, then 1021 would need block 1024.
    {"ReplacementPastTheDeviceEnd", 3, {100, 1021, 1022}, {"Reserved block array too small, need:5 blocks on DUT2 \n"}, {1}},
    {"ReserveBadBlocksThatStillFit", 3, {100, 1022}, {}, {}},
    // 511 pairs would reach the spare: RBA 504..1023 takes them all.
    {"MorePairsThanTheMainAreaHolds", 520, Blocks(1, 511), {"Map table is too small for 511 blocks on DUT2 \n"}, {1}},
    {"PairsFillingTheMainArea", 520, Blocks(1, 510), {}, {}},
};

class FsFailure : public ::testing::TestWithParam<FailCase> {};

TEST_P(FsFailure, FailsTheSocketWithItsLineAndKeepsThePairsInTheMainArea)
{
    const FailCase& c = GetParam();
    SchemeOnHost s;
    s.params.blk_bad_max = c.bad_max;
    s.Build(kFs);
    scheme_test::BadBlocks bad;
    for (std::uint32_t b : c.bad) bad[b] = 0x2;
    bad[7] |= 0x1;
    ASSERT_EQ(s.PowerUp(bad), 0);
    EXPECT_EQ(s.ChecksLog(), c.lines);
    std::vector<sim::FailReport> reports;
    for (std::uint16_t d : c.data) reports.push_back({AlgorithmTypes::DEV_OP_READ, 0x2, 0, d});
    EXPECT_EQ(s.Host().FailReports(), reports);

    s.MakeImage(0, 1);
    const Bytes page = MapPage(s, 1);
    for (std::size_t k = 2048; k < page.size(); ++k) ASSERT_EQ(page[k], 0xFF) << "spare byte " << k - 2048;
    // The last of 510 pairs: block 510 on 1020 (504 + 509, past the reserve's seven bad blocks).
    if (c.bad.size() == 510) {
        EXPECT_EQ(Bytes(page.begin() + 2044, page.begin() + 2048), (Bytes{0xFE, 0x01, 0xFC, 0x03}));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FsFailure, ::testing::ValuesIn(kFailCases),
                         [](const ::testing::TestParamInfo<FailCase>& info) { return std::string(info.param.name); });

TEST(FsScheme, InitializePostsTheReserveAndRefusesAnImageBeyondIt)
{
    {
        SchemeOnHost s;
        s.Build(kFs);
        const auto& log = s.Host().EventLog();
        std::vector<std::string> lines;
        for (const std::string& l : log)
            if (l.find("No image") == 0 || l.find("m_us") == 0 || l.find("Max user") == 0) lines.push_back(l);
        EXPECT_EQ(lines, (std::vector<std::string>{"No image page get.\n", "m_usRBAStartNo=1004, m_usRBABlkAmount=20",
                                                   "m_usUBAStartNo=0", "Max user data size = 135708672 bytes"}));
    }
    // 64 blocks, 4 in the reserve: 60 blocks of image at most.
    for (std::uint32_t blocks : {60u, 61u}) {
        SchemeOnHost s(64);
        s.params.dev_blocks = 64;
        s.params.blk_bad_max = 4;
        s.Host().SetImage(Bytes(std::size_t(blocks) * 64 * 2112, 0));
        if (blocks == 60) {
            s.Build(kFs);
            continue;
        }
        ExpectRaise([&] { s.Build(kFs); }, 41,
                    "User data image size exceeds maximum available size (8245248 bytes provided, 8110080 bytes max)");
    }
    {
        SchemeOnHost s(65);
        s.params.dev_blocks = 64;
        ExpectRaise([&] { s.Build(kFs); }, 553, "Image blks exceed device blks");
    }
    for (std::uint32_t n : {1u, 5u}) {
        SchemeOnHost s;
        s.Host().FailMallocAt(n);
        ExpectRaise([&] { s.Build(kFs); }, 553, n == 1 ? "Allocation of FS map Failed." : "Allocation of FS map page 0 Failed.");
    }
}

// ---- end to end ----

const fdjob::Bad kBad = {{{5, 17}, {5, 1004, 1005}, {}, {0}}};

TEST(FsJob, WritesEachSocketsMapIntoBlockZeroAndItsBadBlocksIntoTheReserve)
{
    SimBench bench;
    fdjob::SchemeJob job(kFs, {{0, 1}, {5, 1}, {17, 1}}, kBad);
    job.Prepare(bench);
    skip2e2e::ImagePart first(0, 1), five(5, 1), seventeen(17, 1);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Block 0 is bad on Skt1"));
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Block 0 for map table is bad on DUT4."));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1},
                                                                        {AlgorithmTypes::DEV_OP_READ, 0x8, 0, 0}}));
    skip2e2e::ProgramAndVerify(nand, {&first, &five, &seventeen});
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_EQ(bench.Host().FailReports().size(), 2u);

    const Bytes image0 = first.Page(0, 0);
    const Bytes pairs[3] = {{0x05, 0x00, 0xEC, 0x03, 0x11, 0x00, 0xED, 0x03},
                            {0x05, 0x00, 0xEE, 0x03, 0xEC, 0x03, 0xEF, 0x03, 0xED, 0x03, 0xF0, 0x03},
                            {}};
    for (int dut = 0; dut < 3; ++dut) {
        SCOPED_TRACE(dut);
        EXPECT_EQ(bench.Page(dut, 0, 0), ExpectedMapPage(image0.data(), e2::kPageBytes, pairs[dut]));
        for (std::uint32_t p = 1; p < e2::kPages; ++p) ASSERT_EQ(bench.Page(dut, 0, p), first.Page(0, p));
    }
    EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, 0, 1004, five, 5));
    EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, 0, 1005, seventeen, 17));
    EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, 1, 1006, five, 5));
    EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, 1, 17, seventeen, 17));
    EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, 2, 5, five, 5));
    for (std::uint32_t b : {5u, 17u}) EXPECT_TRUE(e2::BlockBlank(bench, 3, b));
}

TEST(FsJob, IsRefusedOnTheStreamedPathAtBlockZeroPageZero)
{
    SimBench bench(FluxDriveBench());
    fdjob::SchemeJob job(kFs, {{0, 2}}, {});
    job.Prepare(bench);
    const sim::HostException e = fdjob::RefusedProgram(bench, job);
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
    EXPECT_TRUE(fdjob::ConsoleHas("blk_idx = #0 page_idx = #0 ")) << ose::ConsoleText();
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(bench.Blank(s, 0, 0));
}

}  // namespace
