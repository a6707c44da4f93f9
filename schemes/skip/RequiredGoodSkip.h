// The skip schemes that refuse any bad block inside a required good area
// ("Skip_Inventec", "Skip with Required Good Blocks").  Such a block fails
// its socket the moment the engine reports it (DEV_OP_READ, address
// block * 4096 + 2048) and is not taken into the socket's list.  Large-page
// devices only (64 spare words).
#pragma once

#include <cstdint>

#include "SkipRules.h"

class BBMgr_RequiredGoodSkip : public BBMgr_SkipRules {
public:
    BBMgr_RequiredGoodSkip(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                           std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                           FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                           std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                           std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset, const char* name,
                           const char* file);

    // The base Initialize and the page-size check; the area is set by the scheme.
    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int ReportBadBlock(std::uint16_t mask, std::uint32_t block) override;
    int HasSpecialBBmark() override;
    virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start);

protected:
    std::uint32_t m_dwReqGoodStart;  // first block of the area
    std::uint32_t m_dwReqGoodCount;  // blocks of the area: start <= b < start + count

private:
    const char* m_name;  // class name in debug lines
    const char* m_file;
};
