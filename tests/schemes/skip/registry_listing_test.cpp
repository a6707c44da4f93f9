// The second skip family in the registry: names, IDs and file names.
#include <gtest/gtest.h>

#include <cstring>

#include "scheme_on_host.h"

namespace {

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

namespace {

// The streamed path hands the scheme a pseudo window of one page of 0xDE and
// refuses it (552 "FD not compatible with this BBM\n") when a per-socket page
// it returns begins or ends with eight 0xDE bytes: image bytes copied into a
// buffer of its own (DPS).  Pages built only from the bad-block lists pass and
// are programmed per socket.  Either way the pseudo window must stay as it was.
TEST(SkipFamily2Streamed, PerSocketPagesLeaveThePseudoWindowUntouched)
{
    struct Case {
        std::uint32_t id, block, page;
    };
    for (const Case& c : {Case{84, 1000, 0}, Case{166, 0, 63}, Case{238, 1004, 0}, Case{238, 1004, 30},
                          Case{238, 1004, 63}, Case{247, 1003, 0}}) {
        SCOPED_TRACE("scheme " + std::to_string(c.id) + " block " + std::to_string(c.block) + " page " +
                     std::to_string(c.page));
        scheme_test::SchemeOnHost s;
        s.Build(c.id);
        ASSERT_EQ(s.PowerUp({{7, 0x2}}), 0);
        std::vector<std::uint8_t> pseudo(2112, 0xDE);
        const std::uint64_t offset = (static_cast<std::uint64_t>(c.block) * 64 + c.page) * 2112;
        ImagePageInfo w{};
        w.beg_data_p = pseudo.data();
        w.end_data_p = pseudo.data() + pseudo.size() - 1;
        w.data_offset = static_cast<std::uint32_t>(offset);
        w.data_offset_hi = static_cast<std::uint32_t>(offset >> 32);
        w.stream_offset = offset;
        w.first_block = c.block;
        w.num_blocks = 1;
        w.src_kind = 1;
        s.window = w;
        auto got = s.PageData(c.block, c.page);
        EXPECT_EQ(got.mode, BadBlockMgr::DATA_MODE_PER_SKT);
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(got.data[i] >= pseudo.data() && got.data[i] < pseudo.data() + pseudo.size()) << "DUT " << i;
        EXPECT_EQ(std::vector<std::uint8_t>(pseudo.begin(), pseudo.begin() + 8), std::vector<std::uint8_t>(8, 0xDE));
        EXPECT_EQ(std::vector<std::uint8_t>(pseudo.end() - 8, pseudo.end()), std::vector<std::uint8_t>(8, 0xDE));
    }
}

}  // namespace
