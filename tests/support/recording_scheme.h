// A scheme of the tests' own: it records what the engine asks it, in order,
// and answers what the test sets up (blocks to mark, a special mark table,
// the page-check and table scan styles).  It registers under an ID that no
// scheme of the registry uses, only while a test needs it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "BBMgr_None.h"

namespace engine1_test {

constexpr std::uint32_t kRecordingSchemeId = 0x7E51;

struct RecordingSetup {
    std::vector<std::string> calls;  // "ReportBadBlock(3,17)" and the like, in call order

    // GetBlocksToMarkBad
    int mark_answer = 2;
    std::vector<std::uint32_t> mark_blocks[4];
    int mark_pages = 0;

    int report_answer = 0;        // ReportBadBlock
    int read_notify_answer = 0;   // BadBlocksReadNotify
    std::uint32_t mark_offset = 0;  // GetBadBlockMarkOffset

    std::vector<std::uint16_t> special;  // non-empty: HasSpecialBBmark answers 1
    BBMARK_STYLE_E style = BBMARK_DEFAULT;
    int preprog_blocks = 0;
    std::uint8_t on_chip_ecc = 0;       // QueryExpOnChipECCState for every block
    int disturb_blank_check = 0;

    // Page-check style.
    int check_pages = 0;  // BB_MarkGetNumPages
    std::function<void(int index, int block, int& page, std::uint16_t* expected, std::uint16_t* masks)> query_page;
    std::function<std::uint16_t(int index, int block, const std::uint16_t* results)> analyze_page;

    // Table style.
    int table_pages = 0;  // BB_TableGetNumPages
    std::function<void(int index, int& block, int& page)> table_query;
    std::function<int(int index, std::uint16_t* pages[4])> table_analyze;

    // BB_GetBadBlockInfo: answer and the table it writes (when answering yes).
    int info_answer = 0;
    std::vector<std::uint8_t> info_table;

    std::vector<std::uint8_t> reported_table;  // the table ReportBackBadBlock received
    // BlockNumTranslate; unset: every DUT on the logical block.
    std::function<void(std::uint32_t logical, std::uint32_t phys[4])> translate;
};

// The setup the next constructed scheme uses (kept by the test).
RecordingSetup& SchemeSetup();
void ResetSetup();

// Adds the scheme to the registry; RestoreRegistry takes it out again.
void RegisterRecordingScheme();
void RestoreRegistry();

class RecordingScheme : public BBMgr_None {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    using BBMgr_None::BBMgr_None;

    std::uint32_t GetBadBlockMarkOffset() override;
    void Initialize() override;
    int GetBlocksToMarkBad(int counts[4], std::uint32_t* blocks[4], std::uint8_t* mark_page, int* pages) override;
    void CleanUpGetBlocksToMarkBad(int counts[4], std::uint32_t* blocks[4]) override;
    void NewDevicesNotify() override;
    int ReportBadBlock(std::uint16_t mask, std::uint32_t block) override;
    int ReportBackBadBlock(std::uint8_t* table) override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    void PostBadBlockInfo() override;
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override;
    const std::uint16_t* GetSpecialBBmark() override;
    BBMARK_STYLE_E BB_QueryStyle() override;
    int BB_InitialHandleBBMark() override;
    int BB_MarkQueryPage(int index, int block, int& page, std::uint16_t* expected, std::uint16_t* masks) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int block, std::uint16_t* results) override;
    int BB_MarkGetNumPages(int block) override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override;
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    int GetNumBlocksPreProg() override;
    std::uint8_t QueryExpOnChipECCState(int block) override;
    int BBMDisturbBlankCheck() override;
    ~RecordingScheme() override;

private:
    std::uint32_t* m_lists[4] = {nullptr, nullptr, nullptr, nullptr};
};

}  // namespace engine1_test
