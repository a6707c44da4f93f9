// "Qualcomm MSM6100 style": the common base of the partition schemes (and of
// later table and image-format schemes).  It adds no data and no rule: every
// block decision stays with "Skip Bad Blocks" until a subclass overrides it,
// and the engine's new-image notification is ignored by the whole family.
#pragma once

#include "BBMgr_Skip.h"

class BBMgr_Qualcomm : public BBMgr_Skip {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    // The fourteen scheme arguments, handed on unchanged.
    using BBMgr_Skip::BBMgr_Skip;

    // Nothing.
    void NewImageDataNotify() override;
    // Prints "BBMgr_Qualcomm: dtor\n", then the BBMgr_Skip destructor.
    ~BBMgr_Qualcomm() override;
};
