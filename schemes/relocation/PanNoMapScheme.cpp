#include "PanNoMapScheme.h"

#include <cstdio>
#include <new>

#include "LM_Phapi.h"

const PanNoMapScheme::BootArea PanNoMapScheme::findNumBootBlocks[3] = {
    {512, 32, 1024, 32},
    {2048, 64, 512, 32},
    {4096, 64, 256, 16},
};

PanNoMapScheme::PanNoMapScheme(BB_SCHEME_CTOR_PARAMS, const Rule& rule) : BadBlockMgr(BB_SCHEME_CTOR_ARGS), m_rule(rule)
{
    for (const BootArea& row : findNumBootBlocks)
        if (row.main_words == m_page_size && row.pages_per_blk == m_pages_per_blk) {
            m_boot_blocks = row.boot_blocks;
            m_boot_allowed_bb = row.allowed_bb;
            break;
        }
    // A device smaller than the boot area would take replacements past its end.
    if (m_boot_blocks == 0 || m_dev_blocks < m_boot_blocks)
        Raise(40, __LINE__, m_rule.file, "Device with these parameters is not found in table");
    m_boot_max_bb = m_boot_allowed_bb;
    for (std::uint32_t*& map : m_blk_map) {
        map = new (std::nothrow) std::uint32_t[m_boot_blocks];
        if (!map) {
            for (std::uint32_t*& taken : m_blk_map) {
                delete[] taken;
                taken = nullptr;
            }
            Raise(553, __LINE__, m_rule.file, "Allocation of Block Map Failed.");
        }
        for (std::uint32_t j = 0; j < m_boot_blocks; ++j) map[j] = j;
    }
}

PanNoMapScheme::~PanNoMapScheme()
{
    for (std::uint32_t*& map : m_blk_map) {
        delete[] map;
        map = nullptr;
    }
}

void PanNoMapScheme::Initialize()
{
    BadBlockMgr::Initialize();
    if (m_rule.limit_key) m_flashapi_p->SFValueGet(m_rule.limit_key, &m_boot_max_bb);
    // The host takes each selection at once.
    for (std::uint32_t i = m_boot_blocks - m_boot_allowed_bb; i < m_dev_blocks; ++i)
        m_flashapi_p->BlockMapSet(1, i, false);
}

std::uint32_t PanNoMapScheme::NumBlocksProgGet()
{
    const std::uint32_t data_part = m_boot_blocks - m_boot_allowed_bb;
    return m_image_blocks < data_part ? m_image_blocks : data_part;
}

void PanNoMapScheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (logical >= m_boot_blocks) Raise(40, __LINE__, m_rule.file, nullptr);
    for (std::uint32_t i = 0; i < 4; ++i) phys[i] = m_blk_map[i][logical];
}

bool PanNoMapScheme::FailSocket(std::uint32_t dut, std::uint32_t count)
{
    char text[100];
    std::snprintf(text, sizeof text, m_rule.failure_line, static_cast<int>(SocketNumChange(dut + 1)),
                  static_cast<int>(count));
    m_flashapi_p->EvtLogPost(text);
    return m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << dut), 0, 1) == 0;
}

bool PanNoMapScheme::Replace(std::uint32_t dut)
{
    std::uint32_t* map = m_blk_map[dut];
    for (std::uint32_t j = 0; j < m_boot_blocks; ++j) map[j] = j;
    const BadBlkTable* list = m_blk_bad_list[dut];
    const std::uint32_t n = m_blk_bad_listed[dut];
    const std::uint32_t floor = m_boot_blocks - m_boot_allowed_bb;
    // The list is in ascending order: the data part's bad blocks come first.
    for (std::uint32_t k = 0; k < n && list[k].block < floor; ++k) {
        // Signed: a long list may push f below block 0.
        std::int64_t f = std::int64_t(m_boot_blocks) - 1 - k;
        for (std::uint32_t e = n; e-- > 0;) {
            const std::uint32_t g = list[e].block;
            if (g < m_boot_blocks && g >= f) --f;
        }
        if (f < floor) return false;
        map[list[k].block] = static_cast<std::uint32_t>(f);
    }
    return true;
}

int PanNoMapScheme::BadBlocksReadNotify()
{
    int answer = BadBlockMgr::BadBlocksReadNotify();
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    for (std::uint32_t i = 0; i < 4; ++i) {
        std::uint32_t count = 0;
        for (std::uint32_t e = 0; e < m_blk_bad_listed[i]; ++e)
            if (!m_rule.boot_area_only || m_blk_bad_list[i][e].block < m_boot_blocks) ++count;
        if (count > m_boot_max_bb && FailSocket(i, count)) answer = 1;
        // A failed socket is not programmed: its blocks stay where they are.
        if (!(LM_Phapi::ActiveDUTMaskGet() & (1u << i))) {
            for (std::uint32_t j = 0; j < m_boot_blocks; ++j) m_blk_map[i][j] = j;
            continue;
        }
        if (!Replace(i)) {
            for (std::uint32_t j = 0; j < m_boot_blocks; ++j) m_blk_map[i][j] = j;
            if (FailSocket(i, count)) answer = 1;
        }
    }
    return answer;
}
