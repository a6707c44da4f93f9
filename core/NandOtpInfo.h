// The OTP area of a device definition that has one (this build's device has
// none: its record pointer is null).
#pragma once

#include <cstdint>

// One OTP sector: where the image sector goes in the OTP area.
struct NAND_OTP_Sector {
    std::uint32_t image_sector;  // unit of the device's sector table (one per block here)
    std::uint32_t block;         // device block, the same on every socket
    std::uint32_t page;          // page within the block
    std::uint32_t column;        // byte address within the page
};

struct NAND_OTP_Info {
    std::int32_t sector_count;       // entries of `sectors`; 0 or less: no OTP pass
    std::uint8_t entry_cmd_count;    // entry commands that follow
    std::uint8_t entry_cmds[14];     // each sent as a command cycle to enter the OTP mode
    std::uint8_t flags;              // 0x1: read ends with read_confirm; 0x2: program ends with prog_confirm
    std::uint8_t read_confirm;
    std::uint8_t prog_confirm;
    const NAND_OTP_Sector* sectors;
};

constexpr std::uint8_t kOtpReadConfirm = 0x1;
constexpr std::uint8_t kOtpProgConfirm = 0x2;
