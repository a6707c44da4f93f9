// "MTK WCT/SE2/CS5 Style": an MTK WCT image (MtkWctScheme.h) for flash disk
// manager 4.x or 5.0.
//
// Pages built per socket (spares in the WCT form by "ECC Version"; maps are
// the block-list index under FDM 5.0):
//   block H, page 0              the boot block table: image blocks H + 1 .. H + 6 in
//                                front of partition 1; in mode 1 each record's
//                                word at 24 XORed with the ex-header's words
//   mode 3: partition 1's last   the partition list of partitions 1..10
//   page
//   modes 2, 1: partition 1      the super block: page 0 "MTK_FOTA_SUPER_BLOCK_HEADER_V01"
//   (mode 1: 2), pages 0..2      (the image's spare kept), page 1 the records of
//                                partitions 2.. (3..) with a U-Image last, page 2
//                                the partition list
//   code partitions' first       block tables (Attribute bit 0; in mode 1 from page 1
//   blocks                       with bit 5), from partition 2 (3, 4) on
//   mode 1: the ex-header pages  the ex-header of block "Ex-Header Block" (low half)
//                                with partition 1's first ten blocks and its last,
//                                in both ex-header blocks
//   FDM 4.x pattern blocks       the page in front of the map table with the
//                                region's bad blocks + 12
//   FDM 5.0 mapping tables       each substituted data block's reserved row
// Every other page is the image's, common to all sockets.
#include "MtkWctScheme.h"
#include "ose.h"

class BBMgr_MTK_WCT : public MtkWctScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK_WCT>(params); }

    BBMgr_MTK_WCT(BB_SCHEME_CTOR_PARAMS) : MtkWctScheme(BB_SCHEME_CTOR_ARGS)
    {
        m_szFile = "BBMgr_MTK_WCT";
        dbgprintf("BBMgr_MTK_WCT: ctor\n");
    }
    using MtkWctScheme::BlockNumTranslate;

    ~BBMgr_MTK_WCT() override { dbgprintf("BBMgr_MTK_WCT: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_MTK_WCT::Construct, "MTK WCT/SE2/CS5 Style", 178);
