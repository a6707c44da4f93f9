// What every partition scheme with per-socket block maps does the same way,
// over the scheme base it derives from (BBMgr_Qualcomm or BBMgr_Skip): the
// maps and the special mark table (host heap), the translation through the
// maps, the whole device as one logical range, and the power-up report that
// builds the maps once the base checks have passed.
#pragma once

#include "BBMgr_Skip.h"
#include "PartitionMaps.h"

template <class Base>
class PartitionMapScheme : public Base {
public:
    using Base::Base;
    using BBMgr_Skip::BlockNumTranslate;

    // phys[i] = the socket's map entry (0xFFFFFFFF: no place on that socket).
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        partition::TranslateByMaps(*this, m_dwBlockMap, logical, phys, m_szFile);
    }
    // m_dev_blocks: the program selection decides what is written.
    std::uint32_t NumBlocksProgGet() override { return this->m_dev_blocks; }
    // The base checks; when they pass, the maps (sockets short of good blocks
    // in a partition are failed, the answer stays the base checks').
    int BadBlocksReadNotify() override
    {
        const int answer = BadBlockMgr::BadBlocksReadNotify();
        if (answer == 0) MapBlocks();
        return answer;
    }
    // 1 once Initialize has built the table.
    int HasSpecialBBmark() override { return m_pSpecialBBMark ? 1 : 0; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    // Returns the maps and the table to the host heap.
    ~PartitionMapScheme() override
    {
        partition::FreeMaps(*this, m_dwBlockMap);
        if (m_pSpecialBBMark) this->m_flashapi_p->Free(m_pSpecialBBMark);
        m_pSpecialBBMark = nullptr;
    }

    // Added after the destructor: rebuilds the maps once the base checks
    // have passed, by the partition core's walk over every used partition;
    // a scheme whose partitions map otherwise replaces it.
    virtual void MapBlocks()
    {
        partition::MapBlocks(*this, m_view, m_dwBlockMap, m_szShortFmt, m_szFile, m_pPairedRange);
    }

    std::uint16_t* m_pSpecialBBMark = nullptr;  // host heap; null until Initialize builds it
    std::uint32_t* m_dwBlockMap[4] = {};        // per socket, m_dev_blocks entries, host heap

protected:
    partition::Partitions m_view{};                          // the scheme's arrays, set at Initialize
    const char* m_szFile = "PartitionMapScheme";             // source text of raised errors
    const char* m_szShortFmt = partition::kShortOnDut;
    const partition::PairedRange* m_pPairedRange = nullptr;
};
