// The image stream controller of the simulated Flux-Drive FPGA: it loads
// the host's streamed image, in pages of 512 bytes, into the page RAM ring
// (FD_PAGE_RAM_SIZE bytes) from which the page engine programs or compares.
//
// Registers at the fixed block 0xFA800200 (offsets below from there):
// - 0x18 control and status: 0x400 busy; 0x800, 0x1000, 0x2000 error flags;
//   0x4000 the half of the ring the host's last fill went to; 0x20000
//   starts a load (write only); 0x800000 address wrap; bits 24-29 pages
//   per load minus one; bits 30-31 page RAM multiplexer (2 = page engine).
//   Busy, errors and the buffer bit are read only.
// - 0x24, 0x28 (count A), 0x30, 0x34, 0x3C, 0x40 (count B), 0x48, 0x4C:
//   registers that read back.  Any other offset is a protocol error.
// - the fill address register sits in the FPGA's own block (B + 0x250):
//   twice the byte offset of the next load, low three bits ignored.
//
// A load copies its pages at once from the stream position (bytes past the
// image read 0xFF) to the fill address, advances both and is busy for a few
// polls of the control register; the modeled clock is moved to the load's
// end (stream_page_ns a page, running beside the CPU) when the poll finds it
// done.  Without wrap a load must not pass the ring's end.
//
// The host's side (SimHost::MassStorageCtrl) positions the stream and makes
// the initial fill: 0x2000 bytes into one half of the ring, the halves taken
// in turn, with the buffer bit telling which.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "Clock.h"
#include "ImageSource.h"
#include "SimBus.h"

namespace sim {

class StreamController : public BusDevice {
public:
    static constexpr std::uint32_t kRingBytes = 0x4800;
    static constexpr std::uint32_t kInitialFill = 0x2000;
    static constexpr std::uint32_t kStreamPage = 512;

    // `ring`: the page RAM it fills (null: an FPGA without a stream); `error`
    // logs a protocol error.
    StreamController(Clock& clock, const Timing& timing, std::vector<std::uint8_t>* ring,
                     std::function<void(const std::string&)> error);

    // ---- Bus side (offsets from FpgaMap::kStreamRegs) ----
    std::uint32_t Read(hw::addr_t offset, unsigned bytes) override;
    void Write(hw::addr_t offset, unsigned bytes, std::uint32_t value) override;
    // The fill address register (B + 0x250).
    std::uint32_t FillAddressRead() const { return m_fill_address; }
    void FillAddressWrite(std::uint32_t value);

    // The page RAM it fills (null: the FPGA has no stream).
    void SetRing(std::vector<std::uint8_t>* ring) { m_ring = ring; }

    // ---- The host's mass-storage side ----
    // The image the stream serves (not owned; null: none).
    void SetImage(const ImageSource* image) { m_image = image; }
    bool HasImage() const { return m_image != nullptr && m_ring != nullptr; }
    // Positions the stream at `position` and fills the next half of the
    // ring with the image bytes from there.
    void HostFill(std::uint64_t position);

    // ---- Faults ----
    // The next load ends with error flag `flag` (0x800, 0x1000 or 0x2000) set.
    void FailNextLoad(std::uint32_t flag) { m_fail_flag = flag; }
    // The stream stays busy (from now, or from the next load) until cleared.
    void StickBusy(bool on) { m_stuck = on; }
    // Polls a load stays busy (default 2).
    void SetBusyPolls(std::uint32_t polls) { m_busy_polls = polls; }

    // ---- Observation ----
    std::uint64_t Position() const { return m_position; }
    // Stream pages loaded by loads (not by the host's fills) since construction.
    std::uint64_t PagesLoaded() const { return m_pages_loaded; }
    std::uint32_t Control() const { return m_control; }
    std::uint32_t Register(hw::addr_t offset) const;

private:
    bool Busy();
    void StartLoad();
    void CopyIntoRing(std::uint32_t ring_offset, std::uint32_t bytes, bool wrap);
    void Error(const std::string& text) { m_error(text); }

    Clock& m_clock;
    const Timing& m_timing;
    std::vector<std::uint8_t>* m_ring;
    std::function<void(const std::string&)> m_error;
    const ImageSource* m_image = nullptr;

    std::uint32_t m_control = 0;       // stored bits: wrap, pages per load, multiplexer, and the status bits
    std::uint32_t m_regs[0x60 / 4] = {};
    std::uint32_t m_fill_address = 0;  // twice the byte offset
    std::uint64_t m_position = 0;
    std::uint64_t m_pages_loaded = 0;
    int m_next_half = 0;
    bool m_busy = false;
    bool m_stuck = false;
    std::uint32_t m_busy_left = 0;
    std::uint32_t m_busy_polls = 2;
    std::uint64_t m_done_at = 0;
    std::uint32_t m_fail_flag = 0;
};

}  // namespace sim
