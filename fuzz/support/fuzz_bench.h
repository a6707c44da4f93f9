// What the harnesses share: a reader of the fuzzer's bytes, the simulated
// programmer as nandjob builds it, and the checks that turn a run into a
// finding.
//
// A finding ends the process with abort() after a line on standard error,
// so libFuzzer keeps the input (in the test suite, which replays kept
// inputs, it throws FindingError instead): an internal consistency check (error 32) or
// a 553 without a text raised on outside input, a call the simulated host
// refused, a protocol error of the bus, controller or parts, an error of the
// module's process, or pool or host-heap blocks left after signal 4.  The
// sanitizers add every overrun, use after free and undefined operation;
// libFuzzer's -timeout an endless loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "JobFile.h"
#include "NandFpga.h"
#include "PageEngineFpga.h"
#include "Programmer.h"
#include "SimHost.h"
#include "StdNand.h"

namespace fuzz {

// A finding, where findings throw (SetFindingsThrow).
class FindingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// true: findings throw FindingError (the test suite); false: they abort.
void SetFindingsThrow(bool on);

// The harnesses' bodies: one input each.
void RunJobFileInput(const std::uint8_t* data, std::size_t size);
void RunSchemeSettingsInput(const std::uint8_t* data, std::size_t size);
void RunSchemeTablesInput(const std::uint8_t* data, std::size_t size);

// The fuzzer's bytes, read front to back; past the end every read answers 0
// (and Text an empty text).
class InputReader {
public:
    InputReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool AtEnd() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    // `count` bytes, most significant first.
    std::uint32_t Number(unsigned count);
    // Up to `count` bytes as they are.
    std::string Text(std::size_t count);
    // Everything not read yet.
    std::vector<std::uint8_t> Rest();
    // The text up to the next newline (which is consumed); the whole rest
    // when there is none.
    std::string Line();

private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

// The answers to the settings the module asks for and the job did not set,
// one coded answer each from `input`, in the order they are first asked.  An
// answer is a tag byte t, kind t & 7 and argument a = t >> 3 (0..31), then
// its payload:
//   0  absent                     4  the next 4 bytes, most significant first
//   1  the number a               5  the a-th of 32 values at the edges of the
//   2  the next byte                 device and of the types (kEdgeValues)
//   3  the next 2 bytes           6  a text of the next a bytes (as a number: absent)
//                                 7  0xFFFFFFFF - a
// A setting read as text takes a number's decimal digits.  The input's end
// answers absent from there on.  `input` must outlive the host's use of it.
void AnswerSettingsFrom(sim::SimHost& host, InputReader& input);

// Appends the code of one answer: a number, or absent.
void EncodeSetting(std::vector<std::uint8_t>& out, bool present, std::uint32_t value);
// Appends the code of a text answer (at most 31 bytes).
void EncodeTextSetting(std::vector<std::uint8_t>& out, const std::string& text);

// The simulated programmer with four present sockets, the module loaded and
// signal 3 answered; the host's heap is limited to 64 MB as a real host's is.
class Bench {
public:
    explicit Bench(sim::FpgaBuild build);
    // Signal 4 unless Finish ran.
    ~Bench();
    Bench(const Bench&) = delete;
    Bench& operator=(const Bench&) = delete;

    sim::SimHost& Host() { return m_programmer->Host(); }
    sim::NandFpga& Fpga() { return *m_fpga; }
    sim::NandPart& Part(int dut) { return m_fpga->Part(dut); }
    StdNand& Nand() { return *m_nand; }
    // The engine's scheme after Initialize (null before, or when it raised).
    BadBlockMgr* Scheme();

    // A factory bad block: 0x00 at spare byte 0 of pages 0 and 1, and an erase that fails.
    void PlantBadBlock(int dut, std::uint32_t block);
    // The job's image (whole blocks), as the host holds it.
    void SetImage(std::vector<std::uint8_t> image);
    // A whole device's image of erased bytes, shared by the runs of the
    // process (136 MB, made once); what a run plants in it is erased again
    // when its bench ends.
    void UseDeviceImage();
    // Bytes of image block `block` from `column` of `page` on: in the host's
    // image where it holds the block, and in the windows handed out for it
    // (a block past the host's image is erased bytes but for these).
    void PlantImage(std::uint32_t block, std::uint32_t page, std::uint32_t column, const std::uint8_t* bytes,
                    std::size_t count);
    // `count` bytes of image block `block` from `column` of `page` on, as a
    // window hands them out.
    std::vector<std::uint8_t> ImageBytes(std::uint32_t block, std::uint32_t page, std::uint32_t column,
                                         std::size_t count) const;

    // Runs `call` as the host runs a module call: an error the module raises
    // ends it, and is judged (a finding when it is no clear error).  True
    // when the call ran to its end.
    template <class Call>
    bool Run(const char* what, Call call)
    {
        try {
            call();
            return true;
        } catch (const sim::HostException& e) {
            Judge(what, e);
            return false;
        }
    }
    // Initialize, then PowerUp; false when either raised.
    bool InitializeAndPowerUp();

    // After a power-up: every logical block below the scheme's program count
    // (at most `limit`) translated on each socket, and every page the scheme
    // hands out for the image's first 16 blocks, the planted ones, the last two below
    // the program count and `more_blocks` read through, each block in a
    // window of its own as the host hands it.
    // A place on an active socket must be a device block or 0xFFFFFFFF; a
    // page pointer must point at a whole page the module owns (the
    // sanitizers see to that).
    void CheckPlacesAndPages(std::uint32_t limit, const std::vector<std::uint32_t>& more_blocks = {});
    // The engine's Program over one window of image blocks [first, first + count).
    bool Program(std::uint32_t first, std::uint32_t count);

    // Signal 4, then the findings of the run (see above).
    void Finish();

    [[noreturn]] static void Finding(const std::string& what);

private:
    void Judge(const char* what, const sim::HostException& e);

    sim::NandFpga* m_fpga;  // owned by the programmer
    std::unique_ptr<sim::Programmer> m_programmer;
    StdNand* m_nand = nullptr;
    // The bytes of image block `block` as a window hands them out.
    std::vector<std::uint8_t> WindowBytes(std::uint32_t block) const;
    ImagePageInfo WindowOver(std::vector<std::uint8_t>& bytes, std::uint32_t first, std::uint32_t count) const;

    std::uint32_t HostImageBlocks() const { return static_cast<std::uint32_t>(m_image->size() / nandjob::kBlockBytes); }

    std::vector<std::uint8_t> m_own_image;
    std::vector<std::uint8_t>* m_image = &m_own_image;                // what the host reads
    std::map<std::uint32_t, std::vector<std::uint8_t>> m_planted;    // blocks past the host's image with planted bytes
    std::vector<std::pair<std::size_t, std::size_t>> m_shared_dirty;  // planted ranges of the shared image
    bool m_initialized = false;
    bool m_finished = false;
    std::size_t m_process_errors_before = 0;
};

// "<folder>/<name>" of every seed file a harness writes with
// NAND_FUZZ_WRITE_SEEDS=<folder>: the seed's bytes.
void WriteSeed(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes);

// The seeds of a harness, into `folder`.
using SeedWriter = void (*)(const std::string& folder);
// LLVMFuzzerInitialize's work: with NAND_FUZZ_WRITE_SEEDS set, the seeds
// into that folder (`write` null: none), then the process ends.
void WriteSeedsIfAsked(SeedWriter write);

}  // namespace fuzz

// A harness's libFuzzer entry points (left out where NAND_FUZZ_NO_ENTRY is
// defined, as in the test suite's replay): `run` takes each input, `write`
// writes the seeds (null: none).
#ifndef NAND_FUZZ_NO_ENTRY
#define NAND_FUZZ_ENTRY_POINTS(run, write)                                                 \
    extern "C" int LLVMFuzzerInitialize(int*, char***)                                     \
    {                                                                                      \
        fuzz::WriteSeedsIfAsked(write);                                                    \
        return 0;                                                                          \
    }                                                                                      \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)     \
    {                                                                                      \
        run(data, size);                                                                   \
        return 0;                                                                          \
    }                                                                                      \
    static_assert(true, "")
#else
#define NAND_FUZZ_ENTRY_POINTS(run, write) [[maybe_unused]] static const fuzz::SeedWriter nand_fuzz_seed_writer = write
#endif
