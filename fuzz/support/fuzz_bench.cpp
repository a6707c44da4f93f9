/*
 * Decodes fuzzer bytes into setting answers, runs a NAND module on a simulated programmer and
 * turns what goes wrong into findings. InputReader is a cursor that the setting callback advances
 * each time the host asks for a setting, so the order of the questions decides which bytes answer
 * which one. A Bench loads the module in its constructor, takes planted bad blocks and image
 * bytes, and makes its engine and scheme calls through Run, which hands raised errors to Judge.
 * CheckPlacesAndPages does nothing until InitializeAndPowerUp has made a scheme available. Finish
 * tears the module down and looks for leaks and recorded errors; each check reports through
 * Finding, which does not return.
 */
#include "fuzz_bench.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "BadBlockMgr.h"
#include "FlashAlg64"
#include "JobFile.h"
#include "LM_Phapi.h"
#include "ose.h"

namespace fuzz {

namespace {

// Numbers at the edges of this device (1024 blocks of 64 pages of 2048 + 64
// bytes, 20 bad blocks allowed) and of the types settings are read into.
constexpr std::uint32_t kEdgeValues[32] = {
    0,    1,    2,    3,     4,       5,        8,          16,         20,         21,        32,
    63,   64,   65,   128,   255,     256,      512,        1000,       1022,       1023,      1024,
    1025, 2048, 2112, 4096,  0xFFFF,  0x10000,  0x0FFFFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE,
};

// 64 * 1,048,576 = 67,108,864 bytes. The shift is done in unsigned int before widening, so 4096u
// << 20 would already wrap to 0.
constexpr std::uint64_t kHostHeapBytes = 64u << 20;

// One switch for the whole process, not one per bench: Finding is static and has no bench to ask.
bool findings_throw = false;

// The caller owns the result. A build without a case of its own gets the plain NandFpga.
sim::NandFpga* MakeFpga(sim::FpgaBuild build)
{
    switch (build) {
    case sim::FpgaBuild::SpeedUp: return new sim::PageEngineFpga(0xF111, 6);
    case sim::FpgaBuild::FluxDrive: return new sim::PageEngineFpga(0xF112, 2);
    default: return new sim::NandFpga;
    }
}

}  // namespace

void SetFindingsThrow(bool on) { findings_throw = on; }

std::uint32_t InputReader::Number(unsigned count)
{
    std::uint32_t v = 0;
    // Bytes 01 02 give 0x0102. With only 0x12 left, Number(2) gives 0x1200, since Byte supplies
    // zeros past the end. A count above 4 would shift the first bytes out of the 32-bit value.
    for (unsigned k = 0; k < count; ++k) v = v << 8 | Byte();
    return v;
}

std::string InputReader::Text(std::size_t count)
{
    // Asking for 5 bytes with 3 left yields those 3 and leaves the reader at its end; nothing is
    // padded.
    std::size_t n = m_at < m_size ? std::min(count, m_size - m_at) : 0;
    std::string text(reinterpret_cast<const char*>(m_data + m_at), n);
    m_at += n;
    return text;
}

std::vector<std::uint8_t> InputReader::Rest()
{
    std::vector<std::uint8_t> rest;
    if (m_at < m_size) rest.assign(m_data + m_at, m_data + m_size);
    m_at = m_size;
    return rest;
}

std::string InputReader::Line()
{
    std::string line;
    while (m_at < m_size && m_data[m_at] != '\n') line += static_cast<char>(m_data[m_at++]);
    // Steps over the newline, so "a\n\nb" reads as "a", "" and "b". An empty line and the end of
    // input both return an empty string; AtEnd tells them apart.
    if (m_at < m_size) ++m_at;
    return line;
}

void AnswerSettingsFrom(sim::SimHost& host, InputReader& input)
{
    // NAND_FUZZ_VERBOSE shows each answer (when replaying a finding).
    static const bool verbose = std::getenv("NAND_FUZZ_VERBOSE") != nullptr;
    // The lambda holds `input` by reference and moves it on with every answer. `verbose` is
    // static, so it needs no capture, and the environment is read once per process.
    host.SetSettingSource([&input](sim::SimHost& h, const std::string& name, bool text) {
        // Byte would return 0 here, which also decodes as absent; this branch only gives the end
        // of input its own log line.
        if (input.AtEnd()) {
            if (verbose) std::fprintf(stderr, "setting \"%s\": absent (end of input)\n", name.c_str());
            return;
        }
        const std::uint8_t tag = input.Byte();
        // Tag 0x5D (93) splits into kind 5 and arg 11, which picks kEdgeValues[11] = 63. Five bits
        // cannot exceed 31, so the index stays within the 32 entries.
        const unsigned kind = tag & 7, arg = tag >> 3;
        std::uint32_t value = 0;
        switch (kind) {
        case 0: break;
        case 1: value = arg; break;
        case 2: value = input.Number(1); break;
        case 3: value = input.Number(2); break;
        case 4: value = input.Number(4); break;
        case 5: value = kEdgeValues[arg]; break;
        case 6: {
            // The bytes are consumed even when the setting is numeric and the text is dropped;
            // otherwise they would be read as the tags of the next answers.
            std::string t = input.Text(arg);
            if (text) h.SetString(name, t);
            if (verbose) std::fprintf(stderr, "setting \"%s\": text \"%s\"\n", name.c_str(), text ? t.c_str() : "");
            return;
        }
        // Only kind 7 gets here: arg 0 gives 0xFFFFFFFF and arg 31 gives 0xFFFFFFE0.
        default: value = 0xFFFFFFFFu - arg; break;
        }
        if (verbose && kind == 0) std::fprintf(stderr, "setting \"%s\": absent\n", name.c_str());
        if (kind == 0) return;
        if (verbose) std::fprintf(stderr, "setting \"%s\": %u\n", name.c_str(), static_cast<unsigned>(value));
        if (text)
            h.SetString(name, std::to_string(value));
        else
            h.SetValue(name, value);
    });
}

// The inverse of the decoding in AnswerSettingsFrom; the two must change together. For example 6
// becomes the single byte 49 (6 << 3 | 1), and 300 becomes 3, 1, 44.
void EncodeSetting(std::vector<std::uint8_t>& out, bool present, std::uint32_t value)
{
    if (!present) {
        out.push_back(0);
        return;
    }
    // The table is tried first, so 16 becomes 7 << 3 | 5 = 61 and not the kind 1 code 129. What is
    // stored is the index, so reordering kEdgeValues changes the meaning of inputs already
    // encoded.
    for (unsigned a = 0; a < 32; ++a)
        if (kEdgeValues[a] == value) {
            out.push_back(static_cast<std::uint8_t>(a << 3 | 5));
            return;
        }
    if (value < 32) {
        out.push_back(static_cast<std::uint8_t>(value << 3 | 1));
    } else if (value < 0x100) {
        out.insert(out.end(), {2, static_cast<std::uint8_t>(value)});
    } else if (value < 0x10000) {
        out.insert(out.end(), {3, static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
    } else if (value >= 0xFFFFFFE0u) {
        // The difference is at most 31 in this range, so it fits the five argument bits:
        // 0xFFFFFFE0 becomes 31 << 3 | 7 = 255.
        out.push_back(static_cast<std::uint8_t>((0xFFFFFFFFu - value) << 3 | 7));
    } else {
        out.push_back(4);
        for (int k = 3; k >= 0; --k) out.push_back(static_cast<std::uint8_t>(value >> (8 * k)));
    }
}

void EncodeTextSetting(std::vector<std::uint8_t>& out, const std::string& text)
{
    // 31 is the largest length five bits can hold. A text of 40 characters becomes tag 254 and its
    // first 31 bytes; an empty text becomes the lone tag 6, which still sets a text setting,
    // unlike absent.
    const std::size_t n = std::min<std::size_t>(text.size(), 31);
    out.push_back(static_cast<std::uint8_t>(n << 3 | 6));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

Bench::Bench(sim::FpgaBuild build) : m_fpga(MakeFpga(build))
{
    // A baseline taken before the module loads, so that Finish reports only if the list has grown
    // during this bench.
    m_process_errors_before = ose::ProcessErrors().size();
    ose::ConsoleClear();
    // Ownership passes to the programmer here; m_fpga remains as a plain pointer for planting
    // faults and reading errors, and must never be deleted.
    m_programmer = std::make_unique<sim::Programmer>(std::unique_ptr<sim::Fpga>(m_fpga));
    sim::SimHost& host = m_programmer->Host();
    host.SetHeapLimit(kHostHeapBytes);
    host.SetJobType(1);
    host.SetCurrentOp(10);  // program and verify
    for (int dut = 0; dut < 4; ++dut) m_fpga->SetSocketPresent(dut, true);
    host.SetSocketsInJob(0xF);
    m_programmer->LoadModule();
    KSAlgorithm* algo = m_programmer->Handshake();
    if (!algo) Finding("the module did not answer signal 3");
    // Finding does not return, so algo is not null here. The cast is unchecked and relies on the
    // module answering with a StdNand.
    m_nand = static_cast<StdNand*>(algo);
}

Bench::~Bench()
{
    if (!m_finished) m_programmer->Destroy();
    // Puts erased bytes back over each planted range so the next bench finds the shared image
    // blank. The offsets count from the start of that image, which m_image must still point at.
    for (const auto& range : m_shared_dirty)
        std::fill_n(m_image->begin() + static_cast<std::ptrdiff_t>(range.first), range.second, 0xFF);
}

void Bench::Finish()
{
    // Set before Destroy, so that when a finding throws out of this method the destructor does not
    // send signal 4 a second time.
    m_finished = true;
    if (!m_programmer->Destroy()) Finding("the module did not answer signal 4");
    // Leaks can be counted only after Destroy, when the module has had its chance to free
    // everything. The first failed check ends the method, so later ones go unreported.
    if (LM_Phapi::PoolBlocksInUse() != 0)
        Finding(std::to_string(LM_Phapi::PoolBlocksInUse()) + " pool blocks left after signal 4");
    sim::SimHost& host = m_programmer->Host();
    if (host.LiveAllocations() != 0)
        Finding(std::to_string(host.LiveAllocations()) + " host heap blocks left after signal 4");
    for (const std::string& e : host.Errors()) Finding("the host refused a call: " + e);
    for (const std::string& e : m_programmer->Bus().ProtocolErrors()) Finding("bus protocol error: " + e);
    for (const std::string& e : m_fpga->AllProtocolErrors()) Finding("protocol error: " + e);
    const std::vector<std::string> errors = ose::ProcessErrors();
    if (errors.size() > m_process_errors_before) Finding("process error: " + errors.back());
}

// Needs both flags: Initialize must have returned without raising, and the engine must have marked
// its scheme ready.
BadBlockMgr* Bench::Scheme() { return m_initialized && m_nand->m_SchemeReady ? m_nand->m_bb_mgr_p : nullptr; }

void Bench::PlantBadBlock(int dut, std::uint32_t block)
{
    sim::NandPart& part = m_fpga->Part(dut);
    // Data occupies columns 0 to 2047, so column 2048 is the first spare byte.
    part.Poke(block, 0, 2048, {0x00});
    part.Poke(block, 1, 2048, {0x00});
    part.Faults().FailErase(block, sim::Persistence::Persistent);
}

void Bench::SetImage(std::vector<std::uint8_t> image)
{
    // Moved into the member first, so the host is given a vector that outlives this call, not the
    // parameter.
    m_own_image = std::move(image);
    m_image = &m_own_image;
    m_programmer->Host().UseImage(*m_image);
}

void Bench::UseDeviceImage()
{
    // Built on the first call and kept for the whole process. Every bench gets the same vector,
    // which is why PlantImage records its writes to it.
    static std::vector<std::uint8_t> device(std::size_t(nandjob::kDeviceBlocks) * nandjob::kBlockBytes, 0xFF);
    m_image = &device;
    m_programmer->Host().UseImage(*m_image);
}

// Returns a copy, so callers may change it freely. Planted blocks come first, then erased bytes
// past the host's image, then the image itself. HostImageBlocks rounds down, so an incomplete last
// block counts as past the image.
std::vector<std::uint8_t> Bench::WindowBytes(std::uint32_t block) const
{
    auto planted = m_planted.find(block);
    if (planted != m_planted.end()) return planted->second;
    if (block >= HostImageBlocks()) return std::vector<std::uint8_t>(nandjob::kBlockBytes, 0xFF);
    const std::uint8_t* from = m_image->data() + std::size_t(block) * nandjob::kBlockBytes;
    return std::vector<std::uint8_t>(from, from + nandjob::kBlockBytes);
}

void Bench::PlantImage(std::uint32_t block, std::uint32_t page, std::uint32_t column, const std::uint8_t* bytes,
                       std::size_t count)
{
    const std::size_t at = std::size_t(page) * nandjob::kPageBytes + column;
    // Besides ignoring a start past the block, this keeps the subtraction below from wrapping. A
    // plant of 10 bytes starting 4 before the block's end writes 4 and never touches the next
    // block.
    if (at >= nandjob::kBlockBytes) return;
    count = std::min(count, nandjob::kBlockBytes - at);
    if (block < HostImageBlocks()) {
        const std::size_t from = std::size_t(block) * nandjob::kBlockBytes + at;
        std::copy(bytes, bytes + count, m_image->begin() + static_cast<std::ptrdiff_t>(from));
        if (m_image != &m_own_image) m_shared_dirty.push_back({from, count});
        return;
    }
    auto planted = m_planted.find(block);
    // The first plant starts from a whole erased block; later plants in that block add to the same
    // copy.
    if (planted == m_planted.end()) planted = m_planted.emplace(block, WindowBytes(block)).first;
    std::copy(bytes, bytes + count, planted->second.begin() + static_cast<std::ptrdiff_t>(at));
}

std::vector<std::uint8_t> Bench::ImageBytes(std::uint32_t block, std::uint32_t page, std::uint32_t column,
                                            std::size_t count) const
{
    const std::vector<std::uint8_t> bytes = WindowBytes(block);
    // Clamping the start makes a position past the block return an empty vector instead of forming
    // iterators out of range.
    const std::size_t at = std::min<std::size_t>(std::size_t(page) * nandjob::kPageBytes + column, bytes.size());
    const std::size_t n = std::min(count, bytes.size() - at);
    return std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                     bytes.begin() + static_cast<std::ptrdiff_t>(at + n));
}

ImagePageInfo Bench::WindowOver(std::vector<std::uint8_t>& bytes, std::uint32_t first, std::uint32_t count) const
{
    const std::uint64_t offset = std::uint64_t(first) * nandjob::kBlockBytes;
    ImagePageInfo window{};
    window.beg_data_p = bytes.data();
    // Points at the last byte, not one past it. The window borrows `bytes`, so the vector must
    // stay alive and keep its size while the window is in use.
    window.end_data_p = bytes.data() + std::size_t(count) * nandjob::kBlockBytes - 1;
    window.data_offset = static_cast<std::uint32_t>(offset);
    window.data_offset_hi = static_cast<std::uint32_t>(offset >> 32);
    window.first_block = first;
    window.num_blocks = count;
    window.stream_offset = ~std::uint64_t(0);
    return window;
}

bool Bench::Program(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint8_t> bytes;
    for (std::uint32_t b = first; b < first + count; ++b) {
        const std::vector<std::uint8_t> block = WindowBytes(b);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    // Made only once the buffer is complete, since a growing vector may move its storage and leave
    // the window's pointers dangling.
    ImagePageInfo window = WindowOver(bytes, first, count);
    int result = 0;
    const bool ran = Run("Program", [&] { result = static_cast<AlgImagePaging*>(m_nand)->Program(window); });
    if (ran && result != 0 && std::getenv("NAND_FUZZ_VERBOSE"))
        std::fprintf(stderr, "Program of blocks %u.. answered %d\n", static_cast<unsigned>(first), result);
    // A nonzero answer is a refusal, not a finding: the caller just gets false.
    return ran && result == 0;
}

bool Bench::InitializeAndPowerUp()
{
    if (!Run("Initialize", [&] { m_nand->Initialize(); })) return false;
    // Set between the two calls, so the scheme can still be reached when PowerUp raises.
    m_initialized = true;
    return Run("PowerUp", [&] { m_nand->PowerUp(); });
}

// Returning from here means the error was acceptable, and Run then answers false.
void Bench::Judge(const char* what, const sim::HostException& e)
{
    if (std::getenv("NAND_FUZZ_VERBOSE")) {
        std::fprintf(stderr, "%s raised %s\n", what, e.what());
        const std::vector<std::string>& log = m_programmer->Host().EventLog();
        // Prints at most the last eight entries: with 11 the loop starts at 3. The size test
        // prevents unsigned wrap on a shorter log.
        for (std::size_t k = log.size() > 8 ? log.size() - 8 : 0; k < log.size(); ++k)
            std::fprintf(stderr, "    event log: %s\n", log[k].c_str());
    }
    // 32 is the module's own consistency check: outside input must never reach it.
    if (e.code == 32) Finding(std::string(what) + " failed a consistency check: " + e.what());
    if (e.code == 553 && (!e.has_message || e.message.empty()))
        Finding(std::string(what) + " raised 553 without saying what was wrong: " + e.what());
}

void Bench::CheckPlacesAndPages(std::uint32_t limit, const std::vector<std::uint32_t>& more_blocks)
{
    BadBlockMgr* scheme = Scheme();
    if (!scheme) return;
    const std::uint16_t active = m_programmer->Host().ActiveDuts();
    std::uint32_t blocks = 0;
    if (!Run("NumBlocksProgGet", [&] { blocks = scheme->NumBlocksProgGet(); })) return;
    if (blocks > limit) blocks = limit;
    for (std::uint32_t logical = 0; logical < blocks; ++logical) {
        std::uint32_t phys[4] = {0, 0, 0, 0};
        // An error here has already been judged by Run, so the loop goes on with the next block.
        if (!Run("BlockNumTranslate", [&] { scheme->BlockNumTranslate(logical, phys); })) continue;
        for (int dut = 0; dut < 4; ++dut)
            if ((active >> dut & 1) && phys[dut] >= scheme->m_dev_blocks && phys[dut] != 0xFFFFFFFFu)
                Finding("logical block " + std::to_string(logical) + " placed on block " + std::to_string(phys[dut]) +
                        " of DUT " + std::to_string(dut) + ", past the device");
    }

    // The image's blocks, the planted ones and the others asked for, in one window each (a block
    // past the host's image: erased bytes, as nandjob hands it).
    std::set<std::uint32_t> asked(more_blocks.begin(), more_blocks.end());
    // (of a device-sized image only the first blocks: the rest is erased bytes)
    for (std::uint32_t b = 0; b < HostImageBlocks() && b < 16; ++b) asked.insert(b);
    // Where many schemes keep blocks of their own: the last two logical blocks.
    for (std::uint32_t k = 1; k <= 2 && k <= blocks; ++k) asked.insert(blocks - k);
    for (const auto& planted : m_planted) asked.insert(planted.first);
    const std::uint32_t page_bytes = scheme->m_page_sz_bytes;
    for (std::uint32_t b : asked) {
        // `blocks` was already cut to `limit`, so with 1000 blocks and a limit of 100 the "last
        // two" are 99 and 98, and anything asked for from 100 on is skipped.
        if (b >= blocks) continue;
        std::vector<std::uint8_t> bytes = WindowBytes(b);
        // `bytes` and its window live through the whole page loop, because the scheme may hand out
        // pointers into them.
        ImagePageInfo window = WindowOver(bytes, b, 1);
        for (std::uint32_t page = 0; page < scheme->m_pages_per_blk; ++page) {
            BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
            std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
            std::uint32_t words = 0;
            if (!Run("PageDataGet", [&] {
                    scheme->PageDataGet(b, page, mode, data, window);
                    words = scheme->NumWordsProgPerPageGet(b, page);
                }))
                continue;
            const std::uint32_t bytes_handed = words * scheme->m_dev_word_size;
            if (bytes_handed > page_bytes)
                Finding("a page of " + std::to_string(bytes_handed) + " bytes, more than a page");
            // In common mode only data[0] is read; in any other mode each of the four sockets has
            // its own pointer, and null ones are skipped.
            const int buffers = mode == BadBlockMgr::DATA_MODE_COMMON ? 1 : 4;
            // Volatile keeps the compiler from dropping the reads as unused; without them the
            // sanitizers would not notice a bad pointer or length.
            volatile std::uint32_t sum = 0;
            for (int k = 0; k < buffers; ++k)
                if (data[k])
                    for (std::uint32_t i = 0; i < bytes_handed; ++i) sum = sum + data[k][i];
        }
    }
}

void Bench::Finding(const std::string& what)
{
    // Run catches only HostException, so a FindingError thrown from Judge or from inside a call
    // passes through it to the test.
    if (findings_throw) throw FindingError(what);
    std::fprintf(stderr, "== finding: %s\n", what.c_str());
    // abort need not flush stdio buffers, so the message is pushed out first.
    std::fflush(stderr);
    std::abort();
}

void WriteSeedsIfAsked(SeedWriter write)
{
    const char* folder = std::getenv("NAND_FUZZ_WRITE_SEEDS");
    if (!folder) return;
    if (write) write(folder);
    // Exits even when `write` is null, so fuzzing never starts while the variable is set.
    std::exit(0);
}

void WriteSeed(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes)
{
    ::mkdir(folder.c_str(), 0777);
    // The result of mkdir is not checked, as the folder may already exist. If it could not be
    // made, opening the file fails, the write does nothing, and the single test below catches it.
    std::ofstream out(folder + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
        std::exit(1);
    }
}

}  // namespace fuzz
