// A FlashFX or Monahans scheme on the simulated host, in any geometry, every
// socket in the job: built by unique ID, powered up with bad blocks per DUT,
// then asked for translations and pages as the engine asks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "flashfx_pages.h"
#include "scheme_on_host.h"

namespace fxtest {

struct Geometry {
    std::uint32_t dev_blocks = 1024;
    std::uint32_t page_words = 2048;
    std::uint32_t spare_words = 64;
    std::uint8_t width = 8;
};

const Geometry kThisDevice{};
const Geometry kWide16{1024, 1024, 32, 16};  // the same bytes on a 16-bit bus
const Geometry kSmallPages{5120, 512, 16, 8};

using PerDut = std::vector<std::uint32_t>[4];

class FxScheme : public scheme_test::SchemeOnHost {
public:
    explicit FxScheme(const Geometry& g = kThisDevice, std::uint32_t blk_bad_max = 20)
    {
        params.dev_blocks = params.image_blocks = g.dev_blocks;
        params.page_size = g.page_words;
        params.spare_size = g.spare_words;
        params.dev_width = g.width;
        params.blk_bad_max = blk_bad_max;
        Host().SetSocketsInJob(0xF);
        Host().SetMapRange(1, 0, std::min<std::uint32_t>(g.dev_blocks, sim::SimHost::kMapBlocks), true);
        // The simulated host's maps end at block 4095.
        if (g.dev_blocks > sim::SimHost::kMapBlocks) host_errors_allowed = true;
    }

    BadBlockMgr& Build(std::uint32_t id)
    {
        log_from = Host().EventLog().size();
        return SchemeOnHost::Build(id);
    }
    // The event-log lines since Build.
    std::vector<std::string> InitializeLog()
    {
        const auto& log = programmer.Host().EventLog();
        return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(log_from), log.end());
    }

    // The power-up with each DUT's bad blocks.
    int PowerUpWith(const PerDut& bad)
    {
        scheme_test::BadBlocks masks;
        for (unsigned s = 0; s < 4; ++s)
            for (std::uint32_t b : bad[s]) masks[b] |= static_cast<std::uint8_t>(1u << s);
        return PowerUp(masks);
    }

    // The bytes a page hands DUT s (a whole page).
    Bytes PageFor(std::uint32_t block, std::uint32_t page, unsigned s)
    {
        Page p = PageData(block, page);
        const std::uint8_t* d = p.mode == BadBlockMgr::DATA_MODE_PER_SKT ? p.data[s] : p.data[0];
        if (!d) return {};
        return Bytes(d, d + PageBytes());
    }

    bool Logged(const std::string& line)
    {
        const auto& log = programmer.Host().EventLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }

    std::size_t log_from = 0;
};

// Blocks first, first + 1, ..., first + count - 1.
inline std::vector<std::uint32_t> Blocks(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> blocks(count);
    for (std::uint32_t i = 0; i < count; ++i) blocks[i] = first + i;
    return blocks;
}

}  // namespace fxtest
