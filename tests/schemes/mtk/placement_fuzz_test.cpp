// The placement table is the image's: random and mutated tables, short
// images and random bad blocks on four sockets must end every run in
// success, a 553 or failed sockets - never a sanitizer report, a refused
// host call or a block placed twice.  Where a socket goes on, its file
// system lies where the regions' good blocks put it.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>

#include "mtk_fixture.h"
#include "scheme_on_host.h"

namespace {

using mtktest::Part;

constexpr std::uint32_t kBlockBytes = 2112;  // one page a block

struct Trial {
    std::uint32_t id, feature;
    std::vector<Part> parts;
    std::uint32_t fs_start, logical, regions;
    std::vector<std::uint32_t> values;
    std::uint32_t image_cut;
    std::array<mtktest::BadSet, 4> bad;
};

Trial MakeTrial(std::mt19937& rng)
{
    auto pick = [&](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
    Trial t;
    t.id = pick(2) ? mtktest::kFileTrans : mtktest::kFdm45;
    t.feature = pick(2);
    const std::uint32_t a = 1 + pick(6), b = 1 + pick(6), gap = pick(8);
    t.fs_start = a + b + gap;
    t.regions = 1 + pick(3);
    const std::uint32_t usable = 244 * t.regions;
    switch (pick(4)) {
    case 0: t.logical = usable - pick(3); break;   // full regions: the limits bite
    case 1: t.logical = pick(40); break;
    case 2: t.logical = usable + pick(2); break;   // one too many now and then
    default: t.logical = pick(usable + 1);
    }
    const std::uint32_t size = 256 * t.regions + pick(100);
    t.parts = {{0, a, 1, 0, pick(2) ? a + pick(4) : 0}, {a, b, 1, pick(3), 0}, {t.fs_start, size, 0, 0, 0}};
    if (t.id == mtktest::kFileTrans) t.parts[2].flag = t.logical;
    t.parts[2].max_blocks = t.logical;

    // The table: in order, shuffled, bunched into one region, or with a wild value.
    for (std::uint32_t j = 0; j < t.logical; ++j) t.values.push_back(usable ? pick(usable) : 0);
    switch (pick(5)) {
    case 0: std::sort(t.values.begin(), t.values.end()); break;
    case 1:
        for (std::uint32_t j = 0; j < t.logical; ++j) t.values[j] = j * usable / (t.logical + 1);
        break;
    case 2:
        for (auto& v : t.values) v = pick(20) + 244 * pick(t.regions);
        break;
    case 3:
        if (!t.values.empty()) t.values[pick(t.logical)] = rng();
        break;
    default: break;
    }
    t.image_cut = pick(8) == 0 ? 1 + pick(8) : 0;

    for (auto& bad : t.bad) {
        const std::uint32_t count = pick(21);
        for (std::uint32_t k = 0; k < count; ++k) {
            switch (pick(4)) {
            case 0: bad.insert(1 + pick(t.fs_start + 2)); break;                        // code area
            case 1: bad.insert(t.fs_start + 256 * pick(t.regions) + pick(3)); break;    // a region's first blocks
            case 2: bad.insert(t.fs_start + 256 * t.regions - pick(2)); break;          // the area's end
            default: bad.insert(1 + pick(1023));
            }
        }
    }
    return t;
}

TEST(MtkPlacementFuzz, EveryRunEndsInSuccessA553OrFailedSockets)
{
    std::mt19937 rng(0x6102);
    int built = 0, refused = 0, with_failures = 0, unfit = 0, placed = 0;
    for (int run = 0; run < 300; ++run) {
        const Trial t = MakeTrial(rng);
        SCOPED_TRACE("run " + std::to_string(run));
        scheme_test::SchemeOnHost s;
        s.params.pages_per_blk = 1;
        s.Host().SetSocketsInJob(0xF);
        mtktest::SetPartitions(s.Host(), t.id, t.parts);
        s.Host().SetValue("Version", t.feature ? 0 : 2);
        s.Host().SetValue("Feature set", t.feature);
        mtktest::Bytes image =
            mtktest::PlacementImage(kBlockBytes, t.fs_start + t.logical + t.regions, t.values);
        image.resize(image.size() - std::min<std::size_t>(t.image_cut, image.size()));
        s.Host().SetImage(image);
        try {
            s.Build(t.id);
        } catch (const sim::HostException& e) {
            EXPECT_EQ(e.code, 553u) << e.message;
            ++refused;
            continue;
        }
        ++built;
        scheme_test::BadBlocks masks;
        for (unsigned i = 0; i < 4; ++i)
            for (std::uint32_t b : t.bad[i]) masks[b] |= static_cast<std::uint8_t>(1u << i);
        const int answer = s.PowerUp(masks);
        const std::uint8_t failed = s.Host().FailedDuts();
        EXPECT_EQ(answer != 0, failed == 0xF);
        if (failed) ++with_failures;

        // Pages of every kind the scheme builds, on whatever sockets are left.
        s.MakeImage(0, 1);
        s.PageData(0, 0);
        for (unsigned i = 0; i < 4; ++i) {
            const auto fs = mtktest::ExpectedFileSystem(
                t.bad[i], {t.fs_start, t.fs_start, t.logical, t.regions, t.values});
            if (!fs) {
                EXPECT_TRUE((failed >> i) & 1) << "DUT " << i << ": its file system does not fit";
                ++unfit;
            }
            if ((failed >> i) & 1) continue;
            std::set<std::uint32_t> taken;
            for (std::uint32_t l = 0; l < 1004; ++l) {
                if (!s.Host().MapSelected(1, l)) continue;
                const std::uint32_t p = s.Translate(l)[i];
                if (p == mtktest::kUnmapped) continue;
                EXPECT_LT(p, 1024u);
                EXPECT_FALSE(t.bad[i].count(p)) << "DUT " << i << " logical " << l << " on bad block " << p;
                EXPECT_TRUE(taken.insert(p).second) << "DUT " << i << " block " << p << " placed twice";
            }
            for (const auto& [logical, physical] : *fs) EXPECT_EQ(s.Translate(logical)[i], physical) << logical;
            ++placed;
        }
    }
    // The trials reach every ending.
    EXPECT_GT(built, 50);
    EXPECT_GT(refused, 20);
    EXPECT_GT(with_failures, 20);
    EXPECT_GT(unfit, 20);
    EXPECT_GT(placed, 100);
}

}  // namespace
