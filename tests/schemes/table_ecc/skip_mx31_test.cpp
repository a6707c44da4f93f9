// "Skip_MX31" at scheme level on a small device (64 blocks of eight 2112-byte
// pages, so one block is the DPS region): where each socket's blocks land,
// the per-socket DPS copies byte for byte against the iMX code written out
// bit by bit, and the refused settings and layouts.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "nfc_table_pages.h"
#include "scheme_on_host.h"

namespace {

using nfctest::Bytes;
using scheme_test::BadBlocks;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// The value for the "Bad block handling type" setting that selects this scheme.
constexpr std::uint32_t kMx31 = 134;
// With 64 blocks and a limit of 4, blocks 0..55 are skipped upwards, 56..59 are the reserve and
// 60..63 go to the top good blocks.
constexpr std::uint32_t kD = 64, kM = 4, kPagesSmall = 8, kPageBytes = 2112;
constexpr std::uint32_t kDps = kD - 4;

// The top byte is widened to unsigned before the shift, so a value of 0x80 or more does not run
// into the sign bit of int.
std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Entry e's tag and block words, read from the layout: 96 + 48 e, past 512
// moved on by the 16 spare bytes of sector 0.
std::uint32_t TagAt(unsigned e) { return 96 + 48 * e + (96 + 48 * e > 512 ? 16 : 0) + 4; }

// The l-th good block from 0, and the (j + 1)-th good block from the top.
std::uint32_t Skipped(const std::set<std::uint32_t>& bad, std::uint32_t l)
{
    // With 2 and 3 bad, l = 2 gives 4: bad blocks are passed without being counted.
    std::uint32_t b = 0;
    for (std::uint32_t good = 0;; ++b)
        if (!bad.count(b) && good++ == l) return b;
}
std::uint32_t FromTop(const std::set<std::uint32_t>& bad, std::uint32_t d, std::uint32_t j)
{
    // The decrement comes before the test, so the walk starts at d - 1. With 60 and 61 bad of 64,
    // j = 0..3 give 63, 62, 59 and 58.
    std::uint32_t b = d;
    for (std::uint32_t good = 0;;)
        if (!bad.count(--b) && good++ == j) return b;
}

class Mx31 : public ::testing::Test {
public:
    // Also called by hand between the cases of the refusal test, so it rebuilds the image and
    // takes dps again. Entries 1, 4, 7, 10 and 13 are unused (tag 0xFF); the others name block 3 e
    // + 1, except entry 15, which names block 63 to cover the top-down placement.
    void SetUp() override
    {
        s.params.dev_blocks = kD;
        s.params.image_blocks = kD;
        s.params.pages_per_blk = kPagesSmall;
        s.params.blk_bad_max = kM;
        s.MakeImage(0, kD);
        dps = s.ImagePage(kDps, 0);
        dps[0] = 0xB1, dps[1] = 0xB1, dps[2] = 0x0D, dps[3] = 0x40;
        for (unsigned e = 0; e < 16; ++e) {
            PutLe32(dps + TagAt(e), e % 3 == 1 ? 0xFF : e);
            PutLe32(dps + TagAt(e) + 4, e == 15 ? kD - 1 : 3 * e + 1);
        }
    }
    // Hands over the image before the scheme is built, because the DPS block is checked during
    // Initialize; tests make their edits to dps first.
    BadBlockMgr& Build()
    {
        s.Host().SetImage(s.image);
        return s.Build(kMx31);
    }
    // Construct runs outside the expectation, so the raise has to come from Initialize. The scheme
    // stays in s, and the caller can still destroy it and count what is left allocated.
    void ExpectBuildRaises(std::uint32_t code, const char* message)
    {
        s.Host().SetImage(s.image);
        s.Host().SetValue("Bad block handling type", kMx31);
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, code, message);
    }
    SchemeOnHost s;
    std::uint8_t* dps = nullptr;
};

TEST_F(Mx31, BlocksSkipFromZeroTheLastFourTakeTheTopGoodBlocksAndTheReserveIsLeftOut)
{
    BadBlockMgr& bbm = Build();
    // Both counts stay at the full device size although the four reserve blocks are not selected.
    EXPECT_EQ(bbm.NumBlocksProgGet(), kD);
    EXPECT_EQ(bbm.NumBlocksReadGet(), kD);
    for (std::uint32_t b = 0; b < kD; ++b)
        EXPECT_EQ(s.Host().MapSelected(1, b), b < kD - kM - 4 || b >= kD - 4) << "block " << b;

    struct Case {
        const char* what;
        std::set<std::uint32_t> bad[4];
    };
    // Four bad blocks is the limit. With 60..63 bad, logical 60..63 land on 56..59, so the top
    // blocks use up the whole reserve; with 1..4 bad, logical 55 lands on 59, just below them.
    const Case cases[] = {
        {"none", {}},
        {"the last block on one socket", {{}, {}, {63}, {}}},
        {"every other block at the top", {{63, 61}, {}, {62, 60}, {}}},
        {"the whole limit at the top", {{60, 61, 62, 63}, {56, 57, 58, 59}, {}, {59, 60}}},
        {"the whole limit below", {{}, {3, 10, 11, 55}, {1, 2, 3, 4}, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BadBlocks report;
        // Bit d of a block's report stands for socket d: block 60, bad on sockets 0 and 3 in the
        // fourth case, is reported as 0x9.
        for (unsigned d = 0; d < 4; ++d)
            for (std::uint32_t b : c.bad[d]) report[b] |= static_cast<std::uint8_t>(1u << d);
        ASSERT_EQ(s.PowerUp(report), 0);
        s.ExpectVerdict(0, nullptr);
        for (std::uint32_t l = 0; l < kD; ++l) {
            if (l >= kD - kM && l < kD - 4) continue;  // no place: neither skipped nor top-down
            Phys want{};
            // The last four count down from the top: logical 63 is j = 0 and logical 60 is j = 3.
            for (unsigned d = 0; d < 4; ++d)
                want[d] = l >= kD - 4 ? FromTop(c.bad[d], kD, kD - 1 - l) : Skipped(c.bad[d], l);
            ASSERT_EQ(s.Translate(l), want) << "logical " << l;
        }
    }
    // 64 is the first block number past the device.
    scheme_test::ExpectRaise([&] { s.Translate(kD); }, 40, nullptr);
}

TEST_F(Mx31, EachSocketGetsItsOwnDpsCopyInTheFirstEightPagesOfTheTopBlocks)
{
    Build();
    const std::set<std::uint32_t> bad[4] = {{}, {5, 20, 63}, {62}, {2, 3, 60, 61}};
    BadBlocks report;
    for (unsigned d = 0; d < 4; ++d)
        for (std::uint32_t b : bad[d]) report[b] |= static_cast<std::uint8_t>(1u << d);
    ASSERT_EQ(s.PowerUp(report), 0);
    const Bytes image(dps, dps + kPagesSmall * kPageBytes);

    for (std::uint32_t l = kD - 4; l < kD; ++l)
        for (std::uint32_t p = 0; p < kPagesSmall; ++p) {
            SchemeOnHost::Page got = s.PageData(l, p);
            ASSERT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT);
            // Checked first for every page and socket, because the loop below reads through these
            // pointers.
            for (unsigned d = 0; d < 4; ++d) ASSERT_NE(got.data[d], nullptr);
        }
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        Bytes copy;
        for (std::uint32_t p = 0; p < kPagesSmall; ++p) {
            const std::uint8_t* page = s.PageData(kD - 1, p).data[d];
            // Compares addresses, not contents: blocks 63 and 60 must hand out the same buffer.
            EXPECT_EQ(page, s.PageData(kD - 4, p).data[d]) << "one copy serves the four blocks";
            copy.insert(copy.end(), page, page + kPageBytes);
        }
        Bytes want = image;
        // Logical block 56, the first of the reserve, is on physical 58 for the sockets with 5 and
        // 20 or 2 and 3 bad.
        PutLe32(&want[52], Skipped(bad[d], kD - kM - 4));
        PutLe32(&want[68], static_cast<std::uint32_t>(bad[d].size()));
        // Unused entries keep the image's block word. Of the used ones just entry 15 goes
        // top-down; on the socket with 63 bad it becomes 62.
        for (unsigned e = 0; e < 16; ++e)
            if (e % 3 != 1) {
                const std::uint32_t block = e == 15 ? kD - 1 : 3 * e + 1;
                PutLe32(&want[TagAt(e) + 4], block == kD - 1 ? FromTop(bad[d], kD, 0) : Skipped(bad[d], block));
            }
        // Has to follow the word changes, since the codes are computed over them.
        for (unsigned k = 0; k < 12; ++k) {
            const Bytes codes = nfctest::ImxCodes(&want[528 * k], &want[528 * k + 512]);
            std::copy(codes.begin(), codes.end(), want.begin() + 528 * k + 518);
        }
        EXPECT_EQ(copy, want);
        // A check with the offset written out, independent of TagAt: entry 9 names block 28, which
        // is on 30 for the two sockets with two lower bad blocks.
        EXPECT_EQ(Le32(&copy[544 + 8]), Skipped(bad[d], 3 * 9 + 1)) << "entry 9 at 544";
        EXPECT_EQ(Bytes(copy.begin() + 12 * 528, copy.end()), Bytes(image.begin() + 12 * 528, image.end()))
            << "sectors 12..31 are the image's";
    }
    // The copies' other pages and every other block are the image's.
    for (std::uint32_t l : {kD - 5, kD - kM - 5, 0u}) {
        // Blocks 59, 55 and 0 come straight from the image, one buffer for all sockets.
        SchemeOnHost::Page got = s.PageData(l, 0);
        EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_COMMON);
        EXPECT_EQ(got.data[0], s.ImagePage(l, 0));
    }
}

TEST_F(Mx31, EveryPowerUpStartsFromTheImagesDpsBlock)
{
    Build();
    // Block 7 bad on all sockets moves entry 3's block 10 to 11 and makes the count 1. After the
    // clean power-up both must be back at 10 and 0, which fails if the second pass patches the
    // first one's copies.
    ASSERT_EQ(s.PowerUp({{7, 0xF}}), 0);
    ASSERT_EQ(s.PowerUp({}), 0);
    const std::uint8_t* copy = s.PageData(kD - 2, 0).data[1];
    EXPECT_EQ(Le32(copy + 68), 0u);
    EXPECT_EQ(Le32(copy + TagAt(3) + 4), 10u);
}

TEST_F(Mx31, TheBaseChecksFailSocketsAndNoSocketLeftAnswersOne)
{
    Build();
    ASSERT_EQ(s.PowerUp({{0, 0x2}}), 0);
    // Socket index 1 is named Skt3: the names run backwards, so index 0 is 4 and index 3 is 1. One
    // failed socket leaves the answer at 0; losing all four makes it 1.
    s.ExpectVerdict(1, "Block 0 is bad on Skt3");
    EXPECT_EQ(s.PowerUp({{0, 0xF}}), 1);
}

TEST_F(Mx31, MarkerOffsetOneIsSpareByte48OnPagesOf2048Bytes)
{
    s.Host().SetValue("Bad Block Marker Offset", 1);
    EXPECT_EQ(Build().GetBadBlockMarkOffset(), 48u);
}

TEST_F(Mx31, OtherMarkerOffsetsChangeNothing)
{
    s.Host().SetValue("Bad Block Marker Offset", 2);
    EXPECT_EQ(Build().GetBadBlockMarkOffset(), 0u);
}

TEST(Mx31Refusals, MarkerOffsetOneOnOtherPagesIsAnInvalidSetting)
{
    SchemeOnHost s;
    s.params.page_size = 512;
    s.params.spare_size = 16;
    s.Host().SetValue("Bad Block Marker Offset", 1);
    s.Host().SetValue("Bad block handling type", kMx31);
    // Here the refusal already comes from Construct, so both settings are made before it.
    scheme_test::ExpectRaise([&] { s.scheme = BadBlockMgr::Construct(&s.params, nullptr); }, 553,
                             "Invalid setting for \"BB Marker Offset\"");
}

TEST_F(Mx31, RefusesWhatWouldIndexOutsideTheCopiesTheMapsOrTheImage)
{
    struct Case {
        const char* what;
        void (*change)(Mx31&);
        std::uint32_t code;
        const char* message;
    };
    // The sizes sit right at the limits: 84479 is one byte under five times 16896, the bytes of
    // eight pages; 16895 leaves the DPS block one byte short; kD is the first block past the
    // device; spare 65 makes a page of 2113 bytes. Entry 9 is a used one, so its block number is
    // checked.
    const Case cases[] = {
        {"signature", [](Mx31& t) { t.dps[3] = 0x41; }, 40, nullptr},
        {"entry past the device",
         [](Mx31& t) { PutLe32(t.dps + TagAt(9) + 4, kD); }, 40, "DPS entry 9 names block 64 beyond the device"},
        {"work space", [](Mx31& t) { t.s.Host().SetWorkSpaceSize(84479); }, 545,
         "Work Space not large enough, check Database !!!"},
        {"image short of the DPS block", [](Mx31& t) { t.s.image.resize(kDps * kPagesSmall * kPageBytes + 16895); },
         553, "Image does not cover the DPS block"},
        {"limit above D - 4", [](Mx31& t) { t.s.params.blk_bad_max = kD - 3; }, 40, nullptr},
        {"pages above 2112 bytes", [](Mx31& t) { t.s.params.spare_size = 65; }, 40, nullptr},
        {"no heap for a map", [](Mx31& t) { t.s.Host().FailMallocAt(3); }, 553, "Allocation of Block Map Failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change(*this);
        ExpectBuildRaises(c.code, c.message);
        s.Destroy();
        // A failed Initialize must not leave maps behind, not even when the third allocation is
        // the one that fails.
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
        s.params.blk_bad_max = kM;
        // SetUp does not restore the spare size or the work space, so they are put back here;
        // otherwise a later case would fail for an earlier one's reason.
        s.params.spare_size = 64;
        s.Host().SetWorkSpaceSize(64 * 2112 * 2);
    }
    // An unused entry may name anything.
    SetUp();
    // Entry 1 has tag 0xFF, so its block number is neither checked against the device nor
    // translated.
    PutLe32(dps + TagAt(1) + 4, 0xFFFFFFF0);
    Build();
}

TEST_F(Mx31, TheDestructorGivesTheMapsBack)
{
    Build();
    // Shows that there was something to free, so the zero after Destroy means something.
    EXPECT_GT(s.Host().LiveAllocations(), 0u);
    // The destructors report from the derived class down to the base.
    EXPECT_EQ(s.Destroy(), "BBMgr_Skip_MX31: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

}  // namespace
