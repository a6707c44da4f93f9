// "Skip MPF BTSS" (ID 237): its sector code against the Part's vectors and
// IT++, its header and status pages byte for byte from their definitions,
// its settings and work-space rules, and a four-socket job on both the
// standard and the streamed path.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <random>

#include "BBMgr_Skip_MPF_BTSS.h"
#include "data_job.h"
#include "image_blocks_e2e.h"
#include "itpp_bch.h"
#include "ose.h"
#include "partition_settings.h"
#include "reference_codes.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::SchemeOnHost;

// Compares what scheme 237 puts on block 0 and in the partitions with pages rebuilt independently
// of it. ExpectedPage assembles a header or status page from ReferenceCrc and ReferenceCode, and
// serves both the scheme tests and the device jobs. The scheme tests follow a fixed order: work
// space and settings first, then Build, then PowerUp with the bad blocks, and only then the pages
// and translations that depend on them. RunJob takes four simulated sockets through a whole job
// and returns the pages they stored, so that the standard and the streamed path can be compared.
constexpr std::uint32_t kId = 237;
// What Translate answers for a block that has no place on a socket.
constexpr std::uint32_t U = 0xFFFFFFFF;
// The smallest work space the scheme accepts, as the refusal cases show with one byte less. It is
// 16896 bytes, as much as two 2112-byte pages for each of four sockets.
constexpr std::uint32_t kWorkSpace = 0x4200;

// "QMP Partition N Start/End/Length" and "... Attribute" (N, times 0x11).
void SetBtss(sim::SimHost& host, const std::vector<parttest::Part>& parts)
{
    parttest::SetQmp(host, parts);
    // Sixteen attributes are set even when two partitions are used, because a missing one is
    // refused. The values differ, so a mixed-up index shows; the last is 0x110, which no longer
    // fits a byte.
    for (unsigned n = 1; n <= 16; ++n) host.SetValue("QMP Partition " + std::to_string(n) + " Attribute", 0x11 * n);
}

// The code of a sector from its definition: the 512 bytes most significant
// bit first, x^104 m(x) mod g(x), 13 bytes most significant first.
std::vector<std::uint8_t> ReferenceCode(const std::uint8_t* sector)
{
    // The generator has 27 hex digits with a leading 1, so its degree is 26 * 4 = 104 and the
    // remainder fills exactly 13 bytes.
    const std::vector<std::uint8_t> rest = reference::BchRemainder(
        reference::BitsMsbFirst(sector, 512), reference::PolyFromHex("115F914E07B0C138741C5C4FB23"));
    std::vector<std::uint8_t> code(13, 0);
    // Remainder bit 0 becomes bit 7 of byte 0, and bit 103 becomes bit 0 of byte 12. The OR relies
    // on the buffer starting at zero.
    for (unsigned i = 0; i < 104; ++i) code[i / 8] |= static_cast<std::uint8_t>(rest[i] << (7 - i % 8));
    return code;
}

// Uses the polynomial and start value of the ONFI parameter page CRC. Callers store the result low
// byte first, unlike the counts and block numbers: 0xF734 appears on the page as 34 F7.
std::uint16_t ReferenceCrc(const std::uint8_t* data, std::size_t length)
{
    return static_cast<std::uint16_t>(
        reference::CrcMsbByDivision(std::vector<std::uint8_t>(data, data + length), 16, 0x8005, 0x4F4E));
}

// The two pages of a socket with these listed bad blocks, 2048 + 64 bytes.
std::vector<std::uint8_t> ExpectedPage(bool header, const std::vector<std::uint32_t>& bad)
{
    // Whatever is not written below stays 0xFF and is still compared. The list must be in the
    // scheme's order, ascending in these tests, and at most 1020 long, or the CRC would run past
    // byte 2047.
    std::vector<std::uint8_t> page(2112, 0xFF);
    const std::size_t n = bad.size();
    if (header) {
        const std::uint8_t magic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
        std::memcpy(page.data(), magic, 4);
        // High byte first, as are the block numbers: 700 is 0x02BC and is stored as 02 BC.
        page[4] = static_cast<std::uint8_t>(n >> 8);
        page[5] = static_cast<std::uint8_t>(n);
        for (std::size_t k = 0; k < n; ++k) {
            page[6 + 2 * k] = static_cast<std::uint8_t>(bad[k] >> 8);
            page[7 + 2 * k] = static_cast<std::uint8_t>(bad[k]);
        }
        // Covers magic, count and list, so its place moves with the list: with two bad blocks it
        // covers 10 bytes and sits at bytes 10 and 11.
        const std::uint16_t crc = ReferenceCrc(page.data(), 6 + 2 * n);
        page[6 + 2 * n] = static_cast<std::uint8_t>(crc);
        page[7 + 2 * n] = static_cast<std::uint8_t>(crc >> 8);
    } else {
        // The status page carries the number of bad blocks but not which they are.
        const std::uint8_t head[16] = {'S', 'T', 'A', 'T', static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n),
                                       0, 1, 0, 1, 0, 0, 0, 0, 0, 0};
        std::memcpy(page.data(), head, 16);
        // Must precede the CRC, which covers these bytes.
        std::memset(page.data() + 1266, 0, 4);
        // Here the length is fixed: the 0xFF filler up to byte 2019 is part of the CRC, whatever
        // the count.
        const std::uint16_t crc = ReferenceCrc(page.data(), 2020);
        page[2020] = static_cast<std::uint8_t>(crc);
        page[2021] = static_cast<std::uint8_t>(crc >> 8);
    }
    // Runs last because the sector codes cover the CRC too. They start at 2052, 2066, 2080 and
    // 2094; the 14th byte after each code stays 0xFF, as do the four bytes before the first.
    for (unsigned j = 0; j < 4; ++j) {
        const std::vector<std::uint8_t> code = ReferenceCode(page.data() + 512 * j);
        std::copy(code.begin(), code.end(), page.begin() + 2048 + 4 + 14 * j);
    }
    return page;
}

// Leaves the scheme unbuilt, so that a test can still change settings or make an allocation fail
// before it calls Build.
class BtssScheme : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.Host().SetWorkSpaceSize(kWorkSpace);
        SetBtss(s.Host(), {{0, 9, 5}, {20, 29, 4}});
    }
    // An unchecked downcast, valid only after s.Build(kId).
    BBMgr_MPF_BTTS& Scheme() { return static_cast<BBMgr_MPF_BTTS&>(*s.scheme); }
    std::vector<std::uint8_t> Code(const std::vector<std::uint8_t>& sector)
    {
        // The filler makes a byte that the scheme fails to write visible, which a zero would hide
        // in the all-zero case.
        std::vector<std::uint8_t> code(13, 0xAA);
        Scheme().bch_compute_checks(sector.data(), code.data());
        return code;
    }
    // Fits pages 0 to 3 of block 0, which differ by socket. From page 4 on the mode is common and
    // the check inside fails. The bytes are copied, so a later request cannot change a result
    // already taken.
    std::vector<std::uint8_t> PageOf(std::uint32_t page, int dut)
    {
        const auto got = s.PageData(0, page);
        EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        return std::vector<std::uint8_t>(got.data[dut], got.data[dut] + 2112);
    }

    SchemeOnHost s;
};

TEST_F(BtssScheme, SectorCodeMatchesThePartsVectorsAndTheDefinition)
{
    s.Build(kId);
    // A plain remainder without start value or final inversion gives zero for a zero sector.
    EXPECT_EQ(Code(std::vector<std::uint8_t>(512, 0x00)), std::vector<std::uint8_t>(13, 0x00));
    EXPECT_EQ(Code(std::vector<std::uint8_t>(512, 0xFF)),
              (std::vector<std::uint8_t>{0x10, 0xAE, 0xD1, 0xF6, 0x12, 0x6C, 0x65, 0x3D, 0x68, 0x86, 0x1A, 0xDB, 0x4A}));
    // A last byte of 1 gives the table's entry 1: the generator's low 104 bits.
    std::vector<std::uint8_t> one(512, 0x00);
    // The last bit of the sector is the coefficient of x^0, so the remainder is x^104 mod g(x),
    // which is g(x) without its top term.
    one[511] = 0x01;
    EXPECT_EQ(Code(one),
              (std::vector<std::uint8_t>{0x15, 0xF9, 0x14, 0xE0, 0x7B, 0x0C, 0x13, 0x87, 0x41, 0xC5, 0xC4, 0xFB, 0x23}));
    // A fixed seed gives the same sectors on every run.
    std::mt19937 rng(237);
    std::vector<std::uint8_t> a(512), b(512), x(512);
    for (int round = 0; round < 3; ++round) {
        for (auto& v : a) v = static_cast<std::uint8_t>(rng());
        for (auto& v : b) v = static_cast<std::uint8_t>(rng());
        EXPECT_EQ(Code(a), ReferenceCode(a.data())) << "round " << round;
        // The code of a XOR b must be the XOR of the two codes. This holds for any remainder and
        // does not depend on the reference code.
        for (int i = 0; i < 512; ++i) x[i] = a[i] ^ b[i];
        std::vector<std::uint8_t> sum = Code(a), cb = Code(b);
        for (int i = 0; i < 13; ++i) sum[i] ^= cb[i];
        EXPECT_EQ(Code(x), sum) << "linear, round " << round;
    }
#if defined(NAND_HAVE_ITPP)
    // Another opinion on the sector the last round left in a, present only where the library is
    // available.
    const std::vector<std::uint8_t> parity = reference::ItppBch8191Parity(8, reference::BitsMsbFirst(a.data(), 512));
    std::vector<std::uint8_t> packed(13, 0);
    for (unsigned i = 0; i < 104; ++i) packed[i / 8] |= static_cast<std::uint8_t>(parity[i] << (7 - i % 8));
    EXPECT_EQ(Code(a), packed) << "IT++";
#endif
}

TEST_F(BtssScheme, HeaderAndStatusPagesOfEachSocket)
{
    s.Build(kId);
    // Bit n of a mask stands for DUT n, so 0x2 gives DUT 1 blocks 5 and 700, and 0x8 gives DUT 3
    // block 23. Block 700 lies in no partition and is still listed.
    ASSERT_EQ(s.PowerUp({{5, 0x2}, {700, 0x2}, {23, 0x8}}), 0);
    s.MakeImage(0, 1);

    // A socket without bad blocks: the Part's header and its CRC 34 F7.
    const std::vector<std::uint8_t> empty_header = PageOf(0, 0);
    EXPECT_EQ(std::vector<std::uint8_t>(empty_header.begin(), empty_header.begin() + 9),
              (std::vector<std::uint8_t>{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00, 0x34, 0xF7, 0xFF}));
    EXPECT_EQ(empty_header, ExpectedPage(true, {}));
    // Blocks 5 and 700: CRC 87 20.
    const std::vector<std::uint8_t> two = PageOf(1, 1);
    EXPECT_EQ(std::vector<std::uint8_t>(two.begin(), two.begin() + 13),
              (std::vector<std::uint8_t>{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x05, 0x02, 0xBC, 0x87, 0x20, 0xFF}));
    for (int dut = 0; dut < 4; ++dut) {
        const std::vector<std::uint32_t> bad = dut == 1 ? std::vector<std::uint32_t>{5, 700}
                                               : dut == 3 ? std::vector<std::uint32_t>{23}
                                                          : std::vector<std::uint32_t>{};
        // The header is repeated unchanged on three pages; the status page follows on page 3.
        for (std::uint32_t page : {0u, 1u, 2u}) EXPECT_EQ(PageOf(page, dut), ExpectedPage(true, bad)) << dut;
        EXPECT_EQ(PageOf(3, dut), ExpectedPage(false, bad)) << dut;
    }
    // Page 4 on is the image's.
    const auto image = s.PageData(0, 4);
    EXPECT_EQ(image.mode, BadBlockMgr::DATA_MODE_COMMON);
    // Compares pointers, not bytes: the image page must be handed out in place, without a copy.
    EXPECT_EQ(image.data[0], s.ImagePage(0, 4));
    // DUT 3's partition 1 (20 .. 29, 4 data blocks) skips block 23.
    EXPECT_EQ(s.Translate(23)[3], 24u);
    EXPECT_EQ(s.Translate(23)[0], 23u);
}

TEST_F(BtssScheme, SocketsFailedAtPowerUpStillGetTheirPages)
{
    s.Build(kId);
    // DUT 0: block 0 bad (base checks); DUT 2: six bad blocks in partition 0 (10 blocks, 5 of data).
    ASSERT_EQ(s.PowerUp({{0, 0x1}, {1, 0x4}, {2, 0x4}, {3, 0x4}, {4, 0x4}, {6, 0x4}, {7, 0x4}}), 0);
    // Six bad blocks out of ten leave DUT 2 four good ones for five of data. The two log lines
    // count differently: DUT 0 is called Skt4, while the shortage names the DUT itself.
    EXPECT_EQ(s.Host().FailReports(), (std::vector<sim::FailReport>{parttest::ShortOf(0), parttest::ShortOf(2)}));
    EXPECT_EQ(s.ChecksLog(), (std::vector<std::string>{"Block 0 is bad on Skt4",
                                                       "Not enough blocks in partition 0 on DUT2 \n"}));
    EXPECT_EQ(PageOf(0, 0), ExpectedPage(true, {0}));
    EXPECT_EQ(PageOf(3, 2), ExpectedPage(false, {1, 2, 3, 4, 6, 7}));
    EXPECT_EQ(s.Translate(1)[1], 1u);

    // The base checks leave no socket: the answer is theirs, the pages are built all the same.
    s.Host().SetSocketsInJob(0x1);
    // The job now holds DUT 0 alone, and its bad block 0 makes PowerUp answer 1 instead of 0.
    EXPECT_EQ(s.PowerUp({{0, 0x1}, {8, 0x2}}), 1);
    EXPECT_EQ(PageOf(0, 0), ExpectedPage(true, {0}));
    // DUT 1 is outside the job, yet its list is brought up to date.
    EXPECT_EQ(PageOf(3, 1), ExpectedPage(false, {8}));
    // DUT 2 had six bad blocks at the previous power-up, so an empty list shows that power-up
    // starts the lists afresh.
    EXPECT_EQ(PageOf(1, 2), ExpectedPage(true, {}));
}

TEST_F(BtssScheme, SelectionHoldsBlockZeroAndThePartitionsData)
{
    // Replaces the settings from SetUp, so that partition 1 starts at 3 and block 0 falls outside
    // both partitions.
    SetBtss(s.Host(), {{3, 9, 5}, {20, 29, 4}});
    s.Build(kId);
    std::vector<std::uint32_t> selected;
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (s.Host().MapSelected(1, b)) selected.push_back(b);
    EXPECT_EQ(selected, (std::vector<std::uint32_t>{0, 3, 4, 5, 6, 7, 20, 21, 22, 23}));
    // Block 0 lies in no partition: it has no place on any socket.
    ASSERT_EQ(s.PowerUp({}), 0);
    EXPECT_EQ(s.Translate(0), (scheme_test::Phys{U, U, U, U}));
    // Partition 16 is at index 15; the arrays count from 0, the setting names from 1.
    EXPECT_EQ(Scheme().m_dwPartitionAttribute[15], 0x11u * 16);
    EXPECT_STREQ(Scheme().m_szPartitionAttributeKey[0], "QMP Partition 1 Attribute");
    // Destructors run from the derived class to the base, so this text also pins the chain of base
    // classes.
    EXPECT_EQ(s.Destroy(), "BBMgr_MPF_BTTS: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(BtssScheme, RefusedSettingsAndWorkSpace)
{
    struct Case {
        const char* why;
        std::function<void(sim::SimHost&)> set;
        std::uint32_t code;
        const char* message;
    };
    // The rows sit just past a limit or inside a forbidden range: End 1024 is one past the last
    // block, Length 11 is one more than blocks 20 to 29 hold, and Start 4 is the last of partition
    // 1's data blocks 0 to 4.
    const Case cases[] = {
        {"work space one byte short", [](sim::SimHost& h) { h.SetWorkSpaceSize(kWorkSpace - 1); }, 545,
         "Work Space not large enough, check Database !!!"},
        {"an Attribute missing", [](sim::SimHost& h) { h.RemoveSetting("QMP Partition 9 Attribute"); }, 553,
         "Missing parameter: QMP Partition 9 Attribute"},
        {"End at the device's block count", [](sim::SimHost& h) { h.SetValue("QMP Partition 2 End", 1024); }, 553,
         "Partition End Address exceeds device size."},
        {"Length beyond the partition", [](sim::SimHost& h) { h.SetValue("QMP Partition 2 Length", 11); }, 553,
         "Invalid setting for \"QMP Partition 2 Length\""},
        {"data overlapping the previous partition's", [](sim::SimHost& h) { h.SetValue("QMP Partition 2 Start", 4); },
         553, "Invalid setting for \"QMP Partition 2 Start\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        // A new host for each case keeps one case's broken setting out of the next.
        SchemeOnHost host_scheme;
        host_scheme.Host().SetWorkSpaceSize(kWorkSpace);
        SetBtss(host_scheme.Host(), {{0, 9, 5}, {20, 29, 4}});
        // Comes after the valid settings, so that exactly one of them is wrong when Build runs.
        c.set(host_scheme.Host());
        ExpectRaise([&] { host_scheme.Build(kId); }, c.code, c.message);
    }
}

TEST_F(BtssScheme, AHeapWithoutRoomForTheMapsRaises553)
{
    // Has to be armed before Build, during which the maps are allocated.
    s.Host().FailMallocAt(1);
    ExpectRaise([&] { s.Build(kId); }, 553, "Allocation of Block Map Failed.");
}

// ---- four sockets, end to end ----

using Bad = std::array<std::vector<std::uint32_t>, 4>;

using Devices = std::map<std::tuple<int, std::uint32_t, std::uint32_t>, std::vector<std::uint8_t>>;

// Partition 1: blocks 0 .. 9, 3 of data; partition 2: 20 .. 29, 2 of data.
// The host hands over the two data pieces (blocks 0 .. 2 and 20 .. 21) in a
// window each, streamed one after the other on the Flux-Drive build.
Devices RunJob(SimBench& bench, const Bad& bad)
{
    skip2e2e::ImagePart pieces[2] = {{0, 3}, {20, 2}};
    e2::Configure(bench, kId, 30);
    SetBtss(bench.Host(), {{0, 9, 3}, {20, 29, 2}});
    bench.Host().SetWorkSpaceSize(kWorkSpace);
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t b : bad[s]) bench.PlantBadBlock(s, b);
    if (bench.EngineFpga()) {
        // The stream holds the pieces back to back, without the gap between blocks 2 and 20.
        std::vector<std::uint8_t> stream;
        for (auto& piece : pieces) {
            ImagePageInfo w = piece.Window();
            // The end pointer names the last byte itself, hence the + 1.
            stream.insert(stream.end(), w.beg_data_p, w.end_data_p + 1);
        }
        bench.Host().SetImage(stream);
        bDisable_FD = false;  // as at module load
    }

    StdNand* nand = bench.Nand();
    EXPECT_EQ(nand->Initialize(), 0);
    EXPECT_EQ(nand->PowerUp(), 0);
    // Drops the text of Initialize and PowerUp, so that the searches below find only what
    // programming and verifying printed.
    ose::ConsoleClear();
    std::uint64_t offset = 0;
    for (auto& piece : pieces) {
        ImagePageInfo w = piece.Window();
        if (bench.EngineFpga()) {
            w.src_kind = 4;
            w.stream_offset = offset;
            // Follows the stream's layout: the first window starts at 0, the second after three
            // blocks.
            offset += static_cast<std::uint64_t>(w.num_blocks) * e2::kBlockBytes;
        }
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    if (bench.EngineFpga()) {
        // Proves that the streamed path really ran; without it, a fall back to the standard path
        // would go unnoticed in the comparison.
        EXPECT_NE(ose::ConsoleText().find("StdNand::Program_FD() blk"), std::string::npos);
        // Block 0's pages went through the compatibility test and passed it.
        EXPECT_NE(ose::ConsoleText().find("blk_idx = #0 page_idx = #3 "), std::string::npos);
    }
    EXPECT_EQ(nand->PowerDown(), 0);

    Devices out;
    for (int s = 0; s < 4; ++s)
        for (std::uint32_t block = 0; block < e2::kDevBlocks; ++block)
            for (std::uint32_t p = 0; p < e2::kPages; ++p)
                if (bench.Part(s).PageStored(block, p)) out[std::make_tuple(s, block, p)] = bench.Page(s, block, p);

    // Block 0: three header pages, the status page, then the image's block 0.
    for (int s = 0; s < 4; ++s) {
        bool failed = false;
        // A report's mask can name several sockets; bit s stands for DUT s.
        for (const sim::FailReport& r : bench.Host().FailReports()) failed = failed || ((r.dut_mask >> s) & 1u);
        if (failed) continue;  // nothing is written on a socket failed at power-up
        SCOPED_TRACE("DUT " + std::to_string(s));
        for (std::uint32_t p = 0; p < 3; ++p) EXPECT_EQ(bench.Page(s, 0, p), ExpectedPage(true, bad[s])) << p;
        EXPECT_EQ(bench.Page(s, 0, 3), ExpectedPage(false, bad[s]));
        for (std::uint32_t p = 4; p < e2::kPages; ++p) EXPECT_EQ(bench.Page(s, 0, p), pieces[0].Page(0, p)) << p;
    }
    return out;
}

TEST(BtssJob, HeaderPagesOnBlockZeroAndPartitionDataOnGoodBlocks)
{
    // DUT 2 is short of blocks in partition 2 (10 blocks, 2 of data, 9 bad).
    const Bad bad = {{{2}, {700}, {20, 21, 22, 23, 24, 25, 26, 27, 28}, {}}};
    SimBench bench;
    // Spans blocks 0 to 29 in one piece, so a page can be asked for by its block number in the
    // job.
    skip2e2e::ImagePart image(0, 30);  // the same bytes as the job's pieces
    RunJob(bench, bad);
    // Of blocks 20 to 29 only 29 is good, one block for two of data. The log line below counts
    // partitions from 0, so the second is called 1.
    EXPECT_EQ(bench.Host().FailReports(), (std::vector<sim::FailReport>{parttest::ShortOf(2)}));
    EXPECT_TRUE(e2::HasLine(bench.Host(), "Not enough blocks in partition 1 on DUT2 \n"));

    // BlockHolds takes an image and a block index, so the one block is put together as an image of
    // its own and compared as block 0.
    auto holds = [&](int dut, std::uint32_t device, std::uint32_t image_block) {
        std::vector<std::uint8_t> block;
        for (std::uint32_t p = 0; p < e2::kPages; ++p) {
            const std::vector<std::uint8_t> page = image.Page(image_block, p);
            block.insert(block.end(), page.begin(), page.end());
        }
        return e2::BlockHolds(bench, dut, device, block, 0);
    };
    // DUT 0: block 2 bad, its data on 3; partition 2 in place.
    EXPECT_TRUE(holds(0, 1, 1));
    EXPECT_TRUE(holds(0, 3, 2));
    for (std::uint32_t b : {20u, 21u}) EXPECT_TRUE(holds(0, b, b));
    // The three data blocks went to 0, 1 and 3, so 4 is the first block past them.
    EXPECT_TRUE(e2::BlockBlank(bench, 0, 4));
    for (std::uint32_t b : {1u, 2u, 20u, 21u}) EXPECT_TRUE(holds(3, b, b));
    // Blocks past the partitions' data and between the partitions stay blank.
    for (int dut : {0, 1, 3})
        for (std::uint32_t b : {5u, 9u, 10u, 15u, 19u, 22u, 29u, 30u}) EXPECT_TRUE(e2::BlockBlank(bench, dut, b)) << b;
    // The shortage in partition 2 stops the whole socket: partition 1 and the pages of block 0
    // stay unwritten too. Blocks from 20 on, where the bad ones are planted, pass whatever they
    // hold.
    for (std::uint32_t b = 0; b < 30; ++b) EXPECT_TRUE(e2::BlockBlank(bench, 2, b) || b >= 20) << b;
}

TEST(BtssJob, StreamedPathWritesTheSameDevices)
{
    // DUT 3's bad block 21 moves the second data block of partition 2 to 22, while 25 lies past
    // the data.
    const Bad bad = {{{2}, {700}, {}, {21, 25}}};
    Devices standard;
    {
        // The inner scope ends the first bench before the second is built; the pages live on in
        // the map outside.
        SimBench bench;
        standard = RunJob(bench, bad);
        EXPECT_TRUE(bench.Host().FailReports().empty());
    }
    SimBench streamed(FluxDriveBench());
    const Devices fd = RunJob(streamed, bad);
    EXPECT_TRUE(streamed.Host().FailReports().empty());
    // A page one path stored and the other did not must read blank.
    const std::vector<std::uint8_t> blank(e2::kPageBytes, 0xFF);
    std::size_t programmed = 0;
    // Looks up the first map's pages in the second, so a page found only in the second is missed.
    // That is why it is called both ways.
    auto compare = [&](const Devices& a, const Devices& b) {
        for (const auto& entry : a) {
            const auto other = b.find(entry.first);
            const std::vector<std::uint8_t>& theirs = other == b.end() ? blank : other->second;
            if (entry.second != blank) ++programmed;
            ASSERT_EQ(entry.second, theirs) << "DUT " << std::get<0>(entry.first) << " block "
                                            << std::get<1>(entry.first) << " page " << std::get<2>(entry.first);
        }
    };
    compare(standard, fd);
    compare(fd, standard);
    // Two blank devices would also compare equal. Pages stored by both paths are counted twice,
    // which does not matter for a test against zero.
    EXPECT_GT(programmed, 0u);
}

}  // namespace
