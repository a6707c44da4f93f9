// printf-style formatting into a std::string, for the simulator's logs.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace sim {

inline std::string FormatText(const char* format, va_list args)
{
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    return text;
}

}  // namespace sim
