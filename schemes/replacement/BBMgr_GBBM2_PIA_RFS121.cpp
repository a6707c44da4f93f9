// "Samsung GBBM2.2 For PIA File": the device divided as for GBBM2
// (ReservedArea.h: UBA start, locked and unlocked areas, the reserved block
// area at the device's end), with the six special blocks of the XSR page
// format (XsrScheme.h) behind the ordinary logical blocks.
//
// Partition page version 0x00011000; its entry count is 1 plus one per
// partition read with a nonzero start (partition 1 is expected at block 0),
// never more than were read.  The large-page slot code is the 28-bit
// XsrEcc28 at slot bytes 8-11; page 1 of the PCB blocks shows the map
// sector twice, then its header alone twice, every slot the map's.
#include "XsrScheme.h"
#include "codes/XsrEcc.h"

namespace {

const char kFile[] = "BBMgr_GBBM2_PIA_RFS121";

void SlotCode(const std::uint8_t* sector, std::uint32_t, std::uint8_t* slot) { XsrEcc28(sector, slot + 8); }

const xsr::XsrVariant kPia = {kFile, 0x00011000, 0, false, true, SlotCode};

}  // namespace

class BBMgr_GBBM2_PIA_RFS121 : public xsr::XsrScheme {
public:
    explicit BBMgr_GBBM2_PIA_RFS121(BB_SCHEME_CTOR_PARAMS) : XsrScheme(kPia, BB_SCHEME_CTOR_ARGS) {}
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_GBBM2_PIA_RFS121>(params); }

    void Initialize() override
    {
        InitializePartInfo();
        replacement::ReadListRoom(*this, *this, kSpecialBlocks, kFile);
        BadBlockMgr::Initialize();
        AllocateBuffers();
        replacement::ReadAreas(*this, *this, kFile);
        m_form.rba_start = m_usRBAStartNo;
        replacement::PostUnlockedStart(*this, *this);
        replacement::CheckAreas(*this, *this, kFile);
        // Map 1 by logical block (the special blocks follow the ordinary
        // ones wherever the UBA starts), map 0 by device block.
        replacement::SelectSpecialBlocks(*this, m_dwUserBlkAmount, m_usRBAStartNo, kSpecialBlocks);
    }
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        TranslateSixBlocks(*this, *this, logical, phys, kFile);
    }
};

BB_SCHEME_REGISTER(BBMgr_GBBM2_PIA_RFS121::Construct, "Samsung GBBM2.2 For PIA File", 77);
