// The tables and headers the schemes read from the devices at power-up or
// from the image: each reader is a row of Readers(), the scheme with the
// settings of a valid job and the places its bytes lie (device pages of each
// socket, or pages of the image).  The fuzzer's bytes fill those places,
// then the module runs Initialize and a power-up on the simulated
// programmer (and programs the row's blocks where it says so), and every
// page the scheme hands out for the places' blocks is read through
// (fuzz_bench.h, CheckPlacesAndPages).
//
// Input: the row's key and a newline, then the bytes of the row's places in
// order (each place takes its count of bytes; places past the input's end
// keep their erased bytes).  A key no row has is no run.
//
// A new reader is one more row: its key, scheme, settings, bad blocks, the
// places (DevicePages / ImagePages), and the blocks whose pages to ask for.
// Its seeds come from the scheme itself: a first job programs the blocks in
// `written`, and the devices' pages at the places are the seed (or, for
// image headers, `seed` gives them).  Schemes that only write their tables
// (list pages, "Skip BBT", "Skip HCC EFFS", the GBBM and relocation pages)
// have no row: the settings harness asks for every page they build.  Page
// checks (184, 219, V310's BI words) are no tables: the engine compares
// every page of every block at power-up (seconds a run), and the settings
// harness drives them.  The image tables of "Voicemate2" (51, 65: 2037 blocks
// and more) and "Skip_MX51" (177: 4096-byte pages) need another device than
// this one's; their scheme tests drive those readers.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "JobFile.h"
#include "fuzz_bench.h"
#include "mtk_im_file.h"
#include "mtk_wct_fixture.h"

namespace {

constexpr int kImage = -1;

// `bytes` bytes from `column` of page `page` of block `block`: on DUT
// `dut`'s device (its own block numbers), or of the image (dut kImage).
struct Place {
    int dut;
    std::uint32_t block;
    std::uint32_t page;
    std::uint32_t column;
    std::uint32_t bytes;
};

using Places = std::vector<Place>;
using Settings = std::vector<std::pair<std::string, std::uint32_t>>;
using BadBlocks = std::array<std::vector<std::uint32_t>, 4>;

struct TableReader {
    const char* key;
    std::uint32_t scheme;
    Settings settings;
    BadBlocks bad;                        // factory bad blocks per DUT
    std::uint32_t host_image_blocks;      // erased blocks of the host's image (ImageBufGet; 1024: the
                                          // device's, shared), which map 1 then selects; without one map 1
                                          // selects every block
    Places places;
    std::vector<std::uint32_t> asked;     // logical blocks whose pages are asked for after the power-up
    std::vector<std::uint32_t> written;   // seeds: the image blocks a job programs first
    std::function<std::vector<std::uint8_t>()> seed;  // seeds of image headers
    std::vector<std::uint32_t> programmed = {};  // image blocks the engine programs after the power-up
    std::function<void(fuzz::Bench&)> prepare = nullptr;  // image bytes of a valid job the places leave alone
};

// The same place on every DUT, for each of `blocks` (block-major).
Places DevicePages(const std::vector<std::uint32_t>& blocks, std::uint32_t page, std::uint32_t column = 0,
                   std::uint32_t bytes = nandjob::kPageBytes)
{
    Places places;
    for (std::uint32_t block : blocks)
        for (int dut = 0; dut < 4; ++dut) places.push_back({dut, block, page, column, bytes});
    return places;
}

Places Join(Places a, const Places& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Places ImagePages(const std::vector<std::uint32_t>& blocks, std::uint32_t page)
{
    Places places;
    for (std::uint32_t block : blocks) places.push_back({kImage, block, page, 0, nandjob::kPageBytes});
    return places;
}

// "ALG_MBBS: Partition N Start/Length/Size".
Settings MbbsPartitions(const std::vector<std::array<std::uint32_t, 3>>& parts)
{
    Settings s;
    for (std::size_t n = 0; n < parts.size(); ++n) {
        const std::string key = "ALG_MBBS: Partition " + std::to_string(n);
        s.push_back({key + " Start", parts[n][0]});
        s.push_back({key + " Length", parts[n][1]});
        s.push_back({key + " Size", parts[n][2]});
    }
    return s;
}

// "QMP Partition N Start/End/Length" for N = 1..16 (unused past the rows),
// and each row's "Style" where it gives one (0xFFFFFFFF: none).
Settings QmpPartitions(const std::vector<std::array<std::uint32_t, 4>>& parts)
{
    Settings s;
    for (unsigned n = 1; n <= 16; ++n) {
        const std::array<std::uint32_t, 4> p = n <= parts.size() ? parts[n - 1] : std::array<std::uint32_t, 4>{
                                                                                     0xFFFFFFFF, 0xFFFFFFFF, 0, 0xFFFFFFFF};
        const std::string key = "QMP Partition " + std::to_string(n);
        s.push_back({key + " Start", p[0]});
        s.push_back({key + " End", p[1]});
        s.push_back({key + " Length", p[2]});
        if (p[3] != 0xFFFFFFFF) s.push_back({key + " Style", p[3]});
    }
    return s;
}

// "MTK Partition N Start/Size/CodeFlag" for N = 1..16 (unused code
// partitions past the rows), then "MFlag" (99) or "MRFlag" and "Max blocks"
// (157): start, size, code flag, flag, max blocks.
Settings MtkPartitions(std::uint32_t id, const std::vector<std::array<std::uint32_t, 5>>& parts)
{
    Settings s;
    for (unsigned n = 1; n <= 16; ++n) {
        const std::array<std::uint32_t, 5> p =
            n <= parts.size() ? parts[n - 1] : std::array<std::uint32_t, 5>{0xFFFFFFFF, 0, 1, 0, 0};
        const std::string key = "MTK Partition " + std::to_string(n);
        s.push_back({key + " Start", p[0]});
        s.push_back({key + " Size", p[1]});
        s.push_back({key + " CodeFlag", p[2]});
        if (id == 99) {
            s.push_back({key + " MFlag", p[3]});
        } else {
            s.push_back({key + " MRFlag", p[3]});
            s.push_back({key + " Max blocks", p[4]});
        }
    }
    return s;
}

Settings With(Settings s, const Settings& more)
{
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

void Le32(std::vector<std::uint8_t>& page, std::uint32_t at, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) page[at + k] = static_cast<std::uint8_t>(v >> (8 * k));
}

// Four DPS records (page 0 of the last four image blocks): a block number,
// a rising run of entries, a falling one, the top entry.
std::vector<std::uint8_t> DpsRecords()
{
    std::vector<std::uint8_t> seed;
    for (std::uint32_t k = 0; k < 4; ++k) {
        std::vector<std::uint8_t> page(nandjob::kPageBytes, 0xFF);
        Le32(page, 52, 900 + k);
        Le32(page, 68, 0);
        const std::uint32_t entries[16] = {100, 200, 300, 400, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 1023};
        for (std::uint32_t j = 0; j < 16; ++j) Le32(page, j < 9 ? 104 + 48 * j : 120 + 48 * j, entries[j]);
        seed.insert(seed.end(), page.begin(), page.end());
    }
    return seed;
}

// The spare areas of two pages as an image without marks holds them.
std::vector<std::uint8_t> ErasedSpares() { return std::vector<std::uint8_t>(2 * nandjob::kSpareBytes, 0xFF); }

// The iMX boot ROM's DPS block (image block 1020, page 0): signature B1 B1 0D
// 40, sixteen entries {tag, block} at 96 + 48 e (+ 16 past the first
// sector), one unused (tag 0xFF), the last four naming the top blocks.
std::vector<std::uint8_t> Mx31DpsBlock()
{
    std::vector<std::uint8_t> page(nandjob::kPageBytes, 0xFF);
    const std::uint8_t signature[4] = {0xB1, 0xB1, 0x0D, 0x40};
    std::copy(signature, signature + 4, page.begin());
    const std::uint32_t blocks[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 1020, 1021, 1022, 1023};
    for (std::uint32_t e = 0; e < 16; ++e) {
        const std::uint32_t q = 96 + 48 * e + (96 + 48 * e > 512 ? 16 : 0);
        Le32(page, q + 4, e == 6 ? 0xFF : 0x10 + e);
        Le32(page, q + 8, blocks[e]);
    }
    return page;
}

// The iMX NFC table template: image block 1023, page 0 beginning "Bbt0" 01 FF.
std::vector<std::uint8_t> ImxTemplate()
{
    std::vector<std::uint8_t> page(nandjob::kPageBytes, 0xFF);
    const std::uint8_t header[6] = {'B', 'b', 't', '0', 0x01, 0xFF};
    std::copy(header, header + 6, page.begin());
    return page;
}

void PlantImxTemplate(fuzz::Bench& bench)
{
    const std::vector<std::uint8_t> page = ImxTemplate();
    bench.PlantImage(1023, 0, 0, page.data(), page.size());
}

// The iMX schemes' layout: data in 0 .. 99, the last partition 1000 .. 1023
// (its top block the table block).
Settings ImxPartitions() { return QmpPartitions({{0, 99, 90, 0xFFFFFFFF}, {1000, 1023, 24, 0xFFFFFFFF}}); }

// A placement table of eight file-system blocks over two regions (244
// usable blocks each): 32-bit little-endian values.
std::vector<std::uint8_t> MtkPlacement()
{
    std::vector<std::uint8_t> table(32);
    const std::uint32_t values[8] = {0, 1, 2, 3, 100, 244, 245, 300};
    for (std::uint32_t j = 0; j < 8; ++j) Le32(table, 4 * j, values[j]);
    return table;
}

// A whole job image for the bench (rounded up to whole blocks with
// `fill`), map 1 selecting its blocks as nandjob does.
void UseImage(fuzz::Bench& bench, std::vector<std::uint8_t> image, std::uint8_t fill)
{
    const std::size_t blocks = (image.size() + nandjob::kBlockBytes - 1) / nandjob::kBlockBytes;
    image.resize(blocks * nandjob::kBlockBytes, fill);
    bench.SetImage(std::move(image));
    for (std::uint32_t b = 0; b < nandjob::kDeviceBlocks; ++b) bench.Host().SetMap(1, b, b < blocks);
}

// The MTK WCT jobs of the scheme tests.  FDM 4.x, mode 2: code partitions
// from block 2 (the super block at 4, a block table at 8), the file system
// at image block 16 in the region at 40; its map table (240 logical blocks)
// at image block 257, behind the pattern page.
constexpr std::uint32_t kWctMapTableBlock = 257;

void WctFdm4Job(fuzz::Bench& bench)
{
    wcttest::Settings s;
    s.feature = 2;
    s.map_table_offset = kWctMapTableBlock * nandjob::kBlockBytes;
    s.fs_start = 16;
    s.fs_physical = 40;
    s.fs_blocks = 256;
    s.parts = {{2, 2}, {4, 2}, {6, 2}, {8, 3, wcttest::kTable, 5}, {13, 2, wcttest::kResb}};
    wcttest::Apply(bench.Host(), s);
    wcttest::Bytes image(s.map_table_offset, 0);
    std::vector<std::uint32_t> values;
    for (std::uint32_t j = 0; j < 240; ++j) values.push_back(j);
    wcttest::PutMapTable(image, s.map_table_offset, values);
    UseImage(bench, std::move(image), 0);
}

// FDM 5.0, mode 1: code partitions 0..4, the ex-header at main byte 2000 of
// block 1 (over pages 0 and 1), the block list 0..60 in block 40, one disk
// of two regions (headers at blocks 12 and 18).
constexpr std::uint32_t kWctListBlock = 40;

void WctFdm5Job(fuzz::Bench& bench)
{
    wcttest::Settings s;
    s.fmd = wcttest::kFdm5;
    s.ecc = 2;
    s.feature = 1;
    s.ex_block = 1 | 3u << 16;
    s.ex_addr = 2000;
    s.parts = {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2, wcttest::kTable}, {12, 10, wcttest::kFs}};
    s.map_table_offset = kWctListBlock * 64 * nandjob::kMainBytes;
    wcttest::Apply(bench.Host(), s);
    wcttest::Bytes image(std::size_t(kWctListBlock + 1) * nandjob::kBlockBytes, 0);
    const wcttest::Geometry g{64};
    std::vector<std::uint32_t> list;
    for (std::uint32_t n = 0; n <= 60; ++n) list.push_back(n);
    wcttest::PutBlockList(image, g, s.map_table_offset, list);
    wcttest::Region r0{1, 2, 4, 4, 24, {}};
    for (std::uint32_t e = 0; e < 12; ++e) r0.entries.push_back({100 + e, e < 10 ? e % 2 : 0});
    wcttest::Region r1{1, 1, 2, 2, 2100, {}};
    for (std::uint32_t e = 0; e < 6; ++e) r1.entries.push_back({200 + e, 0});
    wcttest::PutRegion(image, g, 12, r0);
    wcttest::PutRegion(image, g, 18, r1);
    UseImage(bench, std::move(image), 0);
}

// "MTK WCT/SE2/CS5 Style V310": the IM file of the scheme tests (header and
// tables in block 0, the file system's region header at block 16), 22 blocks.
void V310Job(fuzz::Bench& bench)
{
    bench.Host().SetValue("Check BB Marker In DataFile", 0);
    UseImage(bench, imtest::StandardLayout(64).Build(22), 0xFF);
}

const BadBlocks kSomeBad = {{{5, 700}, {1023}, {3, 500, 1021}, {}}};
// Bad blocks from block 12 on only: none in the code areas and header copies
// of the first blocks (in an MTK file system's regions and past them).
const BadBlocks kBadFromBlock12 = {{{14, 700}, {1023}, {268, 300, 500}, {}}};

// The place bytes of row `key`'s seed (without its key line).
std::vector<std::uint8_t> PlacesOf(const char* key);

const std::vector<TableReader>& Readers()
{
    static const std::vector<TableReader> readers = {
        // MBBS with the BCH4 flash table (249): page 0 of the candidates from
        // "BB-Table location" (1023) down, on every socket.
        {"mbbs249-table-detect2", 249,
         With(MbbsPartitions({{0, 6, 9}, {9, 12, 20}}), {{"bad block detection", 2}}), kSomeBad, 0,
         DevicePages({1023, 1022, 1021, 1020}, 0), {1022, 1023}, {1022, 1023}, nullptr},
        {"mbbs249-table-detect1", 249,
         With(MbbsPartitions({{0, 6, 9}, {9, 12, 20}}), {{"bad block detection", 1}}), kSomeBad, 0,
         DevicePages({1023, 1022, 1021, 1020}, 0), {1022, 1023}, {1022, 1023}, nullptr},
        // Mixed style (156): the table copies of the first bad-block-map
        // partition, read back from their nominal blocks.  In place (style 3)
        // at the device's start; reverse skip (style 2) at its end (no data
        // window holds image block 0, so no block changes places with it).
        {"mixed156-in-place", 156,
         With(QmpPartitions({{0, 15, 4, 3}, {16, 1023, 900, 1}}), {{"bad block detection", 2}}), kSomeBad, 8,
         DevicePages({0, 1, 2, 3}, 0), {0, 1, 2, 3}, {0, 1, 2, 3}, nullptr},
        {"mixed156-reverse", 156,
         With(QmpPartitions({{10, 999, 980, 1}, {1000, 1023, 2, 2}}), {{"bad block detection", 2}}), kSomeBad, 0,
         DevicePages({1022, 1023}, 0), {1022, 1023}, {1022, 1023}, nullptr},
        // Skip with DPS (84): the records on page 0 of the last four image
        // blocks (1000 .. 1003 of the 1004 the scheme programs), patched per socket.
        {"dps84-records", 84, {}, kSomeBad, 0, ImagePages({1000, 1001, 1002, 1003}, 0), {1000, 1001, 1002, 1003},
         {}, DpsRecords},
        // MTK File Trans (99) and FDM 4.5 (157): the placement table of the
        // file system (partition 3: blocks 12 .., two regions, eight logical
        // blocks) behind its pattern blocks, image block 12 + 8 + 2, read at
        // Initialize; then the code pages, file-system and pattern pages.
        {"mtk99-placement", 99, MtkPartitions(99, {{0, 4, 1, 0, 0}, {4, 4, 1, 1, 0}, {12, 512, 0, 8, 8}}), kBadFromBlock12,
         23, {{kImage, 22, 0, 0, 32}}, {0, 4, 12, 13, 19, 20, 21}, {}, MtkPlacement},
        {"mtk157-placement", 157,
         With(MtkPartitions(157, {{0, 4, 1, 0, 0}, {4, 4, 1, 1, 0}, {12, 512, 0, 0, 8}}), {{"Version", 2}, {"Feature set", 0}}),
         kBadFromBlock12, 23, {{kImage, 22, 0, 0, 32}}, {0, 4, 12, 13, 19, 20, 21}, {}, MtkPlacement},
        // The iMX NFC table schemes: page 0 of the last four blocks read back
        // (a table from scratch, 220; one from the image's template, 173),
        // and 173's template in the image (both pre-program the table block
        // from the host's image of the whole device).
        {"nfc220-table", 220, With(ImxPartitions(), {{"BBT Enabled", 0}, {"bad block detection", 2}}), kSomeBad, 1024,
         DevicePages({1020, 1021, 1022, 1023}, 0), {1022, 1023}, {1022, 1023}, nullptr},
        {"nfc173-table", 173, With(ImxPartitions(), {{"bad block detection", 2}}), kSomeBad, 1024,
         DevicePages({1020, 1021, 1022, 1023}, 0), {1023}, {1023}, nullptr, {}, PlantImxTemplate},
        {"nfc173-template", 173, ImxPartitions(), kSomeBad, 1024, ImagePages({1023}, 0), {1023}, {}, ImxTemplate},
        // Skip_MX31 (134): the DPS block of the image (block 1020), read at
        // Initialize; its copies in the last four logical blocks per socket.
        {"mx31-134-dps", 134, {{"Bad Block Marker Offset", 1}}, kSomeBad, 1024, ImagePages({1020}, 0),
         {1020, 1021, 1022, 1023}, {}, Mx31DpsBlock},
        // ICERA (152, 240): page 1 of the four header copies, blocks 0 .. 3.
        {"icera152-table", 152,
         {{"ICERA: Boot Code Blocks", 333}, {"ICERA: Boot Code Copies", 1}, {"ICERA: Filesystem Start Block", 400},
          {"bad block detection", 2}},
         kBadFromBlock12, 0, DevicePages({0, 1, 2, 3}, 1), {0, 1, 2, 3}, {0, 1, 2, 3}, nullptr},
        {"icera240-table", 240,
         {{"ICERA: Boot Code Blocks", 250}, {"ICERA: Boot Code Copies", 1}, {"ICERA: Filesystem Start Block", 400},
          {"bad block detection", 2}},
         kBadFromBlock12, 0, DevicePages({0, 1, 2, 3}, 1), {0, 1, 2, 3}, {0, 1, 2, 3}, nullptr},
        // Lexmark RBA (222): the relocation entries on page 63 of block 0.
        {"lexmark222-table", 222,
         {{"Lex: Device ID", 241}, {"Lex: Manufactory ID", 173}, {"Lex: Number of Reserved blocks", 20},
          {"Check BB Marker In DataFile", 0}, {"bad block detection", 2}},
         kSomeBad, 0, DevicePages({0}, 63), {0}, {0}, nullptr},
        // MPF MECC (234): the iMX35 table pages read back as 220's (the
        // image's own pages here), seeded with 220's tables.
        {"mecc234-table", 234, With(ImxPartitions(), {{"bad block detection", 2}}), kSomeBad, 1024,
         DevicePages({1020, 1021, 1022, 1023}, 0), {1022, 1023}, {}, [] { return PlacesOf("nfc220-table"); }},
        // MTK WCT (178, 185): FDM 4.x, the map table and the pattern page in
        // front of it; FDM 5.0, the block list, both region headers with
        // their entries and the ex-header (over two pages), read at Initialize.
        {"wct178-fdm4-map", 178, {}, {{{}, {3, 41}, {7, 40}, {}}}, 0,
         {{kImage, kWctMapTableBlock, 0, 0, 4 + 4 * 240}, {kImage, kWctMapTableBlock - 1, 63, 0, nandjob::kPageBytes}},
         {16, 17, 255, 256}, {}, nullptr, {}, WctFdm4Job},
        {"wct178-fdm5-tables", 178, {}, {{{201, 205}, {3}, {101}, {}}}, 0,
         {{kImage, kWctListBlock, 0, 0, nandjob::kMainBytes}, {kImage, 12, 0, 0, 48 + 4 * 12}, {kImage, 18, 0, 0, 48 + 4 * 6},
          {kImage, 1, 0, 2000, 48}, {kImage, 1, 1, 0, 80}},
         {17, 19, 20, 21}, {}, nullptr, {}, WctFdm5Job},
        {"wct185-fdm5-tables", 185, {}, {{{201, 205}, {3}, {101}, {}}}, 0,
         {{kImage, kWctListBlock, 0, 0, nandjob::kMainBytes}, {kImage, 12, 0, 0, 48 + 4 * 12}, {kImage, 18, 0, 0, 48 + 4 * 6},
          {kImage, 1, 0, 2000, 48}, {kImage, 1, 1, 0, 80}},
         {17, 19, 20, 21}, {}, nullptr, {}, WctFdm5Job},
        // V310 (232): the IM file's header and tables (block 0's main data)
        // and the file-system region's header with its FDM map (block 16).
        {"v310-232-im", 232, {}, {{{107, 1023}, {7}, {101}, {1}}}, 0,
         {{kImage, 0, 0, 0, nandjob::kMainBytes}, {kImage, 16, 0, 0, 48 + 4 * 8}}, {17, 18, 19, 20}, {}, nullptr, {},
         V310Job},
        // The engine's check of the marks in the image's pages as it programs
        // them, through a scheme's special mark table: DPS (spare bytes 0 and
        // 53 both marked), "Skip with Specail Bad Block Mark" (0, 5 and 9).
        {"dps84-image-marks", 84, {}, kSomeBad, 1,
         {{kImage, 0, 0, nandjob::kMainBytes, nandjob::kSpareBytes}, {kImage, 0, 1, nandjob::kMainBytes, nandjob::kSpareBytes}},
         {}, {}, ErasedSpares, {0}},
        {"skip60-image-marks", 60, {{"Bad Block Marker Offset", 9}}, kSomeBad, 1,
         {{kImage, 0, 0, nandjob::kMainBytes, nandjob::kSpareBytes}, {kImage, 0, 1, nandjob::kMainBytes, nandjob::kSpareBytes}},
         {}, {}, ErasedSpares, {0}},
        // The engine's factory scan through the special mark table of DPS
        // (spare bytes 0 and 53 both marked): spare areas of pages 0 and 1.
        {"dps84-marks", 84, {}, kSomeBad, 0,
         Join(DevicePages({0, 3, 5, 1021, 1023}, 0, nandjob::kMainBytes, nandjob::kSpareBytes),
              DevicePages({0, 3, 5, 1021, 1023}, 1, nandjob::kMainBytes, nandjob::kSpareBytes)),
         {}, {}, nullptr},
    };
    return readers;
}

const TableReader* FindReader(const std::string& key)
{
    for (const TableReader& r : Readers())
        if (key == r.key) return &r;
    return nullptr;
}

// The bench of a row: its settings, bad blocks and host image.
void SetUp(fuzz::Bench& bench, const TableReader& r)
{
    sim::SimHost& host = bench.Host();
    host.SetValue("Bad block handling type", r.scheme);
    for (const auto& s : r.settings) host.SetValue(s.first, s.second);
    for (int dut = 0; dut < 4; ++dut)
        for (std::uint32_t block : r.bad[dut]) bench.PlantBadBlock(dut, block);
    if (!r.host_image_blocks) {
        if (r.prepare) r.prepare(bench);
        return;
    }
    if (r.host_image_blocks >= nandjob::kDeviceBlocks)
        bench.UseDeviceImage();
    else
        bench.SetImage(std::vector<std::uint8_t>(std::size_t(r.host_image_blocks) * nandjob::kBlockBytes, 0xFF));
    // As nandjob selects by default: the image's blocks.
    for (std::uint32_t b = 0; b < nandjob::kDeviceBlocks; ++b) host.SetMap(1, b, b < r.host_image_blocks);
    if (r.prepare) r.prepare(bench);
}

void RunReader(const TableReader& r, const std::vector<std::uint8_t>& payload)
{
    fuzz::Bench bench(sim::FpgaBuild::Standard);
    SetUp(bench, r);
    std::size_t at = 0;
    for (const Place& place : r.places) {
        if (at >= payload.size()) break;
        const std::size_t n = std::min<std::size_t>(place.bytes, payload.size() - at);
        if (place.dut == kImage)
            bench.PlantImage(place.block, place.page, place.column, payload.data() + at, n);
        else
            bench.Part(place.dut).Poke(place.block, place.page, place.column,
                                       std::vector<std::uint8_t>(payload.begin() + static_cast<std::ptrdiff_t>(at),
                                                                 payload.begin() + static_cast<std::ptrdiff_t>(at + n)));
        at += n;
    }
    if (bench.InitializeAndPowerUp()) {
        for (std::uint32_t b : r.programmed) bench.Program(b, 1);
        bench.CheckPlacesAndPages(2 * nandjob::kDeviceBlocks, r.asked);
    }
    bench.Finish();
}

// A row's seed: its places as a first job of the scheme leaves them (the
// blocks of `written` programmed, one window each, map 1 selecting only
// them), or the row's own header bytes.
std::vector<std::uint8_t> SeedOf(const TableReader& r)
{
    const std::string key = r.key;
    std::vector<std::uint8_t> seed(key.begin(), key.end());
    seed.push_back('\n');
    if (r.seed) {
        const std::vector<std::uint8_t> bytes = r.seed();
        seed.insert(seed.end(), bytes.begin(), bytes.end());
        return seed;
    }
    fuzz::Bench bench(sim::FpgaBuild::Standard);
    SetUp(bench, r);
    sim::SimHost& host = bench.Host();
    if (!r.written.empty()) {
        // The first job on blank parts: the factory marks, whatever the row reads.
        host.SetValue("bad block detection", 0);
        for (std::uint32_t b = 0; b < nandjob::kDeviceBlocks; ++b)
            host.SetMap(1, b, std::find(r.written.begin(), r.written.end(), b) != r.written.end());
        if (bench.InitializeAndPowerUp())
            for (std::uint32_t b : r.written) bench.Program(b, 1);
    }
    // Image places: the valid job's image as the row prepares it.
    for (const Place& place : r.places) {
        const std::vector<std::uint8_t> bytes =
            place.dut == kImage ? bench.ImageBytes(place.block, place.page, place.column, place.bytes)
                                : bench.Part(place.dut).ReadPage(place.block, place.page);
        const std::size_t from = place.dut == kImage ? 0 : place.column;
        seed.insert(seed.end(), bytes.begin() + static_cast<std::ptrdiff_t>(from),
                    bytes.begin() + static_cast<std::ptrdiff_t>(from + place.bytes));
    }
    bench.Finish();
    return seed;
}

std::vector<std::uint8_t> PlacesOf(const char* key)
{
    const std::vector<std::uint8_t> seed = SeedOf(*FindReader(key));
    const auto newline = std::find(seed.begin(), seed.end(), '\n');
    return std::vector<std::uint8_t>(newline + 1, seed.end());
}

// The seeds of every row, and each row with its places erased (devices
// without tables).
void WriteSeeds(const std::string& folder)
{
    for (const TableReader& r : Readers()) {
        fuzz::WriteSeed(folder, r.key, SeedOf(r));
        const std::string key = r.key;
        std::vector<std::uint8_t> blank(key.begin(), key.end());
        blank.push_back('\n');
        fuzz::WriteSeed(folder, key + "-erased", blank);
    }
}

}  // namespace

void fuzz::RunSchemeTablesInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader input(data, size);
    const TableReader* reader = FindReader(input.Line());
    if (reader) RunReader(*reader, input.Rest());
}

NAND_FUZZ_ENTRY_POINTS(fuzz::RunSchemeTablesInput, WriteSeeds);

