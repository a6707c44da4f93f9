// The MTK schemes in the registry: their listing lines byte for byte, in
// listing order, and the event-log line of the scheme each ID builds.
#include <gtest/gtest.h>

#include <string>

#include "bbm_fixture.h"
#include "mtk_fixture.h"
#include "mtk_im_file.h"
#include "mtk_wct_fixture.h"
#include "scheme_on_host.h"

namespace {

struct Entry {
    std::uint32_t id;
    const char* name;
    const char* line;
};

const Entry kEntries[] = {
    {99, "MTK File Trans format",
     "    MTK File Trans format         \tID=0x63  FileName=mtk/BBMgr_MTK.cpp   \n"},
    {157, "MTK NAND FDM 4.5", "    MTK NAND FDM 4.5              \tID=0x9D  FileName=mtk/BBMgr_MTK_FDM45.cpp\n"},
    {178, "MTK WCT/SE2/CS5 Style", "    MTK WCT/SE2/CS5 Style         \tID=0xB2  FileName=mtk/BBMgr_MTK_WCT.cpp\n"},
    {185, "MTK WCT/SE2/CS5 Style V306",
     "    MTK WCT/SE2/CS5 Style V306    \tID=0xB9  FileName=mtk/BBMgr_MTK_WCT_V306.cpp\n"},
    {232, "MTK WCT/SE2/CS5 Style V310",
     "    MTK WCT/SE2/CS5 Style V310    \tID=0xE8  FileName=mtk/BBMgr_MTK_WCT_V310.cpp\n"},
};

TEST(MtkRegistry, ListsEachSchemeInItsPlace)
{
    scheme_test::SchemeOnHost s;
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
}

TEST(MtkRegistry, EachIdBuildsItsSchemeUnderItsNameAndLeavesNothingBehind)
{
    for (const Entry& e : kEntries) {
        if (e.id != 99 && e.id != 157) continue;
        scheme_test::SchemeOnHost s;
        s.params.pages_per_blk = 1;
        mtktest::SetPartitions(s.Host(), e.id, {{0, 4, 1, 0}, {4, 4, 1, 1}, {12, 256, 0, 2, 2}});
        s.Host().SetValue("Version", 2);
        s.Host().SetValue("Feature set", 0);
        s.Host().SetImage(mtktest::PlacementImage(2112, 15, {0, 1}));
        ose::ConsoleClear();
        s.Build(e.id);
        EXPECT_EQ(s.Host().EventLog().back(), std::string("Bad blocking scheme = ") + e.name);
        const std::string ctor = std::string(e.id == 99 ? "BBMgr_MTK" : "BBMgr_MTK_FDM45") + ": ctor\n";
        EXPECT_NE(ose::ConsoleText().find(ctor), std::string::npos);
        EXPECT_EQ(s.PowerUp({{7, 0x1}}), 0);
        const std::string dtor = s.Destroy();
        EXPECT_EQ(dtor.rfind(std::string(e.id == 99 ? "BBMgr_MTK" : "BBMgr_MTK_FDM45") + ": dtor\n", 0), 0u) << dtor;
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
}

TEST(MtkRegistry, TheWctSchemesBuildUnderTheirNamesAndLeaveNothingBehind)
{
    struct Row {
        std::uint32_t id;
        const char* ctor;  // the debug line of the constructor, if the scheme prints one
        const char* dtor;
    };
    for (const Row& r : {Row{178, "BBMgr_MTK_WCT: ctor\n", "BBMgr_MTK_WCT: dtor\n"}, Row{185, nullptr, nullptr},
                         Row{232, "BBMgr_MTK_WCT_V310::Initialize() pageSize 2048 fdmVer 1280 \n", nullptr}}) {
        SCOPED_TRACE(r.id);
        scheme_test::SchemeOnHost s;
        const char* name = nullptr;
        for (const Entry& e : kEntries)
            if (e.id == r.id) name = e.name;
        if (r.id == 232) {
            imtest::ImFile im;
            im.pages = 64;
            im.regions = {{1, 2}};
            im.images = {{3, 2}};
            im.control = {0, 1, 2, 3, 4, 5, 6, 7};
            s.Host().SetImage(im.Build(5));
        } else {
            wcttest::Settings settings;
            settings.map_table_offset = 2112;
            settings.parts = {{0, 2}, {2, 2}};
            wcttest::Apply(s.Host(), settings);
            s.Host().SetImage(mtktest::Bytes(4 * 2112, 0));
            s.params.pages_per_blk = 1;
        }
        ose::ConsoleClear();
        s.Build(r.id);
        EXPECT_EQ(s.Host().EventLog().back(), std::string("Bad blocking scheme = ") + name);
        if (r.ctor) {
            EXPECT_NE(ose::ConsoleText().find(r.ctor), std::string::npos);
        } else {
            EXPECT_EQ(ose::ConsoleText().find("WCT"), std::string::npos) << "V306 prints no traces";
        }
        EXPECT_EQ(s.PowerUp({{7, 0x1}}), 0);
        const std::string dtor = s.Destroy();
        if (r.dtor) {
            EXPECT_EQ(dtor.rfind(r.dtor, 0), 0u) << dtor;
        }
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
}

}  // namespace
