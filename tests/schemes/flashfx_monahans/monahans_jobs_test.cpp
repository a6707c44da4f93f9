// The Monahans table schemes on the simulated programmer, as the host
// drives a job: four sockets with different bad blocks (one with more than
// the reserve: its line, nothing programmed; the others program and
// verify); what each device holds afterwards, the table page byte for byte
// with its spare code, and the force-filled pages left erased.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "boot_rom_bch_check.h"
#include "codes/MonahansAtmelEcc.h"
#include "codes/MonahansBch.h"
#include "codes/MonahansEcc.h"
#include "data_job.h"
#include "image_blocks_e2e.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // bad block, recorded replacement
using Moves = std::map<std::uint32_t, std::uint32_t>;                 // logical -> device block

// Selects which spare bytes TablePage overwrites after the table is laid down; the data pages are
// compared with the image whatever the value.
enum class Code { kNone, kSixByte, kAtmel, kInternal, kBch };

// The two lists differ for a bad block inside the reserve: it is recorded in entries with 0xFFFF
// but has no place in moved, since no logical block lives there.
struct Socket {
    std::vector<std::uint32_t> bad;
    Entries entries;
    Moves moved;
};

// The reserve repeats the number given in settings because TablePage sizes the table from it; the
// two must change together.
struct JobCase {
    const char* name;
    std::uint32_t id;
    std::map<std::string, std::uint32_t> settings;
    std::uint32_t reserve;
    Code code;
    bool force_fill;
    Socket sockets[4];
    int failed;         // the DUT failed at power-up, -1 none
    const char* line;   // its line
};

std::vector<std::uint32_t> Blocks(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> v;
    for (std::uint32_t i = 0; i < count; ++i) v.push_back(first + i);
    return v;
}

// The number in the line is not the zero-based socket index: in fx41_mix_test.cpp socket 1 is
// reported as DUT3. Here index 2 happens to print as DUT2.
const char kTooMany16[] = "Found too many bad blocks: 17, on DUT2, max allowed is 16 \n";
// Replacements come from the device top downwards: 5 takes 1023, then 7 takes 1022. On socket 1
// block 1023 is itself bad, so 100 gets 1022. Socket 2 has one bad block more than the reserve of
// 16, and its empty lists are never compared. Socket 3 expects a table with a count of zero.
const Socket kFour[4] = {{{5, 7}, {{5, 1023}, {7, 1022}}, {{5, 1023}, {7, 1022}}},
                         {{100, 1023}, {{100, 1022}, {1023, 0xFFFF}}, {{100, 1022}}},
                         {Blocks(200, 17), {}, {}},
                         {{}, {}, {}}};
// Blocks 2 and 3 lie inside the front image but are left out, so the job must skip them. Each
// entry has to fall in 0..8 or 100..101, the two images the test builds.
const std::vector<std::uint32_t> kSelected = {0, 1, 4, 5, 6, 7, 8, 100, 101};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// JobCase.
void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

// The order matters: the PageEngine suite picks cases by index. In the last case the reserve is
// 1004..1023 and fills upwards, so 3 takes 1004; as 3 is not selected, that move is absent from
// moved and 1004 must stay unprogrammed.
const JobCase kCases[] = {
    {"Monahans", 108, {{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}}, 16, Code::kSixByte, false,
     {kFour[0], kFour[1], kFour[2], kFour[3]}, 2, kTooMany16},
    {"MonahansForceFill", 108,
     {{"MON: Number of Reserved blocks", 16}, {"Spare area", 1},
      {"MON: Force filling FF to reserved bad block tables", 1}},
     16, Code::kSixByte, true, {kFour[0], kFour[1], kFour[2], kFour[3]}, 2, kTooMany16},
    {"Bch", 248, {{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}}, 16, Code::kBch, false,
     {kFour[0], kFour[1], kFour[2], kFour[3]}, 2, kTooMany16},
    {"Atmel", 201, {{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}}, 16, Code::kAtmel, false,
     {kFour[0], kFour[1], kFour[2], kFour[3]}, 2, kTooMany16},
    {"Internal", 230, {{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}}, 16, Code::kInternal, false,
     {kFour[0], kFour[1], kFour[2], kFour[3]}, 2, kTooMany16},
    {"InternalV2", 233, {{"MON: Number of Reserved blocks", 16}, {"Spare area", 1}}, 16, Code::kSixByte, false,
     {kFour[0], kFour[1], kFour[2], kFour[3]}, 2, kTooMany16},
    {"BootRomUpward", 225, {{"RBA area: Number of blocks", 20}, {"Reserved block direction", 0},
                            {"RBA area: Start block", 1004}},
     20, Code::kBch, false,
     {{{3, 1005}, {{3, 1004}, {1005, 0xFFFF}}, {}}, {{}, {}, {}}, {{100}, {{100, 1004}}, {{100, 1004}}}, {{}, {}, {}}},
     -1, nullptr},
};

// Lays the expected table over a copy of the image page. Socket 0 of kFour starts 4E 52 02 00 05
// 00 FF 03 07 00 FE 03. The codes come last because they are computed over the finished table.
Bytes TablePage(const JobCase& c, const Socket& s, Bytes page)
{
    const auto put = [&](std::size_t at, std::uint32_t v) {
        page[at] = static_cast<std::uint8_t>(v);
        page[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    // Unused entries stay FF; with a reserve of 16 this clears 68 bytes, and the image's bytes
    // follow from there.
    std::memset(page.data(), 0xFF, 4 + 4 * c.reserve);
    page[0] = 0x4E;
    page[1] = 0x52;
    put(2, static_cast<std::uint32_t>(s.entries.size()));
    for (std::size_t j = 0; j < s.entries.size(); ++j) {
        put(4 + 4 * j, s.entries[j].first);
        put(6 + 4 * j, s.entries[j].second);
    }
    std::uint8_t* spare = page.data() + 2048;
    for (unsigned j = 0; j < 4; ++j) {
        if (c.code == Code::kSixByte) ECC_Monahans_6BYTE(page.data() + 512 * j, spare + 40 + 6 * j, 1);
        if (c.code == Code::kAtmel) ECC_Monahans_2_3BByte(page.data() + 512 * j, spare + 40 + 6 * j);
        if (c.code == Code::kInternal) std::memset(spare + 8 + 16 * j, 0xFF, 8);
    }
    // The 30 code bytes are stored in reverse at spare 32..61, so they end at page byte 2109.
    if (c.code == Code::kBch) {
        std::uint8_t e[30];
        CalBootRomEcc(page.data(), e);
        for (unsigned m = 0; m < 30; ++m) spare[32 + m] = e[29 - m];
    }
    return page;
}

// 0x80 is the NAND page-program command, so erases and reads do not count; the set folds a block's
// many page programs into one entry.
std::set<std::uint32_t> ProgrammedBlocks(SimBench& bench, int dut)
{
    std::set<std::uint32_t> blocks;
    for (const sim::NandOperation& op : bench.Part(dut).Operations())
        if (op.command == 0x80) blocks.insert(op.block);
    return blocks;
}

class MonahansJobs : public ::testing::TestWithParam<std::tuple<JobCase, sim::FpgaBuild>> {};

// Runs one whole job, then compares both the contents of each selected block and the set of blocks
// programmed, so a write to a wrong block is caught as well as a wrong byte.
TEST_P(MonahansJobs, EachSocketHoldsItsDataAndItsTablePage)
{
    const JobCase& c = std::get<0>(GetParam());
    SimBench bench(BenchFor(std::get<1>(GetParam())));
    skip2e2e::ImagePart front(0, 9), middle(100, 2);
    skip2e2e::SelectOnly(bench, c.id, kSelected);
    for (const auto& [k, v] : c.settings) bench.Host().SetValue(k, v);
    std::vector<std::uint32_t> bad[4];
    for (int d = 0; d < 4; ++d) bad[d] = c.sockets[d].bad;
    // Has to come before PowerUp, which is where the socket with too many bad blocks is rejected.
    bench.PlantBadBlocks(bad);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    std::vector<sim::FailReport> failed;
    if (c.failed >= 0) {
        EXPECT_TRUE(e2::HasLine(bench.Host(), c.line)) << bench.Host().EventLogText();
        failed.push_back({AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << c.failed), 0, 1});
    }
    // Compares the whole list, so an unexpected report from another socket fails too.
    EXPECT_EQ(bench.Host().FailReports(), failed);
    for (skip2e2e::ImagePart* part : {&front, &middle}) {
        ImagePageInfo w = part->Window();
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_EQ(bench.Host().FailReports(), failed) << "the other sockets program and verify";

    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        // A rejected socket must not have received a single page program, not even to block 0.
        if (dut == c.failed) {
            EXPECT_TRUE(ProgrammedBlocks(bench, dut).empty());
            continue;
        }
        const Socket& s = c.sockets[dut];
        std::set<std::uint32_t> want_blocks;
        for (std::uint32_t logical : kSelected) {
            const auto it = s.moved.find(logical);
            const std::uint32_t device = it == s.moved.end() ? logical : it->second;
            want_blocks.insert(device);
            skip2e2e::ImagePart& part = logical < 100 ? front : middle;
            for (std::uint32_t p = 0; p < e2::kPages; ++p) {
                Bytes want = part.Page(logical, p);
                if (logical == 0 && p == 63) want = TablePage(c, s, want);
                // Stops short of page 63, so the table page set just above survives the fill.
                if (logical == 0 && c.force_fill && p >= 40 && p < 63) want.assign(e2::kPageBytes, 0xFF);
                ASSERT_EQ(bench.Page(dut, device, p), want) << "logical " << logical << " page " << p;
            }
        }
        EXPECT_EQ(ProgrammedBlocks(bench, dut), want_blocks);
        // The expected page took its code from CalBootRomEcc, so equality alone would not expose
        // an error there; this tests the stored bytes by a separate property. 2110 is 2048 main
        // bytes plus spare 0..61, where the code ends.
        if (c.code == Code::kBch) {
            const Bytes table = bench.Page(dut, 0, 63);
            EXPECT_TRUE(reference::VanishesAtFirst32Powers(Bytes(table.begin(), table.begin() + 2110)));
        }
    }
}

// GoogleTest accepts only unique names of letters, digits and underscores here, which also binds
// the names in kCases.
std::string JobName(const ::testing::TestParamInfo<MonahansJobs::ParamType>& info)
{
    const sim::FpgaBuild b = std::get<1>(info.param);
    return std::string(std::get<0>(info.param).name) +
           (b == sim::FpgaBuild::Standard ? "Standard" : b == sim::FpgaBuild::SpeedUp ? "SpeedUp" : "FluxDrive");
}

INSTANTIATE_TEST_SUITE_P(Standard, MonahansJobs,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values(sim::FpgaBuild::Standard)),
                         JobName);
// Indices 1, 2 and 4 are MonahansForceFill, Bch and Internal; a case inserted ahead of them would
// silently change what these builds cover.
INSTANTIATE_TEST_SUITE_P(PageEngine, MonahansJobs,
                         ::testing::Combine(::testing::Values(kCases[1], kCases[2], kCases[4]),
                                            ::testing::Values(sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive)),
                         JobName);

}  // namespace
