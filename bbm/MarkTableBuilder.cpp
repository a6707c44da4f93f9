#include "MarkTableBuilder.h"

#include <cstdio>

const char* const MarkTableBuilder::m_spec_func_mark_offset = "Bad Block Marker Offset";
const char* const MarkTableBuilder::m_spec_func_mark_masks = "Bad Block Mark Masks";
const char* const MarkTableBuilder::m_spec_func_mark_valid = "Special BB Mark Valid";

namespace {

std::uint32_t OptionalValue(FlashProgAPI* api, const char* name)
{
    std::uint32_t value = 0;
    api->SFValueGet(name, &value);
    return value;
}

// The code of every mark position on a 16-bit bus.
std::uint16_t WideBusCode(MarkTableBuilder::MASKS_RULE_E rule, std::uint32_t masks, bool valid)
{
    switch (rule) {
        case MarkTableBuilder::MASKS_STRICT:
            if (masks == 0) return BadBlockMgr::BBMARK_CODE_WORD_AND;
            if (masks == 1) return BadBlockMgr::BBMARK_CODE_LOW_AND;
            if (masks == 2) return BadBlockMgr::BBMARK_CODE_HIGH_AND;
            return BadBlockMgr::BBMARK_CODE_NONE;
        case MarkTableBuilder::MASKS_WHEN_VALID:
            if (valid && masks == 1) return BadBlockMgr::BBMARK_CODE_LOW_AND;
            if (valid && masks == 2) return BadBlockMgr::BBMARK_CODE_HIGH_AND;
            return BadBlockMgr::BBMARK_CODE_WORD_AND;
        case MarkTableBuilder::MASKS_NOT_READ:
            break;
    }
    return BadBlockMgr::BBMARK_CODE_WORD_AND;
}

}  // namespace

std::uint16_t* MarkTableBuilder::Build(FlashProgAPI* api, std::uint32_t dev_word_size, const Layout& layout,
                                       const char* file)
{
    bool valid = false;
    bool use_offset = false;
    std::uint32_t offset = 0;
    switch (layout.offset_rule) {
        case OFFSET_MANDATORY:
            if (!api->SFValueGet(m_spec_func_mark_offset, &offset)) {
                char msg[100];
                std::snprintf(msg, sizeof msg, "Missing parameter: %s", m_spec_func_mark_offset);
                api->ExceptionThrow(553, __LINE__, file, msg);
            }
            use_offset = true;
            break;
        case OFFSET_WHEN_VALID:
            valid = OptionalValue(api, m_spec_func_mark_valid) != 0;
            offset = OptionalValue(api, m_spec_func_mark_offset);
            use_offset = valid;
            break;
        case OFFSET_NOT_READ:
            break;
    }
    std::uint32_t masks = 0;
    if (layout.masks_rule != MASKS_NOT_READ) masks = OptionalValue(api, m_spec_func_mark_masks);

    if (layout.entries == 0) api->ExceptionThrow(32, __LINE__, file, "assert failed: layout.entries > 0");
    if (dev_word_size != 1 && (dev_word_size != 2 || layout.narrow_bus_only))
        api->ExceptionThrow(553, __LINE__, file,
                            layout.width_text ? layout.width_text : "device data width specified niether 16 nor 8!?");
    // The last entry holds the end code: an offset there or past the table
    // would leave its mark unread, so a block marked only there passes as good.
    if (use_offset && offset >= layout.entries - 1) {
        char msg[100];
        std::snprintf(msg, sizeof msg, "Invalid setting for \"%s\"", m_spec_func_mark_offset);
        api->ExceptionThrow(553, __LINE__, file, msg);
    }

    auto* table = static_cast<std::uint16_t*>(api->Malloc(layout.entries * 2));
    if (!table)
        api->ExceptionThrow(553, __LINE__, file,
                            layout.no_memory_text ? layout.no_memory_text : "Allocation of Special BB Mark table Failed.");
    for (std::uint32_t i = 0; i < layout.entries; ++i) table[i] = BadBlockMgr::BBMARK_CODE_NONE;

    const bool wide = dev_word_size == 2;
    const std::uint16_t code =
        wide ? WideBusCode(layout.masks_rule, masks, valid) : std::uint16_t(BadBlockMgr::BBMARK_CODE_LOW_AND);
    for (std::uint32_t k = 0; k < layout.num_positions && k < 4; ++k)
        if (layout.positions[k] < layout.entries) table[layout.positions[k]] = code;
    if (use_offset) table[offset] = code;
    if (wide)
        for (std::uint32_t k = 0; k < layout.wide_unmarked_count; ++k) {
            std::uint32_t p = layout.wide_unmarked_first + k;
            if (p < layout.entries) table[p] = BadBlockMgr::BBMARK_CODE_NONE;
        }
    table[layout.entries - 1] = BadBlockMgr::BBMARK_CODE_END;
    return table;
}
