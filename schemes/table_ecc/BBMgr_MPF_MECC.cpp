// "MPF MECC" (unique ID 234): the iMX35 table scheme of
// NfcTablePartitionScheme.h with the table pages always taken from the
// image: "BBT Enabled" 0, for which no table layout with its code
// (codes/MeccHamming.h) is defined, is refused at Initialize.  Every
// partition is walked; nothing is posted when a table page is asked.
#include "NfcTablePartitionScheme.h"

namespace {

const NfcTablePartitionScheme::Record kRecord = {
    "BBMgr_MPF_MECC",
    NfcTablePartitionScheme::kFromImage,
    1,
    "BBMgr_MPF_MECC was built on %s %s    Bbt-P?:%d dbg:%d",
    "PreProgram (BB-table) Block # %d ",
    false,
    294, 300,            // no memory for a page buffer, for the block array
    370, 373, 377,       // End below Start, Length above the partition, overlap
    781, __LINE__, 702,  // wrong block, (no template), (self-check)
};

}  // namespace

class BBMgr_MPF_MECC : public NfcTablePartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MPF_MECC>(params); }
    explicit BBMgr_MPF_MECC(BB_SCHEME_CTOR_PARAMS)
        : NfcTablePartitionScheme(kRecord, BB_SCHEME_CTOR_ARGS)
    {
    }
};

BB_SCHEME_REGISTER(BBMgr_MPF_MECC::Construct, "MPF MECC", 234);
