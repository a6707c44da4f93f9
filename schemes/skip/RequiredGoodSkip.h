// The skip schemes that refuse any bad block inside a required good area
// ("Skip_Inventec", "Skip with Required Good Blocks").  Such a block fails
// its socket the moment the engine reports it (DEV_OP_READ, address
// block * 4096 + 2048) and is not taken into the socket's list.  Large-page
// devices only (64 spare words).
#pragma once

#include <cstdint>

#include "SkipRules.h"

class BBMgr_RequiredGoodSkip : public BBMgr_DirectSkip {
public:
    using BBMgr_DirectSkip::BBMgr_DirectSkip;

    // The base Initialize and the page-size check; the area is set by the scheme.
    void Initialize() override;
    int ReportBadBlock(std::uint16_t mask, std::uint32_t block) override;
    int HasSpecialBBmark() override;

protected:
    std::uint32_t m_dwReqGoodStart = 0;  // first block of the area
    std::uint32_t m_dwReqGoodCount = 0;  // blocks of the area: start <= b < start + count
};
