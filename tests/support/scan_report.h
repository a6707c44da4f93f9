// The power-up scan's report on the simulated programmer: the bad-block
// lines it posts per socket, and a scan run end to end against the lists
// each socket's line must name.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "sim_fixture.h"

namespace scantest {

using List = std::vector<std::uint32_t>;
using Settings = std::map<std::string, std::uint32_t>;

// The power-up's bad-block report lines, one per socket (DUT 0 first).
inline std::vector<std::string> BadBlockLines(const sim::SimHost& host)
{
    std::vector<std::string> lines;
    for (const std::string& l : host.EventLog())
        if (l.rfind("Skt", 0) == 0 && l.find(" bad blocks= ") != std::string::npos) lines.push_back(l);
    return lines;
}

// The line DUT `dut` reports for these bad blocks.
inline std::string BadBlockLine(int dut, const List& bad)
{
    char head[40];
    std::snprintf(head, sizeof head, "Skt%d bad blocks= <%2u>", 4 - dut, static_cast<unsigned>(bad.size()));
    std::string line = head;
    for (std::uint32_t b : bad) line += " " + std::to_string(b) + ",";
    return line;
}

// Scheme `id` with its settings.
inline void Select(SimBench& bench, std::uint32_t id, const Settings& settings)
{
    bench.Host().SetValue("Bad block handling type", id);
    for (const auto& s : settings) bench.Host().SetValue(s.first, s.second);
}

// One scheme's scan of the same planted marks: the blocks each DUT must report.
struct ScanCase {
    const char* name;
    std::uint32_t id;
    Settings settings;
    List bad[4];
};

// Initialize, PowerUp and PowerDown: each socket reports `bad`, no socket fails.
inline void ExpectScanReports(SimBench& bench, const List (&bad)[4])
{
    StdNand& nand = *bench.Nand();
    ASSERT_EQ(nand.Initialize(), 0);
    ASSERT_EQ(nand.PowerUp(), 0);
    std::vector<std::string> want;
    for (int dut = 0; dut < 4; ++dut) want.push_back(BadBlockLine(dut, bad[dut]));
    EXPECT_EQ(BadBlockLines(bench.Host()), want);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    nand.PowerDown();
}

// Each case on a fresh bench with the marks `plant` writes.
template <std::size_t N>
void ExpectScans(const ScanCase (&cases)[N], const std::function<void(SimBench&)>& plant)
{
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimBench bench;
        Select(bench, c.id, c.settings);
        plant(bench);
        ExpectScanReports(bench, c.bad);
    }
}

}  // namespace scantest
