// Page routines: translation, transfers to all sockets or one, program
// status, the standard read sequence and the compares with their bit-error
// tolerance.
#include <cstdio>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

namespace {

unsigned BitCount(std::uint32_t v)
{
    unsigned n = 0;
    for (; v; v &= v - 1) ++n;
    return n;
}

}  // namespace

int StdNand::GetProgResult(std::uint32_t block, std::uint32_t* /*dieRelative*/, std::uint32_t page)
{
    // Status bits 7 (not protected), 6 (ready) and 0 (fail) only; 1, 1, 0 expected.
    *m_compare_data_p = static_cast<std::uint16_t>(m_ReadyBit | 0x80);
    *m_compare_mask_p = static_cast<std::uint16_t>(~(m_ReadyBit | 0x81));
    std::uint16_t mask = 0;
    if ((m_devparms_p->flags_3 & 0x4) || !m_nandapi_p->SpeedUpInstalled()) {
        cpu::SpinLoop(m_uSdelayBusyPoll * 10);
        mask = PollProgramStatus();
        if (!mask) return 0;
    } else {
        mask = PageEngineProgResult();
        if (!mask) return 0;
    }
    dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(block), static_cast<int>(page));
    return MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, static_cast<std::uint8_t>(mask & 0xFF),
                      DeviceAddrCompute(block, page), *m_compare_data_p)
               ? 0
               : 6;
}

int StdNand::ProgStatusCheck()
{
    CommandCycle(0x70);
    *m_compare_data_p = static_cast<std::uint16_t>(m_ReadyBit | 0x80);
    *m_compare_mask_p = static_cast<std::uint16_t>(~(m_ReadyBit | 0x81));
    std::uint16_t mask = PollProgramStatus(false);
    if (!mask) return 0;
    return MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, static_cast<std::uint8_t>(mask & 0xFF), 0, *m_compare_data_p) ? 0
                                                                                                                   : 6;
}

std::uint16_t StdNand::PollProgramStatus(bool issue_status)
{
    if (issue_status) CommandCycle(0x70);
    std::uint16_t mask = 0;
    for (std::uint32_t n = 0; n < m_devparms_p->prog_poll_count; ++n) {
        mask = *m_nandapi_p->m_GANG_SKT_p;
        if (!mask) return 0;
        if (m_devparms_p->flags_3 & 0x2) CommandCycle(0x70);
        cpu::SpinLoop(10);
    }
    return mask;
}

void StdNand::PageProgramGang(const std::uint8_t* buffer, std::uint32_t words)
{
    if (m_DataWidth == 16) {
        m_nandapi_p->DataWriteBuff16(reinterpret_cast<const std::uint16_t*>(buffer), words);
    } else if (m_devparms_p->flags_1 & 0x10) {
        cpu::InterruptGuard masked;
        m_nandapi_p->DataWriteBuff8(buffer, words);
    } else {
        m_nandapi_p->DataWriteBuff8(buffer, words);
    }
}

std::uint16_t StdNand::PageWordAt(const std::uint8_t* buffer, std::uint32_t index) const
{
    // A socket without data is switched off for the page; it gets the erased value.
    if (!buffer) return m_DataWidth == 16 ? 0xFFFF : 0xFF;
    if (m_DataWidth == 16) return static_cast<std::uint16_t>((buffer[2 * index] << 8) | buffer[2 * index + 1]);
    return buffer[index];
}

void StdNand::PageProgramSet(std::uint8_t* const buffer[4], std::uint32_t words)
{
    NANDHardwareAPI& hw = *m_nandapi_p;
    for (std::uint32_t j = 0; j < words; ++j) {
        for (int s = 0; s < 4; ++s) *hw.m_SKT_WR_REG[s] = PageWordAt(buffer[s], j);
        std::uint16_t select = *hw.m_SKT_SEL_REG;
        *hw.m_SKT_SEL_REG = 0xFFFF;
        *hw.m_GANG_SKT_p = 0;
        *hw.m_SKT_SEL_REG = select;
        for (int s = 0; s < 4; ++s) *hw.m_SKT_WR_REG[s] = 0;
    }
}

int StdNand::PageProgramDut(int socket, std::uint32_t block, std::uint32_t* dieRelative, int page,
                            const std::uint8_t* buffer, std::uint32_t words)
{
    bool disabled[4];
    m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
    DisableAllDutsExcept(socket, disabled);
    m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
    m_nandapi_p->PinSet(m_pinCE, PIN_LOW);

    const std::uint32_t polls = m_devparms_p->prog_poll_count;
    int result;
    if (BlkAddSet(0x80, false, block, dieRelative, static_cast<std::uint32_t>(page), polls, false) != 0) {
        result = 2;
    } else if (m_flash_progapi_p->SysEvtChk() != 0) {
        result = 1;
    } else {
        PageProgramGang(buffer, words);
        CommandCycle(0x10);
        cpu::SpinLoop(10);
        BusyWait(static_cast<int>(polls), AlgorithmTypes::DEV_OP_PROGRAM,
                 DeviceAddrCompute(block, static_cast<std::uint32_t>(page)), false);
        result = 0;
    }

    for (int i = 0; i < 4; ++i) {
        std::uint8_t number = static_cast<std::uint8_t>(BadBlockMgr::SocketNumChange(static_cast<std::uint16_t>(i + 1)));
        m_flash_progapi_p->SocketStateGet(number);
        if (i != socket && disabled[i]) m_flash_progapi_p->SocketStateSet(1, number);
    }
    m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
    m_nandapi_p->PinSet(m_pinCE, PIN_LOW);
    return result;
}

int StdNand::BlockNumTranslate(std::uint32_t block, std::uint32_t* physical, std::uint32_t* dieRelative,
                               std::uint32_t* dieIndex)
{
    bool inside = false;
    if (physical) inside = block < m_bb_mgr_p->NumBlocksProgGet() || block < m_bb_mgr_p->NumBlocksReadGet();

    std::uint32_t value[4];
    for (int s = 0; s < 4; ++s) {
        value[s] = (physical && !inside) ? physical[s] : block;
        dieRelative[s] = value[s];
        if (physical) physical[s] = value[s];
        if (dieIndex) dieIndex[s] = 0;
    }
    if (physical && inside) m_bb_mgr_p->BlockNumTranslate(block, value);

    m_UnmappedDuts = 0;
    for (int s = 0; s < 4; ++s) {
        if (physical) physical[s] = value[s];
        // Not placed on this socket (0xFFFFFFFF) or beyond the device: the
        // page routines give that socket nothing rather than wrap the row.
        if (value[s] >= m_DevBlocks) m_UnmappedDuts |= static_cast<std::uint8_t>(1u << s);
        dieRelative[s] = value[s];
        for (std::uint32_t d = 0; d < DieCount(); ++d) {
            if (value[s] >= m_DieInfo_p[d].first_block && value[s] <= m_DieInfo_p[d].last_block) {
                if (dieIndex) dieIndex[s] = d;
                if (m_devparms_p->flags_3 & 0x1000) dieRelative[s] = value[s] - m_DieInfo_p[d].first_block;
                break;
            }
        }
    }
    return 1;
}

std::uint8_t StdNand::CheckDutlife(std::uint32_t mode, std::uint8_t* const buffer[4])
{
    std::uint8_t result;
    if (mode == BadBlockMgr::DATA_MODE_COMMON) {
        result = buffer[0] ? 0xFF : 0;
    } else {
        int present = 0;
        for (int s = 0; s < 4; ++s) present += buffer[s] ? 1 : 0;
        if (present == 4) {
            result = 0xFF;
        } else if (present == 0) {
            result = 0;
        } else {
            std::uint8_t active = static_cast<std::uint8_t>(LM_Phapi::ActiveDUTMaskGet());
            std::uint8_t mask = active;
            for (int s = 0; s < 4; ++s)
                if (!buffer[s]) mask &= static_cast<std::uint8_t>(~(1u << s));
            result = mask == active ? 0xFF : mask;
        }
    }
    if (result && m_UnmappedDuts) {
        std::uint8_t active = static_cast<std::uint8_t>(LM_Phapi::ActiveDUTMaskGet());
        if (active & m_UnmappedDuts) {
            std::uint8_t with_data = result == 0xFF ? active : result;
            result = static_cast<std::uint8_t>(with_data & ~m_UnmappedDuts & 0xF);
        }
    }
    return result;
}

void StdNand::GenerateDevAddr(const std::uint32_t* dieRelative, std::uint32_t page, std::uint32_t address[5])
{
    std::uint32_t w[3] = {0, 0, 0};
    for (int s = 0; s < 4; ++s) {
        std::uint32_t row = page + dieRelative[s] * m_PagesPerBlk;
        for (int k = 0; k < 3; ++k) w[k] |= ((row >> (8 * k)) & 0xFF) << (8 * s);
    }
    if (m_AleStyle <= 1) {
        address[0] = 0; address[1] = w[0]; address[2] = w[1]; address[3] = w[2]; address[4] = 0;
    } else if (m_AleStyle <= 7) {
        address[0] = 0; address[1] = 0; address[2] = w[0]; address[3] = w[1]; address[4] = w[2];
    }
}

void StdNand::GetDutsValue(std::uint16_t out[4])
{
    for (int s = 0; s < 4; ++s) {
        if (!m_SKT_RD_REG[s]) m_SKT_RD_REG[s] = hw::Reg16(m_flash_progapi_p->HwResourceGet(13 + s));
        out[s] = *m_SKT_RD_REG[s];
    }
}

int StdNand::PageReadStd(std::uint32_t block, std::uint32_t* dieRelative, std::uint32_t page)
{
    const std::uint32_t flags_1 = m_devparms_p->flags_1;
    if (!(flags_1 & 0x11)) return BlkAddSet(0x00, true, block, dieRelative, page, m_read_timeout, false) ? 1 : 0;
    if (BlkAddSet(0x00, false, block, dieRelative, page, m_read_timeout, false)) return 1;
    CommandCycle(0x30);
    if (BusyWait(static_cast<int>(m_read_timeout), AlgorithmTypes::DEV_OP_READ, DeviceAddrCompute(block, page), true))
        return 1;
    CommandCycle(0x00);
    if (flags_1 & 0x10) CommandCycle(0x30);
    cpu::SpinLoop(10);
    return 0;
}

int StdNand::PageVerifyGang(std::uint32_t block, std::uint32_t page, const std::uint8_t* data, std::uint32_t words)
{
    *m_compare_mask_p = m_DataCompMask;
    std::uint32_t out[4] = {0, 0, 0, 0};
    std::uint16_t mask;
    if (m_ErrBitsAllowed == 0) {
        mask = m_DataWidth == 16 ? m_nandapi_p->DataCompareBuff16(reinterpret_cast<const std::uint16_t*>(data), words)
                            : m_nandapi_p->DataCompareBuff8(data, words);
    } else {
        int limit = static_cast<int>(m_ErrBitsAllowed);
        mask = m_DataWidth == 16 ? m_nandapi_p->DataCompareBuff16(reinterpret_cast<const std::uint16_t*>(data), words, limit, out)
                                 : m_nandapi_p->DataCompareBuff8(data, words, limit, out);
        int counts[4];
        for (int s = 0; s < 4; ++s) counts[s] = static_cast<int>(out[s] >> 24);
        ProcessVerifyBitFail(block, page, 0, counts);
    }
    mask &= 0xFF;
    if (!mask) return 0;
    std::uint8_t left = MisCompare(AlgorithmTypes::DEV_OP_VERIFY, static_cast<std::uint8_t>(mask),
                                   DeviceAddrCompute(block, page), *m_compare_data_p);
    if (m_ErrBitsAllowed != 0) {
        for (int s = 0; s < 4; ++s) {
            if (!(mask & (1u << s))) continue;
            char text[160];
            std::snprintf(text, sizeof text,
                          "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", s,
                          static_cast<int>(out[s] >> 24), static_cast<int>(out[s] & 0xFFFFFF),
                          static_cast<int>(block), static_cast<int>(page));
            m_flash_progapi_p->EvtLogPost(text);
        }
    }
    return left ? 0 : 11;
}

int StdNand::PageVerifySet(std::uint32_t block, std::uint32_t page, std::uint8_t* const buffer[4],
                           std::uint32_t words)
{
    NANDHardwareAPI& hw = *m_nandapi_p;
    *m_compare_mask_p = m_DataCompMask;
    const std::uint16_t word_mask = m_DataWidth == 16 ? 0xFFFF : 0xFF;
    int counts[4] = {0, 0, 0, 0};
    std::uint8_t failed = 0;

    for (std::uint32_t j = 0; j < words; ++j) {
        std::uint16_t expected[4];
        for (int s = 0; s < 4; ++s) {
            expected[s] = PageWordAt(buffer[s], j);
            *hw.m_SKT_WR_REG[s] = expected[s];
        }
        std::uint16_t legacy = *hw.m_LEGACY_REG;
        *hw.m_LEGACY_REG = static_cast<std::uint16_t>(legacy | 0x0008);
        std::uint16_t differs = *hw.m_GANG_SKT_p;
        *hw.m_LEGACY_REG = legacy;
        for (int s = 0; s < 4; ++s) *hw.m_SKT_WR_REG[s] = 0;

        // A socket already reported for this page is not looked at again.
        differs &= static_cast<std::uint16_t>(~failed & 0xF);
        if (!differs) continue;

        std::uint8_t failing = 0;
        for (int s = 0; s < 4; ++s) {
            if (!(differs & (1u << s))) continue;
            if (static_cast<std::uint32_t>(counts[s]) <= m_ErrBitsAllowed) {
                std::uint16_t read = *m_SKT_RD_REG[s];
                counts[s] += static_cast<int>(BitCount((expected[s] ^ read) & word_mask));
            }
            std::uint32_t f = static_cast<std::uint32_t>(counts[s]);
            if (f > m_ErrBitsAllowed || f > m_BlkErrBudget[s]) failing |= static_cast<std::uint8_t>(1u << s);
        }
        if (!failing) continue;

        // The failing sockets are charged to their block budget now, once.
        int charge[4];
        for (int s = 0; s < 4; ++s) charge[s] = (failing & (1u << s)) ? counts[s] : 0;
        std::uint16_t m = ProcessVerifyBitFail(block, page, 0, charge);
        if (!m) continue;
        failed |= static_cast<std::uint8_t>(m & 0xF);
        if (m_ErrBitsAllowed != 0) {
            for (int s = 0; s < 4; ++s) {
                if (!(m & (1u << s))) continue;
                char text[160];
                std::snprintf(text, sizeof text,
                              "Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", s,
                              counts[s], static_cast<int>(j), static_cast<int>(block), static_cast<int>(page));
                m_flash_progapi_p->EvtLogPost(text);
            }
        }
        if (!MisCompare(AlgorithmTypes::DEV_OP_VERIFY, static_cast<std::uint8_t>(m & 0xFF),
                        DeviceAddrCompute(block, page) + j, 0))
            return 11;
    }

    // The sockets that passed with bit errors are charged once, at the page's end.
    int charge[4];
    bool any = false;
    for (int s = 0; s < 4; ++s) {
        charge[s] = (failed & (1u << s)) ? 0 : counts[s];
        any = any || charge[s] > 0;
    }
    if (any) ProcessVerifyBitFail(block, page, 0, charge);
    return 0;
}

std::uint16_t StdNand::ProcessVerifyBitFail(std::uint32_t block, std::uint32_t page, std::uint16_t mask,
                                            const int* counts)
{
    std::uint16_t result;
    std::uint32_t count[4] = {0, 0, 0, 0};
    std::uint8_t looked = 0;
    if (!counts) {
        const std::uint32_t c = *m_nandapi_p->m_SM_BITERR_REG;
        if (c == 0) return mask;
        result = mask;
        for (int s = 0; s < 4; ++s) {
            if ((mask & (1u << s)) && !(mask & (1u << (s + 4)))) {
                looked |= static_cast<std::uint8_t>(1u << s);
                count[s] = (c >> (4 * s)) & 0xF;
            }
        }
    } else {
        result = 0;
        for (int s = 0; s < 4; ++s) {
            if (counts[s] > 0) {
                looked |= static_cast<std::uint8_t>(1u << s);
                count[s] = static_cast<std::uint32_t>(counts[s]);
            }
        }
    }

    for (int s = 0; s < 4; ++s) {
        if (!(looked & (1u << s))) continue;
        const std::uint32_t f = count[s];
        const int shown = 4 - s;
        char text[200];
        if (f <= m_ErrBitsAllowed && f <= m_BlkErrBudget[s]) {
            result = static_cast<std::uint16_t>(result & ~(1u << s));
            dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", static_cast<int>(block),
                      static_cast<int>(page), shown, static_cast<int>(f));
        } else {
            result = static_cast<std::uint16_t>(result | (1u << s));
            std::snprintf(text, sizeof text, "Verify blk %d page %d - fail Skt%d (%d bit-errors)",
                          static_cast<int>(block), static_cast<int>(page), shown, static_cast<int>(f));
            m_flash_progapi_p->EvtLogPost(text);
        }
        if (m_BlkErrBudget[s] >= f) {
            m_BlkErrBudget[s] -= f;
        } else {
            std::snprintf(text, sizeof text,
                          "Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this "
                          "block)",
                          static_cast<int>(block), static_cast<int>(page), shown, static_cast<int>(f),
                          static_cast<int>(m_BlkErrBudget[s]));
            m_flash_progapi_p->EvtLogPost(text);
            m_BlkErrBudget[s] = 0;
        }
    }
    return result;
}
