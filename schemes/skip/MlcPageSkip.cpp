#include "MlcPageSkip.h"

const std::uint32_t kMlc2SkippedPages[8] = {4, 5, 6, 7, 8, 9, 126, 127};

BBMgr_MlcPageSkip::BBMgr_MlcPageSkip(BB_SCHEME_CTOR_PARAMS, const SkippedPages& skipped)
    : BBMgr_DirectSkip(BB_SCHEME_CTOR_ARGS, skipped.file),
      m_skipped(skipped)
{
}

void BBMgr_MlcPageSkip::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                    ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    if (block == 0 && PageListed(page, m_skipped.pages, m_skipped.count)) DropPageData(data);
}
