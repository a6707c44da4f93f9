// The Marvell 6-byte sector ECC (Monahans boot ROM) and where the schemes
// put it in a page's spare area.
//
// ECC_Monahans_6BYTE(sector, ecc, width) over 512 bytes, width = bytes per
// bus word (1 or 2): 256 words W[k] = s[2k] + 256 s[2k+1] (width 1) or
// 256 s[2k] + s[2k+1] (width 2, the buffer of a 16-bit bus holds each word
// high byte first); each word split into symbols E[k] (bits 0,2,..,14) and
// O[k] (bits 1,3,..,15).  Per symbol sequence, with X the XOR of its 256
// symbols: CP1/CP1' = parity(X & 0xAA / 0x55), CP2/CP2' = (0xCC / 0x33),
// CP4/CP4' = (0xF0 / 0x0F); LPb / LPb' = parity of the symbols whose index
// has bit b set / clear.  Out: 22 bit pairs (E then O) in the order CP1',
// CP2', CP4', LP0'..LP7', CP1, CP2, CP4, LP0..LP7, from bit 0 of ecc[0]
// upward; bits 4..7 of ecc[5] zero; not inverted.  All-0x00 and all-0xFF
// sectors give six zero bytes.
#pragma once

#include <cstdint>

void ECC_Monahans_6BYTE(const std::uint8_t* sector, std::uint8_t* ecc, std::uint32_t width);

// Spare byte where sector 0's six bytes start; sector j's at + 6j.
constexpr std::uint32_t kMonahansEccSpareAt = 40;

// For each 512-byte sector j of the page's main area (main_bytes), the code
// of the sector as the buffer holds it at spare bytes 40 + 6j .. 45 + 6j
// (the spare follows the main area): e[0..5] on an 8-bit bus, e[1], e[0],
// e[3], e[2], e[5], e[4] on a 16-bit bus (word_size 2).  The spare must hold
// 40 + 6 * (main_bytes / 512) bytes.
void ECC_Monahans_6BYTE_Place(std::uint8_t* page, std::uint32_t main_bytes, std::uint32_t word_size);
