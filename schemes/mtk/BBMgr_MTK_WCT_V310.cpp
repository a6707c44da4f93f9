// "MTK WCT/SE2/CS5 Style V310": an MTK "IM file", whose first page's main
// data describe the flash layout; no partition settings.
//
// IM file (little-endian fields, read from main data only; on a 16-bit
// device the image's words are byte-swapped first):
//   header, 48 bytes at 0: pageSize (2) = main bytes, blockSize (2) = KiB a
//     block, ioWidth (1 at 8) = bus width, FeatureSet (3 at 9) = 0, FDMVer (2
//     at 12) = 0x500, ECCVer (2 at 14) = 3, IMEXVer (4 at 16) = 1; image
//     offsets of the regions table (32), the images table (36) and the
//     control list (40); the region and image counts (2 each at 44, 46)
//   regions and images: 16-byte records {start block, blocks, flags, reserve}
//     (images: flag 0x04 starts the file-system images, 0x10 the U-image,
//     0x80 the B-image (last code image), 0x01 or 0x40 a mapping table in
//     its first block, from page 1 with 0x20; 0x40 rotates its blocks)
//   control list: a count, then that many physical blocks: the target's
//     block numbering of every region but the first and of the code images
//   a file-system image: regions, each with a 48-byte header at page 0 of
//     its first block (raw bytes: h[0] lead blocks, h[1] groups, h[2] map
//     entries, h[3] map blocks, h[5] every group's first reserve, h[7] data
//     bytes) and its FDM map of h[2] entries {block << 8 | group} behind it;
//     lead blocks, ceil(h[7] / block bytes) data blocks, h[3] map blocks
//
// Per socket after each power-up: logical block 0, the dummy block, on the
// highest good block; boot region 0 by skipping physically, the other
// regions and the code images along the control list (image 0 keeping its
// positions, its bad blocks replaced from behind it); file-system map blocks
// on their map entries or a reserve of their group (the row noted in the
// region's data), data blocks on the highest good group-0 entries.
//
// Pages go out in the MTK sector layout (512 main bytes, then 16 spare
// bytes, a sector); the pages the scheme changes carry a 4-bit BCH code
// over GF(2^13) a sector (bbm/codes/BchEncoder.h): BRLYT (region 0's first
// block, page 1), CBR / list / space (image 0's first block, pages 0, 2, 3),
// the code images' mapping tables, substituted file-system data and the
// dummy block's remark page (0xFF but for the remark pattern and the BI
// word at byte 512).  Bad blocks are read back from the BI words (page
// check): above the dummy block every block is bad.
#include <cstdio>
#include <cstring>

#include "../partition/BBMgr_Qualcomm.h"
#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "LittleEndian.h"
#include "LM_Phapi.h"
#include "MtkLayout.h"
#include "codes/BchEncoder.h"
#include "codes/SwapBuff.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_MTK_WCT_V310";
const char kImError[] = "IM File Error.\n";
const char kPatternKey[] = "MTK: Rmark pattern";
const char kPatternBIKey[] = "MTK: Rmark pattern BI";
const char kRemarkPattern[] = "REMARKED BLOCK";

constexpr std::uint32_t kSector = 512, kSectorSpare = 16, kSectorBytes = 528;
constexpr std::uint32_t kBiOffset = 512;          // the BI word of page 0
constexpr std::uint16_t kErasedBI = 0xFFFF;       // GOOD_BI[0]
constexpr std::uint16_t kRemarkBI = 0x1234;       // GOOD_BI[1] unless set
constexpr std::uint32_t kMaxPatternBytes = 512;   // the pattern stays in front of the BI word
constexpr std::uint32_t kMaxGroups = 8;

// Image flags.
constexpr std::uint32_t kFlagTable = 0x01, kFlagFs = 0x04, kFlagU = 0x10, kFlagTableAt1 = 0x20, kFlagRotate = 0x40,
                        kFlagB = 0x80;

// The sector code: BCH over GF(2^13) (x^13 + x^4 + x^3 + x + 1), t = 4, on
// sector bytes 0..519 read from bit 0 of byte 0 on, the 52 parity bits in
// the same order from bit 0 of byte 520 (bits 0-3 of byte 526 the last).
constexpr unsigned kBchM = 13, kBchT = 4;
constexpr std::uint32_t kBchPoly = 0x201B, kBchMessageBytes = 520;

struct Record {  // tImage
    std::uint32_t start, length, flags, reserve;
};
struct PageRecord {  // a boot or code record: pages
    std::uint32_t first, end, last;
};

}  // namespace

class BBMgr_MTK_WCT_V310 : public BBMgr_Qualcomm {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK_WCT_V310>(params); }

    BBMgr_MTK_WCT_V310(BB_SCHEME_CTOR_PARAMS) : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS) {}
    using BBMgr_Qualcomm::BlockNumTranslate;

    void Initialize() override;
    // phys[s] = the socket's map entry; 0xFFFFFFFF where the block has no place.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks - m_blk_bad_max; }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base's, then every socket's maps, page buffer, taken blocks and
    // substituted data cleared.
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_MarkQueryPage(int index, int block, int& page, std::uint16_t* expected, std::uint16_t* masks) override;
    std::uint16_t BB_MarkAnalyzePageResult(int index, int block, std::uint16_t* results) override;
    int BB_MarkGetNumPages(int) override { return 2; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override;
    ~BBMgr_MTK_WCT_V310() override;

private:
    // A region of a file-system image.
    struct FsRegion {
        std::uint32_t first;        // its first block
        std::uint32_t h[12];        // its header
        std::uint32_t* map;         // h[2] entries; host heap
        std::uint32_t data_blocks;  // ceil(h[7] / block main bytes)
        std::uint32_t data_pages;   // ceil(h[7] / M)
        std::uint8_t* data[4];      // per socket its data pages; host heap
        std::uint32_t DataStart() const { return first + h[0]; }
        std::uint32_t Blocks() const { return h[0] + data_blocks + h[3]; }
    };

    std::uint32_t M() const { return m_mainarea_sz_bytes; }
    std::uint32_t S() const { return m_page_sz_bytes; }
    std::uint64_t BlockBytes() const { return std::uint64_t(S()) * m_pages_per_blk; }
    [[noreturn]] void Fail(const char* text, std::uint16_t line) { Raise(553, line, kFile, text); }
    void* HostBuffer(std::uint64_t bytes, std::uint8_t fill, const char* table);
    void FreeHost(void* p)
    {
        if (p) m_flashapi_p->Free(p);
    }

    // `size` bytes from image offset `offset`: main data only (the pages'
    // spares passed over) or raw; the image's words byte-swapped back on a
    // 16-bit device.
    void GetImageData(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t size, bool main_only);
    void ReadHeader();
    void ReadTables();
    void CheckRecord(const Record& r);
    void InitCodeData();
    void InitFSData();
    void ReadSettings();

    // Power-up steps for socket s: 1 done, else the failure report's answer.
    int FailSocket(unsigned s);
    // Posts "Not enough blocks on SKT %d \n"; NotEnoughBlocks also fails the socket.
    void PostNotEnoughBlocks(unsigned s);
    int NotEnoughBlocks(unsigned s);
    bool BadBlockOverNum(unsigned s, const Record& r);
    bool Used(unsigned s, std::uint32_t block) const { return block >= m_dev_blocks || m_pBlockUsed[s][block]; }
    void Take(unsigned s, std::uint32_t block) { m_pBlockUsed[s][block] = 1; }
    int MakeLastGoodBlockTable(unsigned s);
    int MakeBootRemapTable(unsigned s);
    int MakeCodeRemapTable(unsigned s);
    static void Rotate(const Record& image, std::uint32_t* map, std::uint32_t* index, std::uint32_t k);
    int MakeFSRemapTable(unsigned s);

    // Pages.
    void Put32(std::uint8_t* page, std::uint32_t at, std::uint32_t value) const;
    std::uint32_t Get32(const std::uint8_t* page, std::uint32_t at) const;
    void Put16(std::uint8_t* at, std::uint16_t value) const;
    void MakeBRLYTPage(std::uint8_t* page, unsigned s) const;
    void MakeCBRPage(std::uint8_t* page, unsigned s) const;
    void MakeListPage(std::uint8_t* page, unsigned s) const;
    void MakeSpacePage(std::uint8_t* page, unsigned s) const;
    // 1 when the page lies past the table (nothing written).
    int MakeMappingTablePage(std::uint8_t* page, unsigned s, unsigned image, std::uint32_t table_page) const;
    std::uint8_t* FileSystemData(unsigned s, std::uint32_t block, std::uint32_t page);
    void ConvertFormat(std::uint8_t* dst, const std::uint8_t* src) const;
    void EncodeSectors(std::uint8_t* page) const;
    void MakeRemarkPage(std::uint8_t* page) const;

    std::uint8_t* m_pBIResult[2] = {};      // per block: the DUTs whose BI word differs; host heap
    bool m_bBBInfoFailed = false;
    char* m_pRemarkPattern = nullptr;       // host heap
    std::uint32_t* m_dwBlockMap[4] = {};    // host heap
    std::uint32_t* m_pIndexMap[4] = {};     // host heap
    std::uint8_t* m_pBlockUsed[4] = {};     // host heap
    std::uint8_t* m_pPageBuf[4] = {};       // host heap
    std::uint8_t* m_pCommonPageBuf = nullptr;
    std::uint8_t m_imHeader[48] = {};
    Record* m_pRegions = nullptr;           // host heap
    Record* m_pImages = nullptr;            // host heap
    std::uint32_t m_regionCnt = 0, m_imageCnt = 0;
    std::uint32_t m_codeImageCnt = 0, m_fsImageCnt = 0;
    std::int32_t m_uImageIdx = -1;
    std::uint32_t m_ctrlSize = 0;
    std::uint32_t* m_phyBlkIdx = nullptr;   // host heap
    PageRecord* m_pBootRemap[4] = {};       // host heap
    PageRecord* m_pCodeRemap[4] = {};       // host heap
    std::uint32_t m_dwBootSecondPage[4] = {}, m_dwBootEndPage[4] = {};
    std::uint32_t m_dwCodeStartIdxM1[4] = {}, m_dwCodeStartIdx[4] = {}, m_dwCodeEndIdx[4] = {};
    FsRegion* m_pFSRegions = nullptr;       // every file-system image's regions in turn; host heap
    std::uint32_t m_fsRegionCnt = 0;
    std::uint32_t* m_pFSRegionCnt = nullptr;  // per file-system image; host heap
    std::uint32_t* m_pFSDataBytes[4] = {};  // per logical block: bytes of the scheme's own data; host heap
    std::uint16_t m_goodBI[2] = {kErasedBI, kRemarkBI};
    codes::BchEncoder m_bch;
};

// ------------------------------------------------------------------ Initialize

void* BBMgr_MTK_WCT_V310::HostBuffer(std::uint64_t bytes, std::uint8_t fill, const char* table)
{
    char text[64];
    std::snprintf(text, sizeof text, "Allocation of %s Failed.", table);
    if (bytes > 0xFFFFFFFFu) Fail(text, __LINE__);
    return HostBufferTake(m_flashapi_p, static_cast<std::uint32_t>(bytes ? bytes : 1), fill, text, __LINE__, kFile);
}

void BBMgr_MTK_WCT_V310::GetImageData(std::uint64_t offset, std::uint8_t* buffer, std::uint32_t size, bool main_only)
{
    const std::uint64_t image_end = std::uint64_t(m_dev_blocks) * BlockBytes();
    if (offset >= image_end || !buffer || size == 0 || (main_only && offset % S() >= M())) {
        dbgprintf("offset %d pbuf 0x%X size %d\n", static_cast<int>(offset), 0u, static_cast<int>(size));
        Fail("Invalid parameter for GetImageData.\n", __LINE__);
    }
    if (!main_only) {
        if (!mtk::ReadImage(*this, offset, buffer, size)) Fail("Size unmatch.\n", __LINE__);
    } else {
        // From the offset's place in its page's main area on, main areas only.
        for (std::uint32_t done = 0; done < size;) {
            const std::uint32_t in_page = static_cast<std::uint32_t>(offset % S());
            const std::uint32_t piece = std::min(size - done, M() - in_page);
            if (!mtk::ReadImage(*this, offset, buffer + done, piece)) Fail("Size unmatch.\n", __LINE__);
            done += piece;
            offset += piece + (in_page + piece == M() ? S() - M() : 0);
        }
    }
    if (m_dev_width == 16) SwapBuff(buffer, size);
}

void BBMgr_MTK_WCT_V310::Initialize()
{
    BadBlockMgr::Initialize();
    // The sector layout: 512 main and 16 spare bytes a sector.
    if (M() < kSector || M() % kSector || m_spare_sz_bytes != M() / kSector * kSectorSpare)
        Fail("Page size not supported by this BBM.", __LINE__);
    const std::uint32_t d = m_dev_blocks;
    for (std::uint8_t*& result : m_pBIResult)
        if (!result) result = static_cast<std::uint8_t*>(HostBuffer(d, 0, "BI Result"));
    for (std::uint32_t b = 0; b < NumBlocksProgGet(); ++b) m_flashapi_p->BlockMapSet(1, b, false);

    ReadHeader();
    ReadTables();
    if (m_codeImageCnt) InitCodeData();
    if (m_fsImageCnt) InitFSData();

    partition::AllocateMaps(*this, m_dwBlockMap, kFile);
    partition::AllocateMaps(*this, m_pIndexMap, kFile);
    for (unsigned s = 0; s < 4; ++s) {
        m_pPageBuf[s] = static_cast<std::uint8_t*>(HostBuffer(S(), 0xFF, "Page Buffer"));
        m_pBlockUsed[s] = static_cast<std::uint8_t*>(HostBuffer(d, 0, "Block Table"));
        m_pBootRemap[s] = static_cast<PageRecord*>(HostBuffer(12ull * m_regionCnt, 0, "Boot Remap"));
        m_pCodeRemap[s] = static_cast<PageRecord*>(HostBuffer(12ull * (m_codeImageCnt ? m_codeImageCnt : 1), 0,
                                                              "Code Remap"));
        m_pFSDataBytes[s] = static_cast<std::uint32_t*>(HostBuffer(4ull * d, 0, "FS Data"));
    }
    for (std::uint32_t r = 0; r < m_regionCnt; ++r)
        for (std::uint32_t b = m_pRegions[r].start; b < m_pRegions[r].start + m_pRegions[r].length; ++b)
            m_flashapi_p->BlockMapSet(1, b, true);
    for (std::uint32_t i = 0; i < m_codeImageCnt; ++i)
        for (std::uint32_t b = m_pImages[i].start; b < m_pImages[i].start + m_pImages[i].length; ++b)
            m_flashapi_p->BlockMapSet(1, b, true);
    if (m_flashapi_p->BlockMapGet(1, 0)) Fail("DummyBlk shouldn't be programmed!", __LINE__);
    m_flashapi_p->BlockMapSet(1, 0, true);
    m_flashapi_p->BlockMapCommit();

    m_pCommonPageBuf = static_cast<std::uint8_t*>(HostBuffer(S(), 0xFF, "Page Buffer"));
    ReadSettings();
    if (!m_bch.Ready()) {
        codes::BchEncoder::Options lsb_first;
        lsb_first.bit_order = codes::BchEncoder::BitOrder::kLsbFirst;
        if (!m_bch.Build(kBchM, kBchPoly, kBchT, 8 * kBchMessageBytes, lsb_first))
            Fail("Allocation of BCH Table Failed.", __LINE__);
    }
}

void BBMgr_MTK_WCT_V310::ReadHeader()
{
    GetImageData(0, m_imHeader, sizeof m_imHeader, true);
    const std::uint8_t* h = m_imHeader;
    const std::uint32_t page_size = Load16LE(h), block_kib = Load16LE(h + 2), io_width = h[8];
    const std::uint32_t feature = h[9] | h[10] << 8 | h[11] << 16, fdm = Load16LE(h + 12), ecc = Load16LE(h + 14);
    const std::uint32_t imex = Load32LE(h + 16);
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() pageSize %d fdmVer %d \n", static_cast<int>(page_size),
              static_cast<int>(fdm));
    if (feature != 0 || fdm != 0x500 || ecc != 3 || imex != 1) {
        dbgprintf("IM File is not supported. FeatureSet 0x%X FDMVer 0x%X ECCVer 0x%X IMEXVer 0x%X\n",
                  static_cast<unsigned>(feature), static_cast<unsigned>(fdm), static_cast<unsigned>(ecc),
                  static_cast<unsigned>(imex));
        Fail("IM File is not supported", __LINE__);
    }
    if (std::uint64_t(block_kib) * 1024 != std::uint64_t(m_pages_per_blk) * M() || page_size != M() ||
        io_width != m_dev_width) {
        dbgprintf("IM File is unmatch with device. blockSize 0x%X pageSize 0x%X ioWidth 0x%X\n",
                  static_cast<unsigned>(block_kib), static_cast<unsigned>(page_size), static_cast<unsigned>(io_width));
        Fail("IM File is unmatch with device", __LINE__);
    }
}

void BBMgr_MTK_WCT_V310::CheckRecord(const Record& r)
{
    // Inside the blocks the engine programs, and inside the image.
    const std::uint64_t end = std::uint64_t(r.start) + r.length;
    std::uint8_t byte;
    if (end > NumBlocksProgGet() || r.reserve > m_dev_blocks ||
        (r.length && !mtk::ReadImage(*this, end * BlockBytes() - 1, &byte, 1)))
        Fail(kImError, __LINE__);
}

void BBMgr_MTK_WCT_V310::ReadTables()
{
    const std::uint8_t* h = m_imHeader;
    m_regionCnt = Load16LE(h + 44);
    m_imageCnt = Load16LE(h + 46);
    // Region 0 gives the boot layout its first page; the BRLYT page has room
    // for the region records; the list page for the code images' records.
    if (m_regionCnt == 0 || m_imageCnt == 0 || 20ull * (m_regionCnt - 1) + 16 > M()) Fail(kImError, __LINE__);
    // Each table read into its records (kept by the object from the start)
    // and taken apart there, field by field.
    auto read = [&](Record*& records, std::uint32_t offset, std::uint32_t count) {
        records = static_cast<Record*>(HostBuffer(sizeof(Record) * count, 0, "IM Table"));
        std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(records);
        GetImageData(offset, raw, 16 * count, true);
        for (std::uint32_t k = 0; k < count; ++k) {
            const std::uint8_t* at = raw + 16 * k;
            const Record r{Load32LE(at), Load32LE(at + 4), Load32LE(at + 8), Load32LE(at + 12)};
            records[k] = r;
        }
    };
    read(m_pRegions, Load32LE(h + 32), m_regionCnt);
    read(m_pImages, Load32LE(h + 36), m_imageCnt);
    for (std::uint32_t k = 0; k < m_regionCnt; ++k) CheckRecord(m_pRegions[k]);
    for (std::uint32_t k = 0; k < m_imageCnt; ++k) CheckRecord(m_pImages[k]);
    m_codeImageCnt = 0;
    while (m_codeImageCnt < m_imageCnt && !(m_pImages[m_codeImageCnt].flags & kFlagFs)) ++m_codeImageCnt;
    m_fsImageCnt = m_imageCnt - m_codeImageCnt;
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n",
              static_cast<int>(m_codeImageCnt), static_cast<int>(m_fsImageCnt));
    if (m_codeImageCnt && 16ull * (m_codeImageCnt - 1) + 44 > M()) Fail(kImError, __LINE__);

    // The control list: at most one entry a device block, each a device block.
    const std::uint32_t ctrl = Load32LE(h + 40);
    std::uint8_t count[4];
    GetImageData(ctrl, count, 4, true);
    m_ctrlSize = Load32LE(count);
    if (m_ctrlSize > m_dev_blocks) Fail(kImError, __LINE__);
    m_phyBlkIdx = static_cast<std::uint32_t*>(HostBuffer(4ull + 4ull * m_ctrlSize, 0, "Control List"));
    std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(m_phyBlkIdx);
    GetImageData(ctrl, raw, 4 + 4 * m_ctrlSize, true);
    for (std::uint32_t n = 0; n < m_ctrlSize; ++n) {
        m_phyBlkIdx[n] = Load32LE(raw + 4 + 4 * n);  // each entry read before it is overwritten
        if (m_phyBlkIdx[n] >= m_dev_blocks) Fail(kImError, __LINE__);
    }
    dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.size %d \n", static_cast<int>(m_ctrlSize));
    if (m_ctrlSize > 461)
        dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_ctrlInfo.phyBlkIdx[0] 0x%X m_ctrlInfo.phyBlkIdx[461] 0x%X \n",
                  static_cast<unsigned>(m_phyBlkIdx[0]), static_cast<unsigned>(m_phyBlkIdx[461]));
}

void BBMgr_MTK_WCT_V310::InitCodeData()
{
    m_uImageIdx = -1;
    const std::uint32_t last = m_codeImageCnt - 1;
    for (std::uint32_t i = 0; i < m_codeImageCnt; ++i) {
        if ((m_pImages[i].flags & kFlagB) && i != last) Fail("B-Image is not the last code image", __LINE__);
        if (m_pImages[i].flags & kFlagU) {
            if (!(m_pImages[last].flags & kFlagB)) Fail("U-Image is not the last code image", __LINE__);
            m_uImageIdx = static_cast<std::int32_t>(i);
        }
    }
}

void BBMgr_MTK_WCT_V310::InitFSData()
{
    dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() Start\n");
    const std::uint64_t block_main = std::uint64_t(m_pages_per_blk) * M();
    m_pFSRegionCnt = static_cast<std::uint32_t*>(HostBuffer(4ull * m_fsImageCnt, 0, "FS Region Table"));
    // Two walks over the images' regions: the first checks and counts them
    // and selects their blocks, the second keeps their headers and maps.
    for (int walk = 0; walk < 2; ++walk) {
        std::uint32_t n = 0;
        for (std::uint32_t i = 0; i < m_fsImageCnt; ++i) {
            const Record& image = m_pImages[m_codeImageCnt + i];
            const std::uint64_t end = std::uint64_t(image.start) + image.length;
            std::uint32_t regions = 0;
            for (std::uint64_t e = image.start; e < end; ++regions, ++n) {
                FsRegion r{};
                r.first = static_cast<std::uint32_t>(e);
                std::uint8_t raw[48];
                GetImageData(e * BlockBytes(), raw, sizeof raw, false);
                for (unsigned k = 0; k < 12; ++k) r.h[k] = Load32LE(raw + 4 * k);
                // Sizes bounded before they are multiplied; the region advances.
                if (r.h[1] == 0 || r.h[1] > kMaxGroups || r.h[2] > m_dev_blocks || r.h[3] > r.h[2] ||
                    r.h[5] > r.h[2] || 16ull + 2ull * r.h[3] > r.h[7] || r.h[0] > m_dev_blocks ||
                    r.h[7] > std::uint64_t(m_dev_blocks) * block_main)
                    Fail(kImError, __LINE__);
                r.data_blocks = static_cast<std::uint32_t>((r.h[7] + block_main - 1) / block_main);
                r.data_pages = static_cast<std::uint32_t>((std::uint64_t(r.h[7]) + M() - 1) / M());
                const std::uint64_t next = e + r.Blocks();
                if (next > end || next == e) Fail(kImError, __LINE__);
                if (walk == 0) {
                    for (std::uint64_t b = e + r.h[0]; b < next; ++b)
                        m_flashapi_p->BlockMapSet(1, static_cast<std::uint32_t>(b), true);
                } else {
                    r.map = static_cast<std::uint32_t*>(HostBuffer(4ull * (r.h[2] ? r.h[2] : 1), 0, "FS Map"));
                    m_pFSRegions[n] = r;  // owns the map from here on
                    if (r.h[2]) {
                        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(r.map);
                        GetImageData(e * BlockBytes() + 48, bytes, 4 * r.h[2], false);
                        for (std::uint32_t k = 0; k < r.h[2]; ++k) {
                            r.map[k] = Load32LE(bytes + 4 * k);
                            if ((r.map[k] & 0xFF) >= r.h[1] || (r.map[k] >> 8) >= m_dev_blocks)
                                Fail(kImError, __LINE__);
                        }
                    }
                    dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() debug 3 region %d offsetFSMAP 0x%X\n",
                              static_cast<int>(regions), static_cast<unsigned>(e * BlockBytes() + 48));
                    for (std::uint8_t*& buffer : m_pFSRegions[n].data)
                        buffer = static_cast<std::uint8_t*>(HostBuffer(std::uint64_t(r.data_pages) * S(), 0xFF,
                                                                       "FS Region Data"));
                }
                e = next;
            }
            if (walk == 1) m_pFSRegionCnt[i] = regions;
        }
        if (walk == 0) {
            m_fsRegionCnt = n;
            m_pFSRegions = static_cast<FsRegion*>(HostBuffer(sizeof(FsRegion) * (n ? n : 1), 0, "FS Region Table"));
        }
    }
}

void BBMgr_MTK_WCT_V310::ReadSettings()
{
    char* text = nullptr;
    std::size_t length = 0;
    if (m_flashapi_p->SFStringGet(kPatternKey, &text) && text) {
        while (length <= kMaxPatternBytes && text[length]) ++length;
        if (length > kMaxPatternBytes) partition::RaiseInvalidSetting(*this, kPatternKey, __LINE__, kFile);
        dbgprintf("MTK: Rmark pattern: %s\n", text);
    } else {
        text = const_cast<char*>(kRemarkPattern);
        length = sizeof kRemarkPattern - 1;
    }
    if (!m_pRemarkPattern) m_pRemarkPattern = static_cast<char*>(HostBuffer(length + 1, 0, "Remark Pattern"));
    std::memcpy(m_pRemarkPattern, text, length);
    std::uint32_t bi = 0;
    if (m_flashapi_p->SFValueGet(kPatternBIKey, &bi)) {
        dbgprintf("MTK: Rmark pattern BI: 0x%X\n", static_cast<unsigned>(bi));
        // 0xFFFF is the erased word, which the scan takes for a fresh device.
        if (bi >= kErasedBI) partition::RaiseInvalidSetting(*this, kPatternBIKey, __LINE__, kFile);
        m_goodBI[1] = static_cast<std::uint16_t>(bi);
    }
}

// ------------------------------------------------------------------ power-up

void BBMgr_MTK_WCT_V310::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    for (unsigned s = 0; s < 4; ++s) {
        if (!m_dwBlockMap[s]) continue;
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) {
            m_dwBlockMap[s][b] = m_pIndexMap[s][b] = mtk::kUnmapped;
            m_pFSDataBytes[s][b] = 0;
        }
        std::memset(m_pPageBuf[s], 0xFF, S());
        std::memset(m_pBlockUsed[s], 0, m_dev_blocks);
    }
}

int BBMgr_MTK_WCT_V310::FailSocket(unsigned s)
{
    return m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << s), 0, 1);
}

void BBMgr_MTK_WCT_V310::PostNotEnoughBlocks(unsigned s)
{
    char text[48];
    std::snprintf(text, sizeof text, "Not enough blocks on SKT %d \n", static_cast<int>(SocketNumChange(s + 1)));
    m_flashapi_p->EvtLogPost(text);
}

int BBMgr_MTK_WCT_V310::NotEnoughBlocks(unsigned s)
{
    PostNotEnoughBlocks(s);
    return FailSocket(s);
}

bool BBMgr_MTK_WCT_V310::BadBlockOverNum(unsigned s, const Record& r)
{
    if (r.reserve == 0) return true;
    std::uint32_t marked = 0;
    for (std::uint32_t b = r.start; b < r.start + r.length; ++b) marked += m_pBlockUsed[s][b] ? 1 : 0;
    if (marked <= r.reserve) return true;
    PostNotEnoughBlocks(s);
    return false;
}

int BBMgr_MTK_WCT_V310::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    for (unsigned s = 0; s < 4; ++s) {
        // A socket out of the job had its report; one report a socket.
        if (!mtk::SocketActive(s)) continue;
        for (std::uint32_t k = 0; k < m_blk_bad_listed[s]; ++k) {
            const std::uint32_t b = m_blk_bad_list[s][k].block;
            if (b < m_dev_blocks) Take(s, b);
        }
        int answer = MakeLastGoodBlockTable(s);
        if (answer == 1) answer = MakeBootRemapTable(s);
        if (answer == 1) answer = MakeCodeRemapTable(s);
        if (answer == 1) answer = MakeFSRemapTable(s);
        if (answer == 0) return 1;
    }
    return 0;
}

int BBMgr_MTK_WCT_V310::MakeLastGoodBlockTable(unsigned s)
{
    for (std::uint32_t b = m_dev_blocks; b-- > 0;)
        if (!Used(s, b)) {
            Take(s, b);
            m_dwBlockMap[s][0] = b;
            return 1;
        }
    return FailSocket(s);
}

int BBMgr_MTK_WCT_V310::MakeBootRemapTable(unsigned s)
{
    const std::uint32_t p = m_pages_per_blk;
    std::uint64_t j = 0;  // region 0: a physical block; then a control-list position
    int answer = 1;
    for (std::uint32_t r = 0; r < m_regionCnt && answer == 1; ++r) {
        const Record& region = m_pRegions[r];
        if (!BadBlockOverNum(s, region)) {
            answer = FailSocket(s);
            break;
        }
        for (std::uint32_t k = region.start; k < region.start + region.length; ++k) {
            if (r == 0) {
                while (j < m_dev_blocks && Used(s, static_cast<std::uint32_t>(j))) ++j;
                if (j >= m_dev_blocks) break;
                m_dwBlockMap[s][k] = static_cast<std::uint32_t>(j);
            } else {
                while (j < m_ctrlSize && Used(s, m_phyBlkIdx[j])) ++j;
                if (j >= m_ctrlSize) break;
                m_dwBlockMap[s][k] = m_phyBlkIdx[j];
            }
            Take(s, m_dwBlockMap[s][k]);
            m_pIndexMap[s][k] = static_cast<std::uint32_t>(j);
            ++j;
        }
        const std::uint32_t last = region.length ? m_dwBlockMap[s][region.start + region.length - 1] : 0;
        if (last == mtk::kUnmapped) {  // the search ran out
            answer = NotEnoughBlocks(s);
            break;
        }
        if (r == 0 && region.length) {
            // From here on positions in the control list, behind region 0's last block.
            for (std::uint32_t n = 0; n < m_ctrlSize; ++n)
                if (m_phyBlkIdx[n] == last) {
                    j = n + 1;
                    break;
                }
        }
        PageRecord& record = m_pBootRemap[s][r];
        record.first = static_cast<std::uint32_t>((r == 0 ? region.start : m_pIndexMap[s][region.start]) * p);
        record.last = static_cast<std::uint32_t>(j * p - 1);
        record.end = static_cast<std::uint32_t>(region.reserve == 0 ? j * p
                                                                    : record.first + std::uint64_t(region.reserve) * p);
        j = record.end / p;
    }
    m_dwBootSecondPage[s] = m_regionCnt > 1 ? m_pBootRemap[s][1].first : 0;
    m_dwBootEndPage[s] = m_pBootRemap[s][m_regionCnt - 1].end;
    return answer;
}

void BBMgr_MTK_WCT_V310::Rotate(const Record& image, std::uint32_t* map, std::uint32_t* index, std::uint32_t k)
{
    // Each block past the first changes places with the first: at the end the
    // first holds the last mapped, each other the one mapped before it.
    if (!(image.flags & kFlagRotate) || k == image.start) return;
    std::swap(map[image.start], map[k]);
    std::swap(index[image.start], index[k]);
}

int BBMgr_MTK_WCT_V310::MakeCodeRemapTable(unsigned s)
{
    const std::uint32_t p = m_pages_per_blk;
    const std::uint32_t i0 = m_dwBootEndPage[s] / p;
    m_dwCodeStartIdxM1[s] = i0 - 1;
    m_dwCodeStartIdx[s] = i0;
    std::uint64_t c = i0;
    std::uint32_t* map = m_dwBlockMap[s];
    std::uint32_t* index = m_pIndexMap[s];
    for (std::uint32_t j = 0; j < m_codeImageCnt; ++j) {
        const Record& image = m_pImages[j];
        if (!BadBlockOverNum(s, image)) return FailSocket(s);
        if (j == 0) {
            // Every block keeps its position; a bad one is replaced from behind the image.
            std::uint64_t spare = std::uint64_t(i0) + image.length;
            for (std::uint32_t k = image.start; k < image.start + image.length; ++k, ++c) {
                if (c >= m_ctrlSize) return NotEnoughBlocks(s);
                if (!Used(s, m_phyBlkIdx[c])) {
                    map[k] = m_phyBlkIdx[c];
                } else {
                    while (spare < m_ctrlSize && Used(s, m_phyBlkIdx[spare])) ++spare;
                    if (spare >= m_ctrlSize) return NotEnoughBlocks(s);
                    map[k] = m_phyBlkIdx[spare++];
                }
                Take(s, map[k]);
                index[k] = static_cast<std::uint32_t>(c);
                Rotate(image, map, index, k);
            }
            c = spare;
        } else {
            for (std::uint32_t k = image.start; k < image.start + image.length; ++k) {
                while (c < m_ctrlSize && Used(s, m_phyBlkIdx[c])) ++c;
                if (c >= m_ctrlSize) return NotEnoughBlocks(s);
                map[k] = m_phyBlkIdx[c];
                Take(s, map[k]);
                index[k] = static_cast<std::uint32_t>(c++);
                Rotate(image, map, index, k);
            }
        }
        PageRecord& record = m_pCodeRemap[s][j];
        record.first = j == 0 ? i0 * p : m_pCodeRemap[s][j - 1].end + 1;
        record.last = static_cast<std::uint32_t>(c * p - 1);
        record.end = image.reserve == 0 ? record.last : record.first + image.reserve * p - 1;
        c = (std::uint64_t(record.end) + 1) / p;
    }
    if (m_codeImageCnt)
        m_dwCodeEndIdx[s] = m_pImages[0].reserve ? i0 + m_pImages[0].reserve - 1 : m_pCodeRemap[s][0].end / p;
    return 1;
}

int BBMgr_MTK_WCT_V310::MakeFSRemapTable(unsigned s)
{
    if (!m_fsRegionCnt) return 1;
    dbgprintf("BBMgr_MTK_WCT_V310::MakeFSRemapTable() dut %d Start...\n", static_cast<int>(s));
    const std::uint32_t p = m_pages_per_blk, m = M();
    std::uint32_t* map = m_dwBlockMap[s];
    for (std::uint32_t n = 0; n < m_fsRegionCnt; ++n) {
        FsRegion& r = m_pFSRegions[n];
        std::uint32_t counter[kMaxGroups];
        for (std::uint32_t g = 0; g < r.h[1]; ++g) counter[g] = r.h[5];
        const std::uint32_t e = r.DataStart();
        std::uint8_t* data = r.data[s];
        std::memset(data, 0xFF, std::size_t(r.data_pages) * S());
        if (!mtk::ReadImage(*this, std::uint64_t(e) * BlockBytes(), data, r.data_pages * S()))
            Fail("Size unmatch.\n", __LINE__);
        // A 16-bit value at data byte d (main bytes counted): little-endian,
        // on a 16-bit device in bus order.
        auto put_row = [&](std::uint64_t d, std::uint32_t value) {
            Put16(data + d / m * S() + d % m, static_cast<std::uint16_t>(value));
        };
        bool substituted = false;
        for (std::uint32_t k = 0; k < r.h[3]; ++k) {
            const std::uint32_t t = r.map[k], b = t >> 8, g = t & 0xFF;
            const std::uint32_t logical = e + r.data_blocks + k;
            if (!Used(s, b)) {
                map[logical] = b;
                Take(s, b);
                continue;
            }
            std::uint32_t& c = counter[g];
            while (c < r.h[2] && ((r.map[c] & 0xFF) != g || Used(s, r.map[c] >> 8))) ++c;
            if (c >= r.h[2]) return NotEnoughBlocks(s);
            map[logical] = r.map[c] >> 8;
            Take(s, map[logical]);
            const std::uint32_t row = c / r.h[1];
            put_row(2ull * k, row);
            put_row(std::uint64_t(r.h[7]) - 16 + 2ull * g, row + 1);
            ++c;
            substituted = true;
        }
        if (substituted) {
            const std::uint32_t block_main = p * m;
            for (std::uint32_t b = 0; b < r.data_blocks; ++b)
                m_pFSDataBytes[s][e + b] = b + 1 < r.data_blocks ? block_main : r.h[7] - b * block_main;
        }
        // The data blocks on the highest good group-0 entries above group 0's reserves.
        std::int64_t k = std::int64_t(r.h[2]) - 1;
        for (std::uint32_t b = 0; b < r.data_blocks; ++b) {
            while (k >= std::int64_t(counter[0]) && ((r.map[k] & 0xFF) != 0 || Used(s, r.map[k] >> 8))) --k;
            if (k < std::int64_t(counter[0])) return NotEnoughBlocks(s);
            map[e + b] = r.map[k] >> 8;
            Take(s, map[e + b]);
            --k;
        }
    }
    return 1;
}

// ------------------------------------------------------------------ translation and marks

void BBMgr_MTK_WCT_V310::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    for (unsigned s = 0; s < 4; ++s) {
        phys[s] = logical < m_dev_blocks && m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : mtk::kUnmapped;
        if (phys[s] == mtk::kUnmapped) dbgprintf("unused %d blk has called\n", static_cast<int>(logical));
    }
}

int BBMgr_MTK_WCT_V310::BB_MarkQueryPage(int index, int, int& page, std::uint16_t* expected, std::uint16_t* masks)
{
    page = index / 2;
    const std::uint16_t bi = m_goodBI[index % 2];
    // Only the BI word is compared.
    for (std::uint32_t k = 0; k < m_full_page_size; ++k) {
        expected[k] = 0xFFFF;
        masks[k] = 0xFFFF;
    }
    if (m_dev_width == 8) {
        expected[kBiOffset] = bi & 0xFF;
        expected[kBiOffset + 1] = bi >> 8;
        masks[kBiOffset] = masks[kBiOffset + 1] = 0xFF00;
    } else if (m_dev_width == 16) {
        expected[kBiOffset / 2] = bi;
        masks[kBiOffset / 2] = 0;
    } else {
        Fail("Unsupported data width", __LINE__);
    }
    return 0;
}

std::uint16_t BBMgr_MTK_WCT_V310::BB_MarkAnalyzePageResult(int index, int block, std::uint16_t* results)
{
    if (block < 0 || static_cast<std::uint32_t>(block) >= m_dev_blocks) Fail("Parament Error", __LINE__);
    std::uint16_t mismatch;
    if (m_dev_width == 8)
        mismatch = results[kBiOffset] & results[kBiOffset + 1];
    else if (m_dev_width == 16)
        mismatch = results[kBiOffset / 2];
    else
        Fail("Unsupported data width", __LINE__);
    m_pBIResult[index % 2][block] = static_cast<std::uint8_t>(mismatch);
    return mismatch;
}

int BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo(std::uint8_t* table)
{
    bool failed = false;
    for (unsigned i = 0; i < 4 && !failed; ++i) {
        const std::uint16_t number = static_cast<std::uint16_t>(4 - i);
        if (m_flashapi_p->SocketStateGet(number) != 1) {
            dbgprintf("Socket %d is not active !\n", static_cast<int>(number));
            continue;
        }
        // From the top down: bad blocks, then the dummy block (its remark
        // word) ends the scan; an erased word means no remark was written.
        const std::uint8_t bit = static_cast<std::uint8_t>(1u << i);
        std::uint32_t b = m_dev_blocks;
        for (;;) {
            if (b == 0) {
                char text[100];
                std::snprintf(text, sizeof text,
                              "BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %d\n",
                              static_cast<int>(number));
                m_flashapi_p->EvtLogPost(text);
                failed = true;
                break;
            }
            --b;
            if (!(m_pBIResult[1][b] & bit)) {
                m_pBIResult[0][b] = static_cast<std::uint8_t>(m_pBIResult[0][b] & ~bit);
                break;
            }
            if (!(m_pBIResult[0][b] & bit)) {
                failed = true;
                break;
            }
        }
    }
    m_bBBInfoFailed = failed;
    if (m_bBBInfoFailed) return 0;
    std::memcpy(table, m_pBIResult[0], m_dev_blocks);
    return 1;
}

// ------------------------------------------------------------------ pages

void BBMgr_MTK_WCT_V310::Put32(std::uint8_t* page, std::uint32_t at, std::uint32_t value) const
{
    // Little-endian; a 16-bit device's page holds its words byte-swapped.
    Store32LE(page + at, value);
    if (m_dev_width == 16) SwapBuff(page + at, 4);
}

std::uint32_t BBMgr_MTK_WCT_V310::Get32(const std::uint8_t* page, std::uint32_t at) const
{
    std::uint8_t b[4] = {page[at], page[at + 1], page[at + 2], page[at + 3]};
    if (m_dev_width == 16) SwapBuff(b, 4);
    return Load32LE(b);
}

void BBMgr_MTK_WCT_V310::Put16(std::uint8_t* at, std::uint16_t value) const
{
    Store16LE(at, value);
    if (m_dev_width == 16) SwapBuff(at, 2);
}

void BBMgr_MTK_WCT_V310::MakeBRLYTPage(std::uint8_t* page, unsigned s) const
{
    // A single region has no second record: offset 12 stays as the image has it.
    if (m_regionCnt > 1) Put32(page, 12, m_dwBootSecondPage[s]);
    Put32(page, 16, m_dwBootEndPage[s]);
    for (std::uint32_t r = 1; r < m_regionCnt; ++r) {
        Put32(page, 20 * r + 8, m_pBootRemap[s][r].first);
        Put32(page, 20 * r + 12, m_pBootRemap[s][r].end);
    }
}

void BBMgr_MTK_WCT_V310::MakeCBRPage(std::uint8_t* page, unsigned s) const { Put32(page, 64, m_dwCodeStartIdx[s]); }

void BBMgr_MTK_WCT_V310::MakeListPage(std::uint8_t* page, unsigned s) const
{
    Put32(page, 20, m_dwCodeStartIdxM1[s]);
    Put32(page, 24, m_dwCodeStartIdx[s]);
    Put32(page, 28, m_dwCodeEndIdx[s]);
    std::uint32_t end = m_codeImageCnt;
    if (m_codeImageCnt && (m_pImages[m_codeImageCnt - 1].flags & kFlagB)) --end;
    for (std::uint32_t j = 1; j < end; ++j) {
        if (m_pImages[j].flags & kFlagU) continue;
        Put32(page, 16 * j + 36, m_pCodeRemap[s][j].first);
        Put32(page, 16 * j + 40, m_pCodeRemap[s][j].end);
    }
}

void BBMgr_MTK_WCT_V310::MakeSpacePage(std::uint8_t* page, unsigned s) const
{
    const std::uint32_t p = m_pages_per_blk;
    for (std::uint32_t j = 0; j < 20; ++j) {
        const std::uint32_t image = j + 1;
        if (image >= m_codeImageCnt || (m_pImages[image].flags & (kFlagU | kFlagB))) continue;
        const PageRecord& r = m_pCodeRemap[s][image];
        const std::uint32_t w = j < 10 ? 2 + 3 * j : 6 + 3 * j;
        const std::uint32_t reserve = m_pImages[image].reserve;
        Put32(page, 4 * w, r.first / p);
        Put32(page, 4 * (w + 1), r.last / p);
        Put32(page, 4 * (w + 2), reserve ? r.first / p + reserve - 1 : r.last / p);
    }
    const bool u = m_uImageIdx >= 0 && static_cast<std::uint32_t>(m_uImageIdx) < m_codeImageCnt;
    const PageRecord* ur = u ? &m_pCodeRemap[s][m_uImageIdx] : nullptr;
    Put32(page, 4 * 32, ur ? ur->first / p : 0xFFFFFFFF);
    Put32(page, 4 * 33, ur ? ur->last / p : 0xFFFFFFFF);
    const bool b = m_codeImageCnt && (m_pImages[m_codeImageCnt - 1].flags & kFlagB);
    const PageRecord* br = b ? &m_pCodeRemap[s][m_codeImageCnt - 1] : nullptr;
    Put32(page, 4 * 34, br ? br->first / p : 0xFFFFFFFF);
    Put32(page, 4 * 35, br ? br->last / p : 0xFFFFFFFF);
    std::uint32_t sum = 0;
    for (std::uint32_t w = 0; w < 67; ++w) sum += Get32(page, 4 * w);
    Put32(page, 4 * 67, sum);
}

int BBMgr_MTK_WCT_V310::MakeMappingTablePage(std::uint8_t* page, unsigned s, unsigned image,
                                             std::uint32_t table_page) const
{
    const Record& r = m_pImages[image];
    const std::uint64_t per_page = M() / 4, first = table_page * per_page;
    if (first >= r.length) return 1;
    const std::uint64_t end = std::min<std::uint64_t>(first + per_page, r.length);
    const mtk::MapView index{m_pIndexMap[s], m_dev_blocks};
    for (std::uint64_t i = first; i < end; ++i)
        Put32(page, static_cast<std::uint32_t>(4 * (i - first)), index.At(r.start + i + 1));
    return 0;
}

std::uint8_t* BBMgr_MTK_WCT_V310::FileSystemData(unsigned s, std::uint32_t block, std::uint32_t page)
{
    // The region whose data blocks hold the block; its socket's data.
    for (std::uint32_t n = 0; n < m_fsRegionCnt; ++n) {
        const FsRegion& r = m_pFSRegions[n];
        if (block < r.DataStart() || block >= r.DataStart() + r.data_blocks) continue;
        dbgprintf("PageDataGet disk %d region %d\n", 0, static_cast<int>(n));
        if (!r.data[s]) Fail("Algo logic error!.\n", __LINE__);
        const std::uint64_t at = (std::uint64_t(block - r.DataStart()) * m_pages_per_blk + page) * S();
        if (at + S() > std::uint64_t(r.data_pages) * S()) return nullptr;
        return r.data[s] + at;
    }
    Fail("Algo logic error!.\n", __LINE__);
}

void BBMgr_MTK_WCT_V310::ConvertFormat(std::uint8_t* dst, const std::uint8_t* src) const
{
    for (std::uint32_t i = 0; i < S() / kSectorBytes; ++i) {
        std::memcpy(dst + kSectorBytes * i, src + kSector * i, kSector);
        std::memcpy(dst + kSectorBytes * i + kSector, src + M() + kSectorSpare * i, kSectorSpare);
    }
}

void BBMgr_MTK_WCT_V310::EncodeSectors(std::uint8_t* page) const
{
    if (m_dev_width == 16) SwapBuff(page, S());
    for (std::uint32_t i = 0; i < S() / kSectorBytes; ++i) {
        std::uint8_t* sector = page + kSectorBytes * i;
        std::uint8_t parity[codes::BchEncoder::kMaxParityBytes];
        m_bch.Encode(sector, kBchMessageBytes, parity);
        std::memcpy(sector + kBchMessageBytes, parity, 6);
        sector[kBchMessageBytes + 6] =
            static_cast<std::uint8_t>((sector[kBchMessageBytes + 6] & 0xF0) | (parity[6] & 0x0F));
    }
    if (m_dev_width == 16) SwapBuff(page, S());
}

void BBMgr_MTK_WCT_V310::MakeRemarkPage(std::uint8_t* page) const
{
    const std::size_t length = std::strlen(m_pRemarkPattern);
    std::memcpy(page, m_pRemarkPattern, length);
    if (m_dev_width == 16) SwapBuff(page, static_cast<std::uint32_t>(length + (length & 1)));
    Put16(page + kBiOffset, m_goodBI[1]);
}

void BBMgr_MTK_WCT_V310::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    mode = DATA_MODE_COMMON;
    const bool has_code = m_codeImageCnt > 0 && m_pImages[0].length > 0;
    bool flag = false;
    for (unsigned s = 0; s < 4; ++s) {
        std::memcpy(m_pCommonPageBuf, data[s], S());
        data[s] = m_pCommonPageBuf;
        if (block == m_pRegions[0].start && page == 1 && m_pRegions[0].length) {
            MakeBRLYTPage(m_pCommonPageBuf, s);
            flag = true;
        } else if (has_code && block == m_pImages[0].start) {
            flag = page == 0 || page == 2 || page == 3;
            if (page == 0) MakeCBRPage(m_pCommonPageBuf, s);
            if (page == 2) MakeListPage(m_pCommonPageBuf, s);
            if (page == 3) MakeSpacePage(m_pCommonPageBuf, s);
        }
        for (std::uint32_t j = 1; j < m_codeImageCnt; ++j) {
            const Record& image = m_pImages[j];
            if (!(image.flags & (kFlagTable | kFlagRotate)) || image.start != block || !image.length) continue;
            if ((image.flags & kFlagTableAt1) && page == 0)
                flag = false;
            else
                flag =
                    MakeMappingTablePage(m_pCommonPageBuf, s, j, page - ((image.flags & kFlagTableAt1) ? 1 : 0)) == 0;
        }
        const std::uint32_t bytes = m_pFSDataBytes[s] ? m_pFSDataBytes[s][block < m_dev_blocks ? block : 0] : 0;
        if (block < m_dev_blocks && (std::uint64_t(bytes) + M() - 1) / M() > page) {
            if (std::uint8_t* substituted = FileSystemData(s, block, page)) {
                data[s] = substituted;
                flag = true;
            }
        }
        if (flag) {
            mode = DATA_MODE_PER_SKT;
            ConvertFormat(m_pPageBuf[s], data[s]);
            EncodeSectors(m_pPageBuf[s]);
            data[s] = m_pPageBuf[s];
        } else {
            mode = DATA_MODE_COMMON;
            if (s == 0) ConvertFormat(m_pPageBuf[0], data[0]);
            data[s] = m_pPageBuf[0];
        }
    }
    if (block == 0) {
        std::memset(data[0], 0xFF, S());
        if (page == 0) MakeRemarkPage(data[0]);
    }
}

BBMgr_MTK_WCT_V310::~BBMgr_MTK_WCT_V310()
{
    for (std::uint8_t*& result : m_pBIResult) {
        FreeHost(result);
        result = nullptr;
    }
    FreeHost(m_pRemarkPattern);
    partition::FreeMaps(*this, m_dwBlockMap);
    partition::FreeMaps(*this, m_pIndexMap);
    for (unsigned s = 0; s < 4; ++s) {
        FreeHost(m_pBlockUsed[s]);
        FreeHost(m_pPageBuf[s]);
        FreeHost(m_pBootRemap[s]);
        FreeHost(m_pCodeRemap[s]);
        FreeHost(m_pFSDataBytes[s]);
        m_pBlockUsed[s] = m_pPageBuf[s] = nullptr;
        m_pBootRemap[s] = m_pCodeRemap[s] = nullptr;
        m_pFSDataBytes[s] = nullptr;
    }
    FreeHost(m_pCommonPageBuf);
    FreeHost(m_pRegions);
    FreeHost(m_pImages);
    FreeHost(m_phyBlkIdx);
    if (m_pFSRegions)
        for (std::uint32_t n = 0; n < m_fsRegionCnt; ++n) {
            FreeHost(m_pFSRegions[n].map);
            for (std::uint8_t* buffer : m_pFSRegions[n].data) FreeHost(buffer);
        }
    FreeHost(m_pFSRegions);
    FreeHost(m_pFSRegionCnt);
    m_pCommonPageBuf = nullptr;
    m_pRegions = m_pImages = nullptr;
    m_phyBlkIdx = nullptr;
    m_pFSRegions = nullptr;
    m_pFSRegionCnt = nullptr;
}

BB_SCHEME_REGISTER(BBMgr_MTK_WCT_V310::Construct, "MTK WCT/SE2/CS5 Style V310", 232);
