// OTP passes of Program, Verify, Read and BlankCheck, on a test device
// definition that has an OTP area (this build's device has none).  The
// simulated part has no OTP mode of its own: the test record places its
// sectors in ordinary pages (read confirm 0x30, program confirm 0x10), so
// what a pass writes and reads shows in the part's pages.
#include <gtest/gtest.h>

#include "NandOtpInfo.h"
#include "data_job.h"

using namespace e2;

namespace {

constexpr std::uint32_t kOtpImageBlock = 10;   // image sector of the OTP sector
constexpr std::uint32_t kOtpBytes = 16;        // its length in this definition
constexpr std::uint32_t kOtpDeviceBlock = 1000;
constexpr std::uint32_t kOtpPage = 3;
constexpr std::uint32_t kOtpColumn = 100;

const NAND_OTP_Sector kOtpSectors[1] = {{kOtpImageBlock, kOtpDeviceBlock, kOtpPage, kOtpColumn}};

// The device with sector 10 cut to 16 bytes and an OTP record for it.
struct OtpDevice {
    OtpDevice()
    {
        sectors = DevSectors;
        sectors.sector[kOtpImageBlock].last_byte = sectors.sector[kOtpImageBlock].first_byte + kOtpBytes - 1;
        otp.sector_count = 1;
        otp.entry_cmd_count = 0;
        otp.flags = kOtpReadConfirm | kOtpProgConfirm;
        otp.read_confirm = 0x30;
        otp.prog_confirm = 0x10;
        otp.sectors = kOtpSectors;
    }
    DEVSECTORS sectors;
    NAND_OTP_Info otp{};
};

// An engine built from the test definition, next to the module's own.
class OtpEngine {
public:
    OtpEngine(SimBench& bench, OtpDevice& device)
        : m_nand(StdNand::CreateObj(&DevParms, &DevPins, &device.sectors, &NandParams, &device.otp, 0, 0, 0, 0, 0,
                                    false))
    {
        m_nand->ProgApiPtrSet(&bench.Host());
    }
    ~OtpEngine() { KSAlgorithm::AlgorithmDestruct(m_nand); }
    // Initialize and PowerUp.
    void Start()
    {
        m_nand->Initialize();
        m_nand->PowerUp();
    }
    StdNand* operator->() { return m_nand; }

private:
    StdNand* m_nand;
};

// A window of one block: the buffer holds image block kOtpImageBlock.
ImagePageInfo OtpWindow(std::vector<std::uint8_t>& buffer)
{
    ImagePageInfo w = Window(buffer, 0, 1);
    w.first_block = kOtpImageBlock;
    w.data_offset = kOtpImageBlock * kBlockBytes;
    return w;
}

std::vector<std::uint8_t> OtpBytes(const std::vector<std::uint8_t>& image)
{
    return std::vector<std::uint8_t>(image.begin(), image.begin() + kOtpBytes);
}

std::vector<std::uint8_t> StoredOtp(const SimBench& bench, int dut)
{
    std::vector<std::uint8_t> page = bench.Page(dut, kOtpDeviceBlock, kOtpPage);
    return std::vector<std::uint8_t>(page.begin() + kOtpColumn, page.begin() + kOtpColumn + kOtpBytes);
}

// Skip Bad Blocks with only the OTP sector's image block in map 1.
void ConfigureOtpJob(SimBench& bench)
{
    Configure(bench, kSkip, 0);
    bench.Host().SetMap(1, kOtpImageBlock, true);
}

}  // namespace

TEST(OtpArea, ProgramVerifyAndReadPassOverTheSectorsOfTheWindow)
{
    SimBench bench;
    OtpDevice device;
    ConfigureOtpJob(bench);
    std::vector<std::uint8_t> image = MakeImage(1, 21);
    {
        OtpEngine nand(bench, device);
        nand.Start();
        EXPECT_EQ(nand->BlankCheck(), 0);
        ImagePageInfo w = OtpWindow(image);
        EXPECT_EQ(nand->Program(w), 0);
        for (int s = 0; s < 4; ++s) {
            EXPECT_EQ(StoredOtp(bench, s), OtpBytes(image)) << "DUT " << s;
            EXPECT_TRUE(BlockHolds(bench, s, kOtpImageBlock, image, 0));
        }
        EXPECT_EQ(nand->Verify(w), 0);
        EXPECT_TRUE(bench.Host().FailReports().empty());

        // A byte of DUT 3's OTP sector changed: the verify pass names it.
        bench.WriteBytes(3, kOtpDeviceBlock, kOtpPage, kOtpColumn + 5, {0x00});
        EXPECT_EQ(nand->Verify(w), 0);
        ASSERT_EQ(bench.Host().FailReports().size(), 1u);
        const sim::FailReport& f = bench.Host().FailReports()[0];
        EXPECT_EQ(f.op, Op::DEV_OP_VERIFY);
        EXPECT_EQ(f.dut_mask, 0x8);
        EXPECT_EQ(f.address, ((kOtpDeviceBlock << 12) | kOtpPage) + kOtpColumn + 5);
        EXPECT_EQ(f.data, image[5]);

        // Read fills the sector's place in the window from the read socket (DUT 0).
        std::vector<std::uint8_t> back(kBlockBytes, 0x00);
        ImagePageInfo r = OtpWindow(back);
        EXPECT_EQ(nand->Read(r), 0);
        EXPECT_TRUE(back == image);
        nand->PowerDown();
    }
    bool paused = false;
    for (const std::string& line : bench.Host().HardwareLog()) paused = paused || line == "Pause(5)";
    EXPECT_TRUE(paused);
}

TEST(OtpArea, BlankCheckTestsTheSectorsOfMap1OrAllWhenForced)
{
    SimBench bench;
    OtpDevice device;
    Configure(bench, kSkip, 0);
    bench.WriteBytes(2, kOtpDeviceBlock, kOtpPage, kOtpColumn + 3, {0x7E});
    {
        OtpEngine nand(bench, device);
        nand.Start();
        EXPECT_EQ(nand->BlankCheck(), 0) << "sector 10 is not in map 1";
        EXPECT_TRUE(bench.Host().FailReports().empty());
        nand->PowerDown();
    }
    bench.Host().SetValue("Force OTP Blank Check", 1);
    {
        OtpEngine nand(bench, device);
        nand.Start();
        EXPECT_EQ(nand->BlankCheck(), 0);
        const std::vector<sim::FailReport> expected = {
            {Op::DEV_OP_BLANKCHECK, 0x4, ((kOtpDeviceBlock << 12) | kOtpPage) + kOtpColumn + 3, 0xFFFF}};
        EXPECT_EQ(bench.Host().FailReports(), expected);
        nand->PowerDown();
    }
}

TEST(OtpArea, TheEntryCommandsOpenEverySequence)
{
    SimBench bench;
    OtpDevice device;
    device.otp.entry_cmd_count = 2;
    device.otp.entry_cmds[0] = 0x29;
    device.otp.entry_cmds[1] = 0x17;
    ConfigureOtpJob(bench);
    bench.AllowProtocolErrors();  // the simulated part knows no OTP entry commands
    std::vector<std::uint8_t> image = MakeImage(1, 22);
    OtpEngine nand(bench, device);
    nand.Start();
    bench.Part(0).SetTracing(true);
    ImagePageInfo w = OtpWindow(image);
    EXPECT_EQ(nand->ProgramOTP(w), 0);
    std::string trace = bench.Part(0).TraceText();
    // Die reset, entry commands, program set-up with column 100 and the row
    // of block 1000 page 3 (64003 = 0xFA03), the data, the program confirm.
    std::size_t reset = trace.find("CFF");
    std::size_t entry = trace.find("C29 C17 C80 A64 A00 A03 AFA");
    ASSERT_NE(entry, std::string::npos) << trace;
    EXPECT_LT(reset, entry);
    EXPECT_NE(trace.find("W" + std::string(1, "0123456789ABCDEF"[image[15] >> 4]) +
                         std::string(1, "0123456789ABCDEF"[image[15] & 0xF]) + " C10"),
              std::string::npos);
    EXPECT_EQ(StoredOtp(bench, 0), OtpBytes(image));
    nand->PowerDown();
}

TEST(OtpArea, ASectorOutsideTheWindowIsLeftAlone)
{
    SimBench bench;
    OtpDevice device;
    ConfigureOtpJob(bench);
    std::vector<std::uint8_t> image = MakeImage(1, 23);
    OtpEngine nand(bench, device);
    nand.Start();
    ImagePageInfo w = OtpWindow(image);
    w.first_block = kOtpImageBlock + 1;
    w.data_offset += kBlockBytes;
    EXPECT_EQ(nand->ProgramOTP(w), 0);
    EXPECT_EQ(nand->VerifyOTP(w), 0);
    EXPECT_EQ(nand->ReadOTP(w), 0);
    for (int s = 0; s < 4; ++s) EXPECT_FALSE(bench.Part(s).PageStored(kOtpDeviceBlock, kOtpPage));
    EXPECT_TRUE(bench.Host().FailReports().empty());
    nand->PowerDown();
}
