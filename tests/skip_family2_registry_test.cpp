// The second skip family in the registry: names, IDs and file names.
#include <gtest/gtest.h>

#include <cstring>

#include "scheme_on_host.h"

namespace {

// Checks that each listed bad-block scheme can be found by its number, names itself and its file
// correctly, and can be built, powered up and destroyed on a simulated host. The table drives a
// single test that first asks the scheme's query function and then runs the scheme itself.
struct Entry {
    std::uint32_t id;
    const char* name;
    const char* file;
};

const Entry kEntries[] = {
    {84, "Skip with DPS", "skip/BBMgr_Skip_DPS.cpp"},
    {140, "BBM_ReadBack", "skip/BBMgr_ReadBack.cpp"},
    {166, "Skip HCC EFFS", "skip/BBMgr_Skip_HCC_EFFS.cpp"},
    {146, "EMP File System for SDKR2A", "skip/BBMgr_EMP_SDKR2A.cpp"},
    {238, "MTK Android Nand Writer 6516", "skip/BBMgr_MTK_Android_NAND_6516.cpp"},
    {242, "Skip With ReedSolomonECC", "skip/BBMgr_Skip_With_ReedSolomonECC.cpp"},
    {247, "Skip BBT", "skip/BBMgr_Skip_BBT.cpp"},
};

TEST(SkipFamily2Registry, EachSchemeIsBuiltByItsIdAndAnswersItsNameAndFile)
{
    // The host is created anew on each pass, so its event log and allocation count belong to one
    // scheme only.
    for (const Entry& e : kEntries) {
        SCOPED_TRACE(e.name);
        scheme_test::SchemeOnHost s;
        BadBlockMgr::BBQueryFunc query = nullptr;
        ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(e.id), &query));
        const char* name = nullptr;
        ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
        EXPECT_STREQ(name, e.name);
        std::uintptr_t file = 0;
        ASSERT_TRUE(query(BadBlockMgr::BB_QUERY_FILENAME, &file));
        EXPECT_STREQ(reinterpret_cast<const char*>(file), e.file);

        // Building logs the scheme's name, which ties the object built to the name queried above.
        s.Build(e.id);
        const auto& log = s.Host().EventLog();
        EXPECT_NE(std::find(log.begin(), log.end(), std::string("Bad blocking scheme = ") + e.name), log.end());
        EXPECT_EQ(s.PowerUp({{100, 0x1}}), 0);
        s.Destroy();
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
        EXPECT_EQ(s.Host().LiveAllocations(), 0u);
    }
}

}  // namespace
