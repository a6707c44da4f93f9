// nandjob: runs a job on the simulated four-socket programmer.
#include <cstdio>
#include <cstring>

#include "FlashAlg64"
#include "LM_Phapi.h"
#include "Programmer.h"

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    sim::Programmer programmer;
    programmer.LoadModule();
    KSAlgorithm* algo = programmer.Handshake();
    if (!algo) {
        std::fprintf(stderr, "the module did not answer signal 3\n");
        return 2;
    }
    int rc = 0;
    try {
        algo->Initialize();
    } catch (const sim::HostException& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 2;
    }
    programmer.Destroy();
    std::printf("--- console ---\n%s", ose::ConsoleText().c_str());
    std::printf("--- event log ---\n%s", programmer.Host().EventLogText().c_str());
    return rc;
}
