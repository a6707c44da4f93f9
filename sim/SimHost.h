// The simulated host: a FlashProgAPI that keeps the job's settings, event
// log, heap, selection maps, socket states and image, and records every
// call the algorithm makes that a test may want to assert on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "Fpga.h"
#include "ImageSource.h"
#include "ProgAPI.h"

namespace sim {

// What ExceptionThrow raises: unwinds the algorithm up to the host.
class HostException : public std::runtime_error {
public:
    HostException(std::uint32_t code, std::uint16_t line, std::string file, std::string message, bool has_message);
    std::uint32_t code;
    std::uint16_t line;
    std::string file;
    std::string message;
    bool has_message;
};

struct FailReport {
    AlgorithmTypes::DEV_OP_E op;
    std::uint8_t dut_mask;
    std::uint32_t address;
    std::uint16_t data;
    bool operator==(const FailReport& o) const
    {
        return op == o.op && dut_mask == o.dut_mask && address == o.address && data == o.data;
    }
};

class SimHost : public FlashProgAPI {
public:
    static constexpr std::uint32_t kMapBlocks = 4096;

    explicit SimHost(Fpga& fpga);
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;
    ~SimHost() override;

    // ---- job set-up by the test or the job runner ----
    void SetValue(const std::string& name, std::uint32_t value) { m_values[name] = value; }
    void SetString(const std::string& name, const std::string& text) { m_strings[name] = text; }
    void RemoveSetting(const std::string& name);
    // Asked once for each setting name the algorithm reads that the job has
    // not set, before the answer: it may set the value (text: true for
    // SFStringGet) with SetValue or SetString, or leave it absent.
    using SettingSource = std::function<void(SimHost& host, const std::string& name, bool text)>;
    void SetSettingSource(SettingSource source) { m_setting_source = std::move(source); }
    // The job's image; on an FPGA with a stream it is also the streamed
    // image, positioned at 0.
    void SetImage(std::vector<std::uint8_t> image);
    // The same with an image the caller owns and keeps, unchanged, for as
    // long as the host runs: no copy (a full device's image is 136 MB).
    void UseImage(const std::vector<std::uint8_t>& image);
    // The same with any source the caller keeps for as long as the host runs.
    void UseImage(const ImageSource& image);
    // The image last given as bytes (SetImage, or UseImage of bytes).
    const std::vector<std::uint8_t>& Image() const { return *m_image_view.Bytes(); }
    // DUTs that take part in the job (bit i = DUT i); sets resource 6 bits 12-15.
    void SetSocketsInJob(std::uint8_t dut_mask);
    void SetMap(int map, std::uint32_t block, bool selected) { m_maps[map & 1][block % kMapBlocks] = selected; }
    void SetMapRange(int map, std::uint32_t first, std::uint32_t count, bool selected);
    void SetCurrentOp(int op) { m_current_op = op; }
    void SetJobType(std::uint32_t type) { m_job_type = type; }
    void SetByteSwapped(bool on) { m_byte_swapped = on; }
    void SetWorkSpaceSize(std::uint32_t size) { m_workspace.assign(size, 0); }
    void SetPinSupported(PIN_NAME_E pin, bool on);
    // Stop request: answered by the function when set, else 0.
    void SetStopRequest(std::function<int(std::uint32_t poll)> f) { m_stop = std::move(f); }
    // The streamed image's mass-storage service: the state its query
    // answers (1 = ready), and whether it refuses seeks.
    void SetMassStorageState(std::uint64_t state) { m_ms_state = state; }
    void RefuseSeeks(bool on) { m_ms_refuse_seek = on; }
    // Fails the n-th Malloc from now on (1 = the next), 0 = none.
    void FailMallocAt(std::uint32_t n) { m_fail_malloc_at = n ? m_mallocs + n : 0; }
    // The heap's size: a Malloc that would take the live blocks past it
    // answers null, as a real host's heap does (0 = no limit).
    void SetHeapLimit(std::uint64_t bytes) { m_heap_limit = bytes; }

    // ---- what the algorithm left behind ----
    const std::vector<std::string>& EventLog() const { return m_event_log; }
    std::string EventLogText() const;
    const std::vector<FailReport>& FailReports() const { return m_fail_reports; }
    // Supplies, pins, pin modes, power and scan states, socket states, in call order.
    const std::vector<std::string>& HardwareLog() const { return m_hw_log; }
    const std::vector<std::string>& Errors() const { return m_errors; }
    std::uint8_t FailedDuts() const { return m_failed; }
    std::uint8_t ActiveDuts() const;
    std::size_t LiveAllocations() const { return m_live.size(); }
    std::uint32_t MapCommits() const { return m_commits; }
    std::uint32_t StopPolls() const { return m_polls; }
    // MassStorageCtrl calls: command and the position given or answered.
    struct MassStorageCall {
        int command;
        std::uint64_t position;
    };
    const std::vector<MassStorageCall>& MassStorageCalls() const { return m_ms_calls; }
    const HostException* LastException() const { return m_last_exception.get(); }
    bool MapSelected(int map, std::uint32_t block) const { return m_maps[map & 1][block % kMapBlocks]; }
    // Every setting name the algorithm asked for, found or not: by
    // SFValueGet (numbers) and by SFStringGet (texts).
    const std::set<std::string>& ValuesAsked() const { return m_values_asked; }
    const std::set<std::string>& StringsAsked() const { return m_strings_asked; }

    // ---- FlashProgAPI ----
    int Supply1Set(std::uint16_t level, bool flag) override;
    int Supply2Set(std::uint16_t level, bool flag) override;
    int Supply3Set(std::uint16_t level, bool flag) override;
    int PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, int a, int b) override;
    int SysEvtChk() override;
    int PinModeSet(PIN_NAME_E pin, int kind, PIN_LEVEL_E idle) override;
    int Wait(std::uint32_t value) override;
    int Pause(std::uint32_t value) override;
    hw::Address DevBaseAddrGet() override;
    hw::Port16 GangSktBaseAddrGet() override;
    hw::Reg16 CompareDataAddrGet() override;
    hw::Reg16 CompareMaskAddrGet() override;
    const char* ParamStrGet(int index) override;
    std::uint32_t OptionFlagGet(int option) override;
    hw::Port16 SingleSktBaseAddrGet() override;
    int PinSetupBegin(int value) override;
    std::uint8_t DeviceFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address,
                                  std::uint16_t data) override;
    bool BlockMapGet(int map, std::uint32_t block) override;
    int BlockMapSet(int map, std::uint32_t block, bool selected) override;
    int HwTimingSet(int value) override;
    void* Malloc(std::uint32_t size) override;
    void Free(void* p) override;
    int SFValueGet(const char* name, std::uint32_t* value) override;
    int SFStringGet(const char* name, char** text) override;
    int EvtLogPost(const char* text) override;
    bool IsPinSupported(PIN_NAME_E pin) override;
    [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                     const char* message) override;
    int SocketStateSet(int state, std::uint8_t socket) override;
    int* CurrentOpGet() override;
    int SocketStateGet(std::uint16_t socket) override;
    std::uint32_t WorkSpaceGet(std::uint8_t** buffer) override;
    std::uint32_t ImageBufGet(std::uint64_t offset, ImagePageInfo* info, std::uint32_t length) override;
    int ReadPageNotify(int phase) override;
    hw::Address HwResourceGet(int index) override;
    int BBScanStateSet(bool done) override;
    int PowerStateSet(bool on) override;
    int BlockMapCommit() override;
    std::uint32_t JobTypeGet() override;
    int MassStorageCtrl(int command, std::uint64_t* state, std::uint64_t* position, std::uint64_t* extra) override;

private:
    void Log(const char* format, ...) __attribute__((format(printf, 2, 3)));

    Fpga& m_fpga;
    std::map<std::string, std::uint32_t> m_values;
    std::map<std::string, std::string> m_strings;
    std::set<std::string> m_values_asked;
    std::set<std::string> m_strings_asked;
    std::vector<std::uint8_t> m_own_image;
    ImageBytes m_image_view{m_own_image};
    const ImageSource* m_image = &m_image_view;
    std::string m_image_size_text;
    std::vector<bool> m_maps[2];
    std::vector<std::string> m_event_log;
    std::vector<FailReport> m_fail_reports;
    std::vector<std::string> m_hw_log;
    std::vector<std::string> m_errors;
    std::map<void*, std::uint32_t> m_live;  // block -> its size
    std::uint64_t m_live_bytes = 0;
    std::uint64_t m_heap_limit = 0;
    std::set<PIN_NAME_E> m_unsupported_pins;
    std::vector<std::uint8_t> m_workspace;
    std::function<int(std::uint32_t)> m_stop;
    SettingSource m_setting_source;
    std::unique_ptr<HostException> m_last_exception;
    std::uint32_t m_mallocs = 0;
    std::uint32_t m_fail_malloc_at = 0;
    std::uint32_t m_commits = 0;
    std::uint32_t m_polls = 0;
    std::uint8_t m_in_job = 0;
    std::uint8_t m_failed = 0;
    int m_current_op = 0;
    std::uint32_t m_job_type = 1;
    bool m_byte_swapped = false;
    std::uint64_t m_ms_state = 1;
    std::uint64_t m_ms_position = 0;
    bool m_ms_refuse_seek = false;
    std::vector<MassStorageCall> m_ms_calls;
};

}  // namespace sim
