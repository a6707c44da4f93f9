// "Skip HCC EFFS": the skip rule, and the last page of logical block 0
// replaced per socket by the HCC table page of that socket's bad blocks.
#include <gtest/gtest.h>

#include <set>

#include "reference_codes.h"
#include "scheme_on_host.h"
#include "image_blocks_e2e.h"

namespace {

using scheme_test::Phys;
using scheme_test::SchemeOnHost;

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }

// The page a socket with these bad blocks must carry, built here from the layout.
std::vector<std::uint8_t> ExpectedTablePage(const std::vector<std::uint16_t>& bad)
{
    std::vector<std::uint8_t> page(2112, 0xFF);
    const std::uint8_t head[] = {0x42, 0x23, 0x1A, 0xBB}, tail[] = {0x53, 0x74, 0x98, 0x78};
    std::copy(head, head + 4, page.begin());
    std::copy(tail, tail + 4, page.begin() + 2056);
    page[8] = static_cast<std::uint8_t>(bad.size());
    page[9] = static_cast<std::uint8_t>(bad.size() >> 8);
    for (std::size_t k = 0; k < bad.size(); ++k) {
        page[10 + 2 * k] = static_cast<std::uint8_t>(bad[k]);
        page[11 + 2 * k] = static_cast<std::uint8_t>(bad[k] >> 8);
    }
    const std::uint32_t check = reference::CrcPoly11021Reflected(page.data() + 8, 2040);
    for (int k = 0; k < 4; ++k) page[4 + k] = static_cast<std::uint8_t>(check >> (8 * k));
    const std::uint32_t position = reference::PositionCodeByHalves(page.data(), 2048);
    for (int k = 0; k < 4; ++k) page[2052 + k] = static_cast<std::uint8_t>(position >> (8 * k));
    return page;
}

TEST(SkipHccEffs, EachSocketsTablePageListsItsBadBlocksByteForByte)
{
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(166);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1004u);
    ASSERT_EQ(s.PowerUp({{5, 0x2}, {6, 0x8}, {700, 0x2}}), 0);
    EXPECT_EQ(s.Translate(5), (Phys{5, 6, 5, 5}));
    s.MakeImage();

    auto page = s.PageData(0, 63);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const std::vector<std::vector<std::uint16_t>> bad = {{}, {5, 700}, {}, {6}};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(page.data[i], nullptr);
        EXPECT_EQ(std::vector<std::uint8_t>(page.data[i], page.data[i] + 2112), ExpectedTablePage(bad[i]))
            << "DUT " << i;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(page.data[1] + 8, page.data[1] + 14),
              (std::vector<std::uint8_t>{0x02, 0x00, 0x05, 0x00, 0xBC, 0x02}));
    // A socket without bad blocks: the check word of 00 00 and 2038 bytes of 0xFF.
    std::vector<std::uint8_t> clean(2040, 0xFF);
    clean[0] = clean[1] = 0;
    EXPECT_EQ(Le32(page.data[0] + 4), reference::CrcPoly11021Reflected(clean.data(), clean.size()));

    for (auto [block, p] : {std::pair<std::uint32_t, std::uint32_t>{0, 62}, {1, 63}, {0, 0}}) {
        auto other = s.PageData(block, p);
        EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(other.data[0], s.ImagePage(block, p));
    }
}

TEST(SkipHccEffs, TheNextPowerUpRebuildsThePagesForTheNewDevices)
{
    SchemeOnHost s;
    s.Build(166);
    ASSERT_EQ(s.PowerUp({{5, 0xF}}), 0);
    ASSERT_EQ(s.PowerUp({{9, 0x1}}), 0);
    s.MakeImage();
    auto page = s.PageData(0, 63);
    EXPECT_EQ(std::vector<std::uint8_t>(page.data[0], page.data[0] + 2112), ExpectedTablePage({9}));
    EXPECT_EQ(std::vector<std::uint8_t>(page.data[2], page.data[2] + 2112), ExpectedTablePage({}));
}

TEST(SkipHccEffs, ABadBlockLimitWhoseEntriesWouldPassTheMainAreaRaises553)
{
    {
        SchemeOnHost s;
        s.params.blk_bad_max = 1019;  // the last entry ends at byte 2047
        s.Build(166);
        EXPECT_EQ(s.Destroy(), "BBMgr_Skip_HCC_EFFS: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
    SchemeOnHost s;
    s.params.blk_bad_max = 1020;
    s.Host().SetValue("Bad block handling type", 166);
    s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
    scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 553, "'BB: max allowed' has bad value");
}

}  // namespace

namespace {

// Four sockets with their own bad blocks, programmed and verified on the
// standard path: each socket's block for logical block 0 ends in its own
// table page, every other page of it holds the image.
TEST(SkipHccEffsJob, EverySocketCarriesItsOwnTablePageInTheLastPageOfLogicalBlockZero)
{
    SimBench bench;
    skip2e2e::SelectOnly(bench, 166, {0});
    const std::vector<std::vector<std::uint32_t>> bad = {{}, {5, 700}, {1}, {2, 3}};
    bench.PlantBadBlocks(bad);
    skip2e2e::ImagePart image(0, 1);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    skip2e2e::ProgramAndVerify(nand, {&image});
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());

    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        std::set<std::uint32_t> bad_set(bad[s].begin(), bad[s].end());
        const std::uint32_t first = e2::SkipPlace(0, bad_set);
        for (std::uint32_t p = 0; p < 63; ++p) ASSERT_EQ(bench.Page(s, first, p), image.Page(0, p)) << "page " << p;
        std::vector<std::uint16_t> listed(bad[s].begin(), bad[s].end());
        EXPECT_EQ(bench.Page(s, first, 63), ExpectedTablePage(listed));
    }
}

}  // namespace
