// "Infinion Multiple Partitions style": the QMP partition scheme under its
// own settings, "IMP Partition N Start" / " End" / " Length" (blocks), with
// a fixed mark at spare bytes 0, 52 and 53 (words 0, 26 and 27 on a 16-bit
// bus), served only on pages of more than 512 main words.
#include "QmpPartitionScheme.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_InfinionMPF";
const std::uint32_t kNarrowMarks[3] = {0, 52, 53};  // 55 entries, the end code at 54
const std::uint32_t kWideMarks[3] = {0, 26, 27};    // the end code at 28
}  // namespace

class BBMgr_InfinionMPF : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_InfinionMPF>(params); }
    using QmpPartitionScheme::QmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        QmpRules rules = DutLineRules();
        rules.keys = partition::kImpKeys;
        InitializePartitions(kFile, rules);
        if (m_pSpecialBBMark) return;
        const bool wide = m_dev_word_size == 2;
        m_pSpecialBBMark = partition::BuildFixedMarkTable(*this, wide ? 29 : 55, wide ? kWideMarks : kNarrowMarks, 3,
                                                          kFile);
    }

    // 1 on pages of more than 512 main words.
    int HasSpecialBBmark() override { return m_pSpecialBBMark && m_page_size > 512 ? 1 : 0; }

    ~BBMgr_InfinionMPF() override { dbgprintf("BBMgr_InfinionMPF: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_InfinionMPF::Construct, "Infinion Multiple Partitions style", 136);
