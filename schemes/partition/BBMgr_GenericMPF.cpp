#include "BBMgr_GenericMPF.h"

#include "MarkTableBuilder.h"
#include "ose.h"

using namespace partition;

namespace {
const char* const kFile = "BBMgr_GenericMPF";
}

BadBlockMgr* BBMgr_GenericMPF::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructInPool<BBMgr_GenericMPF>(params);
}

void BBMgr_GenericMPF::Initialize()
{
    BadBlockMgr::Initialize();
    ReadPartitionSettings(kFile);
    m_szShortFmt = "Not enough blocks in partition %d on DUT%d \n";
    SelectDataBlocks();
    AllocateMaps(*this, m_dwBlockMap, kFile);
    if (!m_pSpecialBBMark) {
        MarkTableBuilder::Layout layout{};
        layout.entries = 7;  // marks at spare positions 0 and 5, then the end code
        layout.positions[0] = 0;
        layout.positions[1] = 5;
        layout.num_positions = 2;
        m_pSpecialBBMark = MarkTableBuilder::Build(m_flashapi_p, m_dev_word_size, layout, kFile);
    }
}

int BBMgr_GenericMPF::HasSpecialBBmark()
{
    return m_page_size <= 512 ? 1 : 0;
}

BBMgr_GenericMPF::~BBMgr_GenericMPF()
{
    dbgprintf("BBMgr_GenericMPF: dtor\n");
}

BB_SCHEME_REGISTER(BBMgr_GenericMPF::Construct, "Generic Multiple Partition", 116);
