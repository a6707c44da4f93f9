// The settings of every registered scheme: the fuzzer picks a scheme ID and
// answers each setting the module reads (the engine's and the scheme's, by
// name, as they are asked), then the module runs Initialize and a power-up
// on the simulated programmer, and every logical block's place and the
// pages of the image's blocks and of the last two logical blocks (where
// many schemes keep their own tables) are asked for.
//
// Input: the scheme ID (2 bytes, most significant first; an ID below 0x8000
// that is not registered stands for the next registered one above it), a
// set-up byte (bits 0-1 the FPGA build: standard, speed-up, Flux-Drive;
// bits 2-3 which factory bad blocks the parts carry; bits 4-7 the sockets
// in the job, 0 = all four), an image byte (bits 0-1: no image, 1, 2 or 4
// generated blocks; bits 2-3 map 1: every block, the image's blocks, none),
// then the answers (fuzz_bench.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "JobFile.h"
#include "SchemeList.h"
#include "fuzz_bench.h"

namespace {

const std::vector<std::uint32_t>& RegisteredIds()
{
    static const std::vector<std::uint32_t> ids = [] {
        std::vector<std::uint32_t> v;
        for (const nandjob::SchemeEntry& e : nandjob::RegisteredSchemes())
            if (e.answered) v.push_back(e.id);
        std::sort(v.begin(), v.end());
        return v;
    }();
    return ids;
}

std::uint32_t SchemeId(std::uint32_t wanted)
{
    if (wanted >= 0x8000) return wanted;
    const std::vector<std::uint32_t>& ids = RegisteredIds();
    auto it = std::lower_bound(ids.begin(), ids.end(), wanted);
    return it == ids.end() ? ids.front() : *it;
}

// Factory bad blocks per DUT, by set.
const std::vector<std::uint32_t> kBadBlocks[4][4] = {
    {{}, {}, {}, {}},
    {{7}, {100, 101}, {1023}, {3, 500, 1000}},
    {{0}, {200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 210, 211, 212, 213, 214, 215, 216, 217, 218, 219, 220},
     {1020, 1021, 1022}, {}},
    {{1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}, {1, 2, 3, 4, 5}},
};

constexpr std::uint32_t kImageBlocks[4] = {0, 1, 2, 4};

// One run: the three set-up fields, then `answer` installs the answers.
void RunOne(std::uint32_t id, std::uint8_t setup, std::uint8_t image,
            const std::function<void(sim::SimHost&)>& answer)
{
    const sim::FpgaBuild builds[4] = {sim::FpgaBuild::Standard, sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive,
                                      sim::FpgaBuild::Standard};
    fuzz::Bench bench(builds[setup & 3]);
    sim::SimHost& host = bench.Host();

    const std::vector<std::uint32_t>* bad = kBadBlocks[(setup >> 2) & 3];
    for (int dut = 0; dut < 4; ++dut)
        for (std::uint32_t block : bad[dut]) bench.PlantBadBlock(dut, block);
    const std::uint8_t in_job = setup >> 4;
    host.SetSocketsInJob(in_job ? in_job : 0xF);

    const std::uint32_t blocks = kImageBlocks[image & 3];
    if (blocks) bench.SetImage(nandjob::GenerateImage(blocks, 1));
    const unsigned map = (image >> 2) & 3;
    for (std::uint32_t b = 0; b < nandjob::kDeviceBlocks; ++b)
        host.SetMap(1, b, map == 0 || map == 3 || (map == 1 && b < blocks));

    host.SetValue("Bad block handling type", id);
    answer(host);
    if (bench.InitializeAndPowerUp()) bench.CheckPlacesAndPages(2 * nandjob::kDeviceBlocks);
    bench.Finish();
}

// A seed: the job's set-up, then its settings coded in the order the module
// asks for them (absent where the job gives none).
std::vector<std::uint8_t> SeedOf(std::uint32_t id, std::uint8_t setup, std::uint8_t image,
                                 const std::map<std::string, std::string>& settings)
{
    std::vector<std::uint8_t> seed = {static_cast<std::uint8_t>(id >> 8), static_cast<std::uint8_t>(id), setup, image};
    RunOne(id, setup, image, [&](sim::SimHost& host) {
        host.SetSettingSource([&](sim::SimHost& h, const std::string& name, bool text) {
            auto it = settings.find(name);
            if (it == settings.end()) {
                fuzz::EncodeSetting(seed, false, 0);
            } else if (!it->second.empty() && it->second[0] == '"') {
                const std::string t = it->second.substr(1, it->second.size() - 2);
                fuzz::EncodeTextSetting(seed, t);
                if (text) h.SetString(name, t);
            } else {
                const std::uint32_t v = static_cast<std::uint32_t>(std::stoul(it->second));
                fuzz::EncodeSetting(seed, true, v);
                if (text)
                    h.SetString(name, it->second);
                else
                    h.SetValue(name, v);
            }
        });
    });
    return seed;
}

// The seeds: each job of fuzz/seeds/scheme_settings.txt, and for every
// registered scheme without one there a job that gives no setting.
void WriteSeeds(const std::string& folder)
{
    std::ifstream jobs(NAND_SOURCE_DIR "/fuzz/seeds/scheme_settings.txt");
    if (!jobs) {
        std::fprintf(stderr, "cannot read fuzz/seeds/scheme_settings.txt\n");
        std::exit(1);
    }
    std::map<std::uint32_t, int> per_scheme;
    std::string line;
    while (std::getline(jobs, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string id_text, blocks_text, in_job_text, field;
        std::getline(fields, id_text, '\t');
        std::getline(fields, blocks_text, '\t');
        std::getline(fields, in_job_text, '\t');
        std::map<std::string, std::string> settings;
        while (std::getline(fields, field, '\t')) {
            const std::size_t eq = field.find('=');
            if (eq != std::string::npos) settings[field.substr(0, eq)] = field.substr(eq + 1);
        }
        const std::uint32_t id = static_cast<std::uint32_t>(std::stoul(id_text));
        const std::uint32_t blocks = blocks_text.empty() ? 0 : static_cast<std::uint32_t>(std::stoul(blocks_text));
        const std::uint32_t in_job = in_job_text.empty() ? 0xF : static_cast<std::uint32_t>(std::stoul(in_job_text));
        std::uint8_t image = 0;
        for (std::uint8_t k = 1; k < 4; ++k)
            if (blocks >= kImageBlocks[k]) image = k;
        const std::uint8_t setup = static_cast<std::uint8_t>((in_job & 0xF) == 0xF ? 0 : (in_job & 0xF) << 4);
        const int n = per_scheme[id]++;
        char name[32];
        std::snprintf(name, sizeof name, "scheme%u-%02d", static_cast<unsigned>(id), n);
        fuzz::WriteSeed(folder, name, SeedOf(id, setup, image, settings));
    }
    for (std::uint32_t id : RegisteredIds()) {
        if (per_scheme.count(id)) continue;
        char name[32];
        std::snprintf(name, sizeof name, "scheme%u-none", static_cast<unsigned>(id));
        fuzz::WriteSeed(folder, name, SeedOf(id, 0, 1, {}));
    }
}

}  // namespace

void fuzz::RunSchemeSettingsInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    const std::uint32_t id = SchemeId(input.Number(2));
    const std::uint8_t setup = input.Byte(), image = input.Byte();
    RunOne(id, setup, image, [&](sim::SimHost& host) { fuzz::AnswerSettingsFrom(host, input); });
}

NAND_FUZZ_ENTRY_POINTS(fuzz::RunSchemeSettingsInput, WriteSeeds);

