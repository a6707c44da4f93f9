// "FlashFX Pro 3.3 with BCM5892" (unique ID 208): "Datalight FlashFX Pro 3.3"
// whose header pages also carry, for the Broadcom boot ROM, a marker in the
// spare area, the inverted software code (NandSwEcc.h) of each 512-byte
// sector from "ECC store from" on and a 2-byte code of the marker bytes.
//
// Spare bytes of a header page (sp), in byte order:
//   512-byte page:  sp[0..3] 42 64 D9 12, sp[4] 0F, the spare code over sp[0..7]
//   2048-byte page: sp[1] 0F, sp[2..5] 42 64 D9 12, the spare code over sp[0..31]
//   sp[pos + 3k .. + 2]: sector k's code, low byte first (pos default 32, or
//   8 on 512-byte pages); sp[pos + 3n], sp[pos + 3n + 1] (n sectors): the
//   spare code's P1 P2 P4 LPo(0..4), then P1' P2' P4' LPe(0..4), inverted.
// "ECC store from" is taken only where the spare code still fits.
#include <cstdio>
#include <cstring>

#include "BBMgr_Datalight_v33.h"
#include "codes/NandSwEcc.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Datalight_v33_BCM5892";
constexpr std::uint16_t kLinePageSize = 553;
const std::uint8_t kMarker[4] = {0x42, 0x64, 0xD9, 0x12};

}  // namespace

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgrDatalight_v33_BCM5892>(params);
    }

    explicit BBMgrDatalight_v33_BCM5892(BB_SCHEME_CTOR_PARAMS)
        : BBMgrDatalight_v33(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgrDatalight_v33_BCM5892 construct\n");
    }

    void Initialize() override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override { return BBMgrDatalight_v33::BadBlocksReadNotify(); }
    ~BBMgrDatalight_v33_BCM5892() override { dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

    std::uint16_t m_wECCStorePos = 32;

private:
    void AddBootRomCodes(std::uint8_t* page);
};

void BBMgrDatalight_v33_BCM5892::Initialize()
{
    dbgprintf("BBMgrDatalight_v33_BCM5892 Initialize()\n");
    BBMgrDatalight_v33::Initialize();
    m_wECCStorePos = m_mainarea_sz_bytes == 512 ? 8 : 32;
    const std::int64_t limit = std::int64_t(m_spare_sz_bytes) - 3 * (m_mainarea_sz_bytes / 512);
    std::uint32_t value = 0;
    char line[120];
    if (m_flashapi_p->SFValueGet("ECC store from", &value)) {
        // At limit - 1 the spare code's second byte would fall past the spare.
        if (value < limit - 1) {
            m_wECCStorePos = static_cast<std::uint16_t>(value);
        } else {
            std::snprintf(line, sizeof line, "WARNNING! The value %d of [ECC store from] is invalid, max #%d allowed\n",
                          static_cast<int>(value), static_cast<int>(limit - 2));
            m_flashapi_p->EvtLogPost(line);
        }
    }
    std::snprintf(line, sizeof line, "ECC result store from #%d byte of spare area, 0 based.\n", m_wECCStorePos);
    m_flashapi_p->EvtLogPost(line);
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                             std::uint8_t* data[4], ImagePageInfo& window)
{
    BBMgrDatalight_v33::PageDataGet(block, page, mode, data, window);
    if (!IsHeaderPage(block, page)) return;
    for (unsigned s = 0; s < 4; ++s) AddBootRomCodes(data[s]);
}

void BBMgrDatalight_v33_BCM5892::AddBootRomCodes(std::uint8_t* page)
{
    const std::uint32_t main = m_mainarea_sz_bytes;
    BBMgr_SwapEndian(page, 0, nullptr, 0);
    std::uint8_t* sp = page + main;
    std::uint32_t covered;
    if (main == 512) {
        std::memcpy(sp, kMarker, 4);
        sp[4] = 0x0F;
        covered = 8;
    } else if (main == 2048) {
        sp[1] = 0x0F;
        std::memcpy(sp + 2, kMarker, 4);
        covered = 32;
    } else {
        Raise(553, kLinePageSize, kFile, "Page size note supported yet!\n");
    }

    const std::uint32_t pos = m_wECCStorePos;
    const std::uint32_t sectors = main / 512;
    for (std::uint32_t k = 0; k < sectors; ++k) {
        const std::uint32_t e = ~NANDCalcSwEcc(page + 512 * k, 512);
        for (unsigned i = 0; i < 3; ++i) sp[pos + 3 * k + i] = static_cast<std::uint8_t>(e >> (8 * i));
    }
    // The padding of 0xFF has even parity: the code covers the first bytes alone.
    std::uint8_t block[512];
    std::memset(block, 0xFF, sizeof block);
    std::memcpy(block, sp, covered);
    const std::uint32_t e = ~NANDCalcSwEcc(block, sizeof block);
    const std::uint8_t t1 = static_cast<std::uint8_t>(e >> 8), t2 = static_cast<std::uint8_t>(e >> 16);
    sp[pos + 3 * sectors] = static_cast<std::uint8_t>(e);
    sp[pos + 3 * sectors + 1] = static_cast<std::uint8_t>((t1 >> 4) | ((t2 & 0x0F) << 4));
    BBMgr_SwapEndian(page, 0, nullptr, 0);
}

BB_SCHEME_REGISTER(BBMgrDatalight_v33_BCM5892::Construct, "FlashFX Pro 3.3 with BCM5892", 208);
