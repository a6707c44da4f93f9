// The edge cases of each QMP variant's own rule, scheme by scheme, on this
// part and on the geometries where a rule turns (small pages, a 16-bit bus,
// larger or smaller devices): the Marvell selection and table (105), the
// Infinion keys and table (136), the MLC blank pages (153), the XOR window
// (86), the Harman tables and V2's valid pages (190, 221), the main-area
// page check of 219, and the settings every one of them refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "partition_settings.h"
#include "scheme_on_host.h"

namespace {

using parttest::Part;
using parttest::kUnused;
using scheme_test::ExpectRaise;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t U = 0xFFFFFFFF;
using Blocks = std::vector<std::uint32_t>;

Blocks Range(std::uint32_t first, std::uint32_t last)
{
    Blocks out;
    for (std::uint32_t b = first; b <= last; ++b) out.push_back(b);
    return out;
}

Blocks Deselected(const sim::SimHost& host)
{
    Blocks out;
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (!host.MapSelected(1, b)) out.push_back(b);
    return out;
}

// DUT `dut`'s map of logical blocks first .. last.
Blocks Map(SchemeOnHost& s, int dut, std::uint32_t first, std::uint32_t last)
{
    Blocks out;
    for (std::uint32_t l = first; l <= last; ++l) out.push_back(s.Translate(l)[dut]);
    return out;
}

std::vector<std::uint16_t> TableOf(BadBlockMgr& scheme)
{
    std::vector<std::uint16_t> t;
    const std::uint16_t* p = scheme.GetSpecialBBmark();
    for (std::uint32_t k = 0; p && k < 300; ++k) {
        t.push_back(p[k]);
        if (p[k] == 15) break;
    }
    return t;
}

std::vector<std::uint16_t> Table(std::uint32_t entries, const Blocks& marked, std::uint16_t code)
{
    std::vector<std::uint16_t> t(entries, 0);
    for (std::uint32_t k : marked) t[k] = code;
    t[entries - 1] = 15;
    return t;
}

// The partitions under the QMP keys and under Infinion's IMP keys.
void SetPartitions(sim::SimHost& host, const std::vector<Part>& parts)
{
    parttest::SetQmp(host, parts);
    parttest::SetImp(host, parts);
}

// Geometries: this part, and the ones a rule turns on.
enum Geometry { kThisPart, kSmallPage, kWide, kLargePage };
void SetGeometry(SchemeOnHost& s, Geometry g)
{
    switch (g) {
    case kThisPart: break;
    case kSmallPage: s.params.page_size = 512, s.params.spare_size = 16, s.params.pages_per_blk = 32; break;
    case kWide: s.params.page_size = 1024, s.params.spare_size = 32, s.params.dev_width = 16; break;
    case kLargePage: s.params.page_size = 4096, s.params.spare_size = 128; break;
    }
}

// ---- 105: the selection without commit and without a 16th partition's tail ----

struct MarvellCase {
    const char* name;
    std::vector<Part> parts;
    Blocks deselected;
};
void PrintTo(const MarvellCase& c, std::ostream* os) { *os << c.name; }

Blocks Concat(std::initializer_list<Blocks> parts)
{
    Blocks out;
    for (const Blocks& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class MarvellSelection : public ::testing::TestWithParam<MarvellCase> {};

TEST_P(MarvellSelection, ReservesLeaveTheSelectionWithoutCommit)
{
    const MarvellCase& c = GetParam();
    SchemeOnHost s;
    s.Host().SetMapRange(1, 0, 1024, true);
    parttest::SetQmp(s.Host(), c.parts);
    s.Build(105);
    EXPECT_EQ(Deselected(s.Host()), c.deselected);
    EXPECT_EQ(s.Host().MapCommits(), 0u);
}

// Partition n (0 .. used - 1): blocks 4 + 4n .. 7 + 4n, two data blocks.
std::vector<Part> Leading(std::uint32_t used)
{
    std::vector<Part> parts;
    for (std::uint32_t n = 0; n < used; ++n) parts.push_back({4 + 4 * n, 7 + 4 * n, 2});
    return parts;
}

// The blocks before partition 1 and the gaps before partitions 2 .. `used`.
Blocks Reserves(std::uint32_t used)
{
    Blocks out = {0, 1, 2, 3};
    for (std::uint32_t n = 1; n < used; ++n) out.insert(out.end(), {2 + 4 * n, 3 + 4 * n});
    return out;
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, MarvellSelection,
    ::testing::Values(
        MarvellCase{"all_sixteen_used_keep_the_tail", Leading(16), Reserves(16)},
        MarvellCase{"sixteenth_unused_fifteenth_used", Leading(15), Concat({Reserves(15), Range(62, 1023)})},
        MarvellCase{"two_partitions", {{2, 5, 2}, {8, 11, 3}}, Concat({{0, 1}, Range(4, 7), Range(11, 1023)})},
        MarvellCase{"first_unused_deselects_nothing", {}, {}}),
    [](const ::testing::TestParamInfo<MarvellCase>& i) { return std::string(i.param.name); });

TEST(Marvell, PartitionWithExactlyItsSpareBadBlocksEndsOnItsLastBlock)
{
    SchemeOnHost s;
    s.Host().SetSocketsInJob(0xF);
    parttest::SetQmp(s.Host(), {{10, 15, 4}});
    s.Build(105);
    EXPECT_EQ(s.PowerUp({{11, 0x3}, {13, 0x3}, {14, 0x2}}), 0);
    EXPECT_EQ(Map(s, 0, 10, 13), (Blocks{10, 12, 14, 15})) << "two bad blocks, two spare blocks";
    EXPECT_EQ(s.Host().FailReports(), std::vector<sim::FailReport>{parttest::ShortOf(1)});
    EXPECT_EQ(s.ChecksLog(), std::vector<std::string>{"Not enough blocks in partition 0 on DUT3 \n"});
}

// ---- mark tables that the settings do not change (105, 136) and that they do (190, 221, 153) ----

struct TableCase {
    const char* name;
    std::uint32_t id;
    Geometry geometry;
    std::uint32_t valid;  // "Special BB Mark Valid", with "Bad Block Marker Offset" 9
    int has;
    std::vector<std::uint16_t> table;
};
void PrintTo(const TableCase& c, std::ostream* os) { *os << c.name; }

class FixedTables : public ::testing::TestWithParam<TableCase> {};

TEST_P(FixedTables, TableByBusAndPageSize)
{
    const TableCase& c = GetParam();
    SchemeOnHost s;
    SetGeometry(s, c.geometry);
    SetPartitions(s.Host(), {{1, 9, 5}});
    s.Host().SetValue("Special BB Mark Valid", c.valid);
    s.Host().SetValue("Bad Block Marker Offset", 9);
    s.Build(c.id);
    EXPECT_EQ(s.scheme->HasSpecialBBmark(), c.has);
    EXPECT_EQ(TableOf(*s.scheme), c.table);
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, FixedTables,
    ::testing::Values(
        TableCase{"marvell_this_part", 105, kThisPart, 1, 1, {3, 0, 0, 0, 0, 3, 15}},
        TableCase{"marvell_small_page", 105, kSmallPage, 0, 1, {3, 0, 0, 0, 0, 3, 15}},
        TableCase{"marvell_wide_bus", 105, kWide, 1, 1, {1, 0, 0, 0, 0, 1, 15}},
        TableCase{"infinion_this_part", 136, kThisPart, 1, 1, Table(55, {0, 52, 53}, 3)},
        TableCase{"infinion_512_word_page_serves_none", 136, kSmallPage, 0, 0, Table(55, {0, 52, 53}, 3)},
        TableCase{"infinion_wide_bus", 136, kWide, 0, 1, Table(29, {0, 26, 27}, 1)},
        TableCase{"harman_without_switch", 190, kThisPart, 0, 1, Table(64, {0}, 3)},
        TableCase{"harman_64_entries_on_large_pages", 190, kLargePage, 1, 1, Table(64, {0, 9}, 3)},
        TableCase{"harman_v2_64_entries_on_large_pages", 221, kLargePage, 1, 1, Table(64, {0, 9}, 3)},
        TableCase{"mlc_64_entries_on_large_pages", 153, kLargePage, 1, 1, Table(64, {0, 9}, 3)},
        TableCase{"qmp_one_entry_per_spare_byte", 26, kLargePage, 1, 1, Table(128, {0, 9}, 3)},
        TableCase{"mlc_small_page_marks_five", 153, kSmallPage, 0, 1, Table(64, {0, 5}, 3)}),
    [](const ::testing::TestParamInfo<TableCase>& i) { return std::string(i.param.name); });

// The table's last entry holds the end code: an offset there is refused
// wherever the switch adds it, and ignored where the switch is off.
TEST(QmpVariants, MarkOffsetOnTheEndCodeIsRefusedWhileValid)
{
    for (std::uint32_t id : {219u, 231u, 153u, 190u, 221u}) {
        SCOPED_TRACE(id);
        {
            SchemeOnHost s;
            parttest::SetQmp(s.Host(), {{1, 9, 5}});
            s.Host().SetValue("Special BB Mark Valid", 1);
            s.Host().SetValue("Bad Block Marker Offset", 62);
            s.Build(id);
            EXPECT_EQ(TableOf(*s.scheme), Table(64, {0, 62}, 3));
        }
        for (std::uint32_t offset : {63u, 64u, 0x10000u}) {
            SchemeOnHost s;
            parttest::SetQmp(s.Host(), {{1, 9, 5}});
            s.Host().SetValue("Special BB Mark Valid", 1);
            s.Host().SetValue("Bad Block Marker Offset", offset);
            ExpectRaise([&] { s.Build(id); }, 553, "Invalid setting for \"Bad Block Marker Offset\"");
        }
        SchemeOnHost s;
        parttest::SetQmp(s.Host(), {{1, 9, 5}});
        s.Host().SetValue("Special BB Mark Valid", 0);
        s.Host().SetValue("Bad Block Marker Offset", 63);
        s.Build(id);
        EXPECT_EQ(TableOf(*s.scheme), Table(64, {0}, 3));
    }
}

// Either heap that answers null raises 553: the host heap for the maps and
// the table, the run-time heap for 219's block table.
TEST(QmpVariants, HostHeapAnsweringNullRaises)
{
    struct Case {
        std::uint32_t id;
        std::uint32_t malloc_failing;
        const char* message;
    };
    const Case cases[] = {
        {219, 1, "Allocation of Block Map Failed."},
        {219, 5, "Allocation of Special BB Mark table Failed."},
        {105, 5, "Allocation of Special BB Mark table Failed."},
        {86, 5, "Allocation of Remap List Failed."},
        {221, 4, "Allocation of Block Map Failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeOnHost s;
        parttest::SetQmp(s.Host(), {{1, 9, 5}});
        s.Host().SetValue("QMP Partition 5 validpagecnt", 0);
        s.Host().FailMallocAt(c.malloc_failing);
        ExpectRaise([&] { s.Build(c.id); }, 553, c.message);
    }
}

// ---- 136: its own keys ----

TEST(Infinion, ReadsAllSixteenOfItsOwnKeys)
{
    SchemeOnHost s;
    parttest::SetImp(s.Host(), {{2, 9, 4}});
    s.Host().RemoveSetting("IMP Partition 16 Length");
    ExpectRaise([&] { s.Build(136); }, 553, "Missing parameter: IMP Partition 16 Length");
    s.Destroy();
    s.Host().SetValue("IMP Partition 16 Length", 0);
    s.Host().SetValue("IMP Partition 2 Start", 5);
    s.Host().SetValue("IMP Partition 2 End", 20);
    s.Host().SetValue("IMP Partition 2 Length", 3);
    ExpectRaise([&] { s.Build(136); }, 553, "Invalid setting for \"IMP Partition 2 Start\"");
    s.Destroy();
    s.Host().SetValue("IMP Partition 2 Start", kUnused);
    s.Host().SetMapRange(1, 0, 1024, true);
    s.Build(136);
    EXPECT_EQ(Deselected(s.Host()), Concat({{0, 1}, Range(6, 1023)}));
}

// ---- 153: blank pages ----

struct BlankCase {
    const char* name;
    Geometry geometry;
    int operation;
    std::vector<std::uint32_t> spoiled;  // byte offsets in the page that are not 0xFF
    bool dataless;
};
void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }

class MlcBlankPages : public ::testing::TestWithParam<BlankCase> {};

TEST_P(MlcBlankPages, OnlyAWholeBlankPageInOperationThreeGetsNoData)
{
    const BlankCase& c = GetParam();
    for (std::uint32_t id : {153u, 139u}) {  // the partition scheme and the skip scheme share the rule
        SCOPED_TRACE(id);
        SchemeOnHost s;
        SetGeometry(s, c.geometry);
        parttest::SetQmp(s.Host(), {{1, 9, 5}});
        s.Build(id);
        s.PowerUp({});
        s.MakeImage(2, 1);
        std::uint8_t* page = s.ImagePage(2, 7);
        std::memset(page, 0xFF, s.PageBytes());
        for (std::uint32_t at : c.spoiled) page[at] = 0xFE;
        s.Host().SetCurrentOp(c.operation);
        ose::ConsoleClear();
        const SchemeOnHost::Page got = s.PageData(2, 7);
        EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_COMMON);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(got.data[i], c.dataless ? nullptr : page) << "DUT " << i;
        EXPECT_EQ(ose::ConsoleText(), c.dataless ? "Page Skip on Blk = 2, Page = 7\n" : "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, MlcBlankPages,
    ::testing::Values(BlankCase{"blank_in_operation_3", kThisPart, 3, {}, true},
                      BlankCase{"last_spare_byte_not_blank", kThisPart, 3, {2111}, false},
                      BlankCase{"first_main_byte_not_blank", kThisPart, 3, {0}, false},
                      BlankCase{"program_and_verify_job", kThisPart, 10, {}, false},
                      BlankCase{"verify_job", kThisPart, 13, {}, false},
                      BlankCase{"wide_bus_blank", kWide, 3, {}, true},
                      // 1056 bytes are the page's words counted as bytes: the page's second half holds data.
                      BlankCase{"wide_bus_second_half_not_blank", kWide, 3, {1056}, false},
                      BlankCase{"wide_bus_last_byte_not_blank", kWide, 3, {2111}, false}),
    [](const ::testing::TestParamInfo<BlankCase>& i) { return std::string(i.param.name); });

// ---- 86: the XOR window ----

struct WindowCase {
    const char* name;
    std::uint32_t device_blocks;
    std::vector<Part> parts;  // logical blocks
    scheme_test::BadBlocks bad;  // physical blocks
    std::uint32_t first, last;   // logical blocks shown
    Blocks dut0;                 // their physical blocks on DUT 0
    const char* console;
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class XorWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(XorWindow, MapsLogicalBlocksThroughTheWindow)
{
    const WindowCase& c = GetParam();
    SchemeOnHost s;
    s.params.dev_blocks = c.device_blocks;
    s.params.image_blocks = c.device_blocks;
    s.Host().SetSocketsInJob(0xF);
    parttest::SetQmp(s.Host(), c.parts);
    s.Build(86);
    EXPECT_NE(ose::ConsoleText().find(c.console), std::string::npos) << ose::ConsoleText();
    EXPECT_EQ(s.scheme->HasSpecialBBmark(), 0);
    EXPECT_EQ(s.scheme->GetSpecialBBmark(), nullptr);
    EXPECT_EQ(s.PowerUp(c.bad), 0);
    EXPECT_EQ(Map(s, 0, c.first, c.last), c.dut0);
    EXPECT_EQ(Map(s, 1, c.first, c.last), Map(s, 0, c.first, c.last)) << "DUT 1 as DUT 0";
}

const char* const k128MiB = "m_dev_blocks = 1024, m_dwStartOffset = 0x18000000\n";

INSTANTIATE_TEST_SUITE_P(
    Partitions, XorWindow,
    ::testing::Values(
        WindowCase{"first_run_is_the_device_top", 1024, {{0, 31, 32}, {32, 40, 4}}, {}, 0, 33,
                   Concat({Range(992, 1023), {960, 961}}), k128MiB},
        WindowCase{"bad_993_is_logical_1", 1024, {{0, 9, 5}}, {{993, 0x3}}, 0, 3, {992, 994, 995, 996}, k128MiB},
        // Listed in device order 5, 1000: logical 997 and 8, skipped in logical order.
        WindowCase{"renumbered_bad_blocks_sorted", 1024, {{0, 15, 10}, {990, 1000, 5}}, {{5, 0x3}, {1000, 0x3}}, 7, 9,
                   {7 ^ 0x3E0, 9 ^ 0x3E0, 10 ^ 0x3E0}, k128MiB},
        WindowCase{"renumbered_bad_block_in_a_later_partition", 1024, {{0, 15, 10}, {990, 1000, 5}},
                   {{5, 0x3}, {1000, 0x3}}, 995, 998, {995 ^ 0x3E0, 996 ^ 0x3E0, 998 ^ 0x3E0, 999 ^ 0x3E0}, k128MiB},
        WindowCase{"outside_every_partition", 1024, {{4, 9, 5}}, {}, 2, 4, {U, U, 4 ^ 0x3E0}, k128MiB},
        // 256 MiB: offset 0x10000000, the window is block XOR 0x7E0.
        WindowCase{"256_mib_device", 2048, {{0, 9, 5}}, {{2017, 0x3}}, 0, 2, {2016, 2018, 2019},
                   "m_dev_blocks = 2048, m_dwStartOffset = 0x10000000\n"}),
    [](const ::testing::TestParamInfo<WindowCase>& i) { return std::string(i.param.name); });

TEST(XorWindow, PartitionOutsideTheDevicesWindowIsRefused)
{
    // 64 MiB: the window's first block (logical 0) is device block 992, beyond 512 blocks.
    SchemeOnHost s;
    s.params.dev_blocks = 512;
    s.params.image_blocks = 512;
    parttest::SetQmp(s.Host(), {{0, 9, 5}});
    ExpectRaise([&] { s.Build(86); }, 553, "Invalid setting for \"QMP Partition 1 Start\"");
}

TEST(XorWindow, BaseChecksInDeviceBlocksComeFirst)
{
    SchemeOnHost s;
    s.Host().SetSocketsInJob(0x1);
    parttest::SetQmp(s.Host(), {{0, 9, 5}});
    s.Build(86);
    EXPECT_EQ(s.PowerUp({{0, 0x1}}), 1) << "device block 0 bad: no socket left";
    EXPECT_EQ(s.Translate(0)[0], U) << "no map was built";
}

// ---- 221: the valid pages of partitions 5 and up ----

struct ValidPagesCase {
    const char* name;
    std::uint32_t valid_pages;  // "QMP Partition 5 validpagecnt"; partition 5 holds three data blocks (16..18)
    std::uint32_t first_dataless;  // first page of block 18 without data; 64 = none
};
void PrintTo(const ValidPagesCase& c, std::ostream* os) { *os << c.name; }

class HarmanValidPages : public ::testing::TestWithParam<ValidPagesCase> {};

TEST_P(HarmanValidPages, PagesPastTheCountGetNoData)
{
    const ValidPagesCase& c = GetParam();
    SchemeOnHost s;
    parttest::SetQmp(s.Host(), {{0, 3, 2}, {4, 7, 2}, {8, 11, 2}, {12, 15, 2}, {16, 23, 3}});
    s.Host().SetValue("QMP Partition 5 validpagecnt", c.valid_pages);
    s.Build(221);
    s.PowerUp({});
    s.MakeImage(12, 8);
    for (std::uint32_t page = 0; page < 64; ++page) {
        const SchemeOnHost::Page got = s.PageData(18, page);
        EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_COMMON);
        std::uint8_t* want = page < c.first_dataless ? s.ImagePage(18, page) : nullptr;
        for (int i = 0; i < 4; ++i) ASSERT_EQ(got.data[i], want) << "page " << page << " DUT " << i;
        // Read returns whole pages.
        std::uint8_t* destination = nullptr;
        s.scheme->PageDataGetRead(18, page, destination, s.window);
        EXPECT_EQ(destination, s.ImagePage(18, page)) << "page " << page;
    }
    // Not the partition's earlier blocks, nor partition 4's last data block.
    for (const auto& bp : {std::pair<std::uint32_t, std::uint32_t>{17, 63}, {13, 63}, {16, 63}})
        EXPECT_EQ(s.PageData(bp.first, bp.second).data[0], s.ImagePage(bp.first, bp.second));
}

INSTANTIATE_TEST_SUITE_P(Partitions, HarmanValidPages,
                         ::testing::Values(ValidPagesCase{"up_to_page_10", 2 * 64 + 10, 11},
                                           ValidPagesCase{"page_0_only", 2 * 64, 1},
                                           ValidPagesCase{"up_to_the_last_page", 2 * 64 + 63, 64},
                                           ValidPagesCase{"the_whole_data_length", 3 * 64, 64},
                                           ValidPagesCase{"more_than_the_data", 1000, 64},
                                           ValidPagesCase{"below_the_last_block_wraps", 2 * 64 - 1, 64}),
                         [](const ::testing::TestParamInfo<ValidPagesCase>& i) { return std::string(i.param.name); });

TEST(HarmanValidPages, ReadOnlyForPartitionsFiveToTheLastLeadingUsedOne)
{
    {
        SchemeOnHost s;  // four partitions: no count is read
        parttest::SetQmp(s.Host(), {{0, 3, 2}, {4, 7, 2}, {8, 11, 2}, {12, 15, 2}});
        s.Build(221);
        s.MakeImage(13, 1);
        for (std::uint32_t page = 0; page < 64; ++page) EXPECT_NE(s.PageData(13, page).data[0], nullptr) << page;
    }
    SchemeOnHost s;
    parttest::SetQmp(s.Host(), {{0, 3, 2}, {4, 7, 2}, {8, 11, 2}, {12, 15, 2}, {16, 23, 3}, {24, 27, 1}});
    s.Host().SetValue("QMP Partition 5 validpagecnt", 0);
    ExpectRaise([&] { s.Build(221); }, 553, "Missing parameter: QMP Partition 6 validpagecnt");
}

// A partition without data has no last data block: the block before its
// Start belongs to the partition before it and keeps that partition's pages.
TEST(HarmanValidPages, PartitionWithoutDataCutsNoOtherPartitionsBlock)
{
    SchemeOnHost s;
    parttest::SetQmp(s.Host(), {{0, 3, 2}, {4, 7, 2}, {8, 11, 2}, {12, 15, 2}, {16, 18, 3}, {19, 22, 0}});
    s.Host().SetValue("QMP Partition 5 validpagecnt", 3 * 64);
    s.Host().SetValue("QMP Partition 6 validpagecnt", 5u - 64u);  // with Length 0 the count would cut block 18 at page 5
    s.Build(221);
    s.MakeImage(18, 1);
    for (std::uint32_t page = 0; page < 64; ++page) EXPECT_EQ(s.PageData(18, page).data[0], s.ImagePage(18, page)) << page;
}

// ---- 219: the main-area page check ----

struct MarkCase {
    const char* name;
    Geometry geometry;
    std::vector<std::pair<const char*, std::uint32_t>> settings;
    std::uint32_t first_page, pages;
    std::vector<std::pair<std::uint32_t, std::uint16_t>> compared;  // column, mask (the others 0xFFFF)
    const char* location_line;
    const char* pages_line;
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class MainAreaMark : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MainAreaMark, PagesAndColumnsTheScanCompares)
{
    const MarkCase& c = GetParam();
    SchemeOnHost s;
    SetGeometry(s, c.geometry);
    parttest::SetQmp(s.Host(), {{1, 9, 5}});
    for (const auto& kv : c.settings) s.Host().SetValue(kv.first, kv.second);
    s.Build(219);
    const std::vector<std::string> log = s.Host().EventLog();
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.end() - 4, log.end()),
              (std::vector<std::string>{"If use the BBM specified BBM detection, then:\n", c.location_line,
                                        c.pages_line, "----------------------------------------------\n"}));
    EXPECT_EQ(s.scheme->BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(s.scheme->BB_MarkGetNumPages(7), static_cast<int>(c.pages));

    const std::uint32_t words = s.params.page_size + s.params.spare_size;
    std::vector<std::uint16_t> expected(words, 0x1234), masks(words, 0x1234);
    for (int index : {0, 1}) {
        int page = -1;
        EXPECT_EQ(s.scheme->BB_MarkQueryPage(index, 7, page, expected.data(), masks.data()), 1);
        EXPECT_EQ(page, static_cast<int>(c.first_page) + index);
    }
    std::vector<std::uint16_t> want(words, 0xFFFF);
    EXPECT_EQ(expected, want);
    for (const auto& cm : c.compared) want[cm.first] = cm.second;
    EXPECT_EQ(masks, want);
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, MainAreaMark,
    ::testing::Values(
        MarkCase{"defaults", kThisPart, {}, 0, 2, {{0, 0xFF00}},
                 "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n",
                 "In page #0 to #1, (0 based) of each block\n"},
        MarkCase{"wide_bus_defaults", kWide, {}, 0, 2, {{0, 0x0000}},
                 "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #2 bytes\n",
                 "In page #0 to #1, (0 based) of each block\n"},
        MarkCase{"three_bytes_on_a_wide_bus", kWide, {{"BBM location in Main Area", 10}, {"BBM bytes in Main Area", 3}},
                 0, 2, {{10, 0x0000}, {11, 0xFF00}},
                 "BB location in Main Area: #10(byte or word, depends on device, 0 based), takes #3 bytes\n",
                 "In page #0 to #1, (0 based) of each block\n"},
        MarkCase{"run_of_bytes_at_the_main_end",
                 kThisPart,
                 {{"BBM location Page within Block", 62}, {"BBM location Pages", 2}, {"BBM location in Main Area", 2045},
                  {"BBM bytes in Main Area", 3}},
                 62,
                 2,
                 {{2045, 0xFF00}, {2046, 0xFF00}, {2047, 0xFF00}},
                 "BB location in Main Area: #2045(byte or word, depends on device, 0 based), takes #3 bytes\n",
                 "In page #62 to #63, (0 based) of each block\n"},
        MarkCase{"no_page", kThisPart, {{"BBM location Pages", 0}}, 0, 0, {{0, 0xFF00}},
                 "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n",
                 "In page #0 to #-1, (0 based) of each block\n"},
        MarkCase{"no_byte", kThisPart, {{"BBM bytes in Main Area", 0}}, 0, 2, {},
                 "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #0 bytes\n",
                 "In page #0 to #1, (0 based) of each block\n"},
        // Each value past the page keeps its default, unreported.
        MarkCase{"values_past_the_page_keep_defaults",
                 kThisPart,
                 {{"BBM location Page within Block", 64}, {"BBM location Pages", 65}, {"BBM location in Main Area", 2048},
                  {"BBM bytes in Main Area", 2049}},
                 0,
                 2,
                 {{0, 0xFF00}},
                 "BB location in Main Area: #0(byte or word, depends on device, 0 based), takes #1 bytes\n",
                 "In page #0 to #1, (0 based) of each block\n"},
        MarkCase{"count_past_the_pages_after_the_first",
                 kThisPart,
                 {{"BBM location Page within Block", 60}, {"BBM location Pages", 5}, {"BBM location in Main Area", 2040},
                  {"BBM bytes in Main Area", 9}},
                 60,
                 2,
                 {{2040, 0xFF00}},
                 "BB location in Main Area: #2040(byte or word, depends on device, 0 based), takes #1 bytes\n",
                 "In page #60 to #61, (0 based) of each block\n"}),
    [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

TEST(MainAreaMark, AnyMarkColumnThatDiffersMakesTheBlockBadOnThatSocket)
{
    for (Geometry g : {kThisPart, kWide}) {
        SCOPED_TRACE(g);
        SchemeOnHost s;
        SetGeometry(s, g);
        parttest::SetQmp(s.Host(), {{1, 9, 5}});
        s.Host().SetValue("BBM location in Main Area", 4);
        s.Host().SetValue("BBM bytes in Main Area", 3);  // columns 4, 5, 6 (8-bit) or words 4, 5 (16-bit)
        s.Build(219);
        EXPECT_EQ(s.scheme->BB_InitialHandleBBMark(), 1);
        std::vector<std::uint16_t> results(s.params.page_size + s.params.spare_size, 0);
        results[3] = 0x1;   // outside the mark
        results[5] = 0x12;  // a mark column; bits above the four sockets are dropped
        EXPECT_EQ(s.scheme->BB_MarkAnalyzePageResult(0, 7, results.data()), 0x2);
        results.assign(results.size(), 0);
        results[g == kThisPart ? 6 : 4] = 0x8;
        EXPECT_EQ(s.scheme->BB_MarkAnalyzePageResult(1, 7, results.data()), 0x8);
        EXPECT_EQ(s.scheme->BB_MarkAnalyzePageResult(0, 8, std::vector<std::uint16_t>(results.size(), 0).data()), 0);

        std::vector<std::uint8_t> table(1024, 0xEE);
        EXPECT_EQ(s.scheme->BB_GetBadBlockInfo(table.data()), 1);
        std::vector<std::uint8_t> want_table(1024, 0);
        want_table[7] = 0xA;  // both pages' answers
        EXPECT_EQ(table, want_table);
        // The next scan starts from a clean table.
        s.scheme->BB_InitialHandleBBMark();
        s.scheme->BB_GetBadBlockInfo(table.data());
        EXPECT_EQ(table, std::vector<std::uint8_t>(1024, 0));
    }
}

// ---- what every variant refuses ----

TEST(QmpVariants, EndAtTheDeviceBlockCountIsRefusedNamingTheRaisingSource)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {105, "BBMgr_Marvell"},      {136, "BBMgr_InfinionMPF"},  {153, "BBMgr_SkipMPF_MLC"},
        {86, "BBMgr_BH200_Broadcom"}, {190, "BBMgr_HarmanMPF"},   {219, "BBMgr_QualcommMPF"},
        {221, "BBMgr_HarmanMPF_V2"}, {231, "BBMgr_QualcommMPF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        for (std::uint32_t end : {1023u, 1024u}) {
            SchemeOnHost s;
            SetPartitions(s.Host(), {{1000, end, 10}});
            if (end == 1023) {
                s.Build(c.first);
                continue;
            }
            try {
                s.Build(c.first);
                ADD_FAILURE() << "no error";
            } catch (const sim::HostException& e) {
                EXPECT_EQ(e.code, 553u);
                EXPECT_EQ(e.message, "Partition End Address exceeds device size.");
                EXPECT_EQ(e.file, c.second);
            }
        }
    }
}

}  // namespace
