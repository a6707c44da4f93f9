// "Marvell File System": the QMP partition scheme as its file system lays
// the flash out.  The blocks before the first partition and between one
// partition's data and the next partition absorb the bad blocks, but a
// used 16th partition keeps its blocks past the data in the selection, and
// the selection is not committed.  The mark is at spare positions 0 and 5
// whatever the page size; no setting changes it.
#include "QmpPartitionScheme.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_Marvell";
const std::uint32_t kMarks[2] = {0, 5};  // seven entries: the marks at 0 and 5, the end code at 6
}  // namespace

class BBMgr_Marvell : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Marvell>(params); }
    using QmpPartitionScheme::QmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        QmpRules rules = DutLineRules();
        rules.selection.commit = false;
        rules.selection.last_tail = false;
        InitializePartitions(kFile, rules);
        if (!m_pSpecialBBMark) m_pSpecialBBMark = partition::BuildFixedMarkTable(*this, 7, kMarks, 2, kFile);
    }

    ~BBMgr_Marvell() override { dbgprintf("BBMgr_Marvell: dtor\n"); }
};

BB_SCHEME_REGISTER(BBMgr_Marvell::Construct, "Marvell File System", 105);
