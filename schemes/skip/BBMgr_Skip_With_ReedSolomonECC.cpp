// "Skip With ReedSolomonECC": "Skip Bad Blocks" with one logical block more,
// skipped like every other; its pages come from the image and no code of
// any kind is computed.
#include "BBMgr_SkipOneMore.h"
#include "codes/SwapBuff.h"
#include "ose.h"

class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_SkipOneMore {
public:
    using BBMgr_SkipOneMore::BBMgr_SkipOneMore;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_Skip_With_ReedSolomonECC>(params);
    }

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
    }

    int BadBlocksReadNotify() override
    {
        int answer = BadBlockMgr::BadBlocksReadNotify();
        dbgprintf("m_bSetBBTable = %d\n", 1);
        // The blocks the job programs, the extra one too, must land inside the device.
        if (FailSocketsThatOverrun(NumBlocksProgGet(), m_dev_blocks)) answer = 1;
        return answer;
    }

    void SwapBuff(std::uint8_t* buffer, std::uint32_t length) { ::SwapBuff(buffer, length); }
};

BB_SCHEME_REGISTER(BBMgr_Skip_With_ReedSolomonECC::Construct, "Skip With ReedSolomonECC", 242);
