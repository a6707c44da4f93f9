// "BroadCom XOR Remapping": the QMP partition scheme for a target that sees
// the flash through an address window.  A block's byte address, XORed with
// 0x1FC00000 less a start offset, is its place in the window (its logical
// block); the image, the partitions and the program selection are all in
// that numbering.  Each socket's bad blocks are renumbered into the window
// and skipped there, and the maps hold the device block the window puts at
// each logical place.  On this part the window is block XOR 0x3E0: the 32
// runs of 32 blocks in reverse order, each in its own order.  No special
// mark table.
#include <algorithm>

#include "QmpPartitionScheme.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_BH200_Broadcom";
constexpr std::uint32_t kWindowXor = 0x1FC00000;
}  // namespace

class BBMgr_BH200_Broadcom : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_BH200_Broadcom>(params); }
    using QmpPartitionScheme::QmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        InitializePartitions(kFile, DutLineRules());
        m_dwStartOffset = StartOffset();
        dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks),
                  static_cast<unsigned>(m_dwStartOffset));
        RefusePartitionsOutsideTheWindow();
        for (unsigned i = 0; i < 4; ++i) {
            if (m_dwRemapBadList[i]) continue;
            m_dwRemapBadList[i] = static_cast<std::uint32_t*>(m_flashapi_p->Malloc((m_blk_bad_max + 1) * 4));
            if (!m_dwRemapBadList[i])
                m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "Allocation of Remap List Failed.");
        }
    }

    // The base checks (in device blocks); when they pass, each socket's bad
    // blocks renumbered into the window, and the maps in that numbering.
    int BadBlocksReadNotify() override
    {
        const int answer = BadBlockMgr::BadBlocksReadNotify();
        if (answer != 0) return answer;
        partition::Renumbering window{};
        for (unsigned i = 0; i < 4; ++i) {
            const std::uint32_t listed = std::min(m_blk_bad_listed[i], m_blk_bad_max + 1);
            for (std::uint32_t k = 0; k < listed; ++k) m_dwRemapBadList[i][k] = Logical(m_blk_bad_list[i][k].block);
            std::sort(m_dwRemapBadList[i], m_dwRemapBadList[i] + listed);
            window.lists[i] = m_dwRemapBadList[i];
            window.counts[i] = listed;
        }
        window.physical = [](const BadBlockMgr& mgr, std::uint32_t logical) {
            return static_cast<const BBMgr_BH200_Broadcom&>(mgr).Physical(logical);
        };
        partition::MapBlocks(*this, m_view, m_dwBlockMap, m_szShortFmt, m_szFile, nullptr, &window);
        return answer;
    }

    ~BBMgr_BH200_Broadcom() override
    {
        dbgprintf("BBMgr_BH200_Broadcom: dtor\n");
        for (std::uint32_t*& list : m_dwRemapBadList) {
            if (list) m_flashapi_p->Free(list);
            list = nullptr;
        }
    }

    std::uint32_t* m_dwRemapBadList[4] = {};  // per socket, m_blk_bad_max + 1 logical blocks, host heap
    std::uint32_t m_dwStartOffset = 0;        // bytes the window starts above its XORed addresses

private:
    // Main-area bytes of a block (spare bytes have no address in the window).
    std::uint32_t BlockBytes() const { return m_page_size * m_dev_word_size * m_pages_per_blk; }

    // 0x18000000 for a device of at most 128 MiB, 0x10000000 up to 256 MiB, else 0.
    std::uint32_t StartOffset() const
    {
        const std::uint64_t device_bytes = std::uint64_t(BlockBytes()) * m_dev_blocks;
        if (device_bytes <= 0x08000000) return 0x18000000;
        if (device_bytes <= 0x10000000) return 0x10000000;
        return 0;
    }

    // The window's numbering of device block b, and the device block at logical place m.
    std::uint32_t Logical(std::uint32_t b) const
    {
        return (((b * BlockBytes()) ^ kWindowXor) - m_dwStartOffset) / BlockBytes();
    }
    std::uint32_t Physical(std::uint32_t m) const
    {
        return ((m * BlockBytes() + m_dwStartOffset) ^ kWindowXor) / BlockBytes();
    }

    // Every logical block of a used partition must be a device block that
    // the window numbers back to it; elsewhere (a device beyond 4 GiB, block
    // sizes the window splits) the maps would name blocks off the device.
    void RefusePartitionsOutsideTheWindow()
    {
        const std::uint64_t block_bytes = BlockBytes();
        const bool addressable = block_bytes != 0 && block_bytes * m_dev_blocks <= 0x100000000ull;
        for (unsigned n = 0; n < kPartitions; ++n) {
            if (!m_view.Used(n)) continue;
            for (std::uint32_t m = m_dwPartitionStart[n]; m <= m_dwPartitionEnd[n]; ++m) {
                const bool fits = addressable && m * block_bytes + m_dwStartOffset <= 0xFFFFFFFFull &&
                                  Physical(m) < m_dev_blocks && Logical(Physical(m)) == m;
                if (!fits) partition::RaiseInvalidSetting(*this, m_szPartitionStartKey[n], __LINE__, kFile);
            }
        }
    }
};

BB_SCHEME_REGISTER(BBMgr_BH200_Broadcom::Construct, "BroadCom XOR Remapping", 86);
