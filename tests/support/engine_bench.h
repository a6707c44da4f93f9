// Benches for the engine's own tests: the simulated programmer with the
// recording test scheme selectable, and a small engine of the tests' own
// (a device record and parameter set with few blocks) for scans that need
// not walk all 1024 blocks.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "recording_scheme.h"
#include "ose.h"
#include "sim_fixture.h"

namespace engine1_test {

using Op = AlgorithmTypes::DEV_OP_E;

// Registers the recording scheme for the bench's lifetime (declared before
// the bench, so the scheme is gone before the registry entry).
struct RegistryGuard {
    RegistryGuard()
    {
        RegisterRecordingScheme();
        ResetSetup();
    }
    ~RegistryGuard() { RestoreRegistry(); }
};

struct EngineBench {
    explicit EngineBench(const SimBenchOptions& options = SimBenchOptions()) : bench(options)
    {
        bDisable_FD = false;  // as at module load
        ose::ConsoleClear();
    }
    sim::SimHost& Host() { return bench.Host(); }
    StdNand& Nand() { return *bench.Nand(); }
    void UseRecordingScheme() { Host().SetValue("Bad block handling type", kRecordingSchemeId); }
    bool Logged(const std::string& line) const
    {
        const auto& log = const_cast<SimBench&>(bench).Host().EventLog();
        return std::find(log.begin(), log.end(), line) != log.end();
    }
    // Host calls of supplies, pins and power, in order.
    std::vector<std::string> PowerLog()
    {
        std::vector<std::string> out;
        for (const std::string& e : Host().HardwareLog())
            if (e.rfind("Supply", 0) == 0 || e.rfind("PinSet(", 0) == 0 || e.rfind("PowerStateSet", 0) == 0)
                out.push_back(e);
        return out;
    }

    RegistryGuard registry;
    SimBench bench;
};

// An engine on a device of `blocks` blocks (the same part otherwise), created
// in the pool above the module's own and driven directly.
struct SmallEngine {
    SmallEngine(SimBench& b, std::uint32_t blocks, std::uint32_t flags_3 = 0,
                const std::function<void(DEVPARMS&)>& adjust = nullptr,
                const std::function<void(StdNandParamsPins&)>& adjust_params = nullptr)
        : bench(b)
    {
        parms = DevParms;
        parms.flags_3 = flags_3;
        if (adjust) adjust(parms);
        params = NandParams;
        params.dev_blocks = blocks;
        params.image_blocks = blocks;
        if (adjust_params) adjust_params(params);
        nand = StdNand::CreateObj(&parms, &DevPins, &DevSectors, &params, 0, 0, 0, 0, 0, false);
        nand->ProgApiPtrSet(&bench.Host());
    }
    ~SmallEngine() { KSAlgorithm::AlgorithmDestruct(nand); }
    StdNand* operator->() { return nand; }

    SimBench& bench;
    DEVPARMS parms;
    StdNandParamsPins params;
    StdNand* nand = nullptr;
};

// The error the call raised through the host (code 0 when none).
template <class F>
sim::HostException RaisedBy(F&& call)
{
    try {
        call();
    } catch (const sim::HostException& e) {
        return e;
    }
    return sim::HostException(0, 0, "", "", false);
}

}  // namespace engine1_test
