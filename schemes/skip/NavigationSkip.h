// The navigation skip schemes ("Thales Navigation Skip", "Magellan
// Navigation large blocks"): "Skip Bad Blocks" from block 0, every page
// from the image in common mode, and no translation with a start block.
#pragma once

#include <cstdint>

#include "SkipRules.h"

class BBMgr_NavigationSkip : public BBMgr_SkipRules {
public:
    using BBMgr_SkipRules::BBMgr_SkipRules;

    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
};
