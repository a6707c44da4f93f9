// The scheme registry: listing, selection by "Bad block handling type",
// the services a composite scheme uses, and pool placement.
#include <cstdio>
#include <set>
#include <sstream>

#include "bbm_fixture.h"
#include "sim_fixture.h"

namespace {

using bbmtest::SchemeTest;

// The registry's published order of unique IDs.
const std::uint32_t kPublishedOrder[] = {
    0,   1,   53,  72,  11,  33,  28,  39,  51,  60,  16,  21,  54,  65,  66,  6,   26,  9,   88,  84,  93,  94,
    116, 114, 115, 98,  95,  107, 108, 112, 120, 111, 76,  105, 99,  127, 129, 134, 23,  56,  138, 176, 186, 140,
    141, 142, 149, 150, 43,  152, 136, 153, 139, 156, 157, 160, 77,  166, 173, 174, 146, 181, 86,  177, 197, 184,
    183, 190, 192, 201, 206, 203, 208, 209, 172, 178, 148, 210, 212, 213, 214, 215, 217, 169, 220, 219, 182, 222,
    221, 225, 227, 230, 233, 185, 232, 236, 237, 231, 238, 240, 242, 243, 118, 244, 218, 247, 248, 251, 249, 234,
};

int PublishedRank(std::uint32_t id)
{
    for (std::size_t r = 0; r < sizeof kPublishedOrder / sizeof kPublishedOrder[0]; ++r)
        if (kPublishedOrder[r] == id) return static_cast<int>(r);
    return -1;
}

// Test entries under IDs no scheme of the registry uses.
std::uint32_t g_fake_id = 0x7000;
const char* g_fake_name = "Test scheme";
bool g_fake_answers[4] = {true, true, true, true};
BadBlockMgr* BuildNothing(BadBlockMgr::BB_SCHEME_PARAMS*) { return nullptr; }

bool FakeQuery(BadBlockMgr::BB_SUPPORT_QUERY_E q, std::uintptr_t* answer)
{
    if (q > BadBlockMgr::BB_QUERY_CTOR || !g_fake_answers[q]) return false;
    switch (q) {
    case BadBlockMgr::BB_QUERY_NAME: *answer = reinterpret_cast<std::uintptr_t>(g_fake_name); break;
    case BadBlockMgr::BB_QUERY_ID: *answer = g_fake_id; break;
    case BadBlockMgr::BB_QUERY_FILENAME: *answer = reinterpret_cast<std::uintptr_t>("tests/fake.cpp"); break;
    case BadBlockMgr::BB_QUERY_CTOR: *answer = reinterpret_cast<std::uintptr_t>(&BuildNothing); break;
    }
    return true;
}

class Registry : public SchemeTest {
protected:
    void SetUp() override
    {
        SchemeTest::SetUp();
        g_fake_id = 0x7000;
        g_fake_name = "Test scheme";
        for (bool& a : g_fake_answers) a = true;
    }
    std::string Listing()
    {
        ose::ConsoleClear();
        BadBlockMgr::GetAllBBSchemes();
        return ose::ConsoleText();
    }
};

TEST_F(Registry, ListsTheFrameworkSchemesByteForByte)
{
    std::string listing = Listing();
    EXPECT_EQ(listing.rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
    for (const char* line : {
             "    None                          \tID=0x 0  FileName=bbm/BBMgr_None.cpp  \n",
             "    Skip Bad Blocks               \tID=0x 1  FileName=bbm/BBMgr_Skip.cpp  \n",
             "    Skip with Atmel BBM Largepage \tID=0xB5  FileName=bbm/BBMgr_Skip_Atmel_Largepage.cpp\n",
             "    Skip BCH24-EC                 \tID=0xFB  FileName=bbm/BBMgr_Skip_BCH24EC.cpp\n",
         })
        EXPECT_NE(listing.find(line), std::string::npos) << line;
}

TEST_F(Registry, ListsInThePublishedOrderWhateverTheLinkOrder)
{
    std::istringstream in(Listing());
    std::string line;
    std::getline(in, line);
    int last_rank = -1, lines = 0;
    while (std::getline(in, line)) {
        ++lines;
        std::size_t at = line.find("\tID=0x");
        ASSERT_NE(at, std::string::npos) << line;
        std::uint32_t id = static_cast<std::uint32_t>(std::stoul(line.substr(at + 6, 3), nullptr, 16));
        int rank = PublishedRank(id);
        ASSERT_GE(rank, 0) << "not a published ID: " << line;
        EXPECT_GT(rank, last_rank) << line;
        last_rank = rank;
    }
    EXPECT_EQ(lines, BadBlockMgr::RegistryEntriesForSimulation());
    EXPECT_GE(lines, 4);
}

TEST_F(Registry, AnEntryAddedLateStillTakesItsPublishedPlace)
{
    // Registered after every scheme file: a published ID goes to its place
    // (behind an entry of the same ID), an unknown one to the end.
    g_fake_id = 0;
    g_fake_name = "Late zero";
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&FakeQuery), registry_entries + 1);
    const std::string late = "    Late zero                     \tID=0x 0  FileName=tests/fake.cpp      \n";
    std::string listing = Listing();
    std::size_t none = listing.find("    None ");
    std::size_t skip = listing.find("    Skip Bad Blocks ");
    std::size_t at = listing.find(late);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(none, at);
    EXPECT_EQ(at, skip - late.size());
    // The first of equal IDs is the one selected.
    BadBlockMgr::BBQueryFunc query = nullptr;
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0, &query));
    EXPECT_NE(query, &FakeQuery);

    g_fake_id = 0x7001;
    BadBlockMgr::AddBBScheme(&FakeQuery);
    const std::string unknown = "    Late zero                     \tID=0x7001  FileName=tests/fake.cpp      \n";
    listing = Listing();
    EXPECT_EQ(listing.substr(listing.size() - unknown.size()), unknown);
}

TEST_F(Registry, ALongListingIsFlushedWithoutLosingACharacter)
{
    // Enough entries to overflow the listing buffer several times over.
    for (int i = 0; i < 60; ++i) BadBlockMgr::AddBBScheme(&FakeQuery);
    std::string listing = Listing();
    std::string fake = "    Test scheme                   \tID=0x7000  FileName=tests/fake.cpp      \n";
    EXPECT_GT(listing.size(), 60 * fake.size());
    std::string tail;
    for (int i = 0; i < 60; ++i) tail += fake;
    EXPECT_EQ(listing.substr(listing.size() - tail.size()), tail);
    EXPECT_EQ(listing.rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
    EXPECT_EQ(listing.find("Registered", 1), std::string::npos);
}

TEST_F(Registry, The257thRegistrationIsRefused)
{
    int n = registry_entries;
    while (n < 256) ASSERT_EQ(BadBlockMgr::AddBBScheme(&FakeQuery), ++n);
    ose::ConsoleClear();
    EXPECT_EQ(BadBlockMgr::AddBBScheme(&FakeQuery), -1);
    EXPECT_EQ(ose::ConsoleText(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");
    EXPECT_EQ(BadBlockMgr::RegistryEntriesForSimulation(), 256);
    EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 256);
}

TEST_F(Registry, AnEntryThatDoesNotAnswerIsListedAsAnError)
{
    g_fake_answers[BadBlockMgr::BB_QUERY_FILENAME] = false;
    BadBlockMgr::AddBBScheme(&FakeQuery);
    std::string listing = Listing();
    EXPECT_EQ(listing.substr(listing.size() - 34), "Error querying BadBlocking Scheme\n");
}

TEST_F(Registry, ANullEntryFailsTheListingCheck)
{
    BadBlockMgr::AddBBScheme(nullptr);
    sim::HostException e = Raised([] { BadBlockMgr::GetAllBBSchemes(); });
    EXPECT_EQ(e.code, 32u);
    EXPECT_EQ(e.message, "assert failed: fpQuery!=NULL");
}

struct ConstructError {
    const char* setting;  // null: the setting is absent
    std::uint32_t value;
    const char* key;
    const char* message;
};

TEST_F(Registry, ConstructRaises553ForAMissingOrUnknownSetting)
{
    const ConstructError cases[] = {
        {nullptr, 0, nullptr, "Missing parameter: Bad block handling type"},
        {nullptr, 0, "My scheme key", "Missing parameter: My scheme key"},
        {"Bad block handling type", 2, nullptr, "Unsupported Bad block handling type ID=0x 2"},
        {"Bad block handling type", 300, nullptr, "Unsupported Bad block handling type ID=0x12C"},
        {"My scheme key", 0x7777, "My scheme key", "Unsupported My scheme key ID=0x7777"},
    };
    for (const ConstructError& c : cases) {
        p.Host().RemoveSetting("Bad block handling type");
        p.Host().RemoveSetting("My scheme key");
        if (c.setting) p.Host().SetValue(c.setting, c.value);
        sim::HostException e = Raised([&] { BadBlockMgr::Construct(&params, c.key); });
        EXPECT_EQ(e.code, 553u) << c.message;
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.file, "BadBlockMgr");
    }
    EXPECT_TRUE(p.Host().EventLog().empty());
}

TEST_F(Registry, AnEntryWithoutNameOrConstructorCannotBeBuilt)
{
    BadBlockMgr::AddBBScheme(&FakeQuery);
    p.Host().SetValue("Bad block handling type", 0x7000);
    g_fake_name = nullptr;
    EXPECT_EQ(Raised([&] { BadBlockMgr::Construct(&params, nullptr); }).message, "Error querying BadBlocking Scheme");
    g_fake_name = "Test scheme";
    g_fake_answers[BadBlockMgr::BB_QUERY_CTOR] = false;
    EXPECT_EQ(Raised([&] { BadBlockMgr::Construct(&params, nullptr); }).message,
              "Error constructing BadBlocking Scheme");
    EXPECT_EQ(p.Host().EventLog(), std::vector<std::string>{"Bad blocking scheme = Test scheme"});
}

TEST_F(Registry, ConstructBuildsTheSelectedSchemeInThePoolAndLogsItsName)
{
    struct Known {
        std::uint32_t id;
        const char* name;
        const char* dtor_lines;
    } known[] = {
        {0, "None", "BBMgr_None: dtor\nBadBlockMgr: dtor\n"},
        {1, "Skip Bad Blocks", "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {181, "Skip with Atmel BBM Largepage", "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        {251, "Skip BCH24-EC", "BBMgr_Skip_BCH24EC: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
    };
    for (const Known& k : known) {
        BadBlockMgr* s = Build(k.id);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(p.Host().EventLog().back(), std::string("Bad blocking scheme = ") + k.name);
        EXPECT_EQ(reinterpret_cast<const std::uint8_t*>(s), LM_Phapi::PoolStart());
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 1);
        EXPECT_EQ(s->GetBadBlockMarkOffset(), 0u);
        EXPECT_EQ(s->m_dev_blocks, 1024u);
        ose::ConsoleClear();
        s->DeleteObj();
        EXPECT_EQ(ose::ConsoleText(), k.dtor_lines) << k.name;
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
    }
}

TEST_F(Registry, ACompositeSchemeFindsNamesAndBuildsSchemesByID)
{
    BadBlockMgr::BBQueryFunc query = &FakeQuery;
    EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(2, &query));
    EXPECT_EQ(query, nullptr);
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(251, &query));
    const char* name = "x";
    EXPECT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
    EXPECT_STREQ(name, "Skip BCH24-EC");

    // Two schemes at once, released last first.
    BadBlockMgr* first = nullptr;
    BadBlockMgr* second = nullptr;
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &first));
    ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0, &query));
    ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &second));
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 2);
    EXPECT_GE(reinterpret_cast<std::uint8_t*>(second) - reinterpret_cast<std::uint8_t*>(first),
              static_cast<std::ptrdiff_t>(sizeof(BadBlockMgr)));
    second->DeleteObj();
    first->DeleteObj();

    // A query without name or constructor: false, and nothing written.
    g_fake_name = nullptr;
    EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(&FakeQuery, &name));
    EXPECT_EQ(name, nullptr);
    g_fake_answers[BadBlockMgr::BB_QUERY_CTOR] = false;
    BadBlockMgr* untouched = first;
    EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(&FakeQuery, &params, &untouched));
    EXPECT_EQ(untouched, first);
}

TEST(SchemePool, EveryRegisteredSchemeFitsThePoolAfterTheEngineAndTheHardwareObject)
{
    // The engine object from the handshake, then the hardware object, as
    // Initialize leaves them.  On the 32-bit target the pool is the real
    // 14336 bytes.
    SimBench bench;
    ASSERT_NE(bench.Nand(), nullptr);
    bench.AttachHardware();
    const int below = LM_Phapi::PoolBlocksInUse();
    ASSERT_GE(below, 2);
    BadBlockMgr::BB_SCHEME_PARAMS params = bbmtest::DeviceParams(&bench.Host());
    int built = 0;
    std::set<std::uint32_t> built_ids;
    for (std::uint32_t id : kPublishedOrder) {
        BadBlockMgr::BBQueryFunc query = nullptr;
        if (!BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(id), &query)) continue;
        BadBlockMgr* s = nullptr;
        try {
            ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &s));
        } catch (const sim::HostException& e) {
            // A scheme may refuse to be built without settings of its own,
            // but never for want of pool room.
            EXPECT_NE(e.code, 31u) << "ID " << id << ": " << e.message;
            EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), below) << "ID " << id;
            continue;
        }
        ++built;
        built_ids.insert(id);
        EXPECT_LE(LM_Phapi::PoolBlocksInUse(), kPoolMaxBlocks);
        s->DeleteObj();
        EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), below) << "ID " << id;
    }
    EXPECT_GE(built, 4);
    // The relocation schemes need no setting to be built.
    for (std::uint32_t id : {39u, 93u, 127u, 169u, 214u, 218u}) EXPECT_EQ(built_ids.count(id), 1u) << "ID " << id;
    // Nor do the replacement schemes with tables of their own.
    for (std::uint32_t id : {11u, 16u, 111u, 148u}) EXPECT_EQ(built_ids.count(id), 1u) << "ID " << id;
}

}  // namespace

namespace {

using bbmtest::SchemeTest;

TEST_F(SchemeTest, TheEnginesSchemeIsBuiltOnceAndKeptAcrossInitializeCalls)
{
    p.Host().SetValue("Bad block handling type", 0);
    p.Host().SetValue("Bad Block Marker Offset", 1);
    std::uint32_t offset = 0;
    BadBlockMgr* s = BadBlockMgrReadyForEngine(nullptr, &params, nullptr, &offset);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(offset, 48u);
    EXPECT_EQ(s->m_initialized, 1u);
    {
        BadBlockMgr::BadBlkTable* list = s->m_blk_bad_list[0];
        ose::ConsoleClear();
        offset = 0;
        EXPECT_EQ(BadBlockMgrReadyForEngine(s, &params, nullptr, &offset), s);
        EXPECT_EQ(offset, 48u);  // asked again: "None"'s mark position survives
        EXPECT_EQ(s->m_blk_bad_list[0], list);  // its Initialize did not run again
        EXPECT_EQ(ose::ConsoleText().find("_BB_DEBUG"), std::string::npos);
        EXPECT_EQ(ose::ConsoleText().rfind("Registered Bad Blocking schemes are:\n", 0), 0u);
    }
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 1);
    EXPECT_EQ(p.Host().EventLog(), std::vector<std::string>{"Bad blocking scheme = None"});
    BadBlockMgrDeleteForEngine(s);
    BadBlockMgrDeleteForEngine(nullptr);
}

TEST_F(SchemeTest, ASchemeWhoseInitializeRaisesIsDestroyedSoTheNextStartsClean)
{
    p.Host().SetValue("Bad block handling type", 1);
    p.Host().SetValue("Required good block area: Start block", 1020);
    p.Host().SetValue("Required good block area: Number of blocks", 10);
    std::uint32_t offset = 7;
    ose::ConsoleClear();
    sim::HostException e = Raised([&] { BadBlockMgrReadyForEngine(nullptr, &params, nullptr, &offset); });
    EXPECT_EQ(e.message, "NeededGoodBlock area exceeds device size.");
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
    EXPECT_NE(ose::ConsoleText().find("BBMgr_Skip: dtor\nBadBlockMgr: dtor\n"), std::string::npos);

    p.Host().SetValue("Required good block area: Number of blocks", 4);
    BadBlockMgr* s = BadBlockMgrReadyForEngine(nullptr, &params, nullptr, &offset);
    EXPECT_EQ(offset, 0u);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 1);
    BadBlockMgrDeleteForEngine(s);
}

}  // namespace
