// The Monahans relocation table shared by "Monahans BBM" (108), its ECC
// variants (201, 230, 233), "Monahans with BCH ECC" (248) and "Boot Rom"
// (225): per socket, the last page of block 0 starts with "NR" (0x4E 0x52),
// the count n and n pairs (bad block, replacement; 0xFFFF for a bad block
// in the reserved area), 16-bit values low byte first on an 8-bit bus and
// as bus words on a 16-bit one, 0xFF to 4 + 4r bytes; the rest of the page
// is the image's but for the spare code of each scheme.
//
// Replacements: the k-th listed bad block of a socket takes the k-th block
// not listed bad, counted downward from the block below the reserve's end,
// or (Boot Rom, direction 0) upward from the reserve's start.  A socket
// fails at power-up when a bad block that the job programs would land
// outside the reserve or on a block the job also programs.
//
// The base adds one virtual operation after its destructor, the
// three-argument BlockNumTranslate; the schemes differ in a layout record.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

struct MonahansLayout {
    enum class Spare : std::uint8_t {
        kSixByte,   // ECC_Monahans_6BYTE per sector at spare 40 + 6j
        kAtmel,     // ECC_Monahans_2_3BByte per sector at spare 40 + 6j
        kInternal,  // spare 8 + 16j .. 15 + 16j left 0xFF for the device's own code
        kOmap,      // kSixByte while "OMAP ECC Block Cnt" > 0, else kInternal
        kBch,       // CalBootRomEcc over bytes 0..2079 at spare 32..61
    };
    const char* file;   // source text of raised errors
    const char* name;   // class name in the debug lines
    Spare spare;
    bool boot_rom;      // "RBA area" settings, direction, always the code
};

class BBMgr_MonahansTable : public BadBlockMgr {
public:
    BBMgr_MonahansTable(BB_SCHEME_CTOR_PARAMS, const MonahansLayout& layout);

    // A translation that places no block on a socket.
    static constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        BlockNumTranslate(logical, phys, 0);
    }
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                         ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    ~BBMgr_MonahansTable() override;
    // `start` is not used.
    virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start);

    std::uint32_t m_num_reserved_blks = 16;
    std::uint32_t m_next_reserved_blk;
    std::uint32_t m_reserved_start_blk;  // Boot Rom, upward direction
    bool m_update_ecc = false;
    bool m_ecc_byte_swap = false;        // AtmelECC, 16-bit bus: straight order
    bool m_force_fill_ff = false;
    bool m_reserve_top_down = true;      // Boot Rom
    std::uint32_t m_omap_ecc_blk_cnt = 1;  // InternalECC V2
    std::uint32_t* m_replace_blk_p[4] = {};
    std::uint8_t* m_table_page_p[4] = {};

protected:
    const MonahansLayout& m_layout;

private:
    void ReadMonahansSettings();
    void ReadBootRomSettings();
    std::uint32_t FullPageBytes() const { return (m_page_size + m_spare_size) * m_dev_word_size; }
    std::uint32_t TableBytes() const { return 4 + 4 * m_num_reserved_blks; }
    std::uint32_t Replacement(std::uint32_t dut, std::uint32_t rank) const;
    bool ReplacementFits(std::uint32_t replacement, std::uint32_t programmed) const;
    void WriteTable(std::uint32_t dut);
    void PlaceSpareCode(std::uint8_t* page) const;
    void FreeBuffers();

    bool m_table_ok[4] = {};  // the socket passed the last power-up
};
