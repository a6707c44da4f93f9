// The logical blocks a relocation scheme programs: the image's, but none of
// the `reserve` blocks kept at the device's top.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

inline std::uint32_t BlocksBelowReserve(const BadBlockMgr& scheme, std::uint32_t reserve)
{
    const std::uint32_t usable = scheme.m_dev_blocks - reserve;
    return scheme.m_image_blocks < usable ? scheme.m_image_blocks : usable;
}
