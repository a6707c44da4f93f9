// "Datalight FlashFX Pro 3.3" (unique ID 206): the top max = D * 24 / 1024
// blocks ("BB: max allowed" below D replaces it) are not programmed; every
// image block lands at its own number but on a socket where it is bad,
// where a good block taken downward from the top replaces it; each socket
// gets a "dBBM5.00" header in the main area of logical block I - 2's first
// pages (the image's spare bytes kept), placed at the highest good block
// below the next header block (the highest good block).
//
// Header (little-endian, H = 48 + 4 * (max + 2) bytes; on a 16-bit bus
// every 16-bit word's two bytes exchanged):
//   0  "dBBM5.00"      8  "Serial Number"   12  12    16  pages per block (2)
//   18 log2 of the main bytes, rounded up (1)          19  0
//   20 max + 2         24  D - (max + 2)    28  max + 2      32  1
//   36 the next header block, low 24 bits   40  0
//   44 CRC-32 (reflected 0xEDB88320, from 0xFFFFFFFF, complemented) of the
//      H bytes with bytes 44..47 zero
//   44 + 4k, k = 1 .. max + 2: reserved block D - k; 0xFFFFFFFF unused, a
//      bad block's number (low 28 bits) at its replacement, the two header
//      blocks their own number with bit 28 set.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

class BBMgrDatalight_v33 : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrDatalight_v33>(params); }

    explicit BBMgrDatalight_v33(BB_SCHEME_CTOR_PARAMS);

    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_image_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    // Logical I - 2's header pages per socket: the image page with the
    // header bytes in its main area.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The header blocks and replacements of every socket, then the headers;
    // 1 when a failure report left no active socket.
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    ~BBMgrDatalight_v33() override;

    // Each socket's header from its header blocks and replacements; 0.
    virtual int BMPBufferGenerate();

    std::uint32_t m_dwHeaderSize = 0;        // H
    std::uint8_t* m_pHeaderBuf[4] = {};      // per socket: H + one page of bytes, run-time heap
    std::uint8_t* m_pPageBuf[4] = {};        // per socket: the page handed out, run-time heap
    std::uint32_t m_ReservedAreaBlocks = 0;  // max + 2: blocks the header's table covers
    std::uint32_t m_dwSerialNumber = 0;
    std::uint32_t m_HeaderPhyBlock[4];
    std::uint32_t m_HeaderPhyBlockNext[4];

protected:
    // Whether page `page` of logical `block` carries header bytes.
    bool IsHeaderPage(std::uint32_t block, std::uint32_t page) const
    {
        return block == m_image_blocks - 2 && page <= m_dwHeaderSize / m_mainarea_sz_bytes;
    }

private:
    // The search for a header block of socket s from `start` down over its
    // listed blocks; *below when a pass took it below `lowest`.
    std::int64_t SearchDown(unsigned s, std::int64_t start, std::int64_t lowest, bool* below) const;
};
