// "NFC MPF": the generic partition scheme with the mark positions of its
// target's NAND flash controller (spare bytes 0 and 53 on an 8-bit bus,
// words 0 and 5 on a 16-bit bus); the engine fills bad blocks with zeros on
// the first program whatever the user's settings.
#include "BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_NFC_ECC_Multiple_Parition>(params);
    }

    BBMgr_NFC_ECC_Multiple_Parition(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS)
    {
        static const char* const kFile = "BBMgr_NFC_ECC_Multiple_Partition";
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
        m_pNFCBBMark = partition::NewNfcMarkTable(m_dev_word_size, kEntries);
        if (!m_pNFCBBMark) m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "Not Enough Available memory.");
    }

    int FillBadBlocksWithZeros() override { return 1; }
    int HasSpecialBBmark() override { return 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pNFCBBMark; }
    ~BBMgr_NFC_ECC_Multiple_Parition() override { delete[] m_pNFCBBMark; }

    static constexpr unsigned kEntries = 64;
    std::uint16_t* m_pNFCBBMark = nullptr;  // run-time heap
};

BB_SCHEME_REGISTER(BBMgr_NFC_ECC_Multiple_Parition::Construct, "NFC MPF", 129);
