// The shared builder of special bad-block-mark tables: codes per position for
// each bus and setting, the bounds of the offset, and its failures.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "Programmer.h"
#include "MarkTableBuilder.h"

namespace {

using Layout = MarkTableBuilder::Layout;

// The table of the scheme "Skip with Specail Bad Block Mark".
const Layout kSkipMarkLayout = {32,    {0, 5}, 2, MarkTableBuilder::OFFSET_MANDATORY, MarkTableBuilder::MASKS_STRICT,
                                false, 1,      4};
// The partition family's rule (switch, whole word by default), 64 entries.
const Layout kSwitchLayout = {64,    {0}, 1, MarkTableBuilder::OFFSET_WHEN_VALID, MarkTableBuilder::MASKS_WHEN_VALID,
                              false, 0,   0};

struct MarkCase {
    const char* name;
    const Layout* layout;
    std::uint32_t word_size;
    std::map<std::string, std::uint32_t> settings;
    std::map<std::uint32_t, std::uint16_t> coded;  // every entry not named is 0, the last is 15
};

class MarkTableBuild : public ::testing::Test {
protected:
    sim::Programmer programmer;
    sim::SimHost& host = programmer.Host();

    std::vector<std::uint16_t> BuildWith(const MarkCase& c)
    {
        for (const auto& s : c.settings) host.SetValue(s.first, s.second);
        std::uint16_t* table = MarkTableBuilder::Build(&host, c.word_size, *c.layout, "test");
        std::vector<std::uint16_t> copy(table, table + c.layout->entries);
        host.Free(table);
        return copy;
    }

    std::uint32_t RaisedCode(const Layout& layout, std::uint32_t word_size, std::string* message)
    {
        try {
            std::uint16_t* table = MarkTableBuilder::Build(&host, word_size, layout, "BBMgr_Test");
            host.Free(table);
        }
        catch (const sim::HostException& e) {
            *message = e.message;
            EXPECT_EQ(e.file, "BBMgr_Test");
            return e.code;
        }
        return 0;
    }
};

TEST_F(MarkTableBuild, CodesFollowBusOffsetAndMasks)
{
    const std::vector<MarkCase> cases = {
        {"8-bit, offset 0", &kSkipMarkLayout, 1, {{"Bad Block Marker Offset", 0}}, {{0, 3}, {5, 3}}},
        {"8-bit, offset 2", &kSkipMarkLayout, 1, {{"Bad Block Marker Offset", 2}}, {{0, 3}, {2, 3}, {5, 3}}},
        {"8-bit, offset 9, masks ignored",
         &kSkipMarkLayout,
         1,
         {{"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 2}},
         {{0, 3}, {5, 3}, {9, 3}}},
        {"8-bit, offset 30: the last entry before the end code",
         &kSkipMarkLayout,
         1,
         {{"Bad Block Marker Offset", 30}},
         {{0, 3}, {5, 3}, {30, 3}}},
        {"switch on, offset 62 in 64 entries",
         &kSwitchLayout,
         1,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 62}},
         {{0, 3}, {62, 3}}},
        {"16-bit, offset 2, masks 1: position 2 dropped",
         &kSkipMarkLayout,
         2,
         {{"Bad Block Marker Offset", 2}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {5, 3}}},
        {"16-bit, offset 7, masks 2",
         &kSkipMarkLayout,
         2,
         {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 2}},
         {{0, 5}, {5, 5}, {7, 5}}},
        {"16-bit, offset 7, masks absent",
         &kSkipMarkLayout,
         2,
         {{"Bad Block Marker Offset", 7}},
         {{0, 1}, {5, 1}, {7, 1}}},
        {"16-bit, masks 3: nothing coded",
         &kSkipMarkLayout,
         2,
         {{"Bad Block Marker Offset", 7}, {"Bad Block Mark Masks", 3}},
         {}},
        {"switch off: offset not added", &kSwitchLayout, 1, {{"Bad Block Marker Offset", 5}}, {{0, 3}}},
        {"switch on, 8-bit",
         &kSwitchLayout,
         1,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 5}},
         {{0, 3}, {5, 3}}},
        {"switch off, 16-bit, masks ignored",
         &kSwitchLayout,
         2,
         {{"Bad Block Marker Offset", 5}, {"Bad Block Mark Masks", 1}},
         {{0, 1}}},
        {"switch on, 16-bit, masks 1",
         &kSwitchLayout,
         2,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 5}, {"Bad Block Mark Masks", 1}},
         {{0, 3}, {5, 3}}},
        {"switch on, 16-bit, masks 7: whole word",
         &kSwitchLayout,
         2,
         {{"Special BB Mark Valid", 1}, {"Bad Block Marker Offset", 9}, {"Bad Block Mark Masks", 7}},
         {{0, 1}, {9, 1}}},
        {"switch on, offset beyond the table unused while off",
         &kSwitchLayout,
         1,
         {{"Bad Block Marker Offset", 400}},
         {{0, 3}}},
    };
    for (const auto& c : cases) {
        for (const char* name : {"Bad Block Marker Offset", "Bad Block Mark Masks", "Special BB Mark Valid"})
            host.RemoveSetting(name);
        std::vector<std::uint16_t> table = BuildWith(c);
        for (std::uint32_t i = 0; i < table.size(); ++i) {
            std::uint16_t want = i + 1 == table.size() ? 15 : (c.coded.count(i) ? c.coded.at(i) : 0);
            EXPECT_EQ(table[i], want) << c.name << ", entry " << i;
        }
    }
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

TEST_F(MarkTableBuild, FailuresRaise553AndAllocateNothing)
{
    std::string message;
    EXPECT_EQ(RaisedCode(kSkipMarkLayout, 1, &message), 553u);
    EXPECT_EQ(message, "Missing parameter: Bad Block Marker Offset");

    host.SetValue("Bad Block Marker Offset", 3);
    EXPECT_EQ(RaisedCode(kSkipMarkLayout, 4, &message), 553u);
    EXPECT_EQ(message, "device data width specified niether 16 nor 8!?");

    Layout narrow = {64, {5}, 1, MarkTableBuilder::OFFSET_NOT_READ, MarkTableBuilder::MASKS_NOT_READ, true, 0, 0};
    EXPECT_EQ(RaisedCode(narrow, 2, &message), 553u);
    EXPECT_EQ(message, "device data width specified niether 16 nor 8!?");

    host.FailMallocAt(1);
    EXPECT_EQ(RaisedCode(narrow, 1, &message), 553u);
    EXPECT_EQ(message, "Allocation of Special BB Mark table Failed.");
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

// The last entry holds the end code, so an offset there would never be
// looked at: it is refused like one past the table, on either bus.
TEST_F(MarkTableBuild, OffsetAtOrBeyondTheEndCodeIsRefused)
{
    struct OffsetCase {
        const char* name;
        const Layout* layout;
        std::uint32_t word_size;
        std::uint32_t offset;
    };
    const OffsetCase cases[] = {
        {"32 entries, offset 31 (the end code)", &kSkipMarkLayout, 1, 31},
        {"32 entries, offset 31, 16-bit", &kSkipMarkLayout, 2, 31},
        {"32 entries, offset 32", &kSkipMarkLayout, 1, 32},
        {"32 entries, offset 0xFFFFFFFF", &kSkipMarkLayout, 1, 0xFFFFFFFFu},
        {"64 entries, offset 63 (the end code)", &kSwitchLayout, 1, 63},
        {"64 entries, offset 63, 16-bit", &kSwitchLayout, 2, 63},
        {"64 entries, offset 64", &kSwitchLayout, 1, 64},
        {"64 entries, offset 0xFFFFFFFF", &kSwitchLayout, 1, 0xFFFFFFFFu},
    };
    host.SetValue("Special BB Mark Valid", 1);
    for (const auto& c : cases) {
        host.SetValue("Bad Block Marker Offset", c.offset);
        std::string message;
        EXPECT_EQ(RaisedCode(*c.layout, c.word_size, &message), 553u) << c.name;
        EXPECT_EQ(message, "Invalid setting for \"Bad Block Marker Offset\"") << c.name;
    }
    EXPECT_EQ(host.LiveAllocations(), 0u);
}

}  // namespace
