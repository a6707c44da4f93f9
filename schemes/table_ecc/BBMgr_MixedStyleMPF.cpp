// "Mixed style Multiple Partition" (unique ID 156): up to 16 partitions of
// device blocks [Start, End], each with its own bad-block style:
//   0  no handling: data in place, a bad block's pages not written there;
//   1  skip: data from Start upward over the socket's bad blocks;
//   2  bad-block map, reverse skip: data in the top Length blocks, from End
//      downward over the socket's bad blocks;
//   3  bad-block map in place: data from Start, a bad block left out.
// Page 0 of every data block of a style-2 or 3 partition is a table page of
// the socket's bad blocks (layout below); at power-up the scheme can read the
// copies of the first such partition back instead of the factory marks.
// While programming, image block 0 and the highest table block are
// exchanged, so that a table copy is the first block written.
//
// Image blocks belong to a partition only through its data window: from its
// data start a partition fills the image with its Length data blocks when
// flagged NO PADDING, else with all End - Start + 1 blocks, data first
// (styles 0, 1, 3) or last (style 2); data block k goes to device block
// Start + k, or End - Length + 1 + k for style 2, before skipping.  A NO
// PADDING partition lowers the data start of every partition above it by
// its unused blocks.  An image block in no window is taken out of map 1
// and has no place on any socket (0xFFFFFFFF).
//
// Table page (one per copy on this device, per socket): the page taken as
// 528-byte sectors of 512 data and 16 spare bytes.  Sector s of table page p
// describes blocks G .. G + 2047, G = p * main bytes * 4 + 2048 s: block
// G + 4j + k in bits 2k, 2k + 1 of data byte j, 11 good, 00 bad.  Buffer
// bytes 514..517: "Bbt0" in the copy of nominal block m_dev_blocks - 1,
// "1tbB" in the others; byte 1040 (sector 1's spare byte 0): version 1;
// bytes 528 s + 518 .. 528 s + 527: the sector's Reed-Solomon parity
// (ReedSolomonCode.h).  Every other byte is the image's.
//
// Read keeps the base's PageDataGetRead: the image's own pages, without
// exchange or table pages.
#include <cstdio>
#include <cstring>

#include "../partition/PartitionMaps.h"
#include "../skip/SkipRules.h"
#include "LM_Phapi.h"
#include "codes/FlashBbt.h"
#include "codes/ReedSolomonCode.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_MixedStyleMPF";
const char kEndBeyondDevice[] = "Partition End Address exceeds device size.";

constexpr unsigned kPartitions = partition::kQmpKeyCount;
constexpr std::uint32_t kAbsent = 0xFFFFFFFF;
constexpr std::uint32_t kNone = 0xFFFFFFFF;
constexpr std::uint32_t kNoPartition = kPartitions;

enum PartitionStyle : std::uint32_t {
    kStyleNone = 0,        // no handling
    kStyleSkip = 1,        // skip upward from Start
    kStyleMapReverse = 2,  // bad-block map, reverse skip from End
    kStyleMapInPlace = 3,  // bad-block map, no skip
};

// Attribute word: bits 0..6 style, bit 7 NO PADDING, bits 16..31 maximum bad blocks.
constexpr std::uint32_t kAttributeStyleMask = 0x7F;
constexpr std::uint32_t kAttributeNoPadding = 0x80;
constexpr std::uint32_t kAttributeDefaultMaxBB = 0xFFFF;

// The table page's sectors.
constexpr std::uint32_t kSectorBytes = 528;
constexpr std::uint32_t kSectorDataBytes = 512;
constexpr std::uint32_t kBlocksPerSector = kSectorDataBytes * 4;
constexpr std::uint32_t kSignatureAt = 514;  // sector 0, spare bytes 2..5
constexpr std::uint32_t kParityAt = 518;     // each sector, spare bytes 6..15
constexpr std::uint32_t kVersionAt = kSectorBytes + kSectorDataBytes;  // sector 1, spare byte 0
constexpr std::uint8_t kTableVersion = 1;
const char kMainSignature[] = "Bbt0";
const char kMirrorSignature[] = "1tbB";

// The source lines this scheme's error reports have always named.
constexpr std::uint16_t kLineEndBeyondDevice = 356;
constexpr std::uint16_t kLineNoTableMemory = 416;
constexpr std::uint16_t kLineReverseSkipOut = 573;
constexpr std::uint16_t kLineUnknownStyle = 640;

// Host operations under which image block 0 and the table block change places.
constexpr int kOpProgram = 3;
constexpr int kOpProgramVerify = 10;

}  // namespace

class BBMgr_MixedStyleMPF : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MixedStyleMPF>(params); }

    explicit BBMgr_MixedStyleMPF(BB_SCHEME_CTOR_PARAMS)
        : BadBlockMgr(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgr_MixedStyleMPF: construct\n");
        for (int& found : m_nTablePageFound) found = -1;
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_image_blocks < m_dev_blocks ? m_image_blocks : m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    int BadBlocksReadNotify() override;
    int BBMDisturbBlankCheck() override { return m_bDisturbBlankCheck ? 1 : 0; }
    BBMARK_STYLE_E BB_QueryStyle() override
    {
        return TablePartition() < kNoPartition ? BBMARK_TABLE : BBMARK_DEFAULT;
    }
    int BB_InitialHandleBBMark() override;
    int BB_TableQueryPage(int index, int& block, int& page) override;
    int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]) override;
    int BB_TableGetNumPages() override { return m_BBTablepages; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    ~BBMgr_MixedStyleMPF() override;

    // Reverse skip from the top block `start`: per socket, `logical` moved
    // down over the socket's listed bad blocks between it and `start`; 40
    // (no message) for a result below block 0 or past the device on an
    // active socket (0xFFFFFFFF below block 0 on an inactive one).
    virtual void Skip_Rev(std::uint32_t logical, std::uint32_t* phys, std::uint32_t start);

    // The partition whose data window holds image block `block`; 16 for none.
    std::uint32_t FindPartition(std::uint32_t block) const;
    bool IsPartitionUsed(std::uint32_t i) const
    {
        return m_dwPartitionStart[i] != kAbsent && m_dwPartitionLength[i] != 0 && m_dwPartitionLength[i] != kAbsent;
    }

    std::uint32_t m_dwPartitionDataStart[kPartitions] = {};  // first image block; lowered behind NO PADDING
    std::uint32_t m_dwPartitionStart[kPartitions] = {};      // first device block; 0xFFFFFFFF = unused
    std::uint32_t m_dwPartitionEnd[kPartitions] = {};        // last device block; 0xFFFFFFFF = absent
    std::uint32_t m_dwPartitionLength[kPartitions] = {};     // image blocks of the partition
    std::uint32_t m_dwPartitionStyle[kPartitions] = {};
    std::uint32_t m_dwPartitionMaxBB[kPartitions] = {};      // bad blocks allowed per socket
    std::uint8_t* m_pPageBuf[4] = {};                        // per socket, m_buf_sz_bytes, host heap
    int m_BBTablepages = 0;          // table pages read at power-up
    int m_BBTablepagesPerBlock = 0;  // pages of one table copy
    int m_nTablePageFound[4];        // per socket: highest page of a copy valid from its first page on; -1 = none
    std::uint8_t* m_BadBlockInfo_p = nullptr;  // per block: bit i = the table of socket i marks it bad; host heap
    codes::ReedSolomonCode m_rsCode;
    std::uint32_t m_dwBBMarkLocation = 0;  // logged only
    std::uint16_t m_bbmarkmask = 0;        // logged only
    std::uint32_t m_dwBBMapBlock = kNone;  // image block exchanged with image block 0; 0xFFFFFFFF = none
    std::uint8_t* m_pImagePageBuf = nullptr;  // the exchanged block's page, m_buf_sz_bytes, host heap

private:
    void ReadPartitionSettings();
    void CheckPartitions();
    void LowerDataStarts();
    void PostPartitions();
    void SelectBlocks();
    std::uint8_t* AllocatePage();

    // The partition's last block: End, or the device's last block when absent.
    std::uint32_t LastBlock(std::uint32_t i) const
    {
        return m_dwPartitionEnd[i] == kAbsent ? m_dev_blocks - 1 : m_dwPartitionEnd[i];
    }
    // First image block of partition i's data.
    std::uint32_t WindowStart(std::uint32_t i) const;
    // Nominal device block (before skipping) of image block `block` of partition i.
    std::uint32_t Place(std::uint32_t i, std::uint32_t block) const;
    // The first used partition of style 2 or 3; 16 for none.
    std::uint32_t TablePartition() const;
    bool Exchanges() const;
    // The image block whose data and place logical block `block` takes.
    std::uint32_t ExchangedBlock(std::uint32_t block) const;
    void BuildTablePage(unsigned socket, const std::uint8_t* image_page, std::uint32_t page, std::uint32_t nominal);
    // Whether socket i's copy of table page `page` in its page buffer has its
    // signature and the parity of every sector in use.
    bool TablePageValid(unsigned socket, std::uint32_t page);
    // First block a sector of table page `page` describes.
    std::uint32_t SectorFirstBlock(std::uint32_t page, std::uint32_t sector) const
    {
        return page * m_mainarea_sz_bytes * 4 + kBlocksPerSector * sector;
    }
    std::uint32_t Sectors() const { return m_buf_sz_bytes / kSectorBytes; }

    bool m_bNoPadding[kPartitions] = {};
    bool m_bDisturbBlankCheck = false;
    int m_nCopyPagesValid[4] = {};  // per socket: leading pages of the copy being read that were valid
};

void BBMgr_MixedStyleMPF::Initialize()
{
    PrintBuildBanner();
    BadBlockMgr::Initialize();
    m_dwBBMapBlock = kNone;
    for (std::uint8_t*& buffer : m_pPageBuf)
        if (!buffer) buffer = AllocatePage();
    if (!m_pImagePageBuf) m_pImagePageBuf = AllocatePage();

    ReadPartitionSettings();
    CheckPartitions();
    LowerDataStarts();
    PostPartitions();
    m_flashapi_p->EvtLogPost(
        "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
    SelectBlocks();

    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
        if (!m_BadBlockInfo_p) ExcErrorMsg(32, kLineNoTableMemory, kFile, "assert failed: m_BadBlockInfo_p");
    }

    m_bbmarkmask = 0xFF00;
    m_dwBBMarkLocation = (m_buf_sz_bytes / kSectorBytes) * kSectorBytes - 15;
    if (m_dev_word_size == 2)
        m_flashapi_p->EvtLogPost(
            "Warning: Mixed style for 16bit device has not been implemented yet. Only support "
            "remapping function under 16bit mode.\n");

    const std::uint32_t blocks_per_page = m_mainarea_sz_bytes * 4;
    m_BBTablepagesPerBlock = static_cast<int>((m_dev_blocks + blocks_per_page - 1) / blocks_per_page);
    const std::uint32_t table = TablePartition();
    if (table < kNoPartition) m_BBTablepages = m_BBTablepagesPerBlock * static_cast<int>(m_dwPartitionLength[table]);
    dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", m_BBTablepagesPerBlock, m_BBTablepages);

    char line[100];
    std::snprintf(line, sizeof line, "BB Mark Location = #%d, m_bbmarkmask = 0x%X\n",
                  static_cast<int>((m_dwBBMarkLocation - m_mainarea_size) / m_dev_word_size),
                  static_cast<unsigned>(m_bbmarkmask));
    m_flashapi_p->EvtLogPost(line);

    m_bDisturbBlankCheck = false;
    for (std::uint32_t i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) && (m_dwPartitionStyle[i] == kStyleNone || m_dwPartitionStyle[i] == kStyleMapInPlace))
            m_bDisturbBlankCheck = true;
}

std::uint8_t* BBMgr_MixedStyleMPF::AllocatePage()
{
    auto* buffer = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_buf_sz_bytes));
    if (!buffer) Raise(553, __LINE__, kFile, "Allocation of page buffer Failed.");
    return buffer;
}

void BBMgr_MixedStyleMPF::ReadPartitionSettings()
{
    using partition::PartitionKey;
    FlashProgAPI* api = m_flashapi_p;
    for (unsigned n = 1; n <= kPartitions; ++n) {
        const unsigned i = n - 1;
        m_bNoPadding[i] = false;
        std::uint32_t start = kAbsent, end = kAbsent, length = 0;
        api->SFValueGet(PartitionKey(partition::kQmpKeys, partition::kStartKey, n), &start);
        api->SFValueGet(PartitionKey(partition::kQmpKeys, partition::kEndKey, n), &end);
        api->SFValueGet(PartitionKey(partition::kQmpKeys, partition::kLengthKey, n), &length);
        m_dwPartitionStart[i] = start;
        m_dwPartitionDataStart[i] = start;
        m_dwPartitionEnd[i] = end;
        m_dwPartitionLength[i] = length;

        char key[40];
        std::uint32_t attribute = 0;
        const bool has_attribute =
            api->SFValueGet(PartitionKey(partition::kQmpKeys, partition::kAttributeKey, n), &attribute) != 0;

        std::uint32_t style = kAbsent;
        std::snprintf(key, sizeof key, "QMP Partition %u Style", n);
        if (!api->SFValueGet(key, &style) || style == kAbsent) {
            if (has_attribute && (attribute & 0xFF) != 0xFF) {
                style = attribute & kAttributeStyleMask;
                m_bNoPadding[i] = (attribute & kAttributeNoPadding) != 0;
            } else {
                style = kStyleSkip;
            }
        }
        m_dwPartitionStyle[i] = style;

        std::uint32_t max_bb = kAbsent;
        std::snprintf(key, sizeof key, "QMP Partition %u maxBB", n);
        if (!api->SFValueGet(key, &max_bb) || max_bb == kAbsent) {
            if (has_attribute && (attribute >> 16) != kAttributeDefaultMaxBB) {
                max_bb = attribute >> 16;
            } else if (style == kStyleNone) {
                max_bb = end - start;
            } else if (style == kStyleMapInPlace) {
                max_bb = end == start ? 0 : end - start - 1;
            } else {
                max_bb = end - start - length + 1;  // the blocks beyond the data
            }
        }
        m_dwPartitionMaxBB[i] = max_bb;
    }
}

void BBMgr_MixedStyleMPF::CheckPartitions()
{
    using partition::PartitionKey;
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        if (!IsPartitionUsed(i)) continue;
        const std::uint32_t start = m_dwPartitionStart[i], end = m_dwPartitionEnd[i];
        const std::uint32_t length = m_dwPartitionLength[i], style = m_dwPartitionStyle[i];
        if (end != kAbsent && end >= m_dev_blocks) Raise(553, kLineEndBeyondDevice, kFile, kEndBeyondDevice);
        // The table copies are read back from their nominal blocks.
        if (style == kStyleMapReverse && end == kAbsent) Raise(553, kLineEndBeyondDevice, kFile, kEndBeyondDevice);
        if (style == kStyleMapInPlace && std::uint64_t(start) + length > m_dev_blocks)
            Raise(553, kLineEndBeyondDevice, kFile, kEndBeyondDevice);
        const std::uint32_t last = LastBlock(i);
        if (start > last)
            partition::RaiseInvalidSetting(*this, PartitionKey(partition::kQmpKeys, partition::kStartKey, i + 1),
                                           __LINE__, kFile);
        // Data beyond the partition would have no place.
        if (length > last - start + 1)
            partition::RaiseInvalidSetting(*this, PartitionKey(partition::kQmpKeys, partition::kLengthKey, i + 1),
                                           __LINE__, kFile);
        // Skipped data stay in their partition: a socket with more bad blocks
        // than the blocks beyond the data fails.
        if (style == kStyleSkip || style == kStyleMapReverse) {
            const std::uint32_t spare = last - start + 1 - length;
            if (m_dwPartitionMaxBB[i] > spare) m_dwPartitionMaxBB[i] = spare;
        }
    }
}

void BBMgr_MixedStyleMPF::LowerDataStarts()
{
    for (std::uint32_t j = 0; j < kPartitions; ++j) {
        if (!IsPartitionUsed(j) || !m_bNoPadding[j]) continue;
        const std::uint32_t unused = LastBlock(j) - m_dwPartitionStart[j] + 1 - m_dwPartitionLength[j];
        for (std::uint32_t k = 0; k < kPartitions; ++k) {
            if (!IsPartitionUsed(k) || m_dwPartitionStart[k] <= m_dwPartitionStart[j]) continue;
            // Partitions that overlap the one below leave no room to lower into.
            if (m_dwPartitionDataStart[k] < unused)
                partition::RaiseInvalidSetting(
                    *this, partition::PartitionKey(partition::kQmpKeys, partition::kStartKey, k + 1), __LINE__, kFile);
            m_dwPartitionDataStart[k] -= unused;
        }
    }
}

void BBMgr_MixedStyleMPF::PostPartitions()
{
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        if (!IsPartitionUsed(i)) continue;
        char line[200];
        int n = std::snprintf(line, sizeof line, "Partition#%d: ", static_cast<int>(i));
        n += std::snprintf(line + n, sizeof line - n,
                           "start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) ",
                           static_cast<unsigned>(m_dwPartitionStart[i]), static_cast<unsigned>(m_dwPartitionEnd[i]),
                           static_cast<unsigned>(m_dwPartitionLength[i]), static_cast<int>(m_dwPartitionDataStart[i]));
        if (m_bNoPadding[i]) n += std::snprintf(line + n, sizeof line - n, "NO PADDING ");
        std::snprintf(line + n, sizeof line - n, "style = 0x%X, maxBB = #%d [IN BLOCK]\n",
                      static_cast<unsigned>(m_dwPartitionStyle[i]), static_cast<int>(m_dwPartitionMaxBB[i]));
        m_flashapi_p->EvtLogPost(line);
    }
}

void BBMgr_MixedStyleMPF::SelectBlocks()
{
    FlashProgAPI* api = m_flashapi_p;
    const std::uint32_t blocks = NumBlocksProgGet();
    for (std::uint32_t b = 0; b < blocks; ++b) {
        const std::uint32_t i = FindPartition(b);
        if (i >= kNoPartition) {
            api->BlockMapSet(1, b, false);
            api->BlockMapCommit();
        } else if (m_dwPartitionStyle[i] == kStyleMapReverse || m_dwPartitionStyle[i] == kStyleMapInPlace) {
            m_dwBBMapBlock = b;
            dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(b));
            api->BlockMapSet(1, b, true);
            api->BlockMapCommit();
        }
    }
}

std::uint32_t BBMgr_MixedStyleMPF::WindowStart(std::uint32_t i) const
{
    if (m_dwPartitionStyle[i] != kStyleMapReverse || m_bNoPadding[i]) return m_dwPartitionDataStart[i];
    // Data last: behind the partition's blocks beyond its data.
    return m_dwPartitionDataStart[i] + (LastBlock(i) - m_dwPartitionStart[i] + 1 - m_dwPartitionLength[i]);
}

std::uint32_t BBMgr_MixedStyleMPF::Place(std::uint32_t i, std::uint32_t block) const
{
    const std::uint32_t first =
        m_dwPartitionStyle[i] == kStyleMapReverse ? LastBlock(i) - m_dwPartitionLength[i] + 1 : m_dwPartitionStart[i];
    return block - WindowStart(i) + first;
}

std::uint32_t BBMgr_MixedStyleMPF::FindPartition(std::uint32_t block) const
{
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        if (!IsPartitionUsed(i)) continue;
        const std::uint32_t first = WindowStart(i);
        if (block >= first && block - first < m_dwPartitionLength[i]) return i;
    }
    return kNoPartition;
}

std::uint32_t BBMgr_MixedStyleMPF::TablePartition() const
{
    for (std::uint32_t i = 0; i < kPartitions; ++i)
        if (IsPartitionUsed(i) &&
            (m_dwPartitionStyle[i] == kStyleMapReverse || m_dwPartitionStyle[i] == kStyleMapInPlace))
            return i;
    return kNoPartition;
}

bool BBMgr_MixedStyleMPF::Exchanges() const
{
    if (m_dwBBMapBlock == kNone) return false;
    // Without a place for image block 0 the table block would never be written.
    if (FindPartition(0) >= kNoPartition) return false;
    const int* op = m_flashapi_p->CurrentOpGet();
    return op && (*op == kOpProgram || *op == kOpProgramVerify);
}

std::uint32_t BBMgr_MixedStyleMPF::ExchangedBlock(std::uint32_t block) const
{
    if (!Exchanges()) return block;
    if (block == 0) return m_dwBBMapBlock;
    if (block == m_dwBBMapBlock) return 0;
    return block;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    const std::uint32_t block = ExchangedBlock(logical);
    const std::uint32_t i = FindPartition(block);
    if (i >= kNoPartition) {
        // No data window holds it: nothing of it lands on any socket.
        for (int s = 0; s < 4; ++s) phys[s] = kNone;
        return;
    }
    const std::uint32_t nominal = Place(i, block);
    for (int s = 0; s < 4; ++s) phys[s] = nominal;
    switch (m_dwPartitionStyle[i]) {
    case kStyleNone:
    case kStyleMapInPlace:
        return;
    case kStyleSkip:
        BlockNumTranslate_Skip(nominal, phys, m_dwPartitionStart[i]);
        return;
    case kStyleMapReverse:
        Skip_Rev(nominal, phys, m_dwPartitionEnd[i]);
        return;
    default:
        Raise(40, kLineUnknownStyle, kFile, nullptr);
    }
}

void BBMgr_MixedStyleMPF::Skip_Rev(std::uint32_t logical, std::uint32_t* phys, std::uint32_t start)
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (unsigned i = 0; i < 4; ++i) {
        std::int64_t top = start, cur = logical;
        for (;;) {
            std::uint32_t n = 0;
            for (std::uint32_t e = 0; e < m_blk_bad_listed[i]; ++e) {
                const std::int64_t b = m_blk_bad_list[i][e].block;
                if (b >= cur && b <= top) ++n;
            }
            if (n == 0) break;
            top = cur - 1;
            cur -= n;
            if (cur < 0) break;
        }
        phys[i] = cur < 0 ? kNone : static_cast<std::uint32_t>(cur);
        if (phys[i] >= m_dev_blocks && (active & (1u << i))) Raise(40, kLineReverseSkipOut, kFile, nullptr);
    }
}

void BBMgr_MixedStyleMPF::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& window)
{
    const std::uint32_t image_block = ExchangedBlock(block);
    if (Exchanges() && (block == 0 || block == m_dwBBMapBlock)) {
        // The partner's page is not in this window: fetched from the image.
        if (page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
        ImagePageInfo fetch{};
        fetch.beg_data_p = m_pImagePageBuf;
        const std::uint64_t offset =
            (static_cast<std::uint64_t>(image_block) * m_pages_per_blk + page) * m_page_sz_bytes;
        if (m_flashapi_p->ImageBufGet(offset, &fetch, m_page_sz_bytes) < m_page_sz_bytes)
            Raise(552, __LINE__, kFile, "ImageBufGet Failed");
        mode = DATA_MODE_COMMON;
        for (int s = 0; s < 4; ++s) data[s] = m_pImagePageBuf;
    } else {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
    }

    const std::uint32_t i = FindPartition(image_block);
    if (i >= kNoPartition) return;
    const std::uint32_t nominal = Place(i, image_block);
    const std::uint32_t style = m_dwPartitionStyle[i];
    if (style == kStyleNone || style == kStyleMapInPlace) {
        for (unsigned s = 0; s < 4; ++s)
            if (IsListedBad(s, nominal)) {
                mode = DATA_MODE_PER_SKT;
                data[s] = nullptr;
            }
    }
    if ((style == kStyleMapReverse || style == kStyleMapInPlace) &&
        page < static_cast<std::uint32_t>(m_BBTablepagesPerBlock)) {
        mode = DATA_MODE_PER_SKT;
        for (unsigned s = 0; s < 4; ++s) {
            if (!data[s]) continue;
            BuildTablePage(s, data[s], page, nominal);
            data[s] = m_pPageBuf[s];
        }
    }
}

void BBMgr_MixedStyleMPF::BuildTablePage(unsigned socket, const std::uint8_t* image_page, std::uint32_t page,
                                         std::uint32_t nominal)
{
    std::uint8_t* buffer = m_pPageBuf[socket];
    std::memmove(buffer, image_page, m_buf_sz_bytes);
    BBMgr_SwapEndian(buffer, 0, nullptr, 0);
    std::memcpy(buffer + kSignatureAt, nominal == m_dev_blocks - 1 ? kMainSignature : kMirrorSignature, 4);
    for (std::uint32_t s = 0; s < Sectors(); ++s) {
        std::uint8_t* sector = buffer + kSectorBytes * s;
        std::memset(sector, 0xFF, kSectorDataBytes);
        if (s == 1) buffer[kVersionAt] = kTableVersion;
        const std::uint32_t first = SectorFirstBlock(page, s);
        if (first <= m_dev_blocks)
            for (std::uint32_t e = 0; e < m_blk_bad_listed[socket]; ++e) {
                const std::uint32_t b = m_blk_bad_list[socket][e].block;
                if (b >= first && b - first < kBlocksPerSector) flashbbt::MarkBad(sector, b - first);
            }
        m_rsCode.EncodeSector(sector, sector + kParityAt);
    }
    BBMgr_SwapEndian(buffer, 0, nullptr, 0);
}

int BBMgr_MixedStyleMPF::BadBlocksReadNotify()
{
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    for (unsigned s = 0; s < 4; ++s) {
        std::uint32_t count[kPartitions] = {};
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) {
            const std::uint32_t b = m_blk_bad_list[s][e].block;
            for (std::uint32_t j = 0; j < kPartitions; ++j)
                if (IsPartitionUsed(j) && b >= m_dwPartitionStart[j] && b <= m_dwPartitionEnd[j]) {
                    ++count[j];
                    break;
                }
        }
        for (std::uint32_t j = 0; j < kPartitions; ++j) {
            if (!IsPartitionUsed(j) || count[j] <= m_dwPartitionMaxBB[j]) continue;
            char line[120];
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                          static_cast<int>(count[j]), static_cast<int>(j), static_cast<int>(s),
                          static_cast<int>(m_dwPartitionMaxBB[j]));
            m_flashapi_p->EvtLogPost(line);
            if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_BBMARK, static_cast<std::uint8_t>(1u << s), 0,
                                               1) == 0)
                return 1;
        }
    }
    return 0;
}

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark()
{
    for (unsigned s = 0; s < 4; ++s) {
        m_nTablePageFound[s] = -1;
        m_nCopyPagesValid[s] = 0;
    }
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || index >= m_BBTablepages || m_BBTablepagesPerBlock <= 0) return 0;
    const std::uint32_t i = TablePartition();
    if (i >= kNoPartition) return 0;
    page = index % m_BBTablepagesPerBlock;
    const std::uint32_t copy = static_cast<std::uint32_t>(index / m_BBTablepagesPerBlock);
    // The nominal blocks of the copies, without skipping.
    if (m_dwPartitionStyle[i] == kStyleMapInPlace)
        block = static_cast<int>(m_dwPartitionStart[i] + copy);
    else
        block = static_cast<int>(m_dwPartitionEnd[i] - (m_BBTablepages / m_BBTablepagesPerBlock) + 1 + copy);
    dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", block, page);
    return 1;
}

bool BBMgr_MixedStyleMPF::TablePageValid(unsigned socket, std::uint32_t page)
{
    const std::uint8_t* buffer = m_pPageBuf[socket];
    if (std::memcmp(buffer + kSignatureAt, kMainSignature, 4) != 0 &&
        std::memcmp(buffer + kSignatureAt, kMirrorSignature, 4) != 0) {
        dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
        return false;
    }
    for (std::uint32_t s = 0; s < Sectors() && SectorFirstBlock(page, s) <= m_dev_blocks; ++s) {
        const std::uint8_t* sector = buffer + kSectorBytes * s;
        std::uint8_t parity[codes::ReedSolomonCode::kParityBytes];
        m_rsCode.EncodeSector(sector, parity);
        if (std::memcmp(parity, sector + kParityAt, sizeof parity) != 0) {
            dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
            return false;
        }
    }
    return true;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4])
{
    if (index < 0 || index >= m_BBTablepages || m_BBTablepagesPerBlock <= 0) return 0;
    const std::uint32_t page = static_cast<std::uint32_t>(index % m_BBTablepagesPerBlock);
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (unsigned s = 0; s < 4; ++s) {
        if (!(active & (1u << s)) || !pages[s]) continue;
        if (page == 0) m_nCopyPagesValid[s] = 0;
        std::uint8_t* buffer = m_pPageBuf[s];
        std::memset(buffer, 0xFF, m_page_sz_bytes);
        BBTable_Flexmemcpy(buffer, reinterpret_cast<const std::uint8_t*>(pages[s]), 0, 0);
        BBMgr_SwapEndian(buffer, 0, nullptr, 0);
        if (!TablePageValid(s, page)) continue;

        for (std::uint32_t sec = 0; sec < Sectors(); ++sec) {
            const std::uint32_t first = SectorFirstBlock(page, sec);
            if (first > m_dev_blocks) break;
            const std::uint8_t* sector = buffer + kSectorBytes * sec;
            for (std::uint32_t j = 0; j < kSectorDataBytes; ++j)
                for (std::uint32_t k = 0; k < 4; ++k) {
                    const std::uint32_t b = first + 4 * j + k;
                    if (((sector[j] >> (2 * k)) & 3u) != 3u && b < m_dev_blocks)
                        m_BadBlockInfo_p[b] |= static_cast<std::uint8_t>(1u << s);
                }
        }
        // A copy counts only as far as its pages were all valid from its first.
        if (m_nCopyPagesValid[s] == static_cast<int>(page)) {
            m_nCopyPagesValid[s] = static_cast<int>(page) + 1;
            if (m_nTablePageFound[s] < static_cast<int>(page)) m_nTablePageFound[s] = static_cast<int>(page);
        }
    }
    return 1;
}

int BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(std::uint8_t* table)
{
    if (!table || !m_BadBlockInfo_p) return 0;
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    const std::uint16_t active = LM_Phapi::ActiveDUTMaskGet();
    for (unsigned s = 0; s < 4; ++s)
        if ((active & (1u << s)) && m_nTablePageFound[s] < m_BBTablepagesPerBlock - 1) return 0;
    std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF()
{
    dbgprintf("BBMgr_MixedStyleMPF: dtor\n");
    for (std::uint8_t*& buffer : m_pPageBuf) {
        if (buffer) m_flashapi_p->Free(buffer);
        buffer = nullptr;
    }
    if (m_BadBlockInfo_p) m_flashapi_p->Free(m_BadBlockInfo_p);
    if (m_pImagePageBuf) m_flashapi_p->Free(m_pImagePageBuf);
    m_BadBlockInfo_p = nullptr;
    m_pImagePageBuf = nullptr;
}

BB_SCHEME_REGISTER(BBMgr_MixedStyleMPF::Construct, "Mixed style Multiple Partition", 156);
