// The schemes written as changes of the QMP partition scheme (ID 26):
// "Marvell File System" (105), "Infinion Multiple Partitions style" (136),
// "Multiple Parition Skip for MLC" (153), "BroadCom XOR Remapping" (86),
// "Harman Multiple Partition style" (190) and its V2 (221), "QMP with
// Special BB Mark" (219) and "QMP with BRCM ECC" (231).  Each is first run
// beside ID 26 on the same settings and bad blocks, and must differ from it
// exactly where its own rule says; then the edge cases of each rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "partition_settings.h"
#include "scheme_on_host.h"

namespace {

using parttest::Part;
using scheme_test::SchemeOnHost;

constexpr std::uint32_t U = 0xFFFFFFFF;
constexpr std::uint32_t kProbedBlocks = 140;  // logical blocks whose maps are compared (the partitions end at 135)

using Lists = std::vector<std::vector<std::uint32_t>>;  // per DUT

// ---- the common job: 16 used partitions, four sockets with bad blocks ----

// Partition n (0..15): blocks 8 + 8n .. 15 + 8n, five data blocks.
std::vector<Part> SixteenPartitions()
{
    std::vector<Part> parts;
    for (std::uint32_t n = 0; n < 16; ++n) parts.push_back({8 + 8 * n, 15 + 8 * n, 5});
    return parts;
}

void CommonSettings(sim::SimHost& host)
{
    parttest::SetQmp(host, SixteenPartitions());
    host.SetValue("Special BB Mark Valid", 1);
    host.SetValue("Bad Block Marker Offset", 10);
    // V2: partition 5 ends at page 10 of its last data block (44); 6 wraps (whole block); 7 to 16 whole.
    host.SetValue("QMP Partition 5 validpagecnt", 4 * 64 + 10);
    host.SetValue("QMP Partition 6 validpagecnt", 100);
    for (unsigned n = 7; n <= 16; ++n) host.SetValue("QMP Partition " + std::to_string(n) + " validpagecnt", 5 * 64);
    // 219's page check.
    host.SetValue("BBM location Page within Block", 1);
    host.SetValue("BBM location Pages", 3);
    host.SetValue("BBM location in Main Area", 100);
    host.SetValue("BBM bytes in Main Area", 4);
}

// DUT 1 has one bad block more than partition 1's three spare blocks.
const Lists kBad = {{10}, {17, 18, 19, 20}, {}, {40, 130}};

struct Probe {
    std::uint32_t block, page;
    bool operator==(const Probe& o) const { return block == o.block && page == o.page; }
};
void PrintTo(const Probe& p, std::ostream* os) { *os << "(" << p.block << ", " << p.page << ")"; }

// Pages asked for while the host runs operation 3; image page (44, 3) is blank.
const Probe kProbes[] = {{36, 63}, {43, 63}, {44, 3}, {44, 10}, {44, 11}, {44, 63}, {52, 63}};
constexpr Probe kBlankProbe = {44, 3};

// What a scheme shows of itself on the common job.
struct Observed {
    std::string init_console;                // construction and Initialize
    std::vector<std::string> init_log;       // Initialize's event-log lines
    std::vector<std::uint32_t> deselected;   // map 1
    std::uint32_t commits = 0;
    int has_mark = 0;
    std::vector<std::uint16_t> table;        // up to the end code
    std::uint32_t style = 0;
    std::uint32_t prog_blocks = 0, read_blocks = 0;
    std::vector<std::string> power_up_log;   // BadBlocksReadNotify's lines
    std::vector<sim::FailReport> fails;
    Lists maps;                              // per DUT, logical 0 .. kProbedBlocks - 1
    std::vector<Probe> dataless;             // probes that got no data
    std::string probe_console;
    std::string dtor;
};

Observed Observe(std::uint32_t id, const std::function<void(sim::SimHost&)>& settings, const Lists& bad)
{
    Observed o;
    SchemeOnHost s;
    s.Host().SetSocketsInJob(0xF);
    s.Host().SetMapRange(1, 0, 1024, true);
    settings(s.Host());
    s.Build(id);
    o.init_console = ose::ConsoleText();
    o.init_log.assign(s.Host().EventLog().begin() + 1, s.Host().EventLog().end());  // but the scheme's name
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (!s.Host().MapSelected(1, b)) o.deselected.push_back(b);
    o.commits = s.Host().MapCommits();
    o.has_mark = s.scheme->HasSpecialBBmark();
    if (const std::uint16_t* t = s.scheme->GetSpecialBBmark())
        for (std::uint32_t k = 0; k < 300; ++k) {
            o.table.push_back(t[k]);
            if (t[k] == 15) break;
        }
    o.style = s.scheme->BB_QueryStyle();
    o.prog_blocks = s.scheme->NumBlocksProgGet();
    o.read_blocks = s.scheme->NumBlocksReadGet();

    scheme_test::BadBlocks masks;
    for (std::uint8_t dut = 0; dut < 4; ++dut)
        for (std::uint32_t b : bad[dut]) masks[b] |= static_cast<std::uint8_t>(1u << dut);
    EXPECT_EQ(s.PowerUp(masks), 0);
    o.power_up_log = s.ChecksLog();
    o.fails = s.Host().FailReports();
    o.maps.resize(4);
    for (std::uint32_t l = 0; l < kProbedBlocks; ++l) {
        const scheme_test::Phys phys = s.Translate(l);
        for (int i = 0; i < 4; ++i) o.maps[i].push_back(phys[i]);
    }

    s.MakeImage(36, 17);
    std::fill_n(s.ImagePage(kBlankProbe.block, kBlankProbe.page), s.PageBytes(), 0xFF);
    s.Host().SetCurrentOp(3);
    ose::ConsoleClear();
    for (const Probe& p : kProbes) {
        const SchemeOnHost::Page page = s.PageData(p.block, p.page);
        EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON) << p.block << ":" << p.page;
        if (!page.data[0]) {
            o.dataless.push_back(p);
            continue;
        }
        for (int i = 0; i < 4; ++i) EXPECT_EQ(page.data[i], s.ImagePage(p.block, p.page)) << p.block << ":" << p.page;
    }
    o.probe_console = ose::ConsoleText();
    o.dtor = s.Destroy();
    EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    return o;
}

// ---- the expected differences ----

std::string WithFirstLine(const std::string& text, const std::string& line)
{
    return line + text.substr(text.find('\n') + 1);
}

// The short-of-blocks line with the socket named "DUT<n>".
void DutLine(Observed& o)
{
    for (std::string& line : o.power_up_log) {
        const std::size_t at = line.find(" on SKT ");
        if (at != std::string::npos) line.replace(at, 8, " on DUT");
    }
}

std::vector<std::uint16_t> Table(std::uint32_t entries, const std::vector<std::uint32_t>& marked, std::uint16_t code)
{
    std::vector<std::uint16_t> t(entries, 0);
    for (std::uint32_t k : marked) t[k] = code;
    t[entries - 1] = 15;
    return t;
}

void ImpSettings(sim::SimHost& host)
{
    CommonSettings(host);
    for (unsigned n = 1; n <= 16; ++n)
        for (const char* kind : {" Start", " End", " Length"}) host.RemoveSetting("QMP Partition " + std::to_string(n) + kind);
    parttest::SetImp(host, SixteenPartitions());
}

struct VariantCase {
    const char* name;
    std::uint32_t id;
    std::function<void(sim::SimHost&)> settings;
    std::uint32_t bad_xor;  // the row's bad blocks: the common ones XOR this
    std::function<void(Observed&)> expect;  // ID 26's observation, changed into the row's
};

void PrintTo(const VariantCase& c, std::ostream* os) { *os << c.name; }

const VariantCase kVariants[] = {
    {"marvell_105", 105, CommonSettings, 0,
     [](Observed& o) {
         // A used 16th partition keeps its blocks past its data; no commit; the fixed table.
         o.deselected.erase(std::find(o.deselected.begin(), o.deselected.end(), 133u), o.deselected.end());
         o.commits = 0;
         o.table = {3, 0, 0, 0, 0, 3, 15};
         DutLine(o);
         o.dtor = WithFirstLine(o.dtor, "BBMgr_Marvell: dtor\n");
     }},
    {"infinion_136", 136, ImpSettings, 0,
     [](Observed& o) {
         o.table = Table(55, {0, 52, 53}, 3);
         DutLine(o);
         o.dtor = WithFirstLine(o.dtor, "BBMgr_InfinionMPF: dtor\n");
     }},
    {"mlc_153", 153, CommonSettings, 0,
     [](Observed& o) {
         // The 64-entry table is the spare-byte table on this part.
         o.dataless = {kBlankProbe};
         o.probe_console = "Page Skip on Blk = 44, Page = 3\n";
         DutLine(o);
         o.dtor = WithFirstLine(o.dtor, "BBMgr_SkipMPF_MLC: dtor\n");
     }},
    {"xor_remapping_86", 86, CommonSettings, 0x3E0,
     [](Observed& o) {
         // The same skips in the window's numbering (device block XOR 0x3E0 on this part), no table.
         for (auto& map : o.maps)
             for (std::uint32_t& b : map)
                 if (b != U) b ^= 0x3E0;
         o.table.clear();
         o.has_mark = 0;
         o.init_console += "m_dev_blocks = 1024, m_dwStartOffset = 0x18000000\n";
         DutLine(o);
         o.dtor = WithFirstLine(o.dtor, "BBMgr_BH200_Broadcom: dtor\n");
     }},
    {"harman_190", 190, CommonSettings, 0,
     [](Observed& o) {
         DutLine(o);
         o.dtor = WithFirstLine(o.dtor, "BBMgr_HarmanMPF: dtor\n");
     }},
    {"qmp_special_mark_219", 219, CommonSettings, 0,
     [](Observed& o) {
         o.init_console = "BBMgr_QMP_spBBM construct\nBBMgr_QMP_spBBM Initialize()\n" + o.init_console;
         for (const char* line :
              {"If use the BBM specified BBM detection, then:\n",
               "BB location in Main Area: #100(byte or word, depends on device, 0 based), takes #4 bytes\n",
               "In page #1 to #3, (0 based) of each block\n", "----------------------------------------------\n"})
             o.init_log.push_back(line);
         o.style = BBMARK_PAGECHECK;
         o.dtor = "BBMgr_QMP_spBBM Destruct()\n" + o.dtor;
     }},
    {"harman_v2_221", 221, CommonSettings, 0,
     [](Observed& o) {
         // Partition 5's last data block (44) past page 10; partition 6's count wraps.
         o.dataless = {{44, 11}, {44, 63}};
         DutLine(o);
         o.dtor = WithFirstLine(o.dtor, "BBMgr_HarmanMPF_V2: dtor\n");
     }},
    {"qmp_brcm_ecc_231", 231, CommonSettings, 0,
     [](Observed& o) {
         o.init_console = "BBMgr_QMP_BRCM_ECC construct\nBBMgr_QMP_BRCM_ECC Initialize()\n" + o.init_console;
         o.dtor = "BBMgr_QMP_BRCM_ECC Destruct()\n" + o.dtor;
     }},
};

class QmpVariant : public ::testing::TestWithParam<VariantCase> {};

TEST_P(QmpVariant, DiffersFromIdTwentySixExactlyWhereItsRuleSays)
{
    const VariantCase& c = GetParam();
    const Observed qmp = Observe(26, CommonSettings, kBad);
    // The reference itself: DUT 1 fails in partition 1, and the blank page is programmed.
    ASSERT_EQ(qmp.fails, std::vector<sim::FailReport>{parttest::ShortOf(1)});
    ASSERT_EQ(qmp.power_up_log, std::vector<std::string>{"Not enough blocks in partition 1 on SKT 3 \n"});
    ASSERT_TRUE(qmp.dataless.empty());

    Lists bad = kBad;
    for (auto& list : bad)
        for (std::uint32_t& b : list) b ^= c.bad_xor;
    const Observed got = Observe(c.id, c.settings, bad);
    Observed want = qmp;
    c.expect(want);

    EXPECT_EQ(got.init_console, want.init_console);
    EXPECT_EQ(got.init_log, want.init_log);
    EXPECT_EQ(got.deselected, want.deselected);
    EXPECT_EQ(got.commits, want.commits);
    EXPECT_EQ(got.has_mark, want.has_mark);
    EXPECT_EQ(got.table, want.table);
    EXPECT_EQ(got.style, want.style);
    EXPECT_EQ(got.prog_blocks, want.prog_blocks);
    EXPECT_EQ(got.read_blocks, want.read_blocks);
    EXPECT_EQ(got.power_up_log, want.power_up_log);
    EXPECT_EQ(got.fails, want.fails);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(got.maps[i], want.maps[i]) << "DUT " << i;
    EXPECT_EQ(got.dataless, want.dataless);
    EXPECT_EQ(got.probe_console, want.probe_console);
    EXPECT_EQ(got.dtor, want.dtor);
}

INSTANTIATE_TEST_SUITE_P(Partitions, QmpVariant, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<VariantCase>& i) { return std::string(i.param.name); });

}  // namespace
