// "Generic MPF NFC BBT ECC" (unique ID 220): the iMX35 table scheme of
// NfcTablePartitionScheme.h.  With "BBT Enabled" 0 it builds both table
// copies itself, "1tbB" on image block m_dev_blocks - 2 and "Bbt0" on
// m_dev_blocks - 1, in the flash bad-block table's sector layout with the
// Reed-Solomon check bytes, and places the last partition's data (its top
// Length blocks) top-down onto each socket's good blocks; otherwise the
// image supplies those pages and every partition is walked.  Debug level 1
// unless "Debug Messages in Eventlog" says otherwise.
#include "NfcTablePartitionScheme.h"

namespace {

const NfcTablePartitionScheme::Record kRecord = {
    "BBMgr_GMPF_NFC_IMX35_BBT",
    NfcTablePartitionScheme::kFromScratch,
    1,
    "BBMgr_GMPF_NFC_BBT_ECC was built on %s %s    Bbt-P?:%d dbg:%d",
    "PreProgram (BB-table) Block # %d ",
    true,
    289, 295,            // no memory for a page buffer, for the block array
    365, 368, 372,       // End below Start, Length above the partition, overlap
    774, __LINE__, 696,  // wrong block, (no template), self-check
};

}  // namespace

class BBMgr_GMPF_NFC_IMX35_BBT : public NfcTablePartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_GMPF_NFC_IMX35_BBT>(params); }
    explicit BBMgr_GMPF_NFC_IMX35_BBT(BB_SCHEME_CTOR_PARAMS)
        : NfcTablePartitionScheme(kRecord, BB_SCHEME_CTOR_ARGS)
    {
    }
};

BB_SCHEME_REGISTER(BBMgr_GMPF_NFC_IMX35_BBT::Construct, "Generic MPF NFC BBT ECC", 220);
