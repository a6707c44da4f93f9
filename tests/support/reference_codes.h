// Codes written from their definitions, bit by bit, for tests to hold the
// system's routines and pages against.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace reference {

// The line and column parities of a 512-byte sector, every data bit walked:
// L[k][v] is the parity of all bits of the bytes whose index bit k is v;
// C[0..5] those of the bit columns {0,2,4,6} {1,3,5,7} {0,1,4,5} {2,3,6,7}
// {0,1,2,3} {4,5,6,7} over all bytes.
struct SectorParities {
    int L[9][2] = {};
    int C[6] = {};
};

inline SectorParities LineAndColumnParities(const std::uint8_t* d)
{
    const int columns[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    SectorParities p;
    for (int i = 0; i < 512; ++i)
        for (int b = 0; b < 8; ++b) {
            int bit = (d[i] >> b) & 1;
            for (int k = 0; k < 9; ++k) p.L[k][(i >> k) & 1] ^= bit;
            for (int c = 0; c < 6; ++c)
                for (int m : columns[c])
                    if (m == b) p.C[c] ^= bit;
        }
    return p;
}

// Eight parity bits as a byte, the first in bit 7.
inline std::uint8_t ParityByte(const int (&bits)[8])
{
    int v = 0;
    for (int i = 0; i < 8; ++i) v = (v << 1) | bits[i];
    return static_cast<std::uint8_t>(v);
}

// The 3-byte Hamming code of a sector: L(3,1) .. L(0,0); L(7,1) .. L(4,0);
// C5 .. C0 L(8,1) L(8,0); complemented with invert.
inline std::array<std::uint8_t, 3> SectorHamming(const std::uint8_t* d, bool invert)
{
    SectorParities p = LineAndColumnParities(d);
    auto& L = p.L;
    auto& C = p.C;
    std::array<std::uint8_t, 3> c = {
        ParityByte({L[3][1], L[3][0], L[2][1], L[2][0], L[1][1], L[1][0], L[0][1], L[0][0]}),
        ParityByte({L[7][1], L[7][0], L[6][1], L[6][0], L[5][1], L[5][0], L[4][1], L[4][0]}),
        ParityByte({C[5], C[4], C[3], C[2], C[1], C[0], L[8][1], L[8][0]})};
    if (invert)
        for (auto& b : c) b = static_cast<std::uint8_t>(~b);
    return c;
}

// The same code with the two lowest pairs of the first byte exchanged (the
// word-wise controller's layout): L(1,0) L(1,1) L(0,0) L(0,1) in bits 3..0.
inline std::array<std::uint8_t, 3> SectorHammingWordwise(const std::uint8_t* d)
{
    SectorParities p = LineAndColumnParities(d);
    auto& L = p.L;
    std::array<std::uint8_t, 3> c = SectorHamming(d, false);
    c[0] = ParityByte({L[3][1], L[3][0], L[2][1], L[2][0], L[1][0], L[1][1], L[0][0], L[0][1]});
    return c;
}

// The DPS sector code: every data bit, at its 12-bit address a = 16 * word
// + bit, feeds P0[t] or P1[t] of each address bit t; the 24 bits are
// complemented.
inline std::uint32_t SectorCodeOfWords(const std::uint16_t words[256])
{
    unsigned p0[12] = {}, p1[12] = {};
    for (unsigned m = 0; m < 256; ++m)
        for (unsigned k = 0; k < 16; ++k) {
            unsigned bit = (words[m] >> k) & 1u;
            unsigned a = 16 * m + k;
            for (unsigned t = 0; t < 12; ++t) ((a >> t) & 1u ? p1 : p0)[t] ^= bit;
        }
    std::uint32_t code = 0;
    for (unsigned u = 0; u < 8; ++u) code |= (p0[4 + u] << (2 * u)) | (p1[4 + u] << (2 * u + 1));
    for (unsigned t = 0; t < 4; ++t) code |= (p0[t] << (16 + 2 * t)) | (p1[t] << (17 + 2 * t));
    return ~code & 0xFFFFFFu;
}

// The code of 512 bytes read as little-endian 16-bit words.
inline std::uint32_t SectorCodeOfBytes(const std::uint8_t* bytes)
{
    std::uint16_t words[256];
    for (unsigned m = 0; m < 256; ++m) words[m] = static_cast<std::uint16_t>(bytes[2 * m] | (bytes[2 * m + 1] << 8));
    return SectorCodeOfWords(words);
}

// The textbook CRC: polynomial 0x00011021 taken most significant bit first
// over bit-reversed input bytes, register 0x80000000, the result reversed.
inline std::uint32_t CrcPoly11021Reflected(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t r = 0x80000000u;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t reflected = 0;
        for (int k = 0; k < 8; ++k) reflected |= ((data[i] >> k) & 1u) << (7 - k);
        r ^= reflected << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x00011021u : r << 1;
    }
    std::uint32_t out = 0;
    for (int i = 0; i < 32; ++i) out |= ((r >> i) & 1u) << (31 - i);
    return out;
}

// The position code below bit 65536: the term of bit n is n in the upper
// half and 0xFFFF - n in the lower half.
inline std::uint32_t PositionCodeByHalves(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t upper = 0, lower = 0;
    for (std::uint32_t n = 0; n < 8 * length; ++n)
        if ((data[n / 8] >> (n % 8)) & 1) {
            upper ^= n;
            lower ^= 0xFFFFu - n;
        }
    return (upper << 16) | (lower & 0xFFFFu);
}

// Multiplication in GF(2^degree) modulo `poly`, shift and add.
inline std::uint32_t GfMul(std::uint32_t a, std::uint32_t b, int degree, std::uint32_t poly)
{
    std::uint32_t r = 0;
    for (int i = 0; i < degree; ++i)
        if (b & (1u << i)) r ^= a << i;
    for (int i = 2 * degree - 1; i >= degree; --i)
        if (r & (1u << i)) r ^= poly << (i - degree);
    return r;
}

// Multiplication in GF(2^9) modulo x^9 + x^4 + 1.
inline std::uint32_t Gf512Mul(std::uint32_t a, std::uint32_t b) { return GfMul(a, b, 9, 0x211); }

// Multiplication in GF(2^10) modulo x^10 + x^3 + 1.
inline std::uint32_t Gf1024Mul(std::uint32_t a, std::uint32_t b) { return GfMul(a, b, 10, 0x409); }

// (x + a)(x + a^2)...(x + a^roots) with a = x under `mul`: coefficients, lowest power first.
inline std::vector<std::uint32_t> RootsGenerator(std::uint32_t (*mul)(std::uint32_t, std::uint32_t), int roots)
{
    std::vector<std::uint32_t> gen = {1};
    std::uint32_t root = 1;
    for (int i = 1; i <= roots; ++i) {
        root = mul(root, 2);
        std::vector<std::uint32_t> next(gen.size() + 1, 0);
        for (std::size_t k = 0; k < gen.size(); ++k) {
            next[k + 1] ^= gen[k];
            next[k] ^= mul(gen[k], root);
        }
        gen = next;
    }
    return gen;
}

// The nine check bytes of a flash-table sector from the code's definition:
// the 519 message bytes inverted, read least significant bit first as 462
// nine-bit symbols (the first the highest power), times x^8, divided by
// (x + a)(x + a^2)...(x + a^8) with a = x; the remainder's eight symbols,
// highest power first, packed the same way and inverted.
inline std::vector<std::uint8_t> FlashTableSectorChecks(const std::uint8_t* message)
{
    auto bit = [&](unsigned n) { return ((message[n / 8] >> (n % 8)) & 1u) ^ 1u; };
    const std::vector<std::uint32_t> gen = RootsGenerator(Gf512Mul, 8);  // lowest power first
    std::vector<std::uint32_t> rest(462 + 8, 0);  // highest power first
    for (unsigned j = 0; j < 462; ++j)
        for (unsigned k = 0; k < 9 && 9 * j + k < 519 * 8; ++k) rest[j] |= bit(9 * j + k) << k;
    for (std::size_t j = 0; j < 462; ++j) {
        const std::uint32_t lead = rest[j];
        if (!lead) continue;
        for (std::size_t k = 0; k <= 8; ++k) rest[j + k] ^= Gf512Mul(lead, gen[8 - k]);
    }
    std::vector<std::uint8_t> checks(9, 0);
    for (unsigned n = 0; n < 72; ++n)
        if ((rest[462 + n / 9] >> (n % 9)) & 1u) checks[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
    for (auto& c : checks) c = static_cast<std::uint8_t>(~c);
    return checks;
}

// The eight parity symbols (P0 of x^0 first) of a 512-byte sector under the
// RS(520, 512) code over GF(2^10): byte j the coefficient of x^(519 - j),
// the remainder of its division by (x + a)...(x + a^8).
inline std::vector<std::uint32_t> Rs1024SectorSymbols(const std::uint8_t* data)
{
    const std::vector<std::uint32_t> gen = RootsGenerator(Gf1024Mul, 8);
    std::vector<std::uint32_t> rest(520, 0);  // rest[i]: coefficient of x^i
    for (unsigned j = 0; j < 512; ++j) rest[519 - j] = data[j];
    for (unsigned r = 519; r >= 8; --r) {
        const std::uint32_t lead = rest[r];
        if (!lead) continue;
        for (unsigned k = 0; k <= 8; ++k) rest[r - 8 + k] ^= Gf1024Mul(lead, gen[k]);
    }
    return std::vector<std::uint32_t>(rest.begin(), rest.begin() + 8);
}

// The same symbols as ten bytes: one little-endian bit string, bit b of
// symbol i at string bit 10 i + b.
inline std::vector<std::uint8_t> Rs1024SectorParity(const std::uint8_t* data)
{
    const std::vector<std::uint32_t> p = Rs1024SectorSymbols(data);
    std::vector<std::uint8_t> bytes(10, 0);
    for (unsigned n = 0; n < 80; ++n)
        if ((p[n / 10] >> (n % 10)) & 1u) bytes[n / 8] |= static_cast<std::uint8_t>(1u << (n % 8));
    return bytes;
}

// The bit-index parities of a 256-byte chunk: bit k of `set` (`clear`) is
// the parity of the chunk's bits whose index 8 x byte + bit has bit k set
// (clear), k = 0..10.
struct BitIndexParities {
    std::uint16_t set = 0, clear = 0;
    bool operator==(const BitIndexParities& o) const { return set == o.set && clear == o.clear; }
};

inline BitIndexParities BitIndexParity256(const std::uint8_t* chunk)
{
    unsigned set = 0, clear = 0;
    for (unsigned i = 0; i < 2048; ++i) {
        const unsigned bit = (chunk[i / 8] >> (i % 8)) & 1u;
        for (unsigned k = 0; k < 11; ++k) {
            if ((i >> k) & 1u)
                set ^= bit << k;
            else
                clear ^= bit << k;
        }
    }
    return {static_cast<std::uint16_t>(set), static_cast<std::uint16_t>(clear)};
}

// ---- binary polynomials and GF(2^m), for the BCH codes ----

// A binary polynomial, one coefficient per entry, lowest power first.
using BitPoly = std::vector<std::uint8_t>;

// The polynomial of a hexadecimal bit mask ("1381A10BDA2D8F": bit i of the
// number = coefficient of x^i).
inline BitPoly PolyFromHex(const char* hex)
{
    std::vector<unsigned> nibbles;
    for (const char* c = hex; *c; ++c)
        nibbles.push_back(static_cast<unsigned>(*c <= '9' ? *c - '0' : (*c | 0x20) - 'a' + 10));
    BitPoly p(4 * nibbles.size(), 0);
    for (std::size_t k = 0; k < nibbles.size(); ++k)
        for (unsigned b = 0; b < 4; ++b) p[4 * (nibbles.size() - 1 - k) + b] = (nibbles[k] >> b) & 1u;
    while (p.size() > 1 && !p.back()) p.pop_back();
    return p;
}

// a(x) b(x), b given as a bit mask (bit k = coefficient of x^k).
inline BitPoly PolyTimes(const BitPoly& a, std::uint32_t b)
{
    BitPoly r(a.size() + 32, 0);
    for (std::size_t i = 0; i < a.size(); ++i)
        for (unsigned k = 0; k < 32; ++k)
            if (a[i] && ((b >> k) & 1u)) r[i + k] ^= 1;
    while (r.size() > 1 && !r.back()) r.pop_back();
    return r;
}

// x^r m(x) mod g(x) by long division, r = deg g; the message's coefficients
// come highest power first; the remainder's r coefficients too.
inline std::vector<std::uint8_t> BchRemainder(const std::vector<std::uint8_t>& message_high_first, const BitPoly& g)
{
    const std::size_t r = g.size() - 1;
    std::vector<std::uint8_t> work(message_high_first);
    work.resize(message_high_first.size() + r, 0);
    for (std::size_t i = 0; i < message_high_first.size(); ++i)
        if (work[i])
            for (std::size_t k = 0; k <= r; ++k) work[i + k] ^= g[r - k];
    return std::vector<std::uint8_t>(work.end() - static_cast<std::ptrdiff_t>(r), work.end());
}

// The bits of bytes, each byte from bit 7 to bit 0.
inline std::vector<std::uint8_t> BitsMsbFirst(const std::uint8_t* bytes, std::size_t count)
{
    std::vector<std::uint8_t> bits;
    for (std::size_t i = 0; i < count; ++i)
        for (int k = 7; k >= 0; --k) bits.push_back((bytes[i] >> k) & 1u);
    return bits;
}

// c(alpha^e) for a binary polynomial given highest power first, alpha = x.
inline std::uint32_t GfEvaluate(const std::vector<std::uint8_t>& high_first, std::uint32_t e, unsigned m,
                                std::uint32_t poly)
{
    const int degree = static_cast<int>(m);
    std::uint32_t beta = 1;
    for (std::uint32_t k = 0; k < e; ++k) beta = GfMul(beta, 2, degree, poly);
    std::uint32_t acc = 0;
    for (std::uint8_t c : high_first) acc = GfMul(acc, beta, degree, poly) ^ c;
    return acc;
}

// True when the codeword (message bits, then the parity bits, highest power
// first) vanishes at alpha, alpha^2, ..., alpha^2t of GF(2^m).
inline bool BchCodewordVanishes(std::vector<std::uint8_t> message_high_first,
                                const std::vector<std::uint8_t>& parity_high_first, unsigned m, std::uint32_t poly,
                                unsigned t)
{
    message_high_first.insert(message_high_first.end(), parity_high_first.begin(), parity_high_first.end());
    for (std::uint32_t e = 1; e <= 2 * t; ++e)
        if (GfEvaluate(message_high_first, e, m, poly) != 0) return false;
    return true;
}

// A CRC taken most significant bit first, as division: the initial value
// XORed into the first `width` message bits, the message times x^width,
// the remainder modulo the polynomial (its top term x^width implied).
inline std::uint32_t CrcMsbByDivision(const std::vector<std::uint8_t>& data, unsigned width, std::uint32_t poly,
                                      std::uint32_t init)
{
    std::vector<std::uint8_t> bits = BitsMsbFirst(data.data(), data.size());
    bits.resize(bits.size() + width, 0);
    for (unsigned k = 0; k < width; ++k) bits[k] ^= (init >> (width - 1 - k)) & 1u;
    for (std::size_t i = 0; i + width < bits.size(); ++i)
        if (bits[i]) {
            for (unsigned k = 1; k <= width; ++k) bits[i + k] ^= (poly >> (width - k)) & 1u;
            bits[i] = 0;
        }
    std::uint32_t r = 0;
    for (std::size_t i = bits.size() - width; i < bits.size(); ++i) r = (r << 1) | bits[i];
    return r;
}

// The line and column parities of a run of bytes, each walked bit by bit:
// LP(2k + v) is the parity of every bit of the bytes whose index bit k is v;
// CP0 .. CP5 the parities of the bit columns {0,2,4,6} {1,3,5,7} {0,1,4,5}
// {2,3,6,7} {0..3} {4..7} over all bytes.
struct LineColumnBits {
    unsigned lp[26] = {};  // index bits 0..12 (runs up to 8192 bytes)
    unsigned cp[6] = {};
};

inline LineColumnBits LineColumnBitByBit(const std::uint8_t* data, std::size_t length)
{
    const unsigned columns[6][4] = {{0, 2, 4, 6}, {1, 3, 5, 7}, {0, 1, 4, 5}, {2, 3, 6, 7}, {0, 1, 2, 3}, {4, 5, 6, 7}};
    LineColumnBits p;
    for (std::size_t i = 0; i < length; ++i)
        for (unsigned b = 0; b < 8; ++b) {
            const unsigned bit = (data[i] >> b) & 1u;
            for (unsigned k = 0; k < 13; ++k) p.lp[2 * k + ((i >> k) & 1u)] ^= bit;
            for (unsigned c = 0; c < 6; ++c)
                for (unsigned m : columns[c])
                    if (m == b) p.cp[c] ^= bit;
        }
    return p;
}

// A code byte by byte from a table of parity names, bit 7 first ("LPn",
// "CPn", or "0" for a bit that is always 0); `invert` complements every
// parity, never the constant bits.
using CodeTable = std::vector<std::array<const char*, 8>>;
inline std::vector<std::uint8_t> PackCode(const LineColumnBits& p, const CodeTable& table, bool invert)
{
    std::vector<std::uint8_t> out;
    for (const auto& names : table) {
        unsigned byte = 0;
        for (const char* name : names) {
            const std::string n(name);
            unsigned bit = 0;
            if (n != "0") {
                const unsigned index = static_cast<unsigned>(std::stoi(n.substr(2)));
                bit = (n[0] == 'L' ? p.lp[index] : p.cp[index]) ^ (invert ? 1u : 0u);
            }
            byte = (byte << 1) | bit;
        }
        out.push_back(static_cast<std::uint8_t>(byte));
    }
    return out;
}

// The MTK spare codes by their tables: 512 bytes plain, 256 and 8 bytes inverted.
inline std::vector<std::uint8_t> MtkSectorCode(const std::uint8_t* sector)
{
    return PackCode(LineColumnBitByBit(sector, 512),
                    {{"LP8", "LP6", "LP4", "LP2", "LP0", "CP4", "CP2", "CP0"},
                     {"0", "0", "0", "0", "LP16", "LP14", "LP12", "LP10"},
                     {"LP9", "LP7", "LP5", "LP3", "LP1", "CP5", "CP3", "CP1"},
                     {"0", "0", "0", "0", "LP17", "LP15", "LP13", "LP11"}},
                    false);
}
inline std::vector<std::uint8_t> MtkHalfCode(const std::uint8_t* half)
{
    return PackCode(LineColumnBitByBit(half, 256),
                    {{"0", "LP14", "LP12", "LP10", "LP8", "LP6", "LP4", "LP2"},
                     {"LP0", "CP4", "CP2", "CP0", "0", "LP15", "LP13", "LP11"},
                     {"LP9", "LP7", "LP5", "LP3", "LP1", "CP5", "CP3", "CP1"}},
                    true);
}
inline std::vector<std::uint8_t> MtkSpareCode(const std::uint8_t* eight)
{
    return PackCode(LineColumnBitByBit(eight, 8),
                    {{"0", "LP6", "LP4", "LP2", "LP0", "CP4", "CP2", "CP0"},
                     {"0", "LP7", "LP5", "LP3", "LP1", "CP5", "CP3", "CP1"}},
                    true);
}

// ---- the FlashFX and Monahans sector codes ----

// The FlashFX word of data[0..count): bits 0..5 not CP0..CP5, bit 6 + j not LP(j).
inline std::uint32_t DclWord(const std::uint8_t* data, std::size_t count)
{
    const LineColumnBits p = LineColumnBitByBit(data, count);
    std::uint32_t r = 0;
    for (unsigned c = 0; c < 6; ++c) r |= (p.cp[c] ^ 1u) << c;
    for (unsigned j = 0; j < 26 && 6 + j < 32; ++j) r |= (p.lp[j] ^ 1u) << (6 + j);
    return r;
}

// Its three stored bytes for a 512-byte sector: LP8..LP15, LP0..LP7 (bit 0
// first), CP0..CP5 in bits 2..7 with bits 0 and 1 set; all inverted.
inline std::vector<std::uint8_t> DclStored(const std::uint8_t* sector)
{
    const LineColumnBits p = LineColumnBitByBit(sector, 512);
    std::vector<std::uint8_t> out(3, 0);
    for (unsigned j = 0; j < 8; ++j) {
        out[0] = static_cast<std::uint8_t>(out[0] | ((p.lp[8 + j] ^ 1u) << j));
        out[1] = static_cast<std::uint8_t>(out[1] | ((p.lp[j] ^ 1u) << j));
    }
    out[2] = 3;
    for (unsigned c = 0; c < 6; ++c) out[2] = static_cast<std::uint8_t>(out[2] | ((p.cp[c] ^ 1u) << (2 + c)));
    return out;
}

// The BCM5892 software code of data[0..count), not inverted: bit 0 P1
// (columns 1,3,5,7), 1 P2 (2,3,6,7), 2 P4 (4..7), 3..11 LPo(0..8) (bytes whose
// index has bit k set), 12 P1' (0,2,4,6), 13 P2' (0,1,4,5), 14 P4' (0..3),
// 15..23 LPe(0..8).
inline std::uint32_t NandSwCode(const std::uint8_t* data, std::size_t count)
{
    const LineColumnBits p = LineColumnBitByBit(data, count);
    std::uint32_t r = p.cp[1] | (p.cp[3] << 1) | (p.cp[5] << 2) | (p.cp[0] << 12) | (p.cp[2] << 13) | (p.cp[4] << 14);
    for (unsigned k = 0; k < 9; ++k) r |= (p.lp[2 * k + 1] << (3 + k)) | (p.lp[2 * k] << (15 + k));
    return r;
}

// The Marvell 6-byte code of a 512-byte sector, by bit address: data bit b
// of byte i is bit w of 16-bit word k = i / 2 (w = b + 8 (i % 2) on an
// 8-bit bus, b + 8 (1 - i % 2) on a 16-bit one), bit c = w / 2 of symbol k
// of the even (w even) or odd sequence; it toggles every parity whose
// column or line set holds (c, k).
inline std::vector<std::uint8_t> Monahans6Byte(const std::uint8_t* sector, unsigned width)
{
    // Parity p of sequence q: 0..2 CP1' CP2' CP4', 3..10 LP0'..LP7', 11..13 CP1 CP2 CP4, 14..21 LP0..LP7.
    unsigned par[2][22] = {};
    for (unsigned i = 0; i < 512; ++i)
        for (unsigned b = 0; b < 8; ++b) {
            if (!((sector[i] >> b) & 1u)) continue;
            const unsigned w = b + 8 * (width == 2 ? 1 - i % 2 : i % 2);
            const unsigned k = i / 2, q = w % 2, c = w / 2;
            unsigned* p = par[q];
            p[0] ^= (c % 2 == 0);
            p[1] ^= (c % 4 < 2);
            p[2] ^= (c < 4);
            p[11] ^= (c % 2 == 1);
            p[12] ^= (c % 4 >= 2);
            p[13] ^= (c >= 4);
            for (unsigned l = 0; l < 8; ++l) {
                p[3 + l] ^= ((k >> l) & 1u) == 0;
                p[14 + l] ^= (k >> l) & 1u;
            }
        }
    std::vector<std::uint8_t> ecc(6, 0);
    for (unsigned n = 0; n < 22; ++n)
        for (unsigned q = 0; q < 2; ++q)
            if (par[q][n]) ecc[(2 * n + q) / 8] = static_cast<std::uint8_t>(ecc[(2 * n + q) / 8] | (1u << ((2 * n + q) % 8)));
    return ecc;
}

// The CRC-32 of zlib and Ethernet, as a textbook computes it: polynomial
// 0x04C11DB7 taken most significant bit first over bit-reversed input
// bytes, register 0xFFFFFFFF, the result reversed and complemented.
inline std::uint32_t Crc32Ieee(const std::uint8_t* data, std::size_t length)
{
    std::uint32_t r = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < length; ++i) {
        std::uint32_t reflected = 0;
        for (int k = 0; k < 8; ++k) reflected |= ((data[i] >> k) & 1u) << (7 - k);
        r ^= reflected << 24;
        for (int k = 0; k < 8; ++k) r = (r & 0x80000000u) ? (r << 1) ^ 0x04C11DB7u : r << 1;
    }
    std::uint32_t out = 0;
    for (int i = 0; i < 32; ++i) out |= ((r >> i) & 1u) << (31 - i);
    return ~out;
}

// The 32-bit CRC whose register is the message itself, as its definition
// reads: the table of `poly` taken most significant bit first, bytes 0..3
// (most significant first) inverted as the register, each further byte
// shifted in at the bottom, the result inverted.  At least four bytes.
inline std::uint32_t Crc32ShiftedInByTable(const std::uint8_t* data, std::size_t length, std::uint32_t poly)
{
    std::uint32_t table[256];
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t t = i << 24;
        for (int k = 0; k < 8; ++k) t = (t & 0x80000000u) ? (t << 1) ^ poly : t << 1;
        table[i] = t;
    }
    std::uint32_t r = ~(std::uint32_t(data[0]) << 24 | std::uint32_t(data[1]) << 16 | std::uint32_t(data[2]) << 8 |
                        data[3]);
    for (std::size_t i = 4; i < length; ++i) r = table[r >> 24] ^ ((r << 8) | data[i]);
    return ~r;
}

// The SG table pages' 16-bit code of a 256-byte unit, bit by bit from its
// table of parities: bit 0 bits 1 3 5 7, bit 1 bits 2 3 6 7, bit 2 bits
// 4..7 of every byte; bit 3 + m every bit of the bytes whose address has bit
// m set; bit 12 bits 0 2 4 6, bit 13 bits 0 1 4 5; bits 11, 14 zero; bit 15
// the XOR of bits 1..10 and 13.
inline std::uint16_t SgUnitCodeBitByBit(const std::uint8_t* d)
{
    static const int kColumns[5][4] = {{1, 3, 5, 7}, {2, 3, 6, 7}, {4, 5, 6, 7}, {0, 2, 4, 6}, {0, 1, 4, 5}};
    static const int kCodeBit[5] = {0, 1, 2, 12, 13};
    int bit[16] = {};
    for (int a = 0; a < 256; ++a)
        for (int k = 0; k < 8; ++k) {
            const int v = (d[a] >> k) & 1;
            for (int c = 0; c < 5; ++c)
                for (int col : kColumns[c])
                    if (col == k) bit[kCodeBit[c]] ^= v;
            for (int m = 0; m < 8; ++m)
                if ((a >> m) & 1) bit[3 + m] ^= v;
        }
    for (int b = 1; b <= 10; ++b) bit[15] ^= bit[b];
    bit[15] ^= bit[13];
    std::uint16_t code = 0;
    for (int b = 0; b < 16; ++b) code = static_cast<std::uint16_t>(code | bit[b] << b);
    return code;
}

// The iMX51 boot ROM's BCH code of data[0 .. bytes) by long division: the
// bytes as 16-bit little-endian words, each from bit 15 down, inverted; the
// remainder by the generator (one '0' / '1' a coefficient, lowest degree
// first) inverted, then `fill_ones` 1 bits, 0 bits to the end; packed as
// `words` little-endian words whose bit 15 is the first code bit.
inline std::vector<std::uint8_t> ImxBchByDivision(const std::uint8_t* data, unsigned bytes, const char* generator,
                                                  unsigned fill_ones, unsigned words)
{
    BitPoly g;
    for (const char* c = generator; *c; ++c) g.push_back(*c == '1');
    std::vector<std::uint8_t> stream;
    for (unsigned w = 0; w < bytes; w += 2)
        for (unsigned byte : {w + 1, w})
            for (int bit = 7; bit >= 0; --bit) stream.push_back(((data[byte] >> bit) & 1) ^ 1);
    std::vector<std::uint8_t> code;
    for (std::uint8_t r : BchRemainder(stream, g)) code.push_back(r ^ 1);
    for (unsigned k = 0; k < fill_ones; ++k) code.push_back(1);
    code.resize(16 * words, 0);
    std::vector<std::uint8_t> out;
    for (unsigned w = 0; w < words; ++w) {
        unsigned word = 0;
        for (unsigned j = 0; j < 16; ++j) word |= unsigned(code[16 * w + j]) << (15 - j);
        out.push_back(static_cast<std::uint8_t>(word));
        out.push_back(static_cast<std::uint8_t>(word >> 8));
    }
    return out;
}

}  // namespace reference
