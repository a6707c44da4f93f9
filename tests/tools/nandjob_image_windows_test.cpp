// The image as the host hands it: blocks selected in map 1 past the end of
// the image file reach the operations as erased bytes, and a job that names
// no map 1 programs the blocks the scheme fills with pages of its own (a list
// block, a mark block) and nothing else beyond the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "JobFile.h"
#include "nandjob_dump.h"
#include "nandjob_fixture.h"

namespace {

using Json = nlohmann::json;

constexpr std::uint32_t kImageBlocks = 2;
constexpr std::uint32_t kSeed = 6;

// The device's good blocks in order, for a socket with these bad blocks.
std::vector<std::uint32_t> GoodBlocks(const std::vector<std::uint32_t>& bad)
{
    std::vector<std::uint32_t> good;
    for (std::uint32_t b = 0; b < kDeviceBlocks; ++b)
        if (std::find(bad.begin(), bad.end(), b) == bad.end()) good.push_back(b);
    return good;
}

// A block of 64 copies of one 2112-byte page.
std::vector<std::uint8_t> BlockOf(const std::vector<std::uint8_t>& page)
{
    std::vector<std::uint8_t> block;
    for (std::uint32_t p = 0; p < kPagesPerBlock; ++p) block.insert(block.end(), page.begin(), page.end());
    return block;
}

// "Techsonic Mode4 style" list page of a socket: "NAND128MMODE4", 0x00,
// 0xFF 0xFF, the count (listed + 1) in byte 16, 0x00 in 17-18, the entries
// from byte 19 as two bytes low first, 0xFF in every other byte.
std::vector<std::uint8_t> Mode4ListPage(const std::vector<std::uint32_t>& bad)
{
    std::vector<std::uint8_t> page(kPageBytes, 0xFF);
    const std::string magic = "NAND128MMODE4";
    std::copy(magic.begin(), magic.end(), page.begin());
    page[13] = 0x00;
    page[16] = static_cast<std::uint8_t>(bad.size() + 1);
    page[17] = page[18] = 0x00;
    for (std::size_t k = 0; k < bad.size(); ++k) {
        page[19 + 2 * k] = static_cast<std::uint8_t>(bad[k]);
        page[20 + 2 * k] = static_cast<std::uint8_t>(bad[k] >> 8);
    }
    return page;
}

// Mode4: the list block on the first good block, image block l on good block l + 1.
Device Mode4Device(const std::vector<std::uint8_t>& image, const std::vector<std::uint32_t>& bad)
{
    Device device;
    for (std::uint32_t b : bad) PlaceMarks(device, {b, {{0, 0}, {1, 0}}});
    std::vector<std::uint32_t> good = GoodBlocks(bad);
    device[good[0]] = BlockOf(Mode4ListPage(bad));
    for (std::uint32_t l = 0; l < image.size() / kBlockBytes; ++l) device[good[l + 1]] = Blocks(image, l, 1);
    return device;
}

// "MTK Android Nand Writer 6516": image block l on good block l; the mark
// block in the device's last block: pages 0, 1, 60 and 62 the mark page
// ("RE-MARK BAD BLOCK MECHANISM IS ENABLED!!" with its 0 from byte 0, 0x00 at
// byte 2 x (1024 + 24) = 2096), page 63 the socket's bad blocks as 32-bit
// big-endian numbers and 0 in every other byte, the other pages blank.
Device Mtk6516Device(const std::vector<std::uint8_t>& image, const std::vector<std::uint32_t>& bad)
{
    Device device;
    for (std::uint32_t b : bad) PlaceMarks(device, {b, {{0, 0}, {1, 0}}});
    std::vector<std::uint32_t> good = GoodBlocks(bad);
    for (std::uint32_t l = 0; l < image.size() / kBlockBytes; ++l) device[good[l]] = Blocks(image, l, 1);
    std::vector<std::uint8_t> mark(kPageBytes, 0xFF);
    const char text[] = "RE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
    std::copy(text, text + sizeof text, mark.begin());
    mark[2096] = 0x00;
    std::vector<std::uint8_t> list(kPageBytes, 0x00);
    for (std::size_t k = 0; k < bad.size(); ++k)
        for (int byte = 0; byte < 4; ++byte) list[4 * k + byte] = static_cast<std::uint8_t>(bad[k] >> (24 - 8 * byte));
    std::vector<std::uint8_t> block = ErasedBlock();
    for (std::uint32_t p : {0u, 1u, 60u, 62u}) std::copy(mark.begin(), mark.end(), block.begin() + At(0, p));
    std::copy(list.begin(), list.end(), block.begin() + At(0, 63));
    device[kDeviceBlocks - 1] = block;
    return device;
}

struct WindowCase {
    const char* name;
    std::uint32_t scheme;
    const char* map1;  // "" when the job names none
    const char* fpga;
    // The device of a socket with these bad blocks.
    Device (*device)(const std::vector<std::uint8_t>& image, const std::vector<std::uint32_t>& bad);
    std::uint64_t pages_programmed;  // per socket
};
void PrintTo(const WindowCase& c, std::ostream* os) { *os << c.name; }

class NandJobImageWindows : public NandJob, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(NandJobImageWindows, SchemeBlocksPastTheImageFileLandOnEverySocket)
{
    const WindowCase& c = GetParam();
    const std::vector<std::vector<std::uint32_t>> bad = {{}, {1, 2}, {3}, {1, 600}};
    std::string sockets;
    for (int n = 1; n <= 4; ++n) {
        std::string list;
        for (std::uint32_t b : bad[n - 1]) list += (list.empty() ? "" : ", ") + std::to_string(b);
        sockets += (n > 1 ? ", " : "") + std::string("\"") + std::to_string(n) + "\": {\"bad blocks\": [" + list + "]}";
    }
    std::string job = "{\"settings\": {\"Bad block handling type\": " + std::to_string(c.scheme) +
                      "}, \"image\": {\"blocks\": " + std::to_string(kImageBlocks) + ", \"seed\": " +
                      std::to_string(kSeed) + "}, \"sockets\": {" + sockets +
                      "}, \"operations\": [\"erase\", \"program\", \"verify\"], \"fpga\": \"" + c.fpga + "\"" +
                      (*c.map1 ? std::string(", \"map 1\": ") + c.map1 : std::string()) + "}";
    Outcome o = RunJob(job);
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    Json r = ReadJson(Path("out/result.json"));
    EXPECT_EQ(r["sets"][0]["protocol errors"], Json::array());
    // Nothing beyond the image and the scheme's own blocks was programmed.
    EXPECT_EQ(r["pages programmed"], c.pages_programmed);
    const std::vector<std::uint8_t> image = nandjob::GenerateImage(kImageBlocks, kSeed);
    for (int n = 1; n <= 4; ++n)
        EXPECT_EQ(FirstDifference(Path("out/socket" + std::to_string(n) + ".bin"), c.device(image, bad[n - 1])), "")
            << "socket " << n;
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, NandJobImageWindows,
    ::testing::Values(
        // Map 1 names Mode4's list block (logical 1004) beyond the file.
        WindowCase{"mode4_list_block_in_the_job_map", 53, "[\"0-1\", 1004]", "standard", Mode4Device,
                   3 * kPagesPerBlock},
        // No map: the default takes in the list block, which Mode4 does not select itself.
        WindowCase{"mode4_list_block_by_default", 53, "", "standard", Mode4Device, 3 * kPagesPerBlock},
        // The streamed path takes the list block's window from its place in the stream.
        WindowCase{"mode4_list_block_streamed", 53, "", "flux-drive", Mode4Device, 3 * kPagesPerBlock},
        // The scheme selects its mark block (logical 1004) in map 1 itself.
        WindowCase{"mtk6516_mark_block", 238, "", "standard", Mtk6516Device, 3 * kPagesPerBlock}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return std::string(info.param.name); });

class NandJobDefaultMap : public NandJob {};

TEST_F(NandJobDefaultMap, LeavesOutSchemeBlocksThatCarryTheImage)
{
    // "Skip with DPS" patches image pages into its last four logical blocks
    // (1000-1003): their bytes are the image's, which this short file does
    // not reach, so the default map leaves them out.
    Outcome o = RunJob(R"({"settings": {"Bad block handling type": 84}, "image": {"blocks": 2, "seed": 1},
        "sockets": {"1": {}}, "operations": ["erase", "program", "verify"]})");
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    Json r = ReadJson(Path("out/result.json"));
    EXPECT_EQ(r["pages programmed"], 2 * kPagesPerBlock);
}

TEST_F(NandJobDefaultMap, TakesInATableBlockButNoBlockWhoseOwnPagesAreErased)
{
    // "Samsung Windows CE style" writes its table into logical block 1003 and
    // each block's last page from page 0 of the next block, which it fetches
    // from the host past a window: past this file that page is erased, so
    // the default map takes in the table block alone.
    Outcome o = RunJob(R"({"settings": {"Bad block handling type": 16}, "image": {"blocks": 2, "seed": 3},
        "sockets": {"1": {}, "2": {"bad blocks": [7]}}, "operations": ["erase", "program", "verify"]})");
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    Json r = ReadJson(Path("out/result.json"));
    EXPECT_EQ(r["pages programmed"], 3 * kPagesPerBlock);
    const std::vector<std::uint8_t> image = nandjob::GenerateImage(2, 3);
    for (int n = 1; n <= 2; ++n) {
        Device device;
        if (n == 2) PlaceMarks(device, {7, {{0, 0}, {1, 0}}});
        // Blocks 0 and 1 one page on; the table block: the image's first
        // page, then the count and an entry per block (block 7 on 1022).
        std::vector<std::uint8_t> shifted(image.begin() + kPageBytes, image.end());
        shifted.resize(image.size(), 0xFF);
        device[0] = Blocks(shifted, 0, 1);
        device[1] = Blocks(shifted, 1, 1);
        std::vector<std::uint8_t> table = ErasedBlock();
        std::copy(image.begin(), image.begin() + kPageBytes, table.begin());
        table[At(0, 1)] = n == 2 ? 1 : 0;
        table[At(0, 1) + 1] = 0;
        if (n == 2) {
            table[At(0, 1) + 2 + 2 * 7] = 0xFE;
            table[At(0, 1) + 3 + 2 * 7] = 0x03;
        }
        device[1023] = table;
        EXPECT_EQ(FirstDifference(Path("out/socket" + std::to_string(n) + ".bin"), device), "") << "socket " << n;
    }
}

}  // namespace
