// The XSR-format schemes at scheme level: the special pages they hand out
// on every page form, byte for byte against pages built here from the
// format (slot codes from their bit-by-bit definitions), the special blocks
// and replacements, the boot area, and the sockets they fail.
#include <gtest/gtest.h>

#include <string>

#include "scheme_on_host.h"
#include "xsr_settings.h"

namespace {

using namespace xsr_test;
using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::PageForm;
using scheme_test::SchemeOnHost;
using scheme_test::SmallForm;
using scheme_test::WordForm;

using Entries = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

class Pages {
public:
    Pages(std::uint32_t id, const PageForm& f = PageForm(), bool image_words_low_first = false,
          const std::vector<Partition>& parts = {}, const Areas& areas = Areas(), std::uint32_t boot_blocks = 2)
        : id(id)
    {
        s.SetPageForm(f, image_words_low_first);
        if (id == kXsr)
            SetXsr(s.Host(), areas, boot_blocks, parts);
        else
            SetPia(s.Host(), areas, parts);
    }
    // Initialize and the power-up; the window holds the special logical blocks.
    BadBlockMgr& Start(const BadBlocks& bad = {})
    {
        BadBlockMgr& m = s.Build(id);
        EXPECT_EQ(s.PowerUp(bad), 0);
        user = m.NumBlocksProgGet() - 6;
        s.MakeImage(user, 6);
        return m;
    }
    // The page DUT `dut` gets for special block k; every special page,
    // blank ones too, goes out per socket.
    Bytes Special(std::uint32_t k, std::uint32_t page, int dut = 0)
    {
        const SchemeOnHost::Page p = s.PageData(user + k, page);
        EXPECT_EQ(p.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        return Bytes(p.data[dut], p.data[dut] + s.PageBytes());
    }

    SchemeOnHost s;
    std::uint32_t id;
    std::uint32_t user = 0;
};

// What one socket's special blocks should hold on 2 KiB pages.
struct Socket {
    std::uint32_t upcb2, lpcb2;  // the blocks the PCB pages name
    Entries unlocked, locked;
};

// Page 0 and page 1 of special blocks 2 and 4 on this device.
void ExpectLargePages(Pages& p, int dut, const Socket& s, const std::vector<Partition>& parts)
{
    const std::uint32_t id = p.id;
    const Bytes upcb = PcbSector("ULOCKPCH", s.upcb2), lpcb = PcbSector("LOCKPCHD", s.lpcb2);
    const Bytes info = PartitionSector(id == kXsr ? 0x00010000 : 0x00011000, parts);
    const Bytes ubmp = MapSector(s.unlocked, 1000), lbmp = MapSector(s.locked, 1000);
    auto slot = [&](const Bytes& sector) { return XsrSlot(id, sector); };
    EXPECT_EQ(p.Special(2, 0, dut), ComposedPage({upcb, upcb, Blank(512), Blank(512)},
                                                 {slot(upcb), slot(upcb), Blank(16), Blank(16)}));
    EXPECT_EQ(p.Special(4, 0, dut),
              ComposedPage({lpcb, lpcb, info, info}, {slot(lpcb), slot(lpcb), slot(info), slot(info)}));
    for (std::uint32_t k : {2u, 4u}) {
        const Bytes& map = k == 2 ? ubmp : lbmp;
        // XSR: the empty map page and its own slot; PIA: the header alone under the map's slot.
        const Bytes empty = MapSector({}, 1000);
        const Bytes expected =
            id == kXsr ? ComposedPage({map, map, empty, empty}, {slot(map), slot(map), slot(empty), slot(empty)})
                       : ComposedPage({map, map, HeaderOnly(map), HeaderOnly(map)},
                                      {slot(map), slot(map), slot(map), slot(map)});
        EXPECT_EQ(p.Special(k, 1, dut), expected) << "special block " << k;
    }
    for (std::uint32_t k = 0; k < 6; ++k)
        for (std::uint32_t page : {2u, 63u}) EXPECT_EQ(p.Special(k, page, dut), Blank(2112)) << k << " " << page;
    for (std::uint32_t k : {0u, 1u, 3u, 5u}) EXPECT_EQ(p.Special(k, 0, dut), Blank(2112)) << k;
}

// DUT 0 lists a boot-area block, a locked and an unlocked one and one of
// the RBA, DUT 2 the RBA start; XSR replaces nothing below block 8.
TEST(XsrPages, TwoKibPagesCarryEachSocketsBlocksAndTheSchemesSlotCode)
{
    const std::vector<Partition> parts = {{1, 0x10, 0, 100}, {2, 0x20, 100, 880}};
    for (std::uint32_t id : {kXsr, kPia}) {
        SCOPED_TRACE(id);
        Pages p(id, PageForm(), false, parts);
        p.Start({{5, 1}, {50, 1}, {200, 1}, {1000, 4}, {1010, 1}});
        const std::uint32_t locked50 = id == kXsr ? 1021 : 1020;
        Entries locked = {{50, locked50}};
        if (id == kPia) locked.insert(locked.begin(), {5, 1021});
        ExpectLargePages(p, 0, {1003, 1022, {{200, 1004}}, locked}, parts);
        ExpectLargePages(p, 2, {1004, 1022, {}, {}}, parts);
        ExpectLargePages(p, 3, {1003, 1022, {}, {}}, parts);

        const std::uint32_t five = id == kXsr ? 5 : 1021;  // XSR's boot area keeps its block
        EXPECT_EQ(p.s.Translate(50), (Phys{locked50, 50, 50, 50}));
        EXPECT_EQ(p.s.Translate(200), (Phys{1004, 200, 200, 200}));
        if (id == kPia) {
            EXPECT_EQ(p.s.Translate(5), (Phys{five, 5, 5, 5}));
        } else {
            EXPECT_EQ(p.s.Translate(5), (Phys{6, 5, 5, 5}));  // skipped over in the boot area
        }
        const std::uint32_t special[2][6] = {{1000, 1001, 1002, 1003, 1023, 1022},
                                             {1001, 1002, 1003, 1004, 1023, 1022}};
        for (std::uint32_t k = 0; k < 6; ++k) {
            const Phys phys = p.s.Translate(1000 + k);
            EXPECT_EQ(phys[0], special[0][k]);
            EXPECT_EQ(phys[2], special[1][k]);
        }
        ExpectRaise([&] { p.s.Translate(1006); }, 40, nullptr);
        ExpectRaise([&] { p.s.Translate(1007); }, 40, nullptr);
        ExpectRaise([&] { p.s.PageData(1006, 0); }, 40, nullptr);
        ExpectRaise([&] { p.s.PageData(1000, 65); }, 40, nullptr);
    }
}

// The first eight logical blocks skip the listed bad blocks other than
// block 0; n boot blocks leave 8 - n blocks of padding for them.
TEST(XsrPages, TheBootAreaSkipsItsBadBlocksWithinItsPadding)
{
    {
        Pages p(kXsr);
        p.Start({{0, 8}, {1, 1}, {3, 1}, {7, 2}});
        // DUT 3's bad block 0 is not skipped.
        const Phys expected[8] = {{0, 0, 0, 0}, {2, 1, 1, 1}, {4, 2, 2, 2}, {5, 3, 3, 3},
                                  {6, 4, 4, 4}, {7, 5, 5, 5}, {8, 6, 6, 6}, {9, 8, 7, 7}};
        for (std::uint32_t l = 0; l < 8; ++l) EXPECT_EQ(p.s.Translate(l), expected[l]) << "logical " << l;
        EXPECT_EQ(p.s.Translate(8), (Phys{8, 8, 8, 8}));  // the locked area is not shifted
        EXPECT_EQ(p.s.ChecksLog(), (std::vector<std::string>{"Block 0 is bad on Skt1"}));
    }

    struct Case {
        std::uint32_t boot;
        std::uint32_t bad_below_8;  // blocks 1 .. n
        bool fails;
    };
    const Case cases[] = {{2, 6, false}, {2, 7, true}, {5, 3, false}, {5, 4, true}, {0, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.boot) + " boot blocks, " + std::to_string(c.bad_below_8) + " bad");
        Pages q(kXsr, PageForm(), false, {}, Areas(), c.boot);
        q.s.Build(kXsr);
        BadBlocks bad;
        for (std::uint32_t b = 1; b <= c.bad_below_8; ++b) bad[b] = 0x4;
        bad[50] = 0x4;  // outside the boot area: not counted
        ose::ConsoleClear();
        EXPECT_EQ(q.s.PowerUp(bad), 0);
        EXPECT_EQ(ose::ConsoleText().rfind("BBMgr_ADI_XSR::Initialize\n", 0), 0u);  // the power-up's line too
        const std::string line = "There are too many bad blocks in BootLoader Area on the device need:" +
                                 std::to_string(c.bad_below_8) + " blocks of padding on DUT2 \n";
        EXPECT_EQ(q.s.ChecksLog(), c.fails ? std::vector<std::string>{line} : std::vector<std::string>{});
        std::vector<sim::FailReport> reports;
        if (c.fails) reports.push_back({AlgorithmTypes::DEV_OP_READ, 0x4, 0, 1});
        EXPECT_EQ(q.s.Host().FailReports(), reports);
    }
}

// A socket listing 127 bad blocks of one area fills its map sector; 128 fail it.
TEST(XsrPages, ASocketsMapSectorHolds127Entries)
{
    Areas a;
    a.rba_start = 800;
    a.rba_blocks = 224;
    for (std::uint32_t id : {kXsr, kPia}) {
        SCOPED_TRACE(id);
        Pages p(id, PageForm(), false, {}, a);
        BadBlocks bad;
        for (std::uint32_t b = 200; b < 327; ++b) bad[b] = 0x3;
        bad[327] = 0x2;
        p.Start(bad);
        Entries entries;
        for (std::uint32_t b = 200; b < 327; ++b) entries.push_back({b, 804 + (b - 200)});
        const Bytes page = p.Special(2, 1, 0);
        EXPECT_EQ(Bytes(page.begin(), page.begin() + 512), MapSector(entries, 800));
        EXPECT_EQ(Bytes(page.begin() + 508, page.begin() + 512), (Bytes{0x46, 0x01, 0x82, 0x00}));  // 326 on 930
        EXPECT_EQ(p.s.ChecksLog(), (std::vector<std::string>{"Map table is too small for 128 blocks on DUT2 \n"}));
        EXPECT_EQ(p.s.Host().FailReports(), (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
    }
}

// ---- other page forms ----

TEST(XsrPages, SmallPagesCarryTheSmallSpareLayout)
{
    const std::vector<Partition> parts = {{1, 2, 0, 50}};
    for (std::uint32_t id : {kXsr, kPia}) {
        SCOPED_TRACE(id);
        Pages p(id, SmallForm(8), false, parts);
        p.Start({{200, 1}});
        const Bytes upcb = PcbSector("ULOCKPCH", 1003), lpcb = PcbSector("LOCKPCHD", 1022);
        const Bytes info = PartitionSector(id == kXsr ? 0x00010000 : 0x00011000, parts);
        const Bytes ubmp = MapSector({{200, 1004}}, 1000), lbmp = MapSector({}, 1000);
        // 1000 x 32 = 0x7D00, 1023 x 32 = 0x7FE0.
        const Bytes first = p.Special(2, 0);
        EXPECT_EQ(Bytes(first.begin() + 512, first.begin() + 518), (Bytes{0x00, 0x7D, 0x00, 0xFE, 0xFF, 0xFF}));
        for (std::uint32_t page : {0u, 1u}) {
            EXPECT_EQ(p.Special(2, page), Concat({upcb, SmallSpare(upcb, 32000)}));
            EXPECT_EQ(p.Special(4, page), Concat({lpcb, SmallSpare(lpcb, 32736)}));
        }
        for (std::uint32_t page : {2u, 3u}) {
            EXPECT_EQ(p.Special(2, page), Blank(528));
            EXPECT_EQ(p.Special(4, page), Concat({info, Blank(16)}));
        }
        for (std::uint32_t page : {4u, 31u}) {
            EXPECT_EQ(p.Special(2, page), Concat({ubmp, SmallSpare(ubmp, 32002)}));
            EXPECT_EQ(p.Special(4, page), Concat({lbmp, SmallSpare(lbmp)}));
        }
        EXPECT_EQ(p.Special(2, 0, 1), Concat({PcbSector("ULOCKPCH", 1003), SmallSpare(upcb, 32000)}));
        const Bytes empty = MapSector({}, 1000);
        EXPECT_EQ(p.Special(2, 4, 1), Concat({empty, SmallSpare(empty, 32002)}));
        for (std::uint32_t k : {0u, 1u, 3u, 5u}) EXPECT_EQ(p.Special(k, 0), Blank(528));
    }
}

// 16 bits: FF FF FF FF FF FE, fifteen FF, FE, the rest FF.
Bytes Pattern16()
{
    Bytes spare = Blank(32);
    spare[5] = 0xFE;
    spare[21] = 0xFE;
    return spare;
}

TEST(XsrPages, WordSmallPagesShowTheFirstSectorTwiceAndThePattern)
{
    for (bool low_first : {false, true}) {
        SCOPED_TRACE(low_first ? "option 8 set" : "option 8 clear");
        for (std::uint32_t id : {kXsr, kPia}) {
            SCOPED_TRACE(id);
            Pages p(id, SmallForm(16), low_first);
            p.Start({{5, 1}, {200, 1}});
            auto order = [&](const Bytes& b) { return low_first ? b : PairsSwapped(b); };
            auto twice = [&](const Bytes& sector) { return order(Concat({sector, sector, Pattern16()})); };
            const Bytes upcb = PcbSector("ULOCKPCH", 1003), lpcb = PcbSector("LOCKPCHD", 1022);
            const Entries locked = id == kXsr ? Entries{} : Entries{{5, 1021}};
            EXPECT_EQ(p.Special(2, 0), twice(upcb));
            EXPECT_EQ(p.Special(2, 1), Blank(1056));
            EXPECT_EQ(p.Special(4, 0), twice(lpcb));
            EXPECT_EQ(p.Special(4, 1), twice(PartitionSector(id == kXsr ? 0x00010000 : 0x00011000, {})));
            for (std::uint32_t page : {2u, 3u}) {
                EXPECT_EQ(p.Special(2, page), twice(MapSector({{200, 1004}}, 1000)));
                EXPECT_EQ(p.Special(4, page), twice(MapSector(locked, 1000)));
            }
            EXPECT_EQ(p.Special(2, 4), Blank(1056));
            EXPECT_EQ(p.Special(4, 31), Blank(1056));
        }
    }
}

// 1024 words: composed 2 KiB pages whose slots carry the code of the
// sector as built (XSR: its 16-bit-unit form), swapped with the page when
// the image stores words high byte first.
TEST(XsrPages, WordPagesAreComposedWithTheCodeOfTheUnswappedSector)
{
    for (bool low_first : {false, true}) {
        SCOPED_TRACE(low_first ? "option 8 set" : "option 8 clear");
        for (std::uint32_t id : {kXsr, kPia}) {
            SCOPED_TRACE(id);
            Pages p(id, WordForm(), low_first);
            p.Start({{200, 1}});
            EXPECT_EQ(p.s.PowerUp({{200, 1}}), 0);  // the pages are rebuilt at every power-up
            auto order = [&](const Bytes& b) { return low_first ? b : PairsSwapped(b); };
            auto slot = [&](const Bytes& sector) { return order(XsrSlot(id, sector, 2)); };
            const Bytes upcb = PcbSector("ULOCKPCH", 1003);
            const Bytes page = p.Special(2, 0);
            EXPECT_EQ(page, ComposedPage({order(upcb), order(upcb), Blank(512), Blank(512)},
                                         {slot(upcb), slot(upcb), Blank(16), Blank(16)}));
            if (!low_first) {
                EXPECT_EQ(Bytes(page.begin(), page.begin() + 8),
                          (Bytes{0x4C, 0x55, 0x43, 0x4F, 0x50, 0x4B, 0x48, 0x43}));
                EXPECT_EQ(Bytes(page.begin() + 8, page.begin() + 10), (Bytes{0x00, 0x01}));
            }
            const Bytes ubmp = MapSector({{200, 1004}}, 1000), empty = MapSector({}, 1000);
            const Bytes map_page = id == kXsr ? ComposedPage({order(ubmp), order(ubmp), order(empty), order(empty)},
                                                             {slot(ubmp), slot(ubmp), slot(empty), slot(empty)})
                                              : ComposedPage({order(ubmp), order(ubmp), order(HeaderOnly(ubmp)),
                                                              order(HeaderOnly(ubmp))},
                                                             {slot(ubmp), slot(ubmp), slot(ubmp), slot(ubmp)});
            EXPECT_EQ(p.Special(2, 1), map_page);
            const Bytes lpcb = PcbSector("LOCKPCHD", 1022);
            const Bytes info = PartitionSector(id == kXsr ? 0x00010000 : 0x00011000, {});
            EXPECT_EQ(p.Special(4, 0), ComposedPage({order(lpcb), order(lpcb), order(info), order(info)},
                                                    {slot(lpcb), slot(lpcb), slot(info), slot(info)}));
        }
    }
}

struct UnfitCase {
    const char* name;
    PageForm form;
    bool at_initialize;  // else at the power-up, where the pages are built
    const char* message;
};

void PrintTo(const UnfitCase& c, std::ostream* os) { *os << c.name; }

class UnfitPages : public ::testing::TestWithParam<UnfitCase> {};

TEST_P(UnfitPages, AreRefusedBeforeAnyPageIsBuilt)
{
    const UnfitCase& c = GetParam();
    for (std::uint32_t id : {kXsr, kPia}) {
        SCOPED_TRACE(id);
        Pages p(id, c.form);
        if (c.at_initialize) {
            ExpectRaise([&] { p.s.Build(id); }, 552, c.message);
        } else {
            p.s.Build(id);
            ExpectRaise([&] { p.s.PowerUp({}); }, 552, c.message);
        }
        if (std::string(c.message) == "Not defined spare area.") {
            EXPECT_NE(ose::ConsoleText().find("m_page_size = " + std::to_string(c.form.page_size) + "\n"),
                      std::string::npos);
        }
    }
}

constexpr const char* kNoLayout = "Not defined spare area.";

INSTANTIATE_TEST_SUITE_P(Forms, UnfitPages,
                         ::testing::Values(UnfitCase{"bytes_1024_on_8_bits", {1024, 32, 8, 64}, true, kNoLayout},
                                           UnfitCase{"words_2048_on_16_bits", {2048, 64, 16, 64}, true, kNoLayout},
                                           UnfitCase{"words_512_spare_of_20_bytes", {512, 10, 16, 32}, true, kNoLayout},
                                           UnfitCase{"bytes_256", {256, 8, 8, 32}, false, "Under development."},
                                           UnfitCase{"bytes_4096", {4096, 128, 8, 64}, false, kNoLayout}),
                         [](const ::testing::TestParamInfo<UnfitCase>& i) { return std::string(i.param.name); });

}  // namespace
