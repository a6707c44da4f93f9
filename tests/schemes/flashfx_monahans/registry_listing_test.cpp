// The FlashFX schemes in the registry: listing lines byte for byte, in
// listing order, and the event-log line of the scheme each ID builds.
#include <gtest/gtest.h>

#include <string>

#include "bbm_fixture.h"
#include "scheme_on_host.h"

namespace {

// One scheme as the registry knows it. The listing line repeats the ID in hexadecimal, 76 as 0x4C,
// and pads the name with spaces to 30 characters before the tab, so a changed name or ID has to be
// changed in both places.
struct Entry {
    std::uint32_t id;
    const char* name;
    const char* line;  // the registry's listing line
};

// In the registry's listing order.
const Entry kEntries[] = {
    {76, "Datalight FlashFX Pro 3.0",
     "    Datalight FlashFX Pro 3.0     \tID=0x4C  FileName=flashfx_monahans/BBMgr_Datalight_v3.cpp\n"},
    {141, "TI X-Loader and FFX3.0",
     "    TI X-Loader and FFX3.0        \tID=0x8D  FileName=flashfx_monahans/BBMgr_TI_XL_FFX3.cpp\n"},
    {142, "FlashFX Pro 3.0 with MarvelECC",
     "    FlashFX Pro 3.0 with MarvelECC\tID=0x8E  FileName=flashfx_monahans/BBMgr_Datalight_v3_MVECC.cpp\n"},
    {206, "Datalight FlashFX Pro 3.3",
     "    Datalight FlashFX Pro 3.3     \tID=0xCE  FileName=flashfx_monahans/BBMgr_Datalight_v33.cpp\n"},
    {208, "FlashFX Pro 3.3 with BCM5892",
     "    FlashFX Pro 3.3 with BCM5892  \tID=0xD0  FileName=flashfx_monahans/BBMgr_Datalight_v33_BCM5892.cpp\n"},
    {210, "Datalight FlashFX Pro 4.1",
     "    Datalight FlashFX Pro 4.1     \tID=0xD2  FileName=flashfx_monahans/BBMgr_Datalight_v41.cpp\n"},
    {212, "FlashFX Pro 4.1 with OMAP",
     "    FlashFX Pro 4.1 with OMAP     \tID=0xD4  FileName=flashfx_monahans/BBMgr_Datalight_v41_OMAP.cpp\n"},
};

TEST(FlashFxRegistry, ListsEachSchemeInItsPlace)
{
    scheme_test::SchemeOnHost s;
    // Checks the order as well as the text, so a new scheme has to go into kEntries at its listing
    // position.
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
}

TEST(FlashFxRegistry, EachIdBuildsItsSchemeUnderItsName)
{
    for (const Entry& e : kEntries) {
        // A new host for each ID keeps the event logs apart; with a shared one, front() would go
        // on returning the first scheme's line.
        scheme_test::SchemeOnHost s;
        s.Host().SetSocketsInJob(0xF);
        s.Build(e.id);
        EXPECT_EQ(s.Host().EventLog().front(), std::string("Bad blocking scheme = ") + e.name) << e.id;
    }
}

}  // namespace
