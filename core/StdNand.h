// The NAND engine: the algorithm object the host drives.  It carries out
// every operation on all four sockets through the FPGA NAND controller and
// asks the selected bad-block scheme where each block goes.
#pragma once

#include <cstdint>

#include "DevParms.h"
#include "FlashAlg64"

class StdNand : public FlashAlg64 {
public:
    // Creation form 2: a pool block, the object constructed in it; null when
    // the pool has no room or the construction failed.
    static StdNand* CreateObj(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                              const StdNandParamsPins* params, std::uint32_t die_avail_start,
                              std::uint32_t die_img_start, std::uint32_t whole_avail_sz_bytes,
                              std::uint32_t die_avail_end, std::uint32_t die_img_end, bool use_8bit_marking);

    StdNand(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors, const StdNandParamsPins* params,
            std::uint32_t die_avail_start, std::uint32_t die_img_start, std::uint32_t whole_avail_sz_bytes,
            std::uint32_t die_avail_end, std::uint32_t die_img_end, bool use_8bit_marking);
    ~StdNand() override;

    std::uint32_t AlgoTypeGet() override;

    // Placement in a pool block; the matching delete runs when a constructor raises.
    static void* operator new(std::size_t, void* where) { return where; }
    static void operator delete(void*, void*);
    static void operator delete(void*) {}

private:
    void CtorInit();

    std::uint32_t m_DevBlocks;
    std::uint32_t m_ImageBlocks;
    std::uint32_t m_PagesPerBlk;
    std::uint64_t m_die_avail_start;
    std::uint64_t m_die_img_start;
    std::uint64_t m_whole_avail_sz_bytes;
    std::uint64_t m_die_avail_end;
    std::uint64_t m_die_img_end;
    bool m_bUse8BitBadBlockMarking;
};
