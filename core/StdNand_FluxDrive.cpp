// The Flux-Drive streamed pass: the FPGA streams the image from the host's
// mass storage into its page RAM ring and the page engine programs or
// compares each page from there.  The CPU sets addresses, keeps the ring one
// page ahead of the engine and collects each page's result one page late;
// image bytes pass through it only for pages the scheme builds per socket.
#include <cstring>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "NANDHardwareAPI.h"
#include "StdNand.h"
#include "ose.h"

namespace {

constexpr std::uint32_t kStreamPage = 512;
constexpr std::uint32_t kInitialFill = 0x2000;
constexpr std::uint64_t kNoPosition = ~std::uint64_t{0};

std::uint64_t WindowOffset(const ImagePageInfo& w)
{
    return (static_cast<std::uint64_t>(w.data_offset_hi) << 32) | w.data_offset;
}

std::uint64_t StreamPosition(const ImagePageInfo& w)
{
    return w.stream_offset != kNoPosition ? w.stream_offset : WindowOffset(w);
}

// Bytes of `value` at the start of `page` (from the end with `backwards`), at most `length`.
std::uint32_t RunLength(const std::uint8_t* page, std::uint32_t length, std::uint8_t value, bool backwards)
{
    std::uint32_t n = 0;
    while (n < length && page[backwards ? length - 1 - n : n] == value) ++n;
    return n;
}

}  // namespace

int StdNand::FD_Seek(std::uint64_t position, std::uint32_t& fill_level, std::uint32_t& required_level,
                     std::uint32_t& ram_offset)
{
    FlashProgAPI* host = HostOf();
    m_nandapi_p->SD_MassStorageWaitDone();
    std::uint64_t state = 0, current = 0, extra = 0;
    host->MassStorageCtrl(1, &state, &current, &extra);
    if (state != 1) Raise(552, __LINE__, nullptr);
    if (current != position) {
        dbgprintf("StdNand::PV_FD: runnning Seek\n");
        state = 1;
        std::uint64_t wanted = position;
        extra = 0;
        if (host->MassStorageCtrl(3, &state, &wanted, &extra) == 0) Raise(689, __LINE__, nullptr);
    }
    // The host's fill went to one half of the ring; the pass starts there.
    fill_level = kInitialFill;
    required_level = 0;
    ram_offset = 0;
    if (m_nandapi_p->FD_MassStorageGetCurrentBRAMBuffer() == 1) {
        fill_level += kInitialFill;
        required_level += kInitialFill;
        ram_offset += kInitialFill;
    }
    m_nandapi_p->SD_MassStorageWaitDone();
    m_nandapi_p->FD_MassStorageSetAddrWrapMode(1);
    m_nandapi_p->FD_MassStorageSetBRAMAddr(fill_level);
    return 1;
}

void StdNand::FD_Refill(std::uint32_t required_level, std::uint32_t& fill_level, std::uint32_t& loaded,
                        const char* assertion)
{
    if (required_level <= fill_level) return;
    const int pages = static_cast<int>((required_level - fill_level + kStreamPage - 1) / kStreamPage);
    if (pages <= 0) Raise(32, __LINE__, assertion);
    m_nandapi_p->SD_MassStorageWaitDone();
    m_nandapi_p->SD_MassStorageLoad(pages);
    fill_level += kStreamPage * static_cast<std::uint32_t>(pages);
    loaded += static_cast<std::uint32_t>(pages);
}

int StdNand::CreatePseudoImagePageInfo(ImagePageInfo& w, std::uint32_t block, std::uint32_t page)
{
    auto* buffer = static_cast<std::uint8_t*>(HostOf()->Malloc(m_FullPageBytes));
    if (!buffer) Raise(32, __LINE__, "assert failed: impi.beg_data_p != NULL");
    std::memset(buffer, 0xDE, m_FullPageBytes);
    const std::uint64_t offset = (static_cast<std::uint64_t>(block) * m_PagesPerBlk + page) * m_FullPageBytes;
    dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", static_cast<int>(block), static_cast<int>(page),
              static_cast<unsigned>(offset & 0xFFFFFFFFu));
    w = ImagePageInfo{};
    w.beg_data_p = buffer;
    w.end_data_p = buffer + m_FullPageBytes - 1;
    w.data_offset = static_cast<std::uint32_t>(offset);
    w.data_offset_hi = static_cast<std::uint32_t>(offset >> 32);
    w.stream_offset = offset;
    w.first_block = block;
    w.num_blocks = 1;
    w.host_flag_a = 0;
    w.host_flag_b = 1;
    w.host_half_a = 1;
    w.host_half_b = 1;
    w.host_flag_c = 0;
    w.src_kind = 1;
    return 1;
}

void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& w, std::uint8_t* const pages[4])
{
    // A page of the scheme's that begins or ends with the pseudo image's
    // bytes carries image data the stream would have to supply per socket.
    bool compatible = true;
    for (int s = 0; s < 4; ++s) {
        if (!pages[s]) continue;
        if (RunLength(pages[s], m_FullPageBytes, 0xDE, false) >= 8 ||
            RunLength(pages[s], m_FullPageBytes, 0xDE, true) >= 8)
            compatible = false;
    }
    HostOf()->Free(w.beg_data_p);
    w.beg_data_p = nullptr;
    w.end_data_p = nullptr;
    if (!compatible) Raise(552, __LINE__, "FD not compatible with this BBM\n");
}

int StdNand::PV_FD(ImagePageInfo& window, AlgorithmTypes::DEV_OP_E op)
{
    const char* label;
    int failure;
    switch (op) {
    case AlgorithmTypes::DEV_OP_PROGRAM: label = "Program"; failure = 6; break;
    case AlgorithmTypes::DEV_OP_VERIFY: label = "Verify "; failure = 11; break;
    case AlgorithmTypes::DEV_OP_BLANKCHECK: label = "Blank  "; failure = 11; break;
    default: Raise(32, __LINE__, nullptr);
    }

    FlashProgAPI* host = HostOf();
    NANDHardwareAPI& api = *m_nandapi_p;
    const int* current_op = host->CurrentOpGet();
    const std::uint32_t limit = (current_op && *current_op == 13) ? m_bb_mgr_p->NumBlocksReadGet()
                                                                  : m_bb_mgr_p->NumBlocksProgGet();
    const std::uint32_t window_end = window.first_block + window.num_blocks;
    const std::uint32_t last = limit < window_end ? limit : window_end;
    dbgprintf("StdNand::PV_FD runs blk %d to %d\n", static_cast<int>(window.first_block), static_cast<int>(last - 1));

    const std::uint64_t position = StreamPosition(window);
    // A pass at a new position accounts every byte of its window to the stream.
    const bool seek = position != m_fd_start_pos;
    std::uint32_t fill = 0, required = 0, ram_offset = 0, loaded = 0;
    FD_Seek(position, fill, required, ram_offset);
    const std::uint32_t start_level = required;
    std::uint32_t pages_done = 0;  // pages whose place in the ring the pass has passed

    int result = 0;
    if (ResetDevice()) result = failure;
    ChipEnable(true);
    if (result == 0 && host->SysEvtChk()) result = 1;
    if (window.first_block < last)
        dbgprintf("StdNand::%s_FD() blk %d to %d\n", label, static_cast<int>(window.first_block),
                  static_cast<int>(last - 1));
    // Once, after the reset, as the page-engine paths do: read at every
    // block, it took a byte past the page the processor had just read to
    // its end (a per-socket verify page closing the block before).
    const std::uint16_t dropped = *api.m_GANG_SKT_p;
    (void)dropped;
    api.SM_Clear();

    const std::uint32_t page_bytes = m_FullPageBytes;
    const std::uint64_t window_offset = WindowOffset(window);
    bool second = false;
    bool no_dut_left = false;  // a report left no socket; with the seek flag the pass still runs to its end
    auto fail_all = [&] {
        no_dut_left = true;
        if (!seek) result = failure;
    };

    // Takes window page g into the ring as the worked pages are taken (the
    // ring one page ahead within its block) and answers its ring offset.
    auto pass_page = [&](std::uint32_t g, const char* assertion) {
        const std::uint32_t p = g % m_PagesPerBlk;
        const std::uint32_t ahead = p + 1 < m_PagesPerBlk ? 2 : 1;
        const std::uint32_t need = start_level + (g + ahead) * page_bytes;
        if (need > required) {
            required = need;
            FD_Refill(required, fill, loaded, assertion);
        }
        const std::uint32_t at = ram_offset;
        ram_offset += page_bytes;
        return at;
    };

    std::uint32_t b = window.first_block;
    for (; b < last && result == 0; ++b) {
        if (!host->BlockMapGet(1, b + static_cast<std::uint32_t>(m_start_block))) {
            // Left out as the other paths leave it; its bytes still pass
            // through the ring, so the stream stays in step with the window.
            for (std::uint32_t p = 0; p < m_PagesPerBlk; ++p) pass_page(pages_done++, "assert failed: nNumPages_MS > 0");
            continue;
        }
        if (host->SysEvtChk()) {
            result = 1;
            break;
        }
        std::uint32_t excluded = 0;
        if (op != AlgorithmTypes::DEV_OP_PROGRAM) {
            SetBlockBitErrorAllowance(b);
            if (QueryExpOnChipECCState(static_cast<int>(b))) excluded = m_SpareSize;
        }
        std::uint32_t physical[4], die_relative[4], die_index[4];
        BlockNumTranslate(b, physical, die_relative, die_index);

        // The outcome of the page the engine ran; `final`: the block's last.
        auto collect = [&](std::uint32_t page, bool final) {
            const std::uint8_t r = api.SM_VerData_GetResult();
            if (!r || result != 0) return;
            std::uint16_t m = r;
            if (op != AlgorithmTypes::DEV_OP_PROGRAM) m = ProcessVerifyBitFail(b, page, r, nullptr);
            if (!m) return;
            dbgprintf(final ? "Final Prog/Verify fail @ blk %d, page %d\n" : "Prog/Verify fail @ blk %d, page %d\n",
                      static_cast<int>(b), static_cast<int>(page));
            if (MisCompare(op, FoldResultByte(m), DeviceAddrCompute(b, page), 0) == 0) fail_all();
        };

        for (std::uint32_t d = 0; d < DieCount() && result == 0; ++d) {
            if (!CheckDieExist(static_cast<int>(d), die_index) || !SwitchToDie(static_cast<int>(d), die_index))
                continue;
            api.SM_SetSwitchMask(2, 0);
            *m_compare_mask_p = m_DataCompMask;
            required += page_bytes;
            FD_Refill(required, fill, loaded, "assert failed: nNumPages_MS > 0");

            bool pending = false;
            std::uint32_t pending_page = 0;
            for (std::uint32_t p = 0; p < m_PagesPerBlk && result == 0; ++p) {
                if (p + 1 < m_PagesPerBlk) {
                    required += page_bytes;  // the ring stays one page ahead
                    FD_Refill(required, fill, loaded, "assert failed: nNumPages_MS > 0");
                }
                const std::uint32_t words = m_bb_mgr_p->NumWordsProgPerPageGet(b, p);
                if (words != m_FullPageWords) Raise(553, __LINE__, "FD des not support  partial page yet\n");
                BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_COMMON;
                std::uint8_t* data[4] = {nullptr, nullptr, nullptr, nullptr};
                m_bb_mgr_p->PageDataGet(b, p, mode, data, window);

                const std::uint64_t page_offset =
                    (static_cast<std::uint64_t>(b) * m_PagesPerBlk + p) * static_cast<std::uint64_t>(page_bytes);
                if (mode == BadBlockMgr::DATA_MODE_COMMON) {
                    // The engine takes the page from the stream: the scheme must hand out the window's own bytes.
                    const std::uintptr_t own = reinterpret_cast<std::uintptr_t>(window.beg_data_p) +
                                               static_cast<std::uintptr_t>(page_offset - window_offset);
                    if (reinterpret_cast<std::uintptr_t>(data[0]) != own) {
                        dbgprintf("This special BBM might can't run with FD\n");
                        Raise(553, __LINE__, "buf_p != data_pp[0]");
                    }
                } else if (mode == BadBlockMgr::DATA_MODE_PER_SKT) {
                    ImagePageInfo pseudo;
                    CreatePseudoImagePageInfo(pseudo, b, p);
                    BadBlockMgr::DATA_MODE_E pseudo_mode = BadBlockMgr::DATA_MODE_PER_SKT;
                    std::uint8_t* pseudo_pages[4] = {nullptr, nullptr, nullptr, nullptr};
                    try {
                        m_bb_mgr_p->PageDataGet(b, p, pseudo_mode, pseudo_pages, pseudo);
                    } catch (...) {
                        // A scheme that refuses the pseudo page leaves it to us.
                        HostOf()->Free(pseudo.beg_data_p);
                        throw;
                    }
                    DestroyPseudoImagePageInfo(pseudo, pseudo_pages);
                    // The scheme may have built the pseudo pages in the buffers of the real ones.
                    m_bb_mgr_p->PageDataGet(b, p, mode, data, window);
                } else {
                    Raise(553, __LINE__, nullptr);
                }

                std::uint32_t address[5];
                GenerateDevAddr(die_relative, p, address);
                api.SM_SetNandAddr(address, second);
                if (pending) {
                    collect(pending_page, false);
                    pending = false;
                }
                // Only the sockets with data for the page (and a place for the block) take it.
                const std::uint8_t mask = result == 0 ? PageSocketsSelect(mode, data) : 0;
                if (mask != 0 && mode == BadBlockMgr::DATA_MODE_COMMON) {
                    api.FD_StartOp(op, words - excluded, ram_offset, true, seek, second);
                    pending = true;
                    pending_page = p;
                } else if (mask != 0 && op == AlgorithmTypes::DEV_OP_PROGRAM) {
                    if (ProgramPageSet_SM(b, die_relative, p, data, words, 0) != 0) fail_all();
                } else if (mask != 0) {
                    result = VerifyPageSet_SM(b, die_relative, p, data, words - excluded, 0);
                }
                PageSocketsRestore(mask);
                ram_offset += page_bytes;
                ++pages_done;
                second = !second;
            }
            if (pending) collect(pending_page, true);
            api.SM_ResetSwitchMask();
        }
    }

    const std::uint32_t window_pages = window.num_blocks * m_PagesPerBlk;
    if (seek && pages_done < window_pages) {
        // The stream accounts for the whole window: the pages not worked
        // pass through the ring, the ring one page ahead within each block.
        const std::uint32_t reached = window.first_block + pages_done / m_PagesPerBlk;
        dbgprintf("StdNand::%s_FD() blk %d to %d - Calc CRC\n", label, static_cast<int>(reached),
                  static_cast<int>(window_end - 1));
        std::uint8_t* sink = PageBufferGet(0xFF);
        for (std::uint32_t g = pages_done; g < window_pages; ++g) {
            api.FD_CopyBRAMBuffer(sink, page_bytes, pass_page(g, "assert failed: nNumPages_MS>0"), true);
            if ((g + 1) % m_PagesPerBlk == 0 && fill != required) {
                host->Free(sink);
                Raise(32, __LINE__, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
            }
        }
        host->Free(sink);
    }

    api.SD_MassStorageWaitDone();
    api.FD_MassStorageSetAddrWrapMode(0);
    api.SD_MassStorageSetNumPages(16);
    api.SM_ResetSwitchMask();
    m_fd_start_pos = position;
    if (loaded) {
        std::uint64_t state = 1;
        std::uint64_t advanced = position + static_cast<std::uint64_t>(kStreamPage) * loaded;
        std::uint64_t extra = 0;
        host->MassStorageCtrl(2, &state, &advanced, &extra);
    }
    if (result == 0 && no_dut_left) result = failure;
    if (result == 0) result = ProgStatusCheck();
    if (ResetDevice()) result = failure;
    return result;
}
