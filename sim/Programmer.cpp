/*
 * Builds the simulated machine, starts the algorithm module as a process on it and talks to that
 * process by signals. LoadModule must run before Handshake, SendSignal or Destroy, because they
 * send to the process it stores. A reply carries the number of its request, and the sender waits
 * for it up to a time-out.
 */
#include "Programmer.h"

#include "LM_Phapi.h"
#include "lm_blocks.h"

namespace sim {

Programmer::Programmer(std::unique_ptr<Fpga> fpga) : m_fpga(fpga ? std::move(fpga) : std::make_unique<PlainFpga>())
{
    ose::AttachCurrentThread("host");
    LM_Phapi::ResetForSimulation();
    cpu::SetSpr638ForSimulation(MemoryController::kInternalMap);
    // The window runs from 0xFF000100 to 0xFF00013F, so the device sees chip select 0's base
    // register at offset 0.
    m_bus.Map(MemoryController::kInternalMap + MemoryController::kFirst, MemoryController::kSize, &m_memctrl);
    m_fpga->Attach(m_bus);
    hw::SetBus(&m_bus);
    m_host = std::make_unique<SimHost>(*m_fpga);
    m_host->SetSocketsInJob(0xF);
}

Programmer::~Programmer()
{
    // The bus, FPGA and host are members, so they still exist during this call.
    ose::Shutdown();
    LM_Phapi::ResetForSimulation();
    hw::SetBus(nullptr);
}

void Programmer::LoadModule() { m_module = ose::StartProcess("9B27D0E4", lm_alg_main); }

KSAlgorithm* Programmer::Handshake(unsigned timeout_ms)
{
    SIGNAL* sig = alloc(sizeof(SIGNAL), 3);
    sig->ptr_sig.ptr = static_cast<ProgAPI*>(m_host.get());
    send(&sig, m_module);
    static const SIGSELECT kReply3[] = {1, 3};
    SIGNAL* reply = ose::receive_w_tmo(timeout_ms, kReply3);
    if (!reply) return nullptr;
    auto* algo = static_cast<KSAlgorithm*>(reply->ptr_sig.ptr);
    free_buf(&reply);
    return algo;
}

bool Programmer::Destroy(unsigned timeout_ms) { return SendSignal(4, timeout_ms); }

bool Programmer::SendSignal(SIGSELECT number, unsigned timeout_ms)
{
    SIGNAL* sig = alloc(sizeof(SIGNAL), number);
    send(&sig, m_module);
    const SIGSELECT selection[] = {1, number};
    SIGNAL* reply = ose::receive_w_tmo(timeout_ms, selection);
    if (!reply) return false;
    free_buf(&reply);
    return true;
}

}  // namespace sim
