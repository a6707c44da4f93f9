// The simulated FPGA NAND controller with the page engine: the speed-up
// build (versions 0xF110 and 0xF111; what the code tells apart: revision 3,
// 4 with its own second buffer, 5 with the external pins, 6 and later with
// the busy-poll delay) and the Flux-Drive build (0xF112, revision 2 or
// later) with its page RAM ring and image stream controller.  Everything of
// the standard build (resources, ports, pins) is NandFpga's.
//
// Page engine registers (offsets from B), all 32 bits:
// - 0x80 control: low byte status (bit 0 busy; bits 4-7 DUT s failed: not
//   ready within the engine's poll limit, program status fail, or an
//   interleaved-verify mismatch), read only; 0x0100 / 0x0200 / 0x0400 start
//   a program / compare A / compare B (not stored); 0x10000 reset (held
//   while set: status, compare result and bit errors read 0); 0x20000 data
//   input select (stored).
// - 0x84 configuration (bits 0-2 address cycles, bit 4 read confirm 0x30,
//   bit 5 interleaved verify, 0x300 the 8-bit bus: the only width modeled),
//   0x88 transfer (bits 0-15 word count, bit 29 second address set and
//   buffer; on the speed-up build the bits 16-31 beside bit 29 are the second
//   buffer's byte offset from B + 0x10000), 0x90 / 0x94 / 0x98 switch mask
//   (nonzero data mask: the engine owns the NAND bus: a CPU write of the
//   gang port is a protocol error and a read reaches no socket; zero: an
//   engine start is a protocol error), 0xA0 pin
//   routing: registers that read back.
// - 0x8C compare result (bit s: DUT s differed; bit s + 4: more bit errors
//   than its count holds), 0xA4 bit errors (DUT s in bits 4s..4s+3, at most
//   15): read only, set when an operation ends.
// - 0xA8 external pin levels (speed-up revision 5 and later), 0xAC busy-poll
//   delay (speed-up revision 6 and later), 0xB0 page start in the page RAM
//   and 0x250 the stream's fill address (Flux-Drive): read back.
// RAMs: speed-up: buffer RAM B + 0x10000 (8 KB; the second buffer of
// revision 3 at + 0x1000), address RAM B + 0x12000 (two sets of five words,
// 64 bytes), second buffer B + 0x14000 (8 KB, revision 4 and later).
// Flux-Drive: address RAM as above, page RAM ring B + 0x18000, 0x4800 bytes,
// also seen at 0xFA824000.  Words are stored big-endian (memory order).
// Anything else of B + 0x10000 ... 0x1FFFF is a protocol error.
//
// A started operation drives the sockets that take part (active, chip
// enable low, present, powered) in lockstep with the same cycles as the
// standard path: program 0x80, the address cycles (DUT s its own byte of
// each address word), the data, 0x10, status polls until ready; compare
// 0x00, address, 0x30, status polls, 0x00, the data read and compared, 0x70
// (the parts left showing their status, as after a program).  The
// cycles cost Timing::nand_cycle_ns each and the parts' busy times, beside
// the CPU: the status reads busy for a few polls and the clock moves to the
// operation's end when a poll finds it done.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "NandFpga.h"
#include "StreamController.h"

namespace sim {

enum class FpgaBuild { Standard, SpeedUp, FluxDrive };

// The build a version word names (low 16 bits).
FpgaBuild BuildOfVersion(std::uint16_t version);

class PageEngineFpga : public NandFpga {
public:
    // One page operation as the engine ran it.
    struct EngineOperation {
        char kind;             // 'P' program, 'C' compare
        std::uint8_t duts;     // the sockets it drove
        std::uint8_t status;   // status bits 4-7 at its end
        std::uint8_t compare;  // compare result
        std::uint32_t words;
        bool second;           // second address set (and buffer)
    };

    explicit PageEngineFpga(std::uint16_t version = 0xF111, std::uint8_t revision = 6);
    ~PageEngineFpga() override;

    // ---- Fpga ----
    std::uint32_t Read(hw::addr_t offset, unsigned bytes) override;
    void Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) override;
    void Attach(SimBus& bus) override;
    void SetVersion(std::uint16_t version, std::uint8_t revision = 0) override;
    StreamController* Stream() override { return m_stream.get(); }

    FpgaBuild Build() const { return m_build; }
    std::uint8_t Revision() const { return m_revision; }

    // ---- Faults ----
    // Bits `mask` of the byte at hardware address `address` (a register of
    // the FPGA's block or a RAM byte) take `level` whatever is written; an
    // engine register also reads them so.
    void StickBits(hw::addr_t address, std::uint8_t mask, bool level);
    void ClearStuckBits() { m_stuck.clear(); }
    // The tick counter stands still.
    void StopTickCounter(bool stopped);
    // Every operation started from now on stays busy (an engine time-out).
    void StickEngineBusy(bool on) { m_engine_stuck = on; }
    // Control reads an operation stays busy (default 2).
    void SetEngineBusyPolls(std::uint32_t polls) { m_engine_busy_polls = polls; }
    // Status polls the engine waits for a part after a program and a page
    // read (default 800 and 3000, the device's own counts).
    void SetEnginePollLimits(std::uint32_t program, std::uint32_t read);

    // ---- Observation ----
    const std::vector<EngineOperation>& EngineOperations() const { return m_operations; }
    void ClearEngineOperations() { m_operations.clear(); }
    std::vector<std::uint8_t>& PageRam() { return m_page_ram; }

private:
    class Window;
    class Tick;
    struct Stuck {
        hw::addr_t address;
        std::uint8_t mask;
        bool level;
    };
    struct Outcome {
        std::uint8_t failed = 0;  // status bits 4-7, as a DUT mask
        std::uint8_t compare = 0;
        std::uint32_t bit_errors = 0;
    };
    using Address = std::array<std::array<std::uint8_t, 4>, 7>;

    bool HasRegister(hw::addr_t offset) const;
    std::uint32_t RegisterRead(hw::addr_t offset);
    void RegisterWrite(hw::addr_t offset, std::uint32_t value);
    // The RAM bytes at `offset` from B: pointer and bytes left in its region; null when none.
    std::uint8_t* RamAt(hw::addr_t offset, std::uint32_t& left);
    std::uint32_t ApplyStuck(hw::addr_t address, unsigned bytes, std::uint32_t value) const;
    std::uint32_t ControlRead();
    void ControlWrite(std::uint32_t value);
    void Start(std::uint32_t start_bits);
    void Finish();
    std::uint8_t Participants() const;
    template <class Step>
    void Lockstep(std::uint8_t duts, Step step);
    bool TakeDataRun(std::uint8_t duts, std::size_t n, bool in);
    std::uint8_t WaitReady(std::uint8_t duts, std::uint32_t limit, bool check_status);
    void SendAddress(std::uint8_t duts, std::uint8_t command, const Address& address, unsigned cycles);
    Outcome RunProgram(std::uint8_t duts, const Address& address, unsigned cycles,
                       const std::vector<std::uint8_t>& data);
    // Reads the page on `duts` and compares it with `data`; bit-error counts per DUT.
    std::uint8_t ReadAndCompare(std::uint8_t duts, const Address& address, unsigned cycles,
                                const std::vector<std::uint8_t>& data, std::uint32_t counts[4]);
    Outcome RunCompare(std::uint8_t duts, const Address& address, unsigned cycles,
                       const std::vector<std::uint8_t>& data);

    FpgaBuild m_build = FpgaBuild::SpeedUp;
    std::uint8_t m_revision = 0;
    std::vector<std::uint8_t> m_buffer;       // B + 0x10000
    std::vector<std::uint8_t> m_address_ram;  // B + 0x12000
    std::vector<std::uint8_t> m_second;       // B + 0x14000
    std::vector<std::uint8_t> m_page_ram;     // B + 0x18000 and 0xFA824000
    std::vector<std::uint8_t> m_data;         // the page an engine operation moves
    std::unique_ptr<StreamController> m_stream;
    std::unique_ptr<Window> m_window;
    std::unique_ptr<Tick> m_tick;
    std::vector<Stuck> m_stuck;

    // Engine registers.
    std::uint32_t m_control = 0;  // stored bits: reset, input select
    std::uint32_t m_status = 0;
    std::uint32_t m_config = 0;
    std::uint32_t m_transfer = 0;
    std::uint32_t m_compare = 0;
    std::uint32_t m_bit_errors = 0;
    std::uint32_t m_masks[3] = {0, 0, 0};
    std::uint32_t m_pin_route = 0;
    std::uint32_t m_ext_pins = 0;
    std::uint32_t m_busy_wait = 0;
    std::uint32_t m_page_start = 0;

    bool m_busy = false;
    bool m_engine_stuck = false;
    std::uint32_t m_busy_left = 0;
    std::uint32_t m_engine_busy_polls = 2;
    std::uint64_t m_done_at = 0;
    Outcome m_outcome;
    std::uint32_t m_program_polls = 800;
    std::uint32_t m_read_polls = 3000;
    std::vector<EngineOperation> m_operations;
};

}  // namespace sim
