// "Generic MPF NFC_IMX_ECC & BBT" (unique ID 173): the iMX NFC table scheme
// of NfcTablePartitionScheme.h with its table built from the image's
// template page (page 0 of block m_dev_blocks - 1) and the iMX software
// ECC.  Every partition but the last is walked; the last stays in place
// from its Start, and a socket with a bad block among its selected blocks
// (other than the table block, which moves to the highest good block) is
// failed.  Debug level 0 unless "Debug Messages in Eventlog" says more.
#include "NfcTablePartitionScheme.h"

namespace {

const NfcTablePartitionScheme::Record kRecord = {
    "BBMgr_GMPF_NFC_IMX_ECC_BBT",
    NfcTablePartitionScheme::kFromTemplate,
    0,
    "BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s",
    "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ",
    false,
    __LINE__, __LINE__,  // no memory for a page buffer, for the block array
    352, __LINE__, 356,  // End below Start, Length above the partition, overlap
    677, 651, __LINE__,  // wrong block, no template, (no self-check)
};

}  // namespace

class BBMgr_GMPF_NFC_IMX_ECC_BBT : public NfcTablePartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_GMPF_NFC_IMX_ECC_BBT>(params);
    }
    explicit BBMgr_GMPF_NFC_IMX_ECC_BBT(BB_SCHEME_CTOR_PARAMS)
        : NfcTablePartitionScheme(kRecord, BB_SCHEME_CTOR_ARGS)
    {
    }
};

BB_SCHEME_REGISTER(BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct, "Generic MPF NFC_IMX_ECC & BBT", 173);
