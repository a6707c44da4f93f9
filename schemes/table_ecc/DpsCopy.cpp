#include "DpsCopy.h"

#include <cstdio>
#include <cstdlib>

#include "ose.h"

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

std::uint8_t* LoadDpsRegion(BadBlockMgr& mgr, std::uint32_t region_bytes, std::uint32_t regions,
                            std::uint32_t block_bytes, const char* file)
{
    FlashProgAPI* api = mgr.m_flashapi_p;
    std::uint8_t* space = nullptr;
    const std::uint32_t size = api->WorkSpaceGet(&space);
    if (!space || size / regions < region_bytes)
        api->ExceptionThrow(545, __LINE__, file, "Work Space not large enough, check Database !!!");
    const std::uint64_t offset = static_cast<std::uint64_t>(mgr.m_dev_blocks - 4) * block_bytes;
    const char* image_size = api->ParamStrGet(18);
    if (!image_size || std::strtoull(image_size, nullptr, 10) < offset + region_bytes)
        api->ExceptionThrow(553, __LINE__, file, "Image does not cover the DPS block");
    ImagePageInfo window{};
    window.beg_data_p = space;
    if (api->ImageBufGet(offset, &window, region_bytes) < region_bytes)
        api->ExceptionThrow(552, __LINE__, file, "ImageBufGet Failed");
    return space;
}

void ReadDpsBlock(BadBlockMgr& mgr, const std::uint8_t* region, std::uint32_t spare_step,
                  DpsEntry entries[kDpsEntries], const char* file, const char* wrong_signature)
{
    for (unsigned k = 0; k < 4; ++k) {
        if (region[k] == kSignature[k]) continue;
        if (wrong_signature) {
            mgr.m_flashapi_p->EvtLogPost(wrong_signature);
            dbgprintf("Wrong DPS Signature.\n");
        }
        mgr.m_flashapi_p->ExceptionThrow(40, __LINE__, file, nullptr);
    }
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

void PatchDpsCopy(const BadBlockMgr& mgr, unsigned socket, std::uint8_t* region, std::uint32_t spare_step,
                  const DpsEntry entries[kDpsEntries], const std::uint32_t* map)
{
    Store32LE(region + 52, map[mgr.m_dev_blocks - mgr.m_blk_bad_max - 4]);
    Store32LE(region + 68, mgr.m_blk_bad_listed[socket]);
    for (unsigned e = 0; e < kDpsEntries; ++e)
        if (entries[e].tag != kDpsUnusedTag) Store32LE(region + DpsEntryOffset(e, spare_step) + 8, map[entries[e].block]);
}

}  // namespace table_ecc
