// The replacement schemes in the registry: listing lines byte for byte, in
// listing order, and the event-log line of the scheme each ID builds.
#include "bbm_fixture.h"
#include "replacement_settings.h"

namespace {

using bbmtest::SchemeTest;

struct Entry {
    std::uint32_t id;
    const char* name;
    const char* line;  // the registry's listing line
};

// In the registry's listing order.
const Entry kEntries[] = {
    {11, "File System style", "    File System style             \tID=0x B  FileName=replacement/BBMgr_FS.cpp\n"},
    {33, "Samsung GBBM2", "    Samsung GBBM2                 \tID=0x21  FileName=replacement/BBMgr_GBBM2.cpp\n"},
    {28, "Samsung GBBM2_UPCB",
     "    Samsung GBBM2_UPCB            \tID=0x1C  FileName=replacement/BBMgr_GBBM2_UPCB.cpp\n"},
    {16, "Samsung Windows CE style",
     "    Samsung Windows CE style      \tID=0x10  FileName=replacement/BBMgr_SamMS.cpp\n"},
    {95, "GBBM v2.2 for SMD Image Format",
     "    GBBM v2.2 for SMD Image Format\tID=0x5F  FileName=replacement/BBMgr_GBBM22_SMDImageFormat.cpp\n"},
    {112, "AMAX GBBM v2.2", "    AMAX GBBM v2.2                \tID=0x70  FileName=replacement/BBMgr_GBBM22_AMAX.cpp\n"},
    {111, "Samsung PocketMory Filesystem",
     "    Samsung PocketMory Filesystem \tID=0x6F  FileName=replacement/BBMgr_SAM_PocketMory.cpp\n"},
    {148, "WSP NAND Training", "    WSP NAND Training             \tID=0x94  FileName=replacement/BBMgr_MTK_WSP.cpp\n"},
};

TEST_F(SchemeTest, RegistryListsEachReplacementSchemeInItsPlace)
{
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
}

TEST_F(SchemeTest, EachReplacementIdBuildsItsSchemeUnderItsName)
{
    replacement_test::SetGbbm2(p.Host());
    replacement_test::SetGbbm22(p.Host());
    replacement_test::SetPocketMory(p.Host());
    replacement_test::SetWsp(p.Host());
    for (const Entry& e : kEntries) {
        BadBlockMgr* scheme = Build(e.id);
        EXPECT_EQ(p.Host().EventLog().back(), std::string("Bad blocking scheme = ") + e.name);
        scheme->Initialize();
        scheme->DeleteObj();
    }
}

}  // namespace
