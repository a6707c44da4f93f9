// A small builder of MTK "IM files" for "MTK WCT/SE2/CS5 Style V310" (232),
// written from the format's definition: the 48-byte header and the tables in
// the main data of block 0, the file-system regions' headers and FDM maps,
// all little-endian byte by byte; and the scheme's sector layout and BCH
// code worked out here (the code by long division with the product of the
// four minimal polynomials, never the system's encoder).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "mtk_fixture.h"
#include "reference_codes.h"

namespace imtest {

using mtktest::Bytes;
using mtktest::Put16;
using mtktest::Put32;

constexpr std::uint32_t kV310 = 232;  // "MTK WCT/SE2/CS5 Style V310"
constexpr std::uint32_t kTable = 0x01, kFs = 0x04, kU = 0x10, kFrom1 = 0x20, kRotate = 0x40, kB = 0x80;

struct Record {
    std::uint32_t start, length, flags = 0, reserve = 0;
};

// One region of a file-system image: lead blocks h[0], groups h[1], the FDM
// map (h[2] entries {block, group}), map blocks h[3], every group's first
// reserve h[5], data bytes h[7].
struct Region {
    std::uint32_t lead, groups;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> map;
    std::uint32_t map_blocks, first_reserve, data_bytes;
};

struct ImFile {
    std::uint32_t pages = 64, main_bytes = 2048, page_bytes = 2112;
    std::uint32_t io_width = 8, feature = 0, fdm = 0x500, ecc = 3, imex = 1;
    std::vector<Record> regions, images;
    std::vector<std::uint32_t> control;
    // Per file-system image (in the images' order), its regions.
    std::vector<std::vector<Region>> fs;

    std::uint64_t BlockBytes() const { return std::uint64_t(pages) * page_bytes; }
    std::uint64_t RawOffset(std::uint64_t main) const { return main / main_bytes * page_bytes + main % main_bytes; }
    // The blocks of region `r` of the file-system images' regions in order.
    std::uint32_t DataBlocks(const Region& r) const
    {
        const std::uint64_t block_main = std::uint64_t(pages) * main_bytes;
        return static_cast<std::uint32_t>((r.data_bytes + block_main - 1) / block_main);
    }

    // The image over `blocks` blocks: `fill` (the job's own block contents)
    // first, then the header and tables in block 0's main data from byte 0
    // (regions at 64, images behind, the control list behind them) and each
    // file-system region's header and map at its first block.
    Bytes Build(std::uint32_t blocks, Bytes fill = {}) const
    {
        Bytes image = std::move(fill);
        image.resize(static_cast<std::size_t>(blocks * BlockBytes()), 0xFF);
        auto put_main = [&](std::uint64_t main, std::uint32_t value, unsigned width) {
            for (unsigned k = 0; k < width; ++k)
                image[static_cast<std::size_t>(RawOffset(main + k))] = static_cast<std::uint8_t>(value >> (8 * k));
        };
        const std::uint64_t regions_at = 64, images_at = regions_at + 16 * regions.size();
        const std::uint64_t control_at = images_at + 16 * images.size();
        put_main(0, main_bytes, 2);
        put_main(2, pages * main_bytes / 1024, 2);
        put_main(4, 0, 4);
        put_main(8, io_width, 1);
        put_main(9, feature, 3);
        put_main(12, fdm, 2);
        put_main(14, ecc, 2);
        put_main(16, imex, 4);
        for (unsigned k = 20; k < 32; k += 4) put_main(k, 0, 4);
        put_main(32, static_cast<std::uint32_t>(RawOffset(regions_at)), 4);
        put_main(36, static_cast<std::uint32_t>(RawOffset(images_at)), 4);
        put_main(40, static_cast<std::uint32_t>(RawOffset(control_at)), 4);
        put_main(44, static_cast<std::uint32_t>(regions.size()), 2);
        put_main(46, static_cast<std::uint32_t>(images.size()), 2);
        auto put_records = [&](std::uint64_t at, const std::vector<Record>& records) {
            for (const Record& r : records) {
                put_main(at, r.start, 4);
                put_main(at + 4, r.length, 4);
                put_main(at + 8, r.flags, 4);
                put_main(at + 12, r.reserve, 4);
                at += 16;
            }
        };
        put_records(regions_at, regions);
        put_records(images_at, images);
        put_main(control_at, static_cast<std::uint32_t>(control.size()), 4);
        for (std::size_t n = 0; n < control.size(); ++n) put_main(control_at + 4 + 4 * n, control[n], 4);

        std::size_t fs_image = 0;
        for (const Record& image_record : images) {
            if (!(image_record.flags & kFs) || fs_image >= fs.size()) continue;
            std::uint64_t block = image_record.start;
            for (const Region& r : fs[fs_image]) {
                const std::uint64_t at = block * BlockBytes();
                // A shorter image (blocks of another size) has no room for the tables.
                if (at + 48 + 4 * r.map.size() > image.size()) break;
                const std::uint32_t h[12] = {r.lead, r.groups, static_cast<std::uint32_t>(r.map.size()),
                                             r.map_blocks, 0, r.first_reserve, 0, r.data_bytes, 0, 0, 0, 0};
                for (unsigned k = 0; k < 12; ++k) Put32(&image[static_cast<std::size_t>(at + 4 * k)], h[k]);
                for (std::size_t e = 0; e < r.map.size(); ++e)
                    Put32(&image[static_cast<std::size_t>(at + 48 + 4 * e)], r.map[e].first << 8 | r.map[e].second);
                block += r.lead + DataBlocks(r) + r.map_blocks;
            }
            ++fs_image;
        }
        return image;
    }
};

// The layout the V310 tests share (blocks of `pages` pages): boot regions
// at 1 (two blocks, the BRLYT in its page 1) and 3 (reserve 4); code images
// 5 (CBR, list, space; reserve 3), 7 (a mapping table), 9 (rotated, a
// mapping table), the U-image 12 and the B-image 13; the file system at 16:
// one region of a lead block, one data block of 100 bytes (17) and three
// map blocks (18..20) in two groups, reserves from entry 3.  The control
// list numbers blocks 0..80.
inline ImFile StandardLayout(std::uint32_t pages)
{
    ImFile im;
    im.pages = pages;
    im.regions = {{1, 2, 0, 0}, {3, 2, 0, 4}};
    im.images = {{5, 2, 0, 3}, {7, 2, kTable, 0}, {9, 3, kRotate, 0}, {12, 1, kU, 0}, {13, 1, kB, 0}, {16, 5, kFs, 0}};
    for (std::uint32_t n = 0; n <= 80; ++n) im.control.push_back(n);
    im.fs = {
        {Region{1, 2, {{100, 0}, {101, 1}, {102, 0}, {103, 1}, {104, 0}, {105, 1}, {106, 0}, {107, 0}}, 3, 3, 100}}};
    return im;
}

// ---------------------------------------------------------------- the sector code

// g(x) = m1 m3 m5 m7 over GF(2^13) / 0x201B, lowest power first.
inline reference::BitPoly V310Generator()
{
    reference::BitPoly g{1};
    for (std::uint32_t factor : {0x201Bu, 0x26B1u, 0x2993u, 0x274Fu}) {
        reference::BitPoly r(g.size() + 13, 0);
        for (std::size_t i = 0; i < g.size(); ++i)
            for (unsigned k = 0; k <= 13; ++k)
                if (g[i] && ((factor >> k) & 1u)) r[i + k] ^= 1;
        g = r;
    }
    return g;
}

// A 528-byte sector's code: bytes 0..519 from bit 0 of byte 0 on (the
// highest power first) divided by g; the 52 remainder bits from bit 0 of
// byte 520 on, bits 4-7 of byte 526 and byte 527 kept.
inline void PutSectorCode(std::uint8_t* sector)
{
    static const reference::BitPoly g = V310Generator();
    std::vector<std::uint8_t> message;
    for (unsigned i = 0; i < 520 * 8; ++i) message.push_back((sector[i / 8] >> (i % 8)) & 1u);
    const std::vector<std::uint8_t> parity = reference::BchRemainder(message, g);
    for (unsigned i = 0; i < 52; ++i) {
        std::uint8_t& byte = sector[520 + i / 8];
        byte = static_cast<std::uint8_t>((byte & ~(1u << (i % 8))) | (parity[i] << (i % 8)));
    }
}

// A natural page (main, then spare) in the sector layout: 512 main bytes,
// then 16 spare bytes, a sector; with `code`, each sector's code put in.
inline Bytes SectorLayout(const Bytes& page, std::uint32_t main_bytes, bool code)
{
    Bytes out;
    for (std::uint32_t i = 0; i < main_bytes / 512; ++i) {
        out.insert(out.end(), page.begin() + 512 * i, page.begin() + 512 * (i + 1));
        out.insert(out.end(), page.begin() + main_bytes + 16 * i, page.begin() + main_bytes + 16 * (i + 1));
        if (code) PutSectorCode(&out[out.size() - 528]);
    }
    return out;
}

}  // namespace imtest
