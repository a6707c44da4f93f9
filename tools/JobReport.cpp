/*
 * Turns a job's JobResult into two texts, the JSON of result.json and a short summary for people,
 * and provides the file helpers around them. Both texts take their verdict from JobResult::Passed,
 * so they cannot disagree on it. ResultJson builds a tree that keeps its keys in the order they
 * were set, and Print lays it out. The writing and folder helpers throw JobError with the path and
 * the system's reason, while the clearing helpers ignore failures because the files they name may
 * not exist.
 */
#include "JobReport.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace nandjob {

using Json = nlohmann::ordered_json;

namespace {

// The digit count is a minimum width: 0x1F with 4 digits gives "0x001F", and a larger value is
// printed in full. A 32-bit value needs at most 8 digits, so the buffer has room for any width up
// to 13.
std::string Hex(std::uint32_t v, int digits)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%0*X", digits, static_cast<unsigned>(v));
    return text;
}

std::string Seconds(double s)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", s);
    return text;
}

// The two "page + ..." texts also serve as JSON keys in FailureJson, so rewording them changes the
// format of result.json. None falls into the default as well, which is why callers test for it
// first.
const char* LowName(AddressLow low)
{
    switch (low) {
    case AddressLow::PagePlusWord: return "page + word index";
    case AddressLow::PagePlusColumn: return "page + column";
    default: return "page";
    }
}

// "block", "page" and "physical block" are present in every record, as null when unknown, whereas
// "block kind", "word" and "note" appear only when they apply. A combined low value goes under its
// own LowName key and leaves "page" null, so a reader cannot take a page-plus-column number for a
// page.
Json FailureJson(const FailureRecord& f)
{
    Json j;
    j["operation"] = FailureOperationName(f.op);
    j["code"] = f.op;
    j["during"] = f.during;
    j["duts"] = f.dut_mask;
    j["address"] = f.address;
    const DecodedAddress& at = f.place;
    j["block"] = at.has_block ? Json(at.block) : Json(nullptr);
    if (at.has_block) j["block kind"] = at.device_block ? "device" : "logical";
    j["page"] = at.has_block && at.low == AddressLow::Page ? Json(at.low_value) : Json(nullptr);
    if (at.low == AddressLow::Page && at.word >= 0) j["word"] = at.word;
    if (at.low == AddressLow::PagePlusWord || at.low == AddressLow::PagePlusColumn) j[LowName(at.low)] = at.low_value;
    j["physical block"] = f.physical_block >= 0 ? Json(f.physical_block) : Json(nullptr);
    j["data"] = f.data;
    if (!at.note.empty()) j["note"] = at.note;
    return j;
}

// Keeps the summary's table column short: eight bad blocks print as the first six followed by "
// (+2)". The full list is in the JSON.
std::string BadBlockList(const std::vector<std::uint32_t>& blocks)
{
    if (blocks.empty()) return "-";
    std::string text;
    const std::size_t shown = 6;
    for (std::size_t i = 0; i < blocks.size() && i < shown; ++i) text += (i ? ", " : "") + std::to_string(blocks[i]);
    if (blocks.size() > shown) text += " (+" + std::to_string(blocks.size() - shown) + ")";
    return text;
}

// JSON text with two-space indents, where lists of plain values (block
// lists, block maps) stay on one line.
void Print(const Json& v, int depth, std::string& out)
{
    // Texts such as the job file's path need not be UTF-8: such bytes print as U+FFFD.
    auto dump = [](const Json& e) { return e.dump(-1, ' ', false, Json::error_handler_t::replace); };
    auto scalar = [](const Json& e) { return !e.is_object() && !e.is_array(); };
    // Members sit one level deeper than the braces around them: at depth 0 pad is two spaces and
    // close is empty, at depth 1 they are four and two.
    std::string pad(2 * (depth + 1), ' '), close(2 * depth, ' ');
    if (v.is_object() && !v.empty()) {
        out += "{\n";
        std::size_t i = 0;
        for (auto it = v.begin(); it != v.end(); ++it, ++i) {
            // Going through dump gives the key its quotes and escapes it by the same rules as the
            // values.
            out += pad + dump(Json(it.key())) + ": ";
            Print(it.value(), depth + 1, out);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += close + "}";
    } else if (v.is_array() && !v.empty() && !std::all_of(v.begin(), v.end(), scalar)) {
        out += "[\n";
        for (std::size_t i = 0; i < v.size(); ++i) {
            out += pad;
            Print(v[i], depth + 1, out);
            out += i + 1 < v.size() ? ",\n" : "\n";
        }
        out += close + "]";
    } else {
        // Scalars, empty objects, empty lists and lists of plain values end here on one line. A
        // single object or list among the elements sends the whole list to the branch above.
        out += dump(v);
    }
}

}  // namespace

// A code without a name here keeps its number, so 4 gives "op 4" and the failure can still be told
// apart in both texts.
std::string FailureOperationName(std::uint32_t op)
{
    switch (op) {
    case 0: return "idcheck";
    case 1: return "blankcheck";
    case 2: return "erase";
    case 3: return "program";
    case 5: return "verify";
    case 6: return "read";
    case 7: return "bbmark";
    default: return "op " + std::to_string(op);
    }
}

// A failure in logical block 9, page 63, that lies in device block 12 starts "program at block 9
// page 63", then gives the raw address and data, then ", device block 12". The last part is left
// out when the place already is a device block, as it would repeat it.
std::string FailureText(const FailureRecord& f)
{
    const DecodedAddress& at = f.place;
    std::string text = FailureOperationName(f.op);
    if (at.has_block) {
        text += std::string(" at ") + (at.device_block ? "device block " : "block ") + std::to_string(at.block);
        if (at.low != AddressLow::None) text += std::string(" ") + LowName(at.low) + " " + std::to_string(at.low_value);
        if (at.low == AddressLow::Page && at.word >= 0) text += " word " + std::to_string(at.word);
    } else {
        text += ", no place named";
    }
    text += " (address " + Hex(f.address, 8) + ", data " + Hex(f.data, 4) + ")";
    if (at.has_block && !at.device_block)
        text += f.physical_block >= 0 ? ", device block " + std::to_string(f.physical_block) : ", no device block";
    if (!at.note.empty()) text += (at.has_block ? "; " : ": ") + at.note;
    return text;
}

std::string UnreadSettingText(const UnreadSetting& u)
{
    std::string text = "the module never read the setting \"" + u.name + "\" during the job";
    if (!u.nearest.empty()) text += " (did you mean \"" + u.nearest + "\"?)";
    if (!u.note.empty()) text += " (" + u.note + ")";
    return text;
}

std::string ErrorText(const AlgorithmError& e)
{
    std::string text;
    if (e.code == 0 && e.file.empty()) {
        text = e.message;  // the runner's own trouble, not an error the algorithm raised
    } else {
        text = "error " + std::to_string(e.code) + " at " + e.file + " line " + std::to_string(e.line);
        if (!e.message.empty()) text += ": " + e.message;
    }
    // Messages of the algorithm often end in a line feed of their own.
    while (!text.empty() && text.back() == '\n') text.pop_back();
    // Added after the line feeds are stripped, so that it stays on the same line as the message.
    if (!e.during.empty()) text += " (during " + e.during + ")";
    return text;
}

// An error or a job without any set counts as failed even when no socket did. Empty sockets are
// skipped, so they never fail a job.
bool JobResult::Passed() const
{
    if (error.raised || sets.empty()) return false;
    for (const SetResult& set : sets)
        for (const SocketResult& s : set.sockets)
            if (s.present && !s.passed) return false;
    return true;
}

// Looks only at whether operations ran, not at how they ended, and is true when there are no sets;
// Passed is false in that case.
bool JobResult::AllOperationsRan() const
{
    for (const SetResult& set : sets)
        if (!set.all_operations_ran) return false;
    return true;
}

std::string ResultJson(const Job& job, const JobResult& result)
{
    Json root;
    root["job"] = job.file;
    root["result"] = result.Passed() ? "pass" : "fail";
    root["host cpu seconds"] = result.host_cpu_seconds;
    root["device seconds"] = result.device_seconds;
    root["pages programmed"] = result.pages_programmed;
    Json unread = Json::array();
    for (const UnreadSetting& u : result.unread_settings) unread.push_back(UnreadSettingText(u));
    root["unread settings"] = unread;
    Json sets = Json::array();
    for (const SetResult& set : result.sets) {
        Json js;
        Json ops = Json::array();
        for (const OperationResult& op : set.operations) {
            Json jo;
            jo["operation"] = op.name;
            // An operation that did not run carries its note and neither "result" nor "ok", so a
            // reader must look for "ran" first.
            if (!op.ran) {
                jo["ran"] = false;
                jo["note"] = op.note;
                ops.push_back(jo);
                continue;
            }
            jo["result"] = op.result;
            // "ok" is written only for a judged operation; the others say "judged": false, so a
            // missing verdict is not read as a failure.
            if (op.judged)
                jo["ok"] = op.ok;
            else
                jo["judged"] = false;
            jo["device seconds"] = op.device_seconds;
            ops.push_back(jo);
        }
        js["operations"] = ops;
        if (!set.read_file.empty()) js["read"] = set.read_file;
        js["protocol errors"] = set.protocol_errors;
        js["warnings"] = set.warnings;
        Json sockets = Json::object();
        for (int n = 1; n <= kSockets; ++n) {
            const SocketResult& s = set.sockets[n - 1];
            Json jsock;
            jsock["present"] = s.present;
            // An empty socket still gets its entry, holding just "present": false, so the keys "1"
            // to "4" exist in every set.
            if (s.present) {
                jsock["dut"] = DutOfSocket(n);
                jsock["result"] = s.passed ? "pass" : "fail";
                jsock["dump"] = s.dump.empty() ? Json(nullptr) : Json(s.dump);
                jsock["bad blocks"] = s.bad_blocks;
                Json fails = Json::array();
                for (const FailureRecord& f : s.failures) fails.push_back(FailureJson(f));
                jsock["failures"] = fails;
                if (!s.first_failure.empty()) jsock["first failure"] = s.first_failure;
                Json map = Json::array();
                for (std::int64_t phys : s.block_map) {
                    // A negative entry becomes null instead of being dropped, which keeps the
                    // later entries at their own index.
                    if (phys < 0)
                        map.push_back(nullptr);
                    else
                        map.push_back(phys);
                }
                jsock["block map"] = map;
            }
            sockets[std::to_string(n)] = jsock;
        }
        js["sockets"] = sockets;
        sets.push_back(js);
    }
    root["sets"] = sets;
    std::string text;
    Print(root, 0, text);
    return text + "\n";
}

std::string SummaryText(const Job& job, const JobResult& result)
{
    std::ostringstream out;
    out << "job " << job.file << "\n";
    for (std::size_t k = 0; k < result.sets.size(); ++k) {
        const SetResult& set = result.sets[k];
        if (result.sets.size() > 1) out << "device set " << k + 1 << "\n";
        out << "operations:";
        for (const OperationResult& op : set.operations) {
            if (!op.ran)
                out << " " << op.name << " (" << op.note << ")";
            else
                out << " " << op.name << "=" << op.result << (op.judged && !op.ok ? " (failed)" : "");
        }
        out << "\n";
        if (!set.protocol_errors.empty())
            out << "protocol errors of the simulated programmer: " << set.protocol_errors.size() << ", the first: "
                << set.protocol_errors.front() << " (all in result.json)\n";
        char line[256];
        std::snprintf(line, sizeof line, "%-7s %-6s %-28s %s\n", "socket", "result", "bad blocks", "first failure");
        out << line;
        for (int n = 1; n <= kSockets; ++n) {
            const SocketResult& s = set.sockets[n - 1];
            if (!s.present) {
                std::snprintf(line, sizeof line, "%-7d %s\n", n, "empty");
            } else {
                std::snprintf(line, sizeof line, "%-7d %-6s %-28s %s\n", n, s.passed ? "pass" : "FAIL",
                              BadBlockList(s.bad_blocks).c_str(), s.passed ? "-" : s.first_failure.c_str());
            }
            out << line;
        }
    }
    // Counts devices over all sets, so two sets with four filled sockets give "of 8". The verdict
    // beside it comes from Passed, and a raised error can make it FAIL even with all devices
    // counted as passed.
    int present = 0, passed = 0;
    for (const SetResult& set : result.sets)
        for (const SocketResult& s : set.sockets) {
            present += s.present;
            passed += s.present && s.passed;
        }
    out << "result: " << (result.Passed() ? "pass" : "FAIL") << " (" << passed << " of " << present
        << " devices passed), host cpu " << Seconds(result.host_cpu_seconds) << ", modeled device "
        << Seconds(result.device_seconds) << "\n";
    return out.str();
}

// Writes to a ".part" file beside the target and renames it at the end, so an earlier file under
// that name stays whole until the new one is complete. The writer must leave the stream open,
// since it is closed here on every path, and an exception it throws is passed on after the partial
// file is removed.
void WriteFileWhole(const std::string& path, const std::function<void(std::FILE*)>& writer)
{
    std::string temp = path + ".part";
    std::FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) throw JobError(path + ": cannot be written: " + std::strerror(errno));
    bool ok = true;
    try {
        writer(f);
    } catch (...) {
        std::fclose(f);
        std::remove(temp.c_str());
        throw;
    }
    ok = !std::ferror(f);
    // Buffered data may reach the disk only in fclose, so its result counts too. It stands first
    // in the expression so that the file is closed even after a write error.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        // Saved before std::remove, which may overwrite errno.
        int why = errno;
        std::remove(temp.c_str());
        throw JobError(path + ": cannot be written: " + std::strerror(why));
    }
}

void WriteFileWhole(const std::string& path, const std::string& text)
{
    // The count fwrite returns is not needed, because the other overload checks the stream's error
    // flag.
    WriteFileWhole(path, [&](std::FILE* f) { std::fwrite(text.data(), 1, text.size(), f); });
}

void MakeFolder(const std::string& path)
{
    if (path.empty()) return;
    // Makes each parent in turn: "out/a/b" tries "out", "out/a" and "out/a/b". The search starts
    // at 1 so that the leading slash of an absolute path does not yield an empty name.
    for (std::size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
        std::string part = at == std::string::npos ? path : path.substr(0, at);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            throw JobError(part + ": cannot make the folder: " + std::strerror(errno));
        if (at == std::string::npos) break;
    }
    struct stat st;
    // mkdir reports EEXIST for a plain file of that name as well, so only this check shows that
    // the path really is a folder.
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) throw JobError(path + ": not a folder");
}

// Tries every possible set folder, not just those of the current job, so that dumps of an earlier
// job with more devices do not remain. result.json goes first, so an interrupted clearing leaves
// no result that names deleted dumps.
void ClearResults(const std::string& dir)
{
    auto remove = [](const std::string& p) { std::remove(p.c_str()); };
    remove(dir + "/result.json");
    for (std::uint32_t k = 0; k <= kMaxDeviceSets; ++k) {
        std::string sub = k == 0 ? dir : dir + "/set" + std::to_string(k);
        for (int n = 1; n <= kSockets; ++n) remove(sub + "/socket" + std::to_string(n) + ".bin");
        remove(sub + "/read.bin");
        // rmdir removes only an empty folder, so a set folder that holds other files stays.
        if (k) ::rmdir(sub.c_str());
    }
}

// Also removes the two logs, which ClearResults alone leaves in place.
void ClearOutputs(const std::string& dir)
{
    ClearResults(dir);
    std::remove((dir + "/eventlog.txt").c_str());
    std::remove((dir + "/console.txt").c_str());
}

}  // namespace nandjob
