#include "QmpPartitionScheme.h"

using namespace partition;

void QmpPartitionScheme::ReadPartitionSettings(const char* file)
{
    m_szFile = file;
    m_szShortFmt = "Not enough blocks in partition %d on SKT %d \n";
    for (unsigned n = 0; n < kPartitions; ++n) {
        m_szPartitionLengthKey[n] = PartitionKey(kQmpKeys, kLengthKey, n + 1);
        m_szPartitionStartKey[n] = PartitionKey(kQmpKeys, kStartKey, n + 1);
        m_szPartitionEndKey[n] = PartitionKey(kQmpKeys, kEndKey, n + 1);
    }
    m_view = {kPartitions,       m_dwPartitionStart,          m_dwPartitionEnd, m_dwPartitionLength,
              m_dwPartitionSize, &m_dwPartitionBadBlks[0][0], kPartitions};
    ReadPartitions(*this, kQmpKeys, m_view, m_szFile);
}

void QmpPartitionScheme::InitializeQmp(const char* file, std::uint32_t table_entries)
{
    ReadPartitionSettings(file);
    CheckPartitionSizes(*this, kQmpKeys, m_view, false, m_szFile);
    CheckQmpOrder(*this, m_view, m_szFile);
    DeselectQmpReserves(*this, m_view, m_dwPartitionReserve);
    AllocateMaps(*this, m_dwBlockMap, m_szFile);
    if (!m_pSpecialBBMark) m_pSpecialBBMark = BuildMarkTable(*this, table_entries, m_szFile);
}

void QmpPartitionScheme::SelectDataBlocks()
{
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) api->BlockMapSet(1, b, false);
    for (unsigned n = 0; n < kPartitions; ++n) {
        if (!m_view.Used(n)) continue;
        const std::uint32_t start = m_dwPartitionStart[n];
        if (static_cast<std::int32_t>(start) < 0 || start > m_dev_blocks)
            api->ExceptionThrow(553, __LINE__, m_szFile, "Partition Start Address is invalid value.");
        // In 64 bits: a Length that wraps the sum is as invalid as one past the device.
        const std::uint64_t data_end = std::uint64_t(start) + m_dwPartitionLength[n];
        if (data_end > m_dev_blocks) api->ExceptionThrow(553, __LINE__, m_szFile, "Partition Length is invalid value.");
        for (std::uint32_t b = start; b < data_end; ++b) api->BlockMapSet(1, b, true);
    }
}
