// nandjob end to end: whole jobs on the simulated four-socket programmer,
// judged by the exit status, the socket table, result.json and the bytes of
// each socket's dump.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "JobFile.h"
#include "nandjob_fixture.h"

namespace {

using nandjob::kBlockBytes;
using nandjob::kDeviceBlocks;
using nandjob::kMainBytes;
using nandjob::kPageBytes;
using nandjob::kPagesPerBlock;
using Json = nlohmann::json;

std::vector<std::uint8_t> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<std::uint8_t> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

Json ReadJson(const std::string& path)
{
    std::ifstream in(path);
    return Json::parse(in);
}

// The first byte offset within [from, from + count) that is not `value`, or -1.
long FirstNot(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count, std::uint8_t value)
{
    const std::uint8_t* p = bytes.data() + from;
    for (std::size_t i = 0; i < count; ++i)
        if (p[i] != value) return static_cast<long>(from + i);
    return -1;
}

std::size_t At(std::uint32_t block, std::uint32_t page, std::uint32_t column = 0)
{
    return std::size_t(block) * kBlockBytes + std::size_t(page) * kPageBytes + column;
}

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
        "operations": []})");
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
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0]["operation"], "powerup");
    EXPECT_EQ(ops[1]["operation"], "idcheck");
    EXPECT_EQ(ops[1]["result"], 1);
    EXPECT_EQ(ops[2]["operation"], "powerdown");

    // The dumps: erased everywhere but the marks the job file placed.
    struct Mark {
        int socket;
        std::uint32_t block, page, spare_byte;
    };
    const Mark marks[] = {{1, 5, 0, 0}, {1, 5, 1, 0}, {1, 9, 0, 0}, {1, 9, 1, 0},
                          {2, 0, 0, 0}, {2, 0, 1, 0}, {4, 12, 1, 0}, {4, 30, 0, 5}};
    for (int socket : {1, 2, 4}) {
        std::vector<std::uint8_t> dump = ReadFile(Path("out/socket" + std::to_string(socket) + ".bin"));
        ASSERT_EQ(dump.size(), nandjob::kDeviceBytes) << socket;
        std::set<std::size_t> expected;
        for (const Mark& m : marks)
            if (m.socket == socket) expected.insert(At(m.block, m.page, kMainBytes + m.spare_byte));
        for (std::size_t at : expected) EXPECT_EQ(dump[at], 0x00) << "socket " << socket << " offset " << at;
        std::size_t from = 0;
        for (std::size_t at : expected) {
            EXPECT_EQ(FirstNot(dump, from, at - from, 0xFF), -1) << "socket " << socket;
            from = at + 1;
        }
        EXPECT_EQ(FirstNot(dump, from, dump.size() - from, 0xFF), -1) << "socket " << socket;
    }
}

}  // namespace
