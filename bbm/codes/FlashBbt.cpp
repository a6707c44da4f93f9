#include "codes/FlashBbt.h"

#include <cstring>

#include "codes/ReedSolomon9.h"

namespace flashbbt {

namespace {

// The signature, version and two 0xFF bytes at the start of the table's
// spare bytes; false for a page without signature.
bool HeaderWrite(int which, std::uint8_t* spare)
{
    const char* signature = which == kMainTable ? "Bbt0" : which == kMirror ? "1tbB" : nullptr;
    if (!signature) return false;
    for (int i = 0; i < 4; ++i) spare[i] = static_cast<std::uint8_t>(signature[i]);
    spare[4] = 0x01;  // table version
    spare[5] = 0xFF;
    spare[6] = 0xFF;
    return true;
}

}  // namespace

void PageInit(int which, std::uint8_t* page, std::uint32_t main_bytes, std::uint32_t spare_bytes)
{
    std::memset(page, 0xFF, main_bytes + spare_bytes);
    if (HeaderWrite(which, page + main_bytes)) page[main_bytes + 7] = 0x00;  // replaced by sector 0's first check byte
}

void MarkBad(std::uint8_t* table, std::uint32_t block)
{
    table[block / 4] &= static_cast<std::uint8_t>(~(3u << (2 * (block % 4))));
}

void SectorMessage(const std::uint8_t* page, std::uint32_t main_bytes, unsigned sector, std::uint8_t* message)
{
    std::memcpy(message, page + kSectorDataBytes * sector, kSectorDataBytes);
    std::memcpy(message + kSectorDataBytes, page + main_bytes + kSectorSpareBytes * sector,
                codes::kRs9MessageBytes - kSectorDataBytes);
}

void SectorChecksStore(std::uint8_t* page, std::uint32_t main_bytes, unsigned sector, const std::uint8_t* checks)
{
    const unsigned first = codes::kRs9MessageBytes - kSectorDataBytes;  // 7
    std::memcpy(page + main_bytes + kSectorSpareBytes * sector + first, checks + first, codes::kRs9CheckBytes);
}

void ToSectorLayout(std::uint8_t* page)
{
    std::uint8_t spare[kLayoutSpareBytes];
    std::memcpy(spare, page + kLayoutMainBytes, sizeof spare);
    // From the last sector down, so no main byte is overwritten before it moves.
    for (unsigned s = kLayoutMainBytes / kSectorDataBytes; s-- > 0;) {
        std::memmove(page + kSectorBytes * s, page + kSectorDataBytes * s, kSectorDataBytes);
        std::memcpy(page + kSectorBytes * s + kSectorDataBytes, spare + kSectorSpareBytes * s, kSectorSpareBytes);
    }
}

void InsertChecks(std::uint8_t* page, std::uint32_t main_bytes)
{
    std::uint8_t message[codes::kRs9MessageBytes];
    std::uint8_t checks[kSectorSpareBytes];
    for (unsigned s = 0; s < main_bytes / kSectorDataBytes; ++s) {
        SectorMessage(page, main_bytes, s, message);
        codes::calc_ecc(message, checks);
        SectorChecksStore(page, main_bytes, s, checks);
    }
    ToSectorLayout(page);
}

void SectorPageInit(int which, std::uint8_t* page, std::uint32_t page_bytes)
{
    std::memset(page, 0xFF, page_bytes);
    HeaderWrite(which, page + kSectorDataBytes);
}

bool SectorMarkBad(std::uint8_t* page, std::uint32_t page_bytes, std::uint32_t block)
{
    const std::uint32_t sector = block / kBlocksPerSector;
    if (sector >= page_bytes / kSectorBytes) return false;
    MarkBad(page + std::uint64_t(kSectorBytes) * sector, block % kBlocksPerSector);
    return true;
}

void SectorChecksInsert(std::uint8_t* page, unsigned sectors)
{
    for (unsigned s = 0; s < sectors; ++s) {
        std::uint8_t* sector = page + kSectorBytes * s;
        codes::calc_ecc(sector, sector + kSectorDataBytes);
    }
}

}  // namespace flashbbt
