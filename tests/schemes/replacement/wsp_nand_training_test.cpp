// "WSP NAND Training": the table blocks' pages (header field, bit mask,
// bad-block table and their 22-bit codes) on both bus widths and with small
// pages, the replacement rule, the sockets it fails, its refusals at
// Initialize, and the job end to end on four sockets and on the streamed path.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "data_job.h"
#include "reference_codes.h"
#include "replacement_settings.h"
#include "scheme_on_host.h"
#include "streamed_job.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;
using Bytes = std::vector<std::uint8_t>;

using replacement_test::kWsp;
using replacement_test::SetWsp;

void SwapPairs(Bytes& page)
{
    for (std::size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
}

// A table block's page as written: the image page, the overlay at byte 0
// (`at` 12 for the header) and, on a 2048-byte main area, each 256-byte
// chunk's parities at spare byte 16 (c / 2) + 8 + 4 (c mod 2); on a 16-bit
// bus all of it in the byte-swapped view.
Bytes TablePage(Bytes page, std::size_t main_bytes, bool wide, const Bytes& overlay, std::size_t at = 0)
{
    if (wide) SwapPairs(page);
    std::copy(overlay.begin(), overlay.end(), page.begin() + static_cast<std::ptrdiff_t>(at));
    if (main_bytes == 2048)
        for (std::size_t c = 0; c < 8; ++c) {
            const reference::BitIndexParities p = reference::BitIndexParity256(page.data() + 256 * c);
            const std::size_t slot = main_bytes + 16 * (c / 2) + 8 + 4 * (c % 2);
            page[slot] = static_cast<std::uint8_t>(p.set);
            page[slot + 1] = static_cast<std::uint8_t>(p.set >> 8);
            page[slot + 2] = static_cast<std::uint8_t>(p.clear);
            page[slot + 3] = static_cast<std::uint8_t>(p.clear >> 8);
        }
    if (wide) SwapPairs(page);
    return page;
}

Bytes Le16(std::uint32_t v) { return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8)}; }

// The bit mask of `mask_bytes` with the bits of `bad` cleared, and the table.
Bytes Mask(std::size_t mask_bytes, const std::vector<std::uint32_t>& bad)
{
    Bytes m(mask_bytes, 0xFF);
    for (std::uint32_t b : bad) m[b / 8] &= static_cast<std::uint8_t>(~(1u << (b % 8)));
    return m;
}
Bytes Table(std::size_t table_bytes, const std::vector<std::uint32_t>& bad)
{
    Bytes t(table_bytes, 0xFF);
    for (std::size_t k = 0; k < bad.size(); ++k) {
        t[2 * k] = static_cast<std::uint8_t>(bad[k]);
        t[2 * k + 1] = static_cast<std::uint8_t>(bad[k] >> 8);
    }
    return t;
}

Bytes Handed(SchemeOnHost& s, std::uint32_t block, std::uint32_t page, int dut)
{
    SchemeOnHost::Page got = s.PageData(block, page);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT) << "block " << block << " page " << page;
    return Bytes(got.data[dut], got.data[dut] + s.PageBytes());
}

Bytes ImageBytes(SchemeOnHost& s, std::uint32_t block, std::uint32_t page)
{
    return Bytes(s.ImagePage(block, page), s.ImagePage(block, page) + s.PageBytes());
}

struct TableCase {
    const char* name;
    std::vector<std::uint32_t> bad;        // DUT 1's
    std::vector<std::uint32_t> user_bad;   // those below the reserve, in the tables
    std::uint32_t header;                  // the first replacement block not taken
    Phys tables;                           // logical 1023 and 1022 on DUT 1
    std::vector<std::pair<std::uint32_t, std::uint32_t>> moved;
};

void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

// "Bad Block Table Size" 20: reserve 1002..1021.
const TableCase kTableCases[] = {
    {"NoBadBlock", {}, {}, 1002, {1023, 1022}, {}},
    {"TwoUserBlocks", {3, 10}, {3, 10}, 1004, {1023, 1022}, {{3, 1002}, {10, 1003}}},
    // A bad reserve block is passed over and is in neither table.
    {"BadReserveBlock", {3, 1002}, {3}, 1004, {1023, 1022}, {{3, 1003}}},
    {"BadLastBlock", {3, 1023}, {3}, 1003, {1022, 1021}, {{3, 1002}}},
};

struct Geometry {
    const char* name;
    std::uint8_t width;
    std::uint32_t page_size, spare_size;  // words
};
const Geometry kGeometries[] = {{"Byte2048", 8, 2048, 64}, {"Word1024", 16, 1024, 32}, {"Byte512", 8, 512, 16}};

class WspTables : public ::testing::TestWithParam<std::tuple<TableCase, Geometry>> {};

TEST_P(WspTables, OverlayTheTableBlocksImagePagesWithTheirCodes)
{
    const TableCase& c = std::get<0>(GetParam());
    const Geometry& g = std::get<1>(GetParam());
    SchemeOnHost s;
    s.params.dev_width = g.width;
    s.params.page_size = g.page_size;
    s.params.spare_size = g.spare_size;
    SetWsp(s.Host());
    BadBlockMgr& wsp = s.Build(kWsp);
    EXPECT_EQ(wsp.m_blk_bad_max, 20u);
    EXPECT_EQ(wsp.NumBlocksProgGet(), 1024u);
    scheme_test::BadBlocks bad;
    for (std::uint32_t b : c.bad) bad[b] = 0x2;
    ASSERT_EQ(s.PowerUp(bad), 0);
    EXPECT_TRUE(s.ChecksLog().empty());

    const std::size_t main_bytes = std::size_t(g.page_size) * g.width / 8;
    const bool wide = g.width == 16;
    s.MakeImage(1022, 2);
    for (std::uint32_t block : {1022u, 1023u}) {
        SCOPED_TRACE(block);
        EXPECT_EQ(Handed(s, block, 0, 1), TablePage(ImageBytes(s, block, 0), main_bytes, wide, Le16(c.header), 12));
        EXPECT_EQ(Handed(s, block, 0, 0), TablePage(ImageBytes(s, block, 0), main_bytes, wide, Le16(1002), 12));
        EXPECT_EQ(Handed(s, block, 3, 1), TablePage(ImageBytes(s, block, 3), main_bytes, wide, Mask(128, c.user_bad)));
        EXPECT_EQ(Handed(s, block, 4, 1), TablePage(ImageBytes(s, block, 4), main_bytes, wide, Table(20, c.user_bad)));
        for (std::uint32_t p : {1u, 2u, 5u, 63u}) {
            SchemeOnHost::Page other = s.PageData(block, p);
            EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
            EXPECT_EQ(other.data[0], s.ImagePage(block, p));
        }
    }
    EXPECT_EQ(s.Translate(1023)[1], c.tables[0]);
    EXPECT_EQ(s.Translate(1022)[1], c.tables[1]);
    EXPECT_EQ(s.Translate(1023)[0], 1023u);
    for (const auto& [logical, device] : c.moved) EXPECT_EQ(s.Translate(logical), (Phys{logical, device, logical, logical}));
    // A replacement block's logical number has no block and no data.
    EXPECT_EQ(s.Translate(1010), (Phys{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF}));
    SchemeOnHost::Page none = s.PageData(1010, 0);
    EXPECT_EQ(none.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(none.data[0], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, WspTables, ::testing::Combine(::testing::ValuesIn(kTableCases), ::testing::ValuesIn(kGeometries)),
                         [](const ::testing::TestParamInfo<WspTables::ParamType>& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

TEST(WspScheme, FailsASocketWithMoreUserBadBlocksThanTheTableHolds)
{
    for (std::uint32_t count : {2u, 3u}) {
        SCOPED_TRACE(count);
        SchemeOnHost s;
        SetWsp(s.Host(), 4);  // two entries
        s.Build(kWsp);
        scheme_test::BadBlocks bad = {{3, 0x2}, {10, 0x2}, {1019, 0x2}};
        if (count == 3) bad[11] = 0x2;
        ASSERT_EQ(s.PowerUp(bad), 0);
        if (count == 2) {
            EXPECT_TRUE(s.ChecksLog().empty());
            EXPECT_EQ(s.Translate(10)[1], 1020u);  // 1018, then 1019 passed over
            continue;
        }
        EXPECT_EQ(s.ChecksLog(), (std::vector<std::string>{"Bad block Table overflow : 4 bad blocks on DUT2 \n"}));
        EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
    }
}

struct RefuseCase {
    const char* name;
    std::function<void(SchemeOnHost&)> set;
    std::uint32_t code;
    const char* message;
    bool before_lists;
};

void PrintTo(const RefuseCase& c, std::ostream* os) { *os << c.name; }

const RefuseCase kRefuseCases[] = {
    {"NoTableSize", [](SchemeOnHost& s) { s.Host().RemoveSetting("Bad Block Table Size"); }, 553,
     "Missing parameter: Bad Block Table Size", true},
    {"NoBitMaskSize", [](SchemeOnHost& s) { s.Host().RemoveSetting("Bit Mask Table Size"); }, 553,
     "Missing parameter: Bit Mask Table Size", true},
    // The reserve and the two table blocks leave no user block.
    {"ReserveCoversTheDevice", [](SchemeOnHost& s) { SetWsp(s.Host(), 1022); }, 553, "UBA start block is in RBA area.",
     true},
    {"ReserveLeavesOneBlock", [](SchemeOnHost& s) { SetWsp(s.Host(), 1021, 1); }, 0, nullptr, false},
    // 1002 user blocks need 126 bytes of mask.
    {"MaskShortOfTheUserBlocks", [](SchemeOnHost& s) { SetWsp(s.Host(), 20, 125); }, 553,
     "Invalid setting for \"Bit Mask Table Size\"", false},
    {"MaskCoveringTheUserBlocks", [](SchemeOnHost& s) { SetWsp(s.Host(), 20, 126); }, 0, nullptr, false},
    {"MaskBeyondTheMainArea", [](SchemeOnHost& s) { SetWsp(s.Host(), 20, 2049); }, 553,
     "Invalid setting for \"Bit Mask Table Size\"", false},
    // 4096 blocks of 8 pages of 512 bytes: 1100 table bytes take pages 4..8.
    {"TablePastTheBlock",
     [](SchemeOnHost& s) {
         s.params.dev_blocks = s.params.image_blocks = 4096;
         s.params.pages_per_blk = 8;
         s.params.page_size = 512;
         s.params.spare_size = 16;
         SetWsp(s.Host(), 1100, 512);
     },
     553, "Invalid setting for \"Bad Block Table Size\"", false},
    {"MainAreaWithoutCodeLayout",
     [](SchemeOnHost& s) {
         s.params.page_size = 4096;
         s.params.spare_size = 128;
     },
     552, "Not defined spare area.", false},
    {"ImageSmallerThanTheReserve", [](SchemeOnHost& s) { s.params.image_blocks = 21; }, 553,
     "Image blks below UBA start plus RBA blks", false},
};

class WspRefusal : public ::testing::TestWithParam<RefuseCase> {};

TEST_P(WspRefusal, AtInitialize)
{
    const RefuseCase& c = GetParam();
    SchemeOnHost s;
    SetWsp(s.Host());
    c.set(s);
    if (!c.message) {
        s.Build(kWsp);
        return;
    }
    try {
        s.Build(kWsp);
        ADD_FAILURE() << "accepted";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "BBMgr_MTK_WSP");
    }
    ASSERT_NE(s.scheme, nullptr);
    EXPECT_EQ(s.scheme->m_initialized, c.before_lists ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, WspRefusal, ::testing::ValuesIn(kRefuseCases),
                         [](const ::testing::TestParamInfo<RefuseCase>& info) { return std::string(info.param.name); });

TEST(WspScheme, SelectsTheTableBlocksAndNoReplacementBlock)
{
    SchemeOnHost s;
    SetWsp(s.Host());
    s.Host().SetMapRange(1, 0, 1024, true);
    s.Host().SetMap(1, 1022, false);
    s.Build(kWsp);
    for (std::uint32_t b = 1002; b < 1022; ++b) ASSERT_FALSE(s.Host().MapSelected(1, b)) << b;
    EXPECT_TRUE(s.Host().MapSelected(1, 1022));
    EXPECT_TRUE(s.Host().MapSelected(1, 1023));
    EXPECT_TRUE(s.Host().MapSelected(1, 1001));
    EXPECT_EQ(s.Host().MapCommits(), 1u);
}

// ---- end to end ----

// DUT 2's eleven user bad blocks overflow the 10-entry table.
const fdjob::Bad kBad = {{{3, 10}, {1023}, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30}, {5, 1004}}};

TEST(WspJob, WritesEachSocketsTableBlocksAndLeavesTheReserveUnprogrammed)
{
    SimBench bench;
    SetWsp(bench.Host());
    fdjob::SchemeJob job(kWsp, {{3, 1}, {5, 1}, {10, 1}, {1008, 16}}, kBad);
    job.Prepare(bench);
    skip2e2e::ImagePart three(3, 1), five(5, 1), ten(10, 1), top(1008, 16);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Bad block Table overflow : 11 bad blocks on DUT3 \n"));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1}}));
    skip2e2e::ProgramAndVerify(nand, {&three, &five, &ten, &top});
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);

    struct Socket {
        int dut;
        std::vector<std::uint32_t> user_bad;
        std::uint32_t first_table, second_table, header;
        std::map<std::uint32_t, std::uint32_t> placed;  // logical -> device
    };
    const Socket sockets[] = {
        {0, {3, 10}, 1023, 1022, 1004, {{3, 1002}, {5, 5}, {10, 1003}}},
        {1, {}, 1022, 1021, 1002, {{3, 3}, {5, 5}, {10, 10}}},
        {3, {5}, 1023, 1022, 1003, {{3, 3}, {5, 1002}, {10, 10}}},
    };
    skip2e2e::ImagePart* parts[] = {&three, &five, &ten};
    for (const Socket& s : sockets) {
        SCOPED_TRACE("DUT " + std::to_string(s.dut));
        for (skip2e2e::ImagePart* part : parts) {
            const std::uint32_t logical = part == &three ? 3 : part == &five ? 5 : 10;
            for (std::uint32_t p = 0; p < e2::kPages; ++p)
                ASSERT_EQ(bench.Page(s.dut, s.placed.at(logical), p), part->Page(logical, p)) << logical;
        }
        for (const auto& [logical, device] : std::map<std::uint32_t, std::uint32_t>{{1023, s.first_table}, {1022, s.second_table}}) {
            EXPECT_EQ(bench.Page(s.dut, device, 0), TablePage(top.Page(logical, 0), 2048, false, Le16(s.header), 12));
            EXPECT_EQ(bench.Page(s.dut, device, 3), TablePage(top.Page(logical, 3), 2048, false, Mask(128, s.user_bad)));
            EXPECT_EQ(bench.Page(s.dut, device, 4), TablePage(top.Page(logical, 4), 2048, false, Table(20, s.user_bad)));
            EXPECT_EQ(bench.Page(s.dut, device, 1), top.Page(logical, 1));
        }
        // The reserve: the replacements only.
        for (std::uint32_t b = 1002; b < s.second_table; ++b) {
            bool replacement = false;
            for (const auto& [logical, device] : s.placed) replacement |= device == b;
            if (replacement || b == 1004) continue;  // 1004: DUT 3's factory bad block
            ASSERT_TRUE(e2::BlockBlank(bench, s.dut, b)) << b;
        }
    }
    for (std::uint32_t b : {3u, 5u, 10u, 1022u, 1023u}) EXPECT_TRUE(e2::BlockBlank(bench, 2, b));

    // Read: a replacement block's logical number reads erased.
    Bytes back(e2::kBlockBytes, 0x5A);
    ImagePageInfo w = e2::Window(back, 0, 1);
    w.first_block = 1010;
    w.data_offset = 1010 * e2::kBlockBytes;
    EXPECT_EQ(nand->Read(w), 0);
    EXPECT_EQ(back, Bytes(e2::kBlockBytes, 0xFF));
    EXPECT_EQ(nand->PowerDown(), 0);
}

TEST(WspJob, IsRefusedOnTheStreamedPathAtItsFirstTablePage)
{
    SimBench bench(FluxDriveBench());
    SetWsp(bench.Host());
    fdjob::SchemeJob job(kWsp, {{1008, 16}}, {});
    job.Prepare(bench);
    const sim::HostException e = fdjob::RefusedProgram(bench, job);
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
    EXPECT_TRUE(fdjob::ConsoleHas("blk_idx = #1022 page_idx = #0 ")) << ose::ConsoleText();
    // The replacement blocks' logical numbers were left out of the pass.
    for (std::uint32_t b = 1008; b < 1022; ++b) ASSERT_TRUE(e2::BlockBlank(bench, 0, b)) << b;
}

}  // namespace
