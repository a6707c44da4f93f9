#include "MbbsSettings.h"

#include <cstdio>
#include <cstring>

namespace mbbs {

using partition::kUnused;

namespace {

struct KeyTexts {
    char partition[3][kPartitions][40];
    char bound[2][40];
    KeyTexts()
    {
        const char* kind[3] = {"Start", "Length", "Size"};
        for (int k = 0; k < 3; ++k)
            for (unsigned i = 0; i < kPartitions; ++i)
                std::snprintf(partition[k][i], sizeof partition[k][i], "ALG_MBBS: Partition %u %s", i, kind[k]);
        for (unsigned j = 0; j < 2; ++j) std::snprintf(bound[j], sizeof bound[j], "ALG_MBBS: BBS %u partition", j);
    }
};

const KeyTexts& Texts()
{
    static const KeyTexts texts;
    return texts;
}

}  // namespace

const char* PartitionKey(MbbsKeyKind kind, unsigned index)
{
    return index < kPartitions ? Texts().partition[kind][index] : nullptr;
}

const char* BoundKey(unsigned group)
{
    return group < 2 ? Texts().bound[group] : nullptr;
}

void ReadPartitions(BadBlockMgr& mgr, const partition::Partitions& p, const char* file)
{
    FlashProgAPI* api = mgr.m_flashapi_p;
    for (std::uint32_t i = 0; i < p.count && i < kPartitions; ++i) {
        std::uint32_t start = 0, length = 0, size = 0;
        const bool found = api->SFValueGet(PartitionKey(kStartKey, i), &start) &&
                           api->SFValueGet(PartitionKey(kLengthKey, i), &length) &&
                           api->SFValueGet(PartitionKey(kSizeKey, i), &size);
        if (!found || start == kUnused) {
            p.start[i] = p.end[i] = p.length[i] = p.size[i] = kUnused;
            continue;
        }
        if (length > size) api->ExceptionThrow(553, __LINE__, file, "Partition size too small for data.");
        if (i > 0 && static_cast<std::uint32_t>(p.start[i - 1] + p.size[i - 1]) > start)
            api->ExceptionThrow(553, __LINE__, file, "Partition overlap.");
        // The groups index the maps by these blocks.
        if (std::uint64_t(start) + size > mgr.m_dev_blocks)
            api->ExceptionThrow(553, __LINE__, file, "Partition End Address exceeds device size.");
        p.start[i] = start;
        p.length[i] = length;
        p.size[i] = size;
        p.end[i] = start + size - 1;
    }
}

void ReadBounds(BadBlockMgr& mgr, std::uint32_t* bounds, unsigned count, const char* file)
{
    FlashProgAPI* api = mgr.m_flashapi_p;
    for (unsigned j = 0; j < count && j < 2; ++j) {
        bounds[j] = j;
        api->SFValueGet(BoundKey(j), &bounds[j]);
        // A bound names a partition: beyond the arrays it would index past them.
        if (bounds[j] >= kPartitions || (j > 0 && bounds[j] <= bounds[j - 1]))
            api->ExceptionThrow(553, __LINE__, file, "BBS Partition index error.");
    }
}

void CheckPairGroup(BadBlockMgr& mgr, const partition::Partitions& p, std::uint32_t first, std::uint32_t last,
                    const char* file)
{
    for (std::uint32_t j = first; j <= last && j < p.count; ++j)
        if (p.Used(j) && p.size[j] % 2 != 0 && p.end[j] == mgr.m_dev_blocks - 1)
            mgr.m_flashapi_p->ExceptionThrow(553, __LINE__, file, "BBS 2 must be aligned to 2.");
}

void FillFlags(const BadBlockMgr& mgr, unsigned socket, std::uint8_t* flags)
{
    std::memset(flags, 0, mgr.m_dev_blocks);
    for (std::uint32_t k = 0; k < mgr.m_blk_bad_listed[socket]; ++k) {
        const std::uint32_t b = mgr.m_blk_bad_list[socket][k].block;
        if (b < mgr.m_dev_blocks) flags[b] = 1;
    }
}

void DropUnplacedSockets(const BadBlockMgr& mgr, std::uint32_t* const maps[4], std::uint32_t block,
                         BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4])
{
    for (unsigned s = 0; s < 4; ++s) {
        if (block < mgr.m_dev_blocks && maps[s][block] != partition::kUnmapped) continue;
        mode = BadBlockMgr::DATA_MODE_PER_SKT;
        data[s] = nullptr;
    }
}

}  // namespace mbbs
