// Checks of the replacement schemes' jobs on the simulated devices: pages
// left erased, and the factory bad blocks of each socket.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data_job.h"
#include "image_blocks_e2e.h"

namespace replacement_test {

// Pages first_page .. 63 of the block are erased.
inline ::testing::AssertionResult BlankFrom(SimBench& bench, int dut, std::uint32_t block, std::uint32_t first_page)
{
    for (std::uint32_t p = first_page; p < e2::kPages; ++p)
        if (!bench.Blank(dut, block, p))
            return ::testing::AssertionFailure() << "DUT " << dut << " block " << block << " page " << p << " written";
    return ::testing::AssertionSuccess();
}

// Factory bad blocks by DUT.
inline void PlantAll(SimBench& bench, const std::array<std::vector<std::uint32_t>, 4>& bad)
{
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b : bad[s]) bench.PlantBadBlock(s, b);
}

}  // namespace replacement_test
