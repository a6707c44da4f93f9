// The whole simulated programmer in one object: bus, memory controller,
// FPGA, host, and the module's main process with its signal handshake.
#pragma once

#include <memory>

#include "Fpga.h"
#include "SimBus.h"
#include "SimHost.h"
#include "ose.h"

class KSAlgorithm;

namespace sim {

class Programmer {
public:
    // Takes the FPGA model to use (a plain register FPGA when null).
    explicit Programmer(std::unique_ptr<Fpga> fpga = nullptr);
    ~Programmer();
    Programmer(const Programmer&) = delete;
    Programmer& operator=(const Programmer&) = delete;

    SimBus& Bus() { return m_bus; }
    MemoryController& MemCtrl() { return m_memctrl; }
    Fpga& Controller() { return *m_fpga; }
    SimHost& Host() { return *m_host; }

    // Starts the module's main process (as the loader does).
    void LoadModule();
    PROCESS ModuleProcess() const { return m_module; }

    // Signal 3 with the host object; the algorithm from the reply, or null
    // when no reply came within the time-out.
    KSAlgorithm* Handshake(unsigned timeout_ms = 2000);
    // Signal 4; true when the empty reply came.
    bool Destroy(unsigned timeout_ms = 2000);
    // Sends a bare signal of the given number; the reply, if any, is freed.
    bool SendSignal(SIGSELECT number, unsigned timeout_ms);

private:
    SimBus m_bus;
    MemoryController m_memctrl;
    std::unique_ptr<Fpga> m_fpga;
    std::unique_ptr<SimHost> m_host;
    PROCESS m_module = 0;
};

}  // namespace sim
