// What "MTK WCT/SE2/CS5 Style" (178) and its revision "MTK WCT/SE2/CS5 Style
// V306" (185) share: one body, the revision's differences as switches.  Not
// registered itself.
//
// Settings (all mandatory: 553 "Missing parameter: %s"), in this order:
// "FMD Version" (0x500 = FDM 5.0 rules, else FDM 4.x), "ECC Version" (2 =
// spare layout 2, else layout 1; WCT form), "Feature set" (mode = bits 0-1),
// "Map Table Offset" (a raw image byte offset); in mode 1 "Ex-Header Block"
// (two 16-bit block numbers) and "Ex-Header Addr" (a main-data byte address
// in the block), in the other modes "FielSystem Start Block" (FS_L,
// 0xFFFFFFFF = no file system) and, with a file system, "FielSystem Start
// Physical Block" (FS_P) and "FileSystem Physical number of Blocks" (R =
// that / 256 regions); "Max Partitions" (1..16); per partition p = 0.. "MTK
// Partition p Start", "... Size", "... Attribute", "... Max Blks" (reserved
// size, 0 = none).
//
// Partitions in front of the file system are code partitions, placed
// ascending from H = Start(0) (the header blocks in front of it are not
// programmed); in mode 1 the first partition with Attribute bit 2 and all
// behind it are file-system disks.  Under FDM 4.x (modes 1-3) the code area
// is placed by skipping, in modes 2 and 1 with reserved sizes from the first
// partition that has one, and the file system lies in regions of 256 blocks
// from FS_P placed by the image's map table (L = its first value, then L
// placement values).  Under FDM 5.0 partition 0 is placed by skipping and
// the others along the image's block list; the regions of the disks (mode 1
// only) come from their headers in the image, a bad data block replaced by
// a reserve of its group (a remap record the mapping-table pages carry); no
// block the lists name is placed twice on a socket.
//
// Maps hold one physical block per image block, m_dev_blocks entries a
// socket (host heap); 0xFFFFFFFF = no place on that socket.
#pragma once

#include "../partition/BBMgr_Qualcomm.h"
#include "MtkLayout.h"
#include "MtkPages.h"
#include "MtkSpare.h"

class MtkWctScheme : public BBMgr_Qualcomm {
public:
    static constexpr unsigned kPartitions = 16;
    static constexpr std::uint32_t kExHeaderBytes = 128;
    static constexpr std::uint32_t kRemapRecordBytes = 10;
    static constexpr std::uint32_t kRegionHeaderBytes = 48;

    // Partition attribute bits.
    enum : std::uint32_t {
        kAttrBlockTable = 1u << 0,  // a block table, "ENFB" in the partition list
        kAttrReserved = 1u << 1,    // "RESB"
        kAttrFileSystem = 1u << 2,  // mode 1: the first file-system disk
        kAttrFirstEntry = 1u << 3,  // its start also as the list's first entry
        kAttrUImage = 1u << 4,      // the "U-Image"
        kAttrTableAt1 = 1u << 5,    // mode 1: its block table begins at page 1
        kAttrRotate = 1u << 6,      // V306: blocks rotated by one (FDM 5.0), a block table in mode 1
        kAttrBImage = 1u << 7,      // V306: the "B-Image"
    };

    MtkWctScheme(BB_SCHEME_CTOR_PARAMS);
    using BBMgr_Qualcomm::BlockNumTranslate;

    // The base Initialize, the settings and their checks, the image's tables
    // (read once, checked before anything uses them), the tables and map 1.
    void Initialize() override;
    // phys[i] = the socket's map entry; 0xFFFFFFFF where the block has no place.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // m_dev_blocks - m_blk_bad_max.
    std::uint32_t NumBlocksProgGet() override;
    // The image's page, or per socket: the boot block table (block H, page
    // 0), the super block's header, records and list pages, block tables,
    // ex-header pages, FDM 4.x pattern pages and FDM 5.0 mapping-table pages.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base's; V306 under FDM 5.0 also empties the remap records.
    void NewDevicesNotify() override;
    // The base checks, the bad-block limits, then the maps (a socket whose
    // blocks do not fit is failed) and the ex-headers.  1 when a failure
    // left no active socket.
    int BadBlocksReadNotify() override;
    // Returns every table to the heap it came from.
    ~MtkWctScheme() override;

    // A region of an FDM 5.0 disk as its header in the image gives it.
    struct FsRegion {
        std::uint32_t first;         // its first image block
        std::uint32_t lead;          // value 0: blocks in front of its mapping-table block
        std::uint32_t groups;        // value 1: GroupNum, 1..8
        std::uint32_t entries;       // value 2: PhysicalBlkNum
        std::uint32_t data;          // value 3: DataBlknum
        std::uint32_t reserve;       // value 5: RvdBlkStartAddr
        std::uint32_t table_bytes;   // value 7: the mapping table's bytes
        std::uint32_t entry_at;      // its entries in m_pRegionEntries
        bool first_disk;
    };
    struct LogicalRemapBlock {
        std::uint32_t log_blk_num;         // the image block of the region's mapping table
        std::uint32_t mapping_table_size;  // its bytes
    };

    std::uint32_t m_dwPartitionStartBlock[kPartitions] = {};  // first image block; 0xFFFFFFFF = not used
    std::uint32_t m_dwPartitionSize[kPartitions] = {};
    std::uint32_t m_dwPartitionAttribute[kPartitions] = {};
    std::uint32_t m_dwPartitionMaxblocks[kPartitions] = {};
    std::uint32_t m_ECC_Version = 0;
    std::uint32_t m_FMD_Version = 0;
    std::uint32_t m_Feature = 0;
    std::uint32_t m_num_code_partitions = 0;
    std::uint32_t m_num_fs_partitions = 0;
    std::uint32_t m_map_table_offset = 0;
    std::uint32_t* m_dwBlockMap[4] = {};        // host heap
    std::uint32_t* m_dwRemapTableIdx[4] = {};   // FDM 5.0: the block-list index of each code block; host heap
    std::uint8_t* m_page_buf[4] = {};           // run-time heap
    std::uint8_t* m_pattern_data = nullptr;     // FDM 4.x: the page in front of the map table; run-time heap
    std::uint8_t* m_ex_buf[4] = {};             // mode 1: each socket's ex-header; run-time heap
    std::uint32_t m_FS_Start_L;                 // FS_L; m_dev_blocks without a file system
    std::uint32_t m_FS_Start_P = 0;             // FS_P
    std::uint32_t m_FS_phys_blocks = 0;
    std::uint16_t m_region_num = 0;             // R
    std::uint32_t m_logical_blk_num = 0;        // L
    std::uint32_t m_header_blocks = 0;          // H
    std::uint32_t* m_BadBlksInRegion[4] = {};   // FDM 4.x: R counts a socket; run-time heap
    std::uint8_t m_has_fs = 0;
    std::uint16_t m_ex_header0 = 0, m_ex_header1 = 0;
    std::uint32_t m_ex_addr = 0;
    std::uint8_t* m_dwReMapIndex[4] = {};       // FDM 5.0: m_blk_bad_max remap records a socket; host heap
    LogicalRemapBlock* m_logical_remap_blk = nullptr;  // FDM 5.0: R records; host heap

protected:
    bool Mode(std::uint32_t mode) const { return (m_Feature & 3) == mode; }
    bool Fdm5() const { return m_FMD_Version == 0x500; }

    bool m_bV306 = false;                  // the V306 revision's rules
    bool m_bTrace = true;                  // the debug-console traces
    const char* m_szFile = "MtkWctScheme";  // source text of raised errors; the scheme's file
    const char* m_szName = "BBMgr_MTK_WCT";  // the class name the traces show

private:
    void ReadSettings();
    void CheckSettings();
    void CheckImageAttributes();
    void ReadImageTables();
    void MakeFSData();
    void SelectBlocks();
    [[noreturn]] void RefuseSetting(const char* key, std::uint16_t line);
    [[noreturn]] void RefuseImage(const char* text, std::uint16_t line);
    [[noreturn]] void RefuseRegion(std::uint32_t region, std::uint16_t line);
    void AllocateTables();
    std::uint8_t* RunTimeBuffer(std::uint32_t bytes, std::uint8_t fill, const char* table);
    void* HostBuffer(std::uint32_t bytes, std::uint8_t fill, const char* table);

    int FMD4MapBlocks();
    int FMD5MapBlocks();
    // One socket's code and file system by each rule; the event-log line
    // that fails it, or null.
    const char* MapSocket4(unsigned i, char* text, std::size_t size);
    const char* MapSocket5(unsigned i, char* text, std::size_t size);
    mtk::CodeArea MapCodeArea4(const mtk::BadList& bad, std::uint32_t* map) const;
    // The highest place of a code partition's block (m_dev_blocks for one without a place).
    std::uint64_t HighestCodePlace(unsigned i) const;
    void MakeExHeaderPage();

    std::uint32_t Start(unsigned n) const { return m_dwPartitionStartBlock[n]; }
    std::uint32_t Size(unsigned n) const { return m_dwPartitionSize[n]; }
    bool Has(unsigned n, std::uint32_t bits) const { return n < kPartitions && (m_dwPartitionAttribute[n] & bits); }
    bool Used(unsigned n) const { return m_dwPartitionStartBlock[n] != mtk::kUnused; }
    mtk::MapView Map(unsigned socket) const { return {m_dwBlockMap[socket], m_dwBlockMap[socket] ? m_dev_blocks : 0}; }
    // The map the pages show: the index map under FDM 5.0.
    mtk::MapView PageMap(unsigned socket) const;
    std::uint32_t MainBytes() const { return m_page_size * m_dev_word_size; }

    // Each socket's copy of `source` (null: the image page in data[i]),
    // byte pairs exchanged around `patch` on a 16-bit device; per socket.
    template <class Patch>
    void BuildSocketPages(DATA_MODE_E& mode, std::uint8_t* data[4], const std::uint8_t* source, Patch patch);
    void RecomputeSpare(std::uint8_t* page, bool flag, int value) const;
    bool BuildCodePage(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]);
    bool BuildFileSystemPage(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]);
    // Pages of the ex-header in its blocks: first and last.
    std::uint32_t ExHeaderFirstPage() const { return m_ex_addr / MainBytes(); }
    std::uint32_t ExHeaderLastPage() const;
    void WriteExHeaderBytes(std::uint8_t* page, std::uint32_t page_no, unsigned socket) const;
    void WriteBootBlockTable(std::uint8_t* page, unsigned socket) const;
    // The block tables of the code partitions from `first_partition` on that
    // start at `block` and reach this page (page null: only whether any does).
    bool WriteBlockTables(std::uint8_t* page, std::uint32_t block, std::uint32_t page_no, unsigned socket,
                          unsigned first_partition) const;
    // The super block's partitions: the special last partition (U-Image;
    // V306: B-Image) and the one behind the list (`last`).
    bool SpecialLast() const;
    bool UImageInFront(unsigned last) const;
    void MakeSpacePage(std::uint8_t* page, unsigned socket) const;
    void MakeListPage(std::uint8_t* page, unsigned socket) const;
    void MakeMappingTablePage(std::uint8_t* page, unsigned socket, std::uint32_t page_no, std::uint32_t region) const;

    std::uint32_t m_max_partitions = 0;
    std::int32_t m_u_image_idx = -1;                // V306: the U-Image in front of a B-Image
    std::uint32_t* m_dwPlacement = nullptr;         // FDM 4.x: the L placement values; run-time heap
    std::uint8_t* m_pPlaced = nullptr;              // FDM 4.x: the placement's scratch; run-time heap
    std::uint32_t* m_pBlockList = nullptr;          // FDM 5.0: the image's block list; run-time heap
    std::uint32_t m_block_list_size = 0;
    FsRegion* m_pRegions = nullptr;                 // FDM 5.0: R regions; run-time heap
    std::uint32_t* m_pRegionEntries = nullptr;      // their entries, one after another; run-time heap
    std::uint8_t* m_pExImage = nullptr;             // mode 1: the image's ex-header; run-time heap
    std::uint32_t m_remap_records[4] = {};          // records appended by the last mapping
    std::uint8_t* m_pTaken = nullptr;               // FDM 5.0: a socket's placed blocks, a bit each; run-time heap
};
