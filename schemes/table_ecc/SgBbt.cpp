#include "SgBbt.h"

#include <cstring>
#include <initializer_list>

#include "LittleEndian.h"
#include "codes/FlashBbt.h"
#include "codes/SgHamming.h"

namespace table_ecc {

namespace {

constexpr std::uint32_t kMainBytes = 2048;
constexpr std::uint32_t kHeaderZeros = 31;

}  // namespace

void CheckSgGeometry(BadBlockMgr& mgr, const char* file)
{
    if (mgr.m_page_size != kMainBytes || mgr.m_spare_size != 64 || mgr.m_dev_word_size != 1 ||
        mgr.m_dev_blocks > kSgMaxBlocks || mgr.m_dev_blocks < kSgTopBlocks)
        mgr.m_flashapi_p->ExceptionThrow(553, __LINE__, file, "Not supported NAND GEOMETRY ");
}

void ResetSgTables(std::uint8_t* pages)
{
    std::memset(pages, 0xFF, kSgSocketBytes);
    std::memset(pages, 0x00, kHeaderZeros);
    std::memset(pages + 2 * kSgPageBytes, 0x00, kHeaderZeros);
}

void BuildSgTables(const BadBlockMgr& mgr, unsigned socket, std::uint8_t* pages)
{
    const std::uint32_t n = mgr.m_blk_bad_listed[socket];
    for (std::uint32_t copy = 0; copy < 2; ++copy) {
        std::uint8_t* header = pages + 2 * copy * kSgPageBytes;
        std::uint8_t* bitmap = header + kSgPageBytes;
        std::memset(header, 0x00, kHeaderZeros);
        std::memset(header + kHeaderZeros, 0xFF, kSgPageBytes - kHeaderZeros);
        header[0] = 0x42, header[1] = 0x42, header[2] = 0x54;
        Store32LE(header + 8, copy);
        header[13] = 0x02;
        Store32LE(header + 16, n);
        std::memset(bitmap, 0xFF, kSgPageBytes);
        for (std::uint32_t e = 0; e < n; ++e) flashbbt::MarkBad(bitmap, mgr.m_blk_bad_list[socket][e].block);
        for (std::uint8_t* page : {header, bitmap}) {
            std::uint16_t code[kMainBytes / codes::kSgUnitBytes];
            codes::NAND_m_Ecc1Calculate(page, code, kMainBytes);
            for (unsigned u = 0; u < kMainBytes / codes::kSgUnitBytes; ++u) Store16LE(page + kMainBytes + 2 * u, code[u]);
        }
    }
}

std::uint8_t* SgTablePage(const BadBlockMgr& mgr, std::uint8_t* pages, std::uint32_t block, std::uint32_t page)
{
    const std::uint32_t d = mgr.m_dev_blocks;
    if (page > 1 || block >= d || block + kSgTopBlocks < d) return nullptr;
    const std::uint32_t copy = d - 1 - block;
    return pages + (2 * copy + page) * kSgPageBytes;
}

}  // namespace table_ecc

SgBbtScheme::SgBbtScheme(BB_SCHEME_CTOR_PARAMS, const char* file) : TopDownSkipScheme(BB_SCHEME_CTOR_ARGS, file)
{
    table_ecc::CheckSgGeometry(*this, file);
    m_bb_mark_offset = 48;
}

void SgBbtScheme::SelectTablesAndTakeWorkSpace()
{
    m_flashapi_p->BlockMapSet(1, m_dev_blocks - 1, true);
    m_flashapi_p->BlockMapSet(1, m_dev_blocks - 2, true);
    m_flashapi_p->BlockMapCommit();
    std::uint8_t* space = nullptr;
    const std::uint32_t size = m_flashapi_p->WorkSpaceGet(&space);
    if (!space || size < 4 * table_ecc::kSgSocketBytes)
        Raise(545, __LINE__, m_file, "Work Space not large enough, check Database !!!");
    m_workspace_p = space;
}

void SgBbtScheme::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    for (unsigned s = 0; s < 4; ++s) table_ecc::ResetSgTables(Pages(s));
}

void SgBbtScheme::BuildAllTables()
{
    for (unsigned s = 0; s < 4; ++s) table_ecc::BuildSgTables(*this, s, Pages(s));
}

void SgBbtScheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                              ImagePageInfo& window)
{
    if (!table_ecc::SgTablePage(*this, Pages(0), block, page)) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SKT;
    for (unsigned s = 0; s < 4; ++s) data[s] = table_ecc::SgTablePage(*this, Pages(s), block, page);
}
