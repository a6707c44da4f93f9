// The schemes that count a block of their own beyond the bad-block limit
// (list block, mark block, extra block), on four sockets with a short image:
// a socket with exactly the allowed number of bad blocks passes when every
// block the job programs still fits, and each device gets the image and the
// scheme's own block where the scheme places them.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "image_blocks_e2e.h"
#include "list_page.h"

namespace {

using List = std::vector<std::uint32_t>;

constexpr std::uint32_t kImageBlocks = 16;  // short: the job leaves logical 16-1003 out
constexpr std::uint32_t kOwnBlock = 1004;    // logical: 1024 blocks, limit 20, one more

enum OwnBlock { kListPage, kMarkBlock, kNoOwnBlock };

struct ShortImageCase {
    const char* name;
    std::uint32_t id;
    List also_selected;       // map 1 beside the image blocks
    std::uint32_t image_from;  // image block l lands on the skip place of l + image_from
    OwnBlock own;
    const char* magic;         // list pages
    std::uint32_t count_bytes;
};

void PrintTo(const ShortImageCase& c, std::ostream* os) { *os << c.name; }

// Every page of the block reads 0xFF (a page never written is blank).
::testing::AssertionResult Untouched(SimBench& bench, int dut, std::uint32_t block)
{
    for (std::uint32_t p = 0; p < e2::kPages; ++p)
        if (bench.Part(dut).PageStored(block, p) && !bench.Blank(dut, block, p))
            return ::testing::AssertionFailure() << "block " << block << " page " << p << " not blank";
    return ::testing::AssertionSuccess();
}

class ShortImageAtTheLimit : public ::testing::TestWithParam<ShortImageCase> {};

TEST_P(ShortImageAtTheLimit, TheSocketAtTheLimitPassesAndEveryDeviceGetsItsBlocks)
{
    const ShortImageCase& c = GetParam();
    SimBench bench;
    List selected = c.also_selected;
    for (std::uint32_t b = 0; b < kImageBlocks; ++b) selected.push_back(b);
    skip2e2e::SelectOnly(bench, c.id, selected);
    // Socket 4 (DUT 0) holds the limit of 20 bad blocks, above the image.
    List twenty;
    for (std::uint32_t b = 300; b < 320; ++b) twenty.push_back(b);
    const List bad[4] = {twenty, {5}, {2, 150}, {}};
    bench.PlantBadBlocks(bad);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty()) << "no socket is short of blocks for this job";
    skip2e2e::ImagePart image(0, kImageBlocks);
    skip2e2e::ImagePart own(kOwnBlock, 1);
    skip2e2e::ProgramAndVerify(nand, {&image, &own});
    EXPECT_TRUE(bench.Host().FailReports().empty());

    std::vector<std::uint8_t> mark(e2::kPageBytes, 0xFF);
    std::memcpy(mark.data(), "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!", 41);
    mark[2096] = 0x00;
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const std::set<std::uint32_t> bad_set(bad[dut].begin(), bad[dut].end());
        std::set<std::uint32_t> written;
        for (std::uint32_t l = 0; l < kImageBlocks; ++l) {
            const std::uint32_t at = e2::SkipPlace(l + c.image_from, bad_set);
            written.insert(at);
            for (std::uint32_t p = 0; p < e2::kPages; ++p)
                ASSERT_EQ(bench.Page(dut, at, p), image.Page(l, p)) << "image block " << l << " page " << p;
        }
        if (c.own == kListPage) {
            const std::uint32_t at = e2::SkipPlace(0, bad_set);
            written.insert(at);
            const std::vector<std::uint8_t> list = listpage::ExpectedListPage(c.magic, c.count_bytes, bad[dut]);
            for (std::uint32_t p = 0; p < e2::kPages; ++p) ASSERT_EQ(bench.Page(dut, at, p), list) << "page " << p;
        }
        if (c.own == kMarkBlock) {
            written.insert(1023);
            for (std::uint32_t p : {0u, 1u, 60u, 62u}) ASSERT_EQ(bench.Page(dut, 1023, p), mark) << "page " << p;
        }
        for (std::uint32_t b = 0; b < e2::kDevBlocks; ++b) {
            if (written.count(b) || bad_set.count(b)) continue;
            ASSERT_TRUE(Untouched(bench, dut, b));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ShortImageAtTheLimit,
    ::testing::Values(ShortImageCase{"Mode4", 53, {kOwnBlock}, 1, kListPage, "NAND128MMODE4", 1},
                      ShortImageCase{"Mode5SelectsItsListBlock", 72, {}, 1, kListPage, "NAND002GMODE5", 2},
                      ShortImageCase{"Mtk6516SelectsItsMarkBlock", 238, {}, 0, kMarkBlock, nullptr, 0},
                      ShortImageCase{"SkipWithReedSolomon", 242, {}, 0, kNoOwnBlock, nullptr, 0}),
    [](const ::testing::TestParamInfo<ShortImageCase>& i) { return std::string(i.param.name); });

// A block the job programs still needs its room: the socket at the
// limit is failed and gets nothing, the others go on.
TEST(ShortImageAtTheLimitJob, ASelectedBlockPastTheDeviceStillFailsThatSocket)
{
    SimBench bench;
    skip2e2e::SelectOnly(bench, 53, {0, 1, 1003, kOwnBlock});
    List twenty;
    for (std::uint32_t b = 300; b < 320; ++b) twenty.push_back(b);
    bench.PlantBadBlocks(std::vector<List>{twenty, {}, {}, {}});
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x1, 0, 1}}));
    EXPECT_TRUE(e2::HasLine(bench.Host(), "To many bad blocks on Skt4, need:21 blocks"));
    skip2e2e::ImagePart head(0, 2), top(1003, 2);
    skip2e2e::ProgramAndVerify(nand, {&head, &top});
    for (std::uint32_t b : {0u, 1u, 2u}) EXPECT_TRUE(e2::BlockBlank(bench, 0, b));
    for (int dut = 1; dut < 4; ++dut) {
        for (std::uint32_t p = 0; p < e2::kPages; ++p) {
            ASSERT_EQ(bench.Page(dut, 1, p), head.Page(0, p));
            ASSERT_EQ(bench.Page(dut, 1004, p), top.Page(1003, p));
        }
    }
}

}  // namespace
