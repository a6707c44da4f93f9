#include "recording_scheme.h"

#include <cstdio>

namespace engine1_test {

namespace {

RecordingSetup& TheSetup()
{
    static RecordingSetup setup;
    return setup;
}

void Record(const std::string& call) { TheSetup().calls.push_back(call); }

bool QueryRecording(BadBlockMgr::BB_SUPPORT_QUERY_E question, std::uintptr_t* answer)
{
    switch (question) {
    case BadBlockMgr::BB_QUERY_NAME: *answer = reinterpret_cast<std::uintptr_t>("Engine test scheme"); return true;
    case BadBlockMgr::BB_QUERY_ID: *answer = kRecordingSchemeId; return true;
    case BadBlockMgr::BB_QUERY_FILENAME: *answer = reinterpret_cast<std::uintptr_t>("tests/support/recording_scheme"); return true;
    case BadBlockMgr::BB_QUERY_CTOR:
        *answer = reinterpret_cast<std::uintptr_t>(&RecordingScheme::Construct);
        return true;
    default: return false;
    }
}

}  // namespace

RecordingSetup& SchemeSetup() { return TheSetup(); }
void ResetSetup() { TheSetup() = RecordingSetup(); }

void RegisterRecordingScheme()
{
    BadBlockMgr::RegistrySaveForSimulation();
    BadBlockMgr::AddBBScheme(QueryRecording);
}

void RestoreRegistry() { BadBlockMgr::RegistryRestoreForSimulation(); }

BadBlockMgr* RecordingScheme::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<RecordingScheme>(params); }

RecordingScheme::~RecordingScheme()
{
    for (auto* list : m_lists) delete[] list;
}

std::uint32_t RecordingScheme::GetBadBlockMarkOffset()
{
    Record("GetBadBlockMarkOffset");
    return TheSetup().mark_offset;
}

void RecordingScheme::Initialize()
{
    Record("Initialize");
    BBMgr_None::Initialize();
}

int RecordingScheme::GetBlocksToMarkBad(int counts[4], std::uint32_t* blocks[4], std::uint8_t* mark_page, int* pages)
{
    Record("GetBlocksToMarkBad");
    RecordingSetup& s = TheSetup();
    if (s.mark_answer == 2) return 2;
    for (int i = 0; i < 4; ++i) {
        delete[] m_lists[i];
        m_lists[i] = new std::uint32_t[s.mark_blocks[i].size() + 1];
        for (std::size_t k = 0; k < s.mark_blocks[i].size(); ++k) m_lists[i][k] = s.mark_blocks[i][k];
        counts[i] = static_cast<int>(s.mark_blocks[i].size());
        blocks[i] = m_lists[i];
    }
    if (mark_page) mark_page[0] = 0x00;
    *pages = s.mark_pages;
    return s.mark_answer;
}

void RecordingScheme::CleanUpGetBlocksToMarkBad(int[4], std::uint32_t*[4]) { Record("CleanUpGetBlocksToMarkBad"); }

void RecordingScheme::NewDevicesNotify()
{
    Record("NewDevicesNotify");
    BBMgr_None::NewDevicesNotify();
}

int RecordingScheme::ReportBadBlock(std::uint16_t mask, std::uint32_t block)
{
    Record("ReportBadBlock(" + std::to_string(mask) + "," + std::to_string(block) + ")");
    BBMgr_None::ReportBadBlock(mask, block);
    return TheSetup().report_answer;
}

void RecordingScheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (TheSetup().translate)
        TheSetup().translate(logical, phys);
    else
        BBMgr_None::BlockNumTranslate(logical, phys);
}

int RecordingScheme::ReportBackBadBlock(std::uint8_t* table)
{
    Record("ReportBackBadBlock");
    TheSetup().reported_table.assign(table, table + m_dev_blocks);
    return BBMgr_None::ReportBackBadBlock(table);
}

void RecordingScheme::PostBadBlockInfo()
{
    Record("PostBadBlockInfo");
    BBMgr_None::PostBadBlockInfo();
}

int RecordingScheme::BadBlocksReadNotify()
{
    Record("BadBlocksReadNotify");
    return TheSetup().read_notify_answer;
}

int RecordingScheme::HasSpecialBBmark() { return TheSetup().special.empty() ? 0 : 1; }

const std::uint16_t* RecordingScheme::GetSpecialBBmark()
{
    return TheSetup().special.empty() ? nullptr : TheSetup().special.data();
}

BBMARK_STYLE_E RecordingScheme::BB_QueryStyle()
{
    Record("BB_QueryStyle");
    return TheSetup().style;
}

int RecordingScheme::BB_InitialHandleBBMark()
{
    Record("BB_InitialHandleBBMark");
    return 1;
}

int RecordingScheme::BB_MarkQueryPage(int index, int block, int& page, std::uint16_t* expected, std::uint16_t* masks)
{
    if (TheSetup().query_page) TheSetup().query_page(index, block, page, expected, masks);
    return 0;
}

std::uint16_t RecordingScheme::BB_MarkAnalyzePageResult(int index, int block, std::uint16_t* results)
{
    return TheSetup().analyze_page ? TheSetup().analyze_page(index, block, results) : 0xFF00;
}

int RecordingScheme::BB_MarkGetNumPages(int) { return TheSetup().check_pages; }

int RecordingScheme::BB_TableQueryPage(int index, int& block, int& page)
{
    if (TheSetup().table_query) TheSetup().table_query(index, block, page);
    return 0;
}

int RecordingScheme::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4])
{
    return TheSetup().table_analyze ? TheSetup().table_analyze(index, pages) : 0;
}

int RecordingScheme::BB_TableGetNumPages() { return TheSetup().table_pages; }

int RecordingScheme::BB_GetBadBlockInfo(std::uint8_t* table)
{
    Record("BB_GetBadBlockInfo");
    RecordingSetup& s = TheSetup();
    if (s.info_answer)
        for (std::size_t b = 0; b < s.info_table.size() && b < m_dev_blocks; ++b) table[b] = s.info_table[b];
    return s.info_answer;
}

int RecordingScheme::GetNumBlocksPreProg() { return TheSetup().preprog_blocks; }

std::uint8_t RecordingScheme::QueryExpOnChipECCState(int) { return TheSetup().on_chip_ecc; }

int RecordingScheme::BBMDisturbBlankCheck() { return TheSetup().disturb_blank_check; }

}  // namespace engine1_test
