// The GBBM special pages as the schemes hand them to the engine, at scheme
// level on every page form: byte for byte against pages built here from the
// format, codes against the bit-by-bit Hamming reference.
#include <gtest/gtest.h>

#include <string>

#include "replacement_settings.h"
#include "scheme_on_host.h"

namespace {

using namespace replacement_test;
using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::PageForm;
using scheme_test::SchemeOnHost;
using scheme_test::SmallForm;
using scheme_test::WordForm;

// Fixture for one scheme on one page form. The constructor only stores settings, so a test can
// still set host strings, call Build itself or pass a bad block list before Start builds the
// scheme and powers up. Page and ImagePage then compare what a socket gets with what the image
// window holds.
class Pages {
public:
    Pages(std::uint32_t id, const PageForm& f = PageForm(), bool image_words_low_first = false,
          const std::vector<Partition>& parts = {}, const Areas& areas = Areas())
    {
        s.SetPageForm(f, image_words_low_first);
        // The two v2.2 ids take the partition list; for the GBBM2 ids `parts` is not used.
        if (id == kGbbm22Smd || id == kGbbm22Amax)
            SetGbbm22(s.Host(), areas, parts);
        else
            SetGbbm2(s.Host(), areas);
        this->id = id;
    }
    // Initialize and the power-up; the window holds the special logical blocks.
    BadBlockMgr& Start(const BadBlocks& bad = {})
    {
        BadBlockMgr& m = s.Build(id);
        EXPECT_EQ(s.PowerUp(bad), 0);
        // The v2.2 schemes have six special logical blocks at the end of their range and the GBBM2
        // schemes three. The window starts that many blocks before the programmed count, so an
        // ordinary block lies outside it until a test calls MakeImage again.
        const std::uint32_t special = id == kGbbm22Smd || id == kGbbm22Amax ? 6 : 3;
        s.MakeImage(m.NumBlocksProgGet() - special, special);
        return m;
    }
    // The page DUT `dut` gets for logical block `block`.
    Bytes Page(std::uint32_t block, std::uint32_t page, int dut = 0)
    {
        scheme_test::SchemeOnHost::Page p = s.PageData(block, page);
        // A common page exists once, in data[0], for all sockets, so `dut` matters only in
        // per-socket mode. The bytes are returned as a copy, which lets a test hold several pages
        // while it asks for more.
        const std::uint8_t* data = p.mode == BadBlockMgr::DATA_MODE_COMMON ? p.data[0] : p.data[dut];
        return Bytes(data, data + s.PageBytes());
    }
    Bytes ImagePage(std::uint32_t block, std::uint32_t page)
    {
        return Bytes(s.ImagePage(block, page), s.ImagePage(block, page) + s.PageBytes());
    }

    SchemeOnHost s;
    std::uint32_t id;
};

// The first n bytes of b; n must not exceed its size.
Bytes Head(const Bytes& b, std::size_t n) { return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(n)); }

// ---- GBBM2 and GBBM2_UPCB ----

TEST(GbbmPages, SmallPagesCarryThePageAddressesOfTheRbaStartAndTheDeviceEnd)
{
    Pages p(kGbbm2, SmallForm());
    // Block 300 is bad on DUT 0 only. Blocks 1000 and 1001 are the unlocked PCBs there, so its
    // replacement is the next reserve block, 1002. DUT 2 has no bad block and is used below as the
    // contrast.
    p.Start({{300, 1}});
    const Bytes upcb = PcbSector("ULOCKPCH", 1001), lpcb = PcbSector("LOCKPCHD", 1023);
    const Bytes ubmp = MapSector({{300, 1002}}, 1000), lbmp = MapSector({}, 1000);
    // 1000 x 32 = 0x7D00; 1023 x 32 = 0x7FE0; the map two pages further.
    EXPECT_EQ(Head(SmallSpare(upcb, 32000), 6), (Bytes{0x00, 0x7D, 0x00, 0xFE, 0xFF, 0xFF}));
    for (std::uint32_t page : {0u, 1u}) {
        EXPECT_EQ(p.Page(1000, page), Concat({upcb, SmallSpare(upcb, 32000)})) << page;
        EXPECT_EQ(p.Page(1002, page), Concat({lpcb, SmallSpare(lpcb, 32736)})) << page;
    }
    EXPECT_EQ(p.Page(1000, 4), Concat({ubmp, SmallSpare(ubmp, 32002)}));
    // The locked map stands in the last page of the 32-page block, and its spare is built without
    // a page address, unlike the unlocked map's in page 4.
    EXPECT_EQ(p.Page(1002, 31), Concat({lbmp, SmallSpare(lbmp)}));
    EXPECT_EQ(p.Page(1000, 2), Blank(528));
    EXPECT_EQ(p.Page(1001, 0), Blank(528));
    EXPECT_EQ(p.Page(1002, 3), p.ImagePage(1002, 3));  // the locked PCB block's pages 2 and 3 from the image
    // Every socket its own.
    EXPECT_EQ(p.Page(1000, 0, 2), Concat({PcbSector("ULOCKPCH", 1001), SmallSpare(PcbSector("ULOCKPCH", 1001), 32000)}));
    // lbmp serves as the expected unlocked map here because two maps without entries are the same
    // sector; the spare's address 32002 is what belongs to the unlocked block.
    EXPECT_EQ(p.Page(1000, 4, 2), Concat({lbmp, SmallSpare(lbmp, 32002)}));  // no entry: the header alone
}

TEST(GbbmPages, SixteenBitSmallPagesOfGbbm2HaveABlankSpareAndUpcbTheSmallLayout)
{
    for (std::uint32_t id : {kGbbm2, kGbbm2Upcb}) {
        SCOPED_TRACE(id);
        Pages p(id, SmallForm(16), true);
        p.Start();
        const Bytes upcb = PcbSector("ULOCKPCH", 1001);
        // A 16-bit small page has 1024 main bytes, so the 512-byte PCB sector is followed by 512
        // bytes of 0xFF. The spare is 32 bytes: all blank for GBBM2, the 16-byte small layout and
        // 16 blank bytes for UPCB.
        const Bytes main = Concat({upcb, Blank(512)});
        const Bytes spare = id == kGbbm2 ? Blank(32) : Concat({SmallSpare(upcb, 32000), Blank(16)});
        EXPECT_EQ(p.Page(1000, 1), Concat({main, spare}));
    }
}

// 1024 words on a 16-bit bus: composed 2 KiB pages; with option 8 clear
// the image stores words high byte first and every special page is
// byte-swapped in 16-bit units.
TEST(GbbmPages, WordPagesOfGbbm2AreComposedAndSwappedUnderOptionEight)
{
    const PageForm f = WordForm();
    for (bool low_first : {false, true}) {
        SCOPED_TRACE(low_first ? "option 8 set" : "option 8 clear");
        Pages p(kGbbm2, f, low_first);
        // Both blocks are bad on DUT 0 but belong to different maps. Block 200 is in the unlocked
        // one and goes up from the PCBs to 1002; block 5 is in the locked one and goes down from
        // the locked PCB at 1023 to 1022.
        p.Start({{5, 1}, {200, 1}});
        auto order = [&](const Bytes& b) { return low_first ? b : PairsSwapped(b); };
        const Bytes chunk = order(LargeChunk());
        const Bytes upcb = order(PcbSector("ULOCKPCH", 1001));
        if (!low_first) {
            // Literal bytes pin the swap itself, apart from the helper that makes the other
            // expectations: "ULOCKPCH" becomes "LUCOKPHC" pair by pair with the third pair reading
            // P, K, and the field 01 00 becomes 00 01.
            EXPECT_EQ(Head(upcb, 8), (Bytes{0x4C, 0x55, 0x43, 0x4F, 0x50, 0x4B, 0x48, 0x43}));
            EXPECT_EQ(Bytes(upcb.begin() + 8, upcb.begin() + 10), (Bytes{0x00, 0x01}));
        }
        EXPECT_EQ(p.Page(1000, 0), ComposedPage({upcb, upcb, Blank(512), Blank(512)}, {chunk, chunk, Blank(16), Blank(16)}));
        const Bytes ubmp = order(MapSector({{200, 1002}}, 1000));
        // An empty map is the 4-byte header followed by 0xFF. Taking the header from the already
        // ordered map gives it the right byte order in both passes.
        const Bytes empty = Concat({Head(ubmp, 4), Blank(508)});
        EXPECT_EQ(p.Page(1000, 1), ComposedPage({ubmp, ubmp, empty, empty}, {chunk, chunk, chunk, chunk}));
        const Bytes lpcb = order(PcbSector("LOCKPCHD", 1023));
        // Sectors 2 and 3 of the locked PCB page come from the image, which is already in the
        // host's byte order, so they are compared without `order`. Swapping them as well would
        // turn them back.
        const Bytes image = p.ImagePage(1002, 0);
        EXPECT_EQ(p.Page(1002, 0), ComposedPage({lpcb, lpcb, SectorOfPage(image, 2), SectorOfPage(image, 3)},
                                                {chunk, chunk, ChunkOfPage(image, 2), ChunkOfPage(image, 3)}));
        const Bytes lbmp = order(MapSector({{5, 1022}}, 1000));
        const Bytes lempty = Concat({Head(lbmp, 4), Blank(508)});
        EXPECT_EQ(p.Page(1002, 1), ComposedPage({lbmp, lbmp, lempty, lempty}, {chunk, chunk, chunk, chunk}));
        EXPECT_EQ(p.Page(1001, 0), Blank(2112));
        EXPECT_EQ(p.Page(1000, 2), Blank(2112));
    }
}

// Kept as built: GBBM2's special pages on 2 KiB pages of an 8-bit bus.
TEST(GbbmPages, ByteWideTwoKibPagesOfGbbm2AreNotBuiltYet)
{
    Pages p(kGbbm2);
    p.Start();
    // Start's window begins at logical block 1000. This one begins at 999, so the last ordinary
    // block can be compared with the image beside the three special blocks.
    p.s.MakeImage(999, 4);
    for (std::uint32_t block : {1000u, 1001u, 1002u})
        ExpectRaise([&] { p.Page(block, 0); }, 552, "Under development.");
    EXPECT_EQ(p.Page(999, 0), p.ImagePage(999, 0));
}

TEST(GbbmPages, UpcbPartnersNameEachOtherLowByteFirstOrSwapped)
{
    const PageForm f = WordForm();
    for (bool low_first : {false, true}) {
        SCOPED_TRACE(low_first ? "option 8 set" : "option 8 clear");
        Pages p(kGbbm2Upcb, f, low_first);
        p.Start();
        const Bytes second = p.Page(1001, 0);
        const Bytes named = low_first ? Bytes{0xE8, 0x03} : Bytes{0x03, 0xE8};  // UPCB#1, block 1000
        EXPECT_EQ(Bytes(second.begin() + 10, second.begin() + 12), named);
        // The PCB sector stands twice, so the partner field at bytes 10 and 11 is repeated 512
        // bytes later, at 522 and 523. Block 1000 is 0x03E8, stored as E8 03 when the low byte
        // comes first.
        EXPECT_EQ(Bytes(second.begin() + 522, second.begin() + 524), named);
        const Bytes first = p.Page(1000, 0);
        EXPECT_EQ(Bytes(first.begin() + 10, first.begin() + 12), low_first ? (Bytes{0xE9, 0x03}) : (Bytes{0x03, 0xE9}));
        // Apart from the field, UPCB#2's sectors 0 and 1 are UPCB#1's.
        Bytes same = second;
        // Those four bytes are overwritten with the first PCB's, so the comparison of the first
        // 1024 bytes fails on a difference anywhere else in the two sectors.
        for (std::size_t at : {10u, 11u, 522u, 523u}) same[at] = first[at];
        EXPECT_EQ(Head(same, 1024), Head(first, 1024));
    }
}

TEST(GbbmPages, AMapEntryIsTheBlockAndItsReplacementFromTheRbaStart)
{
    // 300 skips the bad blocks 982..999 above the two unlocked PCB blocks and lands on 1000.
    Areas a;
    // 980 + 44 = 1024, so the reserve runs to the device's end. The PCBs take 980 and 981, and
    // with 982 to 999 bad the first block left is 1000.
    a.rba_start = 980;
    a.rba_blocks = 44;
    Pages p(kGbbm2Upcb, PageForm(), false, {}, a);
    BadBlocks bad = {{300, 1}};
    for (std::uint32_t b = 982; b < 1000; ++b) bad[b] = 1;
    p.Start(bad);
    const Bytes page = p.Page(980, 1);
    // After the 4-byte header the entry is 2C 01 (300) and 14 00, the replacement as an offset:
    // 1000 - 980 = 20. The 0xFF bytes behind it show that the bad reserve blocks got no entry of
    // their own.
    EXPECT_EQ(Head(page, 12), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0x2C, 0x01, 0x14, 0x00, 0xFF, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(Head(p.Page(980, 1, 1), 5), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0xFF}));
}

// ---- GBBM v2.2 ----

TEST(GbbmPages, V22SectorCodesOfPagesWithoutBadBlocks)
{
    Pages p(kGbbm22Smd);
    p.Start();
    // A chunk is 16 spare bytes and its code is bytes 8 to 10 of it. Chunk 2 therefore has its
    // code at 2048 + 32 + 8 = 2088 to 2090.
    auto code = [](const Bytes& page, int chunk) {
        return Bytes(page.begin() + 2048 + 16 * chunk + 8, page.begin() + 2048 + 16 * chunk + 11);
    };
    const Bytes upcb = p.Page(1002, 0), lpcb = p.Page(1004, 0), map = p.Page(1002, 1);
    // These literals hold the codes to fixed values, independent of the reference; the loop below
    // then checks every chunk of the three pages against the code computed from its own sector.
    EXPECT_EQ(code(upcb, 0), (Bytes{0x56, 0xAA, 0x66}));  // ULOCKPCH naming 1003
    EXPECT_EQ(code(lpcb, 0), (Bytes{0xCF, 0xFF, 0x03}));  // LOCKPCHD naming 1022
    EXPECT_EQ(code(lpcb, 2), (Bytes{0x99, 0xAA, 0x56}));  // XSRPARTI without entries
    EXPECT_EQ(code(map, 0), (Bytes{0xF3, 0xFF, 0xF3}));   // a map sector with the header alone
    EXPECT_EQ(code(map, 3), (Bytes{0xF3, 0xFF, 0xF3}));
    for (const Bytes* page : {&upcb, &lpcb, &map})
        for (int k = 0; k < 4; ++k) {
            const Bytes sector = SectorOfPage(*page, k);
            EXPECT_EQ(ChunkOfPage(*page, k), LargeChunk(&sector)) << k;
        }
}

TEST(GbbmPages, V22ByteWidePagesOfEachSpecialBlock)
{
    const std::vector<Partition> parts = {{1, 0x10, 0, 100}, {2, 0x20, 100, 400}, {0xABCD, 0x30, 500, 480}};
    Pages p(kGbbm22Smd, PageForm(), false, parts);
    // All three blocks are bad on DUT 1 only. The logical numbers asked for below stay the same
    // for both sockets; what changes is the device blocks the pages name.
    p.Start({{1000, 2}, {150, 2}, {5, 2}});
    const Bytes epia = EpiaSector(0x12345678, 0x9ABC);
    const Bytes partitions = PartitionSector(0x00011000, parts);
    // The third entry's length ends the entries at byte 64.
    EXPECT_EQ(Bytes(partitions.begin() + 60, partitions.begin() + 66), (Bytes{0xE0, 0x01, 0, 0, 0xFF, 0xFF}));
    auto page = [](const Bytes& a, const Bytes& b) { return ComposedPage({a, a, b, b}, {LargeChunk(&a), LargeChunk(&a), LargeChunk(&b), LargeChunk(&b)}); };
    for (int dut : {0, 1}) {
        SCOPED_TRACE(dut);
        // DUT 1: RBA start bad, the special blocks from 1001 on.
        const std::uint32_t u1 = dut ? 1003 : 1002, u2 = u1 + 1;
        // On DUT 1 block 1000 is bad, so the four blocks 1001 to 1004 are taken and block 150
        // lands on 1005. From the top, 1023 and 1022 are the locked PCBs, which leaves 1021 for
        // block 5.
        const Bytes ubmp = MapSector(dut ? std::vector<std::pair<std::uint32_t, std::uint32_t>>{{150, 1005}}
                                         : std::vector<std::pair<std::uint32_t, std::uint32_t>>{},
                                     1000);
        const Bytes lbmp = MapSector(dut ? std::vector<std::pair<std::uint32_t, std::uint32_t>>{{5, 1021}}
                                         : std::vector<std::pair<std::uint32_t, std::uint32_t>>{},
                                     1000);
        const Bytes header = MapSector({}, 1000);
        EXPECT_EQ(p.Page(1002, 0, dut), page(PcbSector("ULOCKPCH", u2), epia));
        EXPECT_EQ(p.Page(1002, 1, dut), page(ubmp, header));
        EXPECT_EQ(p.Page(1003, 0, dut), page(PcbSector("ULOCKPCH", u1), epia));
        EXPECT_EQ(p.Page(1003, 1, dut), page(ubmp, header));
        EXPECT_EQ(p.Page(1004, 0, dut), page(PcbSector("LOCKPCHD", 1022), partitions));
        EXPECT_EQ(p.Page(1004, 1, dut), page(lbmp, header));
        for (std::uint32_t k : {0u, 1u, 5u})
            for (std::uint32_t pg : {0u, 1u, 63u}) EXPECT_EQ(p.Page(1000 + k, pg, dut), Blank(2112));
        for (std::uint32_t k : {2u, 3u, 4u})
            for (std::uint32_t pg : {2u, 3u, 63u}) EXPECT_EQ(p.Page(1000 + k, pg, dut), Blank(2112));
    }
    // Blank pages too go out per socket.
    EXPECT_EQ(p.s.PageData(1000, 0).mode, BadBlockMgr::DATA_MODE_PER_SKT);
}

TEST(GbbmPages, V22WordPagesOfOneKiBWordsAreComposedAndSwapped)
{
    const PageForm f = WordForm();
    for (bool low_first : {false, true}) {
        SCOPED_TRACE(low_first ? "option 8 set" : "option 8 clear");
        Pages p(kGbbm22Amax, f, low_first, {{7, 8, 9, 10}});
        p.Start();
        auto order = [&](const Bytes& b) { return low_first ? b : PairsSwapped(b); };
        const Bytes upcb = order(PcbSector("ULOCKPCH", 1003)), parts = order(PartitionSector(0x00011000, {{7, 8, 9, 10}}));
        const Bytes lpcb = order(PcbSector("LOCKPCHD", 1022)), map = order(MapSector({}, 1000));
        // The chunk is swapped with its page, the code written after.
        auto chunk = [&](const Bytes& sector) {
            // The code is computed over the sector in its final byte order and put in after the
            // chunk's swap. Swapping afterwards would move the code bytes and no longer match the
            // page.
            Bytes c = order(LargeChunk());
            const auto code = reference::SectorHamming(sector.data(), true);
            for (int k = 0; k < 3; ++k) c[8 + k] = code[k];
            return c;
        };
        // On word pages sectors 2 and 3 of the unlocked PCB stay blank, where the byte-wide page
        // holds the EPIA sector. The second unlocked PCB, logical block 1003, stays blank
        // altogether.
        EXPECT_EQ(p.Page(1002, 0), ComposedPage({upcb, upcb, Blank(512), Blank(512)},
                                                {chunk(upcb), chunk(upcb), Blank(16), Blank(16)}));
        EXPECT_EQ(p.Page(1004, 0), ComposedPage({lpcb, lpcb, parts, parts},
                                                {chunk(lpcb), chunk(lpcb), chunk(parts), chunk(parts)}));
        EXPECT_EQ(p.Page(1004, 1), ComposedPage({map, map, map, map}, {chunk(map), chunk(map), chunk(map), chunk(map)}));
        EXPECT_EQ(p.Page(1003, 0), Blank(2112));
        EXPECT_EQ(p.Page(1002, 2), Blank(2112));
    }
}

TEST(GbbmPages, V22SmallPagesWholeOrWithTheirFirstSectorTwice)
{
    {
        Pages p(kGbbm22Smd, SmallForm(), false, {{1, 2, 3, 4}});
        p.Start();
        const Bytes upcb = PcbSector("ULOCKPCH", 1003), parts = PartitionSector(0x00011000, {{1, 2, 3, 4}});
        const Bytes lbmp = MapSector({}, 1000);
        // The spare address is that of the reserve's start, 1000 x 32 = 32000, although the page
        // belongs to logical block 1002.
        EXPECT_EQ(p.Page(1002, 1), Concat({upcb, SmallSpare(upcb, 32000)}));
        EXPECT_EQ(p.Page(1002, 2), Blank(528));
        EXPECT_EQ(p.Page(1004, 3), Concat({parts, Blank(16)}));  // the partition page keeps a blank spare
        EXPECT_EQ(p.Page(1004, 4), Concat({lbmp, SmallSpare(lbmp)}));
        EXPECT_EQ(p.Page(1003, 0), Blank(528));
    }
    for (bool low_first : {false, true}) {
        SCOPED_TRACE(low_first ? "option 8 set" : "option 8 clear");
        Pages p(kGbbm22Smd, SmallForm(16), low_first);
        p.Start();
        auto order = [&](const Bytes& b) { return low_first ? b : PairsSwapped(b); };
        Bytes pattern = Blank(32);
        // Two 16-byte halves, each with 0xFE at its byte 5. The swap with option 8 clear moves
        // these bytes to 4 and 20, which is why the pattern is put through `order` together with
        // the main area.
        pattern[5] = 0xFE;
        pattern[21] = 0xFE;
        const Bytes lpcb = PcbSector("LOCKPCHD", 1022);
        // Built as a 512-word page (the sector, 0xFF, the pattern), swapped, then the first sector doubled.
        const Bytes built = order(Concat({lpcb, Blank(512), pattern}));
        EXPECT_EQ(p.Page(1004, 0), Concat({Head(built, 512), Head(built, 512), Bytes(built.begin() + 1024, built.end())}));
        // Page 1 of the locked block holds the partition sector, whose signature begins with "XS";
        // the swap brings the S to the front.
        EXPECT_EQ(p.Page(1004, 1)[0], low_first ? 'X' : 'S');
        EXPECT_EQ(p.Page(1002, 1), Blank(1056));
        EXPECT_EQ(p.Page(1002, 4), Blank(1056));
    }
}

TEST(GbbmPages, EpiaTextsAbsentShortAndTooLong)
{
    struct Texts {
        const char* name;
        const char* text1;  // null: absent
        std::string text2;
        Bytes field1, field2;
    };
    // The "long" case keeps a pointer into this string, so it has to outlive `cases`.
    const std::string long_text(300, 'L');
    // A field holds 252 bytes. A 251-character text fits with its terminating zero, while 300
    // characters are cut to 252 and leave no room for one. An absent text leaves the field empty,
    // and text2 is set only together with text1.
    const Texts cases[] = {
        {"absent", nullptr, "", {}, {}},
        {"short", "abc", "Z", {'a', 'b', 'c', 0}, {'Z', 0}},
        {"long", long_text.c_str(), std::string(251, 'e'), Bytes(252, 'L'), Concat({Bytes(251, 'e'), Bytes{0}})},
    };
    for (const Texts& t : cases) {
        SCOPED_TRACE(t.name);
        Pages p(kGbbm22Smd);
        if (t.text1) {
            p.s.Host().SetString("EPIAInf1", t.text1);
            p.s.Host().SetString("EPIAInf2", t.text2);
        }
        p.Start();
        EXPECT_EQ(SectorOfPage(p.Page(1002, 0), 2), EpiaSector(0x12345678, 0x9ABC, t.field1, t.field2));
    }
}

// Pages without a spare layout pass Initialize and stop the power-up, before
// any special page (a map or partition sector longer than the page) is written.
TEST(GbbmPages, PageSizesWithoutALayoutStopThePowerUp)
{
    struct Size {
        std::uint32_t page, spare;
        const char* message;
    };
    for (const Size z : {Size{256, 8, "Under development."}, Size{4096, 128, "Not defined spare area."}})
        for (std::uint32_t id : {kGbbm2, kGbbm2Upcb, kGbbm22Amax}) {
            SCOPED_TRACE(std::to_string(id) + " " + std::to_string(z.page));
            PageForm f;
            f.page_size = z.page;
            f.spare_size = z.spare;
            Pages p(id, f);
            // Build has to succeed here, so it stands outside ExpectRaise. Start is not used
            // because it would run the power-up, the step expected to raise.
            p.s.Build(id);
            // Cleared so that the page size found below was printed by this power-up and not by an
            // earlier pass.
            ose::ConsoleClear();
            ExpectRaise([&] { p.s.PowerUp({}); }, 552, z.message);
            if (z.page == 4096) {
                EXPECT_NE(ose::ConsoleText().find("m_page_size = 4096\n"), std::string::npos);
            }
        }
}

// ---- the maps' room ----

struct RoomCase {
    const char* name;
    std::uint32_t id;
    PageForm form;
    std::uint32_t bad_blocks;  // in the unlocked area of DUT 1
    bool fails;
};

// Lets the test framework print a failing case by its name.
void PrintTo(const RoomCase& c, std::ostream* os) { *os << c.name; }

class MapRoom : public ::testing::TestWithParam<RoomCase> {};

TEST_P(MapRoom, ASocketWhoseBadBlocksDoNotFitTheMapFails)
{
    const RoomCase& c = GetParam();
    Areas a;
    // 700 + 324 = 1024. The bad blocks start at 200 and even 255 of them end at 454, below the
    // reserve, which has more than enough blocks for them. The map's size is therefore the limit
    // reached.
    a.rba_start = 700;
    a.rba_blocks = 324;
    Pages p(c.id, c.form, false, {}, a);
    BadBlockMgr& m = p.s.Build(c.id);
    BadBlocks bad;
    for (std::uint32_t b = 200; b < 200 + c.bad_blocks; ++b) bad[b] = 0x2;
    ASSERT_EQ(p.s.PowerUp(bad), 0);
    const std::string line = "Map table is too small for " + std::to_string(c.bad_blocks) + " blocks on DUT2 \n";
    if (c.fails) {
        EXPECT_EQ(p.s.ChecksLog(), (std::vector<std::string>{line}));
        EXPECT_EQ(p.s.Host().FailReports(),
                  (std::vector<sim::FailReport>{{AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1}}));
        // A socket that failed has no full map to look at, so the page is read only for the cases
        // that fit.
        return;
    }
    EXPECT_TRUE(p.s.Host().FailReports().empty());
    // A full map: the last entry ends the sector (or the second one).
    p.s.MakeImage(m.NumBlocksReadGet(), 1);
    // The first unlocked PCB is the reserve's third logical block in v2.2 and its first in the
    // GBBM2 schemes. Its map is in page 4 on 512-byte pages and in page 1 on the larger ones.
    const std::uint32_t upcb = c.id == kGbbm22Smd || c.id == kGbbm22Amax ? 702 : 700;
    const Bytes page = p.Page(upcb, c.form.page_size == 512 ? 4 : 1, 1);
    // Sector 1 of the map stands in sectors 2 and 3 of the composed page.
    const std::size_t last = c.bad_blocks <= 127 ? 4 + 4 * (c.bad_blocks - 1) : 1024 + 4 + 4 * (c.bad_blocks - 128);
    EXPECT_EQ(page[last] | page[last + 1] << 8, 200 + static_cast<int>(c.bad_blocks) - 1);
}

// The cases stand on both sides of each limit. UPCB fails at 128 even on 2 KiB pages because its
// sectors 2 and 3 hold empty maps, while v2.2 continues the list there and fits 254.
INSTANTIATE_TEST_SUITE_P(Schemes, MapRoom,
                         ::testing::Values(RoomCase{"gbbm2_127", kGbbm2, SmallForm(), 127, false},
                                           RoomCase{"gbbm2_128", kGbbm2, SmallForm(), 128, true},
                                           RoomCase{"upcb_128", kGbbm2Upcb, PageForm(), 128, true},
                                           RoomCase{"v22_small_127", kGbbm22Smd, SmallForm(), 127, false},
                                           RoomCase{"v22_small_128", kGbbm22Smd, SmallForm(), 128, true},
                                           RoomCase{"v22_large_254", kGbbm22Amax, PageForm(), 254, false},
                                           RoomCase{"v22_large_255", kGbbm22Amax, PageForm(), 255, true}),
                         [](const ::testing::TestParamInfo<RoomCase>& i) { return std::string(i.param.name); });

// ---- GBBM2_UPCB: the locked PCB's image page from the last device block ----

constexpr std::size_t kLastBlockStart = 1023 * 64 * std::size_t{2112};

// Tells apart the two sources of the locked PCB's sectors 2 and 3: the window filled by MakeImage
// and the host's own image with another pattern. A test may call Start again once Destroy has
// removed the scheme.
class UpcbLocation : public ::testing::Test {
protected:
    // Location `location`; the host's image holds `host_bytes` bytes of a
    // pattern of its own (HostByte), the window logical blocks 1000..1002.
    void Start(std::uint32_t location, std::size_t host_bytes)
    {
        SetGbbm2(s.Host(), Areas(), location);
        s.Host().SetSocketsInJob(0xF);
        // Zeros but for the last device block's page 0, the one page asked for.
        Bytes image(host_bytes, 0x00);
        // The loop does nothing when host_bytes is 0 or ends before the last block, which gives
        // the tests a host without that page.
        for (std::size_t k = kLastBlockStart; k < host_bytes; ++k) image[k] = HostByte(k);
        s.Host().SetImage(std::move(image));
        s.Build(kGbbm2Upcb);
        ASSERT_EQ(s.PowerUp({}), 0);
        s.MakeImage(1000, 3);
    }
    // The cast keeps the low 8 bits. As 13 is odd, 256 consecutive offsets give 256 different
    // values, so bytes taken from slightly the wrong place do not match.
    static std::uint8_t HostByte(std::size_t k) { return static_cast<std::uint8_t>(k * 13 + 5); }
    // Sectors 2 and 3 of a host image page.
    static Bytes HostSectors23(std::uint32_t block, std::uint32_t page)
    {
        Bytes b(1024);
        // The offset counts whole pages of 2112 bytes, spare included, then skips sectors 0 and 1.
        // For block 1023, page 0 it is 65472 x 2112 + 1024 = 138277888. The values match the host
        // image only where Start wrote the pattern.
        const std::size_t at = (static_cast<std::size_t>(block) * 64 + page) * 2112 + 1024;
        for (std::size_t k = 0; k < b.size(); ++k) b[k] = HostByte(at + k);
        return b;
    }
    static Bytes Sectors23(const std::uint8_t* page) { return Bytes(page + 1024, page + 2048); }

    SchemeOnHost s;
};

constexpr std::size_t kLastPageEnd = (1023 * 64 + 1) * 2112;  // through block 1023, page 0

TEST_F(UpcbLocation, LocationsOneAndTwoFetchTheLastDeviceBlockFromTheHost)
{
    for (std::uint32_t location : {1u, 2u}) {
        SCOPED_TRACE(location);
        Start(location, kLastPageEnd);
        const auto page = s.PageData(1002, 0);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Sectors23(page.data[i]), HostSectors23(1023, 0));
        // The scheme and the large host image are dropped before the next location builds its own.
        s.Destroy();
        s.Host().SetImage({});
    }
}

TEST_F(UpcbLocation, APageInsideTheWindowIsTakenFromTheWindowAtBothEnds)
{
    Start(1, kLastPageEnd);
    s.MakeImage(1023, 1);  // the window is the last block
    const Bytes in_window = Sectors23(s.ImagePage(1023, 0));
    // If both sources held the same bytes, the comparisons below could not show which one was
    // used.
    ASSERT_NE(in_window, HostSectors23(1023, 0));
    EXPECT_EQ(Sectors23(s.PageData(1002, 0).data[1]), in_window);
    // A window that begins one page later leaves page 0 to the host.
    s.window.beg_data_p += 2112;
    s.window.data_offset += 2112;
    EXPECT_EQ(Sectors23(s.PageData(1002, 0).data[1]), HostSectors23(1023, 0));
}

TEST_F(UpcbLocation, APageTheHostCannotDeliverWholeRaisesForty)
{
    // The missing byte is the last of the page's spare. Sectors 2 and 3 are complete in the host
    // image, yet the fetch fails because the page is asked for whole.
    Start(1, kLastPageEnd - 1);  // one byte short
    ExpectRaise([&] { s.PageData(1002, 0); }, 40, nullptr);
    s.Destroy();
    Start(2, 0);  // nothing at all
    ExpectRaise([&] { s.PageData(1002, 0); }, 40, nullptr);
}

TEST_F(UpcbLocation, ReadBackOfTheLockedPcbBlockByLocation)
{
    for (std::uint32_t location : {0u, 1u, 2u}) {
        SCOPED_TRACE(location);
        Start(location, 0);
        // 24 blocks from 1000 reach exactly to 1023, so location 1 has a place for the locked PCB
        // block. Logical block 1001 is read as a control that stays where it is at every location.
        s.MakeImage(1000, 24);
        std::uint8_t* to = nullptr;
        s.scheme->PageDataGetRead(1002, 5, to, s.window);
        EXPECT_EQ(to, s.ImagePage(location == 1 ? 1023 : 1002, 5));
        s.scheme->PageDataGetRead(1001, 5, to, s.window);
        EXPECT_EQ(to, s.ImagePage(1001, 5));
        // A window without the last device block has no place for it.
        s.MakeImage(1000, 16);
        // 16 blocks end at 1015. Only location 1 stores to 1023 and has to raise; the other two
        // store to 1002, inside the window, and must return normally.
        if (location == 1)
            ExpectRaise([&] { s.scheme->PageDataGetRead(1002, 0, to, s.window); }, 552,
                        "LPCB read-back block is outside the image window.");
        else
            s.scheme->PageDataGetRead(1002, 0, to, s.window);
        s.Destroy();
    }
}

}  // namespace
