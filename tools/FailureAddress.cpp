#include "FailureAddress.h"

namespace nandjob {

namespace {

// DEV_OP_E codes.
constexpr std::uint32_t kOpIdCheck = 0;
constexpr std::uint32_t kOpBlankCheck = 1;
constexpr std::uint32_t kOpErase = 2;
constexpr std::uint32_t kOpProgram = 3;
constexpr std::uint32_t kOpVerify = 5;
constexpr std::uint32_t kOpRead = 6;

// Extra identification bytes are reported at 0xED00 + their index.
constexpr std::uint32_t kExtraIdBase = 0xED00;

DecodedAddress Logical(std::uint32_t address, AddressLow low)
{
    DecodedAddress d;
    d.has_block = true;
    d.block = address >> 12;
    d.low = low;
    d.low_value = address & 0xFFF;
    return d;
}

DecodedAddress Nothing(const char* note)
{
    DecodedAddress d;
    d.note = note;
    return d;
}

// A verify report: a page compared in one buffer for all sockets names the
// page; a page compared per socket adds the failing word's index to it.  The
// scheme's page modes of the block tell which pages can have given the
// address; only one candidate decodes it.
DecodedAddress VerifyAddress(std::uint32_t address, const AddressContext& c)
{
    DecodedAddress d = Logical(address, AddressLow::PagePlusWord);
    const std::uint32_t low = d.low_value;
    auto mode = [&](std::uint32_t page) { return c.page_mode ? c.page_mode(d.block, page) : 0; };
    int candidates = 0;
    std::uint32_t page = 0;
    std::int32_t word = -1;
    if (low < c.pages_per_block && mode(low) != 1) {
        ++candidates;
        page = low;
    }
    for (std::uint32_t p = 0; p <= low && p < c.pages_per_block; ++p) {
        if (mode(p) != 1) continue;
        ++candidates;
        page = p;
        word = static_cast<std::int32_t>(low - p);
    }
    if (candidates == 1) {
        d.low = AddressLow::Page;
        d.low_value = page;
        d.word = word;
    }
    return d;
}

}  // namespace

DecodedAddress DecodeFailureAddress(std::uint32_t op, std::uint32_t address, const AddressContext& c)
{
    if (op == kOpIdCheck) {
        DecodedAddress d = Nothing("the identification");
        if (address >= kExtraIdBase && address < kExtraIdBase + 0x100)
            d.note = "extra identification byte " + std::to_string(address - kExtraIdBase);
        return d;
    }
    if (c.call == "PowerUp" || c.call == "PowerDown") {
        // The scan's reads and the required-good-block check name the device
        // block and the column read in that block's page; the bad-block rules,
        // changed marks and resets name no place.
        if (address == 0)
            return Nothing(c.call == "PowerUp" ? "the scheme's bad-block rules, or a device reset"
                                               : "bad-block marks changed since power-up, or a device reset");
        DecodedAddress d = Logical(address, AddressLow::PagePlusColumn);
        d.device_block = true;
        return d;
    }
    if (op == kOpRead && address == 0) {
        // A reset's busy wait has the address 0, and so has page 0 of block 0.
        if (c.call == "Erase") return Nothing("a device reset");
        DecodedAddress d = Logical(address, AddressLow::Page);
        d.note = "or a device reset";
        return d;
    }
    if (c.call == "Erase" && op == kOpErase) {
        DecodedAddress d = Logical(address, AddressLow::None);
        d.low_value = 0;
        d.device_block = !c.erase_by_scheme;
        return d;
    }
    if (c.call == "BlankCheck" && op == kOpBlankCheck)
        return Logical(address, c.standard_path ? AddressLow::PagePlusWord : AddressLow::Page);
    if (c.call == "Program" && op == kOpProgram && address == 0) {
        // The status check that ends each program run names no page; block 0
        // page 0 has the same address.
        if (!c.window_holds_block0) return Nothing("the status check at the end of a program run");
        DecodedAddress d = Logical(address, AddressLow::Page);
        d.note = "or the status check at the end of a program run";
        return d;
    }
    if (c.call == "Verify" && op == kOpVerify) return VerifyAddress(address, c);
    // Program status and the busy waits of reads: the logical block and the page.
    return Logical(address, AddressLow::Page);
}

}  // namespace nandjob
