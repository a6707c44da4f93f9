#include "SchemeHeap.h"

#include <cstring>


std::uint8_t* HostBufferTake(FlashProgAPI* api, std::uint32_t size, std::uint8_t fill, const char* failure_text,
                             std::uint16_t line, const char* file)
{
    auto* buffer = static_cast<std::uint8_t*>(api->Malloc(size));
    if (!buffer) {
        api->ExceptionThrow(553, line, file, failure_text);
    }
    std::memset(buffer, fill, size);
    return buffer;
}

void HostBuffersTake(FlashProgAPI* api, std::uint8_t* (&buffers)[4], std::uint32_t size, std::uint8_t fill,
                     const char* failure_text, std::uint16_t line, const char* file)
{
    for (std::uint8_t*& buffer : buffers)
        if (!buffer) buffer = HostBufferTake(api, size, fill, failure_text, line, file);
}

void HostBufferGiveBack(FlashProgAPI* api, std::uint8_t*& buffer)
{
    if (buffer && api) api->Free(buffer);
    buffer = nullptr;
}

void HostBuffersGiveBack(FlashProgAPI* api, std::uint8_t* (&buffers)[4])
{
    for (std::uint8_t*& buffer : buffers) HostBufferGiveBack(api, buffer);
}
