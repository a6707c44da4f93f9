// Layout of the two data blocks at the head of the module.  Words are
// big-endian on every CPU; both blocks are for the loader and the host only.
#pragma once

#include <cstdint>

struct LmConfiguration {
    std::uint8_t magic[4];           // 0x2BAD4ADA
    std::uint8_t text_area_size[4];  // 0x1000
    std::uint8_t text_length[4];     // without the terminating NUL
    std::uint8_t reserved_12[4];
    std::uint8_t reserved_16[4];
#if defined(NAND_REAL_HW)
    const LmConfiguration* self;     // the block's own address, relocated at link time
#else
    std::uint8_t self[4];            // filled by the target's linker only
#endif
    std::uint8_t reserved_24[12];
    char name[32];
    char text[4096];
};
static_assert(sizeof(LmConfiguration) == 4164, "configuration block size");

struct AlgoSignature {
    char title[40];
    char lines[1000];
    std::uint8_t section_pad[12];
};
static_assert(sizeof(AlgoSignature) == 1052, "signature section size");

extern "C" {
extern const LmConfiguration lm_configuration;
extern const AlgoSignature algo_signature;
void lm_alg_main();
}

class KSAlgorithm;
KSAlgorithm* AlgoCreate();
[[noreturn]] void LmAlgInit();
