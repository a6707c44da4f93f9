// "MTK_MTD_MP": up to 32 partitions at physical start addresses on the
// device, their data packed back to back in the image in index order.  The
// settings are bytes, whole blocks of main-area bytes:
//   "Partition %d Physical Start"  where the partition begins on the device
//                                  (absent: partition unused)
//   "Partition %d Data Size"       its data in the image (absent: none)
// Image block b of partition n's data goes to device block start + (b -
// data start), shifted past the socket's bad blocks counted from block 0.
// Image blocks outside every partition's data have no place and leave the
// program selection.  No map is built; the base bad-block checks stay, and
// a socket whose data would run into the next partition or past the device
// fails at power-up.
#include <algorithm>
#include <cstdio>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "PartitionMaps.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_MTK_MTD_MP";
}  // namespace

class BBMgr_MTK_MTD_MP : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK_MTD_MP>(params); }

    BBMgr_MTK_MTD_MP(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
    }

    static constexpr unsigned kPartitions = 32;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
        ReadPartitions();
        FlashProgAPI* api = m_flashapi_p;
        for (std::uint32_t k = 0; k < NumBlocksProgGet(); ++k)
            if (api->BlockMapGet(1, k) && PartitionOf(k) == kNone) api->BlockMapSet(1, k, false);
        api->BlockMapCommit();
        api->EvtLogPost("Please note data blocks should be continuously allocated, NO padding data!!!!\n");
        api->EvtLogPost("Please note FW >= 5.35.00 required!!!!\n");
    }

    // A block outside every partition's data has no place on any socket
    // (0xFFFFFFFF), nor has a socket whose data ran past the device (it was
    // failed at power-up).
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        for (unsigned i = 0; i < 4; ++i) phys[i] = logical;
        const unsigned n = PartitionOf(logical);
        if (n == kNone) {
            dbgprintf("blk = #%d, doesn't belongs to any partition!\n", static_cast<int>(logical));
            for (unsigned i = 0; i < 4; ++i) phys[i] = partition::kUnmapped;
            return;
        }
        BlockNumTranslate_Skip(m_dwPartitionStart[n] + (logical - m_dwPartitionDataStart[n]), phys, 0);
        for (unsigned i = 0; i < 4; ++i) {
            if (phys[i] < m_dev_blocks) continue;
            dbgprintf("blk = #%d, dut = #%d, translated_block_nums#%d OVER RANGE as >= #%d blcks\n",
                      static_cast<int>(logical), static_cast<int>(i), static_cast<int>(phys[i]),
                      static_cast<int>(m_dev_blocks));
            phys[i] = partition::kUnmapped;
        }
    }

    std::uint32_t NumBlocksProgGet() override { return std::min(m_image_blocks, m_dev_blocks); }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    // The base checks; then each active socket whose last data block of a
    // partition lands on the next partition's start or past the device
    // fails (the answer stays the base checks').
    int BadBlocksReadNotify() override
    {
        const int answer = BadBlockMgr::BadBlocksReadNotify();
        if (answer != 0) return answer;
        for (unsigned i = 0; i < 4; ++i) {
            if (!(LM_Phapi::ActiveDUTMaskGet() & (1u << i))) continue;
            for (unsigned n = 0; n < kPartitions; ++n) {
                if (!IsPartitionUsed(n) || m_dwPartitionLength[n] == 0) continue;
                const std::uint32_t last = SkipTranslate(i, m_dwPartitionStart[n] + m_dwPartitionLength[n] - 1, 0);
                if (last >= NextPartitionStart(n))
                    partition::ReportShortPartition(*this, "Not enough blocks in partition %d on DUT%d \n", n, i);
            }
        }
        return answer;
    }

    ~BBMgr_MTK_MTD_MP() override { dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

    bool IsPartitionUsed(unsigned n) const { return m_dwPartitionStart[n] != partition::kUnused; }

    std::uint32_t m_dwPartitionStart[kPartitions] = {};      // physical start block; 0xFFFFFFFF = unused
    std::uint32_t m_dwPartitionDataStart[kPartitions] = {};  // first image block of the data
    std::uint32_t m_dwPartitionLength[kPartitions] = {};     // data blocks

private:
    static constexpr unsigned kNone = kPartitions;

    void ReadPartitions()
    {
        const std::uint32_t block_bytes = m_mainarea_sz_bytes * m_pages_per_blk;
        char start_key[kPartitions][40], size_key[kPartitions][40];
        for (unsigned n = 0; n < kPartitions; ++n) {
            std::snprintf(start_key[n], sizeof start_key[n], "Partition %u Physical Start", n);
            std::snprintf(size_key[n], sizeof size_key[n], "Partition %u Data Size", n);
            m_dwPartitionDataStart[n] = 0;
            m_dwPartitionStart[n] = partition::kUnused;
            std::uint32_t bytes = 0;
            if (m_flashapi_p->SFValueGet(start_key[n], &bytes)) m_dwPartitionStart[n] = bytes / block_bytes;
            m_dwPartitionLength[n] = 0;
            if (m_flashapi_p->SFValueGet(size_key[n], &bytes)) m_dwPartitionLength[n] = bytes / block_bytes;
            if (n > 0) m_dwPartitionDataStart[n] = m_dwPartitionDataStart[n - 1] + m_dwPartitionLength[n - 1];
            if (!IsPartitionUsed(n)) continue;
            char text[100];
            std::snprintf(text, sizeof text, "Partition #%d: PhyStartBlock#%d, DataStartBlock#%d, DataBlocks#%d\n",
                          static_cast<int>(n), static_cast<int>(m_dwPartitionStart[n]),
                          static_cast<int>(m_dwPartitionDataStart[n]), static_cast<int>(m_dwPartitionLength[n]));
            m_flashapi_p->EvtLogPost(text);
        }
        // Even without bad blocks, data past the device or over another
        // partition's start would be lost or overwritten.
        for (unsigned n = 0; n < kPartitions; ++n) {
            if (!IsPartitionUsed(n) || m_dwPartitionLength[n] == 0) continue;
            const std::uint64_t end = std::uint64_t(m_dwPartitionStart[n]) + m_dwPartitionLength[n];
            bool overlaps = end > m_dev_blocks;
            for (unsigned m = 0; m < kPartitions && !overlaps; ++m)
                overlaps = m != n && IsPartitionUsed(m) && m_dwPartitionStart[m] >= m_dwPartitionStart[n] &&
                           m_dwPartitionStart[m] < end;
            if (overlaps) partition::RaiseInvalidSetting(*this, size_key[n], __LINE__, kFile);
        }
    }

    // The first used partition, in index order, whose data hold image block b.
    unsigned PartitionOf(std::uint32_t b) const
    {
        for (unsigned n = 0; n < kPartitions; ++n)
            if (IsPartitionUsed(n) && b >= m_dwPartitionDataStart[n] &&
                b - m_dwPartitionDataStart[n] < m_dwPartitionLength[n])
                return n;
        return kNone;
    }

    // Where the next partition in physical order begins (the device's end after the last).
    std::uint32_t NextPartitionStart(unsigned n) const
    {
        std::uint32_t next = m_dev_blocks;
        for (unsigned m = 0; m < kPartitions; ++m)
            if (IsPartitionUsed(m) && m_dwPartitionStart[m] > m_dwPartitionStart[n])
                next = std::min(next, m_dwPartitionStart[m]);
        return next;
    }
};

BB_SCHEME_REGISTER(BBMgr_MTK_MTD_MP::Construct, "MTK_MTD_MP", 213);
