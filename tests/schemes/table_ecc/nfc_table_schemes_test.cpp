// The NFC and iMX partition schemes with bad-block tables driven at scheme
// level as the engine drives them: refused settings on several geometries,
// mark tables, program selection, the per-socket maps with the top-down
// placement of the table partition, table pages on 8- and 16-bit buses and
// larger devices, and the table read-back of the power-up scan.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "bbm_fixture.h"
#include "nfc_table_pages.h"
#include "scheme_on_host.h"

namespace {

using namespace nfctest;
using parttest::Part;
using parttest::kUnused;
using scheme_test::BadBlocks;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;

// Serves two roles: in an expected Phys it is the entry of a logical block that has no physical
// place on that DUT, and in a level column it means the setting is not put on the host at all.
constexpr std::uint32_t kNone = 0xFFFFFFFF;
using Blocks = std::vector<std::uint32_t>;

// The values that differ between the devices under test; a default-constructed one is the
// 1024-block, 8-bit part that most tests use.
struct Geometry {
    std::uint32_t blocks = 1024;
    // Counted in bus words, not bytes: 2048 + 64 words on an 8-bit bus and 1024 + 32 words on a
    // 16-bit bus both make a 2112-byte page.
    std::uint32_t page_words = 2048;
    std::uint32_t spare_words = 64;
    std::uint8_t width = 8;
};
const Geometry kThisDevice{};
const Geometry kWide{1024, 1024, 32, 16};         // 16-bit bus, 2048 + 64 bytes
const Geometry kWideSmallPages{1024, 256, 8, 16};  // 256 + 8 words
// The bitmap takes two bits per block, four blocks to a byte. 4096 blocks therefore need 1024
// bytes, which no longer fit the 512 data bytes of one sector and run on into the next.
const Geometry kLarge{4096, 2048, 64, 8};

// A scheme on a geometry with partitions, every socket in the job.
struct Nfc {
    // Puts the geometry, partitions and settings in place without building the scheme. Tests can
    // still change sockets, settings or the failing allocation between construction and Build,
    // which is when the scheme takes them.
    Nfc(const std::vector<Part>& parts, const Geometry& g = kThisDevice,
        const std::map<std::string, std::uint32_t>& settings = {})
    {
        s.params.dev_blocks = g.blocks;
        s.params.image_blocks = g.blocks;
        s.params.page_size = g.page_words;
        s.params.spare_size = g.spare_words;
        s.params.dev_width = g.width;
        s.Host().SetSocketsInJob(0xF);
        // Map 1 starts with every block selected, so a block missing from Selected() after Build
        // was deselected by the scheme and not merely left alone.
        s.Host().SetMapRange(1, 0, g.blocks, true);
        parttest::SetQmp(s.Host(), parts);
        for (const auto& kv : settings) s.Host().SetValue(kv.first, kv.second);
    }
    // Remembers where the event log stood before the scheme is built, so that Log() and Posted()
    // cover the build itself and everything after it, but nothing from the setup.
    BadBlockMgr& Build(std::uint32_t id)
    {
        log_from = s.Host().EventLog().size();
        return s.Build(id);
    }
    // Returns a copy of the lines posted since the last Build. Index 0 is the registry's own line,
    // so a scheme's first line is at index 1.
    std::vector<std::string> Log()
    {
        const auto& log = s.Host().EventLog();
        return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(log_from), log.end());
    }
    // Needs the whole line to match, including trailing blanks and newlines, which is why some
    // expected lines end in a space or a line break. It says nothing about how often or in what
    // order lines were posted.
    bool Posted(const std::string& line)
    {
        const auto log = Log();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // Collects map 1 in ascending block order. Expected lists must ascend too, because they are
    // compared element by element.
    Blocks Selected()
    {
        Blocks out;
        for (std::uint32_t b = 0; b < s.params.dev_blocks; ++b)
            if (s.Host().MapSelected(1, b)) out.push_back(b);
        return out;
    }
    // Copies the page out of the buffer the pointer refers to, so the result stays as it was when
    // later PageData calls or image edits change that buffer.
    Bytes PageBytes(const std::uint8_t* p) const { return Bytes(p, p + s.PageBytes()); }
    // The engine's read-back buffers of device pages: one 16-bit value per
    // bus word (the byte pair high first on a 16-bit bus).
    std::vector<std::uint16_t> Words(const Bytes& page) const
    {
        // A 16-bit bus halves the count: 2112 bytes become 1056 words, and the bytes 0x42, 0x62
        // become 0x4262. On an 8-bit bus each byte gets a word of its own with a zero high half.
        const bool wide = s.params.dev_width == 16;
        std::vector<std::uint16_t> words(page.size() / (wide ? 2 : 1));
        for (std::size_t k = 0; k < words.size(); ++k)
            words[k] = wide ? static_cast<std::uint16_t>(page[2 * k] << 8 | page[2 * k + 1]) : page[k];
        return words;
    }

    SchemeOnHost s;
    std::size_t log_from = 0;
};

// Concatenates without sorting or removing duplicates, so the ranges must be given in ascending
// order to match Selected().
Blocks Join(std::initializer_list<Blocks> parts)
{
    Blocks out;
    for (const Blocks& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The Part's four partitions of the iMX schemes.
const std::vector<Part> kFourPartitions = {{0, 99, 90}, {100, 899, 700}, {900, 1019, 100}, {1020, 1023, 4}};

// ---- Settings ----

TEST(NfcTableSettings, RefusedSettingsAndGeometries)
{
    // One refused job: the scheme id, what is wrong with its setup, and the exception that
    // building it must raise.
    struct Row {
        const char* name;
        std::uint32_t id;
        std::vector<Part> parts;
        Geometry geometry;
        std::map<std::string, std::uint32_t> settings;
        std::uint32_t code;
        const char* message;
        const char* file;
        // Source line the host exception must carry. It pins which of several checks with the same
        // code, 553, refused the job.
        std::uint16_t line;  // 0: not checked
    };
    const char* kEnd = "Partition End Address exceeds device size.";
    const char* kTooMany = "Bad block manager does not support creating tables larger than 1 page.";
    const char* kOffset = "Invalid setting for \"Bad Block Marker Offset\"";
    const char* kLin = "BBMgr_NFC_GMPF_LinBBT";
    const char* kImx = "BBMgr_GMPF_NFC_IMX_ECC_BBT";
    const char* kImx35 = "BBMgr_GMPF_NFC_IMX35_BBT";
    const char* kMecc = "BBMgr_MPF_MECC";
    // The setting reads the other way round from what one might expect: 0 makes scheme 220 build
    // the tables itself, while its default takes them from the image. Scheme 234 refuses 0.
    const std::map<std::string, std::uint32_t> kBuild = {{"BBT Enabled", 0}};
    // Entry 63 of the mark table holds the end code for scheme 173, so 62 is the last offset that
    // can carry a mark and 63 is the first one refused.
    const std::map<std::string, std::uint32_t> kMark63 = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 63}};
    // Most rows sit just past a limit. {0, 9, 11} asks for 11 blocks where End - Start + 1 is 10.
    // {10, 20, 0xFFFFFFF8} would pass a check of Start + Length, since the 32-bit sum wraps to 2,
    // and so proves that the length is compared with the 11 blocks of the partition. 173 refuses a
    // used partition behind an unused one as an overlap, while 160 accepts such a gap in the
    // selection test below.
    const Row rows[] = {
        {"160: End at the device size", 160, {{0, 1024, 10}}, kThisDevice, {}, 553, kEnd, kLin, 0},
        {"160: used partition without End", 160, {{0, 99, 10}, {100, kUnused, 10}}, kThisDevice, {}, 553, kEnd, kLin, 0},
        {"160: Start past End", 160, {{50, 40, 1}}, kThisDevice, {}, 553, "Partition Start Address is invalid value.",
         kLin, 319},
        {"160: Length above End - Start + 1", 160, {{0, 9, 11}}, kThisDevice, {}, 553,
         "Partition Length is invalid value.", kLin, 321},
        {"160: Length wrapping the sum", 160, {{10, 20, 0xFFFFFFF8u}}, kThisDevice, {}, 553,
         "Partition Length is invalid value.", kLin, 321},
        {"160: more blocks than the bitmap", 160, {{0, 99, 90}}, Geometry{4096}, {}, 553, kTooMany, kLin, 0},
        {"160: bus neither 8 nor 16 bits", 160, {{0, 99, 90}}, Geometry{1024, 1024, 32, 32}, {}, 553,
         "device data width specified niether 16 nor 8!?", kLin, 193},
        {"173: End at the device size", 173, {{0, 1024, 10}}, kThisDevice, {}, 553, kEnd, kImx, 0},
        {"173: used partition without End", 173, {{0, kUnused, 10}}, kThisDevice, {}, 553, kEnd, kImx, 0},
        {"173: End below Start", 173, {{0, 99, 90}, {200, 150, 1}}, kThisDevice, {}, 553,
         "Partition Start address exceeds end address.", kImx, 352},
        {"173: unused partition with an End", 173, {{0, 99, 90}, {kUnused, 200, 0}}, kThisDevice, {}, 553,
         "Partition Start address exceeds end address.", kImx, 352},
        {"173: Length above the partition", 173, {{0, 9, 11}}, kThisDevice, {}, 553,
         "Partition length exceeds partition size.", kImx, 0},
        {"173: used partition behind an unused one", 173, {{0, 99, 90}, {kUnused, kUnused, 0}, {200, 299, 10}},
         kThisDevice, {}, 553, "Partition overlap.", kImx, 356},
        {"173: overlapping partitions", 173, {{0, 99, 90}, {99, 199, 10}}, kThisDevice, {}, 553, "Partition overlap.",
         kImx, 356},
        {"173: more blocks than the bitmap", 173, {{0, 99, 90}}, kLarge, {}, 553, kTooMany, kImx, 0},
        {"173: more blocks than a small page's bitmap", 173, {{0, 99, 90}}, Geometry{1024, 512, 16, 8}, {}, 553,
         kTooMany, kImx, 0},
        {"173: mark offset 63", 173, {{0, 99, 90}}, kThisDevice, kMark63, 553, kOffset, kImx, 0},
        {"173: bus neither 8 nor 16 bits", 173, {{0, 99, 90}}, Geometry{1024, 1024, 32, 32}, {}, 553,
         "device data width specified nither 16 nor 8!?", kImx, 0},
        {"220: End below Start", 220, {{0, 99, 90}, {200, 150, 1}}, kThisDevice, kBuild, 553,
         "Partition Start address exceeds end address.", kImx35, 365},
        {"220: Length above the partition", 220, {{0, 9, 11}}, kThisDevice, kBuild, 553,
         "Partition length exceeds partition size.", kImx35, 368},
        {"220: overlap", 220, {{0, 99, 90}, {50, 199, 10}}, kThisDevice, kBuild, 553, "Partition overlap.", kImx35, 372},
        {"220: used partition without End", 220, {{0, kUnused, 10}}, kThisDevice, kBuild, 553, kEnd, kImx35, 0},
        {"220: building tables for more than 4096 blocks", 220, {{0, 99, 90}}, Geometry{8192}, kBuild, 553, kTooMany,
         kImx35, 0},
        {"220: building tables in one small-page sector for 4096 blocks", 220, {{0, 99, 90}},
         Geometry{4096, 512, 16, 8}, kBuild, 553, kTooMany, kImx35, 0},
        {"220: mark offset 64", 220, {{0, 99, 90}}, kThisDevice,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 64}}, 553, kOffset, kImx35, 0},
        {"234: \"BBT Enabled\" 0", 234, {{0, 99, 90}}, kThisDevice, kBuild, 553, "Invalid setting for \"BBT Enabled\"",
         kMecc, 0},
        {"234: Length above the partition", 234, {{0, 9, 11}}, kThisDevice, {}, 553,
         "Partition length exceeds partition size.", kMecc, 373},
        {"234: overlap", 234, {{0, 99, 90}, {99, 199, 10}}, kThisDevice, {}, 553, "Partition overlap.", kMecc, 377},
    };
    // Each row gets a fresh Nfc, so settings and partitions of one refused job cannot reach the
    // next.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Nfc n(r.parts, r.geometry, r.settings);
        // The refusal has to come out of Build itself; PowerUp is not called, so a scheme that put
        // the check off until then would fail here.
        const sim::HostException e = simtest::Raised([&] { n.Build(r.id); });
        EXPECT_EQ(e.code, r.code);
        EXPECT_EQ(e.message, r.message);
        EXPECT_EQ(e.file, r.file);
        if (r.line) {
            EXPECT_EQ(e.line, r.line);
        }
    }
    // What passes: unused partitions with End 0xFFFFFFFF, an End one block
    // below the device, 220 with the image's tables past 4096 blocks.
    for (std::uint32_t id : {160u, 173u, 220u, 234u}) {
        // 1023 is the highest End that a 1024-block device allows, the counterpart of the rows
        // refused with End 1024.
        Nfc fine({{0, 99, 90}, {100, 1023, 5}}, kThisDevice);
        fine.Build(id);
    }
    // The same geometry is refused above when 220 has to build the tables, because 4096 blocks
    // need 1024 bitmap bytes and the page has 512. With the image's tables nothing has to fit, so
    // the build passes.
    Nfc large({{0, 99, 90}}, Geometry{4096, 512, 16, 8});
    large.Build(220);
}

// Makes one chosen allocation fail during Build and checks that the scheme answers with its own
// message and code 553. The positions depend on the order in which a scheme allocates, so a new or
// moved allocation shifts the numbers in the table.
TEST(NfcTableSettings, HeapRefusalsNameEachScheme)
{
    struct Row {
        std::uint32_t id;
        // Counted from 1. The steps of four come from buffers held once per socket: in 173 the
        // block array is the 5th allocation, the four maps are the 6th to 9th, and the mark table
        // is the 10th.
        std::uint32_t malloc_at;
        const char* message;
        std::uint16_t line;
    };
    const Row rows[] = {
        {160, 1, "No Enough memory allocated\n", 0},    // the first map
        {160, 5, "No Enough memory allocated\n", 341},  // the first table page
        {173, 1, "Malloc is not successful.", 0},
        {173, 5, "Malloc is not successful.", 0},       // the block array
        {173, 6, "Malloc is not successful.", 0},       // the first map
        {173, 10, "Malloc is not successful.", 0},      // the mark table
        {220, 1, "Malloc is not successful.", 289},
        {220, 5, "Malloc is not successful.", 295},
        {234, 1, "Malloc is not successful.", 294},
        {234, 5, "Malloc is not successful.", 300},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.id) + " allocation " + std::to_string(r.malloc_at));
        Nfc n({{0, 99, 90}});
        // Armed after the fixture is set up and before Build, so the failure hits the scheme's own
        // allocations.
        n.s.Host().FailMallocAt(r.malloc_at);
        const sim::HostException e = simtest::Raised([&] { n.Build(r.id); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, r.message);
        if (r.line) {
            EXPECT_EQ(e.line, r.line);
        }
    }
}

// Checks the line a scheme posts when it is built. The suffix shows the values it really took:
// "BBT Enabled" 2 appears as 1, so any non-zero value tried here counts as on, and the debug level
// is 1 when the setting is absent.
TEST(NfcTableSettings, InitializePostsTheBuildLineWithTheSettingsItTook)
{
    struct Row {
        std::uint32_t id;
        std::map<std::string, std::uint32_t> settings;
        const char* prefix;
        const char* suffix;
    };
    const Row rows[] = {
        {173, {}, "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on ", ""},
        {220, {}, "BBMgr_GMPF_NFC_BBT_ECC was built on ", "    Bbt-P?:1 dbg:1"},
        {220, {{"BBT Enabled", 0}, {"Debug Messages in Eventlog", 3}}, "BBMgr_GMPF_NFC_BBT_ECC was built on ",
         "    Bbt-P?:0 dbg:3"},
        {220, {{"BBT Enabled", 2}}, "BBMgr_GMPF_NFC_BBT_ECC was built on ", "    Bbt-P?:1 dbg:1"},
        {234, {{"Debug Messages in Eventlog", 0}}, "BBMgr_MPF_MECC was built on ", "    Bbt-P?:1 dbg:0"},
    };
    for (const Row& r : rows) {
        Nfc n({{0, 99, 90}}, kThisDevice, r.settings);
        n.Build(r.id);
        const std::string line = n.Log().at(1);  // after the registry's "Bad blocking scheme = ..."
        // Only the date is compared as text. The time of day differs between two compiled files,
        // so it is covered by its length alone.
        const std::string date_time = std::string(__DATE__) + " ";
        EXPECT_EQ(line.rfind(r.prefix + date_time, 0), 0u) << line;
        // The 8 is the width of __TIME__, hh:mm:ss. With prefix and suffix matched separately, the
        // exact total length rules out extra text between them.
        EXPECT_EQ(line.size(), std::string(r.prefix).size() + date_time.size() + 8 + std::string(r.suffix).size()) << line;
        EXPECT_EQ(line.substr(line.size() - std::string(r.suffix).size()), r.suffix) << line;
    }
}

// Walks the table of mark positions up to its end code. Scheme 160 ignores the extra offset and
// has a shorter table, ending at 54 or 6. The others end at 63, add the offset only when "Special
// BB Mark Valid" is set, and let the page size decide between position 0, position 5 or both.
TEST(NfcTableSettings, MarkTablesOfEachSchemeAndGeometry)
{
    struct Row {
        const char* name;
        std::uint32_t id;
        Geometry geometry;
        std::map<std::string, std::uint32_t> settings;
        // Only the marked positions are listed. The code depends on the bus, 3 on 8 bits and 1 on
        // 16 bits, and "Bad Block Mark Masks" 2 turns it into 5 at every marked position, not only
        // at the extra offset.
        std::map<std::uint32_t, std::uint16_t> codes;  // position -> code; all others 0 up to the end code
        std::uint32_t end;
    };
    const std::map<std::string, std::uint32_t> kExtra = {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}};
    const Row rows[] = {
        {"160, 8-bit", 160, kThisDevice, kExtra, {{0, 3}, {53, 3}}, 54},
        {"160, 16-bit", 160, kWide, kExtra, {{0, 1}, {5, 1}}, 6},
        {"173, 8-bit", 173, kThisDevice, {}, {{0, 3}}, 63},
        {"173, 8-bit, 512-byte pages: position 5 alone", 173, Geometry{512, 512, 16, 8}, {}, {{5, 3}}, 63},
        {"220, 8-bit, extra offset", 220, kThisDevice, kExtra, {{0, 3}, {9, 3}}, 63},
        {"220, offset without the switch", 220, kThisDevice, {{"Bad Block Marker Offset", 9}}, {{0, 3}}, 63},
        {"234, 16-bit", 234, kWide, {}, {{0, 1}}, 63},
        {"234, 16-bit, 256-word pages", 234, kWideSmallPages, {}, {{0, 1}, {5, 1}}, 63},
        {"173, 16-bit, offset on the high byte", 173, Geometry{256, 256, 8, 16},
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {5, 5}, {7, 5}}, 63},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Nfc n({{0, 99, 90}}, r.geometry, r.settings);
        BadBlockMgr& m = n.Build(r.id);
        EXPECT_EQ(m.HasSpecialBBmark(), 1);
        const std::uint16_t* table = m.GetSpecialBBmark();
        ASSERT_NE(table, nullptr);
        for (std::uint32_t k = 0; k < r.end; ++k) {
            const auto it = r.codes.find(k);
            // A position absent from the row must be exactly 0, so a stray mark fails the test as
            // surely as a missing one.
            EXPECT_EQ(table[k], it == r.codes.end() ? 0 : it->second) << "entry " << k;
        }
        // The reader of the table stops at this code, so it must stand directly behind the last
        // position.
        EXPECT_EQ(table[r.end], 15) << "end code";
    }
}

// ---- Selection and maps ----

TEST(NfcTableLayout, EachSchemeSelectsItsPartitionsData)
{
    struct Row {
        const char* name;
        std::uint32_t id;
        std::vector<Part> parts;
        std::map<std::string, std::uint32_t> settings;
        Blocks selected;
    };
    // The second partition has 24 blocks and a length of 2, so the two placements cannot be
    // confused: from Start it selects 1000 and 1001, from the top 1023 - 2 + 1 = 1022 and 1023.
    const std::vector<Part> two = {{0, 999, 990}, {1000, 1023, 2}};
    const Row rows[] = {
        {"173: every partition from its Start", 173, kFourPartitions, {},
         Join({parttest::BlockRange(0, 89), parttest::BlockRange(100, 799), parttest::BlockRange(900, 999), parttest::BlockRange(1020, 1023)})},
        {"220 building tables: the last partition's top blocks", 220, two, {{"BBT Enabled", 0}},
         Join({parttest::BlockRange(0, 989), parttest::BlockRange(1022, 1023)})},
        {"220 with the image's tables: from Start", 220, two, {}, Join({parttest::BlockRange(0, 989), parttest::BlockRange(1000, 1001)})},
        {"234: from Start", 234, two, {}, Join({parttest::BlockRange(0, 989), parttest::BlockRange(1000, 1001)})},
        {"160: data blocks of every partition", 160, {{0, 99, 90}, {kUnused, kUnused, 0}, {1000, 1023, 4}}, {},
         Join({parttest::BlockRange(0, 89), parttest::BlockRange(1000, 1003)})},
        {"no used partition: nothing", 220, {}, {{"BBT Enabled", 0}}, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Nfc n(r.parts, kThisDevice, r.settings);
        // Read after the fixture's own map setup, so only commits made by Build are counted. The
        // row without partitions must still commit, since deselecting the whole device is a change
        // too.
        const std::uint32_t commits = n.s.Host().MapCommits();
        n.Build(r.id);
        EXPECT_EQ(n.Selected(), r.selected);
        EXPECT_EQ(n.s.Host().MapCommits() > commits, r.id != 160) << "160 issues no commit";
    }
}

// Translates logical blocks after a power-up with known bad blocks. Data partitions are walked
// upwards, each bad block pushing the rest one further, while the table partition is filled from
// its highest good block downwards. A block outside every partition stays where it is, even when
// it is bad, as 150 shows.
TEST(NfcTableLayout, PartitionsAreWalkedAndTheTablePartitionPlacedTopDown)
{
    struct Row {
        const char* name;
        std::uint32_t id;
        std::vector<Part> parts;
        std::map<std::string, std::uint32_t> settings;
        // Maps a block to the mask of DUTs on which it is bad: {10, 0x4} is block 10 on DUT 2
        // alone.
        BadBlocks bad;
        // The four physical blocks are those of DUT 0 to 3. In the third row DUT 0 has 1023 and
        // 1021 bad, so 1023 goes to 1022 and 1022 to the next good one, 1020; DUT 2 has only 1022
        // bad, so 1023 stays and 1022 goes to 1021.
        std::vector<std::pair<std::uint32_t, Phys>> places;
        // Posted text numbers the sockets from 4 down to 1, that is 4 minus the DUT index: DUT 0
        // is "socket: 4" and mask 0x2, DUT 1, is "DUT3".
        std::vector<std::string> lines;
        std::vector<sim::FailReport> failed;
    };
    const std::vector<Part> tail8 = {{0, 999, 990}, {1000, 1015, 10}, {1016, 1023, 2}};
    const Row rows[] = {
        {"173: walked partitions, identity outside, table block to the highest good block",
         173,
         {{0, 99, 90}, {200, 299, 90}, {1016, 1023, 2}},
         {},
         {{10, 0x4}, {11, 0x4}, {1023, 0x1}, {1022, 0x1}, {150, 0x2}},
         {{10, {10, 10, 12, 10}},
          {11, {11, 11, 13, 11}},
          {150, {150, 150, 150, 150}},
          {1016, {1016, 1016, 1016, 1016}},
          {1022, {1022, 1022, 1022, 1022}},
          {1023, {1021, 1023, 1023, 1023}}},
         {"Mapped socket: 4  BB/PP-table blocks to: 1021 "},
         {}},
        {"173: a bad selected block of the table partition fails the socket",
         173,
         {{0, 99, 90}, {1016, 1023, 3}},
         {},
         {{1017, 0x2}},
         {{1017, {1017, 1017, 1017, 1017}}},
         {"Not enough blocks in partition 1 on DUT3 \n"},
         {parttest::ShortOf(1)}},
        {"220 building tables: the selected top blocks on the highest good blocks",
         220,
         tail8,
         {{"BBT Enabled", 0}},
         {{1023, 0x1}, {1021, 0x1}, {1022, 0x4}, {1004, 0x2}},
         {{1023, {1022, 1023, 1023, 1023}},
          {1022, {1020, 1022, 1021, 1022}},
          {1016, {1016, 1016, 1016, 1016}},
          {1004, {1004, 1005, 1004, 1004}},
          {1009, {1009, 1010, 1009, 1009}}},
         {"Mapped socket: 4  BB/PP-table blocks to: 1022 "},
         {}},
        {"220 with the image's tables and 234: the last partition walked too",
         234,
         tail8,
         {},
         {{1016, 0x8}, {1023, 0x1}},
         {{1016, {1016, 1016, 1016, 1017}}, {1017, {1017, 1017, 1017, 1018}}, {1023, {kNone, 1023, 1023, kNone}}},
         {},
         {}},
        {"one-block table partition, good: no failure",
         220,
         {{0, 999, 990}, {1023, 1023, 1}},
         {{"BBT Enabled", 0}},
         {},
         {{1023, {1023, 1023, 1023, 1023}}},
         {},
         {}},
        {"one-block table partition, bad: too many bad blocks",
         173,
         {{0, 999, 990}, {1023, 1023, 1}},
         {},
         {{1023, 0x8}},
         {{1023, {1023, 1023, 1023, kNone}}},
         {"Not enough blocks in partition 1 on DUT1 \n", "Too many bad (1) blocks in partition 1 on DUT1"},
         {parttest::ShortOf(3), {AlgorithmTypes::DEV_OP_READ, 0x8, 1, 0x4444}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Nfc n(r.parts, kThisDevice, r.settings);
        n.Build(r.id);
        // Power-up succeeds even in the rows that fail a socket, because the other three sockets
        // stay in the job.
        ASSERT_EQ(n.s.PowerUp(r.bad), 0);
        for (const auto& p : r.places) EXPECT_EQ(n.s.Translate(p.first), p.second) << "logical " << p.first;
        for (const std::string& line : r.lines) EXPECT_TRUE(n.Posted(line)) << line;
        // Compared as a whole list, so a row without expected reports also proves that no socket
        // was failed.
        EXPECT_EQ(n.s.Host().FailReports(), r.failed);
    }
}

// Guards the count of partitions against being carried from one scheme object to the next. With a
// count left at four, partition 2 of the second job would be walked as data and logical 1023 would
// have no place on DUT 1 instead of going to 1022.
TEST(NfcTableLayout, ALaterJobWithFewerPartitionsHasItsOwnLastPartition)
{
    // Each scheme object counts its own partitions: a job after one with
    // four partitions places its own last one, and one without any places none.
    {
        Nfc first(kFourPartitions);
        first.Build(173);
        ASSERT_EQ(first.s.PowerUp({}), 0);
    }
    Nfc second({{0, 99, 90}, {100, 1023, 900}});
    second.Build(173);
    ASSERT_EQ(second.s.PowerUp({{1023, 0x2}, {50, 0x2}}), 0);
    EXPECT_EQ(second.s.Translate(1023), (Phys{1023, 1022, 1023, 1023})) << "partition 2 is the table partition";
    EXPECT_EQ(second.s.Translate(50), (Phys{50, 51, 50, 50}));
    EXPECT_TRUE(second.Posted("Mapped socket: 3  BB/PP-table blocks to: 1022 "));
    EXPECT_TRUE(second.s.Host().FailReports().empty());
    // The second scheme is taken down before the job without partitions is built, so that job too
    // starts with no other scheme of this test alive.
    second.s.Destroy();

    Nfc none({});
    none.Build(173);
    ASSERT_EQ(none.s.PowerUp({{1023, 0x2}}), 0);
    // Without partitions there is no table partition to place, so a bad 1023 is neither moved nor
    // reported.
    EXPECT_EQ(none.s.Translate(1023), (Phys{1023, 1023, 1023, 1023}));
    EXPECT_TRUE(none.s.Host().FailReports().empty());
    EXPECT_TRUE(none.Selected().empty());
}

// Compares the posted partition tables line by line. Block 7 is bad on DUT 1, which is shown as
// socket 3, so only that socket's first partition counts one bad block and only that socket lists
// a mapping, 7 to 8.
TEST(NfcTableLayout, TheMapsAndPartitionTablesArePostedAsTheLevelSays)
{
    // 173 posts its tables only with a debug level; 220 always.
    for (std::uint32_t id : {173u, 220u}) {
        Nfc n({{0, 99, 90}, {100, 1023, 10}}, kThisDevice, {{"Debug Messages in Eventlog", id == 173 ? 1u : 0u}});
        n.Build(id);
        ASSERT_EQ(n.s.PowerUp({{7, 0x2}}), 0);
        const auto log = n.s.ChecksLog();
        // Sockets 1 .. 4 (DUT 3 down to 0), then the mapped bad blocks.
        std::vector<std::string> tables;
        for (int shown = 1; shown <= 4; ++shown) {
            tables.push_back("Skt P StartB EndB Size BB");
            tables.push_back("  " + std::to_string(shown) + " 0    0   99   90    " + (shown == 3 ? "1" : "0"));
            tables.push_back("  " + std::to_string(shown) + " 1  100 1023   10    0");
        }
        tables.push_back("SKT:3, Blocks mapped 7 --> 8");
        // Searches for the whole run of lines, so they must stand together and in this order with
        // nothing posted between them.
        const auto at = std::search(log.begin(), log.end(), tables.begin(), tables.end());
        EXPECT_NE(at, log.end()) << id;
    }
    Nfc quiet({{0, 99, 90}}, kThisDevice);
    quiet.Build(173);
    ASSERT_EQ(quiet.s.PowerUp({{7, 0x2}}), 0);
    for (const std::string& line : quiet.s.ChecksLog()) EXPECT_EQ(line.find("Skt P"), std::string::npos) << line;
}

// Blocks 3 and 4 are bad in a 10-block partition that needs 9, which leaves 8 good ones. The only
// socket in the job fails, and power-up must then return 1 instead of going on with none.
TEST(NfcTableLayout, AReportThatLeavesNoSocketEndsThePowerUp)
{
    for (std::uint32_t id : {160u, 173u, 220u}) {
        SCOPED_TRACE(id);
        Nfc n({{0, 9, 9}, {10, 1023, 5}}, kThisDevice, {{"BBT Enabled", 0}});
        n.s.Host().SetSocketsInJob(0x1);
        n.Build(id);
        EXPECT_EQ(n.s.PowerUp({{3, 0x1}, {4, 0x1}}), 1) << "the walk's report left no socket";
    }
}

// Takes the first block number past the device, 1024, through each scheme's translation, and then
// the queries the engine makes about the block programmed ahead of the others.
TEST(NfcTableLayout, TranslationPastTheDeviceAndThePreProgrammedBlock)
{
    struct Row {
        std::uint32_t id;
        std::uint16_t line;
    };
    for (const Row& r : {Row{173, 677}, Row{220, 774}, Row{234, 781}}) {
        Nfc n({{0, 999, 990}, {1000, 1023, 24}}, kThisDevice, {{"BBT Enabled", r.id == 234 ? 1u : 0u}});
        BadBlockMgr& m = n.Build(r.id);
        ASSERT_EQ(n.s.PowerUp({{1023, 0x2}}), 0);
        // Blocks 0 to 1023 exist, so this is the smallest number that must be refused.
        const sim::HostException e = simtest::Raised([&] { n.s.Translate(1024); });
        EXPECT_EQ(e.code, 552u);
        EXPECT_EQ(e.message, "Wrong Block # Passed In");
        EXPECT_EQ(e.line, r.line);

        EXPECT_EQ(m.GetNumBlocksPreProg(), 1);
        std::uint32_t phys[4] = {};
        EXPECT_EQ(m.GetPreProgBlock(0, phys), 1023u);
        // 173 and 220 place the table block top-down, so DUT 1 with a bad 1023 gets 1022. 234
        // walks the last partition like data, and with all 24 blocks in use the bad one leaves
        // logical 1023 without a place.
        const Phys expected = r.id == 234 ? Phys{1023, kNone, 1023, 1023} : Phys{1023, 1022, 1023, 1023};
        EXPECT_EQ((Phys{phys[0], phys[1], phys[2], phys[3]}), expected) << r.id;
        EXPECT_EQ(n.Log().back(), r.id == 173 ? "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 1023 "
                                              : "PreProgram (BB-table) Block # 1023 ");
        EXPECT_EQ(m.BB_QueryStyle(), BBMARK_TABLE);
        EXPECT_EQ(m.NumBlocksProgGet(), 1024u);
        EXPECT_EQ(m.NumBlocksReadGet(), 1024u);
    }
    // 160: no place is 0xFFFFFFFF, beyond the maps 40.
    Nfc lin({{0, 9, 8}, {1000, 1023, 4}});
    BadBlockMgr& m = lin.Build(160);
    ASSERT_EQ(lin.s.PowerUp({{2, 0x1}, {3, 0x1}, {4, 0x1}}), 0);
    // DUT 0 has 2, 3 and 4 bad, so logical 2 lands on 5 and logical 6 on 9, the End. Logical 7
    // would need block 10, which is outside the partition.
    EXPECT_EQ(lin.s.Translate(7), (Phys{kNone, 7, 7, 7})) << "pushed past End on DUT 0";
    // Block 500 lies in no partition. Scheme 160 gives it no place, where 173 keeps such a block
    // at its own number.
    EXPECT_EQ(lin.s.Translate(500), (Phys{kNone, kNone, kNone, kNone}));
    EXPECT_EQ(m.FillBadBlocksWithZeros(), 1);
    EXPECT_EQ(m.GetNumBlocksPreProg(), 0);
    const sim::HostException e = simtest::Raised([&] { lin.s.Translate(1024); });
    EXPECT_EQ(e.code, 40u);
}

// ---- Table pages ----

TEST(NfcTablePages, LinBbtReplacesPageZeroFromTheLastPartitionsStartWhenThereAreTwo)
{
    struct Row {
        const char* name;
        std::vector<Part> parts;
        // Tables need two used partitions; an unused one in front does not count. From this block
        // on, page 0 is replaced up to the end of the device, also past the partition's length:
        // 1009 and 1023 carry a table although only 4 blocks from 1000 are used.
        std::uint32_t first_table_block;  // 1024: none
    };
    const Row rows[] = {
        {"two partitions", {{0, 99, 90}, {1000, 1023, 4}}, 1000},
        {"three, the last from 1010", {{0, 99, 90}, {1000, 1009, 4}, {1010, 1023, 4}}, 1010},
        {"one", {{0, 99, 90}}, 1024},
        {"one behind an unused partition 1", {{kUnused, kUnused, 0}, {0, 99, 90}}, 1024},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Nfc n(r.parts);
        n.Build(160);
        ASSERT_EQ(n.s.PowerUp({{5, 0x1}, {7, 0x1}, {1001, 0x8}}), 0);
        n.s.MakeImage(998, 26);
        for (std::uint32_t b : {998u, 999u, 1000u, 1009u, 1010u, 1023u}) {
            const auto page0 = n.s.PageData(b, 0);
            if (b < r.first_table_block) {
                EXPECT_EQ(page0.mode, BadBlockMgr::DATA_MODE_COMMON) << b;
                // Compares pointers, not contents: an untouched page is handed out straight from
                // the image buffer.
                EXPECT_EQ(page0.data[0], n.s.ImagePage(b, 0)) << b;
                continue;
            }
            ASSERT_EQ(page0.mode, BadBlockMgr::DATA_MODE_PER_SKT) << b;
            // Each DUT gets a page with its own bad blocks: 5 and 7 on DUT 0, none on DUT 1, and
            // 1001 on DUT 3.
            EXPECT_EQ(n.PageBytes(page0.data[0]), parttest::ExpectedTablePage("Bbt0", {5, 7}));
            EXPECT_EQ(n.PageBytes(page0.data[1]), parttest::ExpectedTablePage("Bbt0", {}));
            EXPECT_EQ(n.PageBytes(page0.data[3]), parttest::ExpectedTablePage("Bbt0", {1001}));
            EXPECT_EQ(n.s.PageData(b, 1).data[0], n.s.ImagePage(b, 1)) << "only page 0";
        }
        const sim::HostException e = simtest::Raised([&] { n.s.PageData(1024, 0); });
        EXPECT_EQ(e.code, 40u);
        EXPECT_EQ(e.line, 924u);
    }
}

// Builds the expected page by hand. The bitmap mark for block 5 stays in place on the 16-bit bus,
// and only the signature bytes behind the bitmap trade places within their pairs.
TEST(NfcTablePages, LinBbtOnASixteenBitBusSwapsOnlyTheSignatureBytes)
{
    Nfc n({{0, 99, 90}, {1000, 1023, 4}}, kWide);
    n.Build(160);
    ASSERT_EQ(n.s.PowerUp({{5, 0x2}}), 0);
    n.s.MakeImage(1000, 1);
    const auto page = n.s.PageData(1000, 0);
    Bytes expected(2112, 0xFF);
    MarkBad(expected.data(), 5);
    // "Bbt0" is 42 62 74 30, which becomes 62 42 30 74, and 01 FF becomes FF 01. The seventh byte
    // has no partner in the signature and stays FF.
    const std::uint8_t header[7] = {0x62, 0x42, 0x30, 0x74, 0xFF, 0x01, 0xFF};
    std::memcpy(expected.data() + 512, header, 7);
    // Must come last, since the checks are computed over the bitmap and the already swapped
    // signature.
    StoreSectorChecks(expected.data());
    EXPECT_EQ(n.PageBytes(page.data[1]), expected);
}

// Scheme 173 starts from the page found in the image and writes each socket's bitmap and codes
// into it. The test therefore fills in a template signature first and compares every socket with
// what the template becomes for its own bad blocks.
TEST(NfcTablePages, ImxTableIsTheTemplateWithEachSocketsBitmapAndCodes)
{
    Nfc n(kFourPartitions);
    n.Build(173);
    ASSERT_EQ(n.s.PowerUp({{5, 0x4}, {7, 0x1}, {100, 0x1}}), 0);
    n.s.MakeImage(1022, 2);
    // Points into the image itself, so writes through it change what the scheme reads at the next
    // PageData call.
    std::uint8_t* tmpl = n.s.ImagePage(1023, 0);
    const std::uint8_t header[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
    std::memcpy(tmpl, header, 6);
    // Copied before PageData runs, so the expected pages derive from the template as it was.
    const Bytes image_page = n.PageBytes(tmpl);

    EXPECT_EQ(n.s.PageData(1022, 0).mode, BadBlockMgr::DATA_MODE_COMMON) << "only the last block's page 0";
    EXPECT_EQ(n.s.PageData(1023, 1).mode, BadBlockMgr::DATA_MODE_COMMON);
    const auto page = n.s.PageData(1023, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const Bytes socket2 = n.PageBytes(page.data[2]);
    EXPECT_EQ(socket2, ImxTablePage(image_page, {5}));
    // Block 5 is in byte 5 / 4 = 1 at place 1, so bits 2 and 3 are cleared: 0xFF becomes 0xF3.
    EXPECT_EQ(socket2[1], 0xF3);
    // The 512 bitmap bytes and the 6 signature bytes put the codes at byte 518.
    EXPECT_EQ(Bytes(socket2.begin() + 518, socket2.begin() + 523), (Bytes{0xFF, 0xFF, 0xFC, 0xAA, 0x01}));
    EXPECT_EQ(n.PageBytes(page.data[0]), ImxTablePage(image_page, {7, 100}));
    EXPECT_EQ(n.PageBytes(page.data[0])[1], 0x3F);  // block 7: bits 6, 7
    EXPECT_EQ(n.PageBytes(page.data[3]), ImxTablePage(image_page, {}));

    // Without the template's signature the job cannot build the tables.
    tmpl[4] = 0x02;
    const sim::HostException e = simtest::Raised([&] { n.s.PageData(1023, 0); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Bbt0 Signature not found in image.bin");
    EXPECT_EQ(e.line, 651u);
    EXPECT_EQ(n.Log().back(), "BB-TABLE not found in image.bin - 0");
}

// The same job on a 16-bit bus. A quarter of the page's 1024 words leaves 256 bitmap bytes, just
// enough for 1024 blocks, so the signature moves from byte 512 to byte 256.
TEST(NfcTablePages, ImxTableOnASixteenBitBusIsSwappedBeforeItsCodes)
{
    Nfc n(kFourPartitions, kWide);
    n.Build(173);
    ASSERT_EQ(n.s.PowerUp({{5, 0x2}}), 0);
    n.s.MakeImage(1023, 1);
    std::memcpy(n.s.ImagePage(1023, 0), "Bbt0\x01\xFF", 6);
    const Bytes image_page = n.PageBytes(n.s.ImagePage(1023, 0));
    const auto page = n.s.PageData(1023, 0);
    // W = 1024 words / 4: the signature at byte 256.
    EXPECT_EQ(n.PageBytes(page.data[1]), ImxTablePage(image_page, {5}, 1024, true));
}

// Scheme 220 uses nothing from the image for its two table pages. Block 1023 carries the signature
// "Bbt0" and block 1022 the mirror's "1tbB", with the same bitmap in both; a socket's table also
// lists 1023 when that block itself is bad, as on DUT 0.
TEST(NfcTablePages, Imx35BuildsBothCopiesFromScratchWithTheSectorChecks)
{
    Nfc n({{0, 999, 990}, {1000, 1023, 2}}, kThisDevice, {{"BBT Enabled", 0}, {"Debug Messages in Eventlog", 0}});
    n.Build(220);
    ASSERT_EQ(n.s.PowerUp({{5, 0x2}, {1023, 0x1}}), 0);
    n.s.MakeImage(1021, 3);
    EXPECT_EQ(n.s.PageData(1021, 0).mode, BadBlockMgr::DATA_MODE_COMMON);
    for (std::uint32_t block : {1022u, 1023u}) {
        const char* signature = block == 1023 ? "Bbt0" : "1tbB";
        const auto page = n.s.PageData(block, 0);
        ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        EXPECT_EQ(n.Log().back(), "PageDataGet Blk:" + std::to_string(block) + " P:0 S:2112 BBT-enabled? 0");
        EXPECT_EQ(n.PageBytes(page.data[0]), parttest::ExpectedTablePage(signature, {1023}));
        EXPECT_EQ(n.PageBytes(page.data[1]), parttest::ExpectedTablePage(signature, {5}));
        const Bytes good = n.PageBytes(page.data[3]);
        EXPECT_EQ(good, parttest::ExpectedTablePage(signature, {}));
        // The nine check bytes are written out as literals, so an error made alike in the scheme
        // and in ExpectedTablePage still shows. The mirror's differ because its signature is part
        // of the checked sector.
        const Bytes fixed = block == 1023 ? Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}
                                          : Bytes{0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35};
        EXPECT_EQ(Bytes(good.begin() + 519, good.begin() + 528), fixed);
        // The second sector starts at 528, so its checks are at 528 + 519 = 1047. On this device
        // it holds no bitmap and is all FF, and so are its checks.
        EXPECT_EQ(Bytes(good.begin() + 1047, good.begin() + 1056), Bytes(9, 0xFF));
    }
    const Bytes dut1 = n.PageBytes(n.s.PageData(1023, 0).data[1]);
    EXPECT_EQ(Bytes(dut1.begin() + 519, dut1.begin() + 528),
              (Bytes{0xC3, 0xE2, 0xDF, 0x9D, 0x10, 0x65, 0xD1, 0xFD, 0xFB}));
    const Bytes mirror1 = n.PageBytes(n.s.PageData(1022, 0).data[1]);
    EXPECT_EQ(Bytes(mirror1.begin() + 519, mirror1.begin() + 528),
              (Bytes{0xC3, 0xB5, 0xF5, 0xF7, 0xD5, 0x26, 0x58, 0xD1, 0x25}));

    // An inactive socket gets no page.
    n.s.Host().DeviceFailReport(AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1);
    EXPECT_EQ(n.s.PageData(1023, 0).data[2], nullptr);
}

// Covers the two layouts the small 8-bit device does not reach: a bitmap that runs into the second
// sector, and a page whose byte pairs are swapped.
TEST(NfcTablePages, Imx35TablesOnLargerDevicesAndSixteenBitBuses)
{
    {
        // Block 2050 lives in sector 1, after sector 0's 16 spare bytes.
        Nfc n({{0, 3999, 3990}, {4000, 4095, 2}}, kLarge, {{"BBT Enabled", 0}});
        n.Build(220);
        ASSERT_EQ(n.s.PowerUp({{2050, 0x1}, {4000, 0x1}}), 0);
        n.s.MakeImage(4095, 1);
        const Bytes page = n.PageBytes(n.s.PageData(4095, 0).data[0]);
        // 2050 / 4 is byte 512, and the 16 spare bytes of sector 0 move it to 528. The remainder 2
        // clears bits 4 and 5, giving 0xCF.
        EXPECT_EQ(page[528], 0xCF);
        // Byte 1000 of the bitmap also lies past the first 512, so the same 16 bytes are added,
        // and remainder 0 clears bits 0 and 1.
        EXPECT_EQ(page[16 + 4000 / 4], 0xFC);
        EXPECT_EQ(page, parttest::ExpectedTablePage("Bbt0", {2050, 4000}));
    }
    {
        // 16-bit: the page swapped after the bitmap and signature, then both
        // sectors' checks over the swapped bytes, unswapped.
        Nfc n({{0, 999, 990}, {1000, 1023, 2}}, kWide, {{"BBT Enabled", 0}});
        n.Build(220);
        ASSERT_EQ(n.s.PowerUp({{5, 0x1}}), 0);
        n.s.MakeImage(1023, 1);
        Bytes expected(2112, 0xFF);
        MarkBad(expected.data(), 5);
        std::memcpy(expected.data() + 512, "Bbt0\x01\xFF\xFF", 7);
        const Bytes fixed = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB};
        // These bytes go in before the swap on purpose: the swap moves the first of them, 0xC8,
        // from byte 519 to 518, ahead of where the final checks start. Leaving this step out would
        // change the expected page.
        std::memcpy(expected.data() + 519, fixed.data(), 9);
        SwapPairs(expected.data(), expected.size());
        // The checks are stored after the swap and are not swapped themselves, so these calls must
        // stay behind SwapPairs.
        StoreSectorChecks(expected.data());
        StoreSectorChecks(expected.data() + 528);
        EXPECT_EQ(n.PageBytes(n.s.PageData(1023, 0).data[0]), expected);
    }
}

// With the image's tables in use, the last blocks are ordinary image pages: the pointer handed out
// is the image's own and the same for all sockets. Scheme 220 still posts one line per request.
TEST(NfcTablePages, ImagePagesWhenTheSchemeBuildsNoTable)
{
    for (std::uint32_t id : {220u, 234u}) {
        Nfc n({{0, 999, 990}, {1000, 1023, 24}});
        n.Build(id);
        ASSERT_EQ(n.s.PowerUp({{5, 0x1}}), 0);
        n.s.MakeImage(1022, 2);
        for (std::uint32_t block : {1022u, 1023u}) {
            const std::size_t before = n.s.Host().EventLog().size();
            const auto page = n.s.PageData(block, 0);
            EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
            EXPECT_EQ(page.data[0], n.s.ImagePage(block, 0));
            EXPECT_EQ(n.s.Host().EventLog().size(), before + (id == 220 ? 1 : 0)) << id << ": 234 posts nothing";
        }
    }
}

// ---- Table read-back at power-up ----

// The scan's calls for the four table pages; the scheme's answer of BB_GetBadBlockInfo.
struct Scan {
    // Keeps a reference, so the Nfc must outlive the Scan, and its scheme must be built before
    // Run.
    explicit Scan(Nfc& n) : n(n) {}
    // pages[q][s]: DUT s's page 0 of block m_dev_blocks - 4 + q (empty: erased).
    int Run(const std::array<std::array<Bytes, 4>, 4>& pages)
    {
        BadBlockMgr& m = *n.s.scheme;
        // Starts a new scan and has to come first: the tables found by an earlier Run on the same
        // scheme must not count in this one.
        m.BB_InitialHandleBBMark();
        const std::size_t bytes = n.s.PageBytes();
        for (int q = 0; q < m.BB_TableGetNumPages(); ++q) {
            // Preset to values that are no valid answer, so a query that returns 1 without writing
            // them is noticed.
            int block = -1, page = -1;
            EXPECT_EQ(m.BB_TableQueryPage(q, block, page), 1);
            EXPECT_EQ(block, static_cast<int>(n.s.params.dev_blocks) - 4 + q);
            EXPECT_EQ(page, 0);
            std::array<std::vector<std::uint16_t>, 4> words;
            std::uint16_t* bufs[4];
            for (int s = 0; s < 4; ++s) {
                // An empty entry is replaced by an all-FF page, what an erased block reads as, so
                // tests fill in only the pages that matter.
                words[s] = n.Words(pages[q][s].empty() ? Bytes(bytes, 0xFF) : pages[q][s]);
                // The pointers refer to the vectors in words, which live until the end of this
                // pass and so through the analysis call.
                bufs[s] = words[s].data();
            }
            EXPECT_EQ(m.BB_TableAnalyzeResult(q, bufs), 1);
        }
        int block = 0, page = 0;
        // Four pages are asked for, 0 to 3; index 4 must be refused so that the engine stops
        // there.
        EXPECT_EQ(m.BB_TableQueryPage(4, block, page), 0);
        table.assign(n.s.params.dev_blocks, 0);
        // One byte per block, each a mask of the DUTs whose table marks it. The result is 1 when
        // at least one socket had a table and 0 when none had.
        return m.BB_GetBadBlockInfo(table.data());
    }
    Nfc& n;
    Bytes table;
};

// Mixes sockets with and without a table. DUT 0 and DUT 1 have one, in different blocks; DUT 2 is
// erased and DUT 3 has a damaged signature, so both count as fresh and are reported as failed.
TEST(NfcTableReadBack, TablesOfSomeSocketsFailTheFreshOnesAndGiveTheScanResult)
{
    Nfc n(kFourPartitions);
    n.Build(173);
    Scan scan(n);
    Bytes tmpl(2112, 0x33);
    std::array<std::array<Bytes, 4>, 4> pages;
    pages[3][0] = ImxTablePage(tmpl, {5, 77});
    pages[1][1] = ImxTablePage(tmpl, {7});  // a table moved down to block 1021
    pages[2][3] = ImxTablePage(tmpl, {});
    pages[2][3][512 + 5] = 0x00;           // "Bbt0" 01 but not FF: no table
    ASSERT_EQ(scan.Run(pages), 1);
    EXPECT_EQ(scan.table[5], 0x1);
    EXPECT_EQ(scan.table[77], 0x1);
    EXPECT_EQ(scan.table[7], 0x2);
    // Three of the 1024 blocks are marked, 5, 7 and 77, so 1021 entries stay 0.
    EXPECT_EQ(std::count(scan.table.begin(), scan.table.end(), 0), 1021);
    EXPECT_EQ(n.s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x4, 0x4242, 1},
                                                                      {AlgorithmTypes::DEV_OP_READ, 0x8, 0x4242, 1}}));
    EXPECT_EQ(n.Log().back(), "Fresh and Reprogram devices are mixed 3");

    // The next scan of the same sockets: DUT 0's part is fresh now; the
    // others' tables from the last scan do not count.
    n.s.Host().SetSocketsInJob(0xF);
    std::array<std::array<Bytes, 4>, 4> next;
    // A table without any bad block is still a table: DUT 1 must not be taken for a fresh part.
    next[3][1] = ImxTablePage(tmpl, {});
    ASSERT_EQ(scan.Run(next), 1);
    const auto& reports = n.s.Host().FailReports();
    // Reports add up on the host: two from the first scan and one each for DUT 0, 2 and 3 from
    // this one.
    ASSERT_EQ(reports.size(), 5u);
    EXPECT_EQ(reports[2].dut_mask, 0x1);
    EXPECT_EQ(reports[3].dut_mask, 0x4);
    EXPECT_EQ(reports[4].dut_mask, 0x8);

    // No table anywhere: no result (the engine falls back or fails).
    n.s.Host().SetSocketsInJob(0xF);
    ASSERT_EQ(scan.Run({}), 0);
    // When every socket is fresh nothing is mixed, so no socket is failed and the count stays at
    // 5.
    EXPECT_EQ(n.s.Host().FailReports().size(), 5u);
    EXPECT_EQ(n.s.scheme->BB_GetBadBlockInfo(nullptr), 0);
}

// DUT 2's table is read from block 1022 and marks 1022 as bad. The scheme leaves that block out of
// the result, and the debug level decides whether erase and program of block 1023 are switched
// off, switched on or left alone.
TEST(NfcTableReadBack, ATableThatMarksItsOwnBlockChangesTheTableBlocksSelectionByLevel)
{
    struct Row {
        std::uint32_t id;
        std::uint32_t level;  // kNone: the setting absent
        int selected;         // -1: unchanged
        // In the text, s is the DUT index, b the block read and i the bitmap byte that holds it,
        // 1022 / 4 = 255.
        const char* line;
    };
    const Row rows[] = {
        {173, kNone, -1, nullptr},
        {173, 1, 0, "BBmark found: s:2 b:1022 i:255, Disabling Erase & Program for BBTABLE block."},
        {173, 2, 1, "BBmark found: s:2 b:1022 i:255, Enabling Erase & Program for BBTABLE block."},
        {220, kNone, 1, "BBmark found: s:2 b:1022 i:255, Enabling Erase & Program for BBTABLE block."},
        {234, 0, -1, nullptr},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.id) + " level " + std::to_string(r.level));
        Nfc n(kFourPartitions);
        if (r.level != kNone) n.s.Host().SetValue("Debug Messages in Eventlog", r.level);
        n.Build(r.id);
        // Starts block 1023 in the state opposite to the expected one, so that a change can be
        // seen; unchanged rows start selected. It has to follow Build, which makes a selection of
        // its own.
        n.s.Host().SetMap(0, 1023, r.selected != 1);
        n.s.Host().SetMap(1, 1023, r.selected != 1);
        Scan scan(n);
        std::array<std::array<Bytes, 4>, 4> pages;
        const Bytes tmpl(2112, 0xFF);
        if (r.id == 173) {
            pages[2][2] = ImxTablePage(tmpl, {1022, 3});
        } else {
            pages[2][2] = parttest::ExpectedTablePage("Bbt0", {1022, 3});
        }
        ASSERT_EQ(scan.Run(pages), 1);
        EXPECT_EQ(scan.table[3], 0x4);
        EXPECT_EQ(scan.table[1022], 0) << "the block being read is not taken as bad";
        // Only the row with 0 ends deselected. Rows with 1 started deselected and must have been
        // switched on.
        const bool selected = r.selected != 0;  // unchanged rows start selected
        EXPECT_EQ(n.s.Host().MapSelected(0, 1023), selected);
        EXPECT_EQ(n.s.Host().MapSelected(1, 1023), selected);
        if (r.line) {
            EXPECT_TRUE(n.Posted(r.line)) << r.line;
        }
    }
}

// Feeds pages built by a scheme back into its own reader, so that writer and reader are held to
// the same layout on a two-sector bitmap and on a 16-bit bus.
TEST(NfcTableReadBack, LargerDevicesAndSixteenBitBusesReadTheirOwnLayout)
{
    {
        // 4096 blocks: bitmap bytes past 511 follow sector 0's spare bytes.
        Nfc n({{0, 3999, 3990}, {4000, 4095, 2}}, kLarge, {{"BBT Enabled", 0}});
        n.Build(220);
        // One block for each case: 100 lies in sector 0, 2050 in sector 1, and 4094 is among the
        // four blocks scanned. It still counts as bad because the table was read from 4095.
        ASSERT_EQ(n.s.PowerUp({{2050, 0x2}, {100, 0x2}, {4094, 0x2}}), 0);
        n.s.MakeImage(4095, 1);
        const Bytes written = n.PageBytes(n.s.PageData(4095, 0).data[1]);
        Scan scan(n);
        std::array<std::array<Bytes, 4>, 4> pages;
        pages[3][1] = written;
        // The same page is given to a second DUT, so each of the three blocks must come back with
        // mask 0x3.
        pages[3][0] = written;
        ASSERT_EQ(scan.Run(pages), 1);
        for (std::uint32_t b : {100u, 2050u, 4094u}) EXPECT_EQ(scan.table[b], 0x3) << b;
        EXPECT_EQ(std::count(scan.table.begin(), scan.table.end(), 0), 4093);
    }
    for (std::uint32_t id : {173u, 220u}) {
        // 16-bit: the page the scheme built comes back through the bus words.
        SCOPED_TRACE(id);
        Nfc n({{0, 999, 990}, {1000, 1023, 24}}, kWide, {{"BBT Enabled", 0}});
        n.Build(id);
        ASSERT_EQ(n.s.PowerUp({{9, 0x8}}), 0);
        n.s.MakeImage(1023, 1);
        // Scheme 173 needs this signature in the image as its template; 220 builds its page from
        // scratch.
        std::memcpy(n.s.ImagePage(1023, 0), "Bbt0\x01\xFF", 6);
        const Bytes built = n.PageBytes(n.s.PageData(1023, 0).data[3]);
        // What the engine writes: word k = built[2k] << 8 | built[2k + 1], read back the same.
        Scan scan(n);
        std::array<std::array<Bytes, 4>, 4> pages;
        // DUT 3's page goes to all four sockets, so block 9, bad on DUT 3 alone, is read back as
        // 0xF.
        pages[3][3] = built;
        pages[3][0] = built;
        pages[3][1] = built;
        pages[3][2] = built;
        ASSERT_EQ(scan.Run(pages), 1);
        EXPECT_EQ(scan.table[9], 0xF);
        EXPECT_EQ(std::count(scan.table.begin(), scan.table.end(), 0), 1023);
    }
}

// ---- Life cycle ----

TEST(NfcTableScheme, DestructionReturnsEveryBuffer)
{
    for (std::uint32_t id : {160u, 173u, 220u, 234u}) {
        Nfc n(kFourPartitions);
        n.Build(id);
        // Run before destruction so that buffers taken during power-up are counted as well as
        // those taken by Build.
        ASSERT_EQ(n.s.PowerUp({{5, 0x1}}), 0);
        const std::string console = n.s.Destroy();
        // The host outlives the scheme, so it can still be asked what was not given back.
        EXPECT_EQ(n.s.Host().LiveAllocations(), 0u) << id;
        if (id == 160) {
            EXPECT_NE(console.find("BBMgr_NFC_GMPF_LinBBT: dtor\n"), std::string::npos) << console;
        }
    }
}

// The listing order is fixed and follows the hexadecimal ids: 0xA0, 0xAD, 0xDC and 0xEA are
// schemes 160, 173, 220 and 234. The entry for 0x9C is there only to anchor the place where they
// start.
TEST(NfcTableScheme, RegistryListsEachInItsPlace)
{
    struct Entry {
        const char* line;
    };
    // In the registry's listing order, after "Mixed style Multiple Partition".
    const Entry entries[] = {
        {"ID=0x9C  FileName=table_ecc/BBMgr_MixedStyleMPF.cpp\n"},
        {"    Multi-Partition w NFC an BBT  \tID=0xA0  FileName=table_ecc/BBMgr_NFC_GMPF_LinBBT.cpp\n"},
        {"    Generic MPF NFC_IMX_ECC & BBT \tID=0xAD  FileName=table_ecc/BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp\n"},
        {"    Generic MPF NFC BBT ECC       \tID=0xDC  FileName=table_ecc/BBMgr_GMPF_NFC_IMX35_BBT.cpp\n"},
        {"    MPF MECC                      \tID=0xEA  FileName=table_ecc/BBMgr_MPF_MECC.cpp\n"},
    };
    SchemeOnHost s;
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(entries));
}

}  // namespace
