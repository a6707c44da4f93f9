// End-to-end help for the second skip family: a run of image blocks around
// the blocks a test programs, and its window, so that no test needs the
// whole 138 MB image.
#pragma once

#include <cstdint>
#include <vector>

#include "data_job.h"

namespace skip2e2e {

// Image blocks [first, first + count): pseudo-random bytes seeded by the
// block, spare byte 0 of every page 0xFF (the mark position stays clean).
class ImagePart {
public:
    ImagePart(std::uint32_t first, std::uint32_t count) : m_first(first), m_count(count)
    {
        m_bytes.resize(static_cast<std::size_t>(count) * e2::kBlockBytes);
        for (std::uint32_t b = 0; b < count; ++b) {
            std::vector<std::uint8_t> block = e2::MakeImage(1, first + b + 1);
            std::copy(block.begin(), block.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(b) * e2::kBlockBytes);
        }
    }

    ImagePageInfo Window()
    {
        ImagePageInfo w{};
        w.beg_data_p = m_bytes.data();
        w.end_data_p = m_bytes.data() + m_bytes.size() - 1;
        w.data_offset = m_first * e2::kBlockBytes;
        w.first_block = m_first;
        w.num_blocks = m_count;
        w.stream_offset = ~std::uint64_t{0};
        return w;
    }

    std::uint8_t* PageAt(std::uint32_t block, std::uint32_t page)
    {
        return m_bytes.data() + (static_cast<std::size_t>(block - m_first) * e2::kPages + page) * e2::kPageBytes;
    }
    std::vector<std::uint8_t> Page(std::uint32_t block, std::uint32_t page)
    {
        return std::vector<std::uint8_t>(PageAt(block, page), PageAt(block, page) + e2::kPageBytes);
    }

    std::uint32_t First() const { return m_first; }
    std::uint32_t Count() const { return m_count; }

private:
    std::uint32_t m_first, m_count;
    std::vector<std::uint8_t> m_bytes;
};

// The job's maps: only the listed image blocks in map 1 and map 0.
inline void SelectOnly(SimBench& bench, std::uint32_t id, const std::vector<std::uint32_t>& blocks)
{
    e2::Configure(bench, id, 0);
    for (std::uint32_t b : blocks) {
        bench.Host().SetMap(1, b, true);
        bench.Host().SetMap(0, b, true);
    }
}

// The host's image for the streamed path: a device-sized image holding the
// runs in place, erased bytes elsewhere.
inline void UsePiecesAsHostImage(SimBench& bench, const std::vector<ImagePart*>& parts)
{
    std::vector<std::uint8_t> image(static_cast<std::size_t>(e2::kDevBlocks) * e2::kBlockBytes, 0xFF);
    for (ImagePart* part : parts)
        for (std::uint32_t b = part->First(); b < part->First() + part->Count(); ++b)
            std::copy(part->PageAt(b, 0), part->PageAt(b, 0) + e2::kBlockBytes,
                      image.begin() + static_cast<std::ptrdiff_t>(b) * e2::kBlockBytes);
    bench.Host().SetImage(std::move(image));
}

// Programs and verifies each part's window in turn, from the image stream
// when `streamed`; both must answer 0.
inline void ProgramAndVerifyPieces(StdNand* nand, const std::vector<ImagePart*>& parts, bool streamed)
{
    for (ImagePart* part : parts) {
        ImagePageInfo w = part->Window();
        if (streamed) {
            w.src_kind = 4;
            w.stream_offset = w.data_offset;
        }
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
}

// Programs and verifies each part's window in turn; both must answer 0.
inline void ProgramAndVerify(StdNand* nand, const std::vector<ImagePart*>& parts)
{
    for (ImagePart* part : parts) {
        ImagePageInfo w = part->Window();
        EXPECT_EQ(nand->Program(w), 0);
        EXPECT_EQ(nand->Verify(w), 0);
    }
}

// The host's job on the runs: Initialize and PowerUp, then Erase, each
// run programmed and verified, PowerDown; every step must answer 0 and
// the power-up's failure reports stay the only ones.  Answers those reports.
inline std::vector<sim::FailReport> EraseProgramVerify(SimBench& bench, const std::vector<ImagePart*>& parts,
                                                       bool streamed = false)
{
    StdNand* nand = bench.Nand();
    EXPECT_EQ(nand->Initialize(), 0);
    EXPECT_EQ(nand->PowerUp(), 0);
    const std::vector<sim::FailReport> failed = bench.Host().FailReports();
    EXPECT_EQ(nand->Erase(), 0);
    ProgramAndVerifyPieces(nand, parts, streamed);
    EXPECT_EQ(nand->PowerDown(), 0);
    EXPECT_EQ(bench.Host().FailReports(), failed) << "the other sockets went on";
    return failed;
}

// DUT `dut`'s device block holds image block `block` of the run, page by page.
inline ::testing::AssertionResult BlockHoldsPiece(const SimBench& bench, int dut, std::uint32_t device, ImagePart& part,
                                                  std::uint32_t block)
{
    for (std::uint32_t p = 0; p < e2::kPages; ++p)
        if (bench.Page(dut, device, p) != part.Page(block, p))
            return ::testing::AssertionFailure() << "DUT " << dut << " block " << device << " page " << p
                                                 << " does not hold image block " << block;
    return ::testing::AssertionSuccess();
}

}  // namespace skip2e2e
