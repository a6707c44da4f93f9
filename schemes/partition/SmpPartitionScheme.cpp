#include "SmpPartitionScheme.h"

using namespace partition;

void SmpPartitionScheme::ReadSmpSettings(const char* file, std::uint32_t max_partitions, bool zero_ok,
                                         bool first_length_free)
{
    m_szFile = file;
    for (unsigned n = 0; n < kMaxPartitions; ++n) {
        m_szPartitionLengthKey[n] = PartitionKey(kSmpKeys, kLengthKey, n + 1);
        m_szPartitionStartKey[n] = PartitionKey(kSmpKeys, kStartKey, n + 1);
        m_szPartitionEndKey[n] = PartitionKey(kSmpKeys, kEndKey, n + 1);
    }
    SFValueGetPrivate(m_szPartitionNumKey, &m_dwPartitionNum, __LINE__, m_szFile);
    // The number indexes the arrays: refuse it before it does.
    if (m_dwPartitionNum > max_partitions || (m_dwPartitionNum == 0 && !zero_ok)) {
        m_dwPartitionNum = 0;
        RaiseInvalidSetting(*this, m_szPartitionNumKey, __LINE__, m_szFile);
    }
    m_view = {m_dwPartitionNum,  m_dwPartitionStart,          m_dwPartitionEnd, m_dwPartitionLength,
              m_dwPartitionSize, &m_dwPartitionBadBlks[0][0], kMaxPartitions};
    ReadPartitions(*this, kSmpKeys, m_view, m_szFile);
    CheckPartitionSizes(*this, kSmpKeys, m_view, first_length_free, m_szFile);
}

void SmpPartitionScheme::DeselectSpareBlocks(std::uint32_t first)
{
    for (std::uint32_t j = m_dwPartitionNum; j-- > first;) {
        m_dwPartitionSpare[j] = m_dwPartitionEnd[j] - (m_dwPartitionStart[j] + m_dwPartitionLength[j] - 1);
        for (std::uint32_t k = 0; k < m_dwPartitionSpare[j]; ++k)
            m_flashapi_p->BlockMapSet(1, m_dwPartitionEnd[j] - k, false);
    }
}

void SmpPartitionScheme::DeselectOutsidePartitions()
{
    std::uint32_t p = 0;
    for (std::uint32_t k = 0; k < m_dev_blocks; ++k) {
        if (p == m_dwPartitionNum || k < m_dwPartitionStart[p]) {
            m_flashapi_p->BlockMapSet(1, k, false);
        } else {
            k = m_dwPartitionEnd[p];
            ++p;
        }
    }
}

void SmpPartitionScheme::SetUpSkipPartitions(const char* file)
{
    ReadSmpSettings(file, kMaxPartitions, true, false);
    DeselectSpareBlocks(0);
    DeselectOutsidePartitions();
    m_flashapi_p->BlockMapCommit();
    AllocateMaps(*this, m_dwBlockMap, m_szFile);
    if (!m_pSpecialBBMark) m_pSpecialBBMark = BuildMarkTable(*this, 64, m_szFile);
}
