// "MTK NAND FDM 4.5": the File Trans image (MtkFileTransScheme.h) for flash
// disk manager 4.5.  Per partition "MTK Partition N MRFlag" (1 = block table
// and "ENFB", 2 = "RESB") and "MTK Partition N Max blocks" (a code
// partition's reserved size, 0 = none; the file system's logical blocks);
// then "Version" (2 = spare layout 2, else layout 1) and "Feature set".
//
// "Feature set" bit 0 = 1: the code area and pages of "MTK File Trans
// format", with "RESB" and a 32-bit count in the partition table.  Bit 0 =
// 0: partitions 1 and 2 (and those behind them up to the first with a
// reserved size) placed by skipping from block 0; from there each
// partition starts at its predecessor's start plus its reserve (behind its
// last block when it has none) and takes consecutive good blocks; partition
// 2's first block is the super block:
//   page 0   "MTK_FOTA_SUPER_BLOCK_HEADER_V01" (the image's spare kept)
//   page 1   the records of partitions 3..16 (physical first, last, reserve's
//            last block) with their count and checksum
//   page 2   the partition list of partitions 3..12, "ENFB"/"RESB", the count
// Both: the boot block table in block 0 page 0, block tables (MRFlag 1),
// pattern pages; spares by "Version", with the same flag and value.
#include <cstring>

#include "../partition/PartitionMaps.h"
#include "MtkFileTransScheme.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_MTK_FDM45";
}

class BBMgr_MTK_FDM45 : public MtkFileTransScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK_FDM45>(params); }

    BBMgr_MTK_FDM45(BB_SCHEME_CTOR_PARAMS) : MtkFileTransScheme(BB_SCHEME_CTOR_ARGS)
    {
        m_szFile = kFile;
        dbgprintf("BBMgr_MTK_FDM45: ctor\n");
    }
    using MtkFileTransScheme::BlockNumTranslate;

    ~BBMgr_MTK_FDM45() override { dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }

    std::uint32_t m_dwPartitionMRFlag[kPartitions] = {};      // 1 block table, "ENFB"; 2 "RESB"
    std::uint32_t m_dwPartitionMaxblocks[kPartitions] = {};   // reserved size; the file system's logical blocks
    std::uint32_t m_Version = 0;                              // "Version": 2 = spare layout 2
    std::uint32_t m_Feature = 0;                              // "Feature set": bit 0 = File Trans code area
    const char* m_szPartitionMRFlagKey[kPartitions] = {};
    const char* m_szPartitionMaxblocksKey[kPartitions] = {};

protected:
    std::uint32_t ReadPartitionFlags(unsigned n) override
    {
        m_szPartitionMRFlagKey[n] = mtk::PartitionKey(mtk::kMRFlagKey, n + 1);
        m_szPartitionMaxblocksKey[n] = mtk::PartitionKey(mtk::kMaxBlocksKey, n + 1);
        SFValueGetPrivate(m_szPartitionMRFlagKey[n], &m_dwPartitionMRFlag[n], __LINE__, kFile);
        SFValueGetPrivate(m_szPartitionMaxblocksKey[n], &m_dwPartitionMaxblocks[n], __LINE__, kFile);
        return m_dwPartitionMaxblocks[n];
    }
    const char* LogicalBlocksKey(unsigned n) const override { return m_szPartitionMaxblocksKey[n]; }
    void ReadSchemeSettings() override
    {
        SFValueGetPrivate("Version", &m_Version, __LINE__, kFile);
        SFValueGetPrivate("Feature set", &m_Feature, __LINE__, kFile);
    }
    const char* ListMarker(unsigned n) const override
    {
        if (m_dwPartitionMRFlag[n] == 1) return mtk::kMarkerBlockTable;
        return m_dwPartitionMRFlag[n] == 2 ? mtk::kMarkerReserved : nullptr;
    }
    bool HasBlockTable(unsigned n) const override { return m_dwPartitionMRFlag[n] == 1; }
    std::uint32_t EccVersion() const override { return m_Version; }
    bool BuildListPages(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]) override
    {
        if (block != m_dwPartitionStart[1]) return false;
        if (m_Feature & 1) {
            if (page != m_pages_per_blk - 1) return false;
            BuildSocketPages(mode, data, [&](unsigned i, std::uint8_t* p) { PartitionListPage(p, i, 1, 4); });
        } else if (page == 0) {
            BuildSocketPages(mode, data, [&](unsigned, std::uint8_t* p) { mtk::WriteSuperBlockHeader(p); });
        } else if (page == 1) {
            BuildSocketPages(mode, data, [&](unsigned i, std::uint8_t* p) { RecordsPage(p, i); });
        } else if (page == 2) {
            BuildSocketPages(mode, data, [&](unsigned i, std::uint8_t* p) { PartitionListPage(p, i, 2, 4); });
        } else {
            return false;
        }
        return true;
    }

    // Partitions 2 .. (counted from 1) hold a block each: the records and
    // the next start read their last blocks.  When the FDM 4.5 layout
    // places partitions behind the skipped ones, those in front of its end
    // are used and in order: each starts from its predecessor's blocks.
    void CheckCodeLayout() override
    {
        if (m_Feature & 1) return;
        const unsigned e = LayoutEnd(), s = LayoutStart(e);
        for (unsigned k = 1; k < e; ++k) {
            if (s < e && (!Used(k - 1) || !Used(k) ||
                          m_dwPartitionStart[k] < std::uint64_t(m_dwPartitionStart[k - 1]) + m_dwPartitionSize[k - 1]))
                partition::RaiseInvalidSetting(*this, m_szPartitionStartKey[k], __LINE__, kFile);
            if (Used(k) && m_dwPartitionSize[k] == 0)
                partition::RaiseInvalidSetting(*this, m_szPartitionSizeKey[k], __LINE__, kFile);
        }
    }

    mtk::CodeArea MapCodeArea(const mtk::BadList& bad, std::uint32_t* map) override
    {
        const unsigned e = LayoutEnd(), s = LayoutStart(e);
        if ((m_Feature & 1) || s == e) return MtkFileTransScheme::MapCodeArea(bad, map);
        mtk::CodeArea area;
        area.highest = mtk::MapBySkipping(bad, map, m_dev_blocks, 0, m_dwPartitionStart[s], 0);
        const mtk::CodePartitions parts{m_dwPartitionStart, m_dwPartitionSize, m_dwPartitionMaxblocks};
        mtk::LayOutWithReserves(bad, map, m_dev_blocks, parts, s, e, area);
        return area;
    }

private:
    // The end of the partitions the FDM 4.5 layout places: the first from
    // index 2 on that is not a used code partition.
    unsigned LayoutEnd() const
    {
        unsigned e = 2;
        while (e < kPartitions && Used(e) && m_dwPartitionCodeFlag[e] == 1) ++e;
        return e;
    }
    // The first of them with a reserved size (e for none): the partitions
    // in front of it are placed by skipping.
    unsigned LayoutStart(unsigned e) const
    {
        unsigned s = 2;
        while (s < e && m_dwPartitionMaxblocks[s] == 0) ++s;
        return s;
    }

    void RecordsPage(std::uint8_t* page, unsigned socket) const
    {
        const mtk::MapView map = Map(socket);
        mtk::PartitionRecord records[mtk::kRecords] = {};
        for (unsigned k = 0; k < mtk::kRecords; ++k) {
            const unsigned n = 2 + k;
            if (n >= m_Codepart_num) continue;
            const std::uint32_t first = map.At(m_dwPartitionStart[n]);
            const std::uint32_t last = map.At(std::uint64_t(m_dwPartitionStart[n]) + m_dwPartitionSize[n] - 1);
            const std::uint32_t reserve = m_dwPartitionMaxblocks[n];
            records[k] = {first, last, reserve ? first + reserve - 1 : last};
        }
        std::uint8_t insert[16];
        std::memset(insert, 0xFF, sizeof insert);
        mtk::WritePartitionRecords(page, m_Codepart_num - 2, records, insert);
        RecomputeSpare(page, false, 0);
    }
};

BB_SCHEME_REGISTER(BBMgr_MTK_FDM45::Construct, "MTK NAND FDM 4.5", 157);
