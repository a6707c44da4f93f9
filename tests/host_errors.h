// The calls the simulated host refused (out-of-range map or resource
// indexes, frees of pointers it never gave out, bad socket numbers): a
// fixture fails the test on them at its end unless the test provokes them
// on purpose and says so.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "SimHost.h"

namespace simtest {

inline void ExpectNoHostErrors(const sim::SimHost& host)
{
    for (const std::string& e : host.Errors()) ADD_FAILURE() << "host error: " << e;
}

}  // namespace simtest
