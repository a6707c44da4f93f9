// Reading what nandjob left behind: result.json, and each socket's device
// dump block by block, compared with the device a test expects.
#pragma once

#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JobFile.h"

namespace {

using nandjob::kBlockBytes;
using nandjob::kDeviceBlocks;
using nandjob::kMainBytes;
using nandjob::kPageBytes;
using nandjob::kPagesPerBlock;
using NandJson = nlohmann::json;

inline std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline NandJson ReadJson(const std::string& path)
{
    std::ifstream in(path);
    return NandJson::parse(in);
}

// The first byte offset within [from, from + count) that is not `value`, or -1.
inline long FirstNot(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count, std::uint8_t value)
{
    const std::uint8_t* p = bytes.data() + from;
    for (std::size_t i = 0; i < count; ++i)
        if (p[i] != value) return static_cast<long>(from + i);
    return -1;
}

inline std::size_t At(std::uint32_t block, std::uint32_t page, std::uint32_t column = 0)
{
    return std::size_t(block) * kBlockBytes + std::size_t(page) * kPageBytes + column;
}

inline const std::vector<std::uint8_t>& ErasedBlock()
{
    static const std::vector<std::uint8_t> erased(kBlockBytes, 0xFF);
    return erased;
}

// A socket's dump, read a block at a time: a whole device is 138 MB, too
// much to hold per socket under the sanitizers and the PowerPC emulator.
class Dump {
public:
    explicit Dump(const std::string& path) : m_in(path, std::ios::binary | std::ios::ate)
    {
        m_size = m_in ? static_cast<std::uint64_t>(m_in.tellg()) : 0;
    }
    std::uint64_t Size() const { return m_size; }
    // Block `b`; empty past the end of the file.
    std::vector<std::uint8_t> Block(std::uint32_t b)
    {
        std::uint64_t at = std::uint64_t(b) * kBlockBytes;
        if (at + kBlockBytes > m_size) return {};
        std::vector<std::uint8_t> bytes(kBlockBytes);
        m_in.seekg(static_cast<std::streamoff>(at));
        m_in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!m_in) return {};
        return bytes;
    }

private:
    std::ifstream m_in;
    std::uint64_t m_size = 0;
};

// The device a dump must hold: the blocks named here, every other block erased.
using Device = std::map<std::uint32_t, std::vector<std::uint8_t>>;

// Where `got` first differs from `want` (n bytes each, at device offset
// `base`), as "block b page p column c: got != want", or "".
inline std::string Difference(const std::uint8_t* got, const std::uint8_t* want, std::size_t n, std::uint64_t base)
{
    if (std::memcmp(got, want, n) == 0) return "";
    std::size_t i = 0;
    while (got[i] == want[i]) ++i;
    std::uint64_t at = base + i;
    return "block " + std::to_string(at / kBlockBytes) + " page " + std::to_string(at % kBlockBytes / kPageBytes) +
           " column " + std::to_string(at % kPageBytes) + ": " + std::to_string(got[i]) + " != " +
           std::to_string(want[i]);
}

// Where two images first differ, or "".
inline std::string FirstDifference(const std::vector<std::uint8_t>& got, const std::vector<std::uint8_t>& want)
{
    if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " != " + std::to_string(want.size());
    return Difference(got.data(), want.data(), got.size(), 0);
}

// The whole dump against `want`, block by block; "" when they agree.
inline std::string FirstDifference(const std::string& dump_path, const Device& want)
{
    Dump dump(dump_path);
    if (dump.Size() != nandjob::kDeviceBytes)
        return "size " + std::to_string(dump.Size()) + " != " + std::to_string(nandjob::kDeviceBytes);
    for (std::uint32_t b = 0; b < kDeviceBlocks; ++b) {
        auto it = want.find(b);
        const std::vector<std::uint8_t>& block = it == want.end() ? ErasedBlock() : it->second;
        std::vector<std::uint8_t> got = dump.Block(b);
        if (got.size() != block.size()) return "block " + std::to_string(b) + " unreadable";
        std::string d = Difference(got.data(), block.data(), block.size(), std::uint64_t(b) * kBlockBytes);
        if (!d.empty()) return d;
    }
    return "";
}

// A bad block as the job file places it: erased but for its marks.
inline void PlaceMarks(Device& device, const nandjob::BadBlock& bad)
{
    auto it = device.emplace(bad.block, ErasedBlock()).first;
    for (const nandjob::MarkPlace& m : bad.marks)
        it->second[std::size_t(m.page) * kPageBytes + kMainBytes + m.spare_byte] = 0x00;
}

inline std::vector<std::uint8_t> Blocks(const std::vector<std::uint8_t>& image, std::uint32_t first, std::uint32_t count)
{
    auto from = image.begin() + static_cast<long>(std::size_t(first) * kBlockBytes);
    return std::vector<std::uint8_t>(from, from + static_cast<long>(std::size_t(count) * kBlockBytes));
}

}  // namespace
