/*
 * Runs message-passing processes as threads of the host program. One mutex guards the process
 * table, the signal queues and the buffer count, and one condition variable announces changes to
 * them. A signal goes from alloc through send into the target's queue and comes out of a receive
 * call, after which the receiver must free it or send it on. Threads not started by StartProcess
 * get a table entry on their first call that needs an identity. Shutdown ends started processes by
 * an exception raised inside their receive.
 */
#include "ose.h"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Header placed before every signal's user area.
struct alignas(std::max_align_t) Header {
    PROCESS sender;
    std::uint32_t size;
};

struct Process {
    std::string name;
    std::deque<SIGNAL*> queue;
    bool alive = true;
    // Set by Shutdown and noticed only inside a receive call, so a process that is computing runs
    // on until it receives or returns.
    bool killed = false;
    std::thread thread;
};

struct Kernel {
    std::mutex mutex;
    std::condition_variable changed;
    std::map<PROCESS, std::unique_ptr<Process>> processes;
    PROCESS next_pid = 0x10001;
    std::vector<std::string> errors;
    int live_buffers = 0;
};

Kernel& kernel()
{
    static Kernel* k = new Kernel;  // outlives every process thread
    return *k;
}

// 0 marks a thread that has no process yet; pids are handed out from 0x10001 upwards.
thread_local PROCESS t_current = 0;

// Not derived from std::exception, so a handler for that type in process code does not stop the
// unwinding.
struct ProcessKilled {};

// The signal starts right behind its header, and the header's alignment pads its size so that the
// user area is aligned too.
Header* HeaderOf(SIGNAL* sig) { return reinterpret_cast<Header*>(sig) - 1; }

std::mutex g_console_mutex;
std::string g_console;
bool g_echo = std::getenv("NAND_CONSOLE_ECHO") != nullptr;

// Element 0 is the count of the numbers that follow: {2, 3, 7} accepts signals 3 and 7. A null
// list or a count of 0 accepts any signal.
bool Matches(const SIGSELECT* sel, SIGSELECT no)
{
    if (!sel || sel[0] == 0) return true;
    for (SIGSELECT i = 1; i <= sel[0]; ++i)
        if (sel[i] == no) return true;
    return false;
}

SIGNAL* ReceiveImpl(const SIGSELECT* sel, bool bounded, OSTIME timeout_ms)
{
    Kernel& k = kernel();
    // Must come before the lock: attaching takes the same non-recursive mutex.
    PROCESS me = ose::AttachCurrentThread("host");
    std::unique_lock<std::mutex> lock(k.mutex);
    Process& p = *k.processes.at(me);
    // Fixed once, so wake-ups caused by other processes' signals do not lengthen the wait.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    for (;;) {
        if (p.killed) throw ProcessKilled{};
        // Takes the oldest matching signal; those that do not match stay queued in their order for
        // a later receive.
        for (auto it = p.queue.begin(); it != p.queue.end(); ++it) {
            if (Matches(sel, (*it)->sig_no)) {
                SIGNAL* s = *it;
                p.queue.erase(it);
                return s;
            }
        }
        if (bounded) {
            if (k.changed.wait_until(lock, deadline) == std::cv_status::timeout) {
                if (p.killed) throw ProcessKilled{};
                // A signal may have been queued between the timeout and regaining the mutex, so
                // the queue is searched once more before null is returned.
                for (auto it = p.queue.begin(); it != p.queue.end(); ++it) {
                    if (Matches(sel, (*it)->sig_no)) {
                        SIGNAL* s = *it;
                        p.queue.erase(it);
                        return s;
                    }
                }
                return nullptr;
            }
        } else {
            k.changed.wait(lock);
        }
    }
}

}  // namespace

SIGNAL* alloc(std::uint32_t size, SIGSELECT sig_no)
{
    // The buffer must at least hold the signal number written below, even when a smaller size is
    // requested.
    std::uint32_t user = size < sizeof(SIGNAL) ? static_cast<std::uint32_t>(sizeof(SIGNAL)) : size;
    void* raw = std::calloc(1, sizeof(Header) + user);
    if (!raw) std::abort();
    Header* h = static_cast<Header*>(raw);
    h->sender = ose::AttachCurrentThread("host");
    h->size = size;
    SIGNAL* sig = reinterpret_cast<SIGNAL*>(h + 1);
    sig->sig_no = sig_no;
    std::lock_guard<std::mutex> lock(kernel().mutex);
    ++kernel().live_buffers;
    return sig;
}

void send(SIGNAL** sig, PROCESS to)
{
    Kernel& k = kernel();
    // Stamped again on every send, so a forwarded signal names its forwarder and not its
    // allocator.
    HeaderOf(*sig)->sender = ose::AttachCurrentThread("host");
    std::lock_guard<std::mutex> lock(k.mutex);
    auto it = k.processes.find(to);
    if (it == k.processes.end() || !it->second->alive) {
        // A signal to a process that is gone is lost, as on the OS.
        std::free(HeaderOf(*sig));
        --k.live_buffers;
    } else {
        it->second->queue.push_back(*sig);
    }
    *sig = nullptr;
    // Processes share this condition variable, so all are woken and each rechecks its own queue;
    // waking just one could pick the wrong process.
    k.changed.notify_all();
}

SIGNAL* receive(const SIGSELECT* sel) { return ReceiveImpl(sel, false, 0); }

PROCESS sender(SIGNAL** sig) { return HeaderOf(*sig)->sender; }

void free_buf(SIGNAL** sig)
{
    if (!sig || !*sig) return;
    std::free(HeaderOf(*sig));
    *sig = nullptr;
    std::lock_guard<std::mutex> lock(kernel().mutex);
    --kernel().live_buffers;
}

void delay(OSTIME milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

extern "C" int dbgprintf(const char* format, ...)
{
    char text[1024];
    va_list args;
    va_start(args, format);
    // Text beyond 1023 characters is cut off, while n still counts the full length.
    int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_console_mutex);
    g_console += text;
    if (g_echo) std::fputs(text, stderr);
    return n;
}

namespace ose {

std::string ConsoleText()
{
    std::lock_guard<std::mutex> lock(g_console_mutex);
    return g_console;
}

void ConsoleClear()
{
    std::lock_guard<std::mutex> lock(g_console_mutex);
    g_console.clear();
}

void ConsoleEcho(bool on) { g_echo = on; }

PROCESS CurrentProcess() { return AttachCurrentThread("host"); }

PROCESS AttachCurrentThread(const char* name)
{
    if (t_current) return t_current;
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.mutex);
    PROCESS pid = k.next_pid++;
    auto p = std::make_unique<Process>();
    p->name = name;
    k.processes[pid] = std::move(p);
    t_current = pid;
    return pid;
}

PROCESS StartProcess(const char* name, void (*entry)())
{
    Kernel& k = kernel();
    std::unique_lock<std::mutex> lock(k.mutex);
    PROCESS pid = k.next_pid++;
    auto p = std::make_unique<Process>();
    p->name = name;
    Process* raw = p.get();
    k.processes[pid] = std::move(p);
    // The new thread needs the mutex to finish, so it cannot mark itself dead before its handle is
    // stored.
    raw->thread = std::thread([pid, raw, entry]() {
        t_current = pid;
        std::string failure;
        try {
            entry();
        } catch (const ProcessKilled&) {
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (...) {
            failure = "unhandled error";
        }
        Kernel& kk = kernel();
        std::lock_guard<std::mutex> l(kk.mutex);
        // Cleared under the same lock that empties the queue, so a later send frees its signal
        // instead of queueing it here.
        raw->alive = false;
        if (!failure.empty()) kk.errors.push_back(raw->name + ": " + failure);
        for (SIGNAL* s : raw->queue) {
            std::free(HeaderOf(s));
            --kk.live_buffers;
        }
        raw->queue.clear();
        kk.changed.notify_all();
    });
    return pid;
}

SIGNAL* receive_w_tmo(OSTIME timeout_ms, const SIGSELECT* sel) { return ReceiveImpl(sel, true, timeout_ms); }

bool ProcessAlive(PROCESS pid)
{
    Kernel& k = kernel();
    std::lock_guard<std::mutex> lock(k.mutex);
    auto it = k.processes.find(pid);
    return it != k.processes.end() && it->second->alive;
}

std::vector<std::string> ProcessErrors()
{
    std::lock_guard<std::mutex> lock(kernel().mutex);
    return kernel().errors;
}

int LiveSignalBuffers()
{
    std::lock_guard<std::mutex> lock(kernel().mutex);
    return kernel().live_buffers;
}

void Shutdown()
{
    Kernel& k = kernel();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(k.mutex);
        for (auto& entry : k.processes) {
            if (!entry.second->thread.joinable()) continue;  // the host's own threads stay
            entry.second->killed = true;
            threads.push_back(std::move(entry.second->thread));
        }
        k.changed.notify_all();
    }
    // Joined without the mutex, because an ending process locks it to clean up.
    for (auto& t : threads) t.join();
    std::lock_guard<std::mutex> lock(k.mutex);
    // Started processes emptied their own queues on exit; this also frees signals still waiting
    // for attached host threads.
    for (auto& entry : k.processes) {
        for (SIGNAL* s : entry.second->queue) {
            std::free(HeaderOf(s));
            --k.live_buffers;
        }
        entry.second->queue.clear();
    }
}

}  // namespace ose
