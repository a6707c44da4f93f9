// "Voicemate2" (51): the Voicemate2 layout (Voicemate2Scheme.h) with three
// table groups from D - 1524 and a 330-block tail.
//
//   logical        physical                         region list
//   0              skip from 0                      0: X(1)
//   1 .. 64        skip from 1 up to 64             1: 65
//   65 .. 78       seven pairs p1..p7 from 65       2..15: p(j), p(j) + 2
//   79 .. 81       a run of three, t                16: t, 17, 18: t + 3
//   82 .. 192      192                              19: 193, 20: X(193)
//   193 .. 448     skip from 193 up to 448          21: 449, 22: X(449)
//   449 .. 512     skip from 449 up to 512          23: 513
//   513 .. G0 - 1  skip from 513 up to G0 - 1
//   G0 .. D - 331  three table groups               100 + 6g ..: the groups
//   D - 330 ..     skip from D - 330 up to D - 1    24: D - 330, 25: D
// (X(b) = first good block from b.)  Image block 79 is a table whose words
// point into logical 81: they are moved to t + 2, codes in block 80.
// Slots: group g's templates 30g .. 30g + 5, socket s's copies 30g + 6(s + 1)
// on; blocks 79 and 80 in 90, 91 and socket s's copies in 92 + 2s, 93 + 2s.
#include "Voicemate2Scheme.h"

namespace {

constexpr std::uint32_t kRunLengths[8] = {2, 2, 2, 2, 2, 2, 2, 3};
constexpr std::uint32_t kRunEnds[8] = {1, 1, 1, 1, 1, 1, 1, 2};

}  // namespace

class BBMgr_Voicemate2 : public Voicemate2Scheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Voicemate2>(params); }

    explicit BBMgr_Voicemate2(BB_SCHEME_CTOR_PARAMS)
        : Voicemate2Scheme(BB_SCHEME_CTOR_ARGS, "BBMgr_Voicemate2", "BBMgr_Voicemate2")
    {
    }

protected:
    std::uint32_t Groups() const override { return 3; }
    std::uint32_t GroupBase(std::uint32_t g) const override { return m_dev_blocks - 1524 + kGroupBlocks * g; }
    std::uint32_t GroupSlotBase() const override { return 0; }
    std::uint32_t SlotsNeeded() const override { return 100; }
    std::uint32_t BlocksNeeded() const override { return 2037; }
    std::uint32_t Redirects(const Redirect** list) const override
    {
        static const Redirect kRedirects[1] = {{79, 90, 92, 7}};
        *list = kRedirects;
        return 1;
    }

    void StoreFixedRegions(std::uint32_t s) override
    {
        const std::uint32_t fixed[6][2] = {{1, 65}, {19, 193}, {21, 449}, {23, 513}, {24, m_dev_blocks - 330},
                                           {25, m_dev_blocks}};
        for (const auto& f : fixed) Store_Address_Into_Managment_Block(s, f[0], f[1]);
    }

    bool StoreRegions(std::uint32_t s) override
    {
        Store_Address_Into_Managment_Block(s, 0, Search_Valid_Block(s, 1));
        Store_Address_Into_Managment_Block(s, 20, Search_Valid_Block(s, 193));
        Store_Address_Into_Managment_Block(s, 22, Search_Valid_Block(s, 449));
        return StoreRuns(s, kRunLengths, kRunEnds, 8, 192);
    }

    std::uint32_t TranslateOutsideGroups(std::uint32_t l, std::uint32_t s) override
    {
        const std::uint32_t tail = m_dev_blocks - 330;
        if (l == 0) return SkipCapped(s, l, 0, m_dev_blocks - 1);
        if (l <= 64) return SkipCapped(s, l, 1, 64);
        if (l <= 81) return RunBlock(s, l, kRunLengths);
        if (l <= 192) return 192;
        if (l <= 448) return SkipCapped(s, l, 193, 448);
        if (l <= 512) return SkipCapped(s, l, 449, 512);
        if (l < tail) return SkipCapped(s, l, 513, GroupBase(0) - 1);
        return SkipCapped(s, l, tail, m_dev_blocks - 1);
    }
};

BB_SCHEME_REGISTER(BBMgr_Voicemate2::Construct, "Voicemate2", 51);
