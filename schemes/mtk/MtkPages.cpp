/*
 * Fills in the pages that tell the target where its blocks lie, patching numbers, markers and sums
 * at fixed offsets. The writers keep no state and check no buffer size, so a page must hold the
 * highest offset written. A caller first copies the image page with BeginSocketPage, then applies
 * one writer, and recomputes the spare last because its codes cover the patched bytes.
 */
#include "MtkPages.h"

#include <cstring>

#include "LittleEndian.h"

namespace mtk {

const char kMarkerBlockTable[4] = {'E', 'N', 'F', 'B'};
const char kMarkerReserved[4] = {'R', 'E', 'S', 'B'};

void BeginSocketPage(std::uint8_t* buffer, const std::uint8_t* image_page, std::uint32_t bytes)
{
    std::memcpy(buffer, image_page, bytes);
}

void WriteBootBlockTable(std::uint8_t* page, const MapView& map, std::uint32_t base, std::uint32_t limit)
{
    for (unsigned g = 0; g < 8; ++g)
        for (unsigned r = 1; r <= 6; ++r) {
            const std::uint64_t index = std::uint64_t(base) + r;
            // An unmapped block below the limit is stored as 0xFFFF, the low half of kUnmapped, so
            // it differs from the 0 of an entry past the limit.
            const std::uint32_t block = index < limit ? map.At(index) : 0;
            Store16LE(page + 64 * g + 50 + 2 * (r - 1), static_cast<std::uint16_t>(block));
        }
}

void WritePartitionList(std::uint8_t* page, const ListEntry (&entries)[kListEntries], std::uint32_t count,
                        unsigned count_bytes)
{
    for (unsigned k = 0; k < kListEntries; ++k) {
        if (entries[k].keep_image) continue;
        Store32LE(page + 8 + 16 * k, entries[k].block);
        if (entries[k].marker) std::memcpy(page + 12 + 16 * k, entries[k].marker, 4);
    }
    if (count_bytes == 2)
        Store16LE(page + 160, static_cast<std::uint16_t>(count));
    else
        Store32LE(page + 160, count);
}

bool WriteBlockTable(std::uint8_t* page, const MapView& map, std::uint32_t start, std::uint32_t size,
                     std::uint32_t first, std::uint32_t per_page)
{
    if (first > size) return false;
    // With Size 600 and 512 entries a page, first = 512 leaves 88 entries; the rest of the page
    // keeps the image's bytes.
    const std::uint32_t count = size - first < per_page ? size - first : per_page;
    for (std::uint32_t e = 0; e < count; ++e) Store32LE(page + 4 * e, map.At(std::uint64_t(start) + first + 1 + e));
    return true;
}

void WriteSuperBlockHeader(std::uint8_t* page)
{
    static const char kHeader[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";
    std::memcpy(page, kHeader, sizeof kHeader - 1);
}

void WritePartitionRecords(std::uint8_t* page, std::uint32_t count, const PartitionRecord (&records)[kRecords],
                           const std::uint8_t (&insert)[16])
{
    Store32LE(page + 4, count);
    for (unsigned k = 0; k < kRecords; ++k) {
        // Ten records end at byte 128, where the 16 inserted bytes go, so record 10 resumes at
        // 144.
        std::uint8_t* at = page + (k < 10 ? 8 + 12 * k : 144 + 12 * (k - 10));
        Store32LE(at, records[k].first);
        Store32LE(at + 4, records[k].last);
        Store32LE(at + 8, records[k].reserved_last);
    }
    std::memcpy(page + 128, insert, sizeof insert);
    // Cleared before the sum, since words 48 to 66 are part of it.
    std::memset(page + 192, 0, 268 - 192);
    std::uint32_t sum = 0;
    for (unsigned w = 0; w < 67; ++w) sum += Load32LE(page + 4 * w);
    Store32LE(page + 268, sum);
}

void WritePatternCount(std::uint8_t* page, std::uint32_t value)
{
    Store32LE(page + 64, value);
    Store32LE(page + 320, value);
}

}  // namespace mtk
