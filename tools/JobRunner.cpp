#include "JobRunner.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "FlashAlg64"
#include "JobReport.h"
#include "BadBlockMgr.h"
#include "NandFpga.h"
#include "PageEngineFpga.h"
#include "Programmer.h"
#include "StdNand.h"
#include "ose.h"

namespace nandjob {

namespace {

// The host hands the image over in windows of this many blocks.
constexpr std::uint32_t kWindowBlocks = 16;

// The host's current operation code for the whole job.
int CurrentOperation(const Job& job)
{
    bool program = job.Does(Operation::Program), verify = job.Does(Operation::Verify);
    if (program) return verify ? 10 : 3;
    return verify ? 13 : 0;
}

// `streamed`: the host streams the image (the Flux-Drive path takes such windows).
ImagePageInfo Window(std::uint8_t* data, std::uint32_t first_block, std::uint32_t blocks, bool streamed)
{
    ImagePageInfo w{};
    std::uint64_t offset = std::uint64_t(first_block) * kBlockBytes;
    w.beg_data_p = data + offset;
    w.end_data_p = w.beg_data_p + std::size_t(blocks) * kBlockBytes - 1;
    w.data_offset = static_cast<std::uint32_t>(offset);
    w.data_offset_hi = static_cast<std::uint32_t>(offset >> 32);
    w.first_block = first_block;
    w.num_blocks = blocks;
    w.src_kind = streamed ? 4 : 0;
    w.stream_offset = streamed ? offset : ~std::uint64_t(0);
    return w;
}

// Calls op once per window over the first `blocks` blocks of data; the first
// nonzero result ends the walk and is the operation's result.
template <class Op>
int ByWindows(std::uint8_t* data, std::uint32_t blocks, bool streamed, Op op)
{
    for (std::uint32_t first = 0; first < blocks; first += kWindowBlocks) {
        ImagePageInfo w = Window(data, first, std::min(kWindowBlocks, blocks - first), streamed);
        int r = op(w);
        if (r != 0) return r;
    }
    return 0;
}

void SetUpMaps(const Job& job, std::uint32_t image_blocks, sim::SimHost& host)
{
    for (int map = 0; map < 2; ++map) {
        for (std::uint32_t b = 0; b < kDeviceBlocks; ++b) {
            bool on;
            if (job.maps[map].given)
                on = job.maps[map].selected[b];
            else
                on = map == 0 || !job.image.given || b < image_blocks;
            host.SetMap(map, b, on);
        }
    }
}

class Run {
public:
    Run(const Job& job, const std::vector<std::uint8_t>& image, const RunOptions& options)
        : m_job(job), m_image(image), m_options(options),
          m_image_blocks(static_cast<std::uint32_t>(image.size() / kBlockBytes))
    {
    }

    JobResult Go();

private:
    void SetUpHost();
    void InsertDevices(bool fresh);
    int Call(const char* name, std::uint32_t expected_blocks, const std::function<int()>& op);
    void RunSet(std::uint32_t set_index, SetResult& set);
    void Record(SetResult& set, const char* name, int result, bool judged, bool ok);
    int RunOperation(Operation op, SetResult& set, std::uint32_t set_index);
    int ReadDevice(SetResult& set, std::uint32_t set_index);
    void AskEngineAndScheme(SetResult& set);
    void Judge(SetResult& set, std::size_t first_report);
    void WriteDumps(SetResult& set, std::uint32_t set_index);
    void TakeProtocolErrors(SetResult& set);
    std::uint64_t CountPagePrograms() const;
    std::string SetFolder(std::uint32_t set_index) const;
    bool Streamed() const { return m_job.fpga == "flux-drive"; }
    std::uint32_t Selected(int map) const;
    void WriteLogs();

    const Job& m_job;
    std::vector<std::uint8_t> m_image;      // the host's copy the windows point into
    const RunOptions& m_options;
    std::uint32_t m_image_blocks;
    sim::NandFpga* m_fpga = nullptr;        // owned by the programmer
    std::unique_ptr<sim::Programmer> m_programmer;
    KSAlgorithm* m_algo = nullptr;
    StdNand* m_nand = nullptr;
    FlashAlg* m_flash = nullptr;
    std::string m_current;                  // the host call under way, for errors and progress
    std::uint32_t m_expected = 0;
    std::uint32_t m_polls = 0;
    double m_last_call_seconds = 0;         // modeled time of the last call
    std::size_t m_host_errors_taken = 0;
    JobResult m_result;
};

std::string Run::SetFolder(std::uint32_t set_index) const
{
    return m_job.devices > 1 ? "set" + std::to_string(set_index + 1) + "/" : "";
}

std::uint32_t Run::Selected(int map) const
{
    std::uint32_t n = 0;
    for (std::uint32_t b = 0; b < kDeviceBlocks; ++b) n += m_programmer->Host().MapSelected(map, b);
    return n;
}

int Run::Call(const char* name, std::uint32_t expected_blocks, const std::function<int()>& op)
{
    m_current = name;
    m_expected = expected_blocks;
    m_polls = 0;
    std::uint64_t start = m_fpga->ModelClock().NowNs();
    int r = op();
    m_last_call_seconds = double(m_fpga->ModelClock().NowNs() - start) / 1e9;
    m_current.clear();
    return r;
}

void Run::SetUpHost()
{
    sim::SimHost& host = m_programmer->Host();
    for (const Setting& s : m_job.settings) {
        if (s.is_text)
            host.SetString(s.name, s.text);
        else
            host.SetValue(s.name, s.value);
    }
    host.SetImage(m_image);
    host.SetJobType(m_job.Does(Operation::Program) ? 1 : 0);
    host.SetCurrentOp(CurrentOperation(m_job));
    SetUpMaps(m_job, m_image_blocks, host);
    host.SetStopRequest([this](std::uint32_t) {
        ++m_polls;
        if (m_options.progress && !m_current.empty()) m_options.progress(m_current, m_polls, m_expected);
        return 0;
    });
}

// The devices of one set into their sockets: factory bad blocks (marks of
// 0x00; erasing such a block fails, as it does on the part) and faults.
void Run::InsertDevices(bool fresh)
{
    for (int n = 1; n <= kSockets; ++n) {
        const SocketSetup& socket = m_job.sockets[n - 1];
        int dut = DutOfSocket(n);
        m_fpga->SetSocketPresent(dut, socket.present);
        if (fresh) m_fpga->InsertNewPart(dut);
        if (!socket.present) continue;
        sim::NandPart& part = m_fpga->Part(dut);
        for (const BadBlock& bad : socket.bad_blocks) {
            for (const MarkPlace& mark : bad.marks) part.Poke(bad.block, mark.page, kMainBytes + mark.spare_byte, {0x00});
            part.Faults().FailErase(bad.block, sim::Persistence::Persistent);
        }
        for (const FaultEntry& fault : socket.faults) fault.plant(part.Faults());
    }
    m_programmer->Host().SetSocketsInJob(m_job.PresentDuts());
}

JobResult Run::Go()
{
    std::clock_t start = std::clock();
    ose::ConsoleClear();
    if (m_job.fpga == "speed-up")
        m_fpga = new sim::PageEngineFpga(0xF111, 6);
    else if (m_job.fpga == "flux-drive")
        m_fpga = new sim::PageEngineFpga(0xF112, 2);
    else
        m_fpga = new sim::NandFpga;
    m_programmer = std::make_unique<sim::Programmer>(std::unique_ptr<sim::Fpga>(m_fpga));
    SetUpHost();
    InsertDevices(false);

    m_programmer->LoadModule();
    m_algo = m_programmer->Handshake();
    if (!m_algo) {
        m_result.error.raised = true;
        m_result.error.message = "the module did not answer signal 3";
        m_result.error.during = "signal 3";
    } else {
        m_nand = static_cast<StdNand*>(m_algo);
        m_flash = m_nand;
        try {
            Call("Initialize", 0, [&] { return m_algo->Initialize(); });
            for (std::uint32_t k = 0; k < m_job.devices; ++k) {
                if (k > 0) InsertDevices(true);
                m_result.sets.emplace_back();
                RunSet(k, m_result.sets.back());
            }
        } catch (const sim::HostException& e) {
            m_result.error.raised = true;
            m_result.error.code = e.code;
            m_result.error.line = e.line;
            m_result.error.file = e.file;
            m_result.error.message = e.has_message ? e.message : "";
            m_result.error.during = m_current;
            m_result.sets.clear();
        }
        m_programmer->Destroy();
    }
    m_result.host_cpu_seconds = double(std::clock() - start) / CLOCKS_PER_SEC;
    m_result.device_seconds = double(m_fpga->ModelClock().NowNs()) / 1e9;
    WriteLogs();
    return m_result;
}

void Run::Record(SetResult& set, const char* name, int result, bool judged, bool ok)
{
    OperationResult op;
    op.name = name;
    op.result = result;
    op.judged = judged;
    op.ok = ok;
    op.device_seconds = m_last_call_seconds;
    set.operations.push_back(op);
}

void Run::RunSet(std::uint32_t set_index, SetResult& set)
{
    sim::SimHost& host = m_programmer->Host();
    std::size_t first_report = host.FailReports().size();
    for (int n = 1; n <= kSockets; ++n) set.sockets[n - 1].present = m_job.sockets[n - 1].present;

    Record(set, "powerup", Call("PowerUp", 0, [&] { return m_algo->PowerUp(); }), false, true);
    int id = Call("IDCheck", 0, [&] { return m_flash->IDCheck(); });
    Record(set, "idcheck", id, true, id == 1);
    if (id == 1) {
        for (Operation op : m_job.operations) {
            int read_dut = DutOfSocket(m_job.read_socket);
            if (op == Operation::Read && !(host.ActiveDuts() & (1u << read_dut))) {
                // A failed device is not read: its port would deliver no data.
                OperationResult skipped;
                skipped.name = OperationName(op);
                skipped.ran = false;
                skipped.judged = false;
                skipped.note = "not run: read socket " + std::to_string(m_job.read_socket) + " has failed";
                set.operations.push_back(skipped);
                continue;
            }
            int r = RunOperation(op, set, set_index);
            if (op == Operation::Program) m_result.program_device_seconds += m_last_call_seconds;
            Record(set, OperationName(op), r, true, r == 0);
            if (r != 0) break;
        }
    }
    AskEngineAndScheme(set);
    Record(set, "powerdown", Call("PowerDown", 0, [&] { return m_algo->PowerDown(); }), false, true);
    Judge(set, first_report);
    m_result.pages_programmed += CountPagePrograms();
    WriteDumps(set, set_index);
    TakeProtocolErrors(set);
}

// Calls and cycles the simulated programmer would not accept: the host's,
// the bus's, the controller's and each part's, taken once per device set.
void Run::TakeProtocolErrors(SetResult& set)
{
    const auto& host_errors = m_programmer->Host().Errors();
    for (std::size_t i = m_host_errors_taken; i < host_errors.size(); ++i)
        set.protocol_errors.push_back("host: " + host_errors[i]);
    m_host_errors_taken = host_errors.size();
    for (const std::string& e : m_programmer->Bus().ProtocolErrors()) set.protocol_errors.push_back("bus: " + e);
    for (const std::string& e : m_fpga->AllProtocolErrors()) set.protocol_errors.push_back(e);
    m_programmer->Bus().ClearProtocolErrors();
    m_fpga->ClearProtocolErrors();
    for (int dut = 0; dut < kSockets; ++dut) m_fpga->Part(dut).ClearProtocolErrors();
}

int Run::RunOperation(Operation op, SetResult& set, std::uint32_t set_index)
{
    auto* paging = static_cast<AlgImagePaging*>(m_nand);
    switch (op) {
    case Operation::Erase: return Call("Erase", kDeviceBlocks, [&] { return m_flash->Erase(); });
    case Operation::BlankCheck: return Call("BlankCheck", Selected(1), [&] { return m_flash->BlankCheck(); });
    case Operation::Program:
        return Call("Program", Selected(1), [&] {
            return ByWindows(m_image.data(), m_image_blocks, Streamed(),
                             [&](ImagePageInfo& w) { return paging->Program(w); });
        });
    case Operation::Verify:
        return Call("Verify", Selected(1), [&] {
            return ByWindows(m_image.data(), m_image_blocks, Streamed(),
                             [&](ImagePageInfo& w) { return paging->Verify(w); });
        });
    case Operation::Read: return ReadDevice(set, set_index);
    }
    return 0;
}

// The read job reads one socket through the single-socket port: the host
// selects it in the read field (bits 8-9) of the DUT status register.
int Run::ReadDevice(SetResult& set, std::uint32_t set_index)
{
    std::uint32_t blocks = m_job.image.given ? m_image_blocks : kDeviceBlocks;
    std::vector<std::uint8_t> data(std::size_t(blocks) * kBlockBytes, 0xFF);
    int dut = DutOfSocket(m_job.read_socket);
    m_fpga->SetDutStatus(static_cast<std::uint16_t>((m_fpga->DutStatus() & ~0x0300u) | (dut << 8)));
    auto* paging = static_cast<AlgImagePaging*>(m_nand);
    int r = Call("Read", blocks, [&] {
        return ByWindows(data.data(), blocks, false, [&](ImagePageInfo& w) { return paging->Read(w); });
    });
    // Only a complete read is data; a broken-off one is reported by its result.
    if (r == 0 && !m_options.out_dir.empty()) {
        set.read_file = SetFolder(set_index) + "read.bin";
        MakeFolder(m_options.out_dir + "/" + SetFolder(set_index));
        WriteFileWhole(m_options.out_dir + "/" + set.read_file,
                       [&](std::FILE* f) { std::fwrite(data.data(), 1, data.size(), f); });
    }
    return r;
}

// What the engine found at power-up and where the scheme puts each logical
// block, asked after the job's operations, before power-down.
void Run::AskEngineAndScheme(SetResult& set)
{
    const std::uint8_t* table = m_nand->m_PrimaryBadBlockInfo_p;
    BadBlockMgr* scheme = m_nand->m_bb_mgr_p;
    std::uint32_t logical_blocks = 0;
    if (scheme) {
        try {
            logical_blocks = std::min<std::uint32_t>(scheme->NumBlocksProgGet(), kDeviceBlocks);
        } catch (const sim::HostException&) {
            logical_blocks = 0;
        }
    }
    std::vector<std::array<std::int64_t, kSockets>> map(logical_blocks);
    for (std::uint32_t l = 0; l < logical_blocks; ++l) {
        std::uint32_t phys[4] = {0, 0, 0, 0};
        try {
            scheme->BlockNumTranslate(l, phys);
            for (int d = 0; d < kSockets; ++d) map[l][d] = phys[d] < kDeviceBlocks ? std::int64_t(phys[d]) : -1;
        } catch (const sim::HostException&) {
            // The scheme cannot place this block (on some socket): none.
            map[l].fill(-1);
        }
    }
    for (int n = 1; n <= kSockets; ++n) {
        SocketResult& s = set.sockets[n - 1];
        if (!s.present) continue;
        int dut = DutOfSocket(n);
        if (table)
            for (std::uint32_t b = 0; b < kDeviceBlocks; ++b)
                if (table[b] & (1u << dut)) s.bad_blocks.push_back(b);
        for (std::uint32_t l = 0; l < logical_blocks; ++l) s.block_map.push_back(map[l][dut]);
    }
}

void Run::Judge(SetResult& set, std::size_t first_report)
{
    sim::SimHost& host = m_programmer->Host();
    const auto& reports = host.FailReports();
    const OperationResult* failed_op = nullptr;
    for (const OperationResult& op : set.operations)
        if (op.judged && !op.ok && !failed_op) failed_op = &op;
    for (int n = 1; n <= kSockets; ++n) {
        SocketResult& s = set.sockets[n - 1];
        if (!s.present) continue;
        std::uint8_t bit = static_cast<std::uint8_t>(1u << DutOfSocket(n));
        for (std::size_t i = first_report; i < reports.size(); ++i)
            if (reports[i].dut_mask & bit)
                s.failures.push_back({static_cast<std::uint32_t>(reports[i].op), reports[i].dut_mask,
                                      reports[i].address, reports[i].data});
        bool failed = (host.FailedDuts() & bit) != 0;
        if (!s.failures.empty()) s.first_failure = FailureText(s.failures.front());
        // An operation that failed without naming this socket still leaves
        // no device of the set known to be good.
        if (!failed && failed_op) {
            failed = true;
            s.first_failure = failed_op->name + " returned " + std::to_string(failed_op->result);
        }
        s.passed = !failed;
    }
}

std::uint64_t Run::CountPagePrograms() const
{
    std::uint64_t most = 0;
    for (int n = 1; n <= kSockets; ++n) {
        if (!m_job.sockets[n - 1].present) continue;
        std::uint64_t count = 0;
        for (const sim::NandOperation& op : m_fpga->Part(DutOfSocket(n)).Operations()) count += op.command == 0x80;
        most = std::max(most, count);
    }
    return most;
}

// socketN.bin: every page of the device in device order, 2048 main and 64
// spare bytes each, as the part stores it now.
void Run::WriteDumps(SetResult& set, std::uint32_t set_index)
{
    if (m_options.out_dir.empty()) return;
    std::string folder = SetFolder(set_index);
    MakeFolder(m_options.out_dir + "/" + folder);
    for (int n = 1; n <= kSockets; ++n) {
        SocketResult& s = set.sockets[n - 1];
        if (!s.present) continue;
        const sim::NandPart& part = m_fpga->Part(DutOfSocket(n));
        s.dump = folder + "socket" + std::to_string(n) + ".bin";
        WriteFileWhole(m_options.out_dir + "/" + s.dump, [&](std::FILE* f) {
            std::vector<std::uint8_t> block(kBlockBytes);
            for (std::uint32_t b = 0; b < kDeviceBlocks; ++b) {
                std::memset(block.data(), 0xFF, block.size());  // pages never written read erased
                for (std::uint32_t p = 0; p < kPagesPerBlock; ++p) {
                    if (!part.PageStored(b, p)) continue;
                    sim::NandPart::Page page = part.ReadPage(b, p);
                    std::memcpy(block.data() + std::size_t(p) * kPageBytes, page.data(),
                                std::min<std::size_t>(page.size(), kPageBytes));
                }
                std::fwrite(block.data(), 1, block.size(), f);
            }
        });
    }
}

void Run::WriteLogs()
{
    if (m_options.out_dir.empty()) return;
    // One post a line, whether or not the post ends its own line.
    std::string log;
    for (const std::string& post : m_programmer->Host().EventLog()) {
        log += post;
        if (post.empty() || post.back() != '\n') log += '\n';
    }
    WriteFileWhole(m_options.out_dir + "/eventlog.txt", log);
    WriteFileWhole(m_options.out_dir + "/console.txt", ose::ConsoleText());
}

}  // namespace

JobResult RunJob(const Job& job, const std::vector<std::uint8_t>& image, const RunOptions& options)
{
    Run run(job, image, options);
    return run.Go();
}

}  // namespace nandjob
