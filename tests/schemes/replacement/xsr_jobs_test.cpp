// The XSR-format schemes end to end on four sockets, as the host drives
// them: each device's special blocks page by page (main and spare), the
// boot and ordinary blocks on their places, the sockets the schemes fail,
// the maps the schemes set, and the streamed path.
#include <gtest/gtest.h>

#include <string>

#include "data_job.h"
#include "image_blocks_e2e.h"
#include "replacement_job.h"
#include "streamed_job.h"
#include "xsr_settings.h"

namespace {

using namespace xsr_test;
using fdjob::Bad;
using skip2e2e::BlockHoldsPiece;

using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// One socket as the test reads the rules: its six special blocks, its two
// maps, and where its ordinary logical blocks land.
struct Socket {
    std::uint32_t special[6];
    Entries unlocked, locked;
    std::map<std::uint32_t, std::uint32_t> places;  // logical -> device block
};

const std::vector<Partition> kParts = {{1, 0x10, 0, 100}, {2, 0x20, 100, 900}};
const Bad kBad = {{{1, 3, 50, 200}, {1, 2, 3, 4, 5, 6, 7}, {1000, 1023}, {}}};

// XSR: DUT 0's boot block 1 skips to 2, 50 takes the top below both locked
// PCBs, 200 the first block above the unlocked PCBs; DUT 1 has one padding
// block too few; DUT 2's RBA start and last block are bad and in no map.
const Socket kXsrSockets[4] = {
    {{1000, 1001, 1002, 1003, 1023, 1022}, {{200, 1004}}, {{50, 1021}}, {{0, 0}, {1, 2}, {50, 1021}, {200, 1004}}},
    {},
    {{1001, 1002, 1003, 1004, 1022, 1021}, {}, {}, {{0, 0}, {1, 1}, {50, 50}, {200, 200}}},
    {{1000, 1001, 1002, 1003, 1023, 1022}, {}, {}, {{0, 0}, {1, 1}, {50, 50}, {200, 200}}},
};

// PIA: no boot area; every bad block below the unlocked start is replaced
// from the top down, DUT 1's seven included.
const Socket kPiaSockets[4] = {
    {{1000, 1001, 1002, 1003, 1023, 1022},
     {{200, 1004}},
     {{1, 1021}, {3, 1020}, {50, 1019}},
     {{0, 0}, {1, 1021}, {50, 1019}, {200, 1004}}},
    {{1000, 1001, 1002, 1003, 1023, 1022},
     {},
     {{1, 1021}, {2, 1020}, {3, 1019}, {4, 1018}, {5, 1017}, {6, 1016}, {7, 1015}},
     {{0, 0}, {1, 1021}, {50, 50}, {200, 200}}},
    {{1001, 1002, 1003, 1004, 1022, 1021}, {}, {}, {{0, 0}, {1, 1}, {50, 50}, {200, 200}}},
    {{1000, 1001, 1002, 1003, 1023, 1022}, {}, {}, {{0, 0}, {1, 1}, {50, 50}, {200, 200}}},
};

// The special blocks of one device: pages 0 and 1 of k = 2 and 4 byte for
// byte, everything else of the six blocks erased.
void ExpectSpecialBlocks(SimBench& bench, std::uint32_t id, int dut, const Socket& s,
                         const std::vector<Partition>& parts, std::uint32_t rba_start = 1000)
{
    SCOPED_TRACE("DUT " + std::to_string(dut));
    auto slot = [&](const Bytes& sector) { return XsrSlot(id, sector); };
    const Bytes upcb = PcbSector("ULOCKPCH", s.special[3]), lpcb = PcbSector("LOCKPCHD", s.special[5]);
    const Bytes info = PartitionSector(id == kXsr ? 0x00010000 : 0x00011000, parts);
    const Bytes empty = MapSector({}, rba_start);
    auto map_page = [&](const Bytes& map) {
        if (id == kXsr) return ComposedPage({map, map, empty, empty}, {slot(map), slot(map), slot(empty), slot(empty)});
        return ComposedPage({map, map, HeaderOnly(map), HeaderOnly(map)}, {slot(map), slot(map), slot(map), slot(map)});
    };
    EXPECT_EQ(bench.Page(dut, s.special[2], 0),
              ComposedPage({upcb, upcb, Blank(512), Blank(512)}, {slot(upcb), slot(upcb), Blank(16), Blank(16)}));
    EXPECT_EQ(bench.Page(dut, s.special[2], 1), map_page(MapSector(s.unlocked, rba_start)));
    EXPECT_EQ(bench.Page(dut, s.special[4], 0),
              ComposedPage({lpcb, lpcb, info, info}, {slot(lpcb), slot(lpcb), slot(info), slot(info)}));
    EXPECT_EQ(bench.Page(dut, s.special[4], 1), map_page(MapSector(s.locked, rba_start)));
    for (std::uint32_t k = 0; k < 6; ++k) EXPECT_TRUE(BlankFrom(bench, dut, s.special[k], k == 2 || k == 4 ? 2 : 0));
}

TEST(XsrJob, XsrWritesTheBootAreaReplacementsAndSpecialBlocksOfEachSocket)
{
    SimBench bench;
    SetXsr(bench.Host(), Areas(), 2, kParts);
    skip2e2e::SelectOnly(bench, kXsr, {0, 1, 2, 50, 200});  // block 2 is padding: XSR deselects it
    PlantAll(bench, kBad);
    skip2e2e::ImagePart boot(0, 3), low(50, 1), mid(200, 1), special(1000, 6);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    EXPECT_FALSE(bench.Host().MapSelected(1, 2));
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(),
                            "There are too many bad blocks in BootLoader Area on the device need:7 blocks of padding "
                            "on DUT3 \n"));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
    skip2e2e::ProgramAndVerify(nand, {&boot, &low, &mid, &special});
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);

    for (int dut : {0, 2, 3}) {
        const Socket& s = kXsrSockets[dut];
        ExpectSpecialBlocks(bench, kXsr, dut, s, kParts);
        for (const auto& [logical, device] : s.places)
            EXPECT_TRUE(BlockHoldsPiece(bench, dut, device, logical < 2 ? boot : logical == 50 ? low : mid, logical));
        // The padding stays erased: logical 2 would land on 4 on DUT 0.
        for (std::uint32_t b = dut == 0 ? 4 : 2; b < 8; ++b) EXPECT_TRUE(BlankFrom(bench, dut, b, 0)) << b;
    }
    EXPECT_TRUE(BlankFrom(bench, 3, 1021, 0));  // no replacement where nothing is bad
    for (std::uint32_t b : {0u, 8u, 50u, 1000u, 1002u, 1023u}) EXPECT_TRUE(BlankFrom(bench, 1, b, 0));
    EXPECT_EQ(nand->PowerDown(), 0);
}

TEST(XsrJob, PiaReplacesEveryBadUserBlockAndWritesTheSpecialBlocks)
{
    SimBench bench;
    SetPia(bench.Host(), Areas(), kParts);
    skip2e2e::SelectOnly(bench, kPia, {0, 1, 50, 200});
    PlantAll(bench, kBad);
    skip2e2e::ImagePart boot(0, 2), low(50, 1), mid(200, 1), special(1000, 6);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(bench.Host().FailReports().empty());
    skip2e2e::ProgramAndVerify(nand, {&boot, &low, &mid, &special});
    EXPECT_TRUE(bench.Host().FailReports().empty());
    for (int dut = 0; dut < 4; ++dut) {
        const Socket& s = kPiaSockets[dut];
        ExpectSpecialBlocks(bench, kPia, dut, s, kParts);
        for (const auto& [logical, device] : s.places)
            EXPECT_TRUE(BlockHoldsPiece(bench, dut, device, logical < 2 ? boot : logical == 50 ? low : mid, logical));
    }
    EXPECT_EQ(nand->PowerDown(), 0);
}

// With the UBA from block 4 the special logical blocks are 996 .. 1001: a
// host map 1 of user blocks only still gets the PCB pages written.
TEST(XsrJob, PiaWithTheUbaFromBlockFourWritesItsPcbPages)
{
    SimBench bench;
    Areas a;
    a.uba_start = 4;
    SetPia(bench.Host(), a, kParts);
    skip2e2e::SelectOnly(bench, kPia, {0, 1});
    const Bad bad = {{{5}, {}, {}, {}}};
    PlantAll(bench, bad);
    skip2e2e::ImagePart user(0, 2), special(996, 6);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    skip2e2e::ProgramAndVerify(nand, {&user, &special});
    EXPECT_TRUE(bench.Host().FailReports().empty());
    const Socket dut0 = {{1000, 1001, 1002, 1003, 1023, 1022}, {}, {{5, 1021}}, {{0, 4}, {1, 1021}}};
    const Socket other = {{1000, 1001, 1002, 1003, 1023, 1022}, {}, {}, {{0, 4}, {1, 5}}};
    for (int dut = 0; dut < 4; ++dut) {
        const Socket& s = dut == 0 ? dut0 : other;
        ExpectSpecialBlocks(bench, kPia, dut, s, kParts);
        for (const auto& [logical, device] : s.places) EXPECT_TRUE(BlockHoldsPiece(bench, dut, device, user, logical));
    }
    EXPECT_EQ(nand->PowerDown(), 0);
}

// The streamed path takes every special page (blank ones go out per socket
// too) and leaves out the padding map 1 deselects: behind DUT 0's bad boot
// block, padding block 7 would land on block 8, where logical 8 is.
class StreamedJob : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(StreamedJob, GivesTheDevicesOfTheStandardPath)
{
    const Bad bad = {{{1}, {}, {1000}, {}}};
    const std::uint32_t id = GetParam();
    fdjob::SchemeJob job(id, {{0, 9}, {1000, 6}}, bad);
    fdjob::Devices standard_devices;
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "standard");
        SimBench bench(streamed ? FluxDriveBench() : SimBenchOptions());
        job.Prepare(bench);
        SetScheme(bench.Host(), id, Areas(), kParts);
        fdjob::ProgramAndVerifyJob(bench, job);
        EXPECT_TRUE(bench.Host().FailReports().empty());
        skip2e2e::ImagePart image(0, 9);
        if (id == kXsr) {
            EXPECT_TRUE(BlockHoldsPiece(bench, 0, 2, image, 1));
            EXPECT_TRUE(BlockHoldsPiece(bench, 0, 8, image, 8));
            for (std::uint32_t b = 3; b < 8; ++b) EXPECT_TRUE(BlankFrom(bench, 0, b, 0)) << b;
            for (std::uint32_t b = 2; b < 8; ++b) EXPECT_TRUE(BlankFrom(bench, 3, b, 0)) << b;
        } else {
            EXPECT_TRUE(BlockHoldsPiece(bench, 0, 1021, image, 1));
            EXPECT_TRUE(BlockHoldsPiece(bench, 3, 7, image, 7));
        }
        const Socket dut2 = {{1001, 1002, 1003, 1004, 1023, 1022}, {}, {}, {}};
        ExpectSpecialBlocks(bench, id, 2, dut2, kParts);
        if (!streamed) {
            standard_devices = fdjob::StoredPages(bench);
        } else {
            EXPECT_TRUE(fdjob::ConsoleHas("StdNand::Program_FD() blk 1000 to 1005")) << ose::ConsoleText();
            EXPECT_TRUE(fdjob::SameDevices(standard_devices, fdjob::StoredPages(bench)));
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, StreamedJob, ::testing::Values(kXsr, kPia),
                         [](const ::testing::TestParamInfo<std::uint32_t>& i) {
                             return std::string(i.param == kXsr ? "xsr" : "pia");
                         });

}  // namespace
