// "Qualcomm MSM6100 EFS style": the EFS layout; a socket fails when its
// device FS start block is bad, or when its bad blocks up to the device FS
// start outnumber the padding.  Base of "Qualcomm MSM6280 EFS style".
#pragma once

#include "EfsPartitionScheme.h"

class BBMgr_QualcommEFS : public EfsPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
    using EfsPartitionScheme::EfsPartitionScheme;

    // The base checks; when they pass, this scheme's rule, then the maps when
    // no failure report left the job without an active socket.
    int BadBlocksReadNotify() override;
    // Prints "BBMgr_QualcommEFS: dtor\n", returns the maps.
    ~BBMgr_QualcommEFS() override;
};
