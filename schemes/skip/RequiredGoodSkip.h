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
    using BBMgr_SkipRules::BBMgr_SkipRules;

    // The base Initialize and the page-size check; the area is set by the scheme.
    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    int ReportBadBlock(std::uint16_t mask, std::uint32_t block) override;
    int HasSpecialBBmark() override;
    virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start);

protected:
    std::uint32_t m_dwReqGoodStart = 0;  // first block of the area
    std::uint32_t m_dwReqGoodCount = 0;  // blocks of the area: start <= b < start + count
};
