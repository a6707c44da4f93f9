// "Skip_MX31" as the host runs a job on four sockets with different bad
// blocks, marks at spare byte 48: every device block byte for byte (each
// socket's DPS copy in pages 0..7 of its four top blocks), on the
// processor's path and the Flux-Drive build's streamed path alike.
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <vector>

#include "data_job.h"
#include "nfc_table_pages.h"

using namespace e2;

namespace {

using Bytes = std::vector<std::uint8_t>;
using BadSet = std::set<std::uint32_t>;

// Block kDps, 1020, is the first of the four logical blocks that are placed from the top of the
// device; kM is the bad-block limit that fixes where the reserve below them begins.
constexpr std::uint32_t kMx31 = 134, kM = 20, kDps = kDevBlocks - 4;

void PutLe32(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (8 * k));
}
// Offset of entry e's block word; its tag is the word just before. Entry 8 starts at 480, so its
// block word is at 488; entry 9 would start at 528, past the 512 data bytes of sector 0, so the 16
// spare bytes move it to 544 and its block word to 552.
std::uint32_t BlockWordAt(unsigned e) { return 96 + 48 * e + (96 + 48 * e > 512 ? 16 : 0) + 8; }

// Physical place of logical block l when bad blocks are skipped upwards from 0. A bad block leaves
// the count alone because && stops before good++: with block 3 bad, l = 3 gives 4.
std::uint32_t Skipped(const BadSet& bad, std::uint32_t l)
{
    std::uint32_t b = 0;
    for (std::uint32_t good = 0;; ++b)
        if (!bad.count(b) && good++ == l) return b;
}
// Good block number j counted down from the top, j = 0 being the highest. With 1019 and 1021 bad,
// j = 0..3 give 1023, 1022, 1020 and 1018.
std::uint32_t FromTop(const BadSet& bad, std::uint32_t j)
{
    std::uint32_t b = kDevBlocks;
    for (std::uint32_t good = 0;;)
        if (!bad.count(--b) && good++ == j) return b;
}

// A full-device image, pseudo-random in blocks 0..15 and 1008..1023 (the
// windows the test programs), erased elsewhere, spare byte 48 clear of
// marks; the DPS block at 1020.
const Bytes& JobImage()
{
    static const Bytes image = [] {
        Bytes all(static_cast<std::size_t>(kDevBlocks) * kBlockBytes, 0xFF);
        const Bytes low = MakeImage(16, 3), high = MakeImage(16, 4);
        std::copy(low.begin(), low.end(), all.begin());
        std::copy(high.begin(), high.end(), all.begin() + static_cast<std::ptrdiff_t>(1008) * kBlockBytes);
        // The pseudo-random fill also covers the spare area, so byte 48 is put back to 0xFF;
        // otherwise image data could look like a bad-block mark.
        for (std::size_t page = 0; page < all.size() / kPageBytes; ++page) all[page * kPageBytes + 2048 + 48] = 0xFF;
        std::uint8_t* dps = all.data() + static_cast<std::size_t>(kDps) * kBlockBytes;
        dps[0] = 0xB1, dps[1] = 0xB1, dps[2] = 0x0D, dps[3] = 0x40;
        const std::uint32_t blocks[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1020, 1021, 1022, 1023};
        for (unsigned e = 0; e < 16; ++e) {
            // Entry 6 gets tag 0xFF, which marks it unused: ExpectedCopy leaves its block word as
            // the image has it.
            PutLe32(dps + BlockWordAt(e) - 4, e == 6 ? 0xFF : 0x10 + e);
            PutLe32(dps + BlockWordAt(e), blocks[e]);
        }
        return all;
    }();
    return image;
}

// The socket's copy of the DPS block's first eight pages, from the layout.
Bytes ExpectedCopy(const BadSet& bad)
{
    const Bytes& image = JobImage();
    const auto at = image.begin() + static_cast<std::ptrdiff_t>(kDps) * kBlockBytes;
    Bytes copy(at, at + 8 * kPageBytes);
    // Byte 52 holds the place of logical block 1000. On the socket with 5, 9, 1000, 1020 and 1022
    // bad, three bad blocks are passed on the way, so the word is 1003.
    PutLe32(&copy[52], Skipped(bad, kDevBlocks - kM - 4));
    PutLe32(&copy[68], static_cast<std::uint32_t>(bad.size()));
    for (unsigned e = 0; e < 16; ++e) {
        if (e == 6) continue;
        // Two bytes are enough to read the block, as the entries name blocks below 1024.
        const std::uint32_t block = copy[BlockWordAt(e)] | copy[BlockWordAt(e) + 1] << 8;
        // Entries naming 1020..1023 follow the top-down placement (1023 is j = 0, 1020 is j = 3),
        // the others the upward skip, so each entry points to where that socket's data really lie.
        PutLe32(&copy[BlockWordAt(e)], block >= kDps ? FromTop(bad, kDevBlocks - 1 - block) : Skipped(bad, block));
    }
    // The codes cover the words patched above, so they are computed last. Twelve sectors of 528
    // bytes fill the first three pages; each sector's codes start at its byte 518, the seventh
    // spare byte.
    for (unsigned k = 0; k < 12; ++k) {
        const Bytes codes = nfctest::ImxCodes(&copy[528 * k], &copy[528 * k + 512]);
        std::copy(codes.begin(), codes.end(), copy.begin() + 528 * k + 518);
    }
    return copy;
}

Bytes Page(const Bytes& image, std::uint32_t block, std::uint32_t page)
{
    const auto at = image.begin() + static_cast<std::ptrdiff_t>((block * kPages + page) * kPageBytes);
    return Bytes(at, at + kPageBytes);
}

class Mx31Job : public ::testing::TestWithParam<sim::FpgaBuild> {};

TEST_P(Mx31Job, EachSocketHoldsTheImageSkippedAndItsOwnDpsCopyOnItsTopGoodBlocks)
{
    bDisable_FD = false;
    SimBench bench(BenchFor(GetParam()));
    sim::SimHost& host = bench.Host();
    Configure(bench, kMx31, kDevBlocks);
    host.SetMapRange(0, 0, 16, true);  // erase only what the windows program
    host.SetMapRange(0, 1008, 16, true);
    host.SetValue("Bad Block Marker Offset", 1);
    host.UseImage(JobImage());
    // The sets cover no bad block, the very top block, bad blocks that push a DPS copy below 1020
    // (down to 1018 on the third socket), and one bad block at 1000, where the word at byte 52
    // would otherwise point.
    const std::array<BadSet, 4> bad = {{{}, {1023}, {3, 1021, 1019}, {5, 9, 1000, 1020, 1022}}};
    for (int d = 0; d < 4; ++d)
        for (std::uint32_t b : bad[d]) {
            // The marks that count here are written separately, at spare byte 48 of pages 0 and 1.
            bench.PlantBadBlock(d, b, 0xFF, false, false);
            for (std::uint32_t p : {0u, 1u}) bench.WriteSpare(d, b, p, 48, {0x00});
        }
    // A mark at spare byte 0 alone is none for this offset; the erase clears it.
    bench.PlantBadBlock(0, 7, 0x00, true, true, false);

    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    ASSERT_EQ(nand->PowerUp(), 0);
    ASSERT_TRUE(host.FailReports().empty());
    ASSERT_EQ(nand->Erase(), 0);
    Bytes& image = const_cast<Bytes&>(JobImage());
    for (std::uint32_t first : {0u, 1008u}) {
        ImagePageInfo w = Window(image, first, 16);
        if (GetParam() == sim::FpgaBuild::FluxDrive) {
            // The host's image and the window's buffer hold the same full-device layout, so one
            // offset serves both.
            w.src_kind = 4;
            w.stream_offset = w.data_offset;
        }
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_TRUE(host.FailReports().empty());

    for (int d = 0; d < 4; ++d) {
        SCOPED_TRACE("DUT " + std::to_string(d));
        // With 5 and 9 bad, the last socket has logical block 15 on physical block 17.
        for (std::uint32_t l = 0; l < 16; ++l) EXPECT_TRUE(BlockHolds(bench, d, Skipped(bad[d], l), image, l));
        const Bytes copy = ExpectedCopy(bad[d]);
        for (std::uint32_t l = kDps; l < kDevBlocks; ++l) {
            const std::uint32_t phys = FromTop(bad[d], kDevBlocks - 1 - l);
            for (std::uint32_t p = 0; p < kPages; ++p) {
                // Only the first eight pages differ between sockets; from page 8 on, the image's
                // own page of the logical block is expected.
                const Bytes want = p < 8 ? Bytes(copy.begin() + p * kPageBytes, copy.begin() + (p + 1) * kPageBytes)
                                         : Page(image, l, p);
                ASSERT_EQ(bench.Page(d, phys, p), want) << "logical " << l << " on " << phys << " page " << p;
            }
        }
        // The reserve below the top blocks stays erased.
        for (std::uint32_t b = 1001; b < FromTop(bad[d], 3); ++b)
            if (!bad[d].count(b)) {
                // The image holds data for 1008..1019 and the second window spans them, so a blank
                // block proves that the scheme left them out.
                EXPECT_TRUE(BlockBlank(bench, d, b)) << "block " << b;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(Builds, Mx31Job, ::testing::Values(sim::FpgaBuild::Standard, sim::FpgaBuild::FluxDrive),
                         [](const ::testing::TestParamInfo<sim::FpgaBuild>& info) {
                             return info.param == sim::FpgaBuild::Standard ? "Standard" : "FluxDrive";
                         });

}  // namespace
