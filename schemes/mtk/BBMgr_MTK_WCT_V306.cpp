// "MTK WCT/SE2/CS5 Style V306": "MTK WCT/SE2/CS5 Style" (BBMgr_MTK_WCT.cpp,
// MtkWctScheme.h) with, in mode 1, a "B-Image" (Attribute bit 7) that may
// only be the last code partition and a "U-Image" (bit 4) anywhere in front
// of it: the records page holds the U-Image's first and last block in the
// first half of its insert and the B-Image's in the second, and leaves the
// U-Image out of the records and the list (its list slot keeps the image's
// bytes).  Attribute bit 6 rotates a code partition's blocks by one under
// FDM 5.0 (the first block takes the last place) and, in mode 1, gives it a
// block table.  Each ex-header block keeps its own bytes around the entries;
// the remap records are emptied at each new device.  No debug traces.
#include "MtkWctScheme.h"

class BBMgr_MTK_WCT_V306 : public MtkWctScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK_WCT_V306>(params); }

    BBMgr_MTK_WCT_V306(BB_SCHEME_CTOR_PARAMS) : MtkWctScheme(BB_SCHEME_CTOR_ARGS)
    {
        m_szFile = "BBMgr_MTK_WCT_V306";
        m_bV306 = true;
        m_bTrace = false;
    }
    using MtkWctScheme::BlockNumTranslate;
};

BB_SCHEME_REGISTER(BBMgr_MTK_WCT_V306::Construct, "MTK WCT/SE2/CS5 Style V306", 185);
