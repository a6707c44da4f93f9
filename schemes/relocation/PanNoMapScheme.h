// The boot-area replacement of the PAN No Map twins ("PAN No Map style",
// "PAN No Map Config style"): a boot area of Nb blocks at the device's start,
// whose size follows the page geometry (findNumBootBlocks), with its top A
// blocks a replacement area:
//
//   data part         [0, Nb - A)   the image; a bad block is replaced
//   replacement area  [Nb - A, Nb)  taken from the top down
//   rest              [Nb, D)       left out of map 1, never programmed
//
// The k-th bad block of the data part (in list order) lands on block
// Nb - 1 - k, lowered by one for each listed bad block at or above it
// (walked from the list's end); nothing is written to the device about it.
//
// The twins differ only in the socket rule: which bad blocks count and
// against which limit (see Rule).  A socket over its limit, or whose
// replacement would fall below the replacement area, is failed with the
// twin's line; a failed socket keeps its blocks where they are.
//
// PanNoMapScheme adds no virtual operation: the twins keep BadBlockMgr's
// table of virtual operations.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

class PanNoMapScheme : public BadBlockMgr {
public:
    // One twin's socket rule and texts.
    struct Rule {
        const char* limit_key;     // the setting of the limit (A when absent); null: the limit is A
        bool boot_area_only;       // only listed bad blocks below Nb count
        const char* failure_line;  // filled with SocketNumChange(i + 1) and the count
        const char* file;          // source text of raised errors
    };

    // One row of findNumBootBlocks.
    struct BootArea {
        std::uint32_t main_words;
        std::uint32_t pages_per_blk;
        std::uint32_t boot_blocks;  // Nb
        std::uint32_t allowed_bb;   // A
    };
    static const BootArea findNumBootBlocks[3];

    // 40 "Device with these parameters is not found in table" for a
    // geometry without a row or a device smaller than its boot area; the
    // four maps (run-time heap, every block on itself until the first
    // power-up; 553 when the heap has no room).
    PanNoMapScheme(BB_SCHEME_CTOR_PARAMS, const Rule& rule);

    // The base Initialize, the limit, every block from Nb - A on out of map 1.
    void Initialize() override;
    // phys[s] = the socket's map; 40 (no message) for a block outside the boot area.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // min(m_image_blocks, Nb - A).
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    // The base checks (their answer kept), then per socket the rule and the maps.
    int BadBlocksReadNotify() override;
    ~PanNoMapScheme() override;

    std::uint32_t m_boot_blocks = 0;      // Nb
    std::uint32_t m_boot_allowed_bb = 0;  // A
    std::uint32_t m_boot_max_bb = 0;      // the socket limit: A, or the rule's setting
    std::uint32_t* m_blk_map[4] = {};     // per DUT, Nb entries

private:
    // Posts the twin's line and fails the socket; true when no active socket is left.
    bool FailSocket(std::uint32_t dut, std::uint32_t count);
    // The replacement rule on one socket's map; false when a replacement
    // would fall below the replacement area.
    bool Replace(std::uint32_t dut);

    const Rule& m_rule;
};
