// The scheme registry as nandjob lists it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nandjob {

struct SchemeEntry {
    std::uint32_t id = 0;
    std::string name;
    std::string file;
    bool answered = true;  // false: the entry did not answer every query
};

// Every registered scheme in registry order, as its query function answers.
std::vector<SchemeEntry> RegisteredSchemes();

}  // namespace nandjob
