// The host heap answering null while a device scheme takes its buffers: an
// error raised with the scheme's text (553, or 32 where the scheme checks
// its per-block table by assertion), never a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scheme_on_host.h"

namespace {

using scheme_test::ExpectRaise;
using scheme_test::SchemeOnHost;

// One failing allocation and the error expected from it. An empty settings list leaves the host's
// values untouched.
struct HeapCase {
    const char* name;
    std::uint32_t id;
    std::vector<std::pair<std::string, std::uint32_t>> settings;
    // Counts allocations from 1, so adding or reordering an allocation ahead of the failing one in
    // a scheme means renumbering its case.
    std::uint32_t failing_malloc;  // 1 = the first of Initialize
    std::uint32_t code;
    const char* message;
};

const std::vector<std::pair<std::string, std::uint32_t>> kLexmark = {
    {"Lex: Manufactory ID", 0xAD}, {"Lex: Device ID", 0xF1}, {"Lex: Number of Reserved blocks", 20}};
// Shared by the PantechMaps case and the power-up test, so a change here affects both.
const std::vector<std::pair<std::string, std::uint32_t>> kPantech = {
    {"Pantech_Skip: Boot and DMSS Size (in blocks)", 100},
    {"Pantech_Skip: Data 1 Size (in blocks)", 200},
    {"Pantech_Skip: Data 2 Size (in blocks)", 0}};

class DeviceSchemesHeap : public ::testing::TestWithParam<HeapCase> {};

TEST_P(DeviceSchemesHeap, InitializeRaisesWhenTheHostHeapHasNoRoom)
{
    const HeapCase& c = GetParam();
    SchemeOnHost s;
    for (const auto& kv : c.settings) s.Host().SetValue(kv.first, kv.second);
    // Armed before Build, because the allocations under test happen inside it.
    s.Host().FailMallocAt(c.failing_malloc);
    ExpectRaise([&] { s.Build(c.id); }, c.code, c.message);
}

// The same scheme and settings can end in different errors: for 222, failing allocation 1 or 9
// gives 553, while 13 gives the assertion's 32. The lambda turns the name field into the test
// suffix, which gtest requires to be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Schemes, DeviceSchemesHeap,
    ::testing::Values(HeapCase{"LexmarkReplacements", 222, kLexmark, 1, 553, "No Enough memory allocated\n"},
                      HeapCase{"LexmarkPages", 222, kLexmark, 9, 553, "No Enough memory allocated\n"},
                      HeapCase{"LexmarkBadBlockTable", 222, kLexmark, 13, 32, "assert failed: m_BadBlockInfo_p"},
                      HeapCase{"IceraPages", 152, {}, 1, 553, "No enough memory allocated\n"},
                      HeapCase{"IceraBadBlockTable", 240, {}, 13, 32, "assert failed: m_BadBlockInfo_p"},
                      HeapCase{"MotorolaMarkTable", 174, {}, 1, 553, "Allocation of Special BB Mark table Failed."},
                      HeapCase{"PantechMaps", 118, kPantech, 2, 553, "No Enough memory allocated\n"}),
    [](const ::testing::TestParamInfo<HeapCase>& info) { return std::string(info.param.name); });

TEST(DeviceSchemesHeapAtPowerUp, PantechSystemBuffersAndTheIcera4BitSpareCopyRaise553)
{
    {
        SchemeOnHost s;
        for (const auto& kv : kPantech) s.Host().SetValue(kv.first, kv.second);
        s.Build(118);
        // Armed only after Build has succeeded, so the count starts afresh and 1 means the first
        // allocation of PowerUp.
        s.Host().FailMallocAt(1);
        ExpectRaise([&] { s.PowerUp({}); }, 553, "No Enough memory allocated\n");
    }
    SchemeOnHost s;
    BadBlockMgr& bbm = s.Build(240);
    // 2112 is 2048 + 64, one 16-bit element per page byte, each 0x00FF.
    std::vector<std::uint16_t> page(2112, 0xFF);
    // All four sockets share one buffer, which must outlive the call below.
    std::uint16_t* pages[4] = {page.data(), page.data(), page.data(), page.data()};
    s.Host().FailMallocAt(1);
    ExpectRaise([&] { bbm.BB_TableAnalyzeResult(0, pages); }, 553, "No enough memory allocated\n");
}

}  // namespace
