#include "PartitionMaps.h"

#include <cstdio>
#include <new>

#include "LM_Phapi.h"
#include "MarkTableBuilder.h"

namespace partition {

const char* const kSmpPartitionNumberKey = "SMP Partition Number";
const char* const kShortOnSkt = "Not enough blocks in partition %d on SKT %d \n";
const char* const kShortOnDut = "Not enough blocks in partition %d on DUT%d \n";

namespace {

struct KeyTexts {
    char text[3][4][kSmpKeyCount][32];  // [KeyFamily][KeyKind][number - 1]
    KeyTexts()
    {
        const char* prefix[3] = {"QMP", "SMP", "IMP"};
        const char* kind[4] = {"Start", "End", "Length", "Attribute"};
        for (int f = 0; f < 3; ++f)
            for (int k = 0; k < 4; ++k)
                for (unsigned n = 0; n < kSmpKeyCount; ++n)
                    std::snprintf(text[f][k][n], sizeof text[f][k][n], "%s Partition %u %s", prefix[f], n + 1,
                                  kind[k]);
    }
};

std::uint32_t ListedBlock(const BadBlockMgr& mgr, unsigned socket, std::uint32_t k)
{
    return mgr.m_blk_bad_list[socket][k].block;
}

}  // namespace

std::uint8_t FailSocket(BadBlockMgr& mgr, const char* text, unsigned socket)
{
    mgr.m_flashapi_p->EvtLogPost(text);
    return mgr.m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << socket),
                                              0, 1);
}

std::uint8_t ReportShortPartition(BadBlockMgr& mgr, const char* short_fmt, std::uint32_t j, unsigned socket)
{
    char msg[100];
    std::snprintf(msg, sizeof msg, short_fmt, static_cast<int>(j),
                  static_cast<int>(BadBlockMgr::SocketNumChange(socket + 1)));
    return FailSocket(mgr, msg, socket);
}

const char* PartitionKey(KeyFamily family, KeyKind kind, unsigned number)
{
    static const KeyTexts texts;
    if (number < 1 || number > kSmpKeyCount) return nullptr;
    if (kind == kAttributeKey && family != kQmpKeys) return nullptr;
    return texts.text[family][kind][number - 1];
}

void RaiseInvalidSetting(BadBlockMgr& mgr, const char* name, std::uint16_t line, const char* file)
{
    char msg[100];
    std::snprintf(msg, sizeof msg, "Invalid setting for \"%s\"", name);
    mgr.m_flashapi_p->ExceptionThrow(553, line, file, msg);
    ExcErrorMsg(553, line, file, msg);  // not reached: the host raises
}

void ReadPartitions(BadBlockMgr& mgr, KeyFamily family, const Partitions& p, const char* file)
{
    const bool pages = family == kSmpKeys;
    const std::uint32_t ppb = mgr.m_pages_per_blk;
    for (std::uint32_t j = 0; j < p.count; ++j) {
        std::uint32_t start = 0, end = 0, length = 0;
        mgr.SFValueGetPrivate(PartitionKey(family, kStartKey, j + 1), &start, __LINE__, file);
        mgr.SFValueGetPrivate(PartitionKey(family, kEndKey, j + 1), &end, __LINE__, file);
        mgr.SFValueGetPrivate(PartitionKey(family, kLengthKey, j + 1), &length, __LINE__, file);
        if (p.attribute) {
            if (pages) ExcErrorMsg(32, __LINE__, file, "assert failed: family==kQmpKeys");
            mgr.SFValueGetPrivate(PartitionKey(family, kAttributeKey, j + 1), &p.attribute[j], __LINE__, file);
        }
        if (pages && p.smp_bytes_per_block) {
            const std::uint32_t k = p.smp_bytes_per_block;
            // The end block would wrap below block 0.
            if (end == 0xFFFFFFFF || end + 1 < k)
                mgr.m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Partition End Address exceeds device size.");
            start /= k;
            end = (end + 1) / k - 1;
            length = length / k + (length % k ? 1 : 0);
        } else if (pages) {
            start /= ppb;
            end /= ppb;
            length = length / ppb + (length % ppb ? 1 : 0);
        }
        p.start[j] = start;
        p.end[j] = end;
        p.length[j] = length;
        p.size[j] = end - start + 1;
        if (end >= mgr.m_dev_blocks && (pages || end != 0xFFFFFFFF))
            mgr.m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Partition End Address exceeds device size.");
    }
}

void CheckPartitionEnd(BadBlockMgr& mgr, const Partitions& p, std::uint32_t j, const char* file)
{
    // QMP passed an End of 0xFFFFFFFF as the mark of an unused partition.
    if (p.Used(j) && p.end[j] >= mgr.m_dev_blocks)
        mgr.m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Partition End Address exceeds device size.");
}

void CheckPartitionSizes(BadBlockMgr& mgr, KeyFamily family, const Partitions& p, bool first_length_free,
                         const char* file)
{
    for (std::uint32_t j = 0; j < p.count; ++j) {
        if (!p.Used(j)) continue;
        CheckPartitionEnd(mgr, p, j, file);
        if (p.start[j] > p.end[j]) RaiseInvalidSetting(mgr, PartitionKey(family, kStartKey, j + 1), __LINE__, file);
        if (j == 0 && first_length_free) continue;
        if (p.length[j] > p.size[j])
            RaiseInvalidSetting(mgr, PartitionKey(family, kLengthKey, j + 1), __LINE__, file);
    }
}

void CheckQmpOrder(BadBlockMgr& mgr, const Partitions& p, const char* file, KeyFamily family)
{
    for (std::uint32_t j = 1; j < p.count; ++j) {
        if (!p.Used(j)) continue;
        const std::uint64_t prev_data_end = std::uint64_t(p.start[j - 1]) + p.length[j - 1];
        if (p.start[j] < prev_data_end)
            RaiseInvalidSetting(mgr, PartitionKey(family, kStartKey, j + 1), __LINE__, file);
    }
}

void DeselectQmpReserves(BadBlockMgr& mgr, const Partitions& p, std::uint32_t* reserve, const QmpSelection& selection)
{
    FlashProgAPI* api = mgr.m_flashapi_p;
    const std::uint32_t last = p.count - 1;
    for (std::uint32_t n = p.count; n-- > 0;) {
        std::uint32_t r = 0, base = 0;
        if (!p.Used(n)) {
            if (n > 0 && p.Used(n - 1)) {
                // The device's tail after the previous partition's data.
                base = mgr.m_dev_blocks;
                r = mgr.m_dev_blocks - (p.start[n - 1] + p.length[n - 1]);
            }
        } else {
            if (n == last && selection.last_tail)
                for (std::uint32_t b = mgr.m_dev_blocks; b-- > p.start[n] + p.length[n];) api->BlockMapSet(1, b, false);
            base = p.start[n];
            r = n == 0 ? p.start[0] : p.start[n] - (p.start[n - 1] + p.length[n - 1]);
        }
        reserve[n] = r;
        for (std::uint32_t k = 1; k <= r; ++k) api->BlockMapSet(1, base - k, false);
        if (selection.commit) api->BlockMapCommit();
    }
}

void SelectPartitionDataOnly(BadBlockMgr& mgr, const Partitions& p, const char* file)
{
    FlashProgAPI* api = mgr.m_flashapi_p;
    for (std::uint32_t b = 0; b < mgr.m_dev_blocks; ++b) api->BlockMapSet(1, b, false);
    for (std::uint32_t n = 0; n < p.count; ++n) {
        if (!p.Used(n)) continue;
        const std::uint32_t start = p.start[n];
        if (static_cast<std::int32_t>(start) < 0 || start > mgr.m_dev_blocks)
            api->ExceptionThrow(553, __LINE__, file, "Partition Start Address is invalid value.");
        // In 64 bits: a Length that wraps the sum is as invalid as one past the device.
        const std::uint64_t data_end = std::uint64_t(start) + p.length[n];
        if (data_end > mgr.m_dev_blocks) api->ExceptionThrow(553, __LINE__, file, "Partition Length is invalid value.");
        for (std::uint32_t b = start; b < data_end; ++b) api->BlockMapSet(1, b, true);
    }
}

bool MapBlocks(BadBlockMgr& mgr, const Partitions& p, std::uint32_t* const maps[4], const char* short_fmt,
               const char* file, const PairedRange* pairs, const Renumbering* renumbering)
{
    bool none_left = false;
    for (unsigned i = 0; i < 4; ++i) {
        ClearSocket(mgr, p, i, maps[i]);
        for (std::uint32_t j = 0; j < p.count; ++j)
            if (p.Used(j) && MapPartition(mgr, p, j, i, maps[i], short_fmt, file, pairs, 0, renumbering))
                none_left = true;
    }
    return none_left;
}

void ClearSocket(BadBlockMgr& mgr, const Partitions& p, unsigned socket, std::uint32_t* map)
{
    for (std::uint32_t b = 0; b < mgr.m_dev_blocks; ++b) map[b] = kUnmapped;
    for (std::uint32_t j = 0; j < p.count; ++j) p.bad_blocks[socket * p.bad_stride + j] = 0;
}

bool MapPartition(BadBlockMgr& mgr, const Partitions& p, std::uint32_t j, unsigned socket, std::uint32_t* map,
                  const char* short_fmt, const char* file, const PairedRange* pairs, std::uint32_t image_offset,
                  const Renumbering* renumbering)
{
    bool none_left = false;
    const unsigned i = socket;
    const std::uint32_t listed = renumbering ? renumbering->counts[i] : mgr.m_blk_bad_listed[i];
    // The socket's k-th listed bad block (ascending).
    auto listed_block = [&](std::uint32_t k) {
        return renumbering ? renumbering->lists[i][k] : ListedBlock(mgr, i, k);
    };
    const std::uint32_t start = p.start[j], end = p.end[j];
    std::uint32_t bad = 0;
    for (std::uint32_t k = 0; k < listed; ++k) {
        const std::uint32_t b = listed_block(k);
        if (b >= start && b <= end) ++bad;
    }
    p.bad_blocks[i * p.bad_stride + j] = bad;
    const bool short_of_blocks = bad > p.size[j] - p.length[j];
    if (short_of_blocks && ReportShortPartition(mgr, short_fmt, j, i) == 0) none_left = true;
    if (end >= mgr.m_dev_blocks) ExcErrorMsg(32, __LINE__, file, "assert failed: endPart<m_dev_blocks");
    if (static_cast<std::int32_t>(start) < 0) ExcErrorMsg(32, __LINE__, file, "assert failed: logBlock>=0");

    const bool paired = pairs && start <= pairs->first && pairs->last <= end;
    std::uint32_t k = 0;  // list cursor
    while (k < listed && listed_block(k) < start) ++k;
    // Consumes the listed blocks up to `upto`; true when one of them lies in [from, upto].
    auto skip_listed = [&](std::uint32_t from, std::uint32_t upto) {
        bool hit = false;
        while (k < listed && listed_block(k) <= upto) {
            if (listed_block(k) >= from) hit = true;
            ++k;
        }
        return hit;
    };
    std::uint64_t m = start;  // physical cursor; runs past End when the partition is short
    auto place = [&](std::uint32_t logical, std::uint64_t at) {
        const std::uint64_t entry = std::uint64_t(logical) + image_offset;
        const std::uint32_t block = static_cast<std::uint32_t>(at);
        if (entry < mgr.m_dev_blocks)
            map[entry] = at > end ? kUnmapped : renumbering ? renumbering->physical(mgr, block) : block;
    };
    for (std::uint64_t l = start; l <= end;) {
        if (paired && l >= pairs->first && l <= pairs->last) {
            while (skip_listed(static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m + 1))) m += 2;
            place(static_cast<std::uint32_t>(l), m);
            if (l + 1 <= end) place(static_cast<std::uint32_t>(l + 1), m + 1);
            l += 2;
            m += 2;
        } else {
            while (skip_listed(static_cast<std::uint32_t>(m), static_cast<std::uint32_t>(m))) ++m;
            place(static_cast<std::uint32_t>(l), m);
            ++l;
            ++m;
        }
    }
    // Skipped pairs waste good blocks the count above does not see.
    const std::uint32_t length = p.length[j];
    const std::uint64_t last_data = std::uint64_t(start) + image_offset + length - 1;
    if (paired && !short_of_blocks && length > 0 && last_data < mgr.m_dev_blocks && map[last_data] == kUnmapped &&
        ReportShortPartition(mgr, short_fmt, j, i) == 0)
        none_left = true;
    return none_left;
}

void AllocateMaps(BadBlockMgr& mgr, std::uint32_t* maps[4], const char* file, const char* no_memory)
{
    for (unsigned i = 0; i < 4; ++i) {
        if (maps[i]) continue;
        maps[i] = static_cast<std::uint32_t*>(mgr.m_flashapi_p->Malloc(mgr.m_dev_blocks * 4));
        if (!maps[i]) mgr.m_flashapi_p->ExceptionThrow(553, __LINE__, file, no_memory);
        for (std::uint32_t b = 0; b < mgr.m_dev_blocks; ++b) maps[i][b] = kUnmapped;
    }
}

void FreeMaps(BadBlockMgr& mgr, std::uint32_t* maps[4])
{
    for (unsigned i = 0; i < 4; ++i) {
        if (maps[i]) mgr.m_flashapi_p->Free(maps[i]);
        maps[i] = nullptr;
    }
}

void TranslateByMaps(BadBlockMgr& mgr, std::uint32_t* const maps[4], std::uint32_t logical, std::uint32_t phys[4],
                     const char* file)
{
    if (logical >= mgr.m_dev_blocks) mgr.m_flashapi_p->ExceptionThrow(40, __LINE__, file, nullptr);
    for (unsigned i = 0; i < 4; ++i) phys[i] = maps[i][logical];
}

std::uint16_t* BuildFixedMarkTable(BadBlockMgr& mgr, std::uint32_t entries, const std::uint32_t* positions,
                                   std::uint32_t count, const char* file)
{
    MarkTableBuilder::Layout layout{};
    layout.entries = entries;
    for (std::uint32_t k = 0; k < count && k < 4; ++k) layout.positions[k] = positions[k];
    layout.num_positions = count < 4 ? count : 4;
    return MarkTableBuilder::Build(mgr.m_flashapi_p, mgr.m_dev_word_size, layout, file);
}

std::uint16_t* BuildMarkTable(BadBlockMgr& mgr, std::uint32_t entries, const char* file,
                              const MarkTableOptions& options)
{
    MarkTableBuilder::Layout layout{};
    layout.entries = entries;
    layout.positions[0] = 0;
    layout.positions[1] = 5;
    layout.num_positions = mgr.m_mainarea_sz_bytes == 512 ? 2 : 1;
    if (options.fifth_alone_on_narrow_small_pages && mgr.m_dev_word_size == 1 && mgr.m_mainarea_sz_bytes == 512) {
        layout.positions[0] = 5;
        layout.num_positions = 1;
    }
    layout.offset_rule = MarkTableBuilder::OFFSET_WHEN_VALID;
    layout.masks_rule = MarkTableBuilder::MASKS_WHEN_VALID;
    layout.width_text = options.width_text;
    layout.no_memory_text = options.no_memory_text;
    return MarkTableBuilder::Build(mgr.m_flashapi_p, mgr.m_dev_word_size, layout, file);
}

std::uint16_t* NewNfcMarkTable(std::uint32_t dev_word_size, std::uint32_t entries)
{
    const std::uint32_t second = dev_word_size == 1 ? 53 : 5;
    if (entries < second + 2) return nullptr;
    auto* table = new (std::nothrow) std::uint16_t[entries]();
    if (!table) return nullptr;
    const std::uint16_t code = dev_word_size == 1 ? BadBlockMgr::BBMARK_CODE_LOW_AND : BadBlockMgr::BBMARK_CODE_WORD_AND;
    table[0] = code;
    table[second] = code;
    table[second + 1] = BadBlockMgr::BBMARK_CODE_END;
    return table;
}

}  // namespace partition
