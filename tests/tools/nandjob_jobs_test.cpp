// nandjob end to end: whole jobs on the simulated four-socket programmer,
// judged by the exit status, the socket table, result.json and the bytes of
// each socket's dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JobFile.h"
#include "nandjob_dump.h"
#include "nandjob_fixture.h"

namespace {

using Json = nlohmann::json;

class NandJobRun : public NandJob {};

TEST_F(NandJobRun, AnErrorTheAlgorithmRaisesEndsTheJobWithItsCodeAndMessage)
{
    // Results of an earlier run in the folder must not pass for this one's.
    ASSERT_EQ(::mkdir(Path("out").c_str(), 0777), 0);
    Write("out/result.json", "{}");
    Write("out/socket1.bin", "old");
    Outcome o = RunJob(R"({"settings": {"Bad block handling type": 2}, "sockets": {"1": {}}, "operations": ["erase"]})");
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("error 553 at BadBlockMgr line "), std::string::npos) << o.err;
    EXPECT_NE(o.err.find(": Unsupported Bad block handling type ID=0x 2 (during Initialize)"), std::string::npos) << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(Exists(Path("out/result.json")));
    EXPECT_FALSE(Exists(Path("out/socket1.bin")));
    // The logs stay for the diagnosis.
    EXPECT_TRUE(Exists(Path("out/eventlog.txt")));
    EXPECT_TRUE(Exists(Path("out/console.txt")));
}

TEST_F(NandJobRun, PowerUpFindsEachSocketsFactoryBadBlocksAndTheDumpsHoldTheirMarks)
{
    // Socket 1: two plain bad blocks; socket 2: bad block 0, which "Skip Bad
    // Blocks" does not accept; socket 4: a mark on page 1 only, and a 0x00 at
    // spare byte 5, which is no mark where the engine looks.
    Outcome o = RunJob(R"({
        "settings": {"Bad block handling type": 1},
        "sockets": {
            "1": {"bad blocks": [5, 9]},
            "2": {"bad blocks": [0]},
            "4": {"bad blocks": [{"block": 12, "marks": [{"page": 1}]},
                                 {"block": 30, "marks": [{"page": 0, "spare byte": 5}]}]}},
        "operations": ["blankcheck"], "map 1": ["0-2"]})");
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_NE(o.out.find("\n1       pass   5, 9 "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n2       FAIL   0 "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n3       empty\n"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n4       pass   12 "), std::string::npos) << o.out;

    Json r = ReadJson(Path("out/result.json"));
    EXPECT_EQ(r["result"], "fail");
    const Json& sockets = r["sets"][0]["sockets"];
    EXPECT_EQ(sockets["1"]["bad blocks"], Json::parse("[5, 9]"));
    EXPECT_EQ(sockets["2"]["bad blocks"], Json::parse("[0]"));
    EXPECT_EQ(sockets["4"]["bad blocks"], Json::parse("[12]"));
    EXPECT_EQ(sockets["3"]["present"], false);
    EXPECT_FALSE(Exists(Path("out/socket3.bin")));
    // Socket 2 is failed by the scheme's rule, reported with the read code.
    ASSERT_EQ(sockets["2"]["failures"].size(), 1u);
    EXPECT_EQ(sockets["2"]["failures"][0]["code"], 6);
    EXPECT_EQ(sockets["2"]["failures"][0]["duts"], 1 << 2);
    EXPECT_EQ(sockets["1"]["failures"].size(), 0u);
    // "Skip Bad Blocks" places logical blocks on the good blocks in order.
    const Json& map1 = sockets["1"]["block map"];
    ASSERT_EQ(map1.size(), 1004u);
    EXPECT_EQ(map1[4], 4);
    EXPECT_EQ(map1[5], 6);
    EXPECT_EQ(map1[7], 8);
    EXPECT_EQ(map1[8], 10);
    EXPECT_EQ(sockets["4"]["block map"][12], 13);
    const Json& ops = r["sets"][0]["operations"];
    ASSERT_EQ(ops.size(), 4u);
    EXPECT_EQ(ops[0]["operation"], "powerup");
    EXPECT_EQ(ops[1]["operation"], "idcheck");
    EXPECT_EQ(ops[1]["result"], 1);
    EXPECT_EQ(ops[2]["operation"], "blankcheck");
    EXPECT_EQ(ops[3]["operation"], "powerdown");

    // The dumps: erased everywhere but the marks the job file placed.
    struct Mark {
        int socket;
        std::uint32_t block, page, spare_byte;
    };
    const Mark marks[] = {{1, 5, 0, 0}, {1, 5, 1, 0}, {1, 9, 0, 0}, {1, 9, 1, 0},
                          {2, 0, 0, 0}, {2, 0, 1, 0}, {4, 12, 1, 0}, {4, 30, 0, 5}};
    for (int socket : {1, 2, 4}) {
        Device want;
        for (const Mark& m : marks)
            if (m.socket == socket) PlaceMarks(want, {m.block, {{m.page, m.spare_byte}}});
        EXPECT_EQ(FirstDifference(Path("out/socket" + std::to_string(socket) + ".bin"), want), "")
            << "socket " << socket;
    }
}

}  // namespace

namespace {

// The device as it must be after "Skip Bad Blocks" programmed `image`
// (whole blocks) on a part with these factory bad blocks: logical block L on
// the L-th good block, bad blocks untouched (erased but for their marks),
// every other block erased.
Device SkipLayout(const std::vector<std::uint8_t>& image, const std::vector<nandjob::BadBlock>& bad_blocks)
{
    Device device;
    for (const nandjob::BadBlock& b : bad_blocks) PlaceMarks(device, b);
    std::uint32_t logical = 0, image_blocks = static_cast<std::uint32_t>(image.size() / kBlockBytes);
    for (std::uint32_t p = 0; p < kDeviceBlocks && logical < image_blocks; ++p) {
        if (device.count(p)) continue;
        auto from = image.begin() + static_cast<long>(std::size_t(logical) * kBlockBytes);
        device.emplace(p, std::vector<std::uint8_t>(from, from + kBlockBytes));
        ++logical;
    }
    return device;
}

TEST_F(NandJobRun, TheReadmeJobProgramsTheImageAroundEachSocketsBadBlocks)
{
    const std::string job_path = std::string(NAND_SOURCE_DIR) + "/examples/skip4.json";
    Outcome o = Nandjob({"run", job_path, "--out", Path("out")});
    ASSERT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("socket  result bad blocks"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("result: pass (4 of 4 devices passed)"), std::string::npos) << o.out;

    nandjob::Job job = nandjob::ParseJobFile(job_path);
    std::vector<std::uint8_t> image = nandjob::LoadImage(job);
    Json r = ReadJson(Path("out/result.json"));
    EXPECT_EQ(r["result"], "pass");
    const Json& ops = r["sets"][0]["operations"];
    std::vector<std::string> names;
    for (const Json& op : ops) names.push_back(op["operation"]);
    EXPECT_EQ(names, (std::vector<std::string>{"powerup", "idcheck", "erase", "program", "verify", "powerdown"}));
    for (const Json& op : ops) EXPECT_NE(op.value("ok", true), false) << op.dump();
    // Each call's modeled time; together no more than the whole job's.
    double calls = 0;
    for (const Json& op : ops) {
        ASSERT_TRUE(op.contains("device seconds")) << op.dump();
        if (op["operation"] != "powerdown" && op["operation"] != "idcheck") {
            EXPECT_GT(op["device seconds"].get<double>(), 0.0) << op.dump();
        }
        calls += op["device seconds"].get<double>();
    }
    EXPECT_LE(calls, r["device seconds"].get<double>());
    EXPECT_GT(r["device seconds"].get<double>(), 0.0);
    EXPECT_EQ(r["sets"][0]["protocol errors"], Json::array());

    for (int socket = 1; socket <= 4; ++socket) {
        SCOPED_TRACE("socket " + std::to_string(socket));
        const auto& bad = job.sockets[socket - 1].bad_blocks;
        const Json& s = r["sets"][0]["sockets"][std::to_string(socket)];
        EXPECT_EQ(s["result"], "pass");
        std::vector<std::uint32_t> listed;
        for (const auto& b : bad) listed.push_back(b.block);
        std::sort(listed.begin(), listed.end());
        EXPECT_EQ(s["bad blocks"].get<std::vector<std::uint32_t>>(), listed);
        const std::string dump_path = Path("out/socket" + std::to_string(socket) + ".bin");
        EXPECT_EQ(FirstDifference(dump_path, SkipLayout(image, bad)), "");
        // The block map names the good block each logical block landed on.
        Dump dump(dump_path);
        for (std::uint32_t l = 0; l < image.size() / kBlockBytes; ++l) {
            std::uint32_t phys = s["block map"][l];
            EXPECT_EQ(FirstDifference(dump.Block(phys), Blocks(image, l, 1)), "") << "logical " << l << " on " << phys;
        }
    }
    std::ifstream log(Path("out/eventlog.txt"));
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("Bad blocking scheme = Skip Bad Blocks\n"), std::string::npos) << text;
}

}  // namespace

namespace {

TEST_F(NandJobRun, FailingSocketsAreReportedEachWithItsFailureAndTheJobExitsWithOne)
{
    Outcome o = RunJob(R"({
        "settings": {"Bad block handling type": 1, "BB: max allowed": 2, "Check BB Marker In DataFile": 0},
        "image": {"blocks": 2, "seed": 9},
        "sockets": {
            "1": {"faults": [{"kind": "program fail", "block": 1, "page": 5, "keep data": false}]},
            "2": {"bad blocks": [3, 4, 5]},
            "3": {}},
        "operations": ["erase", "program", "verify"]})");
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_NE(o.out.find("\n1       FAIL   -                            program at block 1 page 5 (address 0x00001005"),
              std::string::npos)
        << o.out;
    EXPECT_NE(o.out.find("\n2       FAIL   3, 4, 5 "), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("\n3       pass   -"), std::string::npos) << o.out;
    EXPECT_NE(o.out.find("result: FAIL (1 of 3 devices passed)"), std::string::npos) << o.out;

    Json r = ReadJson(Path("out/result.json"));
    const Json& sockets = r["sets"][0]["sockets"];
    const Json& program_fail = sockets["1"]["failures"][0];
    EXPECT_EQ(program_fail["operation"], "program");
    EXPECT_EQ(program_fail["code"], 3);
    EXPECT_EQ(program_fail["duts"], 1 << 3);
    EXPECT_EQ(program_fail["block"], 1);
    EXPECT_EQ(program_fail["page"], 5);
    EXPECT_EQ(sockets["2"]["failures"][0]["code"], 6);
    EXPECT_EQ(sockets["3"]["failures"].size(), 0u);
    EXPECT_EQ(r["sets"][0]["protocol errors"], Json::array());
    // Socket 3 went on alone: every operation ended with success.
    for (const Json& op : r["sets"][0]["operations"]) EXPECT_NE(op.value("ok", true), false) << op.dump();

    std::vector<std::uint8_t> image = nandjob::GenerateImage(2, 9);
    EXPECT_EQ(FirstDifference(Path("out/socket3.bin"), SkipLayout(image, {})), "");
    // The failing page holds half of its data: the rest of socket 1 stopped there.
    Dump failed(Path("out/socket1.bin"));
    ASSERT_EQ(failed.Size(), nandjob::kDeviceBytes);
    EXPECT_EQ(FirstDifference(failed.Block(0), Blocks(image, 0, 1)), "");
    EXPECT_EQ(FirstNot(failed.Block(1), At(0, 6), kBlockBytes - 6 * kPageBytes, 0xFF), -1);
}

TEST_F(NandJobRun, TheReadJobReadsTheReadSocketThroughTheSinglePort)
{
    // Socket 1's part flips a stored bit; the read of socket 2 must not see it.
    Outcome o = RunJob(R"({
        "settings": {"Bad block handling type": 0, "Check BB Marker In DataFile": 0},
        "image": {"blocks": 2, "seed": 4},
        "sockets": {
            "1": {"faults": [{"kind": "stored bit flip", "block": 0, "page": 3, "column": 100, "mask": 1}]},
            "2": {}},
        "operations": ["erase", "program", "verify", "read"],
        "read socket": 2})");
    EXPECT_EQ(o.code, 1) << o.err << o.out;
    Json r = ReadJson(Path("out/result.json"));
    EXPECT_EQ(r["sets"][0]["read"], "read.bin");
    const Json& verify_fail = r["sets"][0]["sockets"]["1"]["failures"][0];
    EXPECT_EQ(verify_fail["operation"], "verify");
    EXPECT_EQ(verify_fail["block"], 0);
    EXPECT_EQ(r["sets"][0]["sockets"]["2"]["result"], "pass");
    std::vector<std::uint8_t> image = nandjob::GenerateImage(2, 4);
    EXPECT_EQ(FirstDifference(ReadFile(Path("out/read.bin")), image), "");
    // The flipped bit is on socket 1's device, where the read did not look.
    std::vector<std::uint8_t> flipped = Dump(Path("out/socket1.bin")).Block(0);
    ASSERT_EQ(flipped.size(), kBlockBytes);
    EXPECT_EQ(flipped[At(0, 3, 100)], image[At(0, 3, 100)] ^ 1);
}

TEST_F(NandJobRun, EachDeviceSetGetsNewPartsAndItsOwnVerdictAndDumps)
{
    Outcome o = RunJob(R"({
        "settings": {"Bad block handling type": 1, "Check BB Marker In DataFile": 0},
        "image": {"blocks": 1, "seed": 2},
        "sockets": {
            "1": {"faults": [{"kind": "program fail", "block": 0, "page": 2, "once": true}]},
            "3": {"bad blocks": [0]}},
        "operations": ["program"],
        "devices": 2})");
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_NE(o.out.find("device set 2\n"), std::string::npos) << o.out;
    Json r = ReadJson(Path("out/result.json"));
    ASSERT_EQ(r["sets"].size(), 2u);
    std::vector<std::uint8_t> image = nandjob::GenerateImage(1, 2);
    for (int k = 1; k <= 2; ++k) {
        SCOPED_TRACE("set " + std::to_string(k));
        const Json& set = r["sets"][k - 1];
        // The new part of each set carries the job's one-shot fault again.
        ASSERT_EQ(set["sockets"]["1"]["failures"].size(), 1u);
        EXPECT_EQ(set["sockets"]["1"]["failures"][0]["page"], 2);
        EXPECT_EQ(set["sockets"]["1"]["dump"], "set" + std::to_string(k) + "/socket1.bin");
        EXPECT_EQ(set["sockets"]["3"]["result"], "fail");  // bad block 0
        EXPECT_EQ(set["sockets"]["3"]["bad blocks"], Json::parse("[0]"));
        Dump dump(Path("out/set" + std::to_string(k) + "/socket1.bin"));
        ASSERT_EQ(dump.Size(), nandjob::kDeviceBytes);
        // Pages 0-2 landed (page 2 despite its status), then the socket was off.
        std::vector<std::uint8_t> first = dump.Block(0);
        EXPECT_EQ(std::memcmp(first.data(), image.data(), 3 * kPageBytes), 0);
        EXPECT_EQ(FirstNot(first, At(0, 3), kBlockBytes - 3 * kPageBytes, 0xFF), -1);
    }
    EXPECT_FALSE(Exists(Path("out/socket1.bin")));
}

}  // namespace

namespace {

TEST_F(NandJobRun, AFailedReadSocketIsNotRead)
{
    Outcome o = RunJob(R"({
        "settings": {"Bad block handling type": 1, "Check BB Marker In DataFile": 0},
        "sockets": {"1": {"bad blocks": [0]}, "2": {}},
        "operations": ["read"],
        "read socket": 1})");
    EXPECT_EQ(o.code, 1) << o.err;
    EXPECT_NE(o.out.find("read (not run: read socket 1 has failed)"), std::string::npos) << o.out;
    Json r = ReadJson(Path("out/result.json"));
    const Json& read = r["sets"][0]["operations"][2];
    EXPECT_EQ(read["operation"], "read");
    EXPECT_EQ(read["ran"], false);
    EXPECT_FALSE(r["sets"][0].contains("read"));
    EXPECT_FALSE(Exists(Path("out/read.bin")));
    EXPECT_EQ(r["sets"][0]["protocol errors"], Json::array());
}

}  // namespace
