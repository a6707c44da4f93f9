// The base of every bad-block scheme, and the scheme registry.
//
// The engine owns exactly one scheme object, built by `Construct` from the
// user's "Bad block handling type", and talks to it only through the
// virtual operations below.  Their order is the order of the class's table
// of virtual operations; every scheme keeps it.  A class that adds virtual
// operations of its own declares them after its destructor.
//
// Sockets are DUT indexes 0..3 in every array and every mask (bit i = DUT
// i).  The number shown to the user is SocketNumChange(i + 1) = 4 - i.
// Block numbers are 32-bit unsigned; "logical" blocks are the image's
// blocks as the engine counts them, "physical" blocks are device blocks;
// phys[4] holds one physical block per DUT.
//
// Scheme objects live in the LM_Phapi pool (a stack of at most 14 blocks):
// `Construct` places them there, `DeleteObj` runs the destructor and
// returns the block.  Lists and tables built by a scheme come from the
// run-time heap (new[]) or the host heap (FlashProgAPI::Malloc) and go back
// to the heap they came from, in the destructor at the latest.
//
// Errors are raised through the host's ExceptionThrow (never returns):
// 40 for a block a scheme cannot place, 41 for an image too large, 553 for
// settings or bad blocks that make the job impossible, 32 through
// ExcErrorMsg for internal consistency checks ("assert failed: ...").
#pragma once

#include <cstddef>
#include <cstdint>

#include "AlgorithmTypes.h"
#include "ProgAPI.h"

// The fourteen constructor arguments of every scheme class, in order, and
// their names to pass on to the base.
#define BB_SCHEME_CTOR_PARAMS                                                                                      \
    std::uint32_t dev_blocks, std::uint32_t image_blocks, std::uint32_t pages_per_blk, std::uint32_t blk_bad_max,  \
        std::uint32_t page_size, std::uint32_t spare_size, FlashProgAPI *flashapi_p, std::uint8_t dev_width,       \
        std::uint32_t die_avail_start, std::uint32_t die_img_start, std::uint32_t die_avail_end,                   \
        std::uint32_t die_img_end, std::uint32_t whole_avail_sz_bytes, std::uint32_t bb_mark_offset
#define BB_SCHEME_CTOR_ARGS                                                                                        \
    dev_blocks, image_blocks, pages_per_blk, blk_bad_max, page_size, spare_size, flashapi_p, dev_width,            \
        die_avail_start, die_img_start, die_avail_end, die_img_end, whole_avail_sz_bytes, bb_mark_offset

// Answer of BB_QueryStyle: how the power-up scan finds bad blocks.  Asked
// only when the setting "bad block detection" is nonzero.
enum BBMARK_STYLE_E : std::uint32_t {
    BBMARK_DEFAULT = 0,    // the engine judges the factory marks itself
    BBMARK_PAGECHECK = 1,  // the engine reads pages the scheme names; the scheme judges them
    BBMARK_TABLE = 2,      // the engine reads the scheme's table pages; the scheme fills the table
};

class BadBlockMgr {
public:
    // Built by StdNand::Initialize, passed to the registry and to every
    // scheme's Construct.  Values for this device in brackets.
    struct BB_SCHEME_PARAMS {
        std::uint32_t dev_blocks;            // blocks per device (1024)
        std::uint32_t image_blocks;          // blocks of the image (1024)
        std::uint32_t pages_per_blk;         // pages per block (64)
        std::uint32_t blk_bad_max;           // most bad blocks per device (20)
        std::uint32_t page_size;             // main area of a page in bus words (2048)
        std::uint32_t spare_size;            // spare area of a page in bus words (64)
        FlashProgAPI* flashapi_p;            // the host interface, not owned
        std::uint8_t dev_width;              // bus width in bits, 8 or 16 (8)
        std::uint32_t die_avail_start;       // usable byte window on the die: start (0)
        std::uint32_t die_img_start;         // the die's share of the image: start (0)
        std::uint32_t die_avail_end;         // usable byte window on the die: end (0)
        std::uint32_t die_img_end;           // the die's share of the image: end (0)
        std::uint32_t whole_avail_sz_bytes;  // whole user-data size; 0 = no die windows (0)
    };

    // How PageDataGet hands out a page.  A null pointer means the page is
    // neither programmed nor compared on that socket (in DATA_MODE_COMMON, on
    // every socket).
    enum DATA_MODE_E : std::uint32_t {
        DATA_MODE_COMMON = 0,   // data[0] is the page for every socket
        DATA_MODE_PER_SKT = 1,  // data[i] is the page for socket i
    };

    // The registry's questions to a scheme's query function.
    enum BB_SUPPORT_QUERY_E : std::uint32_t {
        BB_QUERY_NAME = 0,      // display name, const char*
        BB_QUERY_ID = 1,        // unique ID, the pointer-sized value itself
        BB_QUERY_FILENAME = 2,  // source file, "<folder>/<file>"
        BB_QUERY_CTOR = 3,      // the scheme's Construct
    };

    // Tag of the pool form of operator new.
    enum ALIGNED_BUF_E : std::uint32_t { ALIGNED_BUF = 1 };

    // Codes of a special bad-block-mark table (GetSpecialBBmark): one code
    // per spare bus word (per spare byte on an 8-bit bus), from the first
    // spare word, ended by BBMARK_CODE_END.  The first coded position sets a
    // socket's result; later odd codes combine by AND (every one must show
    // the mark), even codes by OR (one suffices).
    enum SPECIAL_BBMARK_CODE_E : std::uint16_t {
        BBMARK_CODE_NONE = 0,      // not part of the mark
        BBMARK_CODE_WORD_AND = 1,  // whole 16-bit word compared
        BBMARK_CODE_WORD_OR = 2,
        BBMARK_CODE_LOW_AND = 3,   // only the low byte compared
        BBMARK_CODE_LOW_OR = 4,
        BBMARK_CODE_HIGH_AND = 5,  // only the high byte compared
        BBMARK_CODE_HIGH_OR = 6,
        BBMARK_CODE_END = 15,      // end of the table
    };

    using BBMARK_STYLE_E = ::BBMARK_STYLE_E;
    static constexpr ::BBMARK_STYLE_E BBMARK_DEFAULT = ::BBMARK_DEFAULT;
    static constexpr ::BBMARK_STYLE_E BBMARK_PAGECHECK = ::BBMARK_PAGECHECK;
    static constexpr ::BBMARK_STYLE_E BBMARK_TABLE = ::BBMARK_TABLE;

    // One entry of a socket's bad-block list.  The base never writes
    // `replacement` (it stays 0 unless a scheme stores one).
    struct BadBlkTable {
        std::uint32_t block;
        std::uint32_t replacement;
    };

    // A scheme's static Construct: the new object in the pool.
    using BBSchemeCtor = BadBlockMgr* (*)(BB_SCHEME_PARAMS* params);
    // A scheme's query function: stores the answer to questions 0..3
    // through `answer` and answers true; any other question answers false.
    using BBQueryFunc = bool (*)(BB_SUPPORT_QUERY_E question, std::uintptr_t* answer);

    // Setting names read in several places of the system.
    static const char* const m_spec_func_RBA_start;              // "RBA area: Start block"
    static const char* const m_spec_func_RBA_size;               // "RBA area: Number of blocks"
    static const char* const m_spec_func_UBA_start;              // "UBA area: Start block"
    static const char* const m_spec_func_BB_type;                // "Bad block handling type"
    static const char* const m_spec_func_spare_area_type;        // "Spare area"
    static const char* const m_spec_func_needed_good_blk_start;  // "Required good block area: Start block"
    static const char* const m_spec_func_needed_good_blk_size;   // "Required good block area: Number of blocks"

    // ---------------------------------------------------------------
    // Registry (filled by the registration macro before the main process;
    // never changes afterwards).
    // ---------------------------------------------------------------

    // Adds a scheme's query function; the new number of entries, or -1 (and
    // a debug line) when 256 are registered already.  The listing order is
    // the registry's published order of unique IDs, whatever the order in
    // which the files register; IDs outside it follow in arrival order.
    static int AddBBScheme(BBQueryFunc query);
    // Prints the listing on the debug console; the number of entries.
    static int GetAllBBSchemes();
    // Builds the scheme whose unique ID the setting `key` (null = "Bad block
    // handling type") names and posts "Bad blocking scheme = <name>".
    // Raises 553 for a missing setting, an unknown ID, an entry without name
    // or without constructor.
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* key);
    // The first entry with unique ID `id`; false and *query = null if none.
    static bool GetBBSchemeCallBack(int id, BBQueryFunc* query);
    static bool BBSchemeGetName(BBQueryFunc query, const char** name);
    // Builds the scheme of `query`; *scheme is written only on success.
    static bool BBSchemeContruct(BBQueryFunc query, BB_SCHEME_PARAMS* params, BadBlockMgr** scheme);

    // Pool placement.  The matching delete returns the block when a
    // constructor raises; plain delete is never used (DeleteObj is).
    static void* operator new(std::size_t size, ALIGNED_BUF_E);
    static void operator delete(void* p, ALIGNED_BUF_E);
    static void operator delete(void*) {}

    // The usual body of a scheme's Construct: a T in the pool, built from the
    // thirteen parameter fields and mark offset 0.
    template <class T>
    static BadBlockMgr* ConstructInPool(BB_SCHEME_PARAMS* p)
    {
        return new (ALIGNED_BUF) T(p->dev_blocks, p->image_blocks, p->pages_per_blk, p->blk_bad_max, p->page_size,
                                   p->spare_size, p->flashapi_p, p->dev_width, p->die_avail_start, p->die_img_start,
                                   p->die_avail_end, p->die_img_end, p->whole_avail_sz_bytes, 0);
    }

    // Runs the virtual destructor and returns the object's pool block.
    void DeleteObj();

    // ---------------------------------------------------------------
    // Construction.  Stores the values, allocates nothing, reads no setting.
    // Derived constructors pass all fourteen on unchanged:
    //     BBMgr_X(BB_SCHEME_CTOR_PARAMS) : BBMgr_Base(BB_SCHEME_CTOR_ARGS) { ... }
    // or inherit them (`using BBMgr_Base::BBMgr_Base;`) when they add nothing.
    // ---------------------------------------------------------------
    explicit BadBlockMgr(BB_SCHEME_CTOR_PARAMS);
    BadBlockMgr(const BadBlockMgr&) = delete;
    BadBlockMgr& operator=(const BadBlockMgr&) = delete;

    // ---------------------------------------------------------------
    // Virtual operations, in table order.
    // ---------------------------------------------------------------

    // Reads the required-good-area settings (553 "NeededGoodBlock area
    // exceeds device size." when start + size > m_dev_blocks), logs "Spare
    // area", allocates the lists from m_blk_bad_max, marks the object
    // initialised and records it in LM_Phapi.  Called once per algorithm
    // Initialize; every override calls it first (after changing
    // m_blk_bad_max, if it does).
    virtual void Initialize();
    // Physical block of `logical` on each socket; 40 (no message) for a block
    // the scheme cannot place.  A class that overrides one form of
    // BlockNumTranslate brings the others back with a using-declaration.
    virtual void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) = 0;
    // Logical blocks that program, verify and blank check walk.  Also asked
    // at Initialize, before any power-up, with empty lists.
    virtual std::uint32_t NumBlocksProgGet() = 0;
    // Logical blocks that read walks.
    virtual std::uint32_t NumBlocksReadGet() = 0;
    // Bus words per page: m_page_size, plus m_spare_size once m_prog_spare_area is set.
    virtual std::uint32_t NumWordsProgPerPageGet(std::uint32_t block, std::uint32_t page);
    // NumWordsProgPerPageGet(block, page).
    virtual std::uint32_t NumWordsReadPerPageGet(std::uint32_t block, std::uint32_t page);
    // The page's data: DATA_MODE_COMMON, all four pointers at the page's place
    // in the window; 40 (no message) for a page outside the image, the block
    // counts, the block or the window.  Buffers handed out stay valid until
    // the next call.
    virtual void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                             ImagePageInfo& window);
    // Where read stores the page: data[0] of the base PageDataGet (never an override).
    virtual void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                                 ImagePageInfo& window);
    // Appends `block` to the list of every socket in `mask`; 0.  Nonzero ends
    // the power-up with 553.  Raises 32 "not intialized" before Initialize.
    virtual int ReportBadBlock(std::uint16_t mask, std::uint32_t block);
    // The engine's table, one byte per device block, bit i = bad on DUT i; 0.
    virtual int ReportBackBadBlock(std::uint8_t* table);
    // Clears the lists and counts; raises 32 "not intialized" before Initialize.
    virtual void NewDevicesNotify();
    // The base checks (too many bad blocks, block 0, required good area);
    // fails those sockets with DEV_OP_READ.  Nonzero = a failure report left
    // no active socket; the engine then stops with 553.
    virtual int BadBlocksReadNotify();
    // After Initialize and after a read that succeeded; nothing.
    virtual void NewImageDataNotify();
    // m_bb_mark_offset; nonzero replaces the engine's mark position (low 8 bits).
    virtual std::uint32_t GetBadBlockMarkOffset();
    // One event-log report per socket ("Skt%d bad blocks= ...").
    virtual void PostBadBlockInfo();
    // 2 = nothing to mark.  Otherwise the scheme has filled counts[i] and
    // blocks[i] (a block array per DUT), may have written the mark page (one
    // page of bytes, 0xFF-filled by the engine) and *pages; the engine marks
    // those blocks bad at the first program.
    virtual int GetBlocksToMarkBad(int counts[4], std::uint32_t* blocks[4], std::uint8_t* mark_page, int* pages);
    // At power-down, with what GetBlocksToMarkBad delivered; nothing.
    virtual void CleanUpGetBlocksToMarkBad(int counts[4], std::uint32_t* blocks[4]);
    // 1 = fill the initially bad blocks with zeros at the first program; 0.
    virtual int FillBadBlocksWithZeros();
    // 1 = erase each such block before the zero fill; 0.
    virtual int EraseBadBlockBeforeFillWithZeros();
    // Nonzero = GetSpecialBBmark gives a table; 0.
    virtual int HasSpecialBBmark();
    // The special mark table (SPECIAL_BBMARK_CODE_E), owned by the scheme and
    // valid while it lives; null.
    virtual const std::uint16_t* GetSpecialBBmark();
    // Blocks the engine programs before the image at the first program; 0.
    virtual int GetNumBlocksPreProg();
    // For pre-program block `index`: the image block whose data go there,
    // each socket's physical block in phys; 0xFFFFFFFF, phys untouched.
    virtual std::uint32_t GetPreProgBlock(int index, std::uint32_t phys[4]);
    // Skip translation from block `start`: logical L >= start lands on the
    // (L - start)-th good block at or after start, below start on itself;
    // 40 (no message) when a result reaches m_dev_blocks on an active socket.
    virtual void BlockNumTranslate_Skip(std::uint32_t logical, std::uint32_t phys[4], std::uint32_t start);
    // Copy with byte reversal: width 8 copies, 16 swaps each byte pair, 32
    // reverses each 4-byte group; width 0 = the bus width, count 0 =
    // m_page_sz_bytes, destination null = in place.  553 "wrong parameters
    // 1\n" (no source buffer), "wrong parameters A\n" (count not a multiple of the
    // group), "wrong parameters 2\n" (other width).
    virtual void BBMgr_SwapEndian(std::uint8_t* source, std::uint32_t count, std::uint8_t* destination,
                                  std::uint8_t width);
    // Nonzero makes blank check ask PageDataGet for page 0 of each block and
    // test only the sockets whose pointer is not null; 0.
    virtual int BBMDisturbBlankCheck();
    // Copies `count` 16-bit table entries (host order; 0 = m_page_size +
    // m_spare_size) to a page buffer: width 16 unchanged, width 8 the low 8
    // bits of each value; width 0 = the bus width; other widths (and a missing
    // buffer) 553 "BBTable_Flexmemcpy Error\n".
    virtual void BBTable_Flexmemcpy(std::uint8_t* destination, const std::uint8_t* source, std::uint32_t count,
                                    std::uint8_t width);
    // BBMARK_DEFAULT.
    virtual BBMARK_STYLE_E BB_QueryStyle();
    // Called at the start of every scan; 1 (the answer is not used).
    virtual int BB_InitialHandleBBMark();
    // Page-check style: for the index-th check of `block`, the page to read
    // and per word the expected value and the compare mask (1-bits not
    // compared); 0 (not used).
    virtual int BB_MarkQueryPage(int index, int block, int& page, std::uint16_t* expected, std::uint16_t* masks);
    // Page-check style: results[k] = the DUTs whose word k differed; low byte
    // of the answer = DUTs on which the block is bad, high byte = DUTs whose
    // decision is final; 0xFF00.
    virtual std::uint16_t BB_MarkAnalyzePageResult(int index, int block, std::uint16_t* results);
    // Page-check style: pages to check in `block`; 0.
    virtual int BB_MarkGetNumPages(int block);
    // Table style: block and page of the index-th table page; 0 (not used).
    virtual int BB_TableQueryPage(int index, int& block, int& page);
    // Table style: the four DUTs' copies of that page (16-bit words, on an
    // 8-bit bus the byte in the low half); nonzero = read the next; 0.
    virtual int BB_TableAnalyzeResult(int index, std::uint16_t* pages[4]);
    // Table style: most table pages to read; 0.
    virtual int BB_TableGetNumPages();
    // Nonzero = the scheme has filled `table` (one byte per device block, bit
    // i = bad on DUT i) and the factory scan is skipped; 0.
    virtual int BB_GetBadBlockInfo(std::uint8_t* table);
    // Nothing calls it; 0.
    virtual int GetPIValue(std::uint32_t* value, std::uint32_t arg);
    // DUTs on which the device's on-chip ECC is used for `block`; 0.
    virtual std::uint8_t QueryExpOnChipECCState(int block);
    // Nonzero = erase walks the scheme's logical blocks; 0.
    virtual int NeedBBMStyleErase();
    // Verify's per-sector bit-error allowance; 0xFFFFFFFF = the engine's own.
    virtual std::uint32_t ErrorBitsAllowedPerSector(int block);
    // Verify's per-socket bit-error budget over the block; 0x0FFFFFFF and
    // above = no limit; 0xFFFFFFFF.
    virtual std::uint32_t TotallyErrorBitsAllowedInBlock(int block);
    // Prints "BadBlockMgr: dtor\n", releases the lists and the scratch array.
    virtual ~BadBlockMgr();

    // ---------------------------------------------------------------
    // Services for schemes.
    // ---------------------------------------------------------------

    // Posts `text` to the event log; a text longer than 85 characters (counted
    // up to `capacity`) in pieces of at most 85, each ending at the last comma
    // that fits.
    void MgrLogMsg(const char* text, int capacity);
    // The image size (host parameter text 18); raises 41 when it, or the die
    // windows, exceed `maximum` bytes.
    std::uint32_t UserDataSizeCheck(std::uint32_t maximum);
    // A mandatory setting: its value in *value and nonzero, or 553 "Missing
    // parameter: %s" raised with the caller's line and file.
    int SFValueGetPrivate(const char* name, std::uint32_t* value, std::uint16_t line, const char* file);
    // 5 - n: SocketNumChange(i + 1) is the socket number of DUT i.
    static std::uint32_t SocketNumChange(std::uint32_t n);
    // The skip translation of `logical` from `start` on one DUT, unchecked:
    // the (logical - start)-th good block at or after `start`; 0xFFFFFFFF
    // when it runs past 32 bits.
    std::uint32_t SkipTranslate(std::uint32_t dut, std::uint32_t logical, std::uint32_t start) const;

    // ---------------------------------------------------------------
    // Fields, in declaration order (a derived class's own fields follow).
    // ---------------------------------------------------------------
    std::uint32_t m_dev_blocks;
    std::uint32_t m_image_blocks;
    std::uint32_t m_die_avail_start;
    std::uint32_t m_die_img_start;
    std::uint32_t m_whole_avail_sz_bytes;
    std::uint32_t m_die_avail_end;
    std::uint32_t m_die_img_end;
    std::uint32_t m_pages_per_blk;
    std::uint32_t m_page_size;          // main-area words
    std::uint32_t m_mainarea_size;      // main-area words again
    std::uint32_t m_spare_size;         // spare-area words
    std::uint32_t m_full_page_size;     // main + spare words
    std::uint32_t m_mainarea_sz_bytes;  // main-area bytes
    std::uint32_t m_spare_sz_bytes;     // spare-area bytes
    std::uint32_t m_buf_sz_bytes;       // bytes of one page buffer (main + spare)
    std::uint32_t m_page_sz_bytes;      // the same: also the stride of pages in the image
    std::uint32_t m_dev_word_size;      // bytes per bus word, 1 or 2
    std::uint32_t m_dev_width;          // 8 or 16
    std::uint32_t m_prog_spare_area;    // 1 after Initialize: spare words are programmed too
    std::uint32_t m_blk_bad_max;        // lists hold m_blk_bad_max + 1 entries; may change before Initialize
    std::uint32_t m_needed_good_blk_start;
    std::uint32_t m_needed_good_blk_size;
    std::uint8_t m_initialized;
    FlashProgAPI* m_flashapi_p;
    BadBlkTable* m_blk_bad_list[4];     // per DUT, in reported (ascending) order; run-time heap
    std::uint32_t* m_blk_bad_table;     // scratch, m_blk_bad_max + 1 words; run-time heap
    std::uint32_t m_blk_bad_listed[4];  // entries in each list
    std::uint32_t m_blk_bad_found[4];   // bad blocks reported, also those no longer listed
    std::uint32_t m_bb_mark_offset;
    std::uint32_t m_post_info_cnt;      // PostBadBlockInfo calls since Initialize

#if !defined(NAND_REAL_HW)
    // Tests that register entries of their own save the registry first and
    // restore it afterwards.
    static void RegistrySaveForSimulation();
    static void RegistryRestoreForSimulation();
    static int RegistryEntriesForSimulation();
    // Takes every entry of unique ID `id` out until the next restore, for a
    // scheme that builds another one by its ID.
    static void RegistryHideForSimulation(std::uint32_t id);
#endif

protected:
    // Whether `block` is in DUT `dut`'s bad-block list.
    bool IsListedBad(std::uint32_t dut, std::uint32_t block) const;
    // Raises `code` through the host with `file` and `line`; never returns.
    [[noreturn]] void Raise(std::uint32_t code, std::uint16_t line, const char* file, const char* message);
};

// Destroys the engine's scheme (null is ignored); the engine knows the class
// only by name.
void BadBlockMgrDeleteForEngine(BadBlockMgr* scheme);
// The scheme's QueryExpOnChipECCState(block); 0 without a scheme.
std::uint8_t BadBlockMgrQueryExpOnChipECCStateForEngine(BadBlockMgr* scheme, int block);

// The engine's scheme at its Initialize: lists the registry, then builds
// the scheme once and keeps it.  With `kept` null it builds the selected
// scheme, asks its mark offset and runs its Initialize and
// NewImageDataNotify; a scheme that raises in either is destroyed before the
// error goes on, so the next Initialize starts clean.  With a kept scheme
// only its mark offset is asked again (its lists are not allocated a second
// time).  *mark_offset receives GetBadBlockMarkOffset's answer (0 = keep the
// engine's own mark position).
BadBlockMgr* BadBlockMgrReadyForEngine(BadBlockMgr* kept, BadBlockMgr::BB_SCHEME_PARAMS* params, const char* key,
                                       std::uint32_t* mark_offset);

// "<folder>/<file>" of a source path: the last two components.
constexpr const char* BBSchemeFileName(const char* path)
{
    const char* last = path;
    const char* before = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') {
            before = last;
            last = p + 1;
        }
    return before;
}

// Registers the scheme of this source file: its display name, unique ID and
// static Construct, e.g.
//     BB_SCHEME_REGISTER(BBMgr_Skip::Construct, "Skip Bad Blocks", 1);
// at namespace scope.  The file name reported is the file's folder and
// name.  A file may register more than one entry (tests do).
#define BB_SCHEME_CONCAT2(a, b) a##b
#define BB_SCHEME_CONCAT(a, b) BB_SCHEME_CONCAT2(a, b)
#define BB_SCHEME_REGISTER(ctor, name, id) \
    BB_SCHEME_REGISTER_IN(BB_SCHEME_CONCAT(bb_scheme_entry_, __COUNTER__), ctor, name, id)
#define BB_SCHEME_REGISTER_IN(space, ctor, name, id)                                                   \
    namespace {                                                                                        \
    namespace space {                                                                                  \
    constexpr const char* _BBSchemeName = name;                                                        \
    constexpr std::uint32_t _BBUniqueID = id;                                                          \
    constexpr const char* _BBFileName = BBSchemeFileName(__FILE__);                                    \
    constexpr BadBlockMgr::BBSchemeCtor _fpBBSchemeCtr = ctor;                                         \
    bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E question, std::uintptr_t* answer)               \
    {                                                                                                  \
        switch (question) {                                                                            \
        case BadBlockMgr::BB_QUERY_NAME:                                                               \
            *answer = reinterpret_cast<std::uintptr_t>(_BBSchemeName);                                 \
            return true;                                                                               \
        case BadBlockMgr::BB_QUERY_ID:                                                                 \
            *answer = _BBUniqueID;                                                                     \
            return true;                                                                               \
        case BadBlockMgr::BB_QUERY_FILENAME:                                                           \
            *answer = reinterpret_cast<std::uintptr_t>(_BBFileName);                                   \
            return true;                                                                               \
        case BadBlockMgr::BB_QUERY_CTOR:                                                               \
            *answer = reinterpret_cast<std::uintptr_t>(_fpBBSchemeCtr);                                \
            return true;                                                                               \
        default:                                                                                       \
            return false;                                                                              \
        }                                                                                              \
    }                                                                                                  \
    [[maybe_unused]] int _BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme);                           \
    }                                                                                                  \
    }                                                                                                  \
    static_assert(true, "")
