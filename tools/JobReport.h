// What nandjob leaves behind: result.json, the socket table on standard
// output, and the files of the output folder, each written whole or not at all.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "JobFile.h"
#include "JobRunner.h"

namespace nandjob {

// "program", "verify", ... for a DEV_OP_E code; "op N" for others.
std::string FailureOperationName(std::uint32_t op);
// "program at block 7 page 3 (address 0x00007003, data 0x0000), device block 8":
// the place as the raising routine lays out its address, and the socket's
// device block of a logical one.
std::string FailureText(const FailureRecord& f);
// `the module never read the setting "X" during the job (did you mean "Y"?)`.
std::string UnreadSettingText(const UnreadSetting& u);

// The result as JSON text (see the README for its keys).
std::string ResultJson(const Job& job, const JobResult& result);
// The short human summary: a table of sockets per device set.
std::string SummaryText(const Job& job, const JobResult& result);
// The algorithm's error as one line: code, file, line and message (the
// event log's last lines are in error.log_tail).
std::string ErrorText(const AlgorithmError& error);

// Writes a file through a temporary name and a rename, so that a reader
// never sees half of it.  The writer gets the open stream; JobError when
// anything fails (the temporary is removed).
void WriteFileWhole(const std::string& path, const std::function<void(std::FILE*)>& writer);
void WriteFileWhole(const std::string& path, const std::string& text);

// Creates the folder (and its parents) when needed; JobError otherwise.
void MakeFolder(const std::string& path);
// Removes the results of a run: result.json first, then the dumps, the read
// data and the set folders.
void ClearResults(const std::string& dir);
// ClearResults and the logs: what an earlier run may have left.
void ClearOutputs(const std::string& dir);

}  // namespace nandjob
