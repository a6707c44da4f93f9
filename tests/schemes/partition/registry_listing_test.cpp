// The partition schemes in the registry: listing lines byte for byte, in
// listing order, and the event-log line of the scheme each ID builds.
#include <algorithm>

#include "partition_fixture.h"

namespace {

using parttest::PartitionTest;

struct Entry {
    std::uint32_t id;
    const char* name;
    const char* line;  // the registry's listing line
};

// In the registry's listing order.
const Entry kEntries[] = {
    {66, "Skip with Partition style",
     "    Skip with Partition style     \tID=0x42  FileName=partition/BBMgr_Skip_Partition.cpp\n"},
    {6, "Qualcomm MSM6100 style",
     "    Qualcomm MSM6100 style        \tID=0x 6  FileName=partition/BBMgr_Qualcomm.cpp\n"},
    {26, "Qualcomm Multiple Partition style",
     "    Qualcomm Multiple Partition style\tID=0x1A  FileName=partition/BBMgr_QualcommMPF.cpp\n"},
    {116, "Generic Multiple Partition",
     "    Generic Multiple Partition    \tID=0x74  FileName=partition/BBMgr_GenericMPF.cpp\n"},
    {114, "X-Loader Skip", "    X-Loader Skip                 \tID=0x72  FileName=partition/BBMgr_X-Loader_Skip.cpp\n"},
    {120, "Skip with Partition style",
     "    Skip with Partition style     \tID=0x78  FileName=partition/BBMgr_Skip_Partition_OMAP_boot.cpp\n"},
    {129, "NFC MPF",
     "    NFC MPF                       \tID=0x81  FileName=partition/BBMgr_NFC_ECC_Multiple_Partition.cpp\n"},
    {149, "Skip with Partition style",
     "    Skip with Partition style     \tID=0x95  FileName=partition/BBMgr_Skip_Partition_NO_OMAP_boot.cpp\n"},
    {184, "Multiple Partition Uboot",
     "    Multiple Partition Uboot      \tID=0xB8  FileName=partition/BBMgr_MPF_Uboot.cpp\n"},
    {215, "Skip with Partition V21 style",
     "    Skip with Partition V21 style \tID=0xD7  FileName=partition/BBMgr_Skip_Partition_V21.cpp\n"},
    {217, "Qualcomm Multiple Partition style",
     "    Qualcomm Multiple Partition style\tID=0xD9  FileName=partition/BBMgr_Skip_MPF_OMAP.cpp\n"},
};

TEST_F(PartitionTest, RegistryListsEachPartitionSchemeInItsPlace)
{
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
}

TEST_F(PartitionTest, EachIdBuildsItsSchemeUnderItsName)
{
    for (const Entry& e : kEntries) {
        scheme = Build(e.id);
        const auto& log = Host().EventLog();
        EXPECT_EQ(log.back(), std::string("Bad blocking scheme = ") + e.name) << e.id;
        scheme->DeleteObj();
        scheme = nullptr;
    }
}

}  // namespace
