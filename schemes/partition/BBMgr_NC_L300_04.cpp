// "NComputing L300 0.4": "Qualcomm Multiple Partition v2.1" with its first
// partition written in place (a bad block there gets nothing, and the
// partition's last block is not written), the others skipping bad blocks,
// and device block 7 that must be good once a second partition is used.
// The special mark's "BB Mark position" names a spare word as set.
#include <cstdio>

#include "QmpV21PartitionScheme.h"
#include "ose.h"

using namespace partition;

namespace {
const char* const kFile = "BBMgr_NC_L300_04";
const char* const kShortFmt = "Not enough blocks in partition %d on DUT%d \n";
constexpr std::uint32_t kRequiredGoodBlock = 7;
}  // namespace

class BBMgr_NC_L300_04 : public QmpV21PartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_NC_L300_04>(params); }
    using QmpV21PartitionScheme::QmpV21PartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        // Data past a partition's End would have no place: refused.
        InitializeV21(kFile, kPositionAsSetOnWideBus, true);
    }

    ~BBMgr_NC_L300_04() override { dbgprintf("BBMgr_NC_L300_04: dtor\n"); }

private:
    void MapBlocks() override
    {
        for (unsigned s = 0; s < 4; ++s) {
            std::uint32_t* map = m_dwBlockMap[s];
            ClearSocket(*this, m_view, s, map);
            MapFirstPartitionInPlace(s, map);
            for (std::uint32_t j = 1; j < m_dwMaxPartitions; ++j) {
                if (!m_view.Used(j)) continue;
                MapPartition(*this, m_view, j, s, map, kShortFmt, kFile, nullptr, m_dwDataOffsetBlocks);
                if (IsListedBad(s, kRequiredGoodBlock)) {
                    char text[40];
                    std::snprintf(text, sizeof text, "Block#7 is bad on DUT%d \n",
                                  static_cast<int>(SocketNumChange(s + 1)));
                    FailSocket(*this, text, s);
                }
            }
        }
    }

    // Blocks Start .. End - 1 of the first partition on themselves, unless bad; no count, no check.
    void MapFirstPartitionInPlace(unsigned s, std::uint32_t* map)
    {
        if (!m_view.Used(0)) return;
        for (std::uint32_t b = m_dwPartitionStart[0]; b < m_dwPartitionEnd[0]; ++b) {
            const std::uint64_t entry = std::uint64_t(b) + m_dwDataOffsetBlocks;
            if (entry < m_dev_blocks) map[entry] = IsListedBad(s, b) ? kUnmapped : b;
        }
    }
};

BB_SCHEME_REGISTER(BBMgr_NC_L300_04::Construct, "NComputing L300 0.4", 182);
