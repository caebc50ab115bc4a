/*
 * Models processes as threads with a mailbox and passes ownership of signal buffers between them.
 * A thread-local pointer tells a service which process is calling, and a shared table finds the
 * others by number. Sending queues the buffer under the receiver's lock and wakes it; receiving
 * scans the queue in arrival order and sleeps until something matches. Killing sets a flag that
 * the blocking calls turn into an exception, then joins the thread and frees what is left in the
 * mailbox. The live-buffer lock may be taken while a process lock is held, never the other way
 * round.
 */
#include "platform/ose.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <unordered_set>

#include "platform/byteorder.h"
#include "platform/clock.h"

namespace {

// Header in front of every signal buffer's payload.
struct alignas(16) SigHdr {
  // The four 32-bit fields fill exactly 16 bytes, so the payload right behind them starts on a
  // 16-byte boundary too.
  uint32_t magic;
  PROCESS owner;
  PROCESS from;
  OSBUFSIZE size;
};
constexpr uint32_t kSigMagic = 0x51A7B0F5u;

struct Proc {
  PROCESS pid = 0;
  std::string name;
  std::mutex m;
  std::condition_variable cv;
  // Tells watchers that the process went idle or ended.
  std::condition_variable idle_cv;
  // In arrival order. The process already owns these buffers, so whoever empties the queue must
  // release them.
  std::deque<SigHdr*> mailbox;
  // Waiting in receive or stopped, and nothing has been sent to it since.
  bool idle = false;
  bool killed = false;
  // Once set, Take hands out nothing, though senders can still queue signals.
  bool stopped = false;
  bool finished = false;
  std::string failure;
  std::thread thread;
};

std::mutex g_procs_m;
// Entries stay after a process ends, so its failure text remains readable and raw pointers to it
// stay valid until the program exits.
std::map<PROCESS, std::shared_ptr<Proc>> g_procs;
PROCESS g_next_pid = 0x10001;
// Null on a thread that is no process; Self turns that into an OseError.
thread_local Proc* t_self = nullptr;

std::mutex g_sig_m;
std::unordered_set<SigHdr*> g_live_sigs;

std::atomic<size_t> g_heap_live{0};

std::mutex g_dbg_m;
std::string g_dbg;
bool g_dbg_echo = false;

const char* FileOr(const char* file) { return file ? file : "file_info_unavailable"; }

[[noreturn]] void Fail(const std::string& what, const char* file, int line) {
  throw ose::OseError(what + " (" + FileOr(file) + " line " + std::to_string(line) + ")");
}

Proc& Self(const char* call, const char* file, int line) {
  if (!t_self) Fail(std::string(call) + " called from a thread that is no OSE process", file, line);
  return *t_self;
}

std::shared_ptr<Proc> Find(PROCESS pid) {
  std::lock_guard<std::mutex> lk(g_procs_m);
  auto it = g_procs.find(pid);
  return it == g_procs.end() ? nullptr : it->second;
}

SigHdr* HdrOf(union SIGNAL* sig) { return reinterpret_cast<SigHdr*>(sig) - 1; }
union SIGNAL* PayloadOf(SigHdr* h) { return reinterpret_cast<union SIGNAL*>(h + 1); }

// The header of a buffer the calling process owns; anything else is misuse.
SigHdr* Owned(union SIGNAL** sig, const char* call, const char* file, int line) {
  Proc& self = Self(call, file, line);
  if (!sig || !*sig) Fail(std::string(call) + " of NIL", file, line);
  SigHdr* h = HdrOf(*sig);
  {
    std::lock_guard<std::mutex> lk(g_sig_m);
    // The lookup comes before the header is read, because a stale or foreign pointer may have no
    // readable header in front of it.
    if (!g_live_sigs.count(h)) Fail(std::string(call) + " of a pointer that is no live signal buffer", file, line);
  }
  if (h->owner != self.pid) Fail(std::string(call) + " of a signal the caller does not own", file, line);
  return h;
}

void Release(SigHdr* h) {
  {
    std::lock_guard<std::mutex> lk(g_sig_m);
    g_live_sigs.erase(h);
  }
  h->magic = 0;
  ::operator delete(h, std::align_val_t(alignof(SigHdr)));
}

SIGSELECT NumberOf(SigHdr* h) { return LoadBE32(reinterpret_cast<const uint8_t*>(h + 1)); }

// Word 0 of the selection is a signed count kept in an unsigned word. {2, 3, 4} takes signals 3
// and 4; {-1, 4} takes everything but 4; a null list or a count of 0 takes anything.
bool Matches(const SIGSELECT* sel, SIGSELECT no) {
  if (!sel) return true;
  int32_t n = static_cast<int32_t>(sel[0]);
  if (n == 0) return true;
  bool listed = false;
  int32_t count = n > 0 ? n : -n;
  for (int32_t i = 1; i <= count; ++i)
    if (sel[i] == no) listed = true;
  return n > 0 ? listed : !listed;  // a negative count selects all but those listed
}

void DrainMailbox(Proc& p) {
  std::deque<SigHdr*> left;
  {
    std::lock_guard<std::mutex> lk(p.m);
    left.swap(p.mailbox);
  }
  for (SigHdr* h : left) Release(h);
}

// First queued signal that matches, taken out of the mailbox; NIL if none.
// Caller holds self.m.
union SIGNAL* Take(Proc& self, const SIGSELECT* sel) {
  if (self.stopped) return NIL;
  for (auto it = self.mailbox.begin(); it != self.mailbox.end(); ++it) {
    if (Matches(sel, NumberOf(*it))) {
      SigHdr* h = *it;
      self.mailbox.erase(it);
      return PayloadOf(h);
    }
  }
  return NIL;
}

// Waits for a matching signal; `until` NULL = for ever.
union SIGNAL* Receive(Proc& self, const SIGSELECT* sel, const std::chrono::steady_clock::time_point* until) {
  std::unique_lock<std::mutex> lk(self.m);
  for (;;) {
    // Checked on every turn before the queue, so a killed process unwinds even when a matching
    // signal is waiting.
    if (self.killed) throw ose::ProcessKilled{};
    if (union SIGNAL* s = Take(self, sel)) return s;
    // Nothing matched, so the process counts as idle. A signal that does not match clears the flag
    // in send_fl and wakes the loop, which comes back here and sets it again.
    self.idle = true;
    self.idle_cv.notify_all();
    bool timedOut = false;
    if (!until)
      self.cv.wait(lk);
    else
      timedOut = self.cv.wait_until(lk, *until) == std::cv_status::timeout;
    self.idle = false;
    if (timedOut) {
      if (self.killed) throw ose::ProcessKilled{};
      // A last look under the lock, as a signal may have arrived while the wait ran out. With 0 ms
      // the deadline has already passed, which makes the call a poll.
      return Take(self, sel);
    }
  }
}

// Ends every process still running when the program exits, so that a test
// that stopped early does not leave a joinable thread behind.
struct ProcessReaper {
  // g_reaper is defined after the globals above, so it is destroyed first, while the table and the
  // locks still exist. The pids are copied out because ProcessKill takes g_procs_m itself and
  // would deadlock if it were still held.
  ~ProcessReaper() {
    std::vector<PROCESS> pids;
    {
      std::lock_guard<std::mutex> lk(g_procs_m);
      for (auto& kv : g_procs)
        if (kv.second->thread.joinable()) pids.push_back(kv.first);
    }
    for (PROCESS pid : pids) ose::ProcessKill(pid);
  }
} g_reaper;

}  // namespace

union SIGNAL* alloc(OSBUFSIZE size, SIGSELECT signo) {
  Proc& self = Self("alloc", nullptr, 0);
  // The signal number must fit: a request for 2 bytes gets 4, while the header keeps 2 and sigsize
  // reports that.
  OSBUFSIZE payload = size < sizeof(SIGSELECT) ? static_cast<OSBUFSIZE>(sizeof(SIGSELECT)) : size;
  void* mem = ::operator new(sizeof(SigHdr) + payload, std::align_val_t(alignof(SigHdr)));
  SigHdr* h = static_cast<SigHdr*>(mem);
  h->magic = kSigMagic;
  h->owner = self.pid;
  h->from = self.pid;
  h->size = size;
  std::memset(h + 1, 0, payload);
  StoreBE32(reinterpret_cast<uint8_t*>(h + 1), signo);
  {
    std::lock_guard<std::mutex> lk(g_sig_m);
    g_live_sigs.insert(h);
  }
  return PayloadOf(h);
}

union SIGNAL* receive_fl(const SIGSELECT* sel, const char* file, int line) {
  return Receive(Self("receive", file, line), sel, nullptr);
}

union SIGNAL* receive_w_tmo(OSTIME ms, const SIGSELECT* sel) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  return Receive(Self("receive_w_tmo", nullptr, 0), sel, &until);
}

// The caller's pointer becomes NIL whether or not the signal arrives. Misuse throws in Owned first
// and leaves the pointer as it was.
void send_fl(union SIGNAL** sig, PROCESS to, const char* file, int line) {
  SigHdr* h = Owned(sig, "send", file, line);
  *sig = NIL;
  std::shared_ptr<Proc> dest = Find(to);
  if (!dest) {
    Release(h);  // to a process that is gone: the signal is lost
    return;
  }
  std::lock_guard<std::mutex> lk(dest->m);
  // Tested under the lock that guards both flags, so nothing is queued any more once ProcessKill
  // or the ScopedProcess destructor goes on to drain the mailbox.
  if (dest->finished || dest->killed) {
    Release(h);
    return;
  }
  h->from = t_self->pid;
  h->owner = to;
  dest->mailbox.push_back(h);
  // Cleared by the sender, not by the woken thread: a ProcessIdleWait right after the send would
  // otherwise see the old idle state and return too early.
  dest->idle = false;
  dest->cv.notify_all();
}

PROCESS sender_fl(union SIGNAL** sig, const char* file, int line) { return Owned(sig, "sender", file, line)->from; }

void free_buf_fl(union SIGNAL** sig, const char* file, int line) {
  SigHdr* h = Owned(sig, "free_buf", file, line);
  *sig = NIL;
  Release(h);
}

void stop_fl(PROCESS pid, const char* file, int line) {
  Proc& self = Self("stop", file, line);
  if (pid == self.pid) {
    std::unique_lock<std::mutex> lk(self.m);
    self.stopped = true;
    self.idle = true;
    self.idle_cv.notify_all();
    // Stopping oneself parks the thread for good: only ProcessKill ends this wait, and then by
    // exception.
    self.cv.wait(lk, [&] { return self.killed; });
    throw ose::ProcessKilled{};
  }
  std::shared_ptr<Proc> p = Find(pid);
  if (!p) Fail("stop of an unknown process", file, line);
  std::lock_guard<std::mutex> lk(p->m);
  // The other process is not interrupted; it runs on, but its receives find nothing from now on.
  p->stopped = true;
}

union SIGNAL* receive(const SIGSELECT* sel) { return receive_fl(sel, nullptr, 0); }
void send(union SIGNAL** sig, PROCESS to) { send_fl(sig, to, nullptr, 0); }
PROCESS sender(union SIGNAL** sig) { return sender_fl(sig, nullptr, 0); }
void free_buf(union SIGNAL** sig) { free_buf_fl(sig, nullptr, 0); }
void stop(PROCESS pid) { stop_fl(pid, nullptr, 0); }

PROCESS current_process() { return Self("current_process", nullptr, 0).pid; }

SIGSELECT sig_no(union SIGNAL* sig) {
  union SIGNAL* s = sig;
  return NumberOf(Owned(&s, "sig_no", nullptr, 0));
}

OSBUFSIZE sigsize(union SIGNAL** sig) { return Owned(sig, "sigsize", nullptr, 0)->size; }

void delay(OSTIME ms) {
  // Widened before multiplying: 5000 ms are 5000000000 ns, more than 32 bits hold.
  vclock::AdvanceNs(static_cast<uint64_t>(ms) * 1000000u);
  // A thread that is no process may call this too. For a process it is a point to unwind, so a
  // loop of delays can be killed.
  if (t_self) {
    std::lock_guard<std::mutex> lk(t_self->m);
    if (t_self->killed) throw ose::ProcessKilled{};
  }
}

void* heap_alloc(size_t size) {
  // malloc(0) may return null, which would look like a failure; asking for one byte avoids that.
  void* p = std::malloc(size ? size : 1);
  if (p) g_heap_live.fetch_add(1);
  return p;
}

void heap_free(void* p) {
  if (!p) return;
  g_heap_live.fetch_sub(1);
  std::free(p);
}

int dbgprintf(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  // The measuring pass uses up ap, so the printing pass needs its own copy.
  va_list ap2;
  va_copy(ap2, ap);
  int n = std::vsnprintf(nullptr, 0, fmt, ap);
  va_end(ap);
  std::string text;
  if (n > 0) {
    // One more for the terminator vsnprintf writes, cut off again below: for "abc", n is 3 and the
    // buffer 4.
    text.resize(static_cast<size_t>(n) + 1);
    std::vsnprintf(&text[0], text.size(), fmt, ap2);
    text.resize(static_cast<size_t>(n));
  }
  va_end(ap2);
  std::lock_guard<std::mutex> lk(g_dbg_m);
  g_dbg += text;
  if (g_dbg_echo) std::fputs(text.c_str(), stderr);
  return n;
}

namespace ose {

PROCESS ProcessCreate(const char* name, std::function<void()> entry) {
  auto p = std::make_shared<Proc>();
  p->name = name ? name : "";
  {
    std::lock_guard<std::mutex> lk(g_procs_m);
    p->pid = g_next_pid++;
    g_procs[p->pid] = p;
  }
  Proc* raw = p.get();
  p->thread = std::thread([raw, entry = std::move(entry)] {
    t_self = raw;
    // Stays empty when the entry returns or is killed, so a text here means that some other
    // exception ended the process.
    std::string failure;
    try {
      entry();
    } catch (const ProcessKilled&) {
    } catch (const std::exception& e) {
      failure = e.what();
    } catch (...) {
      failure = "unknown exception";
    }
    std::lock_guard<std::mutex> lk(raw->m);
    raw->failure = failure;
    raw->finished = true;
    raw->idle_cv.notify_all();
  });
  return p->pid;
}

void ProcessKill(PROCESS pid) {
  std::shared_ptr<Proc> p = Find(pid);
  if (!p) return;
  {
    std::lock_guard<std::mutex> lk(p->m);
    p->killed = true;
    p->cv.notify_all();
  }
  // Joined without holding p->m, which the thread needs in order to unwind and mark itself
  // finished. A ScopedProcess has no thread here and a second kill finds none joinable; a process
  // that kills itself cannot join itself and unwinds at its next blocking call.
  if (p->thread.joinable() && p->thread.get_id() != std::this_thread::get_id()) p->thread.join();
  DrainMailbox(*p);
}

bool ProcessAlive(PROCESS pid) {
  std::shared_ptr<Proc> p = Find(pid);
  if (!p) return false;
  std::lock_guard<std::mutex> lk(p->m);
  return !p->finished && !p->killed;
}

std::string ProcessFailure(PROCESS pid) {
  std::shared_ptr<Proc> p = Find(pid);
  if (!p) return "";
  std::lock_guard<std::mutex> lk(p->m);
  return p->failure;
}

bool ProcessIdleWait(PROCESS pid, OSTIME ms) {
  std::shared_ptr<Proc> p = Find(pid);
  // A process waiting for itself would never see itself idle, and an unknown pid has nothing left
  // to do.
  if (!p || p.get() == t_self) return true;
  std::unique_lock<std::mutex> lk(p->m);
  return p->idle_cv.wait_for(lk, std::chrono::milliseconds(ms), [&] { return p->idle || p->finished || p->killed; });
}

size_t MailboxCount(PROCESS pid) {
  std::shared_ptr<Proc> p = Find(pid);
  if (!p) return 0;
  std::lock_guard<std::mutex> lk(p->m);
  return p->mailbox.size();
}

ScopedProcess::ScopedProcess(const char* name) {
  // t_self holds one process per thread; a second scope would replace the first and leave null
  // behind.
  if (t_self) throw OseError("thread is already an OSE process");
  auto p = std::make_shared<Proc>();
  p->name = name ? name : "";
  {
    std::lock_guard<std::mutex> lk(g_procs_m);
    p->pid = g_next_pid++;
    g_procs[p->pid] = p;
  }
  t_self = p.get();
  m_pid = p->pid;
}

ScopedProcess::~ScopedProcess() {
  std::shared_ptr<Proc> p = Find(m_pid);
  if (p) {
    {
      std::lock_guard<std::mutex> lk(p->m);
      p->finished = true;
    }
    DrainMailbox(*p);
  }
  t_self = nullptr;
}

size_t LiveSignalCount() {
  std::lock_guard<std::mutex> lk(g_sig_m);
  return g_live_sigs.size();
}

size_t HeapLiveCount() { return g_heap_live.load(); }

std::string DebugText() {
  std::lock_guard<std::mutex> lk(g_dbg_m);
  return g_dbg;
}

void DebugClear() {
  std::lock_guard<std::mutex> lk(g_dbg_m);
  g_dbg.clear();
}

void DebugEcho(bool on) {
  std::lock_guard<std::mutex> lk(g_dbg_m);
  g_dbg_echo = on;
}

PROCESS LoadModuleStart(const LoadModule& lm) {
  // Runs before the process exists, so the main process finds this work done; a service called
  // from here sees the loader as its caller.
  for (size_t i = 0; i < lm.initialiser_count; ++i) lm.initialisers[i]();
  return ProcessCreate(lm.name, lm.main_process);
}

}  // namespace ose
