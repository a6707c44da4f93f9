#include "DpsCopy.h"

#include <cstdio>

#include "LittleEndian.h"

namespace table_ecc {

namespace {

const std::uint8_t kSignature[4] = {0xB1, 0xB1, 0x0D, 0x40};

}  // namespace

std::uint32_t DpsEntryOffset(unsigned e, std::uint32_t spare_step)
{
    const std::uint32_t q = 96 + 48 * e;
    return q <= 512 ? q : q + spare_step;
}

void ReadDpsBlock(BadBlockMgr& mgr, const std::uint8_t* region, std::uint32_t spare_step,
                  DpsEntry entries[kDpsEntries], const char* file)
{
    for (unsigned k = 0; k < 4; ++k)
        if (region[k] != kSignature[k]) mgr.m_flashapi_p->ExceptionThrow(40, __LINE__, file, nullptr);
    for (unsigned e = 0; e < kDpsEntries; ++e) {
        const std::uint32_t q = DpsEntryOffset(e, spare_step);
        entries[e].tag = Load32LE(region + q + 4);
        entries[e].block = Load32LE(region + q + 8);
        // Its block indexes the socket maps.
        if (entries[e].tag != kDpsUnusedTag && entries[e].block >= mgr.m_dev_blocks) {
            char text[80];
            std::snprintf(text, sizeof text, "DPS entry %u names block %lu beyond the device", e,
                          static_cast<unsigned long>(entries[e].block));
            mgr.m_flashapi_p->ExceptionThrow(40, __LINE__, file, text);
        }
    }
}

void PatchDpsEntries(std::uint8_t* region, std::uint32_t spare_step, const DpsEntry entries[kDpsEntries],
                     const std::uint32_t* map)
{
    for (unsigned e = 0; e < kDpsEntries; ++e)
        if (entries[e].tag != kDpsUnusedTag) Store32LE(region + DpsEntryOffset(e, spare_step) + 8, map[entries[e].block]);
}

}  // namespace table_ecc
