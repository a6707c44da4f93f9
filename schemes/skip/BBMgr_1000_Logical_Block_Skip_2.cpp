// "1000 Logical Block Skip 2.0": zones of 1024 device blocks, each holding
// exactly 1000 logical blocks, bad blocks skipped within the zone; no limit
// per zone.
#include "SkipRules.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_1000_Logical_Block_Skip_2";
constexpr std::uint32_t kZoneBlocks = 1024;
constexpr std::uint32_t kZoneLogical = 1000;
constexpr std::uint32_t kZoneSpare = kZoneBlocks - kZoneLogical;

}  // namespace

class BBMgr_2_1000_LogBlock_Skip : public BBMgr_WithLayout<BBMgr_SkipRules, kFile> {
public:
    using BBMgr_WithLayout::BBMgr_WithLayout;
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params)
    {
        return ConstructInPool<BBMgr_2_1000_LogBlock_Skip>(params);
    }

    void Initialize() override
    {
        m_wZoneCount = static_cast<std::uint16_t>(m_dev_blocks / kZoneBlocks);
        if (m_wZoneCount == 0)
            Raise(553, __LINE__, kFile, "Device does not contain the correct number of blocks for this method");
        BadBlockMgr::Initialize();
    }
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        std::uint32_t zone = logical / kZoneLogical;
        SkipTranslateEverySocket(logical + kZoneSpare * zone, phys, zone * kZoneBlocks);
    }
    std::uint32_t NumBlocksProgGet() override
    {
        std::uint32_t room = m_dev_blocks - kZoneSpare * m_wZoneCount;
        return m_image_blocks < room ? m_image_blocks : room;
    }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    ~BBMgr_2_1000_LogBlock_Skip() override { dbgprintf("BBMgr_2_1000_LogBlock_Skip: dtor\n"); }

private:
    std::uint16_t m_wZoneCount = 0;  // whole zones of the device, set by Initialize
};

BB_SCHEME_REGISTER(BBMgr_2_1000_LogBlock_Skip::Construct, "1000 Logical Block Skip 2.0", 54);
