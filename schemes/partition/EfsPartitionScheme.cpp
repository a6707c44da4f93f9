#include "EfsPartitionScheme.h"

#include <cstdio>

#include "LM_Phapi.h"
#include "PartitionMaps.h"

using namespace partition;

void EfsPartitionScheme::Initialize()
{
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    api->SFValueGet(m_szDevFSStartKey, &m_dwDevFSStart);
    api->SFValueGet(m_szImageFSStartKey, &m_dwImageFSStart);
    api->SFValueGet(m_szBootCodeSizeKey, &m_dwBootCodeSize);
    if (m_dwImageFSStart > m_dwDevFSStart)
        api->ExceptionThrow(553, __LINE__, m_szFile, "Device FS start is less than the Image FS start.");
    // A boot part above the device FS start would leave a negative padding,
    // and its blocks could land on the file-system part's.
    if (m_dwDevFSStart > m_dev_blocks) RaiseInvalidSetting(*this, m_szDevFSStartKey, __LINE__, m_szFile);
    if (m_dwBootCodeSize > m_dwDevFSStart) RaiseInvalidSetting(*this, m_szBootCodeSizeKey, __LINE__, m_szFile);
    m_dwFSPadding = m_dwDevFSStart - m_dwBootCodeSize;
    AllocateMaps(*this, m_dwBlockMap, m_szFile);
    for (std::uint32_t b = m_dwBootCodeSize; b < m_dwImageFSStart && b < m_dev_blocks; ++b)
        api->BlockMapSet(1, b, false);
}

void EfsPartitionScheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical >= m_dev_blocks) m_flashapi_p->ExceptionThrow(40, __LINE__, m_szFile, nullptr);
    const std::uint32_t before_fs = m_dwImageFSStart - 1;
    for (unsigned i = 0; i < 4; ++i) {
        std::uint32_t entry = m_dwBlockMap[i][logical];
        if (entry == kUnmapped && m_dwImageFSStart > 0 && before_fs < m_dev_blocks) entry = m_dwBlockMap[i][before_fs];
        phys[i] = entry;
    }
}

EfsPartitionScheme::~EfsPartitionScheme()
{
    FreeMaps(*this, m_dwBlockMap);
}

std::uint32_t EfsPartitionScheme::ListedUpTo(unsigned socket, std::uint32_t block) const
{
    std::uint32_t count = 0;
    for (std::uint32_t k = 0; k < m_blk_bad_listed[socket]; ++k)
        if (m_blk_bad_list[socket][k].block <= block) ++count;
    return count;
}

bool EfsPartitionScheme::PaddingTooSmall(unsigned socket, char (&text)[120]) const
{
    if (m_dwFSPadding >= ListedUpTo(socket, m_dwDevFSStart)) return false;
    std::snprintf(text, sizeof text,
                  "There are too many bad blocks before the FS start on the device need:%d blocks of padding on "
                  "DUT%d \n",
                  static_cast<int>(m_dwFSPadding), static_cast<int>(SocketNumChange(socket + 1)));
    return true;
}

void EfsPartitionScheme::FailForBadBlocks(unsigned socket, const char* text, int& answer)
{
    if (FailSocket(*this, text, socket) == 0) answer = 1;
}

int EfsPartitionScheme::FinishPowerUp(int answer, bool walk_gap)
{
    if (answer != 0) return answer;
    for (unsigned i = 0; i < 4; ++i) {
        if (!MapSocket(i, walk_gap) || !(LM_Phapi::ActiveDUTMaskGet() & (1u << i))) continue;
        char text[100];
        std::snprintf(text, sizeof text, "There are not enough blocks after the FS start on the device on DUT%d \n",
                      static_cast<int>(SocketNumChange(i + 1)));
        FailForBadBlocks(i, text, answer);
    }
    return answer;
}

bool EfsPartitionScheme::MapSocket(unsigned socket, bool walk_gap)
{
    std::uint32_t* map = m_dwBlockMap[socket];
    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) map[b] = kUnmapped;
    const BadBlkTable* list = m_blk_bad_list[socket];
    const std::uint32_t listed = m_blk_bad_listed[socket];
    std::uint32_t k = 0;     // list cursor (the list is in ascending order)
    std::uint64_t next = 0;  // device block cursor
    auto next_good = [&]() {
        while (k < listed && list[k].block < next) ++k;
        while (k < listed && list[k].block == next) {
            ++next;
            ++k;
        }
        return next++;
    };
    auto place = [&](std::uint64_t block) { return block < m_dev_blocks ? static_cast<std::uint32_t>(block) : kUnmapped; };

    for (std::uint32_t b = 0; b < m_dwBootCodeSize && b < m_dev_blocks; ++b) map[b] = place(next_good());
    if (walk_gap) {
        for (std::uint32_t b = m_dwBootCodeSize; b < m_dwImageFSStart && b < m_dev_blocks; ++b) {
            const std::uint64_t block = next_good();
            if (block < m_dwDevFSStart) {
                map[b] = place(block);
            } else {
                m_flashapi_p->BlockMapSet(0, b, false);
            }
        }
    }
    k = 0;
    next = m_dwDevFSStart;
    bool short_of_blocks = false;
    for (std::uint32_t b = m_dwImageFSStart; b < NumBlocksProgGet() && b < m_dev_blocks; ++b) {
        map[b] = place(next_good());
        if (map[b] == kUnmapped && m_flashapi_p->BlockMapGet(1, b)) short_of_blocks = true;
    }
    return short_of_blocks;
}
