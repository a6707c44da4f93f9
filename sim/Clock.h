// The modeled clock of the simulated programmer.  Every processor access of
// the FPGA costs a set time; every NAND busy period its typical time.  The
// clock only measures: it never decides whether an operation passes (busy
// periods end after a number of status polls, not at a time).
#pragma once

#include <cstdint>

namespace sim {

// Costs in nanoseconds.
struct Timing {
    std::uint32_t access_ns = 100;        // one processor access of the FPGA
    std::uint32_t read_ns = 25000;        // page read (tR)
    std::uint32_t program_ns = 200000;    // page program (tPROG)
    std::uint32_t erase_ns = 2000000;     // block erase (tBERS)
    std::uint32_t reset_ns = 5000;        // reset (tRST)
    std::uint32_t nand_cycle_ns = 25;     // one NAND bus cycle the page engine drives (tRC, tWC)
    std::uint32_t stream_page_ns = 10000; // one 512-byte page of the image stream
};

class Clock {
public:
    std::uint64_t NowNs() const { return m_now; }
    void Advance(std::uint64_t ns) { m_now += ns; }
    // Moves the clock to `t` unless it is already later (a wait for a device).
    void AdvanceTo(std::uint64_t t)
    {
        if (t > m_now) m_now = t;
    }
    void Reset() { m_now = 0; }

private:
    std::uint64_t m_now = 0;
};

}  // namespace sim
