#include "QmpPartitionScheme.h"

using namespace partition;

void QmpPartitionScheme::ReadPartitionSettings(const char* file, KeyFamily keys, std::uint32_t* attribute)
{
    m_szFile = file;
    m_szShortFmt = kShortOnSkt;
    for (unsigned n = 0; n < kPartitions; ++n) {
        m_szPartitionLengthKey[n] = PartitionKey(keys, kLengthKey, n + 1);
        m_szPartitionStartKey[n] = PartitionKey(keys, kStartKey, n + 1);
        m_szPartitionEndKey[n] = PartitionKey(keys, kEndKey, n + 1);
    }
    m_view = {kPartitions,       m_dwPartitionStart,          m_dwPartitionEnd, m_dwPartitionLength,
              m_dwPartitionSize, &m_dwPartitionBadBlks[0][0], kPartitions, attribute};
    ReadPartitions(*this, keys, m_view, m_szFile);
}

void QmpPartitionScheme::InitializePartitions(const char* file, const QmpRules& rules)
{
    ReadPartitionSettings(file, rules.keys);
    m_szShortFmt = rules.short_fmt;
    CheckPartitionSizes(*this, rules.keys, m_view, false, m_szFile);
    CheckQmpOrder(*this, m_view, m_szFile, rules.keys);
    DeselectQmpReserves(*this, m_view, m_dwPartitionReserve, rules.selection);
    AllocateMaps(*this, m_dwBlockMap, m_szFile);
}

void QmpPartitionScheme::InitializeQmp(const char* file, std::uint32_t table_entries, const QmpRules& rules)
{
    InitializePartitions(file, rules);
    if (!m_pSpecialBBMark) m_pSpecialBBMark = BuildMarkTable(*this, table_entries, m_szFile);
}
