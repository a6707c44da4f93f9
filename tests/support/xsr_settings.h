// Settings of the XSR-format schemes ("XSR with ADI solution", "Samsung
// GBBM2.2 For PIA File") on the simulated host, and their spare-slot codes
// built here from the codes' definitions on the bit-by-bit parities of
// reference_codes.h (never from the system's routines).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "reference_codes.h"
#include "replacement_settings.h"

namespace xsr_test {

using namespace replacement_test;

constexpr std::uint32_t kXsr = 172;  // "XSR with ADI solution"
constexpr std::uint32_t kPia = 77;   // "Samsung GBBM2.2 For PIA File"

// XSR: the unlocked start, the RBA (no UBA: the boot area takes its place),
// "BootCode SizeBlock", the partitions and "Partition Table Format start size".
inline void SetXsr(sim::SimHost& host, const Areas& a = Areas(), std::uint32_t boot_blocks = 2,
                   const std::vector<Partition>& parts = {}, std::uint32_t in_bytes = 0)
{
    host.SetValue("RBA area: Start block", a.rba_start);
    host.SetValue("RBA area: Number of blocks", a.rba_blocks);
    host.SetValue("Unlocked area: Start block", a.unlocked_start);
    host.SetValue("BootCode SizeBlock", boot_blocks);
    SetPartitions(host, parts);
    host.SetValue("Partition Table Format start size", in_bytes);
}

// PIA: the four area settings of GBBM2, the partitions and "Partition Table
// Format start size".
inline void SetPia(sim::SimHost& host, const Areas& a = Areas(), const std::vector<Partition>& parts = {},
                   std::uint32_t in_bytes = 0)
{
    SetAreas(host, a);
    SetPartitions(host, parts);
    host.SetValue("Partition Table Format start size", in_bytes);
}

inline void SetScheme(sim::SimHost& host, std::uint32_t id, const Areas& a = Areas(),
                      const std::vector<Partition>& parts = {})
{
    if (id == kXsr)
        SetXsr(host, a, 2, parts);
    else
        SetPia(host, a, parts);
}

// The 24-bit code's last step: the inverted value S regrouped into bytes
// 4-11, 12-19, then bits 0-3 (high nibble) with bits 20-23 (low nibble).
inline std::array<std::uint8_t, 3> Regrouped(std::uint32_t inverted)
{
    return {static_cast<std::uint8_t>(inverted >> 4), static_cast<std::uint8_t>(inverted >> 12),
            static_cast<std::uint8_t>(((inverted & 0xF) << 4) | ((inverted >> 20) & 0xF))};
}

// XSR's code of a 512-byte sector: on an 8-bit bus S = LP0..LP17 in bits
// 0-17 and CP0..CP5 in bits 18-23 of the bytes; on a 16-bit bus the code of
// the sector's 256 little-endian units; inverted, then regrouped.
inline std::array<std::uint8_t, 3> XsrCode24(const std::uint8_t* sector, std::uint32_t word_size)
{
    if (word_size == 2) return Regrouped(reference::SectorCodeOfBytes(sector));
    const reference::LineColumnBits p = reference::LineColumnBitByBit(sector, 512);
    std::uint32_t s = 0;
    for (unsigned j = 0; j < 18; ++j) s |= p.lp[j] << j;
    for (unsigned c = 0; c < 6; ++c) s |= p.cp[c] << (18 + c);
    return Regrouped(~s & 0xFFFFFFu);
}

// PIA's code: the three Hamming bytes inverted, then LP21 LP20 LP19 LP18
// (LP18 = LP20 = the sector's parity, LP19 = LP21 = 0) inverted in the high
// nibble of a fourth byte.
inline std::array<std::uint8_t, 4> XsrCode28(const std::uint8_t* sector)
{
    const reference::LineColumnBits p = reference::LineColumnBitByBit(sector, 512);
    const std::vector<std::uint8_t> three =
        reference::PackCode(p,
                            {{"LP7", "LP6", "LP5", "LP4", "LP3", "LP2", "LP1", "LP0"},
                             {"LP15", "LP14", "LP13", "LP12", "LP11", "LP10", "LP9", "LP8"},
                             {"CP5", "CP4", "CP3", "CP2", "CP1", "CP0", "LP17", "LP16"}},
                            true);
    const unsigned total = p.lp[0] ^ p.lp[1];
    const unsigned lp[4] = {total, 0, total, 0};  // LP18 .. LP21
    unsigned last = 0;
    for (int b = 3; b >= 0; --b) last = (last << 1) | (lp[b] ^ 1u);
    return {three[0], three[1], three[2], static_cast<std::uint8_t>(last << 4)};
}

// The 16-byte spare slot of a special sector on large pages:
// FF FF FF FF FF FE FF FF, the scheme's code of `sector` from byte 8, 0xFF.
inline Bytes XsrSlot(std::uint32_t id, const Bytes& sector, std::uint32_t word_size = 1)
{
    Bytes slot = LargeChunk();
    if (id == kXsr) {
        const auto code = XsrCode24(sector.data(), word_size);
        for (int k = 0; k < 3; ++k) slot[8 + k] = code[k];
    } else {
        const auto code = XsrCode28(sector.data());
        for (int k = 0; k < 4; ++k) slot[8 + k] = code[k];
    }
    return slot;
}

}  // namespace xsr_test
