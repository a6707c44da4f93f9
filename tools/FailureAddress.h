// What the address of a failure report means.  Every report carries a
// 32-bit address, but the routine that raises it decides what the address
// holds: mostly (block << 12) | page, with the logical block; on some
// routines a word index or a column added to the page, a device block in
// place of a logical one, or 0 for a report that names no place at all.
// The host sees only the operation code and the address; the job runner
// also knows which host call was under way and which engine path ran, and
// that is enough to tell the routines apart.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace nandjob {

// What the low 12 bits of an address hold.
enum class AddressLow {
    None,            // nothing: the address names no page
    Page,            // the page
    PagePlusWord,    // the page plus the index of the failing word (not separable)
    PagePlusColumn,  // the page plus the byte column read (not separable)
};

struct DecodedAddress {
    bool has_block = false;     // the address names a block
    bool device_block = false;  // that block is the device's own (the same on every socket), not a logical one
    std::uint32_t block = 0;
    AddressLow low = AddressLow::None;
    std::uint32_t low_value = 0;
    std::int32_t word = -1;     // with AddressLow::Page: the failing word's index in the page, when known
    std::string note;           // what the report is when its address cannot say it, else empty
};

// What the runner knew when the report arrived.
struct AddressContext {
    std::string call;              // the host call under way: "PowerUp", "Erase", "Program", ...
    bool standard_path = true;     // the engine's CPU-driven path; false: the page engine (and stream)
    bool erase_by_scheme = false;  // Erase walked the scheme's logical blocks, not the device's
    // Program: the report came in a window that holds logical block 0,
    // selected in map 1 (so that address 0 may be block 0 page 0).
    bool window_holds_block0 = false;
    // Verify: how the scheme hands page (block, page): 0 one buffer for all
    // sockets, 1 a buffer per socket, -1 not known.
    std::function<int(std::uint32_t block, std::uint32_t page)> page_mode;
    std::uint32_t pages_per_block = 64;
};

// The address of a report with DEV_OP_E code `op`, decoded as the routine
// that raises such a report in such a call lays it out.
DecodedAddress DecodeFailureAddress(std::uint32_t op, std::uint32_t address, const AddressContext& context);

}  // namespace nandjob
