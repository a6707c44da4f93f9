// "Palm MultiPartition": three partitions at fixed physical starts, bad
// blocks skipped within each from its own start.
//
//   boot code  [0, TS)   its last B blocks a reserve tail
//   tokens     [TS, OS)  its last T blocks a reserve tail
//   OS image   [OS, D)
//
// The reserve tails are left out of map 1; a reserve-tail block that is
// still asked for lands on the highest block good on every socket.  A
// socket fails at power-up when a partition's bad blocks would push its data
// onto the next partition or past the device; such a socket has no place
// (0xFFFFFFFF) for a block whose skip runs past the device.
#include <cstdio>

#include "BadBlockMgr.h"
#include "LM_Phapi.h"
#include "ose.h"

namespace {

const char kFile[] = "BBMgr_Palm_MultiPartition";
constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;

const char kBootMaxKey[] = "PMP: BootCode Parition MaxBB";
const char kTokensMaxKey[] = "PMP: Tokens Parition MaxBB";
const char kTokensStartKey[] = "PMP: Tokens Parition Physical Block starts";
const char kOsStartKey[] = "PMP: OS Image Parition Physical Block starts";

}  // namespace

class BBMgr_PalmMP : public BadBlockMgr {
public:
    explicit BBMgr_PalmMP(BB_SCHEME_CTOR_PARAMS) : BadBlockMgr(BB_SCHEME_CTOR_ARGS)
    {
        dbgprintf("BBMgr_PalmMP: contruct\n");
    }
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_PalmMP>(params); }

    // The four settings (553 with each one's own text when missing, and
    // `Invalid setting for "<key>"` for a start past the device or OS below
    // TS); the reserve tails out of map 1.
    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    // min(m_image_blocks, D - m_blk_bad_max + T + B).
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    // The base checks, then each socket's partition limits.
    int BadBlocksReadNotify() override;
    ~BBMgr_PalmMP() override { dbgprintf("BBMgr_PalmMP: dtor\n"); }

private:
    void ReadSetting(const char* key, const char* missing, std::uint32_t* value);
    bool InReserveTail(std::uint32_t logical) const;
    // The socket's complaint, or an empty text when its bad blocks fit.
    void CheckSocket(std::uint32_t dut, char* text, std::size_t size);
    // Listed bad blocks of the socket in [first, last].
    std::uint32_t BadBetween(std::uint32_t dut, std::uint32_t first, std::uint32_t last) const;

    std::uint32_t m_dwBootCodeMaxBB = 0;         // B
    std::uint32_t m_dwTokensMaxBB = 0;           // T
    std::uint32_t m_dwTokensPhyStartBlock = 0;   // TS
    std::uint32_t m_dwOSImagePhyStartBlock = 0;  // OS
};

void BBMgr_PalmMP::ReadSetting(const char* key, const char* missing, std::uint32_t* value)
{
    if (!m_flashapi_p->SFValueGet(key, value)) Raise(553, __LINE__, kFile, missing);
}

void BBMgr_PalmMP::Initialize()
{
    BadBlockMgr::Initialize();
    ReadSetting(kBootMaxKey, "Missed Special Feature 'PMP: BootCode Parition MaxBB'", &m_dwBootCodeMaxBB);
    ReadSetting(kTokensMaxKey, "Missed Special Feature 'PMP: Tokens Parition MaxBB'", &m_dwTokensMaxBB);
    ReadSetting(kTokensStartKey, "Missed PMP: Tokens Parition Physical Block starts'", &m_dwTokensPhyStartBlock);
    ReadSetting(kOsStartKey, "Missed PMP: OS Image Parition Physical Block starts'", &m_dwOSImagePhyStartBlock);

    const std::uint32_t B = m_dwBootCodeMaxBB, T = m_dwTokensMaxBB;
    const std::uint32_t TS = m_dwTokensPhyStartBlock, OS = m_dwOSImagePhyStartBlock;
    // Partitions that leave the device or overlap would have the maps and
    // the translation index past them.
    if (TS > m_dev_blocks)
        Raise(553, __LINE__, kFile, "Invalid setting for \"PMP: Tokens Parition Physical Block starts\"");
    if (OS > m_dev_blocks || OS < TS)
        Raise(553, __LINE__, kFile, "Invalid setting for \"PMP: OS Image Parition Physical Block starts\"");
    if (B > TS) Raise(553, __LINE__, kFile, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
    if (T >= OS - TS)
        Raise(553, __LINE__, kFile, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");

    for (std::uint32_t i = TS - B; i < TS; ++i) m_flashapi_p->BlockMapSet(1, i, false);
    for (std::uint32_t i = OS - T; i < OS; ++i) m_flashapi_p->BlockMapSet(1, i, false);
    m_flashapi_p->BlockMapCommit();

    dbgprintf("BBMgr_PalmMP::Initialize ()\n");
    dbgprintf("BCPMAXBB=#%d, TPMAXBB=#%d,TPBS=#%d,OPBS=#%d\n", static_cast<int>(B), static_cast<int>(T),
              static_cast<int>(TS), static_cast<int>(OS));
}

std::uint32_t BBMgr_PalmMP::NumBlocksProgGet()
{
    const std::uint32_t room = m_dev_blocks - m_blk_bad_max + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
    return m_image_blocks < room ? m_image_blocks : room;
}

bool BBMgr_PalmMP::InReserveTail(std::uint32_t l) const
{
    const std::uint32_t TS = m_dwTokensPhyStartBlock, OS = m_dwOSImagePhyStartBlock;
    return (l >= TS - m_dwBootCodeMaxBB && l < TS) || (l >= OS - m_dwTokensMaxBB && l < OS);
}

void BBMgr_PalmMP::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    if (InReserveTail(logical)) {
        // The highest block that no socket lists as bad.
        std::uint32_t c = m_dev_blocks - 1;
        for (std::uint32_t i = 0; i < 4 && c != kUnmapped;)
            if (IsListedBad(i, c)) {
                --c;
                i = 0;
            } else {
                ++i;
            }
        if (c == kUnmapped || NumBlocksProgGet() > c)
            Raise(553, __LINE__, kFile, "Too many BadBlocks ERROR: Please use another chip to load!");
        for (std::uint32_t i = 0; i < 4; ++i) phys[i] = c;
        return;
    }
    const std::uint32_t start = logical < m_dwTokensPhyStartBlock    ? 0
                                : logical < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                                     : m_dwOSImagePhyStartBlock;
    if (!LM_Phapi::m_initialized) LM_Phapi::Initialize();
    for (std::uint32_t i = 0; i < 4; ++i) {
        phys[i] = SkipTranslate(i, logical, start);
        if (phys[i] < m_dev_blocks) continue;
        if (LM_Phapi::ActiveDUTMaskGet() & (1u << i)) Raise(40, __LINE__, kFile, nullptr);
        phys[i] = kUnmapped;  // a socket failed for its bad blocks
    }
}

std::uint32_t BBMgr_PalmMP::BadBetween(std::uint32_t dut, std::uint32_t first, std::uint32_t last) const
{
    std::uint32_t n = 0;
    for (std::uint32_t e = 0; e < m_blk_bad_listed[dut]; ++e) {
        const std::uint32_t b = m_blk_bad_list[dut][e].block;
        if (b >= first && b <= last) ++n;
    }
    return n;
}

void BBMgr_PalmMP::CheckSocket(std::uint32_t dut, char* text, std::size_t size)
{
    const std::uint32_t TS = m_dwTokensPhyStartBlock, OS = m_dwOSImagePhyStartBlock;
    const int index = static_cast<int>(dut);
    const std::uint32_t n = m_blk_bad_listed[dut];
    text[0] = '\0';
    if (n > m_blk_bad_max) {
        std::snprintf(text, size, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", static_cast<int>(n),
                      static_cast<int>(SocketNumChange(dut + 1)), static_cast<int>(m_blk_bad_max));
        return;
    }
    // The partitions' own counts: a bad block at TS counts for the boot code.
    const std::uint32_t boot = BadBetween(dut, 0, TS);
    const std::uint32_t tokens = BadBetween(dut, TS + 1, OS);
    if (boot > m_dwBootCodeMaxBB) {
        std::snprintf(text, size, "There are too many bad blocks#%d in bootcode partition on DUT%d \n",
                      static_cast<int>(boot), index);
        return;
    }
    if (tokens > m_dwTokensMaxBB) {
        std::snprintf(text, size, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                      static_cast<int>(tokens), index);
        return;
    }
    // Where the data really land: more than T bad blocks in [TS, OS) put
    // the last tokens block on OS, more than D - NumBlocksProgGet() from OS
    // on put the OS image past the device.
    const std::uint32_t in_tokens = BadBetween(dut, TS, OS - 1);  // TS < OS: Initialize saw to it
    if (in_tokens > m_dwTokensMaxBB) {
        std::snprintf(text, size, "There are too many bad blocks#%d in tokens partition on DUT%d \n",
                      static_cast<int>(in_tokens), index);
        return;
    }
    const std::uint32_t count = NumBlocksProgGet();
    const std::uint32_t room = count < m_dev_blocks ? m_dev_blocks - count : 0;
    const std::uint32_t in_os = OS < m_dev_blocks ? BadBetween(dut, OS, m_dev_blocks - 1) : 0;
    if (in_os > room)
        std::snprintf(text, size, "There are too many bad blocks#%d in OS image partition on DUT%d \n",
                      static_cast<int>(in_os), index);
}

int BBMgr_PalmMP::BadBlocksReadNotify()
{
    if (BadBlockMgr::BadBlocksReadNotify()) return 1;
    int answer = 0;
    for (std::uint32_t i = 0; i < 4; ++i) {
        char text[120];
        CheckSocket(i, text, sizeof text);
        if (!text[0]) continue;
        m_flashapi_p->EvtLogPost(text);
        if (m_flashapi_p->DeviceFailReport(AlgorithmTypes::DEV_OP_READ, static_cast<std::uint8_t>(1u << i), 0, 1) == 0)
            answer = 1;
    }
    return answer;
}

BB_SCHEME_REGISTER(BBMgr_PalmMP::Construct, "Palm MultiPartition", 93);
