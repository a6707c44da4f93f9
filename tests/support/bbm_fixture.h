// A simulated programmer with the platform wrapper registered, and the
// scheme parameters of this device, for the scheme framework's tests.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "Programmer.h"
#include "host_checks.h"
#include "ose.h"

namespace bbmtest {

// The record the engine builds for this part: 1024 blocks of 64 pages,
// 2048 + 64 bytes a page, at most 20 bad blocks, 8-bit bus, no die windows.
inline BadBlockMgr::BB_SCHEME_PARAMS DeviceParams(FlashProgAPI* host)
{
    BadBlockMgr::BB_SCHEME_PARAMS p{};
    p.dev_blocks = 1024;
    p.image_blocks = 1024;
    p.pages_per_blk = 64;
    p.blk_bad_max = 20;
    p.page_size = 2048;
    p.spare_size = 64;
    p.flashapi_p = host;
    p.dev_width = 8;
    return p;
}

// The registry's listing on the debug console holds these lines, in this order.
template <class Entries>
::testing::AssertionResult RegistryListsInOrder(const Entries& entries)
{
    ose::ConsoleClear();
    BadBlockMgr::GetAllBBSchemes();
    const std::string listing = ose::ConsoleText();
    std::size_t previous = 0;
    for (const auto& e : entries) {
        const std::size_t at = listing.find(e.line);
        if (at == std::string::npos) return ::testing::AssertionFailure() << "not listed: " << e.line;
        if (at <= previous) return ::testing::AssertionFailure() << "out of order: " << e.line;
        previous = at;
    }
    return ::testing::AssertionSuccess();
}

class SchemeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ose::ConsoleClear();
        LM_Phapi::LMRegisterAPI(&p.Host());
        params = DeviceParams(&p.Host());
        registry_entries = BadBlockMgr::RegistryEntriesForSimulation();
        BadBlockMgr::RegistrySaveForSimulation();
    }
    void TearDown() override
    {
        BadBlockMgr::RegistryRestoreForSimulation();
        if (!host_errors_allowed) simtest::ExpectNoHostErrors(p.Host());
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), pool_at_start) << "pool blocks left behind";
        EXPECT_EQ(p.Host().LiveAllocations(), 0u) << "host heap blocks left behind";
    }

    sim::HostException Raised(const std::function<void()>& f) { return simtest::Raised(f); }

    BadBlockMgr* Build(std::uint32_t id)
    {
        p.Host().SetValue("Bad block handling type", id);
        return BadBlockMgr::Construct(&params, nullptr);
    }

    // Bad blocks per DUT, reported as the engine's scan does: ascending
    // block order, one report per block with its DUT mask.
    static void Report(BadBlockMgr* s, const std::vector<std::uint32_t> (&bad)[4])
    {
        std::vector<std::uint16_t> masks(s->m_dev_blocks, 0);
        for (int i = 0; i < 4; ++i)
            for (std::uint32_t b : bad[i]) masks.at(b) |= static_cast<std::uint16_t>(1u << i);
        s->NewDevicesNotify();
        for (std::uint32_t b = 0; b < s->m_dev_blocks; ++b)
            if (masks[b]) s->ReportBadBlock(masks[b], b);
    }

    sim::Programmer p;
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    int registry_entries = 0;
    int pool_at_start = 0;
    bool host_errors_allowed = false;  // for a test that provokes a refused host call
};

}  // namespace bbmtest
