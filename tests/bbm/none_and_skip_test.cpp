// "None" and "Skip Bad Blocks" with its two registry twins, built through
// the registry as the engine builds them.
#include <algorithm>
#include <cstdlib>

#include "BBMgr_Skip.h"
#include "bbm_fixture.h"

namespace {

using bbmtest::SchemeTest;
using List = std::vector<std::uint32_t>;

class NoneScheme : public SchemeTest {};

struct OffsetCase {
    bool present;
    std::uint32_t value;
    std::uint32_t page_size;
    std::uint32_t offset;  // answered by GetBadBlockMarkOffset; ~0u = 553 at construction
};

TEST_F(NoneScheme, TheMarkerOffsetChoiceMovesTheMarkOnLargePagesOnly)
{
    const OffsetCase cases[] = {
        {false, 0, 2048, 0}, {true, 1, 2048, 48}, {true, 2, 2048, 0}, {true, 0, 2048, 0},
        {true, 1, 512, ~0u}, {true, 2, 512, 0},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "value " << c.value << " page " << c.page_size);
        if (c.present)
            p.Host().SetValue("Bad Block Marker Offset", c.value);
        else
            p.Host().RemoveSetting("Bad Block Marker Offset");
        params.page_size = c.page_size;
        if (c.offset == ~0u) {
            sim::HostException e = Raised([&] { Build(0); });
            EXPECT_EQ(e.code, 553u);
            EXPECT_EQ(e.message, "Invalid setting for \"BB Marker Offset\"");
            EXPECT_EQ(e.file, "BBMgr_None");
            EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0) << "the failed scheme's pool block is returned";
            continue;
        }
        BadBlockMgr* s = Build(0);
        EXPECT_EQ(s->GetBadBlockMarkOffset(), c.offset);
        s->DeleteObj();
    }
}

TEST_F(NoneScheme, PlacesEveryBlockOnItsOwnNumberAndFailsNoSocket)
{
    BadBlockMgr* s = Build(0);
    s->Initialize();
    Report(s, {{0}, {5, 77, 900}, {0, 1, 2}, {}});
    s->PostBadBlockInfo();
    EXPECT_EQ(s->BadBlocksReadNotify(), 0);
    EXPECT_TRUE(p.Host().FailReports().empty());
    EXPECT_EQ(p.Host().EventLog()[2], "Skt3 bad blocks= < 3> 5, 77, 900,");
    EXPECT_EQ(p.Host().EventLog().size(), 5u);  // the scheme's name and the four report lines

    EXPECT_EQ(s->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(s->NumBlocksReadGet(), 1024u);
    for (std::uint32_t l : {0u, 5u, 77u, 1023u, 5000u}) {
        std::uint32_t phys[4];
        s->BlockNumTranslate(l, phys);
        for (std::uint32_t v : phys) EXPECT_EQ(v, l);
    }
    s->DeleteObj();

    params.image_blocks = 2000;
    s = Build(0);
    EXPECT_EQ(s->NumBlocksProgGet(), 1024u);
    EXPECT_EQ(s->NumBlocksReadGet(), 2000u);
    s->DeleteObj();
}

// The L-th good block of a device, counted directly.
std::uint32_t LthGoodBlock(const List& bad, std::uint32_t logical)
{
    std::uint32_t good = 0;
    for (std::uint32_t b = 0;; ++b) {
        bool is_bad = false;
        for (std::uint32_t x : bad) is_bad |= x == b;
        if (is_bad) continue;
        if (good++ == logical) return b;
    }
}

class SkipFamily : public SchemeTest, public ::testing::WithParamInterface<std::uint32_t> {};

TEST_P(SkipFamily, LandsEachLogicalBlockOnTheLthGoodBlockOfEachSocket)
{
    BadBlockMgr* s = Build(GetParam());
    s->Initialize();
    std::srand(4242);
    List bad[4];
    for (int i = 0; i < 4; ++i) {
        for (int n = 0; n < 5 + 4 * i; ++n) bad[i].push_back(1 + static_cast<std::uint32_t>(std::rand() % 1023));
        std::sort(bad[i].begin(), bad[i].end());
        bad[i].erase(std::unique(bad[i].begin(), bad[i].end()), bad[i].end());
    }
    bad[1] = {1004, 1005, 1006, 1007, 1008, 1009, 1010, 1011, 1012, 1013,
              1014, 1015, 1016, 1017, 1018, 1019, 1020, 1021, 1022, 1023};
    Report(s, bad);
    EXPECT_EQ(s->BadBlocksReadNotify(), 0);
    EXPECT_TRUE(p.Host().FailReports().empty());

    EXPECT_EQ(s->NumBlocksProgGet(), 1004u);
    EXPECT_EQ(s->NumBlocksReadGet(), 1004u);
    for (std::uint32_t l = 0; l < 1004; l += (l < 40 ? 1 : 13)) {
        std::uint32_t phys[4];
        s->BlockNumTranslate(l, phys);
        for (int i = 0; i < 4; ++i) ASSERT_EQ(phys[i], LthGoodBlock(bad[i], l)) << "DUT " << i << " logical " << l;
    }
    std::uint32_t phys[4];
    s->BlockNumTranslate(1003, phys);
    EXPECT_EQ(phys[1], 1003u);

    // One block further lands beyond socket index 1's device.
    sim::HostException e = Raised([&] { s->BlockNumTranslate(1004, phys); });
    EXPECT_EQ(e.code, 40u);
    EXPECT_FALSE(e.has_message);
    EXPECT_EQ(e.file, "BBMgr_Skip");
    s->DeleteObj();
}

TEST_P(SkipFamily, KeepsTheBaseChecks)
{
    BadBlockMgr* s = Build(GetParam());
    p.Host().SetValue("Required good block area: Start block", 10);
    p.Host().SetValue("Required good block area: Number of blocks", 5);
    s->Initialize();
    Report(s, {{0}, {14}, {15}, {}});
    EXPECT_EQ(s->BadBlocksReadNotify(), 0);
    EXPECT_EQ(p.Host().EventLog().back(), "Bad block in Required good block area on Skt3");
    std::vector<sim::FailReport> expected = {{AlgorithmTypes::DEV_OP_READ, 1, 0, 1},
                                             {AlgorithmTypes::DEV_OP_READ, 2, 0, 1}};
    EXPECT_EQ(p.Host().FailReports(), expected);
    s->DeleteObj();
}

INSTANTIATE_TEST_SUITE_P(Ids, SkipFamily, ::testing::Values(1u, 181u, 251u));

TEST_F(SchemeTest, SkipRaisesBeyondTheDeviceEvenOnAnInactiveSocket)
{
    p.Host().SetSocketsInJob(0x1);
    BadBlockMgr* s = Build(1);
    s->Initialize();
    Report(s, {{}, {}, {}, {1000}});
    std::uint32_t phys[4];
    s->BlockNumTranslate(1022, phys);
    EXPECT_EQ(phys[3], 1023u);
    EXPECT_EQ(Raised([&] { s->BlockNumTranslate(1023, phys); }).code, 40u);
    // The base service lets the inactive socket pass.
    s->BlockNumTranslate_Skip(1023, phys, 0);
    EXPECT_EQ(phys[3], 1024u);
    EXPECT_EQ(phys[0], 1023u);
    s->DeleteObj();
}

TEST_F(SchemeTest, SkipTranslatesAroundBadBlocksSocketBySocket)
{
    BadBlockMgr* s = Build(1);
    s->Initialize();
    Report(s, {{5, 6}, {}, {}, {}});
    std::uint32_t phys[4];
    s->BlockNumTranslate(4, phys);
    EXPECT_EQ(std::vector<std::uint32_t>(phys, phys + 4), (List{4, 4, 4, 4}));
    s->BlockNumTranslate(5, phys);
    EXPECT_EQ(std::vector<std::uint32_t>(phys, phys + 4), (List{7, 5, 5, 5}));
    s->DeleteObj();
}

// A scheme below the skip scheme that replaces only the added form and its
// program count; the engine's two-argument call and the read count follow.
class ShiftedSkip : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t) override
    {
        BBMgr_Skip::BlockNumTranslate(logical + 10, phys, 10);
    }
    std::uint32_t NumBlocksProgGet() override { return 900; }
};

TEST_F(SchemeTest, SubclassesOfSkipServeBothFormsAndBothCounts)
{
    BBMgr_Skip* s = static_cast<BBMgr_Skip*>(BadBlockMgr::ConstructInPool<ShiftedSkip>(&params));
    s->Initialize();
    Report(s, {{3, 11}, {}, {}, {}});  // 3 lies below the start block
    std::uint32_t phys[4];
    s->BlockNumTranslate(1, phys);
    EXPECT_EQ(phys[0], 12u);
    EXPECT_EQ(phys[1], 11u);
    EXPECT_EQ(s->NumBlocksReadGet(), 900u);
    ose::ConsoleClear();
    s->DeleteObj();
    EXPECT_EQ(ose::ConsoleText(), "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
