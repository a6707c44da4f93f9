#include "IceraScheme.h"

#include <cstdio>
#include <cstring>

#include "LM_Phapi.h"
#include "LittleEndian.h"
#include "ReserveBlocks.h"
#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "codes/IceraCodes.h"
#include "ose.h"

namespace {

const char kNoMemory[] = "No enough memory allocated\n";

const char* const kStartKeys[IceraScheme::kPartitions] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
const char* const kBlocksKeys[IceraScheme::kPartitions] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};

std::uint16_t ActiveDuts()
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    return LM_Phapi::ActiveDUTMaskGet();
}

}  // namespace

IceraScheme::IceraScheme(BB_SCHEME_CTOR_PARAMS, const char* class_name, bool last_boot_block)
    : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_class_name(class_name), m_last_boot_block(last_boot_block)
{
}

IceraScheme::~IceraScheme()
{
    dbgprintf("%s: dtor\n", m_class_name);
    HostBuffersGiveBack(m_flashapi_p, m_pHeaderPage);
    HostBuffersGiveBack(m_flashapi_p, m_pBitmapPage);
    HostBuffersGiveBack(m_flashapi_p, m_pCodePage);
    HostBufferGiveBack(m_flashapi_p, m_BadBlockInfo_p);
}

std::uint32_t IceraScheme::NumBlocksProgGet() { return BlocksBelowReserve(*this, m_blk_bad_max); }

int IceraScheme::FindFSPartition(int block)
{
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        if (!PartitionValid(i) || block < 0) continue;
        const std::uint64_t b = static_cast<std::uint32_t>(block);
        if (b >= m_dwFSPartStartBlk[i] && b < std::uint64_t(m_dwFSPartStartBlk[i]) + m_dwFSPartDataBlks[i])
            return static_cast<int>(i);
    }
    return -1;
}

void IceraScheme::ReadPartitions()
{
    const std::uint32_t programmed = NumBlocksProgGet();
    m_dwFSPartStartBlk[0] = m_dwImageFSStartBlock;
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        std::uint32_t v = 0;
        if (i > 0) {
            m_dwFSPartStartBlk[i] = programmed;
            if (m_flashapi_p->SFValueGet(kStartKeys[i], &v) && v > m_dwFSPartStartBlk[i - 1] && v < programmed)
                m_dwFSPartStartBlk[i] = v;
        }
        const std::uint32_t room = programmed - m_dwFSPartStartBlk[i];
        m_dwFSPartDataBlks[i] = room;
        if (m_flashapi_p->SFValueGet(kBlocksKeys[i], &v) && v != 0 && v < room) m_dwFSPartDataBlks[i] = v;
    }
    for (std::uint32_t i = 0; i < kPartitions; ++i) {
        m_dwFSPartMaxBB[i] = m_blk_bad_max;
        if (!PartitionValid(i)) continue;
        for (std::uint32_t j = 0; j < kPartitions; ++j) {
            if (!(m_dwFSPartStartBlk[j] < programmed && m_dwFSPartStartBlk[j] > m_dwFSPartStartBlk[i])) continue;
            const std::int64_t gap = std::int64_t(m_dwFSPartStartBlk[j]) -
                                     (std::int64_t(m_dwFSPartStartBlk[i]) + m_dwFSPartDataBlks[i]);
            if (gap < 0) {
                dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                          static_cast<int>(i), static_cast<int>(m_dwFSPartStartBlk[i]),
                          static_cast<int>(m_dwFSPartDataBlks[i]), static_cast<int>(m_dwFSPartMaxBB[i]));
                dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", static_cast<int>(j),
                          static_cast<int>(m_dwFSPartStartBlk[j]));
                Raise(553, __LINE__, m_class_name, "FS partition settings overlapped!");
            }
            m_dwFSPartMaxBB[i] = static_cast<std::uint32_t>(gap);
            break;
        }
    }
}

void IceraScheme::Initialize()
{
    dbgprintf("%s::Initialize ()\n", m_class_name);
    dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
              static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
              static_cast<int>(m_page_sz_bytes));
    BadBlockMgr::Initialize();
    // Every fragment's code (up to 8 bytes) must lie inside the page.
    if (Fragments() == 0 || CodeAt(Fragments() - 1) + 8 > m_page_sz_bytes)
        Raise(553, __LINE__, m_class_name, "Page size not supported by this BBM");

    m_dwNumHeaderCpy = 4;
    m_dwBootCodeBlocks = 1;
    m_dwBootCodeCopies = 4;
    m_dwImageFSStartBlock = 16;
    m_dwMaxBBallowedWithinHeaderArea = 0;
    m_flashapi_p->SFValueGet("ICERA: Header Copies", &m_dwNumHeaderCpy);
    m_flashapi_p->SFValueGet("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
    m_flashapi_p->SFValueGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
    m_flashapi_p->SFValueGet("ICERA: Filesystem Start Block", &m_dwImageFSStartBlock);
    m_flashapi_p->SFValueGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);
    // No header copy: an empty table scan would report no bad block at all.
    if (m_dwNumHeaderCpy == 0) partition::RaiseInvalidSetting(*this, "ICERA: Header Copies", __LINE__, m_class_name);
    if (m_dwMaxBBallowedWithinHeaderArea >= m_dwNumHeaderCpy - 1)
        Raise(553, __LINE__, m_class_name, "Too many BB allowed in header area!");
    const std::uint32_t programmed = NumBlocksProgGet();
    if (m_dwImageFSStartBlock > programmed)
        partition::RaiseInvalidSetting(*this, "ICERA: Filesystem Start Block", __LINE__, m_class_name);
    // The header names four boot copies: the last block it names must be
    // one the scheme can place.
    const std::uint64_t header_last =
        m_last_boot_block ? std::uint64_t(m_dwNumHeaderCpy) + 4 * std::uint64_t(m_dwBootCodeBlocks) - 1
                          : std::uint64_t(m_dwNumHeaderCpy) + 3 * std::uint64_t(m_dwBootCodeBlocks);
    if (header_last >= programmed)
        partition::RaiseInvalidSetting(*this, "ICERA: Boot Code Blocks", __LINE__, m_class_name);

    ReadPartitions();

    const std::uint64_t boot_end =
        std::uint64_t(m_dwNumHeaderCpy) + std::uint64_t(m_dwBootCodeBlocks) * m_dwBootCodeCopies;
    if (m_dwImageFSStartBlock < boot_end) Raise(553, __LINE__, m_class_name, "Filesystem start block error");
    m_dwBootAreaSpareBlks = m_dwImageFSStartBlock - static_cast<std::uint32_t>(boot_end);

    HostBuffersTake(m_flashapi_p, m_pHeaderPage, m_page_sz_bytes, 0xFF, kNoMemory, __LINE__, m_class_name);
    HostBuffersTake(m_flashapi_p, m_pBitmapPage, m_page_sz_bytes, 0xFF, kNoMemory, __LINE__, m_class_name);
    HostBuffersTake(m_flashapi_p, m_pCodePage, m_page_sz_bytes, 0xFF, kNoMemory, __LINE__, m_class_name);

    for (std::uint32_t b = static_cast<std::uint32_t>(boot_end); b < m_dwImageFSStartBlock; ++b)
        m_flashapi_p->BlockMapSet(1, b, false);
    for (std::uint32_t b = m_dwImageFSStartBlock; b < programmed; ++b)
        if (FindFSPartition(static_cast<int>(b)) < 0) m_flashapi_p->BlockMapSet(1, b, false);

    for (std::uint32_t& n : m_blk_bad_listed) n = 0;
    m_dwRBAStartNo = m_dev_blocks - m_blk_bad_max;
    m_dwRBABlkAmount = m_blk_bad_max;
    m_dwUBAStartNo = 0;
    m_dwUBABlkAmount = m_image_blocks - m_blk_bad_max;
    if (m_image_blocks > m_dev_blocks) Raise(553, __LINE__, m_class_name, "Image blks exceed device blks");
    if (m_dwUBAStartNo >= m_dev_blocks) Raise(553, __LINE__, m_class_name, "UBA area exceeds device size.");
    if (std::uint64_t(m_dwRBAStartNo) + m_dwRBABlkAmount > m_dev_blocks)
        Raise(553, __LINE__, m_class_name, "RBA area exceeds device size.");
    if (m_dwUBAStartNo >= m_dwRBAStartNo && m_dwUBAStartNo <= m_dwRBAStartNo + m_dwRBABlkAmount)
        Raise(553, __LINE__, m_class_name, "UBA start block is in RBA area.");
    m_flashapi_p->BlockMapCommit();

    if (!m_BadBlockInfo_p) {
        m_BadBlockInfo_p = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_dev_blocks));
        if (!m_BadBlockInfo_p) ExcErrorMsg(32, __LINE__, m_class_name, "assert failed: m_BadBlockInfo_p");
        std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    }

    dbgprintf("%s:\n", m_class_name);
    dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n", static_cast<int>(m_dwNumHeaderCpy),
              static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
    dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
              static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
              static_cast<int>(m_dwImageFSStartBlock));
    for (std::uint32_t i = 0; i < kPartitions; ++i)
        if (PartitionValid(i))
            dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                      static_cast<int>(i), static_cast<int>(m_dwFSPartStartBlk[i]),
                      static_cast<int>(m_dwFSPartDataBlks[i]), static_cast<int>(m_dwFSPartMaxBB[i]));
}

void IceraScheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    for (int s = 0; s < 4; ++s) phys[s] = logical;
    if (logical < m_dwNumHeaderCpy) return;
    if (logical < m_dwImageFSStartBlock) {
        BlockNumTranslate_Skip(logical, phys, m_dwNumHeaderCpy);
        return;
    }
    const int j = FindFSPartition(static_cast<int>(logical));
    BlockNumTranslate_Skip(logical, phys, j < 0 ? m_dwImageFSStartBlock : m_dwFSPartStartBlk[j]);
}

void IceraScheme::BusView(std::uint8_t* page)
{
    if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
}

void IceraScheme::BuildHeaderPage(std::uint32_t dut, std::uint32_t copy, const std::uint8_t* image)
{
    std::uint8_t* page = m_pHeaderPage[dut];
    std::memcpy(page, image, m_page_sz_bytes);
    BusView(page);
    Store32LE(page + 16, m_dev_blocks);
    Store32LE(page + 20, copy);
    std::uint32_t phys[4];
    for (std::uint32_t c = 0; c < 4; ++c) {
        BlockNumTranslate_Skip(m_dwNumHeaderCpy + c * m_dwBootCodeBlocks, phys, m_dwNumHeaderCpy);
        Store32LE(page + 24 + 4 * c, phys[dut]);
    }
    if (m_last_boot_block) {
        BlockNumTranslate_Skip(m_dwNumHeaderCpy + 4 * m_dwBootCodeBlocks - 1, phys, m_dwNumHeaderCpy);
        Store32LE(page + 56, phys[dut]);
    }
    Store32LE(page, CalculateChecksumI4(page + 4, 56));
    BusView(page);
}

void IceraScheme::BuildBitmapPage(std::uint32_t dut)
{
    std::uint8_t* page = m_pBitmapPage[dut];
    std::memset(page, 0x00, m_mainarea_sz_bytes);
    std::memset(page + m_mainarea_sz_bytes, 0xFF, m_page_sz_bytes - m_mainarea_sz_bytes);
    BusView(page);
    for (std::uint32_t e = 0; e < m_blk_bad_listed[dut]; ++e) {
        const std::uint32_t b = m_blk_bad_list[dut][e].block;
        if (b / 8 < m_mainarea_sz_bytes) page[b / 8] = static_cast<std::uint8_t>(page[b / 8] | (1u << (b % 8)));
    }
    BusView(page);
}

void IceraScheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                              ImagePageInfo& window)
{
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    if (block >= m_dwNumHeaderCpy) return;
    if (page <= 1) {
        mode = DATA_MODE_PER_SKT;
        const std::uint8_t* image = data[0];
        for (std::uint32_t s = 0; s < 4; ++s) {
            const std::uint8_t* built = image;
            if (page == 0) {
                BuildHeaderPage(s, block, image);
                built = m_pHeaderPage[s];
            } else {
                BuildBitmapPage(s);
                built = m_pBitmapPage[s];
            }
            std::memset(m_pCodePage[s], 0xFF, m_page_sz_bytes);
            std::memcpy(m_pCodePage[s], built, m_page_sz_bytes);
            PageCodesWrite(m_pCodePage[s]);
            data[s] = m_pCodePage[s];
        }
    }
    if (!m_dwMaxBBallowedWithinHeaderArea) return;
    for (std::uint32_t s = 0; s < 4; ++s)
        if (IsListedBad(s, block)) {
            mode = DATA_MODE_PER_SKT;
            data[s] = nullptr;
        }
}

void IceraScheme::FailSocket(const char* format, std::uint32_t count, std::uint32_t dut, std::uint32_t allowed,
                             const std::uint32_t* partition, int& answer)
{
    char text[160];
    const int shown = static_cast<int>(SocketNumChange(dut + 1));
    if (partition)
        std::snprintf(text, sizeof text, format, static_cast<int>(count), static_cast<int>(*partition), shown,
                      static_cast<int>(allowed));
    else
        std::snprintf(text, sizeof text, format, static_cast<int>(count), shown, static_cast<int>(allowed));
    if (partition::FailSocket(*this, text, dut) == 0) answer = 1;
}

int IceraScheme::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;
    int answer = 0;
    for (std::uint32_t s = 0; s < 4 && !answer; ++s) {
        std::uint32_t header = 0, boot = 0, in_partition[kPartitions] = {};
        for (std::uint32_t e = 0; e < m_blk_bad_listed[s]; ++e) {
            const std::uint32_t b = m_blk_bad_list[s][e].block;
            if (b < m_dwNumHeaderCpy) ++header;
            else if (b < m_dwImageFSStartBlock) ++boot;
            for (std::uint32_t i = 0; i < kPartitions; ++i)
                if (PartitionValid(i) && b >= m_dwFSPartStartBlk[i] &&
                    b < std::uint64_t(m_dwFSPartStartBlk[i]) + m_dwFSPartDataBlks[i] + m_dwFSPartMaxBB[i])
                    ++in_partition[i];
        }
        if (header > m_dwMaxBBallowedWithinHeaderArea) {
            FailSocket("There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB allowed\n",
                       header, s, m_dwMaxBBallowedWithinHeaderArea, nullptr, answer);
        } else if (boot > m_dwBootAreaSpareBlks) {
            FailSocket("There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB allowed\n",
                       boot, s, m_dwBootAreaSpareBlks, nullptr, answer);
        } else {
            for (std::uint32_t i = 0; i < kPartitions; ++i)
                if (PartitionValid(i) && in_partition[i] > m_dwFSPartMaxBB[i])
                    FailSocket("There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB "
                               "allowed\n",
                               in_partition[i], s, m_dwFSPartMaxBB[i], &i, answer);
        }
    }
    return answer;
}

int IceraScheme::BB_InitialHandleBBMark()
{
    m_iLastTablePage = -1;
    if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p, 0, m_dev_blocks);
    return 1;
}

int IceraScheme::BB_TableQueryPage(int index, int& block, int& page)
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_dwNumHeaderCpy) return 0;
    block = index;
    page = 1;
    return 1;
}

void IceraScheme::CopyReadPage(std::uint8_t* page, const std::uint16_t* read)
{
    std::memset(page, 0xFF, m_page_sz_bytes);
    BBTable_Flexmemcpy(page, reinterpret_cast<const std::uint8_t*>(read), m_page_size + m_spare_size, 0);
}

int IceraScheme::BB_TableAnalyzeResult(int index, std::uint16_t* pages[4])
{
    if (index < 0 || static_cast<std::uint32_t>(index) >= m_dwNumHeaderCpy || !m_BadBlockInfo_p) return 0;
    const std::uint16_t active = ActiveDuts();
    for (unsigned s = 0; s < 4; ++s) {
        if (!(active & (1u << s)) || !pages[s]) continue;
        std::uint8_t* page = m_pCodePage[s];
        CopyReadPage(page, pages[s]);
        if (!PageCodesMatch(page, index, s)) return 0;
        CopyReadPage(page, pages[s]);
        BusView(page);
        // Bits past the device's last block name no block.
        for (std::uint32_t j = 0; j < m_mainarea_sz_bytes && 8 * j < m_dev_blocks; ++j)
            for (unsigned k = 0; k < 8; ++k)
                if (((page[j] >> k) & 1u) && 8 * j + k < m_dev_blocks)
                    m_BadBlockInfo_p[8 * j + k] = static_cast<std::uint8_t>(m_BadBlockInfo_p[8 * j + k] | (1u << s));
    }
    m_iLastTablePage = index;
    return 1;
}

int IceraScheme::BB_GetBadBlockInfo(std::uint8_t* table)
{
    if (!table || !m_BadBlockInfo_p || m_iLastTablePage != static_cast<std::int32_t>(m_dwNumHeaderCpy) - 1) return 0;
    std::memcpy(table, m_BadBlockInfo_p, m_dev_blocks);
    return 1;
}
