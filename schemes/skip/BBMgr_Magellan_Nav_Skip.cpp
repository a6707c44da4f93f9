// "Magellan Navigation large blocks": "Skip Bad Blocks" with the mark in
// spare byte 5 alone (8-bit devices only).
#include "NavigationSkip.h"
#include "MarkTableBuilder.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Magellan_Nav_Skip";

const MarkTableBuilder::Layout kMarkLayout = {
    64,                                 // entries
    {5},                                // the mark is in spare byte 5 alone
    1,                                  //
    MarkTableBuilder::OFFSET_NOT_READ,  //
    MarkTableBuilder::MASKS_NOT_READ,   //
    true,                               // 8-bit bus only
    0,                                  //
    0,                                  //
};

}  // namespace

class BBMgr_Magellan_Nav_Skip : public BBMgr_WithLayout<BBMgr_NavigationSkip, kFile> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Magellan_Nav_Skip>(params); }

    void Initialize() override
    {
        if (!m_pSpecialBBMark)
            m_pSpecialBBMark = MarkTableBuilder::Build(m_flashapi_p, m_dev_word_size, kMarkLayout, kFile);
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
