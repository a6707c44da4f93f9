// The SG boot loader's bad-block table: two copies, each a header page and
// a bitmap page of 2112 bytes (2048 main + 64 spare), four pages a socket.
//
//   header  0: 42 42 54 00 ("BBT"), 4: 0, 8: copy number (0, 1), 12: 00 02 00 00,
//           16: the socket's listed bad blocks n, 20..30: 00, then FF
//   bitmap  two bits per block, 11 good, 00 bad (FlashBbt.h), FF past the device
//   spare   2u, 2u + 1: the code of main bytes 256 u .. 256 u + 255 (SgHamming.h),
//           low byte first (u = 0..7); the rest FF
//
// Copy 0 is page 0 of logical D - 1 (header) and page 1 (bitmap), copy 1
// pages 0 and 1 of logical D - 2.
#pragma once

#include <cstdint>

#include "BadBlockMgr.h"
#include "TopDownSkipScheme.h"

namespace table_ecc {

constexpr std::uint32_t kSgPageBytes = 2112;
constexpr std::uint32_t kSgSocketBytes = 4 * kSgPageBytes;
constexpr std::uint32_t kSgMaxBlocks = 4 * 2048;
constexpr std::uint32_t kSgTopBlocks = 2;

// 553 "Not supported NAND GEOMETRY " for anything but 2048 + 64-byte pages
// on an 8-bit bus and up to 8192 blocks (the bitmap's).
void CheckSgGeometry(BadBlockMgr& mgr, const char* file);

// Fresh pages of a socket: in each page pair bytes 0..30 00, the rest FF.
void ResetSgTables(std::uint8_t* pages);

// The socket's four pages from its bad-block list.
void BuildSgTables(const BadBlockMgr& mgr, unsigned socket, std::uint8_t* pages);

// The page of `pages` that logical block `block`, page `page` is, or null.
std::uint8_t* SgTablePage(const BadBlockMgr& mgr, std::uint8_t* pages, std::uint32_t block, std::uint32_t page);

}  // namespace table_ecc

// The two SG schemes' common part: the geometry check and mark offset 48,
// the table pages in the host work space (four a socket), fresh pages for
// every set of devices, and the pages handed to program and verify.
class SgBbtScheme : public TopDownSkipScheme {
public:
    SgBbtScheme(BB_SCHEME_CTOR_PARAMS, const char* file);

    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    void NewDevicesNotify() override;

    std::uint8_t* m_workspace_p = nullptr;

protected:
    // After the scheme's selection: selects the table blocks, commits, takes
    // the work space (545 when smaller than the pages).
    void SelectTablesAndTakeWorkSpace();
    std::uint8_t* Pages(unsigned s) { return m_workspace_p + s * table_ecc::kSgSocketBytes; }
    void BuildAllTables();
};
