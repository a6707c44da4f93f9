#include "JobRunner.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <map>
#include <set>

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

// Two different images the scheme's pages are probed with: a page whose
// bytes are the same under both does not come from the image.
constexpr std::uint8_t kProbeFill[2] = {0xDE, 0x21};

// Lines of the event log shown with an error the algorithm raised.
constexpr std::size_t kLogTailLines = 6;

// The host's current operation code for the whole job.
int CurrentOperation(const Job& job)
{
    bool program = job.Does(Operation::Program), verify = job.Does(Operation::Verify);
    if (program) return verify ? 10 : 3;
    return verify ? 13 : 0;
}

// A window of `blocks` blocks from `first_block` on, whose bytes start at
// `data`.  `streamed`: the host streams the image (the Flux-Drive path takes
// such windows).
ImagePageInfo Window(std::uint8_t* data, std::uint32_t first_block, std::uint32_t blocks, bool streamed)
{
    ImagePageInfo w{};
    std::uint64_t offset = std::uint64_t(first_block) * kBlockBytes;
    w.beg_data_p = data;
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
        ImagePageInfo w = Window(data + std::size_t(first) * kBlockBytes, first, std::min(kWindowBlocks, blocks - first),
                                 streamed);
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

// Levenshtein distance of two names, letters compared without case.
std::size_t NameDistance(const std::string& a, const std::string& b)
{
    auto lower = [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); };
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// What the scheme hands for one page of a probe window.
struct PageProbe {
    bool answered = false;  // false: the scheme raised an error for the page
    int mode = 0;           // BadBlockMgr::DATA_MODE_E
    std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
};

// The host call and window a failure report arrived in.
struct ReportTag {
    std::string call;
    bool window_holds_block0 = false;
};

class Run {
public:
    Run(const Job& job, const sim::ImageSource& image, const RunOptions& options)
        : m_job(job), m_image(image), m_options(options),
          m_image_blocks(static_cast<std::uint32_t>(image.Size() / kBlockBytes))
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
    template <class Op>
    int ByImageWindows(Op op);
    int ReadDevice(SetResult& set, std::uint32_t set_index);
    void SelectSchemeBlocks();
    bool SchemeFillsBlock(std::uint32_t block);
    PageProbe ProbePage(std::uint32_t block, std::uint32_t page, int fill);
    void AskEngineAndScheme(SetResult& set);
    void TagReports();
    void Judge(SetResult& set, std::size_t first_report);
    void WarnOfUnseenBadBlocks(SetResult& set, std::size_t first_report);
    std::string WhereTheSchemeLooks(std::uint32_t block);
    void WriteDumps(SetResult& set, std::uint32_t set_index);
    void TakeProtocolErrors(SetResult& set);
    void FindUnreadSettings();
    std::uint64_t CountPagePrograms() const;
    std::string SetFolder(std::uint32_t set_index) const;
    bool Streamed() const { return m_job.fpga == "flux-drive"; }
    std::uint32_t Selected(int map) const;
    void WriteLogs();
    std::vector<std::string> LogTail() const;

    const Job& m_job;
    // The caller's image, which the host reads a window at a time.  The
    // module gets each window as a copy of its own (it may write into a
    // window); a window it changed is kept and handed over again as it left it.
    const sim::ImageSource& m_image;
    std::vector<std::uint8_t> m_window;
    std::vector<std::uint8_t> m_window_image;  // the image's bytes of m_window
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_changed_windows;  // by first block
    const RunOptions& m_options;
    std::uint32_t m_image_blocks;           // of the image file
    std::vector<std::uint8_t> m_pad;        // a window past the image: erased bytes
    std::vector<std::uint8_t> m_probe[2];   // probe windows of one block, one per fill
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
    std::vector<ReportTag> m_tags;          // one per failure report the host holds
    bool m_window_holds_block0 = false;     // of the window being handed over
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
    TagReports();
    m_current.clear();
    return r;
}

void Run::TagReports()
{
    const std::size_t reports = m_programmer->Host().FailReports().size();
    while (m_tags.size() < reports) m_tags.push_back({m_current, m_window_holds_block0});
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
    host.UseImage(m_image);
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
            if (!m_job.maps[1].given && m_job.image.given) SelectSchemeBlocks();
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
            m_result.error.log_tail = LogTail();
            m_result.sets.clear();
        }
        if (!m_result.error.raised) FindUnreadSettings();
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
        return Call("Program", Selected(1),
                    [&] { return ByImageWindows([&](ImagePageInfo& w) { return paging->Program(w); }); });
    case Operation::Verify:
        return Call("Verify", Selected(1),
                    [&] { return ByImageWindows([&](ImagePageInfo& w) { return paging->Verify(w); }); });
    case Operation::Read: return ReadDevice(set, set_index);
    }
    return 0;
}

// The host hands its whole image: every window of the image file, and past
// the file's end (erased bytes) each run of blocks that map 1 selects, in
// windows of at most kWindowBlocks that keep to the file's window grid.  The
// first nonzero result ends the walk.
template <class Op>
int Run::ByImageWindows(Op op)
{
    const sim::SimHost& host = m_programmer->Host();
    auto hand = [&](std::uint8_t* data, std::uint32_t first, std::uint32_t count) {
        ImagePageInfo w = Window(data, first, count, Streamed());
        m_window_holds_block0 = first == 0 && host.MapSelected(1, 0);
        int r = op(w);
        TagReports();
        m_window_holds_block0 = false;
        return r;
    };
    int r = 0;
    for (std::uint32_t first = 0; first < m_image_blocks && r == 0; first += kWindowBlocks) {
        const std::uint32_t count = std::min(kWindowBlocks, m_image_blocks - first);
        auto changed = m_changed_windows.find(first);
        if (changed != m_changed_windows.end()) {
            r = hand(changed->second.data(), first, count);
            continue;
        }
        const std::size_t bytes = std::size_t(count) * kBlockBytes;
        m_window_image.resize(bytes);
        m_image.Read(std::uint64_t(first) * kBlockBytes, m_window_image.data(), bytes);
        m_window = m_window_image;
        r = hand(m_window.data(), first, count);
        if (m_window != m_window_image) m_changed_windows[first] = m_window;
    }
    for (std::uint32_t first = m_image_blocks; first < kDeviceBlocks && r == 0;) {
        if (!host.MapSelected(1, first)) {
            ++first;
            continue;
        }
        const std::uint32_t grid_end = (first / kWindowBlocks + 1) * kWindowBlocks;
        std::uint32_t end = first + 1;
        while (end < grid_end && end < kDeviceBlocks && host.MapSelected(1, end)) ++end;
        // Filled again for each window: the module may write into a window.
        m_pad.assign(std::size_t(kWindowBlocks) * kBlockBytes, 0xFF);
        r = hand(m_pad.data(), first, end - first);
        first = end;
    }
    return r;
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
    if (r == 0 && !m_options.out_dir.empty() && m_options.dumps) {
        set.read_file = SetFolder(set_index) + "read.bin";
        MakeFolder(m_options.out_dir + "/" + SetFolder(set_index));
        WriteFileWhole(m_options.out_dir + "/" + set.read_file,
                       [&](std::FILE* f) { std::fwrite(data.data(), 1, data.size(), f); });
    }
    return r;
}

// What the scheme hands for page `page` of logical block `block`, asked
// with a window of that one block filled with kProbeFill[fill].
PageProbe Run::ProbePage(std::uint32_t block, std::uint32_t page, int fill)
{
    std::vector<std::uint8_t>& buffer = m_probe[fill];
    if (buffer.empty()) buffer.assign(kBlockBytes, kProbeFill[fill]);
    ImagePageInfo window = Window(buffer.data(), block, 1, false);
    PageProbe probe;
    if (!m_nand->m_bb_mgr_p) return probe;
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
    try {
        m_nand->m_bb_mgr_p->PageDataGet(block, page, mode, probe.data, window);
        probe.answered = true;
    } catch (const sim::HostException&) {
        return probe;
    }
    probe.mode = mode;
    // One buffer for all sockets: only the first pointer counts.
    if (mode != BadBlockMgr::DATA_MODE_PER_SKT)
        for (int i = 1; i < 4; ++i) probe.data[i] = nullptr;
    return probe;
}

// A block whose pages the scheme fills itself: some page comes from a
// buffer of the scheme's own, and its bytes stay the same when the image
// differs (so they are not the image's, as a page patched from the image is),
// and are not all 0xFF (such a page writes nothing: the erased page past the
// file that a scheme fetches from the host for a neighbouring block).
bool Run::SchemeFillsBlock(std::uint32_t block)
{
    BadBlockMgr* scheme = m_nand->m_bb_mgr_p;
    for (std::uint32_t page = 0; page < kPagesPerBlock; ++page) {
        PageProbe first = ProbePage(block, page, 0);
        const std::uint8_t* window = m_probe[0].data();
        if (!first.answered) return false;
        std::size_t bytes = 0;
        try {
            bytes = std::min<std::size_t>(std::size_t(scheme->NumWordsProgPerPageGet(block, page)) * m_nand->m_DataWidth / 8,
                                          kPageBytes);
        } catch (const sim::HostException&) {
            return false;
        }
        std::vector<std::vector<std::uint8_t>> own(4);
        for (int i = 0; i < 4; ++i) {
            const std::uint8_t* p = first.data[i];
            if (p && (p < window || p >= window + kBlockBytes) &&
                std::any_of(p, p + bytes, [](std::uint8_t b) { return b != 0xFF; }))
                own[i].assign(p, p + bytes);
        }
        PageProbe second = ProbePage(block, page, 1);
        if (!second.answered) return false;
        for (int i = 0; i < 4; ++i)
            if (!own[i].empty() && second.data[i] && std::memcmp(second.data[i], own[i].data(), bytes) == 0)
                return true;
    }
    return false;
}

// A job that names no map 1 programs the image file's blocks and every
// block past the file that the scheme fills with pages of its own (a list
// block, a table); the scheme's own choices at Initialize stand.
void Run::SelectSchemeBlocks()
{
    BadBlockMgr* scheme = m_nand->m_bb_mgr_p;
    if (!scheme) return;
    std::uint32_t logical = 0;
    try {
        logical = std::min<std::uint32_t>(scheme->NumBlocksProgGet(), kDeviceBlocks);
    } catch (const sim::HostException&) {
        return;
    }
    sim::SimHost& host = m_programmer->Host();
    for (std::uint32_t b = m_image_blocks; b < logical; ++b)
        if (!host.MapSelected(1, b) && SchemeFillsBlock(b)) host.SetMap(1, b, true);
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
    TagReports();
    const OperationResult* failed_op = nullptr;
    for (const OperationResult& op : set.operations)
        if (op.judged && !op.ok && !failed_op) failed_op = &op;
    std::size_t ran = 0;
    for (const OperationResult& op : set.operations) ran += op.ran && op.name != "powerup" && op.name != "idcheck" &&
                                                           op.name != "powerdown";
    set.all_operations_ran = ran == m_job.operations.size();

    AddressContext context;
    context.standard_path = m_nand->UseStdPath();
    context.pages_per_block = kPagesPerBlock;
    if (m_nand->m_bb_mgr_p) {
        try {
            context.erase_by_scheme = m_nand->m_bb_mgr_p->NeedBBMStyleErase() != 0;
        } catch (const sim::HostException&) {
        }
    }
    context.page_mode = [this](std::uint32_t block, std::uint32_t page) {
        PageProbe probe = ProbePage(block, page, 0);
        return probe.answered ? probe.mode : -1;
    };
    for (int n = 1; n <= kSockets; ++n) {
        SocketResult& s = set.sockets[n - 1];
        if (!s.present) continue;
        std::uint8_t bit = static_cast<std::uint8_t>(1u << DutOfSocket(n));
        for (std::size_t i = first_report; i < reports.size(); ++i) {
            if (!(reports[i].dut_mask & bit)) continue;
            FailureRecord f;
            f.op = static_cast<std::uint32_t>(reports[i].op);
            f.dut_mask = reports[i].dut_mask;
            f.address = reports[i].address;
            f.data = reports[i].data;
            f.during = m_tags[i].call;
            context.call = m_tags[i].call;
            context.window_holds_block0 = m_tags[i].window_holds_block0;
            f.place = DecodeFailureAddress(f.op, f.address, context);
            if (f.place.has_block && f.place.device_block)
                f.physical_block = f.place.block;
            else if (f.place.has_block && f.place.block < s.block_map.size())
                f.physical_block = s.block_map[f.place.block];
            s.failures.push_back(f);
        }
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
    WarnOfUnseenBadBlocks(set, first_report);
}

// Where the power-up scan looks for a block's bad-block marks, as a phrase
// for the user.
std::string Run::WhereTheSchemeLooks(std::uint32_t block)
{
    BadBlockMgr* scheme = m_nand->m_bb_mgr_p;
    if (m_nand->m_BBDetection && m_nand->m_BBMarkStyle != BBMARK_DEFAULT)
        return "the scheme's own mark check (\"bad block detection\" " + std::to_string(m_nand->m_BBDetection) + ")";
    std::string pages;
    const int count = m_nand->GetBBMarkPages(static_cast<int>(block));
    for (int j = 0; j < count; ++j) {
        pages += j == 0 ? "" : (j + 1 == count ? " and " : ", ");
        pages += std::to_string(m_nand->GetRealBBMarkPage(static_cast<int>(block), j));
    }
    pages = (count == 1 ? "page " : "pages ") + pages;
    const std::uint16_t* table = nullptr;
    try {
        if (scheme && scheme->HasSpecialBBmark()) table = scheme->GetSpecialBBmark();
    } catch (const sim::HostException&) {
        table = nullptr;
    }
    if (!table)
        return "spare byte " + std::to_string(m_nand->m_BadBlkmarkOffset) + " of " + pages +
               " (a block is bad when that byte is not 0xFF in any of them)";

    // The scheme's mark table, read left to right: the first coded position,
    // then "and" for the odd codes, "or" for the even ones.
    std::string rule;
    char last = 0;
    for (std::uint32_t k = 0; k <= kSpareBytes && table[k] != BadBlockMgr::BBMARK_CODE_END; ++k) {
        const std::uint16_t code = table[k];
        if (code < BadBlockMgr::BBMARK_CODE_WORD_AND || code > BadBlockMgr::BBMARK_CODE_HIGH_OR) continue;
        if (!rule.empty()) {
            const char op = (code & 1) ? '&' : '|';
            if (last && last != op) rule = "(" + rule + ")";
            rule += op == '&' ? " and " : " or ";
            last = op;
        }
        rule += std::to_string(k);
    }
    std::string compare = "not 0xFF";
    for (const Setting& setting : m_job.settings)
        if (setting.name == "Bad Block Flag Type" && !setting.is_text && setting.value)
            for (const Setting& flag : m_job.settings)
                if (flag.name == "Special BB flag" && !flag.is_text) compare = "equal to \"Special BB flag\" " + std::to_string(flag.value);
    if (rule.empty()) return "no spare byte: the scheme's mark table codes none";
    return "spare bytes " + rule + " of " + pages + " (the scheme's mark table; a byte marks when it is " + compare +
           ")";
}

// A bad block the job lists for a socket but the power-up scan did not find:
// its marks are not where the scheme looks, so the scheme takes it as good.
void Run::WarnOfUnseenBadBlocks(SetResult& set, std::size_t first_report)
{
    const auto& reports = m_programmer->Host().FailReports();
    for (int n = 1; n <= kSockets; ++n) {
        const SocketResult& s = set.sockets[n - 1];
        const SocketSetup& setup = m_job.sockets[n - 1];
        if (!s.present || !m_nand->m_PrimaryBadBlockInfo_p) continue;
        // A socket the scan lost (identification, a read that never ended) has no complete table.
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << DutOfSocket(n));
        bool scanned = true;
        for (std::size_t i = first_report; i < reports.size(); ++i)
            if ((reports[i].dut_mask & bit) && m_tags[i].call == "PowerUp" &&
                (reports[i].op == AlgorithmTypes::DEV_OP_IDCHECK ||
                 (reports[i].op == AlgorithmTypes::DEV_OP_READ && reports[i].address != 0)))
                scanned = false;
        if (!scanned) continue;
        for (const BadBlock& bad : setup.bad_blocks) {
            if (std::find(s.bad_blocks.begin(), s.bad_blocks.end(), bad.block) != s.bad_blocks.end()) continue;
            std::string marks;
            for (const MarkPlace& m : bad.marks)
                marks += (marks.empty() ? "" : ", ") + std::string("page ") + std::to_string(m.page) + " spare byte " +
                         std::to_string(m.spare_byte);
            set.warnings.push_back("socket " + std::to_string(n) + ": listed bad block " + std::to_string(bad.block) +
                                   " (marks at " + marks + ") was not found bad at power-up; the scheme looks at " +
                                   WhereTheSchemeLooks(bad.block));
        }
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
    if (m_options.out_dir.empty() || !m_options.dumps) return;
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

// The job's settings the module never asked for, each with the closest name
// it did ask for when one is close (a slip of a few letters).
void Run::FindUnreadSettings()
{
    const sim::SimHost& host = m_programmer->Host();
    for (const Setting& setting : m_job.settings) {
        const std::set<std::string>& asked = setting.is_text ? host.StringsAsked() : host.ValuesAsked();
        if (asked.count(setting.name)) continue;
        UnreadSetting unread;
        unread.name = setting.name;
        const std::set<std::string>& other = setting.is_text ? host.ValuesAsked() : host.StringsAsked();
        if (other.count(setting.name)) {
            unread.note = setting.is_text ? "the module reads it as a number" : "the module reads it as text";
        } else {
            std::size_t best = setting.name.size() / 5 + 2;  // at most this many letters amiss
            for (const std::set<std::string>* names : {&asked, &other})
                for (const std::string& name : *names) {
                    std::size_t d = NameDistance(setting.name, name);
                    if (d < best) {
                        best = d;
                        unread.nearest = name;
                    }
                }
        }
        m_result.unread_settings.push_back(unread);
    }
}

// The event log's last lines, one post a line or more.
std::vector<std::string> Run::LogTail() const
{
    std::vector<std::string> lines;
    for (const std::string& post : m_programmer->Host().EventLog()) {
        std::size_t from = 0;
        while (from <= post.size()) {
            std::size_t to = post.find('\n', from);
            if (to == std::string::npos) to = post.size();
            std::string line = post.substr(from, to - from);
            if (line.find_first_not_of(" \t\r") != std::string::npos) lines.push_back(line);
            from = to + 1;
        }
    }
    if (lines.size() > kLogTailLines) lines.erase(lines.begin(), lines.end() - kLogTailLines);
    return lines;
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

JobResult RunJob(const Job& job, const sim::ImageSource& image, const RunOptions& options)
{
    Run run(job, image, options);
    return run.Go();
}

JobResult RunJob(const Job& job, const std::vector<std::uint8_t>& image, const RunOptions& options)
{
    return RunJob(job, sim::ImageBytes(image), options);
}

}  // namespace nandjob
