// The ICERA pair as the host drives a job with the defaults: four sockets
// with different bad blocks, each header copy's header and bitmap pages with
// their codes, the boot copies and the file system skipped per socket, the
// tables read back at the next power-up, and a bad header copy left
// unprogrammed where one is allowed.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "icera_pages.h"
#include "image_blocks_e2e.h"
#include "ose.h"

using namespace e2;

namespace {

using Bytes = std::vector<std::uint8_t>;
using Blocks = std::vector<std::uint32_t>;
using iceratest::kIcera;
using iceratest::kIcera4Bit;

// Header copies 0..3, boot copies 4..7, spare 8..15, the file system from 16.
const std::array<Blocks, 4> kBad = {{{}, {5}, {9, 20}, {17}}};

Blocks Selected()
{
    Blocks b;
    for (std::uint32_t k = 0; k < 22; ++k) b.push_back(k);
    return b;
}

// What a socket's header page k must hold, from the image page.
Bytes ExpectedHeader(Bytes page, std::uint32_t copy, const std::array<std::uint32_t, 4>& boot, bool four_bit)
{
    iceratest::Put32(page, 16, 1024);
    iceratest::Put32(page, 20, copy);
    for (unsigned c = 0; c < 4; ++c) iceratest::Put32(page, 24 + 4 * c, boot[c]);
    if (four_bit) iceratest::Put32(page, 56, boot[3]);
    iceratest::Put32(page, 0, iceratest::Checksum(page.data() + 4, 56));
    return page;
}

Bytes ExpectedBitmap(const Blocks& bad)
{
    Bytes page(2112, 0x00);
    std::memset(page.data() + 2048, 0xFF, 64);
    for (std::uint32_t b : bad) page[b / 8] = static_cast<std::uint8_t>(page[b / 8] | (1u << (b % 8)));
    return page;
}

// The page on the device is `expected` with its codes: checked by the
// code's own definition, or (4-bit) by the BCH roots.
void ExpectCodedPage(const Bytes& got, Bytes expected, bool four_bit)
{
    if (!four_bit) {
        iceratest::PutFragmentCodes(expected);
        EXPECT_EQ(got, expected);
        return;
    }
    for (unsigned f = 0; f < 4; ++f) {
        EXPECT_TRUE(iceratest::FragmentParityIsACodeword(got, f)) << "fragment " << f;
        std::memcpy(expected.data() + 2056 + 16 * f, got.data() + 2056 + 16 * f, 8);
    }
    EXPECT_EQ(got, expected);
}

class IceraJobs : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(IceraJobs, HeadersBitmapsAndDataLandPerSocketAndReadBackAtTheNextPowerUp)
{
    const bool four_bit = GetParam() == kIcera4Bit;
    SimBench bench;
    sim::SimHost& host = bench.Host();
    skip2e2e::SelectOnly(bench, GetParam(), Selected());
    host.SetValue("bad block detection", 2);
    bench.PlantBadBlocks(kBad);
    skip2e2e::ImagePart part(0, 22);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    for (std::uint32_t b = 8; b < 16; ++b) EXPECT_FALSE(host.MapSelected(1, b)) << b;
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_TRUE(HasLine(host, "Use BBMARK_DEFAULT BB mark style As error met\n")) << "blank parts hold no table";
    ImagePageInfo w = part.Window();
    ASSERT_EQ(nand->Erase(), 0);
    ASSERT_EQ(nand->Program(w), 0);
    ASSERT_EQ(nand->Verify(w), 0);
    ASSERT_TRUE(host.FailReports().empty());

    Bytes image(part.PageAt(0, 0), part.PageAt(0, 0) + 22 * static_cast<std::size_t>(kBlockBytes));
    for (int dut = 0; dut < 4; ++dut) {
        SCOPED_TRACE("DUT " + std::to_string(dut));
        const std::array<std::uint32_t, 4> boot =
            dut == 1 ? std::array<std::uint32_t, 4>{4, 6, 7, 8} : std::array<std::uint32_t, 4>{4, 5, 6, 7};
        for (std::uint32_t copy = 0; copy < 4; ++copy) {
            ExpectCodedPage(bench.Page(dut, copy, 0), ExpectedHeader(part.Page(copy, 0), copy, boot, four_bit),
                            four_bit);
            ExpectCodedPage(bench.Page(dut, copy, 1), ExpectedBitmap(kBad[dut]), four_bit);
            for (std::uint32_t p = 2; p < kPages; ++p) ASSERT_EQ(bench.Page(dut, copy, p), part.Page(copy, p));
        }
        // Boot copies from 4, the file system from 16, each skipping its bad blocks.
        Placement placed;
        for (std::uint32_t k = 0; k < 4; ++k) placed[boot[k]] = 4 + k;
        std::set<std::uint32_t> bad(kBad[dut].begin(), kBad[dut].end());
        for (std::uint32_t l = 16, p = 16; l < 22; ++l, ++p) {
            while (bad.count(p)) ++p;
            placed[p] = l;
        }
        for (const auto& pl : placed) EXPECT_TRUE(BlockHolds(bench, dut, pl.first, image, pl.second));
        for (std::uint32_t b = 9; b < 16; ++b)
            if (!placed.count(b) && !bad.count(b)) {
                EXPECT_TRUE(BlockBlank(bench, dut, b)) << b;
            }
    }
    nand->PowerDown();

    // The next power-up reads page 1 of each header copy: a factory mark
    // cleared in between stays bad.
    for (std::uint32_t p : {0u, 1u}) bench.WriteSpare(2, 20, p, 0, {0xFF});
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();
    ose::ConsoleClear();
    ASSERT_EQ(nand->PowerUp(), 0);
    EXPECT_NE(ose::ConsoleText().find("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n"),
              std::string::npos);
    EXPECT_TRUE(HasLine(host, "Skt2 bad blocks= < 2> 9, 20,"));
    for (int dut = 0; dut < 4; ++dut) {
        std::set<std::uint32_t> read;
        for (const sim::NandOperation& op : bench.Part(dut).Operations())
            if (op.command == 0x00) read.insert(op.block * 64 + op.page);
        EXPECT_EQ(read, (std::set<std::uint32_t>{1, 65, 129, 193})) << "DUT " << dut;
    }
    EXPECT_TRUE(host.FailReports().empty());
}

TEST_P(IceraJobs, AnAllowedBadHeaderCopyStaysUnprogrammedOnItsSocket)
{
    SimBench bench;
    sim::SimHost& host = bench.Host();
    skip2e2e::SelectOnly(bench, GetParam(), Selected());
    host.SetValue("ICERA: Max BB in Header Area", 1);
    bench.PlantBadBlocks(std::array<Blocks, 4>{{{}, {2}, {}, {}}});
    skip2e2e::ImagePart part(0, 22);
    StdNand* nand = bench.Nand();
    ASSERT_EQ(nand->Initialize(), 0);
    host.SetCurrentOp(10);
    ASSERT_EQ(nand->PowerUp(), 0);
    ImagePageInfo w = part.Window();
    ASSERT_EQ(nand->Erase(), 0);
    ASSERT_EQ(nand->BlankCheck(), 0) << "the bad copy is not blank-checked where it is bad";
    ASSERT_EQ(nand->Program(w), 0);
    ASSERT_EQ(nand->Verify(w), 0);
    EXPECT_TRUE(host.FailReports().empty());
    EXPECT_TRUE(ProgrammedPages(bench, 1, 2).empty());
    EXPECT_EQ(ProgrammedPages(bench, 0, 2).size(), kPages);
    EXPECT_EQ(ProgrammedPages(bench, 1, 3).size(), kPages);
}

INSTANTIATE_TEST_SUITE_P(Schemes, IceraJobs, ::testing::Values(kIcera, kIcera4Bit),
                         [](const ::testing::TestParamInfo<std::uint32_t>& info) {
                             return std::string(info.param == kIcera ? "Icera" : "Icera4Bit");
                         });

}  // namespace
