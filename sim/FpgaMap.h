// Where the simulated programmer puts the FPGA's registers and ports.  The
// engine learns them from the host (resources by index) except for a few
// fixed addresses; none of them is mapped in the host process.
#pragma once

#include <cstdint>

#include "hw_port.h"

namespace sim {

struct FpgaMap {
    static constexpr hw::addr_t kBase = 0xFA000000u;         // B: resource 4's 64 KB block
    static constexpr std::uint32_t kBlockSize = 0x20000u;     // registers and page RAMs
    static constexpr hw::addr_t kScope = kBase + 0x000Cu;     // 12 bytes into resource 6's block
    static constexpr hw::addr_t kResources = kBase + 0x1000u;
    static constexpr hw::addr_t kGangPort = kBase + 0x2000u;
    static constexpr hw::addr_t kSinglePort = kBase + 0x2010u;
    static constexpr hw::addr_t kCompareData = kBase + 0x2020u;
    static constexpr hw::addr_t kCompareMask = kBase + 0x2030u;
    static constexpr int kResourceCount = 27;

    // Fixed addresses of the stream controller, its page RAM window and the tick counter.
    static constexpr hw::addr_t kStreamRegs = 0xFA800200u;
    static constexpr std::uint32_t kStreamRegsSize = 0x60u;
    static constexpr hw::addr_t kStreamRam = 0xFA824000u;
    static constexpr std::uint32_t kStreamRamSize = 0x4800u;
    static constexpr hw::addr_t kTickCounter = 0xFA20099Cu;

    // Address of host resource i (0..26), each on its own 16-byte slot.
    static constexpr hw::addr_t Resource(int i) { return kResources + 0x10u * static_cast<hw::addr_t>(i); }
};

}  // namespace sim
