// The relocation schemes in the registry: listing lines byte for byte, in
// listing order, and the scheme each ID builds under its name.
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm_fixture.h"
#include "scheme_on_host.h"

namespace {

struct Entry {
    std::uint32_t id;
    const char* name;
    const char* line;  // the registry's listing line
};

// In the registry's listing order.
const Entry kEntries[] = {
    {39, "Skip PalmOne", "    Skip PalmOne                  \tID=0x27  FileName=relocation/BBMgr_Skip_PalmOne.cpp\n"},
    {93, "Palm MultiPartition",
     "    Palm MultiPartition           \tID=0x5D  FileName=relocation/BBMgr_Palm_MultiPartition.cpp\n"},
    {127, "PAN No Map style",
     "    PAN No Map style              \tID=0x7F  FileName=relocation/BBMgr_PAN_No_Map.cpp\n"},
    {214, "MTK_MTD_MP", "    MTK_MTD_MP                    \tID=0xD6  FileName=relocation/BBMgr_TD_HIFFS.cpp\n"},
    {169, "PAN No Map Config style",
     "    PAN No Map Config style       \tID=0xA9  FileName=relocation/BBMgr_PAN_No_Map_Config.cpp\n"},
    {218, "HYUNDAI", "    HYUNDAI                       \tID=0xDA  FileName=relocation/BBMgr_HyundaiTelecom.cpp\n"},
};

TEST(RelocationRegistry, ListsEachSchemeInItsPlace)
{
    scheme_test::SchemeOnHost s;
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
    const std::string listing = ose::ConsoleText();
    // ID 214 shares its name with the partition scheme 213, listed before it.
    EXPECT_LT(listing.find("ID=0xD5  FileName=partition/BBMgr_MTK_MTD_MP.cpp"), listing.find("ID=0xD6"));
}

TEST(RelocationRegistry, EachIdBuildsItsSchemeUnderItsName)
{
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        scheme_test::SchemeOnHost s;
        s.Host().SetValue("PMP: BootCode Parition MaxBB", 2);
        s.Host().SetValue("PMP: Tokens Parition MaxBB", 2);
        s.Host().SetValue("PMP: Tokens Parition Physical Block starts", 10);
        s.Host().SetValue("PMP: OS Image Parition Physical Block starts", 100);
        s.Build(e.id);
        const auto& log = s.Host().EventLog();
        EXPECT_NE(std::find(log.begin(), log.end(), std::string("Bad blocking scheme = ") + e.name), log.end());
        EXPECT_EQ(s.PowerUp({{100, 0x1}}), 0);
        EXPECT_TRUE(s.Host().FailReports().empty());
        s.Destroy();
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
}

}  // namespace
