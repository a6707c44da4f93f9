// "FlashFX Pro 4.1 with OMAP" (unique ID 212): "Datalight FlashFX Pro 3.0"
// whose BMP pages carry one status byte, 0x00 at spare byte 3 (placed in
// byte order), and whose blocks from "OMAP ECC Block Cnt" (default 4) on
// are programmed with the controller's on-chip ECC.  "ECC store from"
// (default 2, below S - 3 * (M / 512)) is checked and logged only.
#include <cstdio>

#include "BBMgr_Datalight_v3.h"
#include "ose.h"

namespace {

constexpr std::uint32_t kStatusAt = 3;

}  // namespace

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgrDatalight_v41_OMAP>(params);
    }

    explicit BBMgrDatalight_v41_OMAP(BB_SCHEME_CTOR_PARAMS)
        : BBMgrDatalight_v3(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgrDatalight_v41_OMAP construct\n");
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override { return BBMgrDatalight_v3::BadBlocksReadNotify(); }
    // 0 below "OMAP ECC Block Cnt" (a signed comparison), 15 from there on.
    std::uint8_t QueryExpOnChipECCState(int block) override
    {
        return block < static_cast<int>(m_dwOMAPECCBlockCnt) ? 0 : 15;
    }
    ~BBMgrDatalight_v41_OMAP() override { dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

    std::uint16_t m_wECCStorePos = 2;
    std::uint32_t m_dwOMAPECCBlockCnt = 4;
};

void BBMgrDatalight_v41_OMAP::Initialize()
{
    dbgprintf("BBMgrDatalight_v41_OMAP Initialize()\n");
    BBMgrDatalight_v3::Initialize();

    FlashProgAPI* api = m_flashapi_p;
    m_dwOMAPECCBlockCnt = 4;
    api->SFValueGet("OMAP ECC Block Cnt", &m_dwOMAPECCBlockCnt);

    m_wECCStorePos = 2;
    const std::int64_t limit = std::int64_t(m_spare_sz_bytes) - 3 * (m_mainarea_sz_bytes / 512);
    std::uint32_t value = 0;
    char line[120];
    if (api->SFValueGet("ECC store from", &value)) {
        if (value < limit) {
            m_wECCStorePos = static_cast<std::uint16_t>(value);
        } else {
            std::snprintf(line, sizeof line, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                          static_cast<int>(value), static_cast<int>(limit - 1));
            api->EvtLogPost(line);
        }
    }
    std::snprintf(line, sizeof line, "OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_wECCStorePos);
    api->EvtLogPost(line);
}

void BBMgrDatalight_v41_OMAP::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                          std::uint8_t* data[4], ImagePageInfo& window)
{
    BBMgrDatalight_v3::PageDataGet(block, page, mode, data, window);
    if (page != 0 || block < m_dwBMPStartBlk) return;
    // The copy number was checked by the base.
    const std::uint32_t copy = block - m_dwBMPStartBlk;
    mode = DATA_MODE_PER_SKT;
    for (int s = 0; s < 4; ++s) {
        std::uint8_t* buffer = m_pBMPBuf[s][copy];
        data[s] = buffer;
        BBMgr_SwapEndian(buffer, 0, nullptr, 0);
        buffer[m_mainarea_sz_bytes + kStatusAt] = 0x00;
        BBMgr_SwapEndian(buffer, 0, nullptr, 0);
    }
}

BB_SCHEME_REGISTER(BBMgrDatalight_v41_OMAP::Construct, "FlashFX Pro 4.1 with OMAP", 212);
