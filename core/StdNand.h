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
// are declared here and defined in its own core/StdNand_*.cpp file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "AlgorithmTypes.h"
#include "DevParms.h"
#include "FlashAlg64"
#include "NANDHardwareAPI.h"
#include "hw_port.h"

class BadBlockMgr;
struct NAND_OTP_Sector;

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

// The mark table of 16-bit small-page parts when the scheme brings none
// (33 codes; Initialize adapts it to "BB: mark position" and "BB: mark mask").
extern std::uint16_t default_BBmark_16bitsmallpage[33];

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
    // Erases logical block `block` (for messages and reports) at each DUT's
    // die-relative block; `physical` only names them in the failure message.  0 or 10.
    virtual int EraseBlock(std::uint32_t block, std::uint32_t* die_blocks, std::uint32_t* physical);  // StdNand_ReadErase.cpp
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
    // A setting by display name: true and `value` when found, else `value` untouched.
    bool SettingGet(const char* name, std::uint32_t& value);
    // Posts "<name>=<value>" to the event log.
    void PostSetting(const char* name, std::uint32_t value);
    // 553 "Unexpected setting for <name>".
    [[noreturn]] void RaiseUnexpectedSetting(std::uint16_t line, const char* name);
    // `bytes` from the host heap, or 553 with `failure`.
    void* HostBufferGet(std::uint32_t bytes, std::uint16_t line, const char* failure);
    // The steps of Initialize, in the order it takes them.
    void ReadJobSettings();       // "Check BB Marker In DataFile" .. "Fill00 to Initial BB"
    void ReadVerifySettings();    // "Verify After Programming", "Verify Level"
    void ReadFreePageSettings();  // "Skip Free Pages", "Skip Last Free Space" and their arrays
    void ReadMarkStyle();         // "bad block detection" and the scheme's mark style
    void DecideFluxDrive();       // sets bDisable_FD for what rules the streamed path out
    void ReadExtraIDs();          // "extra ID: check extra IDs", "extra ID: %dth ID value"
    // Dies of the device: flags_3 bits 8-11, plus one.
    std::uint32_t DieCount() const { return ((m_devparms_p->flags_3 >> 8) & 0xF) + 1; }
    // Page-engine set-up of Initialize and power-up (speed-up FPGAs only).
    void SetUpPageEngine();

    // ---- Page routines (StdNand_Page.cpp) ----
    // Every routine works on the DUTs active at the host; a failing DUT is
    // reported (MisCompare) and the others go on.  Addresses in reports are
    // (logical block << 12) | page.  Word counts are bus words.

    // Status polls of the gang port after a program: 0 = every DUT passed,
    // else the last mismatch mask (ready, not protected, not failed expected).
    std::uint16_t PollProgramStatus(bool issue_status = true);
    // The page to every enabled DUT at once through the gang port.
    void PageProgramGang(const std::uint8_t* buffer, std::uint32_t words);
    // Word j of buffer[s] to DUT s for every j; a null buffer's DUT must be
    // switched off for the page (it is sent the erased value).
    void PageProgramSet(std::uint8_t* const buffer[4], std::uint32_t words);
    // One page on DUT `socket` alone, no status check: 0 written, 1 the
    // host's stop request (nothing written), 2 the address phase failed.
    int PageProgramDut(int socket, std::uint32_t block, std::uint32_t* dieRelative, int page,
                       const std::uint8_t* buffer, std::uint32_t words);
    // DUTs that take a page of `mode` (BadBlockMgr::DATA_MODE_E) with these
    // buffers: 0xFF all, 0 none, else the mask of the active DUTs with data.
    // DUTs on which the last BlockNumTranslate placed no block of the device
    // (m_UnmappedDuts) never take data and are never read.
    std::uint8_t CheckDutlife(std::uint32_t mode, std::uint8_t* const buffer[4]);
    // Page-engine address record: five cycles, DUT s in bits 8s..8s+7.
    void GenerateDevAddr(const std::uint32_t* dieRelative, std::uint32_t page, std::uint32_t address[5]);
    // The word last read from each DUT.
    void GetDutsValue(std::uint16_t out[4]);
    // The standard read sequence of a page up to data output: 0, or 1 when
    // the address or busy phase left no DUT (the block routine answers 2).
    int PageReadStd(std::uint32_t block, std::uint32_t* dieRelative, std::uint32_t page);
    // Compares the page read with `data` on every DUT within m_ErrBitsAllowed
    // bit errors: 0, or 11 when the report left no DUT.
    int PageVerifyGang(std::uint32_t block, std::uint32_t page, const std::uint8_t* data, std::uint32_t words);
    // The same with one buffer per DUT.  A DUT's bit errors are charged to
    // its block budget once per page and a failing DUT reported once.
    int PageVerifySet(std::uint32_t block, std::uint32_t page, std::uint8_t* const buffer[4], std::uint32_t words);
    // Judges bit errors against the allowance and the block budgets: counts
    // given (count mode) or, with null, the page engine's bit-error register
    // for the DUTs of `mask`.  The DUTs that fail.
    std::uint16_t ProcessVerifyBitFail(std::uint32_t block, std::uint32_t page, std::uint16_t mask,
                                       const int* counts);
    // Word `index` of a page buffer as the bus carries it (null: erased value).
    std::uint16_t PageWordAt(const std::uint8_t* buffer, std::uint32_t index) const;
    // DUTs on which the last BlockNumTranslate placed no device block
    // (0xFFFFFFFF or beyond m_DevBlocks); the page routines leave them out.
    std::uint8_t m_UnmappedDuts = 0;

    // ---- Bad-block scan and image mark check (StdNand_Scan.cpp) ----
    // Fills `BadBlockInfo_p` (one byte per device block, bit s = bad on DUT
    // s) by the factory marks or the scheme's style: 0, or 1 when the scan
    // did not complete.
    int BadBlockMemUpdate(std::uint8_t* BadBlockInfo_p);
    // Raises 553 when a mark page of the image carries a bad-block mark
    // (`table`: special mark table, or null for the mark at m_BadBlkmarkOffset).
    void CheckImageBadBlkmark(std::uint32_t words, std::uint8_t* const data[4], std::uint32_t mode,
                              std::uint32_t block, std::uint32_t page, const std::uint16_t* table);
    // Reads the spare words a special mark table names: the DUTs marked.
    std::uint16_t SpecialBBmarkCompare(const std::uint16_t* table);
    // Sets, for every active DUT, the blocks the scheme listed to mark bad.
    void AddNewBadBlocksToTable(std::uint8_t* table);
    // Bit `socket` of the power-up table; 32 for a block beyond the device.
    bool IsBlockBad(int socket, std::uint32_t nBlockNum);
    // The scan's safety ID check before a block: false when the report left no DUT.
    bool ScanIDCheck(std::uint32_t block);
    // The factory scan of every die: 0, 1 (a read left no DUT), or one of the aborts.
    int ScanFactoryMarks(std::uint8_t* table, bool swapped);
    static constexpr int kScanAbort = -1;       // no DUT left: end the scan state, answer 1
    static constexpr int kScanAbortQuiet = -2;  // the same, without ending the scan state
    // Compare mask restored, the host told the scan is over; `result`.
    int EndScan(int result);
    // A scheme table applies (its own, or the 16-bit small-page default).
    bool UsesMarkTable();
    // Column and row cycles of a mark page read, DUT s at physical[s].
    void SendMarkAddress(const std::uint8_t column[2], const std::uint32_t physical[4], std::uint32_t page);
    // "Fill00 to Initial BB": zeros on the mark pages of `block` on `duts`.
    void FillMarkPagesWithZeros(std::uint32_t block, std::uint8_t duts);
    // Read set-up of a page the scheme names; false after the failure text.
    bool ScanReadSetup(int block, std::uint32_t* physical, int page, bool page_check);
    void ScanTableStyle();
    void ScanPageCheckStyle();

    // ---- Power-up, identification, power-down (StdNand_Power.cpp) ----
    // The power-up safety check: `count` identification reads per die;
    // false when a report left no DUT or a reset failed.
    bool IDCheckLoop(int count);
    // Read-ID command and its address cycle (twice with flags_3 bit 0x2).
    void SendReadID();
    // One identification byte compared with `expected`: the DUTs that differ.
    std::uint16_t ReadIDByte(std::uint16_t expected);
    // 553 "Initialization failed" while Initialize has not built the hardware
    // layer and the scheme (the power, identification and data operations need both).
    void RequireInitialized(std::uint16_t line);

    // ---- Block routines (StdNand_Block.cpp) ----
    // Free pages of the image window ("Skip Free Pages", "Skip Last Free
    // Space"): each block is scanned once per load while blocks come in
    // rising order.  Always 1.
    int CheckBlockFreePages(ImagePageInfo& info, std::uint32_t block);
    // True: page `page` of `block` is all 0xFF in the image and is not programmed.
    bool SkipPageAsFree(std::uint32_t block, std::uint32_t page);
    // Sets the page's free bit when its first words are all 0xFF; always 1.
    int CheckPageFree(const std::uint8_t* buffer, std::uint32_t block, std::uint32_t page, std::uint16_t words);
#if !defined(NAND_REAL_HW)
    // The module-wide free-page scan cursor back to its load-time state.
    static void ResetBlockStateForSimulation();
#endif

    // ---- Program, verify, blank check, read, erase (StdNand_Program/Verify/ReadErase.cpp) ----
    // Results: 0 done, 1 the host's stop request, 6 program, 11 verify, 3
    // blank check, 10 erase, 12 read failure (no active socket left, or a
    // failed reset).  The block loops skip what the host's maps leave
    // unselected (map 1: program, verify, blank check; map 0: erase).
    int Program_Std(ImagePageInfo& info);
    int Verify_Std(ImagePageInfo& info);
    int BlankCheck_Std();
    // Device blocks: every block at or above the scheme's NumBlocksProgGet,
    // lower ones as map 0 selects; bad blocks are held off on the sockets
    // where they are bad, except under "None".
    int EraseFullDevice();
    // The scheme's logical blocks through its translation.
    int EraseUsingBBM();

    // ---- Bad-block marks, zero fill, pre-programmed blocks (StdNand_Marks.cpp) ----
    // First-program writers.  Marks the blocks the scheme declared bad at
    // power-up (only those good at the scan) with its mark page; 553 on a
    // failed reset.
    void WriteNewBadBlocks();
    // Zeros on pages 0 and 1 of every bad block, on the sockets where it is bad.
    void FillBadBlock();
    // The scheme-88 pattern on every page of every bad block; 552 unless the
    // main area is 2048 words.
    void MarkBadBlock();

    // ---- OTP area (StdNand_Otp.cpp) ----
    // (The pass operations are the engine virtuals above; this build's
    // device has no OTP record.)

    // ---- Of the operation files above ----
    enum class OtpOp { Program = 0, Verify = 1, Read = 2, BlankCheck = 3 };

    // The blank check's narrowing by the scheme's page 0 data, when its
    // BBMDisturbBlankCheck asks for it: a host-heap page pair and a window.
    // Its CheckDutlife leaves out the sockets on which the block last
    // translated has no place, so the block is translated before it is asked.
    class BlankCheckWindow {
    public:
        explicit BlankCheckWindow(StdNand& engine);
        ~BlankCheckWindow();
        BlankCheckWindow(const BlankCheckWindow&) = delete;
        BlankCheckWindow& operator=(const BlankCheckWindow&) = delete;
        // False: the block is skipped.
        bool SelectSockets(std::uint32_t block);
        // Re-enables the sockets SelectSockets switched off.
        void Restore();

    private:
        StdNand& m_engine;
        std::uint8_t* m_buffer;
        ImagePageInfo m_window;
        bool m_narrowed = false;
    };

    // One block on one die: (logical block, die-relative blocks, physical blocks).
    using BlockStep = std::function<int(std::uint32_t, std::uint32_t*, std::uint32_t*)>;
    // Logical blocks [first, end) that host map `map` selects, on every die
    // that holds them: 1 on the host's stop request, `failure` when `step`
    // answers nonzero, else 0.  `chip_ecc`: set the chip's ECC state per block.
    int WalkLogicalBlocks(std::uint32_t first, std::uint32_t end, int map, bool chip_ecc, int failure,
                          const BlockStep& step);
    // The controller CPU drives every cycle (forced by the device record, or no page engine).
    bool UseStdPath() const;
    bool FreePageSkipActive() const;
    // The table the image mark check uses (the scheme's, the 16-bit small-page default, or null).
    const std::uint16_t* ImageMarkTable();
    bool IsBBMarkPage(std::uint32_t block, std::uint32_t page);
    // Narrows the sockets to those with data for the page; the mask (0: skip the page).
    std::uint8_t PageSocketsSelect(std::uint32_t mode, std::uint8_t** data);
    // Narrows the sockets to those on which the last BlockNumTranslate placed
    // the block: 0xF nothing narrowed, 0 none placed (nothing narrowed).
    std::uint8_t PlacedSocketsSelect();
    void PageSocketsRestore(std::uint8_t mask);
    void CheckBlockInDevice(std::uint32_t block);
    // Every device block bad on some socket (power-up table), die by die:
    // (block, die-relative blocks).
    void ForEachBadBlock(const std::function<void(std::uint32_t, std::uint32_t*)>& step);
    // A host-heap page of m_FullPageBytes filled with `fill`; 553 when none.
    std::uint8_t* PageBufferGet(std::uint8_t fill);
    // Image byte offset of sector (block) `sector` by the device's sector table.
    std::uint64_t SectorImageOffset(std::uint32_t sector);
    std::uint32_t BlockBytes() const { return m_PagesPerBlk * m_FullPageBytes; }
    int OtpPass(OtpOp op, ImagePageInfo* info);
    void OtpAddressCycles(std::uint32_t column, std::uint32_t page, const std::uint32_t* die_blocks);
    std::uint8_t* OtpSectorData(const NAND_OTP_Sector& entry, const ImagePageInfo& info, std::uint32_t& units);

    // The page whose program status the next status read returns (the
    // status read before a page belongs to the page programmed before it).
    bool m_ProgPending = false;
    std::uint32_t m_ProgPendingBlk = 0;
    std::uint32_t m_ProgPendingPage = 0;

    // ---- Page-engine and Flux-Drive paths (StdNand_PageEngine.cpp, StdNand_FluxDrive.cpp) ----
    // Program and verify on the FPGA's page engine: the Flux-Drive path for a
    // streamed window (src_kind 4) when the FPGA and the job allow it, else
    // the page-engine path.  Blank check has only the latter.
    int ProgramAccelerated(ImagePageInfo& info);
    int VerifyAccelerated(ImagePageInfo& info);
    bool UseFluxDrive(const ImagePageInfo& info);
    // The page-engine paths: results as the standard ones (0, 1, 6 / 11 / 3).
    int Program_SM(ImagePageInfo& info);
    int Verify_SM(ImagePageInfo& info);
    int BlankCheck_SM();
    // The blocks of [first, end) that map 1 selects (the block number itself,
    // no offset), the bus the CPU's for the block's set-up, then the engine's
    // with data input `input` (none: -1); as WalkLogicalBlocks.
    int WalkBlocks_SM(std::uint32_t first, std::uint32_t end, int failure, int input, const BlockStep& step);
    // The engine's result for the page it programmed last, as a DUT mask
    // (0: passed); for GetProgResult.
    std::uint8_t PageEngineProgResult();
    // A result byte of the page engine (bit s or s + 4 = DUT s) as the DUT
    // mask of a failure report.
    static std::uint8_t FoldResultByte(std::uint32_t result) { return static_cast<std::uint8_t>((result | result >> 4) & 0xF); }
    // The allowance and the four block budgets of block `block` for its compares.
    void SetBlockBitErrorAllowance(std::uint32_t block);
    // A DATA_MODE_PER_SKT page written or compared by the CPU in the middle of
    // a page-engine run: the bus back to the CPU, the page, the bus to the
    // engine again with data input `input`.  Program: 0, 2 (address phase:
    // no DUT left) or 6 (a status failure left none); verify: 0, 2 (read
    // phase) or 11.
    int ProgramPageSet_SM(std::uint32_t block, std::uint32_t* dieRelative, std::uint32_t page,
                          std::uint8_t* const data[4], std::uint32_t words, int input);
    int VerifyPageSet_SM(std::uint32_t block, std::uint32_t* dieRelative, std::uint32_t page,
                         std::uint8_t* const data[4], std::uint32_t words, int input);
    // The program status of a page the CPU wrote: 0, or 6 when the report left no DUT.
    int CpuPageProgStatus(std::uint32_t block, std::uint32_t page);

    // The streamed pass over a window: 0, 1 (stop request), 2 (a per-socket
    // verify page's read phase failed; Verify answers 11), 6 or 11.
    int PV_FD(ImagePageInfo& info, AlgorithmTypes::DEV_OP_E op);
    // Positions the stream at `position` and sets up the ring; always 1.
    int FD_Seek(std::uint64_t position, std::uint32_t& fill_level, std::uint32_t& required_level,
                std::uint32_t& ram_offset);
    // Loads stream pages until the fill level reaches the required level;
    // `loaded` counts them.  `assertion`: the text when nothing would be loaded.
    void FD_Refill(std::uint32_t required_level, std::uint32_t& fill_level, std::uint32_t& loaded,
                   const char* assertion);
    // A one-page window over a host-heap page of 0xDE at (block, page); always 1.
    int CreatePseudoImagePageInfo(ImagePageInfo& info, std::uint32_t block, std::uint32_t page);
    // Frees the pseudo window's page; 552 when one of `pages` (what the
    // scheme answered for it) begins or ends with eight or more 0xDE bytes.
    void DestroyPseudoImagePageInfo(ImagePageInfo& info, std::uint8_t* const pages[4]);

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
