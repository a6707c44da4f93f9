// "Datalight FlashFX Pro 4.1" (unique ID 210): "Datalight FlashFX Pro 3.0"
// whose BMP pages carry, in their spare area, a block-status byte 0x0F and
// two copies of the main area's sector codes (DclEcc.h, three bytes a
// sector) for the 4.1 driver's check.
//
// Spare bytes (settings): status at "Block Status Position" (default "ECC2
// store from" - 1, or 3 with "Hardware ECC" 1; none past the spare); the
// copies from "ECC1 store from" (12) and "ECC2 store from" (8), each taken
// only up to S - 3, with as many sectors as fit between the two starts;
// none with "Hardware ECC" 1, nothing at all with "FlashFX: Header ECC" 0.
// On a 16-bit bus the status byte is placed in bus order and the codes in
// byte order (an ECC byte ends up in the other byte of its word).
//
// Runs on any block count: the Monahans composite builds it on the blocks
// above its own area.
#include <cstdio>

#include "BBMgr_Datalight_v3.h"
#include "LM_Phapi.h"
#include "codes/DclEcc.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Datalight_v41";
constexpr std::uint16_t kLineBmpCopy = 355;
constexpr std::uint8_t kBlockStatusGood = 0x0F;

}  // namespace

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrDatalight_v41>(params); }

    explicit BBMgrDatalight_v41(BB_SCHEME_CTOR_PARAMS)
        : BBMgrDatalight_v3(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgrDatalight_v41 construct\n");
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
    ~BBMgrDatalight_v41() override { dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

    std::uint16_t m_wECC1Pos = 12;  // spare byte of the first code copy
    std::uint16_t m_wECC2Pos = 8;   // spare byte of the second
    std::uint16_t m_wBlockStatusPos = 7;
    bool m_bHardwareECC = false;  // no software codes in the BMP page
    bool m_bHeaderECC = true;     // status byte and codes added at all

private:
    void AddStatusAndCodes(std::uint8_t* page);
};

void BBMgrDatalight_v41::Initialize()
{
    dbgprintf("BBMgrDatalight_v41 Initialize()\n");
    BBMgrDatalight_v3::Initialize();

    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t spare = m_spare_sz_bytes;
    m_wECC1Pos = 12;
    m_wECC2Pos = 8;
    std::uint32_t value = 0;
    if (api->SFValueGet("ECC1 store from", &value) && value <= spare - 3) m_wECC1Pos = static_cast<std::uint16_t>(value);
    if (api->SFValueGet("ECC2 store from", &value) && value <= spare - 3) m_wECC2Pos = static_cast<std::uint16_t>(value);
    m_wBlockStatusPos = static_cast<std::uint16_t>(m_wECC2Pos - 1);
    if (api->SFValueGet("Hardware ECC", &value) && value == 1) {
        m_bHardwareECC = true;
        m_wBlockStatusPos = 3;
    }
    // Read after "Hardware ECC", so it overrides that position too.
    if (api->SFValueGet("Block Status Position", &value)) m_wBlockStatusPos = static_cast<std::uint16_t>(value);

    char line[120];
    if (m_bHardwareECC) {
        api->EvtLogPost("HW ECC will be used for the header.");
    } else {
        std::snprintf(line, sizeof line, "Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                      m_wECC1Pos, m_wECC2Pos);
        api->EvtLogPost(line);
    }
    if (m_wBlockStatusPos < spare) {
        std::snprintf(line, sizeof line,
                      "Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_wBlockStatusPos);
        api->EvtLogPost(line);
    }
    if (api->SFValueGet("FlashFX: Header ECC", &value) && value == 0) m_bHeaderECC = false;
}

void BBMgrDatalight_v41::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& window)
{
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
    if (page != 0 || block < m_dwBMPStartBlk) return;
    const std::uint32_t copy = block - m_dwBMPStartBlk;
    if (copy >= 2) ExcErrorMsg(32, kLineBmpCopy, kFile, "assert failed: bmp_copy<2 && bmp_copy>=0");
    mode = DATA_MODE_PER_SKT;
    for (int s = 0; s < 4; ++s) {
        data[s] = m_pBMPBuf[s][copy];
        if (m_bHeaderECC) AddStatusAndCodes(data[s]);
    }
}

void BBMgrDatalight_v41::AddStatusAndCodes(std::uint8_t* page)
{
    const std::uint32_t main = m_mainarea_sz_bytes;
    const std::uint32_t spare = m_spare_sz_bytes;
    if (m_wBlockStatusPos < spare) page[main + m_wBlockStatusPos] = kBlockStatusGood;
    if (m_bHardwareECC) return;

    BBMgr_SwapEndian(page, 0, nullptr, 0);
    const std::uint32_t room = m_wECC1Pos > m_wECC2Pos ? m_wECC1Pos - m_wECC2Pos : m_wECC2Pos - m_wECC1Pos;
    // Only as many sectors as leave the two copies apart.
    for (std::uint32_t j = 0; 512 * j < main && 3 * j + 3 <= room; ++j) {
        std::uint8_t code[3];
        DclEccStore(DclEccGenerate(page + 512 * j, 512), code);
        for (const std::uint32_t start : {std::uint32_t(m_wECC1Pos), std::uint32_t(m_wECC2Pos)})
            if (start + 3 * j <= spare - 3)
                for (unsigned i = 0; i < 3; ++i) page[main + start + 3 * j + i] = code[i];
    }
    BBMgr_SwapEndian(page, 0, nullptr, 0);
}

BB_SCHEME_REGISTER(BBMgrDatalight_v41::Construct, "Datalight FlashFX Pro 4.1", 210);
