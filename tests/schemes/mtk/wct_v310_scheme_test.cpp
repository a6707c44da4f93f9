// "MTK WCT/SE2/CS5 Style V310" at scheme level on a simulated host: the IM
// files and settings it refuses at Initialize, the sockets it fails, the
// BI-word page check and its read-back, the remark settings, and the pages
// on a 16-bit device.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "mtk_im_file.h"
#include "scheme_on_host.h"

namespace {

using imtest::Bytes;
using imtest::ImFile;
using imtest::Put32;
using scheme_test::Phys;

constexpr std::uint32_t kPages = 4, kBlocks = 22, kUnmapped = 0xFFFFFFFF;

ImFile Standard() { return imtest::StandardLayout(kPages); }

// A fresh host with the IM file; the window covers it.
void Prepare(scheme_test::SchemeOnHost& t, const Bytes& image, std::uint32_t pages = kPages)
{
    t.params.pages_per_blk = pages;
    t.Host().SetSocketsInJob(0xF);
    t.Host().SetImage(image);
    t.image = image;
    t.image_first = 0;
    t.window = ImagePageInfo{};
    t.window.beg_data_p = t.image.data();
    t.window.end_data_p = t.image.data() + t.image.size() - 1;
    t.window.first_block = 0;
    t.window.num_blocks = static_cast<std::uint32_t>(t.image.size() / (std::size_t(pages) * 2112));
    t.window.stream_offset = ~0ull;
}

scheme_test::BadBlocks Masks(const std::array<std::vector<std::uint32_t>, 4>& bad)
{
    scheme_test::BadBlocks masks;
    for (unsigned i = 0; i < 4; ++i)
        for (std::uint32_t b : bad[i]) masks[b] |= static_cast<std::uint8_t>(1u << i);
    return masks;
}

Bytes Page(const scheme_test::SchemeOnHost::Page& page, unsigned socket)
{
    return Bytes(page.data[socket], page.data[socket] + 2112);
}

// ---------------------------------------------------------------- refused IM files and settings

struct Refusal {
    const char* name;
    Bytes image;
    const char* message;
    std::vector<std::pair<std::string, std::uint32_t>> values = {};
    std::string pattern = {};
};

std::vector<Refusal> Refusals()
{
    std::vector<Refusal> r;
    auto add = [&](const char* name, const ImFile& im, const char* message) {
        r.push_back({name, im.Build(kBlocks), message});
    };
    const char* kError = "IM File Error.\n";
    ImFile im = Standard();
    im.ecc = 2;
    add("ECCVer 2", im, "IM File is not supported");
    im = Standard();
    im.fdm = 0x400;
    add("FDMVer 0x400", im, "IM File is not supported");
    im = Standard();
    im.feature = 1;
    add("a feature set", im, "IM File is not supported");
    im = Standard();
    im.imex = 2;
    add("IMEXVer 2", im, "IM File is not supported");
    im = Standard();
    im.io_width = 16;
    add("a 16-bit file on an 8-bit device", im, "IM File is unmatch with device");
    im = Standard();
    im.pages = 8;
    r.push_back({"blocks of another size", im.Build(kBlocks / 2), "IM File is unmatch with device"});
    im = Standard();
    im.regions[0] = {0, 3, 0, 0};
    add("a region over the dummy block", im, "DummyBlk shouldn't be programmed!");
    im = Standard();
    im.images[3].flags = imtest::kB;
    add("a B-image in front of the last code image", im, "B-Image is not the last code image");
    im = Standard();
    im.images[4].flags = 0;
    add("a U-image without a B-image last", im, "U-Image is not the last code image");
    im = Standard();
    im.regions[1] = {1000, 5, 0, 0};
    add("a region past the program count", im, kError);
    im = Standard();
    im.images[1] = {7, 2000, 0, 0};
    add("an image past the device", im, kError);
    im = Standard();
    im.images[2].reserve = 1025;
    add("a reserve of more blocks than the device", im, kError);
    im = Standard();
    im.regions[1] = {30, 2, 0, 0};
    add("a region past the image", im, kError);
    im = Standard();
    im.regions.clear();
    add("no region", im, kError);
    im = Standard();
    im.images.clear();
    add("no image", im, kError);
    im = Standard();
    im.control.assign(1025, 1);
    add("a control list longer than the device", im, kError);
    im = Standard();
    im.control[40] = 1024;
    add("a control entry past the device", im, kError);
    im = Standard();
    im.regions.assign(103, {0, 0, 0, 0});
    im.regions[0] = {1, 2, 0, 0};
    add("more region records than the BRLYT page holds", im, kError);
    im = Standard();
    im.images.assign(127, {7, 0, 0, 0});
    im.images[0] = {5, 2, 0, 3};
    add("more code records than the list page holds", im, kError);
    auto region = [&](const char* name, auto change) {
        ImFile k = Standard();
        change(k.fs[0][0]);
        add(name, k, kError);
    };
    region("GroupNum 0", [](imtest::Region& x) { x.groups = 0; });
    region("GroupNum 9", [](imtest::Region& x) { x.groups = 9; });
    region("more map blocks than entries", [](imtest::Region& x) { x.map_blocks = 9; });
    region("a first reserve past the entries", [](imtest::Region& x) { x.first_reserve = 9; });
    region("data too short for the rows", [](imtest::Region& x) { x.data_bytes = 21; });
    region("a region past its image", [](imtest::Region& x) { x.map_blocks = 4; });
    region("an entry's group past GroupNum", [](imtest::Region& x) { x.map[2].second = 2; });
    region("an entry past the device", [](imtest::Region& x) { x.map[5].first = 1024; });
    region("more entries than device blocks", [](imtest::Region& x) { x.map.assign(1025, {100, 0}); });
    im = Standard();
    Bytes image = im.Build(kBlocks);
    Put32(&image[32], 2048 + 10);  // the regions table in page 0's spare
    r.push_back({"a table offset in a spare area", image, "Invalid parameter for GetImageData.\n"});
    r.push_back({"an image that ends in the header", Bytes(image.begin(), image.begin() + 40), "Size unmatch.\n"});
    r.push_back({"a remark pattern past the BI word", Standard().Build(kBlocks),
                 "Invalid setting for \"MTK: Rmark pattern\"", {}, std::string(513, 'x')});
    r.push_back({"the erased BI word as the remark", Standard().Build(kBlocks),
                 "Invalid setting for \"MTK: Rmark pattern BI\"", {{"MTK: Rmark pattern BI", 0xFFFF}}});
    return r;
}

TEST(MtkV310, RefusesIMFilesAndSettingsItCannotPlaceAtInitialize)
{
    for (const Refusal& r : Refusals()) {
        SCOPED_TRACE(r.name);
        scheme_test::SchemeOnHost t;
        Prepare(t, r.image);
        for (const auto& [key, value] : r.values) t.Host().SetValue(key, value);
        if (!r.pattern.empty()) t.Host().SetString("MTK: Rmark pattern", r.pattern);
        scheme_test::ExpectRaise([&] { t.Build(imtest::kV310); }, 553, r.message);
        t.Destroy();
        EXPECT_EQ(t.Host().LiveAllocations(), 0u);
    }
}

TEST(MtkV310, ASingleBootRegionLeavesTheBrlytSecondPageAsTheImageHasIt)
{
    scheme_test::SchemeOnHost t;
    ImFile im = Standard();
    im.regions.resize(1);
    Prepare(t, im.Build(kBlocks));
    t.Build(imtest::kV310);
    ASSERT_EQ(t.PowerUp({}), 0);
    const auto page = t.PageData(1, 1);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    const Bytes got = Page(page, 0);
    Bytes natural(t.ImagePage(1, 1), t.ImagePage(1, 1) + 2112);
    Put32(&natural[16], 2 * kPages);  // the boot area ends behind region 0's two blocks
    EXPECT_EQ(got, imtest::SectorLayout(natural, 2048, true));
}

// ---------------------------------------------------------------- sockets

TEST(MtkV310, FailsASocketWhoseBlocksRunOutWithItsLineAndData1)
{
    struct Row {
        const char* name;
        ImFile im;
        std::array<std::vector<std::uint32_t>, 4> bad;
        std::uint8_t failed;
    };
    std::vector<Row> rows;
    ImFile im = Standard();
    im.regions[1].reserve = 1;
    rows.push_back({"a region's reserve exceeded", im, {{{}, {3, 4}, {}, {}}}, 0x2});
    im = Standard();
    im.control.resize(16);
    rows.push_back({"the control list runs out", im, {{{}, {}, {9}, {}}}, 0x4});
    im = Standard();
    rows.push_back({"a group without a further reserve", im, {{{101, 103, 105}, {}, {}, {}}}, 0x1});
    rows.push_back({"no good group-0 entry above the reserves", im, {{{}, {}, {}, {104, 106, 107}}}, 0x8});
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        scheme_test::SchemeOnHost t;
        Prepare(t, r.im.Build(kBlocks));
        t.Build(imtest::kV310);
        EXPECT_EQ(t.PowerUp(Masks(r.bad)), 0);
        const int number = r.failed == 1 ? 4 : r.failed == 2 ? 3 : r.failed == 4 ? 2 : 1;
        EXPECT_EQ(t.ChecksLog(),
                  std::vector<std::string>{"Not enough blocks on SKT " + std::to_string(number) + " \n"});
        EXPECT_EQ(t.Host().FailReports(),
                  (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, r.failed, 0, 1}}));
    }
}

TEST(MtkV310, UnmappedBlocksHaveNoPlaceAndEachNewDeviceStartsWithoutSubstitutedData)
{
    scheme_test::SchemeOnHost t;
    Prepare(t, Standard().Build(kBlocks));
    t.Build(imtest::kV310);
    ASSERT_EQ(t.PowerUp(Masks({{{}, {}, {101}, {}}})), 0);
    EXPECT_EQ(t.Translate(16), (Phys{kUnmapped, kUnmapped, kUnmapped, kUnmapped})) << "the region's lead block";
    EXPECT_EQ(t.Translate(0), (Phys{1023, 1023, 1023, 1023})) << "the dummy block";
    EXPECT_EQ(t.PageData(17, 0).mode, BadBlockMgr::DATA_MODE_PER_SKT);
    // The next device has no bad block: its data block is the image's again.
    ASSERT_EQ(t.PowerUp({}), 0);
    const auto page = t.PageData(17, 0);
    EXPECT_EQ(page.mode, BadBlockMgr::DATA_MODE_COMMON);
    EXPECT_EQ(Page(page, 0), imtest::SectorLayout(Bytes(t.ImagePage(17, 0), t.ImagePage(17, 0) + 2112), 2048, false));
}

TEST(MtkV310, WithoutCodeImagesTheFirstImagesBlockCarriesNoCodePages)
{
    // The file system is image 0: its first block keeps the image's pages.
    scheme_test::SchemeOnHost t;
    ImFile im = Standard();
    im.images = {im.images[5]};
    im.images[0].start = 5;
    Prepare(t, im.Build(kBlocks));
    t.Build(imtest::kV310);
    ASSERT_EQ(t.PowerUp({}), 0);
    for (std::uint32_t page : {0u, 2u, 3u}) EXPECT_EQ(t.PageData(5, page).mode, BadBlockMgr::DATA_MODE_COMMON) << page;
}

// ---------------------------------------------------------------- the BI-word page check

TEST(MtkV310, ComparesOnlyTheBIWordOfPage0AndReadsTheBadBlocksBackFromTheTop)
{
    scheme_test::SchemeOnHost t;
    Prepare(t, Standard().Build(kBlocks));
    BadBlockMgr& s = t.Build(imtest::kV310);
    EXPECT_EQ(s.BB_QueryStyle(), BBMARK_PAGECHECK);
    EXPECT_EQ(s.BB_MarkGetNumPages(7), 2);
    std::vector<std::uint16_t> expected(2112), masks(2112);
    for (int n = 0; n < 2; ++n) {
        int page = -1;
        s.BB_MarkQueryPage(n, 7, page, expected.data(), masks.data());
        EXPECT_EQ(page, 0);
        EXPECT_EQ(expected[512], n ? 0x34 : 0xFF);
        EXPECT_EQ(expected[513], n ? 0x12 : 0xFF);
        for (std::size_t k = 0; k < masks.size(); ++k)
            ASSERT_EQ(masks[k], k == 512 || k == 513 ? 0xFF00 : 0xFFFF) << "word " << k;
    }
    // Each DUT's BI words: 'E' erased, 'R' the remark, 'X' another (a bad
    // block).  DUT 0: 1023 and 1022 bad, the dummy on 1021, block 5 bad;
    // DUT 1: the dummy on 1023; DUT 2: 1023 bad, 1022 erased; DUT 3 fresh.
    auto kind = [](unsigned dut, int b) {
        if (dut == 0) return b == 1023 || b == 1022 || b == 5 ? 'X' : b == 1021 ? 'R' : 'E';
        if (dut == 1) return b == 1023 ? 'R' : 'E';
        if (dut == 2) return b == 1023 ? 'X' : 'E';
        return 'E';
    };
    std::vector<std::uint16_t> results(2112, 0);
    for (int b = 0; b < 1024; ++b)
        for (int n = 0; n < 2; ++n) {
            std::uint16_t mismatch = 0;
            for (unsigned dut = 0; dut < 4; ++dut)
                if (kind(dut, b) != (n ? 'R' : 'E')) mismatch = static_cast<std::uint16_t>(mismatch | 1u << dut);
            results[512] = results[513] = mismatch;
            ASSERT_EQ(s.BB_MarkAnalyzePageResult(n, b, results.data()), mismatch);
        }
    // DUT 2 finds an erased block under its bad ones: no information.
    std::vector<std::uint8_t> table(1024, 0xAA);
    EXPECT_EQ(s.BB_GetBadBlockInfo(table.data()), 0);
    t.Host().SetSocketsInJob(0xC ^ 0xF);  // DUTs 0 and 1 alone
    ASSERT_EQ(s.BB_GetBadBlockInfo(table.data()), 1);
    std::vector<std::uint8_t> want(1024, 0);
    want[1023] = 0x1 | 0x4;  // DUT 1's dummy is not bad; DUT 2's scan result is copied as read
    want[1022] = 0x1;
    want[5] = 0x1;
    EXPECT_EQ(table, want);
    scheme_test::ExpectRaise([&] { s.BB_MarkAnalyzePageResult(0, 1024, results.data()); }, 553, "Parament Error");
}

TEST(MtkV310, ABlockWithoutRemarkDownToBlock0IsReported)
{
    scheme_test::SchemeOnHost t;
    Prepare(t, Standard().Build(kBlocks));
    BadBlockMgr& s = t.Build(imtest::kV310);
    t.Host().SetSocketsInJob(0x1);
    std::vector<std::uint16_t> results(2112, 0);
    for (int b = 0; b < 1024; ++b)
        for (int n = 0; n < 2; ++n) {
            results[512] = results[513] = 0x1;  // neither erased nor remarked
            s.BB_MarkAnalyzePageResult(n, b, results.data());
        }
    std::vector<std::uint8_t> table(1024);
    EXPECT_EQ(s.BB_GetBadBlockInfo(table.data()), 0);
    EXPECT_EQ(t.Host().EventLog().back(),
              "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket 4\n");
}

TEST(MtkV310, TheRemarkSettingsShapeTheRemarkPageAndTheQueriesOfTheirOwnJobOnly)
{
    {
        scheme_test::SchemeOnHost t;
        Prepare(t, Standard().Build(kBlocks));
        t.Host().SetString("MTK: Rmark pattern", "BAD");
        t.Host().SetValue("MTK: Rmark pattern BI", 0x5AA5);
        BadBlockMgr& s = t.Build(imtest::kV310);
        std::vector<std::uint16_t> expected(2112), masks(2112);
        int page = 0;
        s.BB_MarkQueryPage(1, 9, page, expected.data(), masks.data());
        EXPECT_EQ(expected[512], 0xA5);
        EXPECT_EQ(expected[513], 0x5A);
        ASSERT_EQ(t.PowerUp({}), 0);
        Bytes want(2112, 0xFF);
        std::copy_n("BAD", 3, want.begin());
        want[512] = 0xA5;
        want[513] = 0x5A;
        EXPECT_EQ(Page(t.PageData(0, 0), 0), want);
        EXPECT_EQ(Page(t.PageData(0, 1), 0), Bytes(2112, 0xFF));
    }
    // The next job does not set them.
    scheme_test::SchemeOnHost t;
    Prepare(t, Standard().Build(kBlocks));
    BadBlockMgr& s = t.Build(imtest::kV310);
    std::vector<std::uint16_t> expected(2112), masks(2112);
    int page = 0;
    s.BB_MarkQueryPage(1, 9, page, expected.data(), masks.data());
    EXPECT_EQ(expected[512], 0x34);
    EXPECT_EQ(expected[513], 0x12);
}

// ---------------------------------------------------------------- 16-bit device

TEST(MtkV310, OnA16BitDeviceReadsTheFileWordsSwappedAndCodesTheSectorsInFileOrder)
{
    ImFile im = Standard();
    im.io_width = 16;
    const Bytes plain = im.Build(kBlocks);
    scheme_test::SchemeOnHost t;
    Bytes swapped = plain;
    for (std::size_t k = 0; k + 1 < swapped.size(); k += 2) std::swap(swapped[k], swapped[k + 1]);
    Prepare(t, swapped);
    t.params.dev_width = 16;
    t.params.page_size = 1024;
    t.params.spare_size = 32;
    t.Build(imtest::kV310);
    ASSERT_EQ(t.PowerUp(Masks({{{}, {}, {}, {1}}})), 0);
    auto swap = [](Bytes b) {
        for (std::size_t k = 0; k + 1 < b.size(); k += 2) std::swap(b[k], b[k + 1]);
        return b;
    };
    // The CBR page: i0 = the boot area's end block (6, on DUT 3 7) at byte 64.
    const auto page = t.PageData(5, 0);
    ASSERT_EQ(page.mode, BadBlockMgr::DATA_MODE_PER_SKT);
    for (unsigned i = 0; i < 4; ++i) {
        Bytes natural(plain.begin() + 5 * kPages * 2112, plain.begin() + 5 * kPages * 2112 + 2112);
        Put32(&natural[64], i == 3 ? 7 : 6);
        EXPECT_EQ(Page(page, i), swap(imtest::SectorLayout(natural, 2048, true))) << "DUT " << i;
    }
    // The remark page: the pattern's bytes and the BI word in the device's word order.
    Bytes remark(2112, 0xFF);
    std::copy_n("REMARKED BLOCK", 14, remark.begin());
    remark[512] = 0x34;
    remark[513] = 0x12;
    EXPECT_EQ(Page(t.PageData(0, 0), 0), swap(remark));
    std::vector<std::uint16_t> expected(1056), masks(1056);
    int p = 0;
    t.scheme->BB_MarkQueryPage(1, 3, p, expected.data(), masks.data());
    EXPECT_EQ(expected[256], 0x1234);
    EXPECT_EQ(masks[256], 0);
    EXPECT_EQ(masks[255], 0xFFFF);
}

}  // namespace
