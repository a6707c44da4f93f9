// nandjob: runs a job on the simulated four-socket programmer.
#include <iostream>
#include <unistd.h>

#include "NandJobMain.h"

int main(int argc, char** argv)
{
    return nandjob::NandJobMain(argc, argv, std::cout, std::cerr, ::isatty(STDERR_FILENO) != 0);
}
