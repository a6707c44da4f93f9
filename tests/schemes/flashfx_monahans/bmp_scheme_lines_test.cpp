// What each block-map scheme carries of its own: the odd-parity rule with
// its source lines, the check of the BMP copy asked for, and its destructor
// lines.  The 4.1 schemes use the lines of the 3.0 scheme they derive from.
#include <gtest/gtest.h>

#include <string>

#include "FlashFxBmp.h"
#include "flashfx_on_host.h"

namespace {

using fxtest::FxScheme;
using scheme_test::ExpectRaise;

struct Lines {
    std::uint32_t id;
    std::uint16_t parity16, parity32, bmp_copy;
    std::uint32_t past_the_copies;  // the first logical block after BMP copy 1
    const char* destructor;
};

const Lines kLines[] = {
    {76, 1360, 1317, 1199, 1002, "BBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
    {141, 1293, 1250, 1113, 1006, "BBMgr_TI_XL_FFX3: dtor\nBadBlockMgr: dtor\n"},
    {142, 1190, 1147, 1029, 1002, "BBMgrDatalight_v3MVECC: dtor\nBadBlockMgr: dtor\n"},
    {210, 1360, 1317, 1199, 1002, "BBMgrDatalight_v41 Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
    {212, 1360, 1317, 1199, 1002, "BBMgrDatalight_v41_OMAP Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
};

TEST(BmpSchemes, OddParityInBothWidths)
{
    FxScheme s;
    auto& fx = dynamic_cast<BBMgr_FlashFxBmp&>(s.Build(76));
    const struct {
        std::uint32_t value;
        int bit;
        std::uint32_t stored;
    } words[] = {{0x3E8, 31, 0x800003E8}, {0x7, 31, 0x7}, {0x11, 15, 0x8011}, {0x800003E8, 31, 0x800003E8}};
    for (const auto& w : words) {
        std::uint32_t v = w.value;
        fx.InsertParityBit(v, 1, w.bit);
        EXPECT_EQ(v, w.stored) << std::hex << w.value;
    }
    std::uint16_t half = 0x18;
    fx.InsertParityBit(half, 1, 15);
    EXPECT_EQ(half, 0x8018);
    half = 0x8019;  // the bit is recomputed, not kept
    fx.InsertParityBit(half, 1, 15);
    EXPECT_EQ(half, 0x0019);
    // Any other `odd` gives even parity.
    std::uint32_t even = 0x3E8;
    fx.InsertParityBit(even, 0, 31);
    EXPECT_EQ(even, 0x3E8u);
}

TEST(BmpSchemes, ConsistencyChecksRaiseWithEachSchemesLines)
{
    for (const Lines& l : kLines) {
        SCOPED_TRACE("ID " + std::to_string(l.id));
        FxScheme s;
        auto& fx = dynamic_cast<BBMgr_FlashFxBmp&>(s.Build(l.id));
        std::uint16_t half = 0;
        std::uint32_t word = 0;
        for (int bit : {-1, 16}) {
            ExpectRaise([&] { fx.InsertParityBit(half, 1, bit); }, 553, "parity bit location invalid");
            EXPECT_EQ(s.Host().LastException()->line, l.parity16);
        }
        for (int bit : {-1, 32}) {
            ExpectRaise([&] { fx.InsertParityBit(word, 1, bit); }, 553, "parity bit location invalid");
            EXPECT_EQ(s.Host().LastException()->line, l.parity32);
        }
        ExpectRaise([&] { s.PageData(l.past_the_copies, 0); }, 32, "assert failed: bmp_copy<2 && bmp_copy>=0");
        EXPECT_EQ(s.Host().LastException()->line, l.bmp_copy);
        // Its other pages are the blank page, asked for or not.
        EXPECT_EQ(s.PageFor(l.past_the_copies, 1, 0), fxtest::Bytes(2112, 0xFF));
        EXPECT_EQ(s.Destroy(), l.destructor);
    }
}

}  // namespace
