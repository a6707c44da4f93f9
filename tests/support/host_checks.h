// Checks on what reached the simulated host: the errors the algorithm
// raised through it, and the calls it refused.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "SimHost.h"

namespace simtest {

// The error `f` raised through the host; a failure when it returns.
inline sim::HostException Raised(const std::function<void()>& f)
{
    try {
        f();
    } catch (const sim::HostException& e) {
        return e;
    }
    ADD_FAILURE() << "no error raised";
    return sim::HostException(0, 0, "", "", false);
}

// The calls the host refused (out-of-range map or resource indexes, frees
// of pointers it never gave out, bad socket numbers): a fixture fails the
// test on them at its end unless the test provokes them on purpose and says
// so.
inline void ExpectNoHostErrors(const sim::SimHost& host)
{
    for (const std::string& e : host.Errors()) ADD_FAILURE() << "host error: " << e;
}

}  // namespace simtest
