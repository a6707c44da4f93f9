// "Multi bad block scheme multi partition style" with a BCH4 flash table
// (ID 249): the image laid out as the device in up to 16 "ALG_MBBS: ..."
// partitions, in two groups: partitions 0 .. bound keep their blocks in
// place, checked in groups of G blocks (a group with no good block fails
// the socket); later partitions skip bad blocks.  Each socket also keeps its
// flash bad-block table in page 0 of two good candidate blocks counted down
// from "BB-Table location": the main copy ("Bbt0") as logical block
// m_dev_blocks - 1, the mirror ("1tbB") as m_dev_blocks - 2.  At power-up
// the tables are read back (mark style BBMARK_TABLE) and, when every active
// socket has one, are the bad-block information; they are written again
// with their version increased.  2048-byte pages only.
//
// Table page, logical layout (main, then spare): two bits per block in the
// main area (block b in byte b / 4, bits 2 (b mod 4) and 2 (b mod 4) + 1;
// 11 good, 00 bad), the BCH parity of main sector j at spare 8 j, the
// signature at spare 56 .. 59, the version at spare 60, 0xFF elsewhere in
// a new table.  Written in the physical layout: each 512-byte sector
// followed by its 8 parity bytes, then spare bytes 32 .. 63 unchanged.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "MbbsSettings.h"
#include "PartitionMapScheme.h"
#include "codes/BchEncoder.h"

class BBMgr_MBBS_MPF_BCH4 : public PartitionMapScheme<BBMgr_Qualcomm> {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    static constexpr unsigned kPartitions = mbbs::kPartitions;

    explicit BBMgr_MBBS_MPF_BCH4(BB_SCHEME_CTOR_PARAMS);

    void Initialize() override;
    // Page 0 of the last two logical blocks: the socket's table page in the
    // physical layout (per socket); their other pages: none; other blocks
    // the image's, none on a socket where the block has no place.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks; then flags, maps, table blocks and table pages.
    int BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override { return 1; }
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(std::uint8_t* info) override;
    // Prints "BBMgr_MBBS_MPF_BCH4: dtor\n", returns every buffer.
    ~BBMgr_MBBS_MPF_BCH4() override;

    // BCH over GF(2^13) with x^13 + x^11 + x^10 + x^9 + x^7 + x^4 + 1, t = 4,
    // of one 512-byte sector read most significant bit first: 52 parity bits
    // most significant first in parity[0..6] (the low 4 bits of byte 6 and
    // byte 7 zero).  `data_bytes` 512 and `parity_bytes` 8 only.
    void BCH_4bits_m13(const std::uint8_t* data, std::uint8_t* parity, std::uint32_t data_bytes,
                       std::uint32_t parity_bytes) const;
    // Logical page (main, spare) to physical page (sector + its 8 parity
    // bytes, four times, then spare bytes 32 on) and back; a null buffer
    // raises 553.
    void ConvertLogicPageToPhysicalPage(std::uint8_t* phys, const std::uint8_t* logic);
    void ConvertPhysicalPageToLogicPage(std::uint8_t* logic, const std::uint8_t* phys);

    std::uint32_t m_dwPartitionStart[kPartitions] = {};   // first device block; 0xFFFFFFFF = unused
    std::uint32_t m_dwPartitionEnd[kPartitions] = {};     // Start + Size - 1
    std::uint32_t m_dwPartitionLength[kPartitions] = {};  // data blocks
    std::uint32_t m_dwPartitionSize[kPartitions] = {};    // blocks the partition spans
    std::uint32_t m_dwBBSPartition[1] = {0};              // last partition of group 1
    std::uint8_t* m_pBadBlockFlag[4] = {};                // per socket, per device block: 1 = bad (host heap)
    std::uint32_t m_dwBBTLocation;                        // highest candidate block of the table
    std::uint32_t m_dwBBTReservedBlocks = 4;              // candidates, counted down from the location
    std::uint32_t m_dwBlocksGroup = 3;                    // G: group size of group 1
    std::uint32_t m_dwBBTVersion = 0;                     // "MBBS BCH4: BB-Table Init Version"
    std::uint8_t m_bBBTVersionSet = 0;                    // 1: every table gets that version
    std::uint8_t* m_pBBTPage[4] = {};                     // per socket, the logical table page (host heap)
    std::uint8_t* m_pBBTPhysPage[4] = {};                 // the same in the physical layout (host heap)
    std::uint8_t m_BBTExist = 0;                          // bit i: socket i's table found (or socket inactive)
    std::uint32_t m_dwPartitionReserve[kPartitions] = {}; // blocks deselected below each partition's start
    std::uint32_t m_dwPartitionBadBlks[4][kPartitions] = {};  // group 2: listed bad blocks in [Start, End]

private:
    void MapInGroups(unsigned s);
    void MapTableBlocks(unsigned s);
    void FailDataOnTableBlocks(unsigned s);
    void CreateBBT(unsigned s);
    bool SocketActive(unsigned s) const;
    void CheckTableCandidates();

    codes::BchEncoder m_bch;
};
