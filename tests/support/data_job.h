// Helpers for the end-to-end tests of the engine's data operations: an
// image, its windows, the expected placement of image blocks on each
// socket, and page checks against the simulated parts.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "host_checks.h"
#include "sim_fixture.h"

namespace e2 {

using Op = AlgorithmTypes::DEV_OP_E;

constexpr std::uint32_t kPageBytes = 2112;
constexpr std::uint32_t kPages = 64;
constexpr std::uint32_t kBlockBytes = kPageBytes * kPages;
constexpr std::uint32_t kDevBlocks = 1024;
constexpr std::uint32_t kMarkColumn = 2048;  // spare byte 0 of a page
constexpr std::uint32_t kSkip = 1;           // "Skip Bad Blocks"

// Image of `blocks` blocks: pseudo-random bytes, with spare byte 0 of every
// page 0xFF (the bad-block mark position stays clean).
inline std::vector<std::uint8_t> MakeImage(std::uint32_t blocks, std::uint32_t seed = 1)
{
    std::vector<std::uint8_t> image(static_cast<std::size_t>(blocks) * kBlockBytes);
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < image.size(); ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        image[i] = static_cast<std::uint8_t>(x >> 8);
        if (i % kPageBytes == kMarkColumn) image[i] = 0xFF;
    }
    return image;
}

// The host's window over image blocks [first, first + count).
inline ImagePageInfo Window(std::vector<std::uint8_t>& image, std::uint32_t first, std::uint32_t count)
{
    ImagePageInfo w{};
    w.beg_data_p = image.data() + static_cast<std::size_t>(first) * kBlockBytes;
    w.end_data_p = w.beg_data_p + static_cast<std::size_t>(count) * kBlockBytes - 1;
    w.data_offset = first * kBlockBytes;
    w.first_block = first;
    w.num_blocks = count;
    w.src_kind = 0;
    w.stream_offset = ~std::uint64_t{0};
    return w;
}

inline std::vector<std::uint8_t> ImagePage(const std::vector<std::uint8_t>& image, std::uint32_t block,
                                           std::uint32_t page)
{
    auto first = image.begin() + static_cast<std::ptrdiff_t>(block * kBlockBytes + page * kPageBytes);
    return std::vector<std::uint8_t>(first, first + kPageBytes);
}

// Where "Skip Bad Blocks" puts logical block `l` on a socket with these bad blocks.
inline std::uint32_t SkipPlace(std::uint32_t l, const std::set<std::uint32_t>& bad)
{
    std::uint32_t b = 0;
    for (std::uint32_t good = 0;; ++b) {
        if (bad.count(b)) continue;
        if (good++ == l) return b;
    }
}

// The job's settings and maps: scheme `id`, blocks [0, selected) in map 1
// and map 0, the rest out of both.
inline void Configure(SimBench& bench, std::uint32_t id, std::uint32_t selected)
{
    sim::SimHost& host = bench.Host();
    host.SetValue("Bad block handling type", id);
    host.SetMapRange(1, 0, sim::SimHost::kMapBlocks, false);
    host.SetMapRange(0, 0, sim::SimHost::kMapBlocks, false);
    host.SetMapRange(1, 0, selected, true);
    host.SetMapRange(0, 0, selected, true);
}

// Configure, Initialize and PowerUp: the engine ready for its data operations.
inline StdNand* StartJob(SimBench& bench, std::uint32_t id, std::uint32_t selected)
{
    Configure(bench, id, selected);
    StdNand* nand = bench.Nand();
    nand->Initialize();
    nand->PowerUp();
    return nand;
}

// Gives every socket a fresh part: all stored pages blank, no faults.
inline void InsertNewParts(SimBench& bench)
{
    for (int s = 0; s < 4; ++s) {
        sim::NandPart& part = bench.Part(s);
        part.Faults().Clear();
        for (std::uint32_t b = 0; b < kDevBlocks; ++b)
            for (std::uint32_t p = 0; p < kPages; ++p)
                if (part.PageStored(b, p)) part.Poke(b, p, 0, std::vector<std::uint8_t>(kPageBytes, 0xFF));
        part.ClearOperations();
    }
    bench.Host().SetSocketsInJob(0xF);
}

// Compares a socket's device block with an image block, page by page (main
// and spare); names the first differing byte.
inline ::testing::AssertionResult BlockHolds(const SimBench& bench, int dut, std::uint32_t device_block,
                                             const std::vector<std::uint8_t>& image, std::uint32_t image_block)
{
    for (std::uint32_t p = 0; p < kPages; ++p) {
        std::vector<std::uint8_t> got = bench.Page(dut, device_block, p);
        std::vector<std::uint8_t> want = ImagePage(image, image_block, p);
        for (std::uint32_t k = 0; k < kPageBytes; ++k) {
            if (got[k] != want[k])
                return ::testing::AssertionFailure()
                       << "DUT " << dut << " block " << device_block << " page " << p << " byte " << k << ": 0x"
                       << std::hex << int(got[k]) << " want 0x" << int(want[k]) << " (image block " << std::dec
                       << image_block << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult BlockBlank(const SimBench& bench, int dut, std::uint32_t device_block)
{
    for (std::uint32_t p = 0; p < kPages; ++p)
        if (!bench.Blank(dut, device_block, p))
            return ::testing::AssertionFailure() << "DUT " << dut << " block " << device_block << " page " << p
                                                 << " not blank";
    return ::testing::AssertionSuccess();
}

// Device block -> the image block it holds, on one socket.
using Placement = std::map<std::uint32_t, std::uint32_t>;

// Each device block of `placed` holds its image block; every other block of
// [0, last] but the socket's bad blocks stays blank.
inline void ExpectPlacement(const SimBench& bench, int dut, const std::vector<std::uint8_t>& image,
                            const Placement& placed, std::uint32_t last, const std::vector<std::uint32_t>& bad = {})
{
    for (const auto& p : placed) EXPECT_TRUE(BlockHolds(bench, dut, p.first, image, p.second));
    for (std::uint32_t b = 0; b <= last; ++b) {
        if (placed.count(b) || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        EXPECT_TRUE(BlockBlank(bench, dut, b)) << "DUT " << dut << " block " << b;
    }
}

// Each device block of `placed` (device block -> the image block it holds)
// holds its image block on DUT `dut`; every other block of `checked` but
// the DUT's bad blocks is blank.
inline void ExpectPlaced(const SimBench& bench, int dut, const std::vector<std::uint8_t>& image,
                         const std::map<std::uint32_t, std::uint32_t>& placed, const std::vector<std::uint32_t>& checked,
                         const std::vector<std::uint32_t>& bad = {})
{
    for (const auto& p : placed) EXPECT_TRUE(BlockHolds(bench, dut, p.first, image, p.second));
    for (std::uint32_t b : checked) {
        if (placed.count(b) || std::find(bad.begin(), bad.end(), b) != bad.end()) continue;
        EXPECT_TRUE(BlockBlank(bench, dut, b));
    }
}

// The single-socket port reads DUT `dut` from now on (resource 6 bits 8-9).
inline void SelectReadDut(SimBench& bench, int dut)
{
    sim::NandFpga& fpga = bench.Fpga();
    fpga.SetDutStatus(static_cast<std::uint16_t>((fpga.DutStatus() & ~0x0300u) | (static_cast<unsigned>(dut) << 8)));
}

// Pages of `block` the engine sent a program command for on DUT `dut`.
inline std::set<std::uint32_t> ProgrammedPages(SimBench& bench, int dut, std::uint32_t block)
{
    std::set<std::uint32_t> pages;
    for (const sim::NandOperation& op : bench.Part(dut).Operations())
        if (op.command == 0x80 && op.block == block) pages.insert(op.page);
    return pages;
}

// Device blocks the engine sent a program command for on DUT `dut`.
inline std::set<std::uint32_t> ProgrammedBlocks(SimBench& bench, int dut)
{
    std::set<std::uint32_t> blocks;
    for (const sim::NandOperation& op : bench.Part(dut).Operations())
        if (op.command == 0x80) blocks.insert(op.block);
    return blocks;
}

// Device block -> what it holds: its 64 pages, main and spare.
using DeviceBlocks = std::map<std::uint32_t, std::vector<std::vector<std::uint8_t>>>;

// DUT `dut` was programmed in exactly the blocks of `want`, and each holds
// its pages; names the first differing byte.
inline ::testing::AssertionResult DeviceHolds(SimBench& bench, int dut, const DeviceBlocks& want)
{
    std::set<std::uint32_t> blocks;
    for (const auto& entry : want) blocks.insert(entry.first);
    if (ProgrammedBlocks(bench, dut) != blocks) return ::testing::AssertionFailure() << "other blocks programmed";
    for (const auto& [block, pages] : want)
        for (std::uint32_t p = 0; p < kPages; ++p) {
            const std::vector<std::uint8_t> got = bench.Page(dut, block, p);
            if (got == pages[p]) continue;
            std::size_t k = 0;
            while (got[k] == pages[p][k]) ++k;
            return ::testing::AssertionFailure() << "block " << block << " page " << p << " byte " << k << ": "
                                                 << int(got[k]) << " != " << int(pages[p][k]);
        }
    return ::testing::AssertionSuccess();
}

// Device blocks whose page `page` the engine read on DUT `dut` (read command 0x00).
inline std::set<std::uint32_t> ReadBlocks(SimBench& bench, int dut, std::uint32_t page)
{
    std::set<std::uint32_t> blocks;
    for (const sim::NandOperation& op : bench.Part(dut).Operations())
        if (op.command == 0x00 && op.page == page) blocks.insert(op.block);
    return blocks;
}

// Blocks the engine sent an erase command for on DUT `dut`.
inline std::set<std::uint32_t> ErasedBlocks(SimBench& bench, int dut)
{
    std::set<std::uint32_t> blocks;
    for (const sim::NandOperation& op : bench.Part(dut).Operations())
        if (op.command == 0x60) blocks.insert(op.block);
    return blocks;
}

inline bool HasLine(const sim::SimHost& host, const std::string& text)
{
    for (const std::string& line : host.EventLog())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

// A table scheme's job set up on blank parts with "bad block detection" 1:
// no table anywhere and no fallback, so the power-up fails every socket
// (DEV_OP_BBMARK) and ends with 553.
inline void ExpectTableScanWithoutFallbackFails(SimBench& bench)
{
    sim::SimHost& host = bench.Host();
    host.SetValue("bad block detection", 1);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    const sim::HostException e = simtest::Raised([&] { nand->PowerUp(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Unknown error calling BadBlockMemUpdate");
    EXPECT_TRUE(HasLine(host, "BB mark style As error met\n"));
    EXPECT_EQ(host.FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_BBMARK, 0xF, 0, 0}}));
}

using simtest::Raised;

}  // namespace e2
