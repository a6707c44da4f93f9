// The job file of nandjob: what a production engineer sets up for one job on
// the four-socket programmer, read from JSON and checked before anything runs.
//
//   {
//     "settings":   { "Bad block handling type": 1, "BB: max allowed": 20 },
//     "image":      "image.bin"  or  { "blocks": 12, "seed": 1 },
//     "sockets":    { "1": { "bad blocks": [5, { "block": 9, "marks": [{ "page": 63, "spare byte": 0 }] }],
//                            "faults": [ ... ] },
//                     "2": { "present": false } },
//     "operations": ["erase", "blankcheck", "program", "verify", "read"],
//     "fpga": "standard", "devices": 1, "read socket": 1,
//     "map 0": ["0-1023"], "map 1": [0, 1, "4-10"]
//   }
//
// Sockets are the numbers the host shows (1-4; socket n is DUT index 4 - n);
// a socket the file does not name is empty.  An image file is raw pages of
// 2048 main + 64 spare bytes, 64 pages a block; a shorter image is the image
// of the device's first blocks.  An image object is generated (see
// GenerateImage) so that examples and tests need no binary files.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FaultInjector.h"
#include "ImageSource.h"

namespace nandjob {

// The part's geometry, as the image and the dumps lay it out.
constexpr std::uint32_t kDeviceBlocks = 1024;
constexpr std::uint32_t kPagesPerBlock = 64;
constexpr std::uint32_t kMainBytes = 2048;
constexpr std::uint32_t kSpareBytes = 64;
constexpr std::uint32_t kPageBytes = kMainBytes + kSpareBytes;
constexpr std::uint32_t kBlockBytes = kPageBytes * kPagesPerBlock;
constexpr std::uint64_t kDeviceBytes = std::uint64_t(kBlockBytes) * kDeviceBlocks;
constexpr int kSockets = 4;
constexpr std::uint32_t kMaxDeviceSets = 100;

// A job file that cannot be run as written; the text says where and why.
class JobError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Setting {
    std::string name;
    bool is_text = false;
    std::uint32_t value = 0;
    std::string text;
};

// One spare byte of one page that carries a bad-block mark.
struct MarkPlace {
    std::uint32_t page = 0;
    std::uint32_t spare_byte = 0;
};

struct BadBlock {
    std::uint32_t block = 0;
    std::vector<MarkPlace> marks;  // by default spare byte 0 of pages 0 and 1
};

// One fault of the simulated part's list, planted into a socket's part:
//   {"kind": "program fail", "block": b, "page": p, "keep data": true, "once": false}
//   {"kind": "erase fail", "block": b}
//   {"kind": "stored bit flip" | "read bit flip", "block": b, "page": p, "column": c, "mask": m}
//   {"kind": "byte after erase", "block": b, "page": p, "column": c, "value": v}
//   {"kind": "stuck busy", "polls": n | "forever", "operation": "any" | "read" | "program" | "erase" | "reset"}
//   {"kind": "wrong id", "bytes": [173, 241], "from block": b}
//   {"kind": "missing id", "from block": b}
// Blocks and pages are the part's own; a column is a byte of the 2112-byte
// page (spare byte k = column 2048 + k).  "once": true makes a fault one-shot
// (the default for read bit flips and stuck busy), false persistent.
struct FaultEntry {
    std::string kind;
    std::function<void(sim::FaultInjector&)> plant;
};

struct SocketSetup {
    bool present = false;
    std::vector<BadBlock> bad_blocks;
    std::vector<FaultEntry> faults;
};

enum class Operation { Erase, BlankCheck, Program, Verify, Read };
const char* OperationName(Operation op);

struct ImageSpec {
    bool given = false;
    bool generated = false;
    std::string path;             // resolved against the job file's folder
    std::uint32_t blocks = 0;     // generated images
    std::uint32_t seed = 0;
};

// A selection map as the job file states it (absent: the runner's default).
struct MapSpec {
    bool given = false;
    std::vector<bool> selected;   // one entry per device block
};

struct Job {
    std::string file;
    std::vector<Setting> settings;  // in file order
    ImageSpec image;
    std::array<SocketSetup, kSockets> sockets;  // [n - 1] = socket n
    std::vector<Operation> operations;
    std::string fpga = "standard";  // "speed-up" (0xF111 revision 6), "flux-drive" (0xF112 revision 2)
    std::uint32_t devices = 1;
    int read_socket = 0;            // 1-4; the lowest present socket unless given
    std::array<MapSpec, 2> maps;    // [0] = erase map, [1] = program/verify/blank-check map

    bool Does(Operation op) const;
    // DUT mask of the present sockets (bit i = DUT i = socket 4 - i).
    std::uint8_t PresentDuts() const;
};

inline int DutOfSocket(int socket) { return kSockets - socket; }
inline int SocketOfDut(int dut) { return kSockets - dut; }

// Reads and checks a job file; JobError for anything that cannot run.
Job ParseJobFile(const std::string& path);
// The same for a text already in memory; base_dir resolves the image path.
Job ParseJobText(const std::string& text, const std::string& name, const std::string& base_dir);

// The job's image padded with 0xFF to whole blocks; empty when the job names
// none.  JobError when the file cannot be read, is empty or exceeds the device.
std::vector<std::uint8_t> LoadImage(const Job& job);

// A deterministic image of whole blocks: main bytes 0-3 of every page carry
// the block (high, low byte), the page and the seed's low byte, the rest of
// the main area pseudo-random bytes of (seed, block, page); the spare area is
// 0xFF but for bytes 8-11, which repeat the main area's first four bytes
// (spare byte 0, the factory mark position, stays 0xFF).
std::vector<std::uint8_t> GenerateImage(std::uint32_t blocks, std::uint32_t seed);

// The same image made a piece at a time as the host reads it, so that a job
// need not hold a whole device's image beside its devices.
class GeneratedImage final : public sim::ImageSource {
public:
    GeneratedImage(std::uint32_t blocks, std::uint32_t seed) : m_blocks(blocks), m_seed(seed) {}
    std::uint64_t Size() const override { return std::uint64_t(m_blocks) * kBlockBytes; }
    void Read(std::uint64_t offset, std::uint8_t* to, std::size_t n) const override;

private:
    static constexpr std::uint32_t kLanes = 16;  // pages made side by side
    void MakePages(std::uint64_t first, std::uint8_t* to) const;

    std::uint32_t m_blocks;
    std::uint32_t m_seed;
    // The pages last made for a read of part of them (the stream reads a
    // page in pieces); room for kLanes pages, of which m_made_count are the image's.
    mutable std::vector<std::uint8_t> m_made;
    mutable std::uint64_t m_made_first = 0;
    mutable std::uint32_t m_made_count = 0;
};

// The job's image for the host: a generated image is made as it is read, an
// image file is read whole (as LoadImage); null when the job names none.
std::unique_ptr<sim::ImageSource> OpenImage(const Job& job);

}  // namespace nandjob
