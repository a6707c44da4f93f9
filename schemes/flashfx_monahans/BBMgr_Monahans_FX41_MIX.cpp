// "Monahans_FX41_MIX": "Monahans BBM" (108) on the first m blocks and the
// reserve of r blocks at the device end, "Datalight FlashFX Pro 4.1" (210)
// on the blocks between, numbered from 0.  Both are built through the
// registry into the pool and owned here; page 0 of 210's two block-map
// blocks gets the marker FF FF 8A 0C 13 0F BB BB at spare 0..7 (over 210's
// status byte), and the FlashFX range is left to the device's own ECC.
#include <cstdio>
#include <cstring>

#include "BadBlockMgr.h"
#include "ProgAPI.h"
#include "ose.h"

namespace {

// Divides one device between two child schemes and passes each request on to them. Initialize()
// reads the two area sizes m and r, builds both children and prepares them; it has to run first,
// because block counts, translation and page data all go through the child pointers. Child 108
// works in device block numbers, while 210 sees a device that begins at block m, so calls that
// hand it a block subtract m and translated results get m added back. Device and bad-block
// notifications reach the base class first, then 108, then 210.
const char kFile[] = "BBMgr_Monahans_FX41_MIX";
const char kMonahansBlocksKey[] = "MONFX41_MIX: Monahans blocks";
const char kReserveKey[] = "MON: Number of Reserved blocks";
const char kNotBuilt[] = "Error, BBM not contructed";
constexpr int kMonahansId = 108;
constexpr int kFx41Id = 210;
// Marks a socket that has no physical block for a logical one; it is a flag, so no offset may be
// added to it.
constexpr std::uint32_t kUnmapped = 0xFFFFFFFF;
const std::uint8_t kMarker[8] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

}  // namespace

class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Monahans_FX41_MIX>(params); }
    using BadBlockMgr::BadBlockMgr;

    void Initialize() override;
    void BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4]) override;
    std::uint32_t NumBlocksProgGet() override;
    std::uint32_t NumBlocksReadGet() override { return NumBlocksProgGet(); }
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // Neither child is asked on the read path; the base class alone fills in the window.
    void PageDataGetRead(std::uint32_t block, std::uint32_t page, std::uint8_t*& destination,
                         ImagePageInfo& window) override
    {
        BadBlockMgr::PageDataGetRead(block, page, destination, window);
    }
    int ReportBadBlock(std::uint16_t mask, std::uint32_t block) override;
    void NewDevicesNotify() override;
    int BadBlocksReadNotify() override;
    std::uint8_t QueryExpOnChipECCState(int block) override
    {
        // The sign test comes before the cast, so a negative block gets 15. With m = 6, block 5
        // gives 0 and block 6 gives 15, as do the reserve blocks at the device end.
        return block >= 0 && std::uint32_t(block) < m_monahans_blks ? 0 : 15;
    }
    ~BBMgr_Monahans_FX41_MIX() override;

    // Builds the registered scheme `id` in the pool.
    BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int id);

    // Both children stay null until Initialize() builds them; the destructor releases them.
    BadBlockMgr* m_monahans_bbm_p = nullptr;
    BadBlockMgr* m_fx41_bbm_p = nullptr;
    std::uint32_t m_monahans_blks = 6;
    // Follows m as m - 1 unless its own setting is present.
    std::uint32_t m_num_reserved_blks = 5;

private:
    // 210's first block-map block in composite numbers.
    std::uint32_t FirstMapBlock() { return m_fx41_bbm_p->NumBlocksProgGet() + m_monahans_blks - 2; }
    BB_SCHEME_PARAMS Params(std::uint32_t dev_blocks, std::uint32_t image_blocks) const;
};

// Looks the scheme up by ID, logs its name and has the registry construct it from params. Each
// failing step raises, so a returned pointer is not null. An ID the registry lacks is reported in
// hex: 108 appears as 0x6C.
BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, int id)
{
    BBQueryFunc query = nullptr;
    if (!GetBBSchemeCallBack(id, &query)) {
        char text[40];
        std::snprintf(text, sizeof text, "%s ID=0x%2X", "Unsupported ", static_cast<unsigned>(id));
        Raise(553, __LINE__, kFile, text);
    }
    const char* name = nullptr;
    if (!BBSchemeGetName(query, &name) || !name) Raise(553, __LINE__, kFile, kNotBuilt);
    char line[120];
    std::snprintf(line, sizeof line, "Bad blocking scheme = %s", name);
    params->flashapi_p->EvtLogPost(line);
    BadBlockMgr* scheme = nullptr;
    if (!BBSchemeContruct(query, params, &scheme) || !scheme) Raise(553, __LINE__, kFile, kNotBuilt);
    return scheme;
}

BadBlockMgr::BB_SCHEME_PARAMS BBMgr_Monahans_FX41_MIX::Params(std::uint32_t dev_blocks,
                                                              std::uint32_t image_blocks) const
{
    // The list is positional, so its order must match the fields of BB_SCHEME_PARAMS. Only the two
    // block counts differ between the children; the bad-block limit and the die bounds are passed
    // on unchanged.
    return {dev_blocks,         image_blocks,      m_pages_per_blk,    m_blk_bad_max,   m_page_size,
            m_spare_size,       m_flashapi_p,      static_cast<std::uint8_t>(m_dev_width),
            m_die_avail_start,  m_die_img_start,   m_die_avail_end,    m_die_img_end,   m_whole_avail_sz_bytes};
}

void BBMgr_Monahans_FX41_MIX::Initialize()
{
    dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", static_cast<int>(m_dev_word_size));
    BadBlockMgr::Initialize();
    FlashProgAPI* api = m_flashapi_p;
    if (m_mainarea_sz_bytes != 2048) Raise(553, __LINE__, kFile, "Only 2048 page devices supportted by this BBM now");
    m_monahans_blks = 6;
    api->SFValueGet(kMonahansBlocksKey, &m_monahans_blks);
    // Must come after m is read: with m set to 10 and no reserve setting, r becomes 9.
    m_num_reserved_blks = m_monahans_blks - 1;
    api->SFValueGet(kReserveKey, &m_num_reserved_blks);
    // With 1024 device blocks, m = 6 and r = 5, the FlashFX range is 1013 blocks. r is compared
    // with the device size before the subtraction, so 1024 - r cannot wrap, and an m equal to what
    // remains is refused as well.
    const std::uint32_t m = m_monahans_blks, r = m_num_reserved_blks;
    // The FlashFX range d - r - m must neither be empty nor wrap.
    if (m < 1 || r >= m_dev_blocks || m >= m_dev_blocks - r)
        Raise(553, __LINE__, kFile, "the value of 'MONFX41_MIX: Monahans blocks' is over range!");
    char line[160];
    std::snprintf(line, sizeof line,
                  "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for "
                  "BB(at the end of the chip)\n",
                  static_cast<int>(m), static_cast<int>(r));
    api->EvtLogPost(line);

    // The null checks here and below keep a repeated Initialize() from building a second pair of
    // children; existing ones are only initialized again.
    if (!m_monahans_bbm_p) {
        BB_SCHEME_PARAMS params = Params(m_dev_blocks, m_image_blocks);
        m_monahans_bbm_p = Construct(&params, kMonahansId);
    }
    if (!m_fx41_bbm_p) {
        // An image that ends inside the Monahans area gives FlashFX none.
        const std::uint32_t image = m_image_blocks > r + m ? m_image_blocks - r - m : 0;
        // 210 is told of a smaller device, without the Monahans area and the reserve. For m = 6
        // and r = 5, a 900-block image becomes 889 blocks.
        BB_SCHEME_PARAMS params = Params(m_dev_blocks - r - m, image);
        m_fx41_bbm_p = Construct(&params, kFx41Id);
    }
    if (!m_monahans_bbm_p) Raise(553, __LINE__, kFile, "Monahans not contructed");
    m_monahans_bbm_p->Initialize();
    // This class does not forward NewImageDataNotify(), so the children get the call here, each
    // after its own Initialize().
    m_monahans_bbm_p->NewImageDataNotify();
    if (!m_fx41_bbm_p) Raise(553, __LINE__, kFile, "FX41 not contructed");
    m_fx41_bbm_p->Initialize();
    m_fx41_bbm_p->NewImageDataNotify();

    // Needs 210 initialized, since the position comes from its block count. If 210 programs 900
    // blocks and m = 6, the map blocks are 904 and 905, and both are switched on in the
    // programming map.
    const std::uint32_t first_map = FirstMapBlock();
    api->BlockMapSet(1, first_map, true);
    api->BlockMapSet(1, first_map + 1, true);
    api->BlockMapCommit();
}

std::uint32_t BBMgr_Monahans_FX41_MIX::NumBlocksProgGet()
{
    // Counts the Monahans area plus what 210 programs, its two map blocks included, then limits
    // the sum to the device and to the image.
    std::uint32_t n = m_fx41_bbm_p->NumBlocksProgGet() + m_monahans_blks;
    if (m_dev_blocks < n) n = m_dev_blocks;
    return m_image_blocks < n ? m_image_blocks : n;
}

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(std::uint32_t logical, std::uint32_t phys[4])
{
    for (unsigned i = 0; i < 4; ++i) phys[i] = logical;
    const std::uint32_t m = m_monahans_blks;
    if (logical < m) {
        // Composite and 108 numbers are the same here, so the result needs no shift.
        m_monahans_bbm_p->BlockNumTranslate(logical, phys);
    } else if (logical < m_dev_blocks - m_num_reserved_blks) {
        // With m = 6, logical block 10 is block 4 to 210; an answer of 4 becomes physical block 10
        // again. An unmapped entry is left alone, because 0xFFFFFFFF + 6 would wrap to 5 and look
        // like a real block.
        m_fx41_bbm_p->BlockNumTranslate(logical - m, phys);
        for (unsigned i = 0; i < 4; ++i)
            if (phys[i] != kUnmapped) phys[i] += m;
        if (logical >= FirstMapBlock())
            dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", static_cast<int>(logical),
                      static_cast<int>(phys[0]));
    } else {
        Raise(553, __LINE__, kFile, "BlockNumTranslate() blk over range!");
    }
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode,
                                          std::uint8_t* data[4], ImagePageInfo& window)
{
    if (block >= NumBlocksProgGet() || page >= m_pages_per_blk) Raise(40, __LINE__, kFile, nullptr);
    mode = DATA_MODE_COMMON;
    BadBlockMgr::PageDataGet(block, page, mode, data, window);
    // 210 supplies only page 0 of its map blocks. Other pages, including those of FlashFX data
    // blocks, go through 108 with the composite block number.
    if (block < FirstMapBlock() || page != 0) {
        m_monahans_bbm_p->PageDataGet(block, page, mode, data, window);
        return;
    }
    if (block >= m_dev_blocks - m_num_reserved_blks) Raise(553, __LINE__, kFile, "PageDataGet() block_num over range!");
    m_fx41_bbm_p->PageDataGet(block - m_monahans_blks, 0, mode, data, window);
    // In per-socket mode there is one buffer for each of the four sockets; otherwise only data[0]
    // is used. The marker has to be written after 210 has filled the page, or 210's status byte
    // would replace part of it. It ends at spare 7, just below 210's default code copy at 8.
    const unsigned buffers = mode == DATA_MODE_PER_SKT ? 4 : 1;
    for (unsigned i = 0; i < buffers; ++i)
        if (data[i]) std::memcpy(data[i] + m_mainarea_sz_bytes, kMarker, sizeof kMarker);
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(std::uint16_t mask, std::uint32_t block)
{
    int answer = BadBlockMgr::ReportBadBlock(mask, block);
    if (answer != 0) return answer;
    // 108 hears of the block wherever it lies, in device numbers. For a block in the FlashFX range
    // 210 is told too, and its answer is the one returned; a reserve block concerns 108 alone.
    answer = m_monahans_bbm_p->ReportBadBlock(mask, block);
    if (block >= m_monahans_blks && block < m_dev_blocks - m_num_reserved_blks)
        answer = m_fx41_bbm_p->ReportBadBlock(mask, block - m_monahans_blks);
    return answer;
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify()
{
    BadBlockMgr::NewDevicesNotify();
    m_monahans_bbm_p->NewDevicesNotify();
    m_fx41_bbm_p->NewDevicesNotify();
}

int BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify()
{
    // The first nonzero answer ends the chain, so 210 is not called once the base class or 108 has
    // refused.
    if (int answer = BadBlockMgr::BadBlocksReadNotify()) return answer;
    if (int answer = m_monahans_bbm_p->BadBlocksReadNotify()) return answer;
    return m_fx41_bbm_p->BadBlocksReadNotify();
}

BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX()
{
    dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
    // 108 first, then 210: the pool counts releases, not their order.
    if (m_monahans_bbm_p) m_monahans_bbm_p->DeleteObj();
    m_monahans_bbm_p = nullptr;
    if (m_fx41_bbm_p) m_fx41_bbm_p->DeleteObj();
    m_fx41_bbm_p = nullptr;
}

BB_SCHEME_REGISTER(BBMgr_Monahans_FX41_MIX::Construct, "Monahans_FX41_MIX", 236);
