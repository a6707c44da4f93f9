/*
 * Turns the JSON text of a job file into a checked Job and supplies the image bytes that job asks
 * for. ParseJobFile reads the text and hands it to ParseJobText, which runs one parser per
 * top-level key and then checks rules that span several keys. The parsers share a Where, the path
 * of the value in hand, so that a refusal becomes a JobError naming the exact place. Fault entries
 * are kept as closures to be planted later. OpenImage and LoadImage work from the finished Job;
 * generated images come from GeneratedImage, whose pages depend on nothing but seed, block and
 * page.
 */
#include "JobFile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

namespace nandjob {

using Json = nlohmann::ordered_json;

namespace {

// Far beyond any job file; the bound only stops endless inputs.
constexpr std::size_t kMaxJobFileBytes = 16u << 20;

// Settings this system reads as text; every other setting is read as a number.
const std::set<std::string> kTextSettings = {"EPIAInf1", "EPIAInf2", "MTK: Rmark pattern"};

// Words for the "got ..." half of the type errors. They describe the JSON value as the parser
// stored it, so -3 reads "a negative number" and 1.5 "a fractional number".
const char* KindName(const Json& v)
{
    switch (v.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::object: return "an object";
    case Json::value_t::array: return "a list";
    case Json::value_t::string: return "text";
    case Json::value_t::boolean: return "true/false";
    case Json::value_t::number_integer: return v.get<std::int64_t>() < 0 ? "a negative number" : "a number";
    case Json::value_t::number_unsigned: return "a number";
    case Json::value_t::number_float:
        // Integers beyond 64 bits arrive as floating point too.
        return std::trunc(v.get<double>()) == v.get<double>() ? "a number too large" : "a fractional number";
    default: return "a value of another kind";
    }
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Where in the job file a value stands, for messages: sockets."2"."bad blocks"[1].
class Where {
public:
    explicit Where(std::string file) : m_file(std::move(file)) {}
    // Key and Index return a longer copy and leave this object as it was, so a parser can derive
    // the places of many children from one parent. The dot is left out at the top level, where the
    // path is still empty.
    Where Key(const std::string& key) const { return Where(m_file, m_path + (m_path.empty() ? "" : ".") + Quote(key)); }
    Where Index(std::size_t i) const { return Where(m_file, m_path + "[" + std::to_string(i) + "]"); }
    [[noreturn]] void Fail(const std::string& why) const
    {
        // At the top level the path is empty and the message is just the file name and the reason.
        throw JobError(m_file + ": " + (m_path.empty() ? "" : m_path + ": ") + why);
    }

private:
    Where(std::string file, std::string path) : m_file(std::move(file)), m_path(std::move(path)) {}
    std::string m_file;
    std::string m_path;
};

// A decimal number of at most 9 digits at s[at...]; false when there is none.
bool ReadDecimal(const std::string& s, std::size_t& at, std::uint32_t& value)
{
    // The nine-digit limit keeps the sum within 32 bits (at most 999999999). A tenth digit is left
    // unread at `at`, where the caller expects a dash or the end of the text and so refuses it.
    std::size_t from = at;
    value = 0;
    while (at < s.size() && s[at] >= '0' && s[at] <= '9' && at - from < 9) value = value * 10 + (s[at++] - '0');
    return at > from;
}

// The common check behind the numeric fields. Both bounds are inclusive, and the result is
// narrowed to 32 bits, so `high` must fit in 32 bits too. Text, fractions and true/false are
// refused, not converted.
std::uint32_t WholeNumber(const Json& v, const Where& at, std::uint64_t low, std::uint64_t high)
{
    // The JSON library stores parsed non-negative integers as unsigned and negative ones as
    // signed. The sign has to be tested before the conversion to 64 bits unsigned, where -1 would
    // turn into 18446744073709551615.
    bool negative = v.is_number_integer() && !v.is_number_unsigned() && v.get<std::int64_t>() < 0;
    if (!v.is_number_integer() || negative || v.get<std::uint64_t>() < low || v.get<std::uint64_t>() > high)
        at.Fail("expected a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", got " +
                (v.is_number_unsigned() ? std::to_string(v.get<std::uint64_t>()) : KindName(v)));
    return static_cast<std::uint32_t>(v.get<std::uint64_t>());
}

// Object, List and Text give back a reference to the value they were handed, so a check can stand
// inside the expression that uses the value. The reference lives as long as the parsed document.
const Json& Object(const Json& v, const Where& at)
{
    if (!v.is_object()) at.Fail(std::string("expected an object, got ") + KindName(v));
    return v;
}

const Json& List(const Json& v, const Where& at)
{
    if (!v.is_array()) at.Fail(std::string("expected a list, got ") + KindName(v));
    return v;
}

const std::string& Text(const Json& v, const Where& at)
{
    if (!v.is_string()) at.Fail(std::string("expected text, got ") + KindName(v));
    return v.get_ref<const std::string&>();
}

// A misspelled optional key would otherwise be ignored and its default used without a word. The
// message lists the accepted keys, so a key added to a parser must be added to its list here as
// well.
void OnlyKeys(const Json& obj, const Where& at, std::initializer_list<const char*> known)
{
    for (auto it = obj.begin(); it != obj.end(); ++it) {
        bool ok = std::any_of(known.begin(), known.end(), [&](const char* k) { return it.key() == k; });
        if (!ok) {
            std::string list;
            for (const char* k : known) list += (list.empty() ? "" : ", ") + Quote(k);
            at.Fail("unknown key " + Quote(it.key()) + " (known: " + list + ")");
        }
    }
}

// Settings are stored in the order of the file, because the ordered JSON type keeps it. Names are
// not checked against a list; the name decides only whether the value must be text or a number.
void ParseSettings(const Json& v, const Where& at, Job& job)
{
    for (auto it = Object(v, at).begin(); it != v.end(); ++it) {
        Where here = at.Key(it.key());
        Setting s;
        s.name = it.key();
        if (s.name.empty()) here.Fail("a setting needs a name");
        bool wants_text = kTextSettings.count(s.name) != 0;
        if (wants_text) {
            if (!it.value().is_string())
                here.Fail(std::string("this setting is text, got ") + KindName(it.value()));
            s.is_text = true;
            s.text = it.value().get<std::string>();
        } else {
            // Quoted numbers such as "2" are refused with a message of their own rather than
            // converted.
            if (it.value().is_string())
                here.Fail("this setting is a number (0 to 4294967295), got text " + Quote(it.value().get<std::string>()));
            s.value = WholeNumber(it.value(), here, 0, 0xFFFFFFFFu);
        }
        job.settings.push_back(std::move(s));
    }
}

// Records where the image comes from without opening it; a missing or oversized file shows up in
// LoadImage.
void ParseImage(const Json& v, const Where& at, const std::string& base_dir, Job& job)
{
    job.image.given = true;
    if (v.is_string()) {
        const std::string& path = v.get_ref<const std::string&>();
        if (path.empty()) at.Fail("the image path is empty");
        // Relative paths count from the job file's folder, not the working directory: "a.bin" in a
        // job under "jobs" becomes "jobs/a.bin". Absolute paths stay as they are, as do all paths
        // when the base folder is empty.
        job.image.path = (path[0] == '/' || base_dir.empty()) ? path : base_dir + "/" + path;
        return;
    }
    if (!v.is_object()) at.Fail(std::string("expected an image file name or a generated image object, got ") + KindName(v));
    OnlyKeys(v, at, {"blocks", "seed"});
    if (!v.contains("blocks")) at.Fail("a generated image needs \"blocks\"");
    job.image.generated = true;
    job.image.blocks = WholeNumber(v["blocks"], at.Key("blocks"), 1, kDeviceBlocks);
    if (v.contains("seed")) job.image.seed = WholeNumber(v["seed"], at.Key("seed"), 0, 0xFFFFFFFFu);
}

// An entry is either a plain block number or an object with its own marks, so 5 and {"block": 5}
// mean the same. Repeated keys in the file are refused before this runs, so a socket's list is
// parsed once and `seen` covers all of its bad blocks.
void ParseBadBlocks(const Json& v, const Where& at, SocketSetup& socket)
{
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < List(v, at).size(); ++i) {
        Where here = at.Index(i);
        const Json& e = v[i];
        BadBlock bad;
        if (e.is_object()) {
            OnlyKeys(e, here, {"block", "marks"});
            if (!e.contains("block")) here.Fail("a bad block needs \"block\"");
            bad.block = WholeNumber(e["block"], here.Key("block"), 0, kDeviceBlocks - 1);
            if (e.contains("marks")) {
                Where marks_at = here.Key("marks");
                // An explicit empty list is refused here, which lets the empty vector further down
                // stand for "no marks given".
                if (List(e["marks"], marks_at).empty()) marks_at.Fail("a bad block needs at least one mark");
                for (std::size_t m = 0; m < e["marks"].size(); ++m) {
                    Where mark_at = marks_at.Index(m);
                    const Json& mark = Object(e["marks"][m], mark_at);
                    OnlyKeys(mark, mark_at, {"page", "spare byte"});
                    MarkPlace place;
                    if (mark.contains("page")) place.page = WholeNumber(mark["page"], mark_at.Key("page"), 0, kPagesPerBlock - 1);
                    if (mark.contains("spare byte"))
                        place.spare_byte = WholeNumber(mark["spare byte"], mark_at.Key("spare byte"), 0, kSpareBytes - 1);
                    bad.marks.push_back(place);
                }
            }
        } else {
            bad.block = WholeNumber(e, here, 0, kDeviceBlocks - 1);
        }
        // By default the mark is at spare byte 0 of pages 0 and 1. Giving any marks replaces both
        // defaults: [{"page": 1}] leaves page 0 unmarked.
        if (bad.marks.empty()) bad.marks = {{0, 0}, {1, 0}};
        if (!seen.insert(bad.block).second) here.Fail("block " + std::to_string(bad.block) + " is listed twice");
        socket.bad_blocks.push_back(std::move(bad));
    }
}

// Reads "once": true/false, with the fault kind's default.
sim::Persistence Once(const Json& e, const Where& at, bool once_by_default)
{
    // The default differs by kind: a read bit flip and a stuck busy strike once unless told
    // otherwise, while the other kinds persist.
    bool once = once_by_default;
    if (e.contains("once")) {
        if (!e["once"].is_boolean()) at.Key("once").Fail(std::string("expected true or false, got ") + KindName(e["once"]));
        once = e["once"].get<bool>();
    }
    return once ? sim::Persistence::OneShot : sim::Persistence::Persistent;
}

bool Flag(const Json& e, const Where& at, const char* key, bool by_default)
{
    if (!e.contains(key)) return by_default;
    if (!e[key].is_boolean()) at.Key(key).Fail(std::string("expected true or false, got ") + KindName(e[key]));
    return e[key].get<bool>();
}

std::uint32_t Need(const Json& e, const Where& at, const char* key, std::uint64_t low, std::uint64_t high)
{
    if (!e.contains(key)) at.Fail("this fault needs " + Quote(key));
    return WholeNumber(e[key], at.Key(key), low, high);
}

// -1 stands for "no starting block given"; it cannot collide with a parsed value, which starts at
// 0.
int FromBlock(const Json& e, const Where& at)
{
    return e.contains("from block") ? static_cast<int>(WholeNumber(e["from block"], at.Key("from block"), 0, kDeviceBlocks - 1)) : -1;
}

// Checks one fault and wraps it in a closure that plants it into an injector later. The closures
// capture by value because the locals are gone by then, and since they hold plain copies the same
// entry can be planted again for the new part of every device set. Each kind has its own key list,
// so a key that belongs to another kind is refused.
FaultEntry ParseFault(const Json& e, const Where& at)
{
    Object(e, at);
    if (!e.contains("kind")) at.Fail("a fault needs \"kind\"");
    FaultEntry f;
    f.kind = Text(e["kind"], at.Key("kind"));
    const std::uint32_t last_column = kPageBytes - 1;
    if (f.kind == "program fail") {
        OnlyKeys(e, at, {"kind", "block", "page", "keep data", "once"});
        std::uint32_t block = Need(e, at, "block", 0, kDeviceBlocks - 1), page = Need(e, at, "page", 0, kPagesPerBlock - 1);
        bool keep = Flag(e, at, "keep data", true);
        sim::Persistence p = Once(e, at, false);
        f.plant = [=](sim::FaultInjector& fi) { fi.FailProgram(block, page, keep, p); };
    } else if (f.kind == "erase fail") {
        OnlyKeys(e, at, {"kind", "block", "once"});
        std::uint32_t block = Need(e, at, "block", 0, kDeviceBlocks - 1);
        sim::Persistence p = Once(e, at, false);
        f.plant = [=](sim::FaultInjector& fi) { fi.FailErase(block, p); };
    } else if (f.kind == "stored bit flip" || f.kind == "read bit flip") {
        OnlyKeys(e, at, {"kind", "block", "page", "column", "mask", "once"});
        std::uint32_t block = Need(e, at, "block", 0, kDeviceBlocks - 1), page = Need(e, at, "page", 0, kPagesPerBlock - 1);
        std::uint32_t column = Need(e, at, "column", 0, last_column);
        // A mask of 0 would flip no bit, so the range starts at 1.
        auto mask = static_cast<std::uint8_t>(Need(e, at, "mask", 1, 255));
        bool stored = f.kind == "stored bit flip";
        // Both flips share the parsing and differ in the default: a stored flip persists, a read
        // flip happens once.
        sim::Persistence p = Once(e, at, !stored);
        f.plant = [=](sim::FaultInjector& fi) {
            if (stored)
                fi.FlipStoredBits(block, page, column, mask, p);
            else
                fi.FlipReadBits(block, page, column, mask, p);
        };
    } else if (f.kind == "byte after erase") {
        OnlyKeys(e, at, {"kind", "block", "page", "column", "value", "once"});
        std::uint32_t block = Need(e, at, "block", 0, kDeviceBlocks - 1), page = Need(e, at, "page", 0, kPagesPerBlock - 1);
        std::uint32_t column = Need(e, at, "column", 0, last_column);
        auto value = static_cast<std::uint8_t>(Need(e, at, "value", 0, 255));
        sim::Persistence p = Once(e, at, false);
        f.plant = [=](sim::FaultInjector& fi) { fi.LeaveByteAfterErase(block, page, column, value, p); };
    } else if (f.kind == "stuck busy") {
        OnlyKeys(e, at, {"kind", "polls", "operation", "once"});
        // kForever is the marker for an endless busy. The text "forever" passes both tests below
        // and leaves it in place. Numbers stop one short of it, so the marker cannot be reached by
        // a count, and any other text ends in WholeNumber's error.
        std::uint32_t polls = sim::FaultInjector::kForever;
        if (e.contains("polls") && !(e["polls"].is_string() && e["polls"] == "forever"))
            polls = WholeNumber(e["polls"], at.Key("polls"), 1, sim::FaultInjector::kForever - 1);
        else if (!e.contains("polls"))
            at.Fail("this fault needs \"polls\" (a number or \"forever\")");
        sim::BusyOp op = sim::BusyOp::Any;
        if (e.contains("operation")) {
            static const std::pair<const char*, sim::BusyOp> kOps[] = {{"any", sim::BusyOp::Any}, {"read", sim::BusyOp::Read},
                {"program", sim::BusyOp::Program}, {"erase", sim::BusyOp::Erase}, {"reset", sim::BusyOp::Reset}};
            const std::string& name = Text(e["operation"], at.Key("operation"));
            auto it = std::find_if(std::begin(kOps), std::end(kOps), [&](const auto& o) { return name == o.first; });
            if (it == std::end(kOps))
                at.Key("operation").Fail("unknown busy operation " + Quote(name) + " (known: \"any\", \"read\", \"program\", \"erase\", \"reset\")");
            op = it->second;
        }
        sim::Persistence p = Once(e, at, true);
        f.plant = [=](sim::FaultInjector& fi) { fi.StickBusy(polls, op, p); };
    } else if (f.kind == "wrong id") {
        OnlyKeys(e, at, {"kind", "bytes", "from block", "once"});
        if (!e.contains("bytes")) at.Fail("this fault needs \"bytes\"");
        // The answer may have any length, including none; only the range of the single bytes is
        // checked.
        std::vector<std::uint8_t> bytes;
        Where bytes_at = at.Key("bytes");
        for (std::size_t i = 0; i < List(e["bytes"], bytes_at).size(); ++i)
            bytes.push_back(static_cast<std::uint8_t>(WholeNumber(e["bytes"][i], bytes_at.Index(i), 0, 255)));
        int from = FromBlock(e, at);
        sim::Persistence p = Once(e, at, false);
        f.plant = [=](sim::FaultInjector& fi) { fi.AnswerId(bytes, from, p); };
    } else if (f.kind == "missing id") {
        OnlyKeys(e, at, {"kind", "from block", "once"});
        int from = FromBlock(e, at);
        sim::Persistence p = Once(e, at, false);
        f.plant = [=](sim::FaultInjector& fi) { fi.MissId(from, p); };
    } else {
        at.Key("kind").Fail("unknown fault " + Quote(f.kind) +
                            " (known: \"program fail\", \"erase fail\", \"stored bit flip\", \"read bit flip\", "
                            "\"byte after erase\", \"stuck busy\", \"wrong id\", \"missing id\")");
    }
    return f;
}

void ParseFaults(const Json& v, const Where& at, SocketSetup& socket)
{
    // List runs before the first v[i], so a value that is no list is refused before it is indexed.
    for (std::size_t i = 0; i < List(v, at).size(); ++i) socket.faults.push_back(ParseFault(v[i], at.Index(i)));
}

// Naming a socket is enough to fill it: "1": {} means a part without bad blocks or faults.
// "present": false keeps a named socket empty.
void ParseSockets(const Json& v, const Where& at, Job& job)
{
    for (auto it = Object(v, at).begin(); it != v.end(); ++it) {
        Where here = at.Key(it.key());
        const std::string& key = it.key();
        // The length test comes first, so key[0] exists when it is compared and "12" is not taken
        // for socket 1. After both tests key[0] - '1' is an index from 0 to 3.
        if (key.size() != 1 || key[0] < '1' || key[0] > '4') here.Fail("sockets are numbered \"1\" to \"4\"");
        SocketSetup& socket = job.sockets[key[0] - '1'];
        const Json& s = Object(it.value(), here);
        OnlyKeys(s, here, {"present", "bad blocks", "faults"});
        socket.present = true;
        if (s.contains("present")) {
            if (!s["present"].is_boolean())
                here.Key("present").Fail(std::string("expected true or false, got ") + KindName(s["present"]));
            socket.present = s["present"].get<bool>();
        }
        // Refused because nothing in an empty socket could carry the marks or faults, and the job
        // would look as if it tested them.
        if (!socket.present && (s.contains("bad blocks") || s.contains("faults")))
            here.Fail("an empty socket has no bad blocks or faults");
        if (s.contains("bad blocks")) ParseBadBlocks(s["bad blocks"], here.Key("bad blocks"), socket);
        if (s.contains("faults")) ParseFaults(s["faults"], here.Key("faults"), socket);
    }
}

// The list is kept as written, order and repeats included. An empty list passes here and is
// refused at the end of ParseJobText.
void ParseOperations(const Json& v, const Where& at, Job& job)
{
    static const std::pair<const char*, Operation> kNames[] = {
        {"erase", Operation::Erase}, {"blankcheck", Operation::BlankCheck}, {"program", Operation::Program},
        {"verify", Operation::Verify}, {"read", Operation::Read}};
    for (std::size_t i = 0; i < List(v, at).size(); ++i) {
        Where here = at.Index(i);
        const std::string& name = Text(v[i], here);
        auto it = std::find_if(std::begin(kNames), std::end(kNames), [&](const auto& n) { return name == n.first; });
        if (it == std::end(kNames))
            here.Fail("unknown operation " + Quote(name) + " (known: \"erase\", \"blankcheck\", \"program\", \"verify\", \"read\")");
        job.operations.push_back(it->second);
    }
}

// The selection starts empty and entries add to it, so overlapping or repeated ranges do no harm:
// "0-2" and 2 together select blocks 0, 1 and 2. An empty list is a given map that selects no
// block, which is different from a map that was left out.
void ParseMap(const Json& v, const Where& at, MapSpec& map)
{
    map.given = true;
    map.selected.assign(kDeviceBlocks, false);
    for (std::size_t i = 0; i < List(v, at).size(); ++i) {
        Where here = at.Index(i);
        std::uint32_t first, last;
        if (v[i].is_string()) {
            const std::string& range = v[i].get_ref<const std::string&>();
            std::size_t at = 0;
            // The tests rely on their order, since ReadDecimal moves `at` along. For "3-17" it
            // stops at the dash, `range[at++]` steps over it, and the second read must end exactly
            // at the end of the text. "3", "3-" and "3-17x" each fail one of them. The size test
            // guards the access that follows it.
            if (!ReadDecimal(range, at, first) || at >= range.size() || range[at++] != '-' ||
                !ReadDecimal(range, at, last) || at != range.size())
                here.Fail("expected a block number or a range \"first-last\", got " + Quote(range));
            // This must come before the loop, which uses both ends as indexes into `selected`.
            if (first > last || last >= kDeviceBlocks)
                here.Fail("the range " + Quote(range) + " is not within blocks 0-" + std::to_string(kDeviceBlocks - 1));
        } else {
            first = last = WholeNumber(v[i], here, 0, kDeviceBlocks - 1);
        }
        for (std::uint32_t b = first; b <= last; ++b) map.selected[b] = true;
    }
}

}  // namespace

// The spellings match those ParseOperations accepts, so a new operation has to be added in both
// places.
const char* OperationName(Operation op)
{
    switch (op) {
    case Operation::Erase: return "erase";
    case Operation::BlankCheck: return "blankcheck";
    case Operation::Program: return "program";
    case Operation::Verify: return "verify";
    case Operation::Read: return "read";
    }
    return "?";
}

bool Job::Does(Operation op) const { return std::find(operations.begin(), operations.end(), op) != operations.end(); }

// One bit per filled socket, at the bit DutOfSocket gives and not at the socket number. The tests
// expect socket 1 on bit 3 and socket 2 on bit 2, so those two alone give 0x0C. Zero means that no
// socket is present.
std::uint8_t Job::PresentDuts() const
{
    std::uint8_t mask = 0;
    for (int n = 1; n <= kSockets; ++n)
        if (sockets[n - 1].present) mask |= static_cast<std::uint8_t>(1u << DutOfSocket(n));
    return mask;
}

// Works on text alone; `name` serves for messages and `base_dir` for relative image paths. The
// steps go from the outside in: JSON syntax, repeated keys, unknown top-level keys, the values,
// and last the rules that join several values.
Job ParseJobText(const std::string& text, const std::string& name, const std::string& base_dir)
{
    Json doc;
    // JSON lets a key stand twice in one object, the last one silently
    // winning; in a job file that is a slip, so it is refused.
    std::vector<std::set<std::string>> keys;
    // Holds the first repeated key. It is reported after parsing, so a syntax error anywhere in
    // the text takes precedence.
    std::string twice;
    // Called by the JSON parser as it goes. `keys` is a stack with one set per open object, so
    // {"1": {"faults": []}, "2": {"faults": []}} is fine: the two "faults" fall into different
    // sets. Returning true tells the parser to keep the value.
    auto note_keys = [&](int, Json::parse_event_t event, Json& parsed) {
        if (event == Json::parse_event_t::object_start) {
            keys.emplace_back();
        } else if (event == Json::parse_event_t::object_end) {
            if (!keys.empty()) keys.pop_back();
        } else if (event == Json::parse_event_t::key && !keys.empty() && twice.empty()) {
            if (!keys.back().insert(parsed.get<std::string>()).second) twice = parsed.get<std::string>();
        }
        return true;
    };
    try {
        doc = Json::parse(text, note_keys);
    } catch (const Json::exception& e) {
        // A syntax error, or a number beyond floating point ("1e400"): the
        // library's text names the place or the number; keep it, drop its
        // "[json.exception...] " prefix.
        std::string why = e.what();
        std::size_t at = why.find("] ");
        throw JobError(name + ": not valid JSON: " + (at == std::string::npos ? why : why.substr(at + 2)));
    }
    Where top(name);
    if (!twice.empty()) top.Fail("the key " + Quote(twice) + " is given twice in one object");
    Object(doc, top);
    OnlyKeys(doc, top, {"settings", "image", "sockets", "operations", "fpga", "devices", "read socket", "map 0", "map 1"});

    Job job;
    job.file = name;
    if (doc.contains("settings")) ParseSettings(doc["settings"], top.Key("settings"), job);
    if (doc.contains("image")) ParseImage(doc["image"], top.Key("image"), base_dir, job);
    if (!doc.contains("sockets")) top.Fail("the job needs \"sockets\"");
    ParseSockets(doc["sockets"], top.Key("sockets"), job);
    if (!doc.contains("operations")) top.Fail("the job needs \"operations\"");
    ParseOperations(doc["operations"], top.Key("operations"), job);
    if (doc.contains("fpga")) {
        job.fpga = Text(doc["fpga"], top.Key("fpga"));
        if (job.fpga != "standard" && job.fpga != "speed-up" && job.fpga != "flux-drive")
            top.Key("fpga").Fail("unknown FPGA build " + Quote(job.fpga) +
                                 " (known: \"standard\", \"speed-up\", \"flux-drive\")");
    }
    if (doc.contains("devices")) job.devices = WholeNumber(doc["devices"], top.Key("devices"), 1, kMaxDeviceSets);
    if (doc.contains("map 0")) ParseMap(doc["map 0"], top.Key("map 0"), job.maps[0]);
    if (doc.contains("map 1")) ParseMap(doc["map 1"], top.Key("map 1"), job.maps[1]);

    // Must precede the choice of the read socket, whose fallback loop counts on finding at least
    // one filled socket.
    if (!job.PresentDuts()) top.Key("sockets").Fail("no socket is present");
    if (doc.contains("read socket")) {
        Where at = top.Key("read socket");
        job.read_socket = static_cast<int>(WholeNumber(doc["read socket"], at, 1, kSockets));
        if (!job.sockets[job.read_socket - 1].present)
            at.Fail("socket " + std::to_string(job.read_socket) + " is empty");
    } else {
        // Counting down lets the lowest filled socket be the last one written: with sockets 2 and
        // 4 filled the result is 2.
        for (int n = kSockets; n >= 1; --n)
            if (job.sockets[n - 1].present) job.read_socket = n;
    }
    // Checked here because "image" is optional on its own; an erase or read job does without one.
    if ((job.Does(Operation::Program) || job.Does(Operation::Verify)) && !job.image.given)
        top.Fail("a job that programs or verifies needs an \"image\"");
    // Power-up, ID check and power-down alone do nothing the user can judge.
    if (job.operations.empty())
        top.Key("operations").Fail("the job asks for no operation (give one or more of \"erase\", \"blankcheck\", "
                                   "\"program\", \"verify\", \"read\")");
    return job;
}

Job ParseJobFile(const std::string& path)
{
    struct stat st;
    // Opening a folder as a stream can succeed on some systems and fail only on reading, so it is
    // recognised beforehand. When stat itself fails, the open below reports the error.
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) throw JobError(path + ": is a folder, not a job file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw JobError(path + ": cannot be read");
    // Read in pieces up to a bound: a device such as /dev/zero never ends.
    std::string text;
    char piece[65536];
    // The last piece is usually shorter than the buffer; read then reports failure although bytes
    // arrived, and gcount keeps that piece. The next round gets 0 bytes and ends the loop.
    while (in.read(piece, sizeof piece) || in.gcount() > 0) {
        text.append(piece, static_cast<std::size_t>(in.gcount()));
        // Tested after each piece, so the text outgrows the bound by at most one piece before the
        // job is refused.
        if (text.size() > kMaxJobFileBytes)
            throw JobError(path + ": more than " + std::to_string(kMaxJobFileBytes) + " bytes, not a job file");
    }
    if (in.bad()) throw JobError(path + ": cannot be read");
    // "jobs/a.json" gives the base folder "jobs". A name without a slash gives an empty one, and
    // image paths are then left relative to the working directory.
    std::size_t slash = path.find_last_of('/');
    return ParseJobText(text, path, slash == std::string::npos ? "" : path.substr(0, slash));
}

std::vector<std::uint8_t> GenerateImage(std::uint32_t blocks, std::uint32_t seed)
{
    std::vector<std::uint8_t> image(std::size_t(blocks) * kBlockBytes);
    // Goes through the same Read that OpenImage's source uses, so the image in memory and the one
    // made on demand hold the same bytes.
    GeneratedImage(blocks, seed).Read(0, image.data(), image.size());
    return image;
}

// Pages `first` .. first + kLanes - 1 at `to`.  Each page's bytes are one
// xorshift32 sequence; the kLanes sequences step side by side.
void GeneratedImage::MakePages(std::uint64_t first, std::uint8_t* to) const
{
    // A full set of kLanes pages is written even when fewer are left in the image, so `to` needs
    // room for all of them.
    std::uint32_t x[kLanes];
    for (std::uint32_t j = 0; j < kLanes; ++j) {
        const auto b = static_cast<std::uint32_t>((first + j) / kPagesPerBlock);
        const auto p = static_cast<std::uint32_t>((first + j) % kPagesPerBlock);
        // The state of (seed, block, page); never zero.
        x[j] = (m_seed * 0x9E3779B9u) ^ (b << 8 | p) ^ 0xA5A5A5A5u;
        // Xorshift maps zero to zero, so a zero state would fill the page with zeros.
        if (x[j] == 0) x[j] = 1;
        std::uint8_t* page = to + std::size_t(j) * kPageBytes;
        // Block (high byte first), page and the low byte of the seed open the page and are
        // repeated from spare byte 8. Block 258, page 5, seed 9 gives 01 02 05 09. The rest of the
        // spare area stays 0xFF, spare byte 0 with its default bad-block mark among it.
        const std::uint8_t stamp[4] = {static_cast<std::uint8_t>(b >> 8), static_cast<std::uint8_t>(b),
                                       static_cast<std::uint8_t>(p), static_cast<std::uint8_t>(m_seed)};
        std::memset(page + kMainBytes, 0xFF, kPageBytes - kMainBytes);
        std::copy(stamp, stamp + 4, page);
        std::copy(stamp, stamp + 4, page + kMainBytes + 8);
    }
    // The kLanes states step as one vector (the compiler's, of any width),
    // four steps to a 32-bit word per page, its bytes in memory order.
    typedef std::uint32_t Lanes __attribute__((vector_size(4 * kLanes)));
    Lanes v;
    for (std::uint32_t j = 0; j < kLanes; ++j) v[j] = x[j];
    static_assert((kMainBytes - 4) % 4 == 0, "whole words");
    const std::uint32_t one = 1;
    // Finds the byte order at run time: the first byte in memory of the number 1 is 1 on a
    // little-endian machine. The shifts below depend on it, so that the image is the same on
    // either kind.
    std::uint8_t low;
    std::memcpy(&low, &one, 1);
    const bool little = low == 1;
    // Starts at 4 to leave the stamp intact.
    for (std::uint32_t k = 4; k < kMainBytes; k += 4) {
        Lanes word = {};
        for (unsigned i = 0; i < 4; ++i) {
            v ^= v << 13;
            v ^= v >> 17;
            v ^= v << 5;
            // The top byte of the state after step i becomes byte i of the word in memory: shifts
            // of 0, 8, 16, 24 on little-endian, 24, 16, 8, 0 otherwise.
            word |= (v >> 24) << (little ? 8 * i : 24 - 8 * i);
        }
        for (std::uint32_t j = 0; j < kLanes; ++j) {
            const std::uint32_t w = word[j];
            // memcpy because the caller's buffer need not be aligned for 32-bit words.
            std::memcpy(to + std::size_t(j) * kPageBytes + k, &w, 4);
        }
    }
}

// The range must lie within the image; past its end `pages - page` below would wrap. Long aligned
// stretches are made straight in the caller's buffer, the rest is copied from a window of kLanes
// pages kept in m_made. Though const, a call may refill that window, so calls on one object must
// not overlap in time.
void GeneratedImage::Read(std::uint64_t offset, std::uint8_t* to, std::size_t n) const
{
    const std::uint64_t pages = std::uint64_t(m_blocks) * kPagesPerBlock;
    while (n > 0) {
        const std::uint64_t page = offset / kPageBytes;
        const std::size_t in_page = static_cast<std::size_t>(offset % kPageBytes);
        std::size_t done;
        if (in_page == 0 && n >= std::size_t(kLanes) * kPageBytes) {
            MakePages(page, to);
            done = std::size_t(kLanes) * kPageBytes;
        } else {
            // The window stays valid until another page is needed, since a page's content never
            // changes. Small reads in sequence therefore make a set of pages once and not on each
            // call.
            if (page < m_made_first || page >= m_made_first + m_made_count) {
                // Near the end fewer than kLanes pages belong to the image. MakePages still fills
                // the whole buffer, but the count keeps the surplus from being handed out.
                m_made_count = static_cast<std::uint32_t>(std::min<std::uint64_t>(kLanes, pages - page));
                m_made_first = page;
                m_made.resize(std::size_t(kLanes) * kPageBytes);
                MakePages(page, m_made.data());
            }
            const std::size_t at = static_cast<std::size_t>(page - m_made_first) * kPageBytes + in_page;
            // Copies up to the end of the window, across page borders. What is left of the request
            // goes round the loop again, with a new window or the direct way.
            done = std::min(n, std::size_t(m_made_count) * kPageBytes - at);
            std::memcpy(to, m_made.data() + at, done);
        }
        to += done;
        offset += done;
        n -= done;
    }
}

// Null means that the job has no image. Generated images are made as they are read; an image file
// is loaded whole here, so its errors are thrown by this call.
std::unique_ptr<sim::ImageSource> OpenImage(const Job& job)
{
    if (!job.image.given) return nullptr;
    if (job.image.generated) return std::make_unique<GeneratedImage>(job.image.blocks, job.image.seed);
    struct Loaded final : sim::ImageSource {
        explicit Loaded(std::vector<std::uint8_t> b) : bytes(std::move(b)), view(bytes) {}
        std::uint64_t Size() const override { return view.Size(); }
        void Read(std::uint64_t offset, std::uint8_t* to, std::size_t n) const override { view.Read(offset, to, n); }
        // `bytes` must stay declared before `view`: members are initialised in that order, and
        // `view` is built from the filled vector.
        std::vector<std::uint8_t> bytes;
        sim::ImageBytes view;
    };
    return std::make_unique<Loaded>(LoadImage(job));
}

// Returns whole blocks in every case, or an empty vector for a job without an image.
std::vector<std::uint8_t> LoadImage(const Job& job)
{
    if (!job.image.given) return {};
    if (job.image.generated) return GenerateImage(job.image.blocks, job.image.seed);
    const std::string& path = job.image.path;
    struct stat st;
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        throw JobError(job.file + ": image " + path + " is not a file");
    // Opening at the end makes tellg give the size. The seekg below goes back to the start before
    // reading.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) throw JobError(job.file + ": image " + path + " cannot be read");
    std::streamoff size = in.tellg();
    if (size < 0) throw JobError(job.file + ": image " + path + " cannot be read");
    if (size == 0) throw JobError(job.file + ": image " + path + " is empty");
    if (static_cast<std::uint64_t>(size) > kDeviceBytes)
        throw JobError(job.file + ": image " + path + " has " + std::to_string(size) + " bytes, more than the device's " +
                       std::to_string(kDeviceBytes) + " (" + std::to_string(kDeviceBlocks) + " blocks of " +
                       std::to_string(kBlockBytes) + " bytes)");
    // Rounds up to whole blocks and fills the tail with 0xFF, the value of erased flash. A file of
    // kBlockBytes + 1 bytes gives two blocks, the second with one byte of data. The size check
    // above keeps the sum far from overflow.
    std::uint64_t blocks = (static_cast<std::uint64_t>(size) + kBlockBytes - 1) / kBlockBytes;
    std::vector<std::uint8_t> image(static_cast<std::size_t>(blocks * kBlockBytes), 0xFF);
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(image.data()), size))
        throw JobError(job.file + ": image " + path + " cannot be read");
    return image;
}

}  // namespace nandjob
