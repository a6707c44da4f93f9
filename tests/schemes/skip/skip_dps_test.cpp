// "Skip with DPS": the last four image blocks in the four highest good
// blocks, and the DPS record of their first pages patched per socket.
#include <gtest/gtest.h>

#include <set>

#include "reference_codes.h"
#include "scheme_on_host.h"
#include "image_blocks_e2e.h"

namespace {

using scheme_test::BadBlocks;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// Checks scheme 84, which places the last four image blocks in a socket's four highest good blocks
// and patches the record on their first pages. The tests plant a record with PutLe32 at the
// offsets EntryAt gives, power up with bad blocks, and read the patched fields back with Le32.
// PageData returns a separate copy per socket for those first pages and image pointers for the
// other pages checked, so the image must stay unchanged. The job test programs two of the four
// blocks and recomputes the expected numbers from the bad-block lists.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
// Entries are 48 bytes apart in the data, but a 528-byte sector keeps 16 spare bytes after its 512
// data bytes. Entry 8 lies at 488, in sector 0; entry 9 would be at 536 and moves by 16 to 552 to
// make up for the spare bytes.
std::uint32_t EntryAt(unsigned j) { return j < 9 ? 104 + 48 * j : 120 + 48 * j; }

TEST(SkipDps, OrdinaryBlocksSkipFromZeroAndTheLastFourTakeTheTopGoodBlocks)
{
    SchemeOnHost s(100);
    BadBlockMgr& bbm = s.Build(84);
    EXPECT_EQ(bbm.NumBlocksProgGet(), 100u);
    EXPECT_EQ(bbm.NumBlocksReadGet(), 96u);
    // DUT 2: 5 and 6 bad below, 1020 and 1023 at the top.
    ASSERT_EQ(s.PowerUp({{5, 0x4}, {6, 0x4}, {1020, 0x4}, {1023, 0x4}}), 0);

    struct Row {
        std::uint32_t logical;
        Phys phys;
    };
    // On DUT 2 the highest good blocks are 1022, 1021, 1019 and 1018, handed out in rising order
    // from logical 96. Bad blocks 5 and 6 move logical 5 to 95 up by two, while the bad blocks at
    // the top do not affect them.
    const Row rows[] = {
        {0, {0, 0, 0, 0}},          {4, {4, 4, 4, 4}},          {5, {5, 5, 7, 5}},
        {95, {95, 95, 97, 95}},     {96, {1020, 1020, 1018, 1020}}, {97, {1021, 1021, 1019, 1021}},
        {98, {1022, 1022, 1021, 1022}}, {99, {1023, 1023, 1022, 1023}},
    };
    for (const Row& r : rows) EXPECT_EQ(s.Translate(r.logical), r.phys) << "logical " << r.logical;
    EXPECT_EQ(s.Host().FailReports().size(), 0u);
}

TEST(SkipDps, BringsItsOwnMarkTableOfSpareBytesZeroAndFiftyThree)
{
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(84);
    ASSERT_EQ(bbm.HasSpecialBBmark(), 1);
    const std::uint16_t* table = bbm.GetSpecialBBmark();
    ASSERT_NE(table, nullptr);
    for (unsigned k = 0; k < 56; ++k) {
        std::uint16_t expect = (k == 0 || k == 53) ? 3 : k == 54 ? 15 : 0;
        EXPECT_EQ(table[k], expect) << "entry " << k;
    }
}

// Plants one record that the tests share. Build and the image are done in SetUp, but PowerUp is
// left to each test because the patching depends on its bad blocks.
class DpsRecord : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.Build(84);
        s.MakeImage(94, 6);
        // The record on page 0 of logical block 96, the first DPS block.
        rec = s.ImagePage(96, 0);
        PutLe32(rec + 52, 40);
        // No bad count can reach this value, so even a clean socket shows that the field was
        // overwritten, with 0.
        PutLe32(rec + 68, 0xDEADBEEF);
        const std::uint32_t entries[16] = {10, 20, 30, 5, 6, 7, 8, 9, 11, 12, 13, 14, 15, 16, 17, 1023};
        for (unsigned j = 0; j < 16; ++j) PutLe32(rec + EntryAt(j), entries[j]);
        // Copied after the fields are planted, so later comparisons see the record as the scheme
        // received it.
        original.assign(rec, rec + 2112);
    }
    SchemeOnHost s{100};
    std::uint8_t* rec = nullptr;
    std::vector<std::uint8_t> original;
};

TEST_F(DpsRecord, EachSocketGetsItsOwnBlockNumbersBadCountAndSectorCodes)
{
    // DUT 1: 15, 30 and 1022, 1023; DUT 3: 1 only; DUTs 0 and 2 clean.
    ASSERT_EQ(s.PowerUp({{1, 0x8}, {15, 0x2}, {30, 0x2}, {1022, 0x2}, {1023, 0x2}}), 0);
    auto page = s.PageData(96, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);

    // On DUT 1, block number 40 passes the bad blocks 15 and 30 and becomes 42. Entry 2 goes from
    // 30 to 31 for block 15, then passes bad block 30 and becomes 32. Entry 15 counts down from
    // the top: 1023 and 1022 are bad, so it ends at 1021.
    struct Expect {
        std::uint32_t block_number, count, e0, e1, e2, e15;
    };
    // Entries 0..2 rise and are translated; entry 3 (5) ends the run.
    const Expect expect[4] = {
        {40, 0, 10, 20, 30, 1023},
        {42, 4, 10, 21, 32, 1021},
        {40, 0, 10, 20, 30, 1023},
        {41, 1, 11, 21, 31, 1023},
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE("DUT " + std::to_string(i));
        const std::uint8_t* p = page.data[i];
        ASSERT_NE(p, nullptr);
        EXPECT_NE(p, rec);
        EXPECT_EQ(Le32(p + 52), expect[i].block_number);
        EXPECT_EQ(Le32(p + 68), expect[i].count);
        EXPECT_EQ(Le32(p + EntryAt(0)), expect[i].e0);
        EXPECT_EQ(Le32(p + EntryAt(1)), expect[i].e1);
        EXPECT_EQ(Le32(p + EntryAt(2)), expect[i].e2);
        EXPECT_EQ(Le32(p + EntryAt(15)), expect[i].e15);
        for (unsigned j = 3; j < 15; ++j) EXPECT_EQ(Le32(p + EntryAt(j)), Le32(rec + EntryAt(j))) << "entry " << j;
        // The code has to match the patched data, so it is recomputed from the socket's own copy.
        // It sits at bytes 518 to 520 of the 528-byte sector, low byte first.
        for (unsigned sct = 0; sct < 4; ++sct) {
            const std::uint32_t code = reference::SectorCodeOfBytes(p + 528 * sct);
            EXPECT_EQ(p[528 * sct + 518], code & 0xFF) << "sector " << sct;
            EXPECT_EQ(p[528 * sct + 519], (code >> 8) & 0xFF) << "sector " << sct;
            EXPECT_EQ(p[528 * sct + 520], code >> 16) << "sector " << sct;
        }
        // Nothing else changes: every byte but the fields and codes is the image's.
        for (unsigned k = 0; k < 2112; ++k) {
            bool field = (k >= 52 && k < 56) || (k >= 68 && k < 72) || (k % 528 >= 518 && k % 528 < 521);
            for (unsigned j = 0; j < 16; ++j) field = field || (k >= EntryAt(j) && k < EntryAt(j) + 4);
            if (!field) {
                ASSERT_EQ(p[k], original[k]) << "byte " << k;
            }
        }
    }
    // The image itself is left as it was.
    EXPECT_TRUE(std::equal(original.begin(), original.end(), rec));
}

TEST_F(DpsRecord, WithNoFallingEntryFourteenIsTheLastTranslated)
{
    const std::uint32_t rising[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 900};
    for (unsigned j = 0; j < 16; ++j) PutLe32(rec + EntryAt(j), rising[j]);
    // Bad block 3 lifts translated values from 3 up by one, so entry 13 goes from 14 to 15. Entry
    // 14 would become 16 if translated, but keeps 15.
    ASSERT_EQ(s.PowerUp({{3, 0x1}}), 0);
    const std::uint8_t* p = s.PageData(96, 0).data[0];
    EXPECT_EQ(Le32(p + EntryAt(1)), 2u);
    EXPECT_EQ(Le32(p + EntryAt(2)), 4u);
    EXPECT_EQ(Le32(p + EntryAt(13)), 15u);
    EXPECT_EQ(Le32(p + EntryAt(14)), 15u);  // never translated
    EXPECT_EQ(Le32(p + EntryAt(15)), 900u);
}

TEST_F(DpsRecord, OtherPagesAndOtherBlocksGoOutOfTheImageInCommonMode)
{
    ASSERT_EQ(s.PowerUp({{7, 0x1}}), 0);
    for (auto [block, page] : {std::pair<std::uint32_t, std::uint32_t>{96, 1}, {99, 63}, {95, 0}, {94, 5}}) {
        auto got = s.PageData(block, page);
        EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_COMMON) << block << "/" << page;
        EXPECT_EQ(got.data[0], s.ImagePage(block, page)) << block << "/" << page;
    }
    EXPECT_EQ(s.PageData(97, 0).mode, BadBlockMgr::DATA_MODE_PER_SKT);
    // Read stores every page, the DPS pages too, at its image place.
    std::uint8_t* to = nullptr;
    // The read must be pointed into the image itself; data stored in a socket's copy would not
    // reach the image.
    s.scheme->PageDataGetRead(96, 0, to, s.window);
    EXPECT_EQ(to, rec);
}

TEST(SkipDps, HeapFailuresAndANonByteBusRaise553AndTheDestructorFreesAll)
{
    for (std::uint32_t nth : {1u, 2u, 5u}) {
        SchemeOnHost s;
        // The failure is armed before Construct. Destroy must then free whatever was allocated
        // before the failing call, so the count returns to zero.
        s.Host().FailMallocAt(nth);
        s.Host().SetValue("Bad block handling type", 84);
        BadBlockMgr* bbm = BadBlockMgr::Construct(&s.params, nullptr);
        s.scheme = bbm;
        scheme_test::ExpectRaise([&] { bbm->Initialize(); }, 553, "Allocation of DPS Failed.");
        s.Destroy();
        EXPECT_EQ(s.Host().LiveAllocations(), 0u) << "failing allocation " << nth;
    }
    {
        SchemeOnHost wide;
        wide.params.dev_width = 16;
        wide.Host().SetValue("Bad block handling type", 84);
        wide.scheme = BadBlockMgr::Construct(&wide.params, nullptr);
        scheme_test::ExpectRaise([&] { wide.scheme->Initialize(); }, 553,
                                 "device data width specified niether 16 nor 8!?");
    }
    SchemeOnHost s;
    s.Build(84);
    // Shows that the scheme holds heap memory now; without this the zero after Destroy would prove
    // nothing.
    EXPECT_GT(s.Host().LiveAllocations(), 0u);
    EXPECT_EQ(s.Destroy(), "BBMgr_Skip_DPS: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

}  // namespace

namespace {

// Four sockets with their own bad blocks: the first and the last of the four
// DPS blocks land on each socket's fourth-highest and highest good block, their records patched for that socket
// with sector codes that match the reference code.
TEST(SkipDpsJob, EachSocketsDpsRecordsArePatchedForItsBadBlocks)
{
    SimBench bench;
    skip2e2e::SelectOnly(bench, 84, {1000, 1003});
    // The scheme's mark is at spare bytes 0 and 53 together.
    const std::vector<std::vector<std::uint32_t>> bad = {{}, {1021, 1023}, {3, 500}, {1022}};
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b : bad[s]) {
            // The mark needs both spare positions, so byte 53 is written as well, on pages 0 and
            // 1.
            bench.PlantBadBlock(s, b);
            for (std::uint32_t p : {0u, 1u}) bench.WriteSpare(s, b, p, 53, {0x00});
        }
    // Spare byte 0 alone is no mark for this scheme.
    bench.PlantBadBlock(0, 700, 0x00, true, true, false);

    skip2e2e::ImagePart top(1000, 4);
    for (std::uint32_t l = 1000; l < 1004; ++l) {
        std::uint8_t* rec = top.PageAt(l, 0);
        PutLe32(rec + 52, 900 + l - 1000);
        const std::uint32_t entries[16] = {100, 200, 300, 400, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 1023};
        for (unsigned j = 0; j < 16; ++j) PutLe32(rec + EntryAt(j), entries[j]);
    }

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    skip2e2e::ProgramAndVerify(nand, {&top});
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    // DUT 0, reported as Skt4, counts no bad block although block 700 was marked at byte 0.
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Skt4 bad blocks= < 0>"));

    // The four highest good blocks of each socket.
    const std::uint32_t places[4][4] = {
        {1020, 1021, 1022, 1023}, {1018, 1019, 1020, 1022}, {1020, 1021, 1022, 1023}, {1019, 1020, 1021, 1023}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE("DUT " + std::to_string(s));
        for (std::uint32_t k : {0u, 3u}) {
            const std::uint32_t l = 1000 + k, phys = places[s][k];
            const std::vector<std::uint8_t> got = bench.Page(s, phys, 0);
            std::uint32_t block_number = 900 + k, e1 = 200, e15 = 1023;
            // The list must be in rising order, since a step up can reach the next bad block. For
            // DUT 2, 900 passes 3 and 500 and becomes 902, while 200 passes 3 alone and becomes
            // 201.
            for (std::uint32_t b : bad[s]) {
                if (b <= block_number) ++block_number;
                if (b <= e1) ++e1;
            }
            // Entry 15 moves down, so the list is walked from the top. On DUT 1, 1023 is bad and
            // gives 1022, which bad block 1021 does not lower further.
            for (auto it = bad[s].rbegin(); it != bad[s].rend(); ++it)
                if (*it >= e15) --e15;
            EXPECT_EQ(Le32(&got[52]), block_number) << "block " << phys;
            EXPECT_EQ(Le32(&got[68]), bad[s].size()) << "block " << phys;
            EXPECT_EQ(Le32(&got[EntryAt(1)]), e1) << "block " << phys;
            EXPECT_EQ(Le32(&got[EntryAt(4)]), 10u) << "block " << phys;  // after the rising run
            EXPECT_EQ(Le32(&got[EntryAt(15)]), e15) << "block " << phys;
            for (unsigned sct = 0; sct < 4; ++sct) {
                const std::uint32_t code = reference::SectorCodeOfBytes(&got[528 * sct]);
                EXPECT_EQ(got[528 * sct + 518] | got[528 * sct + 519] << 8 | got[528 * sct + 520] << 16,
                          static_cast<int>(code))
                    << "block " << phys << " sector " << sct;
            }
            for (std::uint32_t p = 1; p < 64; ++p) ASSERT_EQ(bench.Page(s, phys, p), top.Page(l, p)) << "page " << p;
        }
    }
}

}  // namespace
