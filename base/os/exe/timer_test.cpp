#include "base/os/exe/timer.h"

#include <vector>

#include "base/os/exe/simclock_testutil.h"
#include "base/rtl/log.h"

namespace {

struct TimerLog {
  TestSignal signal;
  std::vector<u32> runTimes;
  s32 answer = 0;
  ExeTimer* timer = nullptr;
  bool deleteSelf = false;
  s32 rearmTo = EXE_TIMER_STOP;
};

s32 RecordingTimer(unsigned_ptr userData) {
  TimerLog* log = reinterpret_cast<TimerLog*>(userData);
  if (log->deleteSelf)
    ExeTimerDelete(log->timer, 0);
  if (log->rearmTo != EXE_TIMER_STOP)
    ExeTimerSet(log->timer, log->rearmTo, 0);
  s32 answer = 0;
  log->signal.Update([&] {
    log->runTimes.push_back(ExeTimeGetMs());
    answer = log->answer;
  });
  return answer;
}

class ExeTimers : public SimClockTest {
 protected:
  size_t Runs(TimerLog* log) {
    std::lock_guard<std::mutex> lock(log->signal.Lock());
    return log->runTimes.size();
  }
  void WaitForRuns(TimerLog* log, size_t runs) {
    ASSERT_TRUE(log->signal.WaitFor([&] { return log->runTimes.size() >= runs; }));
  }
  // A timer due at once whose run shows that the timer thread has made a
  // full pass since the call. Before moving the clock, tests wait until the
  // timer thread waits for its next timer (SysClockAwaitWaiters), so that a
  // procedure that has just run has been rescheduled.
  void Probe() {
    TimerLog probe;
    probe.answer = EXE_TIMER_STOP;
    ExeTimerCreate(&probe.timer, RecordingTimer, 0, reinterpret_cast<unsigned_ptr>(&probe),
                   nullptr);
    WaitForRuns(&probe, 1);
    ExeTimerDelete(probe.timer, EXE_TIMER_DELETE_WAIT);
  }
};

TEST_F(ExeTimers, RescheduleByReturningTheNextDelay) {
  TimerLog log;
  log.answer = 500;
  const u32 start = ExeTimeGetMs();
  ExeTimerCreate(&log.timer, RecordingTimer, 0, reinterpret_cast<unsigned_ptr>(&log), nullptr);
  WaitForRuns(&log, 1);
  SysClockAwaitWaiters(1);
  SysClockAdvance(499);
  Probe();
  EXPECT_EQ(Runs(&log), 1u) << "not due before 500 ms";
  SysClockAwaitWaiters(1);
  SysClockAdvance(1);
  WaitForRuns(&log, 2);
  SysClockAwaitWaiters(1);
  SysClockAdvance(500);
  WaitForRuns(&log, 3);
  EXPECT_EQ(log.runTimes[0] - start, 0u);
  EXPECT_EQ(log.runTimes[1] - start, 500u);
  EXPECT_EQ(log.runTimes[2] - start, 1000u);
  ExeTimerDelete(log.timer, EXE_TIMER_DELETE_WAIT);
}

TEST_F(ExeTimers, DeletedFromInsideItsOwnProcedureNeverRunsAgain) {
  TimerLog log;
  log.answer = 100;
  log.deleteSelf = true;
  ExeTimerCreate(&log.timer, RecordingTimer, 0, reinterpret_cast<unsigned_ptr>(&log), nullptr);
  WaitForRuns(&log, 1);
  SysClockAdvance(1000);
  Probe();
  EXPECT_EQ(Runs(&log), 1u);
}

TEST_F(ExeTimers, NegativeDelayIsLoggedOnceAndTakenAsTwoMinutes) {
  LogQueue* logQ = LogQueueCreate(0);
  TimerLog log;
  log.answer = -2;
  const u32 start = ExeTimeGetMs();
  ExeTimerCreate(&log.timer, RecordingTimer, 0, reinterpret_cast<unsigned_ptr>(&log), nullptr);
  WaitForRuns(&log, 1);
  SysClockAwaitWaiters(1);
  SysClockAdvance(119999);
  Probe();
  EXPECT_EQ(Runs(&log), 1u);
  SysClockAwaitWaiters(1);
  SysClockAdvance(1);
  WaitForRuns(&log, 2);
  EXPECT_EQ(log.runTimes[1] - start, 120000u);
  ExeTimerDelete(log.timer, EXE_TIMER_DELETE_WAIT);
  int warnings = 0;
  u32 severity;
  while (const char16_t* text = LogQueueGet(logQ, &severity)) {
    if (std::u16string(text).find(u"ExeTimer: negative sleep from") == 0)
      ++warnings;
  }
  EXPECT_EQ(warnings, 1);
  LogQueueDestroy(logQ);
}

TEST_F(ExeTimers, SetEarlierOnlyEverMovesATimerForward) {
  struct Case {
    s32 armedIn;
    s32 setTo;
    u32 flags;
    u32 expectedDue;
  } cases[] = {
      {5, 10, EXE_TIMER_SET_EARLIER, 5},
      {50, 10, EXE_TIMER_SET_EARLIER, 10},
      {5, 10, 0, 10},
      {EXE_TIMER_STOP, 10, EXE_TIMER_SET_EARLIER, 10},  // unarmed: armed as asked
  };
  for (const Case& c : cases) {
    TimerLog log;
    log.answer = EXE_TIMER_STOP;
    const u32 start = ExeTimeGetMs();
    ExeTimerCreate(&log.timer, RecordingTimer, c.armedIn, reinterpret_cast<unsigned_ptr>(&log),
                   nullptr);
    ExeTimerSet(log.timer, c.setTo, c.flags);
    for (u32 step = 0; step < 60 && Runs(&log) == 0; ++step) {
      SysClockAwaitWaiters(1);
      SysClockAdvance(1);
      Probe();
    }
    ASSERT_EQ(Runs(&log), 1u);
    EXPECT_EQ(log.runTimes[0] - start, c.expectedDue) << c.armedIn << " set " << c.setTo;
    ExeTimerDelete(log.timer, EXE_TIMER_DELETE_WAIT);
  }
}

TEST_F(ExeTimers, StopFlagWithSetEarlierNeverStops) {
  TimerLog log;
  log.answer = EXE_TIMER_STOP;
  const u32 start = ExeTimeGetMs();
  ExeTimerCreate(&log.timer, RecordingTimer, 20, reinterpret_cast<unsigned_ptr>(&log), nullptr);
  ExeTimerSet(log.timer, EXE_TIMER_STOP, EXE_TIMER_SET_EARLIER);
  SysClockAwaitWaiters(1);
  SysClockAdvance(20);
  WaitForRuns(&log, 1);
  EXPECT_EQ(log.runTimes[0] - start, 20u);
  ExeTimerDelete(log.timer, EXE_TIMER_DELETE_WAIT);
}

TEST_F(ExeTimers, ReArmingItselfKeepsTheEarlierTime) {
  TimerLog log;
  log.answer = 300;
  log.rearmTo = 700;  // later than the answer: the answer wins
  const u32 start = ExeTimeGetMs();
  ExeTimerCreate(&log.timer, RecordingTimer, 0, reinterpret_cast<unsigned_ptr>(&log), nullptr);
  WaitForRuns(&log, 1);
  log.signal.Update([&] { log.rearmTo = EXE_TIMER_STOP; });
  SysClockAwaitWaiters(1);
  SysClockAdvance(300);
  WaitForRuns(&log, 2);
  EXPECT_EQ(log.runTimes[1] - start, 300u);
  ExeTimerDelete(log.timer, EXE_TIMER_DELETE_WAIT);
}

}  // namespace
