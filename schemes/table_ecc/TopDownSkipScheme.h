// What the skip schemes with top-down blocks share: the image's page and
// block strides, per-socket maps (host heap, kept across Initialize, freed
// by the destructor) that translation reads, and every device block
// counted for program and read.  Each scheme builds its maps at power-up
// (TopDownPlacement.h).
#pragma once

#include <cstdint>

#include "../partition/PartitionMaps.h"
#include "BBMgr_Skip.h"

class TopDownSkipScheme : public BBMgr_Skip {
public:
    TopDownSkipScheme(BB_SCHEME_CTOR_PARAMS, const char* file) : BBMgr_Skip(BB_SCHEME_CTOR_ARGS), m_file(file)
    {
        m_main_bytes = m_page_size * m_dev_word_size;
        m_spare_bytes = m_spare_size * m_dev_word_size;
        m_page_bytes = m_main_bytes + m_spare_bytes;
        m_block_bytes = m_page_bytes * m_pages_per_blk;
    }
    ~TopDownSkipScheme() override { partition::FreeMaps(*this, m_blk_map); }

    using BBMgr_Skip::BlockNumTranslate;
    // phys[s] = the socket's map entry (0xFFFFFFFF: no place); 40 past the device.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        partition::TranslateByMaps(*this, m_blk_map, logical, phys, m_file);
    }
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }

    std::uint32_t m_main_bytes = 0;
    std::uint32_t m_spare_bytes = 0;
    std::uint32_t m_page_bytes = 0;   // the image's page stride
    std::uint32_t m_block_bytes = 0;  // the image's block stride
    std::uint32_t* m_blk_map[4] = {};

protected:
    const char* m_file;
};
