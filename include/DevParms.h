// Device definition records: compiled in per build, read by the engine and
// by the host.
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"

struct DEVPARMS {
    std::uint32_t dev_class;        // host only
    std::uint32_t adapter_code;     // socket adapter; the engine's adapter checks use it
    std::uint16_t id_prefix;        // host only
    std::uint16_t id_word_1;        // expected manufacturer code
    std::uint16_t id_word_2;        // expected device code
    std::uint8_t data_width;        // bus width in bits (8 or 16)
    std::uint16_t page_bytes;       // main + spare bytes of a page; host only
    std::uint32_t num_sectors;      // blocks
    std::uint16_t pin_count;        // host only
    std::uint16_t supply_1;         // set-points of the three supplies
    std::uint16_t supply_2;
    std::uint16_t supply_3;
    std::uint32_t reserved_1;
    std::uint32_t erase_poll_count; // status polls allowed per block erase
    std::uint32_t prog_poll_count;  // busy polls allowed per page program
    std::uint32_t host_param;       // host only
    std::uint32_t bb_mark_config;   // 0x8000: low 15 bits = mark offset in the spare area
    std::uint32_t flags_1;
    std::uint32_t flags_2;
    std::uint32_t flags_3;
    std::uint32_t reserved_2[5];
};

struct DEVPIN {
    PIN_NAME_E code;
    std::uint32_t kind;  // 0 unused, 1 control, 4 strobe or data, 10 supply, 11 ground
};

struct DEVPINS {
    DEVPIN pin[48];  // package pins 1..48
};

struct DEVSECTOR {
    std::uint32_t first_byte;
    std::uint32_t last_byte;
};

struct DEVSECTORS {
    DEVSECTOR sector[1024];
};

// Records of other builds; null in this one.
struct DEVSECTORGROUPS;
struct DEVPARMS_64;
struct NAND_OTP_Info;
struct NandDieInfo;

// The NAND engine's parameter set.
struct StdNandParamsPins {
    std::uint32_t dev_blocks;
    std::uint32_t image_blocks;
    std::uint32_t pages_per_blk;
    std::uint32_t blk_bad_max;    // default maximum of bad blocks per device
    std::uint32_t page_size;      // main-area words per page
    std::uint32_t spare_size;     // spare-area words per page
    std::uint32_t ale_style;      // address-cycle style
    std::uint32_t read_timeout;   // busy polls for reads and erase set-up
    std::uint32_t reset_timeout;  // busy polls after a reset
    PIN_NAME_E pin_we;
    PIN_NAME_E pin_re;
    PIN_NAME_E pin_ale;
    PIN_NAME_E pin_cle;
    PIN_NAME_E pin_ce;
    PIN_NAME_E pin_se;
    const char* bb_type_key;      // null = "Bad block handling type"
    std::uint32_t start_block;    // offset added to block numbers in the host's maps
    std::uint8_t param_byte_0;
    std::uint8_t sm_wait_states;  // page-engine NAND timing, 0..7
};

// This build's device.
extern const DEVPARMS DevParms;
extern const DEVPINS DevPins;
extern const DEVSECTORS DevSectors;
extern const StdNandParamsPins NandParams;
