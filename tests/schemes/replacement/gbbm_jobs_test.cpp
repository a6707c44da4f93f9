// The GBBM schemes end to end on four sockets, as the host drives them: the
// special blocks each device gets, page by page (main and spare), the
// ordinary blocks on their replacements, the sockets the schemes fail, the
// read-back, and the streamed path.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "data_job.h"
#include "image_blocks_e2e.h"
#include "replacement_job.h"
#include "replacement_settings.h"
#include "streamed_job.h"

namespace {

using namespace replacement_test;
using fdjob::Bad;

using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// A PCB page of GBBM2_UPCB on 2 KiB pages: the PCB sector twice, then
// sectors and chunks 2 and 3 of an image page.
Bytes UpcbPcbPage(const char* signature, std::uint32_t block, const Bytes& image)
{
    const Bytes pcb = PcbSector(signature, block);
    return ComposedPage({pcb, pcb, SectorOfPage(image, 2), SectorOfPage(image, 3)},
                        {LargeChunk(), LargeChunk(), ChunkOfPage(image, 2), ChunkOfPage(image, 3)});
}

// A map page of GBBM2_UPCB: the map sector twice, two empty maps, its chunk four times.
Bytes UpcbMapPage(const Entries& entries)
{
    const Bytes map = MapSector(entries, 1000), empty = MapSector({}, 1000);
    return ComposedPage({map, map, empty, empty}, {LargeChunk(), LargeChunk(), LargeChunk(), LargeChunk()});
}

// Where one socket's blocks are, as Part of the test's reading of the rule.
struct Socket {
    std::uint32_t upcb1, upcb2, lpcb;
    Entries unlocked, locked;
    std::map<std::uint32_t, std::uint32_t> moved;  // ordinary logical block -> device block
};

const Bad kUpcbBad = {{{5, 200, 1000}, {}, {7, 1022, 1023}, {0}}};
const Socket kUpcbSockets[3] = {
    {1001, 1002, 1023, {{200, 1003}}, {{5, 1022}}, {{5, 1022}, {200, 1003}}},
    {1000, 1001, 1023, {}, {}, {}},
    {1000, 1001, 1021, {}, {{7, 1020}}, {{7, 1020}}},
};

// Logical blocks 5..7 and 200 on DUTs 0..2, each on its place.
void ExpectOrdinaryBlocks(SimBench& bench, skip2e2e::ImagePart& low, skip2e2e::ImagePart& mid)
{
    for (int dut = 0; dut < 3; ++dut) {
        const Socket& s = kUpcbSockets[dut];
        auto place = [&](std::uint32_t l) { return s.moved.count(l) ? s.moved.at(l) : l; };
        for (std::uint32_t l : {5u, 6u, 7u}) EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, dut, place(l), low, l));
        EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, dut, place(200), mid, 200));
    }
}

TEST(GbbmJob, UpcbWritesEachSocketsSpecialBlocksAndReplacesItsBadBlocks)
{
    SimBench bench;
    SetGbbm2(bench.Host());
    skip2e2e::SelectOnly(bench, kGbbm2Upcb, {5, 6, 7, 200});
    PlantAll(bench, kUpcbBad);
    skip2e2e::ImagePart low(5, 3), mid(200, 1), special(1000, 3);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Block 0 is bad on Skt1"));
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}}));
    skip2e2e::ProgramAndVerify(nand, {&low, &mid, &special});
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);

    ExpectOrdinaryBlocks(bench, low, mid);
    for (int dut = 0; dut < 3; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const Socket& s = kUpcbSockets[dut];
        EXPECT_EQ(bench.Page(dut, s.upcb1, 0), UpcbPcbPage("ULOCKPCH", s.upcb2, special.Page(1000, 0)));
        EXPECT_EQ(bench.Page(dut, s.upcb2, 0), UpcbPcbPage("ULOCKPCH", s.upcb1, special.Page(1001, 0)));
        EXPECT_EQ(bench.Page(dut, s.lpcb, 0), UpcbPcbPage("LOCKPCHD", s.lpcb, special.Page(1002, 0)));
        for (std::uint32_t b : {s.upcb1, s.upcb2}) EXPECT_EQ(bench.Page(dut, b, 1), UpcbMapPage(s.unlocked));
        EXPECT_EQ(bench.Page(dut, s.lpcb, 1), UpcbMapPage(s.locked));
        for (std::uint32_t b : {s.upcb1, s.upcb2, s.lpcb}) EXPECT_TRUE(BlankFrom(bench, dut, b, 2));
    }
    // Logical 5 moved only where block 5 is bad; the failed socket got nothing.
    EXPECT_TRUE(BlankFrom(bench, 1, 1022, 0));
    for (std::uint32_t b : {5u, 1000u, 1001u, 1023u}) EXPECT_TRUE(BlankFrom(bench, 3, b, 0));

    // Read through the single-socket port: the special blocks at their logical place.
    std::vector<std::uint8_t> back(3 * static_cast<std::size_t>(e2::kBlockBytes), 0x5A);
    ImagePageInfo w = e2::Window(back, 0, 3);
    w.first_block = 1000;
    w.data_offset = 1000 * e2::kBlockBytes;
    EXPECT_EQ(nand->Read(w), 0);
    for (std::uint32_t k = 0; k < 3; ++k) {
        const std::uint32_t device = k == 0 ? 1001 : k == 1 ? 1002 : 1023;  // DUT 0
        for (std::uint32_t p : {0u, 1u, 63u}) {
            auto at = back.begin() + static_cast<std::ptrdiff_t>(k * e2::kBlockBytes + p * e2::kPageBytes);
            EXPECT_EQ(Bytes(at, at + e2::kPageBytes), bench.Page(0, device, p)) << "logical " << 1000 + k;
        }
    }
    EXPECT_EQ(nand->PowerDown(), 0);
}

constexpr std::size_t kThroughLastPage0 = (1023 * 64 + 1) * static_cast<std::size_t>(e2::kPageBytes);

// Locations 1 and 2: the locked PCB's page 0 takes sectors 2 and 3 from
// image block 1023, which the host delivers outside the window; reading
// stores the locked PCB block at image block 1023 only with location 1, and
// only where the window holds that block.
TEST(GbbmJob, UpcbLockedPcbAroundTheLastDeviceBlock)
{
    for (std::uint32_t location : {1u, 2u}) {
        SCOPED_TRACE(location);
        SimBench bench;
        SetGbbm2(bench.Host(), Areas(), location);
        skip2e2e::SelectOnly(bench, kGbbm2Upcb, {});
        bench.PlantBadBlock(1, 1023);
        Bytes host_image(kThroughLastPage0, 0x00);
        const Bytes last = e2::MakeImage(1, 77);
        std::copy(last.begin(), last.begin() + e2::kPageBytes, host_image.end() - e2::kPageBytes);
        bench.Host().SetImage(std::move(host_image));
        skip2e2e::ImagePart special(1000, 3);

        StdNand* nand = bench.Nand();
        ASSERT_EQ(nand->Initialize(), 0);
        ASSERT_EQ(nand->PowerUp(), 0);
        skip2e2e::ProgramAndVerify(nand, {&special});
        const Bytes last_page0(last.begin(), last.begin() + e2::kPageBytes);
        EXPECT_EQ(bench.Page(0, 1023, 0), UpcbPcbPage("LOCKPCHD", 1023, last_page0));
        EXPECT_EQ(bench.Page(1, 1022, 0), UpcbPcbPage("LOCKPCHD", 1022, last_page0));
        EXPECT_TRUE(bench.Host().FailReports().empty());

        // One window over the image's last 24 blocks.
        std::vector<std::uint8_t> back(24 * static_cast<std::size_t>(e2::kBlockBytes), 0x5A);
        ImagePageInfo w = e2::Window(back, 0, 24);
        w.first_block = 1000;
        w.data_offset = 1000 * e2::kBlockBytes;
        EXPECT_EQ(nand->Read(w), 0);
        auto page_of = [&](std::uint32_t image_block, std::uint32_t p) {
            auto at = back.begin() + static_cast<std::ptrdiff_t>((image_block - 1000) * e2::kBlockBytes + p * e2::kPageBytes);
            return Bytes(at, at + e2::kPageBytes);
        };
        const std::uint32_t stored_at = location == 1 ? 1023 : 1002;
        EXPECT_EQ(page_of(stored_at, 0), bench.Page(0, 1023, 0));
        EXPECT_EQ(page_of(stored_at, 1), bench.Page(0, 1023, 1));
        EXPECT_EQ(page_of(location == 1 ? 1002 : 1023, 0), Bytes(e2::kPageBytes, 0x5A));
        EXPECT_EQ(page_of(1000, 0), bench.Page(0, 1000, 0));

        // 16-block windows cannot take the locked PCB block at 1023.
        std::vector<std::uint8_t> part(16 * static_cast<std::size_t>(e2::kBlockBytes), 0x5A);
        ImagePageInfo w16 = e2::Window(part, 0, 16);
        w16.first_block = 1000;
        w16.data_offset = 1000 * e2::kBlockBytes;
        if (location == 1) {
            const sim::HostException e = e2::Raised([&] { nand->Read(w16); });
            EXPECT_EQ(e.code, 552u);
            EXPECT_EQ(e.message, "LPCB read-back block is outside the image window.");
            nand->PowerUp();
        } else {
            EXPECT_EQ(nand->Read(w16), 0);
        }
        EXPECT_EQ(nand->PowerDown(), 0);
    }
}

// GBBM2 on this device: the ordinary blocks program on their replacements,
// the first special page stops the program before it is written.
TEST(GbbmJob, Gbbm2StopsAtItsFirstSpecialPageAndReadsTheOrdinaryBlocks)
{
    SimBench bench;
    SetGbbm2(bench.Host());
    skip2e2e::SelectOnly(bench, kGbbm2, {5, 6, 7, 200});
    PlantAll(bench, kUpcbBad);
    skip2e2e::ImagePart low(5, 3), mid(200, 1), special(1000, 3);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    skip2e2e::ProgramAndVerify(nand, {&low, &mid});
    ImagePageInfo w = special.Window();
    const sim::HostException e = e2::Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Under development.");
    EXPECT_EQ(e.file, "BBMgr_GBBM2");

    ExpectOrdinaryBlocks(bench, low, mid);
    for (int dut = 0; dut < 3; ++dut) {
        const Socket& s = kUpcbSockets[dut];
        for (std::uint32_t b : {s.upcb1, s.upcb2, s.lpcb}) EXPECT_TRUE(BlankFrom(bench, dut, b, 0));
    }

    nand->PowerUp();
    std::vector<std::uint8_t> back(3 * static_cast<std::size_t>(e2::kBlockBytes), 0x5A);
    ImagePageInfo r = e2::Window(back, 0, 3);
    r.first_block = 5;
    r.data_offset = 5 * e2::kBlockBytes;
    EXPECT_EQ(nand->Read(r), 0);
    for (std::uint32_t l = 5; l < 8; ++l)
        for (std::uint32_t p : {0u, 63u}) {
            auto at = back.begin() + static_cast<std::ptrdiff_t>((l - 5) * e2::kBlockBytes + p * e2::kPageBytes);
            EXPECT_EQ(Bytes(at, at + e2::kPageBytes), low.Page(l, p)) << "logical " << l;
        }
    EXPECT_EQ(nand->PowerDown(), 0);
}

// ---- GBBM v2.2 ----

const std::vector<Partition> kParts = {{1, 0x10, 0, 100}, {2, 0x20, 100, 400}, {3, 0x30, 500, 480}};
const Bad kV22Bad = {{{}, {1000}, {150, 5}, {1023}}};

struct V22Socket {
    std::uint32_t special[6];
    Entries unlocked, locked;
};

const V22Socket kV22Sockets[4] = {
    {{1000, 1001, 1002, 1003, 1023, 1022}, {}, {}},
    {{1001, 1002, 1003, 1004, 1023, 1022}, {}, {}},
    {{1000, 1001, 1002, 1003, 1023, 1022}, {{150, 1004}}, {{5, 1021}}},
    {{1000, 1001, 1002, 1003, 1022, 1021}, {}, {}},
};

// Two sectors twice, each chunk coded.
Bytes V22Page(const Bytes& a, const Bytes& b)
{
    return ComposedPage({a, a, b, b}, {LargeChunk(&a), LargeChunk(&a), LargeChunk(&b), LargeChunk(&b)});
}

void ConfigureV22(SimBench& bench)
{
    SetGbbm22(bench.Host(), Areas(), kParts);
    bench.Host().SetString("EPIAInf1", "EPIA one");
}

void ExpectV22Devices(SimBench& bench)
{
    Bytes field1 = {'E', 'P', 'I', 'A', ' ', 'o', 'n', 'e', 0};
    const Bytes epia = EpiaSector(0x12345678, 0x9ABC, field1);
    const Bytes partitions = PartitionSector(0x00011000, kParts);
    const Bytes header = MapSector({}, 1000);
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const V22Socket& s = kV22Sockets[dut];
        const std::uint32_t upcb1 = s.special[2], upcb2 = s.special[3], lpcb1 = s.special[4], lpcb2 = s.special[5];
        const Bytes ubmp = MapSector(s.unlocked, 1000), lbmp = MapSector(s.locked, 1000);
        EXPECT_EQ(bench.Page(dut, upcb1, 0), V22Page(PcbSector("ULOCKPCH", upcb2), epia));
        EXPECT_EQ(bench.Page(dut, upcb2, 0), V22Page(PcbSector("ULOCKPCH", upcb1), epia));
        EXPECT_EQ(bench.Page(dut, lpcb1, 0), V22Page(PcbSector("LOCKPCHD", lpcb2), partitions));
        for (std::uint32_t b : {upcb1, upcb2}) EXPECT_EQ(bench.Page(dut, b, 1), V22Page(ubmp, header));
        EXPECT_EQ(bench.Page(dut, lpcb1, 1), V22Page(lbmp, header));
        for (std::uint32_t b : {upcb1, upcb2, lpcb1}) EXPECT_TRUE(BlankFrom(bench, dut, b, 2));
        for (std::uint32_t k : {0, 1, 5}) EXPECT_TRUE(BlankFrom(bench, dut, s.special[k], 0));
    }
}

TEST(GbbmJob, V22WritesSixSpecialBlocksPerSocketOnTheStandardAndTheStreamedPath)
{
    fdjob::SchemeJob job(kGbbm22Smd, {{5, 1}, {150, 1}, {1000, 6}}, kV22Bad);
    fdjob::Devices standard_devices;
    for (bool streamed : {false, true}) {
        SCOPED_TRACE(streamed ? "streamed" : "standard");
        SimBench bench(streamed ? FluxDriveBench() : SimBenchOptions());
        job.Prepare(bench);
        ConfigureV22(bench);
        fdjob::ProgramAndVerifyJob(bench, job);
        EXPECT_TRUE(bench.Host().FailReports().empty());
        ExpectV22Devices(bench);
        if (!streamed) {
            standard_devices = fdjob::StoredPages(bench);
        } else {
            EXPECT_TRUE(fdjob::ConsoleHas("StdNand::Program_FD() blk 1000 to 1005")) << ose::ConsoleText();
            EXPECT_TRUE(fdjob::SameDevices(standard_devices, fdjob::StoredPages(bench)));
        }
    }
}

// The UPCB pages carry the image's sectors 2 and 3: built from the pseudo
// page they end with its bytes.
TEST(GbbmJob, UpcbIsRefusedOnTheStreamedPathAtItsFirstSpecialPage)
{
    SimBench bench(FluxDriveBench());
    fdjob::SchemeJob job(kGbbm2Upcb, {{1000, 3}}, {});
    job.Prepare(bench);
    SetGbbm2(bench.Host());
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ose::ConsoleClear();
    ImagePageInfo w = job.Window(bench, 0);
    const sim::HostException e = e2::Raised([&] { nand->Program(w); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "FD not compatible with this BBM\n");
    EXPECT_TRUE(fdjob::ConsoleHas("blk_idx = #1000 page_idx = #0 ")) << ose::ConsoleText();
    EXPECT_FALSE(fdjob::ConsoleHas("page_idx = #1 "));
    for (int s = 0; s < 4; ++s) EXPECT_TRUE(BlankFrom(bench, s, 1000, 0));
}

// AMAX with an RBA of 261: 255 listed bad blocks overflow the two map
// sectors and fail the socket at power-up and again each time logical block
// 0, page 0 is programmed or verified; 254 fit.
TEST(GbbmJob, AmaxRepeatsTheMapSizeFailureAtLogicalBlockZero)
{
    SimBench bench;
    Areas a;
    a.rba_start = 763;
    a.rba_blocks = 261;
    SetGbbm22(bench.Host(), a);
    skip2e2e::SelectOnly(bench, kGbbm22Amax, {0});
    for (std::uint32_t b = 767; b <= 1021; ++b) bench.PlantBadBlock(1, b);  // 255
    for (std::uint32_t b = 767; b <= 1020; ++b) bench.PlantBadBlock(2, b);  // 254
    skip2e2e::ImagePart first(0, 1), special(763, 6);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    const std::string line = "Map table is too small for 255 blocks on DUT2 \n";
    const sim::FailReport report = {AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1};
    auto count = [&] {
        std::size_t lines = 0;
        for (const std::string& l : bench.Host().EventLog()) lines += l == line;
        std::size_t reports = 0;
        for (const sim::FailReport& r : bench.Host().FailReports()) reports += r == report;
        EXPECT_EQ(lines, reports);
        return reports;
    };
    EXPECT_EQ(count(), 1u);
    EXPECT_EQ(bench.Host().FailReports().size(), 1u);
    ImagePageInfo w = first.Window();
    EXPECT_EQ(nand->Program(w), 0);
    EXPECT_EQ(count(), 2u);
    EXPECT_EQ(nand->Verify(w), 0);
    EXPECT_EQ(count(), 3u);
    skip2e2e::ProgramAndVerify(nand, {&special});
    EXPECT_EQ(count(), 3u);
    EXPECT_EQ(bench.Host().FailReports().size(), 3u);  // DUT 2 (254) passes throughout

    // DUT 2's unlocked PCBs are the four good blocks from the RBA start.
    const Bytes header = MapSector({}, 763);
    EXPECT_EQ(bench.Page(2, 765, 1), V22Page(header, header));
    EXPECT_EQ(bench.Page(2, 765, 0)[10] | bench.Page(2, 765, 0)[11] << 8, 766);
    EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, 2, 0, first, 0));
    EXPECT_TRUE(BlankFrom(bench, 1, 0, 0));
    EXPECT_EQ(nand->PowerDown(), 0);
}

}  // namespace
