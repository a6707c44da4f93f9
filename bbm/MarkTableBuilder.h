// Special bad-block-mark tables, shared by every scheme that brings one.
//
// A table holds one 16-bit code per spare position, entry 0 for the first
// spare position: a spare byte on an 8-bit bus, a spare word on a 16-bit
// bus.  The engine's power-up scan and its check of marks in the image
// interpret it (BadBlockMgr::SPECIAL_BBMARK_CODE_E; the last entry is the
// end code).  The builder writes AND codes only: a block counts as marked
// only when every coded position shows the mark.
//
// The table comes from the host heap and belongs to the scheme that built
// it, which returns it with FlashProgAPI::Free in its destructor.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"
#include "ProgAPI.h"

class MarkTableBuilder {
public:
    // How the setting "Bad Block Marker Offset" adds a mark position.
    enum OFFSET_RULE_E {
        OFFSET_NOT_READ,    // default positions only
        OFFSET_MANDATORY,   // always added; absent: 553 "Missing parameter: %s"
        OFFSET_WHEN_VALID,  // optional (0); added only while "Special BB Mark Valid" is nonzero
    };

    // Which code "Bad Block Mark Masks" gives every mark position on a
    // 16-bit bus (an 8-bit bus always uses the low-byte code).
    enum MASKS_RULE_E {
        MASKS_NOT_READ,    // whole word
        MASKS_STRICT,      // 0 word, 1 low byte, 2 high byte; any other value leaves the positions unmarked
        MASKS_WHEN_VALID,  // read only while "Special BB Mark Valid" is nonzero: 1 low, 2 high, else word
    };

    struct Layout {
        std::uint32_t entries;       // table length, the end code included
        std::uint32_t positions[4];  // positions that always carry the mark
        std::uint32_t num_positions;
        OFFSET_RULE_E offset_rule;
        MASKS_RULE_E masks_rule;
        bool narrow_bus_only;  // a bus other than 8 bits raises 553
        // 16-bit bus only: positions first .. first + count - 1 stay unmarked,
        // also when the offset names one of them.
        std::uint32_t wide_unmarked_first;
        std::uint32_t wide_unmarked_count;
        // Text of the refused bus width; null: "device data width specified niether 16 nor 8!?".
        const char* width_text = nullptr;
        // Text of a null host-heap answer; null: "Allocation of Special BB Mark table Failed.".
        const char* no_memory_text = nullptr;
    };

    // Reads the settings the layout names, then takes the table from the host
    // heap and fills it.  dev_word_size is the bus word in bytes (1 or 2).
    // Raises 553, with `file` as the source text, for a missing mandatory
    // offset, an offset at or beyond the table's last entry (the end code:
    // a mark there would never be looked at), a bus the layout does not take
    // and a host heap that answers null (the layout's texts, or their
    // defaults).  Nothing is allocated when it raises.
    static std::uint16_t* Build(FlashProgAPI* api, std::uint32_t dev_word_size, const Layout& layout, const char* file);

    // The texts of the setting names the builder reads.
    static const char* const m_spec_func_mark_offset;
    static const char* const m_spec_func_mark_masks;
    static const char* const m_spec_func_mark_valid;
};
