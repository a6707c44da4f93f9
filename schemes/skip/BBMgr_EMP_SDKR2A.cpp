// "EMP File System for SDKR2A": bad blocks skipped from block 0, every page
// from the image, a mark at spare positions 0, 1 and 5, and blocks 0 and 1
// of every device good: block 0 holds the target's "MBBS" block, block 1
// its "IFBS" block, and a socket on which either is bad fails.
#include <cstdio>

#include "SchemeHeap.h"
#include "SkipRules.h"
#include "codes/SwapBuff.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_EMP_SDKR2A";

constexpr std::uint32_t kMarkTableEntries = 9;

}  // namespace

class BBMgr_EMP_SDKR2A : public BBMgr_SkipRules {
public:
    explicit BBMgr_EMP_SDKR2A(BB_SCHEME_CTOR_PARAMS) : BBMgr_SkipRules(BB_SCHEME_CTOR_ARGS, kFile) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_EMP_SDKR2A>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        SkipTranslateEverySocket(logical, phys, 0);
    }
    std::uint32_t NumBlocksProgGet() override { return SkipBlockCount(); }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    int BadBlocksReadNotify() override;
    int HasSpecialBBmark() override { return 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgr_EMP_SDKR2A() override;

    void SwapBuff(std::uint8_t* buffer, std::uint32_t length) { ::SwapBuff(buffer, length); }

private:
    std::uint16_t* m_pSpecialBBMark = nullptr;  // kMarkTableEntries codes, host heap
};

void BBMgr_EMP_SDKR2A::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_pSpecialBBMark) return;
    std::uint8_t* bytes = HostBufferTake(m_flashapi_p, 2 * kMarkTableEntries, 0, "Allocation of BB mark table Failed.",
                                         __LINE__, kFile);
    m_pSpecialBBMark = reinterpret_cast<std::uint16_t*>(bytes);
    if (m_dev_word_size != 1 && m_dev_word_size != 2)
        Raise(553, __LINE__, kFile, "device\tdata width specified niether 16\tnor\t8!?");
    static const std::uint16_t kCodes[] = {BBMARK_CODE_LOW_AND, BBMARK_CODE_LOW_AND, BBMARK_CODE_NONE, BBMARK_CODE_NONE,
                                           BBMARK_CODE_NONE,    BBMARK_CODE_LOW_AND, BBMARK_CODE_END};
    for (std::uint32_t k = 0; k < sizeof kCodes / sizeof kCodes[0]; ++k) m_pSpecialBBMark[k] = kCodes[k];
}

BBMgr_EMP_SDKR2A::~BBMgr_EMP_SDKR2A()
{
    dbgprintf("BBMgr_EMP_SDKR2A:\tdtor\n");
    auto* bytes = reinterpret_cast<std::uint8_t*>(m_pSpecialBBMark);
    HostBufferGiveBack(m_flashapi_p, bytes);
    m_pSpecialBBMark = nullptr;
}

int BBMgr_EMP_SDKR2A::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;

    int answer = 0;
    for (std::uint32_t i = 0; i < 4; ++i)
        for (std::uint32_t e = 0; e < m_blk_bad_listed[i]; ++e) {
            const std::uint32_t block = m_blk_bad_list[i][e].block;
            if (block > 1) continue;
            char text[48];
            std::snprintf(text, sizeof text, "\t%s block of DUT%d\tis bad\n", block == 0 ? "MBBS" : "IFBS",
                          static_cast<int>(i + 1));
            m_flashapi_p->EvtLogPost(text);
            if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << i), 0, 0) == 0)
                answer = 1;
        }
    return answer;
}

BB_SCHEME_REGISTER(BBMgr_EMP_SDKR2A::Construct, "EMP File System for SDKR2A", 146);
