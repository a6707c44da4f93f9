// "Skip with Partition style" (16 partitions, OMAP boot): every block of
// the first partition but its last receives a copy of the image's first
// block (the boot ROM tries them in turn), on the socket's good blocks; the
// spare end blocks of partitions 2 and up leave the program selection.
#include "SmpPartitionScheme.h"
#include "ose.h"

class BBMgr_SkipMPF_OMAP : public SmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SkipMPF_OMAP>(params); }
    using SmpPartitionScheme::SmpPartitionScheme;

    void Initialize() override
    {
        BadBlockMgr::Initialize();
        // The first partition's Length is set below, so it is not checked.
        ReadSmpSettings("BBMgr_Skip_Partition_OMAP_boot", 16, false, true);
        FlashProgAPI* api = m_flashapi_p;
        for (std::uint32_t b = m_dwPartitionStart[0]; b < m_dwPartitionEnd[0]; ++b) api->BlockMapSet(1, b, true);
        api->BlockMapSet(1, m_dwPartitionEnd[0], false);
        m_dwPartitionLength[0] = m_dwPartitionSize[0] - 1;
        DeselectSpareBlocks(1);
        api->BlockMapCommit();
        partition::AllocateMaps(*this, m_dwBlockMap, m_szFile);
        LoadBootBlock();
    }

    // The first partition's blocks hand out the work space's pages, the same
    // buffer on every socket.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        if (block > m_dwPartitionEnd[0]) {
            BadBlockMgr::PageDataGet(block, page, mode, data, window);
            return;
        }
        if (page >= m_pages_per_blk) m_flashapi_p->ExceptionThrow(40, __LINE__, m_szFile, nullptr);
        mode = DATA_MODE_PER_SKT;
        for (int i = 0; i < 4; ++i) data[i] = m_pWorkSpace + page * m_page_sz_bytes;
    }

    ~BBMgr_SkipMPF_OMAP() override { dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }

    std::uint8_t* m_pWorkSpace = nullptr;  // the host's work space: the image's first block
    std::uint32_t m_dwMainBytes = m_page_size * m_dev_word_size;
    std::uint32_t m_dwSpareBytes = m_spare_size * m_dev_word_size;
    std::uint32_t m_dwPageBytes = m_dwMainBytes + m_dwSpareBytes;

private:
    // Copies the image's first block, spare bytes included, into the host's work space.
    void LoadBootBlock()
    {
        const std::uint32_t bytes = m_dwPageBytes * m_pages_per_blk;
        std::uint8_t* space = nullptr;
        const std::uint32_t space_bytes = m_flashapi_p->WorkSpaceGet(&space);
        if (!space || space_bytes < bytes)
            m_flashapi_p->ExceptionThrow(545, __LINE__, m_szFile, "Work Space not large enough, check Database !!!");
        m_pWorkSpace = space;
        ImagePageInfo window{};
        window.beg_data_p = space;
        window.end_data_p = space + bytes - 1;
        window.num_blocks = 1;
        if (m_flashapi_p->ImageBufGet(0, &window, bytes) < bytes)
            m_flashapi_p->ExceptionThrow(552, __LINE__, m_szFile, "ImageBufGet Failed");
    }
};

BB_SCHEME_REGISTER(BBMgr_SkipMPF_OMAP::Construct, "Skip with Partition style", 120);
