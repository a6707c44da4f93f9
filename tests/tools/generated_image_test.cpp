// The generated image as the host reads it, a piece at a time: the same
// bytes as one page made the plain way, whatever the pieces.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "JobFile.h"

namespace {

using nandjob::kBlockBytes;
using nandjob::kMainBytes;
using nandjob::kPageBytes;
using nandjob::kPagesPerBlock;

// One page made byte by byte, one xorshift32 step a byte, as the job file's
// documentation describes the image.
std::vector<std::uint8_t> ReferencePage(std::uint32_t block, std::uint32_t page, std::uint32_t seed)
{
    std::vector<std::uint8_t> bytes(kPageBytes, 0xFF);
    std::uint32_t x = (seed * 0x9E3779B9u) ^ (block << 8 | page) ^ 0xA5A5A5A5u;
    if (x == 0) x = 1;
    for (std::uint32_t k = 4; k < kMainBytes; ++k) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[k] = static_cast<std::uint8_t>(x >> 24);
    }
    const std::uint8_t stamp[4] = {static_cast<std::uint8_t>(block >> 8), static_cast<std::uint8_t>(block),
                                   static_cast<std::uint8_t>(page), static_cast<std::uint8_t>(seed)};
    for (int i = 0; i < 4; ++i) bytes[i] = bytes[kMainBytes + 8 + i] = stamp[i];
    return bytes;
}

TEST(GeneratedImage, EveryPageIsThePlainWaysPage)
{
    // Three blocks: the last group of pages made side by side ends with the image.
    const std::uint32_t blocks = 3, seed = 0x1234;
    const std::vector<std::uint8_t> image = nandjob::GenerateImage(blocks, seed);
    ASSERT_EQ(image.size(), std::size_t(blocks) * kBlockBytes);
    for (std::uint32_t b = 0; b < blocks; ++b)
        for (std::uint32_t p = 0; p < kPagesPerBlock; ++p) {
            const auto at = image.begin() + std::ptrdiff_t((b * kPagesPerBlock + p) * kPageBytes);
            ASSERT_EQ(std::vector<std::uint8_t>(at, at + kPageBytes), ReferencePage(b, p, seed))
                << "block " << b << " page " << p;
        }
}

TEST(GeneratedImage, PiecesAtAnyOffsetReadTheSameBytes)
{
    const std::uint32_t blocks = 3, seed = 7;
    const nandjob::GeneratedImage source(blocks, seed);
    const std::vector<std::uint8_t> whole = nandjob::GenerateImage(blocks, seed);
    ASSERT_EQ(source.Size(), whole.size());
    std::mt19937 random(5);
    // Stream-sized pieces in order, odd pieces anywhere (backwards too), the very last byte.
    std::vector<std::pair<std::uint64_t, std::size_t>> pieces;
    for (std::uint64_t at = 0; at + 512 <= whole.size(); at += 512) pieces.push_back({at, 512});
    for (int i = 0; i < 300; ++i) {
        const std::uint64_t at = random() % whole.size();
        pieces.push_back({at, std::min<std::size_t>(1 + random() % (20 * kPageBytes), whole.size() - at)});
    }
    pieces.push_back({whole.size() - 1, 1});
    pieces.push_back({0, whole.size()});
    for (const auto& [at, n] : pieces) {
        std::vector<std::uint8_t> got(n, 0x5A);
        source.Read(at, got.data(), n);
        ASSERT_TRUE(std::equal(got.begin(), got.end(), whole.begin() + std::ptrdiff_t(at))) << at << " +" << n;
    }
}

TEST(GeneratedImage, AJobsImageOpensAsItsSource)
{
    nandjob::Job job;
    EXPECT_EQ(nandjob::OpenImage(job), nullptr);
    job.image.given = job.image.generated = true;
    job.image.blocks = 2;
    job.image.seed = 9;
    const auto source = nandjob::OpenImage(job);
    ASSERT_NE(source, nullptr);
    std::vector<std::uint8_t> got(source->Size());
    source->Read(0, got.data(), got.size());
    EXPECT_EQ(got, nandjob::GenerateImage(2, 9));
}

}  // namespace
