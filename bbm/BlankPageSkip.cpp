#include "BlankPageSkip.h"

#include <cstring>
#include <new>

#include "ose.h"

std::uint8_t* BlankPageMake(FlashProgAPI* api, std::uint32_t bytes, const char* file)
{
    auto* blank = new (std::nothrow) std::uint8_t[bytes];
    if (!blank) api->ExceptionThrow(553, __LINE__, file, "Not Enough Available Memory.");
    std::memset(blank, 0xFF, bytes);
    return blank;
}

bool BlankPageDrop(FlashProgAPI* api, const std::uint8_t* blank, std::uint32_t bytes, std::uint32_t block,
                   std::uint32_t page, std::uint8_t* data[4])
{
    const int* operation = api->CurrentOpGet();
    if (!operation || *operation != kBlankPageSkipOperation) return false;
    if (!data[0] || std::memcmp(data[0], blank, bytes) != 0) return false;
    for (int i = 0; i < 4; ++i) data[i] = nullptr;
    dbgprintf("Page Skip on Blk = %u, Page = %u\n", static_cast<unsigned>(block), static_cast<unsigned>(page));
    return true;
}
