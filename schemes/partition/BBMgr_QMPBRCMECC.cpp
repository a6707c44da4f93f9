// "QMP with BRCM ECC": the QMP partition scheme under its own entry, with
// debug lines of its own.
#include "BBMgr_QualcommMPF.h"
#include "ose.h"

class BBMgr_QMP_BRCM_ECC : public BBMgr_QualcommMPF {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_QMP_BRCM_ECC>(params); }

    BBMgr_QMP_BRCM_ECC(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_QualcommMPF(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgr_QMP_BRCM_ECC construct\n");
    }

    void Initialize() override
    {
        dbgprintf("BBMgr_QMP_BRCM_ECC Initialize()\n");
        BBMgr_QualcommMPF::Initialize();
    }

    ~BBMgr_QMP_BRCM_ECC() override { dbgprintf("BBMgr_QMP_BRCM_ECC Destruct()\n"); }
};

BB_SCHEME_REGISTER(BBMgr_QMP_BRCM_ECC::Construct, "QMP with BRCM ECC", 231);
