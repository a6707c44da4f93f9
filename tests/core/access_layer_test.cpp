// The NAND controller access layer against the simulated standard FPGA:
// FPGA identification, pin routing, chip enable, per-socket address cycles,
// gang writes and the compares.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "LM_Phapi.h"
#include "sim_fixture.h"

namespace {

using sim::NandGeometry;

bool LogHas(const sim::SimHost& host, const std::string& line)
{
    const auto& log = host.EventLog();
    return std::find(log.begin(), log.end(), line) != log.end();
}

// ---------------------------------------------------------------- FPGA identification

struct VersionCase {
    const char* name;
    std::uint16_t version;
    std::uint8_t revision;
    std::uint32_t error;         // 0 = accepted
    const char* message;         // raised text
    const char* posted;          // an event-log line that must be there
};

class FpgaVersion : public ::testing::TestWithParam<VersionCase> {};

TEST_P(FpgaVersion, IdentifiesTheBuildOrRefusesIt)
{
    const VersionCase& c = GetParam();
    SimBenchOptions o;
    o.fpga_version = c.version;
    o.fpga_revision = c.revision;
    SimBench bench(o);
    NANDHardwareAPI* api = NANDHardwareAPI::CreateObj();
    ASSERT_NE(api, nullptr);
    std::uint32_t raised = 0;
    std::string text;
    try {
        EXPECT_EQ(api->Initialize(&bench.Host(), true), 0);
    } catch (const sim::HostException& e) {
        raised = e.code;
        text = e.message;
        EXPECT_EQ(e.file, "NANDAPI");
    }
    EXPECT_EQ(raised, c.error);
    if (c.error) {
        EXPECT_EQ(text, c.message);
    }
    char first[64];
    std::snprintf(first, sizeof first, "FPGA version (0x%X; revision %d)\n", c.version, c.revision);
    EXPECT_EQ(bench.Host().EventLog().at(0), first);
    EXPECT_TRUE(LogHas(bench.Host(), c.posted)) << bench.Host().EventLogText();
    EXPECT_FALSE(api->SpeedUpInstalled());
    EXPECT_FALSE(api->IsFDSupported());
    api->DeleteObj();
}

INSTANTIATE_TEST_SUITE_P(
    Table, FpgaVersion,
    ::testing::Values(
        VersionCase{"Standard7", 7, 0, 553, "wrong FPGA version",
                    "I expect to see a standard FPGA version 8 or higher, but this is version 0x7\n"},
        VersionCase{"Standard8", 8, 0, 0, "", "Using standard FPGA (0x8)\n"},
        VersionCase{"StandardFFF", 0xFFF, 0, 0, "", "Using standard FPGA (0xFFF)\n"},
        VersionCase{"Nandx16", 0xF019, 0, 0, "", "Using Nandx16 TSOP FPGA (0xF019)\n"},
        VersionCase{"AcceleratedRevision2", 0xF111, 2, 32, "obsolete FPGA revision 0x2",
                    "Using Nand accelerated FPGA (0xF111; revision 2)\n"},
        VersionCase{"FluxDriveRevision1", 0xF112, 1, 32, "obsolete FPGA revision 0x1",
                    "Using Nand-FD FPGA (0xF112; revision 1)\n"}),
    [](const ::testing::TestParamInfo<VersionCase>& i) { return std::string(i.param.name); });

TEST(FpgaVersion, NullHostAnswersOne)
{
    SimBench bench;
    NANDHardwareAPI* api = NANDHardwareAPI::CreateObj();
    EXPECT_EQ(api->Initialize(nullptr, true), 1);
    EXPECT_EQ(api->m_fpga_version, 12);
    EXPECT_EQ(api->m_data_width, 8);
    api->DeleteObj();
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 1);  // the engine's own block only
}

TEST(FpgaVersion, FluxDriveMovesThePageRamAndKeepsItsRevisionApart)
{
    SimBenchOptions o;
    o.fpga_version = 0xF112;
    o.fpga_revision = 1;
    SimBench bench(o);
    NANDHardwareAPI* api = NANDHardwareAPI::CreateObj();
    EXPECT_THROW(api->Initialize(&bench.Host(), true), sim::HostException);
    EXPECT_EQ(api->m_fd_revision, 1);
    EXPECT_EQ(api->m_fpga_revision, 0);
    api->DeleteObj();
}

// ---------------------------------------------------------------- pins

struct PinCase {
    const char* name;
    bool legacy;
    PIN_NAME_E we, oe, ale, cle;
    std::uint32_t error;
    const char* message;  // null: none
    std::uint32_t strobe_mask, pin_mask, ale_mask, cle_mask;
};

class InitPinsTable : public ::testing::TestWithParam<PinCase> {};

TEST_P(InitPinsTable, RoutesThePinsOrRefusesThem)
{
    const PinCase& c = GetParam();
    SimBench bench;
    NANDHardwareAPI* api = NANDHardwareAPI::CreateObj();
    api->Initialize(&bench.Host(), c.legacy);
    std::uint32_t raised = 0;
    bool has_message = false;
    std::string text;
    try {
        api->InitPins(PIN_CE, c.we, c.oe, c.ale, c.cle);
    } catch (const sim::HostException& e) {
        raised = e.code;
        has_message = e.has_message;
        text = e.message;
    }
    EXPECT_EQ(raised, c.error);
    EXPECT_EQ(has_message, c.message != nullptr);
    if (c.message) {
        EXPECT_EQ(text, c.message);
    }
    if (!c.error) {
        EXPECT_EQ(api->m_strobe_mask, c.strobe_mask);
        EXPECT_EQ(api->m_pin_mask, c.pin_mask);
        EXPECT_EQ(api->m_ale_mask, c.ale_mask);
        EXPECT_EQ(api->m_cle_mask, c.cle_mask);
        EXPECT_EQ(*api->m_ADX_REG & (c.ale_mask | c.cle_mask), 0u);  // CLE and ALE left low
        const auto& log = bench.Host().HardwareLog();
        const bool modes = std::count_if(log.begin(), log.end(), [](const std::string& l) {
                               return l.rfind("PinModeSet", 0) == 0;
                           }) > 0;
        EXPECT_EQ(modes, !c.legacy);
    }
    if (c.legacy && !c.error) {
        EXPECT_EQ(*api->m_CE_CFG_REG & 0xFFu, 0x3Fu);
        EXPECT_EQ(*api->m_AUX_REG & 0x3, 0);
        EXPECT_EQ(*api->m_LEGACY_REG & 0x0100, 0x0100);
    }
    api->DeleteObj();
}

INSTANTIATE_TEST_SUITE_P(
    Table, InitPinsTable,
    ::testing::Values(
        PinCase{"LegacyAdapter", true, PIN_WE, PIN_RE, PIN_ALE, PIN_CLE, 0, nullptr, 0, 0xF0, 0x20, 0x10},
        PinCase{"LegacyWithOtherPins", true, PIN_WE, PIN_RE, PIN_CLE, PIN_ALE, 32, nullptr, 0, 0, 0, 0},
        PinCase{"HostStrobes", false, static_cast<PIN_NAME_E>(6), static_cast<PIN_NAME_E>(5), PIN_ALE, PIN_CLE, 0,
                nullptr, 0x3, 0, 0x20, 0x10},
        PinCase{"HostStrobesOtherCodes", false, static_cast<PIN_NAME_E>(10), static_cast<PIN_NAME_E>(9),
                static_cast<PIN_NAME_E>(170), static_cast<PIN_NAME_E>(171), 0, nullptr, 0x3, 0, 1u << 10, 1u << 11},
        PinCase{"FpgaStrobes", false, static_cast<PIN_NAME_E>(186), static_cast<PIN_NAME_E>(187), PIN_ALE, PIN_CLE,
                0, nullptr, 0, 0x0C000000u, 0x20, 0x10},
        PinCase{"BadOe", false, PIN_WE, PIN_WE, PIN_ALE, PIN_CLE, 33, "unsupported setting for OE pin", 0, 0, 0, 0},
        PinCase{"BadWe", false, PIN_RE, static_cast<PIN_NAME_E>(5), PIN_ALE, PIN_CLE, 33,
                "unsupported setting for WE pin", 0, 0, 0, 0},
        PinCase{"BadAle", false, static_cast<PIN_NAME_E>(6), static_cast<PIN_NAME_E>(5), PIN_WP, PIN_CLE, 33,
                "unsupported setting for ALE pin", 0, 0, 0, 0},
        PinCase{"BadCle", false, static_cast<PIN_NAME_E>(6), static_cast<PIN_NAME_E>(5), PIN_ALE, PIN_WP, 33,
                "unsupported setting for CLE pin", 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<PinCase>& i) { return std::string(i.param.name); });

TEST(InitPins, GetAdxRegValueCoversTheDriverRange)
{
    EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(159)), 0u);
    EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(160)), 1u);
    EXPECT_EQ(GetAdxRegValue(PIN_CLE), 0x10u);
    EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(191)), 0x80000000u);
    EXPECT_EQ(GetAdxRegValue(static_cast<PIN_NAME_E>(192)), 0u);
}

TEST(ChipEnable, LegacyLowEnablesOnlyTheActiveDutsAndHighDisablesAll)
{
    SimBenchOptions o;
    o.sockets_in_job = 0xB;  // DUT 2 not in the job
    SimBench bench(o);
    NANDHardwareAPI& api = bench.AttachHardware();
    api.PinSet(PIN_CE, PIN_HIGH);
    EXPECT_EQ(*api.m_ADX_REG & 0xFu, 0xFu);
    api.PinSet(PIN_CE, PIN_LOW);
    EXPECT_EQ(*api.m_ADX_REG & 0xFu, 0x4u);
    EXPECT_THROW(api.PinSet(PIN_CE, static_cast<PIN_LEVEL_E>(2)), sim::HostException);
    EXPECT_EQ(bench.Host().LastException()->code, 553u);
    EXPECT_FALSE(bench.Host().LastException()->has_message);
    // Other pins go to the host.
    api.PinSet(PIN_WP, PIN_LOW);
    EXPECT_EQ(bench.Host().HardwareLog().back(), "PinSet(12,0,0,0)");
}

// ---------------------------------------------------------------- data ports

// One page program of `data` through the gang port on every active DUT.
void ProgramPage(SimBench& bench, const std::uint32_t rows[4], const std::uint8_t* data, std::uint32_t bytes)
{
    StdNand& nand = *bench.Nand();
    NANDHardwareAPI& api = *nand.m_nandapi_p;
    nand.CommandCycle(0x80);
    api.AddrWriteSet(0, 0, 0, 0);
    api.AddrWriteSet(0, 0, 0, 0);
    api.AddrWriteSet(rows[0] & 0xFF, rows[1] & 0xFF, rows[2] & 0xFF, rows[3] & 0xFF);
    api.AddrWriteSet(rows[0] >> 8, rows[1] >> 8, rows[2] >> 8, rows[3] >> 8);
    api.DataWriteBuff8(data, bytes);
    nand.CommandCycle(0x10);
    EXPECT_EQ(nand.BusyWait(100, AlgorithmTypes::DEV_OP_PROGRAM, 0, true), 0);
}

// The standard read sequence for one page on every active DUT.
void ReadSetup(SimBench& bench, std::uint32_t block, std::uint32_t page)
{
    StdNand& nand = *bench.Nand();
    const std::uint32_t blocks[4] = {block, block, block, block};
    ASSERT_EQ(nand.BlkAddSet(0x00, false, block, blocks, page, 100, false), 0);
    nand.CommandCycle(0x30);
    ASSERT_EQ(nand.BusyWait(100, AlgorithmTypes::DEV_OP_READ, StdNand::DeviceAddrCompute(block, page), true), 0);
    nand.CommandCycle(0x00);
}

std::vector<std::uint8_t> Pattern(std::uint32_t bytes, std::uint8_t seed)
{
    std::vector<std::uint8_t> v(bytes);
    for (std::uint32_t i = 0; i < bytes; ++i) v[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return v;
}

TEST(DataPorts, AddrWriteSetGivesEachSocketItsOwnAddressByte)
{
    SimBench bench;
    NANDHardwareAPI& api = bench.AttachHardware();
    *api.m_SKT_SEL_REG = 0x1234;
    const std::uint32_t rows[4] = {3 * 64 + 1, 10 * 64 + 2, 700 * 64 + 63, 1023 * 64};
    const std::vector<std::uint8_t> data = Pattern(NandGeometry::kPageBytes, 1);
    ProgramPage(bench, rows, data.data(), NandGeometry::kPageBytes);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(bench.Page(s, rows[s] / 64, rows[s] % 64), data) << "DUT " << s;
        EXPECT_EQ(bench.Part(s).StoredPages(), 1u);
        EXPECT_EQ(*api.m_SKT_WR_REG[s], 0);
    }
    EXPECT_EQ(*api.m_SKT_SEL_REG, 0x1234);
}

TEST(DataPorts, AlignedAndUnalignedBuffersWriteIdenticalPages)
{
    SimBench bench;
    bench.AttachHardware();
    const std::vector<std::uint8_t> data = Pattern(NandGeometry::kPageBytes, 9);
    alignas(4) std::uint8_t storage[NandGeometry::kPageBytes + 4];
    std::uint8_t* aligned = storage;
    std::uint8_t* unaligned = storage + 1;
    std::memcpy(aligned, data.data(), data.size());
    const std::uint32_t rows_a[4] = {64, 64, 64, 64};
    ProgramPage(bench, rows_a, aligned, NandGeometry::kPageBytes);
    std::memcpy(unaligned, data.data(), data.size());
    const std::uint32_t rows_u[4] = {128, 128, 128, 128};
    ProgramPage(bench, rows_u, unaligned, NandGeometry::kPageBytes);
    // An odd count on an aligned buffer goes element by element too.
    std::memcpy(aligned, data.data(), data.size());
    const std::uint32_t rows_o[4] = {192, 192, 192, 192};
    ProgramPage(bench, rows_o, aligned, 2111);
    for (int s = 0; s < 4; ++s) {
        EXPECT_EQ(bench.Page(s, 1, 0), data);
        EXPECT_EQ(bench.Page(s, 2, 0), data);
        std::vector<std::uint8_t> short_page = data;
        short_page.back() = 0xFF;
        EXPECT_EQ(bench.Page(s, 3, 0), short_page);
    }
}

TEST(DataPorts, ExactCompareAnswersTheSocketsThatDiffer)
{
    SimBench bench;
    NANDHardwareAPI& api = bench.AttachHardware();
    const std::vector<std::uint8_t> data = Pattern(16, 3);
    for (int s = 0; s < 4; ++s) bench.WriteBytes(s, 4, 0, 0, data);
    bench.WriteBytes(1, 4, 0, 2, {static_cast<std::uint8_t>(data[2] ^ 0x80)});
    bench.WriteBytes(3, 4, 0, 4, {static_cast<std::uint8_t>(data[4] ^ 0x01)});
    alignas(4) std::uint8_t buf[20];
    struct Case {
        std::uint32_t offset, count;
        std::uint16_t mask;
    };
    // Aligned 4-multiples, an aligned 3-byte compare and an unaligned 4-byte one.
    for (const Case& c : {Case{0, 16, 0xA}, Case{0, 3, 0x2}, Case{1, 4, 0xA}, Case{5, 8, 0x0}}) {
        ReadSetup(bench, 4, 0);
        *bench.Host().CompareMaskAddrGet() = bench.Nand()->m_DataCompMask;
        for (std::uint32_t i = 0; i < c.offset; ++i) static_cast<std::uint16_t>(*api.m_GANG_SKT_p);  // skip to the offset
        std::memcpy(buf + (c.offset & 1), data.data() + c.offset, c.count);
        EXPECT_EQ(api.DataCompareBuff8(buf + (c.offset & 1), c.count), c.mask) << c.offset << "+" << c.count;
    }
}

TEST(DataPorts, CountingCompareNamesTheByteWhereTheLimitWasPassed)
{
    SimBench bench;
    NANDHardwareAPI& api = bench.AttachHardware();
    const std::vector<std::uint8_t> data = Pattern(64, 5);
    std::vector<std::uint8_t> flipped = data;
    for (auto& b : flipped) b ^= 0x10;  // one bit in every byte
    for (int s = 0; s < 4; ++s) bench.WriteBytes(s, 9, 3, 0, s == 2 ? flipped : data);
    bench.WriteBytes(0, 9, 3, 10, {static_cast<std::uint8_t>(data[10] ^ 0x03)});  // two bits: at the limit
    for (std::uint32_t offset : {0u, 1u}) {  // aligned and unaligned
        ReadSetup(bench, 9, 3);
        *bench.Host().CompareMaskAddrGet() = bench.Nand()->m_DataCompMask;
        std::vector<std::uint8_t> buf(data.size() + 1);
        std::memcpy(buf.data() + offset, data.data(), data.size());
        std::uint32_t out[4] = {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD};
        EXPECT_EQ(api.DataCompareBuff8(buf.data() + offset, 64, 2, out), 0x4);
        EXPECT_EQ(out[2], 2u | (3u << 24));
        EXPECT_EQ(out[0], 0xDEADu);
        EXPECT_EQ(out[1], 0xDEADu);
    }
    ReadSetup(bench, 9, 3);
    *bench.Host().CompareMaskAddrGet() = bench.Nand()->m_DataCompMask;
    EXPECT_EQ(api.DataCompareBuff8(data.data(), 64, 2, nullptr), 0x4);
}

TEST(DataPorts, SetDataPinsDrivesNoNandCycle)
{
    SimBench bench;
    NANDHardwareAPI& api = bench.AttachHardware();
    bench.Fpga().SetTracing(true);
    api.SetDataPins(0xFFFF, true);
    api.SetDataPins(0, false);
    for (int s = 0; s < 4; ++s) EXPECT_EQ(bench.Part(s).TraceText(), "");
    EXPECT_EQ(*api.m_CE_CFG_REG & 0x40u, 0u);
    EXPECT_EQ(*api.m_ADX_REG & 0x40u, 0x40u);
}

TEST(ExtPinEnable, NeedsDutSpecificChipEnables)
{
    SimBench bench;
    NANDHardwareAPI& api = bench.AttachHardware();
    EXPECT_FALSE(api.IsDUTSpecificCESupported());
    try {
        api.ExtPinEnable(false);
        ADD_FAILURE() << "no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 32u);
        EXPECT_EQ(e.message, "assert failed: IsDUTSpecificCESupported()==true");
    }
}

TEST(Teardown, DestroyingTheEngineReleasesTheHardwareLayerAndRestoresDefaults)
{
    SimBench bench;
    bench.AttachHardware();
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 2);
    EXPECT_EQ(bench.Fpga().PeekRegister(sim::FpgaMap::Resource(26) - sim::FpgaMap::kBase) & 0x0110, 0x0110u);
    bench.Destroy();  // expects the pool and the host heap empty
    EXPECT_EQ(bench.Fpga().PeekRegister(sim::FpgaMap::Resource(26) - sim::FpgaMap::kBase) & 0x0110, 0u);
    EXPECT_EQ(bench.Host().HardwareLog().back(), "HwTimingSet(0)");
}

}  // namespace
