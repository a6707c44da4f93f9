// "MTK File Trans format": an MTK image of code partitions and one file
// system (MtkFileTransScheme.h), the code area placed by skipping bad
// blocks from block 0.  Per partition "MTK Partition N MFlag": for a code
// partition 1 = it carries a block table and is marked "ENFB" in the
// partition table; for the file system, its logical blocks.
//
// Pages patched per socket, each with its spare in layout 1 (MtkSpare.h):
//   block 0, page 0                  the boot block table (partition 1's blocks 1..6)
//   partition 2's first block,       the partition table: partitions 2..11 (their
//   last page                        first physical block while in front of the
//                                    file system, else 0; "ENFB" where MFlag is 1),
//                                    the 16-bit count of code partitions less one
//   a code partition's first block   its block table (MFlag 1), m_page_size / 4
//                                    entries a page
//   a pattern block, page 0          the region's bad blocks + 12, the spare with that value
// Every other page is the image's, common to all sockets.
#include "MtkFileTransScheme.h"
#include "ose.h"

namespace {
const char kFile[] = "BBMgr_MTK";
}

class BBMgr_MTK : public MtkFileTransScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK>(params); }

    BBMgr_MTK(BB_SCHEME_CTOR_PARAMS) : MtkFileTransScheme(BB_SCHEME_CTOR_ARGS)
    {
        m_szFile = kFile;
        m_bTraceLayout = true;
        dbgprintf("BBMgr_MTK: ctor\n");
    }
    using MtkFileTransScheme::BlockNumTranslate;

    ~BBMgr_MTK() override { dbgprintf("BBMgr_MTK: dtor\n"); }

    std::uint32_t m_dwPartitionMFlag[kPartitions] = {};  // code: 1 = block table; file system: its logical blocks
    const char* m_szPartitionMFlagKey[kPartitions] = {};

protected:
    std::uint32_t ReadPartitionFlags(unsigned n) override
    {
        m_szPartitionMFlagKey[n] = mtk::PartitionKey(mtk::kMFlagKey, n + 1);
        SFValueGetPrivate(m_szPartitionMFlagKey[n], &m_dwPartitionMFlag[n], __LINE__, kFile);
        return m_dwPartitionMFlag[n];
    }
    const char* LogicalBlocksKey(unsigned n) const override { return m_szPartitionMFlagKey[n]; }
    const char* ListMarker(unsigned n) const override
    {
        return m_dwPartitionMFlag[n] == 1 ? mtk::kMarkerBlockTable : nullptr;
    }
    bool HasBlockTable(unsigned n) const override { return m_dwPartitionMFlag[n] == 1; }
    bool BuildListPages(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4]) override
    {
        if (block != m_dwPartitionStart[1] || page != m_pages_per_blk - 1) return false;
        BuildSocketPages(mode, data, [&](unsigned i, std::uint8_t* p) { PartitionListPage(p, i, 1, 2); });
        return true;
    }
};

BB_SCHEME_REGISTER(BBMgr_MTK::Construct, "MTK File Trans format", 99);
