// The skip schemes that keep a list of each device's bad blocks in a block
// of their own ("Techsonic Mode4 style", "Techsonic Mode5 style").
//
// With "device blocks offset" k = 0 the logical blocks are 0 .. n - 2 for
// the image, each on the place "Skip Bad Blocks" gives logical + 1, and
// n - 1 (n = NumBlocksProgGet()) for the list block, on each socket's first
// good block; every page of the list block carries that socket's list page.
// With k > 0 there is no list block and logical l lands where "Skip Bad
// Blocks" puts l + k + 1.
//
// The list block is one block more than the bad-block limit allows for: a
// socket on which an image block the job programs (selected in map 1) would
// then lie past the device end is failed at power-up and left unmapped, so
// the other sockets go on; an image block the job does not program that
// lies past the device is placed nowhere on that socket.  An offset that
// leaves no room for one image block raises 553 at Initialize.
//
// List page (m_buf_sz_bytes bytes, every byte not named 0xFF): bytes 0-12
// the 13-character magic text, 13 0x00, 14-15 0xFF 0xFF, from 16 the count
// (listed bad blocks + 1, low byte first, in `count_bytes` bytes), 0x00 up
// to `first_entry`, then each listed bad block as two bytes, low byte first.
#pragma once

#include <cstdint>

#include "BBMgr_Skip.h"

class BBMgr_ListPageSkip : public BBMgr_Skip {
public:
    struct ListPageFormat {
        const char* magic;          // 13 characters
        std::uint32_t count_bytes;  // 1 or 2
        std::uint32_t first_entry;  // byte of the first list entry
        const char* file;           // source text of raised errors
    };

    BBMgr_ListPageSkip(BB_SCHEME_CTOR_PARAMS, const ListPageFormat& format);

    // The base Initialize, the list buffers (once), "device blocks offset"
    // (553 `Invalid setting for "device blocks offset"` when it leaves no
    // room for one image block).
    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // min(m_image_blocks, m_dev_blocks - offset - m_blk_bad_max).
    std::uint32_t NumBlocksReadGet() override;
    // The list block: DATA_MODE_PER_SKT, each socket its list page; any
    // other block the base placement.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks; when they pass, the room per socket for the image
    // blocks map 1 selects, and the list pages.
    int BadBlocksReadNotify() override;
    ~BBMgr_ListPageSkip() override;

    static const char* const m_spec_func_offset;  // "device blocks offset"

protected:
    // m_dev_blocks - offset - m_blk_bad_max: logical blocks the devices hold
    // beside the list block.
    std::uint32_t RoomForImage() const;

    std::uint8_t* m_pListPage[4];       // per socket, run-time heap
    std::uint32_t m_dwDevBlocksOffset;  // "device blocks offset"

private:
    void BuildListPage(std::uint32_t dut);

    const ListPageFormat& m_format;
    std::uint8_t m_unmapped_duts;  // sockets without room for every logical block
};
