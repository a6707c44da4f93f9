// The relocation schemes in the registry: listing lines byte for byte, in
// listing order, the scheme each ID builds under its name, and each built in
// the pool beside the engine and the hardware object (the 32-bit target's
// pool is the real 14336 bytes).
#include <gtest/gtest.h>

#include <algorithm>

#include "bbm_fixture.h"
#include "scheme_on_host.h"
#include "sim_fixture.h"

namespace {

struct Entry {
    // The key to use: names repeat, as both 51 and 65 are called "Voicemate2".
    std::uint32_t id;
    const char* name;
    // The name is padded to 30 columns before the tab, and the ID is printed in hexadecimal, so
    // 118 appears as 0x76. A change to either the name or the ID has to be made here too.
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

// Lexmark RBA, the Voicemate2 pair, the ICERA pair, Motorola NAND and
// Pantech, which need settings or a larger device to initialise.
const Entry kDeviceEntries[] = {
    {51, "Voicemate2", "    Voicemate2                    \tID=0x33  FileName=relocation/BBMgr_Voicemate2.cpp\n"},
    {65, "Voicemate2", "    Voicemate2                    \tID=0x41  FileName=relocation/BBMgr_Voicemate2_1_27.cpp\n"},
    {152, "BBM ICERA", "    BBM ICERA                     \tID=0x98  FileName=relocation/BBMgr_ICERA.cpp\n"},
    {174, "Motorola NAND", "    Motorola NAND                 \tID=0xAE  FileName=relocation/BBMgr_Motorola_NAND.cpp\n"},
    {222, "Lexmark RBA style",
     "    Lexmark RBA style             \tID=0xDE  FileName=relocation/BBMgr_Lexmark_RBA.cpp\n"},
    {240, "BBM ICERA 4bit ECC",
     "    BBM ICERA 4bit ECC            \tID=0xF0  FileName=relocation/BBMgr_ICERA_4bitECC.cpp\n"},
    {118, "Pantech Bad Block Management",
     "    Pantech Bad Block Management  \tID=0x76  FileName=relocation/BBMgr_PantechH9_Skip.cpp\n"},
};

TEST(RelocationRegistry, ListsEachSchemeInItsPlace)
{
    scheme_test::SchemeOnHost s;
    // The two tables are checked separately, so the order within each one is pinned but not how
    // their entries interleave.
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kDeviceEntries));
    const std::string listing = ose::ConsoleText();
    // ID 214 shares its name with the partition scheme 213, listed before it.
    EXPECT_LT(listing.find("ID=0xD5  FileName=partition/BBMgr_MTK_MTD_MP.cpp"), listing.find("ID=0xD6"));
}

TEST(RelocationRegistry, EachIdBuildsItsSchemeUnderItsName)
{
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        // A fresh host for each scheme keeps settings, log entries and allocations of one from
        // counting for the next.
        scheme_test::SchemeOnHost s;
        // These four are set for every entry, whether its scheme reads them or not, so the loop
        // needs no special case. They have to be there before Build runs Initialize.
        s.Host().SetValue("PMP: BootCode Parition MaxBB", 2);
        s.Host().SetValue("PMP: Tokens Parition MaxBB", 2);
        s.Host().SetValue("PMP: Tokens Parition Physical Block starts", 10);
        s.Host().SetValue("PMP: OS Image Parition Physical Block starts", 100);
        s.Build(e.id);
        const auto& log = s.Host().EventLog();
        // The name is searched for in the whole log because Initialize may log after it: scheme
        // 214, for one, ends with its message on the reserved map blocks.
        EXPECT_NE(std::find(log.begin(), log.end(), std::string("Bad blocking scheme = ") + e.name), log.end());
        // One bad block on DUT 0 is well within the allowance, so no scheme may fail a socket over
        // it.
        EXPECT_EQ(s.PowerUp({{100, 0x1}}), 0);
        EXPECT_TRUE(s.Host().FailReports().empty());
        // The scheme has to be gone before the counts are read, since it occupies pool memory
        // while it lives. Both the pool and the host's heap must then be back at zero.
        s.Destroy();
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
}

TEST(RelocationRegistry, EachDeviceSchemeIdBuildsItsSchemeUnderItsName)
{
    scheme_test::SchemeOnHost s;
    for (const Entry& e : kDeviceEntries) {
        s.Host().SetValue("Bad block handling type", e.id);
        // Construct picks the scheme from the setting just stored. Initialize is deliberately not
        // called, as these schemes would need settings or a larger device for it; the test covers
        // only which class an ID leads to.
        BadBlockMgr* scheme = BadBlockMgr::Construct(&s.params, nullptr);
        // Without Initialize the name is still the newest log entry, so the last line is enough
        // here.
        EXPECT_EQ(s.Host().EventLog().back(), std::string("Bad blocking scheme = ") + e.name) << e.id;
        // The pointer isn't handed to the fixture, so the loop has to release the object itself
        // before building the next one.
        scheme->DeleteObj();
    }
}

TEST(RelocationPool, EachDeviceSchemeFitsThePoolAfterTheEngineAndTheHardwareObject)
{
    SimBench bench;
    bench.AttachHardware();
    // The baseline is taken after the hardware object is attached, so each scheme is tried in the
    // space that really remains beside it and the engine.
    const int below = LM_Phapi::PoolBlocksInUse();
    BadBlockMgr::BB_SCHEME_PARAMS params = bbmtest::DeviceParams(&bench.Host());
    for (const Entry& e : kDeviceEntries) {
        // Both pointers start as null in each round, so nothing from the previous scheme can be
        // mistaken for a result.
        BadBlockMgr::BBQueryFunc query = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(e.id), &query)) << e.id;
        BadBlockMgr* scheme = nullptr;
        // The lookup turns the ID into the scheme's query function, and this call uses that
        // function to build the object. It answers false rather than true when it fails, which a
        // scheme too big for the remaining pool would bring about.
        ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &scheme)) << e.id;
        // The object must take exactly one pool block, and deleting it must restore the baseline;
        // otherwise the next scheme would be measured in a pool that is already partly used.
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), below + 1) << e.id;
        scheme->DeleteObj();
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), below) << e.id;
    }
}

}  // namespace
