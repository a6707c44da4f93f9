// "Harman Multiple Partition V2 style": "Harman Multiple Partition style"
// whose fifth and later partitions may end part way into their last data
// block.  "QMP Partition N validpagecnt" (N = 5 up to the last leading used
// partition) gives partition N's valid pages; the pages of its last data
// block past them get no data, so they are neither programmed nor
// verified.  Read always returns whole pages.
#include <cstdio>

#include "QmpPartitionScheme.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_HarmanMPF_V2";
constexpr unsigned kFirstCutPartition = 4;  // index of partition 5
}  // namespace

class BBMgr_HarmanMPF_V2 : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_HarmanMPF_V2>(params); }
    using QmpPartitionScheme::QmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        InitializeQmp(kFile, 64, DutLineRules());
        m_dwPartitionCount = 0;
        while (m_dwPartitionCount < kPartitions && m_view.Used(m_dwPartitionCount)) ++m_dwPartitionCount;
        for (unsigned n = kFirstCutPartition + 1; n <= m_dwPartitionCount; ++n) {
            char* key = m_szPartitionValidPageCntKey[n - 1];
            std::snprintf(key, sizeof m_szPartitionValidPageCntKey[0], "QMP Partition %u validpagecnt", n);
            SFValueGetPrivate(key, &m_dwPartitionValidPageCnt[n - 1], __LINE__, kFile);
        }
    }

    // Common mode; the pages of a cut partition's last data block past its
    // valid pages get no data on any socket, the others are the base's.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        mode = DATA_MODE_COMMON;
        for (std::uint32_t p = kFirstCutPartition; p < m_dwPartitionCount; ++p) {
            const std::uint32_t length = m_dwPartitionLength[p];
            // A partition without data has no last data block (Start - 1 is another partition's).
            if (length == 0 || block != m_dwPartitionStart[p] + length - 1) continue;
            // Below (Length - 1) blocks of pages the difference wraps: the whole block is valid.
            const std::uint32_t last_valid = m_dwPartitionValidPageCnt[p] - (length - 1) * m_pages_per_blk;
            if (page > last_valid && page < m_pages_per_blk) {
                for (int i = 0; i < 4; ++i) data[i] = nullptr;
                return;
            }
        }
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
    }
    // PageDataGetRead stays the base's: the base PageDataGet's page, whole.

    ~BBMgr_HarmanMPF_V2() override { dbgprintf("BBMgr_HarmanMPF_V2: dtor\n"); }

    std::uint32_t m_dwPartitionValidPageCnt[kPartitions] = {};  // "QMP Partition N validpagecnt", N = 5 .. count
    std::uint32_t m_dwPartitionCount = 0;                       // leading used partitions
    char m_szPartitionValidPageCntKey[kPartitions][40] = {};
};

BB_SCHEME_REGISTER(BBMgr_HarmanMPF_V2::Construct, "Harman Multiple Partition V2 style", 221);
