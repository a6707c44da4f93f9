// "Monahans_FX41_MIX" in the pool: the composite and the two schemes it
// builds through the registry ("Monahans BBM", "Datalight FlashFX Pro 4.1")
// beside the engine and the hardware object (on the 32-bit target the pool
// is the real 14336 bytes), and every way out of its Initialize (destroyed,
// a raise inside a sub-scheme's Initialize, a sub-scheme not registered)
// leaves only those two pool blocks and no host memory behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "bbm_fixture.h"
#include "host_checks.h"
#include "sim_fixture.h"

namespace {

const char kReserve[] = "MON: Number of Reserved blocks";

static_assert(sizeof(void*) != 4 || kPoolBytes == 14336, "the 32-bit build runs on the target's pool");

// The registry without the entries of one ID for the guard's life.
class HiddenScheme {
public:
    explicit HiddenScheme(std::uint32_t id)
    {
        BadBlockMgr::RegistrySaveForSimulation();
        BadBlockMgr::RegistryHideForSimulation(id);
    }
    ~HiddenScheme() { BadBlockMgr::RegistryRestoreForSimulation(); }
    HiddenScheme(const HiddenScheme&) = delete;
    HiddenScheme& operator=(const HiddenScheme&) = delete;
};

// The engine object and the hardware object in the pool, as the engine's
// Initialize leaves them before it builds the scheme.
class Fx41MixPool : public ::testing::Test {
protected:
    void SetUp() override
    {
        bench.AttachHardware();
        ASSERT_EQ(LM_Phapi::PoolBlocksInUse(), 2);
        heap_before = bench.Host().LiveAllocations();
        params = bbmtest::DeviceParams(&bench.Host());
        bench.Host().SetValue("Bad block handling type", 236);
    }

    // The engine's own call: build, Initialize, NewImageDataNotify.
    BadBlockMgr* Ready()
    {
        std::uint32_t offset = 0;
        return BadBlockMgrReadyForEngine(nullptr, &params, nullptr, &offset);
    }

    void ExpectOnlyTheEngineLeft()
    {
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 2);
        EXPECT_EQ(bench.Host().LiveAllocations(), heap_before);
    }

    SimBench bench;
    BadBlockMgr::BB_SCHEME_PARAMS params{};
    std::size_t heap_before = 0;
};

bool InPool(const void* p)
{
    const std::uint8_t* start = LM_Phapi::PoolStart();
    const std::uint8_t* at = static_cast<const std::uint8_t*>(p);
    return at >= start && at < start + kPoolBytes;
}

TEST_F(Fx41MixPool, TheCompositeAndBothSubSchemesFitAndGoBackWithIt)
{
    bench.Host().SetValue(kReserve, 5);
    BadBlockMgr* mix = Ready();
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 5);
    EXPECT_TRUE(InPool(mix));
    const auto& log = bench.Host().EventLog();
    for (const char* line : {"Bad blocking scheme = Monahans_FX41_MIX", "Bad blocking scheme = Monahans BBM",
                             "Bad blocking scheme = Datalight FlashFX Pro 4.1"})
        EXPECT_NE(std::find(log.begin(), log.end(), std::string(line)), log.end()) << line;
    // The sub-schemes answer through the composite: their Initialize ran.
    EXPECT_EQ(mix->NumBlocksProgGet(), 998u);
    BadBlockMgrDeleteForEngine(mix);
    ExpectOnlyTheEngineLeft();
}

TEST_F(Fx41MixPool, ARaiseInTheMonahansInitializeLeavesNothingBehind)
{
    // The composite defaults the reserve; 108 requires it.
    const sim::HostException e = simtest::Raised([&] { Ready(); });
    EXPECT_EQ(e.code, 553u);
    EXPECT_EQ(e.message, "Missed Special Feature 'MON: Number of Reserved blocks'");
    ExpectOnlyTheEngineLeft();
}

TEST_F(Fx41MixPool, EveryFailedHostAllocationLeavesNothingBehind)
{
    // The n-th host allocation from the composite's construction on fails,
    // for every n until the build succeeds.
    bench.Host().SetValue(kReserve, 5);
    std::vector<std::string> messages;
    BadBlockMgr* mix = nullptr;
    for (std::uint32_t n = 1; n < 100 && !mix; ++n) {
        bench.Host().FailMallocAt(n);
        try {
            mix = Ready();
        } catch (const sim::HostException& e) {
            messages.push_back(e.message);
            ExpectOnlyTheEngineLeft();
        }
    }
    bench.Host().FailMallocAt(0);
    ASSERT_NE(mix, nullptr);
    // 108's two buffers a socket, each failed once.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), std::string("No Enough memory allocated\n")), 8);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 5);
    BadBlockMgrDeleteForEngine(mix);
    ExpectOnlyTheEngineLeft();
}

TEST_F(Fx41MixPool, ASubSchemeMissingFromTheRegistryIsNamedByItsId)
{
    struct Case {
        std::uint32_t hidden;
        const char* message;  // "%s ID=0x%2X" with "Unsupported "
    };
    const Case cases[] = {{108, "Unsupported  ID=0x6C"}, {210, "Unsupported  ID=0xD2"}};
    bench.Host().SetValue(kReserve, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hidden);
        HiddenScheme hidden(c.hidden);
        BadBlockMgr::BBQueryFunc query = nullptr;
        ASSERT_FALSE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(c.hidden), &query));
        const sim::HostException e = simtest::Raised([&] { Ready(); });
        EXPECT_EQ(e.code, 553u);
        EXPECT_EQ(e.message, c.message);
        ExpectOnlyTheEngineLeft();
    }
    // The registry is whole again.
    BadBlockMgr::BBQueryFunc query = nullptr;
    EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(210, &query));
    BadBlockMgr* mix = Ready();
    BadBlockMgrDeleteForEngine(mix);
    ExpectOnlyTheEngineLeft();
}

}  // namespace
