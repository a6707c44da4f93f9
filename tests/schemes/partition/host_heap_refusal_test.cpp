// The partition schemes of the EFS, v2.1 and MBBS families when the host
// heap answers null: each of their requests at Initialize raises 553, and
// nothing is left behind.
#include <functional>

#include "partition_fixture.h"

namespace {

using parttest::PartitionTest;

struct HeapCase {
    const char* name;
    std::uint32_t id;
    // Applied to the host once, before the first Start, and kept for every pass of the loop.
    std::function<void(sim::SimHost&)> settings;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the
// struct's raw bytes.
void PrintTo(const HeapCase& c, std::ostream* os) { *os << c.name; }

class HostHeapRefusal : public PartitionTest, public ::testing::WithParamInterface<HeapCase> {};

TEST_P(HostHeapRefusal, EveryRequestThatGetsNothingRaises553)
{
    const HeapCase& c = GetParam();
    c.settings(Host());
    int refused = 0;
    // Pass n refuses the n-th request. With three requests, passes 1 to 3 raise and pass 4 runs
    // through, ending the loop with refused at 3.
    for (std::uint32_t n = 1;; ++n) {
        // Bounds the loop, which would otherwise never end if Start raised on every pass.
        ASSERT_LT(n, 20u) << "Initialize never succeeded";
        Host().FailMallocAt(n);
        bool raised = false;
        try {
            Start(c.id);
        } catch (const sim::HostException& e) {
            raised = true;
            EXPECT_EQ(e.code, 553u) << "request " << n << ": " << e.message;
        }
        // Deleted after a raise too, so the count below shows what a half-finished Initialize
        // still holds.
        scheme->DeleteObj();
        scheme = nullptr;
        EXPECT_EQ(Host().LiveAllocations(), 0u) << "request " << n;
        if (!raised) break;
        ++refused;
    }
    Host().FailMallocAt(0);
    // Without this, a scheme that raised nothing at n = 1 would pass with no refusal tested.
    EXPECT_GT(refused, 0);
}

void NoSettings(sim::SimHost&) {}

void V21Settings(sim::SimHost& host)
{
    host.SetValue("QMP Max Partitions", 1);
    host.SetValue("QMP Data Offset", 0);
    host.SetValue("QMP Partition 0 Start", 1);
    host.SetValue("QMP Partition 0 End", 9);
    host.SetValue("QMP Partition 0 Length", 4);
}

// One partition with Start 1, Length 2 and Size 4: data in blocks 1 and 2, spares 3 and 4.
void MbbsSettings(sim::SimHost& host) { parttest::SetMbbs(host, {{1, 2, 4}}); }

INSTANTIATE_TEST_SUITE_P(Schemes, HostHeapRefusal,
                         ::testing::Values(HeapCase{"efs_6100", 9, NoSettings}, HeapCase{"efs_6280", 56, NoSettings},
                                           HeapCase{"efs_skip", 43, NoSettings}, HeapCase{"qmp_v21", 115, V21Settings},
                                           HeapCase{"l300", 182, V21Settings}, HeapCase{"mbbs", 243, MbbsSettings}),
                         [](const ::testing::TestParamInfo<HeapCase>& i) { return std::string(i.param.name); });

}  // namespace
