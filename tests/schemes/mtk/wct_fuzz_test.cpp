// The WCT schemes' image tables are the image's: random and mutated FDM 4.x
// map tables, FDM 5.0 block lists and region headers, and V310 IM files
// (header, regions, images, control list, file-system regions), short
// images and random bad blocks on four sockets must end every run in
// success, a 553 or failed sockets - never a sanitizer report, a refused
// host call, a hang, or a block placed twice or on a bad block.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "mtk_im_file.h"
#include "mtk_wct_fixture.h"
#include "scheme_on_host.h"

namespace {

using Rng = std::mt19937;
using Bad = std::array<std::set<std::uint32_t>, 4>;

std::uint32_t Pick(Rng& rng, std::uint32_t n) { return n ? static_cast<std::uint32_t>(rng() % n) : 0; }

struct Tally {
    int built = 0, refused = 0, with_failures = 0, placed = 0;
};

// The trials reached every ending often enough.
void ExpectEveryEnding(const Tally& t, int built, int refused, int with_failures, int placed)
{
    EXPECT_GT(t.built, built);
    EXPECT_GT(t.refused, refused);
    EXPECT_GT(t.with_failures, with_failures);
    EXPECT_GT(t.placed, placed);
}

// Power-up, the pages of every kind the blocks below `pages_to` give, and
// the places of the sockets left: each on a good block of the device, none
// twice.
void PowerUpAndCheck(scheme_test::SchemeOnHost& s, const Bad& bad, std::uint32_t pages_to, Tally& tally)
{
    scheme_test::BadBlocks masks;
    for (unsigned i = 0; i < 4; ++i)
        for (std::uint32_t b : bad[i]) masks[b] |= static_cast<std::uint8_t>(1u << i);
    const int answer = s.PowerUp(masks);
    const std::uint8_t failed = s.Host().FailedDuts();
    EXPECT_EQ(answer != 0, failed == 0xF);
    if (failed) ++tally.with_failures;
    if (failed == 0xF) return;
    for (std::uint32_t b = 0; b < pages_to; ++b)
        for (std::uint32_t p = 0; p < s.params.pages_per_blk; ++p) s.PageData(b, p);
    for (unsigned i = 0; i < 4; ++i) {
        if ((failed >> i) & 1) continue;
        std::set<std::uint32_t> taken;
        for (std::uint32_t l = 0; l < 1004; ++l) {
            if (!s.Host().MapSelected(1, l)) continue;
            const std::uint32_t p = s.Translate(l)[i];
            if (p == 0xFFFFFFFF) continue;
            EXPECT_LT(p, 1024u);
            EXPECT_FALSE(bad[i].count(p)) << "DUT " << i << " logical " << l << " on bad block " << p;
            EXPECT_TRUE(taken.insert(p).second) << "DUT " << i << " block " << p << " placed twice";
        }
        ++tally.placed;
    }
}

Bad RandomBad(Rng& rng, std::uint32_t hot_first, std::uint32_t hot_blocks)
{
    Bad bad;
    for (auto& b : bad) {
        const std::uint32_t count = Pick(rng, Pick(rng, 3) ? 8 : 21);
        for (std::uint32_t k = 0; k < count; ++k)
            b.insert(Pick(rng, 3) == 0 ? hot_first + Pick(rng, hot_blocks) : 1 + Pick(rng, 1023));
        b.erase(0);
    }
    return bad;
}

// Flips a few bytes of `image` in [first, first + span).
void Mutate(Rng& rng, wcttest::Bytes& image, std::size_t first, std::size_t span, int flips)
{
    for (int k = 0; k < flips && !image.empty(); ++k) {
        const std::size_t at = std::min(image.size() - 1, first + Pick(rng, static_cast<std::uint32_t>(span)));
        image[at] = static_cast<std::uint8_t>(Pick(rng, 4) ? rng() : 0xFF);
    }
}

// True when the scheme took the image.
template <class Build>
bool BuildScheme(scheme_test::SchemeOnHost& s, std::uint32_t id, Build build, Tally& tally)
{
    try {
        build();
        s.Build(id);
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 553u) << e.message;
        ++tally.refused;
        return false;
    }
    ++tally.built;
    return true;
}

TEST(MtkWctFuzz, Fdm4MapTablesEndInSuccessA553OrFailedSockets)
{
    Rng rng(0x6104);
    Tally tally;
    for (int run = 0; run < 150; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        scheme_test::SchemeOnHost s;
        s.params.pages_per_blk = 1;
        s.Host().SetSocketsInJob(0xF);
        wcttest::Settings set;
        set.feature = 2 + Pick(rng, 2);
        const std::uint32_t h = Pick(rng, 3), a = 1 + Pick(rng, 4), b = 1 + Pick(rng, 4), c = 1 + Pick(rng, 4);
        set.parts = {{h, a},
                     {h + a, b},
                     {h + a + b, c, Pick(rng, 2) * wcttest::kTable, Pick(rng, 2) ? 2 + Pick(rng, 6) : 0},
                     {h + a + b + c + Pick(rng, 8), 2, 0, 0}};
        const std::uint32_t regions = 1 + Pick(rng, 2);
        set.fs_start = set.parts[3].start + 2 + Pick(rng, 4);
        set.fs_physical = set.fs_start + Pick(rng, 20);
        set.fs_blocks = 256 * regions + Pick(rng, 50);
        std::uint32_t logical = Pick(rng, 3) ? Pick(rng, 244 * regions + 2) : 244 * regions - Pick(rng, 4);
        std::vector<std::uint32_t> values;
        for (std::uint32_t j = 0; j < logical; ++j) values.push_back(Pick(rng, 244 * regions));
        if (Pick(rng, 2)) std::sort(values.begin(), values.end());
        if (!values.empty() && Pick(rng, 4) == 0) values[Pick(rng, logical)] = rng();
        const std::uint32_t table_block = set.fs_start + logical + regions;
        set.map_table_offset = table_block * 2112 + (Pick(rng, 6) == 0 ? Pick(rng, 3000) : 0);
        if (Pick(rng, 10) == 0) set.map_table_offset = Pick(rng, 2112);
        wcttest::Bytes image(std::size_t(table_block) * 2112, 0);
        wcttest::PutMapTable(image, set.map_table_offset, values);
        if (Pick(rng, 4) == 0) Mutate(rng, image, set.map_table_offset, 8, 1);
        if (Pick(rng, 6) == 0) image.resize(image.size() - 1 - Pick(rng, 8));
        const std::uint32_t id = Pick(rng, 2) ? wcttest::kWct : wcttest::kV306;
        const bool built = BuildScheme(s, id, [&] {
            wcttest::Apply(s.Host(), set);
            s.Host().SetImage(image);
        }, tally);
        if (!built) continue;
        const std::uint32_t blocks = std::min<std::uint32_t>(table_block, 1004);
        s.MakeImage(0, blocks);
        PowerUpAndCheck(s, RandomBad(rng, set.fs_physical, 256 * regions), blocks, tally);
    }
    ExpectEveryEnding(tally, 40, 20, 10, 80);
}

TEST(MtkWctFuzz, Fdm5BlockListsAndRegionsEndInSuccessA553OrFailedSockets)
{
    Rng rng(0x6105);
    Tally tally;
    for (int run = 0; run < 150; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        scheme_test::SchemeOnHost s;
        s.params.pages_per_blk = 2;
        s.Host().SetSocketsInJob(0xF);
        const wcttest::Geometry g{2};
        wcttest::Settings set;
        set.fmd = wcttest::kFdm5;
        set.feature = 1;
        set.ex_block = Pick(rng, 8) | Pick(rng, 8) << 16;
        set.ex_addr = Pick(rng, 4096);
        set.parts = {{0, 2}, {2, 1 + Pick(rng, 2)}, {4, 2}, {6, 2, Pick(rng, 2) * wcttest::kTable}};
        if (Pick(rng, 3) == 0) set.parts[3].attribute |= wcttest::kRotate;
        if (Pick(rng, 3) == 0) set.parts[2].max_blks = 2 + Pick(rng, 4);
        const std::uint32_t disk = 12;
        set.map_table_offset = 60 * 2 * 2048;
        wcttest::Bytes image(std::size_t(62) * g.BlockBytes(), 0);
        std::vector<std::uint32_t> list;
        for (std::uint32_t n = 0; n < 40; ++n) list.push_back(Pick(rng, 30) ? n : Pick(rng, 1100));
        wcttest::PutBlockList(image, g, set.map_table_offset, list);
        // Regions tiling the disk (now and then a wrong one).
        std::uint32_t f = disk;
        for (std::uint32_t k = 0, n = 1 + Pick(rng, 4); k < n && f < 50; ++k) {
            wcttest::Region r{Pick(rng, 2), 1 + Pick(rng, 8), 1 + Pick(rng, 4), 0, 0, {}};
            const std::uint32_t entries = r.data + Pick(rng, 10);
            r.reserve = std::min(entries, r.data + Pick(rng, 3));
            r.table_bytes = 2 * r.data + 16 + Pick(rng, 3000);
            for (std::uint32_t e = 0; e < entries; ++e)
                r.entries.push_back({200 + 30 * (f - disk) + e, Pick(rng, r.groups)});
            if (Pick(rng, 12) == 0) r.groups = Pick(rng, 10);
            if (Pick(rng, 12) == 0) r.data = Pick(rng, 12);
            wcttest::PutRegion(image, g, f, r);
            f += r.Blocks();
        }
        set.parts.push_back({disk, f - disk + (Pick(rng, 8) == 0 ? Pick(rng, 3) : 0), wcttest::kFs});
        if (Pick(rng, 6) == 0) Mutate(rng, image, std::size_t(disk) * g.BlockBytes(), 400, 3);
        if (Pick(rng, 8) == 0) image.resize(std::size_t(disk + Pick(rng, f - disk)) * g.BlockBytes() + Pick(rng, 200));
        const std::uint32_t id = Pick(rng, 2) ? wcttest::kWct : wcttest::kV306;
        const bool built = BuildScheme(s, id, [&] {
            wcttest::Apply(s.Host(), set);
            s.Host().SetImage(image);
        }, tally);
        if (!built) continue;
        s.MakeImage(0, 40);
        PowerUpAndCheck(s, RandomBad(rng, 200, 400), 40, tally);
    }
    ExpectEveryEnding(tally, 30, 20, 10, 60);
}

TEST(MtkWctFuzz, V310ImFilesEndInSuccessA553OrFailedSockets)
{
    Rng rng(0x6107);
    Tally tally;
    for (int run = 0; run < 150; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        scheme_test::SchemeOnHost s;
        s.params.pages_per_blk = 2;
        s.Host().SetSocketsInJob(0xF);
        imtest::ImFile im;
        im.pages = 2;
        std::uint32_t b = 1;
        for (std::uint32_t r = 0, n = 1 + Pick(rng, 3); r < n; ++r, b += 2)
            im.regions.push_back({b, 1 + Pick(rng, 2), 0, Pick(rng, 3)});
        for (std::uint32_t i = 0, n = 1 + Pick(rng, 5); i < n; ++i, b += 3) {
            std::uint32_t flags = Pick(rng, 4) == 0 ? imtest::kTable : 0;
            if (Pick(rng, 4) == 0) flags |= imtest::kRotate;
            if (Pick(rng, 5) == 0) flags |= imtest::kFrom1;
            if (i + 1 == n && Pick(rng, 3) == 0) flags |= imtest::kB;
            if (i + 1 < n && Pick(rng, 6) == 0) flags |= imtest::kU;
            im.images.push_back({b, 1 + Pick(rng, 3), flags, Pick(rng, 5)});
        }
        if (Pick(rng, 2)) {
            std::vector<imtest::Region> regions;
            const std::uint32_t first = b;
            for (std::uint32_t r = 0, n = 1 + Pick(rng, 3); r < n; ++r) {
                imtest::Region region{Pick(rng, 2), 1 + Pick(rng, 8), {}, 0, 0, 0};
                const std::uint32_t entries = 2 + Pick(rng, 12);
                for (std::uint32_t e = 0; e < entries; ++e)
                    region.map.push_back({300 + 20 * b + e, Pick(rng, region.groups)});
                region.map_blocks = Pick(rng, entries);
                region.first_reserve = std::min(entries, region.map_blocks + Pick(rng, 3));
                region.data_bytes = 16 + 2 * region.map_blocks + Pick(rng, 6000);
                if (Pick(rng, 6) == 0) region.groups = Pick(rng, 10);
                b += region.lead + im.DataBlocks(region) + region.map_blocks;
                regions.push_back(region);
            }
            im.images.push_back({first, b - first + (Pick(rng, 6) == 0 ? Pick(rng, 3) : 0), imtest::kFs, 0});
            im.fs.push_back(regions);
        }
        for (std::uint32_t n = 0, count = Pick(rng, 6) == 0 ? Pick(rng, 10) : 40 + Pick(rng, 20); n < count; ++n)
            im.control.push_back(Pick(rng, 10) ? n : Pick(rng, 1100));
        if (Pick(rng, 10) == 0) im.ecc = 2;
        wcttest::Bytes image = im.Build(std::max<std::uint32_t>(b + 1, 8));
        if (Pick(rng, 3) == 0)
            Mutate(rng, image, 0, 64 + 16 * (im.regions.size() + im.images.size()), 1 + Pick(rng, 3));
        if (Pick(rng, 8) == 0) image.resize(Pick(rng, static_cast<std::uint32_t>(image.size())));
        if (!BuildScheme(s, imtest::kV310, [&] { s.Host().SetImage(image); }, tally)) continue;
        // The window over the whole image for the pages.
        s.image = image;
        s.image.resize(std::size_t(b + 1) * 2 * 2112, 0xFF);
        s.window = ImagePageInfo{};
        s.window.beg_data_p = s.image.data();
        s.window.end_data_p = s.image.data() + s.image.size() - 1;
        s.window.num_blocks = b + 1;
        s.window.stream_offset = ~0ull;
        PowerUpAndCheck(s, RandomBad(rng, 0, 60), b + 1, tally);
    }
    ExpectEveryEnding(tally, 30, 20, 10, 60);
}

}  // namespace
