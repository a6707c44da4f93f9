// One simulated NAND part: 1 Gbit, 1024 blocks of 64 pages of 2048 + 64
// bytes, 8-bit bus, 2 column and 2 row address cycles, ID bytes AD F1 and
// configurable further bytes.  This is the part's command state machine and
// storage; the FPGA model (NandFpga) turns bus accesses into its cycles and
// the FaultInjector bends its answers.
//
// Commands: 0xFF reset, 0x90 + 0x00 read ID, 0x70 read status (bit 7 = not
// write protected, bit 6 = ready, bit 0 = last program or erase failed),
// 0x00 + column + row + 0x30 page read, 0x00 alone (back to data output),
// 0x80 + column + row + data + 0x10 page program (bits only go from 1 to 0),
// 0x60 + row + 0xD0 block erase.  A read set-up (0x00 + address) left without
// 0x30 is dropped by the next command.  A busy period lasts a few status
// polls (SetBusyPolls); while busy only 0x70 and 0xFF are accepted.  Data
// reads after a reset, before the next page load, answer 0xFF.
//
// Every cycle the part would not accept goes to the protocol-error log
// (tests assert it empty); every executed operation to the operation log.
// Storage is sparse: a page never written reads 0xFF.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Clock.h"
#include "FaultInjector.h"

namespace sim {

struct NandGeometry {
    static constexpr std::uint32_t kBlocks = 1024;
    static constexpr std::uint32_t kPagesPerBlock = 64;
    static constexpr std::uint32_t kMainBytes = 2048;
    static constexpr std::uint32_t kSpareBytes = 64;
    static constexpr std::uint32_t kPageBytes = kMainBytes + kSpareBytes;
};

// One executed operation: the command that started it, the block and page
// it addressed (0 where none), and whether its status failed.
struct NandOperation {
    std::uint8_t command;  // 0x00 read, 0x80 program, 0x60 erase, 0xFF reset, 0x90 read ID
    std::uint32_t block;
    std::uint32_t page;
    bool failed;
    bool operator==(const NandOperation& o) const
    {
        return command == o.command && block == o.block && page == o.page && failed == o.failed;
    }
};

// One bus cycle as the part saw it (when tracing is on).
struct NandCycle {
    enum Kind : char { Command = 'C', Address = 'A', DataIn = 'W', DataOut = 'R', ChipEnable = 'E' };
    Kind kind;
    std::uint8_t value;  // ChipEnable: 0 = low (selected), 1 = high
};

class NandPart {
public:
    using Page = std::vector<std::uint8_t>;

    NandPart(Clock& clock, const Timing& timing);

    // ---- Bus side (the FPGA model) ----
    void Command(std::uint8_t command);
    void Address(std::uint8_t address);
    // One data cycle.  The usual case (a page program taking data, a loaded
    // page being read out, no trace) is decided by one flag kept up to date
    // with the state, so a page's bytes cost no more than a store or a load;
    // everything else goes through the full state machine.
    void DataIn(std::uint8_t data)
    {
        if (m_fast_in && m_column < NandGeometry::kPageBytes)
            m_register[m_column++] = data;
        else
            DataInCycle(data);
    }
    std::uint8_t DataOut()
    {
        if (m_fast_out && m_column < NandGeometry::kPageBytes) return m_register[m_column++];
        return DataOutCycle();
    }
    // Whether the next `n` data cycles in (or out) all take the usual case
    // above; then DataInRun and CompareOutRun do them at once, with the same
    // effect as `n` single cycles.
    bool TakesDataRun(std::uint32_t n, bool in) const
    {
        return (in ? m_fast_in : m_fast_out) && m_column <= NandGeometry::kPageBytes - n && n <= NandGeometry::kPageBytes;
    }
    void DataInRun(const std::uint8_t* data, std::uint32_t n);
    // The bytes the next data-out cycles read when they take the usual case,
    // and those `n` cycles (the bytes read by the caller) at once.
    const std::uint8_t* DataOutAt() const { return &m_register[m_column]; }
    std::uint32_t DataOutLeft() const { return NandGeometry::kPageBytes - m_column; }
    void DataOutRun(std::uint32_t n) { m_column += n; }
    // Reads `n` bytes out and answers the bits in which they differ from `expected`.
    std::uint32_t CompareOutRun(const std::uint8_t* expected, std::uint32_t n);
    void ChipEnable(bool low);
    // Power follows supply 1; switching off ends any operation.
    void SetPowered(bool on);
    bool Powered() const { return m_powered; }
    // The host waited long enough for the operation in progress: a normal
    // busy period ends now (one a fault lengthens does not).
    void FinishBusy();
    // Write protect follows host pin 12 (low = protected).
    void SetWriteProtect(bool on) { m_write_protect = on; }
    bool WriteProtected() const { return m_write_protect; }

    // ---- Configuration ----
    // ID bytes after maker and device code (default 00 1D).
    void SetExtraIdBytes(std::vector<std::uint8_t> bytes) { m_extra_id = std::move(bytes); }
    // Status polls a normal busy period lasts (default 2).
    void SetBusyPolls(std::uint32_t polls) { m_busy_polls = polls; }
    FaultInjector& Faults() { return m_faults; }

    // ---- Storage, for tests: no cycles, nothing logged ----
    // The stored page (0xFF where never written).
    Page ReadPage(std::uint32_t block, std::uint32_t page) const;
    std::uint8_t Peek(std::uint32_t block, std::uint32_t page, std::uint32_t column) const;
    // Writes bytes as they are (no 1-to-0 rule): planting marks, spare bytes, damage.
    void Poke(std::uint32_t block, std::uint32_t page, std::uint32_t column, const std::vector<std::uint8_t>& bytes);
    bool PageStored(std::uint32_t block, std::uint32_t page) const;
    // Pages held in storage (written and not erased since).
    std::size_t StoredPages() const { return m_slots_used - m_free_slots.size() + m_beyond.size(); }

    // ---- Logs ----
    const std::vector<NandOperation>& Operations() const { return m_ops; }
    void ClearOperations() { m_ops.clear(); }
    const std::vector<std::string>& ProtocolErrors() const { return m_errors; }
    void ClearProtocolErrors() { m_errors.clear(); }
    void SetTracing(bool on)
    {
        m_tracing = on;
        Refresh();
    }
    const std::vector<NandCycle>& Trace() const { return m_trace; }
    void ClearTrace() { m_trace.clear(); }
    // The trace as text, e.g. "E0 C70 R40 CFF A00": kind letter and hex value.
    std::string TraceText() const;

private:
    enum class Pending { None, ReadSetup, Program, Erase, Id };
    enum class Output { None, Status, Id, Data };

    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void CommandCycle(std::uint8_t command);
    void AddressCycle(std::uint8_t address);
    void DataInCycle(std::uint8_t data);
    std::uint8_t DataOutCycle();
    // Recomputes m_fast_in and m_fast_out after a change of state.
    void Refresh();
    void Trace(NandCycle::Kind kind, std::uint8_t value);
    bool Busy() const { return m_busy; }
    void StartBusy(BusyOp op, std::uint32_t ns);
    std::uint8_t Status();
    void EndPending(std::uint8_t next_command);
    bool DecodeAddress(std::uint32_t& column, std::uint32_t& block, std::uint32_t& page);
    void LoadPage();
    void ProgramPage();
    void EraseBlock();
    std::uint8_t* StoredPage(std::uint32_t block, std::uint32_t page);
    void DropPage(std::uint32_t key);

    Clock& m_clock;
    const Timing& m_timing;
    FaultInjector m_faults;
    // Stored pages by key block * 64 + page: m_slot[key] is 1 + the page's
    // slot (0: never written), slot n at byte (n % kChunkPages) * kPageBytes
    // of chunk n / kChunkPages.  Chunks hold whole pages back to back and
    // stay put as storage grows; slots of erased pages are reused.  A key
    // past the device (a test poking beyond it) is kept in m_beyond.
    static constexpr std::uint32_t kChunkPages = 64;
    // 33 host pages, mapped with their pages present: a full device's pages
    // are then some thousand calls, not 130 000 page faults.
    static constexpr std::size_t kChunkBytes = std::size_t(kChunkPages) * NandGeometry::kPageBytes;
    static std::uint8_t* NewChunk();
    struct ChunkFree {
        void operator()(std::uint8_t* p) const;
    };
    std::uint8_t* FindPage(std::uint32_t key);
    const std::uint8_t* FindPage(std::uint32_t key) const;
    std::vector<std::uint32_t> m_slot;
    std::vector<std::unique_ptr<std::uint8_t, ChunkFree>> m_chunks;
    std::uint32_t m_slots_used = 0;  // slots ever handed out
    std::vector<std::uint32_t> m_free_slots;
    std::map<std::uint32_t, Page> m_beyond;
    std::vector<std::uint8_t> m_extra_id{0x00, 0x1D};
    std::uint32_t m_busy_polls = 2;

    bool m_powered = false;
    bool m_write_protect = true;
    bool m_ce_low = false;
    Pending m_pending = Pending::None;
    Output m_output = Output::None;
    std::vector<std::uint8_t> m_address;  // address bytes of the pending command
    Page m_register;                      // page register (read data or program data)
    Page m_before;                        // a programmed page before the program, for faults
    bool m_register_stale = false;        // reset since the last page load: data reads answer 0xFF
    std::uint32_t m_column = 0;
    std::uint32_t m_id_index = 0;
    bool m_fail = false;
    bool m_busy = false;
    bool m_stuck_forever = false;
    bool m_busy_from_fault = false;
    std::uint32_t m_busy_left = 0;
    std::uint64_t m_ready_at = 0;

    std::vector<NandOperation> m_ops;
    std::vector<std::string> m_errors;
    bool m_tracing = false;
    std::vector<NandCycle> m_trace;
    bool m_fast_in = false;   // data in goes straight to m_register[m_column]
    bool m_fast_out = false;  // data out comes straight from m_register[m_column]
};

}  // namespace sim
