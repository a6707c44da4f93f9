#include "BBMgr_MBBS_MPF_BCH4.h"

#include <cstdio>
#include <cstring>

#include "../skip/SchemeHeap.h"
#include "LM_Phapi.h"
#include "codes/FlashBbt.h"
#include "ose.h"

using namespace partition;

namespace {

const char kFile[] = "BBMgr_MBBS_MPF_BCH4";
const char kShortFmt[] = "Not enough blocks in partition %d on SKT %d \n";
const char kGroupKey[] = "MBBS BCH4: Blocks Group for U-Boot";
const char kVersionKey[] = "MBBS BCH4: BB-Table Init Version";
const char kLocationKey[] = "BB-Table location";
const char kReservedKey[] = "BB-Table reserved block number";

constexpr std::uint32_t kMainBytes = 2048;
constexpr std::uint32_t kSpareBytesNeeded = 64;
constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kParityBytes = 8;
constexpr std::uint32_t kSignatureAt = 56;  // logical spare bytes
constexpr std::uint32_t kVersionAt = 60;
const char* const m_sTableMagic[2] = {"Bbt0", "1tbB"};  // main copy, mirror

}  // namespace

BadBlockMgr* BBMgr_MBBS_MPF_BCH4::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructInPool<BBMgr_MBBS_MPF_BCH4>(params);
}

BBMgr_MBBS_MPF_BCH4::BBMgr_MBBS_MPF_BCH4(BB_SCHEME_CTOR_PARAMS)
    : PartitionMapScheme<BBMgr_Qualcomm>(BB_SCHEME_CTOR_ARGS), m_dwBBTLocation(m_dev_blocks - 1)
{
}

bool BBMgr_MBBS_MPF_BCH4::SocketActive(unsigned s) const
{
    return m_flashapi_p->SocketStateGet(static_cast<std::uint16_t>(SocketNumChange(s + 1))) == 1;
}

void BBMgr_MBBS_MPF_BCH4::Initialize()
{
    BadBlockMgr::Initialize();
    m_szFile = kFile;
    m_szShortFmt = kShortFmt;
    FlashProgAPI* api = m_flashapi_p;
    // The table layout needs four sectors of main area and the signature's spare bytes.
    if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kSpareBytesNeeded)
        Raise(553, __LINE__, kFile, "This BBM only support large page device.");
    if (m_dev_blocks > 4 * m_mainarea_sz_bytes) Raise(553, __LINE__, kFile, "BBTable format is wrong.");

    m_view = {kPartitions,       m_dwPartitionStart,          m_dwPartitionEnd, m_dwPartitionLength,
              m_dwPartitionSize, &m_dwPartitionBadBlks[0][0], kPartitions};
    mbbs::ReadPartitions(*this, m_view, kFile);
    for (unsigned i = 0; i < kPartitions; ++i)
        dbgprintf("Partition %d Start 0x%X Length 0x%X Size 0x%X\n", static_cast<int>(i),
                  static_cast<unsigned>(m_dwPartitionStart[i]), static_cast<unsigned>(m_dwPartitionLength[i]),
                  static_cast<unsigned>(m_dwPartitionSize[i]));
    mbbs::ReadBounds(*this, m_dwBBSPartition, 1, kFile);
    dbgprintf("BBS %d End block 0x%X\n", 0, static_cast<unsigned>(m_dwPartitionEnd[m_dwBBSPartition[0]]));

    api->SFValueGet(kGroupKey, &m_dwBlocksGroup);
    if (m_dwBlocksGroup == 0) RaiseInvalidSetting(*this, kGroupKey, __LINE__, kFile);
    for (std::uint32_t p = 0; p <= m_dwBBSPartition[0]; ++p)
        if (m_view.Used(p) && m_dwPartitionSize[p] % m_dwBlocksGroup != 0)
            Raise(553, __LINE__, kFile, "U-Boot Size must be multiple of Blocks Group.");
    dbgprintf("MBBS BCH4: Blocks Group for U-Boot %d\n", static_cast<int>(m_dwBlocksGroup));

    if (api->SFValueGet(kVersionKey, &m_dwBBTVersion) && m_dwBBTVersion != 0) m_bBBTVersionSet = 1;
    dbgprintf("MBBS BCH4: BB-Table Init Version %d\n", static_cast<int>(m_dwBBTVersion));
    dbgprintf("MBBS BCH4: Reset BB-Table Version %d\n", static_cast<int>(m_bBBTVersionSet));

    DeselectQmpReserves(*this, m_view, m_dwPartitionReserve);

    api->SFValueGet(kLocationKey, &m_dwBBTLocation);
    api->SFValueGet(kReservedKey, &m_dwBBTReservedBlocks);
    dbgprintf("BB-Table location %d\n", static_cast<int>(m_dwBBTLocation));
    dbgprintf("BB-Table reserved block number %d\n", static_cast<int>(m_dwBBTReservedBlocks));
    if (m_dwBBTLocation >= m_dev_blocks || m_dwBBTReservedBlocks < 2 || m_dwBBTReservedBlocks - 1 > m_dwBBTLocation)
        Raise(553, __LINE__, kFile, "BB-Table location or reserved block number error.");
    CheckTableCandidates();

    for (std::uint32_t block : {m_dev_blocks - 1, m_dev_blocks - 2}) {
        if (api->BlockMapGet(1, block)) {
            char line[100];
            std::snprintf(line, sizeof line, "Warning: BBT reserved block %d may be replaced with BBT information!\n",
                          static_cast<int>(block));
            api->EvtLogPost(line);
        }
        api->BlockMapSet(1, block, true);
    }
    api->BlockMapCommit();

    AllocateMaps(*this, m_dwBlockMap, kFile);
    HostBuffersTake(api, m_pBadBlockFlag, m_dev_blocks, 0, "Allocation of Bad Block Flags Failed.", __LINE__, kFile);
    HostBuffersTake(api, m_pBBTPage, m_page_sz_bytes, 0xFF, "Allocation of BB-Table page Failed.", __LINE__, kFile);
    HostBuffersTake(api, m_pBBTPhysPage, m_page_sz_bytes, 0xFF, "Allocation of BB-Table page Failed.", __LINE__,
                    kFile);
    if (!m_bch.Ready() && !m_bch.Build(13, 0x2E91, 4, 8 * kSectorBytes))
        Raise(553, __LINE__, kFile, "Not Enough Available memory.");
}

// Image data on a candidate block below the last two logical blocks would be
// programmed there and then lose the block to the table (or the table its
// block): refused.  Data in the last two are replaced by the table.
void BBMgr_MBBS_MPF_BCH4::CheckTableCandidates()
{
    for (std::uint32_t k = 0; k < m_dwBBTReservedBlocks; ++k) {
        const std::uint32_t candidate = m_dwBBTLocation - k;
        if (candidate >= m_dev_blocks - 2) continue;
        for (unsigned p = 0; p < kPartitions; ++p)
            if (m_view.Used(p) && candidate >= m_dwPartitionStart[p] &&
                candidate - m_dwPartitionStart[p] < m_dwPartitionLength[p])
                Raise(553, __LINE__, kFile, "BB-Table location or reserved block number error.");
    }
}

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark()
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark\n");
    m_BBTExist = 0xF0;
    for (unsigned s = 0; s < 4; ++s) {
        if (!SocketActive(s)) m_BBTExist = static_cast<std::uint8_t>(m_BBTExist | (1u << s));
        std::memset(m_pBBTPage[s], 0xFF, m_page_sz_bytes);
        std::memset(m_pBBTPhysPage[s], 0xFF, m_page_sz_bytes);
    }
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark m_BBTExist 0x%X\n", static_cast<unsigned>(m_BBTExist));
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& block, int& page)
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage pageindex %d\n", index);
    block = static_cast<int>(m_dwBBTLocation) - index;
    page = 0;
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableGetNumPages()
{
    return static_cast<int>(m_dwBBTReservedBlocks);
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4])
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult pageindex %d\n", index);
    for (unsigned s = 0; s < 4; ++s) {
        if ((m_BBTExist >> s) & 1u) continue;
        BBTable_Flexmemcpy(m_pBBTPhysPage[s], reinterpret_cast<const std::uint8_t*>(pages[s]), 0, 0);
        ConvertPhysicalPageToLogicPage(m_pBBTPage[s], m_pBBTPhysPage[s]);
        BBMgr_SwapEndian(m_pBBTPage[s], 0, nullptr, 0);
        const std::uint8_t* signature = m_pBBTPage[s] + m_mainarea_sz_bytes + kSignatureAt;
        if (std::memcmp(signature, m_sTableMagic[0], 4) == 0 || std::memcmp(signature, m_sTableMagic[1], 4) == 0) {
            dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", static_cast<int>(s));
            m_BBTExist = static_cast<std::uint8_t>(m_BBTExist | (1u << s));
        } else {
            // No table here: a new one starts from an erased page, not from this one.
            std::memset(m_pBBTPage[s], 0xFF, m_page_sz_bytes);
            std::memset(m_pBBTPhysPage[s], 0xFF, m_page_sz_bytes);
        }
    }
    return (m_BBTExist & 0xF) == 0xF ? 0 : 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(std::uint8_t* info)
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo m_BBTExist 0x%X\n", static_cast<unsigned>(m_BBTExist));
    if ((m_BBTExist & 0xF) != 0xF) return 0;
    for (unsigned s = 0; s < 4; ++s) {
        if (!SocketActive(s)) continue;
        const std::uint8_t* table = m_pBBTPage[s];
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b)
            if (((table[b / 4] >> (2 * (b % 4))) & 3u) == 0) info[b] = static_cast<std::uint8_t>(info[b] | (1u << s));
    }
    return 1;
}

int BBMgr_MBBS_MPF_BCH4::BadBlocksReadNotify()
{
    const int answer = BadBlockMgr::BadBlocksReadNotify();
    if (answer != 0) return answer;
    for (unsigned s = 0; s < 4; ++s) mbbs::FillFlags(*this, s, m_pBadBlockFlag[s]);
    for (unsigned s = 0; s < 4; ++s) {
        std::uint32_t* map = m_dwBlockMap[s];
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kUnmapped;
        for (std::uint32_t& count : m_dwPartitionBadBlks[s]) count = 0;
        MapInGroups(s);
        for (std::uint32_t p = m_dwBBSPartition[0] + 1; p < kPartitions; ++p)
            if (m_view.Used(p) && m_dwPartitionSize[p] > 0) MapPartition(*this, m_view, p, s, map, kShortFmt, kFile);
        MapTableBlocks(s);
    }
    for (unsigned s = 0; s < 4; ++s) CreateBBT(s);
    return 0;
}

// Group 1: blocks in place, in groups of G from each partition's start; a
// group with no good block fails the socket and ends the group there.
void BBMgr_MBBS_MPF_BCH4::MapInGroups(unsigned s)
{
    std::uint32_t* map = m_dwBlockMap[s];
    const std::uint8_t* bad = m_pBadBlockFlag[s];
    const std::uint32_t g_size = m_dwBlocksGroup;
    for (std::uint32_t p = 0; p <= m_dwBBSPartition[0]; ++p) {
        if (!m_view.Used(p)) continue;
        // Size is a multiple of G (Initialize), so every group lies inside the partition.
        for (std::uint32_t g = 0; g < m_dwPartitionSize[p]; g += g_size) {
            bool any_good = false;
            for (std::uint32_t k = 0; k < g_size; ++k) {
                const std::uint32_t b = m_dwPartitionStart[p] + g + k;
                map[b] = bad[b] ? kUnmapped : b;
                any_good = any_good || !bad[b];
            }
            if (!any_good) {
                ReportShortPartition(*this, kShortFmt, p, s);
                return;
            }
        }
    }
}

// The first two good candidates, counted down from the location, hold the
// main copy and the mirror.
void BBMgr_MBBS_MPF_BCH4::MapTableBlocks(unsigned s)
{
    std::uint32_t* map = m_dwBlockMap[s];
    const std::uint8_t* bad = m_pBadBlockFlag[s];
    unsigned found = 0;
    for (std::uint32_t k = 0; k < m_dwBBTReservedBlocks && found < 2; ++k) {
        const std::uint32_t b = m_dwBBTLocation - k;
        if (bad[b]) continue;
        map[m_dev_blocks - 1 - found] = b;
        ++found;
    }
    if (found == 0) {
        char line[80];
        std::snprintf(line, sizeof line, "Not enough blocks to store BBTable on SKT %d \n",
                      static_cast<int>(SocketNumChange(s + 1)));
        FailSocket(*this, line, s);
        return;
    }
    FailDataOnTableBlocks(s);
}

// A data block the groups placed on a block the table took would be
// overwritten by the table or erase it: the socket fails.
void BBMgr_MBBS_MPF_BCH4::FailDataOnTableBlocks(unsigned s)
{
    const std::uint32_t* map = m_dwBlockMap[s];
    const std::uint32_t main_block = map[m_dev_blocks - 1], mirror_block = map[m_dev_blocks - 2];
    for (std::uint32_t p = 0; p < kPartitions; ++p) {
        if (!m_view.Used(p)) continue;
        for (std::uint32_t k = 0; k < m_dwPartitionLength[p]; ++k) {
            const std::uint32_t logical = m_dwPartitionStart[p] + k;
            if (logical >= m_dev_blocks - 2) break;
            if (map[logical] != kUnmapped && (map[logical] == main_block || map[logical] == mirror_block)) {
                ReportShortPartition(*this, kShortFmt, p, s);
                return;
            }
        }
    }
}

void BBMgr_MBBS_MPF_BCH4::CreateBBT(unsigned s)
{
    std::uint8_t* page = m_pBBTPage[s];
    std::uint8_t& version = page[m_mainarea_sz_bytes + kVersionAt];
    version = static_cast<std::uint8_t>(version + 1);
    dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d BB-Table version %d\n", static_cast<int>(s),
              static_cast<int>(version));
    if (!((m_BBTExist >> s) & 1u)) {
        dbgprintf("BBMgr_MBBS_MPF_BCH4::CreateBB dut %d Update BB-Table\n", static_cast<int>(s));
        const std::uint8_t* bad = m_pBadBlockFlag[s];
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b)
            if (bad[b]) flashbbt::MarkBad(page, b);
    }
    if (m_bBBTVersionSet) version = static_cast<std::uint8_t>(m_dwBBTVersion);
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                      std::uint8_t* data[4], ImagePageInfo& window)
{
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block + 2 < m_dev_blocks) {
        mbbs::DropUnplacedSockets(*this, m_dwBlockMap, block, mode, data);
        return;
    }
    if (page != 0) {
        // The rest of a table block is not programmed on any socket.
        mode = DATA_MODE_COMMON;
        for (unsigned s = 0; s < 4; ++s) data[s] = nullptr;
        return;
    }
    const unsigned copy = block == m_dev_blocks - 1 ? 0 : 1;
    mode = DATA_MODE_PER_SKT;
    for (unsigned s = 0; s < 4; ++s) {
        std::uint8_t* logic = m_pBBTPage[s];
        std::memcpy(logic + m_mainarea_sz_bytes + kSignatureAt, m_sTableMagic[copy], 4);
        for (std::uint32_t j = 0; j < m_mainarea_sz_bytes / kSectorBytes; ++j)
            BCH_4bits_m13(logic + kSectorBytes * j, logic + m_mainarea_sz_bytes + kParityBytes * j, kSectorBytes,
                          kParityBytes);
        ConvertLogicPageToPhysicalPage(m_pBBTPhysPage[s], logic);
        BBMgr_SwapEndian(m_pBBTPhysPage[s], 0, nullptr, 0);
        data[s] = m_dwBlockMap[s][block] != kUnmapped ? m_pBBTPhysPage[s] : nullptr;
    }
}

void BBMgr_MBBS_MPF_BCH4::BCH_4bits_m13(const std::uint8_t* data, std::uint8_t* parity, std::uint32_t data_bytes,
                                        std::uint32_t parity_bytes) const
{
    if (data_bytes != kSectorBytes || parity_bytes != kParityBytes || !m_bch.Ready())
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: data_bytes==512 && parity_bytes==8");
    m_bch.Encode(data, data_bytes, parity);  // 7 bytes
    parity[kParityBytes - 1] = 0;
}

void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(std::uint8_t* phys, const std::uint8_t* logic)
{
    if (!phys || !logic) Raise(553, __LINE__, kFile, "ConvertLogicPageToPhysicalPage() Parameter error");
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    const std::uint8_t* spare = logic + m_mainarea_sz_bytes;
    for (std::uint32_t j = 0; j < sectors; ++j) {
        std::memcpy(phys + (kSectorBytes + kParityBytes) * j, logic + kSectorBytes * j, kSectorBytes);
        std::memcpy(phys + (kSectorBytes + kParityBytes) * j + kSectorBytes, spare + kParityBytes * j, kParityBytes);
    }
    const std::uint32_t rest = kParityBytes * sectors;
    std::memcpy(phys + (kSectorBytes + kParityBytes) * sectors, spare + rest, m_spare_sz_bytes - rest);
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(std::uint8_t* logic, const std::uint8_t* phys)
{
    if (!phys || !logic) Raise(553, __LINE__, kFile, "ConvertPhysicalPageToLogicPage() Parameter error");
    const std::uint32_t sectors = m_mainarea_sz_bytes / kSectorBytes;
    std::uint8_t* spare = logic + m_mainarea_sz_bytes;
    for (std::uint32_t j = 0; j < sectors; ++j) {
        std::memcpy(logic + kSectorBytes * j, phys + (kSectorBytes + kParityBytes) * j, kSectorBytes);
        std::memcpy(spare + kParityBytes * j, phys + (kSectorBytes + kParityBytes) * j + kSectorBytes, kParityBytes);
    }
    const std::uint32_t rest = kParityBytes * sectors;
    std::memcpy(spare + rest, phys + (kSectorBytes + kParityBytes) * sectors, m_spare_sz_bytes - rest);
}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4()
{
    dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n");
    HostBuffersGiveBack(m_flashapi_p, m_pBadBlockFlag);
    HostBuffersGiveBack(m_flashapi_p, m_pBBTPage);
    HostBuffersGiveBack(m_flashapi_p, m_pBBTPhysPage);
}

BB_SCHEME_REGISTER(BBMgr_MBBS_MPF_BCH4::Construct, "Multi bad block scheme multi partition style", 249);
