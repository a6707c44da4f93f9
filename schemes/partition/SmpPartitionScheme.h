// The partition arrays and operations that the "Skip with Partition style"
// schemes share: "SMP Partition Number" partitions given in page numbers by
// "SMP Partition N Start/End/Length"; one host-heap block map per socket,
// rebuilt at each power-up; the blocks of a partition past its data absorb
// its bad blocks.  Not registered itself.
#pragma once

#include "PartitionMapScheme.h"

class SmpPartitionScheme : public PartitionMapScheme<BBMgr_Skip> {
public:
    using PartitionMapScheme<BBMgr_Skip>::PartitionMapScheme;

    static constexpr unsigned kMaxPartitions = partition::kSmpKeyCount;

    std::uint32_t m_dwPartitionStart[kMaxPartitions] = {};   // first block
    std::uint32_t m_dwPartitionEnd[kMaxPartitions] = {};     // last block, inclusive
    std::uint32_t m_dwPartitionLength[kMaxPartitions] = {};  // data blocks
    std::uint32_t m_dwPartitionSize[kMaxPartitions] = {};    // End - Start + 1
    std::uint32_t m_dwPartitionBadBlks[4][kMaxPartitions] = {};
    std::uint32_t m_dwPartitionNum = 0;                       // "SMP Partition Number"
    std::uint32_t m_dwPartitionSpare[kMaxPartitions] = {};   // End - (Start + Length - 1)
    const char* m_szPartitionNumKey = partition::kSmpPartitionNumberKey;
    const char* m_szPartitionLengthKey[kMaxPartitions] = {};
    const char* m_szPartitionStartKey[kMaxPartitions] = {};
    const char* m_szPartitionEndKey[kMaxPartitions] = {};

protected:
    // After the base Initialize: the key tables, "SMP Partition Number"
    // (553 naming it when above `max_partitions`, or 0 unless `zero_ok`),
    // the partitions and their checks.  `file` names the scheme's source in
    // raised errors from now on.
    void ReadSmpSettings(const char* file, std::uint32_t max_partitions, bool zero_ok, bool first_length_free);
    // Takes the spare end blocks of partitions `first` and up out of map 1.
    void DeselectSpareBlocks(std::uint32_t first);
    // Takes every block outside the partitions out of map 1.
    void DeselectOutsidePartitions();
    // The set-up of the 28-partition schemes after the base Initialize: the
    // settings, every block outside the partitions and every spare end block
    // out of map 1, the maps, the 64-entry special mark table.
    void SetUpSkipPartitions(const char* file);
};
