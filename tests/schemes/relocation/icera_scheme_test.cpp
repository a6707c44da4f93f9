// "BBM ICERA" and "BBM ICERA 4bit ECC" at scheme level: the layout the
// settings give, the settings refused, the bad-block limits per area, the
// header and bitmap pages with their codes, and the table read-back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "icera_pages.h"
#include "scheme_on_host.h"

namespace {

using iceratest::kIcera;
using iceratest::kIcera4Bit;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;
using Bytes = std::vector<std::uint8_t>;

// Gives the test name suffix; gtest requires suffixes to be unique within a suite and made of
// letters, digits or underscores.
std::string SchemeName(const ::testing::TestParamInfo<std::uint32_t>& info)
{
    return info.param == kIcera ? "Icera" : "Icera4Bit";
}

// The parameter is the scheme ID, so each test of this suite runs once for each of the two
// schemes.
class IceraBoth : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(IceraBoth, DefaultsLayHeadersBootCopiesAndOnePartition)
{
    SchemeOnHost s;
    s.Host().SetMapRange(1, 0, 1024, true);
    BadBlockMgr& bbm = s.Build(GetParam());
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(bbm.BB_QueryStyle(), BBMARK_TABLE);
    EXPECT_EQ(bbm.BB_TableGetNumPages(), 4);
    EXPECT_EQ(bbm.BBMDisturbBlankCheck(), 0);
    // Headers take 0 to 3 and the boot copies 4 to 7. Blocks 8 to 15 are the room boot copies may
    // shift into, and the file system starts at 16; the scheme drops 8 to 15 from map 1 because no
    // logical block lives there.
    for (std::uint32_t b = 0; b < 1004; ++b) EXPECT_EQ(s.Host().MapSelected(1, b), b < 8 || b >= 16) << b;

    ASSERT_EQ(s.PowerUp({{5, 0x2}, {9, 0x4}, {17, 0x8}, {600, 0x8}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    EXPECT_EQ(s.Translate(2), (Phys{2, 2, 2, 2}));
    // Skipping is per area. Bad block 5 moves DUT 1's boot copies 5 to 7 up by one but leaves 16
    // alone. Bad block 9 on DUT 2 lies past its last boot copy and moves nothing. On DUT 3, 17
    // goes to 18, and 700 to 702 since both 17 and 600 lie before it.
    EXPECT_EQ(s.Translate(5), (Phys{5, 6, 5, 5}));
    EXPECT_EQ(s.Translate(7), (Phys{7, 8, 7, 7}));
    EXPECT_EQ(s.Translate(16), (Phys{16, 16, 16, 16}));
    EXPECT_EQ(s.Translate(17), (Phys{17, 17, 17, 18}));
    EXPECT_EQ(s.Translate(700), (Phys{700, 700, 700, 702}));
}

TEST_P(IceraBoth, HeaderPagesNameEachSocketsBootCopiesAndCarryTheirCodes)
{
    const bool four_bit = GetParam() == kIcera4Bit;
    SchemeOnHost s;
    s.Build(GetParam());
    // Of the three bad blocks, just 5 lies among the boot copies in use, so DUT 1 is the one
    // socket whose header differs from the others.
    ASSERT_EQ(s.PowerUp({{5, 0x2}, {9, 0x4}, {1023, 0x8}}), 0);
    s.MakeImage(0, 4);
    for (std::uint32_t copy = 0; copy < 4; ++copy) {
        // The untouched image page is the base for the expected one: the scheme may change just
        // the words patched below and the codes.
        const Bytes image(s.ImagePage(copy, 0), s.ImagePage(copy, 0) + 2112);
        std::vector<Bytes> pages;
        auto page = s.PageData(copy, 0);
        ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        // The four pages are copied out first, so the checks below work on plain vectors.
        for (int i = 0; i < 4; ++i) pages.emplace_back(page.data[i], page.data[i] + 2112);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE("copy " + std::to_string(copy) + " DUT " + std::to_string(i));
            Bytes expected = image;
            iceratest::Put32(expected, 16, 1024);
            iceratest::Put32(expected, 20, copy);
            // Boot copies at logical 4..7, bad blocks skipped from 4: DUT 1 has 5 bad.
            const std::uint32_t boot[4] = {4, i == 1 ? 6u : 5u, i == 1 ? 7u : 6u, i == 1 ? 8u : 7u};
            for (unsigned c = 0; c < 4; ++c) iceratest::Put32(expected, 24 + 4 * c, boot[c]);
            // The 4-bit scheme also names the last block of boot copy 3 at byte 56. With one block
            // per copy, that equals the copy's first block.
            if (four_bit) iceratest::Put32(expected, 56, boot[3]);
            // The checksum covers bytes 4 to 59, so it is computed after all the fields, including
            // the one at 56, are written. The page codes come later still, because they cover the
            // checksum.
            iceratest::Put32(expected, 0, iceratest::Checksum(expected.data() + 4, 56));
            if (!four_bit) {
                iceratest::PutFragmentCodes(expected);
                EXPECT_EQ(pages[i], expected);
                continue;
            }
            // The 4-bit codes are not recomputed here. Each fragment is proved a codeword, then
            // its 8 parity bytes (2056 to 2063 for fragment 0, 2104 to 2111 for fragment 3) are
            // copied into the expected page, so the final comparison checks the other bytes.
            for (unsigned f = 0; f < 4; ++f) {
                EXPECT_TRUE(iceratest::FragmentParityIsACodeword(pages[i], f)) << "fragment " << f;
                std::memcpy(expected.data() + 2056 + 16 * f, pages[i].data() + 2056 + 16 * f, 8);
            }
            EXPECT_EQ(pages[i], expected);
        }
    }
}

TEST_P(IceraBoth, BitmapPagesListEachSocketsBadBlocks)
{
    const bool four_bit = GetParam() == kIcera4Bit;
    SchemeOnHost s;
    s.Build(GetParam());
    ASSERT_EQ(s.PowerUp({{5, 0x2}, {9, 0x4}, {20, 0x4}, {1023, 0x8}}), 0);
    s.MakeImage(0, 4);
    auto page = s.PageData(2, 1);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    // Block b is bit b % 8 of byte b / 8, and a set bit means bad. 5 is 0x20 in byte 0, 9 is 0x02
    // in byte 1, 20 is 0x10 in byte 2 and 1023 is 0x80 in byte 127.
    const std::vector<std::vector<std::pair<unsigned, std::uint8_t>>> bits = {
        {}, {{0, 0x20}}, {{1, 0x02}, {2, 0x10}}, {{127, 0x80}}};
    for (int i = 0; i < 4; ++i) {
        Bytes expected(2112, 0x00);
        // Good blocks are zero bits, so the main area starts at 00, while the spare area starts
        // erased at FF before the codes go in.
        std::memset(expected.data() + 2048, 0xFF, 64);
        for (const auto& b : bits[i]) expected[b.first] = b.second;
        const Bytes got(page.data[i], page.data[i] + 2112);
        if (four_bit) {
            for (unsigned f = 0; f < 4; ++f) {
                EXPECT_TRUE(iceratest::FragmentParityIsACodeword(got, f)) << "DUT " << i << " fragment " << f;
                std::memcpy(expected.data() + 2056 + 16 * f, got.data() + 2056 + 16 * f, 8);
            }
        } else {
            iceratest::PutFragmentCodes(expected);
        }
        EXPECT_EQ(got, expected) << "DUT " << i;
    }
    // Pages from 2 on are the image's.
    auto other = s.PageData(2, 2);
    EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(other.data[0], s.ImagePage(2, 2));
}

// A DUT's read page as the engine hands it: one 16-bit word per byte.
std::vector<std::uint16_t> AsRead(const std::uint8_t* page)
{
    return std::vector<std::uint16_t>(page, page + 2112);
}

TEST_P(IceraBoth, TheTableStandsOnlyWhenEveryCopyReadsBackWithItsCodes)
{
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(GetParam());
    ASSERT_EQ(s.PowerUp({{5, 0x2}, {9, 0x4}, {1023, 0x8}}), 0);
    s.MakeImage(0, 4);
    // The bitmap pages the scheme itself produced are fed back as if read from the devices,
    // indexed by copy and then by DUT. Keeping them allows one byte to be changed later.
    std::vector<std::vector<std::uint16_t>> copies[4];
    for (std::uint32_t copy = 0; copy < 4; ++copy) {
        auto page = s.PageData(copy, 1);
        for (int i = 0; i < 4; ++i) copies[copy].push_back(AsRead(page.data[i]));
    }
    auto analyse = [&](std::uint32_t copy) {
        std::uint16_t* pages[4];
        for (int i = 0; i < 4; ++i) pages[i] = copies[copy][i].data();
        return bbm.BB_TableAnalyzeResult(static_cast<int>(copy), pages);
    };
    // The 0xEE fill shows that BB_GetBadBlockInfo writes an entry for each block, zeros for good
    // ones included, and does not just add the bad ones.
    std::vector<std::uint8_t> info(1024, 0xEE);
    // Starts a new read pass. The copies analysed after it are what BB_GetBadBlockInfo judges, so
    // it is called again before the second pass below.
    bbm.BB_InitialHandleBBMark();
    for (std::uint32_t copy = 0; copy < 3; ++copy) ASSERT_EQ(analyse(copy), 1);
    EXPECT_EQ(bbm.BB_GetBadBlockInfo(info.data()), 0) << "one copy not read yet";
    ASSERT_EQ(analyse(3), 1);
    ASSERT_EQ(bbm.BB_GetBadBlockInfo(info.data()), 1);
    std::vector<std::uint8_t> expected(1024, 0);
    // Each entry is a mask of DUTs, the same form PowerUp was given: block 5 is bad on DUT 1, so
    // it reads 0x2.
    expected[5] = 0x2;
    expected[9] = 0x4;
    expected[1023] = 0x8;
    EXPECT_EQ(info, expected);

    // A changed byte of a spare area (not a code) breaks the last fragment's code.
    copies[2][1][2048 + 20] ^= 0x01;
    bbm.BB_InitialHandleBBMark();
    EXPECT_EQ(analyse(0), 1);
    EXPECT_EQ(analyse(1), 1);
    // Copy 2 is damaged on DUT 1 alone, yet the answer for the whole copy is 0, and the table is
    // then not available for any socket.
    EXPECT_EQ(analyse(2), 0);
    EXPECT_EQ(s.Host().EventLog().back(), "BB_TableAnalyzeResult ECC mismatch!\n");
    EXPECT_EQ(bbm.BB_GetBadBlockInfo(info.data()), 0);
    // The copies are numbered 0 to 3; index 4 is answered with 0 even though no pages are passed.
    EXPECT_EQ(bbm.BB_TableAnalyzeResult(4, nullptr), 0);
}

// A device of 1000 blocks: a bitmap whose last byte has the bits of blocks
// 1000..1007 set as well (its codes made to match) marks block 999 only.
TEST(IceraReadBack, BitmapBitsPastTheDevicesLastBlockNameNoBlock)
{
    SchemeOnHost s;
    s.params.dev_blocks = 1000;
    s.params.image_blocks = 1000;
    BadBlockMgr& bbm = s.Build(kIcera);
    ASSERT_EQ(s.PowerUp({{999, 0x1}}), 0);
    s.MakeImage(0, 4);
    bbm.BB_InitialHandleBBMark();
    for (std::uint32_t copy = 0; copy < 4; ++copy) {
        Bytes page(s.PageData(copy, 1).data[0], s.PageData(copy, 1).data[0] + 2112);
        // Block 999 is bit 7 of byte 124, the last bit that belongs to the device. Byte 125 would
        // stand for 1000 to 1007.
        ASSERT_EQ(page[124], 0x80);
        page[125] = 0xFF;
        // Without matching codes the page would be turned down for an ECC mismatch, and the range
        // of the bits would not be tested at all.
        iceratest::PutFragmentCodes(page);
        std::vector<std::uint16_t> read = AsRead(page.data());
        // All four DUTs get the same page, which is why block 999 comes back as 0xF although it
        // was bad on DUT 0 alone at power-up.
        std::uint16_t* pages[4] = {read.data(), read.data(), read.data(), read.data()};
        ASSERT_EQ(bbm.BB_TableAnalyzeResult(static_cast<int>(copy), pages), 1);
    }
    // The buffer has exactly one entry per device block, so an entry for block 1000 or later would
    // be written past its end.
    std::vector<std::uint8_t> info(1000, 0);
    ASSERT_EQ(bbm.BB_GetBadBlockInfo(info.data()), 1);
    EXPECT_EQ(info[999], 0xF);
    EXPECT_EQ(info[998], 0x0);
}

TEST_P(IceraBoth, OneAllowedBadHeaderCopyIsLeftOutOnItsSocket)
{
    SchemeOnHost s;
    s.Host().SetValue("ICERA: Max BB in Header Area", 1);
    BadBlockMgr& bbm = s.Build(GetParam());
    // With a bad header copy allowed, this turns from the default 0 to 1.
    EXPECT_EQ(bbm.BBMDisturbBlankCheck(), 1);
    ASSERT_EQ(s.PowerUp({{2, 0x4}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    s.MakeImage(0, 4);
    // Pages 2 and 63 would normally be one common image page. In a copy that is bad on some socket
    // they too must be per socket, because a null pointer for DUT 2 is how that socket is left
    // out.
    for (std::uint32_t p : {0u, 1u, 2u, 63u}) {
        auto page = s.PageData(2, p);
        EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT) << p;
        EXPECT_EQ(page.data[2], nullptr) << p;
        EXPECT_NE(page.data[1], nullptr) << p;
    }
    EXPECT_NE(s.PageData(3, 0).data[2], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Schemes, IceraBoth, ::testing::Values(kIcera, kIcera4Bit), SchemeName);

// ---------------------------------------------------------------- limits per area

struct LimitCase {
    const char* name;
    // Host values set before Build; settings not named here keep their defaults.
    std::vector<std::pair<std::string, std::uint32_t>> settings;
    scheme_test::BadBlocks bad;
    std::vector<std::string> lines;
    // Mask of the DUTs that must fail, bit 0 for DUT 0. The text in the lines counts the other
    // way: mask 0x2 is "DUT3".
    std::uint8_t failed;
};

class IceraLimits : public ::testing::TestWithParam<LimitCase> {};

TEST_P(IceraLimits, SocketsBeyondAnAreasBadBlocksFail)
{
    const LimitCase& c = GetParam();
    SchemeOnHost s;
    for (const auto& kv : c.settings) s.Host().SetValue(kv.first, kv.second);
    s.Build(kIcera);
    s.PowerUp(c.bad);
    EXPECT_EQ(s.ChecksLog(), c.lines);
    std::uint8_t failed = 0;
    // The masks of all reports are joined, so the check does not depend on how the failed sockets
    // are spread over reports.
    for (const sim::FailReport& r : s.Host().FailReports()) {
        EXPECT_EQ(r.op, AlgorithmTypes::DEV_OP_READ);
        failed = static_cast<std::uint8_t>(failed | r.dut_mask);
    }
    EXPECT_EQ(failed, c.failed);
}

// Each case puts one socket past its area's spare count. With the file system at 10, the boot area
// 4 to 9 has six blocks for four copies: three bad ones fail DUT 0, while DUT 3 with one passes.
// In PartitionFull, 16 to 29 is 14 blocks for 10 used, so DUT 2 fails with five bad; DUT 0's bad
// block 30 counts against partition 1.
INSTANTIATE_TEST_SUITE_P(
    Areas, IceraLimits,
    ::testing::Values(
        LimitCase{"BadHeaderCopy", {}, {{1, 0x2}},
                  {"There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n"}, 0x2},
        LimitCase{"BootAreaFull",
                  {{"ICERA: Filesystem Start Block", 10}},
                  {{4, 0x1}, {5, 0x1}, {6, 0x1}, {7, 0x8}},
                  {"There are too many bad blocks(3) within boot code copy area on DUT4, only #2 BB allowed\n"},
                  0x1},
        // Partition 0 from 16 for 10 blocks, partition 1 from 30: 4 spare blocks.
        LimitCase{"PartitionFull",
                  {{"ICERA: Filesystem 1st Partition Blocks", 10}, {"ICERA: Filesystem 2nd Partition Start Block", 30}},
                  {{16, 0x4}, {20, 0x4}, {25, 0x4}, {28, 0x4}, {29, 0x4}, {30, 0x1}},
                  {"There are too many bad blocks(5) within FS partition(0) on DUT2, only #4 BB allowed\n"},
                  0x4}),
    [](const ::testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.name); });

TEST(IceraPartitions, LaterStartsAtOrBelowTheLastOrPastTheBlockCountAreNotUsed)
{
    // 16 equals partition 0's start, 10 lies below it, 1004 equals the block count and 5000 lies
    // far past it, so both edges are tried as well.
    for (std::uint32_t start : {16u, 10u, 1004u, 5000u}) {
        SchemeOnHost s;
        s.Host().SetMapRange(1, 0, 1024, true);
        s.Host().SetValue("ICERA: Filesystem 2nd Partition Start Block", start);
        s.Host().SetValue("ICERA: Filesystem 1st Partition Blocks", 100);
        s.Build(kIcera);
        // Only partition 0 is used: blocks past its 100 are left out of map 1.
        EXPECT_TRUE(s.Host().MapSelected(1, 115)) << start;
        EXPECT_FALSE(s.Host().MapSelected(1, 116)) << start;
        EXPECT_FALSE(s.Host().MapSelected(1, 1003)) << start;
    }
    SchemeOnHost s;
    s.Host().SetMapRange(1, 0, 1024, true);
    s.Host().SetValue("ICERA: Filesystem 1st Partition Blocks", 100);
    s.Host().SetValue("ICERA: Filesystem 2nd Partition Start Block", 200);
    s.Host().SetValue("ICERA: Filesystem 2nd Partition Blocks", 50);
    s.Build(kIcera);
    // Partition 0 covers 16 to 115 and partition 1 covers 200 to 249. Block 150 in the gap belongs
    // to neither and leaves map 1.
    EXPECT_FALSE(s.Host().MapSelected(1, 150));
    EXPECT_TRUE(s.Host().MapSelected(1, 200));
    EXPECT_TRUE(s.Host().MapSelected(1, 249));
    EXPECT_FALSE(s.Host().MapSelected(1, 250));
    ASSERT_EQ(s.PowerUp({{210, 0x1}}), 0);
    EXPECT_EQ(s.Translate(210), (Phys{211, 210, 210, 210}));
    EXPECT_EQ(s.Translate(150), (Phys{150, 150, 150, 150})) << "between partitions: skip from F";
}

// ---------------------------------------------------------------- refused settings

struct RefusedCase {
    const char* name;
    std::vector<std::pair<std::string, std::uint32_t>> settings;
    const char* message;
};

class IceraRefused : public ::testing::TestWithParam<std::pair<std::uint32_t, RefusedCase>> {};

TEST_P(IceraRefused, InitializeRaises553)
{
    const RefusedCase& c = GetParam().second;
    SchemeOnHost s;
    // The settings must be on the host before Build, which is the call expected to raise.
    for (const auto& kv : c.settings) s.Host().SetValue(kv.first, kv.second);
    ExpectRaise([&] { s.Build(GetParam().first); }, 553, c.message);
}

// The limits follow from the defaults: 4 header copies, boot copies from 4, file system at 16 and
// 1004 blocks. Boot copies of 4 blocks end at 4 + 4 x 4 = 20, past 16. A first partition of 100
// blocks runs from 16 to 115, so a second one at 50 overlaps it.
const RefusedCase kRefused[] = {
    // No header copy: an empty table scan would report no bad block.
    {"NoHeaderCopy", {{"ICERA: Header Copies", 0}}, "Invalid setting for \"ICERA: Header Copies\""},
    {"BadHeadersAllowedUpToAllButOne", {{"ICERA: Max BB in Header Area", 3}}, "Too many BB allowed in header area!"},
    {"FilesystemPastTheBlockCount", {{"ICERA: Filesystem Start Block", 1005}},
     "Invalid setting for \"ICERA: Filesystem Start Block\""},
    {"BootCopiesInTheFilesystem", {{"ICERA: Boot Code Blocks", 4}}, "Filesystem start block error"},
    // 4 + 0xFFFFFFFD boot blocks wrap to 1 in 32 bits.
    {"BootCopiesThatWrap", {{"ICERA: Boot Code Blocks", 1}, {"ICERA: Boot Code Copies", 0xFFFFFFFD}},
     "Filesystem start block error"},
    {"PartitionsOverlap",
     {{"ICERA: Filesystem 1st Partition Blocks", 100}, {"ICERA: Filesystem 2nd Partition Start Block", 50}},
     "FS partition settings overlapped!"},
};

// Pairs each refused setting with both scheme IDs, since both must turn it down with the same
// message.
std::vector<std::pair<std::uint32_t, RefusedCase>> RefusedRows()
{
    std::vector<std::pair<std::uint32_t, RefusedCase>> rows;
    for (std::uint32_t id : {kIcera, kIcera4Bit})
        for (const RefusedCase& c : kRefused) rows.emplace_back(id, c);
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Settings, IceraRefused, ::testing::ValuesIn(RefusedRows()),
                         [](const ::testing::TestParamInfo<std::pair<std::uint32_t, RefusedCase>>& info) {
                             // The scheme name comes first because each case occurs once per
                             // scheme, and the case name alone would give duplicate test names.
                             return std::string(info.param.first == kIcera ? "Icera" : "Icera4Bit") +
                                    info.param.second.name;
                         });

// The header names boot copy 3 (240: its last block): a copy the scheme
// cannot place is refused.
TEST(IceraRefusedBootBlocks, TheLastBootBlockTheHeaderNamesMustLieBelowTheBlockCount)
{
    {
        SchemeOnHost s;
        // One copy of 334 blocks would also run past the default file system start at 16, yet the
        // boot block message is the one raised, so that check comes first.
        s.Host().SetValue("ICERA: Boot Code Blocks", 334);  // 4 + 3 x 334 = 1006
        s.Host().SetValue("ICERA: Boot Code Copies", 1);
        ExpectRaise([&] { s.Build(kIcera); }, 553, "Invalid setting for \"ICERA: Boot Code Blocks\"");
    }
    {
        SchemeOnHost s;
        s.Host().SetValue("ICERA: Boot Code Blocks", 333);  // 4 + 3 x 333 = 1003
        s.Host().SetValue("ICERA: Boot Code Copies", 1);
        // The boot copy ends at 4 + 333 = 337, so the file system has to move up from 16 for this
        // build to succeed. 1003 is the highest block the header may name.
        s.Host().SetValue("ICERA: Filesystem Start Block", 400);
        s.Build(kIcera);
    }
    {
        SchemeOnHost s;
        // The 4-bit header names the last block of copy 3, not just its first, so the largest size
        // it accepts is 250 where the other scheme takes 333.
        s.Host().SetValue("ICERA: Boot Code Blocks", 250);  // 4 + 4 x 250 - 1 = 1003
        s.Host().SetValue("ICERA: Boot Code Copies", 1);
        s.Host().SetValue("ICERA: Filesystem Start Block", 400);
        s.Build(kIcera4Bit);
    }
    {
        SchemeOnHost s;
        s.Host().SetValue("ICERA: Boot Code Blocks", 251);  // 4 + 4 x 251 - 1 = 1007
        s.Host().SetValue("ICERA: Boot Code Copies", 1);
        s.Host().SetValue("ICERA: Filesystem Start Block", 400);
        ExpectRaise([&] { s.Build(kIcera4Bit); }, 553, "Invalid setting for \"ICERA: Boot Code Blocks\"");
    }
}

}  // namespace
