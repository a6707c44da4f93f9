#include "QmpPartitionScheme.h"

using namespace partition;

void QmpPartitionScheme::ReadPartitionSettings(const char* file, std::uint32_t* attribute)
{
    m_szFile = file;
    m_szShortFmt = "Not enough blocks in partition %d on SKT %d \n";
    for (unsigned n = 0; n < kPartitions; ++n) {
        m_szPartitionLengthKey[n] = PartitionKey(kQmpKeys, kLengthKey, n + 1);
        m_szPartitionStartKey[n] = PartitionKey(kQmpKeys, kStartKey, n + 1);
        m_szPartitionEndKey[n] = PartitionKey(kQmpKeys, kEndKey, n + 1);
    }
    m_view = {kPartitions,       m_dwPartitionStart,          m_dwPartitionEnd, m_dwPartitionLength,
              m_dwPartitionSize, &m_dwPartitionBadBlks[0][0], kPartitions, attribute};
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
