// Every input a fuzzing campaign found a fault with, kept in
// tests/fuzz/regressions/<harness>/ and replayed through that harness's own
// body: the run ends without a finding (a consistency check, a 553 without
// a text, a refused host call, a protocol error, blocks left after signal
// 4) and, under the sanitizers, without an overrun.
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <fstream>
#include <ostream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_bench.h"

namespace {

struct Harness {
    const char* name;
    void (*run)(const std::uint8_t* data, std::size_t size);
};

void PrintTo(const Harness& h, std::ostream* os) { *os << h.name; }

const Harness kHarnesses[] = {
    {"job_file", fuzz::RunJobFileInput},
    {"scheme_settings", fuzz::RunSchemeSettingsInput},
    {"scheme_tables", fuzz::RunSchemeTablesInput},
};

std::vector<std::string> KeptInputs(const std::string& folder)
{
    std::vector<std::string> files;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.') files.push_back(folder + "/" + entry->d_name);
        ::closedir(dir);
    }
    std::sort(files.begin(), files.end());
    return files;
}

class FuzzRegressions : public ::testing::TestWithParam<Harness> {};

TEST_P(FuzzRegressions, KeptInputsEndWithoutAFinding)
{
    fuzz::SetFindingsThrow(true);
    for (const std::string& file : KeptInputs(std::string(NAND_SOURCE_DIR "/tests/fuzz/regressions/") + GetParam().name)) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        try {
            GetParam().run(bytes.data(), bytes.size());
        } catch (const fuzz::FindingError& e) {
            ADD_FAILURE() << file << ": " << e.what();
        }
    }
    fuzz::SetFindingsThrow(false);
}

INSTANTIATE_TEST_SUITE_P(Harnesses, FuzzRegressions, ::testing::ValuesIn(kHarnesses),
                         [](const ::testing::TestParamInfo<Harness>& i) { return std::string(i.param.name); });

}  // namespace
