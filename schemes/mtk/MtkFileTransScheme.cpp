#include "MtkFileTransScheme.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "../partition/PartitionMaps.h"
#include "ose.h"

MtkFileTransScheme::MtkFileTransScheme(BB_SCHEME_CTOR_PARAMS)
    : BBMgr_Qualcomm(BB_SCHEME_CTOR_ARGS), m_FS_Start(m_dev_blocks)
{
}

void MtkFileTransScheme::RefuseSetting(const char* key, std::uint16_t line)
{
    partition::RaiseInvalidSetting(*this, key, line, m_szFile);
}

void MtkFileTransScheme::Initialize()
{
    BadBlockMgr::Initialize();
    const char* file = m_szFile;
    if (!mtk::PageFitsTheLayouts(mtk::SpareGeometry::Of(*this, mtk::SpareForm::kFileTrans)))
        m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Page size not supported by this BBM.");
    for (unsigned n = 0; n < kPartitions; ++n) {
        m_szPartitionStartKey[n] = mtk::PartitionKey(mtk::kStartKey, n + 1);
        m_szPartitionSizeKey[n] = mtk::PartitionKey(mtk::kSizeKey, n + 1);
        m_szPartitionCodeFlagKey[n] = mtk::PartitionKey(mtk::kCodeFlagKey, n + 1);
    }
    for (unsigned n = 0; n < kPartitions; ++n) {
        SFValueGetPrivate(m_szPartitionStartKey[n], &m_dwPartitionStart[n], __LINE__, file);
        SFValueGetPrivate(m_szPartitionSizeKey[n], &m_dwPartitionSize[n], __LINE__, file);
        SFValueGetPrivate(m_szPartitionCodeFlagKey[n], &m_dwPartitionCodeFlag[n], __LINE__, file);
        const std::uint32_t logical_blocks = ReadPartitionFlags(n);
        if (Used(n) && m_dwPartitionStart[n] > m_dev_blocks)
            m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Partition Address exceeds device size.");
        if (m_fs_index == kPartitions && m_dwPartitionCodeFlag[n] == 0) {
            m_fs_index = n;  // later CodeFlag-0 partitions are not looked at
            m_has_fs = Used(n) ? 1 : 0;
            m_FS_Start = Used(n) ? m_dwPartitionStart[n] : m_dev_blocks;
            if (m_has_fs) {
                m_region_num = m_dwPartitionSize[n] >> 8;
                m_Codepart_num = n;
                m_logical_blk_num = logical_blocks;
                if (m_bTraceLayout)
                    dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n",
                              static_cast<int>(m_region_num), static_cast<int>(m_logical_blk_num),
                              static_cast<int>(m_Codepart_num));
            }
        }
    }
    ReadSchemeSettings();
    CheckPartitionSettings();
    CheckCodeLayout();

    partition::AllocateMaps(*this, m_dwBlockMap, file);
    for (std::uint8_t*& buffer : m_page_buf) {
        if (buffer) continue;
        buffer = new (std::nothrow) std::uint8_t[m_page_sz_bytes];
        if (!buffer) m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Allocation of Page Buffer Failed.");
        std::memset(buffer, 0xFF, m_page_sz_bytes);
    }
    if (m_has_fs && m_region_num > 0) {
        for (std::uint32_t*& counts : m_BadBlksInRegion) {
            if (!counts) counts = new (std::nothrow) std::uint32_t[m_region_num]();
            if (!counts) m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Allocation of Region Table Failed.");
        }
        if (!m_pPlaced) m_pPlaced = new (std::nothrow) std::uint8_t[mtk::PlacedScratchBytes(m_region_num)];
        if (!m_pPlaced) m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Allocation of Region Table Failed.");
    }
    if (m_has_fs && !m_dwPlacement) {
        // Read once: every value is checked here, before any mapping uses it.
        const std::uint64_t block_bytes = std::uint64_t(m_page_sz_bytes) * m_pages_per_blk;
        const std::uint64_t offset = block_bytes * (std::uint64_t(m_FS_Start) + m_logical_blk_num + m_region_num);
        m_dwPlacement = mtk::ReadPlacementTable(*this, offset, m_logical_blk_num, mtk::kRegionUsable * m_region_num,
                                                file);
    }
    SelectBlocks();
}

void MtkFileTransScheme::CheckPartitionSettings()
{
    for (unsigned n = 0; n < kPartitions; ++n)
        if (Used(n) && std::uint64_t(m_dwPartitionStart[n]) + m_dwPartitionSize[n] > m_dev_blocks)
            RefuseSetting(m_szPartitionSizeKey[n], __LINE__);
    if (!m_has_fs) return;

    // Blocks at or beyond the program count would never be written.
    const std::uint64_t programmed = NumBlocksProgGet();
    const unsigned fs = m_Codepart_num;
    // The partition table and the boot table need two code partitions in front.
    if (fs < 2) RefuseSetting(m_szPartitionCodeFlagKey[fs], __LINE__);
    for (unsigned k = 0; k < fs; ++k) {
        if (!Used(k) || m_dwPartitionStart[k] >= programmed) RefuseSetting(m_szPartitionStartKey[k], __LINE__);
        if (std::uint64_t(m_dwPartitionStart[k]) + m_dwPartitionSize[k] > programmed)
            RefuseSetting(m_szPartitionSizeKey[k], __LINE__);
        // In order: the gap behind the last one leaves the program selection.
        if (k > 0 && m_dwPartitionStart[k] < std::uint64_t(m_dwPartitionStart[k - 1]) + m_dwPartitionSize[k - 1])
            RefuseSetting(m_szPartitionStartKey[k], __LINE__);
    }
    if (m_FS_Start < CodeAreaEnd()) RefuseSetting(m_szPartitionStartKey[fs], __LINE__);
    const std::uint64_t regions = m_region_num, logical = m_logical_blk_num;
    if (logical > mtk::kRegionUsable * regions) RefuseSetting(LogicalBlocksKey(fs), __LINE__);
    if (m_FS_Start + logical + regions > programmed) {
        if (m_FS_Start + logical > programmed) RefuseSetting(LogicalBlocksKey(fs), __LINE__);
        RefuseSetting(m_szPartitionSizeKey[fs], __LINE__);
    }
}

void MtkFileTransScheme::SelectBlocks()
{
    FlashProgAPI* api = m_flashapi_p;
    for (unsigned k = 0; k < m_Codepart_num; ++k) api->BlockMapSet(1, m_dwPartitionStart[k], true);
    if (!m_has_fs) return;
    const std::uint32_t pattern_first = m_FS_Start + m_logical_blk_num;
    for (std::uint32_t k = 0; k < m_region_num; ++k) api->BlockMapSet(1, pattern_first + k, true);
    // Nothing between the code area and the file system, nor behind the
    // pattern blocks (the placement table is never programmed).
    const std::uint32_t code_end = CodeAreaEnd();
    for (std::uint32_t b = code_end; b < m_FS_Start; ++b) api->BlockMapSet(1, b, false);
    if (m_bTraceLayout)
        dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(code_end), static_cast<int>(m_FS_Start));
    const std::uint32_t tail = pattern_first + m_region_num;
    for (std::uint32_t b = tail; b < m_dev_blocks; ++b) api->BlockMapSet(1, b, false);
    if (m_bTraceLayout)
        dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(tail), static_cast<int>(m_dev_blocks));
    api->BlockMapCommit();
}

std::uint32_t MtkFileTransScheme::CodeAreaEnd() const
{
    const unsigned last = m_Codepart_num - 1;
    return m_dwPartitionStart[last] + m_dwPartitionSize[last];
}

void MtkFileTransScheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    for (unsigned i = 0; i < 4; ++i) {
        phys[i] = Map(i).At(logical);
        if (phys[i] == mtk::kUnmapped)
            dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logical), static_cast<int>(i));
    }
}

std::uint32_t MtkFileTransScheme::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

int MtkFileTransScheme::BadBlocksReadNotify()
{
    int answer = BadBlockMgr::BadBlocksReadNotify();
    if (answer) return answer;
    const std::uint32_t regions = m_region_num;
    answer = mtk::CheckBadBlockLimits(*this, m_has_fs, m_FS_Start, m_FS_Start + mtk::kRegionBlocks * regions,
                                      mtk::kRegionUsable * regions - m_logical_blk_num);
    if (answer) return answer;
    return MapBlocks();
}

mtk::CodeArea MtkFileTransScheme::MapCodeArea(const mtk::BadList& bad, std::uint32_t* map)
{
    const std::uint32_t programmed = m_has_fs ? CodeAreaEnd() : NumBlocksProgGet();
    mtk::CodeArea area;
    area.highest = mtk::MapBySkipping(bad, map, m_dev_blocks, 0, programmed, 0);
    mtk::MapBySkipping(bad, map, m_dev_blocks, programmed, m_FS_Start, programmed);
    return area;
}

int MtkFileTransScheme::MapBlocks()
{
    int answer = 0;
    const mtk::FileSystemPlan fs{m_FS_Start, m_FS_Start, m_logical_blk_num, m_region_num, m_dwPlacement};
    for (unsigned i = 0; i < 4; ++i) {
        std::uint32_t* map = m_dwBlockMap[i];
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = mtk::kUnmapped;
        const mtk::BadList bad(*this, i);
        const int number = static_cast<int>(SocketNumChange(i + 1));
        char text[100];
        text[0] = '\0';

        const mtk::CodeArea area = MapCodeArea(bad, map);
        if (!area.within_reserves || (!m_has_fs && area.highest >= m_dev_blocks)) {
            std::snprintf(text, sizeof text, "Image blocks do not fit on DUT%d \n", number);
        } else if (m_has_fs && area.highest >= m_FS_Start) {
            std::snprintf(text, sizeof text, "FS Image start after %d, on DUT%d, currently %d \n",
                          static_cast<int>(m_FS_Start), number, static_cast<int>(area.highest));
        } else if (m_has_fs && !mtk::PlaceFileSystem(bad, m_dev_blocks, fs, i, map, m_BadBlksInRegion[i], m_pPlaced)) {
            std::snprintf(text, sizeof text, "Image blocks do not fit on DUT%d \n", number);
        }
        // A socket already out of the job had its report.
        if (text[0] && mtk::SocketActive(i)) answer |= mtk::FailSocket(*this, i, text);
    }
    return answer;
}

void MtkFileTransScheme::RecomputeSpare(std::uint8_t* page, bool flag, int value) const
{
    mtk::RecomputeSpare(mtk::SpareGeometry::Of(*this, mtk::SpareForm::kFileTrans), EccVersion(), page, flag, value);
}

void MtkFileTransScheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                     std::uint8_t* data[4], ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block == 0 && page == 0) {
        BuildSocketPages(mode, data, [&](unsigned i, std::uint8_t* p) {
            mtk::WriteBootBlockTable(p, Map(i), 0, m_dwPartitionSize[0]);
            RecomputeSpare(p, false, 0);
        });
    } else if (BuildListPages(block, page, mode, data)) {
    } else if (const int k = BlockTablePartition(block, page); k >= 0) {
        const std::uint32_t per_page = m_page_size / 4;
        BuildSocketPages(mode, data, [&](unsigned i, std::uint8_t* p) {
            mtk::WriteBlockTable(p, Map(i), m_dwPartitionStart[k], m_dwPartitionSize[k], page * per_page, per_page);
            RecomputeSpare(p, false, 0);
        });
    } else if (const int region = PatternRegion(block, page); region >= 0) {
        BuildSocketPages(mode, data, [&](unsigned i, std::uint8_t* p) {
            const std::uint32_t count = m_BadBlksInRegion[i][region], value = count + mtk::kPatternBias;
            if (m_bTraceLayout)
                dbgprintf("m_BadBlksInRegion[%d][%d] = %d (%d)\n", static_cast<int>(i), region,
                          static_cast<int>(count), static_cast<int>(value));
            mtk::WritePatternCount(p, value);
            RecomputeSpare(p, true, static_cast<int>(value));
        });
    }
}

void MtkFileTransScheme::PartitionListPage(std::uint8_t* page, unsigned socket, unsigned first_index,
                                           unsigned count_bytes) const
{
    mtk::ListEntry entries[mtk::kListEntries];
    for (unsigned k = 0; k < mtk::kListEntries; ++k) {
        const unsigned n = first_index + k;
        entries[k].block = n < m_Codepart_num ? Map(socket).At(m_dwPartitionStart[n]) : 0;
        entries[k].marker = ListMarker(n);
    }
    mtk::WritePartitionList(page, entries, m_Codepart_num - first_index, count_bytes);
    RecomputeSpare(page, false, 0);
}

int MtkFileTransScheme::BlockTablePartition(std::uint32_t block, std::uint32_t page) const
{
    if (block >= m_FS_Start) return -1;
    const std::uint32_t per_page = m_page_size / 4;
    for (unsigned k = 0; k < m_Codepart_num; ++k)
        if (m_dwPartitionStart[k] == block && m_dwPartitionCodeFlag[k] == 1 && HasBlockTable(k) &&
            std::uint64_t(page) * per_page <= m_dwPartitionSize[k])
            return static_cast<int>(k);
    return -1;
}

int MtkFileTransScheme::PatternRegion(std::uint32_t block, std::uint32_t page) const
{
    const std::uint64_t first = std::uint64_t(m_FS_Start) + m_logical_blk_num;
    if (!m_has_fs || page != 0 || block < first || block >= first + m_region_num) return -1;
    return static_cast<int>(block - first);
}

MtkFileTransScheme::~MtkFileTransScheme()
{
    partition::FreeMaps(*this, m_dwBlockMap);
    for (std::uint8_t*& buffer : m_page_buf) {
        delete[] buffer;
        buffer = nullptr;
    }
    for (std::uint32_t*& counts : m_BadBlksInRegion) {
        delete[] counts;
        counts = nullptr;
    }
    delete[] m_dwPlacement;
    delete[] m_pPlaced;
}
