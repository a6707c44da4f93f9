// Skip schemes that count one logical block more than "Skip Bad Blocks"
// while the bad-block limit does not count it.  A socket with many bad
// blocks can then have its last data block land on a block the scheme keeps
// for itself or past the device: such a socket is failed at power-up, with
// the base's "To many bad blocks" text, and left unmapped (no block) on
// every block, so that the other sockets go on.
#pragma once

#include "BBMgr_Skip.h"
#include "SkipRules.h"

class BBMgr_SkipOneMore : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    using BBMgr_Skip::BlockNumTranslate;

    // min(m_image_blocks, m_dev_blocks - m_blk_bad_max) + 1.
    std::uint32_t NumBlocksProgGet() override;
    // The skip translation (40 at or beyond the device), kUnmapped on a DUT
    // left unmapped.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start) override;

protected:
    // After the base checks: every DUT on which logical block `last_data`
    // lands at or beyond `first_unusable` is unmapped and, when the base
    // checks left it active, failed (DEV_OP_READ, address 0, data 1).
    // Nonzero when a report left no active socket.
    int FailSocketsThatOverrun(std::uint32_t last_data, std::uint32_t first_unusable);
    bool IsUnmapped(std::uint32_t dut) const { return (m_unmapped_duts >> dut) & 1u; }
    static constexpr std::uint32_t kUnmapped = BBMgr_SkipRules::kUnmapped;

private:
    std::uint8_t m_unmapped_duts = 0;
};
