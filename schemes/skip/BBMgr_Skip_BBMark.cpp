// "Skip with Specail Bad Block Mark": skips bad blocks like "Skip Bad
// Blocks" and hands the engine a mark table built from the user's settings:
// spare positions 0 and 5 always carry the mark, "Bad Block Marker Offset"
// adds one more (a spare byte on an 8-bit bus; on a 16-bit bus positions 1
// to 4 are never added), and "Bad Block Mark Masks" picks the compared part
// of each word on a 16-bit bus.  A block counts as bad only when every
// coded position is marked.
#include "SkipRules.h"
#include "MarkTableBuilder.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Skip_BBMark";

const MarkTableBuilder::Layout kMarkLayout = {
    32,                                  // entries
    {0, 5},                              // positions that always carry the mark
    2,                                   //
    MarkTableBuilder::OFFSET_MANDATORY,  // "Bad Block Marker Offset" adds one more
    MarkTableBuilder::MASKS_STRICT,      // "Bad Block Mark Masks": 0 word, 1 low, 2 high, else none
    false,                               // 8 and 16 bits
    1,                                   // 16 bits: positions 1 to 4 stay unmarked
    4,                                   //
};

}  // namespace

class BBMgr_Skip_BBMark : public BBMgr_WithLayout<BBMgr_DirectSkip, kFile> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_BBMark>(params); }

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        // The settings are read once per object.
        if (m_pSpecialBBMark) return;
        m_pSpecialBBMark = MarkTableBuilder::Build(m_flashapi_p, m_dev_word_size, kMarkLayout, kFile);
    }
    int HasSpecialBBmark() override { return 1; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgr_Skip_BBMark() override
    {
        dbgprintf("BBMgr_Skip_BBMark: dtor\n");
        if (m_pSpecialBBMark) m_flashapi_p->Free(m_pSpecialBBMark);
        m_pSpecialBBMark = nullptr;
    }

private:
    std::uint16_t* m_pSpecialBBMark = nullptr;  // 32 codes, host heap
};

BB_SCHEME_REGISTER(BBMgr_Skip_BBMark::Construct, "Skip with Specail Bad Block Mark", 60);
