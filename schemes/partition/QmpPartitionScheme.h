// The partition arrays and operations that the QMP-style schemes share
// ("Qualcomm Multiple Partition style", its page-size twin, the generic
// partition family): up to 16 partitions given in blocks by "QMP Partition
// N Start/End/Length", a Start of 0xFFFFFFFF marking a partition unused;
// one host-heap block map per socket, rebuilt at each power-up; a special
// mark table.  Not registered itself.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "PartitionMapScheme.h"

class QmpPartitionScheme : public PartitionMapScheme<BBMgr_Qualcomm> {
public:
    using PartitionMapScheme<BBMgr_Qualcomm>::PartitionMapScheme;

    static constexpr unsigned kPartitions = partition::kQmpKeyCount;

    std::uint32_t m_dwPartitionStart[kPartitions] = {};   // first device block; 0xFFFFFFFF = unused
    std::uint32_t m_dwPartitionEnd[kPartitions] = {};     // last device block, inclusive
    std::uint32_t m_dwPartitionLength[kPartitions] = {};  // data blocks in the image
    std::uint32_t m_dwPartitionSize[kPartitions] = {};    // End - Start + 1
    std::uint32_t m_dwPartitionBadBlks[4][kPartitions] = {};  // per socket: listed bad blocks in [Start, End]
    std::uint32_t m_dwPartitionReserve[kPartitions] = {}; // image blocks deselected for the partition
    const char* m_szPartitionLengthKey[kPartitions] = {};
    const char* m_szPartitionStartKey[kPartitions] = {};
    const char* m_szPartitionEndKey[kPartitions] = {};

protected:
    // Fills the key tables and reads the 48 partition settings; `file` names
    // the scheme's source in raised errors from now on.
    void ReadPartitionSettings(const char* file);
    // The QMP set-up after the base Initialize: settings and their checks,
    // reserves out of map 1, maps, a special mark table of `table_entries`.
    void InitializeQmp(const char* file, std::uint32_t table_entries);
    // The generic family's program selection (no commit): every block out of
    // map 1, then the data blocks Start .. Start + Length - 1 of each used
    // partition in.  Refuses, with 553, a negative or past-the-device Start
    // ("Partition Start Address is invalid value.") and data past the device
    // ("Partition Length is invalid value.").
    void SelectDataBlocks();
};
