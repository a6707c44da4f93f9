// Power-up with its bad-block scan and the scheme's notifications,
// identification, and power-down with its re-scan of the marks.
#include <cstdio>
#include <cstring>
#include <string>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

namespace {

// The one adapter model on which pin 179 is not driven.
constexpr std::uint32_t kAdapterWithout179 = 625;

}  // namespace

void StdNand::RequireInitialized(std::uint16_t line)
{
    if (!m_nandapi_p || !m_bb_mgr_p || !m_DieInfo_p) Raise(553, line, "Initialization failed");
}

int StdNand::PowerUp()
{
    dbgprintf("StdNand::PowerUp\n");
    SetUpPrePowerUp();
    FlashProgAPI* api = m_flash_progapi_p;
    const DEVPARMS& d = *m_devparms_p;
    if (d.flags_3 & 0x80000000u) {
        api->Supply3Set(d.supply_3, false);
        api->Supply1Set(d.supply_1, false);
    } else {
        api->Supply1Set(d.supply_1, false);
        api->Supply3Set(d.supply_3, false);
    }
    api->Supply2Set(d.supply_2, true);
    SetUpPostPowerUp();
    m_fd_start_pos = ~static_cast<std::uint64_t>(0);
    return 0;
}

void StdNand::SetUpPrePowerUp()
{
    dbgprintf("StdNand::SetUpPrePowerUp\n");
    RequireInitialized(__LINE__);
    m_DisabledDuts = 0;
    m_PowerUpFlags = 0xFF;
    m_ChipECC = 0xF0;
    for (auto& budget : m_BlkErrBudget) budget = 0xFFFFFFFFu;
    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    if (m_nandapi_p->SpeedUpInstalled()) SetUpPageEngine();
    m_nandapi_p->InitPins(m_pinCE, m_pinWE, m_pinRE, m_pinALE, m_pinCLE);

    FlashProgAPI* api = m_flash_progapi_p;
    if (api->IsPinSupported(m_pinSE)) api->PinSet(m_pinSE, PIN_LOW, 0, 0);
    api->PinSet(PIN_WP, PIN_LOW, 0, 0);
    if (m_devparms_p->adapter_code != kAdapterWithout179) api->PinSet(PIN_ADAPTER_179, PIN_LOW, 0, 0);
    m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
}

void StdNand::SetUpPostPowerUp()
{
    dbgprintf("StdNand::SetUpPostPowerUp\n");
    cpu::SpinLoop(10000);
    SwitchToDie(0, nullptr);
    FlashProgAPI* api = m_flash_progapi_p;
    api->PinSet(PIN_WP, PIN_HIGH, 0, 0);
    if (m_devparms_p->adapter_code != kAdapterWithout179) api->PinSet(PIN_ADAPTER_179, PIN_LOW, 0, 0);
    m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
    api->PowerStateSet(true);
    delay(10);

    if (ResetDevice()) Raise(553, __LINE__, "Unknown error calling ResetDie");
    if (!m_SafetyIDCheckOff) IDCheckLoop(256);
    if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p) != 0)
        Raise(553, __LINE__, "Unknown error calling BadBlockMemUpdate");

    BadBlockMgr& scheme = *m_bb_mgr_p;
    m_MarkBadAnswer = scheme.GetBlocksToMarkBad(m_MarkBadCount, m_MarkBadList, m_MarkPage_p, &m_MarkPages);
    if (m_MarkBadAnswer != 2) {
        if (m_ScanTimeTable_p) Raise(553, __LINE__, "Memory Leak Detected");
        m_ScanTimeTable_p = new std::uint8_t[m_DevBlocks];
        std::memcpy(m_ScanTimeTable_p, m_PrimaryBadBlockInfo_p, m_DevBlocks);
        AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p);
    }
    scheme.NewDevicesNotify();
    for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
        const std::uint8_t entry = m_PrimaryBadBlockInfo_p[b];
        if (entry && scheme.ReportBadBlock(entry, b) != 0)
            Raise(553, __LINE__, "Unknown error calling ReportBadBlock");
    }
    scheme.ReportBackBadBlock(m_PrimaryBadBlockInfo_p);
    scheme.PostBadBlockInfo();
    if (scheme.BadBlocksReadNotify())
        Raise(553, __LINE__, "unexpected number or position of bad blocks see eventlog");
    if (ResetDevice()) Raise(553, __LINE__, "Unknown error calling ResetDie");
    PreProgVeriBlocksFlagRestore();
}

std::uint16_t StdNand::ReadIDByte(std::uint16_t expected)
{
    *m_compare_data_p = expected;
    return *m_nandapi_p->m_GANG_SKT_p & 0xF;
}

void StdNand::SendReadID()
{
    if (m_devparms_p->flags_3 & 0x2) {
        CommandCycle(0x90);
        AddressCycle(0x00);
    }
    CommandCycle(0x90);
    AddressCycle(0x00);
}

int StdNand::IDCheck()
{
    dbgprintf("StdNand::IDCheck()\n");
    RequireInitialized(__LINE__);
    SwitchToDie(0, nullptr);
    bool ok = true;
    const DEVPARMS& d = *m_devparms_p;
    for (std::uint32_t die = 0; die < DieCount() && ok; ++die) {
        SwitchToDie(static_cast<int>(die), nullptr);
        m_nandapi_p->PinSet(m_pinCE, PIN_LOW);
        SendReadID();
        *m_compare_mask_p = m_DataCompMask;
        std::uint16_t mask = ReadIDByte(d.id_word_1);
        if (mask && !MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<std::uint8_t>(mask), 0, d.id_word_1))
            ok = false;
        if (ok) {
            const std::uint16_t second = m_DieIdWord2;
            mask = ReadIDByte(second);
            if (mask && !MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<std::uint8_t>(mask), 0, second))
                return 0;
        }
        for (int k = 0; k < m_ExtraIDCount && ok; ++k) {
            mask = ReadIDByte(m_ExtraID[k]);
            if (mask && !MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<std::uint8_t>(mask),
                                    0xED00u + static_cast<std::uint32_t>(k), m_ExtraID[k]))
                return 0;
        }
    }
    if (ResetDevice()) return 0;
    return ok ? 1 : 0;
}

bool StdNand::IDCheckLoop(int count)
{
    char text[80];
    std::snprintf(text, sizeof text, "StdNand::IDCheckLoop: count = %d", count);
    m_flash_progapi_p->EvtLogPost(text);
    SwitchToDie(0, nullptr);
    *m_compare_mask_p = m_DataCompMask;
    bool ok = true;
    const DEVPARMS& d = *m_devparms_p;
    for (std::uint32_t die = 0; die < DieCount() && ok; ++die) {
        SwitchToDie(static_cast<int>(die), nullptr);
        for (int k = 0; k < count; ++k) {
            m_nandapi_p->PinSet(m_pinCE, PIN_LOW);
            SendReadID();
            m_nandapi_p->SetDataPins((k & 1) ? 0 : 0xFFFF, true);
            // A reset's busy wait in the previous turn left the status mask.
            *m_compare_mask_p = m_DataCompMask;
            std::uint16_t expected = d.id_word_1;
            std::uint16_t mask = ReadIDByte(expected);
            if (!mask) {
                expected = m_DieIdWord2;
                mask = ReadIDByte(expected);
            }
            if (mask) {
                if (!MisCompare(AlgorithmTypes::DEV_OP_IDCHECK, static_cast<std::uint8_t>(mask), 0, expected))
                    ok = false;
                std::string line = "StdNand::IDCheckLoop(): failed on socket(s): ";
                for (int dut = 3; dut >= 0; --dut)
                    if (mask & (1u << dut)) line += std::to_string(4 - dut) + ", ";
                m_flash_progapi_p->EvtLogPost(line.c_str());
            }
            if ((d.flags_2 & 0x2) && ResetDie()) ok = false;
            if (!ok) break;
            m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
        }
    }
    m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
    if (ResetDevice()) return false;
    return ok;
}

int StdNand::PowerDown()
{
    dbgprintf("StdNand::PowerDown()\n");
    RequireInitialized(__LINE__);
    FlashProgAPI* api = m_flash_progapi_p;
    SwitchToDie(0, nullptr);
    ResetDevice();
    std::uint8_t changed = 0;
    if (m_CheckBBMarkInFile && api->SysEvtChk() == 0 && BadBlockMemUpdate(m_SecondaryBadBlockInfo_p) == 0) {
        if (m_MarkBadAnswer != 2 && (m_MarkBadAnswer == 1 || m_ReadDone))
            AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p);
        m_ReadDone = false;
        const std::uint8_t active = static_cast<std::uint8_t>(LM_Phapi::ActiveDUTMaskGet());
        for (std::uint32_t b = 0; b < m_DevBlocks; ++b) {
            const std::uint8_t was = m_PrimaryBadBlockInfo_p[b];
            const std::uint8_t now = m_SecondaryBadBlockInfo_p[b];
            const std::uint8_t differs = static_cast<std::uint8_t>((was ^ now) & active);
            if (!differs) continue;
            char text[100];
            std::snprintf(text, sizeof text, "Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n",
                          static_cast<int>(b), was, now);
            api->EvtLogPost(text);
            changed |= differs;
        }
    }
    if (changed) MisCompare(AlgorithmTypes::DEV_OP_READ, changed, 0, 0);

    std::memset(m_PrimaryBadBlockInfo_p, 0, m_DevBlocks);
    std::memset(m_SecondaryBadBlockInfo_p, 0, m_DevBlocks);
    delete[] m_ScanTimeTable_p;
    m_ScanTimeTable_p = nullptr;
    if (m_MarkPage_p) std::memset(m_MarkPage_p, 0xFF, m_FullPageBytes);
    m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_MarkBadCount, m_MarkBadList);

    m_nandapi_p->PinSet(m_pinCE, PIN_HIGH);
    api->PinSet(PIN_WP, PIN_LOW, 0, 0);
    cpu::SpinLoop(1000);
    api->PowerStateSet(false);
    api->Supply1Set(0, false);
    api->Supply2Set(0, false);
    api->Supply3Set(0, true);
    if (m_nandapi_p->SpeedUpInstalled()) m_nandapi_p->FD_Reset();
    return 0;
}
