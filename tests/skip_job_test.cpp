// The first skip family on the simulated programmer, as the host drives a
// job: the marks each scheme's power-up scan reads, and what lands on each
// device.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace {

using List = std::vector<std::uint32_t>;
using Settings = std::map<std::string, std::uint32_t>;

// The power-up's bad-block report lines, one per socket (DUT 0 first).
std::vector<std::string> BadBlockLines(sim::SimHost& host)
{
    std::vector<std::string> lines;
    for (const std::string& l : host.EventLog())
        if (l.rfind("Skt", 0) == 0 && l.find(" bad blocks= ") != std::string::npos) lines.push_back(l);
    return lines;
}

std::string Line(int dut, const List& bad)
{
    char head[40];
    std::snprintf(head, sizeof head, "Skt%d bad blocks= <%2u>", 4 - dut, static_cast<unsigned>(bad.size()));
    std::string line = head;
    for (std::uint32_t b : bad) line += " " + std::to_string(b) + ",";
    return line;
}

void Select(SimBench& bench, std::uint32_t id, const Settings& settings)
{
    bench.Host().SetValue("Bad block handling type", id);
    for (const auto& s : settings) bench.Host().SetValue(s.first, s.second);
}

struct MarkCase {
    const char* name;
    std::uint32_t id;
    Settings settings;
    List bad[4];
};

TEST(SkipJob, EachSchemesScanReadsTheMarksWhereItLooks)
{
    // Marks on pages 0 and 1: DUT 0 block 7 spare bytes 0 and 5, DUT 1 block 8
    // byte 0, DUT 2 block 9 byte 5, DUT 3 block 10 bytes 0, 2 and 5.
    const MarkCase cases[] = {
        {"special mark, offset 0", 60, {{"Bad Block Marker Offset", 0}}, {{7}, {}, {}, {10}}},
        {"special mark, offset 2", 60, {{"Bad Block Marker Offset", 2}}, {{}, {}, {}, {10}}},
        {"Magellan: byte 5 alone", 150, {}, {{7}, {}, {9}, {10}}},
        {"Thales: factory byte 0", 23, {}, {{7}, {8}, {}, {10}}},
    };
    for (const MarkCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimBench bench;
        Select(bench, c.id, c.settings);
        for (std::uint32_t page : {0u, 1u}) {
            bench.WriteSpare(0, 7, page, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
            bench.WriteSpare(1, 8, page, 0, {0x00});
            bench.WriteSpare(2, 9, page, 5, {0x00});
            bench.WriteSpare(3, 10, page, 0, {0x00, 0xFF, 0x00, 0xFF, 0xFF, 0x00});
        }
        StdNand& nand = *bench.Nand();
        ASSERT_EQ(nand.Initialize(), 0);
        ASSERT_EQ(nand.PowerUp(), 0);
        std::vector<std::string> want;
        for (int dut = 0; dut < 4; ++dut) want.push_back(Line(dut, c.bad[dut]));
        EXPECT_EQ(BadBlockLines(bench.Host()), want);
        EXPECT_TRUE(bench.Host().FailReports().empty());
        nand.PowerDown();
    }
}

}  // namespace
