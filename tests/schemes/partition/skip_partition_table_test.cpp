// "Skip in Partitions with Table" (ID 183): its sector code against the
// Part's vectors, IT++ and the codeword roots; its pair maps, table fields
// and recomputed codes at scheme level on pages of 4096 + 128 bytes, 128
// pages a block and 4096 blocks; its refusal of this device's 2048 + 64-byte
// pages and of settings whose fields would leave the page or the maps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "BBMgr_Skip_Partition_Table.h"
#include "data_job.h"
#include "itpp_bch.h"
#include "reference_codes.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t kId = 183;
constexpr std::uint32_t U = 0xFFFFFFFF;
constexpr std::uint32_t kBlocks = 4096, kPages = 128, kMain = 4096, kSpare = 128, kPage = kMain + kSpare;

// The big geometry, every block in the image.
void Large(SchemeOnHost& s, std::uint32_t blocks = kBlocks)
{
    s.params = {blocks, blocks, kPages, 40, kMain, kSpare, &s.Host(), 8, 0, 0, 0, 0, 0};
}

BBMgr_Skip_Partition_Table& Scheme(SchemeOnHost& s) { return static_cast<BBMgr_Skip_Partition_Table&>(*s.scheme); }

// The code from its definition: the message bits (swapped pairs, then bytes
// 514, 513, 512, each from bit 0), x^104 m(x) mod g(x) with the Part's
// generator, bit j of byte i the coefficient of x^(8i + j).
std::vector<std::uint8_t> EccMessageBits(const std::uint8_t* data)
{
    std::vector<std::uint8_t> bits;
    auto push = [&](std::uint8_t byte) {
        for (int k = 0; k < 8; ++k) bits.push_back((byte >> k) & 1u);
    };
    for (int i = 0; i < 512; i += 2) {
        push(data[i + 1]);
        push(data[i]);
    }
    for (int i = 514; i >= 512; --i) push(data[i]);
    return bits;
}

// 104 parity bits, highest power first, as code bytes: bit j of byte i = x^(8i + j).
std::vector<std::uint8_t> LittleEndianCode(const std::vector<std::uint8_t>& parity_high_first)
{
    std::vector<std::uint8_t> code(13, 0);
    for (unsigned e = 0; e < 104; ++e)
        if (parity_high_first[103 - e]) code[e / 8] |= static_cast<std::uint8_t>(1u << (e % 8));
    return code;
}

std::vector<std::uint8_t> ReferenceEcc(const std::uint8_t* data)
{
    return LittleEndianCode(
        reference::BchRemainder(EccMessageBits(data), reference::PolyFromHex("115F914E07B0C138741C5C4FB23")));
}

std::vector<std::uint8_t> Ecc(SchemeOnHost& s, const std::vector<std::uint8_t>& data)
{
    std::vector<std::uint8_t> code(13, 0xAA);
    Scheme(s).Ecc_13B_BCH(data.data(), code.data(), 515);
    return code;
}

TEST(SkipPartitionTableCode, PartVectorsAndTheDefinition)
{
    SchemeOnHost s;
    Large(s);
    s.Build(kId);
    EXPECT_EQ(Ecc(s, std::vector<std::uint8_t>(515, 0x00)), std::vector<std::uint8_t>(13, 0x00));
    EXPECT_EQ(Ecc(s, std::vector<std::uint8_t>(515, 0xFF)),
              (std::vector<std::uint8_t>{0xC5, 0x27, 0xB4, 0xB1, 0xFF, 0xF9, 0xD5, 0xAA, 0x7B, 0xF6, 0xF9, 0x83, 0x43}));
    std::vector<std::uint8_t> last(515, 0x00);
    last[512] = 0x80;
    EXPECT_EQ(Ecc(s, last),
              (std::vector<std::uint8_t>{0x23, 0xFB, 0xC4, 0xC5, 0x41, 0x87, 0x13, 0x0C, 0x7B, 0xE0, 0x14, 0xF9, 0x15}));

    std::mt19937 rng(183);
    for (int round = 0; round < 4; ++round) {
        std::vector<std::uint8_t> data(515);
        for (auto& b : data) b = static_cast<std::uint8_t>(rng());
        const std::vector<std::uint8_t> code = Ecc(s, data);
        EXPECT_EQ(code, ReferenceEcc(data.data())) << "round " << round;
    }
}

#if defined(NAND_HAVE_ITPP)
// IT++ works over the same field (x^13 + x^4 + x^3 + x + 1): its t = 8
// parity of the message in the code's bit order, packed little-endian.
TEST(SkipPartitionTableCode, MatchesItpp)
{
    SchemeOnHost s;
    Large(s);
    s.Build(kId);
    std::mt19937 rng(1830);
    std::vector<std::uint8_t> data(515);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    const std::vector<std::uint8_t> bits = EccMessageBits(data.data());
    const std::vector<std::uint8_t> parity = reference::ItppBch8191Parity(8, bits);
    ASSERT_EQ(parity.size(), 104u);
    EXPECT_TRUE(reference::BchCodewordVanishes(bits, parity, 13, 0x201B, 8));
    EXPECT_EQ(Ecc(s, data), LittleEndianCode(parity));
}
#endif

TEST(SkipPartitionTable, RefusesThisDevicesPagesAtInitialize)
{
    SchemeOnHost s;  // 2048 + 64-byte pages, 1024 blocks
    ExpectRaise([&] { s.Build(kId); }, 553,
                "This BBM needs 4096-byte pages or larger with 16 spare bytes per 512 bytes.");
    s.Destroy();
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);

    // 4096 main bytes with only 64 spare bytes: 8 a sector.
    SchemeOnHost small_spare;
    small_spare.params = {kBlocks, kBlocks, kPages, 20, kMain, 64, &small_spare.Host(), 8, 0, 0, 0, 0, 0};
    ExpectRaise([&] { small_spare.Build(kId); }, 553,
                "This BBM needs 4096-byte pages or larger with 16 spare bytes per 512 bytes.");
}

TEST(SkipPartitionTable, RefusesSettingsWhoseFieldsLeaveTheDeviceOrThePage)
{
    struct Case {
        const char* why;
        std::uint32_t blocks;
        std::vector<std::pair<const char*, std::uint32_t>> settings;
        const char* key;
    };
    const Case cases[] = {
        // 64 + 3776 = 3840 blocks hold the table partition, but its data entries reach DS + 16 x 235 + 14.
        {"defaults on 3880 blocks", 3880, {}, "SPWT:Data Partition Start Block"},
        {"defaults on 3800 blocks", 3800, {}, "SPWT:Table Partition Block Number"},
        {"table area past the device", kBlocks, {{"SPWT:Table Partition Start Block", 4090}},
         "SPWT:Table Partition Start Block"},
        {"empty table partition", kBlocks, {{"SPWT:Table Partition Block Number", 0}},
         "SPWT:Table Partition Block Number"},
        {"data entries past the device", kBlocks, {{"SPWT:Data Partition Start Block", 4096 - 3774}},
         "SPWT:Data Partition Start Block"},
        {"free area larger than the device", kBlocks, {{"SPWT:Free Block Numer", 4096 - 63}}, "SPWT:Free Block Numer"},
        {"free list past the main area", kBlocks, {{"SPWT:Free Block Numer", 2 * 460}}, "SPWT:Free Block Numer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        SchemeOnHost s;
        Large(s, c.blocks);
        for (const auto& kv : c.settings) s.Host().SetValue(kv.first, kv.second);
        ExpectRaise([&] { s.Build(kId); }, 553, (std::string("Invalid setting for \"") + c.key + "\"").c_str());
    }
    {
        // The smallest device the defaults fit: DS + 16 x 235 + 14 = 3886.
        SchemeOnHost fits;
        Large(fits, 3887);
        fits.Build(kId);
    }
    SchemeOnHost free_list;
    Large(free_list);
    free_list.Host().SetValue("SPWT:Free Block Numer", 2 * 459);  // 2260 + 4 x 459 = 4096
    free_list.Build(kId);
}

class SkipPartitionTableMaps : public ::testing::Test {
protected:
    void SetUp() override { Large(s); }

    void Start(const scheme_test::BadBlocks& bad)
    {
        s.Build(kId);
        ASSERT_EQ(s.PowerUp(bad), 0);
    }

    std::vector<std::uint32_t> Map(int dut, std::uint32_t first, std::uint32_t last)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t l = first; l <= last; ++l) out.push_back(s.Translate(l)[dut]);
        return out;
    }

    SchemeOnHost s;
};

TEST_F(SkipPartitionTableMaps, PairsWithABadBlockAreSkippedWholeFromTheRegionStart)
{
    // DUT 0 none; DUT 1 block 66; DUT 2 blocks 66 and 67 (one pair); DUT 3 blocks 67, 70 and 5 (region 0).
    Start({{5, 0x8}, {66, 0x6}, {67, 0xC}, {70, 0x8}});
    const auto& t = Scheme(s);
    EXPECT_EQ(Map(0, 62, 69), (std::vector<std::uint32_t>{62, 63, 64, 65, 66, 67, 68, 69}));
    EXPECT_EQ(Map(1, 64, 69), (std::vector<std::uint32_t>{64, 65, 68, 69, 70, 71}));
    EXPECT_EQ(Map(2, 64, 69), (std::vector<std::uint32_t>{64, 65, 68, 69, 70, 71}));
    EXPECT_EQ(Map(3, 64, 69), (std::vector<std::uint32_t>{64, 65, 68, 69, 72, 73}));
    // Region 0 pairs from block 0: DUT 3's pair 4-5 is skipped there too.
    EXPECT_EQ(Map(3, 2, 5), (std::vector<std::uint32_t>{2, 3, 6, 7}));
    EXPECT_EQ(t.m_dwBadTableBlocks[0], 0u);
    EXPECT_EQ(t.m_dwBadTableBlocks[1], 2u);
    EXPECT_EQ(t.m_dwBadTableBlocks[2], 2u);   // 66 and 67 share a pair
    EXPECT_EQ(t.m_dwBadTableBlocks[3], 4u);   // 67 and 70; block 5 lies below TS
    EXPECT_EQ(t.m_dwAvailBlocks[0], 4096u - 64u);
    EXPECT_EQ(t.m_dwAvailBlocks[3], 4096u - 64u - 4u);
    // The free area (logical 3888 .. 4095) on the pairs after region 1's last.
    EXPECT_EQ(t.m_dwFreeMapped[0], 104u);
    EXPECT_EQ(t.m_dwFreeMapped[1], 103u);
    EXPECT_EQ(t.m_dwFreeMapped[3], 102u);
    EXPECT_EQ(Map(3, 3886, 3889), (std::vector<std::uint32_t>{3890, 3891, 3892, 3893}));
    EXPECT_EQ(Map(3, 4092, 4095), (std::vector<std::uint32_t>{U, U, U, U}));
    EXPECT_EQ(s.scheme->NumBlocksProgGet(), 3888u);
    EXPECT_EQ(s.scheme->NumBlocksReadGet(), 3888u);
    EXPECT_TRUE(s.Host().FailReports().empty());
    // Blocks below the table partition leave the program selection.
    for (std::uint32_t b = 0; b < 70; ++b) EXPECT_EQ(s.Host().MapSelected(1, b), b >= 64) << b;
}

TEST_F(SkipPartitionTableMaps, ASocketWhoseTablePartitionRunsPastTheDeviceFails)
{
    s.Host().SetValue("SPWT:Free Block Numer", 0);
    s.Host().SetValue("SPWT:Table Partition Block Number", kBlocks - 64);
    Start({{1000, 0x4}, {4095, 0x1}});
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x1, 0, 1},
                                                                    {AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1}}));
    EXPECT_TRUE(e2::HasLine(s.Host(), "Not enough blocks in partition 1 on DUT4 \n"));
    EXPECT_TRUE(e2::HasLine(s.Host(), "Not enough blocks in partition 1 on DUT2 \n"));
    EXPECT_EQ(Map(2, 4092, 4095), (std::vector<std::uint32_t>{4094, 4095, U, U}));
    EXPECT_EQ(Map(1, 4092, 4095), (std::vector<std::uint32_t>{4092, 4093, 4094, 4095}));
}

// ---- the table pages ----

class SkipPartitionTablePages : public SkipPartitionTableMaps {
protected:
    // The image page with this socket's fields, and the code of the sectors
    // named recomputed from the definition.
    std::vector<std::uint8_t> Expected(std::uint32_t block, std::uint32_t page, int dut,
                                       const std::vector<std::pair<std::uint32_t, std::uint32_t>>& fields,
                                       const std::vector<unsigned>& sectors)
    {
        const std::uint8_t* image = s.ImagePage(block, page);
        std::vector<std::uint8_t> want(image, image + kPage);
        for (const auto& f : fields) {
            want[f.first] = static_cast<std::uint8_t>(f.second);
            want[f.first + 1] = static_cast<std::uint8_t>(f.second >> 8);
            want[f.first + 2] = 0;
            want[f.first + 3] = 0;
        }
        for (unsigned k : sectors) {
            std::vector<std::uint8_t> sector(want.begin() + 512 * k, want.begin() + 512 * k + 512);
            sector.insert(sector.end(), want.begin() + kMain + 16 * k, want.begin() + kMain + 16 * k + 3);
            const std::vector<std::uint8_t> code = ReferenceEcc(sector.data());
            std::copy(code.begin(), code.end(), want.begin() + kMain + 16 * k + 3);
        }
        (void)dut;
        return want;
    }

    std::vector<std::uint8_t> Got(const SchemeOnHost::Page& page, int dut)
    {
        return std::vector<std::uint8_t>(page.data[dut], page.data[dut] + kPage);
    }
};

TEST_F(SkipPartitionTablePages, EvenAndOddTablePagesCarryEachSocketsPairs)
{
    Start({{66, 0x2}, {120, 0x2}});
    s.MakeImage(64, 8);
    auto& t = Scheme(s);

    // Block 66 (TS + 2), page 4: Q = 64 + 2, the entries from DS + 16 x 66 = 1168.
    const auto even = s.PageData(66, 4);
    EXPECT_EQ(even.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    auto fields = [&](int dut, std::uint32_t own) {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> f;
        for (std::uint32_t m = 0; m < 24; ++m) f.push_back({12 + 4 * m, s.Translate(64 + 2 * m)[dut]});
        for (std::uint32_t m = 0; m < 8; ++m) f.push_back({1208 + 4 * m, s.Translate(1168 + 2 * m)[dut]});
        f.push_back({1804, own});
        f.push_back({3284, t.m_dwAvailBlocks[dut]});
        f.push_back({3288, t.m_dwBadTableBlocks[dut]});
        return f;
    };
    EXPECT_EQ(Got(even, 0), Expected(66, 4, 0, fields(0, 66), {0, 2, 3, 6}));
    EXPECT_EQ(Got(even, 1), Expected(66, 4, 1, fields(1, 68), {0, 2, 3, 6}));
    // DUT 1: pair 66 on 68 (offset 16), and the data entries moved by two pairs past 120.
    EXPECT_EQ(Got(even, 1)[16], 68);
    EXPECT_EQ(Got(even, 1)[1208], (1168 + 4) & 0xFF);
    EXPECT_EQ(Got(even, 1)[1209], (1168 + 4) >> 8);
    EXPECT_EQ(Got(even, 1)[3288], 4);
    // Sectors without fields keep the image's bytes, spare included.
    EXPECT_TRUE(std::equal(even.data[1] + 512, even.data[1] + 1024, s.ImagePage(66, 4) + 512));
    EXPECT_TRUE(std::equal(even.data[1] + kMain + 16, even.data[1] + kMain + 32, s.ImagePage(66, 4) + kMain + 16));

    // The odd page after it: the same eight entries at 16, sector 0 recomputed.
    const auto odd = s.PageData(66, 5);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> odd_fields;
    for (std::uint32_t m = 0; m < 8; ++m) odd_fields.push_back({16 + 4 * m, s.Translate(1168 + 2 * m)[1]});
    EXPECT_EQ(Got(odd, 1), Expected(66, 5, 1, odd_fields, {0}));

    // Pages after the table area are the image's own, in common mode.
    const auto after = s.PageData(71, 100);
    EXPECT_EQ(after.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(after.data[0], s.ImagePage(71, 100));
}

TEST_F(SkipPartitionTablePages, TailBlocksCarryTheTableUpToTheFreeListPage)
{
    // L = 236 - 3 x 64 = 44: pages 0 .. 87 of blocks 70 and 71 are table pages, page 86 the free list.
    Start({{3000, 0x1}, {3001, 0x1}});
    s.MakeImage(64, 8);
    auto& t = Scheme(s);
    EXPECT_EQ(t.m_dwFreeMapped[0], 103u);
    EXPECT_EQ(t.m_dwFreeMapped[1], 104u);

    const auto list = s.PageData(70, 86);
    EXPECT_EQ(list.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    // Q = 3 x 64 + 43 = 235: the last 16 blocks of the 3776 after DS.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> f;
    for (std::uint32_t m = 0; m < 24; ++m) f.push_back({12 + 4 * m, s.Translate(64 + 2 * m)[0]});
    for (std::uint32_t m = 0; m < 8; ++m) f.push_back({1208 + 4 * m, s.Translate(112 + 16 * 235 + 2 * m)[0]});
    f.push_back({1804, 70});
    f.push_back({3284, 4096 - 64 - 2});
    f.push_back({3288, 2});
    f.push_back({2256, 103});
    for (std::uint32_t m = 0; m < 103; ++m) f.push_back({2260 + 4 * m, 3890 + 2 * m});
    EXPECT_EQ(Got(list, 0), Expected(70, 86, 0, f, {0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Got(list, 0)[2260], (3890 & 0xFF));

    // Page 87 is the last table page; page 88 on is image data.
    EXPECT_EQ(s.PageData(71, 87).mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const auto image = s.PageData(71, 88);
    EXPECT_EQ(image.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(image.data[0], s.ImagePage(71, 88));
    // Read takes the image page as it is, also in the table area.
    std::uint8_t* destination = nullptr;
    s.scheme->PageDataGetRead(66, 4, destination, s.window);
    EXPECT_EQ(destination, s.ImagePage(66, 4));
}

// The streamed path refuses per-socket pages that begin or end with eight
// bytes of the pseudo window: every table page is such a copy of the image.
TEST_F(SkipPartitionTablePages, TablePagesKeepTheImagesBytesAtBothEnds)
{
    Start({});
    std::vector<std::uint8_t> pseudo(kPage, 0xDE);
    const std::uint64_t offset = (64ull * kPages + 0) * kPage;
    ImagePageInfo w{};
    w.beg_data_p = pseudo.data();
    w.end_data_p = pseudo.data() + pseudo.size() - 1;
    w.data_offset = static_cast<std::uint32_t>(offset);
    w.stream_offset = offset;
    w.first_block = 64;
    w.num_blocks = 1;
    w.src_kind = 1;
    s.window = w;
    const auto got = s.PageData(64, 0);
    EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    for (int dut = 0; dut < 4; ++dut) {
        EXPECT_EQ(std::vector<std::uint8_t>(got.data[dut], got.data[dut] + 8), std::vector<std::uint8_t>(8, 0xDE));
        EXPECT_EQ(std::vector<std::uint8_t>(got.data[dut] + kPage - 8, got.data[dut] + kPage),
                  std::vector<std::uint8_t>(8, 0xDE));
    }
    EXPECT_EQ(pseudo, std::vector<std::uint8_t>(kPage, 0xDE));
}

TEST(SkipPartitionTable, DestructorLineAndHeapReturned)
{
    SchemeOnHost s;
    Large(s);
    s.Build(kId);
    EXPECT_EQ(s.Destroy(), "BBMgr_Skip_Partition_Table: dtor\nBadBlockMgr: dtor\n");
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
}

// ---- on this device, end to end ----

TEST(SkipPartitionTableJob, RefusedAtInitializeOnBothPathsWithNothingWritten)
{
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "Flux-Drive" : "standard");
        SimBench bench(streamed ? FluxDriveBench() : SimBenchOptions());
        e2::Configure(bench, kId, 10);
        const sim::HostException e = e2::Raised([&] { bench.Nand()->Initialize(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "This BBM needs 4096-byte pages or larger with 16 spare bytes per 512 bytes.");
        for (int dut = 0; dut < 4; ++dut) EXPECT_TRUE(bench.Part(dut).Operations().empty());
    }
}

}  // namespace
