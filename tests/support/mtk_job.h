// The MTK schemes' jobs on the simulated programmer: what lands on a socket's
// device checked page by page against the image or the pages the scheme
// patched for that socket.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "data_job.h"

namespace mtkjob {

using Bytes = std::vector<std::uint8_t>;
using Places = std::map<std::uint32_t, std::uint32_t>;    // logical -> physical
using PageKey = std::pair<std::uint32_t, std::uint32_t>;  // logical block, page
using Patched = std::map<PageKey, Bytes>;                 // the pages a socket gets instead of the image's

inline Bytes ImagePage(const Bytes& image, std::uint32_t block, std::uint32_t page)
{
    auto first = image.begin() + static_cast<std::ptrdiff_t>(block) * e2::kBlockBytes + page * e2::kPageBytes;
    return Bytes(first, first + e2::kPageBytes);
}

// Each programmed logical block's device block holds, page by page, what
// `want` (logical block, page) gives; no other block got a program command.
template <class Want>
void ExpectDeviceHolds(SimBench& bench, int dut, const Places& places, Want want)
{
    std::set<std::uint32_t> used;
    for (const auto& [logical, physical] : places) {
        used.insert(physical);
        for (std::uint32_t p = 0; p < e2::kPages; ++p) {
            const Bytes expected = want(logical, p);
            const Bytes got = bench.Page(dut, physical, p);
            if (got != expected) {
                std::size_t k = 0;
                while (got[k] == expected[k]) ++k;
                ADD_FAILURE() << "DUT " << dut << " logical " << logical << " on block " << physical << " page " << p
                              << ": first difference at byte " << k;
                break;
            }
        }
    }
    for (const sim::NandOperation& op : bench.Part(dut).Operations()) {
        if (op.command != 0x80) continue;
        EXPECT_TRUE(used.count(op.block)) << "DUT " << dut << " programmed block " << op.block;
    }
}

// The image's pages, or the patched ones.
inline void ExpectDevice(SimBench& bench, int dut, const Bytes& image, const Places& places, const Patched& patched)
{
    ExpectDeviceHolds(bench, dut, places, [&](std::uint32_t logical, std::uint32_t page) {
        const auto it = patched.find({logical, page});
        return it != patched.end() ? it->second : ImagePage(image, logical, page);
    });
}

// The job's scheme `id` (its settings already on the host): map 0 every
// block, map 1 only `program`, the factory bad blocks planted; Initialize,
// PowerUp and Erase as the host runs them.
inline StdNand* StartJob(SimBench& bench, std::uint32_t id, const std::set<std::uint32_t>& program,
                         const std::array<std::set<std::uint32_t>, 4>& bad)
{
    sim::SimHost& host = bench.Host();
    host.SetValue("Bad block handling type", id);
    host.SetMapRange(0, 0, sim::SimHost::kMapBlocks, true);
    host.SetMapRange(1, 0, sim::SimHost::kMapBlocks, false);
    for (std::uint32_t b : program) host.SetMap(1, b, true);
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b : bad[s]) bench.PlantBadBlock(s, b);
    StdNand* nand = bench.Nand();
    EXPECT_EQ(nand->Initialize(), 0);
    EXPECT_EQ(nand->PowerUp(), 0);
    EXPECT_EQ(nand->Erase(), 0);
    return nand;
}

// The blocks of `image` a job programs, each filled as e2::MakeImage fills
// one (seeded by its number), the image grown to hold them.
inline void FillBlocks(Bytes& image, const std::set<std::uint32_t>& blocks)
{
    for (std::uint32_t b : blocks) {
        const Bytes block = e2::MakeImage(1, b + 7);
        const std::size_t at = static_cast<std::size_t>(b) * e2::kBlockBytes;
        if (image.size() < at + block.size()) image.resize(at + block.size(), 0);
        std::copy(block.begin(), block.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
    }
}

// A program of the window over image blocks [0, blocks) taken from the
// image stream (the Flux-Drive build), which must raise: the error.
inline sim::HostException ProgramStreamed(SimBench& bench, StdNand* nand, std::uint32_t blocks)
{
    auto& image = const_cast<Bytes&>(bench.Host().Image());
    ImagePageInfo w = e2::Window(image, 0, blocks);
    w.src_kind = 4;
    w.stream_offset = 0;
    return e2::Raised([&] { nand->Program(w); });
}

// No socket got a program command.
inline void ExpectNothingProgrammed(SimBench& bench)
{
    for (int s = 0; s < 4; ++s)
        for (const sim::NandOperation& op : bench.Part(s).Operations()) EXPECT_NE(op.command, 0x80) << "DUT " << s;
}

// Programs and verifies the window over image blocks [0, blocks) of the host's own image.
inline void ProgramAndVerify(SimBench& bench, StdNand* nand, std::uint32_t blocks)
{
    auto& image = const_cast<Bytes&>(bench.Host().Image());
    ImagePageInfo w = e2::Window(image, 0, blocks);
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(nand->Verify(w), 0);
}

}  // namespace mtkjob
