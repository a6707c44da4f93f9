#include "JobRunner.h"

#include <algorithm>
#include <ctime>

#include "FlashAlg64"
#include "JobReport.h"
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

ImagePageInfo Window(std::uint8_t* data, std::uint32_t first_block, std::uint32_t blocks)
{
    ImagePageInfo w{};
    std::uint64_t offset = std::uint64_t(first_block) * kBlockBytes;
    w.beg_data_p = data + offset;
    w.end_data_p = w.beg_data_p + std::size_t(blocks) * kBlockBytes - 1;
    w.data_offset = static_cast<std::uint32_t>(offset);
    w.data_offset_hi = static_cast<std::uint32_t>(offset >> 32);
    w.first_block = first_block;
    w.num_blocks = blocks;
    w.src_kind = 0;
    w.stream_offset = ~std::uint64_t(0);
    return w;
}

// Calls op once per window over the first `blocks` blocks of data; the first
// nonzero result ends the walk and is the operation's result.
template <class Op>
int ByWindows(std::uint8_t* data, std::uint32_t blocks, Op op)
{
    for (std::uint32_t first = 0; first < blocks; first += kWindowBlocks) {
        ImagePageInfo w = Window(data, first, std::min(kWindowBlocks, blocks - first));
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
        : m_job(job), m_image(image), m_options(options), m_image_blocks(static_cast<std::uint32_t>(image.size() / kBlockBytes))
    {
    }

    JobResult Go();

private:
    int Call(const char* name, const std::function<int()>& op);
    void RunSet(std::uint32_t set_index, SetResult& set);
    int RunOperation(Operation op, SetResult& set, std::uint32_t set_index);
    void Judge(SetResult& set, std::size_t first_report);
    std::string SetFolder(std::uint32_t set_index) const;
    void WriteLogs();

    const Job& m_job;
    std::vector<std::uint8_t> m_image;      // the host's copy the windows point into
    const RunOptions& m_options;
    std::uint32_t m_image_blocks;
    std::unique_ptr<sim::Programmer> m_programmer;
    KSAlgorithm* m_algo = nullptr;
    StdNand* m_nand = nullptr;
    FlashAlg* m_flash = nullptr;
    std::string m_current;                  // the host call under way, for errors and progress
    std::uint32_t m_polls = 0;
    JobResult m_result;
};

std::string Run::SetFolder(std::uint32_t set_index) const
{
    return m_job.devices > 1 ? "set" + std::to_string(set_index + 1) + "/" : "";
}

int Run::Call(const char* name, const std::function<int()>& op)
{
    m_current = name;
    m_polls = 0;
    int r = op();
    m_current.clear();
    return r;
}

JobResult Run::Go()
{
    std::clock_t start = std::clock();
    ose::ConsoleClear();
    m_programmer = std::make_unique<sim::Programmer>();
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
    host.SetSocketsInJob(m_job.PresentDuts());
    host.SetStopRequest([this](std::uint32_t) {
        ++m_polls;
        if (m_options.progress && !m_current.empty()) m_options.progress(m_current, m_polls, 0);
        return 0;
    });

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
            Call("Initialize", [&] { m_algo->Initialize(); return 0; });
            for (std::uint32_t k = 0; k < m_job.devices; ++k) {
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
    WriteLogs();
    return m_result;
}

void Run::RunSet(std::uint32_t set_index, SetResult& set)
{
    sim::SimHost& host = m_programmer->Host();
    if (set_index > 0) host.SetSocketsInJob(m_job.PresentDuts());
    std::size_t first_report = host.FailReports().size();
    for (int n = 1; n <= kSockets; ++n) set.sockets[n - 1].present = m_job.sockets[n - 1].present;

    auto record = [&](const char* name, int result, bool judged, bool ok) {
        set.operations.push_back({name, result, judged, ok});
        return ok;
    };
    record("powerup", Call("PowerUp", [&] { return m_algo->PowerUp(); }), false, true);
    int id = Call("IDCheck", [&] { return m_flash->IDCheck(); });
    if (record("idcheck", id, true, id == 1)) {
        for (Operation op : m_job.operations) {
            int r = RunOperation(op, set, set_index);
            if (!record(OperationName(op), r, true, r == 0)) break;
        }
    }
    record("powerdown", Call("PowerDown", [&] { return m_algo->PowerDown(); }), false, true);
    Judge(set, first_report);
}

int Run::RunOperation(Operation op, SetResult& set, std::uint32_t set_index)
{
    auto* paging = static_cast<AlgImagePaging*>(m_nand);
    switch (op) {
    case Operation::Erase: return Call("Erase", [&] { return m_flash->Erase(); });
    case Operation::BlankCheck: return Call("BlankCheck", [&] { return m_flash->BlankCheck(); });
    case Operation::Program:
        return Call("Program", [&] {
            return ByWindows(m_image.data(), m_image_blocks, [&](ImagePageInfo& w) { return paging->Program(w); });
        });
    case Operation::Verify:
        return Call("Verify", [&] {
            return ByWindows(m_image.data(), m_image_blocks, [&](ImagePageInfo& w) { return paging->Verify(w); });
        });
    case Operation::Read: {
        std::uint32_t blocks = m_job.image.given ? m_image_blocks : kDeviceBlocks;
        std::vector<std::uint8_t> data(std::size_t(blocks) * kBlockBytes, 0xFF);
        int r = Call("Read", [&] {
            return ByWindows(data.data(), blocks, [&](ImagePageInfo& w) { return paging->Read(w); });
        });
        if (!m_options.out_dir.empty()) {
            set.read_file = SetFolder(set_index) + "read.bin";
            WriteFileWhole(m_options.out_dir + "/" + set.read_file,
                           [&](std::FILE* f) { std::fwrite(data.data(), 1, data.size(), f); });
        }
        return r;
    }
    }
    return 0;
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
                s.failures.push_back({static_cast<std::uint32_t>(reports[i].op), reports[i].dut_mask, reports[i].address,
                                      reports[i].data});
        bool failed = (host.FailedDuts() & bit) != 0;
        if (!s.failures.empty()) s.first_failure = FailureText(s.failures.front());
        // An operation that failed without naming a socket fails every socket
        // still in the job: no device of this set is known to be good.
        if (!failed && failed_op) {
            failed = true;
            s.first_failure = failed_op->name + " returned " + std::to_string(failed_op->result);
        }
        s.passed = !failed;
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
