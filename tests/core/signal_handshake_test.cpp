// The module's door: signal scripts between the host and the module's main process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlashAlg64"
#include "LM_Phapi.h"
#include "Programmer.h"

namespace {

struct Step {
    SIGSELECT signal;
    bool expect_reply;
};

// destructions is 0 or 1 and is used three times: for the number of destructor lines, for the pool
// blocks expected in use, and to decide whether the test must destroy the object itself.
struct Script {
    const char* name;
    std::vector<Step> steps;
    int destructions;
    const char* console;
};
// GoogleTest finds this overload by argument lookup and prints the script's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const Script& s, std::ostream* os) { *os << s.name; }

class HandshakeScript : public ::testing::TestWithParam<Script> {};

TEST_P(HandshakeScript, RepliesAndConsoleAsTheHostSeesThem)
{
    const Script& s = GetParam();
    sim::Programmer p;
    ose::ConsoleClear();
    // The list of process errors outlives a single test, so the test compares against its size at
    // the start and not against zero.
    const std::size_t errors_before = ose::ProcessErrors().size();
    p.LoadModule();
    bool first3 = true;
    for (const Step& step : s.steps) {
        // Only the first signal 3 goes through Handshake, which returns the algorithm. A later one
        // is sent as a plain signal, since all that matters then is whether a reply comes.
        if (step.signal == 3 && first3) {
            first3 = false;
            // The timeout is 2000 where a reply is due and only 300 where silence is expected,
            // because a silent step waits for its whole timeout.
            KSAlgorithm* algo = p.Handshake(step.expect_reply ? 2000 : 300);
            EXPECT_EQ(algo != nullptr, step.expect_reply);
            if (algo) {
                EXPECT_EQ(algo->AlgoTypeGet(), 5u);
            }
        } else {
            EXPECT_EQ(p.SendSignal(step.signal, step.expect_reply ? 2000 : 300), step.expect_reply)
                << "signal " << step.signal;
        }
    }
    // The module process never ends by itself and nothing it did escaped.
    EXPECT_TRUE(ose::ProcessAlive(p.ModuleProcess()));
    EXPECT_EQ(ose::ProcessErrors().size(), errors_before);
    // The module prints after it replies: give its last line time to arrive.
    std::string console = ose::ConsoleText();
    // The loop ends as soon as the text matches. After 200 rounds it gives up and the comparison
    // below fails with the text that did arrive.
    for (int i = 0; i < 200 && console != s.console; ++i) {
        delay(10);
        console = ose::ConsoleText();
    }
    std::size_t dtors = 0;
    for (std::size_t at = console.find("StdNand dtor\n"); at != std::string::npos;
         at = console.find("StdNand dtor\n", at + 1))
        ++dtors;
    EXPECT_EQ(dtors, static_cast<std::size_t>(s.destructions));
    EXPECT_EQ(console, s.console);
    // The live object occupies one pool block, and destroying it gives that block back.
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), s.destructions ? 0 : 1);
    EXPECT_EQ(p.Host().LiveAllocations(), 0u);
    // A script that leaves the object alive still destroys it, so its arrays do not outlive the test.
    if (!s.destructions) {
        EXPECT_TRUE(p.Destroy());
    }
}

const char kCreated[] = "KSAlgorithm Constructed\nStdNand CtorInit\n";
const char kReceived[] = "LmAlgInit():  Received ptr to ProgAPI\nLmAlgInit():  Sent ptr to KSAlgorithm.\n";
const char kDestroyed[] = "KSAlg Destruct: manual delete from LM_Phapi buffer\nStdNand dtor\n";

const std::string Join(std::initializer_list<const char*> parts)
{
    std::string all;
    for (const char* p : parts) all += p;
    return all;
}

// Script keeps only the c_str() pointer, so these strings need static lifetime and must not be
// changed or turned into temporaries.
const std::string kHandshakeOnly = Join({kCreated, kReceived});
const std::string kHandshakeDestroyTwice = Join({kCreated, kReceived, kDestroyed});
const std::string kSecondSignal3 = Join({kCreated, kReceived, "LmAlgInit(): Received unknown signal\n"});
const std::string kUnknownThenDestroy = Join({kCreated, kReceived, "LmAlgInit(): Received unknown signal\n", kDestroyed});

// The second signal 4 is still answered, but the expected text has the destruction lines once. A
// repeated 3 and the 7 both print the unknown-signal line and get no reply.
INSTANTIATE_TEST_SUITE_P(
    Signals, HandshakeScript,
    ::testing::Values(
        Script{"Signal3RepliesWithTheAlgorithm", {{3, true}}, 0, kHandshakeOnly.c_str()},
        Script{"TwoSignal4DestroyOnceAndReplyTwice", {{3, true}, {4, true}, {4, true}}, 1,
               kHandshakeDestroyTwice.c_str()},
        Script{"SecondSignal3IsUnknownAndUnanswered", {{3, true}, {3, false}}, 0, kSecondSignal3.c_str()},
        Script{"OtherSignalsAreDropped", {{3, true}, {7, false}, {4, true}}, 1, kUnknownThenDestroy.c_str()}),
    [](const ::testing::TestParamInfo<Script>& info) { return std::string(info.param.name); });

TEST(Handshake, CreationFailureLeavesSignal3UnansweredButAnswersSignal4)
{
    sim::Programmer p;
    ose::ConsoleClear();
    while (LM_Phapi::PoolBlocksInUse() < kPoolMaxBlocks) LM_Phapi::AlignedBufGet(1);
    // The pool is already full when the module is loaded, so the creation that signal 3 asks for
    // finds no free block.
    p.LoadModule();
    EXPECT_EQ(p.Handshake(300), nullptr);
    EXPECT_TRUE(p.Destroy());
    // Signal 4 is answered twice although there is no object to destroy, so a host waiting for the
    // reply does not hang.
    EXPECT_TRUE(p.Destroy());
    std::string console = ose::ConsoleText();
    // The message contains a source line number, so the fixed text before and after it is searched
    // for separately.
    EXPECT_NE(console.find("Error at LM_Phapi line "), std::string::npos) << console;
    EXPECT_NE(console.find(": too many elements allocated\n"), std::string::npos) << console;
    EXPECT_NE(console.find("LmAlgInit():  Unable to create algorithm.\n"), std::string::npos) << console;
    // Creation fails before the module gets as far as reporting the host's pointer, so this line
    // must be absent.
    EXPECT_EQ(console.find("Received ptr to ProgAPI"), std::string::npos);
    // The failed creation neither keeps a block nor gives back one of those the test took.
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), kPoolMaxBlocks);
    EXPECT_TRUE(ose::ProcessAlive(p.ModuleProcess()));
}

TEST(Handshake, PoolTooSmallForTheEngineGivesNoObject)
{
    sim::Programmer p;
    ose::ConsoleClear();
    // One block takes the whole pool except kPoolAlign bytes. The limit met here is therefore
    // size, not the number of blocks as in the test above.
    LM_Phapi::AlignedBufGet(static_cast<unsigned>(kPoolBytes - kPoolAlign));
    p.LoadModule();
    EXPECT_EQ(p.Handshake(300), nullptr);
    std::string console = ose::ConsoleText();
    EXPECT_NE(console.find("unable to alloc "), std::string::npos) << console;
    EXPECT_NE(console.find("LmAlgInit():  Unable to create algorithm.\n"), std::string::npos);
    EXPECT_TRUE(p.Destroy());
}

TEST(Handshake, RegistersTheHostAndInitialisesTheWrapper)
{
    sim::Programmer p;
    p.LoadModule();
    ASSERT_NE(p.Handshake(), nullptr);
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &p.Host());
    EXPECT_TRUE(LM_Phapi::m_initialized);
    EXPECT_EQ(theLM_Phapi.m_board_type, 1);
    EXPECT_TRUE(p.Destroy());
}

TEST(ModuleProcess, AnErrorOnTheModulesProcessEndsOnlyThatProcess)
{
    sim::Programmer p;
    const std::size_t errors_before = ose::ProcessErrors().size();
    // The process is started directly, without loading the module, so the error has no handler on
    // its stack and ends the process.
    PROCESS pid = ose::StartProcess("failing", [] {
        // No host frame on this process: the error escapes to the OS.
        ExcErrorMsg(32, 1, "test", "assert failed: x");
    });
    for (int i = 0; i < 200 && ose::ProcessAlive(pid); ++i) delay(5);
    EXPECT_FALSE(ose::ProcessAlive(pid));
    auto errors = ose::ProcessErrors();
    // Exactly one new entry must appear; the next line recognises it by the process name given to
    // StartProcess.
    ASSERT_EQ(errors.size(), errors_before + 1);
    EXPECT_NE(errors.back().find("failing: "), std::string::npos);
}

}  // namespace
