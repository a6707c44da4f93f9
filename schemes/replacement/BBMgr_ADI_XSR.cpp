// "XSR with ADI solution": a boot loader in the first eight blocks, then a
// locked and an unlocked partition whose bad blocks are replaced from the
// reserved block area at the device's end, which holds the six special
// blocks of the XSR page format (XsrScheme.h).
//
//   blocks 0-7                 boot area: the first "BootCode SizeBlock" image blocks,
//                              skipping listed bad blocks other than block 0; the rest
//                              is padding, left out of map 1
//   8 .. unlocked start - 1    locked area, bad blocks replaced from the device end down
//   unlocked start .. RBA - 1  unlocked area, replaced from above the RBA's special blocks
//   RBA .. device end          reserved block area; it must end where the image ends,
//                              where the special logical blocks follow the ordinary ones
//
// Partition page version 0x00010000, as many entries as partitions were
// read; the large-page slot code is the 24-bit XsrEcc24 at slot bytes 8-10.
#include <cstdio>

#include "XsrScheme.h"
#include "codes/XsrEcc.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_ADI_XSR";
constexpr std::uint32_t kBootAreaBlocks = 8;

void SlotCode(const std::uint8_t* sector, std::uint32_t word_size, std::uint8_t* slot)
{
    XsrEcc24(sector, word_size, slot + 8);
}

const xsr::XsrVariant kXsr = {kFile, 0x00010000, kBootAreaBlocks, true, false, SlotCode};

}  // namespace

class BBMgr_ADI_XSR : public xsr::XsrScheme {
public:
    explicit BBMgr_ADI_XSR(BB_SCHEME_CTOR_PARAMS) : XsrScheme(kXsr, BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ADI_XSR>(params); }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // The base checks, then the boot area's: a socket with more bad blocks
    // below block 8 than the boot area has padding fails.
    int BadBlocksReadNotify() override;

private:
    std::uint32_t m_dwBootLoaderBlks = 0;
};

void BBMgr_ADI_XSR::Initialize()
{
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    InitializePartInfo();
    const std::uint32_t rba_blocks = replacement::ReadListRoom(*this, *this, kSpecialBlocks, kFile);
    BadBlockMgr::Initialize();
    AllocateBuffers();

    SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, __LINE__, kFile);
    SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, __LINE__, kFile);
    SFValueGetPrivate("BootCode SizeBlock", &m_dwBootLoaderBlks, __LINE__, kFile);
    m_form.rba_start = m_usRBAStartNo;
    char text[96];
    std::snprintf(text, sizeof text, "m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d",
                  static_cast<int>(m_usRBAStartNo), static_cast<int>(m_usRBABlkAmount),
                  static_cast<int>(m_dwBootLoaderBlks));
    m_flashapi_p->EvtLogPost(text);
    replacement::PostUnlockedStart(*this, *this);

    const std::uint64_t rba_end = static_cast<std::uint64_t>(m_usRBAStartNo) + m_usRBABlkAmount;
    if (rba_blocks != m_usRBABlkAmount) Raise(553, __LINE__, kFile, "RBA block number does not match");
    if (m_image_blocks > m_dev_blocks) Raise(553, __LINE__, kFile, "Image blks exceed device blks");
    if (rba_end > m_dev_blocks) Raise(553, __LINE__, kFile, "RBA area exceeds device size.");
    // The special blocks are numbered from the RBA start and from the image's
    // end; they must be the same blocks.
    if (rba_end != m_image_blocks) Raise(553, __LINE__, kFile, "RBA area is not at the end of the device");
    if (m_UnlockedAreaStartBlk < kBootAreaBlocks)
        Raise(553, __LINE__, kFile, "Start of second partition is below UBA start");
    if (m_UnlockedAreaStartBlk >= m_usRBAStartNo)
        Raise(553, __LINE__, kFile, "Start of second partition overlaps with RBA area");
    if (m_dwBootLoaderBlks >= kBootAreaBlocks)
        Raise(553, __LINE__, kFile, "bootloader block size overlaps with XSR area");
    m_dwUserBlkAmount = m_image_blocks - m_usRBABlkAmount;

    // Map 1 only: the padding out, the special blocks in, the rest of the RBA out.
    for (std::uint32_t b = m_dwBootLoaderBlks; b < kBootAreaBlocks; ++b) m_flashapi_p->BlockMapSet(1, b, false);
    for (std::uint32_t k = 0; k < kSpecialBlocks; ++k) m_flashapi_p->BlockMapSet(1, m_usRBAStartNo + k, true);
    for (std::uint32_t b = m_usRBAStartNo + kSpecialBlocks; b < m_dev_blocks; ++b)
        m_flashapi_p->BlockMapSet(1, b, false);
    m_flashapi_p->BlockMapCommit();
}

void BBMgr_ADI_XSR::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical >= kBootAreaBlocks) {
        TranslateSixBlocks(*this, *this, logical, phys, kFile);
        return;
    }
    // Block 0 is never skipped: a socket with block 0 bad has failed.
    for (std::uint32_t i = 0; i < 4; ++i) phys[i] = SkipTranslate(i, logical, 1);
}

int BBMgr_ADI_XSR::BadBlocksReadNotify()
{
    dbgprintf("BBMgr_ADI_XSR::Initialize\n");
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;
    int none_left = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::uint32_t below = 0;
        for (std::uint32_t e = 0; e < m_blk_bad_listed[i]; ++e) below += m_blk_bad_list[i][e].block < kBootAreaBlocks;
        if (below <= kBootAreaBlocks - m_dwBootLoaderBlks) continue;
        char text[128];
        std::snprintf(text, sizeof text,
                      "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on "
                      "DUT%d \n",
                      static_cast<int>(below), static_cast<int>(SocketNumChange(i + 1)));
        if (replacement::FailSocket(*this, i, text)) none_left = 1;
    }
    return none_left ? none_left : PCBBufferGenerate();
}

BB_SCHEME_REGISTER(BBMgr_ADI_XSR::Construct, "XSR with ADI solution", 172);
