#include "BBMgr_GenericMPF.h"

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
    // A used partition needs an End on the device: its map is walked to it.
    for (std::uint32_t j = 0; j < kPartitions; ++j) CheckPartitionEnd(*this, m_view, j, kFile);
    m_szShortFmt = kShortOnDut;
    SelectPartitionDataOnly(*this, m_view, kFile);
    AllocateMaps(*this, m_dwBlockMap, kFile);
    // Marks at spare positions 0 and 5, then the end code.
    static const std::uint32_t kMarks[2] = {0, 5};
    if (!m_pSpecialBBMark) m_pSpecialBBMark = BuildFixedMarkTable(*this, 7, kMarks, 2, kFile);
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
