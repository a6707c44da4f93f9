// "Multiple Partition Uboot": the generic partition scheme plus the flash
// bad-block table its boot loader reads.  Page 0 of the device's last block
// holds each socket's main table ("Bbt0"), page 0 of the block before it the
// mirror ("1tbB"), both in the four-sector layout with their Reed-Solomon
// check bytes; the other pages of the two blocks are erased-state 0xFF.
// Factory bad blocks are recognised by a page check of the first page: a
// block is bad on a socket when device bytes 512, 517 and 2048 all differ
// from 0xFF.  2048 + 64-byte pages only.
#include <cstdio>
#include <cstring>
#include <new>

#include "BBMgr_GenericMPF.h"
#include "codes/FlashBbt.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_MPF_Uboot";
// Device bytes of the page check: spare bytes 0 and 5 of sector 0 in the
// sector layout, and the first spare byte of the natural layout.
constexpr std::uint32_t kMarkBytes[3] = {512, 517, 2048};
constexpr std::uint32_t kTableAreaBlocks = 4;  // the tables and the two blocks below them must be good
}  // namespace

class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MPF_Uboot>(params); }

    BBMgr_MPF_Uboot(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_GenericMPF(BB_SCHEME_CTOR_ARGS)
    {
        // The mark bytes and the sector layout are those of this page on an 8-bit bus.
        if (m_mainarea_sz_bytes != flashbbt::kLayoutMainBytes || m_spare_sz_bytes != flashbbt::kLayoutSpareBytes ||
            m_dev_word_size != 1)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile,
                                         "Bad block manager supports 2048 + 64 byte pages on an 8-bit bus only.");
        const std::uint32_t page = m_page_sz_bytes;
        m_pBlankPage = new (std::nothrow) std::uint8_t[page];
        m_pBBTablePage = new (std::nothrow) std::uint8_t*[4]();
        if (m_pBBTablePage)
            for (int i = 0; i < 4; ++i) m_pBBTablePage[i] = new (std::nothrow) std::uint8_t[page];
        m_pMarkExpected = new (std::nothrow) std::uint16_t[page];
        m_pMarkMasks = new (std::nothrow) std::uint16_t[page];
        m_pMarkInfo = new (std::nothrow) std::uint8_t[m_dev_blocks]();
        bool complete = m_pBlankPage && m_pBBTablePage && m_pMarkExpected && m_pMarkMasks && m_pMarkInfo;
        for (int i = 0; complete && i < 4; ++i) complete = m_pBBTablePage[i] != nullptr;
        if (!complete) {
            ReleaseBuffers();
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "Not Enough Available memory.");
        }
        std::memset(m_pBlankPage, 0xFF, page);
        for (std::uint32_t k = 0; k < page; ++k) {
            m_pMarkExpected[k] = 0x00FF;
            m_pMarkMasks[k] = 0x00FF;  // data byte left out of the compare
        }
        for (std::uint32_t k : kMarkBytes) m_pMarkMasks[k] = 0;
    }

    void Initialize() override
    {
        BBMgr_GenericMPF::Initialize();
        // The two table blocks at the device's end must stay outside every partition.
        for (unsigned n = 0; n < kPartitions; ++n)
            if (m_view.Used(n) && m_dwPartitionEnd[n] >= m_dev_blocks - 2)
                partition::RaiseInvalidSetting(*this, m_szPartitionEndKey[n], __LINE__, kFile);
        // Four blocks a byte: a block count that is not a multiple of four
        // needs one byte more, or its last blocks land on the signature.
        if ((m_dev_blocks + 3) / 4 > m_mainarea_sz_bytes)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile,
                                         "Bad block manager does not support creating tables larger than 1 page.");
        m_flashapi_p->BlockMapSet(1, MirrorBlock(), true);
        m_flashapi_p->BlockMapCommit();
        m_flashapi_p->BlockMapSet(1, MainTableBlock(), true);
        m_flashapi_p->BlockMapCommit();
    }

    // The table blocks sit on the same device block on every socket.
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override
    {
        if (logical == MirrorBlock() || logical == MainTableBlock()) {
            for (int i = 0; i < 4; ++i) phys[i] = logical;
            return;
        }
        BBMgr_GenericMPF::BlockNumTranslate(logical, phys);
    }
    using BBMgr_GenericMPF::BlockNumTranslate;

    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override
    {
        if (block < MirrorBlock() || block > MainTableBlock()) {
            BadBlockMgr::PageDataGet(block, page, mode, data, window);
        } else if (page == 0) {
            GetBBTable(block == MirrorBlock() ? flashbbt::kMirror : flashbbt::kMainTable, mode, data);
            for (int i = 0; i < 4; ++i) InsertECCInPage(data[i]);
        } else {
            GetBlankPage(mode, data);
        }
    }

    // The generic checks and maps, then: a socket with a bad block among the
    // last four device blocks is failed (the answer stays the generic one).
    int BadBlocksReadNotify() override
    {
        const int answer = BBMgr_GenericMPF::BadBlocksReadNotify();
        for (unsigned i = 0; i < 4; ++i) {
            for (std::uint32_t k = 0; k < m_blk_bad_listed[i]; ++k) {
                const std::uint32_t block = m_blk_bad_list[i][k].block;
                if (block < m_dev_blocks - kTableAreaBlocks) continue;
                char msg[100];
                std::snprintf(msg, sizeof msg, "Device failed due to bad block in table area: skt:%d blkNum:%d",
                              static_cast<int>(i), static_cast<int>(block));
                m_flashapi_p->EvtLogPost(msg);
                m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_BBMARK, static_cast<std::uint8_t>(1u << i), 0,
                                               0);
                break;
            }
        }
        return answer;
    }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override
    {
        std::memset(m_pMarkInfo, 0, m_dev_blocks);
        return 1;
    }
    int BB_MarkQueryPage(int index, int, int& page, std::uint16_t* expected, std::uint16_t* masks) override
    {
        page = index;
        std::memcpy(expected, m_pMarkExpected, m_page_sz_bytes * sizeof *expected);
        std::memcpy(masks, m_pMarkMasks, m_page_sz_bytes * sizeof *masks);
        return 1;
    }
    // Bad on the sockets where all three mark bytes differ from 0xFF.
    std::uint16_t BB_MarkAnalyzePageResult(int, int block, std::uint16_t* results) override
    {
        const std::uint16_t bad = results[kMarkBytes[0]] & results[kMarkBytes[1]] & results[kMarkBytes[2]];
        if (bad != 0 && block >= 0 && static_cast<std::uint32_t>(block) < m_dev_blocks)
            m_pMarkInfo[block] = static_cast<std::uint8_t>(bad);
        return 0;
    }
    int BB_MarkGetNumPages(int) override { return 1; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override
    {
        std::memcpy(table, m_pMarkInfo, m_dev_blocks);
        return 1;
    }

    ~BBMgr_MPF_Uboot() override { ReleaseBuffers(); }

    // ---- added operations ----
    virtual void GetBlankPage(DATA_MODE_E& mode, std::uint8_t* data[4])
    {
        mode = DATA_MODE_COMMON;
        data[0] = m_pBlankPage;
    }
    // Each socket's table page (1 main table, 2 mirror), in natural layout.
    virtual void GetBBTable(int which, DATA_MODE_E& mode, std::uint8_t* data[4])
    {
        mode = DATA_MODE_PER_SKT;
        for (unsigned i = 0; i < 4; ++i) {
            GenerateBBTable(which, m_pBBTablePage[i], m_blk_bad_list[i], m_blk_bad_listed[i]);
            data[i] = m_pBBTablePage[i];
        }
    }
    virtual void GenerateBBTable(int which, std::uint8_t* page, const BadBlkTable* list, std::uint32_t count)
    {
        flashbbt::PageInit(which, page, m_mainarea_sz_bytes, m_spare_sz_bytes);
        for (std::uint32_t k = 0; k < count; ++k)
            if (list[k].block < m_dev_blocks) flashbbt::MarkBad(page, list[k].block);
    }
    // Check bytes of every sector, then the sector layout.
    virtual void InsertECCInPage(std::uint8_t* page) { flashbbt::InsertChecks(page, m_mainarea_sz_bytes); }
    virtual void PopulateSubPageBuffer(const std::uint8_t* page, unsigned sector, std::uint8_t* message)
    {
        flashbbt::SectorMessage(page, m_mainarea_sz_bytes, sector, message);
    }
    virtual void CopyECCToPageBuffer(std::uint8_t* page, unsigned sector, const std::uint8_t* checks)
    {
        flashbbt::SectorChecksStore(page, m_mainarea_sz_bytes, sector, checks);
    }
    virtual void RearrangePageBuffer(std::uint8_t* page) { flashbbt::ToSectorLayout(page); }

    std::uint8_t* m_pBlankPage = nullptr;      // one page of 0xFF
    std::uint8_t** m_pBBTablePage = nullptr;   // per socket: its table page
    std::uint16_t* m_pMarkExpected = nullptr;  // page check: expected words, 0x00FF
    std::uint16_t* m_pMarkMasks = nullptr;     // page check: 0 at the mark bytes, else 0x00FF
    std::uint8_t* m_pMarkInfo = nullptr;       // per block: the sockets the page check found it bad on

private:
    std::uint32_t MirrorBlock() const { return m_dev_blocks - 2; }
    std::uint32_t MainTableBlock() const { return m_dev_blocks - 1; }

    void ReleaseBuffers()
    {
        if (m_pBBTablePage)
            for (int i = 0; i < 4; ++i) delete[] m_pBBTablePage[i];
        delete[] m_pBBTablePage;
        delete[] m_pBlankPage;
        delete[] m_pMarkExpected;
        delete[] m_pMarkMasks;
        delete[] m_pMarkInfo;
        m_pBBTablePage = nullptr;
        m_pBlankPage = nullptr;
        m_pMarkExpected = nullptr;
        m_pMarkMasks = nullptr;
        m_pMarkInfo = nullptr;
    }
};

BB_SCHEME_REGISTER(BBMgr_MPF_Uboot::Construct, "Multiple Partition Uboot", 184);
