// Faults of one simulated NAND part.  The part asks its injector at each
// event (program, erase, page load, busy start, identification); a planted
// fault answers while it is live.  A one-shot fault is used up by the first
// event it changes; a persistent one stays until Clear().
//
// Blocks and pages are the part's own (physical) numbers; a column is a byte
// offset in the 2112-byte page (spare byte k is column 2048 + k).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sim {

enum class Persistence { OneShot, Persistent };

// Which busy periods a stuck-busy fault lengthens.
enum class BusyOp { Any, Read, Program, Erase, Reset };

class FaultInjector {
public:
    static constexpr std::uint32_t kForever = 0xFFFFFFFFu;

    // Program status fail at (block, page).  keep_data: the data lands as
    // sent; otherwise only the first half of the page's new data lands.
    void FailProgram(std::uint32_t block, std::uint32_t page, bool keep_data,
                     Persistence p = Persistence::Persistent);
    // Erase status fail at `block`; the block keeps its contents.
    void FailErase(std::uint32_t block, Persistence p = Persistence::Persistent);
    // Stored bit flip: after (block, page) is programmed, the stored byte at
    // `column` has the bits of `mask` inverted (read back so every time).
    void FlipStoredBits(std::uint32_t block, std::uint32_t page, std::uint32_t column, std::uint8_t mask,
                        Persistence p = Persistence::Persistent);
    // Transient bit flip: a load of (block, page) into the page register
    // delivers the byte at `column` with the bits of `mask` inverted; the
    // stored data stays right.
    void FlipReadBits(std::uint32_t block, std::uint32_t page, std::uint32_t column, std::uint8_t mask,
                      Persistence p = Persistence::OneShot);
    // After an erase of `block`, byte `column` of `page` holds `value`.
    void LeaveByteAfterErase(std::uint32_t block, std::uint32_t page, std::uint32_t column, std::uint8_t value,
                             Persistence p = Persistence::Persistent);
    // The next busy period of kind `op` lasts `polls` status polls (kForever:
    // until a reset or power-off; a stuck part ignores every other command).
    // Persistent: every such busy period.
    void StickBusy(std::uint32_t polls, BusyOp op = BusyOp::Any, Persistence p = Persistence::OneShot);
    // Identification answers `bytes` in place of the part's own (from the
    // first byte; missing bytes read 0xFF).  from_block < 0: from power-up;
    // otherwise from the scan's ID check before block `from_block` on (once
    // the part has loaded a page of block from_block - 1 or later).
    void AnswerId(std::vector<std::uint8_t> bytes, int from_block = -1, Persistence p = Persistence::Persistent);
    // Identification gets no answer at all: every ID byte reads 0xFF.
    void MissId(int from_block = -1, Persistence p = Persistence::Persistent);
    void Clear();
    bool Empty() const;

    // ---- Questions of the part ----
    // After programming (block, page): `stored` is the page now stored,
    // `before` what it held before.  Answers the status fail.
    bool AfterProgram(std::uint32_t block, std::uint32_t page, std::uint8_t* stored, const std::uint8_t* before,
                      std::uint32_t bytes);
    // Before erasing: true = the erase fails and the block is left as it is.
    bool EraseFails(std::uint32_t block);
    // After erasing: puts the planted non-blank bytes into `page_of(page)`.
    template <class PageAccess>
    void AfterErase(std::uint32_t block, PageAccess page_of);
    // A page load of (block, page): applies transient flips to `page_register`.
    void OnPageLoad(std::uint32_t block, std::uint32_t page, std::uint8_t* page_register, std::uint32_t bytes);
    // Polls of the busy period starting now (normal: `polls`).
    std::uint32_t BusyPolls(BusyOp op, std::uint32_t polls);
    // Identification byte `index`, given the part's own `byte`.
    std::uint8_t IdByte(std::uint32_t index, std::uint8_t byte);
    // A new identification command starts (one-shot ID faults end after it).
    void OnIdCommand();

private:
    enum class Kind { ProgramFail, EraseFail, StoredFlip, ReadFlip, NonBlank, StuckBusy, WrongId, MissingId };
    struct Fault {
        Fault(Kind k, Persistence p) : kind(k), persistence(p) {}
        Kind kind;
        Persistence persistence;
        std::uint32_t block = 0, page = 0, column = 0;
        std::uint8_t value = 0;   // flip mask or planted byte
        bool keep_data = true;
        std::uint32_t polls = 0;
        BusyOp op = BusyOp::Any;
        int from_block = -1;
        bool latched = false;     // ID faults: reached their block
        bool used = false;        // one-shot, used by the current ID command
        std::vector<std::uint8_t> bytes;
    };
    Fault& Plant(Kind kind, Persistence p, std::uint32_t block, std::uint32_t page, std::uint32_t column,
                 std::uint8_t value);
    bool IdFaultLive(Fault& f) const;
    void Use(std::size_t index);

    std::vector<Fault> m_faults;
    long m_max_loaded_block = -1;
};

template <class PageAccess>
void FaultInjector::AfterErase(std::uint32_t block, PageAccess page_of)
{
    for (std::size_t i = 0; i < m_faults.size();) {
        Fault& f = m_faults[i];
        if (f.kind == Kind::NonBlank && f.block == block) {
            page_of(f.page)[f.column] = f.value;
            if (f.persistence == Persistence::OneShot) {
                m_faults.erase(m_faults.begin() + static_cast<std::ptrdiff_t>(i));
                continue;
            }
        }
        ++i;
    }
}

}  // namespace sim
