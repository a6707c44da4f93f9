#include "NandJobMain.h"

#include <chrono>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

#include "JobFile.h"
#include "JobReport.h"
#include "JobRunner.h"
#include "SchemeList.h"

namespace nandjob {

namespace {

constexpr int kExitPassed = 0;
constexpr int kExitFailed = 1;
constexpr int kExitCannotRun = 2;

int RunCommand(const std::string& job_path, const std::string& out_dir, std::ostream& out, std::ostream& err,
               bool progress)
{
    Job job;
    std::vector<std::uint8_t> image;
    try {
        job = ParseJobFile(job_path);
        image = LoadImage(job);
        MakeFolder(out_dir);
        ClearOutputs(out_dir);
    } catch (const JobError& e) {
        err << "nandjob: " << e.what() << "\n";
        return kExitCannotRun;
    }

    RunOptions options;
    options.out_dir = out_dir;
    auto last = std::chrono::steady_clock::now();
    bool shown = false;
    if (progress) {
        options.progress = [&](const std::string& op, std::uint32_t polls, std::uint32_t expected) {
            auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(200)) return;
            last = now;
            shown = true;
            err << "\r" << op << ": block " << polls;
            if (expected) err << " of " << expected;
            err << "        " << std::flush;
        };
    }
    JobResult result;
    try {
        result = RunJob(job, image, options);
    } catch (const JobError& e) {
        ClearResults(out_dir);
        if (shown) err << "\n";
        err << "nandjob: " << e.what() << "\n";
        return kExitCannotRun;
    }
    if (shown) err << "\r" << std::string(60, ' ') << "\r" << std::flush;
    if (result.error.raised) {
        ClearResults(out_dir);  // dumps of earlier device sets are no result of a job that broke off
        err << "nandjob: the job could not run: " << ErrorText(result.error) << "\n"
            << "nandjob: see " << out_dir << "/eventlog.txt and " << out_dir << "/console.txt\n";
        return kExitCannotRun;
    }
    try {
        WriteFileWhole(out_dir + "/result.json", ResultJson(job, result));
    } catch (const JobError& e) {
        err << "nandjob: " << e.what() << "\n";
        return kExitCannotRun;
    }
    out << SummaryText(job, result) << "output: " << out_dir << "/\n";
    return result.Passed() ? kExitPassed : kExitFailed;
}

int SchemesCommand(std::ostream& out)
{
    char line[256];
    std::snprintf(line, sizeof line, "%5s  %-45s %s\n", "ID", "name", "file");
    out << line;
    for (const SchemeEntry& e : RegisteredSchemes()) {
        if (!e.answered) {
            out << "    ?  " << e.name << "\n";
            continue;
        }
        std::snprintf(line, sizeof line, "%5u  %-45s %s\n", static_cast<unsigned>(e.id), e.name.c_str(), e.file.c_str());
        out << line;
    }
    return 0;
}

}  // namespace

int NandJobMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err, bool progress)
{
    CLI::App app{"nandjob: runs a job on the simulated four-socket NAND gang programmer", "nandjob"};
    app.require_subcommand(1);
    std::string job_path, out_dir = "nandjob-out";
    CLI::App* run = app.add_subcommand("run", "run the job of a job file, write dumps and result.json");
    run->add_option("JOB", job_path, "the job file (JSON)")->required();
    run->add_option("--out", out_dir, "output folder (default nandjob-out)");
    CLI::App* schemes = app.add_subcommand("schemes", "list the registered bad-block schemes");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        int code = app.exit(e, out, err);
        return code == 0 ? 0 : kExitCannotRun;
    }
    if (*schemes) return SchemesCommand(out);
    if (out_dir.empty()) {
        err << "nandjob: --out needs a folder\n";
        return kExitCannotRun;
    }
    return RunCommand(job_path, out_dir, out, err, progress);
}

}  // namespace nandjob
