/*
 * Keeps a FlashFX block map in a reserve at the top of each socket and steers bad image blocks to
 * good blocks there. After the base checks of the bad-block lists, one shared host buffer is
 * filled with a socket's map and turned into that socket's BMP page copies before the next socket
 * overwrites it. Translation and page output later draw on the replacements and copies left by
 * that run, so it must come first.
 */
#include "BBMgr_Datalight_v3.h"

#include <cstdio>
#include <cstring>

#include "../skip/SchemeHeap.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Datalight_v3";

// The source lines this scheme's error reports have always named.
constexpr FlashFxLines kLines = {452, 455, 458, 461, 506, 517, 1199, 1360, 1317};
constexpr std::uint16_t kLineTooManyBlocks = 669;
constexpr std::uint16_t kLineNoMap = 712;

// The host-heap map of one BMPBufferGenerate, given back however it ends.
struct HostMap {
    FlashProgAPI* api;
    std::uint8_t* bytes;
    ~HostMap() { HostBufferGiveBack(api, bytes); }
    std::uint32_t* entries() { return reinterpret_cast<std::uint32_t*>(bytes); }
};

}  // namespace

BBMgrDatalight_v3::BBMgrDatalight_v3(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_FlashFxBmp(BB_SCHEME_CTOR_ARGS, kFile, kLines)
{
}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { dbgprintf("BBMgrDatalight_v3: dtor\n"); }

void BBMgrDatalight_v3::Initialize() { InitializeWithReserveOf24In1024(); }

void BBMgrDatalight_v3::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    TranslateThroughReplacements(logical, phys);
}

std::uint32_t BBMgrDatalight_v3::NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t)
{
    return BmpWordsProg(block);
}

std::uint32_t BBMgrDatalight_v3::NumWordsReadPerPageGet(std::uint32_t, std::uint32_t) { return BmpWordsRead(); }

void BBMgrDatalight_v3::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                    ImagePageInfo& window)
{
    BmpPageData(block, page, mode, data, window);
}

int BBMgrDatalight_v3::BadBlocksReadNotify()
{
    // A 1 from the base checks ends the step here, before a map is built.
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    return BMPBufferGenerate();
}

int BBMgrDatalight_v3::BMPBufferGenerate()
{
    HostMap map{m_flashapi_p, HostBufferTake(m_flashapi_p, MapEntries() * 4, 0xFF, "Malloc is not successful.",
                                             kLineNoMap, kFile)};
    int answer = 0;
    for (unsigned s = 0; s < 4; ++s) {
        ClearReplacements(s);
        std::memset(map.bytes, 0xFF, MapEntries() * 4);
        // Must be set before BlockMapGenerate, which reads it to choose between stopping quietly
        // and raising 553 when the reserve runs out.
        m_bRejected[s] = CheckMapCapacity(s, &answer);
        const int copy1 = BlockMapGenerate(static_cast<int>(s), map.entries(), true);
        if (copy1 < 0) {
            // Copies at D - 2 and D - 1 whatever their state would be lost or overwrite data.
            char line[80];
            std::snprintf(line, sizeof line, "No free block pair for the block map on DUT%d \n",
                          static_cast<int>(s + 1));
            RejectSocket(s, line, &answer);
            m_dwBMPPhyBlk[s] = kUnmapped;
        } else {
            // copy1 is the higher block of the pair, and the lower one is recorded: copies at 1022
            // and 1021 give 1021.
            m_dwBMPPhyBlk[s] = static_cast<std::uint32_t>(copy1) - 1;
        }
        BuildBmpCopies(s, m_dev_blocks - m_dwRBABlkAmount, m_blk_bad_max, map.entries());
    }
    return answer;
}

int BBMgrDatalight_v3::BlockMapGenerate(int socket, std::uint32_t* map, bool fromTop)
{
    const unsigned s = static_cast<unsigned>(socket) & 3u;
    const std::int64_t d = m_dev_blocks;
    const std::int64_t reserve = m_dwRBABlkAmount;
    const std::int64_t reserve_start = d - reserve;
    BadBlkTable* list = m_blk_bad_list[s];
    const std::uint32_t n = m_blk_bad_listed[s];
    std::memset(map, 0xFF, MapEntries() * 4);
    char line[64];

    // Both loops need the list in ascending block order: this one walks back from its end, the
    // later one forward up to the reserve. With D = 1024 and R = 24 the reserve starts at 1000,
    // and bad block 1023 marks entry 0.
    for (std::uint32_t e = n; e-- > 0 && list[e].block >= reserve_start;) {
        const std::int64_t k = d - 1 - list[e].block;
        map[k] = kEntryBad;
        std::snprintf(line, sizeof line, "RBA area bad blocks - Skt:%X Index:%X", s, static_cast<unsigned>(k));
        m_flashapi_p->EvtLogPost(line);
    }

    int copy1 = -1;
    // The pair ends at entry R - 2 at the latest, so the lowest reserved block never holds a copy.
    // With entry 0 bad, entries 1 and 2 are taken and copy1 is 1022.
    for (std::int64_t k = 0; k < reserve - 2; ++k)
        if (map[k] == kEntryFree && map[k + 1] == kEntryFree) {
            map[k] = map[k + 1] = kEntryBmp;
            copy1 = static_cast<int>(d - 1 - k);
            break;
        }
    if (copy1 < 0) m_bRejected[s] = true;

    // Without a pair there is no block below the copies to start from, so the search then begins
    // at the top as well.
    std::int64_t candidate = fromTop || copy1 < 0 ? d - 1 : copy1 - 2;
    for (std::uint32_t j = 0; j < n && list[j].block < reserve_start; ++j) {
        while (candidate >= reserve_start && map[d - 1 - candidate] != kEntryFree) --candidate;
        if (candidate < reserve_start) {
            // A failed socket's pages are still built: it keeps the replacements that fitted.
            if (m_bRejected[s]) break;
            Raise(553, kLineTooManyBlocks, kFile, "BlockMapGenerate found too many blocks!\n");
        }
        // With 1023 bad and the copies at 1022 and 1021, bad image block 5 gets block 1020, and
        // entry 3 records 0x80000005.
        list[j].replacement = static_cast<std::uint32_t>(candidate);
        map[d - 1 - candidate] = kEntryReplaces | list[j].block;
        std::snprintf(line, sizeof line, "Main Area bad blocks - Skt:%x Index:%X", s,
                      static_cast<unsigned>(d - 1 - candidate));
        m_flashapi_p->EvtLogPost(line);
        --candidate;
    }
    return copy1;
}

BB_SCHEME_REGISTER(BBMgrDatalight_v3::Construct, "Datalight FlashFX Pro 3.0", 76);
