// The second skip family's own mark tables driving the power-up scan on the
// simulated programmer: a block counts as bad only where every coded spare
// position carries the mark.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scan_report.h"

namespace {

TEST(SkipFamily2Scan, EachSchemesTableFindsTheBlocksMarkedAtAllItsPositions)
{
    // Marks on pages 0 and 1: DUT 0 block 7 spare bytes 0, 1 and 5; DUT 1
    // block 8 bytes 0 and 5; DUT 2 block 9 bytes 0 and 53; DUT 3 block 10
    // byte 7 and block 12 byte 0.
    const scantest::ScanCase cases[] = {
        {"EMP: bytes 0, 1 and 5", 146, {}, {{7}, {}, {}, {}}},
        {"DPS: bytes 0 and 53", 84, {}, {{}, {}, {9}, {}}},
        {"read-back: code 3 at byte 7",
         140,
         {{"BBM RB: BB Mark Style", 3}, {"BBM RB: BB Mark Location", 7}},
         {{}, {}, {}, {10}}},
        {"read-back: factory byte 0", 140, {}, {{7}, {8}, {9}, {12}}},
    };
    scantest::ExpectScans(cases, [](SimBench& bench) {
        for (std::uint32_t page : {0u, 1u}) {
            bench.WriteSpare(0, 7, page, 0, {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x00});
            bench.WriteSpare(1, 8, page, 0, {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0x00});
            bench.WriteSpare(2, 9, page, 0, {0x00});
            bench.WriteSpare(2, 9, page, 53, {0x00});
            bench.WriteSpare(3, 10, page, 7, {0x00});
            bench.WriteSpare(3, 12, page, 0, {0x00});
        }
    });
}

}  // namespace
