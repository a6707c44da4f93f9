// "Mixed style Multiple Partition" (unique ID 203): a boot partition of
// blocks 0 to 7 that holds logical blocks 0 to 3 and may lose 4 blocks to
// bad blocks, and a file-system partition from block 8 to the device end
// whose image length the user sets (logical 4 on the first good block from
// block 8 on).  Bad blocks are skipped within each partition, with maps per
// socket built at every power-up.  A logical block whose place would lie
// past the device end is left unmapped.
#include <cstdio>

#include "BBMgr_Skip.h"
#include "LM_Phapi.h"
#include "SkipRules.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_PhoenixSkipType";
const char kFileSystemLength[] = "Phoenix FileSystem Partition Length";
constexpr std::uint32_t kBootBlocks = 8;
constexpr std::uint32_t kBootLogical = 4;
constexpr std::uint32_t kSmallSpare = 20;  // below this the file system's spare is its own allowance

}  // namespace

class BBMgr_PhoenixSkipType : public BBMgr_Skip {
public:
    using BBMgr_Skip::BBMgr_Skip;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        BadBlockMgr* scheme = ConstructInPool<BBMgr_PhoenixSkipType>(params);
        dbgprintf("BBMgr_PhoenixSkipType: construct\n");
        return scheme;
    }

    void Initialize() override;
    using BBMgr_Skip::BlockNumTranslate;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        for (std::uint32_t i = 0; i < 4; ++i)
            phys[i] = m_dwBlockMap[i] && logical < m_dev_blocks ? m_dwBlockMap[i][logical] : BBMgr_SkipRules::kUnmapped;
    }
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks < m_image_blocks ? m_dev_blocks : m_image_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    int BadBlocksReadNotify() override;
    ~BBMgr_PhoenixSkipType() override
    {
        dbgprintf("BBMgr_PhoenixSkipType: dtor\n");
        for (std::uint32_t*& map : m_dwBlockMap) {
            if (map) m_flashapi_p->Free(map);
            map = nullptr;
        }
    }

private:
    void MapPartition(std::uint32_t dut, std::uint32_t part);

    // Partition 0 is the boot partition, partition 1 the file system.
    std::uint32_t m_dwPartStart[2] = {};
    std::uint32_t m_dwPartEnd[2] = {};
    std::uint32_t m_dwPartLength[2] = {};
    std::uint32_t m_dwPartMaxBad[2] = {};
    std::uint32_t m_dwPartBadBlks[4][2] = {};
    std::uint32_t* m_dwBlockMap[4] = {};  // per socket, m_dev_blocks entries, host heap; 0xFFFFFFFF = none
};

void BBMgr_PhoenixSkipType::Initialize()
{
    PrintBuildBanner();
    BBMgr_Skip::Initialize();

    std::uint32_t length = m_dev_blocks - m_blk_bad_max - kBootBlocks;
    m_flashapi_p->SFValueGet(kFileSystemLength, &length);
    // A file system longer than its partition has no place on the device.
    if (m_dev_blocks >= kBootBlocks && length > m_dev_blocks - kBootBlocks) {
        char msg[100];
        std::snprintf(msg, sizeof msg, "Invalid setting for \"%s\"", kFileSystemLength);
        Raise(553, __LINE__, kFile, msg);
    }
    m_dwPartStart[0] = 0;
    m_dwPartEnd[0] = kBootBlocks - 1;
    m_dwPartLength[0] = kBootLogical;
    m_dwPartMaxBad[0] = kBootBlocks - kBootLogical;
    m_dwPartStart[1] = kBootBlocks;
    m_dwPartEnd[1] = m_dev_blocks - 1;
    m_dwPartLength[1] = length;
    std::uint32_t spare = (m_dev_blocks - 1) - kBootBlocks - length + 1;
    m_dwPartMaxBad[1] = spare < kSmallSpare ? spare : m_blk_bad_max;

    for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_flashapi_p->BlockMapSet(1, b, b <= length + kBootLogical - 1);
    m_flashapi_p->BlockMapCommit();

    for (std::uint32_t*& map : m_dwBlockMap) {
        if (map) continue;
        map = static_cast<std::uint32_t*>(m_flashapi_p->Malloc(m_dev_blocks * 4));
        if (!map) Raise(553, __LINE__, kFile, "Allocation of block map Failed.");
    }
    if (m_dev_word_size == 2)
        m_flashapi_p->EvtLogPost(
            "Warning: Mixed style for 16bit device has not been implemented yet. Only support "
            "remapping function under 16bit mode.\n");
}

int BBMgr_PhoenixSkipType::BadBlocksReadNotify()
{
    int answer = BBMgr_Skip::BadBlocksReadNotify();
    if (answer) return answer;
    for (std::uint32_t a = 0; a < 4; ++a) {
        for (std::uint32_t b = 0; b < m_dev_blocks; ++b) m_dwBlockMap[a][b] = BBMgr_SkipRules::kUnmapped;
        for (std::uint32_t p = 0; p < 2; ++p) {
            std::uint32_t count = 0;
            for (std::uint32_t e = 0; e < m_blk_bad_listed[a]; ++e) {
                std::uint32_t block = m_blk_bad_list[a][e].block;
                if (block >= m_dwPartStart[p] && block <= m_dwPartEnd[p]) ++count;
            }
            m_dwPartBadBlks[a][p] = count;
            // The socket is failed, but its partition is mapped all the same.
            if (count > m_dwPartMaxBad[p]) {
                char text[80];
                std::snprintf(text, sizeof text, "Not enough blocks in partition %u on skt %u \n",
                              static_cast<unsigned>(p), static_cast<unsigned>(SocketNumChange(a + 1)));
                m_flashapi_p->EvtLogPost(text);
                m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << a), 0, 1);
            }
            MapPartition(a, p);
        }
    }
    return 0;
}

void BBMgr_PhoenixSkipType::MapPartition(std::uint32_t dut, std::uint32_t part)
{
    if (m_dwPartEnd[part] >= m_dev_blocks) ExcErrorMsg(32, __LINE__, kFile, "assert failed: endPart < m_dev_blocks");
    // The file system's logical blocks start after the boot partition's four.
    std::uint32_t first = m_dwPartStart[part];
    if (part == 1) {
        if (first < kBootLogical) ExcErrorMsg(32, __LINE__, kFile, "assert failed: logBlock >= 0");
        first -= kBootLogical;
    }
    std::uint32_t j = m_dwPartStart[part];
    for (std::uint32_t k = first; k <= m_dwPartEnd[part]; ++k, ++j) {
        while (IsListedBad(dut, j)) ++j;
        // The file-system pass overwrites entries 4 to 7 of the boot pass.
        m_dwBlockMap[dut][k] = j < m_dev_blocks ? j : BBMgr_SkipRules::kUnmapped;
    }
}

BB_SCHEME_REGISTER(BBMgr_PhoenixSkipType::Construct, "Mixed style Multiple Partition", 203);
