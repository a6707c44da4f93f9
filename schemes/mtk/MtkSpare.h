// The spare area the MTK NAND drivers expect on a page the MTK schemes
// build or patch: the codes of bbm/codes/MtkEcc.h over the main area,
// placed by one of two layouts, in one of two forms.
//
// Offsets are spare bytes from the first spare byte.  "2048" below means a
// 2048-byte page as the form tests it: the File Trans form ("MTK File Trans
// format", "MTK NAND FDM 4.5") on the main area in bus words, the WCT form
// (the WCT schemes) on the main area in bytes.
//
// Layout 1, SetSpareAreaValues: 4-byte GetECCVal codes of the 512-byte
// sectors from the page's start.
//   2048, no value:   sectors 0-3, code i at 44 + 4i; the spare sum
//   2048, value:      File Trans: sectors 0-1, code i at 8 + 16i; WCT:
//                     sectors 0-3 likewise; the value at 4..7 (WCT: not
//                     with FMD version 0x500); no sum
//   other, no value:  sector 0, code at 8..11; the spare sum
//   other, value:     sector 0, code at 0..3; the value at 12..15 (WCT: not
//                     with FMD version 0x500); no sum
// The value is 32-bit little-endian.  The spare sum: the spare's 16-bit
// little-endian half-words but the last, added modulo 65536 after the codes
// are placed, stored little-endian in the last two spare bytes.
//
// Layout 2, SetSpareAreaValues_Ver2: per sector i a 16-byte group at 16i;
// the two 3-byte make_ecc_256_ECC2 codes of the sector's halves at 16i + 8
// and 16i + 11, then, with the spare code, make_ecc_8_ECC2 of group bytes
// 0..7 at 16i + 14.  Sectors: 2048: File Trans 4, or 2 with the spare
// code; WCT 4; other: 1.  No sum, no value.
//
// Bytes not named keep what the buffer holds.  Pure functions of the bytes
// and the geometry; nothing allocates, nothing fails.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

namespace mtk {

enum class SpareForm { kFileTrans, kWct };

struct SpareGeometry {
    std::uint32_t page_size;      // main area, bus words
    std::uint32_t spare_size;     // spare area, bus words
    std::uint32_t dev_word_size;  // bytes per bus word, 1 or 2
    SpareForm form;
    std::uint32_t fmd_version;    // WCT form: 0x500 stores no value

    std::uint32_t MainBytes() const { return page_size * dev_word_size; }
    std::uint32_t SpareBytes() const { return spare_size * dev_word_size; }

    // The scheme's geometry in `form`.
    static SpareGeometry Of(const BadBlockMgr& mgr, SpareForm form, std::uint32_t fmd_version = 0);
};

// Whether pages of this geometry hold what the layouts and the MTK pages
// write: a 512-byte sector and the spare bytes the layouts name (64 on a
// 2048-byte page, else 16).
bool PageFitsTheLayouts(const SpareGeometry& g);

// Layout 1 (see above); `value` with `with_value`, else the sum.
void SetSpareAreaValues(const SpareGeometry& g, const std::uint8_t* main, std::uint8_t* spare, bool with_value,
                        int value);
// Layout 2 (see above); `value` is not read.
void SetSpareAreaValues_Ver2(const SpareGeometry& g, const std::uint8_t* main, std::uint8_t* spare,
                             bool with_spare_ecc, int value);
// Layout 2 for ECC version 2, else layout 1, over a whole page buffer (the
// spare right behind the main area).
void RecomputeSpare(const SpareGeometry& g, std::uint32_t ecc_version, std::uint8_t* page, bool flag, int value);

}  // namespace mtk
