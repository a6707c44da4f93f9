/*
 * Models one NAND flash part cycle by cycle, with its page storage, busy time and errors. Command
 * bytes open a sequence, held in m_pending with the address bytes in m_address, and a confirm
 * command turns it into a page load, program or block erase. Data moves between the bus and the
 * stored pages through m_register at m_column, and m_output selects what a read cycle returns. An
 * operation changes the stored pages or the register at once; the busy state that follows only
 * holds off further cycles until enough status polls, a host pause or a reset ends it. Cycles that
 * break the protocol are recorded as errors while the simulation runs on.
 */
#include "NandPart.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include <sys/mman.h>

#include "TextFormat.h"

namespace sim {

namespace {

constexpr std::uint8_t kMaker = 0xAD;
constexpr std::uint8_t kDevice = 0xF1;

// Keys below this count use the m_slot table; higher ones go to the m_beyond map. Bus addresses
// that far out are refused, so only direct access such as Poke can create pages there.
constexpr std::uint32_t kDevicePages = NandGeometry::kBlocks * NandGeometry::kPagesPerBlock;

// Same number as the row address on the bus. The page is not range checked: a page equal to
// kPagesPerBlock gives the key of page 0 of the next block.
std::uint32_t Key(std::uint32_t block, std::uint32_t page) { return block * NandGeometry::kPagesPerBlock + page; }

}  // namespace

// A zero in m_slot means that the page is not stored, so a new part reads as erased (0xFF) without
// holding any page memory.
NandPart::NandPart(Clock& clock, const Timing& timing) : m_clock(clock), m_timing(timing), m_slot(kDevicePages, 0) {}

void NandPart::Error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_errors.push_back(FormatText(format, args));
    va_end(args);
}

void NandPart::Trace(NandCycle::Kind kind, std::uint8_t value)
{
    if (m_tracing) m_trace.push_back({kind, value});
}

std::string NandPart::TraceText() const
{
    std::string text;
    // Each item is the kind's own character and two hex digits, or E0 and E1 for chip enable low
    // and high, so eight bytes are enough.
    char item[8];
    for (const NandCycle& c : m_trace) {
        if (c.kind == NandCycle::ChipEnable)
            std::snprintf(item, sizeof item, "E%u", static_cast<unsigned>(c.value));
        else
            std::snprintf(item, sizeof item, "%c%02X", static_cast<char>(c.kind), static_cast<unsigned>(c.value));
        if (!text.empty()) text += ' ';
        text += item;
    }
    return text;
}

// ---------------------------------------------------------------- storage

const std::uint8_t* NandPart::FindPage(std::uint32_t key) const
{
    if (key >= kDevicePages) {
        auto it = m_beyond.find(key);
        return it == m_beyond.end() ? nullptr : it->second.data();
    }
    // Slot numbers start at 1 because 0 means not stored. Slot 1 is the first page of chunk 0, and
    // slot kChunkPages + 1 is the first page of chunk 1.
    const std::uint32_t slot = m_slot[key];
    if (!slot) return nullptr;
    return m_chunks[(slot - 1) / kChunkPages].get() + ((slot - 1) % kChunkPages) * NandGeometry::kPageBytes;
}

std::uint8_t* NandPart::FindPage(std::uint32_t key)
{
    return const_cast<std::uint8_t*>(static_cast<const NandPart*>(this)->FindPage(key));
}

NandPart::Page NandPart::ReadPage(std::uint32_t block, std::uint32_t page) const
{
    const std::uint8_t* p = FindPage(Key(block, page));
    // Reading an absent page gives the erased pattern and stores nothing, so looking at a page
    // never changes PageStored.
    if (!p) return Page(NandGeometry::kPageBytes, 0xFF);
    return Page(p, p + NandGeometry::kPageBytes);
}

std::uint8_t NandPart::Peek(std::uint32_t block, std::uint32_t page, std::uint32_t column) const
{
    const std::uint8_t* p = FindPage(Key(block, page));
    if (!p || column >= NandGeometry::kPageBytes) return 0xFF;
    return p[column];
}

void NandPart::Poke(std::uint32_t block, std::uint32_t page, std::uint32_t column,
                    const std::vector<std::uint8_t>& bytes)
{
    // Overwrites the bytes, unlike ProgramPage, so it can also turn 0 bits back to 1. It raises no
    // busy state and logs no operation. Bytes past the page end are dropped: five bytes at column
    // kPageBytes - 2 store two. Even an empty vector makes the page stored.
    std::uint8_t* p = StoredPage(block, page);
    for (std::size_t i = 0; i < bytes.size() && column + i < NandGeometry::kPageBytes; ++i) p[column + i] = bytes[i];
}

bool NandPart::PageStored(std::uint32_t block, std::uint32_t page) const { return FindPage(Key(block, page)) != nullptr; }

std::uint8_t* NandPart::NewChunk()
{
    // MAP_POPULATE brings the memory in now instead of by page faults on first use. The mapping
    // starts as zeros, not as erased flash; StoredPage fills in the 0xFF.
    void* p = ::mmap(nullptr, kChunkBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<std::uint8_t*>(p);
}

// The length must be the one NewChunk mapped, or part of the chunk would stay mapped.
void NandPart::ChunkFree::operator()(std::uint8_t* p) const { ::munmap(p, kChunkBytes); }

// Returns the page for writing and creates it if absent. A caller that must know whether the page
// was erased has to ask PageStored first, as ProgramPage does.
std::uint8_t* NandPart::StoredPage(std::uint32_t block, std::uint32_t page)
{
    const std::uint32_t key = Key(block, page);
    if (std::uint8_t* p = FindPage(key)) return p;
    std::uint8_t* p;
    if (key >= kDevicePages) {
        Page& beyond = m_beyond[key];
        beyond.resize(NandGeometry::kPageBytes);
        p = beyond.data();
    } else {
        // Slots given back by DropPage are used first. m_slots_used counts slots ever handed out
        // and never goes down, so a multiple of kChunkPages means that every chunk is full and a
        // new one is due.
        if (!m_free_slots.empty()) {
            m_slot[key] = m_free_slots.back();
            m_free_slots.pop_back();
        } else {
            if (m_slots_used % kChunkPages == 0) m_chunks.emplace_back(NewChunk());
            m_slot[key] = ++m_slots_used;
        }
        p = FindPage(key);
    }
    // Needed for both sources of memory: a reused slot still holds the dropped page's bytes, and a
    // new chunk holds zeros.
    std::memset(p, 0xFF, NandGeometry::kPageBytes);
    return p;
}

void NandPart::DropPage(std::uint32_t key)
{
    if (key >= kDevicePages) {
        m_beyond.erase(key);
    } else if (m_slot[key]) {
        // The slot is kept for reuse and its chunk stays mapped. Clearing m_slot is what makes the
        // page read as erased.
        m_free_slots.push_back(m_slot[key]);
        m_slot[key] = 0;
    }
}

// ---------------------------------------------------------------- power and busy

void NandPart::Refresh()
{
    // The flags tell when a data cycle would pass the state checks of DataInCycle or DataOutCycle,
    // so that runs may skip them. Tracing rules this out because the run methods record no cycles.
    // The column is not covered, so whoever uses a run must keep it within the page. Any change to
    // the state tested here has to be followed by a Refresh.
    const bool open = !m_tracing && !m_busy;
    m_fast_in = open && m_pending == Pending::Program && m_address.size() == 4 &&
                m_register.size() == NandGeometry::kPageBytes;
    m_fast_out = open && m_pending == Pending::None && m_output == Output::Data && !m_register_stale &&
                 m_register.size() == NandGeometry::kPageBytes;
}

void NandPart::SetPowered(bool on)
{
    // Power loss drops the sequence, the page register and the busy state, whatever caused it,
    // without moving the clock. Stored pages and logs survive.
    if (!on) {
        m_pending = Pending::None;
        m_output = Output::None;
        m_address.clear();
        m_register.clear();
        m_fail = false;
        m_busy = m_stuck_forever = m_busy_from_fault = false;
    }
    m_powered = on;
    Refresh();
}

// Only records the level. The cycle methods test neither m_ce_low nor m_powered, so the caller
// must decide whether this part gets the cycle.
void NandPart::ChipEnable(bool low)
{
    Trace(NandCycle::ChipEnable, low ? 0 : 1);
    m_ce_low = low;
}

void NandPart::StartBusy(BusyOp op, std::uint32_t ns)
{
    // The fault injector may change the number of polls. A count other than the usual one marks
    // the busy state as held by a fault, which FinishBusy will not end and which silences the
    // errors for cycles sent meanwhile.
    const std::uint32_t polls = m_faults.BusyPolls(op, m_busy_polls);
    m_busy = true;
    m_busy_from_fault = polls != m_busy_polls;
    m_stuck_forever = polls == FaultInjector::kForever;
    m_busy_left = polls;
    m_ready_at = m_clock.NowNs() + ns;
}

void NandPart::FinishBusy()
{
    // Ends a normal busy period without polling. The clock moves to m_ready_at, so the wait still
    // costs the operation's modeled time. m_fail is kept for the next status read.
    if (!m_busy || m_busy_from_fault) return;
    m_busy = false;
    m_busy_left = 0;
    m_clock.AdvanceTo(m_ready_at);
    Refresh();
}

// Each call while busy uses up one poll. With m_busy_left at 2, two reads answer 0x80 and the
// third ends the busy state and answers 0xE0, or 0xE1 after a failure; write protection clears the
// 0x80 bit. The caller must Refresh afterwards, since m_busy may change.
std::uint8_t NandPart::Status()
{
    const std::uint8_t protect = m_write_protect ? 0x00 : 0x80;
    if (m_busy) {
        // No countdown here: polling alone never frees the part, but a reset command or power-off
        // does.
        if (m_stuck_forever) return protect;
        if (m_busy_left > 0) {
            --m_busy_left;
            return protect;
        }
        m_busy = m_busy_from_fault = false;
        m_clock.AdvanceTo(m_ready_at);
    }
    return static_cast<std::uint8_t>(protect | 0x60 | (m_fail ? 0x01 : 0x00));
}

// ---------------------------------------------------------------- cycles

// What a new command means for the sequence in progress.
void NandPart::EndPending(std::uint8_t next)
{
    const std::size_t n = m_address.size();
    switch (m_pending) {
    case Pending::None:
        break;
    case Pending::ReadSetup:
        // 0x00 alone, or 0x00 + a full address dropped (a reset's read set-up).
        if (n != 0 && n != 4 && next != 0xFF) Error("command 0x%02X after %u read address bytes", next, unsigned(n));
        break;
    case Pending::Program:
        // Even a reset counts as abandoning a program or an erase, while it may cut short a read
        // or ID set-up without an error.
        if (next != 0x10) Error("command 0x%02X abandons a page program (%u address bytes)", next, unsigned(n));
        break;
    case Pending::Erase:
        if (next != 0xD0) Error("command 0x%02X abandons a block erase (%u address bytes)", next, unsigned(n));
        break;
    case Pending::Id:
        if (next != 0xFF) Error("command 0x%02X before the ID address byte", next);
        break;
    }
    // The confirm commands keep the sequence because CommandCycle still has to check its kind and
    // address count. Any other command, a status request included, drops it.
    if (next != 0x30 && next != 0x10 && next != 0xD0) {
        m_pending = Pending::None;
        m_address.clear();
    }
}

void NandPart::Command(std::uint8_t command)
{
    // CommandCycle returns from several places, so the flags are refreshed here, once for all of
    // them.
    CommandCycle(command);
    Refresh();
}

void NandPart::CommandCycle(std::uint8_t command)
{
    Trace(NandCycle::Command, command);
    if (m_busy) {
        // A status request is accepted while busy and leaves the operation running. After polling
        // a read this way, 0x00 alone switches back to the loaded data.
        if (command == 0x70) {
            m_output = Output::Status;
            return;
        }
        if (command != 0xFF) {
            // A part stuck by a fault ignores what it cannot take.
            if (!m_busy_from_fault) Error("command 0x%02X while busy", command);
            return;
        }
        // The interrupted operation is not undone, as its effect on the pages was applied when it
        // was confirmed. The clock does not move to its ready time; StartBusy below sets a new
        // one.
        m_busy = m_stuck_forever = m_busy_from_fault = false;  // a reset ends the operation
    }
    EndPending(command);

    switch (command) {
    case 0xFF:
        m_output = Output::None;
        m_fail = false;
        // The register keeps its bytes, but reads return 0xFF until LoadPage clears this flag.
        m_register_stale = true;
        m_ops.push_back({0xFF, 0, 0, false});
        StartBusy(BusyOp::Reset, m_timing.reset_ns);
        break;
    case 0x70:
        m_output = Output::Status;
        break;
    case 0x90:
        m_faults.OnIdCommand();
        m_pending = Pending::Id;
        break;
    case 0x00:
        m_pending = Pending::ReadSetup;
        break;
    case 0x30:
        if (m_pending != Pending::ReadSetup || m_address.size() != 4) {
            Error("read confirm 0x30 without a read address");
            m_pending = Pending::None;
            m_address.clear();
            break;
        }
        // LoadPage ends the sequence itself, after taking the address from m_address.
        LoadPage();
        break;
    case 0x80:
        m_pending = Pending::Program;
        // Columns that get no data stay 0xFF, which leaves the stored bits alone when ProgramPage
        // ANDs the register in.
        m_register.assign(NandGeometry::kPageBytes, 0xFF);
        m_output = Output::None;
        break;
    case 0x10:
        if (m_pending != Pending::Program || m_address.size() != 4) {
            Error("program confirm 0x10 without a program set-up");
        } else if (m_write_protect) {
            // A refused program does not go busy, logs no operation and leaves m_fail as it was.
            // The erase case below behaves the same way.
            Error("program while write protected");
        } else {
            ProgramPage();
        }
        m_pending = Pending::None;
        m_address.clear();
        break;
    case 0x60:
        m_pending = Pending::Erase;
        m_output = Output::None;
        break;
    case 0xD0:
        if (m_pending != Pending::Erase || m_address.size() != 2) {
            Error("erase confirm 0xD0 without an erase set-up");
        } else if (m_write_protect) {
            Error("erase while write protected");
        } else {
            EraseBlock();
        }
        m_pending = Pending::None;
        m_address.clear();
        break;
    default:
        Error("unknown command 0x%02X", command);
        break;
    }
}

void NandPart::Address(std::uint8_t address)
{
    AddressCycle(address);
    Refresh();
}

void NandPart::AddressCycle(std::uint8_t address)
{
    Trace(NandCycle::Address, address);
    if (m_busy) {
        if (!m_busy_from_fault) Error("address 0x%02X while busy", address);
        return;
    }
    std::size_t limit = 0;
    // Reads and programs take two column and two row bytes, an erase only the row, and an ID read
    // a single byte.
    switch (m_pending) {
    case Pending::ReadSetup:
    case Pending::Program: limit = 4; break;
    case Pending::Erase: limit = 2; break;
    case Pending::Id: limit = 1; break;
    case Pending::None:
        Error("address 0x%02X without a command", address);
        return;
    }
    // Surplus bytes are reported and dropped, so the address already collected stays valid for the
    // confirm.
    if (m_address.size() >= limit) {
        Error("address byte 0x%02X beyond the %u the command takes", address, unsigned(limit));
        return;
    }
    m_address.push_back(address);
    if (m_pending == Pending::Id) {
        if (address != 0x00) Error("ID address 0x%02X", address);
        m_pending = Pending::None;
        m_address.clear();
        m_output = Output::Id;
        m_id_index = 0;
        m_ops.push_back({0x90, 0, 0, false});
    } else if (m_pending == Pending::Program && m_address.size() == 4) {
        // Data cycles follow at once, so the column is needed now; ProgramPage decodes the address
        // again for block and page. A read waits for 0x30, since its address may still be dropped.
        std::uint32_t column, block, page;
        if (DecodeAddress(column, block, page)) m_column = column;
    }
}

void NandPart::DataInCycle(std::uint8_t data)
{
    Trace(NandCycle::DataIn, data);
    if (m_busy) {
        if (!m_busy_from_fault) Error("data input 0x%02X while busy", data);
        return;
    }
    if (m_pending != Pending::Program || m_address.size() != 4) {
        Error("data input 0x%02X outside a page program", data);
        return;
    }
    if (m_column >= NandGeometry::kPageBytes) {
        Error("data input beyond the page (column %u)", static_cast<unsigned>(m_column));
        return;
    }
    // No Refresh is needed after this, because the flags depend on neither the column nor the
    // register's contents.
    m_register[m_column++] = data;
}

std::uint8_t NandPart::DataOutCycle()
{
    std::uint8_t value = 0xFF;
    // With no output selected, the set-up stays pending and the read is reported below as falling
    // inside a command sequence.
    if (m_pending == Pending::ReadSetup && m_address.empty() && m_output != Output::None) {
        // 0x00 alone: back to data output.
        m_pending = Pending::None;
        m_output = Output::Data;
    }
    if (m_busy && m_output != Output::Status) {
        if (!m_busy_from_fault) Error("data read while busy");
    } else if (m_pending != Pending::None) {
        Error("data read in the middle of a command sequence");
    } else {
        switch (m_output) {
        case Output::Status:
            value = Status();
            break;
        case Output::Id: {
            std::uint8_t own = 0x00;
            // The index restarts at 0 with each ID address byte and grows with every read. The
            // third read, index 2, gives m_extra_id[0]; past its end the part's own byte is 0x00.
            // The injector has the last word on each byte.
            if (m_id_index == 0)
                own = kMaker;
            else if (m_id_index == 1)
                own = kDevice;
            else if (m_id_index - 2 < m_extra_id.size())
                own = m_extra_id[m_id_index - 2];
            value = m_faults.IdByte(m_id_index, own);
            ++m_id_index;
            break;
        }
        case Output::Data:
            if (m_register_stale) {
                // A read after a reset with no page loaded since: the lines float
                // (the page-engine paths read the port once to flush its latch).
                value = 0xFF;
            } else if (m_register.empty()) {
                Error("data read with no page loaded");
            } else if (m_column >= NandGeometry::kPageBytes) {
                Error("data read beyond the page (column %u)", static_cast<unsigned>(m_column));
            } else {
                value = m_register[m_column++];
            }
            break;
        case Output::None:
            Error("data read with no output selected");
            break;
        }
    }
    Trace(NandCycle::DataOut, value);
    // A read can change the state too: a status poll may end the busy period, and 0x00 alone may
    // have selected data output.
    Refresh();
    return value;
}

void NandPart::DataInRun(const std::uint8_t* data, std::uint32_t n)
{
    // Has the effect of n DataInCycle calls but checks nothing: m_column + n must not pass the
    // register's end.
    std::memcpy(&m_register[m_column], data, n);
    m_column += n;
}

std::uint32_t NandPart::CompareOutRun(const std::uint8_t* expected, std::uint32_t n)
{
    // Counts differing bits and moves the column on as n reads would; the same bounds apply as for
    // DataInRun. For example, 0xF0 against an expected 0xFF adds 4. With n = 20, two 8-byte words
    // are compared, then four single bytes.
    const std::uint8_t* out = &m_register[m_column];
    m_column += n;
    if (std::memcmp(out, expected, n) == 0) return 0;  // the usual case
    std::uint32_t bits = 0, i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t a, b;
        std::memcpy(&a, out + i, 8);
        std::memcpy(&b, expected + i, 8);
        bits += static_cast<std::uint32_t>(__builtin_popcountll(a ^ b));
    }
    for (; i < n; ++i) bits += static_cast<std::uint32_t>(__builtin_popcount(static_cast<unsigned>(out[i] ^ expected[i])));
    return bits;
}

// ---------------------------------------------------------------- operations

bool NandPart::DecodeAddress(std::uint32_t& column, std::uint32_t& block, std::uint32_t& page)
{
    // Both halves arrive low byte first: 0x10 then 0x02 is column 0x0210. All four address bytes
    // must be present. The outputs are set even when the result is false, so callers must test it.
    column = m_address[0] | (static_cast<std::uint32_t>(m_address[1]) << 8);
    const std::uint32_t row = m_address[2] | (static_cast<std::uint32_t>(m_address[3]) << 8);
    block = row / NandGeometry::kPagesPerBlock;
    page = row % NandGeometry::kPagesPerBlock;
    if (column >= NandGeometry::kPageBytes || block >= NandGeometry::kBlocks) {
        Error("address out of range: column %u, row 0x%04X", static_cast<unsigned>(column),
              static_cast<unsigned>(row));
        return false;
    }
    return true;
}

void NandPart::LoadPage()
{
    std::uint32_t column, block, page;
    const bool valid = DecodeAddress(column, block, page);
    // The sequence ends for a bad address too; the register and output selection then stay as they
    // were, and the part does not go busy.
    m_pending = Pending::None;
    m_address.clear();
    if (!valid) return;
    if (const std::uint8_t* stored = FindPage(Key(block, page)))
        m_register.assign(stored, stored + NandGeometry::kPageBytes);
    else
        m_register.assign(NandGeometry::kPageBytes, 0xFF);
    m_register_stale = false;
    // The injector works on the register, a copy, so what it changes there does not reach the
    // stored page.
    m_faults.OnPageLoad(block, page, m_register.data(), NandGeometry::kPageBytes);
    m_column = column;
    m_output = Output::Data;
    m_ops.push_back({0x00, block, page, false});
    StartBusy(BusyOp::Read, m_timing.read_ns);
}

void NandPart::ProgramPage()
{
    std::uint32_t column, block, page;
    if (!DecodeAddress(column, block, page)) return;
    // Must come before StoredPage, which creates the page and would make the answer always true.
    const bool erased = !PageStored(block, page);
    std::uint8_t* stored = StoredPage(block, page);
    // Only a fault needs the page as it was.
    if (!m_faults.Empty()) m_before.assign(stored, stored + NandGeometry::kPageBytes);
    // Programming only clears bits: 0xF0 stored and 0x3C in the register leave 0x30. A newly
    // created page is all 0xFF, so a plain copy gives the same result.
    if (erased)
        std::memcpy(stored, m_register.data(), NandGeometry::kPageBytes);  // 0xFF & x is x
    else
        for (std::uint32_t i = 0; i < NandGeometry::kPageBytes; ++i) stored[i] &= m_register[i];
    // m_before is filled under the same Empty() test, so AfterProgram never gets an outdated copy.
    m_fail = !m_faults.Empty() &&
             m_faults.AfterProgram(block, page, stored, m_before.data(), NandGeometry::kPageBytes);
    m_ops.push_back({0x80, block, page, m_fail});
    StartBusy(BusyOp::Program, m_timing.program_ns);
}

void NandPart::EraseBlock()
{
    // The division drops the page part of the row, so the row of any page in a block selects that
    // block.
    const std::uint32_t row = m_address[0] | (static_cast<std::uint32_t>(m_address[1]) << 8);
    const std::uint32_t block = row / NandGeometry::kPagesPerBlock;
    if (block >= NandGeometry::kBlocks) {
        Error("erase row out of range: 0x%04X", static_cast<unsigned>(row));
        return;
    }
    m_fail = m_faults.EraseFails(block);
    // A failed erase keeps every page, yet still goes busy and shows its failure in the status.
    if (!m_fail) {
        for (std::uint32_t p = 0; p < NandGeometry::kPagesPerBlock; ++p) DropPage(Key(block, p));
        // The injector gets a way to create pages on demand, so an erased block takes up storage
        // only for the pages it asks for.
        m_faults.AfterErase(block, [this, block](std::uint32_t p) { return StoredPage(block, p); });
    }
    m_ops.push_back({0x60, block, 0, m_fail});
    StartBusy(BusyOp::Erase, m_timing.erase_ns);
}

}  // namespace sim
