#include "BBMgr_Skip_MPF_BTSS.h"

#include <cstring>

#include "codes/CrcMsb.h"
#include "ose.h"

using namespace partition;

namespace {

const char kFile[] = "BBMgr_Skip_MPF_BTSS";

constexpr std::uint8_t kHeaderMagic[4] = {0xBA, 0xDD, 0xB1, 0x0C};
constexpr std::uint8_t kStatusMagic[4] = {'S', 'T', 'A', 'T'};
constexpr std::uint32_t kListAt = 6;
constexpr std::uint32_t kStatusZerosAt = 1266, kStatusZeros = 4;
constexpr std::uint32_t kStatusCrcAt = 2020;
constexpr std::uint32_t kHeaderCopies = 3;  // pages 0 .. 2; page 3 is the status page
constexpr unsigned kCodedSectors = 4;
constexpr std::uint32_t kSectorBytes = 512;
constexpr std::uint32_t kCodeAt = 4, kCodeStride = 14, kCodeBytes = 13;
constexpr std::uint32_t kMainBytesNeeded = kCodedSectors * kSectorBytes;
constexpr std::uint32_t kSpareBytesNeeded = kCodeAt + kCodeStride * (kCodedSectors - 1) + kCodeBytes + 1;

std::uint16_t Crc16(const std::uint8_t* data, std::uint32_t length)
{
    return static_cast<std::uint16_t>(CrcMsbFirst(data, length, 16, 0x8005, 0x4F4E));
}

void Store16BE(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void Store16LE(std::uint8_t* p, std::uint32_t v)
{
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

}  // namespace

BadBlockMgr* BBMgr_MPF_BTTS::Construct(BB_SCHEME_PARAMS* params)
{
    return ConstructInPool<BBMgr_MPF_BTTS>(params);
}

BBMgr_MPF_BTTS::BBMgr_MPF_BTTS(BB_SCHEME_CTOR_PARAMS)
    : QmpPartitionScheme(BB_SCHEME_CTOR_ARGS),
      m_dwMainBytes(m_dev_word_size * m_page_size),
      m_dwSpareBytes(m_dev_word_size * m_spare_size),
      m_dwPageBytes(m_dwMainBytes + m_dwSpareBytes),
      m_dwBlockBytes(m_dwPageBytes * m_pages_per_blk)
{
}

void BBMgr_MPF_BTTS::Initialize()
{
    BadBlockMgr::Initialize();
    for (unsigned n = 0; n < kPartitions; ++n) m_szPartitionAttributeKey[n] = PartitionKey(kQmpKeys, kAttributeKey, n + 1);
    ReadPartitionSettings(kFile, kQmpKeys, m_dwPartitionAttribute);
    m_szShortFmt = "Not enough blocks in partition %d on DUT%d \n";
    // The QMP family's shape: each partition's data inside it, in order.
    CheckPartitionSizes(*this, kQmpKeys, m_view, false, kFile);
    CheckQmpOrder(*this, m_view, kFile);

    SelectPartitionDataOnly(*this, m_view, kFile);
    m_flashapi_p->BlockMapSet(1, 0, true);
    m_flashapi_p->BlockMapCommit();

    // The pages' fixed offsets, codes and list must stay inside a page and
    // the eight pages inside the work space.
    if (m_dwMainBytes < kMainBytesNeeded || m_dwSpareBytes < kSpareBytesNeeded)
        Raise(553, __LINE__, kFile, "This BBM only support large page device.");
    if (kListAt + 2 * (std::uint64_t(m_blk_bad_max) + 1) + 2 > m_dwMainBytes)
        Raise(553, __LINE__, kFile, "'BB: max allowed' has bad value");
    std::uint8_t* space = nullptr;
    m_dwWorkSpaceSize = m_flashapi_p->WorkSpaceGet(&space);
    if (!space || m_dwWorkSpaceSize < 8 * m_dwPageBytes)
        Raise(545, __LINE__, kFile, "Work Space not large enough, check Database !!!");
    m_pWorkSpace = space;

    AllocateMaps(*this, m_dwBlockMap, kFile);
    if (!m_bch.Ready() && !m_bch.Build(13, 0x201B, 8, 8 * kSectorBytes))
        Raise(553, __LINE__, kFile, "Not Enough Available memory.");
}

void BBMgr_MPF_BTTS::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                 ImagePageInfo& window)
{
    if (block != 0 || page > kHeaderCopies) {
        BadBlockMgr::PageDataGet(block, page, mode, data, window);
        return;
    }
    mode = DATA_MODE_PER_SKT;
    for (unsigned s = 0; s < 4; ++s) data[s] = page < kHeaderCopies ? HeaderPage(s) : StatusPage(s);
}

int BBMgr_MPF_BTTS::BadBlocksReadNotify()
{
    const int answer = QmpPartitionScheme::BadBlocksReadNotify();
    std::memset(m_pWorkSpace, 0xFF, m_dwWorkSpaceSize);
    for (unsigned s = 0; s < 4; ++s) BuildPages(s);
    return answer;
}

void BBMgr_MPF_BTTS::BuildPages(unsigned s)
{
    const std::uint32_t n = m_blk_bad_listed[s];
    std::uint8_t* header = HeaderPage(s);
    std::uint8_t* status = StatusPage(s);

    std::memcpy(header, kHeaderMagic, sizeof kHeaderMagic);
    Store16BE(header + 4, n);
    for (std::uint32_t k = 0; k < n; ++k) Store16BE(header + kListAt + 2 * k, m_blk_bad_list[s][k].block);

    std::memcpy(status, kStatusMagic, sizeof kStatusMagic);
    Store16BE(status + 4, n);
    Store16BE(status + 6, 1);
    Store16BE(status + 8, 1);
    std::memset(status + 10, 0x00, 6);
    std::memset(status + kStatusZerosAt, 0x00, kStatusZeros);

    const std::uint32_t header_end = kListAt + 2 * n;
    Store16LE(header + header_end, Crc16(header, header_end));
    Store16LE(status + kStatusCrcAt, Crc16(status, kStatusCrcAt));

    for (std::uint8_t* page : {header, status})
        for (unsigned j = 0; j < kCodedSectors; ++j)
            bch_compute_checks(page + kSectorBytes * j, page + m_dwMainBytes + kCodeAt + kCodeStride * j);
}

void BBMgr_MPF_BTTS::bch_compute_checks(const std::uint8_t* data, std::uint8_t* code) const
{
    m_bch.Encode(data, kSectorBytes, code);
}

BBMgr_MPF_BTTS::~BBMgr_MPF_BTTS()
{
    dbgprintf("BBMgr_MPF_BTTS: dtor\n");
}

BB_SCHEME_REGISTER(BBMgr_MPF_BTTS::Construct, "Skip MPF BTSS", 237);
