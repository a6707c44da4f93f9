// nandjob as a user runs it: job files in, exit status, messages, output folder.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "JobFile.h"
#include "nandjob_fixture.h"

namespace {

// The pointers own nothing: they lead to literals or to the namespace-scope strings below, which
// must outlive the test run.
struct BadJob {
    const char* name;
    const char* job;
    const char* message;  // expected within the error text
};
// GoogleTest finds this by argument-dependent lookup when it prints a parameter; without it the
// struct would be shown as raw bytes.
void PrintTo(const BadJob& b, std::ostream* os) { *os << b.name; }

// The outer braces are left out so that more keys can be joined on before the object is closed.
const char* const kGood = R"("sockets": {"1": {}}, "operations": ["erase"])";

// Closes kGood into a whole job: a text of "fpga": "turbo" follows the erase operation after a
// comma. With an empty text the comma is dropped too, since JSON allows no trailing comma.
std::string WithGood(const std::string& more) { return std::string("{") + kGood + (more.empty() ? "" : ", " + more) + "}"; }

class NandJobBadInput : public NandJob, public ::testing::WithParamInterface<BadJob> {};

// Each case runs the whole command on a job with an error in it. A refusal must leave standard
// output empty and write neither a result nor a dump, so that a script can go by the exit status
// and the files alone.
TEST_P(NandJobBadInput, ExitsWithTwoAMessageAndNoResult)
{
    const BadJob& b = GetParam();
    Outcome o = RunJob(b.job);
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find(b.message), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("job.json"), std::string::npos) << "the message names the file: " << o.err;
    EXPECT_EQ(o.out, "");
    EXPECT_FALSE(Exists(Path("out/result.json")));
    EXPECT_FALSE(Exists(Path("out/socket1.bin")));
}

// The good job without its closing brace, so that the syntax is all that is wrong with it.
const std::string kNotJson = "{\"sockets\": {\"1\": {}}, \"operations\": [\"erase\"";
// The correct "sockets" key is there as well, so the misspelt one cannot be reported as a missing
// key instead.
const std::string kUnknownTop = WithGood("\"sokets\": {}");
// An empty operations list is an error of its own (see kNoOperation). The cases below that use one
// therefore also check that the error in the socket is still reported.
const std::string kUnknownSocketKey = R"({"sockets": {"1": {"bad block": [3]}}, "operations": []})";
const std::string kSocketFive = R"({"sockets": {"5": {}}, "operations": []})";
const std::string kTextForNumber = WithGood(R"("settings": {"Bad block handling type": "Skip Bad Blocks"})");
const std::string kBoolSetting = WithGood(R"("settings": {"Verify Level": true})");
const std::string kNegativeSetting = WithGood(R"("settings": {"BB: max allowed": -1})");
const std::string kFractionSetting = WithGood(R"("settings": {"BB: max allowed": 2.5})");
// 2 to the power 32, the first value that a 32-bit setting cannot hold. It still fits in 64 bits,
// so the message can quote it.
const std::string kHugeSetting = WithGood(R"("settings": {"BB: max allowed": 4294967296})");
// Too large even for 64 bits, so the expected message describes the number instead of quoting it.
const std::string kHugeInteger = WithGood(R"("settings": {"BB: max allowed": 99999999999999999999999})");
// JSON parsers commonly keep one of two equal keys and drop the other silently. Here that would
// pick 20 or 0 without telling the user, so the repetition itself has to be an error.
const std::string kKeyTwice = R"({"settings": {"BB: max allowed": 20, "BB: max allowed": 0}, "sockets": {"1": {}},
    "operations": ["erase"]})";
const std::string kListSetting = WithGood(R"("settings": {"BB: max allowed": [1]})");
const std::string kNumberForText = WithGood(R"("settings": {"EPIAInf1": 5})");
const std::string kUnknownOp = R"({"sockets": {"1": {}}, "operations": ["erase", "format"]})";
// Blocks run from 0 to 1023, so 1024 is the first one refused. The page 64 below tests the same
// edge for the 64 pages of a block.
const std::string kBlockBeyond = R"({"sockets": {"2": {"bad blocks": [1024]}}, "operations": []})";
const std::string kPageBeyond =
    R"({"sockets": {"2": {"bad blocks": [{"block": 3, "marks": [{"page": 64}]}]}}, "operations": []})";
// Block 3 is given once as a plain number and once as an object, so the check for duplicates has
// to work across both forms.
const std::string kTwiceBad = R"({"sockets": {"2": {"bad blocks": [3, {"block": 3}]}}, "operations": []})";
const std::string kNoSocket = R"({"sockets": {"1": {"present": false}}, "operations": []})";
// Socket 2 is present, so the job does not fail for having no socket at all, and the bad block
// listed for the empty socket is what gets reported.
const std::string kEmptyWithBad = R"({"sockets": {"1": {"present": false, "bad blocks": [2]}, "2": {}}, "operations": []})";
const std::string kNoImage = R"({"sockets": {"1": {}}, "operations": ["erase", "program"]})";
// Socket 3 is not mentioned under "sockets", and that alone makes it empty.
const std::string kReadEmpty = R"({"sockets": {"1": {}}, "operations": ["read"], "read socket": 3})";
const std::string kFpga = WithGood(R"("fpga": "turbo")");
const std::string kNoDevices = WithGood(R"("devices": 0)");
// Both ends lie within the device; only their order is wrong. The message is nevertheless the one
// about blocks 0-1023.
const std::string kBadRange = WithGood(R"("map 0": ["7-3"])");
const std::string kRangeText = WithGood(R"("map 1": ["1-x"])");
const std::string kMissingImageFile = WithGood(R"("image": "no-such.bin")");
// The name is taken relative to the job's folder, so "." is that folder. On Linux a folder can be
// opened like a file and fails only when read, hence a case apart from the missing file.
const std::string kImageFolder = WithGood(R"("image": ".")");
const std::string kGeneratedTooBig = WithGood(R"("image": {"blocks": 1025})");
const std::string kFaultNoKind = R"({"sockets": {"1": {"faults": [{"block": 3}]}}, "operations": []})";
const std::string kFaultUnknown = R"({"sockets": {"1": {"faults": [{"kind": "gremlin"}]}}, "operations": []})";
const std::string kFaultNoPage = R"({"sockets": {"1": {"faults": [{"kind": "program fail", "block": 3}]}}, "operations": []})";
// A page has 2112 bytes, columns 0 to 2111, so this is the first column outside it. Block, page
// and mask are valid to leave the column as the only error.
const std::string kFaultColumn =
    R"({"sockets": {"1": {"faults": [{"kind": "read bit flip", "block": 3, "page": 0, "column": 2112, "mask": 1}]}},
        "operations": []})";
const std::string kFaultBusy = R"({"sockets": {"1": {"faults": [{"kind": "stuck busy", "polls": "ever"}]}}, "operations": []})";
const std::string kNoOperation = R"({"sockets": {"1": {}}, "operations": []})";
// Well formed as JSON, but far above the largest double (about 1.8e308). The parser itself gives
// up on it, so the message says "not valid JSON" and quotes the number.
const std::string kBeyondFloatingPoint = R"({"sockets": {"1": {"bad blocks": [21e3090]}}, "operations": ["erase"]})";
// The number 1 is not taken for true; the key accepts a JSON boolean only.
const std::string kFaultOnce = R"({"sockets": {"1": {"faults": [{"kind": "erase fail", "block": 1, "once": 1}]}}, "operations": []})";

// The last argument turns each case's name into part of the test's name. GoogleTest accepts only
// letters, digits and underscores there and wants every name to be different, so a new case must
// keep to that.
INSTANTIATE_TEST_SUITE_P(
    Jobs, NandJobBadInput,
    ::testing::Values(
        BadJob{"malformed", kNotJson.c_str(), "not valid JSON"},
        BadJob{"number_beyond_floating_point", kBeyondFloatingPoint.c_str(),
               "not valid JSON: number overflow parsing '21e3090'"},
        BadJob{"not_an_object", "[1, 2]", "expected an object, got a list"},
        BadJob{"unknown_key", kUnknownTop.c_str(), "unknown key \"sokets\""},
        BadJob{"unknown_socket_key", kUnknownSocketKey.c_str(), "unknown key \"bad block\""},
        BadJob{"socket_five", kSocketFive.c_str(), "sockets are numbered \"1\" to \"4\""},
        BadJob{"text_for_number", kTextForNumber.c_str(),
               "\"Bad block handling type\": this setting is a number (0 to 4294967295), got text \"Skip Bad Blocks\""},
        BadJob{"bool_setting", kBoolSetting.c_str(), "\"Verify Level\": expected a whole number from 0 to 4294967295, got true/false"},
        BadJob{"negative_setting", kNegativeSetting.c_str(), "got a negative number"},
        BadJob{"fraction_setting", kFractionSetting.c_str(), "got a fractional number"},
        BadJob{"setting_beyond_32_bits", kHugeSetting.c_str(), "got 4294967296"},
        BadJob{"setting_beyond_64_bits", kHugeInteger.c_str(), "got a number too large"},
        BadJob{"setting_given_twice", kKeyTwice.c_str(), "the key \"BB: max allowed\" is given twice"},
        BadJob{"list_setting", kListSetting.c_str(), "got a list"},
        BadJob{"number_for_text", kNumberForText.c_str(), "\"EPIAInf1\": this setting is text, got a number"},
        BadJob{"unknown_operation", kUnknownOp.c_str(), "\"operations\"[1]: unknown operation \"format\""},
        BadJob{"block_beyond_device", kBlockBeyond.c_str(), "[0]: expected a whole number from 0 to 1023, got 1024"},
        BadJob{"mark_page_beyond_block", kPageBeyond.c_str(), "\"page\": expected a whole number from 0 to 63"},
        BadJob{"bad_block_twice", kTwiceBad.c_str(), "block 3 is listed twice"},
        BadJob{"no_socket_present", kNoSocket.c_str(), "no socket is present"},
        BadJob{"empty_socket_with_bad_blocks", kEmptyWithBad.c_str(), "an empty socket has no bad blocks or faults"},
        BadJob{"program_without_image", kNoImage.c_str(), "needs an \"image\""},
        BadJob{"read_socket_empty", kReadEmpty.c_str(), "\"read socket\": socket 3 is empty"},
        BadJob{"unknown_fpga", kFpga.c_str(), "unknown FPGA build \"turbo\""},
        BadJob{"no_devices", kNoDevices.c_str(), "\"devices\": expected a whole number from 1 to 100, got 0"},
        BadJob{"reversed_range", kBadRange.c_str(), "the range \"7-3\" is not within blocks 0-1023"},
        BadJob{"range_not_numbers", kRangeText.c_str(), "expected a block number or a range \"first-last\""},
        BadJob{"image_file_missing", kMissingImageFile.c_str(), "no-such.bin cannot be read"},
        BadJob{"image_is_a_folder", kImageFolder.c_str(), "/. is not a file"},
        BadJob{"generated_image_beyond_device", kGeneratedTooBig.c_str(), "\"blocks\": expected a whole number from 1 to 1024"},
        BadJob{"fault_without_kind", kFaultNoKind.c_str(), "a fault needs \"kind\""},
        BadJob{"fault_unknown", kFaultUnknown.c_str(), "\"faults\"[0].\"kind\": unknown fault \"gremlin\""},
        BadJob{"fault_without_page", kFaultNoPage.c_str(), "this fault needs \"page\""},
        BadJob{"fault_column_beyond_page", kFaultColumn.c_str(), "\"column\": expected a whole number from 0 to 2111"},
        BadJob{"fault_busy_polls_text", kFaultBusy.c_str(), "\"polls\": expected a whole number"},
        BadJob{"fault_once_not_bool", kFaultOnce.c_str(), "\"once\": expected true or false, got a number"},
        BadJob{"no_operation", kNoOperation.c_str(), "\"operations\": the job asks for no operation"}),
    [](const ::testing::TestParamInfo<BadJob>& info) { return std::string(info.param.name); });

TEST_F(NandJob, ImageLargerThanTheDeviceIsRefusedBeforeAnythingRuns)
{
    // A sparse file one byte past the device: nothing is read but its size.
    std::string image = Path("big.bin");
    // The device has 1024 blocks of 64 pages of 2112 bytes, 138412032 in all. One byte more is the
    // smallest file that must be refused, and truncate reaches that size without writing any data.
    ASSERT_EQ(::truncate(Write("big.bin", "").c_str(), nandjob::kDeviceBytes + 1), 0);
    Outcome o = RunJob(WithGood("\"image\": \"big.bin\""));
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("big.bin has 138412033 bytes, more than the device's 138412032"), std::string::npos) << o.err;
    EXPECT_FALSE(Exists(Path("out/eventlog.txt"))) << "the module was never loaded";
}

TEST_F(NandJob, UnreadableOrMissingJobFile)
{
    Outcome o = Nandjob({"run", Path("none.json"), "--out", Path("out")});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("none.json: cannot be read"), std::string::npos) << o.err;
    // A device that never ends is refused, not read until memory runs out.
    o = Nandjob({"run", "/dev/zero", "--out", Path("out")});
    // A device file reports no useful size beforehand, so the limit of 16777216 bytes (16 MiB) has
    // to be applied to what is actually read.
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("/dev/zero: more than 16777216 bytes, not a job file"), std::string::npos) << o.err;
    // The test's own folder stands in for the job file; it must get a message of its own, not the
    // one for an unreadable file.
    o = Nandjob({"run", m_dir, "--out", Path("out")});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find(": is a folder, not a job file"), std::string::npos) << o.err;
}

TEST_F(NandJob, CommandLineErrorsExitWithTwo)
{
    // In turn: no command, an unknown command, and "run" without its job file.
    EXPECT_EQ(Nandjob({}).code, 2);
    EXPECT_EQ(Nandjob({"frobnicate"}).code, 2);
    EXPECT_EQ(Nandjob({"run"}).code, 2);
    // The job file is valid here, so the unknown option is the only possible cause of the failure.
    Outcome o = Nandjob({"run", Write("job.json", WithGood("")), "--bogus"});
    EXPECT_EQ(o.code, 2);
    EXPECT_NE(o.err.find("--bogus"), std::string::npos) << o.err;
    EXPECT_EQ(Nandjob({"--help"}).code, 0);
}

TEST_F(NandJob, AJobFileNameThatIsNotUtf8StillGetsItsResult)
{
    // The byte 0xFF occurs nowhere in UTF-8, yet Linux allows it in a file name. The result names
    // the job file and JSON text has to be UTF-8, so the byte cannot be copied as it is. The full
    // stop after \xff also ends the escape; a following letter from a to f would be read as part
    // of it.
    Outcome o = Nandjob({"run", Write("job\xff.json", R"({"settings": {"Bad block handling type": 0}, )" + std::string(kGood) + "}"),
                         "--out", Path("out")});
    EXPECT_EQ(o.code, 0) << o.err;
    std::ifstream in(Path("out/result.json"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("job\xEF\xBF\xBD.json\""), std::string::npos) << text;  // U+FFFD in its place
    EXPECT_NE(text.find("\"result\": \"pass\""), std::string::npos) << text;
}

TEST_F(NandJob, ShortImageIsItsFirstBlocksPaddedWithErasedBytes)
{
    // One and a half pages of a recognisable pattern.
    std::string bytes(nandjob::kPageBytes + nandjob::kPageBytes / 2, '\0');
    // The step of 7 makes the pattern repeat every 256 bytes, which does not divide a page of
    // 2112. Page 0 thus starts with 1 and page 1 with 193, so a page repeated or put in the wrong
    // place would show.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 + 1);
    Write("short.bin", bytes);
    // The last argument is the folder against which "short.bin" is looked up. Parsing and loading
    // are called directly, without running a job.
    nandjob::Job job = nandjob::ParseJobText(WithGood("\"image\": \"short.bin\""), "job.json", m_dir);
    std::vector<std::uint8_t> image = nandjob::LoadImage(job);
    // The size is rounded up to a whole block: 3168 bytes of file become 64 * 2112 = 135168 bytes
    // of image. The assertion also protects the indexing in the loops below.
    ASSERT_EQ(image.size(), nandjob::kBlockBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(image[i], static_cast<std::uint8_t>(bytes[i])) << i;
    for (std::size_t i = bytes.size(); i < image.size(); ++i) ASSERT_EQ(image[i], 0xFF) << i;
}

TEST_F(NandJob, JobFileDefaults)
{
    nandjob::Job job = nandjob::ParseJobText(
        R"({"sockets": {"2": {"bad blocks": [7, {"block": 9, "marks": [{"page": 63, "spare byte": 5}]}]}, "4": {}},
            "operations": ["read"]})",
        "job.json", m_dir);
    // Bit n stands for DUT n, and the DUT is 4 minus the socket number: bit 2 (4) and bit 0 (1)
    // make 5.
    EXPECT_EQ(job.PresentDuts(), 0x5);  // socket 2 = DUT 2, socket 4 = DUT 0
    EXPECT_EQ(job.read_socket, 2);      // the lowest present socket
    EXPECT_EQ(job.devices, 1u);
    EXPECT_EQ(job.fpga, "standard");
    // The array is indexed by socket number minus one, so socket 2 is entry 1, whereas the mask
    // above goes by DUT.
    ASSERT_EQ(job.sockets[1].bad_blocks.size(), 2u);
    const auto& plain = job.sockets[1].bad_blocks[0].marks;
    ASSERT_EQ(plain.size(), 2u);  // spare byte 0 of pages 0 and 1
    EXPECT_EQ(plain[0].page, 0u);
    EXPECT_EQ(plain[1].page, 1u);
    EXPECT_EQ(plain[1].spare_byte, 0u);
    const auto& placed = job.sockets[1].bad_blocks[1].marks;
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_EQ(placed[0].page, 63u);
    EXPECT_EQ(placed[0].spare_byte, 5u);
    // A map left out is recorded as not given, which keeps it distinct from a map that was given
    // with an empty list.
    EXPECT_FALSE(job.maps[0].given);
    EXPECT_FALSE(job.maps[1].given);
}

}  // namespace

namespace {

TEST_F(NandJob, SchemesListsTheRegistryWithIdNameAndFile)
{
    Outcome o = Nandjob({"schemes"});
    EXPECT_EQ(o.code, 0);
    std::istringstream lines(o.out);
    std::string line;
    std::vector<std::string> rows;
    while (std::getline(lines, line)) rows.push_back(line);
    // Row 0 is not compared; the schemes start at row 1. The assertion stops the test before rows
    // 1 and 2 are indexed when the output is too short.
    ASSERT_GE(rows.size(), 3u) << o.out;
    // The registry's order: "None" first, "Skip Bad Blocks" second.
    EXPECT_EQ(rows[1].substr(0, 12), "    0  None ");
    EXPECT_NE(rows[1].find("bbm/BBMgr_None"), std::string::npos) << rows[1];
    // The ID is right-aligned in five columns, followed by two spaces and the name. The space
    // after the name is compared too, so a longer name with the same beginning does not match.
    EXPECT_EQ(rows[2].substr(0, 23), "    1  Skip Bad Blocks ");
    EXPECT_NE(rows[2].find("bbm/BBMgr_Skip"), std::string::npos) << rows[2];
    EXPECT_NE(o.out.find("  181  Skip with Atmel BBM Largepage "), std::string::npos) << o.out;
}

struct UnreadCase {
    const char* name;
    const char* job;
    int code;             // 2: refused; 1: the job ended early, a warning only
    const char* message;  // within standard error
    const char* not_in;   // must not be in standard error ("" for no check)
};
// Serves the same purpose as the overload for BadJob: failures show the case's name.
void PrintTo(const UnreadCase& c, std::ostream* os) { *os << c.name; }

class NandJobUnreadSetting : public NandJob, public ::testing::WithParamInterface<UnreadCase> {};

// Whether a setting is read shows only while the module runs, so these jobs pass the parser and
// are judged afterwards. An unread setting turns an otherwise complete job into exit status 2.
TEST_P(NandJobUnreadSetting, IsNamedAndFailsTheJob)
{
    const UnreadCase& c = GetParam();
    Outcome o = RunJob(c.job, {"--no-dumps"});
    EXPECT_EQ(o.code, c.code) << o.out << o.err;
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // The empty string needs this test: find("") succeeds at position 0 in any text, so the check
    // below would always fail.
    if (*c.not_in) {
        EXPECT_EQ(o.err.find(c.not_in), std::string::npos) << o.err;
    }
    // With status 2 there must be no result file even though the operations ran; with status 1 the
    // failed job still gets its result.
    EXPECT_EQ(Exists(Path("out/result.json")), c.code != 2);
}

// The newline that ends the "nothing_close" message proves that no suggestion follows on that
// line, and its last field rules one out elsewhere. In "job_ended_early" the fault is in block 5,
// inside map 0, so the erase does meet it. The setting might have been read later, hence only a
// warning.
INSTANTIATE_TEST_SUITE_P(
    Jobs, NandJobUnreadSetting,
    ::testing::Values(
        // The default maximum of 20 would pass a socket with two bad blocks.
        UnreadCase{"misspelt", R"({"settings": {"Bad block handling type": 1, "BB: max alowed": 1},
            "sockets": {"1": {"bad blocks": [3, 4]}}, "operations": ["erase"], "map 0": ["0-9"]})", 2,
                   "job.json: the module never read the setting \"BB: max alowed\" during the job (did you mean "
                   "\"BB: max allowed\"?)",
                   ""},
        UnreadCase{"nothing_close", R"({"settings": {"Bad block handling type": 1, "Colour of the sky": 3},
            "sockets": {"1": {}}, "operations": ["erase"], "map 0": ["0-9"]})", 2,
                   "the module never read the setting \"Colour of the sky\" during the job\n", "did you mean"},
        // Read at the first program only.
        UnreadCase{"not_read_by_these_operations", R"({"settings": {"Bad block handling type": 1,
            "Fill bad block with zero": 1}, "sockets": {"1": {}}, "operations": ["erase"], "map 0": ["0-9"]})", 2,
                   "the module never read the setting \"Fill bad block with zero\" during the job", ""},
        // The failed erase leaves out the program that reads it.
        UnreadCase{"job_ended_early", R"({"settings": {"Bad block handling type": 1, "Fill bad block with zero": 1},
            "image": {"blocks": 1}, "sockets": {"1": {"faults": [{"kind": "erase fail", "block": 5}]}},
            "operations": ["erase", "program"], "map 0": ["0-9"]})", 1,
                   "warning: the module never read the setting \"Fill bad block with zero\" during the job (the "
                   "job ended early)",
                   ""}),
    [](const ::testing::TestParamInfo<UnreadCase>& info) { return std::string(info.param.name); });

TEST_F(NandJob, NoDumpsLeavesTheVerdictAndTheLogs)
{
    // The image is generated, so no file is needed, and programming works without an erase because
    // the simulated parts start out erased.
    Outcome o = RunJob(R"({"settings": {"Bad block handling type": 1}, "image": {"blocks": 1, "seed": 2},
        "sockets": {"1": {}, "2": {}}, "operations": ["program", "verify", "read"]})", {"--no-dumps"});
    EXPECT_EQ(o.code, 0) << o.out << o.err;
    EXPECT_NE(o.out.find("result: pass (2 of 2 devices passed)"), std::string::npos) << o.out;
    for (const char* file : {"result.json", "eventlog.txt", "console.txt"}) EXPECT_TRUE(Exists(Path(std::string("out/") + file))) << file;
    // The job does ask for a read, so a missing read.bin is the effect of the option and not of
    // the operations.
    for (const char* file : {"socket1.bin", "socket2.bin", "read.bin"}) EXPECT_FALSE(Exists(Path(std::string("out/") + file))) << file;
    std::ifstream in(Path("out/result.json"));
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The key stays in the result with a null value, so a program reading it finds the same keys
    // with or without dumps.
    EXPECT_NE(text.find("\"dump\": null"), std::string::npos) << text;
}

TEST_F(NandJob, WithoutOutTheOutputGoesToTheDefaultFolderNamedOnStandardOutput)
{
    // The default folder is created relative to the working directory, so the test moves into its
    // own folder to keep the output out of the caller's. The old directory is noted first, since
    // it belongs to the whole process.
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(m_dir.c_str()), 0);
    Outcome o = Nandjob({"run", Write("job.json", R"({"settings": {"Bad block handling type": 1},
        "sockets": {"1": {}}, "operations": ["erase"], "map 0": ["0-9"]})"), "--no-dumps"});
    // Moved back before the results are checked, so that a failed check cannot leave later tests
    // in this folder.
    ASSERT_EQ(::chdir(here), 0);
    EXPECT_EQ(o.code, 0) << o.err;
    // rfind with start position 0 can match only at the very beginning, so this requires the
    // notice to be the first thing printed.
    EXPECT_EQ(o.out.rfind("output folder: nandjob-out/ (the default; --out DIR names another)\n", 0), 0u) << o.out;
    EXPECT_TRUE(Exists(Path("nandjob-out/result.json")));
}

}  // namespace
