// Initialize: the engine's tables, the hardware layer, the user's settings,
// the selected bad-block scheme and the Flux-Drive switch.
#include <cstdio>
#include <cstring>
#include <string>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

namespace {

// Rebuilds the 16-bit small-page mark table for a mark at `position`.
void PlaceDefaultMark(std::uint32_t position)
{
    for (int i = 0; i < 32; ++i) default_BBmark_16bitsmallpage[i] = 0;
    default_BBmark_16bitsmallpage[32] = 15;
    default_BBmark_16bitsmallpage[position] = 2;
}

// Recodes the table's entries for a mark compared under `mask`.
void RecodeDefaultMarks(std::uint32_t mask)
{
    int shift;
    if (mask == 0)
        shift = 0;
    else if (mask == 0xFF00)
        shift = 2;
    else if (mask == 0x00FF)
        shift = 4;
    else
        return;
    for (int i = 0; i < 32; ++i) {
        std::uint16_t& e = default_BBmark_16bitsmallpage[i];
        if (e == 2 || e == 4 || e == 6)
            e = static_cast<std::uint16_t>(2 + shift);
        else if (e == 1 || e == 3 || e == 5)
            e = static_cast<std::uint16_t>(1 + shift);
    }
}

}  // namespace

bool StdNand::SettingGet(const char* name, std::uint32_t& value)
{
    return m_flash_progapi_p->SFValueGet(name, &value) != 0;
}

void StdNand::PostSetting(const char* name, std::uint32_t value)
{
    char text[120];
    std::snprintf(text, sizeof text, "%s=%d", name, static_cast<int>(value));
    m_flash_progapi_p->EvtLogPost(text);
}

void StdNand::RaiseUnexpectedSetting(std::uint16_t line, const char* name)
{
    char text[120];
    std::snprintf(text, sizeof text, "Unexpected setting for %s", name);
    Raise(553, line, text);
}

void* StdNand::HostBufferGet(std::uint32_t bytes, std::uint16_t line, const char* failure)
{
    void* p = m_flash_progapi_p->Malloc(bytes);
    if (!p) Raise(553, line, failure);
    return p;
}

void StdNand::SetUpPageEngine()
{
    NAND_API_PARMS parms;
    InitAPIParams(&parms);
    m_nandapi_p->SetFPGADefaults();
    m_nandapi_p->SM_InitNandParameters(&parms);
}

int StdNand::Initialize()
{
    dbgprintf("*******StdNand was built at %s*******************\n", __DATE__ " " __TIME__);
    FlashProgAPI* api = m_flash_progapi_p;
    const DEVPARMS& d = *m_devparms_p;
    // Without a host there is no heap and no hardware address to work with.
    if (!api) Raise(552, __LINE__, "NandAPI initialize failed");

    if (!m_PrimaryBadBlockInfo_p)
        m_PrimaryBadBlockInfo_p = static_cast<std::uint8_t*>(
            HostBufferGet(m_DevBlocks, __LINE__, "No enough memory m_PrimaryBadBlockInfo_p"));
    if (!m_SecondaryBadBlockInfo_p)
        m_SecondaryBadBlockInfo_p = static_cast<std::uint8_t*>(
            HostBufferGet(m_DevBlocks, __LINE__, "No enough memory m_SecondaryBadBlockInfo_p"));

    KSAlgorithm::Initialize();

    if (!m_nandapi_p) m_nandapi_p = NANDHardwareAPI::CreateObj();
    if (!m_nandapi_p || m_nandapi_p->Initialize(api, m_legacy_adapter) != 0)
        Raise(552, __LINE__, "NandAPI initialize failed");

    std::uint32_t v = 0;
    if (SettingGet("BB: max allowed", v) && v < m_DevBlocks) m_BlkBadMax = v;
    if (SettingGet("BB: mark position", v) && v < m_SpareSize) {
        m_BadBlkmarkOffset = v;
        if (m_DataWidth == 16 && m_PageSize < 1024) PlaceDefaultMark(v);
    }
    m_BBMarkCompMask = m_DataCompMask;
    if (SettingGet("BB: mark mask", v) && v != 0xFFFF && m_DataWidth > 8 && !m_bUse8BitBadBlockMarking) {
        m_BBMarkCompMask = static_cast<std::uint16_t>(v);
        if (m_DataWidth == 16 && m_PageSize < 1024) RecodeDefaultMarks(v);
    }
    dbgprintf("m_BlkBadMax = #%d, m_BadBlkmarkOffset = #%d, m_BBMarkCompMask = 0x%X\n", static_cast<int>(m_BlkBadMax),
              static_cast<int>(m_BadBlkmarkOffset), m_BBMarkCompMask);

    const std::uint32_t poll_step = (d.flags_2 >> 8) & 0xF;
    m_uSdelayBusyPoll = poll_step == 0 ? 0 : 50u * (1u << poll_step) - 50u;
    dbgprintf("m_uSdelayBusyPoll = #%d(uS)\n", static_cast<int>(m_uSdelayBusyPoll));

    if (m_nandapi_p->SpeedUpInstalled()) SetUpPageEngine();
    m_nandapi_p->InitPins(m_pinCE, m_pinWE, m_pinRE, m_pinALE, m_pinCLE);

    BadBlockMgr::BB_SCHEME_PARAMS params{};
    params.dev_blocks = m_DevBlocks;
    params.image_blocks = m_ImageBlocks;
    params.pages_per_blk = m_PagesPerBlk;
    params.blk_bad_max = m_BlkBadMax;
    params.page_size = m_PageSize;
    params.spare_size = m_SpareSize;
    params.flashapi_p = api;
    params.dev_width = d.data_width;
    params.die_avail_start = static_cast<std::uint32_t>(m_die_avail_start);
    params.die_img_start = static_cast<std::uint32_t>(m_die_img_start);
    params.die_avail_end = static_cast<std::uint32_t>(m_die_avail_end);
    params.die_img_end = static_cast<std::uint32_t>(m_die_img_end);
    params.whole_avail_sz_bytes = static_cast<std::uint32_t>(m_whole_avail_sz_bytes);
    // Lists the registry; builds and readies the scheme on the first run only.
    std::uint32_t offset = 0;
    m_bb_mgr_p = BadBlockMgrReadyForEngine(m_bb_mgr_p, &params, m_bb_type_key, &offset);
    if (offset) m_BadBlkmarkOffset = offset & 0xFF;
    m_SchemeReady = m_bb_mgr_p != nullptr;
    if (!m_SchemeReady) Raise(553, __LINE__, "Initialization failed");

    api->ParamStrGet(19);
    ReadJobSettings();

    for (int s = 0; s < 4; ++s) m_SKT_RD_REG[s] = hw::Reg16(api->HwResourceGet(13 + s));
    m_ReadyBit = 0x40;
    if (d.flags_1 & 0x800000u) {
        m_ReadyBit = static_cast<std::uint16_t>(1u << ((d.flags_1 >> 20) & 0x7));
        dbgprintf("Ready Bit status is 0x%X\n", m_ReadyBit);
    }
    ReadVerifySettings();

    if (!m_MarkPage_p)
        m_MarkPage_p = static_cast<std::uint8_t*>(HostBufferGet(m_FullPageBytes, __LINE__, "No enough memory m_MarkPage_p"));
    std::memset(m_MarkPage_p, 0xFF, m_FullPageBytes);

    ReadFreePageSettings();
    ReadMarkStyle();

    if (!m_DieInfo_p) {
        if ((d.flags_3 >> 8) & 0xF) Raise(553, __LINE__, "Error: No die info while die numbers > 1");
        m_DieInfo_p = new NandDieInfo[1]();
        m_DieInfo_p[0].id_word_2 = d.id_word_2;
        m_DieInfo_p[0].pin_ce = m_pinCE;
        m_DieInfo_p[0].first_block = 0;
        m_DieInfo_p[0].last_block = m_DevBlocks - 1;
    }
    dbgprintf("bad block detection is #%d\n", static_cast<int>(m_BBDetection));
    dbgprintf("StdNand::Initialize DieNumber = #%d\n", static_cast<int>(DieCount()));
    if (d.flags_3 & 0x1000) dbgprintf("SUBTRACT_STARTBLK for die block translate = true\n");
    if (d.flags_3 & 0x4) dbgprintf("Force HXII to use std mode\n");
    if (m_FullPageBytes % 4) dbgprintf("Warnning, pagesize = #%dB not 4bytes aligned!\n", static_cast<int>(m_FullPageBytes));

    if (m_bb_mgr_p->BBMDisturbBlankCheck())
        dbgprintf("BBMDisturbBlankCheck return true, Please note it might not work properly while multi-die "
                  "supportted!\n");
    const int preprog = m_bb_mgr_p->GetNumBlocksPreProg();
    if (preprog > 0) {
        if (m_PreProgFlags_p) api->Free(m_PreProgFlags_p);
        m_PreProgFlags_p = nullptr;
        const std::uint32_t bytes = static_cast<std::uint32_t>(preprog) + 5;
        m_PreProgFlags_p = static_cast<std::uint8_t*>(HostBufferGet(bytes, __LINE__, "No enough memory m_PreProgFlags_p"));
        std::memset(m_PreProgFlags_p, 0, bytes);
        dbgprintf("#%d blocks needs to be pre-programmed!\n", preprog);
    }
    api->EvtLogPost("While an addressed error report, The address is formatted as:\n");
    api->EvtLogPost("BITS[31~12] == block index, BITS[11 ~ 0] == page index with in the block\n");

    m_SafetyIDCheckOff = false;
    if (SettingGet("forcely close safety ID check", v) && v) {
        m_SafetyIDCheckOff = true;
        api->EvtLogPost("safety ID check(what is designed to make sure the chip is properly working while detect BB) "
                        "had been forcely closed, NOT recommend!\n");
    }
    m_HardwareECC = SettingGet("Hardware ECC", v) && v == 1;

    DecideFluxDrive();
    ReadExtraIDs();
    return 0;
}

void StdNand::ReadJobSettings()
{
    FlashProgAPI* api = m_flash_progapi_p;
    std::uint32_t v = 0;

    m_CheckBBMarkInFile = !SettingGet("Check BB Marker In DataFile", v) || v != 0;

    m_ErrBitsSetting = 0;
    if (SettingGet("Error bits allowed in one page", v)) {
        m_ErrBitsSetting = v;
        char text[80];
        std::snprintf(text, sizeof text, "Error bits allowed in one page=%d", static_cast<int>(v));
        api->EvtLogPost(text);
        if (v > 14) Raise(553, __LINE__, "Error bits allowed in one page exceeds maximum of 16");
    }

    m_ForceOTPBlankCheck = false;
    if (SettingGet("Force OTP Blank Check", v) && v) {
        m_ForceOTPBlankCheck = true;
        dbgprintf("Force OTP Blank Check Enabled \n");
    }

    m_BBHandlingType = 1;
    if (SettingGet("Bad block handling type", v)) m_BBHandlingType = v;
    if (m_BBHandlingType == 0)
        dbgprintf("Erase Bad Blocks will be allowed in EraseFullDevice as None BBM selected.\n");

    m_Fill00InitialBB = false;
    if (SettingGet("Fill00 to Initial BB", v) && v) {
        if (api->JobTypeGet() != 1)
            Raise(553, __LINE__, "\"Fill00 to Initial BB\" can only be used in Program Job");
        m_Fill00InitialBB = true;
        dbgprintf("For intial bad blocks, Fill main area of the pages which exist BB mark to 0x00\n");
    }
}

void StdNand::ReadVerifySettings()
{
    static const char kVerifyAfter[] = "Verify After Programming";
    static const char kVerifyLevel[] = "Verify Level";
    std::uint32_t v = 0;

    m_VerifyAfterProg = false;
    if (SettingGet(kVerifyAfter, v)) {
        if (v > 1) RaiseUnexpectedSetting(__LINE__, kVerifyAfter);
        PostSetting(kVerifyAfter, v);
        m_VerifyAfterProg = v == 1;
    }

    m_VerifyLevelDiv = 1;
    if (SettingGet(kVerifyLevel, v)) {
        switch (v) {
        case 10: m_VerifyLevelDiv = 10; break;
        case 25: m_VerifyLevelDiv = 4; break;
        case 50: m_VerifyLevelDiv = 2; break;
        case 100: m_VerifyLevelDiv = 1; break;
        default: RaiseUnexpectedSetting(__LINE__, kVerifyLevel);
        }
        PostSetting(kVerifyLevel, v);
    }
}

void StdNand::ReadFreePageSettings()
{
    std::uint32_t v = 0;
    m_SkipFreePages = SettingGet("Skip Free Pages", v) && v;
    if (m_SkipFreePages) dbgprintf("Within a block, Free Pages which is filled with all 0xFF will skip programming\n");
    m_SkipLastFreeSpace = SettingGet("Skip Last Free Space", v) && v;
    if (m_SkipLastFreeSpace)
        dbgprintf("Within a block, The last Free spaces which all pages are filled with all 0xFF will skip "
                  "programming\n");
    if (!m_SkipFreePages && !m_SkipLastFreeSpace) return;

    const std::uint32_t bits_bytes = m_ImageBlocks * m_PagesPerBlk / 8;
    const std::uint32_t runs_bytes = m_ImageBlocks * 2;
    if (!m_pPageFreeStatus)
        m_pPageFreeStatus = static_cast<std::uint8_t*>(
            HostBufferGet(bits_bytes, __LINE__, "No enough space for m_pPageFreeStatus"));
    if (!m_pBlockLastFreeSpaceBgnPage)
        m_pBlockLastFreeSpaceBgnPage = static_cast<std::uint16_t*>(
            HostBufferGet(runs_bytes, __LINE__, "No enough space for m_pBlockLastFreeSpaceBgnPage"));
    std::memset(m_pPageFreeStatus, 0, bits_bytes);
    std::memset(m_pBlockLastFreeSpaceBgnPage, 0xFF, runs_bytes);
}

void StdNand::ReadMarkStyle()
{
    FlashProgAPI* api = m_flash_progapi_p;
    std::uint32_t v = 0;
    m_BBDetection = 0;
    if (SettingGet("bad block detection", v)) m_BBDetection = v;
    m_BBMarkStyle = BBMARK_DEFAULT;
    if (!m_BBDetection) return;

    m_BBMarkStyle = m_bb_mgr_p->BB_QueryStyle();
    api->EvtLogPost("WARNNING! Use BBM specified BB mark style, this should normally only be for RE-PROGRAMMING!\n");
    api->EvtLogPost("Please NOT put on programmed chips and blank chips together!\n");
    switch (m_BBMarkStyle) {
    case BBMARK_DEFAULT: api->EvtLogPost("BBM Use BBMARK_DEFAULT BB mark style\n"); break;
    case BBMARK_PAGECHECK: api->EvtLogPost("BBM Use BBMARK_PAGECHECK BB mark style\n"); break;
    case BBMARK_TABLE: api->EvtLogPost("BBM Use BBMARK_TABLE BB mark style\n"); break;
    default: Raise(553, __LINE__, "Error: Unknown BB MARK STYLE");
    }
}

void StdNand::DecideFluxDrive()
{
    FlashProgAPI* api = m_flash_progapi_p;
    if (m_SkipFreePages || m_SkipLastFreeSpace) {
        bDisable_FD = true;
        api->EvtLogPost("Disable FD as Skip Free Pages enabled.\n");
    }
    const std::uint32_t blocks = m_bb_mgr_p->NumBlocksProgGet();
    for (std::uint32_t i = 0; i < blocks; ++i) {
        if (api->BlockMapGet(1, static_cast<std::uint32_t>(i + m_start_block)) &&
            QueryExpOnChipECCState(static_cast<int>(i))) {
            bDisable_FD = true;
            api->EvtLogPost("Disable FD as On-Chip ECC enabled.\n");
            break;
        }
    }
    if (DieCount() > 1) {
        bDisable_FD = true;
        api->EvtLogPost("Disable FD as Multi-Dies not supported yet\n");
    }
    std::uint32_t v = 0;
    if (SettingGet("Disable Flux-Drive", v) && v) {
        bDisable_FD = true;
        api->EvtLogPost("Disable FD as special feature disabled it\n");
    }
    if (!bDisable_FD) {
        api->EvtLogPost("WARNNING: Flux-Drive can't fully support checking BB mark within data file\n");
        api->EvtLogPost("Flux-Drive can be disabled via speical feature [Disable Flux-Drive]\n");
    }
}

void StdNand::ReadExtraIDs()
{
    std::uint32_t count = 0;
    m_ExtraIDCount = 0;
    if (!SettingGet("extra ID: check extra IDs", count)) return;
    m_ExtraIDCount = (count >= 1 && count <= 10) ? static_cast<int>(count) : 0;

    char text[200];
    int used = std::snprintf(text, sizeof text, "check #%d extra IDs: ", m_ExtraIDCount);
    for (int k = 1; k <= m_ExtraIDCount; ++k) {
        char name[40];
        std::snprintf(name, sizeof name, "extra ID: %dth ID value", k);
        std::uint32_t word = 0xFFFF;
        SettingGet(name, word);
        m_ExtraID[k - 1] = static_cast<std::uint16_t>(word);
        used += std::snprintf(text + used, sizeof text - static_cast<std::size_t>(used), "_0x%X", m_ExtraID[k - 1]);
    }
    if (m_ExtraIDCount > 0) m_flash_progapi_p->EvtLogPost(text);
}
