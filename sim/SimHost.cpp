/*
 * Answers the algorithm's host calls from state kept in memory and records what it did. Supplies,
 * pins, pauses and socket states are passed on to the FPGA model, while misuse is noted in
 * m_errors and the run goes on. The active DUTs are held in bits 12-15 of the FPGA's DUT status,
 * not here; m_in_job and m_failed decide which of them may be switched on again. Image bytes come
 * through m_image, and an FPGA with a stream gets the same source, which MassStorageCtrl positions
 * and fills.
 */
#include "SimHost.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include <cstdlib>
#include <cstring>

#include "StreamController.h"
#include "TextFormat.h"

namespace sim {

// The base class is initialised first, so its text is built while f and m still hold their
// strings; the members then move them away.
HostException::HostException(std::uint32_t c, std::uint16_t l, std::string f, std::string m, bool has)
    : std::runtime_error("error " + std::to_string(c) + " at " + f + " line " + std::to_string(l) +
                         (has ? ": " + m : std::string())),
      code(c), line(l), file(std::move(f)), message(std::move(m)), has_message(has)
{
}

SimHost::SimHost(Fpga& fpga) : m_fpga(fpga)
{
    // Both maps start with every block selected, so a job only has to clear what it leaves out.
    m_maps[0].assign(kMapBlocks, true);
    m_maps[1].assign(kMapBlocks, true);
    m_workspace.assign(64 * 2112 * 2, 0);
}

SimHost::~SimHost()
{
    // Blocks the algorithm never gave back are released here; until then LiveAllocations counts
    // them.
    for (const auto& block : m_live) std::free(block.first);
}

void SimHost::Log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    m_hw_log.push_back(FormatText(format, args));
    va_end(args);
}

void SimHost::SetImage(std::vector<std::uint8_t> image)
{
    // The bytes are moved into the host first, because the view set up next refers to them and
    // does not own them.
    m_own_image = std::move(image);
    UseImage(m_own_image);
}

void SimHost::UseImage(const std::vector<std::uint8_t>& image)
{
    m_image_view = ImageBytes(image);
    UseImage(m_image_view);
}

void SimHost::UseImage(const ImageSource& image)
{
    m_image = &image;
    if (StreamController* stream = m_fpga.Stream()) {
        stream->SetImage(m_image);
        // A new image starts at position 0, whatever the last one reached; the next
        // MassStorageCtrl query answers and fills from there.
        m_ms_position = 0;
    }
}

void SimHost::RemoveSetting(const std::string& name)
{
    m_values.erase(name);
    m_strings.erase(name);
}

void SimHost::SetSocketsInJob(std::uint8_t dut_mask)
{
    m_in_job = dut_mask & 0xF;
    // A new socket set forgets earlier failures. Bits 0-11 of the status are kept: mask 0x5 on
    // status 0xF123 gives 0x5123.
    m_failed = 0;
    m_fpga.SetDutStatus(static_cast<std::uint16_t>((m_fpga.DutStatus() & 0x0FFF) | (m_in_job << 12)));
}

void SimHost::SetMapRange(int map, std::uint32_t first, std::uint32_t count, bool selected)
{
    // Blocks from 4096 on are skipped, and only the low bit of the map number counts.
    for (std::uint32_t b = first; b < first + count && b < kMapBlocks; ++b) m_maps[map & 1][b] = selected;
}

void SimHost::SetPinSupported(PIN_NAME_E pin, bool on)
{
    if (on)
        m_unsupported_pins.erase(pin);
    else
        m_unsupported_pins.insert(pin);
}

std::string SimHost::EventLogText() const
{
    std::string all;
    for (const auto& line : m_event_log) all += line;
    return all;
}

std::uint8_t SimHost::ActiveDuts() const { return static_cast<std::uint8_t>((m_fpga.DutStatus() >> 12) & 0xF); }

int SimHost::Supply1Set(std::uint16_t level, bool flag)
{
    Log("Supply1Set(%u,%d)", level, flag ? 1 : 0);
    // The level reaches the FPGA model; the flag is only logged.
    m_fpga.HostSupplySet(1, level);
    return 0;
}
int SimHost::Supply2Set(std::uint16_t level, bool flag)
{
    Log("Supply2Set(%u,%d)", level, flag ? 1 : 0);
    m_fpga.HostSupplySet(2, level);
    return 0;
}
int SimHost::Supply3Set(std::uint16_t level, bool flag)
{
    Log("Supply3Set(%u,%d)", level, flag ? 1 : 0);
    m_fpga.HostSupplySet(3, level);
    return 0;
}

int SimHost::PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, int a, int b)
{
    Log("PinSet(%u,%u,%d,%d)", static_cast<unsigned>(pin), static_cast<unsigned>(level), a, b);
    m_fpga.HostPinSet(pin, level);
    return 0;
}

int SimHost::SysEvtChk()
{
    // Polls count from 1, so a stop function can answer at a chosen call.
    ++m_polls;
    return m_stop ? m_stop(m_polls) : 0;
}

int SimHost::PinModeSet(PIN_NAME_E pin, int kind, PIN_LEVEL_E idle)
{
    // Only logged: unlike PinSet, this does not reach the FPGA model.
    Log("PinModeSet(%u,%d,%u)", static_cast<unsigned>(pin), kind, static_cast<unsigned>(idle));
    return 0;
}

int SimHost::Wait(std::uint32_t value) { Log("Wait(%u)", static_cast<unsigned>(value)); return 0; }
int SimHost::Pause(std::uint32_t value)
{
    Log("Pause(%u)", static_cast<unsigned>(value));
    m_fpga.HostPause(value);
    return 0;
}

hw::Address SimHost::DevBaseAddrGet() { return hw::Address(FpgaMap::kBase); }
hw::Port16 SimHost::GangSktBaseAddrGet() { return hw::Port16(FpgaMap::kGangPort); }
hw::Reg16 SimHost::CompareDataAddrGet() { return hw::Reg16(FpgaMap::kCompareData); }
hw::Reg16 SimHost::CompareMaskAddrGet() { return hw::Reg16(FpgaMap::kCompareMask); }
hw::Port16 SimHost::SingleSktBaseAddrGet() { return hw::Port16(FpgaMap::kSinglePort); }

const char* SimHost::ParamStrGet(int index)
{
    if (index == 18) {
        // The text lives in a member because the caller gets a bare pointer; it holds until the
        // next call with this index.
        m_image_size_text = std::to_string(m_image->Size());
        return m_image_size_text.c_str();
    }
    return "";
}

std::uint32_t SimHost::OptionFlagGet(int option) { return option == 8 && m_byte_swapped ? 1u : 0u; }

int SimHost::PinSetupBegin(int value) { Log("PinSetupBegin(%d)", value); return 0; }

std::uint8_t SimHost::DeviceFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address,
                                       std::uint16_t data)
{
    m_fail_reports.push_back({op, dut_mask, address, data});
    std::uint8_t duts = dut_mask & 0xF;
    // Failures add up until SetSocketsInJob clears them. With job 0xF and a first report for DUT 1
    // (mask 0x2), status bit 13 is cleared and the answer is 0xD, the DUTs still in play.
    m_failed |= duts;
    m_fpga.SetDutStatus(static_cast<std::uint16_t>(m_fpga.DutStatus() & ~(duts << 12)));
    return static_cast<std::uint8_t>(m_in_job & ~m_failed & 0xF);
}

bool SimHost::BlockMapGet(int map, std::uint32_t block)
{
    // A bad map or block is recorded and reads as not selected, whereas the test's own SetMap and
    // MapSelected wrap it into range.
    if ((map != 0 && map != 1) || block >= kMapBlocks) {
        m_errors.push_back("BlockMapGet(" + std::to_string(map) + "," + std::to_string(block) + ") out of range");
        return false;
    }
    return m_maps[map][block];
}

int SimHost::BlockMapSet(int map, std::uint32_t block, bool selected)
{
    if ((map != 0 && map != 1) || block >= kMapBlocks) {
        m_errors.push_back("BlockMapSet(" + std::to_string(map) + "," + std::to_string(block) + ") out of range");
        return 0;
    }
    m_maps[map][block] = selected;  // takes effect at once, commit or not
    return 0;
}

int SimHost::HwTimingSet(int value) { Log("HwTimingSet(%d)", value); return 0; }

void* SimHost::Malloc(std::uint32_t size)
{
    // Failed calls count too, because m_fail_malloc_at is an absolute call number: FailMallocAt(1)
    // after 7 calls stores 8.
    ++m_mallocs;
    if (m_fail_malloc_at && m_mallocs == m_fail_malloc_at) return nullptr;
    // The limit is checked against the sizes asked for; a total exactly at the limit still fits.
    if (m_heap_limit && m_live_bytes + size > m_heap_limit) return nullptr;
    // A request for 0 bytes still gets a real block, so null means failure only.
    void* p = std::malloc(size ? size : 1);
    if (!p) return nullptr;
    m_live[p] = size;
    m_live_bytes += size;
    return p;
}

void SimHost::Free(void* p)
{
    auto it = m_live.find(p);
    // A pointer missing from m_live is recorded and never reaches std::free, where a foreign or
    // already freed one would be undefined behaviour.
    if (it == m_live.end()) {
        m_errors.push_back(p ? "Free of a pointer the heap never gave out" : "Free(null)");
        return;
    }
    m_live_bytes -= it->second;
    m_live.erase(it);
    std::free(p);
}

int SimHost::SFValueGet(const char* name, std::uint32_t* value)
{
    if (!name) return 0;
    // The insert tells whether the name is new, so the source is asked at most once per name. A
    // name that was set when first read is not asked for later either, even after RemoveSetting.
    const bool first = m_values_asked.insert(name).second;
    if (first && m_setting_source && !m_values.count(name)) m_setting_source(*this, name, false);
    auto it = m_values.find(name);
    if (it == m_values.end()) return 0;
    *value = it->second;
    return 1;
}

int SimHost::SFStringGet(const char* name, char** text)
{
    if (!name) return 0;
    const bool first = m_strings_asked.insert(name).second;
    if (first && m_setting_source && !m_strings.count(name)) m_setting_source(*this, name, true);
    // Looked up only now, since the source may just have added it. The caller gets a pointer into
    // the stored string itself: writing through it changes the setting, and replacing or removing
    // the setting can end its life. An absent name returns 0 and leaves the caller's pointer as it
    // was.
    auto it = m_strings.find(name);
    if (it == m_strings.end()) return 0;
    *text = &it->second[0];
    return 1;
}

int SimHost::EvtLogPost(const char* text)
{
    m_event_log.emplace_back(text);
    return 0;
}

bool SimHost::IsPinSupported(PIN_NAME_E pin) { return m_unsupported_pins.count(pin) == 0; }

void SimHost::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file, const char* message)
{
    // Null texts become empty strings; has_message keeps a null message apart from an empty one.
    // The copy in m_last_exception can still be read after the throw has unwound.
    HostException e(code, line, file ? file : "", message ? message : "", message != nullptr);
    m_last_exception = std::make_unique<HostException>(e);
    throw e;
}

int SimHost::SocketStateSet(int state, std::uint8_t socket)
{
    Log("SocketStateSet(%d,%u)", state, socket);
    if (socket < 1 || socket > 4) {
        m_errors.push_back("SocketStateSet: socket " + std::to_string(socket));
        return 0;
    }
    // Sockets count against the DUTs: socket 1 is DUT 3 (status bit 15) and socket 4 is DUT 0 (bit
    // 12).
    int dut = 4 - socket;
    std::uint16_t bit = static_cast<std::uint16_t>(1u << (12 + dut));
    std::uint16_t status = m_fpga.DutStatus();
    // State 4 switches the DUT off. State 1 switches it on only when it is in the job and has not
    // failed, so a failed DUT cannot come back this way. Other states leave the bit as it is.
    if (state == 4)
        status = static_cast<std::uint16_t>(status & ~bit);
    else if (state == 1 && (m_in_job & ~m_failed & (1u << dut)))
        status = static_cast<std::uint16_t>(status | bit);
    m_fpga.SetDutStatus(status);
    return 0;
}

int* SimHost::CurrentOpGet() { return &m_current_op; }

int SimHost::SocketStateGet(std::uint16_t socket)
{
    if (socket < 1 || socket > 4) return 0;
    // Answers in the codes SocketStateSet takes: 1 for an active DUT, 4 for an inactive one.
    return (m_fpga.DutStatus() >> (12 + 4 - socket)) & 1 ? 1 : 4;
}

std::uint32_t SimHost::WorkSpaceGet(std::uint8_t** buffer)
{
    *buffer = m_workspace.data();
    return static_cast<std::uint32_t>(m_workspace.size());
}

std::uint32_t SimHost::ImageBufGet(std::uint64_t offset, ImagePageInfo* info, std::uint32_t length)
{
    // Checking the offset first keeps the unsigned subtraction below from wrapping. Near the end
    // the count is cut: 2112 bytes asked at 4096 of a 5000-byte image give 904.
    if (offset >= m_image->Size() || !info || !info->beg_data_p) return 0;
    std::uint64_t n = std::min<std::uint64_t>(length, m_image->Size() - offset);
    m_image->Read(offset, info->beg_data_p, static_cast<std::size_t>(n));
    return static_cast<std::uint32_t>(n);
}

int SimHost::ReadPageNotify(int phase) { Log("ReadPageNotify(%d)", phase); return 0; }

hw::Address SimHost::HwResourceGet(int index)
{
    // Other indexes are recorded as errors and answered with a default address.
    bool known = (index >= 0 && index <= 9) || (index >= 12 && index <= 16) || index == 21 || index == 26;
    if (!known) {
        m_errors.push_back("HwResourceGet(" + std::to_string(index) + ")");
        return hw::Address();
    }
    return hw::Address(FpgaMap::Resource(index));
}

int SimHost::BBScanStateSet(bool done) { Log("BBScanStateSet(%d)", done ? 1 : 0); return 0; }
int SimHost::PowerStateSet(bool on) { Log("PowerStateSet(%d)", on ? 1 : 0); return 0; }

int SimHost::BlockMapCommit()
{
    ++m_commits;
    return 0;
}

std::uint32_t SimHost::JobTypeGet() { return m_job_type; }

// Commands: 1 the state and the current position; 3 seek to the given
// position; 2 the stream's new position after a pass.  Each command makes
// the stream's initial fill from the position it leaves the stream at (the
// FPGA's self tests may have overwritten the ring since the last pass).
int SimHost::MassStorageCtrl(int command, std::uint64_t* state, std::uint64_t* position, std::uint64_t* extra)
{
    StreamController* stream = m_fpga.Stream();
    if (!stream || !stream->HasImage() || !state || !position || !extra) {
        m_errors.push_back("MassStorageCtrl(" + std::to_string(command) + ") without a streamed image");
        return 0;
    }
    switch (command) {
    case 1:
        *state = m_ms_state;
        *position = m_ms_position;
        m_ms_calls.push_back({command, *position});
        // The query refills the ring too, at an unchanged position and whatever state it reports.
        stream->HostFill(m_ms_position);
        return 1;
    case 2:
    case 3:
        m_ms_calls.push_back({command, *position});
        // A state other than 1 is noted, but the command is still carried out.
        if (*state != 1) m_errors.push_back("MassStorageCtrl(" + std::to_string(command) + ") with state " +
                                            std::to_string(*state));
        // A refused seek returns before the position changes or the ring is filled, so the stream
        // stays where it was; the call itself is already recorded.
        if (command == 3 && m_ms_refuse_seek) return 0;
        m_ms_position = *position;
        stream->HostFill(m_ms_position);
        return 1;
    default:
        m_errors.push_back("MassStorageCtrl(" + std::to_string(command) + ") unknown command");
        return 0;
    }
}

}  // namespace sim
