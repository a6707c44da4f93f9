#include "codes/BchEncoder.h"

#include <cstring>
#include <new>

namespace codes {

namespace {

std::uint32_t GfMultiply(std::uint32_t a, std::uint32_t b, unsigned m, std::uint32_t poly)
{
    std::uint32_t r = 0;
    while (b) {
        if (b & 1u) r ^= a;
        b >>= 1;
        a <<= 1;
        if ((a >> m) & 1u) a ^= poly;
    }
    return r;
}

std::uint32_t GfAlphaPower(std::uint32_t e, unsigned m, std::uint32_t poly)
{
    std::uint32_t result = 1, base = 2;
    for (; e; e >>= 1) {
        if (e & 1u) result = GfMultiply(result, base, m, poly);
        base = GfMultiply(base, base, m, poly);
    }
    return result;
}

// alpha = x generates the whole multiplicative group: alpha^N = 1 and no
// alpha^(N / p) = 1 for a prime p dividing N = 2^m - 1.
bool IsPrimitive(unsigned m, std::uint32_t poly)
{
    const std::uint32_t order = (1u << m) - 1;
    if (GfAlphaPower(order, m, poly) != 1) return false;
    std::uint32_t rest = order;
    for (std::uint32_t p = 2; rest > 1; ++p) {
        if (std::uint64_t(p) * p > rest) p = rest;  // what is left is prime
        if (rest % p) continue;
        if (GfAlphaPower(order / p, m, poly) == 1) return false;
        while (rest % p == 0) rest /= p;
    }
    return true;
}

// The minimal polynomial of alpha^i, product of (x + alpha^c) over the
// cyclotomic coset of i; bit k = coefficient of x^k.  0 when i is not the
// smallest member of its coset (its polynomial is counted already).
std::uint32_t MinimalPolynomial(std::uint32_t i, unsigned m, std::uint32_t poly)
{
    const std::uint32_t order = (1u << m) - 1;
    std::uint32_t coef[17] = {1};  // over GF(2^m), lowest power first
    unsigned degree = 0;
    std::uint32_t c = i;
    do {
        if (c < i) return 0;
        const std::uint32_t root = GfAlphaPower(c, m, poly);
        coef[degree + 1] = 0;
        for (unsigned k = degree + 1; k > 0; --k) coef[k] = coef[k - 1] ^ GfMultiply(coef[k], root, m, poly);
        coef[0] = GfMultiply(coef[0], root, m, poly);
        ++degree;
        c = static_cast<std::uint32_t>((2ull * c) % order);
    } while (c != i && degree < m);
    std::uint32_t bits = 0;
    for (unsigned k = 0; k <= degree; ++k) {
        if (coef[k] > 1) return 0;  // not reached for a primitive field
        bits |= coef[k] << k;
    }
    return bits;
}

std::uint8_t Mirror(std::uint8_t v)
{
    v = static_cast<std::uint8_t>((v & 0xF0u) >> 4 | (v & 0x0Fu) << 4);
    v = static_cast<std::uint8_t>((v & 0xCCu) >> 2 | (v & 0x33u) << 2);
    return static_cast<std::uint8_t>((v & 0xAAu) >> 1 | (v & 0x55u) << 1);
}

}  // namespace

BchEncoder::~BchEncoder()
{
    Release();
}

void BchEncoder::Release()
{
    delete[] m_table;
    m_table = nullptr;
    m_generator = nullptr;
    m_parity_bits = 0;
    m_parity_bytes = 0;
    m_message_bits = 0;
    m_bit_order = BitOrder::kMsbFirst;
}

bool BchEncoder::Build(unsigned m, std::uint32_t field_poly, unsigned t, std::uint32_t message_bits)
{
    return Build(m, field_poly, t, message_bits, Options());
}

bool BchEncoder::Build(unsigned m, std::uint32_t field_poly, unsigned t, std::uint32_t message_bits,
                       const Options& options)
{
    Release();
    if (m < 2 || m > 16 || (field_poly >> m) != 1u || t == 0 || message_bits == 0) return false;
    if (!IsPrimitive(m, field_poly)) return false;
    const std::uint32_t order = (1u << m) - 1;
    if (t > order / m) return false;  // the generator alone would outgrow the code

    // g(x) as one byte per coefficient, lowest power first.
    const unsigned most = m * t + 1;
    std::uint8_t* g = new (std::nothrow) std::uint8_t[most + 1]();
    if (!g) return false;
    g[0] = 1;
    unsigned degree = 0;
    // i = 0 is the factor (x + 1), the minimal polynomial of alpha^0.
    for (std::uint32_t i = options.times_x_plus_1 ? 0 : 1; i <= 2 * t; ++i) {
        const std::uint32_t factor = i ? MinimalPolynomial(i, m, field_poly) : 0x3u;
        if (!factor) continue;
        unsigned factor_degree = 0;
        while (factor >> (factor_degree + 1)) ++factor_degree;
        // Multiply in place from the top: each coefficient feeds only higher ones.
        for (unsigned k = degree + 1; k-- > 0;)
            if (g[k])
                for (unsigned j = 1; j <= factor_degree; ++j)
                    if ((factor >> j) & 1u) g[k + j] ^= 1;
        degree += factor_degree;
    }
    if (std::uint64_t(message_bits) + degree > order || degree > 8 * kMaxParityBytes) {
        delete[] g;
        return false;
    }

    const unsigned bytes = (degree + 7) / 8;
    const unsigned generator_bytes = degree / 8 + 1;
    m_table = new (std::nothrow) std::uint8_t[256u * bytes + generator_bytes]();
    if (!m_table) {
        delete[] g;
        return false;
    }
    m_generator = m_table + 256u * bytes;
    for (unsigned k = 0; k <= degree; ++k)
        if (g[k]) m_generator[k / 8] |= static_cast<std::uint8_t>(1u << (k % 8));
    m_parity_bits = degree;
    m_parity_bytes = bytes;
    m_message_bits = message_bits;
    m_bit_order = options.bit_order;
    const bool mirrored = m_bit_order == BitOrder::kLsbFirst;

    // Division by x^pad g(x), whose degree fills the bytes exactly: the
    // remainder comes out shifted up by pad bits, most significant first.
    // Least significant bit first is the same division with every byte, the
    // table's index and its entries, mirrored.
    const unsigned width = 8 * bytes, pad = width - degree;
    std::uint8_t low[kMaxParityBytes] = {};  // x^pad g(x) without its top term, most significant first
    for (unsigned k = 0; k < degree; ++k)
        if (g[k]) {
            const unsigned from_top = width - 1 - (k + pad);
            low[from_top / 8] |= static_cast<std::uint8_t>(0x80u >> (from_top % 8));
        }
    delete[] g;
    for (unsigned v = 0; v < 256; ++v) {
        std::uint8_t* reg = m_table + (mirrored ? Mirror(static_cast<std::uint8_t>(v)) : v) * bytes;
        for (int b = 7; b >= 0; --b) {
            const unsigned top = reg[0] >> 7;
            for (unsigned k = 0; k + 1 < bytes; ++k) reg[k] = static_cast<std::uint8_t>((reg[k] << 1) | (reg[k + 1] >> 7));
            reg[bytes - 1] = static_cast<std::uint8_t>(reg[bytes - 1] << 1);
            if (top ^ ((v >> b) & 1u))
                for (unsigned k = 0; k < bytes; ++k) reg[k] ^= low[k];
        }
        if (mirrored)
            for (unsigned k = 0; k < bytes; ++k) reg[k] = Mirror(reg[k]);
    }
    return true;
}

bool BchEncoder::GeneratorBit(unsigned i) const
{
    if (!m_generator || i > m_parity_bits) return false;
    return (m_generator[i / 8] >> (i % 8)) & 1u;
}

void BchEncoder::Encode(const std::uint8_t* message, std::uint32_t bytes, std::uint8_t* parity) const
{
    std::memset(parity, 0, m_parity_bytes);
    Continue(message, bytes, parity);
}

void BchEncoder::Continue(const std::uint8_t* message, std::uint32_t bytes, std::uint8_t* parity) const
{
    const unsigned n = m_parity_bytes;
    for (std::uint32_t i = 0; i < bytes; ++i) {
        const std::uint8_t* entry = m_table + (parity[0] ^ message[i]) * n;
        for (unsigned k = 0; k + 1 < n; ++k) parity[k] = parity[k + 1] ^ entry[k];
        parity[n - 1] = entry[n - 1];
    }
}

}  // namespace codes
