// What the EFS schemes share: an image in two parts, a boot and code part
// from image block 0 onto the device's first good blocks, and a file-system
// part from image block "EFS: Image Start block" onto the good blocks from
// device block "EFS: Device Start block" on.  The device blocks between the
// two (the padding: device FS start minus "EFS: Boot/Code Partition Size")
// absorb the boot part's bad blocks; the image blocks between the parts
// (the gap) are not programmed.  The program and read bounds stay those of
// "Skip Bad Blocks".  Not registered itself.
#pragma once

#include "BBMgr_Qualcomm.h"

class EfsPartitionScheme : public BBMgr_Qualcomm {
public:
    using BBMgr_Qualcomm::BBMgr_Qualcomm;
    using BBMgr_Skip::BlockNumTranslate;

    // Reads the three settings (each optional), refuses a layout whose parts
    // would overlap on the device, takes the gap out of map 1 (no commit)
    // and the maps from the host heap.
    void Initialize() override;
    // The socket's map entry; an entry without a place gives that of image
    // block image FS start - 1 (0xFFFFFFFF when there is none).  40 (no
    // message) beyond the maps.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // Returns the maps to the host heap.
    ~EfsPartitionScheme() override;

    std::uint32_t m_dwImageFSStart = 1023;  // image block where the file-system data begin
    std::uint32_t m_dwDevFSStart = 1023;    // device block where the file-system part begins
    std::uint32_t m_dwFSPadding = 0;        // device FS start - boot/code size
    std::uint32_t m_dwBootCodeSize = 900;   // image blocks of the boot and code part
    const char* m_szDevFSStartKey = "EFS: Device Start block";
    const char* m_szImageFSStartKey = "EFS: Image Start block";
    const char* m_szBootCodeSizeKey = "EFS: Boot/Code Partition Size";
    std::uint32_t* m_dwBlockMap[4] = {};    // per socket: image block to device block, host heap

protected:
    // Listed bad blocks of DUT `socket` at or below `block`.
    std::uint32_t ListedUpTo(unsigned socket, std::uint32_t block) const;
    // The padding rule: true, with the line to post in `text`, when the
    // socket's bad blocks at or below the device FS start outnumber the padding.
    bool PaddingTooSmall(unsigned socket, char (&text)[120]) const;
    // Posts `text` and fails the socket; a host answer of 0 (no active socket
    // left) makes `answer` 1.
    void FailForBadBlocks(unsigned socket, const char* text, int& answer);
    // The end of every power-up check: when `answer` is still 0, the maps
    // (with `walk_gap`, the gap's image blocks continue the boot part's walk
    // through the padding), then a socket whose selected file-system blocks
    // run past the device fails.  The final answer.
    int FinishPowerUp(int answer, bool walk_gap);

    const char* m_szFile = "BBMgr_QualcommEFS";  // source text of raised errors

private:
    // The socket's map; true when a selected block of the file-system part
    // has no device block left.
    bool MapSocket(unsigned socket, bool walk_gap);
};
