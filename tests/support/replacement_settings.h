// Settings of the reserved-area replacement schemes (GBBM, XSR) on the
// simulated host, and the special pages they should write, built here from
// the formats' definitions byte by byte (never from the schemes' code).
#pragma once

#include <array>
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "SimHost.h"
#include "reference_codes.h"

namespace replacement_test {

constexpr std::uint32_t kGbbm2 = 33;      // "Samsung GBBM2"
constexpr std::uint32_t kGbbm2Upcb = 28;  // "Samsung GBBM2_UPCB"
constexpr std::uint32_t kGbbm22Smd = 95;  // "GBBM v2.2 for SMD Image Format"
constexpr std::uint32_t kGbbm22Amax = 112;  // "AMAX GBBM v2.2"
constexpr std::uint32_t kPocketMory = 111;  // "Samsung PocketMory Filesystem"
constexpr std::uint32_t kWsp = 148;         // "WSP NAND Training"

using Bytes = std::vector<std::uint8_t>;

// The four area settings; by default RBA 1000 + 24 at the end of a
// 1024-block device, the UBA from block 0, the unlocked area from block 100.
struct Areas {
    std::uint32_t rba_start = 1000;
    std::uint32_t rba_blocks = 24;
    std::uint32_t uba_start = 0;
    std::uint32_t unlocked_start = 100;
};

inline void SetAreas(sim::SimHost& host, const Areas& a = Areas())
{
    host.SetValue("RBA area: Start block", a.rba_start);
    host.SetValue("RBA area: Number of blocks", a.rba_blocks);
    host.SetValue("UBA area: Start block", a.uba_start);
    host.SetValue("Unlocked area: Start block", a.unlocked_start);
}

// GBBM2 and GBBM2_UPCB: the areas, the two "OS" keys (presence only) and the
// UPCB scheme's "LPCB location in image file".
inline void SetGbbm2(sim::SimHost& host, const Areas& a = Areas(), std::uint32_t location = 0)
{
    SetAreas(host, a);
    host.SetValue("OS: Start block", 0);
    host.SetValue("OS: Number of blocks", 10);
    host.SetValue("LPCB location in image file", location);
}

struct Partition {
    std::uint32_t id, attribute, start, length;
};

// "Samsung PocketMory Filesystem": Start, End, Length and Option of each of
// its seven areas ("PocketMory 1 Start" ...).
struct PocketMoryArea {
    std::uint32_t start, end, length, option;
};
using PocketMoryAreas = std::array<PocketMoryArea, 7>;

// One bank of 1024 blocks: system 0-1, TOC 2-9, area 3 20-29 (pairs up to
// 39), area 4 40-89, context area 100-107, VFS reserve 108-199, area 7
// 200-899 (to 1023).
inline PocketMoryAreas OneBankPocketMory()
{
    return {{{0, 1, 2, 0}, {2, 9, 4, 0}, {20, 39, 10, 0}, {40, 99, 50, 0}, {100, 107, 1, 0}, {108, 199, 0, 0},
             {200, 1023, 700, 0}}};
}

inline void SetPocketMory(sim::SimHost& host, const PocketMoryAreas& a = OneBankPocketMory())
{
    const char* kinds[4] = {"Start", "End", "Length", "Option"};
    for (int n = 0; n < 7; ++n) {
        const std::uint32_t values[4] = {a[n].start, a[n].end, a[n].length, a[n].option};
        for (int k = 0; k < 4; ++k) host.SetValue("PocketMory " + std::to_string(n + 1) + " " + kinds[k], values[k]);
    }
}

// "WSP NAND Training": the table's bytes (also the reserve) and the bit mask's.
inline void SetWsp(sim::SimHost& host, std::uint32_t table_bytes = 20, std::uint32_t mask_bytes = 128)
{
    host.SetValue("Bad Block Table Size", table_bytes);
    host.SetValue("Bit Mask Table Size", mask_bytes);
}

// "Partition n ID", " Attribute", " Start", " Length" for n = 1 .. parts.
inline void SetPartitions(sim::SimHost& host, const std::vector<Partition>& parts)
{
    for (std::size_t k = 0; k < parts.size(); ++k) {
        const std::string n = "Partition " + std::to_string(k + 1) + " ";
        host.SetValue(n + "ID", parts[k].id);
        host.SetValue(n + "Attribute", parts[k].attribute);
        host.SetValue(n + "Start", parts[k].start);
        host.SetValue(n + "Length", parts[k].length);
    }
}

// GBBM v2.2: the areas, the partitions, "EPIAID" and "EPIASize"; the EPIA
// texts only where given.
inline void SetGbbm22(sim::SimHost& host, const Areas& a = Areas(), const std::vector<Partition>& parts = {},
                      std::uint32_t epia_id = 0x12345678, std::uint32_t epia_size = 0x9ABC)
{
    SetAreas(host, a);
    host.SetValue("NumOfPartEntry", static_cast<std::uint32_t>(parts.size()));
    SetPartitions(host, parts);
    host.SetValue("EPIAID", epia_id);
    host.SetValue("EPIASize", epia_size);
}

// ---- the special pages, from the format ----

inline void Put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b[at] = static_cast<std::uint8_t>(v & 0xFF);
    b[at + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}
inline void Put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    Put16(b, at, v & 0xFFFF);
    Put16(b, at + 2, v >> 16);
}

// A PCB sector: the signature, 01 00, the block, eight zeros, 0xFF.
inline Bytes PcbSector(const char* signature, std::uint32_t block)
{
    Bytes s(512, 0xFF);
    for (int k = 0; k < 8; ++k) s[k] = static_cast<std::uint8_t>(signature[k]);
    Put16(s, 8, 1);
    Put16(s, 10, block);
    for (int k = 12; k < 20; ++k) s[k] = 0;
    return s;
}

// A block-map sector: FE FC 01 00 and the (bad block, replacement) pairs,
// the replacement counted from the RBA start.
inline Bytes MapSector(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& entries, std::uint32_t rba_start)
{
    Bytes s(512, 0xFF);
    s[0] = 0xFE;
    s[1] = 0xFC;
    s[2] = 0x01;
    s[3] = 0x00;
    for (std::size_t e = 0; e < entries.size(); ++e) {
        Put16(s, 4 + 4 * e, entries[e].first);
        Put16(s, 6 + 4 * e, entries[e].second - rba_start);
    }
    return s;
}

// The partition information sector: "XSRPARTI", the version, the count and
// the entries.
inline Bytes PartitionSector(std::uint32_t version, const std::vector<Partition>& parts)
{
    Bytes s(512, 0xFF);
    const char* sig = "XSRPARTI";
    for (int k = 0; k < 8; ++k) s[k] = static_cast<std::uint8_t>(sig[k]);
    Put32(s, 8, version);
    Put32(s, 12, static_cast<std::uint32_t>(parts.size()));
    for (std::size_t k = 0; k < parts.size(); ++k) {
        Put32(s, 16 + 16 * k, parts[k].id);
        Put32(s, 20 + 16 * k, parts[k].attribute);
        Put32(s, 24 + 16 * k, parts[k].start);
        Put32(s, 28 + 16 * k, parts[k].length);
    }
    return s;
}

// The EPIA sector: ID, size, then the two 252-byte fields as given (0xFF
// where a field is shorter).
inline Bytes EpiaSector(std::uint32_t id, std::uint32_t size, const Bytes& field1 = {}, const Bytes& field2 = {})
{
    Bytes s(512, 0xFF);
    Put32(s, 0, id);
    Put32(s, 4, size);
    for (std::size_t k = 0; k < field1.size() && k < 252; ++k) s[8 + k] = field1[k];
    for (std::size_t k = 0; k < field2.size() && k < 252; ++k) s[260 + k] = field2[k];
    return s;
}

// The small spare layout of a 512-byte page: the page address when given
// (3 bytes), FE FF FF, the uninverted Hamming code of the main bytes, 00 00,
// 0xFF to 16 bytes.
inline Bytes SmallSpare(const Bytes& main, int address = -1)
{
    Bytes spare;
    if (address >= 0)
        for (int k = 0; k < 3; ++k) spare.push_back(static_cast<std::uint8_t>(address >> (8 * k)));
    const auto code = reference::SectorHamming(main.data(), false);
    for (std::uint8_t b : {std::uint8_t(0xFE), std::uint8_t(0xFF), std::uint8_t(0xFF), code[0], code[1], code[2],
                           std::uint8_t(0), std::uint8_t(0)})
        spare.push_back(b);
    spare.resize(16, 0xFF);
    return spare;
}

// The spare chunk of a special sector on 2 KiB pages: FF FF FF FF FF FE FF FF,
// with `coded` the sector's inverted 3-byte Hamming code at bytes 8..10.
inline Bytes LargeChunk(const Bytes* coded = nullptr)
{
    Bytes c = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (coded) {
        std::array<std::uint8_t, 3> code = reference::SectorHamming(coded->data(), true);
        for (int k = 0; k < 3; ++k) c[8 + k] = code[k];
    }
    return c;
}

// A 2 KiB page of four sectors and their chunks.
inline Bytes ComposedPage(const std::array<Bytes, 4>& sectors, const std::array<Bytes, 4>& chunks)
{
    Bytes page;
    for (const Bytes& s : sectors) page.insert(page.end(), s.begin(), s.end());
    for (const Bytes& c : chunks) page.insert(page.end(), c.begin(), c.end());
    return page;
}

inline Bytes Blank(std::size_t n) { return Bytes(n, 0xFF); }

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& b : parts) out.insert(out.end(), b.begin(), b.end());
    return out;
}

// A sector of 0xFF behind a map sector's 4-byte header.
inline Bytes HeaderOnly(const Bytes& map)
{
    Bytes s = Blank(512);
    std::copy(map.begin(), map.begin() + 4, s.begin());
    return s;
}

// Sector k and chunk k of a 2112-byte image page.
inline Bytes SectorOfPage(const Bytes& page, int k) { return Bytes(page.begin() + 512 * k, page.begin() + 512 * (k + 1)); }
inline Bytes ChunkOfPage(const Bytes& page, int k)
{
    return Bytes(page.begin() + 2048 + 16 * k, page.begin() + 2048 + 16 * (k + 1));
}

// Every 16-bit pair exchanged (a 16-bit device whose image stores words high byte first).
inline Bytes PairsSwapped(Bytes b)
{
    for (std::size_t k = 0; k + 1 < b.size(); k += 2) std::swap(b[k], b[k + 1]);
    return b;
}

}  // namespace replacement_test
