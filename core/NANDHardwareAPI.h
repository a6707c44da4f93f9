// Access layer to the programmer's FPGA NAND controller: register and port
// addresses, FPGA identification, NAND control pin routing and the gang data
// port through which one NAND cycle reaches every active socket at once.
//
// The only code that touches the controller.  StdNand creates one instance
// (in the LM_Phapi pool), calls its operations and reads its port pointers and
// pin masks directly in its own loops, so those members are public.
//
// Sockets ("DUTs") are indexes 0..3; bit s of a mask is DUT s.  A gang write
// drives every DUT that is active and has chip enable low; a gang read
// latches one word from each such DUT into m_SKT_RD_REG[s] and answers in
// bits 0-3 the DUTs whose word differs from the compare-data register under
// the compare mask (1-bits of the mask are not compared).
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "ProgAPI.h"
#include "hw_port.h"

// Set-up record of the FPGA page engine, filled by StdNand::InitAPIParams.
struct NAND_API_PARMS {
    std::uint32_t page_size;        // words per page, main and spare (low 16 bits used)
    std::uint32_t addr_bytes;       // NAND address cycles: 3, 4 or 5
    std::uint32_t data_width;       // 8 or 16
    std::uint32_t wait_states;      // 0..7
    std::uint8_t two_byte_read;     // nonzero: the device needs the read confirm command
    std::uint32_t busy_poll_delay;  // microseconds before the engine polls the busy line
};

// Pin driver register mask of a pin code: 1 << (pin - 160) for 160..191, else 0.
std::uint32_t GetAdxRegValue(PIN_NAME_E pin);

class NANDHardwareAPI {
public:
    // A pool block of the object's size with the object constructed in it;
    // null when the pool has no room (and no host raised the error).
    static NANDHardwareAPI* CreateObj();
    // Destructor, then the pool block back.
    void DeleteObj();

    NANDHardwareAPI();
    virtual ~NANDHardwareAPI();  // restores the hardware defaults

    static void* operator new(std::size_t, void* where) { return where; }
    static void operator delete(void* where, void*);  // a constructor raised: the block goes back
    static void operator delete(void*) {}

    // Addresses from the host, FPGA identification and its checks.  Answers 1
    // at once for a null host (the caller raises), else 0; a refused FPGA
    // raises through the host and does not return.
    int Initialize(FlashProgAPI* api, bool legacy_adapter);
    // Routes chip enable, WE, RE (oe), ALE and CLE; leaves CLE and ALE low.
    void InitPins(PIN_NAME_E ce, PIN_NAME_E we, PIN_NAME_E oe, PIN_NAME_E ale, PIN_NAME_E cle);
    // Chip enable (pin 8) on a legacy adapter: level 0 enables the active
    // DUTs, 1 disables all four.  Other pins go to the host.
    void PinSet(PIN_NAME_E pin, PIN_LEVEL_E level);

    void SetCLE(bool on)
    {
        if (on)
            *m_ADX_REG |= m_cle_mask;
        else
            *m_ADX_REG &= ~m_cle_mask;
    }
    void SetALE(bool on)
    {
        if (on)
            *m_ADX_REG |= m_ale_mask;
        else
            *m_ADX_REG &= ~m_ale_mask;
    }
    // One address cycle in which DUT i receives w[i].
    void AddrWriteSet(std::uint16_t w0, std::uint16_t w1, std::uint16_t w2, std::uint16_t w3)
    {
        *m_SKT_WR_REG[0] = w0;
        *m_SKT_WR_REG[1] = w1;
        *m_SKT_WR_REG[2] = w2;
        *m_SKT_WR_REG[3] = w3;
        std::uint16_t select = *m_SKT_SEL_REG;
        *m_SKT_SEL_REG = 0xFFFF;
        SetALE(true);
        *m_GANG_SKT_p = 0;
        SetALE(false);
        *m_SKT_SEL_REG = select;
        for (int i = 0; i < 4; ++i) *m_SKT_WR_REG[i] = 0;
    }

    // Legacy adapters only: drives (write) or samples (read, word dropped)
    // the data pins with no NAND cycle.
    void SetDataPins(std::uint16_t value, bool write);

    // Each element to the gang port, in order.  A 16-bit word goes out as
    // its bytes lie in memory, the first one high (as on the target).
    void DataWriteBuff8(const std::uint8_t* buf, std::uint32_t count);
    void DataWriteBuff16(const std::uint16_t* buf, std::uint32_t count);
    // Exact compare: OR of the gang port's mismatch answers over the buffer.
    std::uint16_t DataCompareBuff8(const std::uint8_t* buf, std::uint32_t count);
    std::uint16_t DataCompareBuff16(const std::uint16_t* buf, std::uint32_t count);
    // Bit-error counting compare: the DUTs whose differing bits exceed
    // `limit`.  With `out`, out[s] = index of the element at which DUT s
    // passed the limit | (its count there << 24); untouched for other DUTs.
    std::uint16_t DataCompareBuff8(const std::uint8_t* buf, std::uint32_t count, std::int32_t limit,
                                   std::uint32_t* out);
    std::uint16_t DataCompareBuff16(const std::uint16_t* buf, std::uint32_t count, std::int32_t limit,
                                    std::uint32_t* out);

    bool SpeedUpInstalled() const { return m_speedup_installed; }
    bool IsFDSupported() const { return m_fd_revision >= 2; }
    bool IsDUTSpecificCESupported() const { return m_speedup_installed && m_fpga_revision >= 5; }
    void ExtPinEnable(bool on);
    void RestoreHWDefaults();
    // Forwards to the host; never returns.
    [[noreturn]] void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file, const char* message);

    // ---- Page engine ("SM"), image stream controller and self tests
    // (speed-up and Flux-Drive FPGAs only; NANDHardwareAPI_PageEngine.cpp).
    // The engine performs one whole page operation on every socket that
    // takes part, with the address from the address RAM (two sets of five
    // cycle words, DUT s's byte in bits 8s..8s+7) and the data from a buffer
    // RAM (two buffers), so the CPU prepares page n + 1 while page n runs.
    // Result bytes have the form of SM_COMP_Q_REG: bit s = DUT s failed,
    // bit s + 4 = DUT s failed beyond any bit-error allowance (a DUT time-out
    // sets both bits; 0xFF marks every DUT).

    // Every engine register to 0, engine reset; 32 when one does not read back 0.
    void SetFPGADefaults();
    // Address cycles, bus width, wait states and page size into the engine.
    void SM_InitNandParameters(const NAND_API_PARMS* p);
    // Pulses the engine reset (bounded wait on the tick counter); 32 when
    // the engine is not idle and cleared afterwards.
    void SM_Clear();
    // Hands the NAND bus to the engine (the three mask registers), selects
    // its data input (1: buffer RAM, 0: stream) and the page RAM multiplexer (0 or 2).
    void SM_SetSwitchMask(int mux, int input);
    // The bus back to the CPU: masks 0, input 0, multiplexer 0.
    void SM_ResetSwitchMask();
    void SM_SetNandAddr(const std::uint32_t address[5], bool second);
    void SM_SetInterleavedVerify(bool on);
    // ceil(bytes / 4) words into the first or second buffer, bytes in memory order.
    void CopyData2BRAM(const std::uint8_t* buffer, bool second, std::uint32_t bytes);
    // Starts a program (or a compare, form A or B) of `words` words of a buffer.
    void SM_DataWriteBuff8(std::uint32_t words, bool second);
    int SM_DataCompareBuff8(std::uint32_t words, bool second, bool form_a);
    // Waits for the page started last: 0, or the result byte.
    std::uint8_t SM_ProgData_GetResult();
    std::uint8_t SM_VerData_GetResult();
    // One Flux-Drive page from the page RAM ring at `offset` (bytes, taken
    // modulo FD_PAGE_RAM_SIZE); `set_count` also gives the stream its byte count.
    void FD_StartOp(AlgorithmTypes::DEV_OP_E op, std::uint32_t words, std::uint32_t offset, bool form_a,
                    bool set_count, bool second);
    void FD_DataInputSel(int input);
    void FD_SetBRAM_Mux(int mux);
    // Stream defaults: address wrap off, bus to the CPU, 16 pages per load.
    void FD_Reset();
    void SD_MassStorageSetNumPages(int pages);
    // Loads `pages` pages of 512 bytes at the fill address; 553 while busy.
    void SD_MassStorageLoad(int pages);
    // Waits for the stream (750,000 polls); 553 on time-out or an error flag.
    void SD_MassStorageWaitDone();
    void FD_MassStorageSetAddrWrapMode(int on);
    int FD_MassStorageGetCurrentBRAMBuffer();
    // Where the stream writes next (page RAM byte offset); 553 when busy or
    // when it does not read back.
    void FD_MassStorageSetBRAMAddr(std::uint32_t offset);
    // `bytes` bytes out of the page RAM ring from `offset` (both multiples of 4).
    void FD_CopyBRAMBuffer(std::uint8_t* destination, std::uint32_t bytes, std::uint32_t offset, bool set_count);
    // Register read-back test (32 with the failing register's position
    // 1..7), then FPGATest_BRAM (32 with the failing RAM's code).
    void FPGARegisterTest();
    void FPGATest_BRAM();

    static constexpr std::uint32_t FD_PAGE_RAM_SIZE = 0x4800;

    // ---- Members, in declaration order ----
    hw::Port16 m_SINGLE_SKT_p;     // single-socket data port (reads the DUT of resource 6 bits 8-9)
    hw::Port16 m_GANG_SKT_p;       // gang data port
    hw::Reg16 m_COMPARE_DATA_p;    // expected word of a gang read
    hw::Reg32 m_ADX_REG;           // resource 4: pin driver (legacy: bits 0-3 CE of DUT 0-3, 0x10 CLE, 0x20 ALE, 0x40 WE)
    hw::Reg16 m_SKT_WR_REG[4];     // resources 0-3: per-socket write data
    hw::Reg16 m_SKT_RD_REG[4];     // resources 13-16: word last read from each socket
    hw::Reg16 m_SKT_SEL_REG;       // resource 7: 0xFFFF = gang writes drive each socket its own word
    hw::Reg16 m_LEGACY_REG;        // resource 26: 0x0100 legacy mode; 0x0008 per-socket compare
    hw::Reg16 m_STROBE_REG;        // resource 21: FPGA-generated strobes
    hw::Reg32 m_CE_CFG_REG;        // resource 8: chip-enable configuration; 0x40 = data pins only
    hw::Reg16 m_AUX_REG;           // resource 9
    hw::Reg16 m_EXT_PIN_CFG_REG;   // resource 5
    hw::Reg32 m_EXT_PIN_REG;       // B + 0xA8
    hw::Reg32 m_FPGA_BRAM_p;       // page buffer RAM (B + 0x10000; Flux-Drive B + 0x18000)
    hw::Reg32 m_FPGA_BRAM2_p;      // page-engine address RAM (B + 0x12000)
    hw::Reg32 m_FPGA_BRAM3_p;      // second page buffer (B + 0x14000; Flux-Drive m_FPGA_BRAM_p + 0x2400)
    // Page-engine registers (B + 0x80 ... 0xB0).
    hw::Reg32 m_SM_CTRL_REG;         // B + 0x80: status byte (bit 0 busy, bits 4-7 DUT time-out), starts, reset, input
    hw::Reg32 m_SM_CFG_REG;          // B + 0x84: address cycles, two-byte read, interleaved verify, width, wait states
    hw::Reg32 m_SM_XFER_REG;         // B + 0x88: word count; bit 29 second set and buffer (offset << 16 ORed in)
    hw::Reg32 m_SM_DATA_MASK_REG;    // B + 0x90: switch mask, 0 while the CPU owns the bus
    hw::Reg32 m_SM_PIN_MASK_REG;     // B + 0x94
    hw::Reg32 m_SM_STROBE_MASK_REG;  // B + 0x98
    hw::Reg32 m_PIN_ROUTE_REG;       // B + 0xA0: strobe and ALE/CLE routing of the speed-up FPGA
    hw::Reg32 SM_COMP_Q_REG;         // B + 0x8C: compare result of the last page
    hw::Reg32 m_SM_BITERR_REG;       // B + 0xA4: bit errors of the last compare, DUT s in bits 4s..4s+3
    hw::Reg32 m_SM_BUSYWAIT_REG;     // B + 0xAC: delay before the busy poll, clocks of 48 MHz
    // Stream controller registers (fixed addresses) and the fill address.
    hw::Reg32 m_MS_CTRL_REG;         // 0xFA800218: busy, errors, buffer, load, wrap, pages per load, multiplexer
    hw::Reg32 m_MS_REG_224;          // 0xFA800224 (not used)
    hw::Reg32 m_MS_COUNT_A_REG;      // 0xFA800228: byte count of the pass
    hw::Reg32 m_MS_REG_230;          // 0xFA800230 (not used)
    hw::Reg32 m_MS_REG_234;          // 0xFA800234 (not used)
    hw::Reg32 m_MS_REG_23C;          // 0xFA80023C (not used)
    hw::Reg32 m_MS_COUNT_B_REG;      // 0xFA800240: the same count
    hw::Reg32 m_MS_REG_248;          // 0xFA800248 (not used)
    hw::Reg32 m_MS_REG_24C;          // 0xFA80024C (not used)
    hw::Reg32 m_MS_BRAM_ADDR_REG;    // B + 0x250: twice the byte offset the stream writes next
    hw::Reg32 m_SM_BRAM_START_REG;   // B + 0xB0: page start in the Flux-Drive page RAM
    hw::Reg16 m_TICK_COUNTER_p;      // 0xFA20099C: free-running 16-bit tick counter
    hw::Reg32 m_FD_PAGE_RAM_p;       // 0xFA824000: the Flux-Drive page RAM as the CPU reads it
    std::uint32_t m_half_page_ram;
    std::uint32_t m_data_mask;
    std::uint32_t m_pin_mask;      // routing bits gathered by InitPins (0xF0 in legacy mode)
    std::uint32_t m_strobe_mask;   // bit 0: RE is a host pin; bit 1: WE is a host pin
    std::uint32_t m_ale_mask;      // ALE bit(s) of m_ADX_REG
    std::uint32_t m_cle_mask;      // CLE bit(s) of m_ADX_REG
    std::uint32_t m_second_buf_offset;
    FlashProgAPI* m_flashapi_p;
    PIN_NAME_E m_pin_ce, m_pin_we, m_pin_oe, m_pin_ale, m_pin_cle;
    std::uint16_t m_fpga_version;  // 12 until Initialize reads it
    std::uint8_t m_fpga_revision;
    std::uint8_t m_fd_revision;    // revision of a Flux-Drive FPGA, else 0
    std::uint8_t m_data_width;     // NAND bus width in bits (8 until the page engine sets it)
    bool m_legacy_adapter;         // per-socket chip enables driven from m_ADX_REG
    bool m_speedup_installed;      // the FPGA carries the page engine
};
