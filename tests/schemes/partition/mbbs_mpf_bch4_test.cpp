// "Multi bad block scheme multi partition style" with its BCH4 table (ID
// 249): the table-page code against the Part's vectors and the codeword
// roots, the page interleave, its settings rules, the groups and the table
// blocks at scheme level, the table read back, and a four-socket job whose
// first power-up writes the tables and whose second reads them back.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "BBMgr_MBBS_MPF_BCH4.h"
#include "data_job.h"
#include "image_blocks_e2e.h"
#include "ose.h"
#include "reference_codes.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kId = 249;
constexpr std::uint32_t U = 0xFFFFFFFF;

struct Mbbs {
    std::uint32_t start, length, size;
};

// "ALG_MBBS: Partition i Start/Length/Size" for the rows, i from 0.
void SetPartitions(sim::SimHost& host, const std::vector<Mbbs>& parts)
{
    for (unsigned i = 0; i < parts.size(); ++i) {
        const std::string key = "ALG_MBBS: Partition " + std::to_string(i);
        host.SetValue(key + " Start", parts[i].start);
        host.SetValue(key + " Length", parts[i].length);
        host.SetValue(key + " Size", parts[i].size);
    }
}

// The t = 4 code from its definition: x^52 m(x) mod g(x), g = 0x1381A10BDA2D8F,
// the message most significant bit first, 52 bits packed the same way.
std::vector<std::uint8_t> ReferenceParity(const std::uint8_t* sector)
{
    const std::vector<std::uint8_t> rest =
        reference::BchRemainder(reference::BitsMsbFirst(sector, 512), reference::PolyFromHex("1381A10BDA2D8F"));
    std::vector<std::uint8_t> parity(8, 0);
    for (unsigned i = 0; i < 52; ++i) parity[i / 8] |= static_cast<std::uint8_t>(rest[i] << (7 - i % 8));
    return parity;
}

// A table page as the device holds it: the logical page (two bits per block,
// parity at spare 8 j, signature at 56, version at 60, 0xFF elsewhere)
// interleaved sector by sector.
std::vector<std::uint8_t> ExpectedTablePage(const char* signature, const std::vector<std::uint32_t>& bad,
                                            std::uint8_t version)
{
    std::vector<std::uint8_t> main(2048, 0xFF), spare(64, 0xFF), device;
    for (std::uint32_t b : bad) main[b / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
    std::memcpy(spare.data() + 56, signature, 4);
    spare[60] = version;
    for (unsigned j = 0; j < 4; ++j) {
        const std::vector<std::uint8_t> parity = ReferenceParity(main.data() + 512 * j);
        std::copy(parity.begin(), parity.end(), spare.begin() + 8 * j);
        device.insert(device.end(), main.begin() + 512 * j, main.begin() + 512 * j + 512);
        device.insert(device.end(), spare.begin() + 8 * j, spare.begin() + 8 * j + 8);
    }
    device.insert(device.end(), spare.begin() + 32, spare.end());
    return device;
}

BBMgr_MBBS_MPF_BCH4& Scheme(SchemeOnHost& s) { return static_cast<BBMgr_MBBS_MPF_BCH4&>(*s.scheme); }

// ---- the code and the interleave ----

TEST(MbbsBch4Code, PartVectorsDefinitionAndRoots)
{
    SchemeOnHost s;
    s.Build(kId);
    auto parity = [&](const std::vector<std::uint8_t>& sector) {
        std::vector<std::uint8_t> out(8, 0xAA);
        Scheme(s).BCH_4bits_m13(sector.data(), out.data(), 512, 8);
        return out;
    };
    EXPECT_EQ(parity(std::vector<std::uint8_t>(512, 0x00)), std::vector<std::uint8_t>(8, 0x00));
    EXPECT_EQ(parity(std::vector<std::uint8_t>(512, 0xFF)),
              (std::vector<std::uint8_t>{0xE6, 0xAB, 0xA8, 0xAE, 0x6F, 0x98, 0x90, 0x00}));
    std::vector<std::uint8_t> last(512, 0x00);
    last[511] = 0x01;
    EXPECT_EQ(parity(last), (std::vector<std::uint8_t>{0x38, 0x1A, 0x10, 0xBD, 0xA2, 0xD8, 0xF0, 0x00}));

    std::mt19937 rng(249);
    std::vector<std::uint8_t> a(512), b(512), x(512);
    for (int round = 0; round < 4; ++round) {
        for (auto& v : a) v = static_cast<std::uint8_t>(rng());
        for (auto& v : b) v = static_cast<std::uint8_t>(rng());
        const std::vector<std::uint8_t> pa = parity(a), pb = parity(b);
        EXPECT_EQ(pa, ReferenceParity(a.data())) << "round " << round;
        std::vector<std::uint8_t> bits = reference::BitsMsbFirst(pa.data(), 8);
        bits.resize(52);
        EXPECT_TRUE(reference::BchCodewordVanishes(reference::BitsMsbFirst(a.data(), 512), bits, 13, 0x2E91, 4));
        for (int i = 0; i < 512; ++i) x[i] = a[i] ^ b[i];
        std::vector<std::uint8_t> sum(8);
        for (int i = 0; i < 8; ++i) sum[i] = pa[i] ^ pb[i];
        EXPECT_EQ(parity(x), sum) << "linear, round " << round;
    }
}

TEST(MbbsBch4Code, InterleavePutsEachSectorsParityAfterIt)
{
    SchemeOnHost s;
    s.Build(kId);
    std::vector<std::uint8_t> logic(2112), phys(2112, 0), back(2112, 0);
    for (std::size_t i = 0; i < logic.size(); ++i) logic[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
    Scheme(s).ConvertLogicPageToPhysicalPage(phys.data(), logic.data());
    for (unsigned j = 0; j < 4; ++j) {
        EXPECT_TRUE(std::equal(logic.begin() + 512 * j, logic.begin() + 512 * j + 512, phys.begin() + 520 * j));
        EXPECT_TRUE(std::equal(logic.begin() + 2048 + 8 * j, logic.begin() + 2056 + 8 * j, phys.begin() + 520 * j + 512));
    }
    EXPECT_TRUE(std::equal(logic.begin() + 2080, logic.end(), phys.begin() + 2080));  // spare 32 .. 63 in place
    EXPECT_EQ(phys[2104], logic[2048 + 56]);
    Scheme(s).ConvertPhysicalPageToLogicPage(back.data(), phys.data());
    EXPECT_EQ(back, logic);
    ExpectRaise([&] { Scheme(s).ConvertLogicPageToPhysicalPage(nullptr, logic.data()); }, 553,
                "ConvertLogicPageToPhysicalPage() Parameter error");
    ExpectRaise([&] { Scheme(s).ConvertPhysicalPageToLogicPage(back.data(), nullptr); }, 553,
                "ConvertPhysicalPageToLogicPage() Parameter error");
}

// ---- settings ----

TEST(MbbsBch4Settings, RefusedAtInitialize)
{
    struct Case {
        const char* why;
        std::vector<Mbbs> parts;
        std::vector<std::pair<const char*, std::uint32_t>> settings;
        const char* message;
    };
    const Case cases[] = {
        {"group size 0", {{0, 6, 9}}, {{"MBBS BCH4: Blocks Group for U-Boot", 0}},
         "Invalid setting for \"MBBS BCH4: Blocks Group for U-Boot\""},
        {"group-1 Size not a multiple of the group", {{0, 6, 9}, {9, 3, 10}}, {{"ALG_MBBS: BBS 0 partition", 1}},
         "U-Boot Size must be multiple of Blocks Group."},
        {"group index 16", {{0, 6, 9}}, {{"ALG_MBBS: BBS 0 partition", 16}}, "BBS Partition index error."},
        {"location past the device", {}, {{"BB-Table location", 1024}},
         "BB-Table location or reserved block number error."},
        {"one reserved block", {}, {{"BB-Table reserved block number", 1}},
         "BB-Table location or reserved block number error."},
        {"candidates below block 0", {}, {{"BB-Table location", 2}, {"BB-Table reserved block number", 4}},
         "BB-Table location or reserved block number error."},
        {"data on a candidate below the last two blocks", {{0, 6, 9}, {9, 1012, 1013}}, {},
         "BB-Table location or reserved block number error."},
        {"Length above Size", {{0, 10, 9}}, {}, "Partition size too small for data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SchemeOnHost s;
        SetPartitions(s.Host(), c.parts);
        for (const auto& kv : c.settings) s.Host().SetValue(kv.first, kv.second);
        ExpectRaise([&] { s.Build(kId); }, 553, c.message);
    }
    // 512-byte pages, and more blocks than a 2048-byte page holds at two bits each.
    SchemeOnHost small;
    small.params.page_size = 512;
    small.params.spare_size = 16;
    ExpectRaise([&] { small.Build(kId); }, 553, "This BBM only support large page device.");
    small.Destroy();
    SchemeOnHost big;
    big.params.dev_blocks = big.params.image_blocks = 8196;
    ExpectRaise([&] { big.Build(kId); }, 553, "BBTable format is wrong.");
}

TEST(MbbsBch4Settings, AHeapWithoutRoomRaises553)
{
    SchemeOnHost s;
    s.Host().FailMallocAt(1);
    ExpectRaise([&] { s.Build(kId); }, 553, "Allocation of Block Map Failed.");
    s.Destroy();
    SchemeOnHost t;
    t.Host().FailMallocAt(9);  // after the four maps and the four flag arrays: a table page
    ExpectRaise([&] { t.Build(kId); }, 553, "Allocation of BB-Table page Failed.");
}

TEST(MbbsBch4Settings, LastTwoBlocksJoinTheSelectionWithAWarningWhenTheyHoldData)
{
    {
        SchemeOnHost s;
        SetPartitions(s.Host(), {{0, 6, 9}, {9, 12, 20}});
        s.Build(kId);
        EXPECT_FALSE(e2::HasLine(s.Host(), "Warning: BBT reserved block 1023 may be replaced with BBT information!\n"));
        std::vector<std::uint32_t> selected;
        for (std::uint32_t b = 0; b < 1024; ++b)
            if (s.Host().MapSelected(1, b)) selected.push_back(b);
        std::vector<std::uint32_t> want;
        for (std::uint32_t b = 0; b < 6; ++b) want.push_back(b);
        for (std::uint32_t b = 9; b < 21; ++b) want.push_back(b);
        want.push_back(1022);
        want.push_back(1023);
        EXPECT_EQ(selected, want);
    }
    // Data in the last two blocks (the table takes only those two candidates).
    SchemeOnHost s;
    SetPartitions(s.Host(), {{0, 6, 9}, {1000, 24, 24}});
    s.Host().SetValue("BB-Table reserved block number", 2);
    s.Build(kId);
    for (std::uint32_t b : {1022u, 1023u})
        EXPECT_TRUE(e2::HasLine(s.Host(), "Warning: BBT reserved block " + std::to_string(b) +
                                              " may be replaced with BBT information!\n"));
}

// ---- power-up: groups, table blocks and new tables ----

class MbbsBch4 : public ::testing::Test {
protected:
    // Partition 0: blocks 0 .. 8 (groups 0-2, 3-5, 6-8), 6 of data; partition
    // 1: 9 .. 28, 12 of data, skipping bad blocks.
    void SetUp() override
    {
        s.Host().SetSocketsInJob(0xF);
        SetPartitions(s.Host(), {{0, 6, 9}, {9, 12, 20}});
    }

    int Start(const scheme_test::BadBlocks& bad)
    {
        s.Build(kId);
        s.scheme->BB_InitialHandleBBMark();
        return s.PowerUp(bad);
    }
    // Page 0 of a table block on a socket (the window over the last two blocks).
    std::vector<std::uint8_t> TablePage(std::uint32_t block, int dut)
    {
        s.MakeImage(1022, 2);
        const auto got = s.PageData(block, 0);
        EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        if (!got.data[dut]) return {};
        return std::vector<std::uint8_t>(got.data[dut], got.data[dut] + 2112);
    }

    SchemeOnHost s;
};

TEST_F(MbbsBch4, GroupsInPlaceSkipInTheRestAndTableBlocksFromTheTop)
{
    // DUT 0: 1023 bad (tables on 1022, 1021); DUT 1: block 4 (group 3-5 keeps
    // 3 and 5); DUT 2: blocks 3, 4, 5 (a whole group: fails); DUT 3: 12.
    ASSERT_EQ(Start({{1023, 0x1}, {3, 0x4}, {4, 0x6}, {5, 0x4}, {12, 0x8}}), 0);
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1}}));
    EXPECT_EQ(s.ChecksLog(), (std::vector<std::string>{"Not enough blocks in partition 0 on SKT 2 \n"}));
    EXPECT_EQ(s.Translate(1023), (scheme_test::Phys{1022, 1023, 1023, 1023}));
    EXPECT_EQ(s.Translate(1022), (scheme_test::Phys{1021, 1022, 1022, 1022}));
    EXPECT_EQ(s.Translate(4), (scheme_test::Phys{4, U, U, 4}));
    EXPECT_EQ(s.Translate(5), (scheme_test::Phys{5, 5, U, 5}));
    EXPECT_EQ(s.Translate(6), (scheme_test::Phys{6, 6, U, 6}));  // the group stopped on DUT 2
    EXPECT_EQ(s.Translate(12), (scheme_test::Phys{12, 12, 12, 13}));
    EXPECT_EQ(s.Translate(20), (scheme_test::Phys{20, 20, 20, 21}));

    // New tables: version 0, every socket's own bad blocks.
    EXPECT_EQ(TablePage(1023, 0), ExpectedTablePage("Bbt0", {1023}, 0));
    EXPECT_EQ(TablePage(1022, 0), ExpectedTablePage("1tbB", {1023}, 0));
    EXPECT_EQ(TablePage(1023, 2), ExpectedTablePage("Bbt0", {3, 4, 5}, 0));
    EXPECT_EQ(TablePage(1022, 3), ExpectedTablePage("1tbB", {12}, 0));
    // The other pages of the table blocks go to no socket; a block without a
    // place on a socket gets no page there.
    const auto rest = s.PageData(1023, 1);
    EXPECT_EQ(rest.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(rest.data[0], nullptr);
    s.MakeImage(0, 5);
    const auto four = s.PageData(4, 0);
    EXPECT_EQ(four.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    EXPECT_EQ(four.data[1], nullptr);
    EXPECT_EQ(four.data[0], s.ImagePage(4, 0));
    EXPECT_EQ(s.scheme->BBMDisturbBlankCheck(), 1);
}

TEST_F(MbbsBch4, UnusedPartitionsOfGroupOneArePassedOver)
{
    // Group 1 runs to partition 2; only partition 0 is in use.
    SetPartitions(s.Host(), {{0, 6, 9}});
    for (const char* kind : {" Start", " Length", " Size"})
        for (int i : {1, 2}) s.Host().RemoveSetting("ALG_MBBS: Partition " + std::to_string(i) + kind);
    s.Host().SetValue("ALG_MBBS: BBS 0 partition", 2);
    ASSERT_EQ(Start({{7, 0x1}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    EXPECT_EQ(s.Translate(7), (scheme_test::Phys{U, 7, 7, 7}));
    EXPECT_EQ(s.Translate(9), (scheme_test::Phys{U, U, U, U}));
}

TEST_F(MbbsBch4, SocketsShortOfTableBlocks)
{
    // DUT 0: every candidate bad; DUT 1: only 1020 good (the mirror keeps
    // the groups' mapping: none); DUT 3: partition 1's data pushed onto the
    // candidates (a partition reaching 1023).
    SetPartitions(s.Host(), {{0, 6, 9}, {1003, 17, 21}});
    ASSERT_EQ(Start({{1020, 0x1},
                     {1021, 0x3},
                     {1022, 0x3},
                     {1023, 0x3},
                     {1003, 0x8},
                     {1004, 0x8},
                     {1005, 0x8}}),
              0);
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x1, 0, 1},
                                                                    {AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}}));
    EXPECT_EQ(s.ChecksLog(), (std::vector<std::string>{"Not enough blocks to store BBTable on SKT 4 \n",
                                                       "Not enough blocks in partition 1 on SKT 1 \n"}));
    EXPECT_EQ(s.Translate(1023)[1], 1020u);
    EXPECT_EQ(s.Translate(1022)[1], U);
    EXPECT_TRUE(TablePage(1022, 1).empty());
    EXPECT_EQ(TablePage(1023, 1), ExpectedTablePage("Bbt0", {1021, 1022, 1023}, 0));
    // DUT 2 is untouched: its data end at 1019, the tables at 1023 and 1022.
    EXPECT_EQ(s.Translate(1019)[2], 1019u);
}

TEST_F(MbbsBch4, TablesReadBackAreTheBadBlockInformationAndWrittenAgainOneVersionUp)
{
    s.Build(kId);
    s.scheme->BB_InitialHandleBBMark();
    // Page 0 of candidate 1023 as each socket returns it (16-bit words, the byte in the low half).
    auto words = [](const std::vector<std::uint8_t>& page) {
        std::vector<std::uint16_t> w(page.begin(), page.end());
        return w;
    };
    std::vector<std::uint16_t> read[4] = {words(ExpectedTablePage("Bbt0", {7, 100}, 4)),
                                          words(ExpectedTablePage("1tbB", {}, 0xFF)),
                                          words(std::vector<std::uint8_t>(2112, 0x5A)),
                                          words(ExpectedTablePage("Bbt0", {1021}, 9))};
    std::uint16_t* pages[4] = {read[0].data(), read[1].data(), read[2].data(), read[3].data()};
    int block = 0, page = 7;
    EXPECT_EQ(s.scheme->BB_TableGetNumPages(), 4);
    EXPECT_EQ(s.scheme->BB_TableQueryPage(0, block, page), 1);
    EXPECT_EQ(block, 1023);
    EXPECT_EQ(page, 0);
    EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(0, pages), 1);  // DUT 2 has none yet
    std::vector<std::uint8_t> info(1024, 0);
    EXPECT_EQ(s.scheme->BB_GetBadBlockInfo(info.data()), 0);
    EXPECT_EQ(info, std::vector<std::uint8_t>(1024, 0));
    // DUT 2's mirror at the next candidate.
    read[2] = words(ExpectedTablePage("1tbB", {3}, 1));
    pages[2] = read[2].data();
    EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(1, pages), 0);
    EXPECT_EQ(s.scheme->BB_GetBadBlockInfo(info.data()), 1);
    std::vector<std::uint8_t> want(1024, 0);
    want[7] = want[100] = 0x1;
    want[3] = 0x4;
    want[1021] = 0x8;
    EXPECT_EQ(info, want);

    // The scan's table is the power-up's; the tables keep their entries, one version up.
    ASSERT_EQ(s.PowerUp({{3, 0x4}, {7, 0x1}, {100, 0x1}, {1021, 0x8}, {50, 0x2}}), 0);
    EXPECT_EQ(TablePage(1023, 0), ExpectedTablePage("Bbt0", {7, 100}, 5));
    EXPECT_EQ(TablePage(1023, 1), ExpectedTablePage("Bbt0", {}, 0));  // 0xFF + 1; block 50 not added
    EXPECT_EQ(TablePage(1022, 2), ExpectedTablePage("1tbB", {3}, 2));
    EXPECT_EQ(TablePage(1023, 3), ExpectedTablePage("Bbt0", {1021}, 10));
}

TEST_F(MbbsBch4, ASocketWithoutATableGetsANewOneFromAnErasedPage)
{
    s.Host().SetValue("MBBS BCH4: BB-Table Init Version", 5);
    s.Build(kId);
    s.scheme->BB_InitialHandleBBMark();
    std::vector<std::uint16_t> table(2112), junk(2112, 0x00);
    const std::vector<std::uint8_t> found = ExpectedTablePage("Bbt0", {9}, 2);
    std::copy(found.begin(), found.end(), table.begin());
    std::uint16_t* pages[4] = {table.data(), junk.data(), table.data(), table.data()};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(s.scheme->BB_TableAnalyzeResult(i, pages), 1);
    std::vector<std::uint8_t> info(1024, 0);
    EXPECT_EQ(s.scheme->BB_GetBadBlockInfo(info.data()), 0);  // the engine falls back to the factory marks
    ASSERT_EQ(s.PowerUp({{9, 0x1}, {11, 0x2}}), 0);
    // DUT 1 read only zero pages: its new table is built on 0xFF, not on them.
    EXPECT_EQ(TablePage(1023, 1), ExpectedTablePage("Bbt0", {11}, 5));
    EXPECT_EQ(TablePage(1022, 0), ExpectedTablePage("1tbB", {9}, 5));
}

// ---- four sockets, end to end ----

using Bad = std::array<std::vector<std::uint32_t>, 4>;

class MbbsBch4Job : public ::testing::Test {
protected:
    void SetUp() override
    {
        e2::Configure(bench, kId, 16);
        // Partition 0: blocks 0 .. 5 in groups of 3, all data; partition 1: 6 .. 13, 4 of data.
        SetPartitions(bench.Host(), {{0, 6, 6}, {6, 4, 8}});
        bench.Host().SetMapRange(0, 1020, 4, true);  // the second job erases the table candidates too
        for (int dut = 0; dut < 4; ++dut)
            for (std::uint32_t b : bad[dut]) bench.PlantBadBlock(dut, b);
    }

    // The image's data pieces (blocks 0 .. 5 and 6 .. 9) and the table blocks' window.
    void ProgramAndVerify(StdNand* nand)
    {
        for (auto& piece : pieces) {
            ImagePageInfo w = piece.Window();
            EXPECT_EQ(nand->Program(w), 0);
            EXPECT_EQ(nand->Verify(w), 0);
        }
    }

    void ExpectTables(std::uint8_t version)
    {
        const std::uint32_t main_block[4] = {1022, 1023, 1023, 1023}, mirror_block[4] = {1021, 1022, 1022, 1022};
        for (int dut = 0; dut < 4; ++dut) {
            SCOPED_TRACE("DUT " + std::to_string(dut));
            EXPECT_EQ(bench.Page(dut, main_block[dut], 0), ExpectedTablePage("Bbt0", bad[dut], version));
            EXPECT_EQ(bench.Page(dut, mirror_block[dut], 0), ExpectedTablePage("1tbB", bad[dut], version));
            for (std::uint32_t p = 1; p < e2::kPages; ++p) {
                ASSERT_TRUE(bench.Blank(dut, main_block[dut], p)) << p;
                ASSERT_TRUE(bench.Blank(dut, mirror_block[dut], p)) << p;
            }
        }
    }

    // Image block `image` on device block `device` of a socket.
    ::testing::AssertionResult Holds(int dut, std::uint32_t device, std::uint32_t image)
    {
        skip2e2e::ImagePart& piece = image < 6 ? pieces[0] : pieces[1];
        std::vector<std::uint8_t> bytes(piece.PageAt(image, 0), piece.PageAt(image, 0) + e2::kBlockBytes);
        return e2::BlockHolds(bench, dut, device, bytes, 0);
    }

    SimBench bench;
    const Bad bad = {{{1023}, {4}, {8}, {}}};
    skip2e2e::ImagePart pieces[3] = {{0, 6}, {6, 4}, {1022, 2}};
};

TEST_F(MbbsBch4Job, FirstJobWritesTheTablesTheNextPowerUpReadsThemBack)
{
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ProgramAndVerify(nand);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    ExpectTables(0);
    // Group 1 in place (DUT 1 leaves its bad block 4 without data), group 2 skipping.
    for (std::uint32_t b : {0u, 3u, 5u}) EXPECT_TRUE(Holds(1, b, b));
    for (std::uint32_t b = 6; b <= 9; ++b) {
        EXPECT_TRUE(Holds(0, b, b));
        EXPECT_TRUE(Holds(2, b < 8 ? b : b + 1, b));
    }
    for (std::uint32_t b : {10u, 11u, 13u, 14u, 1020u}) EXPECT_TRUE(e2::BlockBlank(bench, 0, b)) << b;
    EXPECT_EQ(nand->PowerDown(), 0);

    // Detection 2: the tables are the bad-block information and the factory scan is skipped.
    bench.Host().SetValue("bad block detection", 2);
    ASSERT_EQ(nand->Initialize(), 0);
    ose::ConsoleClear();
    ASSERT_EQ(nand->PowerUp(), 0);
    const std::string console = ose::ConsoleText();
    EXPECT_NE(console.find("BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE"), std::string::npos) << console;
    // DUT 0 had none at 1023 (bad), its main copy at the next candidate.
    EXPECT_NE(console.find("BB_TableAnalyzeResult dut 0 BB-Table found"), std::string::npos);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Skt4 bad blocks= < 1> 1023,"));
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Skt3 bad blocks= < 1> 4,"));
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Skt2 bad blocks= < 1> 8,"));
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Skt1 bad blocks= < 0>"));
    EXPECT_EQ(nand->Erase(), 0);
    ProgramAndVerify(nand);
    ExpectTables(1);
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

TEST_F(MbbsBch4Job, DetectionOneWithoutTablesFailsEverySocket)
{
    bench.Host().SetValue("bad block detection", 1);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    const sim::HostException e = e2::Raised([&] { nand->PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_BBMARK, 0xF, 0, 0}}));
    EXPECT_TRUE(e2::HasLine(bench.Host(), "BB mark style As error met\n"));
}

}  // namespace
