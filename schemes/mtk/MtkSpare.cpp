/*
 * Computes the spare bytes of a page from its main area, by the layout that the ECC version picks
 * in RecomputeSpare. Both layouts take their sector count from LargePage and differ in which codes
 * they write and where. They write through raw pointers without range checks, so
 * PageFitsTheLayouts has to hold for the geometry first.
 */
#include "MtkSpare.h"

#include "LittleEndian.h"
#include "codes/MtkEcc.h"

namespace mtk {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kLargePage = 2048;

bool LargePage(const SpareGeometry& g)
{
    // The unit matters on a 16-bit bus: 1024 words are 2048 bytes, which is large for the WCT form
    // but not for File Trans.
    return (g.form == SpareForm::kFileTrans ? g.page_size : g.MainBytes()) == kLargePage;
}

bool StoresValue(const SpareGeometry& g) { return !(g.form == SpareForm::kWct && g.fmd_version == 0x500); }

void StoreSpareSum(const SpareGeometry& g, std::uint8_t* spare)
{
    const std::uint32_t bytes = g.SpareBytes();
    std::uint32_t sum = 0;
    // Stops before the last half-word, which receives the sum: 64 spare bytes add 31 half-words
    // and store at byte 62. Writing j + 1 keeps the bound from wrapping for a tiny spare.
    for (std::uint32_t j = 0; j + 1 < bytes / 2; ++j) sum += Load16LE(spare + 2 * j);
    Store16LE(spare + bytes - 2, static_cast<std::uint16_t>(sum));
}

}  // namespace

bool PageFitsTheLayouts(const SpareGeometry& g)
{
    return g.MainBytes() >= kSector && g.SpareBytes() >= (LargePage(g) ? 64u : 16u);
}

SpareGeometry SpareGeometry::Of(const BadBlockMgr& mgr, SpareForm form, std::uint32_t fmd_version)
{
    return {mgr.m_page_size, mgr.m_spare_size, mgr.m_dev_word_size, form, fmd_version};
}

void SetSpareAreaValues(const SpareGeometry& g, const std::uint8_t* main, std::uint8_t* spare, bool with_value,
                        int value)
{
    const bool large = LargePage(g);
    // These defaults are the small page without a value; the branches change what differs.
    std::uint32_t sectors = 1, first = 8, step = 0, value_at = 12;
    if (large && !with_value) {
        sectors = 4, first = 44, step = 4;
    } else if (large) {
        sectors = g.form == SpareForm::kFileTrans ? 2 : 4, first = 8, step = 16, value_at = 4;
    } else if (with_value) {
        first = 0;
    }
    for (std::uint32_t i = 0; i < sectors; ++i) GetECCVal(main + kSector * i, spare + first + step * i);
    if (!with_value)
        StoreSpareSum(g, spare);
    else if (StoresValue(g))
        Store32LE(spare + value_at, static_cast<std::uint32_t>(value));
}

void SetSpareAreaValues_Ver2(const SpareGeometry& g, const std::uint8_t* main, std::uint8_t* spare,
                             bool with_spare_ecc, int)
{
    std::uint32_t sectors = 1;
    if (LargePage(g)) sectors = g.form == SpareForm::kFileTrans && with_spare_ecc ? 2 : 4;
    for (std::uint32_t i = 0; i < sectors; ++i) {
        std::uint8_t* group = spare + 16 * i;
        make_ecc_256_ECC2(group + 8, main + kSector * i);
        make_ecc_256_ECC2(group + 11, main + kSector * i + 256);
        // Covers group bytes 0 to 7 as the buffer holds them, so they must be final by now.
        if (with_spare_ecc) make_ecc_8_ECC2(group + 14, group);
    }
}

void RecomputeSpare(const SpareGeometry& g, std::uint32_t ecc_version, std::uint8_t* page, bool flag, int value)
{
    if (ecc_version == 2)
        SetSpareAreaValues_Ver2(g, page, page + g.MainBytes(), flag, value);
    else
        SetSpareAreaValues(g, page, page + g.MainBytes(), flag, value);
}

}  // namespace mtk
