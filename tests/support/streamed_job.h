// A scheme's job of a few image pieces, each in a window of its own, run
// alike on the standard and the Flux-Drive builds (where the host streams
// the pieces one after the other), and the devices it leaves compared page
// by page.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "data_job.h"
#include "image_blocks_e2e.h"
#include "ose.h"

namespace fdjob {

using Bad = std::array<std::vector<std::uint32_t>, 4>;
// Settings by name, set before the job.
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;

struct Range {
    std::uint32_t first, count;
};

inline bool ConsoleHas(const std::string& text) { return ose::ConsoleText().find(text) != std::string::npos; }

// The job of one scheme: the image pieces it programs, each in one window,
// with the maps selecting only their blocks.
class SchemeJob {
public:
    SchemeJob(std::uint32_t scheme, const std::vector<Range>& windows, const Bad& bad, const Settings& settings = {})
        : m_scheme(scheme), m_bad(bad), m_ranges(windows), m_settings(settings)
    {
        for (const Range& r : windows) {
            m_parts.emplace_back(r.first, r.count);
            for (std::uint32_t b = r.first; b < r.first + r.count; ++b) m_selected.push_back(b);
        }
    }

    // Sets up the bench for the job; on the Flux-Drive build the host
    // streams the pieces one after the other.
    void Prepare(SimBench& bench)
    {
        skip2e2e::SelectOnly(bench, m_scheme, m_selected);
        for (const auto& [name, value] : m_settings) bench.Host().SetValue(name, value);
        for (int s = 0; s < 4; ++s)
            for (std::uint32_t b : m_bad[s]) bench.PlantBadBlock(s, b);
        if (!bench.EngineFpga()) return;
        std::vector<std::uint8_t> stream;
        for (skip2e2e::ImagePart& part : m_parts) {
            ImagePageInfo w = part.Window();
            stream.insert(stream.end(), w.beg_data_p, w.end_data_p + 1);
        }
        bench.Host().SetImage(stream);
        bDisable_FD = false;  // as at module load
    }

    // The window of piece `k`, streamed on the Flux-Drive build.
    ImagePageInfo Window(SimBench& bench, std::size_t k)
    {
        ImagePageInfo w = m_parts[k].Window();
        if (bench.EngineFpga()) {
            w.src_kind = 4;
            w.stream_offset = 0;
            for (std::size_t j = 0; j < k; ++j)
                w.stream_offset += static_cast<std::uint64_t>(m_ranges[j].count) * e2::kBlockBytes;
        }
        return w;
    }

    std::size_t Windows() const { return m_parts.size(); }

private:
    std::uint32_t m_scheme;
    Bad m_bad;
    std::vector<Range> m_ranges;
    Settings m_settings;
    std::vector<skip2e2e::ImagePart> m_parts;
    std::vector<std::uint32_t> m_selected;
};

// Initialize and PowerUp, then each window of the job programmed and
// verified: every answer 0.
inline void StartProgramAndVerify(SimBench& bench, SchemeJob& job)
{
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    for (std::size_t k = 0; k < job.Windows(); ++k) {
        ImagePageInfo w = job.Window(bench, k);
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
}

// The same, then PowerDown: every answer 0.
inline void ProgramAndVerifyJob(SimBench& bench, SchemeJob& job)
{
    StartProgramAndVerify(bench, job);
    if (::testing::Test::HasFatalFailure()) return;
    EXPECT_EQ(bench.Nand()->PowerDown(), 0);
}

// Initialize and PowerUp, then the program of window `k`, which must raise:
// the error raised (the debug console holds what the program printed).
inline sim::HostException RefusedProgram(SimBench& bench, SchemeJob& job, std::size_t k = 0)
{
    StdNand* nand = bench.Nand();
    EXPECT_EQ(nand->Initialize(), 0);
    EXPECT_EQ(nand->PowerUp(), 0);
    ose::ConsoleClear();
    ImagePageInfo w = job.Window(bench, k);
    return e2::Raised([&] { nand->Program(w); });
}

// Every page some device holds (main and spare), by DUT, block and page.
using Devices = std::map<std::tuple<int, std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>>;

inline Devices StoredPages(SimBench& bench)
{
    Devices out;
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t block = 0; block < e2::kDevBlocks; ++block)
            for (std::uint32_t p = 0; p < e2::kPages; ++p)
                if (bench.Part(s).PageStored(block, p)) out[std::make_tuple(s, block, p)] = bench.Page(s, block, p);
    return out;
}

// Names the first page in which two sets of devices differ.
inline ::testing::AssertionResult SameDevices(const Devices& a, const Devices& b)
{
    const std::vector<std::uint8_t> blank(e2::kPageBytes, 0xFF);
    auto page = [&](const Devices& d, const Devices::key_type& k) -> const std::vector<std::uint8_t>& {
        auto it = d.find(k);
        return it == d.end() ? blank : it->second;
    };
    std::size_t programmed = 0;
    for (const Devices* d : {&a, &b})
        for (const auto& entry : *d) {
            if (entry.second != blank) ++programmed;
            if (page(a, entry.first) != page(b, entry.first))
                return ::testing::AssertionFailure() << "DUT " << std::get<0>(entry.first) << " block "
                                                     << std::get<1>(entry.first) << " page " << std::get<2>(entry.first);
        }
    if (programmed == 0) return ::testing::AssertionFailure() << "nothing was programmed";
    return ::testing::AssertionSuccess();
}

}  // namespace fdjob
