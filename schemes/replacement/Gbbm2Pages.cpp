#include "Gbbm2Pages.h"

#include <cstring>
#include <initializer_list>

namespace gbbm {

Gbbm2Pages::~Gbbm2Pages()
{
    for (int i = 0; i < 4; ++i) {
        GiveBack(m_pULockPCBBuf[i]);
        GiveBack(m_pLockPCBBuf[i]);
        GiveBack(m_pUnlockedMapBuf[i]);
        GiveBack(m_pLockedMapBuf[i]);
        GiveBack(m_pPageBuf[i]);
    }
    GiveBack(m_pBlankBuf);
}

void Gbbm2Pages::InitializeAreasAndPages(BadBlockMgr& mgr, replacement::ReservedAreas& areas, std::uint32_t bus_width,
                                         WideSmallSpare wide_small, bool composes_2048, const char* file)
{
    replacement::ReadListRoom(mgr, areas, kSpecialBlocks, file);
    mgr.BadBlockMgr::Initialize();

    m_form = FormOf(mgr, bus_width, wide_small, kLockedMap);
    CheckPageForm(mgr, m_form, composes_2048, file);
    AllocatePages(mgr, file);

    replacement::ReadAreas(mgr, areas, file);
    m_form.rba_start = areas.m_usRBAStartNo;
    std::uint32_t os = 0;
    mgr.SFValueGetPrivate("OS: Start block", &os, __LINE__, file);
    mgr.SFValueGetPrivate("OS: Number of blocks", &os, __LINE__, file);
    replacement::PostUnlockedStart(mgr, areas);
}

void Gbbm2Pages::AllocatePages(BadBlockMgr& mgr, const char* file)
{
    m_dwPageBytes = (mgr.m_page_size + mgr.m_spare_size) * mgr.m_dev_word_size;
    bool complete = TakePage(m_pBlankBuf, m_dwPageBytes) != nullptr;
    for (int i = 0; i < 4; ++i)
        for (std::uint8_t** buffer : {&m_pULockPCBBuf[i], &m_pLockPCBBuf[i], &m_pUnlockedMapBuf[i],
                                      &m_pLockedMapBuf[i], &m_pPageBuf[i]})
            complete = TakePage(*buffer, m_dwPageBytes) && complete;
    if (!complete) mgr.m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Not Enough Available memory.");
}

int Gbbm2Pages::CalculateGbbm2Replacements(BadBlockMgr& mgr, const replacement::ReservedAreas& areas,
                                           const char* file)
{
    const replacement::ReplacementRule rule = {areas.m_usRBAStartNo, areas.m_UnlockedAreaStartBlk, 0, 1, 2, false};
    std::uint32_t* const from_end[] = {m_first_LPCB_blk};
    std::uint32_t* const from_rba[] = {m_first_UPCB_blk, m_second_UPCB_blk};
    return replacement::CalculateReplacements(mgr, rule, from_end, from_rba, file);
}

int Gbbm2Pages::BuildPages(BadBlockMgr& mgr, const replacement::ReservedAreas& areas, const char* file)
{
    const PageForm& form = m_form;
    RequireSpareLayout(mgr, form.page_size, file);
    int none_left = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::memset(m_pUnlockedMapBuf[i], 0xFF, m_dwPageBytes);
        std::memset(m_pLockedMapBuf[i], 0xFF, m_dwPageBytes);
        if (replacement::MapTooSmall(mgr, i, kMapEntriesPerSector, none_left)) continue;
        std::memset(m_pULockPCBBuf[i], 0xFF, m_dwPageBytes);
        WritePcb(m_pULockPCBBuf[i], "ULOCKPCH", m_second_UPCB_blk[i]);
        FinishPage(mgr, form, kUnlockedPcb, m_pULockPCBBuf[i], file);
        std::memset(m_pLockPCBBuf[i], 0xFF, m_dwPageBytes);
        WritePcb(m_pLockPCBBuf[i], "LOCKPCHD", m_first_LPCB_blk[i]);
        FinishPage(mgr, form, kLockedPcb, m_pLockPCBBuf[i], file);
        WriteMap(m_pUnlockedMapBuf[i], 1, mgr, i, areas.m_UnlockedAreaStartBlk, areas.m_usRBAStartNo,
                 areas.m_usRBAStartNo);
        FinishPage(mgr, form, kUnlockedMap, m_pUnlockedMapBuf[i], file);
        WriteMap(m_pLockedMapBuf[i], 1, mgr, i, 0, areas.m_UnlockedAreaStartBlk, areas.m_usRBAStartNo);
        FinishPage(mgr, form, kLockedMap, m_pLockedMapBuf[i], file);
    }
    return none_left;
}

void Gbbm2Pages::ComposePcbPage(std::uint32_t i, std::uint8_t* const pcb[4], const std::uint8_t* image)
{
    const PageForm& form = m_form;
    std::uint8_t* page = m_pPageBuf[i];
    if (image) std::memcpy(page, image, m_dwPageBytes);
    const Piece own = {SectorOf(pcb[i], 0), ChunkOf(form, pcb[i])};
    const Piece pieces[4] = {own, own, {}, {}};
    Compose(page, pieces, image ? 0xCu : 0u);
}

void Gbbm2Pages::ComposeMapPage(std::uint32_t i, std::uint8_t* const map[4])
{
    gbbm::ComposeMapPage(m_pPageBuf[i], m_form, map[i]);
}

void Gbbm2Pages::HandOut(std::uint8_t* page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4])
{
    mode = BadBlockMgr::DATA_MODE_PER_SKT;
    for (int i = 0; i < 4; ++i) data[i] = page;
}

int Gbbm2Pages::ComposedBlockOfPage(BadBlockMgr& mgr, const replacement::ReservedAreas& areas, std::uint32_t block,
                                    std::uint32_t page, BadBlockMgr::DATA_MODE_E& mode, std::uint8_t* data[4],
                                    ImagePageInfo& window, bool composes_2048, const char* file)
{
    const int k = replacement::SpecialBlockOfPage(mgr, areas, kSpecialBlocks, block, page, mode, data, window, file);
    if (k < 0) return k;
    switch (mgr.m_page_size) {
    case 512:
        break;
    case 1024:
        return k;
    case 2048:
        if (composes_2048) return k;
        mgr.m_flashapi_p->ExceptionThrow(552, __LINE__, file, "Under development.");
        return -1;
    default:
        RefusePageSize(mgr, mgr.m_page_size, file);
    }

    // 512-word pages: pages 0-1 the PCB page, 2-3 blank (the locked PCB
    // block: the image page), 4 on the map; UPCB#2 blank throughout.
    if (k == 1 || (k == 0 && page >= 2 && page <= 3)) {
        HandOut(m_pBlankBuf, mode, data);
        return -1;
    }
    if (k == 2 && page >= 2 && page <= 3) {
        mgr.BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return -1;
    }
    std::uint8_t* const* pages = page < 2 ? (k == 0 ? m_pULockPCBBuf : m_pLockPCBBuf)
                                          : (k == 0 ? m_pUnlockedMapBuf : m_pLockedMapBuf);
    mode = BadBlockMgr::DATA_MODE_PER_SKT;
    for (int i = 0; i < 4; ++i) data[i] = pages[i];
    return -1;
}

}  // namespace gbbm
