// What nandjob tells its user about a failure: each report's place decoded
// as the routine that raised it lays out its address (on every FPGA build),
// with the device block on that socket; a listed bad block the scheme's scan
// does not see; and the event log's last lines with an error the algorithm
// raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobFile.h"
#include "nandjob_dump.h"
#include "nandjob_fixture.h"

namespace {

using Json = nlohmann::json;

// A report's place as result.json gives it; -1 for null or absent.
struct Place {
    const char* during;
    long block;
    const char* kind;    // "logical", "device" or "" (no block)
    long page;
    const char* sum;     // "page + word index", "page + column" or ""
    long sum_value;
    long word;
    long physical;
    const char* note;    // within the report's note, or "" for none
};

struct ReportCase {
    const char* name;
    const char* settings;  // inside "settings", after the scheme
    std::uint32_t scheme;
    const char* sockets;   // socket 1's entry first
    const char* operations;
    bool all_builds;       // run on each FPGA build, else on the standard one
    Place standard;        // the standard build
    Place page_engine;     // the speed-up and Flux-Drive builds
};
void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }

long Number(const Json& v) { return v.is_number() ? v.get<long>() : -1; }

class NandJobFailureReports : public NandJob, public ::testing::WithParamInterface<ReportCase> {};

TEST_P(NandJobFailureReports, NameThePlaceAsTheRaisingRoutineDefinesItsAddress)
{
    const ReportCase& c = GetParam();
    for (const char* fpga : {"standard", "speed-up", "flux-drive"}) {
        if (!c.all_builds && std::string(fpga) != "standard") continue;
        SCOPED_TRACE(fpga);
        std::string job = std::string("{\"settings\": {\"Bad block handling type\": ") + std::to_string(c.scheme) +
                          c.settings + "}, \"image\": {\"blocks\": 3, \"seed\": 1}, \"sockets\": {\"1\": " + c.sockets +
                          "}, \"operations\": " + c.operations + ", \"map 0\": [\"0-9\"], \"fpga\": \"" + fpga + "\"}";
        Outcome o = RunJob(job, {"--no-dumps"});
        ASSERT_EQ(o.code, 1) << o.out << o.err;
        Json r = ReadJson(Path("out/result.json"));
        const Json& failures = r["sets"][0]["sockets"]["1"]["failures"];
        ASSERT_EQ(failures.size(), 1u) << failures.dump();
        const Json& f = failures[0];
        const Place& want = std::string(fpga) == "standard" ? c.standard : c.page_engine;
        EXPECT_EQ(f.value("during", ""), want.during);
        EXPECT_EQ(Number(f.value("block", Json())), want.block);
        EXPECT_EQ(f.value("block kind", ""), want.kind);
        EXPECT_EQ(Number(f.value("page", Json())), want.page);
        for (const char* sum : {"page + word index", "page + column"})
            EXPECT_EQ(Number(f.value(sum, Json())), std::string(want.sum) == sum ? want.sum_value : -1) << sum;
        EXPECT_EQ(Number(f.value("word", Json())), want.word);
        EXPECT_EQ(Number(f.value("physical block", Json())), want.physical);
        const std::string note = f.value("note", "");
        if (*want.note)
            EXPECT_NE(note.find(want.note), std::string::npos) << note;
        else
            EXPECT_EQ(note, "");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, NandJobFailureReports,
    ::testing::Values(
        // Socket 1's block 1 is bad, so logical block 1 lies on device block 2.
        // The standard blank check adds the word's index to the page (2 + 5).
        ReportCase{"blank_check", "", 1,
                   R"({"bad blocks": [1], "faults": [{"kind": "byte after erase", "block": 2, "page": 2, "column": 5, "value": 0}]})",
                   R"(["erase", "blankcheck"])", true,
                   {"BlankCheck", 1, "logical", -1, "page + word index", 7, -1, 2, ""},
                   {"BlankCheck", 1, "logical", 2, "", -1, -1, 2, ""}},
        ReportCase{"verify", "", 1,
                   R"({"bad blocks": [1], "faults": [{"kind": "stored bit flip", "block": 2, "page": 2, "column": 5, "mask": 1}]})",
                   R"(["program", "verify"])", false,
                   {"Verify", 1, "logical", 2, "", -1, -1, 2, ""},
                   {"Verify", 1, "logical", 2, "", -1, -1, 2, ""}},
        ReportCase{"program_status", "", 1,
                   R"({"bad blocks": [1], "faults": [{"kind": "program fail", "block": 2, "page": 5}]})",
                   R"(["program"])", false,
                   {"Program", 1, "logical", 5, "", -1, -1, 2, ""},
                   {"Program", 1, "logical", 5, "", -1, -1, 2, ""}},
        // The job's last page: the standard path reads its status in the
        // check that ends the program run, whose address names no page (and
        // reads as block 0 page 0); the page engine collects it with its block.
        ReportCase{"program_status_of_the_last_page", "", 1,
                   R"({"bad blocks": [1], "faults": [{"kind": "program fail", "block": 3, "page": 63}]})",
                   R"(["program"])", true,
                   {"Program", 0, "logical", 0, "", -1, -1, 0, "the status check at the end of a program run"},
                   {"Program", 2, "logical", 63, "", -1, -1, 3, ""}},
        // The erase walks device blocks: the address names the device's block.
        ReportCase{"erase", "", 1, R"({"bad blocks": [1], "faults": [{"kind": "erase fail", "block": 5}]})",
                   R"(["erase"])", false,
                   {"Erase", 5, "device", -1, "", -1, -1, 5, ""},
                   {"Erase", 5, "device", -1, "", -1, -1, 5, ""}},
        // A bad block inside the required good area: its device block and column 2048 of page 0.
        ReportCase{"required_good_area", R"(, "Required good block area: Start block": 0,
                   "Required good block area: Number of blocks": 4)", 94, R"({"bad blocks": [2]}, "2": {})", R"(["erase"])", false,
                   {"PowerUp", 2, "device", -1, "page + column", 2048, -1, 2, ""},
                   {"PowerUp", 2, "device", -1, "page + column", 2048, -1, 2, ""}},
        // Mode4's list block (logical 1004, on device block 0) is compared per
        // socket: the word's index is added to the page, on every build.
        ReportCase{"per_socket_page", "", 53,
                   R"({"faults": [{"kind": "stored bit flip", "block": 0, "page": 2, "column": 5, "mask": 1}]})",
                   R"(["program", "verify"])", true,
                   {"Verify", 1004, "logical", -1, "page + word index", 7, -1, 0, ""},
                   {"Verify", 1004, "logical", -1, "page + word index", 7, -1, 0, ""}},
        // "Skip HCC EFFS" hands only page 63 of block 0 per socket: 63 + 5 can
        // only be word 5 of page 63.
        ReportCase{"per_socket_page_among_common_ones", "", 166,
                   R"({"faults": [{"kind": "stored bit flip", "block": 0, "page": 63, "column": 5, "mask": 1}]})",
                   R"(["program", "verify"])", false,
                   {"Verify", 0, "logical", 63, "", -1, 5, 0, ""},
                   {"Verify", 0, "logical", 63, "", -1, 5, 0, ""}}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return std::string(info.param.name); });

class NandJobSocketTable : public NandJob {};

TEST_F(NandJobSocketTable, NamesThePlaceAndTheDeviceBlockOfAFailure)
{
    Outcome o = RunJob(R"({"settings": {"Bad block handling type": 1}, "image": {"blocks": 3, "seed": 1},
        "sockets": {"1": {"bad blocks": [1], "faults": [{"kind": "byte after erase", "block": 2, "page": 2,
                                                         "column": 5, "value": 0}]}},
        "operations": ["erase", "blankcheck"], "map 0": ["0-9"]})", {"--no-dumps"});
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_NE(o.out.find("blankcheck at block 1 page + word index 7 (address 0x00001007, data 0xFFFF), device block 2"),
              std::string::npos)
        << o.out;
}

struct UnseenCase {
    const char* name;
    const char* job;
    const char* warning;  // on standard error and in result.json
};
void PrintTo(const UnseenCase& c, std::ostream* os) { *os << c.name; }

class NandJobUnseenBadBlock : public NandJob, public ::testing::WithParamInterface<UnseenCase> {};

TEST_P(NandJobUnseenBadBlock, IsNamedWithItsMarksAndWhereTheSchemeLooks)
{
    const UnseenCase& c = GetParam();
    Outcome o = RunJob(c.job, {"--no-dumps"});
    // Socket 1's block, taken as good, fails its erase; socket 2's marks are
    // where the scheme looks.
    EXPECT_EQ(o.code, 1) << o.out << o.err;
    EXPECT_NE(o.err.find(std::string("nandjob: warning: ") + c.warning + "\n"), std::string::npos) << o.err;
    Json r = ReadJson(Path("out/result.json"));
    EXPECT_EQ(r["sets"][0].value("warnings", Json()), Json::array({c.warning}));
    EXPECT_EQ(r["sets"][0]["sockets"]["2"]["bad blocks"], Json::parse("[7]"));
    EXPECT_EQ(r["sets"][0]["sockets"]["2"]["result"], "pass");
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, NandJobUnseenBadBlock,
    ::testing::Values(
        // "Skip with Specail Bad Block Mark" takes a block as bad only when
        // spare bytes 0 and 5 are both marked.
        UnseenCase{"scheme_mark_table", R"({"settings": {"Bad block handling type": 60, "Bad Block Marker Offset": 5},
            "sockets": {"1": {"bad blocks": [7]},
                        "2": {"bad blocks": [{"block": 7, "marks": [{"page": 0, "spare byte": 0}, {"page": 0, "spare byte": 5}]}]}},
            "operations": ["erase"], "map 0": ["0-9"]})",
                   "socket 1: listed bad block 7 (marks at page 0 spare byte 0, page 1 spare byte 0) was not found bad at "
                   "power-up; the scheme looks at spare bytes 0 and 5 of pages 0 and 1 (the scheme's mark table; a byte "
                   "marks when it is not 0xFF)"},
        // "BB: mark position" moves the engine's factory mark.
        UnseenCase{"mark_position", R"({"settings": {"Bad block handling type": 1, "BB: mark position": 3},
            "sockets": {"1": {"bad blocks": [7]}, "2": {"bad blocks": [{"block": 7, "marks": [{"page": 1, "spare byte": 3}]}]}},
            "operations": ["erase"], "map 0": ["0-9"]})",
                   "socket 1: listed bad block 7 (marks at page 0 spare byte 0, page 1 spare byte 0) was not found bad at "
                   "power-up; the scheme looks at spare byte 3 of pages 0 and 1 (a block is bad when that byte is not "
                   "0xFF in any of them)"}),
    [](const ::testing::TestParamInfo<UnseenCase>& info) { return std::string(info.param.name); });

class NandJobAlgorithmError : public NandJob {};

TEST_F(NandJobAlgorithmError, ReachesTheUserWithTheEventLogsLastLines)
{
    // Spare byte 0 of block 1 page 0 marks that image block bad.
    std::string image(2 * kBlockBytes, '\xFF');
    image[At(1, 0, kMainBytes)] = '\0';
    Write("marked.bin", image);
    Outcome o = RunJob(R"({"settings": {"Bad block handling type": 1}, "image": "marked.bin",
        "sockets": {"1": {}}, "operations": ["program"]})", {"--no-dumps"});
    EXPECT_EQ(o.code, 2) << o.out << o.err;
    EXPECT_NE(o.err.find("nandjob: the job could not run: error 553 at stdnand line "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("nandjob: the event log's last lines:\n"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("\n  Datafile has invalid bad block mark: blk=1, page=0\n"), std::string::npos) << o.err;
    EXPECT_FALSE(Exists(Path("out/result.json")));
}

}  // namespace
