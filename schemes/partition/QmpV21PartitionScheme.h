// What "Qualcomm Multiple Partition v2.1" and "NComputing L300 0.4" share:
// "QMP Max Partitions" partitions given in blocks by "QMP Partition %d
// Start", " End" and " Length" (%d the partition's index from 0; a Start of
// 0xFFFFFFFF marks it unused), and an image that begins with a header of
// "QMP Data Offset" image words (main plus spare, whole blocks) that is not
// written: image block b + header blocks holds the data of device block b.
// Each partition's walk over its device blocks [Start, End] gives the map
// entries of image blocks Start + header blocks .. End + header blocks.
// Only the partitions' data stay in the program selection.  Not registered
// itself.
#pragma once

#include "BBMgr_Qualcomm.h"
#include "PartitionMapScheme.h"

class QmpV21PartitionScheme : public PartitionMapScheme<BBMgr_Qualcomm> {
public:
    using PartitionMapScheme<BBMgr_Qualcomm>::PartitionMapScheme;
    // Returns the partition arrays to the run-time heap.
    ~QmpV21PartitionScheme() override;

    // Run-time heap, m_dwMaxPartitions entries each, taken at every Initialize.
    std::uint32_t* m_dwPartitionStart = nullptr;   // first device block; 0xFFFFFFFF = unused
    std::uint32_t* m_dwPartitionEnd = nullptr;     // last device block, inclusive
    std::uint32_t* m_dwPartitionLength = nullptr;  // data blocks in the image
    std::uint32_t* m_dwPartitionSize = nullptr;    // End - Start + 1
    std::uint32_t* m_dwPartitionBadBlks[4] = {};   // per socket: listed bad blocks in [Start, End]
    std::uint32_t m_dwMaxPartitions = 0;           // "QMP Max Partitions"
    std::uint32_t m_dwDataOffset = 0;              // "QMP Data Offset", image words
    std::uint32_t m_dwDataOffsetBlocks = 0;        // the header in blocks

protected:
    // How "BB Mark position" names a spare word on a 16-bit bus.
    enum MarkPositionRule { kPositionHalvedOnWideBus, kPositionAsSetOnWideBus };

    // After the base Initialize: the settings and their checks, the program
    // selection, the maps and the 64-entry special mark table.  A Length
    // above its partition's size is refused when `length_within_partition`.
    // `file` names the scheme's source in raised errors.
    void InitializeV21(const char* file, MarkPositionRule rule, bool length_within_partition);

    // "QMP Partition <index> Start" (End, Length).
    static void PartitionKeyText(char (&text)[40], partition::KeyKind kind, std::uint32_t index);

private:
    void ReadPartitionSettings(bool length_within_partition);
    void SelectPartitionData();
    void BuildMarkTable(MarkPositionRule rule);
    void ReleaseArrays();

    std::uint32_t* m_pArrays = nullptr;  // the one run-time heap block behind the partition arrays
};
