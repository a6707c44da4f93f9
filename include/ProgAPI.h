// The host's programming interface, as the algorithm calls it.
//
// One object, handed over with signal 3.  Every service the algorithm needs
// from outside goes through these virtual operations, in this table order.
// Socket numbers here are 1..4 (socket number = 4 - DUT index); the masks of
// DeviceFailReport are DUT masks (bit i = DUT i).
#pragma once

#include <cstdint>

#include "AlgorithmTypes.h"
#include "hw_port.h"

class ProgAPI {
public:
    virtual ~ProgAPI() = default;
};

class FlashProgAPI : public ProgAPI {
public:
    // Supplies: level = set-point to switch on, 0 to switch off.
    virtual int Supply1Set(std::uint16_t level, bool flag) = 0;
    virtual int Supply2Set(std::uint16_t level, bool flag) = 0;
    virtual int Supply3Set(std::uint16_t level, bool flag) = 0;
    virtual int PinSet(PIN_NAME_E pin, PIN_LEVEL_E level, int a, int b) = 0;
    // Nonzero: the host asks the algorithm to stop.
    virtual int SysEvtChk() = 0;
    virtual int PinModeSet(PIN_NAME_E pin, int kind, PIN_LEVEL_E idle) = 0;
    virtual int Wait(std::uint32_t value) = 0;
    virtual int Pause(std::uint32_t value) = 0;
    virtual hw::Address DevBaseAddrGet() = 0;
    virtual hw::Port16 GangSktBaseAddrGet() = 0;
    virtual hw::Reg16 CompareDataAddrGet() = 0;
    virtual hw::Reg16 CompareMaskAddrGet() = 0;
    // Index 18: the image size as decimal text.
    virtual const char* ParamStrGet(int index) = 0;
    // Option 8: nonzero = the image's 16-bit words are stored low byte first.
    virtual std::uint32_t OptionFlagGet(int option) = 0;
    virtual hw::Port16 SingleSktBaseAddrGet() = 0;
    virtual int PinSetupBegin(int value) = 0;
    // Answer 0: no active socket is left.
    virtual std::uint8_t DeviceFailReport(AlgorithmTypes::DEV_OP_E op, std::uint8_t dut_mask, std::uint32_t address,
                                          std::uint16_t data) = 0;
    // Map 1: program, verify and blank check; map 0: erase.
    virtual bool BlockMapGet(int map, std::uint32_t block) = 0;
    virtual int BlockMapSet(int map, std::uint32_t block, bool selected) = 0;
    virtual int HwTimingSet(int value) = 0;
    virtual void* Malloc(std::uint32_t size) = 0;
    virtual void Free(void* p) = 0;
    // Nonzero = found and *value written; 0 = absent, *value untouched.
    virtual int SFValueGet(const char* name, std::uint32_t* value) = 0;
    virtual int SFStringGet(const char* name, char** text) = 0;
    virtual int EvtLogPost(const char* text) = 0;
    virtual bool IsPinSupported(PIN_NAME_E pin) = 0;
    // Raises the error; never returns.
    [[noreturn]] virtual void ExceptionThrow(std::uint32_t code, std::uint16_t line, const char* file,
                                             const char* message) = 0;
    // State 4 disables the socket, 1 enables it again.
    virtual int SocketStateSet(int state, std::uint8_t socket) = 0;
    virtual int* CurrentOpGet() = 0;
    // 1 = enabled and active.
    virtual int SocketStateGet(std::uint16_t socket) = 0;
    virtual std::uint32_t WorkSpaceGet(std::uint8_t** buffer) = 0;
    // Copies image bytes [offset, offset + length) to info->beg_data_p.
    virtual std::uint32_t ImageBufGet(std::uint64_t offset, ImagePageInfo* info, std::uint32_t length) = 0;
    virtual int ReadPageNotify(int phase) = 0;
    virtual hw::Address HwResourceGet(int index) = 0;
    virtual int BBScanStateSet(bool done) = 0;
    virtual int PowerStateSet(bool on) = 0;
    virtual int BlockMapCommit() = 0;
    // 1 = program job.
    virtual std::uint32_t JobTypeGet() = 0;
    // 1 query, 2 advance, 3 seek.
    virtual int MassStorageCtrl(int command, std::uint64_t* state, std::uint64_t* position, std::uint64_t* extra) = 0;
};
