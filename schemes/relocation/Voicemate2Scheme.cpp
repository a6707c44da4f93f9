#include "Voicemate2Scheme.h"

#include <cstdio>
#include <cstring>
#include <functional>

#include "../partition/PartitionMaps.h"
#include "../skip/SchemeHeap.h"
#include "codes/ToolsEcc.h"
#include "ose.h"

namespace {

constexpr std::uint32_t kUnplaced = 0xFFFFFFFFu;
constexpr std::uint32_t kListAt = 256;       // the bad-block addresses
constexpr std::uint32_t kAddressSlots = 200;  // indices 200.. wrap at 400
// Templates of a group: tables k = 0, 1, 4 with their codes in 2, 3, 5, at
// group offsets 0, 1, 2, 3, 68, 69.
constexpr std::uint32_t kTemplateOffset[6] = {0, 1, 2, 3, 68, 69};
constexpr std::uint32_t kTables[3][2] = {{0, 2}, {1, 3}, {4, 5}};

std::uint32_t Load32BE(const std::uint8_t* p)
{
    return (static_cast<std::uint32_t>(p[0]) << 24) | (static_cast<std::uint32_t>(p[1]) << 16) |
           (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
}

void Store32BE(std::uint8_t* p, std::uint32_t v)
{
    for (int k = 0; k < 4; ++k) p[k] = static_cast<std::uint8_t>(v >> (24 - 8 * k));
}

// The code word of a 4-byte address: 00 and the three code bytes.
std::uint32_t AddressCode(std::uint32_t address)
{
    std::uint8_t bytes[4];
    Store32BE(bytes, address);
    return tools_calculate_ecc(bytes, 4);
}

}  // namespace

Voicemate2Scheme::Voicemate2Scheme(BB_SCHEME_CTOR_PARAMS, const char* file, const char* class_name)
    : BBMgr_Skip(BB_SCHEME_CTOR_ARGS),
      m_main_bytes(m_page_size * m_dev_word_size),
      m_spare_bytes(m_spare_size * m_dev_word_size),
      m_page_bytes(m_main_bytes + m_spare_bytes),
      m_file(file),
      m_class_name(class_name)
{
}

Voicemate2Scheme::~Voicemate2Scheme()
{
    dbgprintf("%s: dtor\n", m_class_name);
    HostBuffersGiveBack(m_flashapi_p, m_pManagementBlock);
}

void Voicemate2Scheme::Initialize()
{
    ReadSettings();
    if (m_dev_blocks < BlocksNeeded()) {
        char text[80];
        std::snprintf(text, sizeof text, "Device not large enough, need:%d blocks", static_cast<int>(BlocksNeeded()));
        Raise(553, __LINE__, m_file, text);
    }
    // The page holds the fixed fields up to byte 255; tables are read as
    // 4-byte words.
    if (m_page_bytes < kListAt || m_page_bytes % 4)
        Raise(553, __LINE__, m_file, "Page size not supported by this BBM");
    if (m_blk_bad_max > kAddressSlots || kListAt + 4 * std::uint64_t(m_blk_bad_max) > m_page_bytes)
        partition::RaiseInvalidSetting(*this, "BB: max allowed", __LINE__, m_file);

    HostBuffersTake(m_flashapi_p, m_pManagementBlock, m_page_bytes, 0xFF, "No Enough memory allocated\n", __LINE__,
                    m_file);
    const std::uint32_t space = m_flashapi_p->WorkSpaceGet(&m_workspace_p);
    if (!m_workspace_p || space / BlockBytes() < SlotsNeeded())
        Raise(545, __LINE__, m_file, "Work Space not large enough, check Database !!!");

    auto read = [&](std::uint32_t block, std::uint32_t slot) {
        ImagePageInfo into{};
        into.beg_data_p = Slot(slot);
        if (m_flashapi_p->ImageBufGet(std::uint64_t(block) * BlockBytes(), &into, BlockBytes()) != BlockBytes())
            Raise(552, __LINE__, m_file, "ImageBufGet Failed");
    };
    for (std::uint32_t g = 0; g < Groups(); ++g)
        for (std::uint32_t k = 0; k < 6; ++k) read(GroupBase(g) + kTemplateOffset[k], TemplateSlot(g, k));
    const Redirect* redirects = nullptr;
    for (std::uint32_t r = 0; r < Redirects(&redirects); ++r) {
        read(redirects[r].table_block, redirects[r].template_slot);
        read(redirects[r].table_block + 1, redirects[r].template_slot + 1);
    }

    m_flashapi_p->BlockMapSet(1, 65, true);
    m_flashapi_p->BlockMapCommit();
    BadBlockMgr::Initialize();
    for (bool& f : m_socket_failed) f = false;
}

void Voicemate2Scheme::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    const Redirect* redirects = nullptr;
    const std::uint32_t count = Redirects(&redirects);
    for (std::uint32_t s = 0; s < 4; ++s) {
        m_socket_failed[s] = false;
        std::uint8_t* page = m_pManagementBlock[s];
        std::memset(page, 0xFF, m_main_bytes);
        std::memset(page + m_main_bytes, 0xFF, m_spare_bytes);
        std::memcpy(page, "Voicemate2", 10);
        StoreFixedRegions(s);
        for (std::uint32_t g = 0; g < Groups(); ++g)
            for (std::uint32_t k = 0; k < 6; ++k)
                std::memcpy(Slot(CopySlot(g, k, s)), Slot(TemplateSlot(g, k)), BlockBytes());
        for (std::uint32_t r = 0; r < count; ++r)
            for (std::uint32_t c = 0; c < 2; ++c)
                std::memcpy(Slot(redirects[r].copies_slot + 2 * s + c), Slot(redirects[r].template_slot + c),
                            BlockBytes());
    }
}

std::uint32_t Voicemate2Scheme::Search_Valid_Block(std::uint32_t s, std::uint32_t from) const
{
    std::uint32_t b = from;
    while (IsListedBad(s, b)) ++b;
    return b;
}

std::uint32_t Voicemate2Scheme::Assign_Dynamic_Region(std::uint32_t s, std::uint32_t from, std::uint32_t n) const
{
    std::uint32_t start = from;
    for (;;) {
        bool clear = true;
        for (std::uint32_t k = n; k-- > 0;)
            if (IsListedBad(s, start + k)) {
                start += k + 1;  // past the highest bad block of the window
                clear = false;
                break;
            }
        if (clear) return start;
    }
}

bool Voicemate2Scheme::StoreRuns(std::uint32_t s, const std::uint32_t* lengths, const std::uint32_t* ends,
                                 std::uint32_t runs, std::uint32_t limit)
{
    std::uint32_t index = 2, from = 65, start = 65;
    for (std::uint32_t k = 0; k < runs; ++k) {
        start = Assign_Dynamic_Region(s, from, lengths[k]);
        m_dwRegionStart[s][k] = start;
        Store_Address_Into_Managment_Block(s, index++, start);
        for (std::uint32_t e = 0; e < ends[k]; ++e) Store_Address_Into_Managment_Block(s, index++, start + lengths[k]);
        from = start + lengths[k];
    }
    return from <= limit;
}

std::uint32_t Voicemate2Scheme::RunBlock(std::uint32_t s, std::uint32_t logical, const std::uint32_t* lengths) const
{
    std::uint32_t offset = logical - 65;
    for (std::uint32_t k = 0;; offset -= lengths[k++])
        if (offset < lengths[k]) return m_dwRegionStart[s][k] + offset;
}

void Voicemate2Scheme::Store_Address_Into_Managment_Block(std::uint32_t s, std::uint32_t index, std::uint32_t block)
{
    const std::uint32_t at = index < 100   ? 10 + 4 * index
                             : index < 200 ? 128 + 4 * (index % 100)
                                           : 256 + 4 * (index % 200);
    Store32BE(m_pManagementBlock[s] + at, Address(block));
}

void Voicemate2Scheme::Store_ECC_Into_Managment_Block(std::uint32_t s, std::uint32_t which, std::uint32_t code)
{
    Store32BE(m_pManagementBlock[s] + (which == 0 ? 124 : 252), code);
}

std::uint32_t Voicemate2Scheme::SkipCapped(std::uint32_t s, std::uint32_t logical, std::uint32_t from,
                                           std::uint32_t cap) const
{
    const std::uint32_t b = SkipTranslate(s, logical, from);
    return b > cap ? kUnplaced : b;
}

void Voicemate2Scheme::FailSocket(std::uint32_t s, int& answer)
{
    m_socket_failed[s] = true;
    char text[80];
    std::snprintf(text, sizeof text, "Not enough blocks for the runs on DUT%d \n",
                  static_cast<int>(SocketNumChange(s + 1)));
    if (partition::FailSocket(*this, text, s) == 0) answer = 1;
}

void Voicemate2Scheme::PatchTable(const std::uint8_t* table, const TableCopies& copies,
                                  const std::function<void(std::uint32_t, std::uint32_t*)>& targets)
{
    const std::uint32_t block_address = m_main_bytes * m_pages_per_blk;
    for (std::uint32_t at = 0; at < BlockBytes(); at += 4) {
        const std::uint32_t a = Load32BE(table + at);
        if (a == kUnplaced) continue;
        const std::uint32_t b = a / block_address;
        std::uint32_t moved[4];
        targets(b, moved);
        for (std::uint32_t s = 0; s < 4; ++s) {
            // A block the socket does not hold, or one past the device, keeps its address.
            if (m_socket_failed[s] || moved[s] == b || moved[s] == kUnplaced) continue;
            const std::uint32_t address = a + (moved[s] - b) * block_address;
            Store32BE(copies.table[s] + at, address);
            Store32BE(copies.codes[s] + at, AddressCode(address));
        }
    }
}

int Voicemate2Scheme::BadBlocksReadNotify()
{
    const int base = BadBlockMgr::BadBlocksReadNotify();
    if (base) return base;
    int answer = 0;
    for (std::uint32_t s = 0; s < 4; ++s) {
        if (!StoreRegions(s)) FailSocket(s, answer);
        std::uint8_t* page = m_pManagementBlock[s];
        Store_ECC_Into_Managment_Block(s, 0, tools_calculate_ecc(page, 128));
        for (std::uint32_t g = 0; g < Groups(); ++g) {
            const std::uint32_t G = GroupBase(g);
            const std::uint32_t a = Assign_Dynamic_Region(s, G, 2);
            const std::uint32_t b = Assign_Dynamic_Region(s, a + 2, 2);
            const std::uint32_t c = Search_Valid_Block(s, G + 68);
            m_dwGroupTableBlock[s][g][0] = a;
            m_dwGroupTableBlock[s][g][1] = b;
            const std::uint32_t values[6] = {a, b, G + 68, c, Search_Valid_Block(s, c + 1), G + kGroupBlocks};
            for (std::uint32_t k = 0; k < 6; ++k) Store_Address_Into_Managment_Block(s, 100 + 6 * g + k, values[k]);
        }
        Store_ECC_Into_Managment_Block(s, 1, tools_calculate_ecc(page + 128, 128));
        for (std::uint32_t k = 0; k < m_blk_bad_listed[s]; ++k)
            Store_Address_Into_Managment_Block(s, 200 + k, m_blk_bad_list[s][k].block);
    }

    // The group tables follow their blocks; the words are read from the
    // templates, so every socket patches the image's addresses.
    auto translated = [this](std::uint32_t b, std::uint32_t* phys) {
        if (b < m_dev_blocks)
            BlockNumTranslate(b, phys);
        else
            for (int s = 0; s < 4; ++s) phys[s] = kUnplaced;
    };
    for (std::uint32_t g = 0; g < Groups(); ++g)
        for (const auto& tc : kTables) {
            TableCopies copies;
            for (std::uint32_t s = 0; s < 4; ++s) {
                copies.table[s] = Slot(CopySlot(g, tc[0], s));
                copies.codes[s] = Slot(CopySlot(g, tc[1], s));
            }
            PatchTable(Slot(TemplateSlot(g, tc[0])), copies, translated);
        }
    // The redirected tables move to the third block of their run.
    const Redirect* redirects = nullptr;
    const std::uint32_t count = Redirects(&redirects);
    for (std::uint32_t r = 0; r < count; ++r) {
        TableCopies copies;
        for (std::uint32_t s = 0; s < 4; ++s) {
            copies.table[s] = Slot(redirects[r].copies_slot + 2 * s);
            copies.codes[s] = Slot(redirects[r].copies_slot + 2 * s + 1);
        }
        const std::uint32_t run = redirects[r].run;
        PatchTable(Slot(redirects[r].template_slot), copies, [this, run](std::uint32_t, std::uint32_t* target) {
            for (std::uint32_t s = 0; s < 4; ++s) target[s] = m_dwRegionStart[s][run] + 2;
        });
    }
    return answer;
}

std::uint32_t Voicemate2Scheme::TranslateInGroup(std::uint32_t logical, std::uint32_t s) const
{
    const std::uint32_t g = (logical - GroupBase(0)) / kGroupBlocks;
    const std::uint32_t r = (logical - GroupBase(0)) % kGroupBlocks;
    const std::uint32_t G = GroupBase(0) + kGroupBlocks * g;
    const std::uint32_t A = m_dwGroupTableBlock[s][g][0], B = m_dwGroupTableBlock[s][g][1];
    std::uint32_t b;
    if (r < 2) return A + r < G + 68 ? A + r : kUnplaced;
    if (r < 4) return B + r - 2 < G + 68 ? B + r - 2 : kUnplaced;
    if (r < 68) {
        b = SkipTranslate(s, B + 2 + (r - 4), B + 2);
        return b < G + 68 ? b : kUnplaced;
    }
    b = SkipTranslate(s, logical, G + 68);
    return b < G + kGroupBlocks ? b : kUnplaced;
}

void Voicemate2Scheme::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    const std::uint32_t first = GroupBase(0), end = first + kGroupBlocks * Groups();
    for (std::uint32_t s = 0; s < 4; ++s) {
        if (m_socket_failed[s])
            phys[s] = kUnplaced;
        else
            phys[s] =
                logical >= first && logical < end ? TranslateInGroup(logical, s) : TranslateOutsideGroups(logical, s);
    }
}

void Voicemate2Scheme::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                                   ImagePageInfo& window)
{
    const std::size_t into = std::size_t(page) * m_page_bytes;
    auto per_socket = [&](auto slot_of) {
        mode = DATA_MODE_PER_SKT;
        for (std::uint32_t s = 0; s < 4; ++s) data[s] = Slot(slot_of(s)) + into;
    };
    if (page == 0 && (block == 0 || block == 65)) {
        mode = DATA_MODE_PER_SKT;
        for (std::uint32_t s = 0; s < 4; ++s) data[s] = m_pManagementBlock[s];
        return;
    }
    const Redirect* redirects = nullptr;
    const std::uint32_t count = Redirects(&redirects);
    for (std::uint32_t r = 0; r < count; ++r)
        if (block == redirects[r].table_block || block == redirects[r].table_block + 1) {
            const std::uint32_t c = block - redirects[r].table_block;
            per_socket([&](std::uint32_t s) { return redirects[r].copies_slot + 2 * s + c; });
            return;
        }
    for (std::uint32_t g = 0; g < Groups(); ++g)
        for (std::uint32_t k = 0; k < 6; ++k)
            if (block == GroupBase(g) + kTemplateOffset[k]) {
                per_socket([&](std::uint32_t s) { return CopySlot(g, k, s); });
                return;
            }
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
}
