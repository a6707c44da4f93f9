// Stand-in for the real-time OS services the module uses: signal buffers,
// processes, delay and the debug console.
//
// A process is a thread with its own signal queue.  The module's main
// process runs `lm_alg_main` on its own thread, as on the OS; the host (a
// test or the job runner) is another process.  An error that escapes a
// process ends that process only and is recorded, as the OS would report it.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

using SIGSELECT = std::uint32_t;
using PROCESS = std::uint32_t;
using OSTIME = std::uint32_t;

// A signal buffer starts with its number; the rest is the sender's layout.
// Word 1 of the host's signals holds a full pointer on every CPU.
union SIGNAL {
    SIGSELECT sig_no;
    struct {
        SIGSELECT sig_no;
        void* ptr;
    } ptr_sig;
};

SIGNAL* alloc(std::uint32_t size, SIGSELECT sig_no);
void send(SIGNAL** sig, PROCESS to);
// sel[0] = count of numbers that follow; 0 = any signal.
SIGNAL* receive(const SIGSELECT* sel);
PROCESS sender(SIGNAL** sig);
void free_buf(SIGNAL** sig);
void delay(OSTIME milliseconds);

// Debug console.
extern "C" int dbgprintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace ose {

// Debug console capture (always on) and echo to stderr (off by default).
std::string ConsoleText();
void ConsoleClear();
void ConsoleEcho(bool on);

// Processes of the stand-in kernel.
PROCESS CurrentProcess();

// Makes the calling thread a process of its own (the host's), if it is not yet.
PROCESS AttachCurrentThread(const char* name);

// Starts `entry` on its own thread as a new process.
PROCESS StartProcess(const char* name, void (*entry)());

// receive() with a bound: null after `timeout_ms` without a matching signal.
SIGNAL* receive_w_tmo(OSTIME timeout_ms, const SIGSELECT* sel);

// True while the process runs; false once it has ended.
bool ProcessAlive(PROCESS pid);

// Why processes ended abnormally ("<name>: <what>"), in order.
std::vector<std::string> ProcessErrors();

// Signal buffers allocated and not yet freed (a leak check).
int LiveSignalBuffers();

// Ends every started process (their blocking receive unwinds) and joins them.
void Shutdown();

}  // namespace ose
