// "1000 Logical Block Skip": zones of 1024 device blocks, each holding 1000
// logical blocks (zone 0 one more: logical 0 to 1000), bad blocks skipped
// within the zone, at most 22 bad blocks per zone.  A bad block shifts only
// the rest of its own zone; a zone with more bad blocks than spare blocks
// pushes its last logical blocks into the next zone.
#include <cstdio>

#include "SkipRules.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_1000_Logical_Block_Skip";
constexpr std::uint32_t kZoneBlocks = 1024;
constexpr std::uint32_t kZoneLogical = 1000;
constexpr std::uint32_t kZoneSpare = kZoneBlocks - kZoneLogical;
constexpr std::uint32_t kZoneMaxBad = 22;

}  // namespace

class BBMgr_1000_Logical_Block_Skip : public BBMgr_SkipRules {
public:
    BBMgr_1000_Logical_Block_Skip(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_SkipRules(BB_SCHEME_CTOR_ARGS, kFile),
          m_wZoneCount(static_cast<std::uint16_t>(dev_blocks / kZoneBlocks))
    {
        // Offset choice 1: the mark sits in spare byte 53 of large pages.
        std::uint32_t choice = 0;
        if (m_flashapi_p->SFValueGet("Bad Block Marker Offset", &choice) && choice == 1) {
            if (m_page_size != 2048) Raise(553, __LINE__, kFile, "Invalid setting for \"BB Marker Offset\"");
            m_bb_mark_offset = 53;
        }
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_1000_Logical_Block_Skip>(params);
    }

    void Initialize() override
    {
        if (m_wZoneCount == 0)
            Raise(553, __LINE__, kFile, "Device does not contain the correct number of blocks for this method");
        BadBlockMgr::Initialize();
    }
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        std::uint32_t zone = logical == 0 ? 0 : (logical - 1) / kZoneLogical;
        std::uint32_t first = zone == 0 ? logical : logical + kZoneSpare * zone - 1;
        SkipTranslateEverySocket(first, phys, zone * kZoneBlocks);
    }
    std::uint32_t NumBlocksProgGet() override
    {
        std::uint32_t room = m_dev_blocks - kZoneSpare * m_wZoneCount + 1;
        return m_image_blocks < room ? m_image_blocks : room;
    }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    int BadBlocksReadNotify() override
    {
        int answer = BadBlockMgr::BadBlocksReadNotify();
        if (answer) return answer;
        for (std::uint32_t i = 0; i < 4; ++i)
            for (std::uint32_t zone = 0; zone < m_wZoneCount; ++zone) {
                std::uint32_t count = 0;
                for (std::uint32_t e = 0; e < m_blk_bad_listed[i]; ++e)
                    if (m_blk_bad_list[i][e].block / kZoneBlocks == zone) ++count;
                if (count <= kZoneMaxBad) continue;
                char text[80];
                std::snprintf(text, sizeof text, "Too many bad blocks in DUT%u (Zone %u: %u blks)",
                              static_cast<unsigned>(i + 1), static_cast<unsigned>(zone), static_cast<unsigned>(count));
                m_flashapi_p->EvtLogPost(text);
                if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << i), 0,
                                                   1) == 0)
                    answer = 1;
                break;
            }
        return answer;
    }
    ~BBMgr_1000_Logical_Block_Skip() override { dbgprintf("BBMgr_1000_Logical_Block_Skip: dtor\n"); }

private:
    std::uint16_t m_wZoneCount;  // whole zones of the device
};

BB_SCHEME_REGISTER(BBMgr_1000_Logical_Block_Skip::Construct, "1000 Logical Block Skip", 21);
