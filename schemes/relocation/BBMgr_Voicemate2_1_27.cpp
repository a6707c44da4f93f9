// "Voicemate2" (65): the Voicemate2 layout (Voicemate2Scheme.h) with N =
// "Voicemate2 - language cnt" (4 or 5) table groups ending at the device end.
//
//   logical        physical                         region list
//   0              skip from 0                      0: X(1)
//   1 .. 64        skip from 1 up to 64             1: 65
//   65             u, the first good block from 65  2: u
//   66 .. 79       seven pairs p1..p7 from u + 1    3..16: p(j), p(j) + 2
//   80 .. 83       a run of four, q1                17: q1, 18: q1 + 4
//   84 .. 87       a run of four, q2                19: q2, 20, 21: q2 + 4
//   88 .. 128      128                              22: 129, 23: X(129)
//   129 .. 384     skip from 129 up to 384          24: 385, 25: X(385)
//   385 .. 448     skip from 385 up to 448          26: 449
//   449 .. G0 - 1  skip from 449 up to G0 - 1
//   G0 .. D - 1    N table groups, G_g = D - 398(N - g)   100 + 6g ..
// (X(b) = first good block from b.)  Image blocks 80 and 84 are tables whose
// words point into logical 82 and 86: they are moved to q1 + 2 and q2 + 2,
// codes in blocks 81 and 85.  Slots: blocks 80, 81 in 0, 1 (socket s's
// copies 2 + 2s, 3 + 2s), 84, 85 in 10, 11 (12 + 2s, 13 + 2s); group g's
// templates from 20 + 30g, socket s's copies 20 + 30g + 6(s + 1) on.
#include "Voicemate2Scheme.h"

namespace {

const char kFile[] = "BBMgr_Voicemate2_1_27";
constexpr std::uint32_t kRunLengths[10] = {1, 2, 2, 2, 2, 2, 2, 2, 4, 4};
constexpr std::uint32_t kRunEnds[10] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2};

}  // namespace

class BBMgr_Voicemate2_1 : public Voicemate2Scheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Voicemate2_1>(params); }

    explicit BBMgr_Voicemate2_1(BB_SCHEME_CTOR_PARAMS)
        : Voicemate2Scheme(BB_SCHEME_CTOR_ARGS, "BBMgr_Voicemate2_1_27", "BBMgr_Voicemate2_1")
    {
    }

    std::uint32_t m_dwLanguageCnt = 4;

protected:
    void ReadSettings() override
    {
        SFValueGetPrivate("Voicemate2 - language cnt", &m_dwLanguageCnt, __LINE__, kFile);
        if (m_dwLanguageCnt != 4 && m_dwLanguageCnt != 5)
            Raise(553, __LINE__, kFile, "Parameter out of range: Voicemate2 - language cnt ");
    }
    std::uint32_t Groups() const override { return m_dwLanguageCnt; }
    std::uint32_t GroupBase(std::uint32_t g) const override
    {
        return m_dev_blocks - kGroupBlocks * (m_dwLanguageCnt - g);
    }
    std::uint32_t GroupSlotBase() const override { return 20; }
    std::uint32_t SlotsNeeded() const override { return 20 + 30 * m_dwLanguageCnt; }
    std::uint32_t BlocksNeeded() const override { return 449 + kGroupBlocks * m_dwLanguageCnt; }
    std::uint32_t Redirects(const Redirect** list) const override
    {
        static const Redirect kRedirects[2] = {{80, 0, 2, 8}, {84, 10, 12, 9}};
        *list = kRedirects;
        return 2;
    }

    void StoreFixedRegions(std::uint32_t s) override
    {
        const std::uint32_t fixed[4][2] = {{1, 65}, {22, 129}, {24, 385}, {26, 449}};
        for (const auto& f : fixed) Store_Address_Into_Managment_Block(s, f[0], f[1]);
    }

    bool StoreRegions(std::uint32_t s) override
    {
        Store_Address_Into_Managment_Block(s, 0, Search_Valid_Block(s, 1));
        Store_Address_Into_Managment_Block(s, 23, Search_Valid_Block(s, 129));
        Store_Address_Into_Managment_Block(s, 25, Search_Valid_Block(s, 385));
        return StoreRuns(s, kRunLengths, kRunEnds, 10, 128);
    }

    std::uint32_t TranslateOutsideGroups(std::uint32_t l, std::uint32_t s) override
    {
        if (l == 0) return SkipCapped(s, l, 0, m_dev_blocks - 1);
        if (l <= 64) return SkipCapped(s, l, 1, 64);
        if (l <= 87) return RunBlock(s, l, kRunLengths);
        if (l <= 128) return 128;
        if (l <= 384) return SkipCapped(s, l, 129, 384);
        if (l <= 448) return SkipCapped(s, l, 385, 448);
        return SkipCapped(s, l, 449, GroupBase(0) - 1);
    }
};

BB_SCHEME_REGISTER(BBMgr_Voicemate2_1::Construct, "Voicemate2", 65);
