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
    m_szShortFmt = kShortOnDut;
    FlashProgAPI* api = m_flashapi_p;
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) api->BlockMapSet(1, b, false);
    for (unsigned n = 0; n < kPartitions; ++n) {
        if (!m_view.Used(n)) continue;
        const std::uint32_t start = m_dwPartitionStart[n];
        if (static_cast<std::int32_t>(start) < 0 || start > m_dev_blocks)
            api->ExceptionThrow(553, __LINE__, kFile, "Partition Start Address is invalid value.");
        // In 64 bits: a Length that wraps the sum is as invalid as one past the device.
        const std::uint64_t data_end = std::uint64_t(start) + m_dwPartitionLength[n];
        if (data_end > m_dev_blocks)
            api->ExceptionThrow(553, __LINE__, kFile, "Partition Length is invalid value.");
        for (std::uint32_t b = start; b < data_end; ++b) api->BlockMapSet(1, b, true);
    }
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
