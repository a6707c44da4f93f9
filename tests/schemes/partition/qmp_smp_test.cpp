// The partition schemes in blocks (QMP: IDs 26, 217, and their base 6) and
// in pages (SMP: IDs 66, 120, 149, 215): per-socket maps over planted bad
// blocks, the sockets they fail, the program selection, the settings they
// refuse and their special mark tables.
#include <algorithm>
#include <cstring>

#include "PartitionMaps.h"
#include "partition_fixture.h"

namespace {

using parttest::BadLists;
using parttest::kUnused;
using parttest::Part;
using parttest::ShortOf;
using parttest::PartitionTest;

constexpr std::uint32_t U = 0xFFFFFFFF;

// ---- the map builder, through ID 26 with one partition on DUT 0 ----

struct MapCase {
    const char* name;
    std::vector<std::uint32_t> bad;  // DUT 0
    Part part;
    std::vector<std::uint32_t> map;  // logical Start .. End on DUT 0
    bool fails;
};

void PrintTo(const MapCase& c, std::ostream* os) { *os << c.name; }

class MapBuilder : public PartitionTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(MapBuilder, MapsThePartitionOntoItsGoodBlocks)
{
    const MapCase& c = GetParam();
    SetQmp({c.part});
    Start(26);
    BadLists bad;
    bad[0] = c.bad;
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Map(0, c.part.start, c.part.end), c.map);
    EXPECT_EQ(Map(1, c.part.start, c.part.end), Range(c.part.start, c.part.end)) << "DUT 1 has no bad block";
    if (c.fails) {
        EXPECT_EQ(Host().FailReports(), std::vector<sim::FailReport>{ShortOf(0)});
        EXPECT_EQ(Host().EventLog().back(), "Not enough blocks in partition 0 on SKT 4 \n");
    } else {
        EXPECT_TRUE(Host().FailReports().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, MapBuilder,
    ::testing::Values(MapCase{"no_bad_blocks", {}, {10, 15, 4}, {10, 11, 12, 13, 14, 15}, false},
                      MapCase{"spare_exactly_used", {11, 13}, {10, 15, 4}, {10, 12, 14, 15, U, U}, false},
                      MapCase{"one_bad_block_too_many", {11, 12, 13}, {10, 15, 4}, {10, 14, 15, U, U, U}, true},
                      MapCase{"run_of_bad_blocks_passed_at_once", {3, 4, 11, 12, 13}, {10, 17, 4},
                              {10, 14, 15, 16, 17, U, U, U}, false},
                      MapCase{"bad_blocks_outside_ignored", {9, 16, 17}, {10, 15, 6}, {10, 11, 12, 13, 14, 15},
                              false},
                      MapCase{"first_block_bad", {10}, {10, 13, 3}, {11, 12, 13, U}, false},
                      MapCase{"length_zero_holds_nothing", {10, 11}, {10, 11, 0}, {U, U}, false},
                      MapCase{"partition_at_device_end", {1021, 1023}, {1020, 1023, 2}, {1020, 1022, U, U}, false}),
    [](const ::testing::TestParamInfo<MapCase>& i) { return std::string(i.param.name); });

// ---- QMP (IDs 26 and 217) ----

TEST_F(PartitionTest, QmpTakesBlocksWithoutPartitionDataOutOfTheSelection)
{
    SetQmp({{4, 9, 3}, {12, 19, 5}});
    Start(26);
    std::vector<std::uint32_t> expected = {0, 1, 2, 3, 7, 8, 9, 10, 11};
    for (std::uint32_t b = 17; b < 1024; ++b) expected.push_back(b);
    EXPECT_EQ(Deselected(), expected);
    EXPECT_GE(Host().MapCommits(), 16u);
    // A logical block outside every partition has no place.
    EXPECT_EQ(PowerUp({}), 0);
    std::uint32_t phys[4];
    scheme->BlockNumTranslate(2, phys);
    EXPECT_EQ(std::vector<std::uint32_t>(phys, phys + 4), std::vector<std::uint32_t>(4, U));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1024u);
}

TEST_F(PartitionTest, QmpWithAllPartitionsUnusedKeepsTheSelection)
{
    SetQmp({});
    Start(26);
    EXPECT_TRUE(Deselected().empty());
}

TEST_F(PartitionTest, QmpFailsOnlyTheSocketShortOfGoodBlocksAndMapsTheOthers)
{
    SetQmp({{0, 9, 8}, {10, 29, 16}});
    Start(217);
    BadLists bad;
    bad[1] = {3, 5, 7};         // partition 0: one more than its two spare blocks
    bad[2] = {12, 13, 14, 15};  // partition 1: exactly its four spare blocks
    EXPECT_EQ(PowerUp(bad), 0) << "the scheme's own failures do not stop the power-up";
    EXPECT_EQ(Host().FailReports(), std::vector<sim::FailReport>{ShortOf(1)});
    EXPECT_EQ(Host().EventLog().back(), "Not enough blocks in partition 0 on SKT 3 \n");
    EXPECT_EQ(Map(2, 10, 25), (std::vector<std::uint32_t>{10, 11, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28,
                                                           29}));
    EXPECT_EQ(Map(0, 0, 9), Range(0, 9));
}

TEST_F(PartitionTest, QmpEndCheckAtTheDeviceEnd)
{
    SetQmp({{1000, 1023, 10}});
    Start(26);
    scheme->DeleteObj();
    scheme = nullptr;
    SetQmp({{1000, 1024, 10}});
    const auto e = Raised([&] { Start(26); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Partition End Address exceeds device size.");
    EXPECT_EQ(e.file, "BBMgr_QualcommMPF");
}

// The order check refuses only a start before the previous partition's
// data end: a partition may start right where they end.
TEST_F(PartitionTest, QmpNextPartitionMayStartWhereThePreviousDataEnd)
{
    for (std::uint32_t id : {26u, 217u}) {
        SCOPED_TRACE(testing::Message() << "ID " << id);
        SelectAll();
        SetQmp({{0, 7, 8}, {8, 20, 3}});
        Start(id);
        EXPECT_EQ(Deselected(), Range(11, 1023));
        EXPECT_EQ(PowerUp({{}, {9}, {}, {}}), 0);
        EXPECT_EQ(Map(1, 8, 10), (std::vector<std::uint32_t>{8, 10, 11}));
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

struct RefusedCase {
    const char* name;
    std::uint32_t id;
    std::vector<Part> parts;  // QMP blocks, or SMP blocks written as pages
    std::string message;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class RefusedSettings : public PartitionTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedSettings, RaiseNamingTheSettingAtInitialize)
{
    const RefusedCase& c = GetParam();
    if (c.id == 26 || c.id == 217)
        SetQmp(c.parts);
    else
        SetSmpBlocks(c.parts);
    const auto e = Raised([&] { Start(c.id); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, c.message);
    EXPECT_EQ(Host().MapCommits(), 0u) << "refused before the selection changed";
    EXPECT_TRUE(Deselected().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, RefusedSettings,
    ::testing::Values(
        RefusedCase{"qmp_length_beyond_partition", 26, {{0, 9, 11}}, "Invalid setting for \"QMP Partition 1 Length\""},
        RefusedCase{"qmp_overlapping_data", 26, {{0, 9, 8}, {5, 20, 3}}, "Invalid setting for \"QMP Partition 2 Start\""},
        RefusedCase{"qmp_used_after_unused", 217, {{0, 9, 8}, {kUnused, kUnused, 0}, {20, 30, 3}},
                    "Invalid setting for \"QMP Partition 3 Start\""},
        RefusedCase{"qmp_start_past_end", 26, {{0x80000000u, 9, 0}}, "Invalid setting for \"QMP Partition 1 Start\""},
        RefusedCase{"qmp_used_with_open_end", 26, {{5, kUnused, 2}}, "Partition End Address exceeds device size."},
        RefusedCase{"smp_length_beyond_partition", 66, {{0, 9, 11}}, "Invalid setting for \"SMP Partition 1 Length\""},
        RefusedCase{"smp_start_past_end", 149, {{0, 9, 2}, {30, 20, 0}}, "Invalid setting for \"SMP Partition 2 Start\""},
        RefusedCase{"smp_end_beyond_device", 215, {{0, 1024, 2}}, "Partition End Address exceeds device size."},
        RefusedCase{"omap_without_partitions", 120, {}, "Invalid setting for \"SMP Partition Number\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

TEST_F(PartitionTest, SmpPartitionNumberAboveTheSchemesCountIsRefused)
{
    const std::pair<std::uint32_t, std::uint32_t> limits[] = {{66, 28}, {215, 28}, {120, 16}, {149, 16}};
    for (const auto& l : limits) {
        SetSmpBlocks({{0, 9, 2}});
        Host().SetValue("SMP Partition Number", l.second + 1);
        const auto e = Raised([&] { Start(l.first); });
        EXPECT_EQ(e.message, "Invalid setting for \"SMP Partition Number\"") << l.first;
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

TEST_F(PartitionTest, MissingPartitionSettingNamesTheKey)
{
    SetQmp({{0, 9, 8}});
    Host().RemoveSetting("QMP Partition 7 End");
    const auto e = Raised([&] { Start(26); });
    EXPECT_EQ(e.message, "Missing parameter: QMP Partition 7 End");
}

TEST_F(PartitionTest, AttributeKeysAreReadWithTheirPartitionAndAreMandatory)
{
    EXPECT_STREQ(partition::PartitionKey(partition::kQmpKeys, partition::kAttributeKey, 1),
                 "QMP Partition 1 Attribute");
    EXPECT_STREQ(partition::PartitionKey(partition::kQmpKeys, partition::kAttributeKey, 16),
                 "QMP Partition 16 Attribute");
    EXPECT_EQ(partition::PartitionKey(partition::kSmpKeys, partition::kAttributeKey, 1), nullptr);

    SetQmp({{0, 9, 8}, {10, 19, 4}});
    for (unsigned n = 1; n <= 16; ++n)
        Host().SetValue("QMP Partition " + std::to_string(n) + " Attribute", 0x100 + n);
    Start(26);
    std::uint32_t start[16], end[16], length[16], size[16], bad[4][16], attribute[16] = {};
    partition::Partitions view{16, start, end, length, size, &bad[0][0], 16};
    view.attribute = attribute;
    partition::ReadPartitions(*scheme, partition::kQmpKeys, view, "test");
    for (unsigned n = 0; n < 16; ++n) EXPECT_EQ(attribute[n], 0x101 + n) << n;
    EXPECT_EQ(size[1], 10u);

    // Partition 3's Attribute is missing: it is named before partition 4's Start.
    Host().RemoveSetting("QMP Partition 3 Attribute");
    Host().RemoveSetting("QMP Partition 4 Start");
    const auto e = Raised([&] { partition::ReadPartitions(*scheme, partition::kQmpKeys, view, "test"); });
    EXPECT_EQ(e.message, "Missing parameter: QMP Partition 3 Attribute");
}

// ---- special mark tables ----

struct MarkCase {
    const char* name;
    std::uint32_t id;
    std::uint32_t valid;
    std::uint32_t offset;
    std::vector<std::uint32_t> marked;  // entries with code 3; the last entry is 15
};

void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.name; }

class MarkTables : public PartitionTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(MarkTables, MarkAtSpareByteZeroAndTheOffsetWhileValid)
{
    const MarkCase& c = GetParam();
    SetQmp({{0, 9, 8}});
    SetSmpBlocks({{0, 9, 8}});
    Host().SetValue("Special BB Mark Valid", c.valid);
    Host().SetValue("Bad Block Marker Offset", c.offset);
    Start(c.id);
    ASSERT_EQ(scheme->HasSpecialBBmark(), 1);
    const std::uint16_t* t = scheme->GetSpecialBBmark();
    for (std::uint32_t k = 0; k < 63; ++k) {
        const bool marked = std::find(c.marked.begin(), c.marked.end(), k) != c.marked.end();
        EXPECT_EQ(t[k], marked ? 3 : 0) << "entry " << k;
    }
    EXPECT_EQ(t[63], 15);
}

INSTANTIATE_TEST_SUITE_P(Partitions, MarkTables,
                         ::testing::Values(MarkCase{"qmp_default", 26, 0, 10, {0}},
                                           MarkCase{"qmp_page_size_twin_offset_10", 217, 1, 10, {0, 10}},
                                           MarkCase{"smp_offset_5", 66, 1, 5, {0, 5}},
                                           MarkCase{"smp_offset_unused_without_switch", 66, 0, 70, {0}},
                                           MarkCase{"v21_offset_62", 215, 1, 62, {0, 62}}),
                         [](const ::testing::TestParamInfo<MarkCase>& i) { return std::string(i.param.name); });

// Entry 63 of the 64-entry table holds the end code: a mark offset there
// would never be looked at, so it is refused like one past the table.
TEST_F(PartitionTest, MarkOffsetAtOrBeyondTheEndCodeIsRefusedWhileValid)
{
    for (std::uint32_t id : {26u, 66u, 215u})
        for (std::uint32_t offset : {63u, 64u, 0xFFFFFFFFu}) {
            SetQmp({{0, 9, 8}});
            SetSmpBlocks({{0, 9, 8}});
            Host().SetValue("Special BB Mark Valid", 1);
            Host().SetValue("Bad Block Marker Offset", offset);
            const auto e = Raised([&] { Start(id); });
            EXPECT_EQ(e.code, 553u) << "ID " << id << ", offset " << offset;
            EXPECT_EQ(e.message, "Invalid setting for \"Bad Block Marker Offset\"") << "ID " << id << ", offset " << offset;
            scheme->DeleteObj();
            scheme = nullptr;
        }
}

TEST_F(PartitionTest, SixteenPartitionSmpSchemesBringNoMarkTable)
{
    for (std::uint32_t id : {149u, 120u}) {
        SetSmpBlocks({{0, 3, 3}});
        Host().SetWorkSpaceSize(64 * 2112);
        Host().SetImage(std::vector<std::uint8_t>(2 * 64 * 2112, 0x11));
        Start(id);
        EXPECT_EQ(scheme->HasSpecialBBmark(), 0) << id;
        EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr) << id;
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

// ---- SMP (ID 66) ----

TEST_F(PartitionTest, SmpPageNumbersNameBlocks)
{
    Host().SetValue("SMP Partition Number", 2);
    Host().SetValue("SMP Partition 1 Start", 63);   // block 0
    Host().SetValue("SMP Partition 1 End", 64 * 5);  // block 5
    Host().SetValue("SMP Partition 1 Length", 65);   // two blocks
    Host().SetValue("SMP Partition 2 Start", 64 * 8);
    Host().SetValue("SMP Partition 2 End", 64 * 1024 - 1);  // the device's last block
    Host().SetValue("SMP Partition 2 Length", 64);
    Start(66);
    std::vector<std::uint32_t> expected = {2, 3, 4, 5, 6, 7};
    for (std::uint32_t b = 9; b < 1024; ++b) expected.push_back(b);
    EXPECT_EQ(Deselected(), expected);
}

TEST_F(PartitionTest, SmpWithNoPartitionDeselectsEveryBlockAndMapsNone)
{
    SetSmpBlocks({});
    Start(66);
    EXPECT_EQ(Deselected(), Range(0, 1023));
    EXPECT_EQ(PowerUp({}), 0);
    EXPECT_EQ(Map(0, 0, 3), std::vector<std::uint32_t>(4, U));
}

TEST_F(PartitionTest, SmpFailsTheSocketAndNamesItAsDut)
{
    SetSmpBlocks({{0, 3, 2}, {4, 11, 4}});
    Start(66);
    BadLists bad;
    bad[0] = {1, 2, 3};
    bad[3] = {5, 6, 9, 10};
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Host().FailReports(), (std::vector<sim::FailReport>{ShortOf(0)}));
    EXPECT_EQ(Host().EventLog().back(), "Not enough blocks in partition 0 on DUT4 \n");
    EXPECT_EQ(Map(3, 4, 11), (std::vector<std::uint32_t>{4, 7, 8, 11, U, U, U, U}));
}

TEST_F(PartitionTest, BaseChecksComeFirstAndStopTheMaps)
{
    SetSmpBlocks({{0, 9, 2}});
    Host().SetSocketsInJob(0x1);
    Start(66);
    BadLists bad;
    bad[0] = {0};
    EXPECT_EQ(PowerUp(bad), 1) << "no active socket left";
    EXPECT_EQ(Host().FailReports().size(), 1u);
}

// ---- ID 149: the first partition's spare blocks stay selected ----

TEST_F(PartitionTest, NoOmapLeavesLogicalBlocksPastTheFirstPartitionUnmapped)
{
    SetSmpBlocks({{0, 5, 4}, {6, 11, 4}});
    SelectAll();
    Start(149);
    EXPECT_EQ(Deselected(), (std::vector<std::uint32_t>{10, 11}));
    BadLists bad;
    bad[2] = {2};
    EXPECT_EQ(PowerUp(bad), 0);
    // Logical 5 would land on block 6, the second partition's first block.
    EXPECT_EQ(Map(2, 0, 11), (std::vector<std::uint32_t>{0, 1, 3, 4, 5, U, 6, 7, 8, 9, 10, 11}));
    EXPECT_TRUE(Host().FailReports().empty());
}

// ---- ID 120: OMAP boot copies ----

TEST_F(PartitionTest, OmapFirstPartitionHoldsCopiesOfTheFirstImageBlock)
{
    std::vector<std::uint8_t> image(8 * 64 * 2112);
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<std::uint8_t>(i % 251);
    Host().SetImage(image);
    Host().SetWorkSpaceSize(64 * 2112);
    SetSmpBlocks({{0, 3, 1}, {4, 7, 2}});
    SelectAll();
    Start(120);
    EXPECT_EQ(Deselected(0, 7), (std::vector<std::uint32_t>{3, 6, 7}));
    BadLists bad;
    bad[0] = {1};
    bad[1] = {1, 2};
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Host().FailReports(), std::vector<sim::FailReport>{ShortOf(1)});
    EXPECT_EQ(Map(0, 0, 3), (std::vector<std::uint32_t>{0, 2, 3, U}));

    ImagePageInfo window{image.data(), image.data() + image.size() - 1, 0, 0, 8, 0, 1, 1, 1, 0, 0, 1, 0};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    std::uint8_t* data[4] = {};
    scheme->PageDataGet(2, 5, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_PER_SKT);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(data[i], nullptr);
        EXPECT_EQ(std::memcmp(data[i], image.data() + 5 * 2112, 2112), 0) << "page 5 of image block 0";
        EXPECT_NE(data[i], image.data() + 5 * 2112) << "from the work space";
    }
    scheme->PageDataGet(4, 1, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(data[0], image.data() + (4 * 64 + 1) * 2112);
}

TEST_F(PartitionTest, OmapRefusesAShortWorkSpaceOrImage)
{
    SetSmpBlocks({{0, 3, 1}});
    Host().SetWorkSpaceSize(64 * 2112 - 1);
    Host().SetImage(std::vector<std::uint8_t>(64 * 2112, 0));
    auto e = Raised([&] { Start(120); });
    EXPECT_EQ(e.code, 545u);
    EXPECT_EQ(e.message, "Work Space not large enough, check Database !!!");
    scheme->DeleteObj();
    scheme = nullptr;

    Host().SetWorkSpaceSize(64 * 2112);
    Host().SetImage(std::vector<std::uint8_t>(64 * 2112 - 1, 0));
    e = Raised([&] { Start(120); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "ImageBufGet Failed");
}

// ---- ID 215: the paired range ----

struct PairCase {
    const char* name;
    std::uint32_t range_start, range_end;
    std::vector<std::uint32_t> bad;  // DUT 0
    std::vector<std::uint32_t> map;  // logical 10 .. 21 on DUT 0, partition [10, 21] of 8 data blocks
    bool fails;
};

void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

class PairedRange : public PartitionTest, public ::testing::WithParamInterface<PairCase> {};

TEST_P(PairedRange, MapsTwoBlocksAtATimeInsideTheRange)
{
    const PairCase& c = GetParam();
    SetSmpBlocks({{0, 9, 9}, {10, 21, 8}});
    Host().SetValue("SWP: Special Range Start Block", c.range_start);
    Host().SetValue("SWP: Special Range End Block", c.range_end);
    Start(215);
    BadLists bad;
    bad[0] = c.bad;
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Map(0, 10, 21), c.map);
    if (c.fails) {
        EXPECT_EQ(Host().FailReports(), std::vector<sim::FailReport>{ShortOf(0)});
        EXPECT_EQ(Host().EventLog().back(), "Not enough blocks in partition 1 on DUT4 \n");
    } else {
        EXPECT_TRUE(Host().FailReports().empty());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Partitions, PairedRange,
    ::testing::Values(
        PairCase{"default_range_outside_the_device", 509, 3708, {13}, {10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, U},
                 false},
        PairCase{"four_blocks_no_bad", 12, 15, {}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}, false},
        PairCase{"second_of_a_pair_bad", 12, 15, {13}, {10, 11, 14, 15, 16, 17, 18, 19, 20, 21, U, U}, false},
        PairCase{"both_of_a_pair_bad_then_one_more", 12, 15, {12, 13, 18},
                 {10, 11, 14, 15, 16, 17, 19, 20, 21, U, U, U}, false},
        PairCase{"range_not_held_whole", 20, 23, {13}, {10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 21, U}, false},
        PairCase{"skipped_pairs_push_data_past_end", 12, 19, {13, 15, 17}, {10, 11, 18, 19, 20, 21, U, U, U, U, U, U},
                 true}),
    [](const ::testing::TestParamInfo<PairCase>& i) { return std::string(i.param.name); });

TEST_F(PartitionTest, OddSpecialRangeIsRefusedBeforeAnyPartitionSetting)
{
    Host().SetValue("SWP: Special Range Start Block", 10);
    Host().SetValue("SWP: Special Range End Block", 12);
    const auto e = Raised([&] { Start(215); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "The special Range must have even number of blocks!");
    EXPECT_EQ(e.file, "BBMgr_Skip_Partition_V21");
}

// ---- the base ID 6 and the destructors ----

TEST_F(PartitionTest, QualcommBaseSkipsLikeSkipBadBlocks)
{
    Start(6);
    BadLists bad;
    bad[0] = {5, 6};
    EXPECT_EQ(PowerUp(bad), 0);
    EXPECT_EQ(Map(0, 4, 6), (std::vector<std::uint32_t>{4, 7, 8}));
    EXPECT_EQ(Map(1, 4, 6), (std::vector<std::uint32_t>{4, 5, 6}));
    EXPECT_EQ(scheme->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(scheme->NumBlocksReadGet(), 1004u);
    scheme->NewImageDataNotify();
    EXPECT_EQ(Map(0, 5, 5), std::vector<std::uint32_t>{7});
}

TEST_F(PartitionTest, DestructorsPrintTheirClassThenTheBases)
{
    const std::pair<std::uint32_t, const char*> cases[] = {
        {6, "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {26, "BBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {217, "BBMgr_Skip_MPF_OMAP: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {66, "BBMgr_SkipMPF: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {120, "BBMgr_SkipMPF_OMAP: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {149, "BBMgr_SkipMPF_No_OMAP: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {215, "BBMgr_SkipMPF_V21: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
    };
    SetQmp({{0, 9, 8}});
    SetSmpBlocks({{0, 9, 8}});
    Host().SetWorkSpaceSize(64 * 2112);
    Host().SetImage(std::vector<std::uint8_t>(10 * 64 * 2112, 0));
    for (const auto& c : cases) {
        Start(c.first);
        ose::ConsoleClear();
        scheme->DeleteObj();
        scheme = nullptr;
        EXPECT_EQ(ose::ConsoleText(), c.second) << c.first;
        EXPECT_EQ(Host().LiveAllocations(), 0u) << c.first;
    }
}

}  // namespace
