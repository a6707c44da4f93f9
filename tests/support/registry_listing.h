// The registry's listing as the engine prints it at Initialize: each
// family's entries, line by line, in the registry's order.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "BadBlockMgr.h"
#include "ose.h"

namespace registrytest {

// Prints the listing and expects every entry's `line` in it, each after the
// one before.
template <class Entries>
void ExpectListedInOrder(const Entries& entries)
{
    ose::ConsoleClear();
    BadBlockMgr::GetAllBBSchemes();
    const std::string listing = ose::ConsoleText();
    std::size_t previous = 0;
    for (const auto& e : entries) {
        const std::size_t at = listing.find(e.line);
        ASSERT_NE(at, std::string::npos) << e.line << listing;
        EXPECT_GT(at, previous) << e.line;
        previous = at;
    }
}

}  // namespace registrytest
