// "Datalight FlashFX Pro 3.0" (unique ID 76): the top R = D * 24 / 1024
// blocks are the reserve (24 of 1024).  Image blocks below it are programmed
// at their own numbers; a block bad on a socket is replaced there by a good
// reserved block, and the socket's block-map page (FlashFxBmp.h) records
// what each reserved block holds: entry 0x80000000 | bad block for a
// replacement, the two BMP copies in the lowest pair of adjacent good
// entries below R - 1.
//
// Logical blocks 0 .. D - R - 1 are the data, D - R and D - R + 1 the two
// BMP copies; the scheme reads no settings of its own.  Base of the two
// FlashFX Pro 4.1 schemes, which change only the BMP page's spare.
#pragma once

#include <cstdint>

#include "FlashFxBmp.h"

class BBMgrDatalight_v3 : public BBMgr_FlashFxBmp {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrDatalight_v3>(params); }

    explicit BBMgrDatalight_v3(BB_SCHEME_CTOR_PARAMS);

    // R into m_blk_bad_max before the base Initialize; buffers, checks, the
    // BMP blocks selected in map 1; 553 for a reserve the map cannot take.
    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dwBMPStartBlk + 2; }
    std::uint32_t NumBlocksReadGet() override { return m_dwBMPStartBlk; }
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page) override;
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page) override;
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks, then the pages of every socket.
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    int HasSpecialBBmark() override { return m_dev_word_size == 2; }
    const std::uint16_t* GetSpecialBBmark() override { return m_pSpecialBBMark; }
    ~BBMgrDatalight_v3() override;

    // Each socket's map, replacements and both page copies; 1 when a
    // failure report left no active socket.
    virtual int BMPBufferGenerate();
    // Socket s's map (kEntry... values, entry k = block D - 1 - k) and its
    // replacements, from the top (fromTop) or from below the copies; answers
    // the block of BMP copy 1, or -1 when entries 0 .. R - 2 hold no two
    // adjacent good blocks.  553 "BlockMapGenerate found too many blocks!\n"
    // when a socket that passed the checks runs out of reserve; a rejected
    // socket's map keeps what fitted.
    virtual int BlockMapGenerate(int socket, std::uint32_t* map, bool fromTop);

protected:
    bool m_bRejected[4] = {};  // this power-up's checks failed the socket
};
