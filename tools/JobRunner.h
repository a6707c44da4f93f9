// Runs one job on the simulated programmer as the host does: signal 3,
// Initialize, then for each device set PowerUp, IDCheck, the job's
// operations, PowerDown, and last signal 4.
//
// One job per process: the module keeps state for its whole life (as on the
// target), so a process that ran a job must not run another.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "FailureAddress.h"
#include "JobFile.h"

namespace nandjob {

// One DeviceFailReport as the host received it, for one socket it names.
struct FailureRecord {
    std::uint32_t op = 0;        // DEV_OP_E
    std::uint8_t dut_mask = 0;   // DUT mask, bit i = DUT i
    std::uint32_t address = 0;   // as the report gave it; `place` says what it means
    std::uint16_t data = 0;      // the word the raising routine attaches
    std::string during;          // the host call under way: "PowerUp", "Program", ...
    DecodedAddress place;
    // The socket's device block of `place`: the block itself for a device
    // block, the scheme's placement for a logical one; -1 when none.
    std::int64_t physical_block = -1;
};

struct OperationResult {
    std::string name;            // "powerup", "idcheck", "erase", ...
    int result = 0;
    bool ran = true;             // false: left out, `note` says why
    std::string note;
    bool judged = true;          // PowerUp's and PowerDown's results are not
    bool ok = true;
    double device_seconds = 0;   // modeled time the operation took on the slowest socket
};

struct SocketResult {
    bool present = false;
    bool passed = false;
    std::vector<FailureRecord> failures;      // the reports naming this socket's DUT
    std::string first_failure;                // for the summary; empty when passed
    std::vector<std::uint32_t> bad_blocks;    // found at power-up
    // Physical block of each logical block below the scheme's program count;
    // -1 where the scheme gives none.
    std::vector<std::int64_t> block_map;
    std::string dump;                         // file name of the device dump, relative to the output folder
};

struct SetResult {
    std::vector<OperationResult> operations;
    std::array<SocketResult, kSockets> sockets;  // [n - 1] = socket n
    std::string read_file;                       // read data, relative to the output folder
    std::vector<std::string> protocol_errors;    // of the simulated bus, controller and parts
    std::vector<std::string> warnings;           // e.g. a listed bad block the scheme did not see as bad
    bool all_operations_ran = true;              // no operation of the job was left out
};

// An error the algorithm raised through ExceptionThrow.
struct AlgorithmError {
    bool raised = false;
    std::uint32_t code = 0;
    std::uint32_t line = 0;
    std::string file;
    std::string message;
    std::string during;          // the host call it broke off
    std::vector<std::string> log_tail;  // the event log's last lines when it was raised
};

// A job setting the module never asked for during the job.
struct UnreadSetting {
    std::string name;
    std::string nearest;         // the closest name the module did ask for, when one is close; else empty
    std::string note;            // e.g. that the module reads that name as text
};

struct JobResult {
    std::vector<SetResult> sets;
    AlgorithmError error;        // set: the job could not run, nothing else is a result
    double host_cpu_seconds = 0;
    double device_seconds = 0;   // modeled, the longest socket's time
    std::uint64_t pages_programmed = 0;   // page programs on the busiest socket, all sets
    double program_device_seconds = 0;    // modeled time of every program operation
    std::vector<UnreadSetting> unread_settings;
    bool Passed() const;         // every present socket of every set passed
    bool AllOperationsRan() const;  // in every device set
};

struct RunOptions {
    std::string out_dir;         // empty: no files (benchmark)
    bool dumps = true;           // false: no socketN.bin and no read.bin
    // Called on every stop-request poll of a long operation; may print progress.
    std::function<void(const std::string& operation, std::uint32_t polls, std::uint32_t expected)> progress;
};

// The image must come from OpenImage(job) (an empty source when that is
// null) or LoadImage(job).  Throws JobError only for trouble with the output
// folder.
JobResult RunJob(const Job& job, const sim::ImageSource& image, const RunOptions& options);
JobResult RunJob(const Job& job, const std::vector<std::uint8_t>& image, const RunOptions& options);

}  // namespace nandjob
