// The page engine ("SM"), the image stream controller and the FPGA self
// tests of the speed-up and Flux-Drive FPGAs.  Every wait is a counted poll
// of a status register.
#include <cstdio>
#include <cstdlib>

#include "ByteOrder.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "ose.h"

namespace {

const char kFile[] = "NANDAPI";

// m_SM_CTRL_REG
constexpr std::uint32_t kEngineBusy = 0x1;
constexpr std::uint32_t kStartProgram = 0x0100;
constexpr std::uint32_t kStartCompareA = 0x0200;
constexpr std::uint32_t kStartCompareB = 0x0400;
constexpr std::uint32_t kEngineReset = 0x10000;
constexpr std::uint32_t kInputFromBuffer = 0x20000;
// m_SM_XFER_REG, m_SM_CFG_REG
constexpr std::uint32_t kSecondSet = 0x20000000;
constexpr std::uint32_t kInterleavedVerify = 0x20;
// m_MS_CTRL_REG
constexpr std::uint32_t kStreamBusy = 0x400;
constexpr std::uint32_t kStreamErrors[] = {0x800, 0x1000, 0x2000};
constexpr std::uint32_t kStreamBuffer = 0x4000;
constexpr std::uint32_t kStreamLoad = 0x20000;
constexpr std::uint32_t kStreamWrap = 0x800000;
constexpr std::uint32_t kStreamPagesMask = 0x3Fu << 24;
constexpr std::uint32_t kStreamMuxMask = 0xC0000000u;
constexpr std::uint32_t kStreamMuxEngine = 0x80000000u;

// Poll limits, in register reads.
constexpr std::uint32_t kProgResultReads = 1000001;
constexpr std::uint32_t kVerResultReads = 100001;
constexpr std::uint32_t kStreamPolls = 750000;
// The tick counter advances many times within this many reads; a counter
// that stands still means the engine's clock is dead.
constexpr std::uint32_t kTickReads = 100000;

std::uint32_t StreamPagesField(int pages) { return (static_cast<std::uint32_t>(pages - 1) & 0x3F) << 24; }

}  // namespace

// ---------------------------------------------------------------- set-up

void NANDHardwareAPI::SetFPGADefaults()
{
    *m_SM_CFG_REG = 0;
    *m_SM_XFER_REG = 0;
    *m_SM_DATA_MASK_REG = 0;
    *m_SM_PIN_MASK_REG = 0;
    *m_SM_STROBE_MASK_REG = 0;
    *m_SM_XFER_REG = 0;
    *m_PIN_ROUTE_REG = 0;
    SM_Clear();
    if (IsDUTSpecificCESupported()) ExtPinEnable(false);
    if (*m_SM_CFG_REG != 0 || *m_SM_XFER_REG != 0 || *m_SM_DATA_MASK_REG != 0 || *m_SM_PIN_MASK_REG != 0 ||
        *m_SM_STROBE_MASK_REG != 0 || *m_PIN_ROUTE_REG != 0)
        ExcErrorMsg(32, __LINE__, kFile, "SetFPGADefaults: Register reset fail");
}

void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* p)
{
    m_data_mask = 0;
    std::uint32_t cfg = p->addr_bytes & 0x7;
    if (p->two_byte_read) cfg |= 0x10;
    m_data_width = static_cast<std::uint8_t>(p->data_width);
    if (p->data_width == 8) {
        m_data_mask = 0xFF;
        cfg |= 0x300;
        m_second_buf_offset = m_fpga_revision >= 4 ? 0x4000 : 0x1000;
        m_half_page_ram = 0x2400;
    } else if (p->data_width == 16) {
        m_data_mask = 0xFFFF;
        cfg |= 0x400;
        m_second_buf_offset = m_fpga_revision >= 4 ? 0x1000 : 0x800;
        m_half_page_ram = 0x1200;
    } else {
        ExcErrorMsg(32, __LINE__, kFile, "unsupported data width");
    }
    cfg |= (p->wait_states & 0x7) << 12;

    // The RAM write between the register write and its read-back settles the bus.
    *m_SM_CFG_REG = cfg;
    *m_FPGA_BRAM_p = 0;
    if (*m_SM_CFG_REG != cfg) ExcErrorMsg(32, __LINE__, kFile, "SM_COUNT_REG verify fail");
    const std::uint32_t size = p->page_size & 0xFFFF;
    *m_SM_XFER_REG = size;
    *m_FPGA_BRAM_p = 0;
    if (*m_SM_XFER_REG != size) ExcErrorMsg(32, __LINE__, kFile, "m_SM_START_ADDR_REG verify fail");

    const std::uint32_t cfg_back = *m_SM_CFG_REG;
    const std::uint32_t xfer_back = *m_SM_XFER_REG;
    dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
              static_cast<int>(xfer_back & 0xFFFF), static_cast<int>(cfg_back & 0x7),
              static_cast<int>((cfg_back >> 4) & 1), static_cast<int>((cfg_back >> 12) & 0x7));

    if ((m_fpga_version == 0xF110 || m_fpga_version == 0xF111) && m_fpga_revision >= 6) {
        *m_SM_BUSYWAIT_REG = 48 * p->busy_poll_delay;
        dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(*m_SM_BUSYWAIT_REG));
    } else if (p->busy_poll_delay != 0) {
        dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                  static_cast<int>(p->busy_poll_delay));
    }
}

void NANDHardwareAPI::SM_Clear()
{
    *m_SM_CTRL_REG |= kEngineReset;
    const std::uint16_t start = *m_TICK_COUNTER_p;
    for (std::uint32_t n = 0; *m_TICK_COUNTER_p == start; ++n) {
        if (n >= kTickReads) ExcErrorMsg(32, __LINE__, kFile, "Clear: SM busy fail");
    }
    *m_SM_CTRL_REG = 0;
    *m_SM_XFER_REG = 0;
    if (*m_SM_CTRL_REG & kEngineBusy) ExcErrorMsg(32, __LINE__, kFile, "Clear: SM busy fail");
    if (*m_SM_CTRL_REG != 0) ExcErrorMsg(32, __LINE__, kFile, "Clear: SM reset failed");
    if (*SM_COMP_Q_REG != 0) ExcErrorMsg(32, __LINE__, kFile, "Clear: Compare result reset failed");
    if (*m_SM_BITERR_REG != 0) ExcErrorMsg(32, __LINE__, kFile, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetSwitchMask(int mux, int input)
{
    *m_SM_DATA_MASK_REG = m_data_mask;
    *m_SM_PIN_MASK_REG = m_pin_mask;
    *m_SM_STROBE_MASK_REG = m_strobe_mask;
    FD_DataInputSel(input);
    FD_SetBRAM_Mux(mux);
}

void NANDHardwareAPI::SM_ResetSwitchMask()
{
    *m_SM_DATA_MASK_REG = 0;
    *m_SM_PIN_MASK_REG = 0;
    *m_SM_STROBE_MASK_REG = 0;
    FD_DataInputSel(0);
    FD_SetBRAM_Mux(0);
}

void NANDHardwareAPI::SM_SetNandAddr(const std::uint32_t address[5], bool second)
{
    hw::Reg32 set = m_FPGA_BRAM2_p + (second ? 8 : 0);  // the second set 0x20 bytes on
    for (int k = 0; k < 5; ++k) set[k] = address[k];
}

void NANDHardwareAPI::SM_SetInterleavedVerify(bool on)
{
    if (on)
        *m_SM_CFG_REG |= kInterleavedVerify;
    else
        *m_SM_CFG_REG &= ~kInterleavedVerify;
}

// ---------------------------------------------------------------- page transfers

namespace {

// The second page buffer: its own RAM on revision 4 and later and on the
// Flux-Drive FPGA, the upper part of the first RAM before.
hw::Reg32 SecondBuffer(const NANDHardwareAPI& api)
{
    if (api.IsFDSupported() || api.m_fpga_revision >= 4) return api.m_FPGA_BRAM3_p;
    return api.m_FPGA_BRAM_p + 0x1000 / 4;
}

void SetTransfer(NANDHardwareAPI& api, std::uint32_t words, bool second)
{
    std::uint32_t xfer = words & 0xFFFF;
    if (second) xfer |= kSecondSet | (api.m_second_buf_offset << 16);
    *api.m_SM_XFER_REG = xfer;
    if (api.IsFDSupported()) *api.m_SM_BRAM_START_REG = second ? api.m_half_page_ram : 0;
}

}  // namespace

void NANDHardwareAPI::CopyData2BRAM(const std::uint8_t* buffer, bool second, std::uint32_t bytes)
{
    hw::Reg32 to = second ? SecondBuffer(*this) : m_FPGA_BRAM_p;
    const std::uint32_t whole = bytes / 4;
    for (std::uint32_t k = 0; k < whole; ++k) to[k] = LoadBigEndian32(buffer + 4 * k);
    if (bytes % 4) {
        // The last word's bytes past the buffer's end are erased-state padding, not memory beyond it.
        std::uint8_t tail[4] = {0xFF, 0xFF, 0xFF, 0xFF};
        for (std::uint32_t i = 0; i < bytes % 4; ++i) tail[i] = buffer[4 * whole + i];
        to[whole] = LoadBigEndian32(tail);
    }
}

void NANDHardwareAPI::SM_DataWriteBuff8(std::uint32_t words, bool second)
{
    SetTransfer(*this, words, second);
    *m_SM_CTRL_REG |= kStartProgram;
}

int NANDHardwareAPI::SM_DataCompareBuff8(std::uint32_t words, bool second, bool form_a)
{
    SetTransfer(*this, words, second);
    *m_SM_CTRL_REG |= form_a ? kStartCompareA : kStartCompareB;
    return 0;
}

namespace {

// The result byte of a status byte that stayed nonzero.
std::uint8_t FailureByte(std::uint32_t status, const char* who)
{
    if (status & kEngineBusy) {
        dbgprintf("%s: SM timeout\n", who);
        return 0xFF;
    }
    const std::uint32_t duts = (status >> 4) & 0xF;
    if (duts) {
        dbgprintf("%s: DUT timeout, mask 0x%X\n", who, static_cast<unsigned>(duts));
        return static_cast<std::uint8_t>(duts * 0x11);
    }
    dbgprintf("%s: unexpected failure \n", who);
    return 0xFF;
}

void PulseEngineReset(NANDHardwareAPI& api)
{
    *api.m_SM_CTRL_REG |= kEngineReset;
    *api.m_SM_CTRL_REG &= ~kEngineReset;
}

// Reads the status byte until it is 0, at most `reads` times: 0, or the last byte read.
std::uint32_t WaitForEngine(NANDHardwareAPI& api, std::uint32_t reads)
{
    std::uint32_t status = 0;
    for (std::uint32_t n = 0; n < reads; ++n) {
        status = *api.m_SM_CTRL_REG & 0xFF;
        if (status == 0) return 0;
    }
    return status;
}

}  // namespace

std::uint8_t NANDHardwareAPI::SM_ProgData_GetResult()
{
    const std::uint32_t status = WaitForEngine(*this, kProgResultReads);
    if (status == 0) return 0;
    const std::uint8_t result = FailureByte(status, "ProgData_GetResult");
    PulseEngineReset(*this);
    return result;
}

std::uint8_t NANDHardwareAPI::SM_VerData_GetResult()
{
    const std::uint32_t status = WaitForEngine(*this, kVerResultReads);
    std::uint32_t result;
    if (status == 0) {
        result = *SM_COMP_Q_REG;
    } else {
        result = FailureByte(status, "VerData_GetResult");
        result |= *SM_COMP_Q_REG;
        PulseEngineReset(*this);
        result |= *SM_COMP_Q_REG;
    }
    if (result > 0xFF) {
        dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", static_cast<unsigned>(result));
        ExcErrorMsg(32, __LINE__, kFile, "VerData_GetResult: invalid SM_COMP_Q_REG");
    }
    return static_cast<std::uint8_t>(result);
}

void NANDHardwareAPI::FD_StartOp(AlgorithmTypes::DEV_OP_E op, std::uint32_t words, std::uint32_t offset, bool form_a,
                                 bool set_count, bool second)
{
    if (*m_SM_CTRL_REG & kEngineBusy) ExcErrorMsg(32, __LINE__, kFile, "FD_StartOp: SM is busy!");
    if (set_count) {
        const std::uint32_t bytes = m_data_width == 16 ? 2 * words : words;
        *m_MS_COUNT_A_REG = bytes;
        *m_MS_COUNT_B_REG = bytes;
    }
    *m_SM_XFER_REG = (words & 0xFFFF) | (second ? kSecondSet : 0);
    std::uint32_t start = offset % FD_PAGE_RAM_SIZE;
    if (m_data_width == 16) start /= 2;
    *m_SM_BRAM_START_REG = start;
    switch (op) {
    case AlgorithmTypes::DEV_OP_PROGRAM:
        *m_SM_CTRL_REG |= kStartProgram;
        break;
    case AlgorithmTypes::DEV_OP_VERIFY:
    case AlgorithmTypes::DEV_OP_BLANKCHECK:
        *m_SM_CTRL_REG |= form_a ? kStartCompareA : kStartCompareB;
        break;
    default:
        break;
    }
}

void NANDHardwareAPI::FD_DataInputSel(int input)
{
    if (input == 0)
        *m_SM_CTRL_REG &= ~kInputFromBuffer;
    else if (input == 1)
        *m_SM_CTRL_REG |= kInputFromBuffer;
    else
        ExcErrorMsg(32, __LINE__, kFile, "assert failed: false");
}

void NANDHardwareAPI::FD_SetBRAM_Mux(int mux)
{
    if (mux != 0 && mux != 2) ExcErrorMsg(32, __LINE__, kFile, "assert failed: false");
    std::uint32_t v = *m_MS_CTRL_REG & ~kStreamMuxMask;
    if (mux == 2) v |= kStreamMuxEngine;
    *m_MS_CTRL_REG = v;
}

// ---------------------------------------------------------------- image stream

void NANDHardwareAPI::FD_Reset()
{
    FD_MassStorageSetAddrWrapMode(0);
    SM_ResetSwitchMask();
    SD_MassStorageSetNumPages(16);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages)
{
    *m_MS_CTRL_REG = (*m_MS_CTRL_REG & ~kStreamPagesMask) | StreamPagesField(pages);
}

void NANDHardwareAPI::SD_MassStorageLoad(int pages)
{
    const std::uint32_t v = *m_MS_CTRL_REG;
    if (v & kStreamBusy) ExceptionThrow(553, __LINE__, kFile, nullptr);
    *m_MS_CTRL_REG = (v & ~kStreamPagesMask) | StreamPagesField(pages) | kStreamLoad;
}

void NANDHardwareAPI::SD_MassStorageWaitDone()
{
    std::uint32_t n = 0;
    while (*m_MS_CTRL_REG & kStreamBusy) {
        if (++n >= kStreamPolls) ExceptionThrow(553, __LINE__, kFile, nullptr);
    }
    const std::uint32_t v = *m_MS_CTRL_REG;
    for (std::uint32_t flag : kStreamErrors)
        if (v & flag) ExceptionThrow(553, __LINE__, kFile, nullptr);
}

void NANDHardwareAPI::FD_MassStorageSetAddrWrapMode(int on)
{
    if (on)
        *m_MS_CTRL_REG |= kStreamWrap;
    else
        *m_MS_CTRL_REG &= ~kStreamWrap;
}

int NANDHardwareAPI::FD_MassStorageGetCurrentBRAMBuffer() { return (*m_MS_CTRL_REG & kStreamBuffer) ? 1 : 0; }

void NANDHardwareAPI::FD_MassStorageSetBRAMAddr(std::uint32_t offset)
{
    if (*m_MS_CTRL_REG & kStreamBusy) ExceptionThrow(553, __LINE__, kFile, "SM_BUSY\n");
    const std::uint32_t value = 2 * offset;
    *m_MS_BRAM_ADDR_REG = value;
    char text[32];
    for (int i = 0; i < 10; ++i) {
        if (*m_MS_CTRL_REG & kStreamBusy) {
            std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", i);
            ExceptionThrow(553, __LINE__, kFile, text);
        }
    }
    for (int i = 0; i < 10000; ++i) {
        if ((*m_MS_BRAM_ADDR_REG ^ value) & ~0x7u) {
            std::snprintf(text, sizeof text, "i=%03d\n", i);
            ExceptionThrow(553, __LINE__, kFile, text);
        }
    }
}

void NANDHardwareAPI::FD_CopyBRAMBuffer(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t offset,
                                        bool set_count)
{
    if (bytes % 4) ExcErrorMsg(32, __LINE__, kFile, "assert failed: (nBytes%4)==0");
    if (offset % 4) ExcErrorMsg(32, __LINE__, kFile, "assert failed: (byte_addr%4)==0");
    if (set_count) {
        *m_MS_COUNT_A_REG = bytes;
        *m_MS_COUNT_B_REG = bytes;
    }
    for (std::uint32_t k = 0; k < bytes / 4; ++k) {
        offset %= FD_PAGE_RAM_SIZE;
        StoreBigEndian32(destination + 4 * k, m_FD_PAGE_RAM_p[offset / 4]);
        offset += 4;
    }
}

// ---------------------------------------------------------------- self tests

void NANDHardwareAPI::FPGARegisterTest()
{
    dbgprintf("FPGARegisterTest\n");
    // Kept from call to call: each run starts where the last one stopped.
    static std::uint16_t s_words[11] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                        0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
    const hw::Reg16 regs[7] = {m_COMPARE_DATA_p, m_SKT_WR_REG[0], m_SKT_WR_REG[1], m_SKT_WR_REG[2],
                               m_SKT_WR_REG[3],  m_SKT_SEL_REG,   m_AUX_REG};
    std::uint16_t saved[7];
    for (int r = 0; r < 7; ++r) saved[r] = *regs[r];

    int code = 0;
    for (int pass = 0; pass < 1000; ++pass) {
        for (int k = 0; k < 4; ++k) {
            for (int r = 0; r < 7; ++r) *regs[r] = s_words[k + r];
            for (int r = 0; r < 7; ++r) {
                std::uint16_t got = *regs[r];
                std::uint16_t want = s_words[k + r];
                if (r == 6) {  // the auxiliary register holds 8 bits
                    got &= 0xFF;
                    want &= 0xFF;
                }
                if (got != want) code = r + 1;
            }
        }
        for (std::uint16_t& w : s_words) ++w;
    }
    for (int r = 0; r < 7; ++r) *regs[r] = saved[r];
    if (code) {
        char text[48];
        std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d\n", code);
        ExcErrorMsg(32, __LINE__, kFile, text);
    }
    FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM()
{
    dbgprintf("FPGATest_BRAM\n");
    static const std::uint32_t kPattern[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                              0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
    const bool fd = IsFDSupported();
    const bool second = !fd && m_fpga_revision >= 4;
    // The Flux-Drive page RAM is tested over all of its 4608 words, so the
    // pattern covers as many (the repeated pattern, randomised as the rest).
    const std::uint32_t page_ram_words = FD_PAGE_RAM_SIZE / 4;
    const std::uint32_t pattern_words = fd ? page_ram_words : 4096;
    auto* pattern = static_cast<std::uint32_t*>(m_flashapi_p->Malloc(pattern_words * 4));
    if (!pattern) ExceptionThrow(553, __LINE__, kFile, "No enough memory for FPGATest_BRAM");
    for (std::uint32_t j = 0; j < pattern_words; ++j) pattern[j] = kPattern[j % 8];

    const hw::Reg32 first = m_FPGA_BRAM_p;
    const hw::Reg32 other = m_FPGA_BRAM3_p;
    const hw::Reg32 address_ram = m_FPGA_BRAM2_p;
    int code = 0;

    for (std::uint32_t i = 0; i < 1000 && code == 0; ++i) {
        if (fd) {
            for (std::uint32_t j = 0; j < page_ram_words; ++j) first[j] = i * j;
            for (std::uint32_t j = 0; j < page_ram_words && code == 0; ++j)
                if (first[j] != i * j) code = 2;
            continue;
        }
        for (std::uint32_t j = 0; j < 2048; ++j) first[j] = i * j;
        if (second)
            for (std::uint32_t j = 0; j < 2048; ++j) other[j] = (i + 1) * j;
        for (std::uint32_t j = 0; j < 2048 && code == 0; ++j)
            if (first[j] != i * j) code = 1;
        if (second)
            for (std::uint32_t j = 0; j < 2048 && code == 0; ++j)
                if (other[j] != (i + 1) * j) code = 2;
    }

    for (int pass = 0; pass < 100 && code == 0; ++pass) {
        if (fd) {
            for (std::uint32_t j = 0; j < page_ram_words; ++j) first[j] = pattern[j];
            for (std::uint32_t j = 0; j < page_ram_words && code == 0; ++j)
                if (first[j] != pattern[j]) code = 3;
        } else {
            for (std::uint32_t j = 0; j < 2048; ++j) first[j] = pattern[j];
            for (std::uint32_t j = 0; j < 16; ++j) address_ram[j] = pattern[j];
            if (second)
                for (std::uint32_t j = 0; j < 2048; ++j) other[j] = pattern[2048 + j];
            for (std::uint32_t j = 0; j < 2048 && code == 0; ++j)
                if (first[j] != pattern[j]) code = 50;
            for (std::uint32_t j = 0; j < 16 && code == 0; ++j)
                if (address_ram[j] != pattern[j]) code = 51;
            if (second)
                for (std::uint32_t j = 0; j < 2048 && code == 0; ++j)
                    if (other[j] != pattern[2048 + j]) code = 52;
        }
        for (std::uint32_t j = 0; j < pattern_words; ++j) pattern[j] += static_cast<std::uint32_t>(std::rand());
    }

    for (std::uint32_t j = 0; j < (fd ? page_ram_words : 2048); ++j) first[j] = 0;
    for (std::uint32_t j = 0; j < 16; ++j) address_ram[j] = 0;
    if (second)
        for (std::uint32_t j = 0; j < 2048; ++j) other[j] = 0;
    m_flashapi_p->Free(pattern);
    if (code) {
        char text[48];
        std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", code);
        ExcErrorMsg(32, __LINE__, kFile, text);
    }
}
