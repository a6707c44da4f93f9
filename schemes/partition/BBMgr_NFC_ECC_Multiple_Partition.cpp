// "NFC MPF": the generic partition scheme with the mark positions of its
// target's NAND flash controller (spare bytes 0 and 53 on an 8-bit bus,
// words 0 and 5 on a 16-bit bus); the engine fills bad blocks with zeros on
// the first program whatever the user's settings.
#include <new>

#include "BBMgr_GenericMPF.h"

class BBMgr_NFC_ECC_Multiple_Parition : public BBMgr_GenericMPF {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_NFC_ECC_Multiple_Parition>(params);
    }

    BBMgr_NFC_ECC_Multiple_Parition(std::uint32_t dev_blocks, std::uint32_t image_blocks,
                                    std::uint32_t pages_per_blk, std::uint32_t blk_bad_max, std::uint32_t page_size,
                                    std::uint32_t spare_size, FlashProgAPI* flashapi_p, std::uint8_t dev_width,
                                    std::uint32_t die_avail_start, std::uint32_t die_img_start,
                                    std::uint32_t die_avail_end, std::uint32_t die_img_end,
                                    std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_GenericMPF(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p,
                           dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end,
                           whole_avail_sz_bytes, bb_mark_offset)
    {
        static const char* const kFile = "BBMgr_NFC_ECC_Multiple_Partition";
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "device data width specified niether 16 nor 8!?");
        m_pNFCBBMark = new (std::nothrow) std::uint16_t[kEntries]();
        if (!m_pNFCBBMark) m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "Not Enough Available memory.");
        if (m_dev_word_size == 1) {
            m_pNFCBBMark[0] = BBMARK_CODE_LOW_AND;
            m_pNFCBBMark[53] = BBMARK_CODE_LOW_AND;
            m_pNFCBBMark[54] = BBMARK_CODE_END;
        } else {
            m_pNFCBBMark[0] = BBMARK_CODE_WORD_AND;
            m_pNFCBBMark[5] = BBMARK_CODE_WORD_AND;
            m_pNFCBBMark[6] = BBMARK_CODE_END;
        }
    }

    int FillBadBlocksWithZeros() override { return 1; }
    int HasSpecialBBmark() override { return 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pNFCBBMark; }
    ~BBMgr_NFC_ECC_Multiple_Parition() override { delete[] m_pNFCBBMark; }

    static constexpr unsigned kEntries = 64;
    std::uint16_t* m_pNFCBBMark = nullptr;  // run-time heap
};

BB_SCHEME_REGISTER(BBMgr_NFC_ECC_Multiple_Parition::Construct, "NFC MPF", 129);
