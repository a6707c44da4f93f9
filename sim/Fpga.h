// The simulated FPGA NAND controller as the host and the tests see it.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "FpgaMap.h"
#include "SimBus.h"

namespace sim {

class StreamController;

class Fpga : public BusDevice {
public:
    // Active DUT bits 12-15 of resource 6, without a bus access.
    virtual std::uint16_t DutStatus() const = 0;
    virtual void SetDutStatus(std::uint16_t value) = 0;
    // Maps the controller's ranges onto the bus.
    virtual void Attach(SimBus& bus) = 0;
    // The host switched supply 1..3 (level 0 = off) or drove a pin: what
    // the sockets see of the host's own services.
    virtual void HostSupplySet(int /*supply*/, std::uint16_t /*level*/) {}
    virtual void HostPinSet(PIN_NAME_E /*pin*/, PIN_LEVEL_E /*level*/) {}
    // The image stream controller the host serves its streamed image
    // through (MassStorageCtrl); null on builds without one.
    virtual StreamController* Stream() { return nullptr; }
    // The host paused (FlashProgAPI::Pause): time enough for the devices to
    // finish what they are busy with.
    virtual void HostPause(std::uint32_t /*value*/) {}
};

// A controller of plain registers: every address of its block reads back
// what was written.  It stands in until a model serves the NAND cycles.
class PlainFpga : public Fpga {
public:
    PlainFpga();
    std::uint32_t Read(hw::addr_t offset, unsigned bytes) override { return m_regs.Read(offset, bytes); }
    void Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) override { m_regs.Write(offset, bytes, value); }
    std::uint16_t DutStatus() const override;
    void SetDutStatus(std::uint16_t value) override;
    void Attach(SimBus& bus) override { bus.Map(FpgaMap::kBase, FpgaMap::kBlockSize, this); }
    // The version word of resource 12 (low 16 bits version, top 8 bits revision).
    void SetVersion(std::uint32_t word);

private:
    RegisterFile m_regs{FpgaMap::kBlockSize};
};

}  // namespace sim
