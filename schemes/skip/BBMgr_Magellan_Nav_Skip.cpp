// "Magellan Navigation large blocks": "Skip Bad Blocks" with the mark in
// spare byte 5 alone (8-bit devices only).
#include "NavigationSkip.h"
#include "SpecialMarkTable.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Magellan_Nav_Skip";

const SpecialMarkTable::Layout kMarkLayout = {
    64,    {5}, 1, SpecialMarkTable::OFFSET_NOT_READ, SpecialMarkTable::MASKS_NOT_READ,
    true,  0,   0,
};

}  // namespace

class BBMgr_Magellan_Nav_Skip : public BBMgr_NavigationSkip {
public:
    BBMgr_Magellan_Nav_Skip(std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk,
                            std::uint32_t blk_bad_max, std::uint32_t page_size, std::uint32_t spare_size,
                            FlashProgAPI* flashapi_p, std::uint8_t dev_width, std::uint32_t die_avail_start,
                            std::uint32_t die_img_start, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                            std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset)
        : BBMgr_NavigationSkip(dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size,
                               flashapi_p, dev_width, die_avail_start, die_img_start, die_avail_end, die_img_end,
                               whole_avail_sz_bytes, bb_mark_offset, kFile)
    {
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_Magellan_Nav_Skip>(params);
    }

    void Initialize() override
    {
        if (!m_pSpecialBBMark)
            m_pSpecialBBMark = SpecialMarkTable::Build(m_flashapi_p, m_dev_word_size, kMarkLayout, kFile);
        BadBlockMgr::Initialize();
    }
    int HasSpecialBBmark() override { return 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgr_Magellan_Nav_Skip() override
    {
        if (m_pSpecialBBMark) m_flashapi_p->Free(m_pSpecialBBMark);
        m_pSpecialBBMark = nullptr;
        dbgprintf("BBMgr_Magellan_Nav_Skip: dtor\n");
    }

private:
    std::uint16_t* m_pSpecialBBMark = nullptr;  // 64 codes, host heap
};

BB_SCHEME_REGISTER(BBMgr_Magellan_Nav_Skip::Construct, "Magellan Navigation large blocks", 150);
