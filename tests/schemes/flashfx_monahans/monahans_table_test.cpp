// The Monahans relocation table at scheme level, on this device and on a
// 16-bit view (1024 + 32 words): replacements and their table entries, the
// settings and their errors, the table page byte for byte with each
// scheme's spare code, the force-filled pages, the sockets a power-up fails
// (no table, no placement), the on-chip ECC answers and the skip variant.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tuple>
#include <map>
#include <string>
#include <vector>

#include "boot_rom_bch_check.h"
#include "codes/MonahansAtmelEcc.h"
#include "codes/MonahansBch.h"
#include "codes/MonahansEcc.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::SchemeOnHost;
using Bytes = std::vector<std::uint8_t>;
using Settings = std::map<std::string, std::uint32_t>;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // bad block, recorded replacement
// Translate gives this instead of a block number for a socket that has no place for the logical
// block. The failed-socket test looks for it on DUT 2.
constexpr std::uint32_t kNone = 0xFFFFFFFF;

// The scheme quotes these names inside its error texts, as kSettingCases shows, so the spelling
// must match letter for letter. Scheme 225 takes its reserve size from the RBA key and does not
// accept the MON one in its place.
const char kReserve[] = "MON: Number of Reserved blocks";
const char kRbaSize[] = "RBA area: Number of blocks";
const char kRbaStart[] = "RBA area: Start block";
const char kDirection[] = "Reserved block direction";
const char kNext[] = "MON: Next Block of Reserved Area";

// Call it before Build or Initialize, because the scheme checks and uses its settings there. The
// map applies them in key order, not in the order a case lists them.
void Set(SchemeOnHost& h, const Settings& s)
{
    for (const auto& [k, v] : s) h.Host().SetValue(k, v);
}

// The table area as this system's reading of the layout gives it.
Bytes TableArea(const Entries& entries, std::uint32_t reserve, bool wide)
{
    // Four header bytes, then four bytes for each reserved block: 16 blocks give 68 bytes. Slots
    // without an entry stay 0xFF, so comparing the whole area also proves that nothing was written
    // behind the last entry. There must be no more entries than reserved blocks, or put would
    // write past the end.
    Bytes t(4 + 4 * reserve, 0xFF);
    // Stores a 16-bit value low byte first for the 8-bit device and high byte first for the wide
    // view. Block 1023 (0x03FF) becomes FF 03 on 8 bits and 03 FF on 16.
    const auto put = [&](std::size_t at, std::uint32_t v) {
        t[at + (wide ? 1 : 0)] = static_cast<std::uint8_t>(v);
        t[at + (wide ? 0 : 1)] = static_cast<std::uint8_t>(v >> 8);
    };
    // The two marker bytes change places with the bus width just as the values stored by put do.
    t[0] = wide ? 0x52 : 0x4E;
    t[1] = wide ? 0x4E : 0x52;
    // The count includes entries recorded as 0xFFFF: bad blocks {100, 1023} give 2 although one
    // replacement was handed out.
    put(2, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t j = 0; j < entries.size(); ++j) {
        // Entry j puts its bad block at 4 + 4j and its replacement two bytes later, so the second
        // entry occupies bytes 8 to 11.
        put(4 + 4 * j, entries[j].first);
        put(6 + 4 * j, entries[j].second);
    }
    return t;
}

// ---------------------------------------------------------------- replacements

struct ReplaceCase {
    const char* what;
    std::uint32_t id;
    Settings settings;
    std::vector<std::uint32_t> deselect;  // blocks the job leaves out of map 1
    std::vector<std::uint32_t> bad;       // on DUT 1
    // Used just to size the expected table; the scheme gets its own value from settings, so the
    // two must agree in every row.
    std::uint32_t reserve;
    // Expected for both the program and the read count. It is 1024 less the reserve, even where
    // the reserve itself was moved into the middle of the device.
    std::uint32_t prog_blocks;
    // A sample, not the full mapping. A good block such as 6 can be listed with itself to show
    // that its neighbours' replacements leave it alone.
    std::map<std::uint32_t, std::uint32_t> moves;  // logical -> DUT 1's block
    // Left empty in a row that has bad blocks, it makes the test stop before the table comparison.
    Entries entries;
    std::uint32_t map_off_from;  // map 1 loses [map_off_from, 1024)
};

// Range(10, 16) yields 10 to 25, the last value being first + count - 1.
std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < count; ++i) v.push_back(first + i);
    return v;
}

// Bad blocks are served in ascending order. Going down from the top, 5 gets 1023 and 7 gets 1022.
// With the next block set to 1000 the reserve is 984 to 999 and 5 gets 999; a Boot Rom start of
// 900 with 20 blocks ends at 919, which goes first. Upward without a start begins at 1024 - 16 =
// 1008. Upward from 1010 there are just 14 blocks up to 1023, whatever the configured size of 20.
const ReplaceCase kReplaceCases[] = {
    {"none", 108, {{kReserve, 16}}, {}, {}, 16, 1008, {{5, 5}}, {}, 1008},
    {"5 and 7", 108, {{kReserve, 16}}, {}, {5, 7}, 16, 1008, {{5, 1023}, {7, 1022}, {6, 6}}, {{5, 1023}, {7, 1022}}, 1008},
    {"a bad top block is skipped and recorded 0xFFFF", 108, {{kReserve, 16}}, {}, {100, 1023}, 16, 1008,
     {{100, 1022}}, {{100, 1022}, {1023, 0xFFFF}}, 1008},
    {"reserve below 1000", 108, {{kReserve, 16}, {kNext, 1000}}, Range(984, 16), {5}, 16, 1008, {{5, 999}},
     {{5, 999}}, 1008},
    {"16 bad blocks fit 16", 108, {{kReserve, 16}}, {}, Range(10, 16), 16, 1008, {{10, 1023}, {25, 1008}},
     {{10, 1023}, {11, 1022}, {12, 1021}, {13, 1020}, {14, 1019}, {15, 1018}, {16, 1017}, {17, 1016}, {18, 1015},
      {19, 1014}, {20, 1013}, {21, 1012}, {22, 1011}, {23, 1010}, {24, 1009}, {25, 1008}}, 1008},
    {"BCH ECC is 108's table", 248, {{kReserve, 16}}, {}, {5, 7}, 16, 1008, {{5, 1023}, {7, 1022}},
     {{5, 1023}, {7, 1022}}, 1008},
    {"Boot Rom defaults", 225, {{kRbaSize, 20}}, {}, {5}, 20, 1004, {{5, 1023}}, {{5, 1023}}, 1004},
    {"Boot Rom upward from 1004", 225, {{kRbaSize, 20}, {kDirection, 0}, {kRbaStart, 1004}}, {}, {3, 1005}, 20, 1004,
     {{3, 1004}}, {{3, 1004}, {1005, 0xFFFF}}, 1004},
    {"Boot Rom upward without a start", 225, {{kRbaSize, 16}, {kDirection, 0}}, {}, {3}, 16, 1008, {{3, 1008}},
     {{3, 1008}}, 1008},
    {"Boot Rom upward from 1010: 14 fit", 225, {{kRbaSize, 20}, {kDirection, 0}, {kRbaStart, 1010}}, {},
     Range(10, 14), 20, 1004, {{10, 1010}, {23, 1023}}, {}, 1004},
    {"Boot Rom top-down from 900 with its reserve out of map 1", 225, {{kRbaSize, 20}, {kRbaStart, 900}},
     Range(900, 20), {5}, 20, 1004, {{5, 919}}, {{5, 919}}, 1004},
};

// Holds no state: the test body creates its own SchemeOnHost, so no settings, maps or bad blocks
// pass from one case to the next.
class MonahansReplacement : public ::testing::TestWithParam<ReplaceCase> {};

TEST_P(MonahansReplacement, TranslatesOnItsSocketOnlyAndRecordsTheTable)
{
    const ReplaceCase& c = GetParam();
    SchemeOnHost h;
    Set(h, c.settings);
    // Must happen before Build. A reserve moved into the middle lies on blocks that map 1 still
    // selects, and without this step the socket fails, as the "onto programmed blocks" rows of
    // kFailCases show.
    for (std::uint32_t b : c.deselect) h.Host().BlockMapSet(1, b, false);
    BadBlockMgr& m = h.Build(c.id);
    EXPECT_EQ(m.NumBlocksProgGet(), c.prog_blocks);
    EXPECT_EQ(m.NumBlocksReadGet(), c.prog_blocks);
    // Blocks the job itself left out are skipped, since they are off although they may lie below
    // map_off_from, as 984 does. For the rest the edge is exact: with 1008, block 1007 is still
    // selected and 1008 is not.
    for (std::uint32_t b = 0; b < 1024; b += 1)
        if (std::find(c.deselect.begin(), c.deselect.end(), b) == c.deselect.end()) {
            ASSERT_EQ(h.Host().BlockMapGet(1, b), b < c.map_off_from) << b;
        }
    BadBlocks bad;
    // The value is a mask of sockets with bit n for DUT n, so 0x2 marks the block bad on DUT 1
    // alone.
    for (std::uint32_t b : c.bad) bad[b] = 0x2;
    ASSERT_EQ(h.PowerUp(bad), 0);
    h.ExpectVerdict(0, nullptr);
    for (const auto& [logical, phys] : c.moves) {
        const Phys got = h.Translate(logical);
        // All four sockets are compared at once: DUT 1 moves while DUTs 0, 2 and 3 keep the
        // logical number. A replacement that leaked to another socket would fail here.
        EXPECT_EQ(got, (Phys{logical, phys, logical, logical})) << logical;
    }
    // Such a row checks the moves alone. The row without bad blocks does not stop here, so the
    // blank table is still compared.
    if (c.entries.empty() && !c.bad.empty()) return;
    h.MakeImage(0, 1);
    // The table replaces the data of the last page of block 0, page 63. An image must exist before
    // page data is asked for.
    const auto page = h.PageData(0, 63);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const Bytes want = TableArea(c.entries, c.reserve, false);
    EXPECT_EQ(Bytes(page.data[1], page.data[1] + want.size()), want);
    // DUT 0 has no bad blocks but still gets a table, with the marker and a count of zero.
    EXPECT_EQ(Bytes(page.data[0], page.data[0] + 4), (Bytes{0x4E, 0x52, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(Cases, MonahansReplacement, ::testing::ValuesIn(kReplaceCases),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in a
                             // parameter name, so the rest is dropped: "5 and 7" becomes "5and7".
                             // Two descriptions must not become equal after this, because names
                             // within a suite have to be unique.
                             std::string n;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
                             return n;
                         });

// ---------------------------------------------------------------- failed sockets

struct FailCase {
    const char* what;
    std::uint32_t id;
    Settings settings;
    std::vector<std::uint32_t> bad;  // on DUT 2
    // The first number in the text is the count of bad blocks found on the socket, not how many
    // were left without a replacement. It can therefore be 1 with 16 allowed.
    const char* line;
};

// No row deselects anything, which is what makes the moved reserves fail: with the next block at
// 1000, bad block 5 would go to 999, and with a Boot Rom start of 900 to 919, both still
// programmed as data. Upward from 1010, the fifteenth replacement would be 1010 + 14 = 1024, one
// past the last block.
const FailCase kFailCases[] = {
    {"17 for 16", 108, {{kReserve, 16}}, Range(10, 17), "Found too many bad blocks: 17, on DUT2, max allowed is 16 \n"},
    {"a reserve moved down runs out on its own bad blocks", 108, {{kReserve, 16}, {kNext, 1000}},
     {5, 984, 985, 986, 987, 988, 989, 990, 991, 992, 993, 994, 995, 996, 997, 998},
     "Found too many bad blocks: 16, on DUT2, max allowed is 16 \n"},
    {"a reserve moved down onto programmed blocks", 108, {{kReserve, 16}, {kNext, 1000}}, {5},
     "Found too many bad blocks: 1, on DUT2, max allowed is 16 \n"},
    {"Boot Rom upward from 1010: the 15th passes the device end", 225,
     {{kRbaSize, 20}, {kDirection, 0}, {kRbaStart, 1010}}, Range(10, 15),
     "Found too many bad blocks: 15, on DUT2, max allowed is 20 \n"},
    {"Boot Rom top-down from 900 onto programmed blocks", 225, {{kRbaSize, 20}, {kRbaStart, 900}}, {5},
     "Found too many bad blocks: 1, on DUT2, max allowed is 20 \n"},
};

class MonahansFailedSocket : public ::testing::TestWithParam<FailCase> {};

TEST_P(MonahansFailedSocket, GetsTheLineNoTableAndNoPlace)
{
    const FailCase& c = GetParam();
    SchemeOnHost h;
    Set(h, c.settings);
    BadBlockMgr& m = h.Build(c.id);
    BadBlocks bad;
    // Bit 2 of the socket mask stands for DUT 2.
    for (std::uint32_t b : c.bad) bad[b] = 0x4;
    ASSERT_EQ(h.PowerUp(bad), 0);
    h.ExpectVerdict(2, c.line);
    // Good blocks are sampled along with bad ones, because a failed socket loses its whole mapping
    // and not just the blocks that found no replacement. The guard keeps the sample inside the
    // programmed range.
    for (std::uint32_t logical : {0u, 5u, 10u, 24u, 1000u})
        if (logical < m.NumBlocksProgGet()) {
            EXPECT_EQ(h.Translate(logical)[2], kNone) << logical;
        }
    h.MakeImage(0, 1);
    const auto page = h.PageData(0, 63);
    // A null pointer in the per-socket page means there is nothing to program on that DUT. The
    // sockets that passed still get their table in the same call.
    EXPECT_EQ(page.data[2], nullptr);
    EXPECT_NE(page.data[1], nullptr);
}

INSTANTIATE_TEST_SUITE_P(Cases, MonahansFailedSocket, ::testing::ValuesIn(kFailCases));

// ---------------------------------------------------------------- settings

struct SettingCase {
    std::uint32_t id;
    Settings settings;
    // Goes into the device parameters before the scheme is constructed; 16 stands for a small-page
    // device.
    std::uint32_t spare;  // spare words
    const char* error;    // null: accepted
};

// The limit comes from the table having to fit the 2048 main bytes: 510 blocks need 4 + 4 * 510 =
// 2044 and pass, while 511 need exactly 2048 and are already refused. A value of 1025, above the
// device's 1024 blocks, is reported as a range error instead. The next block may not be smaller
// than the reserve: 16 leaves blocks 0 to 15 for it, 15 is one too few.
const SettingCase kSettingCases[] = {
    {108, {}, 64, "Missed Special Feature 'MON: Number of Reserved blocks'"},
    {108, {{kReserve, 1025}}, 64, "the value of 'MON: Number of Reserved blocks' is over range!"},
    {108, {{kReserve, 511}}, 64, "No Enough space for the BB table\n"},
    {108, {{kReserve, 510}}, 64, nullptr},
    {108, {{kReserve, 16}}, 16, "Only Large page devices supportted by this BBM now"},
    {108, {{kReserve, 16}, {kNext, 1025}}, 64, "the value of 'MON: Next Block of Reserved Area' is over range!"},
    {108, {{kReserve, 16}, {kNext, 15}}, 64, "the value of 'MON: Next Block of Reserved Area' is over range!"},
    {108, {{kReserve, 16}, {kNext, 16}}, 64, nullptr},
    {201, {}, 64, "Missed Special Feature 'MON: Number of Reserved blocks'"},
    {230, {{kReserve, 511}}, 64, "No Enough space for the BB table\n"},
    {233, {{kReserve, 1025}}, 64, "the value of 'MON: Number of Reserved blocks' is over range!"},
    {248, {}, 64, "Missed Special Feature 'MON: Number of Reserved blocks'"},
    {225, {{kReserve, 16}}, 64, "Missed Special Feature 'RBA area: Number of blocks'"},
    {225, {{kRbaSize, 1025}}, 64, "the value of 'RBA area: Number of blocks' is over range!"},
    {225, {{kRbaSize, 511}}, 64, "No Enough space for the BB table\n"},
    {225, {{kRbaSize, 20}}, 16, "Only Large page devices supportted by this BBM now"},
};

TEST(MonahansSettings, ErrorsAtInitialize)
{
    for (const SettingCase& c : kSettingCases) {
        SCOPED_TRACE(c.id);
        SchemeOnHost h;
        h.params.spare_size = c.spare;
        Set(h, c.settings);
        // Construct has no argument for the ID, so the choice of scheme has to be in the settings
        // before the call.
        h.Host().SetValue("Bad block handling type", c.id);
        // Build is not used here, so that construction stays outside the expected raise. An error
        // thrown already by Construct fails the test instead of passing for the one from
        // Initialize.
        h.scheme = BadBlockMgr::Construct(&h.params, nullptr);
        if (c.error)
            ExpectRaise([&] { h.scheme->Initialize(); }, 553, c.error);
        else
            EXPECT_NO_THROW(h.scheme->Initialize());
    }
}

TEST(MonahansSettings, BootRomNextBlockFollowsItsStart)
{
    // Start 1010: 1030 is past the device, so the threshold stays 1004; start 900: 920 and 900.
    for (const auto& [start, top, threshold] : {std::tuple{1010u, 1023u, 1004u}, std::tuple{900u, 919u, 900u}}) {
        SchemeOnHost h;
        Set(h, {{kRbaSize, 20}, {kRbaStart, start}});
        // Needed for the start at 900, whose reserve covers exactly these 20 blocks. The run with
        // 1010 gets the same map.
        for (std::uint32_t b = 900; b < 920; ++b) h.Host().BlockMapSet(1, b, false);
        h.Build(225);
        // The two bad blocks lie on either side of the threshold, 1003 and 1004 or 899 and 900.
        // The lower one must get a replacement and the upper one must not, which pins the
        // threshold to the exact block.
        ASSERT_EQ(h.PowerUp({{threshold - 1, 0x1}, {threshold, 0x1}}), 0);
        h.MakeImage(0, 1);
        const auto page = h.PageData(0, 63);
        // threshold - 1 takes the top block; threshold takes the next and is recorded 0xFFFF.
        const Bytes want = TableArea({{threshold - 1, top}, {threshold, 0xFFFF}}, 20, false);
        EXPECT_EQ(Bytes(page.data[0], page.data[0] + want.size()), want) << start;
    }
}

// ---------------------------------------------------------------- the table page

// Page 63 of block 0 on one socket as the scheme's reading gives it.
Bytes ExpectedTablePage(SchemeOnHost& h, const Entries& entries, std::uint32_t reserve, bool wide)
{
    // Starting from the image's own page, main and spare bytes, means that everything behind the
    // table is expected to be unchanged image data. MakeImage must have run before.
    Bytes page(h.ImagePage(0, 63), h.ImagePage(0, 63) + h.PageBytes());
    const Bytes t = TableArea(entries, reserve, wide);
    std::copy(t.begin(), t.end(), page.begin());
    return page;
}

// The code is a plain function pointer, so a row names its spare layout directly and the test can
// also ask whether that layout is Bch.
struct PageCase {
    const char* what;
    std::uint32_t id;
    Settings settings;
    bool wide;
    // Adds the spare code to an expected page (main bytes 2048).
    void (*code)(Bytes& page, bool wide);
};

// One six-byte code for each 512-byte sector, stored from spare byte 40: sector 3 ends at 40 + 24
// = 64, the end of the spare. The codes cover the table bytes, so the table has to be in the page
// first.
void SixByte(Bytes& p, bool wide)
{
    for (unsigned j = 0; j < 4; ++j) {
        std::uint8_t e[6];
        ECC_Monahans_6BYTE(p.data() + 512 * j, e, wide ? 2 : 1);
        // k ^ 1 exchanges the bytes of each pair, so on 16 bits the code bytes are stored in the
        // order 1 0 3 2 5 4.
        for (unsigned k = 0; k < 6; ++k) p[2048 + 40 + 6 * j + k] = e[wide ? k ^ 1u : k];
    }
}
// Same places as SixByte, but the code function knows nothing of the bus width, so the exchange of
// pairs is the whole difference between 8 and 16 bits.
void AtmelPairs(Bytes& p, bool wide)
{
    for (unsigned j = 0; j < 4; ++j) {
        std::uint8_t a[6];
        ECC_Monahans_2_3BByte(p.data() + 512 * j, a);
        for (unsigned k = 0; k < 6; ++k) p[2048 + 40 + 6 * j + k] = a[wide ? k ^ 1u : k];
    }
}
// Used for 8 bits and also for 16 bits with "ECC Byte Swap Enable": there the setting cancels the
// exchange that AtmelPairs expects.
void AtmelStraight(Bytes& p, bool)
{
    for (unsigned j = 0; j < 4; ++j) ECC_Monahans_2_3BByte(p.data() + 512 * j, &p[2048 + 40 + 6 * j]);
}
void Internal(Bytes& p, bool)
{
    // Sets bytes 8 to 15 of each 16-byte piece of the spare to 0xFF; the first eight bytes of a
    // piece stay the image's.
    for (unsigned j = 0; j < 4; ++j) std::memset(&p[2048 + 8 + 16 * j], 0xFF, 8);
}
void Bch(Bytes& p, bool wide)
{
    std::uint8_t e[30];
    CalBootRomEcc(p.data(), e);
    // On 8 bits the 30 code bytes are stored back to front, e[29] first. On 16 bits the pairs of
    // that reversed order are exchanged as well: m = 0, 1, 2, 3 takes e[28], e[29], e[26], e[27],
    // and the last pair is e[0], e[1].
    for (unsigned m = 0; m < 30; ++m) p[2048 + 32 + m] = wide ? e[m % 2 == 0 ? 28 - m : 30 - m] : e[29 - m];
}
// Stands in the rows that expect an untouched spare, because the test calls the pointer without a
// null check.
void NoCode(Bytes&, bool) {}

// Schemes 108 and 248 write codes when "Spare area" is set, whereas 225 does so without it. For
// 233 the OMAP block count decides: at 0 even block 0 gets the 0xFF fields of 230, otherwise it
// gets the six-byte codes. This agrees with the on-chip ECC answers expected further down.
const PageCase kPageCases[] = {
    {"108 without Spare area", 108, {{kReserve, 16}}, false, NoCode},
    {"108", 108, {{kReserve, 16}, {"Spare area", 1}}, false, SixByte},
    {"108 16 bits", 108, {{kReserve, 16}, {"Spare area", 1}}, true, SixByte},
    {"201", 201, {{kReserve, 16}, {"Spare area", 1}}, false, AtmelStraight},
    {"201 swap on 8 bits changes nothing", 201, {{kReserve, 16}, {"Spare area", 1}, {"ECC Byte Swap Enable", 1}}, false,
     AtmelStraight},
    {"201 16 bits", 201, {{kReserve, 16}, {"Spare area", 1}}, true, AtmelPairs},
    {"201 16 bits swap", 201, {{kReserve, 16}, {"Spare area", 1}, {"ECC Byte Swap Enable", 1}}, true, AtmelStraight},
    {"230", 230, {{kReserve, 16}, {"Spare area", 1}}, false, Internal},
    {"233", 233, {{kReserve, 16}, {"Spare area", 1}}, false, SixByte},
    {"233 OMAP 0", 233, {{kReserve, 16}, {"Spare area", 1}, {"OMAP ECC Block Cnt", 0}}, false, Internal},
    {"248 without Spare area", 248, {{kReserve, 16}}, false, NoCode},
    {"248", 248, {{kReserve, 16}, {"Spare area", 1}}, false, Bch},
    {"248 16 bits", 248, {{kReserve, 16}, {"Spare area", 1}}, true, Bch},
    {"225 always", 225, {{kRbaSize, 16}}, false, Bch},
    {"225 16 bits", 225, {{kRbaSize, 16}}, true, Bch},
};

class MonahansTablePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(MonahansTablePage, IsTheTableOverTheImageWithTheSchemesSpareCode)
{
    const PageCase& c = GetParam();
    SchemeOnHost h;
    if (c.wide) {
        // These sizes are in 16-bit words, so a page still has 2048 + 64 bytes and the byte
        // offsets in the spare functions hold for both widths.
        h.params.page_size = 1024;
        h.params.spare_size = 32;
        h.params.dev_width = 16;
    }
    Set(h, c.settings);
    h.Build(c.id);
    // Blocks 5 and 7 are bad on DUT 0 and block 1023 on DUT 1; DUTs 2 and 3 have none. per_dut
    // below must mirror these masks.
    ASSERT_EQ(h.PowerUp({{5, 0x1}, {7, 0x1}, {1023, 0x2}}), 0);
    h.MakeImage(0, 2);
    const auto page = h.PageData(0, 63);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const Entries per_dut[4] = {{{5, 1023}, {7, 1022}}, {{1023, 0xFFFF}}, {}, {}};
    for (int dut = 0; dut < 4; ++dut) {
        Bytes want = ExpectedTablePage(h, per_dut[dut], 16, c.wide);
        // Runs after the table has been laid over the image, since the codes are computed from the
        // bytes as they will be programmed.
        c.code(want, c.wide);
        EXPECT_EQ(Bytes(page.data[dut], page.data[dut] + h.PageBytes()), want) << "DUT " << dut;
        if (!c.wide && c.code == Bch) {
            // The check sees nothing but the finished page, so it does not lean on the code bytes
            // computed above. 2110 is 2048 + 32 + 30, the end of the code. It is left out for 16
            // bits, where the code bytes are stored in exchanged pairs.
            EXPECT_TRUE(reference::VanishesAtFirst32Powers(Bytes(page.data[dut], page.data[dut] + 2110))) << dut;
        }
    }
    // Every other page is the image's, one buffer for all sockets.
    for (const auto& [block, p] : {std::pair{0u, 0u}, std::pair{0u, 62u}, std::pair{1u, 63u}}) {
        const auto other = h.PageData(block, p);
        EXPECT_EQ(other.mode, BadBlockMgr::DATA_MODE_COMMON);
        // Compares addresses, not contents: the scheme must hand out the image's own buffer rather
        // than a copy.
        EXPECT_EQ(other.data[0], h.ImagePage(block, p));
    }
    std::uint8_t* read = nullptr;
    // A read is given the plain image even for the table page; the table is put in for programming
    // alone.
    h.scheme->PageDataGetRead(0, 63, read, h.window);
    EXPECT_EQ(read, h.ImagePage(0, 63));
}

INSTANTIATE_TEST_SUITE_P(Cases, MonahansTablePage, ::testing::ValuesIn(kPageCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.what; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p))) n += *p;
    return n;
});

TEST(MonahansTablePage, ForceFillLeavesPages40To62WithoutData)
{
    // Just the value 1 turns the filling on; 2 must behave like 0.
    for (const std::uint32_t fill : {0u, 1u, 2u}) {
        SchemeOnHost h;
        Set(h, {{kReserve, 16}, {"MON: Force filling FF to reserved bad block tables", fill}});
        h.Build(108);
        ASSERT_EQ(h.PowerUp({}), 0);
        h.MakeImage(0, 2);
        for (std::uint32_t p = 0; p < 63; ++p) {
            const auto page = h.PageData(0, p);
            // The drop ends before page 63, which carries the table, and applies to block 0 only.
            // The two checks after this loop hold both limits.
            const bool dropped = fill == 1 && p >= 40;
            EXPECT_EQ(page.data[0] == nullptr, dropped) << fill << " page " << p;
        }
        EXPECT_NE(h.PageData(1, 45).data[0], nullptr);
        EXPECT_EQ(h.PageData(0, 63).mode, BadBlockMgr::DATA_MODE_PER_SKT);
    }
}

TEST(MonahansTablePage, OutOfRangeBlocksAndPagesRaise40)
{
    SchemeOnHost h;
    Set(h, {{kReserve, 16}});
    h.Build(108);
    ASSERT_EQ(h.PowerUp({}), 0);
    h.MakeImage(0, 1);
    // With 16 reserved blocks the programmed range ends at 1007, so 1008 is the first block
    // refused, just as 64 is the first page past the last one.
    ExpectRaise([&] { h.PageData(1008, 0); }, 40, nullptr);
    ExpectRaise([&] { h.PageData(0, 64); }, 40, nullptr);
}

// ---------------------------------------------------------------- on-chip ECC, texts, the skip variant

TEST(MonahansVariants, OnChipEccAnswersAndDebugTexts)
{
    struct Case {
        std::uint32_t id;
        Settings settings;
        // Maps a block number to the answer expected for it. The blocks are chosen around the
        // point where the answer changes.
        std::map<int, int> answers;
        // Null in init or dtor skips that text check for a row that repeats a scheme with another
        // setting.
        const char* init;
        const char* dtor;
    };
    // For 233 the answer turns from 0 to 15 at the configured count: with 3, block 2 gives 0 and
    // block 3 gives 15, and with 0 block 0 already gives 15. Without the setting the turn is at
    // block 1. Scheme 230 gives 15 from block 0 on. 248 prints the texts of 108.
    const Case cases[] = {
        {108, {}, {{0, 0}, {5, 0}}, "BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans: dtor\n"},
        {201, {}, {{0, 0}, {5, 0}}, "BBMgr_Monahans_AtmelECC::Initialize () m_dev_word_size = #1Byte\n",
         "BBMgr_Monahans_AtmelECC: dtor\n"},
        {230, {}, {{0, 15}, {5, 15}}, "BBMgr_Monahans_InternalECC::Initialize () m_dev_word_size = #1Byte\n",
         "BBMgr_Monahans_InternalECC: dtor\n"},
        {233, {}, {{0, 0}, {1, 15}, {5, 15}}, "BBMgr_Monahans_InternalECC_V2::Initialize () m_dev_word_size = #1Byte\n",
         "BBMgr_Monahans_InternalECC_V2: dtor\n"},
        {233, {{"OMAP ECC Block Cnt", 0}}, {{0, 15}, {1, 15}}, nullptr, nullptr},
        {233, {{"OMAP ECC Block Cnt", 3}}, {{2, 0}, {3, 15}}, nullptr, nullptr},
        {248, {}, {{0, 0}}, "BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n", "BBMgr_Monahans: dtor\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        SchemeOnHost h;
        Set(h, c.settings);
        // Common to all rows, since each of these schemes refuses to initialize without a reserve.
        h.Host().SetValue(kReserve, 16);
        BadBlockMgr& m = h.Build(c.id);
        if (c.init) {
            EXPECT_NE(ose::ConsoleText().find(c.init), std::string::npos) << ose::ConsoleText();
        }
        for (const auto& [block, answer] : c.answers) EXPECT_EQ(m.QueryExpOnChipECCState(block), answer) << block;
        const std::string dtor = h.Destroy();
        if (c.dtor) {
            // Destructors run from the derived class to the base, which fixes the order of the two
            // lines.
            EXPECT_EQ(dtor, std::string(c.dtor) + "BadBlockMgr: dtor\n");
        }
    }
}

TEST(MonahansVariants, BootRomPrintsItsCountsAndItsTexts)
{
    SchemeOnHost h;
    Set(h, {{kRbaSize, 20}});
    h.Build(225);
    EXPECT_NE(ose::ConsoleText().find("BBMgr_BootRom::Initialize () m_dev_word_size = #1Byte\n"), std::string::npos);
    // Drops what Initialize printed, so the next check can be met only by text from the power-up.
    ose::ConsoleClear();
    ASSERT_EQ(h.PowerUp({{5, 0x1}}), 0);
    // The counts are printed without a separator: 1 for DUT 0 is followed directly by the next
    // socket's text with 0.
    EXPECT_NE(ose::ConsoleText().find("m_usBadBlkFound[skt] 1m_usBadBlkFound[skt] 0"), std::string::npos)
        << ose::ConsoleText();
    EXPECT_EQ(h.Destroy(), "BBMgr_BootRom: dtor\nBadBlockMgr: dtor\n");
}

TEST(MonahansVariants, SkipWithMonahansEccIsThePlainSkip)
{
    SchemeOnHost h;
    BadBlockMgr& m = h.Build(192);
    EXPECT_EQ(m.NumBlocksProgGet(), 1004u);
    EXPECT_EQ(m.NumBlocksReadGet(), 1004u);
    ASSERT_EQ(h.PowerUp({{2, 0x1}, {3, 0x1}}), 0);
    // Blocks 2 and 3 are bad on DUT 0, so logical 2 slides past both to 4 while the other sockets
    // stay at 2. Logical 1 lies below the first bad block and does not move.
    EXPECT_EQ(h.Translate(2), (Phys{4, 2, 2, 2}));
    EXPECT_EQ(h.Translate(1), (Phys{1, 1, 1, 1}));
    h.MakeImage(0, 1);
    // The last page of block 0 is the image's own buffer, so unlike the table schemes this one
    // puts nothing in its place.
    EXPECT_EQ(h.PageData(0, 63).data[0], h.ImagePage(0, 63));
    EXPECT_EQ(h.Destroy(), "BBMgr_Skip_Monahans_ECC: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
