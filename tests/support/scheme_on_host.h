// One scheme, built by the registry on a simulated host, driven through the
// BadBlockMgr interface as the engine drives it: Initialize, the power-up's
// bad-block report, then translations and pages.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "Programmer.h"
#include "host_checks.h"
#include "ose.h"

namespace scheme_test {

// Bad blocks of one power-up: block -> DUT mask.
using BadBlocks = std::map<std::uint32_t, std::uint8_t>;
using Phys = std::array<std::uint32_t, 4>;

// The failure report of a socket rejected for its bad blocks.
inline sim::FailReport RejectedForBadBlocks(int dut)
{
    return {AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << dut), 0, 1};
}

// A geometry of a scheme's pages: main and spare words, bus width, pages a
// block (this device by default).
struct PageForm {
    std::uint32_t page_size = 2048, spare_size = 64, width = 8, pages = 64;
};

// 512 + 16 bytes, 32 pages a block (on 16 bits: 512 + 16 words).
inline PageForm SmallForm(std::uint32_t width = 8) { return {512, 16, width, 32}; }
// 1024 + 32 words on a 16-bit bus: 2 KiB pages.
inline PageForm WordForm() { return {1024, 32, 16, 64}; }

// One at a time: the simulated programmer is the module's whole world.
class SchemeOnHost {
public:
    // This device, with an image of `image_blocks` blocks.
    explicit SchemeOnHost(std::uint32_t image_blocks = 1024)
    {
        ose::ConsoleClear();
        LM_Phapi::LMRegisterAPI(&Host());
        params = {1024, image_blocks, 64, 20, 2048, 64, &Host(), 8, 0, 0, 0, 0, 0};
    }
    ~SchemeOnHost()
    {
        Destroy();
        if (!host_errors_allowed) simtest::ExpectNoHostErrors(Host());
    }

    sim::SimHost& Host() { return programmer.Host(); }

    // Pages of another geometry, every socket in the job, the image's 16-bit
    // words low byte first or not (host option 8).
    void SetPageForm(const PageForm& f, bool image_words_low_first)
    {
        params.page_size = f.page_size;
        params.spare_size = f.spare_size;
        params.dev_width = static_cast<std::uint8_t>(f.width);
        params.pages_per_blk = f.pages;
        Host().SetSocketsInJob(0xF);
        Host().SetByteSwapped(image_words_low_first);
    }

    // Construct by unique ID, then Initialize.
    BadBlockMgr& Build(std::uint32_t id)
    {
        Host().SetValue("Bad block handling type", id);
        scheme = BadBlockMgr::Construct(&params, nullptr);
        scheme->Initialize();
        return *scheme;
    }

    // The power-up's report in the engine's order; BadBlocksReadNotify's answer.
    int PowerUp(const BadBlocks& bad)
    {
        scheme->NewDevicesNotify();
        std::vector<std::uint8_t> table(params.dev_blocks, 0);
        for (const auto& [block, mask] : bad) {
            EXPECT_EQ(scheme->ReportBadBlock(mask, block), 0);
            table[block] = mask;
        }
        scheme->ReportBackBadBlock(table.data());
        scheme->PostBadBlockInfo();
        checks_from = Host().EventLog().size();
        return scheme->BadBlocksReadNotify();
    }

    // What the last power-up's BadBlocksReadNotify posted.
    std::vector<std::string> ChecksLog()
    {
        const auto& log = Host().EventLog();
        return std::vector<std::string>(log.begin() + static_cast<std::ptrdiff_t>(checks_from), log.end());
    }

    // After PowerUp: with `line` null the checks posted nothing and failed
    // no socket; else they posted exactly `line` and failed DUT `dut` alone.
    void ExpectVerdict(int dut, const char* line)
    {
        if (!line) {
            EXPECT_TRUE(ChecksLog().empty());
            EXPECT_TRUE(Host().FailReports().empty());
            return;
        }
        EXPECT_EQ(ChecksLog(), std::vector<std::string>{line});
        EXPECT_EQ(Host().FailReports(), std::vector<sim::FailReport>{RejectedForBadBlocks(dut)});
    }

    Phys Translate(std::uint32_t logical)
    {
        Phys phys{};
        scheme->BlockNumTranslate(logical, phys.data());
        return phys;
    }

    // A window over image blocks [first, first + count) whose every byte
    // tells its place: byte k of page (b, p) is (b * 7 + p * 3 + k) & 0xFF.
    void MakeImage(std::uint32_t first = 0, std::uint32_t count = 2)
    {
        const std::size_t page_bytes = PageBytes();
        image.assign(static_cast<std::size_t>(count) * params.pages_per_blk * page_bytes, 0);
        for (std::size_t at = 0; at < image.size(); ++at) {
            std::size_t page = at / page_bytes;
            std::size_t block = first + page / params.pages_per_blk;
            image[at] = static_cast<std::uint8_t>(block * 7 + (page % params.pages_per_blk) * 3 + at % page_bytes);
        }
        image_first = first;
        window = ImagePageInfo{};
        window.beg_data_p = image.data();
        window.end_data_p = image.data() + image.size() - 1;
        window.data_offset = static_cast<std::uint32_t>(first * params.pages_per_blk * page_bytes);
        window.first_block = first;
        window.num_blocks = count;
        window.stream_offset = ~0ull;
    }
    std::uint8_t* ImagePage(std::uint32_t block, std::uint32_t page)
    {
        return image.data() + (static_cast<std::size_t>(block - image_first) * params.pages_per_blk + page) * PageBytes();
    }
    std::size_t PageBytes() const { return (params.page_size + params.spare_size) * (params.dev_width / 8u); }

    struct Page {
        BadBlockMgr::DATA_MODE_E mode;
        std::array<std::uint8_t*, 4> data;
    };
    Page PageData(std::uint32_t block, std::uint32_t page)
    {
        Page out{};
        std::uint8_t* data[4] = {};
        scheme->PageDataGet(block, page, out.mode, data, window);
        for (int i = 0; i < 4; ++i) out.data[i] = data[i];
        return out;
    }

    // Destroys the scheme; the debug console's text from its destructor.
    std::string Destroy()
    {
        if (!scheme) return {};
        ose::ConsoleClear();
        scheme->DeleteObj();
        scheme = nullptr;
        return ose::ConsoleText();
    }

    sim::Programmer programmer;
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    BadBlockMgr* scheme = nullptr;
    std::vector<std::uint8_t> image;
    std::uint32_t image_first = 0;
    std::size_t checks_from = 0;
    ImagePageInfo window{};
    bool host_errors_allowed = false;  // for a test that provokes a refused host call
};

// The device blocks whose map-1 selection is no longer `before` (every
// block's selection before the scheme's Initialize).
inline std::vector<std::uint32_t> ChangedSelection(const sim::SimHost& host, bool before, std::uint32_t blocks = 1024)
{
    std::vector<std::uint32_t> changed;
    for (std::uint32_t b = 0; b < blocks; ++b)
        if (host.MapSelected(1, b) != before) changed.push_back(b);
    return changed;
}

// Each row's scheme (`r.job`, its `id`), set up by `prepare`, built from
// map 1 all out and from all in: the blocks it selects, those it leaves
// out, and its commits.
template <class Row, std::size_t N, class Prepare>
void ExpectSelections(const Row (&rows)[N], Prepare prepare)
{
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        for (bool from_all : {false, true}) {
            SchemeOnHost t;
            prepare(t, r.job);
            t.Host().SetMapRange(1, 0, 1024, from_all);
            t.Build(r.job.id);
            EXPECT_EQ(ChangedSelection(t.Host(), from_all), from_all ? r.deselected_from_all : r.selected_from_none);
            EXPECT_EQ(t.Host().MapCommits(), r.commits);
        }
    }
}

// Runs `call`, which must raise `code` with `message` (null: no message).
template <class Call>
void ExpectRaise(Call call, std::uint32_t code, const char* message)
{
    try {
        call();
        ADD_FAILURE() << "no error raised, expected " << code;
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, code);
        if (message) {
            EXPECT_TRUE(e.has_message);
            EXPECT_EQ(e.message, message);
        } else {
            EXPECT_FALSE(e.has_message) << e.message;
        }
    }
}

// Build(id) must raise `code` with `message` from the scheme's `file`.
inline void ExpectBuildRefused(SchemeOnHost& s, std::uint32_t id, std::uint32_t code, const std::string& message,
                               const std::string& file)
{
    try {
        s.Build(id);
        ADD_FAILURE() << "Initialize accepted the settings";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, code);
        EXPECT_EQ(e.message, message);
        EXPECT_EQ(e.file, file);
    }
}

}  // namespace scheme_test
