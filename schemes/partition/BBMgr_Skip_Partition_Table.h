// "Skip in Partitions with Table": the image is laid out as the device and
// its blocks are handled in pairs counted from the start of each region
// (region 0 is empty, region 1 runs from TS to the device end less F); a
// pair holding a bad block is skipped whole.  The image's table area (the
// six blocks TS .. TS + 5 and the first pages of the two tail blocks TS + 6,
// TS + 7) carries fields naming the physical block of each data pair; each
// socket gets those pages with its own mapping filled in and the 13-byte
// BCH code of every sector it changed recomputed.
//
// Pages of 4096 main bytes or more with 16 spare bytes per 512-byte sector
// (3 bytes of sector information, then the code), and a device large enough
// for every block the fields name: anything else raises 553 at Initialize.
//
// Settings (all optional): "SPWT:Table Partition Start Block" TS (64),
// "SPWT:Table Partition Block Number" TL (3776), "SPWT:Data Partition Start
// Block" DS (112), "SPWT:Free Block Numer" F (208).
#pragma once

#include "BadBlockMgr.h"
#include "codes/BchEncoder.h"

class BBMgr_Skip_Partition_Table : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    explicit BBMgr_Skip_Partition_Table(BB_SCHEME_CTOR_PARAMS);

    void Initialize() override;
    // phys[s] = the socket's map entry (0xFFFFFFFF: no place there).
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    using BadBlockMgr::BlockNumTranslate;
    // The smaller of the image and the device less the free blocks.
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    // The table pages per socket, patched; other pages the image's.  Read
    // takes the image pages as they are (the base PageDataGetRead).
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks; when they pass, the maps and each socket's counts.
    int BadBlocksReadNotify() override;
    // Prints "BBMgr_Skip_Partition_Table: dtor\n", returns maps and buffers.
    ~BBMgr_Skip_Partition_Table() override;

    // The code of one sector: BCH over GF(2^13) (x^13 + x^4 + x^3 + x + 1),
    // t = 8, of the 512 data bytes in swapped pairs (1, 0, 3, 2, ...) then
    // the three bytes 514, 513, 512, each least significant bit first; the
    // 104 parity bits little-endian in code[0..12] (bit j of byte i is the
    // coefficient of x^(8i + j)).  `length` must be 515.
    void Ecc_13B_BCH(const std::uint8_t* data, std::uint8_t* code, std::uint32_t length) const;
    // A table field: the low byte of `value`, its next byte, 00, 00.
    static void UpdateInfo(std::uint8_t* field, std::uint32_t value);

    std::uint32_t* m_dwBlockMap[4] = {};       // per socket, m_dev_blocks entries, host heap
    std::uint8_t* m_pPageBuf[4] = {};          // per socket, one page (m_buf_sz_bytes), host heap
    std::uint32_t m_dwDevPartitionSt[2] = {};  // region starts: 0, TS
    std::uint32_t m_dwDevPartitionLen[2] = {}; // region lengths: 0, TL
    std::uint32_t m_dwDataPartitionSt = 0;     // DS
    std::uint32_t m_dwFreeBlockNum = 0;        // F: blocks at the device's end outside the image
    std::uint32_t m_dwAvailBlocks[4] = {};     // m_dev_blocks - TS - m_dwBadTableBlocks
    std::uint32_t m_dwBadTableBlocks[4] = {};  // 2 x the pairs at or above TS that hold a bad block
    std::uint32_t m_dwFreeMapped[4] = {};      // pairs mapped in the free area

private:
    void MapBlocks();
    // Maps logical pairs [from, end) onto the good pairs from physical `j`
    // on, socket s; with `count`, stops at the first pair past the device
    // and counts the others.  Answers the next physical pair.
    std::uint64_t MapPairs(unsigned s, std::uint32_t from, std::uint32_t end, std::uint64_t j, bool count);
    // True when (b, p) is a page of the table area the scheme patches.
    bool IsTablePage(std::uint32_t block, std::uint32_t page) const;
    // The free-list page of a tail block: the last table page.
    bool IsFreeListPage(std::uint32_t block, std::uint32_t page) const;
    // Entry 16 Q of the data pairs that page (b, p) lists.
    std::uint32_t TableIndex(std::uint32_t block, std::uint32_t page) const;
    std::int32_t TailTablePages() const;  // L: page pairs of a tail block in the table
    void CheckGeometry();
    void PatchPage(unsigned s, std::uint32_t block, std::uint32_t page, std::uint8_t* buf);
    void RecomputeSector(std::uint8_t* buf, unsigned sector) const;

    codes::BchEncoder m_bch;
};
