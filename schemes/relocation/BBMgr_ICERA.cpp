// "BBM ICERA": the ICERA layout (IceraScheme.h) with a 2-byte code per
// 528-byte fragment of the header-copy pages, little-endian at spare offset
// 8 + 16f.  Fragment f is coded in order, with both bytes of its own code
// location first set to the low byte of 528 f; on a 2112-byte page the
// codes of fragments 0..2 lie in fragment 3, which covers them finished.
#include <cstring>

#include "IceraScheme.h"
#include "codes/IceraCodes.h"
#include "ose.h"

class BBMgr_ICERA : public IceraScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ICERA>(params); }

    explicit BBMgr_ICERA(BB_SCHEME_CTOR_PARAMS) : IceraScheme(BB_SCHEME_CTOR_ARGS, "BBMgr_ICERA", false) {}

protected:
    void PageCodesWrite(std::uint8_t* page) override
    {
        BusView(page);
        for (std::uint32_t f = 0; f < Fragments(); ++f) StoreCode(page, f, FragmentCode(page, f));
        BusView(page);
    }

    bool PageCodesMatch(std::uint8_t* page, int index, unsigned socket) override
    {
        BusView(page);
        for (std::uint32_t f = 0; f < Fragments(); ++f) {
            const std::uint8_t* at = page + CodeAt(f);
            const std::uint16_t stored = static_cast<std::uint16_t>(at[0] | (at[1] << 8));
            const std::uint16_t real = FragmentCode(page, f);
            if (stored != real) {
                dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
                dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n",
                          static_cast<int>(socket), static_cast<unsigned>(f), static_cast<int>(CodeAt(f)),
                          static_cast<int>(kFragmentBytes * f));
                dbgprintf("ecc = 0x%X, realecc = 0x%X\n", static_cast<unsigned>(stored), static_cast<unsigned>(real));
                m_flashapi_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
                return false;
            }
            StoreCode(page, f, real);
        }
        return true;
    }

private:
    // The code of fragment f, with its own location preset.
    std::uint16_t FragmentCode(std::uint8_t* page, std::uint32_t f)
    {
        std::uint8_t* at = page + CodeAt(f);
        at[0] = at[1] = static_cast<std::uint8_t>(kFragmentBytes * f);
        return mphalnand_ECCCalculate(page + kFragmentBytes * f, kFragmentBytes);
    }
    void StoreCode(std::uint8_t* page, std::uint32_t f, std::uint16_t code)
    {
        page[CodeAt(f)] = static_cast<std::uint8_t>(code);
        page[CodeAt(f) + 1] = static_cast<std::uint8_t>(code >> 8);
    }
};

BB_SCHEME_REGISTER(BBMgr_ICERA::Construct, "BBM ICERA", 152);
