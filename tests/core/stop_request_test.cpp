// The host's stop request ends verify, blank check and read with 1 before any
// page is read; only a read that ends with 0 tells the scheme that the window
// now holds device data.  Before Initialize the data operations raise 553.
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include "BBMgr_Skip.h"
#include "data_job.h"
#include "engine_test_schemes.h"

using namespace e2;

namespace {

constexpr std::uint32_t kNotifiedSchemeId = 0xE20C;

// Skip Bad Blocks that counts NewImageDataNotify.
class NotifiedScheme : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static constexpr const char* kName = "test: counts new image data";
    static int notified;
    void NewImageDataNotify() override
    {
        ++notified;
        BBMgr_Skip::NewImageDataNotify();
    }
};
int NotifiedScheme::notified = 0;

std::size_t PageReads(SimBench& bench)
{
    std::size_t reads = 0;
    for (int s = 0; s < 4; ++s)
        for (const sim::NandOperation& op : bench.Part(s).Operations())
            if (op.command == 0x00) ++reads;
    return reads;
}

}  // namespace

TEST(StopRequest, EndsVerifyBlankCheckAndReadWith1)
{
    Registration r = Registration::Of<NotifiedScheme, kNotifiedSchemeId>();
    SimBench bench;
    std::vector<std::uint8_t> image = MakeImage(1, 26);
    StdNand* nand = StartJob(bench, kNotifiedSchemeId, 1);
    NotifiedScheme::notified = 0;
    for (int s = 0; s < 4; ++s) bench.Part(s).ClearOperations();

    bench.Host().SetStopRequest([](std::uint32_t) { return 1; });
    ImagePageInfo w = Window(image, 0, 1);
    EXPECT_EQ(nand->Verify(w), 1);
    EXPECT_EQ(nand->BlankCheck(), 1);
    std::vector<std::uint8_t> back(kBlockBytes, 0x5A);
    ImagePageInfo rw = Window(back, 0, 1);
    EXPECT_EQ(nand->Read(rw), 1);
    EXPECT_EQ(NotifiedScheme::notified, 0);
    EXPECT_EQ(back[0], 0x5A);
    // The resets that end the operations read page 0 of block 0 once each; no other page is read.
    for (const sim::NandOperation& op : bench.Part(0).Operations()) {
        if (op.command == 0x00) {
            EXPECT_TRUE(op.block == 0 && op.page == 0);
        }
    }
    EXPECT_TRUE(bench.Host().FailReports().empty());

    bench.Host().SetStopRequest({});
    EXPECT_EQ(nand->Read(rw), 0);
    EXPECT_EQ(NotifiedScheme::notified, 1);
    EXPECT_GT(PageReads(bench), 0u);
    nand->PowerDown();
}

// The data operations before Initialize built the hardware layer and the
// scheme: a clear error, not a run on missing objects.
TEST(DataOperations, BeforeInitializeRaise553)
{
    SimBench bench;
    StdNand* nand = bench.Nand();
    std::vector<std::uint8_t> image = MakeImage(1, 28);
    ImagePageInfo w = Window(image, 0, 1);
    const std::vector<std::pair<const char*, std::function<void()>>> operations = {
        {"Program", [&] { nand->Program(w); }},
        {"Verify", [&] { nand->Verify(w); }},
        {"BlankCheck", [&] { nand->BlankCheck(); }},
        {"Read", [&] { nand->Read(w); }},
        {"Erase", [&] { nand->Erase(); }},
    };
    for (const auto& op : operations) {
        sim::HostException e = Raised(op.second);
        EXPECT_EQ(e.code, 553u) << op.first;
        EXPECT_EQ(e.message, "Initialization failed") << op.first;
        EXPECT_EQ(e.file, "stdnand") << op.first;
    }
}
