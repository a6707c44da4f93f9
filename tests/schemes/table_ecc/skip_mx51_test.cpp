// "Skip_MX51" at scheme level on its own geometry (4096 + 224-byte pages,
// four pages a block): the DPS copy and BADT page per socket against a
// bit-by-bit BCH division by the written generator, the mark table, the
// top-down collision, and what stops it on this device.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "reference_codes.h"
#include "scheme_on_host.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using scheme_test::BadBlocks;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kMx51 = 177;
// The DPS block is 1020 and the BADT page is page 0 of block 7, a block among the skipped ones.
constexpr std::uint32_t kD = 1024, kM = 20, kPagesSmall = 4, kPageBytes = 4320, kDps = kD - 4, kBadt = 7;

std::uint32_t Le32(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
// Start of entry e; tag at + 4, block at + 8. A chunk here is 512 data and 26 spare bytes, so
// entry 8 is at 480 but entry 9 moves from 528 to 554.
std::uint32_t Q(unsigned e) { return 96 + 48 * e + (96 + 48 * e > 512 ? 26 : 0); }

// The 14 code bytes of data[0..523], written out from the layout.
Bytes Bch14(const std::uint8_t* data)
{
    // The code covers 524 bytes, the 512 data bytes and the first 12 spare bytes. Its 14 bytes
    // follow at 524..537 and complete a chunk of 538.
    static const char g_text[] =
        "110001001101111100100011101000111000001011100001110010000011000011011110000001110010100010011111101010001";
    return reference::ImxBchByDivision(data, 524, g_text, 8, 7);
}

std::uint32_t Skipped(const std::set<std::uint32_t>& bad, std::uint32_t l)
{
    // b moves on past every block, good only past good ones: with 10 bad, l = 10 gives 11.
    std::uint32_t b = 0;
    for (std::uint32_t good = 0;; ++b)
        if (!bad.count(b) && good++ == l) return b;
}
std::uint32_t FromTop(const std::set<std::uint32_t>& bad, std::uint32_t j)
{
    // Starts one past the end because of the decrement in the test. With 1020 and 1022 bad, j =
    // 0..3 give 1023, 1021, 1019 and 1018.
    std::uint32_t b = kD;
    for (std::uint32_t good = 0;;)
        if (!bad.count(--b) && good++ == j) return b;
}

// Index of the first byte that differs, or the shorter length if there is none. A failing
// comparison then prints one offset instead of two dumps of 17280 bytes.
std::size_t FirstDifference(const Bytes& a, const Bytes& b)
{
    std::size_t k = 0;
    while (k < a.size() && k < b.size() && a[k] == b[k]) ++k;
    return k;
}

class Mx51 : public ::testing::Test {
public:
    void SetUp() override
    {
        s.params.page_size = 4096;
        s.params.spare_size = 224;
        s.params.pages_per_blk = kPagesSmall;
        s.MakeImage(0, kD);
        dps = s.ImagePage(kDps, 0);
        dps[0] = 0xB1, dps[1] = 0xB1, dps[2] = 0x0D, dps[3] = 0x40;
        // Picked to meet each placement: low blocks that skip, 1010 in the reserve with no place
        // of its own, 1023 at the top, the BADT block itself, and 5 and 7 named twice. Entry 4 is
        // made unused by its tag, so its 13 stays as it is.
        const std::uint32_t blocks[16] = {5, kBadt, 0, 12, 13, 300, 1010, 1023, 1, 2, 3, 4, 5, 6, 7, 8};
        for (unsigned e = 0; e < 16; ++e) {
            PutLe32(dps + Q(e) + 4, e == 4 ? 0xFF : 0x20 + e);
            PutLe32(dps + Q(e) + 8, blocks[e]);
        }
        std::uint8_t* badt = s.ImagePage(kBadt, 0);
        // The ASCII letters BADT; the list of bad blocks goes right behind them.
        badt[0] = 0x42, badt[1] = 0x41, badt[2] = 0x44, badt[3] = 0x54;
        // Every block starts selected, so the blocks found unselected after Build are those the
        // scheme has cleared.
        s.Host().SetMapRange(1, 0, kD, true);
    }
    BadBlockMgr& Build()
    {
        s.Host().SetImage(s.image);
        return s.Build(kMx51);
    }
    // Turns the four per-socket sets into one report with bit d for socket d. The reference to an
    // array of exactly four makes the compiler refuse a list of another length.
    void PowerUp(const std::set<std::uint32_t> (&bad)[4], int answer = 0)
    {
        BadBlocks report;
        for (unsigned d = 0; d < 4; ++d)
            for (std::uint32_t b : bad[d]) report[b] |= static_cast<std::uint8_t>(1u << d);
        ASSERT_EQ(s.PowerUp(report), answer);
    }
    SchemeOnHost s;
    std::uint8_t* dps = nullptr;
};

TEST_F(Mx51, EachSocketsDpsCopyHasItsHeaderWordsEntriesAndChunkCodes)
{
    Build();
    // Blocks 0..1000 and 1020..1023 stay selected; 1001..1019 are cleared.
    for (std::uint32_t b = 0; b < kD; ++b)
        EXPECT_EQ(s.Host().MapSelected(1, b), b < kD - kM - 3 || b >= kD - 4) << "block " << b;
    const std::set<std::uint32_t> bad[4] = {{}, {10, 200, 1000}, {1023}, {3, 1020, 1022}};
    PowerUp(bad);
    s.ExpectVerdict(0, nullptr);
    const Bytes image(dps, dps + kPagesSmall * kPageBytes);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        for (std::uint32_t l = 0; l < kD; ++l) {
            // Logical 1004..1019 are left out of this check: they are neither skipped nor placed
            // from the top.
            if (l >= kD - kM && l < kD - 4) continue;
            EXPECT_EQ(s.Translate(l)[d], l >= kDps ? FromTop(bad[d], kD - 1 - l) : Skipped(bad[d], l)) << l;
        }
        Bytes want = image;
        const std::uint8_t w40[4] = {0x02, 0x00, 0x00, 0xCB};
        std::copy(w40, w40 + 4, want.begin() + 40);
        // Place of logical block 1000: 1003 with 10, 200 and 1000 bad, 1001 with just 3 bad below
        // it.
        PutLe32(&want[52], Skipped(bad[d], kD - kM - 4));
        PutLe32(&want[56], 1);
        PutLe32(&want[60], 1);
        PutLe32(&want[68], static_cast<std::uint32_t>(bad[d].size()));
        for (unsigned e = 0; e < 16; ++e) {
            if (e == 4) continue;
            // Read from the unpatched image, so it is still the logical number. Entry 6 names 1010
            // and expects 0xFFFFFFFF; entry 7 names 1023 and becomes 1022 on the socket where 1023
            // is bad.
            const std::uint32_t block = Le32(&image[Q(e) + 8]);
            // A block of the reserve past the skipped ones has no place: 0xFFFFFFFF.
            PutLe32(&want[Q(e) + 8], block >= kDps           ? FromTop(bad[d], kD - 1 - block)
                                     : block >= kD - kM ? 0xFFFFFFFF
                                                        : Skipped(bad[d], block));
        }
        // Two chunks are enough: entry 8's block word ends at 492, inside the first, and entry 15
        // starts at 842, inside the second. The codes come after the patches because they cover
        // them.
        for (unsigned chunk : {0u, 538u}) {
            const Bytes code = Bch14(&want[chunk]);
            std::copy(code.begin(), code.end(), want.begin() + chunk + 524);
        }
        Bytes got;
        for (std::uint32_t p = 0; p < kPagesSmall; ++p) {
            // Takes page 0 from block 1023, page 1 from 1022 and so on, so that one comparison
            // also shows that all four top blocks serve the same copy.
            SchemeOnHost::Page page = s.PageData(kD - 1 - (p % 4), p);
            ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
            got.insert(got.end(), page.data[d], page.data[d] + kPageBytes);
        }
        EXPECT_EQ(FirstDifference(got, want), got.size());
        EXPECT_EQ(Le32(&got[554 + 8]), Skipped(bad[d], 2)) << "entry 9 at 554";
    }
}

TEST_F(Mx51, TheBadtPageCarriesTheListOfSocketsWithBadBlocks)
{
    Build();
    const std::set<std::uint32_t> bad[4] = {{}, {10, 200, 1000}, {}, {}};
    PowerUp(bad);
    SchemeOnHost::Page page = s.PageData(kBadt, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const Bytes image(s.ImagePage(kBadt, 0), s.ImagePage(kBadt, 0) + kPageBytes);
    // A socket without bad blocks keeps the image's page as it is, with no list and no new code.
    for (unsigned d : {0u, 2u, 3u}) EXPECT_EQ(Bytes(page.data[d], page.data[d] + kPageBytes), image) << d;
    const Bytes got(page.data[1], page.data[1] + kPageBytes);
    // Little-endian words: the count 3, then 10, 200 and 1000 (0x3E8) in ascending order.
    const Bytes list = {0x03, 0, 0, 0, 0x0A, 0, 0, 0, 0xC8, 0, 0, 0, 0xE8, 0x03, 0, 0};
    EXPECT_EQ(Bytes(got.begin() + 4, got.begin() + 20), list);
    Bytes want = image;
    std::copy(list.begin(), list.end(), want.begin() + 4);
    // The list is inside the first 524 bytes, so just the first chunk's code changes.
    const Bytes code = Bch14(want.data());
    std::copy(code.begin(), code.end(), want.begin() + 524);
    EXPECT_EQ(got, want);
    // The list is on page 0 alone; the block's next page is the same for all sockets.
    EXPECT_EQ(s.PageData(kBadt, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    s.ExpectVerdict(0, nullptr);
}

TEST_F(Mx51, AWrongBadtSignatureFailsOnlyTheSocketsWithBadBlocks)
{
    // Two of the four signature bytes are wrong, and two reports are expected for each socket that
    // needs a list; sockets 0 and 2 have no bad blocks and stay unreported.
    s.ImagePage(kBadt, 0)[1] = 0x00;
    s.ImagePage(kBadt, 0)[3] = 0x00;
    Build();
    const std::set<std::uint32_t> bad[4] = {{}, {10}, {}, {9}};
    PowerUp(bad);
    // The page itself is not needed here; what counts is the reports checked below.
    s.PageData(kBadt, 0);
    std::vector<std::string> posted = s.ChecksLog();
    EXPECT_EQ(posted, (std::vector<std::string>{"BBT Signature is not correct in SKT3", "BBT Signature is not correct in SKT3",
                                                "BBT Signature is not correct in SKT1", "BBT Signature is not correct in SKT1"}));
    const std::vector<sim::FailReport> two = {scheme_test::RejectedForBadBlocks(1), scheme_test::RejectedForBadBlocks(1),
                                              scheme_test::RejectedForBadBlocks(3), scheme_test::RejectedForBadBlocks(3)};
    EXPECT_EQ(s.Host().FailReports(), two);
}

TEST_F(Mx51, ASkippedBlockTheHostSelectsMayNotReachTheTopBlocks)
{
    Build();
    std::set<std::uint32_t> full;
    // Twenty bad blocks are within the limit, but they push logical block 1000 to 1020, which is
    // already taken by the DPS copy on this socket. It fails because SetUp left that block
    // selected.
    for (std::uint32_t b = 1; b <= kM; ++b) full.insert(b);
    const std::set<std::uint32_t> bad[4] = {{}, {}, full, {}};
    PowerUp(bad);
    s.ExpectVerdict(2, "To many bad blocks on Skt2, need:21 blocks");
}

TEST_F(Mx51, MarkTableAndMarkerOffsets)
{
    s.Host().SetValue("Bad Block Marker Offset", 2);
    s.Host().SetValue("Special BB Mark Valid", 1);
    BadBlockMgr& bbm = Build();
    EXPECT_EQ(bbm.GetBadBlockMarkOffset(), 96u);
    ASSERT_EQ(bbm.HasSpecialBBmark(), 1);
    const std::uint16_t* table = bbm.GetSpecialBBmark();
    // Entries 0 and 2 hold 3, and the last entry, 199, holds 15, the end code that closes the
    // table.
    for (unsigned k = 0; k < 200; ++k) EXPECT_EQ(table[k], k == 0 || k == 2 ? 3 : k == 199 ? 15 : 0) << k;
}

TEST_F(Mx51, Refusals)
{
    struct Case {
        const char* what;
        void (*change)(Mx51&);
        std::uint32_t code;
        const char* message;
    };
    // 86399 is one byte under five times the 17280 bytes of a block. The wide-bus page of 1024 +
    // 56 units of 32 bits still has 4320 bytes, so it gets past the page size and is stopped by
    // the width.
    const Case cases[] = {
        {"signature", [](Mx51& t) { t.dps[0] = 0; }, 40, nullptr},
        {"work space", [](Mx51& t) { t.s.Host().SetWorkSpaceSize(86399); }, 545,
         "Work Space not large enough, check Database !!!"},
        {"limit above D - 4", [](Mx51& t) { t.s.params.blk_bad_max = kD - 3; }, 40, nullptr},
        {"mark at the end code's entry",
         [](Mx51& t) {
             // 199 is where the table's end code sits, so a mark there is refused.
             t.s.Host().SetValue("Bad Block Marker Offset", 199);
             t.s.Host().SetValue("Special BB Mark Valid", 1);
         },
         553, "Invalid setting for \"Bad Block Marker Offset\""},
        {"no heap", [](Mx51& t) { t.s.Host().FailMallocAt(7); }, 553, "No Enough memory allocated\n"},
        {"wide bus", [](Mx51& t) { t.s.params.dev_width = 32, t.s.params.page_size = 1024, t.s.params.spare_size = 56; },
         553, "device data width specified neither 16 nor 8!?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        c.change(*this);
        s.Host().SetImage(s.image);
        s.Host().SetValue("Bad block handling type", kMx51);
        // Every case must pass Construct; the refusals belong to Initialize.
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, c.code, c.message);
        s.Destroy();
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
        // SetUp sets just the page geometry, so whatever else a case changed is restored here
        // before the next one.
        s.params.dev_width = 8;
        s.params.blk_bad_max = kM;
        s.Host().SetWorkSpaceSize(64 * 2112 * 2);
        s.Host().SetValue("Bad Block Marker Offset", 1);
        s.Host().SetValue("Special BB Mark Valid", 0);
    }
    // After a failure the final build would add noise, so the test ends here.
    if (::testing::Test::HasFailure()) return;
    SetUp();
    Build();
    EXPECT_EQ(s.Destroy(), "BBMgr_Skip_MX51: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

TEST(Mx51OnThisDevice, StopsAtInitializeOrAtItsMarkerOffset)
{
    {
        SchemeOnHost s;
        s.Host().SetValue("Bad block handling type", kMx51);
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        // Empties the console, so the message found below was written by this Initialize.
        ose::ConsoleClear();
        scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 40, nullptr);
        EXPECT_NE(ose::ConsoleText().find("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n"),
                  std::string::npos);
    }
    // On the default geometry these offsets are refused in Construct already, whereas on 4096 +
    // 224-byte pages the tests above build with offset 2.
    for (std::uint32_t offset : {0u, 2u, 3u}) {
        SchemeOnHost s;
        s.Host().SetValue("Bad Block Marker Offset", offset);
        s.Host().SetValue("Bad block handling type", kMx51);
        scheme_test::ExpectRaise([&] { s.scheme = BadBlockMgr::Construct(&s.params, nullptr); }, 553,
                                 "Invalid setting for \"BB Marker Offset\"");
    }
}

}  // namespace
