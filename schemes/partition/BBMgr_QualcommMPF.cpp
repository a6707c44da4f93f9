#include "BBMgr_QualcommMPF.h"

#include "ose.h"

BadBlockMgr* BBMgr_QualcommMPF::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructInPool<BBMgr_QualcommMPF>(params);
}

void BBMgr_QualcommMPF::Initialize()
{
    BadBlockMgr::Initialize();
    // One mark entry per spare byte.
    InitializeQmp("BBMgr_QualcommMPF", m_spare_sz_bytes);
}

BBMgr_QualcommMPF::~BBMgr_QualcommMPF()
{
    dbgprintf("BBMgr_QualcommMPF: dtor\n");
}

BB_SCHEME_REGISTER(BBMgr_QualcommMPF::Construct, "Qualcomm Multiple Partition style", 26);
