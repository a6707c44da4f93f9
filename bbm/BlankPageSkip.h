// Blank pages left out while the host programs without verifying (host
// operation 3): a page whose image data are all 0xFF, main and spare bytes,
// gets no data on any socket, so its cells stay erased.  Shared by the MLC
// schemes of the skip and partition families.
#pragma once

#include <cstdint>
#include <utility>

#include "BadBlockMgr.h"

// The host operation in which blank pages are left out.
constexpr int kBlankPageSkipOperation = 3;

// The blank template: `bytes` bytes of 0xFF from the run-time heap (the
// caller releases it with delete[]).  A heap that has none raises 553 "Not
// Enough Available Memory." with `file`.
std::uint8_t* BlankPageMake(FlashProgAPI* api, std::uint32_t bytes, const char* file);

// While the host runs operation 3 and the first `bytes` at data[0] equal
// the template: data[0..3] become null and the debug console gets "Page
// Skip on Blk = %d, Page = %d\n".  True when the page was left out.
bool BlankPageDrop(FlashProgAPI* api, const std::uint8_t* blank, std::uint32_t bytes, std::uint32_t block,
                   std::uint32_t page, std::uint8_t* data[4]);

// A scheme over `Base` whose pages are the base PageDataGet's in common
// mode, but for the blank ones in operation 3.  Its constructor takes
// Base's arguments; the template is made with it and released with it.
template <class Base>
class BlankPageSkipping : public Base {
public:
    template <class... Args>
    explicit BlankPageSkipping(Args&&... args)
        : Base(std::forward<Args>(args)...),
          m_pBlankPage(BlankPageMake(this->m_flashapi_p, this->m_page_sz_bytes, "BlankPageSkip"))
    {
    }

    void PageDataGet(std::uint32_t block, std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        mode = BadBlockMgr::DATA_MODE_COMMON;
        BlankPageDrop(this->m_flashapi_p, m_pBlankPage, this->m_page_sz_bytes, block, page, data);
    }

    ~BlankPageSkipping() override
    {
        delete[] m_pBlankPage;
        m_pBlankPage = nullptr;
    }

    std::uint8_t* m_pBlankPage;  // the blank template: one whole page, main and spare bytes; run-time heap
};
