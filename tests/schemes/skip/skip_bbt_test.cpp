// "Skip BBT": the table of translated blocks in physical block 0 and the
// image from block 1 on.
#include <gtest/gtest.h>

#include <set>

#include "scheme_on_host.h"
#include "image_blocks_e2e.h"

namespace {

using scheme_test::BadBlocks;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// Checks scheme 247, which turns the last image block into a table of block numbers for physical
// block 0 and moves the other blocks up by one. PowerUp takes in the bad blocks the table depends
// on, and PageData then returns table pages per socket and ordinary pages straight from the image.
// Entries decodes a page into 16-bit numbers, high byte first, so bytes 0x03 0xFF give 1023. The
// job test programs four sockets and compares block 0 with a table worked out from the socket's
// bad blocks.
std::vector<std::uint16_t> Entries(const std::uint8_t* page, std::size_t count)
{
    std::vector<std::uint16_t> e(count);
    for (std::size_t k = 0; k < count; ++k) e[k] = static_cast<std::uint16_t>(page[2 * k] << 8 | page[2 * k + 1]);
    return e;
}

TEST(SkipBbt, TheLastImageBlockIsTheTableInBlockZeroAndTheRestMoveUpByOne)
{
    SchemeOnHost s(100);
    BadBlockMgr& bbm = s.Build(247);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 100u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 100u);
    ASSERT_EQ(s.PowerUp({}), 0);
    EXPECT_EQ(s.Translate(0), (Phys{1, 1, 1, 1}));
    EXPECT_EQ(s.Translate(98), (Phys{99, 99, 99, 99}));
    EXPECT_EQ(s.Translate(99), (Phys{0, 0, 0, 0}));

    s.MakeImage(98, 2);
    auto table = s.PageData(99, 0);
    ASSERT_EQ(table.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    std::vector<std::uint16_t> expect(1005);
    // Entry k describes logical block k - 1, which sits on block k of a clean device, so the table
    // starts out equal to its own index. The 1005 entries are entry 0 and the 1004 logical blocks.
    for (std::uint32_t k = 0; k < 1005; ++k) expect[k] = static_cast<std::uint16_t>(k);
    expect[100] = 0;  // logical 99 is the table itself
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("DUT " + std::to_string(i));
        EXPECT_EQ(Entries(table.data[i], 1005), expect);
        // A full page: 2010 table bytes, then 0xFF to the end of the spare area.
        EXPECT_EQ(std::vector<std::uint8_t>(table.data[i] + 2010, table.data[i] + 2112),
                  std::vector<std::uint8_t>(102, 0xFF));
        EXPECT_FALSE(table.data[i] >= s.image.data() && table.data[i] < s.image.data() + s.image.size());
    }
    for (std::uint32_t page : {1u, 63u}) {
        auto blank = s.PageData(99, page);
        EXPECT_EQ(blank.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        EXPECT_EQ(std::vector<std::uint8_t>(blank.data[3], blank.data[3] + 2112), std::vector<std::uint8_t>(2112, 0xFF));
    }
    auto image = s.PageData(98, 5);
    EXPECT_EQ(image.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(image.data[0], s.ImagePage(98, 5));
}

TEST(SkipBbt, EachSocketsTableFollowsItsOwnBadBlocks)
{
    SchemeOnHost s(100);
    s.Build(247);
    ASSERT_EQ(s.PowerUp({{50, 0x8}}), 0);
    EXPECT_EQ(s.Translate(48), (Phys{49, 49, 49, 49}));
    EXPECT_EQ(s.Translate(49), (Phys{50, 50, 50, 51}));
    s.MakeImage(99, 1);
    auto table = s.PageData(99, 0);
    auto clean = Entries(table.data[0], 1005), dut3 = Entries(table.data[3], 1005);
    EXPECT_EQ(Entries(table.data[2], 1005), clean);
    // Entries below bad block 50 match a clean socket. From entry 50 on they are one higher, so
    // entry 99 is 100 and entry 1004 is 1005, while entry 100, the table block, stays 0.
    for (std::uint32_t k = 0; k < 50; ++k) EXPECT_EQ(dut3[k], clean[k]) << k;
    EXPECT_EQ(dut3[50], 51);
    EXPECT_EQ(dut3[99], 100);
    EXPECT_EQ(dut3[100], 0);
    EXPECT_EQ(dut3[1004], 1005);
}

TEST(SkipBbt, BlocksBeyondTheImageThatDoNotFitAreListedAsNoBlockWithoutStoppingThePowerUp)
{
    SchemeOnHost s(100);
    s.Build(247);
    BadBlocks bad;
    // DUT 1 gets 20 bad blocks, 10 to 29, so later blocks move by 20: entry 1003 reaches 1023, the
    // last block, and entry 1004 has no place.
    for (std::uint32_t b = 10; b < 30; ++b) bad[b] = 0x2;
    ASSERT_EQ(s.PowerUp(bad), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    EXPECT_EQ(s.Translate(98), (Phys{99, 119, 99, 99}));
    s.MakeImage(99, 1);
    auto e = Entries(s.PageData(99, 0).data[1], 1005);
    EXPECT_EQ(e[1003], 1023);
    EXPECT_EQ(e[1004], 0xFFFF);  // logical 1003 would need block 1024
}

TEST(SkipBbt, SpecialPartitionEndLeavesTheBlocksFromThereOnOutOfTheProgramMapButTheTable)
{
    SchemeOnHost s(100);
    s.Host().SetValue("Special partition end block", 80);
    // Taken before Build, so the rise shows that a map change was committed during Build.
    const std::uint32_t commits = s.Host().MapCommits();
    s.Build(247);
    EXPECT_GT(s.Host().MapCommits(), commits);
    for (std::uint32_t b = 0; b < 80; ++b) EXPECT_TRUE(s.Host().MapSelected(1, b)) << b;
    for (std::uint32_t b = 80; b < 99; ++b) EXPECT_FALSE(s.Host().MapSelected(1, b)) << b;
    // The table block stays selected although 99 lies past the partition end of 80; without it
    // block 0 would not be programmed. Map 0 keeps block 90, which map 1 has lost.
    EXPECT_TRUE(s.Host().MapSelected(1, 99));
    EXPECT_FALSE(s.Host().MapSelected(1, 1023));
    EXPECT_TRUE(s.Host().MapSelected(0, 90));
}

TEST(SkipBbt, ATableOfWholePagesFillsEachMainAreaToItsEnd)
{
    // 512-byte pages hold 256 entries; 767 + 1 entries fill three pages.
    SchemeOnHost s(1024);
    // The geometry must be changed before Build. 1024 blocks less 257 leave 767 logical blocks, so
    // the table is logical 766 even though the image asks for 1024.
    s.params.page_size = 512;
    s.params.spare_size = 16;
    s.params.blk_bad_max = 257;
    s.Build(247);
    ASSERT_EQ(s.PowerUp({}), 0);
    s.MakeImage(766, 1);
    for (std::uint32_t page = 0; page < 3; ++page) {
        const std::uint8_t* p = s.PageData(766, page).data[0];
        auto e = Entries(p, 256);
        EXPECT_EQ(e[0], page == 0 ? 0 : 256 * page) << page;
        EXPECT_EQ(e[255], page == 2 ? 0 : 256 * page + 255) << page;  // entry 767: the table block
        EXPECT_EQ(std::vector<std::uint8_t>(p + 512, p + 528), std::vector<std::uint8_t>(16, 0xFF));
    }
    // The 768 entries end exactly with page 2, so page 3 must be blank in main and spare area.
    const std::uint8_t* after = s.PageData(766, 3).data[0];
    EXPECT_EQ(std::vector<std::uint8_t>(after, after + 528), std::vector<std::uint8_t>(528, 0xFF));
}

TEST(SkipBbt, DestructorPrintsTheSkipLineTwiceAndFreesTheTables)
{
    SchemeOnHost s;
    s.Build(247);
    EXPECT_EQ(s.Destroy(), "BBMgr_Skip: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

}  // namespace

namespace {

// Four sockets with their own bad blocks: image block 1 lands on the
// socket's third good block, and physical block 0 of each socket carries its own table.
TEST(SkipBbtJob, EachSocketsBlockZeroHoldsTheTableOfItsOwnPlacement)
{
    SimBench bench;
    skip2e2e::SelectOnly(bench, 247, {1});
    const std::vector<std::vector<std::uint32_t>> bad = {{}, {1}, {2, 500}, {1003}};
    bench.PlantBadBlocks(bad);
    skip2e2e::ImagePart low(1, 1), table_block(1003, 1);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    // The job selected block 1 alone; the table block 1003 has to be in map 1 after Initialize, or
    // the table would not be programmed.
    EXPECT_TRUE(bench.Host().MapSelected(1, 1003));
    ASSERT_EQ(nand->PowerUp(), 0);
    skip2e2e::ProgramAndVerify(nand, {&low, &table_block});
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());

    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        const std::set<std::uint32_t> bad_set(bad[s].begin(), bad[s].end());
        // Logical j sits on the (j + 1)-th good block; the table's own entry is 0.
        std::vector<std::uint8_t> table(2112, 0xFF);
        for (std::uint32_t k = 0; k < 1005; ++k) {
            // SkipPlace gives the good block with k good ones before it, so for DUT 1 with block 1
            // bad, entry 1 is 2 and entry 2 is 3. Entry 1004 is logical 1003, the table block.
            const std::uint32_t phys = (k == 0 || k == 1004) ? 0 : e2::SkipPlace(k, bad_set);
            table[2 * k] = static_cast<std::uint8_t>(phys >> 8);
            table[2 * k + 1] = static_cast<std::uint8_t>(phys);
        }
        EXPECT_EQ(bench.Page(s, 0, 0), table);
        for (std::uint32_t p = 1; p < 64; ++p) EXPECT_TRUE(bench.Blank(s, 0, p)) << "page " << p;
        for (std::uint32_t p = 0; p < 64; ++p)
            ASSERT_EQ(bench.Page(s, e2::SkipPlace(2, bad_set), p), low.Page(1, p)) << "page " << p;
    }
}

}  // namespace
