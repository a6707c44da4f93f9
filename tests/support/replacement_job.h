// Checks of the replacement schemes' jobs on the simulated devices: a device
// block holding an image block page by page, pages left erased, and the
// factory bad blocks of each socket.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "data_job.h"
#include "image_piece_e2e.h"

namespace replacement_test {

// Device block `device` of DUT `dut` holds image piece block `logical` page by page.
inline ::testing::AssertionResult Holds(SimBench& bench, int dut, std::uint32_t device, skip2e2e::ImagePart& part,
                                        std::uint32_t logical)
{
    for (std::uint32_t p = 0; p < e2::kPages; ++p)
        if (bench.Page(dut, device, p) != part.Page(logical, p))
            return ::testing::AssertionFailure() << "DUT " << dut << " block " << device << " page " << p
                                                 << " is not logical block " << logical;
    return ::testing::AssertionSuccess();
}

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
