// The partition schemes in the registry: listing lines byte for byte, in
// listing order, and the event-log line of the scheme each ID builds.
#include <algorithm>

#include "partition_fixture.h"

namespace {

using parttest::PartitionTest;

// Holds the registered partition schemes to one table, kEntries, which both tests read. The first
// test hands the whole table to the listing check, where the order of the rows matters as much as
// their text. The second builds the scheme behind each row and compares the event log's last line
// with the row's name. A renamed scheme therefore has to be changed in two fields of its row, name
// and line.
struct Entry {
    // The key that Build takes. The listing line repeats it in hexadecimal, padded with a blank to
    // two places: 6 appears as "0x 6", 26 as "0x1A".
    std::uint32_t id;
    // Not unique: 66, 120 and 149 share one name, as do 26 and 217, and 243 and 249. Only the ID
    // tells such rows apart.
    const char* name;
    // Four blanks, the name padded to 30 columns, a tab, the ID and the file name. Longer names
    // are not cut, so the tab follows them directly.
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
    {9, "Qualcomm MSM6100 EFS style",
     "    Qualcomm MSM6100 EFS style    \tID=0x 9  FileName=partition/BBMgr_QualcommEFS.cpp\n"},
    {116, "Generic Multiple Partition",
     "    Generic Multiple Partition    \tID=0x74  FileName=partition/BBMgr_GenericMPF.cpp\n"},
    {114, "X-Loader Skip", "    X-Loader Skip                 \tID=0x72  FileName=partition/BBMgr_X-Loader_Skip.cpp\n"},
    {115, "Qualcomm Multiple Partition v2.1",
     "    Qualcomm Multiple Partition v2.1\tID=0x73  FileName=partition/BBMgr_QualcommMPF_21.cpp\n"},
    {120, "Skip with Partition style",
     "    Skip with Partition style     \tID=0x78  FileName=partition/BBMgr_Skip_Partition_OMAP_boot.cpp\n"},
    {105, "Marvell File System",
     "    Marvell File System           \tID=0x69  FileName=partition/BBMgr_Marvell.cpp\n"},
    {129, "NFC MPF",
     "    NFC MPF                       \tID=0x81  FileName=partition/BBMgr_NFC_ECC_Multiple_Partition.cpp\n"},
    {56, "Qualcomm MSM6280 EFS style",
     "    Qualcomm MSM6280 EFS style    \tID=0x38  FileName=partition/BBMgr_Qualcomm6280EFS.cpp\n"},
    {149, "Skip with Partition style",
     "    Skip with Partition style     \tID=0x95  FileName=partition/BBMgr_Skip_Partition_NO_OMAP_boot.cpp\n"},
    {43, "Qualcomm MSM EFS Skip",
     "    Qualcomm MSM EFS Skip         \tID=0x2B  FileName=partition/BBMgr_QualcommSkipEFS.cpp\n"},
    {136, "Infinion Multiple Partitions style",
     "    Infinion Multiple Partitions style\tID=0x88  FileName=partition/BBMgr_InfinionMPF.cpp\n"},
    {153, "Multiple Parition Skip for MLC",
     "    Multiple Parition Skip for MLC\tID=0x99  FileName=partition/BBMgr_SkipMPF_MLC.cpp\n"},
    {86, "BroadCom XOR Remapping",
     "    BroadCom XOR Remapping        \tID=0x56  FileName=partition/BBMgr_BH200_Broadcom.cpp\n"},
    {184, "Multiple Partition Uboot",
     "    Multiple Partition Uboot      \tID=0xB8  FileName=partition/BBMgr_MPF_Uboot.cpp\n"},
    {183, "Skip in Partitions with Table",
     "    Skip in Partitions with Table \tID=0xB7  FileName=partition/BBMgr_Skip_Partition_Table.cpp\n"},
    {190, "Harman Multiple Partition style",
     "    Harman Multiple Partition style\tID=0xBE  FileName=partition/BBMgr_HarmanMPF.cpp\n"},
    {213, "MTK_MTD_MP",
     "    MTK_MTD_MP                    \tID=0xD5  FileName=partition/BBMgr_MTK_MTD_MP.cpp\n"},
    {215, "Skip with Partition V21 style",
     "    Skip with Partition V21 style \tID=0xD7  FileName=partition/BBMgr_Skip_Partition_V21.cpp\n"},
    {217, "Qualcomm Multiple Partition style",
     "    Qualcomm Multiple Partition style\tID=0xD9  FileName=partition/BBMgr_Skip_MPF_OMAP.cpp\n"},
    {219, "QMP with Special BB Mark",
     "    QMP with Special BB Mark      \tID=0xDB  FileName=partition/BBMgr_QMP_spBBM.cpp\n"},
    {182, "NComputing L300 0.4",
     "    NComputing L300 0.4           \tID=0xB6  FileName=partition/BBMgr_NC_L300_04.cpp\n"},
    {221, "Harman Multiple Partition V2 style",
     "    Harman Multiple Partition V2 style\tID=0xDD  FileName=partition/BBMgr_HarmanMPF_V2.cpp\n"},
    {237, "Skip MPF BTSS", "    Skip MPF BTSS                 \tID=0xED  FileName=partition/BBMgr_Skip_MPF_BTSS.cpp\n"},
    {231, "QMP with BRCM ECC",
     "    QMP with BRCM ECC             \tID=0xE7  FileName=partition/BBMgr_QMPBRCMECC.cpp\n"},
    {243, "Multi bad block scheme multi partition style",
     "    Multi bad block scheme multi partition style\tID=0xF3  FileName=partition/BBMgr_MBBS_MPF.cpp\n"},
    {249, "Multi bad block scheme multi partition style",
     "    Multi bad block scheme multi partition style\tID=0xF9  FileName=partition/BBMgr_MBBS_MPF_BCH4.cpp\n"},
};

// The order is the registry's own and not sorted by ID: it starts 66, 6, 26, 9. Sorting the rows
// would break this test.
TEST_F(PartitionTest, RegistryListsEachPartitionSchemeInItsPlace)
{
    EXPECT_TRUE(bbmtest::RegistryListsInOrder(kEntries));
}

// Names repeat, so the ID is printed with a mismatch to show which row failed.
TEST_F(PartitionTest, EachIdBuildsItsSchemeUnderItsName)
{
    for (const Entry& e : kEntries) {
        // The pointer is a member that comes with the fixture, not a local of the loop.
        scheme = Build(e.id);
        const auto& log = Host().EventLog();
        // Reading the last line makes earlier rounds' lines irrelevant, but the name must be the
        // last thing logged when Build returns.
        EXPECT_EQ(log.back(), std::string("Bad blocking scheme = ") + e.name) << e.id;
        // Has to come before the next round's Build, whose result overwrites the pointer.
        scheme->DeleteObj();
        // After the last round the member would otherwise still point at the scheme just given up.
        scheme = nullptr;
    }
}

}  // namespace
