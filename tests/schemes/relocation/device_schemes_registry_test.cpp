// Lexmark RBA, the Voicemate2 pair, the ICERA pair, Motorola NAND and
// Pantech in the registry: listing lines byte for byte, in listing order,
// the event-log line of the scheme each ID builds, and each built in the
// pool beside the engine and the hardware object (the 32-bit target's pool
// is the real 14336 bytes).
#include <gtest/gtest.h>

#include <string>

#include "bbm_fixture.h"
#include "sim_fixture.h"

namespace {

struct Entry {
    std::uint32_t id;
    const char* name;
    const char* line;  // the registry's listing line
};

// In the registry's listing order.
const Entry kEntries[] = {
    {51, "Voicemate2", "    Voicemate2                    \tID=0x33  FileName=relocation/BBMgr_Voicemate2.cpp\n"},
    {65, "Voicemate2", "    Voicemate2                    \tID=0x41  FileName=relocation/BBMgr_Voicemate2_1_27.cpp\n"},
    {152, "BBM ICERA", "    BBM ICERA                     \tID=0x98  FileName=relocation/BBMgr_ICERA.cpp\n"},
    {174, "Motorola NAND",
     "    Motorola NAND                 \tID=0xAE  FileName=relocation/BBMgr_Motorola_NAND.cpp\n"},
    {222, "Lexmark RBA style",
     "    Lexmark RBA style             \tID=0xDE  FileName=relocation/BBMgr_Lexmark_RBA.cpp\n"},
    {240, "BBM ICERA 4bit ECC",
     "    BBM ICERA 4bit ECC            \tID=0xF0  FileName=relocation/BBMgr_ICERA_4bitECC.cpp\n"},
    {118, "Pantech Bad Block Management",
     "    Pantech Bad Block Management  \tID=0x76  FileName=relocation/BBMgr_PantechH9_Skip.cpp\n"},
};

class DeviceSchemesRegistry : public bbmtest::SchemeTest {};

TEST_F(DeviceSchemesRegistry, ListsEachSchemeInItsPlace)
{
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
}

TEST_F(DeviceSchemesRegistry, EachIdBuildsItsSchemeUnderItsName)
{
    for (const Entry& e : kEntries) {
        BadBlockMgr* scheme = Build(e.id);
        EXPECT_EQ(p.Host().EventLog().back(), std::string("Bad blocking scheme = ") + e.name) << e.id;
        scheme->DeleteObj();
    }
}

TEST(DeviceSchemesPool, EachFitsThePoolAfterTheEngineAndTheHardwareObject)
{
    SimBench bench;
    bench.AttachHardware();
    const int below = LM_Phapi::PoolBlocksInUse();
    BadBlockMgr::BB_SCHEME_PARAMS params = bbmtest::DeviceParams(&bench.Host());
    for (const Entry& e : kEntries) {
        BadBlockMgr::BBQueryFunc query = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(e.id), &query)) << e.id;
        BadBlockMgr* s = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &s)) << e.id;
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), below + 1) << e.id;
        s->DeleteObj();
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), below) << e.id;
    }
}

}  // namespace
