// The NAND engine: the algorithm object the host drives.  It carries out
// every operation on all four sockets through the FPGA NAND controller
// (NANDHardwareAPI) and asks the selected bad-block scheme (BadBlockMgr)
// where each block goes and what each page holds.
//
// Sockets are DUT indexes 0..3 in every array and mask (bit i = DUT i); the
// number shown to the user is 4 - i.  Block numbers in failure reports are
// addresses (block << 12) | page.
//
// Members are public: the operation files of the engine, and the tests that
// pin the primitives, reach them directly.
//
// Layout of this header: the object (fields, creation, primitives) first;
// then one section per group of engine operations.  Each group's functions
// are declared here and defined in its own core/StdNand_*.cpp file; until a
// group is built, core/StdNand_Pending.cpp gives weak definitions that raise
// error 33.
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "FlashAlg64"
#include "NANDHardwareAPI.h"
#include "hw_port.h"

class BadBlockMgr;

// Links to the scheme framework, defined with the scheme base class (weak
// stand-ins in core/BadBlockMgrLink.cpp until it is linked in).
// Runs the scheme's DeleteObj (destructor, pool block back).
void BadBlockMgrDeleteForEngine(BadBlockMgr* scheme);
// The scheme's QueryExpOnChipECCState(block): DUT mask using on-chip ECC.
std::uint8_t BadBlockMgrQueryExpOnChipECCStateForEngine(BadBlockMgr* scheme, int block);

// Per-die record: expected second ID word (low 16 bits), chip-enable pin,
// first and last block, then four words the engine does not read.
struct NandDieInfo {
    std::uint32_t id_word_2;
    std::uint32_t pin_ce;
    std::uint32_t first_block;
    std::uint32_t last_block;
    std::uint32_t reserved[4];
};

// Module-wide: set (never cleared) when the streamed Flux-Drive path must not be used.
extern bool bDisable_FD;

class StdNand : public FlashAlg64 {
public:
    // ---- Creation ----
    // Each form: a pool block of the object's size, the object constructed
    // in it.  Null when the pool has no room or the constructor's adapter
    // checks failed (then nothing is left allocated and the block is back).
    // Form 2.
    static StdNand* CreateObj(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                              const StdNandParamsPins* params, std::uint32_t die_avail_start,
                              std::uint32_t die_img_start, std::uint32_t whole_avail_sz_bytes,
                              std::uint32_t die_avail_end, std::uint32_t die_img_end, bool use_8bit_marking);
    // Form 3 (with an OTP record).
    static StdNand* CreateObj(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                              const StdNandParamsPins* params, NAND_OTP_Info* otp, std::uint32_t die_avail_start,
                              std::uint32_t die_img_start, std::uint32_t whole_avail_sz_bytes,
                              std::uint32_t die_avail_end, std::uint32_t die_img_end, bool use_8bit_marking);
    // Form 4 (OTP record and die table).
    static StdNand* CreateObj(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors,
                              const StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                              std::uint32_t die_avail_start, std::uint32_t die_img_start,
                              std::uint32_t whole_avail_sz_bytes, std::uint32_t die_avail_end,
                              std::uint32_t die_img_end, bool use_8bit_marking);
    // Form 5 (64-bit records and windows, algorithm type given).
    static StdNand* CreateObj(const DEVPARMS* parms, const DEVPINS* pins, DEVSECTORGROUPS* groups,
                              const StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies,
                              DEVPARMS_64* parms64, std::uint64_t die_avail_start, std::uint64_t die_img_start,
                              std::uint64_t whole_avail_sz_bytes, std::uint64_t die_avail_end,
                              std::uint64_t die_img_end, AlgorithmTypes::ALGO_TYPE_E type, bool use_8bit_marking);

    StdNand(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors, const StdNandParamsPins* params,
            std::uint32_t die_avail_start, std::uint32_t die_img_start, std::uint32_t whole_avail_sz_bytes,
            std::uint32_t die_avail_end, std::uint32_t die_img_end, bool use_8bit_marking);
    StdNand(const DEVPARMS* parms, const DEVPINS* pins, const DEVSECTORS* sectors, DEVSECTORGROUPS* groups,
            const StdNandParamsPins* params, NAND_OTP_Info* otp, NandDieInfo* dies, DEVPARMS_64* parms64,
            std::uint64_t die_avail_start, std::uint64_t die_img_start, std::uint64_t whole_avail_sz_bytes,
            std::uint64_t die_avail_end, std::uint64_t die_img_end, AlgorithmTypes::ALGO_TYPE_E type,
            bool use_8bit_marking);
    ~StdNand() override;

    // Placement in a pool block; the matching delete returns the block when a constructor raises.
    static void* operator new(std::size_t, void* where) { return where; }
    static void operator delete(void* where, void*);
    static void operator delete(void*) {}

    // ---- Host-side operations (AlgImagePaging / FlashAlg64 side) ----
    int Program(ImagePageInfo& info) override;             // StdNand_Program.cpp
    int Verify(ImagePageInfo& info) override;              // StdNand_Verify.cpp
    int VerifySecProt() override;                          // StdNand_Verify.cpp
    int Read(ImagePageInfo& info) override;                // StdNand_ReadErase.cpp
    bool IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_E query, void** out) override;
    int ReadSecProt() override;                            // StdNand_ReadErase.cpp

    // ---- Engine virtual operations, in table order ----
    virtual void SetUpPrePowerUp();                        // StdNand_Power.cpp
    virtual void SetUpPostPowerUp();                       // StdNand_Power.cpp
    virtual int ProgStatusCheck();                         // StdNand_Page.cpp
    virtual int GetProgResult(std::uint32_t block, std::uint32_t* blocks, std::uint32_t page);  // StdNand_Page.cpp
    using FlashAlg64::EraseBlock;
    virtual int EraseBlock(std::uint32_t block, std::uint32_t* physical, std::uint32_t* die_blocks);  // StdNand_Block.cpp
    virtual int ProgramBlock_Std(ImagePageInfo& info, std::uint32_t block, std::uint32_t* blocks);   // StdNand_Block.cpp
    virtual int ProgramBlock_SM(ImagePageInfo& info, std::uint32_t block, std::uint32_t* blocks);    // StdNand_Block.cpp
    virtual int VerifyBlock_Std(ImagePageInfo& info, std::uint32_t block, std::uint32_t* blocks);    // StdNand_Block.cpp
    virtual int VerifyBlock_SM(ImagePageInfo& info, std::uint32_t block, std::uint32_t* blocks);     // StdNand_Block.cpp
    virtual int PreProgVeriBlocks();                       // StdNand_Marks.cpp
    virtual void PreProgVeriBlocksFlagRestore();           // StdNand_Marks.cpp
    virtual int BlankCheckOTP();                           // StdNand_Otp.cpp
    virtual int ProgramOTP(ImagePageInfo& info);           // StdNand_Otp.cpp
    virtual int VerifyOTP(ImagePageInfo& info);            // StdNand_Otp.cpp
    virtual int ReadOTP(ImagePageInfo& info);              // StdNand_Otp.cpp
    // Physical, die-relative block and die of logical block `block` on each DUT; always 1.
    virtual int BlockNumTranslate(std::uint32_t block, std::uint32_t* physical, std::uint32_t* die_blocks,
                                  std::uint32_t* dies);    // StdNand_Page.cpp
    // Reports the DUTs of `mask` failed to the host.  Mask 0: 1 while DUTs
    // are switched off by SetDutsState, else 0.  Otherwise 1 while DUTs are
    // switched off, else the host's answer (0 = no active socket left).
    virtual std::uint8_t MisCompare(AlgorithmTypes::DEV_OP_E op, std::uint8_t mask, std::uint32_t address,
                                    std::uint16_t data);
    // True for a one-die device, without a list, or when a list entry equals `die`.
    virtual bool CheckDieExist(int die, const std::uint32_t* dies);
    // Selects die `die` (all DUTs, or those whose list entry equals it); false
    // when that leaves no DUT.  One-die devices: true, nothing done.
    virtual bool SwitchToDie(int die, const std::uint32_t* dies);
    virtual int GetBBMarkPages(int block);                 // StdNand_Scan.cpp
    virtual int GetRealBBMarkPage(int block, int index);   // StdNand_Scan.cpp

    // ---- Host-side operations (KSAlgorithm side) ----
    int Initialize() override;                             // StdNand_Init.cpp
    std::uint32_t AlgoTypeGet() override;                  // low 16 bits of the type word (5)
    int PowerUp() override;                                // StdNand_Power.cpp
    int PowerDown() override;                              // StdNand_Power.cpp
    int IDCheck() override;                                // StdNand_Power.cpp
    int BlankCheck() override;                             // StdNand_Verify.cpp
    int Erase() override;                                  // StdNand_ReadErase.cpp
    int Protect() override;                                // StdNand_ReadErase.cpp

    // ---- Primitives ----
    // (block << 12) | page.
    static std::uint32_t DeviceAddrCompute(std::uint32_t block, std::uint32_t page) { return (block << 12) | page; }
    // The number itself for 0..4, 0 above.
    static std::uint8_t GetSocketEnumFromWord(std::uint16_t socket) { return socket <= 4 ? static_cast<std::uint8_t>(socket) : 0; }
    // Number of 512-byte sectors that hold `bytes`.
    static int GetNum512bPages(std::uint32_t bytes) { return static_cast<int>((bytes + 511) / 512); }

    // Switches off the active DUTs whose bit is clear in `enable` and back on
    // the ones it switched off whose bit is set; true while a DUT is left.
    bool SetDutsState(std::uint32_t enable);
    // Disables every enabled socket but `keep`; flags[i] = DUT i was disabled here.
    void DisableAllDutsExcept(int keep, bool flags[4]);
    // Re-enables the DUTs but `keep` that flags name.
    void EnableDutsExcept(int keep, const bool flags[4]);
    // Status polls until every DUT is ready: 0 ready (or carry on), 1 stop
    // (the report left no socket).  count <= 0: 0 at once after the status command.
    int BusyWait(int count, AlgorithmTypes::DEV_OP_E op, std::uint32_t address, bool report);
    // Command and address cycles of a page (DUT i at blocks[i]); 0 ok, 1 stop.
    int BlkAddSet(std::uint8_t command, bool wait, std::uint32_t block, const std::uint32_t* blocks,
                  std::uint32_t page, int timeout, bool row_only);
    // The same for a logical block, translated first.
    int BlkAddSet(std::uint8_t command, bool wait, std::uint32_t block, std::uint32_t page, int timeout,
                  bool row_only);
    // True = failed.
    bool ResetDie();
    bool ResetDevice();
    void SetChipECC(std::uint8_t value) { m_ChipECC = value; }
    // The scheme's answer, all four DUTs when "Hardware ECC" is set.
    std::uint8_t QueryExpOnChipECCState(int block);
    // Raises 552 "m_AleStyle invalid" for an address style above 7.
    void InitAPIParams(NAND_API_PARMS* p);
    // Command cycle, address cycle (same byte on every DUT), chip enable
    // (true = low: the active DUTs selected; false = high).
    void CommandCycle(std::uint8_t command);
    void AddressCycle(std::uint8_t address);
    void ChipEnable(bool low);
    // Raises through the host with the source file "stdnand"; never returns.
    [[noreturn]] void Raise(std::uint32_t code, std::uint16_t line, const char* message);

    // ---- Initialisation and settings (StdNand_Init.cpp) ----

    // ---- Page routines (StdNand_Page.cpp) ----

    // ---- Bad-block scan and image mark check (StdNand_Scan.cpp) ----

    // ---- Power-up, identification, power-down (StdNand_Power.cpp) ----

    // ---- Block routines (StdNand_Block.cpp) ----

    // ---- Program, verify, blank check, read, erase (StdNand_Program/Verify/ReadErase.cpp) ----

    // ---- Bad-block marks, zero fill, pre-programmed blocks (StdNand_Marks.cpp) ----

    // ---- OTP area (StdNand_Otp.cpp) ----

    // ---- Fields, in order ----
    BadBlockMgr* m_bb_mgr_p;             // the selected scheme, owned (pool object)
    NANDHardwareAPI* m_nandapi_p;        // the hardware layer, owned (pool object)
    std::uint32_t m_AleStyle;            // address-cycle style 0..7
    std::uint32_t m_DevBlocks;
    std::uint32_t m_ImageBlocks;
    std::uint32_t m_BlkBadMax;           // maximum bad blocks per device
    std::uint64_t m_die_avail_start;
    std::uint64_t m_die_img_start;
    std::uint64_t m_whole_avail_sz_bytes;
    std::uint64_t m_die_avail_end;
    std::uint64_t m_die_img_end;
    std::uint64_t m_start_block;         // offset added to block numbers in the host's maps
    std::uint64_t m_fd_start_pos;        // stream position of the last Flux-Drive pass; all ones after power-up
    NAND_OTP_Info* m_otp_info_p;         // null for this device
    std::uint32_t m_PagesPerBlk;
    std::uint32_t m_PageSize;            // main-area words per page
    std::uint32_t m_SpareSize;           // spare-area words per page
    std::uint32_t m_FullPageWords;       // main + spare words
    std::uint32_t m_FullPageBytes;       // main + spare bytes
    std::uint32_t m_read_timeout;        // busy polls for reads and erase set-up
    std::uint32_t m_reset_timeout;       // busy polls after a reset
    std::uint32_t m_sm_wait_states;
    std::uint32_t m_ErrBitsAllowed;      // bit errors allowed per page, block being verified
    std::uint32_t m_ErrBitsSetting;      // "Error bits allowed in one page"
    std::uint32_t m_BlkErrBudget[4];     // per-DUT bit-error budget of the block being verified
    PIN_NAME_E m_pinCE;                  // changes with the die
    PIN_NAME_E m_pinWE;
    PIN_NAME_E m_pinRE;
    PIN_NAME_E m_pinALE;
    PIN_NAME_E m_pinCLE;
    PIN_NAME_E m_pinSE;
    const char* m_bb_type_key;           // setting that selects the scheme (null = the default key)
    std::uint16_t m_DataCompMask;        // 0xFF00 for an 8-bit bus, 0 for 16 bits
    std::uint16_t m_ReadyBit;            // status bit meaning ready (0x40)
    std::uint8_t m_DataWidth;            // bus width in bits
    std::uint32_t m_BadBlkmarkOffset;    // mark position in the spare area
    std::uint16_t m_BBMarkCompMask;      // compare mask of the mark word
    std::uint8_t m_VerifyLevelDiv;       // "Verify Level" divider, 1 by default
    bool m_bUse8BitBadBlockMarking;      // a 16-bit device marks bad blocks with 8-bit marks
    bool m_legacy_adapter;               // per-socket chip enables driven from the pin register
    bool m_CheckBBMarkInFile;            // "Check BB Marker In DataFile"
    bool m_SchemeReady;                  // the scheme is constructed and initialised
    bool m_VerifyAfterProg;              // "Verify After Programming"
    bool m_ResetBeforeProg;              // reset before a 0x80 command
    bool m_ResetBeforeRead;              // reset before a 0x00 or 0x30 command
    bool m_ForceOTPBlankCheck;           // "Force OTP Blank Check"
    bool m_ReadDone;                     // a read ran since power-up
    bool m_ProgCompleted;                // the last program run completed
    std::uint8_t* m_PrimaryBadBlockInfo_p;    // power-up table, bit i = bad on DUT i (host heap)
    std::uint8_t* m_SecondaryBadBlockInfo_p;  // power-down table (host heap)
    hw::Reg16 m_SKT_RD_REG[4];           // per-socket read-back registers (resources 13-16)
    int m_MarkBadAnswer;                 // the scheme's GetBlocksToMarkBad answer at power-up
    int* m_MarkBadCount;                 // blocks to mark per DUT [4] (run-time heap)
    std::uint32_t** m_MarkBadList;       // block lists to mark per DUT [4] (run-time heap)
    std::uint8_t* m_MarkPage_p;          // one full page, 0xFF-filled (host heap)
    int m_MarkPages;                     // mark pages the scheme asks for
    std::uint8_t* m_ScanTimeTable_p;     // copy of the power-up table before the scheme's blocks
    std::uint32_t m_DisabledDuts;        // DUTs SetDutsState switched off and not yet back on
    NandDieInfo* m_DieInfo_p;            // per-die records
    std::uint8_t m_PowerUpFlags;         // 0xFF after SetUpPrePowerUp; bit 0 = first program pending
    std::uint32_t m_BBHandlingType;      // "Bad block handling type"
    bool m_Fill00InitialBB;              // "Fill00 to Initial BB"
    std::uint8_t* m_pPageFreeStatus;     // bit per (image block, page): all-0xFF image page
    std::uint16_t* m_pBlockLastFreeSpaceBgnPage;  // first page of each block's trailing free run
    bool m_SkipFreePages;                // "Skip Free Pages"
    bool m_SkipLastFreeSpace;            // "Skip Last Free Space"
    std::uint32_t m_uSdelayBusyPoll;     // microseconds before a status poll on the standard path
    std::uint32_t m_BBMarkStyle;         // mark style asked from the scheme (BBMARK_* values)
    std::uint32_t m_BBDetection;         // "bad block detection"
    std::uint8_t* m_PreProgFlags_p;      // one flag per pre-program block
    std::uint8_t m_ChipECC;              // value of SetChipECC (0xF0 after power-up set-up)
    bool m_HardwareECC;                  // "Hardware ECC" is 1
    bool m_SafetyIDCheckOff;             // "forcely close safety ID check" is set
    int m_ExtraIDCount;                  // extra identification bytes to check (0..10)
    std::uint16_t m_ExtraID[10];         // expected extra identification words

    // Of this implementation:
    std::uint16_t m_DieIdWord2;          // the current die's expected second ID word (SwitchToDie sets it)
    bool m_CtorFailed;                   // an adapter check failed while constructing
    NandDieInfo* m_DieTable_p;           // the constructor's die table (not freed; m_DieInfo_p is when it differs)

private:
    void CtorInit();
    void CheckAdapter();
    void FreeCtorInitArrays();
    std::uint8_t ActiveDuts();
};
