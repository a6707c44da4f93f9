// The Voicemate2 layout, shared by the two "Voicemate2" schemes (51 and 65).
//
// The device is cut into fixed regions that the target finds through a
// management page on page 0 of logical blocks 0 and 65 (per socket):
//   0..9        "Voicemate2"
//   10 + 4i     region address i, i < 100       124  code 1 over bytes 0..127
//   128 + 4j    region address 100 + j          252  code 2 over bytes 128..255
//   256 + 4k    the socket's k-th listed bad block
//   elsewhere   0xFF (main and spare)
// Addresses are A(b) = b x main bytes x pages, big-endian; a code is
// tools_calculate_ecc of its 128 bytes, its own four bytes 0xFF while it is
// computed, stored as the big-endian word 00 c2 c1 c0.
//
// Inside the regions the image moves past bad blocks: skip regions from a
// fixed start, runs of 1 to 4 blocks from block 65 on, each at the first
// place where the whole run is good, and table groups of 398 blocks near the
// device end.  The tables of the image hold byte addresses of other blocks:
// per socket the scheme rewrites each address whose block moved and the
// code beside it (the word at the same place of the table's code block).
// Every template (a table block or its code block, as the image has it) and
// each socket's copy lives in a slot of B = page bytes x pages of the host
// work space.
//
// A logical block that its region cannot hold has no place on that socket
// (0xFFFFFFFF); runs that reach the fixed block after them fail the socket.
#pragma once

#include <cstdint>
#include <functional>

#include "BBMgr_Skip.h"

class Voicemate2Scheme : public BBMgr_Skip {
public:
    static constexpr std::uint32_t kGroupBlocks = 398;
    static constexpr std::uint32_t kMaxGroups = 6;
    static constexpr std::uint32_t kMaxRuns = 10;

    // `file` names the raising source in errors, `class_name` the debug line
    // of the destructor.
    Voicemate2Scheme(BB_SCHEME_CTOR_PARAMS, const char* file, const char* class_name);

    // Refuses a device too small for the layout (553), a work space without
    // room for the slots (545), an image that does not deliver a template
    // (552) and a bad-block limit beyond the page's address slots (553);
    // reads the templates and selects block 65.
    void Initialize() override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    using BBMgr_Skip::BlockNumTranslate;
    // m_dev_blocks.
    std::uint32_t NumBlocksProgGet() override { return m_dev_blocks; }
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    ~Voicemate2Scheme() override;

    std::uint8_t* m_pManagementBlock[4] = {};  // host heap, one page each
    std::uint32_t m_dwRegionStart[4][kMaxRuns] = {};
    std::uint32_t m_dwGroupTableBlock[4][kMaxGroups][2] = {};
    std::uint8_t* m_workspace_p = nullptr;
    std::uint32_t m_main_bytes;
    std::uint32_t m_spare_bytes;
    std::uint32_t m_page_bytes;

protected:
    // A table block moved to the third block of a run; its codes in the next
    // image block.  Templates in `template_slot` (codes one slot on), socket
    // s's copies in copies_slot + 2s (codes one slot on).
    struct Redirect {
        std::uint32_t table_block;
        std::uint32_t template_slot;
        std::uint32_t copies_slot;
        std::uint32_t run;  // index into m_dwRegionStart; the table moves to its start + 2
    };

    // ---- the variant's layout ----
    virtual std::uint32_t Groups() const = 0;
    virtual std::uint32_t GroupBase(std::uint32_t g) const = 0;
    // Slot of template 0 of group 0; group g's templates follow 30g on.
    virtual std::uint32_t GroupSlotBase() const = 0;
    virtual std::uint32_t SlotsNeeded() const = 0;
    virtual std::uint32_t BlocksNeeded() const = 0;
    virtual std::uint32_t Redirects(const Redirect** list) const = 0;
    // Settings of the variant, read first.
    virtual void ReadSettings() {}
    // The region addresses NewDevicesNotify stores.
    virtual void StoreFixedRegions(std::uint32_t s) = 0;
    // The region addresses below 100 found from the socket's bad blocks, the
    // runs' starts into m_dwRegionStart; false when the runs reach the
    // fixed block after them.
    virtual bool StoreRegions(std::uint32_t s) = 0;
    // The physical block of a logical block outside the table groups.
    virtual std::uint32_t TranslateOutsideGroups(std::uint32_t logical, std::uint32_t s) = 0;

    // ---- services for the variants ----
    // First good block at or after `from` on socket s (Search_Valid_Block).
    std::uint32_t Search_Valid_Block(std::uint32_t s, std::uint32_t from) const;
    // First start at or after `from` of n good blocks in a row (Assign_Dynamic_Region).
    std::uint32_t Assign_Dynamic_Region(std::uint32_t s, std::uint32_t from, std::uint32_t n) const;
    // Stores the runs of `lengths` one after the other from block 65: region
    // addresses from index 2 on, each run's start followed by `ends[k]`
    // copies of its end (start + length); false when the last run reaches
    // `limit`.
    bool StoreRuns(std::uint32_t s, const std::uint32_t* lengths, const std::uint32_t* ends, std::uint32_t runs,
                   std::uint32_t limit);
    // The block of logical `logical` (65 up) inside those runs.
    std::uint32_t RunBlock(std::uint32_t s, std::uint32_t logical, const std::uint32_t* lengths) const;
    void Store_Address_Into_Managment_Block(std::uint32_t s, std::uint32_t index, std::uint32_t block);
    // Skip translation from `from`; a result past `cap` has no place.
    std::uint32_t SkipCapped(std::uint32_t s, std::uint32_t logical, std::uint32_t from, std::uint32_t cap) const;
    std::uint32_t Address(std::uint32_t block) const { return block * m_main_bytes * m_pages_per_blk; }

private:
    void Store_ECC_Into_Managment_Block(std::uint32_t s, std::uint32_t which, std::uint32_t code);
    std::uint8_t* Slot(std::uint32_t k) const { return m_workspace_p + std::size_t(k) * BlockBytes(); }
    std::uint32_t BlockBytes() const { return m_page_bytes * m_pages_per_blk; }
    std::uint32_t TemplateSlot(std::uint32_t g, std::uint32_t k) const { return GroupSlotBase() + 30 * g + k; }
    std::uint32_t CopySlot(std::uint32_t g, std::uint32_t k, std::uint32_t s) const
    {
        return GroupSlotBase() + 30 * g + 6 * (s + 1) + k;
    }
    std::uint32_t TranslateInGroup(std::uint32_t logical, std::uint32_t s) const;
    struct TableCopies {
        std::uint8_t* table[4];  // each socket's copy of the table
        std::uint8_t* codes[4];  // and of its code block
    };
    // Rewrites, in each socket's copies, every address of `table` (a
    // template) whose block b the socket holds on targets(b)[s] instead, and
    // the address's code.
    void PatchTable(const std::uint8_t* table, const TableCopies& copies,
                    const std::function<void(std::uint32_t, std::uint32_t*)>& targets);
    void FailSocket(std::uint32_t s, int& answer);

    const char* m_file;
    const char* m_class_name;
    bool m_socket_failed[4] = {};
};
