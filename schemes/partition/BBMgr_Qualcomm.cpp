#include "BBMgr_Qualcomm.h"

#include "ose.h"

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructInPool<BBMgr_Qualcomm>(params);
}

void BBMgr_Qualcomm::NewImageDataNotify() {}

BBMgr_Qualcomm::~BBMgr_Qualcomm()
{
    dbgprintf("BBMgr_Qualcomm: dtor\n");
}

BB_SCHEME_REGISTER(BBMgr_Qualcomm::Construct, "Qualcomm MSM6100 style", 6);
