#include "QmpV21PartitionScheme.h"

#include <cstdio>
#include <new>

#include "MarkTableBuilder.h"

using namespace partition;

namespace {
const char* const kMaxPartitionsKey = "QMP Max Partitions";
const char* const kDataOffsetKey = "QMP Data Offset";
const char* const kMarkPositionKey = "BB Mark position";
}  // namespace

QmpV21PartitionScheme::~QmpV21PartitionScheme()
{
    ReleaseArrays();
}

void QmpV21PartitionScheme::ReleaseArrays()
{
    delete[] m_pArrays;
    m_pArrays = nullptr;
    m_dwPartitionStart = m_dwPartitionEnd = m_dwPartitionLength = m_dwPartitionSize = nullptr;
    for (std::uint32_t*& counts : m_dwPartitionBadBlks) counts = nullptr;
    m_view = {};
}

void QmpV21PartitionScheme::PartitionKeyText(char (&text)[40], KeyKind kind, std::uint32_t index)
{
    static const char* const kinds[3] = {"Start", "End", "Length"};
    std::snprintf(text, sizeof text, "QMP Partition %u %s", static_cast<unsigned>(index), kinds[kind]);
}

void QmpV21PartitionScheme::InitializeV21(const char* file, MarkPositionRule rule, bool length_within_partition)
{
    m_szFile = file;
    FlashProgAPI* api = m_flashapi_p;
    std::uint32_t n = 0;
    SFValueGetPrivate(kMaxPartitionsKey, &n, __LINE__, file);
    if (n == 0) api->ExceptionThrow(553, __LINE__, file, "Image Error: Number of Partitions set to 0.");
    // The count sizes the arrays and the key texts: more partitions than blocks is no layout.
    if (n > m_dev_blocks) RaiseInvalidSetting(*this, kMaxPartitionsKey, __LINE__, file);
    m_dwMaxPartitions = n;

    SFValueGetPrivate(kDataOffsetKey, &m_dwDataOffset, __LINE__, file);
    ReleaseArrays();
    m_pArrays = new (std::nothrow) std::uint32_t[8 * std::size_t(n)]();
    if (!m_pArrays) api->ExceptionThrow(553, __LINE__, file, "Not Enough Available memory.");
    m_dwPartitionStart = m_pArrays;
    m_dwPartitionEnd = m_pArrays + n;
    m_dwPartitionLength = m_pArrays + 2 * n;
    m_dwPartitionSize = m_pArrays + 3 * n;
    for (unsigned s = 0; s < 4; ++s) m_dwPartitionBadBlks[s] = m_pArrays + (4 + s) * std::size_t(n);
    m_view = {n, m_dwPartitionStart, m_dwPartitionEnd, m_dwPartitionLength, m_dwPartitionSize, m_pArrays + 4 * n, n};

    const std::uint32_t block_words = m_pages_per_blk * (m_page_size + m_spare_size);
    if (m_dwDataOffset % block_words != 0)
        api->ExceptionThrow(553, __LINE__, file, "This algorithm only supports data beginning at a block offset.");
    m_dwDataOffsetBlocks = m_dwDataOffset / block_words;
    // A header past the device leaves no image block for any partition's data.
    if (m_dwDataOffsetBlocks > m_dev_blocks) RaiseInvalidSetting(*this, kDataOffsetKey, __LINE__, file);
    for (std::uint32_t b = 0; b < m_dwDataOffsetBlocks; ++b) api->BlockMapSet(1, b, false);

    ReadPartitionSettings(length_within_partition);
    SelectPartitionData();
    AllocateMaps(*this, m_dwBlockMap, file);
    if (!m_pSpecialBBMark) BuildMarkTable(rule);
}

void QmpV21PartitionScheme::ReadPartitionSettings(bool length_within_partition)
{
    char key[3][40];
    for (std::uint32_t i = 0; i < m_dwMaxPartitions; ++i) {
        for (int k = 0; k < 3; ++k) PartitionKeyText(key[k], static_cast<KeyKind>(k), i);
        std::uint32_t& start = m_dwPartitionStart[i];
        std::uint32_t& end = m_dwPartitionEnd[i];
        std::uint32_t& length = m_dwPartitionLength[i];
        SFValueGetPrivate(key[kStartKey], &start, __LINE__, m_szFile);
        SFValueGetPrivate(key[kEndKey], &end, __LINE__, m_szFile);
        SFValueGetPrivate(key[kLengthKey], &length, __LINE__, m_szFile);
        m_dwPartitionSize[i] = end - start + 1;
        if (end >= m_dev_blocks && end != 0xFFFFFFFF)
            m_flashapi_p->ExceptionThrow(553, __LINE__, m_szFile, "Partition End Address exceeds device size.");
        if (!m_view.Used(i)) continue;

        // A used partition indexes the maps by its blocks and data.
        if (end >= m_dev_blocks)
            m_flashapi_p->ExceptionThrow(553, __LINE__, m_szFile, "Partition End Address exceeds device size.");
        if (start > end) RaiseInvalidSetting(*this, key[kStartKey], __LINE__, m_szFile);
        // Data beyond image block m_dev_blocks - 1 would never be written.
        if (std::uint64_t(start) + m_dwDataOffsetBlocks + length > m_dev_blocks ||
            (length_within_partition && length > m_dwPartitionSize[i]))
            RaiseInvalidSetting(*this, key[kLengthKey], __LINE__, m_szFile);
        // Two partitions on the same device blocks would write both data there.
        for (std::uint32_t j = 0; j < i; ++j)
            if (m_view.Used(j) && start <= m_dwPartitionEnd[j] && m_dwPartitionStart[j] <= end)
                RaiseInvalidSetting(*this, key[kStartKey], __LINE__, m_szFile);
    }
}

void QmpV21PartitionScheme::SelectPartitionData()
{
    // Every entry counts, used or not, compared as signed numbers.
    const std::uint32_t offset = m_dwDataOffsetBlocks;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
        bool data = false;
        for (std::uint32_t k = 0; b >= offset && !data && k < m_dwMaxPartitions; ++k) {
            const auto first = static_cast<std::int32_t>(m_dwPartitionStart[k] + offset);
            const auto last = static_cast<std::int32_t>(m_dwPartitionStart[k] + m_dwPartitionLength[k] + offset - 1);
            data = static_cast<std::int32_t>(b) >= first && static_cast<std::int32_t>(b) <= last;
        }
        if (!data) m_flashapi_p->BlockMapSet(1, b, false);
    }
    m_flashapi_p->BlockMapCommit();
}

void QmpV21PartitionScheme::BuildMarkTable(MarkPositionRule rule)
{
    const bool wide = m_dev_word_size == 2;
    const std::uint32_t fixed = !wide && m_mainarea_sz_bytes == 512 ? 5 : 0;
    std::uint32_t position = fixed;
    m_flashapi_p->SFValueGet(kMarkPositionKey, &position);
    if (wide && rule == kPositionHalvedOnWideBus) position /= 2;
    MarkTableBuilder::Layout layout{};
    layout.entries = 64;
    if (position >= layout.entries) RaiseInvalidSetting(*this, kMarkPositionKey, __LINE__, m_szFile);
    layout.positions[0] = fixed;
    layout.positions[1] = position;
    layout.num_positions = 2;
    m_pSpecialBBMark = MarkTableBuilder::Build(m_flashapi_p, m_dev_word_size, layout, m_szFile);
}
