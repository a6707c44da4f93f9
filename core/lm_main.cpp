// The module's door: the two data blocks at its head that the loader and the
// host read, the main process, and the signal exchange with the host.
#include <cstdint>

#include "DevParms.h"
#include "FlashAlg"
#include "StdNand.h"
#include "build_info.h"
#include "lm_blocks.h"
#include "ose.h"

namespace {

// Places two constant data blocks in sections of their own and runs the module's main process.
// That process creates the algorithm, swaps pointers with the host through signal 3, then serves
// signals for good. Signal 4 destroys the algorithm and is answered, while other signals are only
// logged.
#define BE32(v) {static_cast<std::uint8_t>((v) >> 24), static_cast<std::uint8_t>((v) >> 16), \
                 static_cast<std::uint8_t>((v) >> 8), static_cast<std::uint8_t>(v)}

#define LM_TEXT                                                      \
    "OSE_LM_IDENTITY=9B27D0E4\n"                                     \
    "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"  \
    "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"        \
    "OSE_LM_POOL_SIZE=0x8000\n"                                      \
    "OSE_LM_SUPERVISOR_MODE=YES\n"                                   \
    "OSE_LM_MAIN_NAME=9B27D0E4\n"                                    \
    "OSE_LM_MAIN_STACK_SIZE=0x1000\n"                                \
    "OSE_LM_MAIN_PRIORITY=20\n"

// Leaves out the NUL: 0x10E is 270 bytes. An edit that changes the text's length stops the build
// until this number follows.
static_assert(sizeof(LM_TEXT) - 1 == 0x10E, "configuration text length");

}  // namespace

extern "C" {

// The used attribute keeps the block although no code here refers to it. BE32 stores the text
// length 270 as 00 00 01 0E on either byte order.
__attribute__((used, section(".lm_config"))) const LmConfiguration lm_configuration = {
    BE32(0x2BAD4ADAu),
    BE32(0x1000u),
    BE32(static_cast<std::uint32_t>(sizeof(LM_TEXT) - 1)),
    {0},
    {0},
#if defined(NAND_REAL_HW)
    &lm_configuration,  // relocated with the module
#else
    {0},
#endif
    {0},
    "OSE load module",
    LM_TEXT,
};

__attribute__((used, section(".lm_signature"))) const AlgoSignature algo_signature = {
    "Quorvane Corporation Algorithm",
    "OS=OSE 4.3.1\n"
    "Compiler=" NAND_BUILD_COMPILER "\n"
    "Builddate=" NAND_BUILD_DATE "\n"
    "Encryption=1\n"
    "Signature=" NAND_BUILD_SIGNATURE,
    {0},
};

}  // extern "C"

KSAlgorithm* AlgoCreate()
{
    StdNand* nand = StdNand::CreateObj(&DevParms, &DevPins, &DevSectors, &NandParams, 0, 0, 0, 0, 0, false);
    if (!nand) return nullptr;
    return nand;
}

[[noreturn]] void LmAlgInit()
{
    // The first element counts the signal numbers that follow; a count of 0 accepts any signal.
    static const SIGSELECT kSignal3Only[] = {1, 3};
    static const SIGSELECT kAnySignal[] = {0};

    KSAlgorithm* algo = AlgoCreate();
    if (!algo) {
        dbgprintf("LmAlgInit():  Unable to create algorithm.\n");
    } else {
        SIGNAL* sig = receive(kSignal3Only);
        dbgprintf("LmAlgInit():  Received ptr to ProgAPI\n");
        // Set before the reply, so the host never gets an algorithm that lacks its ProgAPI
        // pointer.
        algo->ProgApiPtrSet(static_cast<ProgAPI*>(sig->ptr_sig.ptr));
        SIGNAL* reply = alloc(8, 3);
        reply->ptr_sig.ptr = algo;
        send(&reply, sender(&sig));
        dbgprintf("LmAlgInit():  Sent ptr to KSAlgorithm.\n");
        // Freed only now, because sender() needs the received signal to address the reply.
        free_buf(&sig);
    }
    for (;;) {
        SIGNAL* sig = receive(kAnySignal);
        if (sig->sig_no == 4) {
            if (algo) {
                KSAlgorithm::AlgorithmDestruct(algo);
                // Cleared so that a repeated signal 4 is still answered but destroys nothing
                // twice.
                algo = nullptr;
            }
            SIGNAL* reply = alloc(4, 4);
            send(&reply, sender(&sig));
        } else {
            dbgprintf("LmAlgInit(): Received unknown signal\n");
        }
        free_buf(&sig);
    }
}

extern "C" void lm_alg_main() { LmAlgInit(); }
