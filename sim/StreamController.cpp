/*
 * Models a stream controller that copies image data into a ring buffer and makes software poll for
 * the end of the copy. A control write with the load bit runs StartLoad, which moves the data at
 * once through CopyIntoRing and then marks the stream busy. Later control reads count the polls
 * down and finally move the clock to the load's end. HostFill shares the stream position and the
 * copy routine but leaves no busy state behind. Protocol errors go to the callback given at
 * construction.
 */
#include "StreamController.h"

#include <cstring>

#include <algorithm>

#include <cstdio>

namespace sim {

namespace {

constexpr hw::addr_t kControl = 0x18;
constexpr std::uint32_t kBusy = 0x400;
constexpr std::uint32_t kErrorFlags = 0x800 | 0x1000 | 0x2000;
constexpr std::uint32_t kBuffer = 0x4000;
constexpr std::uint32_t kLoad = 0x20000;
constexpr std::uint32_t kWrap = 0x800000;
constexpr std::uint32_t kReadOnly = kBusy | kErrorFlags | kBuffer;
const hw::addr_t kPlainRegisters[] = {0x24, 0x28, 0x30, 0x34, 0x3C, 0x40, 0x48, 0x4C};

bool IsPlainRegister(hw::addr_t offset)
{
    for (hw::addr_t a : kPlainRegisters)
        if (a == offset) return true;
    return false;
}

std::string Text(const char* format, unsigned a, unsigned b = 0)
{
    char text[120];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

StreamController::StreamController(Clock& clock, const Timing& timing, std::vector<std::uint8_t>* ring,
                                   std::function<void(const std::string&)> error)
    : m_clock(clock), m_timing(timing), m_ring(ring), m_error(std::move(error))
{
}

std::uint32_t StreamController::Register(hw::addr_t offset) const
{
    // Returns the stored control word without counting a poll or charging access time, unlike
    // Read. The bound keeps the index inside the 24 words of m_regs.
    if (offset == kControl) return m_control;
    return offset < 0x60 ? m_regs[offset / 4] : 0;
}

// Each call is one poll. With two busy polls, the first two calls answer true and the third clears
// m_busy and moves the clock; a stuck stream answers true without using up the count.
bool StreamController::Busy()
{
    if (!m_busy) return m_stuck;
    if (m_stuck) return true;
    if (m_busy_left > 0) {
        --m_busy_left;
        return true;
    }
    m_busy = false;
    m_clock.AdvanceTo(m_done_at);
    return false;
}

std::uint32_t StreamController::Read(hw::addr_t offset, unsigned bytes)
{
    m_clock.Advance(m_timing.access_ns);
    if (bytes != 4) {
        Error(Text("stream register 0x%X read with %u bytes", static_cast<unsigned>(offset), bytes));
        return 0;
    }
    if (offset == kControl) {
        const bool busy = Busy();
        m_control = (m_control & ~kBusy) | (busy ? kBusy : 0);
        return m_control;
    }
    if (IsPlainRegister(offset)) return m_regs[offset / 4];
    Error(Text("read of undefined stream register 0x%X", static_cast<unsigned>(offset)));
    return 0;
}

void StreamController::Write(hw::addr_t offset, unsigned bytes, std::uint32_t value)
{
    m_clock.Advance(m_timing.access_ns);
    if (bytes != 4) {
        Error(Text("stream register 0x%X written with %u bytes", static_cast<unsigned>(offset), bytes));
        return;
    }
    if (offset == kControl) {
        // Tests the flags directly, because calling Busy() here would consume a poll. A finished
        // load therefore still counts as busy until a control read has seen its end.
        const bool busy = m_busy || m_stuck;
        const std::uint32_t stored = value & ~(kReadOnly | kLoad);
        if (busy && ((stored ^ m_control) & ~kReadOnly & 0x3F000000u))
            Error("pages per load changed while the stream is busy");
        m_control = (m_control & kReadOnly) | stored;
        if (value & kLoad) StartLoad();
        return;
    }
    if (IsPlainRegister(offset)) {
        m_regs[offset / 4] = value;
        return;
    }
    Error(Text("write of undefined stream register 0x%X = 0x%X", static_cast<unsigned>(offset),
               static_cast<unsigned>(value)));
}

void StreamController::FillAddressWrite(std::uint32_t value)
{
    if (m_busy || m_stuck) Error("fill address changed while the stream is busy");
    m_fill_address = value;
}

void StreamController::CopyIntoRing(std::uint32_t ring_offset, std::uint32_t bytes, bool wrap)
{
    std::vector<std::uint8_t>& ring = *m_ring;
    const std::uint64_t image_size = m_image ? m_image->Size() : 0;
    // Splits the copy at the ring's end. With wrap, 1024 bytes at 0x4600 become 512 bytes there
    // and 512 at offset 0.
    for (std::uint32_t i = 0; i < bytes;) {
        std::uint32_t at = ring_offset + i;
        if (at >= kRingBytes) {
            if (!wrap) {
                Error(Text("stream load passes the end of the page RAM at 0x%X without wrap", at));
                return;
            }
            at %= kRingBytes;
        }
        // A piece up to the ring's end; image bytes, then 0xFF past the image.
        const std::uint32_t n = std::min(bytes - i, kRingBytes - at);
        const std::uint64_t from = m_position + i;
        const std::uint64_t have = from < image_size ? std::min<std::uint64_t>(n, image_size - from) : 0;
        if (have) m_image->Read(from, &ring[at], static_cast<std::size_t>(have));
        std::memset(&ring[at + have], 0xFF, static_cast<std::size_t>(n - have));
        i += n;
    }
}

void StreamController::StartLoad()
{
    if (m_busy || m_stuck) {
        Error("stream load started while busy");
        return;
    }
    if (!HasImage()) {
        Error("stream load without a streamed image");
        return;
    }
    // The field holds the count minus one, so 3 means 4 pages, or 2048 bytes.
    const std::uint32_t pages = ((m_control >> 24) & 0x3F) + 1;
    const std::uint32_t bytes = pages * kStreamPage;
    const bool wrap = m_control & kWrap;
    const std::uint32_t offset = (m_fill_address / 2) % (wrap ? kRingBytes : 0xFFFFFFFFu);
    CopyIntoRing(offset, bytes, wrap);
    m_position += bytes;
    m_pages_loaded += pages;
    std::uint32_t next = offset + bytes;
    if (wrap) next %= kRingBytes;
    m_fill_address = 2 * next;

    m_control &= ~kErrorFlags;
    // The injected flag goes in after the old errors are cleared and is then consumed, so it marks
    // a single load.
    m_control |= m_fail_flag;
    m_fail_flag = 0;
    m_busy = true;
    m_busy_left = m_busy_polls;
    m_done_at = m_clock.NowNs() + static_cast<std::uint64_t>(pages) * m_timing.stream_page_ns;
}

void StreamController::HostFill(std::uint64_t position)
{
    m_position = position;
    // Without an image the position is still set, but the half is not used up. The halves start at
    // 0 and 0x2000 and end by 0x4000, inside the ring, so no wrap is needed.
    if (!HasImage()) return;
    const int half = m_next_half;
    m_next_half ^= 1;
    CopyIntoRing(static_cast<std::uint32_t>(half) * kInitialFill, kInitialFill, false);
    m_position += kInitialFill;
    m_control = (m_control & ~(kBuffer | kErrorFlags)) | (half ? kBuffer : 0);
    m_clock.Advance(static_cast<std::uint64_t>(kInitialFill / kStreamPage) * m_timing.stream_page_ns);
}

}  // namespace sim
