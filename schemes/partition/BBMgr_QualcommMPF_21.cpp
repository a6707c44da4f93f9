// "Qualcomm Multiple Partition v2.1": the partitions' data follow a header
// of whole blocks in the image; bad blocks are skipped inside every
// partition on each socket, and a socket short of good blocks in a
// partition fails (a Length above its partition's size fails every socket).
// The special mark sits at spare position 0 (5 on 512-byte pages) and at
// "BB Mark position", halved on a 16-bit bus.
#include "QmpV21PartitionScheme.h"
#include "ose.h"

using namespace partition;

namespace {
const char* const kFile = "BBMgr_QualcommMPF_21";
const char* const kShortFmt = "Not enough blocks in partition %d on DUT%d \n";
}  // namespace

class BBMgr_QualcommMPF_21 : public QmpV21PartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_QualcommMPF_21>(params); }
    using QmpV21PartitionScheme::QmpV21PartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        InitializeV21(kFile, kPositionHalvedOnWideBus, false);
    }

    ~BBMgr_QualcommMPF_21() override { dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }

private:
    void MapBlocks() override
    {
        for (unsigned s = 0; s < 4; ++s) {
            ClearSocket(*this, m_view, s, m_dwBlockMap[s]);
            for (std::uint32_t j = 0; j < m_dwMaxPartitions; ++j) {
                if (!m_view.Used(j)) continue;
                // Bad blocks minus spare blocks, as a signed number: no spare at all is short too.
                if (m_dwPartitionLength[j] > m_dwPartitionSize[j]) ReportShortPartition(*this, kShortFmt, j, s);
                MapPartition(*this, m_view, j, s, m_dwBlockMap[s], kShortFmt, kFile, nullptr, m_dwDataOffsetBlocks);
            }
        }
    }
};

BB_SCHEME_REGISTER(BBMgr_QualcommMPF_21::Construct, "Qualcomm Multiple Partition v2.1", 115);
