// Passes over the OTP sectors of a device definition that has an OTP area:
// entered by the vendor command sequence, left by the caller's device reset.
#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "NandOtpInfo.h"
#include "StdNand.h"
#include "ose.h"

namespace {

constexpr std::uint32_t kSectorRows = sizeof(DEVSECTORS::sector) / sizeof(DEVSECTORS::sector[0]);

}  // namespace

void StdNand::OtpAddressCycles(std::uint32_t column, std::uint32_t page, const std::uint32_t* dieRelative)
{
    std::uint32_t cycles;
    switch (m_AleStyle) {
    case 0: cycles = 3; break;
    case 1: case 2: case 4: cycles = 4; break;
    case 3: case 5: case 6: case 7: cycles = 5; break;
    default: return;
    }
    bool two_columns = m_AleStyle >= 2;
    for (std::uint32_t k = 0; k < cycles; ++k) {
        std::uint16_t bytes[4];
        for (int s = 0; s < 4; ++s) {
            std::uint32_t row = page + dieRelative[s] * m_PagesPerBlk;
            std::uint32_t value;
            if (k == 0)
                value = column;
            else if (two_columns && k == 1)
                value = column >> 8;
            else
                value = row >> (8 * (k - (two_columns ? 2 : 1)));
            bytes[s] = static_cast<std::uint16_t>(value & 0xFF);
        }
        if (m_devparms_p->flags_1 & 0x100) {
            // Driven directly, as the page address cycles are under this flag.
            cpu::InterruptGuard masked;
            NANDHardwareAPI& api = *m_nandapi_p;
            for (int s = 0; s < 4; ++s) *api.m_SKT_WR_REG[s] = bytes[s];
            const std::uint16_t select = *api.m_SKT_SEL_REG;
            *api.m_SKT_SEL_REG = 0xFFFF;
            api.SetALE(true);
            *api.m_GANG_SKT_p = 0;
            api.SetALE(false);
            *api.m_SKT_SEL_REG = select;
            for (int s = 0; s < 4; ++s) *api.m_SKT_WR_REG[s] = 0;
        } else {
            m_nandapi_p->AddrWriteSet(bytes[0], bytes[1], bytes[2], bytes[3]);
        }
    }
}

std::uint8_t* StdNand::OtpSectorData(const NAND_OTP_Sector& entry, const ImagePageInfo& window,
                                     std::uint32_t& units)
{
    if (!m_devsectors_p || entry.image_sector >= kSectorRows || window.first_block >= kSectorRows)
        Raise(40, __LINE__, nullptr);
    const DEVSECTOR& sector = m_devsectors_p->sector[entry.image_sector];
    units = sector.last_byte - sector.first_byte + 1;
    std::uint32_t bytes_per_unit = m_DataWidth / 8;
    std::int64_t offset = (static_cast<std::int64_t>(sector.first_byte) -
                           static_cast<std::int64_t>(m_devsectors_p->sector[window.first_block].first_byte)) *
                          bytes_per_unit;
    std::int64_t window_bytes = window.end_data_p - window.beg_data_p + 1;
    if (offset < 0 || offset + static_cast<std::int64_t>(units) * bytes_per_unit > window_bytes)
        Raise(40, __LINE__, nullptr);
    return window.beg_data_p + offset;
}

int StdNand::OtpPass(OtpOp op, ImagePageInfo* window)
{
    static const int kResetFailure[] = {6, 11, 12, 3};
    FlashProgAPI* host = HostOf();
    const NAND_OTP_Info& otp = *m_otp_info_p;
    std::uint32_t bytes_per_unit = m_DataWidth / 8;

    for (int i = 0; i < otp.sector_count; ++i) {
        const NAND_OTP_Sector& entry = otp.sectors[i];
        bool selected = host->BlockMapGet(1, entry.image_sector);
        if (op == OtpOp::BlankCheck) {
            if (!selected && !m_ForceOTPBlankCheck) continue;
        } else {
            bool in_window = entry.image_sector >= window->first_block &&
                             entry.image_sector - window->first_block < window->num_blocks;
            if (!in_window || !selected) continue;
            if (op == OtpOp::Program) dbgprintf("StdNand::ProgramOTP() sector #%d\n", i);
            if (op == OtpOp::Verify) dbgprintf("StdNand_MT29FOTP::VerifyOTP() sector #%d\n", i);
            if (op == OtpOp::Read) dbgprintf("StdNand::ReadOTP() sector #%d\n", i);
        }

        std::uint32_t units = 0;
        std::uint8_t* data = nullptr;
        if (op == OtpOp::BlankCheck) {
            if (!m_devsectors_p || entry.image_sector >= kSectorRows) Raise(40, __LINE__, nullptr);
            const DEVSECTOR& sector = m_devsectors_p->sector[entry.image_sector];
            units = sector.last_byte - sector.first_byte + 1;
        } else {
            data = OtpSectorData(entry, *window, units);
        }

        std::uint32_t die_relative[4], die_index[4];
        BlockNumTranslate(entry.block, nullptr, die_relative, die_index);
        for (std::uint32_t d = 0; d < DieCount(); ++d) {
            if (!CheckDieExist(d, die_index) || !SwitchToDie(d, die_index)) continue;
            ChipEnable(true);
            if (ResetDie()) return kResetFailure[static_cast<int>(op)];
            if (op == OtpOp::Read && i == 0) host->Wait(50000);
            ChipEnable(true);

            for (std::uint32_t c = 0; c < otp.entry_cmd_count && c < sizeof(otp.entry_cmds); ++c)
                CommandCycle(otp.entry_cmds[c]);
            CommandCycle(op == OtpOp::Program ? 0x80 : 0x00);
            if (m_devparms_p->flags_1 & 0x10000) {
                ChipEnable(false);
                ChipEnable(true);
            }
            OtpAddressCycles(entry.column, entry.page, die_relative);
            if (op == OtpOp::Program) {
                ChipEnable(true);
                PageProgramGang(data, units);
                if (otp.flags & kOtpProgConfirm) CommandCycle(otp.prog_confirm);
            } else if (otp.flags & kOtpReadConfirm) {
                CommandCycle(otp.read_confirm);
            }
            ChipEnable(true);
            host->Pause(5);

            std::uint32_t address_base = ((die_relative[0] << 12) | entry.page) + entry.column;
            if (op == OtpOp::Read) {
                hw::Port16 port = m_nandapi_p->m_SINGLE_SKT_p;
                for (std::uint32_t k = 0; k < units; ++k) {
                    std::uint16_t w = *port;
                    if (bytes_per_unit == 1) {
                        data[k] = static_cast<std::uint8_t>(w);
                    } else {
                        data[2 * k] = static_cast<std::uint8_t>(w >> 8);
                        data[2 * k + 1] = static_cast<std::uint8_t>(w);
                    }
                }
            } else if (op == OtpOp::Verify || op == OtpOp::BlankCheck) {
                *m_compare_mask_p = m_DataCompMask;
                if (op == OtpOp::BlankCheck) *m_compare_data_p = 0xFFFF;
                for (std::uint32_t k = 0; k < units; ++k) {
                    std::uint16_t expected = 0xFFFF;
                    if (op == OtpOp::Verify) {
                        expected = PageWordAt(data, k);
                        *m_compare_data_p = expected;
                    }
                    std::uint16_t word = *m_nandapi_p->m_GANG_SKT_p;
                    if (word == 0) continue;
                    AlgorithmTypes::DEV_OP_E dev_op = op == OtpOp::Verify ? AlgorithmTypes::DEV_OP_VERIFY
                                                                         : AlgorithmTypes::DEV_OP_BLANKCHECK;
                    if (MisCompare(dev_op, word & 0xFF, address_base + k, expected) == 0)
                        return op == OtpOp::Verify ? 11 : 3;
                }
            }
        }
    }
    if (op == OtpOp::BlankCheck) dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
    return 0;
}

int StdNand::ProgramOTP(ImagePageInfo& window) { return OtpPass(OtpOp::Program, &window); }

int StdNand::VerifyOTP(ImagePageInfo& window) { return OtpPass(OtpOp::Verify, &window); }

int StdNand::ReadOTP(ImagePageInfo& window) { return OtpPass(OtpOp::Read, &window); }

int StdNand::BlankCheckOTP()
{
    dbgprintf("StdNand::BlankCheckOTP()\n");
    return OtpPass(OtpOp::BlankCheck, nullptr);
}
