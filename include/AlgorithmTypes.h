// Types shared by the algorithm, the host and the bad-block schemes.
#pragma once

#include <cstdint>

struct AlgorithmTypes {
    enum ALGO_TYPE_E : std::uint32_t {
        ALGO_TYPE_DEFAULT = 1,
        ALGO_TYPE_FLASH = 2,
        ALGO_TYPE_3 = 3,
        ALGO_TYPE_4 = 4,
        ALGO_TYPE_STDNAND = 5,
        ALGO_TYPE_6 = 6,
        ALGO_TYPE_8 = 8,
        ALGO_TYPE_9 = 9,
    };

    enum PROG_API_TYPE_E : std::uint32_t {
        PROG_API_DEFAULT = 1,
        PROG_API_FLASH = 2,  // the pointer of signal 3 is a FlashProgAPI
    };

    // Operation named in failure reports.
    enum DEV_OP_E : std::uint32_t {
        DEV_OP_IDCHECK = 0,
        DEV_OP_BLANKCHECK = 1,
        DEV_OP_ERASE = 2,
        DEV_OP_PROGRAM = 3,
        DEV_OP_VERIFY = 5,
        DEV_OP_READ = 6,  // also: a scheme fails a socket for its bad blocks
        DEV_OP_BBMARK = 7,
        DEV_OP_NONE = 22,  // a cleared failure record
    };

    enum ALG_SUPPORT_QUERY_E : std::uint32_t {
        ALG_SUPPORT_IMAGE_PAGING = 0,
        ALG_SUPPORT_FLUX_DRIVE = 2,
    };

    enum OSC_FREQ_E : std::uint32_t {
        OSC_FREQ_DEFAULT = 0,
    };
};

// Adapter pins, by the host's codes.
enum PIN_NAME_E : std::uint32_t {
    PIN_SUPPLY = 1,
    PIN_GROUND = 3,
    PIN_CE = 8,
    PIN_DATA_GROUP = 10,
    PIN_WP = 12,
    PIN_RB = 15,
    PIN_NC = 31,
    PIN_IO0 = 32,
    PIN_IO7 = 39,
    PIN_DRV_FIRST = 160,  // 160..191: bits of the FPGA's pin driver register
    PIN_CLE = 164,
    PIN_ALE = 165,
    PIN_WE = 166,
    PIN_RE = 167,
    PIN_SE = 169,
    PIN_ADAPTER_179 = 179,
    PIN_DRV_LAST = 191,
};

enum PIN_LEVEL_E : std::uint32_t {
    PIN_LOW = 0,
    PIN_HIGH = 1,
};

// The window of image data an operation works on.  Byte offset o of the image
// is at beg_data_p + (o - the window's offset) while it lies within the window.
struct ImagePageInfo {
    std::uint8_t* beg_data_p;     // first byte of the window
    std::uint8_t* end_data_p;     // last valid byte of the window
    std::uint32_t data_offset;    // image byte offset of beg_data_p, low 32 bits
    std::uint32_t first_block;    // first logical block of the operation
    std::uint32_t num_blocks;     // logical blocks of the operation
    std::uint8_t host_flag_a;     // host's own (pseudo windows: 0)
    std::uint8_t host_flag_b;     // host's own (pseudo windows: 1)
    std::uint16_t host_half_a;    // host's own (pseudo windows: 1)
    std::uint16_t host_half_b;    // host's own (pseudo windows: 1)
    std::uint8_t host_flag_c;     // host's own (pseudo windows: 0)
    std::uint32_t data_offset_hi; // image byte offset, high 32 bits
    std::uint32_t src_kind;       // 4 = streamed mass-storage image; pseudo windows 1
    std::uint64_t stream_offset;  // all ones = use data_offset_hi:data_offset
};
