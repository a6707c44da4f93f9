// The MLC skip schemes that leave fixed pages of logical block 0 without
// data ("Skip Bad Blocks for MLC", "Skip bad blocks MLC2", "... MLC4",
// "... MLC5").  Blocks are placed as "Skip Bad Blocks" places them; read
// skips no page.  Pages 126 and 127 exist only on parts of 128 pages.
#pragma once

#include <cstdint>

#include "SkipRules.h"

class BBMgr_MlcPageSkip : public BBMgr_DirectSkip {
public:
    struct SkippedPages {
        const std::uint32_t* pages;  // pages of logical block 0 left without data
        std::uint32_t count;
        const char* file;  // source text of raised errors
    };

    BBMgr_MlcPageSkip(BB_SCHEME_CTOR_PARAMS, const SkippedPages& skipped);

    // The base placement in common mode; the skipped pages of logical block 0 get no data.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;

private:
    const SkippedPages& m_skipped;
};

// Pages 4 to 9, 126 and 127: the pages MLC2, MLC4 and MLC5 leave out.
extern const std::uint32_t kMlc2SkippedPages[8];
