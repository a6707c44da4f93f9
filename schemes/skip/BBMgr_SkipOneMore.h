// Skip schemes that count one logical block more than "Skip Bad Blocks"
// while the bad-block limit does not count it.  A socket with many bad
// blocks can then have a data block the job programs land on a block the
// scheme keeps for itself or past the device: such a socket is failed at
// power-up, with the base's "To many bad blocks" text, and left unmapped
// (no block) on every block, so that the other sockets go on.  A data block
// the job does not program may land there on a socket that passed: it is
// placed nowhere on that socket.
#pragma once

#include "BBMgr_Skip.h"
#include "SkipRules.h"

class BBMgr_SkipOneMore : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;

    // min(m_image_blocks, m_dev_blocks - m_blk_bad_max) + 1.
    std::uint32_t NumBlocksProgGet() override;
    // The skip translation; kUnmapped on a DUT left unmapped and where the
    // block lands at or beyond the first block the scheme cannot use.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start) override;

protected:
    // After the base checks: every DUT on which the last of data blocks
    // [0, data_blocks) that map 1 selects lands at or beyond
    // `first_unusable` is unmapped and, when the base checks left it active,
    // failed (DEV_OP_READ, address 0, data 1).  Nonzero when a report left
    // no active socket.
    int FailSocketsThatOverrun(std::uint32_t data_blocks, std::uint32_t first_unusable);
    bool IsUnmapped(std::uint32_t dut) const { return (m_unmapped_duts >> dut) & 1u; }
    static constexpr std::uint32_t kUnmapped = BBMgr_SkipRules::kUnmapped;

private:
    std::uint8_t m_unmapped_duts = 0;
    std::uint32_t m_first_unusable = kUnmapped;  // the device's end until the first power-up
};
