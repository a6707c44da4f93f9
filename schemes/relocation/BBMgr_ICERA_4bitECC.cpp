// "BBM ICERA 4bit ECC": the ICERA layout (IceraScheme.h) with the header's
// field at 56 (the last block of boot copy 3) and a 52-bit BCH parity per
// 528-byte fragment of the header-copy pages, in place of the 2-byte code.
//
// Code: binary BCH over GF(2^13) / 0x25AF, t = 4: g(x) = x^52 plus the
// register's reflected mask 0x000974798D860000 (bit i of the mask the
// coefficient of x^(51 - i)), the product of the minimal polynomials of
// alpha, alpha^3, alpha^5, alpha^7.  Fragment f's bytes from 528 f are the
// message in byte order, each byte least significant bit first, the first
// bit the highest power; 528 bytes, the page's last fragment 520 (it ends
// where its own parity begins).  Parity bit i = coefficient of x^(51 - i),
// stored as a little-endian 64-bit value at spare offset 8 + 16 f (its top
// 12 bits 0).  Fragments are coded in order, so on a 2112-byte page the
// last covers the parities of the first three.  On a 16-bit bus the page is
// coded in the view with each word's bytes exchanged.
#include <cstring>

#include "IceraScheme.h"
#include "codes/BchEncoder.h"

namespace {

const char kFile[] = "BBMgr_ICERA_4bitECC";
constexpr std::uint32_t kParityBytes = 8;

}  // namespace

class BBMgr_ICERA_4bitECC : public IceraScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ICERA_4bitECC>(params); }

    explicit BBMgr_ICERA_4bitECC(BB_SCHEME_CTOR_PARAMS)
        : IceraScheme(BB_SCHEME_CTOR_ARGS, "BBMgr_ICERA_4bitECC", true)
    {
    }

    void Initialize() override
    {
        IceraScheme::Initialize();
        codes::BchEncoder::Options options;
        options.bit_order = codes::BchEncoder::BitOrder::kLsbFirst;
        if (!m_bch.Ready() && !m_bch.Build(13, 0x25AF, 4, 8 * kFragmentBytes, options))
            Raise(553, __LINE__, kFile, "No enough memory allocated\n");
    }

    // The parities of every fragment of `page` into its spare area; 0.
    int Calculate4bitECC(std::uint8_t* page)
    {
        BusView(page);
        const std::uint32_t fragments = Fragments();
        for (std::uint32_t f = 0; f < fragments; ++f) {
            std::uint8_t* parity = page + CodeAt(f);
            const std::uint32_t length = f + 1 == fragments ? kFragmentBytes - kParityBytes : kFragmentBytes;
            std::uint8_t bytes[codes::BchEncoder::kMaxParityBytes] = {};
            m_bch.Encode(page + kFragmentBytes * f, length, bytes);
            std::memcpy(parity, bytes, kParityBytes);
        }
        BusView(page);
        return 0;
    }

protected:
    void PageCodesWrite(std::uint8_t* page) override { Calculate4bitECC(page); }

    bool PageCodesMatch(std::uint8_t* page, int, unsigned) override
    {
        auto* saved = static_cast<std::uint8_t*>(m_flashapi_p->Malloc(m_spare_sz_bytes));
        if (!saved) Raise(553, __LINE__, kFile, "No enough memory allocated\n");
        std::memcpy(saved, page + m_mainarea_sz_bytes, m_spare_sz_bytes);
        Calculate4bitECC(page);
        const bool same = std::memcmp(saved, page + m_mainarea_sz_bytes, m_spare_sz_bytes) == 0;
        m_flashapi_p->Free(saved);
        if (!same) m_flashapi_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
        return same;
    }

private:
    codes::BchEncoder m_bch;
};

BB_SCHEME_REGISTER(BBMgr_ICERA_4bitECC::Construct, "BBM ICERA 4bit ECC", 240);
