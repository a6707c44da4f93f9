// The StdNand object: creation, destruction and the primitives every
// operation uses (socket enabling, command and address cycles, busy waits,
// resets, die switching, failure reports).
#include "StdNand.h"

#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "ose.h"

// IsSupported combines this with the hardware layer's own answer, so while it is true the
// Flux-Drive query is answered false even on hardware that could stream.
bool bDisable_FD = false;

namespace {

const char kFile[] = "stdnand";

// Socket adapters wired with per-socket chip enables driven from the pin
// driver register.
const std::uint32_t kLegacyAdapters[] = {
    601, 602, 603, 604, 605, 606, 607, 608, 609, 610, 611, 612,
    613, 614, 615, 616, 617, 618, 619, 620, 621, 622, 623, 624,
};

// Adapter code 617 gives true and 600 gives false. CtorInit asks once and keeps the answer in
// m_legacy_adapter, which SetDutsState then tests.
bool IsLegacyAdapter(std::uint32_t code)
{
    for (std::uint32_t c : kLegacyAdapters)
        if (c == code) return true;
    return false;
}

// Initialises the LM_Phapi layer on first need. MisCompare and SetDutsState call it just before
// they use the socket functions of that layer, so neither depends on an earlier set-up step.
void EnsurePhapi()
{
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
}

// The socket number the host knows DUT i by.
std::uint8_t SocketNumberOf(int dut) { return static_cast<std::uint8_t>(4 - dut); }

// Looks at bits 0 to 3 and ignores higher ones, so 0xB gives 3 and 0xFF gives 4.
int DutCount(std::uint32_t mask)
{
    int n = 0;
    for (int i = 0; i < 4; ++i)
        if (mask & (1u << i)) ++n;
    return n;
}

}  // namespace

// ---------------------------------------------------------------- creation

template <class... Args>
static StdNand* ConstructInPool(Args... args)
{
    // The block comes from the pool and the object is built in place, so an ordinary delete
    // expression would not return the memory. Whoever destroys the object must run the destructor
    // and hand the block back separately.
    void* block = LM_Phapi::AlignedBufGet(sizeof(StdNand));
    if (!block) return nullptr;
    StdNand* nand = new (block) StdNand(args...);
    // Reached when the constructor returned normally but CheckAdapter had marked the object. The
    // destructor must run before the block is freed, because it reads the object's fields and
    // releases the arrays that CtorInit allocated.
    if (nand->m_CtorFailed) {
        nand->~StdNand();
        LM_Phapi::AlignedBufFree(block);
        return nullptr;
    }
    return nand;
}

StdNand* StdNand::CreateObj(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                            const StdNandParamsPins* params, std::uint32_t die_avail_start,
                            std::uint32_t die_img_start, std::uint32_t whole_avail_sz_bytes,
                            std::uint32_t die_avail_end, std::uint32_t die_img_end, bool use_8bit_marking)
{
    return ConstructInPool(parms, pins, sectors, params, die_avail_start, die_img_start, whole_avail_sz_bytes,
                           die_avail_end, die_img_end, use_8bit_marking);
}

// This form passes no die table, so m_DieInfo_p starts null. SwitchToDie indexes that table on
// devices with more than one die, so it must be set before such a device changes die.
StdNand* StdNand::CreateObj(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                            const StdNandParamsPins* params, NAND_OTP_Info* otp, std::uint32_t die_avail_start,
                            std::uint32_t die_img_start, std::uint32_t whole_avail_sz_bytes,
                            std::uint32_t die_avail_end, std::uint32_t die_img_end, bool use_8bit_marking)
{
    return ConstructInPool(parms, pins, sectors, static_cast<DEVSECTORGROUPS*>(nullptr), params, otp,
                           static_cast<NandDieInfo*>(nullptr), static_cast<DEVPARMS_64*>(nullptr),
                           std::uint64_t{die_avail_start}, std::uint64_t{die_img_start},
                           std::uint64_t{whole_avail_sz_bytes}, std::uint64_t{die_avail_end},
                           std::uint64_t{die_img_end}, AlgorithmTypes::ALGO_TYPE_STDNAND, use_8bit_marking);
}

StdNand* StdNand::CreateObj(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                            const StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            std::uint32_t die_avail_start, std::uint32_t die_img_start,
                            std::uint32_t whole_avail_sz_bytes, std::uint32_t die_avail_end,
                            std::uint32_t die_img_end, bool use_8bit_marking)
{
    return ConstructInPool(parms, pins, sectors, static_cast<DEVSECTORGROUPS*>(nullptr), params, otp, dies,
                           static_cast<DEVPARMS_64*>(nullptr), std::uint64_t{die_avail_start},
                           std::uint64_t{die_img_start}, std::uint64_t{whole_avail_sz_bytes},
                           std::uint64_t{die_avail_end}, std::uint64_t{die_img_end},
                           AlgorithmTypes::ALGO_TYPE_STDNAND, use_8bit_marking);
}

// Here the sector table is null and the sector groups describe the device instead. The windows are
// already 64 bits wide and the algorithm type is the caller's choice, where the other forms fix it
// to ALGO_TYPE_STDNAND.
StdNand* StdNand::CreateObj(const DEVPARMS* parms, const DEVPINS* pins, DEVSECTORGROUPS* groups,
                            const StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                            DEVPARMS_64* parms64, std::uint64_t die_avail_start, std::uint64_t die_img_start,
                            std::uint64_t whole_avail_sz_bytes, std::uint64_t die_avail_end,
                            std::uint64_t die_img_end, AlgorithmTypes::ALGO_TYPE_E type, bool use_8bit_marking)
{
    return ConstructInPool(parms, pins, static_cast<const DEVSECTORS*>(nullptr), groups, params, otp, dies, parms64,
                           die_avail_start, die_img_start, whole_avail_sz_bytes, die_avail_end, die_img_end, type,
                           use_8bit_marking);
}

void StdNand::operator delete(void*, void*) { LM_Phapi::AlignedBufFree(nullptr); }

StdNand::StdNand(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                 const StdNandParamsPins* params, std::uint32_t die_avail_start, std::uint32_t die_img_start,
                 std::uint32_t whole_avail_sz_bytes, std::uint32_t die_avail_end, std::uint32_t die_img_end,
                 bool use_8bit_marking)
    : StdNand(parms, pins, sectors, nullptr, params, nullptr, nullptr, nullptr, die_avail_start, die_img_start,
              whole_avail_sz_bytes, die_avail_end, die_img_end, AlgorithmTypes::ALGO_TYPE_STDNAND, use_8bit_marking)
{
}

// The other constructor delegates here, so this is the one place where fields get their start
// values. Both parms and params are read without a null test and must be valid. The OTP record and
// die table are kept as pointers, not copied, so they must outlive the object.
StdNand::StdNand(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors, DEVSECTORGROUPS* groups,
                 const StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
                 std::uint64_t die_avail_start, std::uint64_t die_img_start, std::uint64_t whole_avail_sz_bytes,
                 std::uint64_t die_avail_end, std::uint64_t die_img_end, AlgorithmTypes::ALGO_TYPE_E type,
                 bool use_8bit_marking)
    : FlashAlg64(parms, pins, sectors),
      m_bb_mgr_p(nullptr),
      m_nandapi_p(nullptr),
      m_AleStyle(params->ale_style),
      m_DevBlocks(params->dev_blocks),
      m_ImageBlocks(params->image_blocks),
      m_BlkBadMax(params->blk_bad_max),
      m_die_avail_start(die_avail_start),
      m_die_img_start(die_img_start),
      m_whole_avail_sz_bytes(whole_avail_sz_bytes),
      m_die_avail_end(die_avail_end),
      m_die_img_end(die_img_end),
      m_start_block(params->start_block),
      m_fd_start_pos(~std::uint64_t{0}),
      m_otp_info_p(otp),
      m_PagesPerBlk(params->pages_per_blk),
      m_PageSize(params->page_size),
      m_SpareSize(params->spare_size),
      m_FullPageWords(0),
      m_FullPageBytes(0),
      m_read_timeout(params->read_timeout),
      m_reset_timeout(params->reset_timeout),
      m_sm_wait_states(params->sm_wait_states),
      m_ErrBitsAllowed(0),
      m_ErrBitsSetting(0),
      m_BlkErrBudget{0, 0, 0, 0},
      m_pinCE(params->pin_ce),
      m_pinWE(params->pin_we),
      m_pinRE(params->pin_re),
      m_pinALE(params->pin_ale),
      m_pinCLE(params->pin_cle),
      m_pinSE(params->pin_se),
      m_bb_type_key(params->bb_type_key),
      m_DataCompMask(0),
      m_ReadyBit(0x40),
      m_DataWidth(parms->data_width),
      m_BadBlkmarkOffset(0),
      m_BBMarkCompMask(0),
      m_VerifyLevelDiv(1),
      m_bUse8BitBadBlockMarking(use_8bit_marking),
      m_legacy_adapter(false),
      m_CheckBBMarkInFile(false),
      m_SchemeReady(false),
      m_VerifyAfterProg(false),
      m_ResetBeforeProg(false),
      m_ResetBeforeRead(false),
      m_ForceOTPBlankCheck(false),
      m_ReadDone(false),
      m_ProgCompleted(false),
      m_PrimaryBadBlockInfo_p(nullptr),
      m_SecondaryBadBlockInfo_p(nullptr),
      m_MarkBadAnswer(0),
      m_MarkBadCount(nullptr),
      m_MarkBadList(nullptr),
      m_MarkPage_p(nullptr),
      m_MarkPages(0),
      m_ScanTimeTable_p(nullptr),
      m_DisabledDuts(0),
      m_DieInfo_p(dies),
      m_PowerUpFlags(0),
      m_BBHandlingType(0),
      m_Fill00InitialBB(false),
      m_pPageFreeStatus(nullptr),
      m_pBlockLastFreeSpaceBgnPage(nullptr),
      m_SkipFreePages(false),
      m_SkipLastFreeSpace(false),
      m_uSdelayBusyPoll(0),
      m_BBMarkStyle(0),
      m_BBDetection(0),
      m_PreProgFlags_p(nullptr),
      m_ChipECC(0xF0),
      m_HardwareECC(false),
      m_SafetyIDCheckOff(false),
      m_ExtraIDCount(0),
      m_ExtraID{},
      m_DieIdWord2(parms->id_word_2),
      m_CtorFailed(false),
      m_DieTable_p(dies)
{
    m_algo_type = type;
    m_devsectorgroups_p = groups;
    m_devparms64_p = parms64;
    // CtorInit adds a flag to m_algo_type, so the type has to be stored first; the opposite order
    // would lose the flag.
    CtorInit();
    try {
        CheckAdapter();
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the two arrays
        // from CtorInit are released by hand before the exception goes on.
        FreeCtorInitArrays();
        throw;
    }
}

void StdNand::CtorInit()
{
    dbgprintf("StdNand CtorInit\n");
    m_algo_type |= kInPool;
    m_MarkBadAnswer = 0;
    m_MarkPages = 0;
    m_ChipECC = 0xF0;

    const DEVPARMS* parms = m_devparms_p;
    // Bit 15 says that the record gives the mark position itself, in the low 15 bits: 0x8005 means
    // offset 5, and 0x8000 means offset 0. With bit 15 clear the position follows from the bus: 5
    // for 8 bits, 2 for 16 bits with 8-bit marks, 0 for plain 16 bits.
    if (parms->bb_mark_config & 0x8000) {
        m_DataCompMask = m_DataWidth == 8 ? 0xFF00 : 0;
        m_BadBlkmarkOffset = parms->bb_mark_config & 0x7FFF;
    } else if (m_DataWidth == 8) {
        // Set bits are left out of the compare, as with the mask in BusyWait, so the upper byte of
        // the bus word does not count on an 8-bit device.
        m_DataCompMask = 0xFF00;
        m_BadBlkmarkOffset = 5;
    } else if (m_bUse8BitBadBlockMarking) {
        m_DataCompMask = 0;
        m_BadBlkmarkOffset = 2;
    } else {
        m_DataCompMask = 0;
        m_BadBlkmarkOffset = 0;
    }
    m_BBMarkCompMask = m_DataCompMask;
    m_ResetBeforeProg = (parms->flags_2 & 0x1) != 0;
    m_ResetBeforeRead = (parms->flags_2 & 0x4) != 0;
    m_legacy_adapter = IsLegacyAdapter(parms->adapter_code);
    // The empty parentheses zero both arrays, so the counts start at 0 and the list pointers at
    // null before a scheme has filled them.
    m_MarkBadCount = new int[4]();
    m_MarkBadList = new std::uint32_t*[4]();
    // Page and spare sizes are in bus words. With 1024 + 32 words on a 16-bit bus this gives 1056
    // words and 2112 bytes; with 2048 + 64 on an 8-bit bus both values are 2112.
    m_FullPageWords = m_PageSize + m_SpareSize;
    m_FullPageBytes = m_FullPageWords * (m_DataWidth / 8u);
}

// Runs before a host is registered: without one the error is printed and
// the construction marked failed, so CreateObj hands out nothing.
void StdNand::CheckAdapter()
{
    if (m_devparms_p->adapter_code == 617 && m_pinSE != PIN_SE) {
        // Set before the call so that both outcomes are covered: if the call returns,
        // ConstructInPool sees the flag; if it throws, the constructor's handler frees the arrays.
        m_CtorFailed = true;
        LM_Phapi::ExceptionThrow(552, __LINE__, kFile, "m_pinSE must be A9 on adapter W617");
    }
}

// Called from the constructor's handler and from the destructor. Nulling the pointers makes a
// repeated call harmless. The arrays are released here, but not the lists that the entries of
// m_MarkBadList point to.
void StdNand::FreeCtorInitArrays()
{
    delete[] m_MarkBadCount;
    m_MarkBadCount = nullptr;
    delete[] m_MarkBadList;
    m_MarkBadList = nullptr;
}

StdNand::~StdNand()
{
    dbgprintf("StdNand dtor\n");
    if (m_nandapi_p) {
        m_nandapi_p->DeleteObj();
        m_nandapi_p = nullptr;
    }
    if (m_bb_mgr_p) {
        BadBlockMgrDeleteForEngine(m_bb_mgr_p);
        m_bb_mgr_p = nullptr;
    }
    FlashProgAPI* host = m_flash_progapi_p;
    // These buffers belong to the host heap, so they go back through the host's Free and not
    // through delete[]. The host pointer is tested because the object can be destroyed before a
    // host is registered, as happens when CheckAdapter fails.
    std::uint8_t* host_buffers[] = {m_PrimaryBadBlockInfo_p, m_SecondaryBadBlockInfo_p, m_MarkPage_p,
                                    m_pPageFreeStatus, reinterpret_cast<std::uint8_t*>(m_pBlockLastFreeSpaceBgnPage),
                                    m_PreProgFlags_p};
    for (std::uint8_t* p : host_buffers)
        if (p && host) host->Free(p);
    m_PrimaryBadBlockInfo_p = m_SecondaryBadBlockInfo_p = m_MarkPage_p = m_pPageFreeStatus = m_PreProgFlags_p =
        nullptr;
    m_pBlockLastFreeSpaceBgnPage = nullptr;
    FreeCtorInitArrays();
    // A power-down frees the scan-time table; without one it would be left.
    delete[] m_ScanTimeTable_p;
    m_ScanTimeTable_p = nullptr;
    // The table given to the constructor belongs to the caller. m_DieInfo_p is freed when it has
    // been replaced by a different, heap-allocated table.
    if (m_DieInfo_p != m_DieTable_p) delete[] m_DieInfo_p;
    m_DieInfo_p = nullptr;
    m_otp_info_p = nullptr;
}

std::uint32_t StdNand::AlgoTypeGet() { return m_algo_type & 0xFFFF; }

// ---------------------------------------------------------------- primitives

void StdNand::Raise(std::uint32_t code, std::uint16_t line, const char* message)
{
    // With a host registered, its own throw is tried first. ExcErrorMsg serves the case without a
    // host. The method is declared noreturn, so control must not come back from here.
    if (m_flash_progapi_p) m_flash_progapi_p->ExceptionThrow(code, line, kFile, message);
    ExcErrorMsg(code, line, kFile, message);
}

bool StdNand::IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out)
{
    // The out pointer is cleared before the query is looked at, so the caller gets null whatever
    // the answer is.
    if (out) *out = nullptr;
    if (query == AlgorithmTypes::ALG_SUPPORT_IMAGE_PAGING) return true;
    if (query == AlgorithmTypes::ALG_SUPPORT_FLUX_DRIVE) {
        // The Flux-Drive answer comes from the hardware layer, so asking before that layer exists
        // raises 552 instead of reporting false.
        if (!m_nandapi_p) Raise(552, __LINE__, nullptr);
        return m_nandapi_p->IsFDSupported() && !bDisable_FD;
    }
    return false;
}

std::uint8_t StdNand::MisCompare(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask, std::uint32_t address,
                                 std::uint16_t data)
{
    if (mask == 0) return m_DisabledDuts ? 1 : 0;
    EnsurePhapi();
    LM_Phapi::SocketFailStatusSet(op, mask, address);
    std::uint8_t answer = m_flash_progapi_p->DeviceFailReport(op, mask, address, data);
    // The host's 0 means that no active socket is left, yet DUTs switched off for the moment still
    // have work to do. If DUT 2 is held off (m_DisabledDuts is 0x4) and the last active DUT fails,
    // the answer is still 1, so the operation carries on and DUT 2 gets its turn.
    return m_DisabledDuts ? 1 : answer;
}

// The device takes the byte as a command because CLE is high during the write, so the write has to
// stay between the two SetCLE calls. The gang port carries the same byte to the enabled sockets
// together.
void StdNand::CommandCycle(std::uint8_t command)
{
    m_nandapi_p->SetCLE(true);
    *m_nandapi_p->m_GANG_SKT_p = command;
    m_nandapi_p->SetCLE(false);
}

void StdNand::AddressCycle(std::uint8_t address)
{
    m_nandapi_p->SetALE(true);
    *m_nandapi_p->m_GANG_SKT_p = address;
    m_nandapi_p->SetALE(false);
}

// Acts on whatever pin m_pinCE holds now. SwitchToDie changes that pin, so the old die must be
// released before the change.
void StdNand::ChipEnable(bool low) { m_nandapi_p->PinSet(m_pinCE, low ? PIN_LOW : PIN_HIGH); }

bool StdNand::SetDutsState(std::uint32_t enable)
{
    if (m_devparms_p->flags_2 & 0x20) *m_nandapi_p->m_GANG_SKT_p = 0xFF;
    EnsurePhapi();
    // The active mask is read once and the count is then kept by hand. With active 0xF and enable
    // 0x5, DUTs 1 and 3 go off, m_DisabledDuts becomes 0xA and the count drops to 2. A later call
    // with 0xF brings both back.
    const std::uint32_t active = LM_Phapi::ActiveDUTMaskGet();
    int count = DutCount(active);
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t bit = 1u << i;
        const std::uint8_t socket = SocketNumberOf(i);
        if (!(enable & bit) && (active & bit)) {
            m_flash_progapi_p->SocketStateSet(4, socket);
            m_DisabledDuts |= bit;
            --count;
            if (m_legacy_adapter) {
                // Chip enables on these adapters follow the pin driver register, so CE is driven
                // again after the socket state changes. This leaves CE low when the call returns.
                ChipEnable(false);
                ChipEnable(true);
            }
        } else if ((enable & bit) && !(active & bit) && (m_DisabledDuts & bit)) {
            // A DUT comes back just when m_DisabledDuts records that this method switched it off.
            // A socket that is inactive for another reason, such as a reported failure, stays off
            // even if its bit is set in enable.
            m_flash_progapi_p->SocketStateSet(1, socket);
            m_DisabledDuts &= ~bit;
            ++count;
            if (m_legacy_adapter) ChipEnable(true);
        }
    }
    return count > 0;
}

// Unlike SetDutsState this leaves m_DisabledDuts alone, so sockets held off here do not change the
// answers of MisCompare. The flags are the sole record of what was disabled; pass them with the
// same keep to EnableDutsExcept. A keep outside 0 to 3 spares no socket.
void StdNand::DisableAllDutsExcept(int keep, bool flags[4])
{
    for (int i = 0; i < 4; ++i) {
        const std::uint8_t socket = SocketNumberOf(i);
        const int state = m_flash_progapi_p->SocketStateGet(socket);
        flags[i] = false;
        if (i != keep && state == 1) {
            m_flash_progapi_p->SocketStateSet(4, socket);
            flags[i] = true;
        }
    }
}

void StdNand::EnableDutsExcept(int keep, const bool flags[4])
{
    for (int i = 0; i < 4; ++i) {
        if (i == keep || !flags[i]) continue;
        const std::uint8_t socket = SocketNumberOf(i);
        m_flash_progapi_p->SocketStateGet(socket);
        m_flash_progapi_p->SocketStateSet(1, socket);
    }
}

// Loads the compare registers with data 0x40 and mask 0xFFBF, so a gang port read yields the DUTs
// whose ready bit is not yet set. Both registers, and the device's status mode, stay that way on
// return; a caller that compares page data must set them up again.
int StdNand::BusyWait(int count, AlgorithmTypes::DEV_OP_E op, std::uint32_t address, bool report)
{
    *m_compare_data_p = m_ReadyBit;
    *m_compare_mask_p = static_cast<std::uint16_t>(~m_ReadyBit);
    CommandCycle(0x70);
    // With no polls requested, the status command and compare set-up have still taken place, so
    // the caller can read the status itself.
    if (count <= 0) return 0;
    std::uint16_t busy = 0;
    for (int n = 0; n < count; ++n) {
        busy = *m_nandapi_p->m_GANG_SKT_p;
        if (busy == 0) return 0;
        // Devices with this flag are sent the status command again before the next poll.
        if (m_devparms_p->flags_3 & 0x2) CommandCycle(0x70);
        cpu::SpinLoop(10);
    }
    // The polls ran out and busy holds the late DUTs. The result is 1 when the report leaves no
    // socket to go on with; if others remain, or no report was asked for, it is 0 and the
    // operation continues.
    if (report && MisCompare(op, static_cast<std::uint8_t>(busy & 0xFF), address, 0) == 0) return 1;
    return 0;
}

int StdNand::BlkAddSet(std::uint8_t command, bool wait, std::uint32_t block, const std::uint32_t* blocks,
                       std::uint32_t page, int timeout, bool row_only)
{
    const std::uint32_t address = DeviceAddrCompute(block, page);
    // The device must have finished its previous operation before a new command goes out. The
    // address here is built from the logical block and serves failure reports; the bus address
    // comes from blocks.
    if (BusyWait(timeout, AlgorithmTypes::DEV_OP_READ, address, true)) return 1;

    if ((m_ResetBeforeProg && command == 0x80) || (m_ResetBeforeRead && (command == 0x00 || command == 0x30))) {
        ChipEnable(false);
        ChipEnable(true);
        CommandCycle(0xFF);
        if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::DEV_OP_READ, 0, true)) return 1;
    }

    // Address bytes of each DUT in bus order, and how many of them go out.
    std::uint8_t bytes[6][4] = {};
    // Styles 0 and 1 have one column byte and the others two. Column bytes stay zero, so access
    // starts at the beginning of the page. A style above 7 leaves cycles at 0, and then no command
    // or address goes out in the address phase.
    unsigned columns = m_AleStyle <= 1 ? 1 : 2;
    unsigned cycles = 0;
    switch (m_AleStyle) {
    case 0: cycles = 3; break;
    case 1: case 2: case 4: cycles = 4; break;
    case 3: case 5: case 6: case 7: cycles = 5; break;
    default: break;
    }
    for (int i = 0; i < 4; ++i) {
        // The row is the page number counted from the start of the die, sent low byte first. Block
        // 100, page 5 with 64 pages per block is 6405, or 0x1905; style 3 then sends 00 00 05 19
        // 00. Each DUT has its own row because the block can lie elsewhere on each socket.
        const std::uint32_t row = blocks[i] * m_PagesPerBlk + (page & 0xFFFF);
        for (unsigned k = 0; k < 4 && columns + k < 6; ++k)
            bytes[columns + k][i] = static_cast<std::uint8_t>(row >> (8 * k));
    }

    if (cycles) {
        CommandCycle(command);
        if (m_devparms_p->flags_1 & 0x10000) {
            ChipEnable(false);
            ChipEnable(true);
        }
        NANDHardwareAPI& api = *m_nandapi_p;
        // With row_only the column bytes are skipped, so the style 3 example sends 05 19 00.
        for (unsigned c = row_only ? columns : 0; c < cycles; ++c) {
            const std::uint8_t* b = bytes[c];
            if (m_devparms_p->flags_1 & 0x100) {
                // Interrupts stay masked while the per-socket registers hold address bytes and the
                // select register is changed, so no handler can use the port in between. The
                // select value is put back and the registers cleared before the guard ends.
                cpu::InterruptGuard masked;
                for (int i = 0; i < 4; ++i) *api.m_SKT_WR_REG[i] = b[i];
                const std::uint16_t select = *api.m_SKT_SEL_REG;
                *api.m_SKT_SEL_REG = 0xFFFF;
                api.SetALE(true);
                *api.m_GANG_SKT_p = 0;
                api.SetALE(false);
                *api.m_SKT_SEL_REG = select;
                for (int i = 0; i < 4; ++i) *api.m_SKT_WR_REG[i] = 0;
            } else {
                api.AddrWriteSet(b[0], b[1], b[2], b[3]);
            }
        }
    }

    if (wait) {
        if (BusyWait(timeout, AlgorithmTypes::DEV_OP_READ, address, true)) return 1;
        // BusyWait left the device returning status. Sending the command again, 0x00 for a read,
        // returns it to data output.
        CommandCycle(command);
    }
    return 0;
}

int StdNand::BlkAddSet(std::uint8_t command, bool wait, std::uint32_t block, std::uint32_t page, int timeout,
                       bool row_only)
{
    // A block the scheme does not map stays itself on every socket.
    std::uint32_t physical[4] = {block, block, block, block}, die_blocks[4], dies[4];
    // The translated die-relative blocks form the bus address, while the logical number is kept
    // for reports. The die is not switched here, so the caller must have selected it.
    BlockNumTranslate(block, physical, die_blocks, dies);
    return BlkAddSet(command, wait, block, die_blocks, page, timeout, row_only);
}

bool StdNand::ResetDie()
{
    ChipEnable(false);
    ChipEnable(true);
    CommandCycle(0xFF);
    if (BusyWait(static_cast<int>(m_reset_timeout), AlgorithmTypes::DEV_OP_READ, 0, true)) return true;
    const std::uint32_t zeros[4] = {0, 0, 0, 0};
    // After the reset poll the device is still in status mode. A read set-up of block 0, page 0
    // takes it back to data output and also shows that it accepts an address.
    const int failed = BlkAddSet(0x00, true, 0, zeros, 0, static_cast<int>(m_read_timeout), false);
    ChipEnable(false);
    return failed != 0;
}

bool StdNand::ResetDevice()
{
    // Bits 8 to 11 hold the number of dies less one, so 0x100 means two dies and the range is 1 to
    // 16.
    const int dies = static_cast<int>((m_devparms_p->flags_3 >> 8) & 0xF) + 1;
    bool failed = false;
    for (int d = 0; d < dies && !failed; ++d) {
        SwitchToDie(d, nullptr);
        failed = ResetDie();
    }
    // Runs after a failure too. SwitchToDie raises the chip enable of the die in use before it
    // selects die 0, so a loop that stopped on a later die does not leave that die selected.
    SwitchToDie(0, nullptr);
    ChipEnable(false);
    return failed;
}

bool StdNand::CheckDieExist(int die, const std::uint32_t* dies)
{
    if (((m_devparms_p->flags_3 >> 8) & 0xF) == 0 || !dies) return true;
    for (int i = 0; i < 4; ++i)
        if (dies[i] == static_cast<std::uint32_t>(die)) return true;
    return false;
}

bool StdNand::SwitchToDie(int die, const std::uint32_t* dies)
{
    if (((m_devparms_p->flags_3 >> 8) & 0xF) == 0) return true;
    // Must come before m_pinCE changes; afterwards the old die's pin could no longer be reached
    // and two dies would drive the bus together.
    ChipEnable(false);
    std::uint32_t mask = 0xFF;
    if (dies) {
        mask = 0;
        // With dies {0, 1, 0, 1} and die 1 the mask is 0xA, so DUTs 1 and 3 take part and the
        // other two are held off.
        for (int i = 0; i < 4; ++i)
            if (dies[i] == static_cast<std::uint32_t>(die)) mask |= 1u << i;
    }
    // On false the pin and ID word still belong to the previous die, and the DUTs stay off until a
    // later call includes them.
    if (!SetDutsState(mask)) return false;
    m_pinCE = static_cast<PIN_NAME_E>(m_DieInfo_p[die].pin_ce);
    ChipEnable(true);
    m_DieIdWord2 = static_cast<std::uint16_t>(m_DieInfo_p[die].id_word_2 & 0xFFFF);
    return true;
}

std::uint8_t StdNand::QueryExpOnChipECCState(int block)
{
    // Without a scheme no DUT is reported by it, but the hardware ECC setting still adds all four.
    std::uint8_t mask = m_bb_mgr_p ? BadBlockMgrQueryExpOnChipECCStateForEngine(m_bb_mgr_p, block) : 0;
    if (m_HardwareECC) mask |= 0xF;
    return mask;
}

void StdNand::InitAPIParams(NAND_API_PARMS* p)
{
    std::memset(p, 0, sizeof *p);
    p->page_size = m_FullPageWords;
    // These counts must match the address cycles that BlkAddSet sends for the same style, or the
    // controller and the CPU path would address pages differently.
    switch (m_AleStyle) {
    case 0: p->addr_bytes = 3; break;
    case 1: case 2: case 4: p->addr_bytes = 4; break;
    case 3: case 5: case 6: case 7: p->addr_bytes = 5; break;
    default: Raise(552, __LINE__, "m_AleStyle invalid");
    }
    p->two_byte_read = (m_devparms_p->flags_1 & 0x11) != 0;
    p->data_width = m_DataWidth;
    p->wait_states = m_sm_wait_states;
    p->busy_poll_delay = m_uSdelayBusyPoll;
}
