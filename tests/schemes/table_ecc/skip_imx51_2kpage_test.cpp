// "Skip_iMX51_2Kpage": the two table pages of each socket against the
// written vectors and a bit-by-bit BCH division, their top-down places, the
// SMP partitions in main-area bytes, and every refusal.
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

// kK is one block in main-area bytes: 64 pages of 2048 bytes, or 0x20000. The last kM logical
// numbers are kept apart from data, so data can use logical blocks 0 to 1003.
constexpr std::uint32_t kId = 197, kD = 1024, kM = 20, kK = 64 * 2048;

// The end is inclusive, so a partition that fills block 1 runs from 0x20000 to 0x3FFFF. The length
// counts data bytes and may be smaller than the partition.
struct Bytespart {
    std::uint32_t start, end, length;  // main-area bytes
};

// A number of 0 means "use the size of the list". Any other value is written as given, so a test
// can announce more partitions than it has keys for. Keys count from 1.
void SetParts(sim::SimHost& host, const std::vector<Bytespart>& parts, std::uint32_t number = 0)
{
    host.SetValue("SMP Partition Number", number ? number : static_cast<std::uint32_t>(parts.size()));
    for (std::size_t j = 0; j < parts.size(); ++j) {
        const std::string key = "SMP Partition " + std::to_string(j + 1);
        host.SetValue(key + " Start", parts[j].start);
        host.SetValue(key + " End", parts[j].end);
        host.SetValue(key + " Length", parts[j].length);
    }
}

// The 8 code bytes of data[0..519], from the layout.
Bytes Bch8(const std::uint8_t* data)
{
    // The polynomial has 53 binary digits, so division leaves a 52-bit remainder, which has to be
    // laid out in the 8 bytes returned.
    static const char g_text[] = "11010101011000011101010111000010000011000100101000101";
    return reference::ImxBchByDivision(data, 520, g_text, 12, 4);
}

// Builds the expected 2112-byte page independently of the scheme: the table first, then signature
// and the 0x01 byte, then the code bytes at 520.
Bytes TablePage(const char* signature, const std::set<std::uint32_t>& bad)
{
    Bytes page(2112, 0xFF);
    // Each block owns two bits, lowest block in the lowest bits, and a bad block clears both.
    // Blocks 4, 5 and 6 all fall in byte 1 and clear 0x3F, leaving 0xC0; block 7 alone leaves
    // 0x3F.
    for (std::uint32_t b : bad) page[b / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
    for (int k = 0; k < 4; ++k) page[512 + k] = static_cast<std::uint8_t>(signature[k]);
    page[516] = 0x01;
    // The code covers bytes 0 to 519, so the signature and byte 516 must already be in place.
    // Setting them later would leave a code that doesn't match the page.
    const Bytes code = Bch8(page.data());
    std::copy(code.begin(), code.end(), page.begin() + 520);
    return page;
}

class Imx51_2K : public ::testing::Test {
public:
    BadBlockMgr& Build(const std::vector<Bytespart>& parts = {{0, kD * kK - 1, 100 * kK}})
    {
        SetParts(s.Host(), parts);
        return s.Build(kId);
    }
    // Turns the per-socket sets into one mask per block, bit d for socket d: block 1022 bad on
    // socket 3 alone gives 0x08. A failed ASSERT here leaves this helper but not the calling test.
    void PowerUp(const std::set<std::uint32_t> (&bad)[4], int answer = 0)
    {
        BadBlocks report;
        for (unsigned d = 0; d < 4; ++d)
            for (std::uint32_t b : bad[d]) report[b] |= static_cast<std::uint8_t>(1u << d);
        ASSERT_EQ(s.PowerUp(report), answer);
    }
    Bytes Page(std::uint32_t logical, unsigned d)
    {
        SchemeOnHost::Page p = s.PageData(logical, 0);
        // This function returns a value, so it can't use ASSERT; a wrong mode is recorded and the
        // read goes on.
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        return Bytes(p.data[d], p.data[d] + 2112);
    }
    SchemeOnHost s;
};

TEST_F(Imx51_2K, AllGoodTablesCarryTheWrittenCodes)
{
    Build();
    s.MakeImage(kD - 2, 2);
    const std::set<std::uint32_t> none[4];
    PowerUp(none);
    for (unsigned d = 0; d < 4; ++d) {
        const Bytes main = Page(kD - 1, d), mirror = Page(kD - 2, d);
        // Literal bytes pin the signature, the 0x01 byte and the code, so a mistake in TablePage
        // can't hide an equal one in the scheme. The full-page comparison below then covers the
        // remaining bytes.
        EXPECT_EQ(Bytes(main.begin() + 512, main.begin() + 528),
                  (Bytes{'B', 'b', 't', '0', 1, 0xFF, 0xFF, 0xFF, 0x53, 0x63, 0xF5, 0x8A, 0xC1, 0x18, 0xFF, 0x8F}));
        EXPECT_EQ(Bytes(mirror.begin() + 512, mirror.begin() + 528),
                  (Bytes{'1', 't', 'b', 'B', 1, 0xFF, 0xFF, 0xFF, 0x25, 0x50, 0x13, 0xAD, 0x3D, 0x2D, 0xFF, 0x4F}));
        EXPECT_EQ(main, TablePage("Bbt0", {}));
        EXPECT_EQ(mirror, TablePage("1tbB", {}));
    }
    // Page 1 of a table block is shared by the sockets; the per-socket mode was seen on page 0.
    EXPECT_EQ(s.PageData(kD - 1, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
}

TEST_F(Imx51_2K, EachSocketsTablesListItsBadBlocksAndANewSetStartsAllGood)
{
    Build();
    s.MakeImage(kD - 2, 2);
    // Block 1023 on socket 2 and 1022 on socket 3 are places a table would otherwise take, and
    // they must still be listed in the tables that moved down.
    const std::set<std::uint32_t> bad[4] = {{}, {4, 5, 6}, {7, 1023}, {1000, 1022}};
    PowerUp(bad);
    s.ExpectVerdict(0, nullptr);
    for (unsigned d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        EXPECT_EQ(Page(kD - 1, d), TablePage("Bbt0", bad[d]));
        EXPECT_EQ(Page(kD - 2, d), TablePage("1tbB", bad[d]));
    }
    EXPECT_EQ(Page(kD - 1, 1)[1], 0xC0);
    EXPECT_EQ(Page(kD - 1, 2)[1], 0x3F);
    // The same scheme gets a second report with nothing bad, so marks kept from the first one
    // would show up here.
    const std::set<std::uint32_t> none[4];
    PowerUp(none);
    for (unsigned d = 0; d < 4; ++d) EXPECT_EQ(Page(kD - 1, d), TablePage("Bbt0", {}));
}

TEST_F(Imx51_2K, TheTablesTakeTheTwoHighestGoodBlocksAndTheRestSkipsFromZero)
{
    Build();
    struct Case {
        std::set<std::uint32_t> bad;
        std::uint32_t main, mirror;
    };
    // With 1022 bad, the main table stays on 1023 and the mirror passes over 1022 to 1021. Bad
    // blocks 3 and 500 leave the tables alone and shift only the data.
    const Case cases[] = {{{}, 1023, 1022}, {{1023}, 1022, 1021}, {{1022}, 1023, 1021}, {{1022, 1023, 1021}, 1020, 1019},
                          {{3, 500}, 1023, 1022}};
    for (const Case& c : cases) {
        const std::set<std::uint32_t> bad[4] = {c.bad, {}, {}, {}};
        PowerUp(bad);
        EXPECT_EQ(s.Translate(kD - 1)[0], c.main);
        EXPECT_EQ(s.Translate(kD - 2)[0], c.mirror);
        std::uint32_t want = 0;
        // The expected place is counted up separately, stepping over bad blocks. With 3 and 500
        // bad, logical 3 goes to 4, 498 to 499 and 499 to 501.
        for (std::uint32_t l = 0; l < kD - kM; ++l, ++want) {
            while (c.bad.count(want)) ++want;
            ASSERT_EQ(s.Translate(l)[0], want) << l;
        }
        // Logical 1004 and 1021 are the two ends of the gap between data and tables.
        EXPECT_EQ(s.Translate(kD - kM)[0], 0xFFFFFFFFu) << "no place";
        EXPECT_EQ(s.Translate(kD - 3)[0], 0xFFFFFFFFu) << "no place";
    }
}

TEST_F(Imx51_2K, PartitionsInBytesDecideTheSelection)
{
    // The whole map starts selected, so the test can see blocks being dropped from it.
    s.Host().SetMapRange(1, 0, kD, true);
    // Lengths round up to whole blocks: 1 byte takes block 1, and two blocks plus 5 bytes take 3,
    // 4 and 5. The expected set also holds block 2, which lies in neither partition.
    Build({{0x20000, 0x3FFFF, 1}, {3 * kK, 9 * kK - 1, 2 * kK + 5}});
    std::set<std::uint32_t> selected;
    for (std::uint32_t b = 0; b < kD; ++b)
        if (s.Host().MapSelected(1, b)) selected.insert(b);
    // Block 0 is the host's; 1 is partition 1's one block, 3..5 partition 2's data.
    EXPECT_EQ(selected, (std::set<std::uint32_t>{0, 1, 2, 3, 4, 5, kD - 2, kD - 1}));
}

TEST_F(Imx51_2K, ASelectedSkippedBlockMayNotReachTheTables)
{
    // This is the largest data length that has places, 1004 blocks. With the 19 bad blocks 1 to
    // 19, logical 1003 lands on 1003 + 19 = 1022, where the mirror table sits. With 18 it would
    // end at 1021 and fit.
    Build({{0, (kD - kM) * kK - 1, (kD - kM) * kK}});
    std::set<std::uint32_t> low;
    for (std::uint32_t b = 1; b < kM; ++b) low.insert(b);
    const std::set<std::uint32_t> bad[4] = {{}, low, {}, {1, 2}};
    PowerUp(bad);
    s.ExpectVerdict(1, "To many bad blocks on Skt3, need:20 blocks");
}

TEST(Imx51_2KRefusals, SettingsAndLayouts)
{
    const char kStart2[] = "Invalid setting for \"SMP Partition 2 Start\"";
    struct Case {
        const char* what;
        std::vector<Bytespart> parts;
        std::uint32_t number;
        std::uint32_t code;
        const char* message;
    };
    // Several rows sit one step past a limit: an end one byte below its start, a length one byte
    // over two blocks, and 1005 data blocks where 1004 have places. The second start in block 3
    // falls inside the first partition's data, blocks 0 to 3.
    const Case cases[] = {
        {"no partition", {}, 0, 553, "Invalid setting for \"SMP Partition Number\""},
        {"seventeen", {}, 17, 553, "Invalid setting for \"SMP Partition Number\""},
        {"start past end", {{2 * kK, kK - 1 + kK, 0}}, 0, 553, "Invalid setting for \"SMP Partition 1 Start\""},
        {"length past the partition", {{0, 2 * kK - 1, 2 * kK + 1}}, 0, 553,
         "Invalid setting for \"SMP Partition 1 Length\""},
        {"inside the previous data", {{0, 9 * kK - 1, 4 * kK}, {3 * kK, 12 * kK - 1, kK}}, 0, 553, kStart2},
        {"end wraps", {{0, 0x1000, 0}}, 0, 553, "Partition End Address exceeds device size."},
        {"end 0xFFFFFFFF", {{0, 0xFFFFFFFF, 0}}, 0, 553, "Partition End Address exceeds device size."},
        {"data without a place", {{0, (kD - 2) * kK - 1, (kD - kM + 1) * kK}}, 0, 553,
         "Invalid setting for \"SMP Partition 1 Length\""},
        {"missing key", {}, 1, 553, "Missing parameter: SMP Partition 1 Start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host for each row keeps settings of one case from reaching the next.
        SchemeOnHost s;
        SetParts(s.Host(), c.parts, c.number);
        if (c.number == 0 && c.parts.empty()) s.Host().SetValue("SMP Partition Number", 0);
        s.Host().SetValue("Bad block handling type", kId);
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        // Construct has already returned by now; the settings are refused in Initialize.
        scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, c.code, c.message);
    }
    struct Layout {
        std::uint32_t blocks, page, spare;
    };
    for (const Layout& l : {Layout{1024, 2048, 128}, Layout{4096, 2048, 64}, Layout{1024, 4096, 224}}) {
        SchemeOnHost s;
        s.params.dev_blocks = l.blocks;
        s.params.page_size = l.page;
        s.params.spare_size = l.spare;
        // The partition is scaled to the page size under test and is valid in itself, so the
        // layout is what gets refused.
        SetParts(s.Host(), {{0, 4 * 64 * l.page - 1, 64 * l.page}});
        s.Host().SetValue("Bad block handling type", kId);
        s.scheme = BadBlockMgr::Construct(&s.params, nullptr);
        // Clearing the console first ensures that the text found below comes from this Initialize.
        ose::ConsoleClear();
        scheme_test::ExpectRaise([&] { s.scheme->Initialize(); }, 40, nullptr);
        EXPECT_NE(ose::ConsoleText().find("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n"),
                  std::string::npos);
    }
    SchemeOnHost s;
    SetParts(s.Host(), {{0, kK - 1, kK}});
    s.Host().SetValue("Bad Block Marker Offset", 48);
    EXPECT_EQ(s.Build(kId).GetBadBlockMarkOffset(), 48u);
    // The log shows destruction running from the derived class down to the base; allocations are
    // counted after it.
    EXPECT_EQ(s.Destroy(), "BBMgr_Skip_iMX51_2Kpage: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

}  // namespace

#include "image_blocks_e2e.h"

namespace {

// Four sockets through the simulated programmer: the image's blocks skipped,
// each socket's two tables in page 0 of its two highest good blocks, one
// socket with block D - 1 bad; the streamed path gives the same devices.
class Imx51_2KJob : public ::testing::TestWithParam<sim::FpgaBuild> {};

TEST_P(Imx51_2KJob, EachSocketGetsItsOwnTablesOnItsTopGoodBlocks)
{
    bDisable_FD = false;
    SimBench bench(BenchFor(GetParam()));
    sim::SimHost& host = bench.Host();
    e2::Configure(bench, kId, 0);
    host.SetMapRange(0, 0, 16, true);
    host.SetMapRange(0, 1008, 16, true);
    SetParts(host, {{0, (kD - kM) * kK - 1, 16 * kK}});
    // Sockets 1 and 3 lose a top block, while sockets 2 and 3 have bad blocks among the data.
    // Socket 3 therefore tests both shifts at once.
    const std::set<std::uint32_t> bad[4] = {{}, {1023}, {4, 5, 6}, {7, 1022}};
    for (int d = 0; d < 4; ++d)
        for (std::uint32_t b : bad[d]) bench.PlantBadBlock(d, b);
    skip2e2e::ImagePart low(0, 16), high(1008, 16);
    const bool streamed = GetParam() == sim::FpgaBuild::FluxDrive;
    if (streamed) skip2e2e::UsePiecesAsHostImage(bench, {&low, &high});

    EXPECT_TRUE(skip2e2e::EraseProgramVerify(bench, {&low, &high}, streamed).empty());

    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        std::uint32_t phys = 0;
        for (std::uint32_t l = 0; l < 16; ++l, ++phys) {
            while (bad[d].count(phys)) ++phys;
            EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, d, phys, low, l));
        }
        std::uint32_t top = kD;
        // The test compares before it decrements, so the body sees 1023 and then 1022: main table
        // first, mirror second.
        for (std::uint32_t l = kD; l-- > kD - 2;) {
            // The decrement comes before the lookup, so it also leaves the block used by the
            // previous table. On socket 3, top goes to 1023, then past bad 1022 to 1021.
            while (bad[d].count(--top)) {
            }
            EXPECT_EQ(bench.Page(d, top, 0), TablePage(l == kD - 1 ? "Bbt0" : "1tbB", bad[d])) << "block " << top;
            // Only page 0 is replaced by a table; pages 1 to 63 still carry the image of that
            // logical block.
            for (std::uint32_t p = 1; p < 64; ++p) ASSERT_EQ(bench.Page(d, top, p), high.Page(l, p)) << p;
        }
        EXPECT_EQ(top, d == 0 || d == 2 ? kD - 2 : kD - 3);
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Imx51_2KJob, ::testing::Values(sim::FpgaBuild::Standard, sim::FpgaBuild::FluxDrive),
                         [](const ::testing::TestParamInfo<sim::FpgaBuild>& info) {
                             return info.param == sim::FpgaBuild::Standard ? "Standard" : "FluxDrive";
                         });

}  // namespace
