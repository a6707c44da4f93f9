// "Skip MPF BTSS": up to 16 QMP partitions (and their Attribute settings,
// read, not used further), bad blocks skipped inside each with the QMP maps;
// only the partitions' data blocks and block 0 are programmed.  The first
// four pages of block 0 carry each socket's bad-block list: three copies of
// a header page and one status page, built in the host's work space (socket
// s: header at 2 s P, status at 2 s P + P, P = main + spare bytes).
//
// Header page: BA DD B1 0C, n (16-bit big-endian), the n listed blocks
// (16-bit big-endian, list order), CRC-16 of all that (low byte first),
// 0xFF to the end of the main area.  Status page: "STAT", n, 00 01, 00 01,
// six 00, 0xFF, 00 at 1266 .. 1269, 0xFF, CRC-16 of bytes 0 .. 2019 at
// 2020 (low byte first), 0xFF.  Both: spare 4 + 14 j .. 16 + 14 j = the
// BCH code of main sector j (j = 0 .. 3), every other spare byte 0xFF.
//
// CRC-16: polynomial 0x8005, initial value 0x4F4E, most significant bit
// first (CrcMsb.h).  BCH: GF(2^13) with x^13 + x^4 + x^3 + x + 1, t = 8,
// the 512 bytes each most significant bit first, 13 code bytes most
// significant first.  Pages of 2048 main and 60 spare bytes or more.
#pragma once

#include "QmpPartitionScheme.h"
#include "codes/BchEncoder.h"

class BBMgr_MPF_BTTS : public QmpPartitionScheme {
public:
    static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

    explicit BBMgr_MPF_BTTS(BB_SCHEME_CTOR_PARAMS);

    void Initialize() override;
    // Block 0 pages 0 .. 2: each socket's header page, page 3 its status
    // page (per socket); every other page the image's.
    void PageDataGet(std::uint32_t block, std::uint32_t page, DATA_MODE_E& mode, std::uint8_t* data[4],
                     ImagePageInfo& window) override;
    // The base checks and, when they pass, the maps; then, whatever the
    // answer, every socket's pages.  The base checks' answer.
    int BadBlocksReadNotify() override;
    // Prints "BBMgr_MPF_BTTS: dtor\n", returns the maps.
    ~BBMgr_MPF_BTTS() override;

    // The 13 code bytes of one 512-byte sector.
    void bch_compute_checks(const std::uint8_t* data, std::uint8_t* code) const;

    std::uint32_t m_dwMainBytes;   // main bytes per page
    std::uint32_t m_dwSpareBytes;  // spare bytes per page
    std::uint32_t m_dwPageBytes;   // P = main + spare
    std::uint32_t m_dwBlockBytes;  // P x pages per block
    std::uint32_t m_dwPartitionAttribute[kPartitions] = {};  // "QMP Partition N Attribute"
    const char* m_szPartitionAttributeKey[kPartitions] = {};
    std::uint32_t m_dwWorkSpaceSize = 0;  // bytes of the host's work space
    std::uint8_t* m_pWorkSpace = nullptr; // the host's, not owned

private:
    void BuildPages(unsigned s);
    std::uint8_t* HeaderPage(unsigned s) const { return m_pWorkSpace + 2 * s * m_dwPageBytes; }
    std::uint8_t* StatusPage(unsigned s) const { return HeaderPage(s) + m_dwPageBytes; }

    codes::BchEncoder m_bch;
};
