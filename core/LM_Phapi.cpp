/*
 * Keeps the one shared link between the algorithms, the host and the FPGA registers. LMRegisterAPI
 * stores the host and runs Initialize, which learns the register addresses, recognizes the board
 * and then runs the registered callbacks; the register functions work only on addresses learned
 * there. Beside this it runs a fixed pool that hands out blocks as a stack, records the last
 * failure of each socket and passes errors and log text to the host. The extern "C" functions at
 * the end wrap the same state for callers outside the class.
 */
#include "LM_Phapi.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "ose.h"

namespace {

const char kFile[] = "LM_Phapi";

alignas(kPoolAlign) std::uint8_t PsHeapBuff[kPoolBytes];
// Entry n is where the block after n live blocks starts, so a full pool needs one entry more than
// its block limit.
std::uint8_t* pPsElements[kPoolMaxBlocks + 1];
int pPSCurPtrNum = 0;

void (*InitializeCallBacks[10])();
int nNumInitCB = 0;

struct MallocRecord {
    void* p;
    int line;
    char file[101];
};

// The allocation-tracking list.
struct DynPtrArray {
    std::vector<MallocRecord*> records;
    ~DynPtrArray()
    {
        for (MallocRecord* r : records) delete r;
    }
};
DynPtrArray* MallocInfo = new DynPtrArray;

// Memory controller register offsets within the processor's internal map.
constexpr hw::addr_t kBR0 = 0x100, kOR0 = 0x104, kBR3 = 0x118, kOR3 = 0x11C;
constexpr std::uint32_t kFpgaBase = 0xFA400000u;

std::uint32_t InternalMapBase() { return cpu::ReadSpr638() & 0xFFFF0000u; }

// Every type but 1 gets the chip select 0 register, so a caller has to rule out type 0 first.
hw::Reg32 FpgaOptionRegister(int board_type)
{
    return hw::RegAt<std::uint32_t>(InternalMapBase() + (board_type == 1 ? kOR3 : kOR0));
}

void EnsureInitialized()
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
}

}  // namespace

FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
bool LM_Phapi::m_initialized = false;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;

LM_Phapi theLM_Phapi;

LM_Phapi::LM_Phapi()
    : m_fpga_ws_default(8), m_board_type(0), m_debug_msgs(false), m_fail_status{}
{
}

// A null host is ignored. A later host replaces the pointer, but the register addresses stay those
// learned by the first Initialize.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api)
{
    if (!api) return;
    m_flashapi_p = api;
    if (!m_initialized) Initialize();
}

void LM_Phapi::Initialize()
{
    FlashProgAPI* api = m_flashapi_p;
    if (!api) return;  // nothing to learn the addresses from yet
    LM_Phapi& w = theLM_Phapi;
    w.m_DUT_STATUS_REG = hw::Reg16(api->HwResourceGet(6));
    w.m_EXT_PIN_CFG_REG = hw::Reg16(api->HwResourceGet(5));
    w.m_LEGACY_REG = hw::Reg16(api->HwResourceGet(26));
    w.m_VERSION_REG = hw::Reg32(api->HwResourceGet(12));
    w.m_SCOPE_REG = hw::RegAt<std::uint16_t>((hw::AddressOf(w.m_DUT_STATUS_REG) & 0xFFFF0000u) | 0x000Cu);
    w.m_SINGLE_SKT_p = api->SingleSktBaseAddrGet();
    w.m_GANG_SKT_p = api->GangSktBaseAddrGet();
    w.m_COMPARE_DATA_p = api->CompareDataAddrGet();
    w.m_COMPARE_MASK_p = api->CompareMaskAddrGet();
    w.m_CE_CFG_REG = hw::Reg32(api->HwResourceGet(8));
    w.m_STROBE_REG = hw::Reg32(api->HwResourceGet(21));

    std::uint32_t map = InternalMapBase();
    // The board is known by which chip select is mapped at the FPGA's base; only the top 12
    // address bits are compared. The wait states found in bits 4-7 of the matching option register
    // become the default, so an option value ending in 0x80 gives 8.
    if ((*hw::RegAt<std::uint32_t>(map + kBR3) & 0xFFF00000u) == kFpgaBase) {
        w.m_board_type = 1;
        w.m_fpga_ws_default = static_cast<int>((*hw::RegAt<std::uint32_t>(map + kOR3) >> 4) & 0xF);
    } else if ((*hw::RegAt<std::uint32_t>(map + kBR0) & 0xFFF00000u) == kFpgaBase) {
        w.m_board_type = 2;
        w.m_fpga_ws_default = static_cast<int>((*hw::RegAt<std::uint32_t>(map + kOR0) >> 4) & 0xF);
    } else {
        w.m_board_type = 0;
        ExceptionThrow(37, __LINE__, kFile, "unable to determine Controller Board type");
    }

    std::uint32_t debug = 0;
    // If the host has no such value, the flag keeps its earlier setting.
    if (api->SFValueGet("Debug Messages in Eventlog", &debug)) w.m_debug_msgs = debug != 0;

    SocketFailStatusClear();
    // Set before the callbacks run, so that a callback calling a function that checks this flag
    // does not start Initialize again.
    m_initialized = true;
    for (int i = 0; i < nNumInitCB; ++i) {
        dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
        InitializeCallBacks[i]();
    }
}

std::uint16_t LM_Phapi::ActiveDUTMaskGet() { return static_cast<std::uint16_t>((*theLM_Phapi.m_DUT_STATUS_REG >> 12) & 0xF); }

// Takes 0 to 15 wait states, or -1 for the default that Initialize read from the board. The count
// goes into bits 4-7 of the option register, so 3 is written as 0x30 and the other bits are kept.
void LM_Phapi::SetFPGAAccessWS(int wait_states)
{
    LM_Phapi& w = theLM_Phapi;
    if (w.m_board_type == 0) {
        ExceptionThrow(37, __LINE__, kFile, "unknown Controller Board type");
        return;
    }
    int ws = wait_states == -1 ? w.m_fpga_ws_default : wait_states;
    if (ws < 0 || ws > 15) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    hw::Reg32 option = FpgaOptionRegister(w.m_board_type);
    *option = (*option & ~0xF0u) | (static_cast<std::uint32_t>(ws) << 4);
    if (w.m_board_type == 1 && (*option & 0x8000u)) {
        dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
        *option &= ~0x8000u;
    }
}

void LM_Phapi::SetNandLegacyMode(bool on)
{
    if (on)
        *theLM_Phapi.m_LEGACY_REG |= 0x0010;
    else
        *theLM_Phapi.m_LEGACY_REG &= static_cast<std::uint16_t>(~0x0010);
}

// Hands out the space after the newest block, or null if the error report returns. The blocks form
// a stack, so the address depends only on how many are in use.
std::uint8_t* LM_Phapi::AlignedBufGet(unsigned size)
{
    if (pPSCurPtrNum == 0) pPsElements[0] = PsHeapBuff;  // aligned by its declaration
    if (pPSCurPtrNum >= kPoolMaxBlocks) {
        ExceptionThrow(31, __LINE__, kFile, "too many elements allocated");
        return nullptr;  // only without a host: no block to hand out
    }
    std::uint8_t* start = pPsElements[pPSCurPtrNum];
    std::size_t used = static_cast<std::size_t>(start - PsHeapBuff);
    // A request for 0 bytes still takes one byte, so that two live blocks never share an address.
    std::size_t need = (size == 0 ? 1 : size);
    // Compared before rounding: on a 32-bit CPU a size near 4 GB would wrap the end.
    if (need > kPoolBytes - used) {
        char text[64];
        std::snprintf(text, sizeof text, "unable to alloc %d bytes", static_cast<int>(size));
        ExceptionThrow(31, __LINE__, kFile, text);
        return nullptr;
    }
    // Rounds the end up so that the next block starts aligned: with 4-byte alignment, 10 bytes
    // from offset 0 end at 12. The pool size is a multiple of the alignment, so a request that
    // passed the check above cannot round past the end.
    std::size_t end = (used + need + kPoolAlign - 1) / kPoolAlign * kPoolAlign;
    ++pPSCurPtrNum;
    pPsElements[pPSCurPtrNum] = PsHeapBuff + end;
    return start;
}

// The pointer is not looked at: the newest block is the one released. Blocks must therefore be
// freed in the reverse order of their allocation, or the next AlignedBufGet hands out memory still
// in use.
void LM_Phapi::AlignedBufFree(void*)
{
    if (pPSCurPtrNum > 0) --pPSCurPtrNum;
}

int LM_Phapi::PoolBlocksInUse() { return pPSCurPtrNum; }
const std::uint8_t* LM_Phapi::PoolStart() { return PsHeapBuff; }

void LM_Phapi::ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file, const char* message)
{
    if (m_flashapi_p) m_flashapi_p->ExceptionThrow(code, line, file, message);
    if (message)
        dbgprintf("Error at %s line %d: %s\n", file, line, message);
    else
        dbgprintf("Error at %s line %d\n", file, line);
}

// Bit i of the mask stands for entry i, and a new failure overwrites the entry's earlier one.
void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, std::uint8_t dut_mask, std::uint64_t address)
{
    for (int i = 0; i < MAX_SOCKET_NUM; ++i)
        if (dut_mask & (1u << i)) theLM_Phapi.m_fail_status[i] = {op, address};
}

void LM_Phapi::SocketFailStatusClear()
{
    for (auto& s : theLM_Phapi.m_fail_status) s = {AlgorithmTypes::DEV_OP_NONE, 0};
}

void LM_Phapi::SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, std::uint64_t& address)
{
    // ExcErrorMsg does not return, so the array is read only with an index from 0 to 3.
    if (dut < 0) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nDUT>=0");
    if (dut >= MAX_SOCKET_NUM) ExcErrorMsg(32, __LINE__, kFile, "assert failed: nDUT<MAX_SOCKET_NUM");
    op = theLM_Phapi.m_fail_status[dut].op;
    address = theLM_Phapi.m_fail_status[dut].address;
}

// Callbacks are run by Initialize, in the order they were added. One added after that waits for
// another Initialize.
void LM_Phapi::InitCallbackSet(void (*callback)())
{
    if (nNumInitCB < 10)
        InitializeCallBacks[nNumInitCB++] = callback;
    else
        dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
}

std::uint16_t LM_Phapi::FPGAVerGet() { return static_cast<std::uint16_t>(*theLM_Phapi.m_VERSION_REG & 0xFFFF); }

// EnableAddressShift reads this bit to choose its own polarity, so set the byte swap first.
void LM_Phapi::EnableHWByteSwap(bool on)
{
    if (on)
        *theLM_Phapi.m_DUT_STATUS_REG |= 0x800;
    else
        *theLM_Phapi.m_DUT_STATUS_REG &= static_cast<std::uint16_t>(~0x800);
}

// The register bit follows the argument while the byte swap is on and is its inverse while it is
// off: asking for a shift without byte swap clears 0x0002.
void LM_Phapi::EnableAddressShift(bool on)
{
    bool value = (*theLM_Phapi.m_DUT_STATUS_REG & 0x800) ? on : !on;
    if (value)
        *theLM_Phapi.m_LEGACY_REG |= 0x0002;
    else
        *theLM_Phapi.m_LEGACY_REG &= static_cast<std::uint16_t>(~0x0002);
}

// Both mode bits are cleared first, so they are never left set together. Mode 1 then sets 0x0400,
// mode 0 sets 0x0002, and other values leave both clear.
void LM_Phapi::Set32BitAddressShift(int mode)
{
    *theLM_Phapi.m_LEGACY_REG &= static_cast<std::uint16_t>(~0x0402);
    if (mode == 1)
        *theLM_Phapi.m_LEGACY_REG |= 0x0400;
    else if (mode == 0)
        *theLM_Phapi.m_LEGACY_REG |= 0x0002;
}

// The register counts the read DUT from 0 and the result counts from 1. The return value is true
// in single-socket mode, which SetSingleSktMode turns on and SetGangSktMode turns off.
bool LM_Phapi::ActiveReadDUTGet(std::uint16_t* dut)
{
    *dut = static_cast<std::uint16_t>(((*theLM_Phapi.m_DUT_STATUS_REG >> 8) & 3) + 1);
    return (*theLM_Phapi.m_EXT_PIN_CFG_REG & 0x0200) != 0;
}

// Sockets are numbered opposite to DUTs, so the four bits are mirrored: DUT mask 0x3 becomes
// socket mask 0xC.
std::uint16_t LM_Phapi::ActiveSocketMaskGet()
{
    std::uint16_t duts = ActiveDUTMaskGet();
    std::uint16_t sockets = 0;
    for (int i = 0; i < 4; ++i)
        if (duts & (1u << i)) sockets |= static_cast<std::uint16_t>(1u << (3 - i));
    return sockets;
}

// The same mirroring for a number counted from 1: DUT 1 is socket 4 and DUT 4 is socket 1.
bool LM_Phapi::ActiveReadSocketGet(std::uint16_t* socket)
{
    std::uint16_t dut = 0;
    bool single = ActiveReadDUTGet(&dut);
    *socket = static_cast<std::uint16_t>(5 - dut);
    return single;
}

void LM_Phapi::SetGNGWSBit(bool on)
{
    if (on)
        *theLM_Phapi.m_EXT_PIN_CFG_REG |= 0x0080;
    else
        *theLM_Phapi.m_EXT_PIN_CFG_REG &= static_cast<std::uint16_t>(~0x0080);
}

// Switching on sets the frequency before the 0x1000 enable bit, and switching off drops that
// enable first, so the frequency field is not changed by this call while the output is enabled.
void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E frequency)
{
    LM_Phapi& w = theLM_Phapi;
    if (on) {
        *w.m_CE_CFG_REG &= ~0x80000000u;
        *w.m_STROBE_REG = (*w.m_STROBE_REG & ~0x00FF0000u) | ((static_cast<std::uint32_t>(frequency) & 0xFF) << 16);
        *w.m_EXT_PIN_CFG_REG |= 0x1000;
    } else {
        *w.m_EXT_PIN_CFG_REG &= static_cast<std::uint16_t>(~0x1000);
        *w.m_CE_CFG_REG |= 0x80000000u;
    }
}

// The mask goes into bits 12-15, so it must fit in four bits; 0x5 is written as 0x5000. The lower
// 12 bits are kept.
void LM_Phapi::SetGangSktMode(std::uint16_t dut_mask)
{
    if (dut_mask > 15) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    LM_Phapi& w = theLM_Phapi;
    *w.m_EXT_PIN_CFG_REG &= static_cast<std::uint16_t>(~0x0200);
    *w.m_DUT_STATUS_REG = static_cast<std::uint16_t>((*w.m_DUT_STATUS_REG & 0x0FFF) | (dut_mask << 12));
}

// Takes DUT 1 to 4, or 0 to leave no DUT active. The number sets both the read DUT in bits 8-9 and
// one active bit in 12-15: DUT 3 gives 0x0200 | 0x4000 = 0x4200.
void LM_Phapi::SetSingleSktMode(std::uint16_t dut_number)
{
    if (dut_number > 4) {
        ExceptionThrow(39, __LINE__, kFile, nullptr);
        return;
    }
    LM_Phapi& w = theLM_Phapi;
    *w.m_EXT_PIN_CFG_REG |= 0x0200;
    std::uint16_t v = static_cast<std::uint16_t>(*w.m_DUT_STATUS_REG & 0x0CFF);
    if (dut_number >= 1)
        v = static_cast<std::uint16_t>(v | ((dut_number - 1) << 8) | (1u << (12 + dut_number - 1)));
    *w.m_DUT_STATUS_REG = v;
}

void LM_Phapi::ScopePinSet(bool on)
{
    if (on)
        *theLM_Phapi.m_SCOPE_REG |= 0x80;
    else
        *theLM_Phapi.m_SCOPE_REG &= static_cast<std::uint16_t>(~0x80);
}

hw::Port16 LM_Phapi::SingleSktBaseAddrGet() { return theLM_Phapi.m_SINGLE_SKT_p; }
hw::Port16 LM_Phapi::GangSktBaseAddrGet() { return theLM_Phapi.m_GANG_SKT_p; }

// Milliseconds from the processor clock, taken as a 32-bit count of microseconds. That count wraps
// after about 71 minutes, so calls must come more often than that for each wrap to be noticed.
std::uint32_t LM_Phapi::ClockMS()
{
    static std::uint32_t last = 0;
    static std::uint32_t extension_ms = 0;
    std::uint32_t now = static_cast<std::uint32_t>(std::clock());
    // A smaller reading than the last means one wrap, which is worth 2^32 / 1000 = 4294967 whole
    // milliseconds.
    if (now < last) extension_ms += 4294967u;
    last = now;
    return now / 1000u + extension_ms;
}

#if !defined(NAND_REAL_HW)
// Pool blocks are dropped without running destructors, so objects still in the pool must not be
// used afterwards. The allocation-tracking list is kept.
void LM_Phapi::ResetForSimulation()
{
    m_flashapi_p = nullptr;
    m_initialized = false;
    m_BBMgr_p = nullptr;
    theLM_Phapi = LM_Phapi();
    pPSCurPtrNum = 0;
    nNumInitCB = 0;
}
#endif

extern "C" {

// The host hears of the error first and may leave by its own exception; if it returns, the throw
// below keeps the promise not to return.
void ExcErrorMsg(std::uint32_t code, std::uint16_t line, const char* file, const char* message)
{
    EnsureInitialized();
    LM_Phapi::ExceptionThrow(code, line, file, message);
    // No host to unwind to: end the calling process.
    throw std::runtime_error(std::string("unhandled error ") + std::to_string(code) + " at " + file);
}

std::uint16_t ActiveDUTMaskGet()
{
    EnsureInitialized();
    return LM_Phapi::ActiveDUTMaskGet();
}

std::uint16_t ActiveSocketMaskGet() { return LM_Phapi::ActiveSocketMaskGet(); }

int SysEvtChk()
{
    EnsureInitialized();
    return LM_Phapi::m_flashapi_p->SysEvtChk();
}

void ScopePinSet(bool on) { LM_Phapi::ScopePinSet(on); }
hw::Port16 SingleSktBaseAddrGet() { return LM_Phapi::SingleSktBaseAddrGet(); }
hw::Port16 GangSktBaseAddrGet() { return LM_Phapi::GangSktBaseAddrGet(); }

void AddMallocInfo(void* p, int line, const char* file)
{
    MallocRecord* r = new MallocRecord{p, line, {}};
    // The name is copied, cut to 100 characters, so the record does not depend on the caller's
    // string. A null name is stored as empty.
    std::snprintf(r->file, sizeof r->file, "%.100s", file ? file : "");
    MallocInfo->records.push_back(r);
}

void RemoveMallocInfo(void* p)
{
    for (auto it = MallocInfo->records.begin(); it != MallocInfo->records.end(); ++it) {
        if ((*it)->p == p) {
            delete *it;
            MallocInfo->records.erase(it);
            return;
        }
    }
    dbgprintf("DynPtrArray::Remove: element not in list\n");
}

void DumpMallocInfo()
{
    dbgprintf("DumpMallocInfo:\n");
    for (MallocRecord* r : MallocInfo->records) dbgprintf("MALLOC: p=%p, %s line %d\n", r->p, r->file, r->line);
}

// Text beyond 999 characters is cut off.
void hx_printf(const char* format, ...)
{
    char text[1000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // Post2EvtLog needs a host, and m_initialized is set only after Initialize has found one.
    if (theLM_Phapi.m_debug_msgs && LM_Phapi::m_initialized)
        Post2EvtLog(text);
    else
        dbgprintf("%s", text);
}

}  // extern "C"

// Runs of CR and LF count as one break, so blank lines post nothing.
void Post2EvtLog(const char* text)
{
    const char* p = text;
    while (*p) {
        std::size_t n = std::strcspn(p, "\r\n");
        // A line of 200 characters goes out as pieces of 85, 85 and 30.
        for (std::size_t at = 0; at < n; at += 85) {
            char piece[86];
            std::size_t len = n - at < 85 ? n - at : 85;
            std::memcpy(piece, p + at, len);
            piece[len] = '\0';
            LM_Phapi::m_flashapi_p->EvtLogPost(piece);
        }
        p += n;
        while (*p == '\r' || *p == '\n') ++p;
    }
}
