// "TI X-Loader and FFX3.0" (unique ID 141): two boot images, each in a fixed
// area (its start block up to the next area's start) laid out over the
// area's good blocks with the area's last blocks as padding, and from
// "TI Partition: FS Image Start Block" up a FlashFX 3.0 file system: its bad
// blocks replaced from the top of the device, as "Datalight FlashFX Pro
// 3.0" does, with two BMP copies per socket (FlashFxBmp.h).
//
// The replacements come from R = m_blk_bad_max blocks at the top; the page
// records Q = (D - FS start) * 3 / 128 reserved blocks and D - FS start - Q
// data blocks, and each replacement as (bad block - FS start) with odd
// parity in bit 31.  The BMP copies sit right below the bad blocks at the
// very top (WalkTop).  Padding blocks are not programmed and have no place.
#include <cstdio>
#include <memory>

#include "../skip/SchemeHeap.h"
#include "FlashFxBmp.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_TI_XL_FFX3";
constexpr FlashFxLines kLines = {343, 346, 349, 352, 0, 0, 1113, 1293, 1250};
constexpr std::uint16_t kLineAreaOrder = 277;

const char kImage1StartKey[] = "TI Parition: 1st Image Start Block";
const char kImage2StartKey[] = "TI Partition: 2nd Image Start Block";
const char kFsStartKey[] = "TI Partition: FS Image Start Block";
const char kImage1SizeKey[] = "TI Partition: 1st Image Code Size (blocks)";
const char kImage2SizeKey[] = "TI Partition: 2nd Image Code Size (blocks)";

}  // namespace

class BBMgr_TI_XL_FFX3 : public BBMgr_FlashFxBmp {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_TI_XL_FFX3>(params); }

    explicit BBMgr_TI_XL_FFX3(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_FlashFxBmp(BB_SCHEME_CTOR_ARGS, kFile, kLines)
    {
    }

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override { return m_dwBMPStartBlk + 2; }
    std::uint32_t NumBlocksReadGet() override { return m_dwBMPStartBlk; }
    std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t) override { return BmpWordsProg(block); }
    std::uint32_t NumWordsReadPerPageGet(std::uint32_t, std::uint32_t) override { return BmpWordsRead(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        BmpPageData(block, page, mode, data, window);
    }
    int BadBlocksReadNotify() override;
    void NewImageDataNotify() override {}
    ~BBMgr_TI_XL_FFX3() override;

    // Each socket's map of the file-system reserve, replacements and both
    // copies; 1 when a failure report left no active socket.
    virtual int BMPBufferGenerate();

    // Per socket: the boot areas' logical -> physical blocks (D entries,
    // kUnmapped for padding and from the FS start on); host heap.
    std::uint32_t* m_dwBlockMap[4] = {};
    std::uint32_t m_dwImage1Pad = 0, m_dwImage2Pad = 0;
    std::uint32_t m_dwImage1Start = 0, m_dwImage2Start = 0, m_dwFSStart = 0;
    std::uint32_t m_dwImage1Size = 0, m_dwImage2Size = 0;

private:
    void MapBlocks();
    // Logical blocks [first, first + count) on socket s's good blocks from
    // `first` on, none at or past `end`.
    void MapArea(unsigned s, std::uint32_t first, std::uint32_t count, std::uint32_t end);
    [[noreturn]] void RaiseOverRange(const char* key);
};

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3()
{
    dbgprintf("BBMgr_TI_XL_FFX3: dtor\n");
    for (std::uint32_t*& map : m_dwBlockMap) {
        std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(map);
        HostBufferGiveBack(m_flashapi_p, bytes);
        map = nullptr;
    }
}

void BBMgr_TI_XL_FFX3::RaiseOverRange(const char* key)
{
    char text[100];
    std::snprintf(text, sizeof text, "the value of '%s' is over range!", key);
    Raise(553, __LINE__, kFile, text);
}

void BBMgr_TI_XL_FFX3::Initialize()
{
    BadBlockMgr::Initialize();
    CheckReserve(m_blk_bad_max);

    FlashProgAPI* api = m_flashapi_p;
    m_dwImage1Start = 0;
    m_dwImage2Start = 53;
    m_dwFSStart = 165;
    m_dwImage1Size = 52;
    m_dwImage2Size = 56;
    api->SFValueGet(kImage1StartKey, &m_dwImage1Start);
    api->SFValueGet(kImage2StartKey, &m_dwImage2Start);
    api->SFValueGet(kFsStartKey, &m_dwFSStart);
    api->SFValueGet(kImage1SizeKey, &m_dwImage1Size);
    api->SFValueGet(kImage2SizeKey, &m_dwImage2Size);

    char line[80];
    std::snprintf(line, sizeof line, "1st ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_dwImage1Start),
                  static_cast<int>(m_dwImage1Size));
    api->EvtLogPost(line);
    std::snprintf(line, sizeof line, "2nd ptn, start at blk #%d, total #%d blks\n", static_cast<int>(m_dwImage2Start),
                  static_cast<int>(m_dwImage2Size));
    api->EvtLogPost(line);
    std::snprintf(line, sizeof line, "FFX ptn, start at blk #%d\n", static_cast<int>(m_dwFSStart));
    api->EvtLogPost(line);

    if (!(m_dwImage1Start < m_dwImage2Start && m_dwImage2Start < m_dwFSStart))
        Raise(553, kLineAreaOrder, kFile, "Image 1 followed by 2 then File System");
    // A code larger than its area would make the padding wrap and push blocks into the next area.
    if (m_dwImage1Size > m_dwImage2Start - m_dwImage1Start) RaiseOverRange(kImage1SizeKey);
    if (m_dwImage2Size > m_dwFSStart - m_dwImage2Start) RaiseOverRange(kImage2SizeKey);
    // The file system must begin below the BMP copies' logical blocks.
    if (m_dwFSStart >= std::int64_t(m_image_blocks) - m_blk_bad_max) RaiseOverRange(kFsStartKey);
    m_dwImage1Pad = m_dwImage2Start - m_dwImage1Start - m_dwImage1Size;
    m_dwImage2Pad = m_dwFSStart - m_dwImage2Start - m_dwImage2Size;

    for (std::uint32_t*& map : m_dwBlockMap)
        if (!map)
            map = reinterpret_cast<std::uint32_t*>(
                HostBufferTake(api, m_dev_blocks * 4, 0xFF, "Malloc is not successful.", __LINE__, kFile));

    for (std::uint32_t b = m_dwImage1Start + m_dwImage1Size; b < m_dwImage2Start; ++b) api->BlockMapSet(1, b, false);
    for (std::uint32_t b = m_dwImage2Start + m_dwImage2Size; b < m_dwFSStart; ++b) api->BlockMapSet(1, b, false);

    for (std::uint32_t& listed : m_blk_bad_listed) listed = 0;
    PrepareBmpBlocks(m_blk_bad_max);
}

int BBMgr_TI_XL_FFX3::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    int answer = 0;
    char line[120];
    for (unsigned s = 0; s < 4; ++s) {
        const std::uint32_t n = m_blk_bad_listed[s];
        const int socket = static_cast<int>(SocketNumChange(s + 1));
        if (n > m_blk_bad_max) {
            std::snprintf(line, sizeof line, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                          static_cast<int>(n), socket, static_cast<int>(m_blk_bad_max));
            RejectSocket(s, line, &answer);
            continue;
        }
        std::uint32_t c1 = 0, c2 = 0;
        bool in_front = false;
        for (std::uint32_t e = 0; e < n; ++e) {
            const std::uint32_t b = m_blk_bad_list[s][e].block;
            if (b < m_dwImage1Start) in_front = true;
            if (b < m_dwImage2Start)
                ++c1;
            else if (b < m_dwFSStart)
                ++c2;
        }
        if (in_front) {
            // No padding there: the skip would push blocks onto image 1.
            std::snprintf(line, sizeof line, "Bad block in front of Image 1 on DUT%d \n", socket);
            RejectSocket(s, line, &answer);
        } else if (m_dwImage1Pad < c1) {
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n",
                          static_cast<int>(c1), socket);
            RejectSocket(s, line, &answer);
        } else if (m_dwImage2Pad < c2) {
            std::snprintf(line, sizeof line,
                          "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n",
                          static_cast<int>(c2), socket);
            RejectSocket(s, line, &answer);
        }
    }
    if (answer) return 1;
    MapBlocks();
    return BMPBufferGenerate();
}

void BBMgr_TI_XL_FFX3::MapArea(unsigned s, std::uint32_t first, std::uint32_t count, std::uint32_t end)
{
    std::uint32_t* map = m_dwBlockMap[s];
    std::uint32_t phys = first;
    for (std::uint32_t logical = first; logical < first + count; ++logical, ++phys) {
        while (phys < end && IsListedBad(s, phys)) ++phys;
        map[logical] = phys < end ? phys : kUnmapped;
    }
}

void BBMgr_TI_XL_FFX3::MapBlocks()
{
    for (unsigned s = 0; s < 4; ++s) {
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[s][b] = kUnmapped;
        MapArea(s, 0, m_dwImage1Start, m_dwImage1Start);
        MapArea(s, m_dwImage1Start, m_dwImage1Size, m_dwImage2Start);
        MapArea(s, m_dwImage2Start, m_dwImage2Size, m_dwFSStart);
    }
}

int BBMgr_TI_XL_FFX3::BMPBufferGenerate()
{
    // Entry k is block D - 1 - k however far the top walk goes; the page keeps the first MapEntries().
    std::unique_ptr<std::uint32_t[]> map(new std::uint32_t[MapEntries()]);
    const std::uint32_t fs_blocks = m_dev_blocks - m_dwFSStart;
    const std::uint32_t recorded_reserve = fs_blocks * 3 / 128;
    int answer = 0;
    for (unsigned s = 0; s < 4; ++s) {
        ClearReplacements(s);
        for (std::uint32_t k = 0; k < MapEntries(); ++k) map[k] = kEntryFree;
        const bool rejected = CheckMapCapacity(s, &answer);
        std::uint32_t used = 0;
        const std::int64_t top = WalkTop(s, map.get(), &used);
        if (PlaceCopiesAtTop(s, map.get(), top, rejected, &answer))
            ReplaceBelowTop(s, map.get(), used, m_dwFSStart, true, rejected, &answer);
        BuildBmpCopies(s, fs_blocks - recorded_reserve, recorded_reserve, map.get());
    }
    return answer;
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical < m_dwFSStart) {
        for (unsigned s = 0; s < 4; ++s) phys[s] = m_dwBlockMap[s] ? m_dwBlockMap[s][logical] : kUnmapped;
        return;
    }
    TranslateThroughReplacements(logical, phys);
}

BB_SCHEME_REGISTER(BBMgr_TI_XL_FFX3::Construct, "TI X-Loader and FFX3.0", 141);
