// A partition scheme built through the registry on the simulated host, with
// the partition settings as rows, a power-up from per-socket bad-block
// lists, and the maps read back through BlockNumTranslate.
#pragma once

#include <string>
#include <vector>

#include "bbm_fixture.h"
#include "partition_settings.h"

namespace parttest {

using BadLists = std::vector<std::uint32_t>[4];

class PartitionTest : public bbmtest::SchemeTest {
protected:
    void SetUp() override
    {
        SchemeTest::SetUp();
        Host().SetSocketsInJob(0xF);
    }
    void TearDown() override
    {
        if (scheme) scheme->DeleteObj();
        scheme = nullptr;
        SchemeTest::TearDown();
    }

    sim::SimHost& Host() { return p.Host(); }

    void SetQmp(const std::vector<Part>& parts) { parttest::SetQmp(Host(), parts); }
    void SetSmpBlocks(const std::vector<Part>& parts) { parttest::SetSmp(Host(), parts); }

    BadBlockMgr* Start(std::uint32_t id)
    {
        scheme = Build(id);
        scheme->Initialize();
        return scheme;
    }

    // The power-up's report to the scheme; the answer of BadBlocksReadNotify.
    int PowerUp(const BadLists& bad)
    {
        Report(scheme, bad);
        scheme->ReportBackBadBlock(nullptr);
        return scheme->BadBlocksReadNotify();
    }

    std::vector<std::uint32_t> Map(int socket, std::uint32_t first, std::uint32_t last)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t l = first; l <= last; ++l) {
            std::uint32_t phys[4];
            scheme->BlockNumTranslate(l, phys);
            out.push_back(phys[socket]);
        }
        return out;
    }

    // Blocks of map 1 in [first, last] that are not selected.
    std::vector<std::uint32_t> Deselected(std::uint32_t first = 0, std::uint32_t last = 1023)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t b = first; b <= last; ++b)
            if (!Host().MapSelected(1, b)) out.push_back(b);
        return out;
    }

    // Blocks of map 1 in [first, last] that are selected.
    std::vector<std::uint32_t> Selected(std::uint32_t first, std::uint32_t last)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t b = first; b <= last; ++b)
            if (Host().MapSelected(1, b)) out.push_back(b);
        return out;
    }

    // The failure reports that name DUT `dut`.
    std::vector<sim::FailReport> FailReportsOf(int dut)
    {
        std::vector<sim::FailReport> out;
        for (const sim::FailReport& r : Host().FailReports())
            if (r.dut_mask & (1u << dut)) out.push_back(r);
        return out;
    }

    // The event-log lines that hold `text`.
    std::vector<std::string> LinesWith(const std::string& text)
    {
        std::vector<std::string> out;
        for (const std::string& line : Host().EventLog())
            if (line.find(text) != std::string::npos) out.push_back(line);
        return out;
    }

    static std::vector<std::uint32_t> Range(std::uint32_t first, std::uint32_t last)
    {
        std::vector<std::uint32_t> out;
        for (std::uint32_t b = first; b <= last; ++b) out.push_back(b);
        return out;
    }

    void SelectAll() { Host().SetMapRange(1, 0, 1024, true); }

    BadBlockMgr* scheme = nullptr;
};

}  // namespace parttest
