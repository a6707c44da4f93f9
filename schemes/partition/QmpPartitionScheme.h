// The partition arrays and operations that the QMP-style schemes share
// ("Qualcomm Multiple Partition style", its page-size twin, the generic
// partition family, and the variants that change a rule of it: their keys,
// their selection, their line for a short socket, their table): up to 16
// partitions given in blocks by "QMP Partition N Start/End/Length", a Start
// of 0xFFFFFFFF marking a partition unused; one host-heap block map per
// socket, rebuilt at each power-up; a special mark table.  Not registered
// itself.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "PartitionMapScheme.h"

namespace partition {
// What a QMP-style scheme may change of the core's set-up.
struct QmpRules {
    KeyFamily keys = kQmpKeys;
    const char* short_fmt = kShortOnSkt;  // the line of a socket short of good blocks
    QmpSelection selection;
};
}  // namespace partition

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
    using QmpRules = partition::QmpRules;
    // The QMP rules with the line that names the socket "DUT" (most QMP-style schemes).
    static QmpRules DutLineRules()
    {
        QmpRules rules;
        rules.short_fmt = partition::kShortOnDut;
        return rules;
    }

    // Fills the key tables and reads the 48 partition settings of `keys`
    // (with `attribute`, also the 16 "QMP Partition N Attribute" settings,
    // each after its partition's Length); `file` names the scheme's source
    // in raised errors from now on.
    void ReadPartitionSettings(const char* file, partition::KeyFamily keys = partition::kQmpKeys,
                               std::uint32_t* attribute = nullptr);
    // The QMP set-up after the base Initialize, as `rules` change it:
    // settings and their checks, reserves out of map 1, maps.  No table.
    void InitializePartitions(const char* file, const QmpRules& rules);
    // The QMP set-up as `rules` change it, and a special mark table of
    // `table_entries` ("Special BB Mark Valid" and the mark settings).
    void InitializeQmp(const char* file, std::uint32_t table_entries, const QmpRules& rules = QmpRules());
};
