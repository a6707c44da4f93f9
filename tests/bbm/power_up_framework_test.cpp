// The scheme framework at power-up, driven as the host drives it: the
// per-socket report lines, the base checks and the sockets they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "sim_fixture.h"

namespace {

using Lines = std::vector<std::string>;

// What the host's event log got since `from`, from the first socket's
// report line on.
Lines SchemeLines(SimBench& bench, std::size_t from)
{
    const Lines& log = bench.Host().EventLog();
    for (std::size_t i = from; i < log.size(); ++i)
        if (log[i].rfind("Skt4 bad blocks= ", 0) == 0)
            return Lines(log.begin() + static_cast<std::ptrdiff_t>(i), log.end());
    return {};
}

bool Logged(SimBench& bench, const std::string& line)
{
    const Lines& log = bench.Host().EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

struct SkipEntry {
    std::uint32_t id;
    const char* name;
};

class SkipAtPowerUp : public ::testing::TestWithParam<SkipEntry> {};

TEST_P(SkipAtPowerUp, FailsExactlyTheSocketsWhoseBadBlocksBreakTheRules)
{
    SimBench bench;
    bench.Host().SetValue("Bad block handling type", GetParam().id);
    bench.Host().SetValue("Required good block area: Start block", 100);
    bench.Host().SetValue("Required good block area: Number of blocks", 10);
    bench.PlantBadBlock(0, 105);  // inside the required area
    bench.PlantBadBlock(0, 300);
    bench.PlantBadBlock(1, 0);    // block 0
    bench.PlantBadBlock(2, 7);    // allowed
    bench.PlantBadBlock(2, 110);  // just past the area
    for (std::uint32_t b = 0; b < 21; ++b) bench.PlantBadBlock(3, 500 + 2 * b);  // one too many
    StdNand& nand = *bench.Nand();
    nand.Initialize();
    EXPECT_TRUE(Logged(bench, std::string("Bad blocking scheme = ") + GetParam().name));
    const std::size_t from = bench.Host().EventLog().size();

    EXPECT_EQ(nand.PowerUp(), 0);
    std::string too_many = "Skt1 bad blocks= <21>";
    for (std::uint32_t b = 0; b < 21; ++b) too_many += " " + std::to_string(500 + 2 * b) + ",";
    Lines lines = SchemeLines(bench, from);
    ASSERT_GE(lines.size(), 7u);
    EXPECT_EQ(lines[0], "Skt4 bad blocks= < 2> 105, 300,");
    EXPECT_EQ(lines[1], "Skt3 bad blocks= < 1> 0,");
    EXPECT_EQ(lines[2], "Skt2 bad blocks= < 2> 7, 110,");
    std::string joined;
    for (std::size_t i = 3; i + 3 < lines.size(); ++i) joined += lines[i];
    EXPECT_EQ(joined, too_many);
    EXPECT_EQ(Lines(lines.end() - 3, lines.end()),
              (Lines{"Bad block in Required good block area on Skt4", "Block 0 is bad on Skt3",
                     "To many bad blocks on Skt1, need:22 blocks"}));
    const std::vector<sim::FailReport> failed = {{AlgorithmTypes::DEV_OP_READ, 0x1, 0, 1},
                                                 {AlgorithmTypes::DEV_OP_READ, 0x2, 0, 1},
                                                 {AlgorithmTypes::DEV_OP_READ, 0x8, 0, 1}};
    EXPECT_EQ(bench.Host().FailReports(), failed);
    EXPECT_EQ(bench.Host().FailedDuts(), 0xB);

    // The socket left places its blocks around its own bad blocks.
    std::uint32_t phys[4];
    nand.m_bb_mgr_p->BlockNumTranslate(100, phys);
    EXPECT_EQ(phys[2], 101u);
    nand.m_bb_mgr_p->BlockNumTranslate(109, phys);
    EXPECT_EQ(phys[2], 111u);
}

INSTANTIATE_TEST_SUITE_P(Ids, SkipAtPowerUp,
                         ::testing::Values(SkipEntry{1, "Skip Bad Blocks"},
                                           SkipEntry{181, "Skip with Atmel BBM Largepage"},
                                           SkipEntry{251, "Skip BCH24-EC"}));

TEST(SchemeAtPowerUp, NoSocketLeftEndsThePowerUpWith553)
{
    SimBench bench;
    bench.Host().SetValue("Bad block handling type", 1);
    for (int dut = 0; dut < 4; ++dut) bench.PlantBadBlock(dut, 0);
    StdNand& nand = *bench.Nand();
    nand.Initialize();
    try {
        nand.PowerUp();
        ADD_FAILURE() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, "unexpected number or position of bad blocks see eventlog");
    }
    EXPECT_EQ(bench.Host().FailReports().size(), 4u);
}

TEST(SchemeAtPowerUp, NoneListsTheBadBlocksButFailsNoSocket)
{
    SimBench bench;
    bench.Host().SetValue("Bad block handling type", 0);
    bench.Host().SetValue("Required good block area: Start block", 0);
    bench.Host().SetValue("Required good block area: Number of blocks", 50);
    bench.PlantBadBlock(1, 0);
    bench.PlantBadBlock(1, 17);
    bench.PlantBadBlock(1, 40);
    StdNand& nand = *bench.Nand();
    nand.Initialize();
    const std::size_t from = bench.Host().EventLog().size();
    EXPECT_EQ(nand.PowerUp(), 0);
    EXPECT_EQ(SchemeLines(bench, from), (Lines{"Skt4 bad blocks= < 0>", "Skt3 bad blocks= < 3> 0, 17, 40,",
                                              "Skt2 bad blocks= < 0>", "Skt1 bad blocks= < 0>"}));
    EXPECT_TRUE(bench.Host().FailReports().empty());
}

TEST(SchemeAtPowerUp, ASecondInitializeKeepsTheSchemeAndItsMarkPosition)
{
    SimBench bench;
    bench.Host().SetValue("Bad block handling type", 0);
    bench.Host().SetValue("Bad Block Marker Offset", 1);
    StdNand& nand = *bench.Nand();
    nand.Initialize();
    BadBlockMgr* scheme = nand.m_bb_mgr_p;
    const int pool = LM_Phapi::PoolBlocksInUse();
    EXPECT_EQ(nand.m_BadBlkmarkOffset, 48u);
    nand.Initialize();
    EXPECT_EQ(nand.m_bb_mgr_p, scheme);
    EXPECT_EQ(nand.m_BadBlkmarkOffset, 48u);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), pool);
    // The bench checks at its end that pool and host heap come back clean.
}

}  // namespace
