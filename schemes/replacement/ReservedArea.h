// The reserved-area rule of the replacement schemes (GBBM, XSR): the
// settings that divide the device, the special blocks and replacements of
// each socket, and where an ordinary logical block lands.
//
// Device blocks, from 0 up (all comparisons unsigned):
//   below the UBA               0 .. m_usUBAStartNo - 1 (not written; its bad blocks are still replaced)
//   locked area                 m_usUBAStartNo .. m_UnlockedAreaStartBlk - 1
//   unlocked area               m_UnlockedAreaStartBlk .. m_usRBAStartNo - 1
//   reserved block area (RBA)   m_usRBAStartNo .. m_usRBAStartNo + m_usRBABlkAmount - 1, the device's last block
//
// Ordinary logical block l < m_dwUserBlkAmount is image block l and lands on
// device block m_usUBAStartNo + l, or on that block's replacement on a socket
// where it is bad; a scheme's special blocks follow as logical blocks
// m_dwUserBlkAmount, + 1, ...
//
// Per socket, the special blocks are the first good blocks (good = not in
// the socket's list) from the device end down (1 or 2) and from the RBA start
// up (2 or 4).  Then each listed bad block, in list order, gets its
// replacement in the second word of its m_blk_bad_list entry: a block of the
// locked area or below it the next good block downward, below the lowest
// special block from the end; a block of the unlocked area the next good block
// upward, above the special blocks from the RBA start; a block of the RBA
// itself.  The list order (the order of the reports) thus decides which bad
// block gets which replacement.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

namespace replacement {

// The reserved-area fields of a replacement scheme, under the names the
// schemes use; each scheme holds them as a data-only second base.
struct ReservedAreas {
    std::uint32_t m_usRBAStartNo = 0;          // first block of the RBA
    std::uint32_t m_usRBABlkAmount = 0;        // blocks of the RBA
    std::uint32_t m_usUBAStartNo = 0;          // device block of logical block 0
    std::uint32_t m_dwUserBlkAmount = 0;       // ordinary logical blocks
    std::uint32_t m_UnlockedAreaStartBlk = 0;  // first block of the unlocked area (second partition)

    // The byte-order routines these classes carry: a 32-bit value reversed,
    // and the 16-bit pair swap of a buffer.
    static std::uint32_t SwapEndian(std::uint32_t value);
    static void SwapEndianBuff(std::uint8_t* buffer, std::uint32_t length);
};

// Bus words of a page: programmed m_page_size + m_spare_size, but
// m_page_size alone for an ordinary block while m_prog_spare_area is 0 (the
// special pages always carry their spare); read m_page_size, plus
// m_spare_size while m_prog_spare_area is 1.
std::uint32_t WordsProgPerPage(const BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t block);
std::uint32_t WordsReadPerPage(const BadBlockMgr& mgr);

// The image blocks that fit before a reserve of m_blk_bad_max blocks at the
// device's end: min(m_image_blocks, m_dev_blocks - m_blk_bad_max).
inline std::uint32_t BlocksBesideReserve(const BadBlockMgr& mgr)
{
    const std::uint32_t room = mgr.m_dev_blocks - mgr.m_blk_bad_max;
    return mgr.m_image_blocks < room ? mgr.m_image_blocks : room;
}

// Reads "Unlocked area: Start block" into m_UnlockedAreaStartBlk and "RBA
// area: Number of blocks", and sizes the lists for what the special blocks
// leave of the RBA: m_blk_bad_max = RBA blocks - special_blocks.  Call before
// BadBlockMgr::Initialize.  An RBA smaller than the special blocks raises 553
// "RBA area is smaller than the special blocks.", one larger than the device
// 553 "RBA area exceeds device size.".  Answers the RBA size read.
std::uint32_t ReadListRoom(BadBlockMgr& mgr, ReservedAreas& areas, std::uint32_t special_blocks, const char* file);

// Reads "RBA area: Start block" and "RBA area: Number of blocks", posts
// "m_usRBAStartNo=%d, m_usRBABlkAmount=%d", reads "UBA area: Start block" and
// posts "m_usUBAStartNo=%d".
void ReadAreas(BadBlockMgr& mgr, ReservedAreas& areas, const char* file);
// Posts "m_UnlockedAreaStartBlk=%d".
void PostUnlockedStart(BadBlockMgr& mgr, const ReservedAreas& areas);

// The area checks, in this order, each 553 with its text, computed without
// 32-bit wrap: image beyond the device "Image blks exceed device blks"; UBA
// start at or beyond the device "UBA area exceeds device size."; RBA beyond
// the device "RBA area exceeds device size."; RBA not ending at the device end
// "RBA area is not at the end of the device"; RBA start <= UBA start <= RBA
// end "UBA start block is in RBA area."; unlocked start below the UBA start
// "Start of second partition is below UBA start"; unlocked start in the RBA
// "Start of second partition overlaps with RBA area".  Then sets
// m_dwUserBlkAmount = image blocks - RBA blocks - UBA start (image blocks -
// UBA start when the UBA starts above the RBA); an image smaller than that
// subtraction allows raises 553 "Image blks below UBA start plus RBA blks".
void CheckAreas(BadBlockMgr& mgr, ReservedAreas& areas, const char* file);

// For k = 0 .. count - 1: selects logical block first_program + k in map 1
// and device block first_erase + k in map 0; then BlockMapCommit, whose
// answer it answers.
int SelectSpecialBlocks(BadBlockMgr& mgr, std::uint32_t first_program, std::uint32_t first_erase,
                        std::uint32_t count);

// The replacement rule's parameters.
struct ReplacementRule {
    std::uint32_t rba_start;       // m_usRBAStartNo
    std::uint32_t unlocked_start;  // m_UnlockedAreaStartBlk
    std::uint32_t replaced_from;   // lowest block that gets a replacement (0; 8 behind a boot area)
    std::uint32_t from_end;        // special blocks from the device end down: 1 or 2
    std::uint32_t from_rba;        // special blocks from the RBA start up: 2 or 4
    bool print_blocks;             // " m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n" per socket
};

// The rule on each socket i: from_end[k][i] and from_rba[k][i] receive the
// special blocks (k = 0 the outermost), the list entries their replacements.
// A socket listing more bad blocks than m_blk_bad_max is failed first
// (event-log "Reserved block array too small, need:%d blocks on DUT%d \n"
// with the count and i + 1; DEV_OP_READ, address 0, data 1) and keeps its old
// blocks.  When the blocks handed out upward reach those handed out
// downward (the last one up >= the last one down, special blocks included)
// raises 552 "RBA table overflow".  The debug line names from_rba[from_rba -
// 2] (the first unlocked PCB) and from_end[0] (the first locked PCB).
// Nonzero when a failure report left no active socket.
int CalculateReplacements(BadBlockMgr& mgr, const ReplacementRule& rule, std::uint32_t* const from_end[],
                          std::uint32_t* const from_rba[], const char* file);

// The six special blocks of GBBM v2.2 and the XSR format, per socket, in
// logical order k = 0 .. 5 (logical block m_dwUserBlkAmount + k): two erased
// blocks and the two unlocked-PCB blocks, the first good blocks from the RBA
// start up; the two locked-PCB blocks, the first good blocks from the device
// end down.  A data-only second base of those schemes.
struct SixSpecialBlocks {
    static constexpr std::uint32_t kSpecialBlocks = 6;

    std::uint32_t m_RBA_first_blk[4] = {};
    std::uint32_t m_RBA_second_blk[4] = {};
    std::uint32_t m_first_LPCB_blk[4] = {};
    std::uint32_t m_second_LPCB_blk[4] = {};
    std::uint32_t m_first_UPCB_blk[4] = {};
    std::uint32_t m_second_UPCB_blk[4] = {};

    // CalculateReplacements for these blocks (with its debug line), no block
    // below replaced_from replaced.
    int CalculateSixBlockReplacements(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t replaced_from,
                                      const char* file);
    // TranslateBlock with these blocks behind the ordinary ones.
    void TranslateSixBlocks(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t logical, std::uint32_t phys[4],
                            const char* file);
};

// phys[i] for ordinary logical block `logical`: p = logical + UBA start,
// moved past the RBA when UBA start <= RBA start <= p; the replacement of the
// first list entry of p where p is listed.  A p at or beyond the device raises
// 553 "effective block number exceeds device size".
void TranslateUserBlock(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t logical, std::uint32_t phys[4],
                        const char* file);

// BlockNumTranslate of a scheme whose `count` special blocks follow the
// ordinary ones: a logical block beyond m_dwUserBlkAmount + count (or the
// block right after it) raises 40 (no message); special block k is
// special[k][i] on socket i; ordinary blocks as TranslateUserBlock.
void TranslateBlock(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t* const special[], std::uint32_t count,
                    std::uint32_t logical, std::uint32_t phys[4], const char* file);

// The start of PageDataGet for a scheme whose `count` special blocks follow
// the ordinary ones: 40 (no message) for a block beyond them (or the block
// right after) or a page beyond the block; an ordinary block gets its image
// page (BadBlockMgr::PageDataGet) and the answer -1; otherwise the answer is
// the special block's number k.
int SpecialBlockOfPage(BadBlockMgr& mgr, const ReservedAreas& areas, std::uint32_t count, std::uint32_t block,
                       std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4],
                       ImagePageInfo& window, const char* file);

// Posts `text` and reports DUT `dut` failed (DEV_OP_READ, its mask, address
// 0, data 1); true when the host answered that no active socket is left.
bool FailSocket(BadBlockMgr& mgr, std::uint32_t dut, const char* text);

// A socket whose list holds more than `room` entries has no room in its map
// pages: "Map table is too small for %d blocks on DUT%d \n" (count, dut + 1)
// and FailSocket.  True when the socket failed; none_left is set when no
// active socket is left.
bool MapTooSmall(BadBlockMgr& mgr, std::uint32_t dut, std::uint32_t room, int& none_left);

}  // namespace replacement
