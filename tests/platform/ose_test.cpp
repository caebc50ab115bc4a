/*
 * Exercises the process and signal layer: a buffer is made with alloc, handed over with send,
 * picked from a mailbox by receive and released with free_buf. Tests that exchange signals first
 * give the test itself a process through ScopedProcess, and peers started with ProcessCreate are
 * killed before the test ends. Teardown expects no live signal, so a buffer left behind fails the
 * test that lost it. The debug text and g_order are shared between processes and are set up before
 * use.
 */
#include "platform/ose.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/byteorder.h"
#include "platform/clock.h"

union SIGNAL {
  // Overlays the first field of word, so the number can be read before the receiver knows which
  // layout the signal has.
  BE32 sig_no;
  struct {
    BE32 sig_no;
    BE32 value;
  } word;
};

namespace {

constexpr OSTIME kWaitMs = 5000;

union SIGNAL* Make(SIGSELECT no, uint32_t value) {
  // The caller owns the result until it passes it to send or free_buf. The size given here is what
  // sigsize reports later.
  union SIGNAL* s = alloc(sizeof(s->word), no);
  s->word.value = value;
  return s;
}

// A process that answers every signal with the same number plus 100 and the
// value it carried; signal 99 makes it wait for signal 7 only first.
void EchoProcess() {
  // A selection starts with its count: {0} takes any signal, {1, 7} takes 7 alone, and a negative
  // count takes everything but the numbers listed.
  static const SIGSELECT any[] = {0};
  static const SIGSELECT only7[] = {1, 7};
  for (;;) {
    union SIGNAL* in = receive(any);
    // Signal 99 itself gets no answer; the reply below belongs to the 7 that ends the wait.
    if (in->sig_no == 99) {
      free_buf(&in);
      in = receive(only7);
    }
    union SIGNAL* out = Make(in->sig_no + 100, in->word.value);
    // Has to be asked before free_buf, which releases the buffer and sets the pointer to NIL.
    PROCESS to = sender(&in);
    free_buf(&in);
    send(&out, to);
  }
}

struct OseTest : ::testing::Test {
  // Runs after the test body's locals are destroyed, so a ScopedProcess declared there has already
  // ended when the signals are counted.
  void TearDown() override { EXPECT_EQ(ose::LiveSignalCount(), 0u); }
};

TEST_F(OseTest, SendHandsTheBufferOverAndSenderNamesTheSender) {
  ose::ScopedProcess host("host");
  PROCESS echo = ose::ProcessCreate("echo", EchoProcess);

  union SIGNAL* s = Make(5, 0xA5A5);
  send(&s, echo);
  EXPECT_EQ(s, NIL);

  static const SIGSELECT sel[] = {1, 105};
  union SIGNAL* r = receive_w_tmo(kWaitMs, sel);
  ASSERT_NE(r, NIL);
  EXPECT_EQ(r->word.value, 0xA5A5u);
  EXPECT_EQ(sender(&r), echo);
  EXPECT_EQ(sigsize(&r), sizeof(r->word));
  free_buf(&r);
  EXPECT_EQ(r, NIL);

  ose::ProcessKill(echo);
  EXPECT_FALSE(ose::ProcessAlive(echo));
  EXPECT_EQ(ose::ProcessFailure(echo), "");
}

TEST_F(OseTest, ASignalTheSelectionRefusesStaysQueuedAndIsServedLater) {
  ose::ScopedProcess host("host");
  PROCESS echo = ose::ProcessCreate("echo", EchoProcess);

  union SIGNAL* s = Make(99, 0);
  send(&s, echo);
  s = Make(4, 40);  // queued while the echo waits for 7 only
  send(&s, echo);
  s = Make(7, 70);
  send(&s, echo);

  static const SIGSELECT any[] = {0};
  std::vector<uint32_t> order;
  for (int i = 0; i < 2; ++i) {
    union SIGNAL* r = receive_w_tmo(kWaitMs, any);
    ASSERT_NE(r, NIL);
    order.push_back(r->sig_no);
    free_buf(&r);
  }
  // 7 is answered first because the echo waits for it alone; 4 stays in the mailbox and is served
  // on the next turn.
  EXPECT_EQ(order, (std::vector<uint32_t>{107, 104}));
  ose::ProcessKill(echo);
}

TEST_F(OseTest, ReceiveTakesTheFirstMatchAndLeavesTheRest) {
  ose::ScopedProcess host("host");
  PROCESS me = current_process();
  for (SIGSELECT no : {1u, 2u, 3u, 2u}) {
    union SIGNAL* s = Make(no, no * 10);
    send(&s, me);
  }
  static const SIGSELECT two[] = {1, 2};
  static const SIGSELECT notTwo[] = {static_cast<SIGSELECT>(-1), 2};
  static const SIGSELECT any[] = {0};

  // The mailbox holds 1, 2, 3, 2. Selecting 2 passes over the 1 and takes the earlier 2; refusing
  // 2 then takes the 1, which leaves 3, 2 in their order of arrival.
  union SIGNAL* r = receive(two);
  EXPECT_EQ(r->sig_no, 2u);
  free_buf(&r);
  r = receive(notTwo);
  EXPECT_EQ(r->sig_no, 1u);
  free_buf(&r);
  EXPECT_EQ(ose::MailboxCount(me), 2u);
  r = receive(any);
  EXPECT_EQ(r->sig_no, 3u);
  free_buf(&r);
  r = receive(any);
  EXPECT_EQ(r->sig_no, 2u);
  free_buf(&r);
  // With a wait of 0 an empty mailbox answers NIL at once.
  EXPECT_EQ(receive_w_tmo(0, any), NIL);
}

TEST_F(OseTest, BuffersCanOnlyBeUsedByTheirOwner) {
  ose::ScopedProcess host("host");
  PROCESS echo = ose::ProcessCreate("echo", EchoProcess);
  union SIGNAL* s = Make(1, 1);
  // send sets only the pointer it is given to NIL, so this second one still holds the old address
  // and can show that ownership has moved.
  union SIGNAL* copy = s;
  send(&s, echo);
  EXPECT_THROW(free_buf(&copy), ose::OseError);  // handed over by send
  union SIGNAL* none = NIL;
  EXPECT_THROW(send(&none, echo), ose::OseError);
  static const SIGSELECT any[] = {0};
  // The echo still answers the first send; its reply is taken and freed so that teardown finds
  // nothing alive.
  union SIGNAL* r = receive_w_tmo(kWaitMs, any);
  ASSERT_NE(r, NIL);
  free_buf(&r);
  ose::ProcessKill(echo);
}

TEST_F(OseTest, SignalCallsNeedAProcess) {
  // There is no ScopedProcess in this test, so the caller has no process to own a buffer.
  EXPECT_THROW(alloc(8, 1), ose::OseError);
  EXPECT_THROW(current_process(), ose::OseError);
}

TEST_F(OseTest, DelayAdvancesTheVirtualClockOnly) {
  uint64_t before = vclock::NowNs();
  delay(10);
  // 10 ms of virtual time in nanoseconds.
  EXPECT_EQ(vclock::NowNs() - before, 10000000u);
}

TEST_F(OseTest, ANeverReturningProcessEndsCleanlyAndItsMailboxIsFreed) {
  ose::ScopedProcess host("host");
  std::atomic<bool> unwound{false};
  // Its destructor runs only if the process's stack is unwound, which shows that killing a process
  // stuck in stop() still cleans up its locals. The flag is read right after ProcessKill, so the
  // unwinding must be over when that call returns.
  struct Guard {
    std::atomic<bool>& flag;
    ~Guard() { flag = true; }
  };
  PROCESS p = ose::ProcessCreate("main", [&] {
    Guard g{unwound};
    stop(current_process());  // as a module's main process ends
  });
  union SIGNAL* s = Make(3, 0);
  send(&s, p);  // queued, never received
  ose::ProcessKill(p);
  EXPECT_TRUE(unwound);
  EXPECT_FALSE(ose::ProcessAlive(p));
  EXPECT_EQ(ose::ProcessFailure(p), "");
}

TEST_F(OseTest, AnExceptionThatEscapesAProcessIsRecorded) {
  PROCESS p = ose::ProcessCreate("bad", [] { throw std::runtime_error("boom"); });
  ose::ProcessKill(p);
  // The exception's text must still be readable by the process's id after the kill.
  EXPECT_EQ(ose::ProcessFailure(p), "boom");
}

// Global because the initialisers are plain functions without arguments. It points at a local
// vector of the test, so the process must be gone before that vector is.
std::vector<int>* g_order;
void InitA() { g_order->push_back(1); }
void InitB() { g_order->push_back(2); }
void ModuleMain() {
  g_order->push_back(3);
  static const SIGSELECT any[] = {0};
  for (;;) {
    union SIGNAL* s = receive(any);
    free_buf(&s);
  }
}

TEST_F(OseTest, LoadModuleRunsItsInitialisersInOrderBeforeItsMainProcess) {
  std::vector<int> order;
  g_order = &order;
  static void (*const inits[])() = {InitA, InitB};
  PROCESS p = ose::LoadModuleStart({"lm", inits, 2, ModuleMain});
  // Killed before the comparison, so nothing can append to the vector while it is read.
  ose::ProcessKill(p);
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(OseTest, DebugConsoleCollectsFormattedText) {
  ose::DebugClear();
  dbgprintf("Error at %s line %d: %s\n", "f.cpp", 12, "text");
  dbgprintf("%s", "");
  EXPECT_EQ(ose::DebugText(), "Error at f.cpp line 12: text\n");
}

// Answers signal 1, then takes its time over closing text before it is idle
// again, as the module's process does after its reply.
void SlowCloser() {
  static const SIGSELECT any[] = {0};
  for (;;) {
    union SIGNAL* in = receive(any);
    union SIGNAL* out = Make(101, 0);
    PROCESS to = sender(&in);
    free_buf(&in);
    send(&out, to);
    // The reply is already out during this pause, so a host that did not wait for idleness would
    // most likely print its line before "closing".
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    dbgprintf("closing\n");
  }
}

TEST_F(OseTest, IdleWaitReturnsOnceTheOtherProcessIsDoneWithWhatItWasSent) {
  ose::ScopedProcess host("host");
  ose::DebugClear();
  PROCESS p = ose::ProcessCreate("closer", SlowCloser);
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    union SIGNAL* s = Make(1, 0);
    send(&s, p);
    static const SIGSELECT reply[] = {1, 101};
    union SIGNAL* r = receive_w_tmo(kWaitMs, reply);
    ASSERT_NE(r, NIL);
    free_buf(&r);
    // Receiving the reply is not enough: the closer still has text to write. Idle means it is back
    // waiting with nothing left to handle, which fixes the order of the lines checked below.
    EXPECT_TRUE(ose::ProcessIdleWait(p, kWaitMs));
    dbgprintf("host %d\n", round);
  }
  EXPECT_EQ(ose::DebugText(), "closing\nhost 0\nclosing\nhost 1\nclosing\nhost 2\n");
  ose::ProcessKill(p);
  EXPECT_TRUE(ose::ProcessIdleWait(p, 0)) << "an ended process is idle";
}

TEST_F(OseTest, IdleWaitGivesUpOnABusyProcessAndCountsAStoppedOneAsIdle) {
  ose::ScopedProcess host("host");
  std::atomic<bool> release{false};
  PROCESS busy = ose::ProcessCreate("busy", [&] {
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop(current_process());
  });
  // The process loops until release is set, so the 20 ms run out and the answer is false.
  EXPECT_FALSE(ose::ProcessIdleWait(busy, 20));
  release = true;
  // Now it sits in stop(): still alive, but counted as idle.
  EXPECT_TRUE(ose::ProcessIdleWait(busy, kWaitMs));
  ose::ProcessKill(busy);
}

TEST_F(OseTest, HeapCountsLiveBlocks) {
  size_t before = ose::HeapLiveCount();
  void* p = heap_alloc(100);
  EXPECT_EQ(ose::HeapLiveCount(), before + 1);
  heap_free(p);
  // Freeing null must not count as a release, or the total would end one below where it began.
  heap_free(nullptr);
  EXPECT_EQ(ose::HeapLiveCount(), before);
}

}  // namespace
