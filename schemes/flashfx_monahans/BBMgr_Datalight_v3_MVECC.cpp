// "FlashFX Pro 3.0 with MarvelECC" (unique ID 142): "Datalight FlashFX Pro
// 3.0" for Marvell targets.  The same reserve (D * 24 / 1024), translation
// and page fields; the BMP copies sit right below the bad blocks at the very
// top of the device (FlashFxBmp.h, WalkTop), replacements are taken downward
// from just below them, and each copy carries the Marvell 6-byte code of
// each 512-byte sector at spare bytes 40 + 6j (MonahansEcc.h), so the spare
// must hold 40 + 6 * (M / 512) bytes.
#include <memory>

#include "FlashFxBmp.h"
#include "codes/MonahansEcc.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Datalight_v3_MVECC";
constexpr FlashFxLines kLines = {251, 254, 257, 260, 305, 316, 1029, 1190, 1147};

}  // namespace

class BBMgrDatalight_v3MVECC : public BBMgr_FlashFxBmp {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgrDatalight_v3MVECC>(params);
    }

    explicit BBMgrDatalight_v3MVECC(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_FlashFxBmp(BB_SCHEME_CTOR_ARGS, kFile, kLines)
    {
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        TranslateThroughReplacements(logical, phys);
    }
    std::uint32_t NumBlocksProgGet() override { return m_dwBMPStartBlk + 2; }
    std::uint32_t NumBlocksReadGet() override { return m_dwBMPStartBlk; }
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t) override { return BmpWordsProg(block); }
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t, std::uint32_t) override { return BmpWordsRead(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BmpPageData(block, page, mode, data, window);
    }
    int BadBlocksReadNotify() override
    {
        if (BadBlockMgr::BadBlocksReadNotify()) return 1;
        return BMPBufferGenerate();
    }
    void NewImageDataNotify() override {}
    int HasSpecialBBmark() override { return m_dev_word_size == 2; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgrDatalight_v3MVECC() override { dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

    // Each socket's map, replacements and both copies with their sector
    // codes; 1 when a failure report left no active socket.
    virtual int BMPBufferGenerate();
};

void BBMgrDatalight_v3MVECC::Initialize()
{
    // The sector codes would end past a smaller spare.
    if (m_spare_sz_bytes < kMonahansEccSpareAt + 6 * (m_mainarea_sz_bytes / 512))
        Raise(553, __LINE__, kFile, "Only Large page devices supportted by this BBM now");
    InitializeWithReserveOf24In1024();
}

int BBMgrDatalight_v3MVECC::BMPBufferGenerate()
{
    std::unique_ptr<std::uint32_t[]> map(new std::uint32_t[MapEntries()]);
    int answer = 0;
    for (unsigned s = 0; s < 4; ++s) {
        ClearReplacements(s);
        for (std::uint32_t k = 0; k < MapEntries(); ++k) map[k] = kEntryFree;
        const bool rejected = CheckMapCapacity(s, &answer);
        std::uint32_t used = 0;
        const std::int64_t top = WalkTop(s, map.get(), &used);
        if (PlaceCopiesAtTop(s, map.get(), top, rejected, &answer))
            ReplaceBelowTop(s, map.get(), used, 0, false, rejected, &answer);
        BuildBmpCopies(s, m_dev_blocks - m_dwRBABlkAmount, m_blk_bad_max, map.get());
        for (std::uint8_t* copy : m_pBMPBuf[s]) ECC_Monahans_6BYTE_Place(copy, m_mainarea_sz_bytes, m_dev_word_size);
    }
    return answer;
}

BB_SCHEME_REGISTER(BBMgrDatalight_v3MVECC::Construct, "FlashFX Pro 3.0 with MarvelECC", 142);
