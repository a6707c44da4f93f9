// "Qualcomm MSM6280 EFS style": "Qualcomm MSM6100 EFS style" whose sockets
// fail when all their bad blocks, wherever they lie, outnumber the padding.
#include <cstdio>

#include "BBMgr_QualcommEFS.h"
#include "ose.h"

class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Qualcomm6280EFS>(params); }
    using BBMgr_QualcommEFS::BBMgr_QualcommEFS;

    int BadBlocksReadNotify() override
    {
        int answer = BadBlockMgr::BadBlocksReadNotify();
        if (answer != 0) return answer;
        for (unsigned i = 0; i < 4; ++i) {
            if (m_blk_bad_listed[i] <= m_dwFSPadding) continue;
            char text[100];
            std::snprintf(text, sizeof text, "Reserved block array too small, need:%d blocks on DUT%d \n",
                          static_cast<int>(m_blk_bad_listed[i]), static_cast<int>(SocketNumChange(i + 1)));
            FailForBadBlocks(i, text, answer);
        }
        return FinishPowerUp(answer, false);
    }

    ~BBMgr_Qualcomm6280EFS() override { dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Qualcomm6280EFS::Construct, "Qualcomm MSM6280 EFS style", 56);
