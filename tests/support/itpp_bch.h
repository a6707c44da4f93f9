// IT++'s binary BCH encoder as a reference (host builds with libitpp-dev:
// NAND_HAVE_ITPP).  IT++ works over its default field of GF(2^m), for
// m = 13 the polynomial x^13 + x^4 + x^3 + x + 1 (0x201B).
#pragma once

#if defined(NAND_HAVE_ITPP)

#include <itpp/comm/bch.h>

#include <cstdint>
#include <vector>

namespace reference {

// The parity bits (highest power first) of a message shortened from the
// length-8191 code correcting t errors, systematic: the message goes after
// leading zeros, and IT++'s codeword is message then parity, highest power first.
inline std::vector<std::uint8_t> ItppBch8191Parity(unsigned t, const std::vector<std::uint8_t>& message_high_first)
{
    itpp::BCH bch(8191, static_cast<int>(t), true);
    const int k = bch.get_k();
    itpp::bvec m(k);
    m.zeros();
    const int offset = k - static_cast<int>(message_high_first.size());
    for (std::size_t i = 0; i < message_high_first.size(); ++i)
        m(offset + static_cast<int>(i)) = message_high_first[i] ? 1 : 0;
    const itpp::bvec c = bch.encode(m);
    std::vector<std::uint8_t> parity;
    for (int i = k; i < c.size(); ++i) parity.push_back(c(i) == itpp::bin(1) ? 1 : 0);
    return parity;
}

}  // namespace reference

#endif
