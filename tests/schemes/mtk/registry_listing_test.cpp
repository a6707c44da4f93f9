// The MTK schemes in the registry: their listing lines byte for byte, in
// listing order, and the event-log line of the scheme each ID builds.
#include <gtest/gtest.h>

#include <string>

#include "bbm_fixture.h"
#include "mtk_fixture.h"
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
};

TEST(MtkRegistry, ListsEachSchemeInItsPlace)
{
    scheme_test::SchemeOnHost s;
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
}

TEST(MtkRegistry, EachIdBuildsItsSchemeUnderItsNameAndLeavesNothingBehind)
{
    for (const Entry& e : kEntries) {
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

}  // namespace
