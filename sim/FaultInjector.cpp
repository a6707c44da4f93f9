/*
 * Keeps the planted faults of one simulated part in a list and changes the part's results while
 * they are live. The planting methods append entries through Plant; the event methods scan the
 * list in planting order and apply the entries that match. One-shot entries leave the list through
 * Use once they have acted, except identification faults, which are only marked as used and
 * removed by the next OnIdCommand. OnPageLoad also records the highest block loaded, which decides
 * when identification faults start.
 */
#include "FaultInjector.h"

#include <cstring>

namespace sim {

// The returned reference points into m_faults and holds only until the list next changes, so
// callers fill in the remaining fields at once.
FaultInjector::Fault& FaultInjector::Plant(Kind kind, Persistence p, std::uint32_t block, std::uint32_t page,
                                           std::uint32_t column, std::uint8_t value)
{
    Fault f{kind, p};
    f.block = block;
    f.page = page;
    f.column = column;
    f.value = value;
    m_faults.push_back(f);
    return m_faults.back();
}

void FaultInjector::FailProgram(std::uint32_t block, std::uint32_t page, bool keep_data, Persistence p)
{
    Plant(Kind::ProgramFail, p, block, page, 0, 0).keep_data = keep_data;
}

void FaultInjector::FailErase(std::uint32_t block, Persistence p) { Plant(Kind::EraseFail, p, block, 0, 0, 0); }

void FaultInjector::FlipStoredBits(std::uint32_t block, std::uint32_t page, std::uint32_t column, std::uint8_t mask,
                                   Persistence p)
{
    Plant(Kind::StoredFlip, p, block, page, column, mask);
}

void FaultInjector::FlipReadBits(std::uint32_t block, std::uint32_t page, std::uint32_t column, std::uint8_t mask,
                                 Persistence p)
{
    Plant(Kind::ReadFlip, p, block, page, column, mask);
}

void FaultInjector::LeaveByteAfterErase(std::uint32_t block, std::uint32_t page, std::uint32_t column,
                                        std::uint8_t value, Persistence p)
{
    Plant(Kind::NonBlank, p, block, page, column, value);
}

void FaultInjector::StickBusy(std::uint32_t polls, BusyOp op, Persistence p)
{
    Fault& f = Plant(Kind::StuckBusy, p, 0, 0, 0, 0);
    f.polls = polls;
    f.op = op;
}

void FaultInjector::AnswerId(std::vector<std::uint8_t> bytes, int from_block, Persistence p)
{
    Fault& f = Plant(Kind::WrongId, p, 0, 0, 0, 0);
    f.bytes = std::move(bytes);
    f.from_block = from_block;
}

void FaultInjector::MissId(int from_block, Persistence p)
{
    Plant(Kind::MissingId, p, 0, 0, 0, 0).from_block = from_block;
}

void FaultInjector::Clear()
{
    m_faults.clear();
    // Faults planted after this with a from_block wait for fresh page loads again.
    m_max_loaded_block = -1;
}

bool FaultInjector::Empty() const { return m_faults.empty(); }

// Removing an entry moves the later ones down, so afterwards `index` names the next fault and
// references to the old one must not be used.
void FaultInjector::Use(std::size_t index)
{
    if (m_faults[index].persistence == Persistence::OneShot)
        m_faults.erase(m_faults.begin() + static_cast<std::ptrdiff_t>(index));
}

// All matching faults act on the same program, so a status fail and several flips can combine; two
// flips of the same bit cancel out.
bool FaultInjector::AfterProgram(std::uint32_t block, std::uint32_t page, std::uint8_t* stored,
                                 const std::uint8_t* before, std::uint32_t bytes)
{
    bool fail = false;
    for (std::size_t i = 0; i < m_faults.size();) {
        Fault& f = m_faults[i];
        if (f.block != block || f.page != page || (f.kind != Kind::ProgramFail && f.kind != Kind::StoredFlip)) {
            ++i;
            continue;
        }
        if (f.kind == Kind::ProgramFail) {
            // For 2112 bytes, 1056 to 2111 are put back from `before`.
            fail = true;
            // Only the first half of what was sent lands.
            if (!f.keep_data) std::memcpy(stored + bytes / 2, before + bytes / 2, bytes - bytes / 2);
        } else if (f.column < bytes) {
            stored[f.column] ^= f.value;
        }
        // Read before Use, which may erase the entry `f` refers to. The index then stays put,
        // because the next fault has moved into it.
        const bool one_shot = f.persistence == Persistence::OneShot;
        Use(i);
        if (!one_shot) ++i;
    }
    return fail;
}

// Only the first matching fault is used up, so two one-shot faults on a block fail two erases in
// turn.
bool FaultInjector::EraseFails(std::uint32_t block)
{
    for (std::size_t i = 0; i < m_faults.size(); ++i) {
        if (m_faults[i].kind == Kind::EraseFail && m_faults[i].block == block) {
            Use(i);
            return true;
        }
    }
    return false;
}

void FaultInjector::OnPageLoad(std::uint32_t block, std::uint32_t page, std::uint8_t* page_register,
                               std::uint32_t bytes)
{
    // Recorded for every load, whether or not a flip applies, since IdFaultLive depends on it.
    if (static_cast<long>(block) > m_max_loaded_block) m_max_loaded_block = static_cast<long>(block);
    for (std::size_t i = 0; i < m_faults.size();) {
        Fault& f = m_faults[i];
        if (f.kind == Kind::ReadFlip && f.block == block && f.page == page && f.column < bytes) {
            page_register[f.column] ^= f.value;
            const bool one_shot = f.persistence == Persistence::OneShot;
            Use(i);
            if (!one_shot) ++i;
            continue;
        }
        ++i;
    }
}

// The first matching fault replaces the normal count; later ones wait for later busy periods.
std::uint32_t FaultInjector::BusyPolls(BusyOp op, std::uint32_t polls)
{
    for (std::size_t i = 0; i < m_faults.size(); ++i) {
        Fault& f = m_faults[i];
        if (f.kind == Kind::StuckBusy && (f.op == BusyOp::Any || f.op == op)) {
            // Copied out because Use may erase the entry.
            std::uint32_t stuck = f.polls;
            Use(i);
            return stuck;
        }
    }
    return polls;
}

bool FaultInjector::IdFaultLive(Fault& f) const
{
    // With from_block 5 the fault goes live once block 4 has been loaded (4 + 1 >= 5). The latch
    // keeps it live from then on.
    if (!f.latched && (f.from_block <= 0 || m_max_loaded_block + 1 >= f.from_block)) f.latched = true;
    return f.latched;
}

// The first live fault answers alone. It is marked rather than removed, because one identification
// reads several bytes and all of them must come from the same fault.
std::uint8_t FaultInjector::IdByte(std::uint32_t index, std::uint8_t byte)
{
    for (Fault& f : m_faults) {
        if (f.kind != Kind::WrongId && f.kind != Kind::MissingId) continue;
        if (!IdFaultLive(f)) continue;
        f.used = true;
        if (f.kind == Kind::MissingId) return 0xFF;
        return index < f.bytes.size() ? f.bytes[index] : 0xFF;
    }
    return byte;
}

// Faults not yet read from stay, even one-shot ones, so a command whose bytes are never read uses
// up nothing.
void FaultInjector::OnIdCommand()
{
    for (std::size_t i = 0; i < m_faults.size();) {
        Fault& f = m_faults[i];
        if ((f.kind == Kind::WrongId || f.kind == Kind::MissingId) && f.used &&
            f.persistence == Persistence::OneShot) {
            m_faults.erase(m_faults.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
    }
}

}  // namespace sim
