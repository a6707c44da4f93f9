// The NFC and iMX partition schemes with bad-block tables on the simulated
// programmer, as the host drives a job: four sockets with different bad
// blocks, what each device holds afterwards page by page (the table pages
// byte for byte), the tables read back at the next power-up, and the
// streamed path.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "data_job.h"
#include "image_blocks_e2e.h"
#include "nfc_table_pages.h"
#include "ose.h"
#include "streamed_job.h"

using namespace e2;

namespace {

using nfctest::Bytes;
using parttest::Part;
using parttest::kUnused;
using Blocks = std::vector<std::uint32_t>;
using Placement = std::map<std::uint32_t, std::uint32_t>;  // logical (image) block -> device block
using Pieces = std::vector<std::pair<std::uint32_t, std::uint32_t>>;  // first block, blocks

bool ConsoleHas(const std::string& text) { return ose::ConsoleText().find(text) != std::string::npos; }


// The first block a DUT was sent a program command for.
std::uint32_t FirstProgrammedBlock(SimBench& bench, int dut)
{
    for (const sim::NandOperation& op : bench.Part(dut).Operations())
        if (op.command == 0x80) return op.block;
    return kUnused;
}

void Blank(SimBench& bench, int dut)
{
    sim::NandPart& part = bench.Part(dut);
    for (std::uint32_t b = 0; b < kDevBlocks; ++b)
        for (std::uint32_t p = 0; p < kPages; ++p)
            if (part.PageStored(b, p)) part.Poke(b, p, 0, Bytes(kPageBytes, 0xFF));
}

void ClearOperations(SimBench& bench)
{
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();
}

Bytes Checks(const Bytes& page, unsigned sector = 0)
{
    const auto at = page.begin() + 528 * sector + 519;
    return Bytes(at, at + 9);
}

// A job's image: the whole device's, erased but for pseudo-random pieces,
// which are also the windows the job programs.
struct PieceImage {
    PieceImage(SimBench& bench, const Pieces& pieces)
    {
        Bytes image(static_cast<std::size_t>(kDevBlocks) * kBlockBytes, 0xFF);
        for (const auto& p : pieces) {
            parts.emplace_back(p.first, p.second);
            skip2e2e::ImagePart& part = parts.back();
            std::copy(part.PageAt(p.first, 0), part.PageAt(p.first, 0) + p.second * std::size_t{kBlockBytes},
                      image.begin() + static_cast<std::ptrdiff_t>(p.first) * kBlockBytes);
        }
        bench.Host().SetImage(std::move(image));
    }
    // Program (or verify) every piece; each must answer 0.
    void Each(const std::function<int(ImagePageInfo&)>& op, bool streamed = false)
    {
        for (skip2e2e::ImagePart& part : parts) {
            ImagePageInfo w = part.Window();
            if (streamed) {
                w.src_kind = 4;
                w.stream_offset = w.data_offset;
            }
            EXPECT_EQ(op(w), 0) << "window from block " << w.first_block;
        }
    }
    std::vector<skip2e2e::ImagePart> parts;
};

// Each logical block of `placed` on its device block, with page 0 of the
// table blocks replaced by `table_page` (null: none).
void ExpectPlaced(const SimBench& bench, int dut, const Bytes& image, const Placement& placed,
                  const std::set<std::uint32_t>& table_blocks, const Bytes& table_page)
{
    for (const auto& p : placed) {
        if (!table_blocks.count(p.first)) {
            EXPECT_TRUE(BlockHolds(bench, dut, p.second, image, p.first));
            continue;
        }
        EXPECT_EQ(bench.Page(dut, p.second, 0), table_page) << "table page, DUT " << dut << " block " << p.second;
        for (std::uint32_t page = 1; page < kPages; ++page)
            ASSERT_EQ(bench.Page(dut, p.second, page), ImagePage(image, p.first, page))
                << "DUT " << dut << " block " << p.second << " page " << page;
    }
}

Placement Identity(const Blocks& blocks)
{
    Placement out;
    for (std::uint32_t b : blocks) out[b] = b;
    return out;
}

Blocks SelectedBlocks(const sim::SimHost& host)
{
    Blocks out;
    for (std::uint32_t b = 0; b < kDevBlocks; ++b)
        if (host.MapSelected(1, b)) out.push_back(b);
    return out;
}

// ---- "Multi-Partition w NFC an BBT" ----

// P1 = 0..99 (90 data blocks), P2 = 1000..1023 (4): the job programs image
// blocks 0..9, 86..89 and 1000..1003 (or `pieces`).  Bad blocks carry the
// NFC marks at spare bytes 0 and 53 of pages 0 and 1.
struct LinBbtJob {
    LinBbtJob(SimBench& bench, const std::array<Blocks, 4>& bad, const Pieces& pieces = {{0, 10}, {86, 4}, {1000, 4}})
        : image(bench, pieces)
    {
        Configure(bench, nfctest::kNfcLinBbtId, 0);
        bench.Host().SetMapRange(0, 0, kDevBlocks, true);
        parttest::SetQmp(bench.Host(), {{0, 99, 90}, {1000, 1023, 4}});
        for (int dut = 0; dut < 4; ++dut)
            for (std::uint32_t block : bad[dut]) {
                bench.PlantBadBlock(dut, block);
                for (std::uint32_t page : {0u, 1u}) bench.WriteSpare(dut, block, page, 53, {0x00});
            }
    }
    PieceImage image;
};

const std::array<Blocks, 4> kLinBad = {{{5, 7}, {}, {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}, {1001}}};

TEST(NfcLinBbtJob, TablePagesFromTheLastPartitionAndDataPerSocket)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    LinBbtJob job(bench, kLinBad);
    // A block marked at spare byte 0 alone is no bad block here (its erase clears the mark).
    bench.PlantBadBlock(1, 3, 0x00, true, true, false);
    const Bytes& image = host.Image();

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    Blocks selected = parttest::BlockRange(0, 89);
    for (std::uint32_t b = 1000; b <= 1003; ++b) selected.push_back(b);
    EXPECT_EQ(SelectedBlocks(host), selected);

    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(host, "Not enough blocks in partition 0 on DUT2 \n"));
    EXPECT_EQ(host.FailReports(), (std::vector<sim::FailReport>{parttest::ShortOf(2)}));
    EXPECT_TRUE(HasLine(host, "Skt3 bad blocks= < 0>"));

    EXPECT_EQ(nand->Erase(), 0);
    job.image.Each([&](ImagePageInfo& w) { return nand->Program(w); });
    job.image.Each([&](ImagePageInfo& w) { return nand->Verify(w); });
    EXPECT_EQ(host.FailReports(), (std::vector<sim::FailReport>{parttest::ShortOf(2)})) << "the others went on";

    const std::set<std::uint32_t> tables = {1000, 1001, 1002, 1003};
    Placement dut0 = Identity({0, 1, 2, 3, 4, 1000, 1001, 1002, 1003});
    const std::pair<std::uint32_t, std::uint32_t> moved[] = {{5, 6},   {6, 8},   {7, 9},   {8, 10}, {9, 11},
                                                             {86, 88}, {87, 89}, {88, 90}, {89, 91}};
    for (const auto& m : moved) dut0[m.first] = m.second;
    ExpectPlaced(bench, 0, image, dut0, tables, parttest::ExpectedTablePage("Bbt0", {5, 7}));
    ExpectPlaced(bench, 1, image, Identity({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 86, 87, 88, 89, 1000, 1001, 1002, 1003}),
                 tables, parttest::ExpectedTablePage("Bbt0", {}));
    Placement dut3 = Identity({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 86, 87, 88, 89, 1000});
    dut3[1001] = 1002;
    dut3[1002] = 1003;
    dut3[1003] = 1004;
    ExpectPlaced(bench, 3, image, dut3, tables, parttest::ExpectedTablePage("Bbt0", {1001}));

    // The controller's parities of sector 0.
    EXPECT_EQ(Checks(bench.Page(0, 1000, 0)), (Bytes{0x73, 0x56, 0x97, 0x32, 0xF1, 0xE5, 0xB2, 0x73, 0xF3}));
    EXPECT_EQ(Checks(bench.Page(3, 1004, 0)), (Bytes{0xBB, 0x35, 0x10, 0xBD, 0x79, 0xDA, 0x15, 0xC8, 0xDF}));
    EXPECT_EQ(Checks(bench.Page(1, 1003, 0)), (Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));

    // Bad blocks zero-filled on their sockets; nothing of the image on the failed one.
    const std::pair<int, std::uint32_t> zero_filled[] = {{0, 5}, {0, 7}, {3, 1001}};
    for (const auto& z : zero_filled)
        for (std::uint32_t page : {0u, 1u})
            EXPECT_EQ(bench.Page(z.first, z.second, page), Bytes(kPageBytes, 0x00)) << z.first << ":" << z.second;
    for (std::uint32_t b : ProgrammedBlocks(bench, 2)) EXPECT_TRUE(b >= 10 && b <= 20) << "DUT 2 block " << b;

    // The power-down re-scan finds the same bad blocks.
    nand->PowerDown();
    EXPECT_EQ(host.FailReports(), (std::vector<sim::FailReport>{parttest::ShortOf(2)}));

    // A read through DUT 0 of blocks without a place on it completes: they read erased.
    ASSERT_EQ(nand->PowerUp(), 0);
    host.SetCurrentOp(0);
    sim::NandFpga& fpga = bench.Fpga();
    fpga.SetDutStatus(static_cast<std::uint16_t>(fpga.DutStatus() & ~0x0300u));
    Bytes back(18 * static_cast<std::size_t>(kBlockBytes), 0x00);
    ImagePageInfo w{};
    w.beg_data_p = back.data();
    w.end_data_p = back.data() + back.size() - 1;
    w.data_offset = 86 * kBlockBytes;
    w.first_block = 86;
    w.num_blocks = 18;
    w.stream_offset = ~std::uint64_t{0};
    EXPECT_EQ(nand->Read(w), 0);
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 4 * kBlockBytes, image.begin() + 86 * std::size_t{kBlockBytes}));
    EXPECT_TRUE(std::all_of(back.begin() + 4 * kBlockBytes, back.end(), [](std::uint8_t b) { return b == 0xFF; }));
    nand->PowerDown();
}

TEST(NfcLinBbtJob, OneUsedPartitionBehindAnUnusedOneReplacesNoPage)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Configure(bench, nfctest::kNfcLinBbtId, 0);
    parttest::SetQmp(host, {{kUnused, kUnused, 0}, {0, 9, 4}});
    PieceImage image(bench, {{0, 4}});
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    image.Each([&](ImagePageInfo& w) { return nand->Program(w); });
    image.Each([&](ImagePageInfo& w) { return nand->Verify(w); });
    for (int dut = 0; dut < 4; ++dut)
        for (std::uint32_t b = 0; b < 4; ++b) EXPECT_TRUE(BlockHolds(bench, dut, b, host.Image(), b));
    nand->PowerDown();
    EXPECT_TRUE(host.FailReports().empty());
}

// ---- "Generic MPF NFC_IMX_ECC & BBT" ----

// The Part's four partitions; the template in image block 1023's page 0.
// The job programs image blocks 0..7 and 1020..1023.
struct ImxJob {
    ImxJob(SimBench& bench, const std::array<Blocks, 4>& bad) : image(bench, {{0, 8}, {1020, 4}})
    {
        sim::SimHost& host = bench.Host();
        skip2e2e::SelectOnly(bench, nfctest::kImxEccBbtId, parttest::BlockRange(0, 1023));
        host.SetValue("bad block detection", 2);
        parttest::SetQmp(host, {{0, 99, 90}, {100, 899, 700}, {900, 1019, 100}, {1020, 1023, 4}});
        bench.PlantBadBlocks(bad);
        Bytes with_template = host.Image();
        const std::uint8_t header[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
        std::copy(header, header + 6, with_template.begin() + 1023 * std::size_t{kBlockBytes});
        std::copy(header, header + 6, image.parts.back().PageAt(1023, 0));
        host.SetImage(std::move(with_template));
    }
    PieceImage image;
};

const std::array<Blocks, 4> kImxBad = {{{1023}, {}, {5}, {}}};

TEST(NfcImxJob, TheTemplatesTableGoesFirstAndIsReadBackAtEachPowerUp)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    ImxJob job(bench, kImxBad);
    const Bytes& image = host.Image();
    const Bytes tmpl = ImagePage(image, 1023, 0);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    Blocks selected = parttest::BlockRange(0, 89);
    for (const Blocks& part : {parttest::BlockRange(100, 799), parttest::BlockRange(900, 999), parttest::BlockRange(1020, 1023)})
        selected.insert(selected.end(), part.begin(), part.end());
    EXPECT_EQ(SelectedBlocks(host), selected);

    // Blank parts hold no table: the factory marks are scanned instead.
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(host, "Use BBMARK_DEFAULT BB mark style As error met\n"));
    EXPECT_TRUE(HasLine(host, "Not enough blocks in partition 3 on DUT4 \n"));
    EXPECT_TRUE(HasLine(host, "Mapped socket: 4  BB/PP-table blocks to: 1022 "));
    const std::vector<sim::FailReport> dut0_failed = {parttest::ShortOf(0)};
    EXPECT_EQ(host.FailReports(), dut0_failed);

    EXPECT_EQ(nand->Erase(), 0);
    for (int s = 1; s < 4; ++s) bench.Part(s).ClearOperations();
    job.image.Each([&](ImagePageInfo& w) { return nand->Program(w); });
    job.image.Each([&](ImagePageInfo& w) { return nand->Verify(w); });
    EXPECT_EQ(host.FailReports(), dut0_failed);
    EXPECT_TRUE(HasLine(host, "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 1023 "));

    for (int dut = 1; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        EXPECT_EQ(FirstProgrammedBlock(bench, dut), 1023u) << "the table block first";
        Placement placed = Identity({0, 1, 2, 3, 4, 5, 6, 7, 1020, 1021, 1022, 1023});
        if (dut == 2) {
            placed[5] = 6;
            placed[6] = 7;
            placed[7] = 8;
        }
        ExpectPlaced(bench, dut, image, placed, {1023}, nfctest::ImxTablePage(tmpl, kImxBad[dut]));
    }
    const Bytes dut2 = bench.Page(2, 1023, 0);
    EXPECT_EQ(Bytes(dut2.begin() + 518, dut2.begin() + 523), (Bytes{0xFF, 0xFF, 0xFC, 0xAA, 0x01}));
    EXPECT_TRUE(ProgrammedBlocks(bench, 0).empty());

    // The power-down re-scan reads the tables just written: nothing changed.
    nand->PowerDown();
    EXPECT_EQ(host.FailReports(), dut0_failed);

    // A fresh part in DUT 3 among the tabled ones: failed; the others' tables are the scan.
    Blank(bench, 3);
    ClearOperations(bench);
    ose::ConsoleClear();
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(ConsoleHas("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"));
    EXPECT_TRUE(HasLine(host, "Fresh and Reprogram devices are mixed 3"));
    std::vector<sim::FailReport> failed = dut0_failed;
    failed.push_back({AlgorithmTypes::DEV_OP_READ, 0x8, 0x4242, 1});
    EXPECT_EQ(host.FailReports(), failed);
    for (int dut : {1, 2}) {
        EXPECT_EQ(ReadBlocks(bench, dut, 0), (std::set<std::uint32_t>{1020, 1021, 1022, 1023})) << dut;
        EXPECT_TRUE(ReadBlocks(bench, dut, 1).empty()) << "no factory scan, DUT " << dut;
    }
    EXPECT_TRUE(HasLine(host, "Skt2 bad blocks= < 1> 5,"));
    nand->PowerDown();

    // The next power-up with DUT 1's part fresh too: the table it had before does not count.
    Blank(bench, 1);
    ASSERT_EQ(nand->PowerUp(), 0);
    failed.push_back({AlgorithmTypes::DEV_OP_READ, 0x2, 0x4242, 1});
    EXPECT_EQ(host.FailReports(), failed);
    nand->PowerDown();
}

TEST(NfcImxJob, TableDetectionWithoutFallbackFailsEverySocketOfBlankParts)
{
    SimBench bench;
    ImxJob job(bench, {});
    ExpectTableScanWithoutFallbackFails(bench);
}

TEST(NfcImxJob, StreamedPathPreProgramsTheTableAndRefusesItsPageInAStreamedPass)
{
    bDisable_FD = false;  // as at module load
    SimBench bench(FluxDriveBench());
    sim::SimHost& host = bench.Host();
    ImxJob job(bench, kImxBad);
    const Bytes tmpl = ImagePage(host.Image(), 1023, 0);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    job.image.Each([&](ImagePageInfo& w) { return nand->Program(w); }, true);
    job.image.Each([&](ImagePageInfo& w) { return nand->Verify(w); }, true);
    for (int dut = 1; dut < 4; ++dut) {
        EXPECT_EQ(bench.Page(dut, 1023, 0), nfctest::ImxTablePage(tmpl, kImxBad[dut])) << "pre-programmed, DUT " << dut;
        EXPECT_TRUE(BlockHolds(bench, dut, 1021, host.Image(), 1021)) << dut;
    }
    nand->PowerDown();

    // At the next power-up the table block is in map 1 again: a streamed
    // verify reaching its page meets the pseudo page, which has no template.
    ASSERT_EQ(nand->PowerUp(), 0);
    host.SetCurrentOp(13);
    ImagePageInfo w = job.image.parts.back().Window();
    w.src_kind = 4;
    w.stream_offset = w.data_offset;
    const sim::HostException e = Raised([&] { nand->Verify(w); });
    EXPECT_EQ(e.code, 552u);
    EXPECT_EQ(e.message, "Bbt0 Signature not found in image.bin");
    EXPECT_TRUE(HasLine(host, "BB-TABLE not found in image.bin - 0"));
}

// ---- "Generic MPF NFC BBT ECC" and "MPF MECC" ----

// P1 = 0..999 (990 data blocks), P2 = 1000..1023 (`last_length`); the job
// programs image blocks 0..7 and 1016..1023 (or `pieces`).
struct Imx35Job {
    Imx35Job(SimBench& bench, std::uint32_t id, const std::array<Blocks, 4>& bad, std::uint32_t bbt_enabled,
             std::uint32_t last_length, const Pieces& pieces = {{0, 8}, {1016, 8}})
        : image(bench, pieces)
    {
        sim::SimHost& host = bench.Host();
        skip2e2e::SelectOnly(bench, id, parttest::BlockRange(0, 1023));
        host.SetValue("bad block detection", 2);
        host.SetValue("BBT Enabled", bbt_enabled);
        parttest::SetQmp(host, {{0, 999, 990}, {1000, 1023, last_length}});
        bench.PlantBadBlocks(bad);
    }
    PieceImage image;
};

const std::array<Blocks, 4> kImx35Bad = {{{1023}, {5}, {1022}, {}}};

TEST(NfcImx35Job, BothTableCopiesBuiltPerSocketOnItsHighestGoodBlocks)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Imx35Job job(bench, nfctest::kImx35BbtId, kImx35Bad, 0, 2);
    const Bytes& image = host.Image();
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    Blocks selected = parttest::BlockRange(0, 989);
    selected.push_back(1022);
    selected.push_back(1023);
    EXPECT_EQ(SelectedBlocks(host), selected);

    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_EQ(nand->Erase(), 0);
    ClearOperations(bench);
    job.image.Each([&](ImagePageInfo& w) { return nand->Program(w); });
    job.image.Each([&](ImagePageInfo& w) { return nand->Verify(w); });
    EXPECT_TRUE(host.FailReports().empty());

    // Where the copies land: "Bbt0" (image block 1023) on the highest good
    // block, "1tbB" (1022) on the next good one below.
    const std::array<std::pair<std::uint32_t, std::uint32_t>, 4> copies = {{{1022, 1021}, {1023, 1022}, {1023, 1021}, {1023, 1022}}};
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE(dut);
        EXPECT_EQ(FirstProgrammedBlock(bench, dut), copies[dut].first) << "the main copy first";
        Placement placed = Identity({0, 1, 2, 3, 4, 5, 6, 7});
        if (dut == 1) {
            placed[5] = 6;
            placed[6] = 7;
            placed[7] = 8;
        }
        ExpectPlaced(bench, dut, image, placed, {}, {});
        EXPECT_EQ(ProgrammedBlocks(bench, dut).count(copies[dut].first), 1u);
        ExpectPlaced(bench, dut, image, {{1023, copies[dut].first}}, {1023},
                     parttest::ExpectedTablePage("Bbt0", kImx35Bad[dut]));
        ExpectPlaced(bench, dut, image, {{1022, copies[dut].second}}, {1022},
                     parttest::ExpectedTablePage("1tbB", kImx35Bad[dut]));
        for (std::uint32_t b = 1016; b <= 1021; ++b) {
            if (b != copies[dut].second) {
                EXPECT_FALSE(ProgrammedBlocks(bench, dut).count(b)) << b;
            }
        }
    }
    EXPECT_EQ(Checks(bench.Page(1, 1023, 0)), (Bytes{0xC3, 0xE2, 0xDF, 0x9D, 0x10, 0x65, 0xD1, 0xFD, 0xFB}));
    EXPECT_EQ(Checks(bench.Page(1, 1022, 0)), (Bytes{0xC3, 0xB5, 0xF5, 0xF7, 0xD5, 0x26, 0x58, 0xD1, 0x25}));
    EXPECT_EQ(Checks(bench.Page(3, 1023, 0)), (Bytes{0xC8, 0x7C, 0xA1, 0xAC, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
    EXPECT_EQ(Checks(bench.Page(3, 1022, 0)), (Bytes{0xC8, 0x2B, 0x8B, 0xC6, 0x30, 0x9A, 0xEB, 0x9B, 0x35}));
    EXPECT_EQ(Checks(bench.Page(3, 1023, 0), 1), Bytes(9, 0xFF));

    nand->PowerDown();
    EXPECT_TRUE(host.FailReports().empty()) << "the re-scan reads the same tables";

    // The next power-up reads the main copies back instead of the marks.
    for (std::uint32_t page : {0u, 1u}) bench.WriteSpare(1, 5, page, 0, {0xFF});
    ClearOperations(bench);
    ASSERT_EQ(nand->PowerUp(), 0);
    for (int dut = 0; dut < 4; ++dut) EXPECT_TRUE(ReadBlocks(bench, dut, 1).empty()) << "no factory scan, DUT " << dut;
    EXPECT_TRUE(HasLine(host, "Skt4 bad blocks= < 1> 1023,"));
    EXPECT_TRUE(HasLine(host, "Skt3 bad blocks= < 1> 5,")) << "a cleared mark stays bad: the table says so";
    EXPECT_TRUE(HasLine(host, "Skt2 bad blocks= < 1> 1022,"));
    EXPECT_TRUE(HasLine(host, "Skt1 bad blocks= < 0>"));
    EXPECT_TRUE(host.FailReports().empty());
    nand->PowerDown();
}

class NfcImageTablesJob : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(NfcImageTablesJob, TheImagesTablePagesAreProgrammedAsTheyAre)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    Imx35Job job(bench, GetParam(), {{{5}, {}, {}, {}}}, 1, 24);
    const Bytes& image = host.Image();
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    job.image.Each([&](ImagePageInfo& w) { return nand->Program(w); });
    job.image.Each([&](ImagePageInfo& w) { return nand->Verify(w); });
    EXPECT_TRUE(host.FailReports().empty());
    for (int dut = 0; dut < 4; ++dut) {
        Placement placed = Identity({0, 1, 2, 3, 4, 5, 6, 7, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023});
        if (dut == 0) {
            placed[5] = 6;
            placed[6] = 7;
            placed[7] = 8;
        }
        ExpectPlaced(bench, dut, image, placed, {}, {});
    }
    EXPECT_EQ(HasLine(host, "PageDataGet Blk:1023 P:0 S:2112 BBT-enabled? 1"), GetParam() == nfctest::kImx35BbtId);
    EXPECT_EQ(HasLine(host, "PageDataGet Blk:1022 P:0 S:2112 BBT-enabled? 1"), GetParam() == nfctest::kImx35BbtId);
    nand->PowerDown();
}

INSTANTIATE_TEST_SUITE_P(Schemes, NfcImageTablesJob, ::testing::Values(nfctest::kImx35BbtId, nfctest::kMeccId));

// ---- The builds ----

TEST(NfcTableJobs, BuiltTablesGiveTheSameDevicesOnTheStreamedPath)
{
    for (std::uint32_t id : {nfctest::kNfcLinBbtId, nfctest::kImx35BbtId}) {
        fdjob::Devices standard;
        for (sim::FpgaBuild build : {sim::FpgaBuild::Standard, sim::FpgaBuild::FluxDrive}) {
            SCOPED_TRACE(std::to_string(id) + " build " + std::to_string(static_cast<int>(build)));
            bDisable_FD = false;  // as at module load
            SimBench bench(BenchFor(build));
            const bool streamed = build == sim::FpgaBuild::FluxDrive;
            std::unique_ptr<LinBbtJob> lin;
            std::unique_ptr<Imx35Job> imx35;
            PieceImage* image;
            if (id == nfctest::kNfcLinBbtId) {
                lin = std::make_unique<LinBbtJob>(bench, kLinBad, Pieces{{5, 3}, {1000, 2}});
                image = &lin->image;
            } else {
                imx35 = std::make_unique<Imx35Job>(bench, id, kImx35Bad, 0, 2, Pieces{{5, 2}, {1016, 8}});
                image = &imx35->image;
            }
            StdNand* nand = bench.Nand();
            ASSERT_EQ(nand->Initialize(), 0);
            ASSERT_EQ(nand->PowerUp(), 0);
            bench.Host().SetCurrentOp(10);
            ose::ConsoleClear();
            image->Each([&](ImagePageInfo& w) { return nand->Program(w); }, streamed);
            EXPECT_EQ(ConsoleHas("StdNand::PV_FD runs blk"), streamed);
            image->Each([&](ImagePageInfo& w) { return nand->Verify(w); }, streamed);
            nand->PowerDown();
            EXPECT_EQ(bench.Host().FailReports().size(), id == nfctest::kNfcLinBbtId ? 1u : 0u);
            if (!streamed) {
                standard = fdjob::StoredPages(bench);
            } else {
                EXPECT_TRUE(fdjob::SameDevices(standard, fdjob::StoredPages(bench)));
            }
        }
    }
}

}  // namespace
