// A fresh folder per test for job files, images and outputs, and nandjob
// run in-process as a user runs it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "NandJobMain.h"

namespace {

struct Outcome {
    int code;
    std::string out;
    std::string err;
};

inline bool Exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

class NandJob : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/nandjob-test-XXXXXX";
        ASSERT_NE(::mkdtemp(name), nullptr);
        m_dir = name;
    }
    void TearDown() override { std::system(("rm -rf '" + m_dir + "'").c_str()); }

    std::string Path(const std::string& name) const { return m_dir + "/" + name; }
    std::string Write(const std::string& name, const std::string& text) const
    {
        std::ofstream(Path(name), std::ios::binary) << text;
        return Path(name);
    }
    Outcome Nandjob(std::vector<std::string> args) const
    {
        args.insert(args.begin(), "nandjob");
        std::vector<const char*> argv;
        for (const auto& a : args) argv.push_back(a.c_str());
        std::ostringstream out, err;
        int code = nandjob::NandJobMain(static_cast<int>(argv.size()), argv.data(), out, err, false);
        return {code, out.str(), err.str()};
    }
    // `more`: further command-line arguments, such as "--no-dumps".
    Outcome RunJob(const std::string& job_text, const std::vector<std::string>& more = {}) const
    {
        std::vector<std::string> args = {"run", Write("job.json", job_text), "--out", Path("out")};
        args.insert(args.end(), more.begin(), more.end());
        return Nandjob(args);
    }

    std::string m_dir;
};

}  // namespace
