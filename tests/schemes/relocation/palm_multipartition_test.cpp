// "Palm MultiPartition": the three partitions at fixed starts, their reserve
// tails out of map 1, skips counted from each partition's start, the
// settings it refuses, the sockets that fail at power-up (each line with its
// socket spelling), and a four-socket job.
#include <gtest/gtest.h>

#include <set>

#include "image_blocks_e2e.h"
#include "scheme_on_host.h"

namespace {

using scheme_test::BadBlocks;
using scheme_test::ExpectRaise;
using scheme_test::Phys;
using scheme_test::RejectedForBadBlocks;
using scheme_test::SchemeOnHost;

// The scheme number handed to Build and SelectOnly.
constexpr std::uint32_t kPalmMp = 93;
constexpr std::uint32_t U = 0xFFFFFFFF;

// The spelling is part of each key. A corrected one would no longer match the name the scheme
// looks up, and Build would raise its text for a missing setting.
const char kBootMax[] = "PMP: BootCode Parition MaxBB";
const char kTokensMax[] = "PMP: Tokens Parition MaxBB";
const char kTokensStart[] = "PMP: Tokens Parition Physical Block starts";
const char kOsStart[] = "PMP: OS Image Parition Physical Block starts";

// B and T are the reserve sizes of the boot code and tokens partitions; TS and OS are the first
// blocks of the tokens and OS image partitions.
struct Settings {
    std::uint32_t B, T, TS, OS;
};

// Call it before Build, which reads the settings and raises 553 if one is absent.
void SetPalm(sim::SimHost& host, const Settings& s)
{
    host.SetValue(kBootMax, s.B);
    host.SetValue(kTokensMax, s.T);
    host.SetValue(kTokensStart, s.TS);
    host.SetValue(kOsStart, s.OS);
}

// Boot code has blocks 0 to 9 with 8 and 9 in reserve, tokens has 10 to 99 with 96 to 99 in
// reserve, and the OS image runs from 100.
const Settings kExample = {2, 4, 10, 100};

// Lists in ascending order the blocks that map 1 leaves out, for comparison with a literal list.
std::vector<std::uint32_t> Deselected(sim::SimHost& host)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = 0; b < 1024; ++b)
        if (!host.MapSelected(1, b)) out.push_back(b);
    return out;
}

TEST(PalmMultiPartition, ReserveTailsLeaveMap1AndEachPartitionSkipsFromItsStart)
{
    SchemeOnHost s;
    // Starting from a full map makes every gap found later the work of the scheme.
    s.Host().SetMapRange(1, 0, 1024, true);
    SetPalm(s.Host(), kExample);
    // The console is emptied first because the constructor's line is expected at position 0.
    ose::ConsoleClear();
    BadBlockMgr& bbm = s.Build(kPalmMp);
    EXPECT_EQ(ose::ConsoleText().rfind("BBMgr_PalmMP: contruct\n", 0), 0u) << ose::ConsoleText();
    EXPECT_NE(ose::ConsoleText().find("BBMgr_PalmMP::Initialize ()\nBCPMAXBB=#2, TPMAXBB=#4,TPBS=#10,OPBS=#100\n"),
              std::string::npos);
    EXPECT_EQ(Deselected(s.Host()), (std::vector<std::uint32_t>{8, 9, 96, 97, 98, 99}));
    EXPECT_EQ(s.Host().MapCommits(), 1u);
    // The two reserve tails, 4 and 2 blocks, are added back to what is left after the allowance of
    // 20.
    EXPECT_EQ(bbm.NumBlocksProgGet(), 1010u);  // 1024 - 20 + 4 + 2
    EXPECT_EQ(bbm.NumBlocksReadGet(), 1010u);

    ASSERT_EQ(s.PowerUp({{3, 0x1}, {12, 0x2}, {150, 0x4}, {1023, 0x8}}), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    // DUT 0's bad 3 moves each later boot block up by one, so the last data block, 7, lands on 8,
    // the first of the reserve.
    EXPECT_EQ(s.Translate(7), (Phys{8, 7, 7, 7}));
    // Bad blocks below a partition's start never shift it.
    EXPECT_EQ(s.Translate(10), (Phys{10, 10, 10, 10}));
    EXPECT_EQ(s.Translate(12), (Phys{12, 13, 12, 12}));
    EXPECT_EQ(s.Translate(100), (Phys{100, 100, 100, 100}));
    EXPECT_EQ(s.Translate(150), (Phys{150, 150, 151, 150}));
    // A reserve-tail block: the highest block good on every socket.
    EXPECT_EQ(s.Translate(8), (Phys{1022, 1022, 1022, 1022}));
    EXPECT_EQ(s.Translate(97), (Phys{1022, 1022, 1022, 1022}));
    EXPECT_EQ(s.Destroy(), "BBMgr_PalmMP: dtor\nBadBlockMgr: dtor\n");
}

TEST(PalmMultiPartition, AReserveTailBlockBelowTheImageRaises553)
{
    SchemeOnHost s;
    SetPalm(s.Host(), kExample);
    s.Build(kPalmMp);
    // Fourteen bad blocks at the top of DUT 0: the highest good block on
    // every socket is 1009, below the 1010 programmed blocks.
    BadBlocks bad;
    for (std::uint32_t b = 1010; b < 1024; ++b) bad[b] = 0x1;
    // The socket passes: 1010 image blocks and 14 bad ones just fill the 1024 of the device. The
    // error appears later, when a reserve block is translated.
    ASSERT_EQ(s.PowerUp(bad), 0);
    EXPECT_TRUE(s.Host().FailReports().empty());
    ExpectRaise([&] { s.Translate(9); }, 553, "Too many BadBlocks ERROR: Please use another chip to load!");
    // The OS image ends below them: it still fits.
    EXPECT_EQ(s.Translate(1009), (Phys{1009, 1009, 1009, 1009}));
}

TEST(PalmMultiPartition, EachMissingSettingRaisesItsOwnText)
{
    const std::pair<const char*, const char*> cases[] = {
        {kBootMax, "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
        {kTokensMax, "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
        {kTokensStart, "Missed PMP: Tokens Parition Physical Block starts'"},
        {kOsStart, "Missed PMP: OS Image Parition Physical Block starts'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        SchemeOnHost s;
        SetPalm(s.Host(), kExample);
        // All four settings are given and one is taken away, so the text raised must be the one
        // for that key.
        s.Host().RemoveSetting(c.first);
        ExpectRaise([&] { s.Build(kPalmMp); }, 553, c.second);
    }
}

struct RefusedCase {
    const char* name;
    Settings settings;
    const char* message;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name;
// without it a failure would show the struct's raw bytes.
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class PalmMultiPartitionRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(PalmMultiPartitionRefuses, SettingsBeforeAnyMapCall)
{
    SchemeOnHost s;
    s.Host().SetMapRange(1, 0, 1024, true);
    SetPalm(s.Host(), GetParam().settings);
    // Map 1 is full before the attempt and must be just as full after it, with no commit: a
    // refused setting may not leave a half-changed map behind.
    ExpectRaise([&] { s.Build(kPalmMp); }, 553, GetParam().message);
    EXPECT_TRUE(Deselected(s.Host()).empty());
    EXPECT_EQ(s.Host().MapCommits(), 0u);
}

// The second case is the exact limit: a reserve of 90 equals 100 - 10 and would leave no data
// block. In the fourth case both starts lie past the 1024 blocks, and the tokens text shows that
// this start is checked first.
INSTANTIATE_TEST_SUITE_P(
    Cases, PalmMultiPartitionRefuses,
    ::testing::Values(
        RefusedCase{"boot_reserve_above_tokens_start", {11, 4, 10, 100},
                    "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        RefusedCase{"tokens_reserve_fills_the_partition", {2, 90, 10, 100},
                    "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        RefusedCase{"os_below_tokens", {2, 4, 100, 10},
                    "Invalid setting for \"PMP: OS Image Parition Physical Block starts\""},
        RefusedCase{"tokens_past_the_device", {2, 4, 1025, 1030},
                    "Invalid setting for \"PMP: Tokens Parition Physical Block starts\""},
        RefusedCase{"os_past_the_device", {2, 4, 10, 1025},
                    "Invalid setting for \"PMP: OS Image Parition Physical Block starts\""}),
    [](const ::testing::TestParamInfo<RefusedCase>& i) { return std::string(i.param.name); });

struct SocketCase {
    const char* name;
    std::vector<std::uint32_t> bad;  // DUT 1
    const char* line;                // null: the socket passes
};

void PrintTo(const SocketCase& c, std::ostream* os) { *os << c.name; }

class PalmMultiPartitionSockets : public ::testing::TestWithParam<SocketCase> {};

// DUT 1: the partition lines name the socket by its index, 1.
TEST_P(PalmMultiPartitionSockets, FailWhenAPartitionsDataWouldNotFit)
{
    const SocketCase& c = GetParam();
    SchemeOnHost s;
    SetPalm(s.Host(), kExample);
    s.Build(kPalmMp);
    BadBlocks bad;
    for (std::uint32_t b : c.bad) bad[b] = 0x2;
    // A failure on DUT 1 alone leaves the answer at 0, so the result of the case has to come from
    // the verdict below.
    EXPECT_EQ(s.PowerUp(bad), 0);
    s.ExpectVerdict(1, c.line);
}

std::vector<std::uint32_t> BlockRun(std::uint32_t first, std::uint32_t count)
{
    std::vector<std::uint32_t> out;
    for (std::uint32_t b = first; b < first + count; ++b) out.push_back(b);
    return out;
}

// Each limit is tried from both sides. Two bad boot blocks fit the reserve of 2, a third does not;
// five counted for tokens exceed its reserve of 4. For the OS image, 1010 + 14 = 1024 still fits
// the device and 1010 + 15 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, PalmMultiPartitionSockets,
    ::testing::Values(
        SocketCase{"boot_reserve_used_up", {3, 5}, nullptr},
        // A bad block at TS counts for the boot code.
        SocketCase{"boot_count_takes_in_tokens_start", {3, 5, 10},
                   "There are too many bad blocks#3 in bootcode partition on DUT1 \n"},
        SocketCase{"tokens_count_takes_in_os_start", {20, 30, 40, 50, 100},
                   "There are too many bad blocks#5 in tokens partition on DUT1 \n"},
        // TS and four tokens bad blocks: the last tokens block would land on OS.
        SocketCase{"tokens_start_and_four_more", {10, 20, 30, 40, 50},
                   "There are too many bad blocks#5 in tokens partition on DUT1 \n"},
        SocketCase{"os_image_at_the_device_end", BlockRun(1000, 14), nullptr},
        SocketCase{"os_image_past_the_device_end", BlockRun(1000, 15),
                   "There are too many bad blocks#15 in OS image partition on DUT1 \n"}),
    [](const ::testing::TestParamInfo<SocketCase>& i) { return std::string(i.param.name); });

TEST(PalmMultiPartition, AFailedSocketHasNoPlaceWhereItsSkipPassesTheDevice)
{
    SchemeOnHost s;
    SetPalm(s.Host(), kExample);
    s.Build(kPalmMp);
    BadBlocks bad;
    for (std::uint32_t b = 1000; b < 1015; ++b) bad[b] = 0x4;
    ASSERT_EQ(s.PowerUp(bad), 0);
    ASSERT_EQ(s.Host().FailReports(), std::vector<sim::FailReport>{RejectedForBadBlocks(2)});
    // Past the 15 bad blocks, logical 1000 is at 1015 and 1008 at 1023, the last block. Block 1009
    // would need 1024, so DUT 2 has no place for it while the others are unaffected.
    EXPECT_EQ(s.Translate(1008), (Phys{1008, 1008, 1023, 1008}));
    EXPECT_EQ(s.Translate(1009), (Phys{1009, 1009, U, 1009}));
}

TEST(PalmMultiPartition, TheLastFailedSocketMakesThePowerUpAnswerTrue)
{
    SchemeOnHost s;
    SetPalm(s.Host(), kExample);
    s.Build(kPalmMp);
    // Three bad boot blocks on each socket exceed the reserve of 2, so all four are reported, DUT
    // 3 included, and the answer is 1.
    EXPECT_EQ(s.PowerUp({{3, 0xF}, {5, 0xF}, {7, 0xF}}), 1);
    EXPECT_EQ(s.Host().FailReports().size(), 4u);
}

// ---- four sockets, end to end ----

// Boot code 0..4 (data 0..3), tokens 5..9 (data 5..8), OS image from 10
// (data 10..11 in this job).
TEST(PalmMultiPartitionJob, EachPartitionLandsFromItsStartAndTheSocketShortOfTokensBlocksFails)
{
    SimBench bench;
    const std::vector<std::uint32_t> data = {0, 1, 2, 3, 5, 6, 7, 8, 10, 11};
    skip2e2e::SelectOnly(bench, kPalmMp, data);
    // One reserve block per partition: 4 for the boot code and 9 for tokens.
    SetPalm(bench.Host(), {1, 1, 5, 10});
    // DUT 1: TS and one more in the tokens partition, one more than its reserve.
    const std::vector<std::vector<std::uint32_t>> bad = {{2}, {5, 7}, {6, 11}, {}};
    bench.PlantBadBlocks(bad);
    skip2e2e::ImagePart boot(0, 4), tokens(5, 4), os(10, 2);

    // The whole list is compared, so the job must report DUT 1 and no other socket.
    EXPECT_EQ(skip2e2e::EraseProgramVerify(bench, {&boot, &tokens, &os}),
              std::vector<sim::FailReport>{RejectedForBadBlocks(1)});
    EXPECT_TRUE(e2::HasLine(bench.Host(), "There are too many bad blocks#2 in tokens partition on DUT1 \n"));

    // Device block -> logical block; blank: blocks no data reach.
    struct Socket {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> placed;
        std::vector<std::uint32_t> blank;
    };
    // DUT 0 skips its bad 2, so logical 2 and 3 sit on 3 and 4, while tokens still start at 5. DUT
    // 2 has a skip in tokens, 8 to 9, and one in the OS image, 11 to 12. DUT 1 gets no data; its
    // bad blocks 5 and 7 are left out of the blank list.
    const Socket sockets[4] = {
        {{{0, 0}, {1, 1}, {3, 2}, {4, 3}, {5, 5}, {8, 8}, {10, 10}, {11, 11}}, {9, 12}},
        {{}, {0, 1, 2, 3, 4, 6, 8, 9, 10, 11, 12}},
        {{{0, 0}, {3, 3}, {5, 5}, {7, 6}, {9, 8}, {10, 10}, {12, 11}}, {4}},
        {{{0, 0}, {3, 3}, {5, 5}, {8, 8}, {10, 10}, {11, 11}}, {4, 9, 12}},
    };
    for (int s = 0; s < 4; ++s) {
        for (auto [device, logical] : sockets[s].placed) {
            // The logical number picks the part: below 5 is boot code, below 10 tokens, the rest
            // the OS image.
            skip2e2e::ImagePart& part = logical < 5 ? boot : logical < 10 ? tokens : os;
            EXPECT_TRUE(skip2e2e::BlockHoldsPiece(bench, s, device, part, logical));
        }
        for (std::uint32_t b : sockets[s].blank) EXPECT_TRUE(e2::BlockBlank(bench, s, b)) << "DUT " << s;
    }
}

}  // namespace
