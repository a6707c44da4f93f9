// The first skip family on the simulated programmer, as the host drives a
// job: the marks each scheme's power-up scan reads, and what lands on each
// device.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "list_page.h"
#include "scan_report.h"

namespace {

using scantest::List;
using scantest::Select;
using scantest::Settings;

TEST(SkipJob, EachSchemesScanReadsTheMarksWhereItLooks)
{
    // Marks on pages 0 and 1: DUT 0 block 7 spare bytes 0 and 5, DUT 1 block 8
    // byte 0, DUT 2 block 9 byte 5 and block 11 byte 53, DUT 3 block 10 bytes
    // 0, 2 and 5.
    const scantest::ScanCase cases[] = {
        {"special mark, offset 0", 60, {{"Bad Block Marker Offset", 0}}, {{7}, {}, {}, {10}}},
        {"special mark, offset 2", 60, {{"Bad Block Marker Offset", 2}}, {{}, {}, {}, {10}}},
        {"Magellan: byte 5 alone", 150, {}, {{7}, {}, {9}, {10}}},
        {"Thales: factory byte 0", 23, {}, {{7}, {8}, {}, {10}}},
        {"zones, mark choice 1: spare byte 53", 21, {{"Bad Block Marker Offset", 1}}, {{}, {}, {11}, {}}},
    };
    scantest::ExpectScans(cases, [](SimBench& bench) {
        for (std::uint32_t page : {0u, 1u}) {
            bench.WriteSpare(0, 7, page, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
            bench.WriteSpare(1, 8, page, 0, {0x00});
            bench.WriteSpare(2, 9, page, 5, {0x00});
            bench.WriteSpare(3, 10, page, 0, {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00});
            bench.WriteSpare(2, 11, page, 53, {0x00});
        }
    });
}

// ---------------------------------------------------------------------------
// Program jobs: what lands on each device
// ---------------------------------------------------------------------------

using Phys = std::array<std::uint32_t, 4>;
constexpr std::uint32_t kNone = 0xFFFFFFFF;  // the block lands nowhere on that socket
constexpr std::uint32_t kPageBytes = 2112;
constexpr std::uint32_t kBlockBytes = 64 * kPageBytes;

// The image byte at `at` of page `page` of image block `block`: main bytes
// carry a pattern of the block and page, spare bytes are 0xFF (no mark).
std::uint8_t ImageByte(std::uint32_t block, std::uint32_t page, std::uint32_t at)
{
    if (at >= 2048) return 0xFF;
    return static_cast<std::uint8_t>(block * 37 + page * 11 + at * 3 + 1);
}

std::vector<std::uint8_t> ImagePage(std::uint32_t block, std::uint32_t page)
{
    std::vector<std::uint8_t> bytes(kPageBytes);
    for (std::uint32_t i = 0; i < kPageBytes; ++i) bytes[i] = ImageByte(block, page, i);
    return bytes;
}

// A job on four sockets: factory bad blocks marked at the spare bytes the
// scheme reads, Initialize and PowerUp as the host calls them, then windows
// of the image programmed.
class Job {
public:
    Job(std::uint32_t id, const Settings& settings, const std::vector<std::uint32_t>& mark_bytes, const List (&bad)[4])
    {
        Select(bench, id, settings);
        for (int dut = 0; dut < 4; ++dut)
            for (std::uint32_t b : bad[dut])
                for (std::uint32_t page : {0u, 1u})
                    for (std::uint32_t at : mark_bytes) bench.WriteSpare(dut, b, page, at, {0x00});
        for (int dut = 0; dut < 4; ++dut) marked[dut] = std::set<std::uint32_t>(bad[dut].begin(), bad[dut].end());
    }
    StdNand& Nand() { return *bench.Nand(); }
    void Start()
    {
        ASSERT_EQ(Nand().Initialize(), 0);
        ASSERT_EQ(Nand().PowerUp(), 0);
    }
    // Programs image blocks first .. first + count - 1 from a window that holds them.
    struct PageOverride {
        std::uint32_t block, page;
        std::vector<std::uint8_t> bytes;
    };
    int Program(std::uint32_t first, std::uint32_t count,
                const std::set<std::pair<std::uint32_t, std::uint32_t>>& blank = {},
                const std::vector<PageOverride>& overrides = {})
    {
        image.assign(static_cast<std::size_t>(count) * kBlockBytes, 0);
        for (std::uint32_t b = 0; b < count; ++b)
            for (std::uint32_t page = 0; page < 64; ++page) {
                std::vector<std::uint8_t> bytes = ImagePage(first + b, page);
                if (blank.count({first + b, page})) bytes.assign(kPageBytes, 0xFF);
                std::copy(bytes.begin(), bytes.end(), image.begin() + (b * 64 + page) * kPageBytes);
            }
        for (const PageOverride& o : overrides)
            std::copy(o.bytes.begin(), o.bytes.end(), image.begin() + ((o.block - first) * 64 + o.page) * kPageBytes);
        window = ImagePageInfo{};
        window.beg_data_p = image.data();
        window.end_data_p = image.data() + image.size() - 1;
        window.data_offset = first * kBlockBytes;
        window.first_block = first;
        window.num_blocks = count;
        window.stream_offset = ~0ull;
        return Nand().Program(window);
    }
    // Verifies the window of the last Program.
    int Verify() { return Nand().Verify(window); }
    // Every page of `physical` on `dut` holds image block `logical`, but the
    // pages listed, which are blank.
    void ExpectBlock(int dut, std::uint32_t physical, std::uint32_t logical, const List& blank_pages = {})
    {
        for (std::uint32_t page = 0; page < 64; ++page) {
            if (std::find(blank_pages.begin(), blank_pages.end(), page) != blank_pages.end()) {
                EXPECT_TRUE(bench.Blank(dut, physical, page))
                    << "DUT " << dut << " block " << physical << " page " << page;
                continue;
            }
            ASSERT_EQ(bench.Page(dut, physical, page), ImagePage(logical, page))
                << "DUT " << dut << " block " << physical << " page " << page << " should hold image block " << logical;
        }
    }
    // Blocks below `limit` that are neither targets nor marked bad are blank.
    void ExpectOthersBlank(int dut, const std::set<std::uint32_t>& targets, std::uint32_t limit)
    {
        for (std::uint32_t b = 0; b < limit; ++b) {
            if (targets.count(b) || marked[dut].count(b)) continue;
            for (std::uint32_t page = 0; page < 64; ++page)
                ASSERT_TRUE(bench.Blank(dut, b, page)) << "DUT " << dut << " block " << b << " page " << page;
        }
    }

    SimBench bench;
    std::vector<std::uint8_t> image;
    ImagePageInfo window{};
    std::set<std::uint32_t> marked[4];
};

struct JobCase {
    const char* name;
    std::uint32_t id;
    Settings settings;
    std::vector<std::uint32_t> mark_bytes;  // spare bytes of the factory mark
    List bad[4];
    std::uint32_t count;       // image blocks 0 .. count - 1 are programmed
    std::vector<Phys> places;  // per image block: its block on each socket
    List left_out;             // pages of logical block 0 that stay blank
    std::uint8_t failed;       // DUTs the power-up fails
};

// Bad blocks of the four sockets used by most jobs, and where "Skip Bad
// Blocks" puts image blocks 0 to 5 over them.
const List kBad[4] = {{2}, {1, 3}, {}, {4, 5}};
const std::vector<Phys> kSkipPlaces = {{0, 0, 0, 0}, {1, 2, 1, 1}, {3, 4, 2, 2},
                                       {4, 5, 3, 3}, {5, 6, 4, 6}, {6, 7, 5, 7}};

std::vector<JobCase> PlacementCases()
{
    const List mlc = {2, 3, 4, 5}, mlc2 = {4, 5, 6, 7, 8, 9};
    return {
        {"SpecialMark",
         60,
         {{"Bad Block Marker Offset", 0}},
         {0, 5},
         {kBad[0], kBad[1], kBad[2], kBad[3]},
         6,
         kSkipPlaces,
         {},
         0},
        {"Magellan", 150, {}, {5}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, {}, 0},
        {"Thales", 23, {}, {0}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, {}, 0},
        {"Zones", 21, {}, {0}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, {}, 0},
        {"Zones2", 54, {}, {0}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, {}, 0},
        {"Mlc", 98, {}, {0}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, mlc, 0},
        {"Mlc2", 138, {}, {0}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, mlc2, 0},
        {"Mlc4", 176, {}, {0}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, mlc2, 0},
        {"Mlc5", 186, {}, {0}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, mlc2, 0},
        {"Mlc3OutsideOperation3", 139, {}, {0}, {kBad[0], kBad[1], kBad[2], kBad[3]}, 6, kSkipPlaces, {}, 0},
        {"RequiredGoodBlocks4And5",
         94,
         {{"Required good block area: Start block", 4}, {"Required good block area: Number of blocks", 2}},
         {0},
         {{2}, {1, 3}, {5}, {}},
         4,
         {{0, 0, kNone, 0}, {1, 2, kNone, 1}, {3, 4, kNone, 2}, {4, 5, kNone, 3}},
         {},
         0x4},
        {"PrivateAreaOf5",
         107,
         {{"Blocks of Private Area", 5}},
         {0},
         {kBad[0], kBad[1], kBad[2], kBad[3]},
         6,
         {kSkipPlaces[0], kSkipPlaces[1], kSkipPlaces[2], kSkipPlaces[3], kSkipPlaces[4]},
         {},
         0},
        {"BootAreas",
         203,
         {},
         {0},
         {{1}, {9}, {2, 3}, {}},
         6,
         {{0, 0, 0, 0}, {2, 1, 1, 1}, {3, 2, 4, 2}, {4, 3, 5, 3}, {8, 8, 8, 8}, {9, 10, 9, 9}},
         {},
         0},
        {"Block0Only", 209, {}, {0}, {{1}, {}, {}, {}}, 4, {{0, 0, 0, 0}}, {}, 0},
    };
}

class Placement : public ::testing::TestWithParam<JobCase> {};

TEST_P(Placement, ProgramPutsEveryImageBlockWhereTheSchemePlacesIt)
{
    const JobCase& c = GetParam();
    Job job(c.id, c.settings, c.mark_bytes, c.bad);
    job.Start();
    EXPECT_EQ(job.bench.Host().FailedDuts(), c.failed);
    EXPECT_EQ(job.Program(0, c.count), 0);
    EXPECT_EQ(job.Verify(), 0);
    for (int dut = 0; dut < 4; ++dut) {
        std::set<std::uint32_t> targets;
        for (std::uint32_t l = 0; l < c.places.size(); ++l) {
            std::uint32_t physical = c.places[l][dut];
            if (physical == kNone) continue;
            targets.insert(physical);
            job.ExpectBlock(dut, physical, l, l == 0 ? c.left_out : List{});
        }
        job.ExpectOthersBlank(dut, targets, 24);
    }
}

INSTANTIATE_TEST_SUITE_P(SkipJob, Placement, ::testing::ValuesIn(PlacementCases()),
                         [](const ::testing::TestParamInfo<JobCase>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// List pages, marks of scheme 88, blank pages, reads past the device
// ---------------------------------------------------------------------------

struct ListPageJob {
    const char* name;
    std::uint32_t id;
    const char* magic;
    std::uint32_t count_bytes;  // the count field's width
};

class ListPageJobs : public ::testing::TestWithParam<ListPageJob> {
protected:
    static std::vector<std::uint8_t> ListPage(const ListPageJob& j, const List& bad)
    {
        return listpage::ExpectedListPage(j.magic, j.count_bytes, bad);
    }
};

TEST_P(ListPageJobs, TheListBlockLeadsEachDeviceAndASocketWithoutRoomIsFailed)
{
    const ListPageJob& j = GetParam();
    List twenty;
    for (std::uint32_t b = 100; b < 120; ++b) twenty.push_back(b);
    const List bad[4] = {{2}, twenty, {1, 0x102}, {}};
    Job job(j.id, {}, {0}, bad);
    job.Start();
    // DUT 1 holds the limit of 20 bad blocks: no room for the list block.
    EXPECT_EQ(job.bench.Host().FailedDuts(), 0x2);
    EXPECT_EQ(job.bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
    const auto& log = job.bench.Host().EventLog();
    EXPECT_NE(std::find(log.begin(), log.end(), "To many bad blocks on Skt3, need:21 blocks"), log.end());

    ASSERT_EQ(job.Program(0, 6), 0);
    EXPECT_EQ(job.Verify(), 0);
    ASSERT_EQ(job.Program(1004, 1), 0);  // the list block
    EXPECT_EQ(job.Verify(), 0) << "each socket's list page compares with its own";
    const std::vector<Phys> places = {{1, kNone, 2, 1}, {3, kNone, 3, 2}, {4, kNone, 4, 3},
                                      {5, kNone, 5, 4}, {6, kNone, 6, 5}, {7, kNone, 7, 6}};
    for (int dut : {0, 2, 3}) {
        std::set<std::uint32_t> targets = {0};
        for (std::uint32_t l = 0; l < places.size(); ++l) {
            targets.insert(places[l][dut]);
            job.ExpectBlock(dut, places[l][dut], l);
        }
        const std::vector<std::uint8_t> list = ListPage(j, bad[dut]);
        for (std::uint32_t page = 0; page < 64; ++page)
            ASSERT_EQ(job.bench.Page(dut, 0, page), list) << "DUT " << dut << " list page " << page;
        job.ExpectOthersBlank(dut, targets, 24);
    }
    job.ExpectOthersBlank(1, {}, 24);

    // A list page that differs on one socket fails that socket only.
    job.bench.WriteBytes(2, 0, 5, 30, {0x00});
    EXPECT_EQ(job.Verify(), 0);
    EXPECT_EQ(job.bench.Host().FailedDuts(), 0x2 | 0x4);
}

INSTANTIATE_TEST_SUITE_P(SkipJob, ListPageJobs,
                         ::testing::Values(ListPageJob{"Mode4", 53, "NAND128MMODE4", 1},
                                           ListPageJob{"Mode5", 72, "NAND002GMODE5", 2}),
                         [](const ::testing::TestParamInfo<ListPageJob>& info) {
                             return std::string(info.param.name);
                         });

TEST(SkipJob, InventecFailsARequiredBlockAndMarksTheOtherBadBlocks)
{
    const List bad[4] = {{12}, {10, 12}, {}, {3}};
    Job job(88, {}, {0}, bad);
    job.Start();
    EXPECT_EQ(job.bench.Host().FailReports(),
              (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x8, 3 * 4096 + 2048, 0}}));
    ASSERT_EQ(job.Program(0, 12), 0);
    EXPECT_EQ(job.Verify(), 0);
    for (int dut = 0; dut < 3; ++dut) {
        std::set<std::uint32_t> targets;
        std::uint32_t physical = 0;
        for (std::uint32_t l = 0; l < 12; ++l, ++physical) {
            while (job.marked[dut].count(physical)) ++physical;
            targets.insert(physical);
            job.ExpectBlock(dut, physical, l);
        }
        job.ExpectOthersBlank(dut, targets, 24);
        // Every page of each bad block carries byte 5 of each spare quarter cleared.
        for (std::uint32_t b : bad[dut])
            for (std::uint32_t page = 0; page < 64; ++page) {
                std::vector<std::uint8_t> spare = job.bench.Spare(dut, b, page);
                for (std::uint32_t at = 0; at < 64; ++at) {
                    std::uint8_t want = at % 16 == 5 ? 0x00 : 0xFF;
                    if (at == 0 && page < 2) want = 0x00;  // the factory mark
                    ASSERT_EQ(spare[at], want)
                        << "DUT " << dut << " block " << b << " page " << page << " spare " << at;
                }
            }
    }
}

TEST(SkipJob, Mlc3LeavesBlankImagePagesUnprogrammedInOperation3)
{
    const List bad[4] = {{}, {0x10}, {}, {}};
    Job job(139, {}, {0}, bad);
    job.Start();
    job.bench.Host().SetCurrentOp(3);
    for (int dut = 0; dut < 4; ++dut) job.bench.Part(dut).ClearOperations();
    ASSERT_EQ(job.Program(0, 2, {{0, 3}, {1, 7}}), 0);
    for (int dut = 0; dut < 4; ++dut) {
        std::set<std::pair<std::uint32_t, std::uint32_t>> programmed;
        for (const sim::NandOperation& op : job.bench.Part(dut).Operations())
            if (op.command == 0x80) programmed.insert({op.block, op.page});
        EXPECT_EQ(programmed.size(), 126u) << "DUT " << dut;
        EXPECT_FALSE(programmed.count({0, 3})) << "DUT " << dut;
        EXPECT_FALSE(programmed.count({1, 7})) << "DUT " << dut;
        EXPECT_TRUE(programmed.count({1, 8})) << "DUT " << dut;
    }
}

TEST(SkipJob, ReadPastTheDeviceEndReadsErasedDataInsteadOfFailing)
{
    struct ReadCase {
        std::uint32_t id;
        std::uint32_t first;   // the window's image blocks first .. 1023
        std::uint32_t mapped;  // image blocks below it are read from the device
    };
    // Block 0 only: bad block 3 pushes image block 1023 past the end.  Mixed
    // style: the file system's last four image blocks lie past the end.
    for (const ReadCase& c : {ReadCase{209, 1022, 1023}, ReadCase{203, 1018, 1020}}) {
        SCOPED_TRACE(testing::Message() << "ID " << c.id);
        const List bad[4] = {{3}, {3}, {3}, {3}};
        Job job(c.id, {}, {0}, bad);
        job.Start();
        std::uint32_t count = 1024 - c.first;
        job.bench.WriteBytes(0, 1023, 0, 0, {0x12, 0x34});
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(count) * kBlockBytes, 0x00);
        ImagePageInfo window{};
        window.beg_data_p = buffer.data();
        window.end_data_p = buffer.data() + buffer.size() - 1;
        window.data_offset = c.first * kBlockBytes;
        window.first_block = c.first;
        window.num_blocks = count;
        window.stream_offset = ~0ull;
        ASSERT_EQ(job.Nand().Read(window), 0);
        for (std::uint32_t l = c.mapped; l < 1024; ++l) {
            const std::uint8_t* page0 = buffer.data() + (l - c.first) * kBlockBytes;
            bool erased = std::all_of(page0, page0 + kBlockBytes, [](std::uint8_t b) { return b == 0xFF; });
            EXPECT_TRUE(erased) << "image block " << l;
        }
        EXPECT_EQ(buffer[(c.mapped - 1 - c.first) * kBlockBytes], 0x12)
            << "the last mapped image block is on block 1023";
    }
}

TEST(SkipJob, TheImageMayNotCarryAMarkWhereTheSchemeReadsMarks)
{
    struct ImageMarkCase {
        std::uint32_t id;
        std::vector<std::uint32_t> marked;  // spare bytes of image block 0, page 1, set to 0x00
        const char* refusal;                // the raised text begins so; null: programmed
    };
    const char kTable[] = "Datafile has invalid bad block mark: blk=0, page=1";
    const char kFactory[] = "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0";
    const ImageMarkCase cases[] = {
        {60, {0, 5}, kTable}, {60, {0}, nullptr},  {60, {5}, nullptr},
        {150, {5}, kTable},   {150, {0}, nullptr}, {23, {0}, kFactory},
    };
    for (const ImageMarkCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "ID " << c.id << ", " << c.marked.size() << " bytes marked");
        const List bad[4] = {{}, {}, {}, {}};
        Job job(c.id, {{"Bad Block Marker Offset", 0}}, {0}, bad);
        job.Start();
        std::vector<std::uint8_t> marked_page = ImagePage(0, 1);
        for (std::uint32_t at : c.marked) marked_page[2048 + at] = 0x00;
        try {
            int result = job.Program(0, 1, {}, {{0, 1, marked_page}});
            EXPECT_EQ(c.refusal, nullptr) << "programmed with result " << result;
            EXPECT_EQ(job.bench.Page(0, 0, 1), marked_page);
        }
        catch (const sim::HostException& e) {
            ASSERT_NE(c.refusal, nullptr) << e.message;
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.message.rfind(c.refusal, 0), 0u) << e.message;
        }
    }
}

}  // namespace
