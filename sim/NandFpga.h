// The simulated FPGA NAND controller, standard build (version word 8..0xFFF),
// with one simulated NAND part per socket.  This is the bus-cycle piece: it
// decodes processor accesses of the controller's registers and ports into
// NAND cycles on the sockets that take part.
//
// Registers (addresses of FpgaMap; resources by the host's index):
// - gang port write: one NAND cycle on every socket that takes part (active
//   in resource 6 bits 12-15, chip enable low, present and powered).  A
//   command with resource 4's CLE bit (0x10), an address with ALE (0x20),
//   data otherwise; both bits at once is a protocol error.  While resource 7
//   holds 0xFFFF each socket receives its own word of resources 0-3.
// - gang port read: one read cycle on each socket that takes part, the word
//   latched into resources 13-16; the answer has bit s set when socket s's
//   word differs from the compare-data register (or, while resource 26 bit
//   0x0008 is set, from its own word in resources 0-3) under the compare
//   mask (1-bits excluded).  A read word is the byte zero-extended; an empty
//   or unpowered socket reads 0x00FF.  Sockets not taking part set no bit.
// - while resource 8 bit 0x40 is set, gang accesses drive the data pins
//   only: no NAND cycle (a read answers 0).
// - single-socket port read: one read cycle on the DUT of resource 6 bits 8-9.
// - chip enable: resource 4 bits 0-3 (0 = low) once legacy mode is on
//   (resource 26 bit 0x0100); before, the host's pin 8.
// - resource 12: the version word (low 16 bits version, top 8 revision);
//   read only.  The tick counter at 0xFA20099C advances on each read.
// - every other defined register reads back what was written; the page
//   RAMs at B + 0x10000 ... 0x1FFFF are plain memory.  An access to an
//   undefined address is a protocol error.
//
// Every access costs Timing::access_ns on the modeled clock.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "Fpga.h"
#include "NandPart.h"

namespace sim {

class NandFpga : public Fpga {
public:
    static constexpr int kSockets = 4;

    NandFpga();
    ~NandFpga() override;

    // ---- Fpga ----
    std::uint32_t Read(hw::addr_t offset, unsigned bytes) override;
    void Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) override;
    std::uint16_t DutStatus() const override;
    void SetDutStatus(std::uint16_t value) override;
    void Attach(SimBus& bus) override;
    void HostSupplySet(int supply, std::uint16_t level) override;
    void HostPinSet(PIN_NAME_E pin, PIN_LEVEL_E level) override;
    // Every part ends its busy period (unless a fault holds it).
    void HostPause(std::uint32_t value) override;

    // ---- Configuration ----
    // The version word of resource 12 (default version 8, revision 0).
    virtual void SetVersion(std::uint16_t version, std::uint8_t revision = 0);
    // An empty socket: its data lines are pulled high (reads 0xFF), it takes no cycle.
    void SetSocketPresent(int socket, bool present);
    bool SocketPresent(int socket) const { return m_present[socket & 3]; }
    NandPart& Part(int socket)
    {
        FlushDataRun();
        return *m_parts[socket & 3];
    }
    // Puts a new part into the socket (the next device of a job that runs
    // several device sets): blank, no faults, powered as supply 1 is.
    void InsertNewPart(int socket);
    const NandPart& Part(int socket) const
    {
        FlushDataRun();
        return *m_parts[socket & 3];
    }
    Clock& ModelClock() { return m_clock; }
    Timing& ModelTiming() { return m_timing; }
    // Starts or stops the cycle trace of every part.
    void SetTracing(bool on);

    // ---- Logs ----
    // Protocol errors of the controller itself (undefined addresses, CLE and
    // ALE together, writes to read-only registers).
    const std::vector<std::string>& ProtocolErrors() const { return m_errors; }
    void ClearProtocolErrors() { m_errors.clear(); }
    // All protocol errors: the controller's and every part's, prefixed "DUTs: ".
    std::vector<std::string> AllProtocolErrors() const;

    // Register value without a bus access (offset from FpgaMap::kBase).
    std::uint32_t PeekRegister(hw::addr_t offset) const;

protected:
    // For the builds with a page engine (PageEngineFpga).
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Socket s is active with chip enable low (present and powered are asked apart).
    bool TakesPart(int s) const;
    // The sockets that take a cycle: active with chip enable low.
    std::uint8_t CycleSockets() const;
    std::uint16_t Res(int index) const;
    // Hands the parts the data cycles held back so far (see m_run).
    void FlushDataRun() const
    {
        if (!m_run.empty()) FlushRun();
        if (m_out_n != 0) FlushReadRun();
    }

private:
    class TickCounter;
    enum class Kind { Register, ReadOnly, GangPort, SinglePort, Ram };

    bool Lookup(hw::addr_t offset, Kind& kind) const;
    std::uint32_t ReadOther(hw::addr_t offset, unsigned bytes) __attribute__((noinline));
    void WriteOther(hw::addr_t offset, unsigned bytes, std::uint32_t value) __attribute__((noinline));
    bool ChipEnableLow(int s) const;
    void GangWrite(std::uint16_t value);
    std::uint16_t GangRead();
    std::uint16_t SingleRead();
    void NotifyChipEnable(std::uint32_t old_adx);

    Clock m_clock;
    Timing m_timing;
    std::array<std::unique_ptr<NandPart>, kSockets> m_parts;
    std::array<bool, kSockets> m_present{{true, true, true, true}};
    // Registers by offset; all of them lie below kRegisterSpan.  m_defined
    // marks the offsets a register answers at (any other is undefined).
    static constexpr hw::addr_t kRegisterSpan = 0x2040;
    void Define(hw::addr_t offset);
    bool Defined(hw::addr_t offset) const { return offset < kRegisterSpan && m_defined[offset]; }
    std::uint32_t m_regs[kRegisterSpan] = {};
    bool m_defined[kRegisterSpan] = {};
    std::vector<std::uint8_t> m_ram;             // B + 0x10000 ... 0x1FFFF
    std::unique_ptr<TickCounter> m_tick;
    bool m_host_ce_low = false;
    bool m_supply1_on = false;
    std::vector<std::string> m_errors;
    // Gang data writes to the same sockets, each of which takes data into its
    // page register as usual, are held here and handed over as one run when
    // anything else reaches the controller or a part: the parts see the same
    // cycles in the same order, only later.
    void FlushRun() const;
    mutable std::vector<std::uint8_t> m_run;
    mutable std::uint8_t m_run_sockets = 0;
    // Gang data reads of the same sockets, each of which reads out its page
    // register as usual, are read straight from the page registers; the
    // parts' columns move on by the reads held when anything else reaches
    // the controller or a part.
    bool StartReadRun(std::uint8_t sockets);
    std::uint16_t HeldRead();
    void FlushReadRun() const;
    mutable std::uint32_t m_out_n = 0;     // reads held
    std::uint32_t m_out_left = 0;          // reads the run may hold
    std::uint8_t m_out_sockets = 0;
    std::array<const std::uint8_t*, kSockets> m_out_from{};
};

}  // namespace sim
