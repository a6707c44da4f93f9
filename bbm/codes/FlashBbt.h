// The flash bad-block table that a target's boot loader and operating
// system read back: two bits per device block in a page's main area, a
// signature in its spare area, and the page written as four 528-byte
// sectors, each closed by its Reed-Solomon check bytes (ReedSolomon9.h).
//
// Table bits: block b lives in byte b / 4, bits 2 (b mod 4) and
// 2 (b mod 4) + 1 counted from the least significant bit; 11 = good,
// 00 = bad.  A device of N blocks needs N / 4 bytes.
//
// Natural layout: main bytes, then spare bytes.  Sector layout (2048 + 64
// byte pages only): device byte 528 s + i holds natural main byte 512 s + i
// for i < 512 and natural spare byte 16 s + (i - 512) for i >= 512.
#pragma once

#include <cstdint>

namespace flashbbt {

constexpr unsigned kSectorDataBytes = 512;
constexpr unsigned kSectorSpareBytes = 16;
constexpr unsigned kSectorBytes = kSectorDataBytes + kSectorSpareBytes;
// The only page geometry the sector layout serves.
constexpr unsigned kLayoutMainBytes = 2048;
constexpr unsigned kLayoutSpareBytes = 64;
constexpr unsigned kLayoutPageBytes = kLayoutMainBytes + kLayoutSpareBytes;

enum Copy : int {
    kMainTable = 1,  // "Bbt0"
    kMirror = 2,     // "1tbB"
};

// Fills page[0 .. main_bytes + spare_bytes - 1] with 0xFF and, for kMainTable
// or kMirror, writes the signature, the version 0x01, 0xFF, 0xFF and 0x00 at
// the start of the spare area (spare_bytes at least 8); any other value
// writes no signature.
void PageInit(int which, std::uint8_t* page, std::uint32_t main_bytes, std::uint32_t spare_bytes);

// Clears the two bits of `block` in the table that starts at `table`.
void MarkBad(std::uint8_t* table, std::uint32_t block);

// Sector s's 519-byte message, read from a page in natural layout: main
// bytes 512 s .. 512 s + 511, then spare bytes 16 s .. 16 s + 6.
void SectorMessage(const std::uint8_t* page, std::uint32_t main_bytes, unsigned sector, std::uint8_t* message);

// Stores a sector's check bytes (checks[7..15], as calc_ecc leaves them) at
// spare bytes 16 s + 7 .. 16 s + 15 of a page in natural layout.
void SectorChecksStore(std::uint8_t* page, std::uint32_t main_bytes, unsigned sector, const std::uint8_t* checks);

// Rearranges a 2048 + 64-byte page from natural to sector layout, in place.
void ToSectorLayout(std::uint8_t* page);

// Computes the check bytes of every 512-byte sector of a page in natural
// layout (main_bytes / 512 sectors, 16 spare bytes each), then rearranges it
// into the sector layout (main_bytes must be 2048 and the spare 64 bytes).
void InsertChecks(std::uint8_t* page, std::uint32_t main_bytes);

// The same table written straight in the sector layout, for a page of any
// length that holds whole sectors (page_bytes / 528 of them; the rest is
// filler): block b lives in sector b / 2048, data byte (b mod 2048) / 4.
constexpr std::uint32_t kBlocksPerSector = kSectorDataBytes * 4;

// Fills page[0 .. page_bytes - 1] with 0xFF and, for kMainTable or kMirror,
// writes the signature, the version 0x01, 0xFF and 0xFF at sector 0's spare
// bytes 0..6 (page bytes 512..518); page_bytes at least one sector.
void SectorPageInit(int which, std::uint8_t* page, std::uint32_t page_bytes);

// Clears the two bits of `block` in a sector-layout page; false (nothing
// written) when the block's byte lies past the page's whole sectors.
bool SectorMarkBad(std::uint8_t* page, std::uint32_t page_bytes, std::uint32_t block);

// The check bytes of sectors 0 .. sectors - 1 of a sector-layout page, each
// computed from its bytes 0..518 and stored at its bytes 519..527.
void SectorChecksInsert(std::uint8_t* page, unsigned sectors);

}  // namespace flashbbt
