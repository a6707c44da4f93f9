// "QMP with Special BB Mark": the QMP partition scheme whose target marks
// factory bad blocks in the main area.  With "bad block detection" set, the
// power-up scan reads a run of pages of each block ("BBM location Page
// within Block", "BBM location Pages") and compares a run of main-area
// bytes ("BBM location in Main Area", "BBM bytes in Main Area") with 0xFF:
// a block is bad on each socket where any of those bytes differs in any of
// those pages.  Without it, the QMP special mark table serves the factory
// scan.
#include <cstring>
#include <new>

#include "BBMgr_QualcommMPF.h"
#include "ose.h"

namespace {
const char* const kFile = "BBMgr_QMPwithSpecialBBM";
constexpr std::uint16_t kCompareNothing = 0xFFFF;  // compare-mask bits set: not compared
constexpr std::uint16_t kCompareLowByte = 0xFF00;  // the byte of an 8-bit bus, or a word's low byte
constexpr std::uint16_t kCompareWord = 0x0000;
}  // namespace

class BBMgr_QMP_spBBM : public BBMgr_QualcommMPF {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_QMP_spBBM>(params); }

    BBMgr_QMP_spBBM(BB_SCHEME_CTOR_PARAMS)
        : BBMgr_QualcommMPF(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgr_QMP_spBBM construct\n");
    }

    void Initialize() override
    {
        dbgprintf("BBMgr_QMP_spBBM Initialize()\n");
        BBMgr_QualcommMPF::Initialize();
        if (!m_BBTable) m_BBTable = new (std::nothrow) std::uint8_t[m_dev_blocks];
        if (!m_BBTable)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "Not Enough Available Memory., NULL == m_BBTable\n");
        ReadMarkLocation();

        char line[120];
        m_flashapi_p->EvtLogPost("If use the BBM specified BBM detection, then:\n");
        std::snprintf(line, sizeof line,
                      "BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
                      m_usBBMMainOffset, m_usBBMByteCount);
        m_flashapi_p->EvtLogPost(line);
        std::snprintf(line, sizeof line, "In page #%d to #%d, (0 based) of each block\n", m_usBBMPageStart,
                      m_usBBMPageStart + m_usBBMPageCount - 1);
        m_flashapi_p->EvtLogPost(line);
        m_flashapi_p->EvtLogPost("----------------------------------------------\n");
    }

    BBMARK_STYLE_E BB_QueryStyle() override { return BBMARK_PAGECHECK; }
    int BB_InitialHandleBBMark() override
    {
        std::memset(m_BBTable, 0, m_dev_blocks);
        return 1;
    }
    // Page m_usBBMPageStart + index; only the mark's columns are compared, with 0xFF.
    int BB_MarkQueryPage(int index, int, int& page, std::uint16_t* expected, std::uint16_t* masks) override
    {
        page = m_usBBMPageStart + index;
        for (std::uint32_t k = 0; k < m_full_page_size; ++k) {
            expected[k] = 0xFFFF;
            masks[k] = kCompareNothing;
        }
        const std::uint32_t n = m_usBBMByteCount;
        if (m_dev_word_size == 1) {
            for (std::uint32_t j = 0; j < n; ++j) masks[m_usBBMMainOffset + j] = kCompareLowByte;
        } else if (m_dev_word_size == 2) {
            // Two mark bytes a word; an odd count ends on the last word's low byte.
            for (std::uint32_t j = 0; j < n; j += 2)
                masks[m_usBBMMainOffset + j / 2] = j + 1 < n ? kCompareWord : kCompareLowByte;
        } else {
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "DEVICE WIDTH not supported!\n");
        }
        return 1;
    }
    // The sockets on which a mark column differed; kept for the block.
    std::uint16_t BB_MarkAnalyzePageResult(int, int block, std::uint16_t* results) override
    {
        if (m_dev_word_size != 1 && m_dev_word_size != 2)
            m_flashapi_p->ExceptionThrow(553, __LINE__, kFile, "DEVICE WIDTH not supported!\n");
        const std::uint32_t n = m_usBBMByteCount;
        std::uint16_t bad = 0;
        for (std::uint32_t j = 0; j < n; j += m_dev_word_size) bad |= results[m_usBBMMainOffset + j / m_dev_word_size];
        bad &= 0xF;
        if (block >= 0 && static_cast<std::uint32_t>(block) < m_dev_blocks) m_BBTable[block] |= bad;
        return bad;
    }
    int BB_MarkGetNumPages(int) override { return m_usBBMPageCount; }
    int BB_GetBadBlockInfo(std::uint8_t* table) override
    {
        std::memcpy(table, m_BBTable, m_dev_blocks);
        return 1;
    }

    ~BBMgr_QMP_spBBM() override
    {
        dbgprintf("BBMgr_QMP_spBBM Destruct()\n");
        delete[] m_BBTable;
        m_BBTable = nullptr;
    }

    std::uint8_t* m_BBTable = nullptr;     // per block, the sockets the mark check found it bad on; run-time heap
    std::uint16_t m_usBBMPageStart = 0;    // first page of each block that holds the mark
    std::uint16_t m_usBBMPageCount = 2;    // pages from the first that hold it
    std::uint16_t m_usBBMMainOffset = 0;   // main-area column of the mark: byte (8-bit bus) or word (16-bit bus)
    std::uint16_t m_usBBMByteCount = 0;    // mark bytes

private:
    // Each value is taken only when present and within the page; otherwise
    // the default stays, and nothing is reported.
    void ReadMarkLocation()
    {
        std::uint32_t value = 0;
        if (m_flashapi_p->SFValueGet("BBM location Page within Block", &value) && value < m_pages_per_blk)
            m_usBBMPageStart = static_cast<std::uint16_t>(value);
        if (m_flashapi_p->SFValueGet("BBM location Pages", &value) && m_pages_per_blk - m_usBBMPageStart >= value)
            m_usBBMPageCount = static_cast<std::uint16_t>(value);
        m_usBBMMainOffset = 0;
        if (m_flashapi_p->SFValueGet("BBM location in Main Area", &value) && value < m_page_size)
            m_usBBMMainOffset = static_cast<std::uint16_t>(value);
        m_usBBMByteCount = static_cast<std::uint16_t>(m_dev_word_size);
        if (m_flashapi_p->SFValueGet("BBM bytes in Main Area", &value) &&
            std::uint64_t(m_page_size - m_usBBMMainOffset) * m_dev_word_size >= value)
            m_usBBMByteCount = static_cast<std::uint16_t>(value);
    }
};

BB_SCHEME_REGISTER(BBMgr_QMP_spBBM::Construct, "QMP with Special BB Mark", 219);
