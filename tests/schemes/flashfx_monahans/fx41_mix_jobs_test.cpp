// "Monahans_FX41_MIX" (m = 6, r = 5, "Spare area" 1) on the simulated
// programmer, as the host drives a job, on four sockets with different bad
// blocks: what each device holds afterwards, page by page. Block 0's
// relocation table lists every bad block of its socket (108 counts them all
// against r), 210's two block-map pages carry the marker over its spare,
// data blocks go where the scheme of their range puts them, and the same
// devices come out of the page-engine builds; the verify leaves the spare
// of the FlashFX range to the device's ECC, not that of the Monahans blocks.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "data_job.h"
#include "flashfx_pages.h"
#include "image_blocks_e2e.h"
#include "reference_codes.h"
#include "streamed_job.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using Pages = std::vector<Bytes>;                     // the 64 pages of a block
using e2::DeviceBlocks;
using e2::DeviceHolds;
using fdjob::Range;

constexpr std::uint32_t kReserve = 5;
constexpr std::uint32_t kMonahansBlocks = 6;
// 210 runs on 1024 - 5 - 6 = 1013 blocks: 23 reserved, 990 data blocks, its
// block maps in its logical 990 and 991 (the composite's 996 and 997).
constexpr std::uint32_t kFxBlocks = 1013;
constexpr std::uint32_t kFxReserve = kFxBlocks * 24 / 1024;
constexpr std::uint32_t kMapLogical = kMonahansBlocks + kFxBlocks - kFxReserve;
constexpr std::uint8_t kMarker[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

const fdjob::Settings kSettings = {{"MON: Number of Reserved blocks", kReserve}, {"Spare area", 1}};
// The Monahans blocks and two of the FlashFX range, a block FlashFX moves,
// and the two block-map blocks.
const std::vector<Range> kWindows = {{0, 8}, {500, 1}, {kMapLogical, 2}};

struct MixSocket {
    std::vector<std::uint32_t> bad;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> table;  // 108: bad block, recorded replacement
    std::map<std::uint32_t, std::uint32_t> moved;                // logical -> device block
    std::map<std::uint32_t, std::uint32_t> map_entries;          // 210's block-map entries
    std::uint32_t map_copy0;                                     // device block of map copy 0
};

// Composite numbers; 210 numbers its blocks from the composite's 6.
const MixSocket kSockets[4] = {
    // 500 is 210's 494, replaced below its two map blocks; 1020 is in 108's
    // reserve only, recorded without a replacement.
    {{500, 1020}, {{500, 1023}, {1020, 0xFFFF}}, {{500, 1016}},
     {{0, fxtest::kBmp}, {1, fxtest::kBmp}, {2, fxtest::Replaces(494)}}, 1017},
    // A Monahans block, replaced by 108 from the device top, and a FlashFX one.
    {{3, 7}, {{3, 1023}, {7, 1022}}, {{3, 1023}, {7, 1016}},
     {{0, fxtest::kBmp}, {1, fxtest::kBmp}, {2, fxtest::Replaces(1)}}, 1017},
    // 210's top block: its maps move down one.
    {{1018}, {{1018, 1023}}, {}, {{0, fxtest::kBad}, {1, fxtest::kBmp}, {2, fxtest::kBmp}}, 1016},
    {{}, {}, {}, {{0, fxtest::kBmp}, {1, fxtest::kBmp}}, 1017},
};

fdjob::Bad BadBlocks()
{
    fdjob::Bad bad;
    for (int d = 0; d < 4; ++d) bad[d] = kSockets[d].bad;
    return bad;
}

// The image piece `logical` is in.
skip2e2e::ImagePart& PieceOf(std::vector<skip2e2e::ImagePart>& pieces, std::uint32_t logical)
{
    for (skip2e2e::ImagePart& p : pieces)
        if (logical >= p.First() && logical < p.First() + p.Count()) return p;
    ADD_FAILURE() << "logical block " << logical << " is in no piece";
    return pieces.front();
}

// Block 0's last page: the table over the image page, the sector codes of
// the result at spare 40..63.
Bytes TablePage(const MixSocket& s, Bytes page)
{
    std::fill(page.begin(), page.begin() + 4 + 4 * kReserve, 0xFF);
    page[0] = 0x4E;
    page[1] = 0x52;
    fxtest::Put16(page, 2, static_cast<std::uint32_t>(s.table.size()));
    for (std::size_t j = 0; j < s.table.size(); ++j) {
        fxtest::Put16(page, 4 + 4 * j, s.table[j].first);
        fxtest::Put16(page, 6 + 4 * j, s.table[j].second);
    }
    for (unsigned j = 0; j < 4; ++j) {
        const Bytes e = reference::Monahans6Byte(page.data() + 512 * j, 1);
        std::copy(e.begin(), e.end(), page.begin() + 2048 + 40 + 6 * j);
    }
    return page;
}

// Page 0 of a block-map block: 210's page with its status byte and sector
// code, then the marker over spare 0..7.
Bytes MapPage(const MixSocket& s, unsigned copy)
{
    Bytes page = fxtest::BmpPage8(fxtest::Bmp{kFxBlocks - kFxReserve, kFxReserve, s.map_entries}, copy);
    fxtest::AddV41Spare(page, 2048);
    std::copy(kMarker, kMarker + 8, page.begin() + 2048);
    return page;
}

DeviceBlocks Expected(std::vector<skip2e2e::ImagePart>& pieces, int dut)
{
    const MixSocket& s = kSockets[dut];
    DeviceBlocks want;
    for (const Range& r : kWindows)
        for (std::uint32_t logical = r.first; logical < r.first + r.count; ++logical) {
            const bool map = logical >= kMapLogical;
            const auto moved = s.moved.find(logical);
            const std::uint32_t device = map ? s.map_copy0 + (logical - kMapLogical)
                                         : moved == s.moved.end() ? logical : moved->second;
            Pages& pages = want[device];
            for (std::uint32_t p = 0; p < e2::kPages; ++p) pages.push_back(PieceOf(pieces, logical).Page(logical, p));
            if (logical == 0) pages[63] = TablePage(s, pages[63]);
            if (map) pages[0] = MapPage(s, logical - kMapLogical);
        }
    return want;
}

// After the job each socket gets one byte of page 5 changed and block 0..7
// verified again: blocks 0..5 answer 0 for the on-chip ECC, the rest 15, so
// a spare byte of the FlashFX range passes, one of a Monahans block fails,
// and a main byte fails anywhere.
struct Changed {
    std::uint32_t block;
    std::uint32_t column;
};
const Changed kChanged[4] = {{6, 2048 + 20}, {5, 2048 + 20}, {7, 2047}, {7, 2048 + 63}};
constexpr std::uint8_t kVerifyFails = 0x6;

TEST(Fx41MixJob, EachSocketHoldsItsTableItsMapsAndItsDataOnEveryBuild)
{
    fdjob::SchemeJob job(236, kWindows, BadBlocks(), kSettings);
    std::vector<skip2e2e::ImagePart> pieces;
    for (const Range& r : kWindows) pieces.emplace_back(r.first, r.count);
    fdjob::Devices standard;
    for (sim::FpgaBuild build : {sim::FpgaBuild::Standard, sim::FpgaBuild::SpeedUp, sim::FpgaBuild::FluxDrive}) {
        SCOPED_TRACE(static_cast<int>(build));
        SimBench bench(BenchFor(build));
        job.Prepare(bench);
        fdjob::StartProgramAndVerify(bench, job);
        EXPECT_TRUE(bench.Host().FailReports().empty());
        if (build == sim::FpgaBuild::FluxDrive) {
            EXPECT_TRUE(e2::HasLine(bench.Host(), "Disable FD as On-Chip ECC enabled.\n"));
        }
        // 108's reserve stays out of map 1, 210's map blocks are in it.
        for (std::uint32_t b : {kMapLogical, kMapLogical + 1}) EXPECT_TRUE(bench.Host().MapSelected(1, b)) << b;
        for (std::uint32_t b = 1024 - kReserve; b < 1024; ++b) EXPECT_FALSE(bench.Host().MapSelected(1, b)) << b;
        if (build == sim::FpgaBuild::Standard) {
            for (int dut = 0; dut < 4; ++dut) EXPECT_TRUE(DeviceHolds(bench, dut, Expected(pieces, dut))) << "DUT " << dut;
            standard = fdjob::StoredPages(bench);
        } else {
            EXPECT_TRUE(fdjob::SameDevices(standard, fdjob::StoredPages(bench)));
        }

        for (int dut = 0; dut < 4; ++dut) {
            const Changed& c = kChanged[dut];
            const std::uint8_t was = bench.Page(dut, c.block, 5)[c.column];
            bench.WriteBytes(dut, c.block, 5, c.column, {static_cast<std::uint8_t>(was ^ 0x01)});
        }
        StdNand* nand = bench.Nand();
        ImagePageInfo w = job.Window(bench, 0);
        nand->Verify(w);
        EXPECT_EQ(nand->PowerDown(), 0);
        std::uint8_t failed = 0;
        for (const sim::FailReport& r : bench.Host().FailReports()) {
            EXPECT_EQ(r.op, AlgorithmTypes::DEV_OP_VERIFY);
            failed |= r.dut_mask;
        }
        EXPECT_EQ(int(failed), int(kVerifyFails));
    }
}

}  // namespace
