// The ICERA layout, shared by "BBM ICERA" (152) and "BBM ICERA 4bit ECC"
// (240), which differ only in the code of their header-copy pages and one
// header field.
//
// Device layout (H = "ICERA: Header Copies", F = "ICERA: Filesystem Start
// Block"):
//   0 .. H - 1       header copies, never moved: page 0 a header page built
//                    from the image page, page 1 the socket's bad-block bitmap
//   H ..             the boot-code copies, bad blocks skipped from H
//   .. F - 1         the boot area's spare blocks (not programmed)
//   partition i      start .. start + data blocks - 1, bad blocks skipped
//                    from its start; blocks between partitions not programmed
//
// Header page (little-endian 32-bit fields): 0 checksum of bytes 4..59
// (CalculateChecksumI4); 16 m_dev_blocks; 20 the copy's index; 24, 28, 32,
// 36 the physical blocks of boot copies 0..3 on the socket (240: 56 the last
// block of boot copy 3); every other byte the image's.
// Bitmap page: bit b mod 8 of main byte b / 8 set for each listed bad block,
// other main bytes 0, spare 0xFF.  Each 528-byte fragment of both pages has
// a code in the spare area at 8 + 16f (the variant's).  On a 16-bit bus the
// fields, bitmap and codes lie in the view with each word's bytes exchanged.
//
// At power-up (BBMARK_TABLE) page 1 of every header copy is read back; the
// table stands only when every copy's codes match on every active socket.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"

class IceraScheme : public BadBlockMgr {
public:
    static constexpr std::uint32_t kFragmentBytes = 528;
    static constexpr std::uint32_t kPartitions = 5;

    // `class_name` heads the debug lines ("BBMgr_ICERA"); `last_boot_block`
    // adds the field at 56.
    IceraScheme(BB_SCHEME_CTOR_PARAMS, const char* class_name, bool last_boot_block);

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // min(m_image_blocks, m_dev_blocks - m_blk_bad_max).
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The header, boot-area and partition limits; fails the sockets beyond them.
    int BadBlocksReadNotify() override;
    // 1 while bad header copies are allowed: a bad copy is neither programmed
    // nor blank-checked on its socket.
    int BBMDisturbBlankCheck() override { return m_dwMaxBBallowedWithinHeaderArea != 0; }
    BBMARK_STYLE_E BB_QueryStyle() override { return ::BBMARK_TABLE; }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return static_cast<int>(m_dwNumHeaderCpy); }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    ~IceraScheme() override;

    // The first valid partition whose data blocks hold `block`; -1 if none.
    int FindFSPartition(int block);

    std::uint32_t m_dwRBAStartNo = 0;
    std::uint32_t m_dwRBABlkAmount = 0;
    std::uint32_t m_dwUBAStartNo = 0;
    std::uint32_t m_dwUBABlkAmount = 0;
    std::int32_t m_iLastTablePage = -1;
    std::uint8_t* m_BadBlockInfo_p = nullptr;  // host heap, m_dev_blocks bytes
    std::uint32_t m_dwNumHeaderCpy = 4;
    std::uint32_t m_dwMaxBBallowedWithinHeaderArea = 0;
    std::uint32_t m_dwBootCodeBlocks = 1;
    std::uint32_t m_dwBootCodeCopies = 4;
    std::uint32_t m_dwImageFSStartBlock = 16;
    std::uint32_t m_dwFSPartStartBlk[kPartitions] = {};
    std::uint32_t m_dwFSPartDataBlks[kPartitions] = {};
    std::uint32_t m_dwFSPartMaxBB[kPartitions] = {};
    std::uint32_t m_dwBootAreaSpareBlks = 0;
    std::uint8_t* m_pHeaderPage[4] = {};  // host heap, one page each
    std::uint8_t* m_pBitmapPage[4] = {};
    std::uint8_t* m_pCodePage[4] = {};

protected:
    // The codes of every fragment of `page` (main then spare bytes, as
    // programmed) into its spare area.
    virtual void PageCodesWrite(std::uint8_t* page) = 0;
    // Whether a page read back from DUT `socket` (in `page`, as programmed;
    // the routine may change it) carries its own codes; a mismatch has been
    // posted to the event log.
    virtual bool PageCodesMatch(std::uint8_t* page, int index, unsigned socket) = 0;
    // Exchanges the bytes of each 16-bit word on a 16-bit bus; nothing on an 8-bit bus.
    void BusView(std::uint8_t* page);
    // Fragments of a page.
    std::uint32_t Fragments() const { return m_page_sz_bytes / kFragmentBytes; }
    // Offset in the page of fragment f's code.
    std::uint32_t CodeAt(std::uint32_t f) const { return m_mainarea_sz_bytes + 8 + 16 * f; }
    // The copy of a read page into `page`, as programmed.
    void CopyReadPage(std::uint8_t* page, const std::uint16_t* read);

    const char* m_class_name;

private:
    bool PartitionValid(std::uint32_t i) { return m_dwFSPartStartBlk[i] < NumBlocksProgGet() && m_dwFSPartDataBlks[i]; }
    void ReadPartitions();
    void BuildHeaderPage(std::uint32_t dut, std::uint32_t copy, const std::uint8_t* image);
    void BuildBitmapPage(std::uint32_t dut);
    void FailSocket(const char* format, std::uint32_t count, std::uint32_t dut, std::uint32_t allowed,
                    const std::uint32_t* partition, int& answer);

    bool m_last_boot_block;
};
