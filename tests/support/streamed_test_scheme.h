// A scheme of the tests' own for the streamed path: "None" placement, with
// what it answers set up by the test: fewer blocks to program, pages of its
// own buffer in place of the window's, per-socket pages, partial pages.  It
// registers under an ID no scheme of the registry uses, only while a test
// holds a StreamSchemeGuard.
#pragma once

#include <cstdint>
#include <vector>

#include "BBMgr_None.h"

namespace accel_test {

constexpr std::uint32_t kStreamSchemeId = 0x7E52;

struct StreamSchemeSetup {
    enum class Pages { Window, OwnCopy, PerSocket };
    Pages pages = Pages::Window;
    std::uint32_t prog_blocks = 0;  // nonzero: NumBlocksProgGet
    std::uint32_t words = 0;        // nonzero: NumWordsProgPerPageGet
    // PerSocket: each DUT's page is the window's page with every byte but
    // the first `keep_head` and the last `keep_tail` replaced by 0x50 + DUT;
    // DUT `no_data` (-1: none) gets no page.
    std::uint32_t keep_head = 0;
    std::uint32_t keep_tail = 0;
    int no_data = -1;
    // Logical block 1 has no device block on DUT `unplaced` (-1: on none).
    int unplaced = -1;
};

StreamSchemeSetup& StreamSetup();

// Registers the scheme and resets its set-up; the registry is restored at the end.
struct StreamSchemeGuard {
    StreamSchemeGuard();
    ~StreamSchemeGuard();
};

class StreamScheme : public BBMgr_None {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    using BBMgr_None::BBMgr_None;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    ~StreamScheme() override;

private:
    std::vector<std::uint8_t> m_pages[4];
};

}  // namespace accel_test
