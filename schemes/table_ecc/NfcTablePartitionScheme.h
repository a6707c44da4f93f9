// The generic partition schemes of iMX targets with a flash bad-block table
// ("Generic MPF NFC_IMX_ECC & BBT", "Generic MPF NFC BBT ECC", "MPF MECC"):
// one implementation, one record per scheme.
//
// Up to 16 consecutive partitions of device blocks [Start, End] ("QMP
// Partition N ..."), used ones first.  Logical blocks are identity-mapped
// except inside the partitions, where bad blocks are skipped upward per
// socket; the last partition is either walked the same way or left in
// place with its top blocks placed top-down onto the socket's good blocks
// (TopDownPlacement.h): logical block m_dev_blocks - 1, the table block, on
// the highest good block at or below its End.  The table block is
// pre-programmed before the image.
//
// Table page (page 0 of the table block, one per socket; 2 bits per block,
// block b in byte b / 4 at bits 2 (b mod 4), 2 (b mod 4) + 1, 11 good, 00
// bad), by the record's kind:
//   kFromTemplate  the image's page 0 of block m_dev_blocks - 1 must begin
//                  with "Bbt0" 01 FF; with W = m_page_size / 4: bytes 0..W-1
//                  the bitmap, W..W+5 "Bbt0" 01 FF, W+6..W+10 the iMX
//                  software ECC (ImxNfcHamming.h) of bytes 0..511 and of
//                  W..W+2; every other byte the template's.
//   kFromScratch   with "BBT Enabled" 0: "1tbB" on image block
//                  m_dev_blocks - 2 and "Bbt0" on m_dev_blocks - 1, each a
//                  flash bad-block table in the sector layout (FlashBbt.h):
//                  blocks 0..2047 in sector 0, 2048..4095 in sector 1, the
//                  Reed-Solomon check bytes of both sectors; the rest FF.
//                  Otherwise the image's pages.
//   kFromImage     always the image's pages ("BBT Enabled" 0 is refused).
// On a 16-bit bus the page is byte-swapped in 16-bit pairs after the bitmap
// and signature are written and before the codes are computed.
//
// At power-up (mark style BBMARK_TABLE) page 0 of the last four blocks is
// read back: a page with "Bbt0" 01 FF where the layout puts it is that
// socket's table; when any socket has one, every active socket without one
// is failed as a fresh device among reprogrammed ones (DEV_OP_READ,
// address 0x4242) and the tables found are the scan's result.
#pragma once

#include <cstdint>

#include "../partition/QmpPartitionScheme.h"

class NfcTablePartitionScheme : public QmpPartitionScheme {
public:
    enum TablePages {
        kFromTemplate,  // the iMX NFC ECC table, built from the image's template
        kFromScratch,   // the flash bad-block table pair, built with "BBT Enabled" 0
        kFromImage,     // the image's pages; "BBT Enabled" must be nonzero
    };

    // What sets the three schemes apart: texts, source lines and table pages.
    struct Record {
        const char* file;        // source text of raised errors
        TablePages pages;
        std::uint32_t debug_default;  // "Debug Messages in Eventlog" when absent
        const char* built_fmt;   // Initialize's first post (date, time; kFromTemplate without the two values)
        const char* preprog_fmt;
        bool posts_table_request;  // kFromScratch and kFromImage: "PageDataGet Blk:..." when page 0 of a table block is asked
        // Source lines of the errors.
        std::uint16_t line_no_page_memory, line_no_info_memory;
        std::uint16_t line_end_below_start, line_length, line_overlap;
        std::uint16_t line_wrong_block, line_no_template, line_self_check;
    };

    NfcTablePartitionScheme(const Record& record, BB_SCHEME_CTOR_PARAMS);

    void Initialize() override;
    // 552 "Wrong Block # Passed In" past the device; else the socket maps
    // (0xFFFFFFFF: no place on that socket).
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    using QmpPartitionScheme::BlockNumTranslate;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks, then the maps; 1 when a failure report left no active socket.
    int BadBlocksReadNotify() override;
    int GetNumBlocksPreProg() override { return 1; }
    // The table block: logical m_dev_blocks - 1, each socket's place in phys.
    std::uint32_t GetPreProgBlock(int index, std::uint32_t phys[4]) override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return kTableQueries; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    ~NfcTablePartitionScheme() override;
    // The maps of the power-up: every partition walked, then the blocks
    // outside them and, unless walked, the last partition back in place.
    void MapBlocks() override;

    static constexpr int kTableQueries = 4;  // page 0 of the last four blocks

    std::uint8_t* m_pPageBuf[4] = {};           // per socket, m_page_sz_bytes, host heap
    int m_nTablePageFound = -1;                 // last query index with a valid table; -1 = none this scan
    std::uint8_t* m_BadBlockInfo_p = nullptr;   // per block: bit i = socket i's table marks it bad; host heap
    std::uint32_t m_dwTableBlockFound[4] = {};  // per socket: block of its valid table this scan; 0 = none
    std::int32_t m_nPartitions = 0;             // 1 + the highest used partition index; 0 = none used
    std::uint32_t m_dwBBTEnabled = 1;           // "BBT Enabled": 0 = the scheme builds the table pages
    std::uint32_t m_dwDebugLevel = 0;           // "Debug Messages in Eventlog"

private:
    void CheckPartitions();
    void SelectBlocks();
    void BuildMarkTableOnce();
    bool PlaceLastPartition(unsigned socket);
    void BuildTemplatePages(std::uint8_t* data[4]);
    void BuildScratchPages(std::uint32_t block, std::uint8_t* data[4]);
    void PrintPartitionTable(unsigned socket, unsigned partition);
    void PrintMappedBlocks(unsigned socket);
    void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));
    std::uint8_t* AllocateOrRaise(std::uint32_t bytes, std::uint16_t line);
    std::uint32_t DebugLevel();  // kFromTemplate reads the setting anew at each use
    bool BuildsTables() const { return m_record.pages == kFromScratch && m_dwBBTEnabled == 0; }
    // Whether the last partition is walked like the others (else placed top-down).
    bool WalksLastPartition() const { return m_record.pages != kFromTemplate && m_dwBBTEnabled != 0; }
    // Table signature position in the page buffer.
    std::uint32_t SignatureAt() const;

    const Record& m_record;
    bool m_bNoSocketLeft = false;  // a failure report of the last maps answered that none is left
    char m_szMsg[160] = {};
};
