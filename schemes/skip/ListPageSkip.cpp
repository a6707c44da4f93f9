#include "ListPageSkip.h"

#include <cstdio>
#include <cstring>

#include "SkipRules.h"
#include "ose.h"

const char* const BBMgr_ListPageSkip::m_spec_func_offset = "device blocks offset";

BBMgr_ListPageSkip::BBMgr_ListPageSkip(BB_SCHEME_CTOR_PARAMS, const ListPageFormat& format)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_pListPage{},
      m_dwDevBlocksOffset(0),
      m_format(format),
      m_unmapped_duts(0)
{
}

BBMgr_ListPageSkip::~BBMgr_ListPageSkip()
{
    for (std::uint8_t*& page : m_pListPage) {
        delete[] page;
        page = nullptr;
    }
}

void BBMgr_ListPageSkip::Initialize()
{
    BBMgr_Skip::Initialize();
    for (std::uint8_t*& page : m_pListPage)
        if (!page) page = new std::uint8_t[m_buf_sz_bytes];
    m_dwDevBlocksOffset = 0;
    m_flashapi_p->SFValueGet(m_spec_func_offset, &m_dwDevBlocksOffset);
    // An offset that leaves no room for one image block would wrap the
    // block counts or program nothing and still pass.
    if (m_dwDevBlocksOffset != 0 && std::uint64_t(m_dwDevBlocksOffset) + m_blk_bad_max >= m_dev_blocks) {
        m_dwDevBlocksOffset = 0;
        char msg[100];
        std::snprintf(msg, sizeof msg, "Invalid setting for \"%s\"", m_spec_func_offset);
        Raise(553, __LINE__, m_format.file, msg);
    }
}

std::uint32_t BBMgr_ListPageSkip::RoomForImage() const
{
    return m_dev_blocks - m_dwDevBlocksOffset - m_blk_bad_max;
}

std::uint32_t BBMgr_ListPageSkip::NumBlocksReadGet()
{
    std::uint32_t room = RoomForImage();
    return m_image_blocks < room ? m_image_blocks : room;
}

void BBMgr_ListPageSkip::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    std::uint32_t n = NumBlocksProgGet();
    std::uint32_t skip_logical = m_dwDevBlocksOffset == 0 && logical == n - 1 ? 0 : logical + m_dwDevBlocksOffset + 1;
    for (std::uint32_t i = 0; i < 4; ++i) {
        phys[i] = m_unmapped_duts & (1u << i) ? BBMgr_SkipRules::kUnmapped : SkipTranslate(i, skip_logical, 0);
        // Only a block the job does not program can land past the device.
        if (phys[i] >= m_dev_blocks) phys[i] = BBMgr_SkipRules::kUnmapped;
    }
}

void BBMgr_ListPageSkip::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                     ImagePageInfo& window)
{
    std::uint32_t n = NumBlocksProgGet();
    if (n < block || m_pages_per_blk < page) Raise(40, __LINE__, m_format.file, nullptr);
    if (m_dwDevBlocksOffset == 0 && block == n - 1) {
        mode = DATA_MODE_PER_SKT;
        for (int i = 0; i < 4; ++i) data[i] = m_pListPage[i];
        return;
    }
    BBMgr_Skip::PageDataGet(block, page, mode, data, window);
}

int BBMgr_ListPageSkip::BadBlocksReadNotify()
{
    m_unmapped_duts = 0;
    int answer = BBMgr_Skip::BadBlocksReadNotify();
    if (answer) return answer;

    // The devices hold one block more than the limit counts, the list
    // block: the image blocks the job programs must still fit.
    const std::uint32_t n = NumBlocksProgGet();
    const std::uint32_t image_blocks = m_dwDevBlocksOffset == 0 && n > 0 ? n - 1 : n;
    std::uint32_t last = 0;
    if (LastSelectedBlock(m_flashapi_p, image_blocks, &last)) {
        std::uint32_t landing[4];
        for (std::uint32_t i = 0; i < 4; ++i) landing[i] = SkipTranslate(i, last + m_dwDevBlocksOffset + 1, 0);
        m_unmapped_duts = FailSocketsThatOverrun(*this, landing, m_dev_blocks, &answer);
    }
    for (std::uint32_t i = 0; i < 4; ++i) BuildListPage(i);
    return answer;
}

void BBMgr_ListPageSkip::BuildListPage(std::uint32_t dut)
{
    std::uint8_t* page = m_pListPage[dut];
    const std::uint32_t size = m_buf_sz_bytes;
    std::memset(page, 0xFF, size);
    std::uint32_t count = m_blk_bad_listed[dut] + 1;
    std::uint32_t at = 0;
    auto put = [&](std::uint8_t byte) {
        if (at < size) page[at] = byte;
        ++at;
    };
    for (const char* c = m_format.magic; *c; ++c) put(static_cast<std::uint8_t>(*c));
    put(0x00);
    put(0xFF);
    put(0xFF);
    for (std::uint32_t k = 0; k < m_format.count_bytes; ++k) put(static_cast<std::uint8_t>(count >> (8 * k)));
    while (at < m_format.first_entry) put(0x00);
    for (std::uint32_t e = 0; e < m_blk_bad_listed[dut]; ++e) {
        std::uint32_t block = m_blk_bad_list[dut][e].block;
        put(static_cast<std::uint8_t>(block & 0xFF));
        put(static_cast<std::uint8_t>((block >> 8) & 0xFF));
    }
}
