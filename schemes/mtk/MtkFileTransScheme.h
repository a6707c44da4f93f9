// What "MTK File Trans format" and its successor "MTK NAND FDM 4.5" share:
// up to sixteen partitions ("MTK Partition N Start" / "Size" / "CodeFlag",
// N = 1..16, all required), the first with CodeFlag 0 being the file
// system; one block map per socket rebuilt at each power-up; the code area
// in front of the file system; the file system in regions of 256 blocks
// placed by the image's placement table; the pages both patch per socket.
// Not registered itself.
//
// Image layout (B = bytes of an image block, spare included; L logical
// file-system blocks, R = the file-system partition's Size / 256 regions):
//   0 .. m_FS_Start - 1                   the code partitions, as the target sees them
//   m_FS_Start .. m_FS_Start + L - 1      the file-system blocks
//   .. + R - 1                            one pattern block per region
//   byte B x (m_FS_Start + L + R)         the placement table: L 32-bit little-endian values
//
// Partitions are numbered from 1 in the keys and counted from 0 here:
// partition 1 is index 0.  m_Codepart_num (the file system's index) code
// partitions lie in front of the file system.
#pragma once

#include "../partition/BBMgr_Qualcomm.h"
#include "MtkPages.h"
#include "MtkSpare.h"

class MtkFileTransScheme : public BBMgr_Qualcomm {
public:
    static constexpr unsigned kPartitions = 16;

    MtkFileTransScheme(BB_SCHEME_CTOR_PARAMS);
    using BBMgr_Qualcomm::BlockNumTranslate;

    // The base Initialize, then the settings and their checks, the tables,
    // the placement table and map 1.
    void Initialize() override;

    // phys[i] = the socket's map entry; 0xFFFFFFFF (and the debug line
    // "unused %d blk in %d has called\n") where the block has no place.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // m_dev_blocks - m_blk_bad_max.
    std::uint32_t NumBlocksProgGet() override;
    // The image's page, or, per socket, with its spare recomputed: block 0
    // page 0 with the boot block table (partition 1's blocks 1..6); the
    // scheme's partition-list pages (BuildListPages); a page of a block table;
    // page 0 of a pattern block with the region's bad blocks + 12 at bytes
    // 64 and 320 and in the spare.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks, the bad-block limits (too many; too many in the file
    // system's regions), then the maps; a socket whose blocks do not fit is
    // failed.  1 when a failure left no active socket.
    int BadBlocksReadNotify() override;
    // Returns the maps to the host heap and the other tables to the run-time heap.
    ~MtkFileTransScheme() override;

    std::uint32_t m_dwPartitionStart[kPartitions] = {};     // first image block; 0xFFFFFFFF = not used
    std::uint32_t m_dwPartitionSize[kPartitions] = {};      // blocks
    std::uint32_t m_dwPartitionCodeFlag[kPartitions] = {};  // 1 code, 0 file system
    std::uint32_t* m_dwBlockMap[4] = {};                    // per socket, m_dev_blocks entries, host heap
    std::uint8_t* m_page_buf[4] = {};                       // per socket, one page with spare, run-time heap
    std::uint32_t m_Codepart_num = 0;                       // index of the file-system partition
    std::uint32_t m_FS_Start;                               // its first block; m_dev_blocks without one
    std::uint32_t m_region_num = 0;                         // R
    std::uint32_t m_logical_blk_num = 0;                    // L
    std::uint32_t* m_BadBlksInRegion[4] = {};               // per socket, R counts, run-time heap
    std::uint8_t m_has_fs = 0;                              // a used file-system partition was found
    const char* m_szPartitionStartKey[kPartitions] = {};
    const char* m_szPartitionSizeKey[kPartitions] = {};
    const char* m_szPartitionCodeFlagKey[kPartitions] = {};

protected:
    // Reads partition n's keys behind its CodeFlag; answers the value that
    // gives a file-system partition its logical blocks.
    virtual std::uint32_t ReadPartitionFlags(unsigned n) = 0;
    // The key of that value.
    virtual const char* LogicalBlocksKey(unsigned n) const = 0;
    // Reads the scheme's settings behind the partitions.
    virtual void ReadSchemeSettings() {}
    // Refuses code-area settings the scheme's own layout cannot take.
    virtual void CheckCodeLayout() {}
    // Maps the socket's code area (below m_FS_Start): by skipping from block
    // 0, every block below the end of the last code partition (without a
    // file system: below NumBlocksProgGet) counted as programmed.
    virtual mtk::CodeArea MapCodeArea(const mtk::BadList& bad, std::uint32_t* map);
    // The marker of partition n in the partition list (null: the image's bytes).
    virtual const char* ListMarker(unsigned n) const = 0;
    // Partition n carries a block table.
    virtual bool HasBlockTable(unsigned n) const = 0;
    // The spare layout: 2 = layout 2, else layout 1.
    virtual std::uint32_t EccVersion() const { return 1; }
    // Builds the page when it is one of the scheme's partition-list pages.
    virtual bool BuildListPages(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]) = 0;

    // Blocks the code area programs: the end of the last code partition.
    std::uint32_t CodeAreaEnd() const;
    bool Used(unsigned n) const { return m_dwPartitionStart[n] != mtk::kUnused; }
    mtk::MapView Map(unsigned socket) const { return {m_dwBlockMap[socket], m_dwBlockMap[socket] ? m_dev_blocks : 0}; }

    // Each socket's copy of the image page in data[i] (from the base
    // PageDataGet), patched by patch(i, page); the pages go out per socket.
    template <class Patch>
    void BuildSocketPages(DATA_MODE_E& mode, std::uint8_t* data[4], Patch patch)
    {
        for (unsigned i = 0; i < 4; ++i) {
            mtk::BeginSocketPage(m_page_buf[i], data[i], m_page_sz_bytes);
            patch(i, m_page_buf[i]);
            data[i] = m_page_buf[i];
        }
        mode = DATA_MODE_PER_SKT;
    }
    // The spare of a built page by the scheme's layout.
    void RecomputeSpare(std::uint8_t* page, bool flag, int value) const;

    // The partition list of partitions first_index .. first_index + 9 (the
    // count m_Codepart_num - first_index, `count_bytes` wide), its spare.
    void PartitionListPage(std::uint8_t* page, unsigned socket, unsigned first_index, unsigned count_bytes) const;

    const char* m_szFile = "MtkFileTransScheme";  // source text of raised errors; the scheme's file
    bool m_bTraceLayout = false;                   // the File Trans debug lines

private:
    // The code partition whose block table page `page` of `block` holds, or -1.
    int BlockTablePartition(std::uint32_t block, std::uint32_t page) const;
    // The region whose pattern page this is, or -1.
    int PatternRegion(std::uint32_t block, std::uint32_t page) const;
    void CheckPartitionSettings();
    void SelectBlocks();
    int MapBlocks();
    [[noreturn]] void RefuseSetting(const char* key, std::uint16_t line);

    unsigned m_fs_index = kPartitions;          // the first CodeFlag-0 partition
    std::uint32_t* m_dwPlacement = nullptr;     // the placement table, L values, run-time heap
    std::uint8_t* m_pPlaced = nullptr;          // the placement's scratch, run-time heap
};
