// Partition settings as the user gives them, and the flash bad-block table
// page a socket should carry, built here byte by byte.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "SimHost.h"
#include "reference_codes.h"

namespace parttest {

constexpr std::uint32_t kUnused = 0xFFFFFFFF;

struct Part {
    std::uint32_t start;
    std::uint32_t end;
    std::uint32_t length;
};

// Blocks first .. last.
inline std::vector<std::uint32_t> BlockRange(std::uint32_t first, std::uint32_t last)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = first; b <= last; ++b) out.push_back(b);
    return out;
}

// "<prefix> Partition N Start/End/Length" in blocks for N = 1..16;
// partitions past the rows are unused.
inline void SetBlockPartitions(sim::SimHost& host, const char* prefix, const std::vector<Part>& parts)
{
    for (unsigned n = 1; n <= 16; ++n) {
        const Part part = n <= parts.size() ? parts[n - 1] : Part{kUnused, kUnused, 0};
        const std::string key = std::string(prefix) + " Partition " + std::to_string(n);
        host.SetValue(key + " Start", part.start);
        host.SetValue(key + " End", part.end);
        host.SetValue(key + " Length", part.length);
    }
}

// The QMP keys ("QMP Partition N ..."), and Infinion's of the same form ("IMP Partition N ...").
inline void SetQmp(sim::SimHost& host, const std::vector<Part>& parts) { SetBlockPartitions(host, "QMP", parts); }
inline void SetImp(sim::SimHost& host, const std::vector<Part>& parts) { SetBlockPartitions(host, "IMP", parts); }

// "SMP Partition Number" and the rows, given in blocks and written as page
// numbers (Start: first page, End: last page, Length: all pages).
inline void SetSmp(sim::SimHost& host, const std::vector<Part>& parts)
{
    host.SetValue("SMP Partition Number", static_cast<std::uint32_t>(parts.size()));
    for (unsigned n = 1; n <= parts.size(); ++n) {
        const std::string key = "SMP Partition " + std::to_string(n);
        host.SetValue(key + " Start", parts[n - 1].start * 64);
        host.SetValue(key + " End", parts[n - 1].end * 64 + 63);
        host.SetValue(key + " Length", parts[n - 1].length * 64);
    }
}

// An "ALG_MBBS: Partition %d ..." partition: first block, data blocks, blocks spanned.
struct MbbsPart {
    std::uint32_t start;
    std::uint32_t length;
    std::uint32_t size;
};

// "ALG_MBBS: Partition N Start/Length/Size" for N = 0 .. rows - 1; the keys
// of later partitions stay absent (unused).
inline void SetMbbs(sim::SimHost& host, const std::vector<MbbsPart>& parts)
{
    for (unsigned n = 0; n < parts.size(); ++n) {
        const std::string key = "ALG_MBBS: Partition " + std::to_string(n);
        host.SetValue(key + " Start", parts[n].start);
        host.SetValue(key + " Length", parts[n].length);
        host.SetValue(key + " Size", parts[n].size);
    }
}

// The failure report of a socket short of good blocks in a partition.
inline sim::FailReport ShortOf(int dut)
{
    return {AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << dut), 0, 1};
}

// A 2112-byte table page as the device holds it: two bits per block (00 for
// the bad ones), the signature and version in sector 0's spare bytes, four
// 528-byte sectors each closed by the check bytes of its first 519 bytes,
// computed from the code's definition.
inline std::vector<std::uint8_t> ExpectedTablePage(const char* signature, const std::vector<std::uint32_t>& bad)
{
    std::vector<std::uint8_t> main(2048, 0xFF), spare(64, 0xFF), device(2112);
    for (std::uint32_t b : bad) main[b / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (b % 4))));
    std::memcpy(spare.data(), signature, 4);
    spare[4] = 0x01;
    for (int s = 0; s < 4; ++s) {
        std::uint8_t* sector = device.data() + 528 * s;
        std::memcpy(sector, main.data() + 512 * s, 512);
        std::memcpy(sector + 512, spare.data() + 16 * s, 7);
        const std::vector<std::uint8_t> checks = reference::FlashTableSectorChecks(sector);
        std::memcpy(sector + 519, checks.data(), 9);
    }
    return device;
}

}  // namespace parttest
