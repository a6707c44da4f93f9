// Platform wrapper: the registered host interface, a few FPGA registers,
// board recognition, the long-lived object pool, error raising and the last
// failure of each socket.  One static instance, `theLM_Phapi`.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "ProgAPI.h"
#include "hw_port.h"

class BadBlockMgr;

#define MAX_SOCKET_NUM 4

struct SOCKET_FAIL_STATUS {
    AlgorithmTypes::DEV_OP_E op;
    std::uint64_t address;
};

// Pool geometry.  On the 32-bit target the pool is 14336 bytes with 4-byte
// alignment.  A 64-bit host has twice the pointer size in every object, so
// its pool is scaled with it, and blocks keep the host's fundamental
// alignment.
constexpr std::size_t kPoolAlign = sizeof(void*) == 4 ? 4 : alignof(std::max_align_t);
constexpr std::size_t kPoolBytes = 14336 * (sizeof(void*) / 4);
constexpr int kPoolMaxBlocks = 14;
static_assert(kPoolBytes % kPoolAlign == 0, "a block that fits never rounds past the pool's end");

class LM_Phapi {
public:
    LM_Phapi();

    static void LMRegisterAPI(FlashProgAPI* api);
    static void Initialize();
    static std::uint16_t ActiveDUTMaskGet();
    static void SetFPGAAccessWS(int wait_states);
    static void SetNandLegacyMode(bool on);
    static std::uint8_t* AlignedBufGet(unsigned size);
    static void AlignedBufFree(void* p);
    // Without a host this prints the error and returns.
    static void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file, const char* message);
    static void SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, std::uint8_t dut_mask, std::uint64_t address);
    static void SocketFailStatusClear();
    static void SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, std::uint64_t& address);
    static void InitCallbackSet(void (*callback)());
    static std::uint16_t FPGAVerGet();
    static void EnableHWByteSwap(bool on);
    static void EnableAddressShift(bool on);
    static void Set32BitAddressShift(int mode);
    static bool ActiveReadDUTGet(std::uint16_t* dut);
    static std::uint16_t ActiveSocketMaskGet();
    static bool ActiveReadSocketGet(std::uint16_t* socket);
    static void SetGNGWSBit(bool on);
    static void OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E frequency);
    static void SetGangSktMode(std::uint16_t dut_mask);
    static void SetSingleSktMode(std::uint16_t dut_number);
    static void ScopePinSet(bool on);
    static hw::Port16 SingleSktBaseAddrGet();
    static hw::Port16 GangSktBaseAddrGet();
    static std::uint32_t ClockMS();

    // Pool bookkeeping, for the pool's users and tests.
    static int PoolBlocksInUse();
    static const std::uint8_t* PoolStart();

    static FlashProgAPI* m_flashapi_p;
    static bool m_initialized;
    static BadBlockMgr* m_BBMgr_p;

    int m_fpga_ws_default;
    int m_board_type;  // 0 unknown, 1 FPGA on chip select 3, 2 on chip select 0
    hw::Reg16 m_DUT_STATUS_REG;    // resource 6: bits 12-15 active DUTs, 8-9 read DUT, 0x800 byte swap
    hw::Reg16 m_EXT_PIN_CFG_REG;   // resource 5
    hw::Reg32 m_CE_CFG_REG;        // resource 8
    hw::Reg32 m_STROBE_REG;        // resource 21
    hw::Reg16 m_LEGACY_REG;        // resource 26
    hw::Reg32 m_VERSION_REG;       // resource 12
    hw::Reg16 m_SCOPE_REG;         // 12 bytes into resource 6's 64 KB block
    hw::Port16 m_SINGLE_SKT_p;
    hw::Port16 m_GANG_SKT_p;
    hw::Reg16 m_COMPARE_DATA_p;
    hw::Reg16 m_COMPARE_MASK_p;
    bool m_debug_msgs;
    SOCKET_FAIL_STATUS m_fail_status[MAX_SOCKET_NUM];

#if !defined(NAND_REAL_HW)
    // Returns the wrapper to its load-time state (one module per test).
    static void ResetForSimulation();
#endif
};

extern LM_Phapi theLM_Phapi;

extern "C" {
[[noreturn]] void ExcErrorMsg(std::uint32_t code, std::uint16_t line, const char* file, const char* message);
std::uint16_t ActiveDUTMaskGet();
std::uint16_t ActiveSocketMaskGet();
int SysEvtChk();
void ScopePinSet(bool on);
hw::Port16 SingleSktBaseAddrGet();
hw::Port16 GangSktBaseAddrGet();
void AddMallocInfo(void* p, int line, const char* file);
void RemoveMallocInfo(void* p);
void DumpMallocInfo();
void hx_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
}

// Posts a text to the event log, one post per line, pieces of at most 85 characters.
void Post2EvtLog(const char* text);
