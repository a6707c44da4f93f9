// "BBM_ReadBack": for reading a master device rather than programming one.
// Blocks map one to one, nothing is skipped; only a chosen range of chip
// blocks is read (optionally moved to image block 0), the image is left
// untouched for blocks that are bad on any socket unless told otherwise,
// and bad blocks may be judged by a mark code at a chosen spare position.
// No socket is ever failed for its bad blocks.
#include <cstdio>

#include "BadBlockMgr.h"
#include "SchemeHeap.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_ReadBack";

const char kReadBadBlocks[] = "BBM RB: Read Bad Blocks";
const char kMoveReadBlocks[] = "BBM RB: Move Read Blocks";
const char kReadFrom[] = "BBM RB: Read Chip Blocks From";
const char kReadTotal[] = "BBM RB: Total Read Blocks";
const char kMarkStyle[] = "BBM RB: BB Mark Style";
const char kMarkLocation[] = "BBM RB: BB Mark Location";

const char kBangs[] = "!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!!";  // 58

}  // namespace

class BBMgr_ReadBack : public BadBlockMgr {
public:
    using BadBlockMgr::BadBlockMgr;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ReadBack>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_bMoveReadBlocks ? m_dwReadTotal : DefaultTotal(); }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                         ImagePageInfo& window) override;
    int BadBlocksReadNotify() override { return 0; }
    int HasSpecialBBmark() override { return m_bDefaultMarkStyle ? 0 : 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgr_ReadBack() override;

private:
    std::uint32_t DefaultTotal() const { return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks; }
    // The chip block that logical block `block` reads.
    std::uint32_t ChipBlock(std::uint32_t block) const { return m_bMoveReadBlocks ? block + m_dwReadStart : block; }
    void ReadSettings();
    void BuildMarkTable(std::uint32_t style);
    void PostSummary();
    void FreeMarkTable();

    std::uint8_t m_bReadBadBlocks = 0;
    std::uint8_t m_bMoveReadBlocks = 0;
    std::uint32_t m_dwReadStart = 0;
    std::uint32_t m_dwReadTotal = 0;
    std::uint8_t m_bDefaultMarkStyle = 1;
    std::uint16_t* m_pSpecialBBMark = nullptr;  // m_spare_size + 1 codes, host heap
};

void BBMgr_ReadBack::Initialize()
{
    m_flashapi_p->EvtLogPost("BBMgr_ReadBack::Initialize()\n");
    char line[80];
    std::snprintf(line, sizeof line, "\n%s\n", kBangs);
    m_flashapi_p->EvtLogPost(line);
    m_flashapi_p->EvtLogPost("This BBM can only be used for 'Load Master' or 'Read Job'\n");
    m_flashapi_p->EvtLogPost("If you machine get dead while read or verify, Please ask Quorvane Algo Engineer\n");
    m_flashapi_p->EvtLogPost(
        "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n");
    m_flashapi_p->EvtLogPost("\nAnd, it's prefered to close the 'partial download' feature\n");
    std::snprintf(line, sizeof line, "%s\n\n", kBangs);
    m_flashapi_p->EvtLogPost(line);

    BadBlockMgr::Initialize();
    m_bReadBadBlocks = 0;
    m_bMoveReadBlocks = 0;
    m_dwReadStart = 0;
    m_dwReadTotal = DefaultTotal();
    m_bDefaultMarkStyle = 1;
    FreeMarkTable();

    ReadSettings();
    PostSummary();
}

void BBMgr_ReadBack::ReadSettings()
{
    std::uint32_t v = 0;
    if (m_flashapi_p->SFValueGet(kReadBadBlocks, &v)) m_bReadBadBlocks = v != 0;
    if (m_flashapi_p->SFValueGet(kMoveReadBlocks, &v)) m_bMoveReadBlocks = v != 0;

    if (m_flashapi_p->SFValueGet(kReadFrom, &v)) {
        const std::uint32_t limit = m_bMoveReadBlocks ? m_dev_blocks : m_dwReadTotal;
        m_dwReadStart = v < limit ? v : 0;
    }

    // An absent total is taken as an unusable one, so that a start of its
    // own never lets the range run past the device or the image.
    std::uint32_t t = 0;
    m_flashapi_p->SFValueGet(kReadTotal, &t);
    if (m_bMoveReadBlocks) {
        const bool fits = t != 0 && t <= m_image_blocks && t + m_dwReadStart <= m_dev_blocks;
        m_dwReadTotal = fits ? t : m_dev_blocks - m_dwReadStart;
        if (m_dwReadTotal > m_image_blocks) m_dwReadTotal = m_image_blocks;
    } else {
        // Summed wide: a huge total must not wrap round into range.
        const bool fits = t != 0 && static_cast<std::uint64_t>(t) + m_dwReadStart <= m_dwReadTotal;
        m_dwReadTotal = fits ? t : m_dwReadTotal - m_dwReadStart;
    }

    std::uint32_t style = 0;
    if (m_flashapi_p->SFValueGet(kMarkStyle, &style)) {
        m_bDefaultMarkStyle = style == 0;
        if (style != 0) BuildMarkTable(style);
    }
}

void BBMgr_ReadBack::BuildMarkTable(std::uint32_t style)
{
    std::uint32_t at = 0;
    if (!m_flashapi_p->SFValueGet(kMarkLocation, &at)) Raise(553, __LINE__, kFile, "'BBM RB: BB Mark Location' missed");
    if (at >= m_spare_size) Raise(553, __LINE__, kFile, "'BBM RB: BB Mark Location' has bad value");

    std::uint8_t* bytes =
        HostBufferTake(m_flashapi_p, 2 * m_spare_size + 20, 0, "Allocation of BB mark table Failed.", __LINE__, kFile);
    m_pSpecialBBMark = reinterpret_cast<std::uint16_t*>(bytes);
    // One code per spare word: nothing before the mark, the user's code at it,
    // end codes after it up to one past the spare area.
    for (std::uint32_t k = 0; k <= m_spare_size; ++k) {
        std::uint32_t code = BBMARK_CODE_END;
        if (k < at) code = BBMARK_CODE_NONE;
        if (k == at) code = style;
        m_pSpecialBBMark[k] = static_cast<std::uint16_t>(code);
    }

    char text[80];
    std::snprintf(text, sizeof text, "BB mark located at #%dth of spare area, style is 0x%X\n", static_cast<int>(at),
                  static_cast<unsigned>(style));
    m_flashapi_p->EvtLogPost(text);
}

void BBMgr_ReadBack::PostSummary()
{
    FlashProgAPI* api = m_flashapi_p;
    api->EvtLogPost("\nAccording the default settings and/or the special feature settings, \n");
    api->EvtLogPost("This BBM will work as below information: \n");
    if (m_bReadBadBlocks) {
        api->EvtLogPost("As enabled to read the bad block, Please pay attention to the below settings:\n");
        api->EvtLogPost("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
        api->EvtLogPost("___2nd, Verify may have errors because of the error-bits;\n\n");
    }
    const int first = static_cast<int>(m_dwReadStart);
    const int last = static_cast<int>(m_dwReadStart + m_dwReadTotal - 1);
    char text[160];
    std::snprintf(text, sizeof text,
                  "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is "
                  "meaningless\n",
                  first, last);
    api->EvtLogPost(text);
    if (m_bMoveReadBlocks)
        std::snprintf(text, sizeof text,
                      "#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n",
                      first, last, static_cast<int>(m_dwReadTotal - 1));
    else
        std::snprintf(text, sizeof text,
                      "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", first,
                      last);
    api->EvtLogPost(text);
    api->EvtLogPost(
        "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
}

void BBMgr_ReadBack::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    const std::uint32_t chip = ChipBlock(logical);
    for (int i = 0; i < 4; ++i) phys[i] = chip;
    if (m_bReadBadBlocks) return;
    // Bad chip blocks are not read (PageDataGetRead gives no page for them).
    for (int j = 0; j < 4; ++j)
        if (IsListedBad(j, chip)) {
            phys[j] = 0;
            dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", j, static_cast<int>(chip));
        }
}

void BBMgr_ReadBack::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                 ImagePageInfo& window)
{
    mode = DATA_MODE_COMMON;
    std::uint8_t* p = nullptr;
    PageDataGetRead(block, page, p, window);
    for (int i = 0; i < 4; ++i) data[i] = p;
}

void BBMgr_ReadBack::PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                                     ImagePageInfo& window)
{
    // The page's place in the window; a page outside it is refused.
    const std::uint64_t offset = (static_cast<std::uint64_t>(block) * m_pages_per_blk + page) * m_page_sz_bytes;
    const std::uint64_t window_bytes = window.beg_data_p && window.end_data_p >= window.beg_data_p
                                           ? static_cast<std::uint64_t>(window.end_data_p - window.beg_data_p) + 1
                                           : 0;
    if (offset < window.data_offset || offset - window.data_offset + m_page_sz_bytes > window_bytes)
        Raise(40, __LINE__, kFile, nullptr);
    destination = window.beg_data_p + (offset - window.data_offset);

    if (!m_bMoveReadBlocks) {
        if (block < m_dwReadStart || block >= m_dwReadStart + m_dwReadTotal) {
            destination = nullptr;
            if (page == 0) dbgprintf("PageDataGetRead Block #%d over range A\n", static_cast<int>(block));
        }
    } else if (block >= m_dwReadTotal) {
        destination = nullptr;
        if (page == 0) dbgprintf("PageDataGetRead Block #%d over range B\n", static_cast<int>(block));
    }

    if (m_bReadBadBlocks || !destination) return;
    const std::uint32_t chip = ChipBlock(block);
    for (int dut = 0; dut < 4; ++dut)
        if (IsListedBad(dut, chip)) {
            destination = nullptr;
            if (page == 0) dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", dut, static_cast<int>(chip));
            return;
        }
}

void BBMgr_ReadBack::FreeMarkTable()
{
    auto* bytes = reinterpret_cast<std::uint8_t*>(m_pSpecialBBMark);
    HostBufferGiveBack(m_flashapi_p, bytes);
    m_pSpecialBBMark = nullptr;
}

BBMgr_ReadBack::~BBMgr_ReadBack()
{
    dbgprintf("BBMgr_ReadBack: dtor\n");
    FreeMarkTable();
}

BB_SCHEME_REGISTER(BBMgr_ReadBack::Construct, "BBM_ReadBack", 140);
