// OSE services as the load module sees them, over threads on this machine.
//
// Processes are threads with a mailbox. Signal buffers belong to one process
// at a time: alloc gives the buffer to the caller, send hands it to the
// receiver, free_buf returns it. Word 0 of every buffer is the signal number
// in the board's byte order; each user declares its own `union SIGNAL` of
// signal layouts, whose first member is that word.
//
// The module's main process never returns. Tests and the job runner end it
// with ose::ProcessKill, which unwinds it from its blocking OSE call with an
// exception of this layer's own type (ose::ProcessKilled) that no code of the
// system catches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

typedef uint32_t SIGSELECT;
typedef uint32_t PROCESS;
typedef uint32_t OSBUFSIZE;
typedef uint32_t OSTIME;

union SIGNAL;
#define NIL (static_cast<union SIGNAL*>(nullptr))

// Signals. The `_fl` entry points take the caller's source file and line for
// the OSE error handler; the plain ones pass no file information.
union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo);
union SIGNAL* receive_fl(const SIGSELECT* sel, const char* file, int line);
void send_fl(union SIGNAL** sig, PROCESS to, const char* file, int line);
PROCESS sender_fl(union SIGNAL** sig, const char* file, int line);
void free_buf_fl(union SIGNAL** sig, const char* file, int line);
void stop_fl(PROCESS pid, const char* file, int line);

union SIGNAL* receive(const SIGSELECT* sel);
void send(union SIGNAL** sig, PROCESS to);
PROCESS sender(union SIGNAL** sig);
void free_buf(union SIGNAL** sig);
void stop(PROCESS pid);

// Waits up to `ms` milliseconds of real time for a matching signal (0 polls);
// NIL when none came. Only the host side of tests uses it, so that a module
// that never answers fails a test instead of hanging it.
union SIGNAL* receive_w_tmo(OSTIME ms, const SIGSELECT* sel);

PROCESS current_process();
// Signal number (word 0) and size of a buffer the caller holds.
SIGSELECT sig_no(union SIGNAL* sig);
OSBUFSIZE sigsize(union SIGNAL** sig);

// Timed wait: advances the virtual clock by `ms` milliseconds.
void delay(OSTIME ms);

// Heap.
void* heap_alloc(size_t size);
void heap_free(void* p);

// Debug console.
int dbgprintf(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

namespace ose {

// The unwinding that ends a process; deliberately not a std::exception.
struct ProcessKilled {};

// Misuse of the OSE services (a buffer the caller does not own, a signal call
// from a thread that is no process, ...). On the board the OSE error handler
// would stop the module.
class OseError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

// Starts a process running `entry` on a thread of its own.
PROCESS ProcessCreate(const char* name, std::function<void()> entry);
// Ends a process: it unwinds at its current or next blocking OSE call
// (receive, stop, delay). Waits until its thread has finished.
void ProcessKill(PROCESS pid);
bool ProcessAlive(PROCESS pid);
// What ended a process other than ProcessKill or a normal return, or "".
std::string ProcessFailure(PROCESS pid);
size_t MailboxCount(PROCESS pid);
// Waits until the process has nothing left to do: it waits in receive with
// nothing sent to it since, has stopped itself, or has ended. False when that
// did not come within `ms`. Lets one process hand over to another and go on
// only once the other is done, so that their debug-console text and clock
// advances come in one order on every run.
bool ProcessIdleWait(PROCESS pid, OSTIME ms);

// Makes the calling thread a process for its lifetime (the host side of a
// test or of the job runner).
class ScopedProcess {
 public:
  explicit ScopedProcess(const char* name);
  ~ScopedProcess();
  ScopedProcess(const ScopedProcess&) = delete;
  ScopedProcess& operator=(const ScopedProcess&) = delete;
  PROCESS Pid() const { return m_pid; }

 private:
  PROCESS m_pid;
};

// Accounting for tests.
size_t LiveSignalCount();
size_t HeapLiveCount();

// Debug console: everything dbgprintf printed since the last clear.
std::string DebugText();
void DebugClear();
// Also copy each line to standard error (off by default).
void DebugEcho(bool on);

// A load module: its initialisers run in order on the loader's thread, then
// its main process starts.
struct LoadModule {
  const char* name;
  void (*const* initialisers)();
  size_t initialiser_count;
  void (*main_process)();
};
PROCESS LoadModuleStart(const LoadModule& lm);

}  // namespace ose
