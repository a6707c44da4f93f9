// The device of this build: a 1 Gbit NAND part (1024 blocks of 64 pages,
// 2048 + 64 bytes a page, 8-bit bus) on socket adapter 617.
#include "DevParms.h"

const DEVPARMS DevParms = {
    1,       // dev_class
    617,     // adapter_code
    0x6400,  // id_prefix
    0x00AD,  // id_word_1
    0x00F1,  // id_word_2
    8,       // data_width
    2112,    // page_bytes
    1024,    // num_sectors
    48,      // pin_count
    330,     // supply_1
    800,     // supply_2
    300,     // supply_3
    0,       // reserved_1
    10000,   // erase_poll_count
    800,     // prog_poll_count
    3,       // host_param
    0x8000,  // bb_mark_config: mark at spare offset 0
    0x1,     // flags_1: large-page reads
    0x1,     // flags_2: reset before each program command
    0x0,     // flags_3
    {0, 0, 0, 0, 0},
};

namespace {

constexpr DEVPINS BuildPins()
{
    DEVPINS t{};
    for (auto& p : t.pin) p = {PIN_NC, 0};
    auto set = [&t](int package_pin, std::uint32_t code, std::uint32_t kind) {
        t.pin[package_pin - 1] = {static_cast<PIN_NAME_E>(code), kind};
    };
    set(7, 15, 1);         // ready/busy
    set(8, 167, 4);        // RE
    set(9, 0x100A0, 1);    // CE
    set(12, 1, 10);        // supply
    set(13, 3, 11);        // ground
    set(16, 164, 1);       // CLE
    set(17, 165, 1);       // ALE
    set(18, 166, 4);       // WE
    set(19, 12, 1);        // write protect
    for (int i = 0; i < 4; ++i) set(29 + i, 32 + i, 4);  // I/O 0-3
    set(36, 3, 11);        // ground
    set(37, 1, 10);        // supply
    for (int i = 0; i < 4; ++i) set(41 + i, 36 + i, 4);  // I/O 4-7
    return t;
}

constexpr DEVSECTORS BuildSectors()
{
    DEVSECTORS t{};
    for (std::uint32_t i = 0; i < 1024; ++i) t.sector[i] = {i * 135168u, i * 135168u + 135167u};
    return t;
}

}  // namespace

const DEVPINS DevPins = BuildPins();
const DEVSECTORS DevSectors = BuildSectors();

const StdNandParamsPins NandParams = {
    1024,     // dev_blocks
    1024,     // image_blocks
    64,       // pages_per_blk
    20,       // blk_bad_max
    2048,     // page_size
    64,       // spare_size
    2,        // ale_style
    3000,     // read_timeout
    5000,     // reset_timeout
    PIN_WE,   // pin_we
    PIN_RE,   // pin_re
    PIN_ALE,  // pin_ale
    PIN_CLE,  // pin_cle
    PIN_CE,   // pin_ce
    PIN_SE,   // pin_se
    nullptr,  // bb_type_key
    0,        // start_block
    0,        // param_byte_0
    0,        // sm_wait_states
};
