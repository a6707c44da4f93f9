// The MTK spare layouts 1 and 2 in both forms, on a 2048 + 64 and a 512 +
// 16 page (and a 16-bit page of 2048 bytes, which only the WCT form counts
// as large): one table, each row against the layout worked out from the
// codes' definitions, plus the values the layouts' description gives.
#include <gtest/gtest.h>

#include <random>

#include "MtkSpare.h"
#include "mtk_fixture.h"

namespace {

using mtktest::Bytes;
using mtktest::Form;

struct Geometry {
    const char* name;
    std::uint32_t page_words, spare_words, word_bytes;
};
const Geometry kLarge{"2048+64", 2048, 64, 1};
const Geometry kSmall{"512+16", 512, 16, 1};
const Geometry kWide{"1024+32 words", 1024, 32, 2};

struct Row {
    Geometry geometry;
    Form form;
    int layout;
    bool flag;            // with_value (layout 1) or with_spare_ecc (layout 2)
    std::uint32_t fmd;    // WCT form's FMD version
};

mtk::SpareGeometry Of(const Row& r)
{
    return {r.geometry.page_words, r.geometry.spare_words, r.geometry.word_bytes,
            r.form == Form::kFileTrans ? mtk::SpareForm::kFileTrans : mtk::SpareForm::kWct, r.fmd};
}

// The spare the system writes on `page`.
Bytes Applied(const Row& r, Bytes page, std::int32_t value)
{
    const mtk::SpareGeometry g = Of(r);
    std::uint8_t* spare = page.data() + g.MainBytes();
    if (r.layout == 1)
        mtk::SetSpareAreaValues(g, page.data(), spare, r.flag, value);
    else
        mtk::SetSpareAreaValues_Ver2(g, page.data(), spare, r.flag, value);
    return Bytes(page.begin() + g.MainBytes(), page.end());
}

TEST(MtkSpareLayouts, EveryLayoutFormAndGeometryAsItsTableSays)
{
    std::vector<Row> rows;
    for (const Geometry& g : {kLarge, kSmall, kWide})
        for (Form form : {Form::kFileTrans, Form::kWct})
            for (int layout : {1, 2})
                for (bool flag : {false, true}) rows.push_back({g, form, layout, flag, 0x400});
    rows.push_back({kLarge, Form::kWct, 1, true, 0x500});
    rows.push_back({kSmall, Form::kWct, 1, true, 0x500});
    rows.push_back({kLarge, Form::kFileTrans, 1, true, 0x500});  // the File Trans form has no FMD version

    std::mt19937 rng(6101);
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.geometry.name) + (r.form == Form::kFileTrans ? " File Trans" : " WCT") +
                     " layout " + std::to_string(r.layout) + (r.flag ? " flag" : "") + " fmd " + std::to_string(r.fmd));
        const std::uint32_t main_bytes = r.geometry.page_words * r.geometry.word_bytes;
        Bytes page(main_bytes + r.geometry.spare_words * r.geometry.word_bytes);
        for (auto& b : page) b = static_cast<std::uint8_t>(rng());
        const std::uint32_t value = rng();
        const Bytes spare(page.begin() + main_bytes, page.end());
        const bool large = r.form == Form::kFileTrans ? r.geometry.page_words == 2048 : main_bytes == 2048;
        const Bytes want = r.layout == 1
                               ? mtktest::Layout1(page.data(), spare, large, r.form, r.flag, value, r.fmd == 0x500)
                               : mtktest::Layout2(page.data(), spare, large, r.form, r.flag);
        EXPECT_EQ(Applied(r, page, static_cast<std::int32_t>(value)), want);
    }
}

TEST(MtkSpareLayouts, TheDescribedValues)
{
    const Row ft1{kLarge, Form::kFileTrans, 1, false, 0}, wct1{kLarge, Form::kWct, 1, true, 0};
    // An erased page: four codes 00 00 00 00 at 44..59, and 23 half-words of
    // FFFF summed into E9 FF at 62..63.
    Bytes erased(2112, 0xFF);
    Bytes spare = Applied(ft1, erased, 0);
    EXPECT_EQ(Bytes(spare.begin() + 44, spare.begin() + 60), Bytes(16, 0x00));
    EXPECT_EQ(spare[62], 0xE9);
    EXPECT_EQ(spare[63], 0xFF);
    EXPECT_EQ(Bytes(spare.begin(), spare.begin() + 44), Bytes(44, 0xFF));

    // With a value the File Trans form codes sectors 0 and 1 only; WCT all four.
    Bytes page(2112, 0xFF);
    page[1024] = 0x01;  // sector 2 codes to FF 0F 00 00
    spare = Applied({kLarge, Form::kFileTrans, 1, true, 0}, page, 0x12345678);
    EXPECT_EQ(Bytes(spare.begin() + 4, spare.begin() + 8), (Bytes{0x78, 0x56, 0x34, 0x12}));
    EXPECT_EQ(Bytes(spare.begin() + 40, spare.begin() + 44), Bytes(4, 0xFF));
    EXPECT_EQ(Bytes(spare.begin() + 56, spare.begin() + 60), Bytes(4, 0xFF));
    spare = Applied(wct1, page, 0x12345678);
    EXPECT_EQ(Bytes(spare.begin() + 40, spare.begin() + 44), (Bytes{0xFF, 0x0F, 0x00, 0x00}));

    // Layout 2 with the spare code: File Trans groups 0 and 1 only, WCT all four.
    spare = Applied({kLarge, Form::kFileTrans, 2, true, 0}, erased, 0);
    EXPECT_EQ(Bytes(spare.begin() + 32, spare.end()), Bytes(32, 0xFF));
    EXPECT_EQ(Bytes(spare.begin() + 8, spare.begin() + 16), (Bytes{0x7F, 0xF7, 0xFF, 0x7F, 0xF7, 0xFF, 0x7F, 0x7F}));
    spare = Applied({kLarge, Form::kWct, 2, true, 0}, erased, 0);
    EXPECT_EQ(Bytes(spare.begin() + 56, spare.end()), (Bytes{0x7F, 0xF7, 0xFF, 0x7F, 0xF7, 0xFF, 0x7F, 0x7F}));
}

}  // namespace
