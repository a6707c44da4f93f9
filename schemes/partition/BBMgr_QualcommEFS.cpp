#include "BBMgr_QualcommEFS.h"

#include <cstdio>

#include "ose.h"

BadBlockMgr* BBMgr_QualcommEFS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructInPool<BBMgr_QualcommEFS>(params);
}

int BBMgr_QualcommEFS::BadBlocksReadNotify()
{
    int answer = BadBlockMgr::BadBlocksReadNotify();
    if (answer != 0) return answer;
    for (unsigned i = 0; i < 4; ++i) {
        char text[120];
        if (IsListedBad(i, m_dwDevFSStart))
            std::snprintf(text, sizeof text, "Device FS Start block is bad on DUT %d.",
                          static_cast<int>(SocketNumChange(i + 1)));
        else if (!PaddingTooSmall(i, text))
            continue;
        FailForBadBlocks(i, text, answer);
    }
    return FinishPowerUp(answer, false);
}

BBMgr_QualcommEFS::~BBMgr_QualcommEFS()
{
    dbgprintf("BBMgr_QualcommEFS: dtor\n");
}

BB_SCHEME_REGISTER(BBMgr_QualcommEFS::Construct, "Qualcomm MSM6100 EFS style", 9);
