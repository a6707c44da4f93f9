// "Multi bad block scheme multi partition style": the image laid out as the
// device in up to 16 partitions of whole blocks (the "ALG_MBBS: ..." keys),
// in three consecutive groups that each handle bad blocks their own way:
//   group 1 (partitions 0 .. bound 0): every block stays in place; a bad
//     block is left out on the socket where it is bad;
//   group 2 (up to bound 1): blocks go in pairs from the partition's start;
//     a pair holding a bad block is left out on that socket;
//   group 3 (the rest): bad blocks are skipped inside the partition.
// A block with no place on a socket gets no page there, so the blank check
// tests only the sockets that get page 0 of a block.
#include "../skip/SchemeHeap.h"
#include "BBMgr_Qualcomm.h"
#include "MbbsSettings.h"
#include "PartitionMapScheme.h"
#include "ose.h"

using namespace partition;

namespace {
const char* const kFile = "BBMgr_MBBS_MPF";
const char* const kShortFmt = "Not enough blocks in partition %d on SKT %d \n";
}  // namespace

class BBMgr_MBBS_MPF : public PartitionMapScheme<BBMgr_Qualcomm> {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MBBS_MPF>(params); }
    using PartitionMapScheme<BBMgr_Qualcomm>::PartitionMapScheme;

    static constexpr unsigned kPartitions = mbbs::kPartitions;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        m_szFile = kFile;
        m_szShortFmt = kShortFmt;
        m_view = {kPartitions,       m_dwPartitionStart,          m_dwPartitionEnd, m_dwPartitionLength,
                  m_dwPartitionSize, &m_dwPartitionBadBlks[0][0], kPartitions};
        mbbs::ReadPartitions(*this, m_view, kFile);
        mbbs::ReadBounds(*this, m_dwBBSPartition, 2, kFile);
        mbbs::CheckPairGroup(*this, m_view, m_dwBBSPartition[0] + 1, m_dwBBSPartition[1], kFile);
        DeselectQmpReserves(*this, m_view, m_dwPartitionReserve);
        AllocateMaps(*this, m_dwBlockMap, kFile);
        HostBuffersTake(m_flashapi_p, m_pBadBlockFlag, m_dev_blocks, 0, "Allocation of Bad Block Flags Failed.",
                        __LINE__, kFile);
        // One mark entry per spare byte.
        if (!m_pSpecialBBMark) m_pSpecialBBMark = BuildMarkTable(*this, m_spare_sz_bytes, kFile);
    }

    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        mbbs::DropUnplacedSockets(*this, m_dwBlockMap, block, mode, data);
    }

    int BBMDisturbBlankCheck() override { return 1; }

    ~BBMgr_MBBS_MPF() override
    {
        dbgprintf("BBMgr_MBBS_MPF: dtor\n");
        HostBuffersGiveBack(m_flashapi_p, m_pBadBlockFlag);
    }

    std::uint32_t m_dwPartitionStart[kPartitions] = {};   // first device block; 0xFFFFFFFF = unused
    std::uint32_t m_dwPartitionEnd[kPartitions] = {};     // Start + Size - 1
    std::uint32_t m_dwPartitionLength[kPartitions] = {};  // data blocks
    std::uint32_t m_dwPartitionSize[kPartitions] = {};    // blocks the partition spans
    std::uint32_t m_dwBBSPartition[2] = {0, 1};           // last partition of groups 1 and 2
    std::uint8_t* m_pBadBlockFlag[4] = {};                // per socket, per device block: 1 = bad (host heap)
    std::uint32_t m_dwPartitionReserve[kPartitions] = {}; // blocks deselected below each partition's start
    std::uint32_t m_dwPartitionBadBlks[4][kPartitions] = {};  // group 3: listed bad blocks in [Start, End]

private:
    // Per socket, the three groups in turn; group 3 walks as the partition
    // core does (an empty partition has nothing to walk).
    void MapBlocks() override
    {
        for (unsigned s = 0; s < 4; ++s) {
            std::uint32_t* map = m_dwBlockMap[s];
            ClearSocket(*this, m_view, s, map);
            mbbs::FillFlags(*this, s, m_pBadBlockFlag[s]);
            MapInRuns(s, 0, m_dwBBSPartition[0], 1);
            MapInRuns(s, m_dwBBSPartition[0] + 1, m_dwBBSPartition[1], 2);
            for (std::uint32_t p = m_dwBBSPartition[1] + 1; p < kPartitions; ++p)
                if (m_view.Used(p) && m_dwPartitionSize[p] > 0) MapPartition(*this, m_view, p, s, map, kShortFmt, kFile);
        }
    }

    // Groups 1 and 2: the blocks of each partition in runs of `width` from
    // its start, a run in place when all its blocks are good, else without
    // a place.  A partition with no good run fails the socket, and the
    // group's later partitions stay without a place there.  An odd pair
    // partition pairs its last block with the block after it (never past
    // the device: Initialize refuses that).
    void MapInRuns(unsigned s, std::uint32_t first, std::uint32_t last, std::uint32_t width)
    {
        std::uint32_t* map = m_dwBlockMap[s];
        const std::uint8_t* bad = m_pBadBlockFlag[s];
        for (std::uint32_t p = first; p <= last; ++p) {
            if (!m_view.Used(p)) continue;
            bool any_good = false;
            for (std::uint32_t k = 0; k < m_dwPartitionSize[p]; k += width) {
                const std::uint32_t b = m_dwPartitionStart[p] + k;
                if (std::uint64_t(b) + width > m_dev_blocks) break;
                bool good = true;
                for (std::uint32_t t = 0; t < width; ++t) good = good && !bad[b + t];
                for (std::uint32_t t = 0; t < width; ++t) map[b + t] = good ? b + t : kUnmapped;
                any_good = any_good || good;
            }
            if (!any_good) {
                ReportShortPartition(*this, kShortFmt, p, s);
                return;
            }
        }
    }
};

BB_SCHEME_REGISTER(BBMgr_MBBS_MPF::Construct, "Multi bad block scheme multi partition style", 243);
