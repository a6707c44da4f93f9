/*
 * Turns a command line into either one job run or a table of schemes, and brings each outcome down
 * to one of three exit statuses. NandJobMain parses the arguments, then hands over to RunCommand
 * or SchemesCommand. RunCommand loads, runs, checks and reports in that order, and a step that
 * fails prints to err and returns before the later ones. So result.json and the summary come only
 * from a job that raised no error and passed the unread-settings check.
 */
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

// Where the output goes when the command line names no folder.
const char kDefaultOutDir[] = "nandjob-out";

int RunCommand(const std::string& job_path, const std::string& out_dir, bool default_out, bool dumps,
               std::ostream& out, std::ostream& err, bool progress)
{
    Job job;
    std::unique_ptr<sim::ImageSource> image;
    // The job file and image come first: if either throws, the output folder still holds what an
    // earlier run left there.
    try {
        job = ParseJobFile(job_path);
        image = OpenImage(job);
        MakeFolder(out_dir);
        ClearOutputs(out_dir);
    } catch (const JobError& e) {
        err << "nandjob: " << e.what() << "\n";
        return kExitCannotRun;
    }

    if (default_out)
        out << "output folder: " << out_dir << "/ (the default; --out DIR names another"
            << (dumps ? ", --no-dumps leaves out the device dumps" : "") << ")\n";
    RunOptions options;
    options.out_dir = out_dir;
    options.dumps = dumps;
    // Starting at the current time holds back the first progress line for 200 ms, so a shorter run
    // prints none. Polls at 50, 210, 300 and 420 ms print at 210 and 420.
    auto last = std::chrono::steady_clock::now();
    bool shown = false;
    if (progress) {
        // Captures by reference, so the callback must not be called after this function returns.
        options.progress = [&](const std::string& op, std::uint32_t polls, std::uint32_t expected) {
            auto now = std::chrono::steady_clock::now();
            if (now - last < std::chrono::milliseconds(200)) return;
            last = now;
            shown = true;
            err << "\r" << op << ": block " << polls;
            if (expected) err << " of " << expected;
            // The trailing blanks cover the end of a longer line printed before, since \r only
            // moves the cursor back.
            err << "        " << std::flush;
        };
    }
    JobResult result;
    try {
        const sim::ImageBytes none;
        // The cast gives both branches the base type, so RunJob gets a reference to the opened
        // image or to the empty one.
        result = RunJob(job, image ? *image : static_cast<const sim::ImageSource&>(none), options);
    } catch (const JobError& e) {
        ClearResults(out_dir);
        if (shown) err << "\n";
        err << "nandjob: " << e.what() << "\n";
        return kExitCannotRun;
    }
    if (shown) err << "\r" << std::string(60, ' ') << "\r" << std::flush;
    if (result.error.raised) {
        ClearResults(out_dir);  // dumps of earlier device sets are no result of a job that broke off
        err << "nandjob: the job could not run: " << ErrorText(result.error) << "\n";
        if (!result.error.log_tail.empty()) {
            err << "nandjob: the event log's last lines:\n";
            for (const std::string& line : result.error.log_tail) err << "  " << line << "\n";
        }
        // This message relies on ClearResults leaving both logs in place.
        err << "nandjob: see " << out_dir << "/eventlog.txt and " << out_dir << "/console.txt\n";
        return kExitCannotRun;
    }
    // A setting the module never read did nothing the job file asked for.  A
    // job that ended early may not have reached the reader: then a warning.
    if (!result.unread_settings.empty() && result.AllOperationsRan()) {
        // Applies even when every device passed: the run ends with status 2, not 0.
        ClearResults(out_dir);
        for (const UnreadSetting& u : result.unread_settings)
            err << "nandjob: " << job.file << ": " << UnreadSettingText(u) << "\n";
        err << "nandjob: the job did not do what the job file asks; no result is left\n";
        return kExitCannotRun;
    }
    // Entries are left here only when some operation did not run; they do not change the exit
    // status.
    for (const UnreadSetting& u : result.unread_settings)
        err << "nandjob: warning: " << UnreadSettingText(u) << " (the job ended early)\n";
    for (std::size_t k = 0; k < result.sets.size(); ++k)
        for (const std::string& w : result.sets[k].warnings)
            err << "nandjob: warning: " << (result.sets.size() > 1 ? "set " + std::to_string(k + 1) + ": " : "") << w
                << "\n";
    // Written before the summary, so a failed write gives status 2 and no verdict on out.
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
        // The ID is printed in decimal, although the registry lists it in hex: 0x1F appears as 31.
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
    std::string job_path, out_dir = kDefaultOutDir;
    bool no_dumps = false;
    CLI::App* run = app.add_subcommand("run", "run the job of a job file, write dumps and result.json");
    run->add_option("JOB", job_path, "the job file (JSON)")->required();
    CLI::Option* out_option = run->add_option("--out", out_dir, std::string("output folder (default ") + kDefaultOutDir + ")");
    run->add_flag("--no-dumps", no_dumps, "no device dumps (socketN.bin, read.bin): the verdict, result.json and logs");
    CLI::App* schemes = app.add_subcommand("schemes", "list the registered bad-block schemes");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // A help request also arrives as a ParseError, with code 0. Other codes become 2, so that
        // a usage error is not taken for a job verdict.
        int code = app.exit(e, out, err);
        return code == 0 ? 0 : kExitCannotRun;
    }
    if (*schemes) return SchemesCommand(out);
    // Catches an explicit --out "", because an empty out_dir in RunOptions means that no files are
    // written.
    if (out_dir.empty()) {
        err << "nandjob: --out needs a folder\n";
        return kExitCannotRun;
    }
    // Counts uses of the option instead of comparing names, so --out nandjob-out does not print
    // the default-folder notice.
    return RunCommand(job_path, out_dir, out_option->count() == 0, !no_dumps, out, err, progress);
}

}  // namespace nandjob
