// The algorithm class frame, the device records and the module's data blocks.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "FlashAlg64"
#include "LM_Phapi.h"
#include "Programmer.h"
#include "StdNand.h"
#include "lm_blocks.h"

namespace {

// Algorithms of the test's own, to reach the bases' defaults.
class PlainFlashAlg : public FlashAlg {
public:
    PlainFlashAlg() : FlashAlg(&DevParms, &DevPins, &DevSectors) {}
};

class PlainFlashAlg64 : public FlashAlg64 {
public:
    PlainFlashAlg64() : FlashAlg64(&DevParms, &DevPins, &DevSectors) {}
};

using Call = std::function<void()>;

struct DefaultCall {
    const char* name;
    std::function<void(FlashAlg&, ImagePageInfo&)> call;
};

std::vector<DefaultCall> FlashAlgDefaults()
{
    return {
        {"PowerUp", [](FlashAlg& a, ImagePageInfo&) { a.PowerUp(); }},
        {"PowerDown", [](FlashAlg& a, ImagePageInfo&) { a.PowerDown(); }},
        {"IDCheck", [](FlashAlg& a, ImagePageInfo&) { a.IDCheck(); }},
        {"BlankCheck", [](FlashAlg& a, ImagePageInfo&) { a.BlankCheck(); }},
        {"Erase", [](FlashAlg& a, ImagePageInfo&) { a.Erase(); }},
        {"Program", [](FlashAlg& a, ImagePageInfo&) { a.Program(); }},
        {"Protect", [](FlashAlg& a, ImagePageInfo&) { a.Protect(); }},
        {"Verify", [](FlashAlg& a, ImagePageInfo&) { a.Verify(); }},
        {"Read", [](FlashAlg& a, ImagePageInfo&) { a.Read(); }},
        {"EraseBlock", [](FlashAlg& a, ImagePageInfo&) { a.EraseBlock(0); }},
        {"ProgramBlock", [](FlashAlg& a, ImagePageInfo&) { a.ProgramBlock(0); }},
        {"ProtectBlock", [](FlashAlg& a, ImagePageInfo&) { a.ProtectBlock(0); }},
        {"Function1", [](FlashAlg& a, ImagePageInfo&) { a.Function1(nullptr, 0); }},
        {"Function2", [](FlashAlg& a, ImagePageInfo&) { a.Function2(nullptr, 0); }},
        {"Function3", [](FlashAlg& a, ImagePageInfo&) { a.Function3(nullptr, 0); }},
        {"Op1", [](FlashAlg& a, ImagePageInfo&) { a.Op1(nullptr, 0); }},
        {"Op2", [](FlashAlg& a, ImagePageInfo&) { a.Op2(nullptr, 0); }},
        {"Op3", [](FlashAlg& a, ImagePageInfo&) { a.Op3(nullptr, 0); }},
    };
}

void ExpectError33(const Call& call, const char* file, const std::string& what)
{
    try {
        call();
        ADD_FAILURE() << what << ": no error raised";
    } catch (const sim::HostException& e) {
        EXPECT_EQ(e.code, 33u) << what;
        EXPECT_EQ(e.file, file) << what;
        EXPECT_FALSE(e.has_message) << what;
        EXPECT_GT(e.line, 0) << what;
    }
}

TEST(AlgorithmFrame, EveryFlashAlgDefaultRaises33FromItsHeader)
{
    sim::Programmer p;
    PlainFlashAlg a;
    a.ProgApiPtrSet(&p.Host());
    ImagePageInfo info{};
    auto calls = FlashAlgDefaults();
    EXPECT_EQ(calls.size(), 18u);
    for (const auto& c : calls) ExpectError33([&] { c.call(a, info); }, "FlashAlg", c.name);
}

TEST(AlgorithmFrame, EveryFlashAlg64DefaultRaises33FromItsHeader)
{
    sim::Programmer p;
    PlainFlashAlg64 a;
    a.ProgApiPtrSet(&p.Host());
    ImagePageInfo info{};
    std::vector<DefaultCall> calls;
    for (auto& c : FlashAlgDefaults()) {
        std::string n = c.name;
        if (n != "Program" && n != "Verify" && n != "Read") calls.push_back(c);
    }
    int n = static_cast<int>(calls.size());
    for (int i = 0; i < n; ++i) ExpectError33([&] { calls[i].call(a, info); }, "FlashAlg64", calls[i].name);
    ExpectError33([&] { a.Program(info); }, "FlashAlg64", "Program(info)");
    ExpectError33([&] { a.Verify(info); }, "FlashAlg64", "Verify(info)");
    ExpectError33([&] { a.Read(info); }, "FlashAlg64", "Read(info)");
    ExpectError33([&] { a.VerifySecProt(); }, "FlashAlg64", "VerifySecProt");
    ExpectError33([&] { a.ReadSecProt(); }, "FlashAlg64", "ReadSecProt");
    EXPECT_EQ(n + 5, 20);
    // Without an image window the FlashAlg forms stay live.
    ExpectError33([&] { a.Program(); }, "FlashAlg", "Program()");
    ExpectError33([&] { a.Verify(); }, "FlashAlg", "Verify()");
    ExpectError33([&] { a.Read(); }, "FlashAlg", "Read()");
}

TEST(AlgorithmFrame, TheEngineWithoutAnImageWindowRaises33FromFlashAlg)
{
    sim::Programmer p;
    p.LoadModule();
    KSAlgorithm* algo = p.Handshake();
    ASSERT_NE(algo, nullptr);
    auto* flash = dynamic_cast<FlashAlg*>(algo);
    ASSERT_NE(flash, nullptr);
    ExpectError33([&] { flash->Program(); }, "FlashAlg", "Program()");
    EXPECT_TRUE(p.Destroy());
}

TEST(AlgorithmFrame, ApiType1StoresThePointerWithoutRegisteringIt)
{
    sim::Programmer p;
    KSAlgorithm a(&DevParms, &DevPins);
    EXPECT_EQ(a.AlgoTypeGet(), 1u);
    EXPECT_EQ(a.APITypeGet(), AlgorithmTypes::PROG_API_DEFAULT);
    a.ProgApiPtrSet(&p.Host());
    EXPECT_EQ(LM_Phapi::m_flashapi_p, nullptr);
    PlainFlashAlg f;
    f.ProgApiPtrSet(&p.Host());
    EXPECT_EQ(LM_Phapi::m_flashapi_p, &p.Host());
    EXPECT_EQ(f.GetNumSectors(), 1024u);
}

TEST(AlgorithmFrame, BasePowerOperationsSwitchTheThreeSuppliesInOrder)
{
    sim::Programmer p;
    KSAlgorithm a(&DevParms, &DevPins, AlgorithmTypes::ALGO_TYPE_DEFAULT, AlgorithmTypes::PROG_API_FLASH);
    a.ProgApiPtrSet(&p.Host());
    a.PowerUp();
    a.PowerDown();
    std::vector<std::string> expected = {"Supply1Set(330,1)", "Supply2Set(800,1)", "Supply3Set(300,1)",
                                         "Supply1Set(0,1)",   "Supply2Set(0,1)",   "Supply3Set(0,1)"};
    EXPECT_EQ(p.Host().HardwareLog(), expected);
}

TEST(AlgorithmFrame, DestructReleasesAPoolObjectsBlockAndIgnoresNull)
{
    sim::Programmer p;
    LM_Phapi::LMRegisterAPI(&p.Host());
    KSAlgorithm::AlgorithmDestruct(nullptr);
    StdNand* nand = StdNand::CreateObj(&DevParms, &DevPins, &DevSectors, &NandParams, 0, 0, 0, 0, 0, false);
    ASSERT_NE(nand, nullptr);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 1);
    EXPECT_EQ(nand->AlgoTypeGet(), 5u);
    ose::ConsoleClear();
    KSAlgorithm::AlgorithmDestruct(nand);
    EXPECT_EQ(LM_Phapi::PoolBlocksInUse(), 0);
    EXPECT_NE(ose::ConsoleText().find("KSAlg Destruct: manual delete from LM_Phapi buffer\n"), std::string::npos);
    EXPECT_EQ(p.Host().LiveAllocations(), 0u);
}

TEST(DeviceDefinition, RecordsDescribeThePart)
{
    PlainFlashAlg a;
    EXPECT_EQ(a.GetNumSectors(), 1024u);
    const DEVSECTORS* s = a.GetDevSectors();
    EXPECT_EQ(s->sector[0].first_byte, 0u);
    EXPECT_EQ(s->sector[0].last_byte, 135167u);
    EXPECT_EQ(s->sector[1023].first_byte, 138276864u);
    EXPECT_EQ(s->sector[1023].last_byte, 138412031u);
    EXPECT_EQ(DevPins.pin[8].code, 0x100A0u);
    EXPECT_EQ(DevPins.pin[18].code, PIN_WP);
    EXPECT_EQ(DevPins.pin[43].code, PIN_IO7);
    EXPECT_EQ(DevPins.pin[0].code, PIN_NC);
    EXPECT_EQ(NandParams.pages_per_blk * (NandParams.page_size + NandParams.spare_size), 135168u);
}

std::uint32_t BigEndianWord(const std::uint8_t* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

TEST(ModuleBlocks, ConfigurationBlockLayout)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(&lm_configuration);
    EXPECT_EQ(BigEndianWord(b + 0), 0x2BAD4ADAu);
    EXPECT_EQ(BigEndianWord(b + 4), 0x1000u);
    EXPECT_EQ(BigEndianWord(b + 8), 0x10Eu);
    EXPECT_EQ(BigEndianWord(b + 12), 0u);
    EXPECT_EQ(BigEndianWord(b + 16), 0u);
    for (int i = 24; i < 36; ++i) EXPECT_EQ(b[i], 0) << i;
    EXPECT_STREQ(reinterpret_cast<const char*>(b + 36), "OSE load module");
    for (int i = 36 + 15; i < 68; ++i) EXPECT_EQ(b[i], 0) << i;
    const char* text = reinterpret_cast<const char*>(b + 68);
    EXPECT_STREQ(text,
                 "OSE_LM_IDENTITY=9B27D0E4\n"
                 "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
                 "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
                 "OSE_LM_POOL_SIZE=0x8000\n"
                 "OSE_LM_SUPERVISOR_MODE=YES\n"
                 "OSE_LM_MAIN_NAME=9B27D0E4\n"
                 "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
                 "OSE_LM_MAIN_PRIORITY=20\n");
    EXPECT_EQ(std::strlen(text), 270u);
    for (int i = 68 + 270; i < 4164; ++i) ASSERT_EQ(b[i], 0) << i;
    EXPECT_EQ(sizeof lm_configuration, 4164u);
}

TEST(ModuleBlocks, SignatureBlockLayout)
{
    const auto* b = reinterpret_cast<const std::uint8_t*>(&algo_signature);
    EXPECT_EQ(sizeof algo_signature, 1052u);
    EXPECT_STREQ(reinterpret_cast<const char*>(b), "Quorvane Corporation Algorithm");
    for (int i = 30; i < 40; ++i) EXPECT_EQ(b[i], 0);
    std::string lines(reinterpret_cast<const char*>(b + 40));
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        std::size_t lf = lines.find('\n', at);
        parts.push_back(lines.substr(at, lf == std::string::npos ? std::string::npos : lf - at));
        if (lf == std::string::npos) break;
        at = lf + 1;
    }
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0], "OS=OSE 4.3.1");
    EXPECT_EQ(parts[1].rfind("Compiler=", 0), 0u);
    EXPECT_GT(parts[1].size(), std::strlen("Compiler="));
    // "January 31 2012 19:06:23"
    ASSERT_EQ(parts[2].rfind("Builddate=", 0), 0u);
    std::string date = parts[2].substr(10);
    static const char* kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
    bool month = false;
    for (const char* m : kMonths) month = month || date.rfind(std::string(m) + " ", 0) == 0;
    EXPECT_TRUE(month) << date;
    EXPECT_EQ(date[date.size() - 9], ' ');
    EXPECT_EQ(date[date.size() - 6], ':');
    EXPECT_EQ(date[date.size() - 3], ':');
    EXPECT_EQ(parts[3], "Encryption=1");
    ASSERT_EQ(parts[4].size(), std::strlen("Signature=") + 44);
    for (char c : parts[4].substr(10)) EXPECT_TRUE((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) << c;
    for (std::size_t i = 40 + lines.size(); i < 1052; ++i) ASSERT_EQ(b[i], 0) << i;
}

}  // namespace
