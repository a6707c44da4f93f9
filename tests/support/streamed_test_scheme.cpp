/*
 * Registers a bad block scheme built on BBMgr_None and bends its answers by one shared set-up
 * object. The guard adds the query function to the registry and resets the set-up, so a test
 * creates the guard first and changes the set-up afterwards. The overrides read the set-up when
 * they are called, and with its defaults they return what the base class returns.
 */
#include "streamed_test_scheme.h"

namespace accel_test {

namespace {

bool QueryStreamScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, std::uintptr_t* answer)
{
    switch (question) {
    case BadBlockMgr::BB_QUERY_NAME: *answer = reinterpret_cast<std::uintptr_t>("Stream test scheme"); return true;
    case BadBlockMgr::BB_QUERY_ID: *answer = kStreamSchemeId; return true;
    case BadBlockMgr::BB_QUERY_FILENAME: *answer = reinterpret_cast<std::uintptr_t>("tests/support/streamed_test_scheme"); return true;
    case BadBlockMgr::BB_QUERY_CTOR: *answer = reinterpret_cast<std::uintptr_t>(&StreamScheme::Construct); return true;
    default: return false;
    }
}

}  // namespace

StreamSchemeSetup& StreamSetup()
{
    static StreamSchemeSetup setup;
    return setup;
}

StreamSchemeGuard::StreamSchemeGuard()
{
    // The save must precede the add, or the destructor's restore would keep the scheme.
    BadBlockMgr::RegistrySaveForSimulation();
    BadBlockMgr::AddBBScheme(QueryStreamScheme);
    StreamSetup() = StreamSchemeSetup();
}

StreamSchemeGuard::~StreamSchemeGuard() { BadBlockMgr::RegistryRestoreForSimulation(); }

BadBlockMgr* StreamScheme::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<StreamScheme>(params); }

StreamScheme::~StreamScheme() = default;

void StreamScheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    BBMgr_None::BlockNumTranslate(logical, phys);
    // The base call writes phys, so this entry is overwritten after it: unplaced = 2 changes
    // phys[2] alone.
    if (logical == 1 && StreamSetup().unplaced >= 0) phys[StreamSetup().unplaced] = 0xFFFFFFFF;
}

std::uint32_t StreamScheme::NumBlocksProgGet()
{
    return StreamSetup().prog_blocks ? StreamSetup().prog_blocks : BBMgr_None::NumBlocksProgGet();
}

std::uint32_t StreamScheme::NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page)
{
    return StreamSetup().words ? StreamSetup().words : BBMgr_None::NumWordsProgPerPageGet(block, page);
}

void StreamScheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                               ImagePageInfo& window)
{
    BBMgr_None::PageDataGet(block, page, mode, data, window);
    const StreamSchemeSetup& setup = StreamSetup();
    if (setup.pages == StreamSchemeSetup::Pages::Window) return;
    // The copies are taken from data[0], so the base must have put a whole page there. They are
    // members because the caller uses the pointers after the return; the next call overwrites
    // them.
    for (int s = 0; s < 4; ++s) {
        m_pages[s].assign(data[0], data[0] + m_page_sz_bytes);
        if (setup.pages == StreamSchemeSetup::Pages::PerSocket)
            for (std::uint32_t k = setup.keep_head; k + setup.keep_tail < m_page_sz_bytes; ++k)
                m_pages[s][k] = static_cast<std::uint8_t>(0x50 + s);
    }
    if (setup.pages == StreamSchemeSetup::Pages::OwnCopy) {
        for (int s = 0; s < 4; ++s) data[s] = m_pages[0].data();
        return;
    }
    mode = DATA_MODE_PER_SKT;
    for (int s = 0; s < 4; ++s) data[s] = s == setup.no_data ? nullptr : m_pages[s].data();
}

}  // namespace accel_test
