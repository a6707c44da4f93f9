#include "GbbmPages.h"

#include <cstring>
#include <new>

#include "LM_Phapi.h"
#include "LittleEndian.h"
#include "codes/Hamming.h"
#include "codes/SwapBuff.h"
#include "ose.h"

namespace gbbm {

namespace {

constexpr std::uint8_t kMapHeader[4] = {0xFE, 0xFC, 0x01, 0x00};
constexpr std::uint8_t kLargeSpare[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF};
constexpr std::uint32_t kSmallLayoutBytes = 16;
constexpr std::uint32_t kPatternBytes = 22;

[[noreturn]] void RefuseForm(BadBlockMgr& mgr, std::uint32_t page_size, const char* file)
{
    dbgprintf("m_page_size = %d\n", static_cast<int>(page_size));
    mgr.m_flashapi_p->ExceptionThrow(552, __LINE__, file, "Not defined spare area.");
    ExcErrorMsg(552, __LINE__, file, "Not defined spare area.");
}

// The small layout: the page address where the kind has one, the marker,
// the code of the first 512 bytes and two zero bytes.
void WriteSmallLayout(const PageForm& form, std::uint8_t kind, std::uint8_t* page)
{
    std::uint8_t* spare = page + form.SpareOffset();
    std::uint32_t address = 0;
    bool addressed = true;
    switch (kind) {
    case kPartitionInfo:
        return;
    case kUnlockedPcb:
        address = form.rba_start * form.pages_per_blk;
        break;
    case kLockedPcb:
        address = (form.dev_blocks - 1) * form.pages_per_blk;
        break;
    case kUnlockedMap:
        address = form.rba_start * form.pages_per_blk + 2;
        break;
    default:
        addressed = false;
    }
    if (addressed) {
        for (int k = 0; k < 3; ++k) spare[k] = static_cast<std::uint8_t>(address >> (8 * k));
        spare += 3;
    }
    EccGen3(page, false);
    const std::uint8_t layout[8] = {0xFE, 0xFF, 0xFF, ecc_gen[0], ecc_gen[1], ecc_gen[2], 0x00, 0x00};
    std::memcpy(spare, layout, sizeof layout);
}

void WritePattern16(const PageForm& form, std::uint8_t* page)
{
    std::uint8_t* spare = page + form.SpareOffset();
    spare[5] = 0xFE;
    spare[21] = 0xFE;
}

void WriteLargeSpare(BadBlockMgr& mgr, const PageForm& form, std::uint8_t kind, std::uint8_t* page,
                     const char* file)
{
    if (kind > form.last_kind) {
        dbgprintf("special_block = %d\n", static_cast<int>(kind));
        mgr.m_flashapi_p->ExceptionThrow(552, __LINE__, file, "Not a special block.");
    }
    std::uint8_t* slot = page + form.SpareOffset();
    std::memcpy(slot, kLargeSpare, sizeof kLargeSpare);
    if (form.slot_code) form.slot_code(page, form.word_size, slot);
}

}  // namespace

PageForm FormOf(const BadBlockMgr& mgr, std::uint32_t bus_width, WideSmallSpare wide_small, std::uint8_t last_kind,
                SlotCode slot_code)
{
    PageForm form;
    form.page_size = mgr.m_page_size;
    form.word_size = mgr.m_dev_word_size;
    form.bus_width = bus_width;
    form.spare_bytes = mgr.m_spare_sz_bytes;
    form.page_bytes = (mgr.m_page_size + mgr.m_spare_size) * mgr.m_dev_word_size;
    form.pages_per_blk = mgr.m_pages_per_blk;
    form.dev_blocks = mgr.m_dev_blocks;
    form.wide_small = wide_small;
    form.last_kind = last_kind;
    form.slot_code = slot_code;
    return form;
}

void CheckPageForm(BadBlockMgr& mgr, const PageForm& form, bool composes_2048, const char* file)
{
    const bool composed = form.page_size == 1024 || (composes_2048 && form.page_size == 2048);
    if (composed && (form.page_size * form.word_size != kComposedMainBytes || form.spare_bytes != kComposedSpareBytes))
        RefuseForm(mgr, form.page_size, file);
    std::uint32_t spare_needed = 0;
    if (form.page_size == 512) {
        if (form.bus_width == 8 || form.wide_small == WideSmallSpare::kSmallLayout)
            spare_needed = kSmallLayoutBytes;
        else if (form.wide_small == WideSmallSpare::kPattern)
            spare_needed = kPatternBytes;
    } else if (form.page_size == 1024 || form.page_size == 2048) {
        spare_needed = kChunkBytes;
    }
    if (form.spare_bytes < spare_needed) RefuseForm(mgr, form.page_size, file);
}

std::uint8_t* TakePage(std::uint8_t*& buffer, std::uint32_t bytes)
{
    if (!buffer) buffer = new (std::nothrow) std::uint8_t[bytes];
    if (buffer) std::memset(buffer, 0xFF, bytes);
    return buffer;
}

void GiveBack(std::uint8_t*& buffer)
{
    delete[] buffer;
    buffer = nullptr;
}

void WritePcb(std::uint8_t* page, const char* signature, std::uint32_t block)
{
    std::memcpy(page, signature, 8);
    Store16LE(page + 8, 1);
    Store16LE(page + 10, static_cast<std::uint16_t>(block));
    std::memset(page + 12, 0, 8);
}

void WriteMap(std::uint8_t* page, std::uint32_t sectors, const BadBlockMgr& mgr, std::uint32_t dut, std::uint32_t low,
              std::uint32_t high, std::uint32_t rba_start)
{
    for (std::uint32_t s = 0; s < sectors; ++s) std::memcpy(page + kSectorBytes * s, kMapHeader, sizeof kMapHeader);
    std::uint32_t count = 0;
    for (std::uint32_t e = 0; e < mgr.m_blk_bad_listed[dut] && count < sectors * kMapEntriesPerSector; ++e) {
        const BadBlockMgr::BadBlkTable& entry = mgr.m_blk_bad_list[dut][e];
        if (entry.block < low || entry.block >= high) continue;
        std::uint8_t* at = page + kSectorBytes * (count / kMapEntriesPerSector) + 4 + 4 * (count % kMapEntriesPerSector);
        Store16LE(at, static_cast<std::uint16_t>(entry.block));
        Store16LE(at + 2, static_cast<std::uint16_t>(entry.replacement - rba_start));
        ++count;
    }
}

void WritePartitionInfo(std::uint8_t* page, std::uint32_t version, std::uint32_t count, const std::uint8_t* entries)
{
    if (count > kPartitionEntries) count = kPartitionEntries;
    std::memcpy(page, "XSRPARTI", 8);
    Store32LE(page + 8, version);
    Store32LE(page + 12, count);
    std::memcpy(page + 16, entries, count * kPartitionEntryBytes);
}

void WritePartitionEntries(std::uint8_t* table, std::uint32_t count, const std::uint32_t* id,
                           const std::uint32_t* attribute, const std::uint32_t* start, const std::uint32_t* length)
{
    if (count > kPartitionEntries) count = kPartitionEntries;
    for (std::uint32_t k = 0; k < count; ++k) {
        std::uint8_t* entry = table + kPartitionEntryBytes * k;
        Store32LE(entry, id[k]);
        Store32LE(entry + 4, attribute[k]);
        Store32LE(entry + 8, start[k]);
        Store32LE(entry + 12, length[k]);
    }
}

void WriteEpia(std::uint8_t* page, std::uint32_t id, std::uint32_t size, const std::uint8_t* info)
{
    Store32LE(page, id);
    Store32LE(page + 4, size);
    std::memcpy(page + 8, info, 2 * kEpiaTextBytes);
}

void CopyEpiaText(std::uint8_t* field, const char* text)
{
    if (!text) return;
    std::uint32_t length = 0;
    while (length < kEpiaTextBytes && text[length]) ++length;
    std::memcpy(field, text, length);
    if (length < kEpiaTextBytes) field[length] = 0;
}

void FinishPage(BadBlockMgr& mgr, const PageForm& form, std::uint8_t kind, std::uint8_t* page, const char* file)
{
    switch (form.page_size) {
    case 512:
        if (form.bus_width == 8 || form.wide_small == WideSmallSpare::kSmallLayout)
            WriteSmallLayout(form, kind, page);
        else if (form.wide_small == WideSmallSpare::kPattern)
            WritePattern16(form, page);
        break;
    case 1024:
    case 2048:
        WriteLargeSpare(mgr, form, kind, page, file);
        break;
    default:
        RefusePageSize(mgr, form.page_size, file);
    }
    if (form.word_size == 2 && mgr.m_flashapi_p->OptionFlagGet(8) == 0) SwapBuff(page, form.page_bytes);
}

void RefusePageSize(BadBlockMgr& mgr, std::uint32_t page_size, const char* file)
{
    if (page_size == 256) {
        mgr.m_flashapi_p->ExceptionThrow(552, __LINE__, file, "Under development.");
        ExcErrorMsg(552, __LINE__, file, "Under development.");
    }
    RefuseForm(mgr, page_size, file);
}

void RequireSpareLayout(BadBlockMgr& mgr, std::uint32_t page_size, const char* file)
{
    if (page_size != 512 && page_size != 1024 && page_size != 2048) RefusePageSize(mgr, page_size, file);
}

void Compose(std::uint8_t* page, const Piece (&pieces)[4], unsigned keep)
{
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (keep & (1u << k)) continue;
        const Piece& piece = pieces[k];
        std::uint8_t* sector = page + kSectorBytes * k;
        std::uint8_t* chunk = page + kComposedMainBytes + kChunkBytes * k;
        if (piece.sector)
            std::memcpy(sector, piece.sector, kSectorBytes);
        else
            std::memset(sector, 0xFF, kSectorBytes);
        if (piece.header) std::memcpy(sector, piece.header, sizeof kMapHeader);
        if (piece.chunk)
            std::memcpy(chunk, piece.chunk, kChunkBytes);
        else
            std::memset(chunk, 0xFF, kChunkBytes);
        if (piece.code) {
            EccGen3(sector, true);
            std::memcpy(chunk + 8, ecc_gen, 3);
        }
    }
}

void ComposeMapPage(std::uint8_t* page, const PageForm& form, const std::uint8_t* map)
{
    const std::uint8_t* chunk = ChunkOf(form, map);
    const Piece sector = {SectorOf(map, 0), chunk};
    const Piece empty = {nullptr, chunk, map};
    const Piece pieces[4] = {sector, sector, empty, empty};
    Compose(page, pieces);
}

int SmallPageKind(std::uint32_t k, std::uint32_t page, bool wide)
{
    if (k != 2 && k != 4) return -1;
    const bool unlocked = k == 2;
    if (!wide) {
        if (page < 2) return unlocked ? kUnlockedPcb : kLockedPcb;
        if (page < 4) return unlocked ? -1 : kPartitionInfo;
        return unlocked ? kUnlockedMap : kLockedMap;
    }
    if (page == 0) return unlocked ? kUnlockedPcb : kLockedPcb;
    if (page == 1) return unlocked ? -1 : kPartitionInfo;
    if (page < 4) return unlocked ? kUnlockedMap : kLockedMap;
    return -1;
}

std::uint8_t* SmallSpecialPage(std::uint32_t k, std::uint32_t page, bool wide, std::uint8_t* const (&kinds)[5],
                               std::uint8_t* blank, std::uint8_t* compose, std::uint32_t page_bytes)
{
    const int kind = SmallPageKind(k, page, wide);
    if (kind < 0) return blank;
    if (!wide) return kinds[kind];
    DoubleFirstSector(compose, kinds[kind], page_bytes);
    return compose;
}

void DoubleFirstSector(std::uint8_t* page, const std::uint8_t* source, std::uint32_t page_bytes)
{
    std::memcpy(page, source, page_bytes);
    std::memcpy(page + kSectorBytes, source, kSectorBytes);
}

}  // namespace gbbm
