#include "engine/event/event.h"

#include <atomic>
#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "base/os/errdump/errreport.h"
#include "base/rtl/handle.h"
#include "base/rtl/time.h"

#include "engine/event/eventtest_util.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"

namespace {

// ---- Handlers and dispatch ----

std::vector<int> s_order;
void HandlerA(const EventHeader&, const void*) {
  s_order.push_back(1);
}
void HandlerB(const EventHeader&, const void*) {
  s_order.push_back(2);
}
void HandlerFirst(const EventHeader&, const void*) {
  s_order.push_back(0);
}
void HandlerStop(const EventHeader& header, const void*) {
  s_order.push_back(9);
  *header.handled = 1;
}
void HandlerSelfRemove(const EventHeader& header, const void*) {
  s_order.push_back(5);
  EventUnregisterHandler(header.id, &HandlerSelfRemove);
}
void HandlerPostsAgain(const EventHeader& header, const void* record) {
  const u32* words = static_cast<const u32*>(record);
  s_order.push_back(100 + static_cast<int>(words[1]));
  if (words[1] < 2)
    EventPost(EventContextGetActive(), 1, words[1] + 10, nullptr, 0);
}

u32 s_startCount = 0;
std::vector<u8> s_startData;
void (*s_onStart)() = nullptr;
void OnStart(const EventHeader& header, const void* record) {
  ++s_startCount;
  s_startData.assign(static_cast<const u8*>(record), static_cast<const u8*>(record) + header.bytes);
  if (s_onStart)
    s_onStart();
}

class EventContextTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    s_order.clear();
    s_startCount = 0;
    s_onStart = nullptr;
  }

  EventContext* Start(void (*onStart)() = nullptr, const char16_t* recordFile = nullptr) {
    s_onStart = onStart;
    EventContext* context = EventContextCreate(&OnStart, 0, nullptr, recordFile);
    EXPECT_NE(context, nullptr);
    EXPECT_TRUE(Step(context));  // delivers the start event
    return context;
  }

  // Runs `body` with the context active.
  template <class F>
  void Within(EventContext* context, F body) {
    PropContextSet(context->prop);
    body();
    PropContextSet(nullptr);
  }
};

TEST_F(EventContextTest, HandlersRunByPriorityThenRegistrationAndStopWhenHandled) {
  EventContext* context = Start();
  Within(context, [] {
    EventRegisterHandler(EVENT_POST, &HandlerA);
    EventRegisterHandler(EVENT_POST, &HandlerB);
    EventRegisterHandler(EVENT_POST, &HandlerFirst, 1);
    EventRegisterHandler(EVENT_POST, &HandlerSelfRemove);
    EventRegisterHandler(EVENT_POST, &HandlerStop);
    EventRegisterHandler(EVENT_POST, &HandlerA);
  });
  EventPost(context, 1, 7, nullptr, 0);
  EventPost(context, 1, 8, nullptr, 0);
  FakeClock::Advance(16);
  ASSERT_TRUE(Step(context));
  // The second pass no longer has the self-removing handler; the handler
  // after the stopping one never runs.
  EXPECT_EQ(s_order, (std::vector<int>{0, 1, 2, 5, 9, 0, 1, 2, 9}));
}

TEST_F(EventContextTest, RegistrationRefusesTimerIdsAndIdsOutOfRange) {
  EventContext* context = Start();
  Within(context, [] {
    EXPECT_ASSERT(EventRegisterHandler(EVENT_TIMER, &HandlerA), "id != EVENT_TIMER");
    EXPECT_ASSERT(EventRegisterHandler(EVENTS, &HandlerA), "id < EVENTS");
    EXPECT_ASSERT(EventRegisterHandler(EVENT_POST, nullptr), "handler");
  });
  EXPECT_ASSERT(EventRegisterHandler(EVENT_POST, &HandlerA), "context");
}

TEST_F(EventContextTest, EventsPostedDuringAPassArriveInTheNextPassAfterTheOthers) {
  EventContext* context = Start();
  Within(context, [] { EventRegisterHandler(EVENT_POST, &HandlerPostsAgain); });
  EventPost(context, 1, 0, nullptr, 0);
  EventPost(context, 1, 1, nullptr, 0);
  FakeClock::Advance(16);
  ASSERT_TRUE(Step(context));
  EXPECT_EQ(s_order, (std::vector<int>{100, 101}));
  FakeClock::Advance(16);
  ASSERT_TRUE(Step(context));
  EXPECT_EQ(s_order, (std::vector<int>{100, 101, 110, 111}));
}

// The network client posts from its socket and lookup threads while the
// pump dispatches: every post arrives, in the order it was made.
TEST_F(EventContextTest, PostsFromAnotherThreadArriveInOrderWhileThePumpRuns) {
  EventContext* context = Start([] { RegisterRecorderForAll(); });
  constexpr u32 POSTS = 300;
  std::atomic<bool> posted{false};
  std::thread poster([&] {
    for (u32 i = 0; i < POSTS; ++i)
      EXPECT_TRUE(EventPost(context, 1, i, nullptr, 0));
    posted = true;
  });
  bool running = true;
  while (running && !posted) {
    FakeClock::Advance(16);
    running = Step(context);
  }
  poster.join();
  ASSERT_TRUE(running);
  FakeClock::Advance(16);
  ASSERT_TRUE(Step(context));
  auto posts = Seen(EVENT_POST);
  ASSERT_EQ(posts.size(), POSTS);
  for (u32 i = 0; i < POSTS; ++i)
    EXPECT_EQ(Word(posts[i], 1), i) << "post " << i;
}

TEST_F(EventContextTest, PostCarriesItsHeaderAndDataAndFailsAfterQuit) {
  EventContext* context = Start([] { RegisterRecorderForAll(); });
  const u8 data[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_TRUE(EventPost(context, 3, 77, data, sizeof(data)));
  Within(context, [] { EventContextQuit(); });
  EXPECT_FALSE(EventPost(context, 3, 78, data, sizeof(data)));
  FakeClock::Advance(16);
  EXPECT_FALSE(Step(context));  // quits: the context is gone
  auto posts = Seen(EVENT_POST);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].bytes.size(), 22u);
  EXPECT_EQ(Word(posts[0], 0), 3u);
  EXPECT_EQ(Word(posts[0], 1), 77u);
  EXPECT_EQ(Word(posts[0], 2), 10u);
  EXPECT_EQ(posts[0].bytes[21], 10);
  EXPECT_EQ(posts[0].flags, EVENT_DISPATCH_LIVE);
  // The quit step delivered the queued events and the quit, but no render.
  EXPECT_TRUE(Seen(EVENT_RENDER).empty());
  EXPECT_EQ(Seen(EVENT_QUIT).size(), 1u);
  EXPECT_EQ(EventContextCount(), 0u);
  EXPECT_EQ(FakeClock::s_shutdowns, 1u);
}

TEST_F(EventContextTest, StartEventCarriesTimeAndDataAndComesFirst) {
  const u8 data[5] = {9, 8, 7, 6, 5};
  EventContext* context = EventContextCreate(&OnStart, sizeof(data), data, nullptr);
  ASSERT_NE(context, nullptr);
  EXPECT_ASSERT(EventContextCreate(nullptr, 0, nullptr, nullptr), "createHandler");
  ASSERT_TRUE(Step(context));
  EXPECT_EQ(s_startCount, 1u);
  ASSERT_EQ(s_startData.size(), 21u);
  u32 words[4];
  std::memcpy(words, s_startData.data(), 16);
  u64 fileTime = words[0] | static_cast<u64>(words[1]) << 32;
  EXPECT_EQ(fileTime, FakeClock::FileTime());
  EXPECT_EQ(words[2], FakeClock::RealMs());
  EXPECT_EQ(words[3], 5u);
  EXPECT_EQ(s_startData[20], 5);
  EXPECT_TRUE(EventContextGetFlags(context) & EVENT_CONTEXT_STARTED);
  // A thread that has a context may not create one.
  Within(context, [] {
    EXPECT_ASSERT(EventContextCreate(&OnStart, 0, nullptr, nullptr), "!PropContextGet()");
  });
}

TEST_F(EventContextTest, TickElapsedIsClampedToTenMinutesAndZero) {
  EventContext* context = Start([] { RegisterRecorderForAll(); });
  struct Case {
    u32 advanceMs;
    u32 tick;
  };
  const Case cases[] = {{0, 0}, {16, 16}, {599999, 599999}, {700000, 600000}, {1, 1}};
  for (const Case& c : cases) {
    s_seen.clear();
    FakeClock::Advance(c.advanceMs);
    ASSERT_TRUE(Step(context));
    auto ticks = Seen(EVENT_TICK);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(Word(ticks[0], 0), c.tick) << c.advanceMs;
  }
}

TEST_F(EventContextTest, RenderHandlersWriteTheRenderResult) {
  static u32 s_renderSeen = 0;
  EventContext* context = Start([] {
    EventRegisterHandler(EVENT_RENDER, [](const EventHeader& header, const void*) {
      ASSERT_NE(header.extra, nullptr);
      static_cast<u32*>(header.extra)[0] = 0x1234;
      ++s_renderSeen;
    });
  });
  FakeClock::Advance(16);
  ASSERT_TRUE(Step(context));
  EXPECT_EQ(s_renderSeen, 1u);
  EXPECT_EQ(context->renderResult[0], 0x1234u);
}

TEST_F(EventContextTest, HandlersReadTheContextsSimulatedClock) {
  static std::vector<std::pair<u32, u32>> s_clocks;  // (time module, context)
  s_clocks.clear();
  EventContext* context = Start([] {
    EventRegisterHandler(EVENT_TICK, [](const EventHeader&, const void*) {
      s_clocks.push_back({TimeGetMs(), EventContextGetSimulatedMs(EventContextGetActive())});
    });
  });
  u32 start = EventContextGetSimulatedMs(context);
  for (u32 ms : {16u, 17u, 100u}) {
    FakeClock::Advance(ms);
    ASSERT_TRUE(Step(context));
  }
  ASSERT_EQ(s_clocks.size(), 3u);
  for (const auto& [timeModule, contextMs] : s_clocks)
    EXPECT_EQ(timeModule, contextMs);
  EXPECT_EQ(s_clocks.back().second - start, 133u);
}

// ---- The pump ----

TEST_F(EventContextTest, PumpStopWithoutContextsSignalsShutdownAtOnce) {
  EventPumpStop();
  EXPECT_EQ(FakeClock::s_shutdowns, 1u);
}

TEST_F(EventContextTest, WithoutPacingTheInteractiveContextStepsOnEveryCall) {
  EventContext* context = Start([] { RegisterRecorderForAll(); });
  (void)context;
  EventSetFrameRate(0);
  for (int i = 0; i < 5; ++i) {
    FakeClock::Advance(3);
    EXPECT_EQ(EventPumpIdleProc(FakeClock::RealMs(), 1), 0u);
  }
  EXPECT_EQ(Seen(EVENT_RENDER).size(), 5u);
}

TEST_F(EventContextTest, FramePacingGivesSixtyRendersPerSimulatedSecond) {
  EventContext* context = Start([] { RegisterRecorderForAll(); });
  EventSetFrameRate(60);
  std::vector<u64> frameStarts;
  static std::vector<u64>* s_starts;
  s_starts = &frameStarts;
  Within(context, [] {
    EventRegisterHandler(EVENT_RENDER, [](const EventHeader&, const void*) {
      s_starts->push_back(FakeClock::s_us);
    });
  });
  Pump(1000);  // settle
  frameStarts.clear();
  u64 from = FakeClock::s_us;
  // The pump never asks an interactive worker to sleep: it returns 0 and
  // sleeps at most 1 ms itself.
  while (FakeClock::s_us - from < 3000000) {
    u64 before = FakeClock::s_us;
    ASSERT_EQ(EventPumpIdleProc(FakeClock::RealMs(), 1), 0u);
    ASSERT_LE(FakeClock::s_us - before, 1000u + 16667u);
  }
  EXPECT_GE(frameStarts.size(), 179u);
  EXPECT_LE(frameStarts.size(), 181u);
  for (size_t i = 1; i < frameStarts.size(); ++i) {
    u64 gap = frameStarts[i] - frameStarts[i - 1];
    EXPECT_GE(gap, 16666u);
    EXPECT_LE(gap, 16666u + 250u);
  }
}

TEST_F(EventContextTest, AnotherWorkerLeavesTheInteractiveContextAlone) {
  EventContext* context = Start([] { RegisterRecorderForAll(); });
  FakeClock::Advance(16);
  EXPECT_EQ(EventPumpIdleProc(FakeClock::RealMs(), 1), 0u);  // worker 1 owns it now
  size_t renders = Seen(EVENT_RENDER).size();
  FakeClock::Advance(16);
  EXPECT_EQ(EventPumpIdleProc(FakeClock::RealMs(), 2), 1u);
  EXPECT_EQ(Seen(EVENT_RENDER).size(), renders);
  EXPECT_EQ(context->worker, 1u);
  EXPECT_ASSERT(EventPumpIdleProc(FakeClock::RealMs(), 0), "threadId");
}

TEST_F(EventContextTest, QuitThroughThePumpEndsTheContextAndRunsTheShutdownHook) {
  static u32 s_hookCalls = 0;
  s_hookCalls = 0;
  EventContext* context = Start([] { RegisterRecorderForAll(); });
  EventSetShutdownHook([] { ++s_hookCalls; });
  Within(context, [] { EventContextQuit(); });
  Pump(100);
  EXPECT_EQ(EventContextCount(), 0u);
  EXPECT_EQ(s_hookCalls, 1u);
  EXPECT_EQ(FakeClock::s_shutdowns, 1u);
  EXPECT_TRUE(EventPumpIsStopping());
}

TEST_F(EventContextTest, ClosingTheWindowQuitsTheContext) {
  EventContext* context = Start([] { RegisterRecorderForAll(); });
  (void)context;
  WinPostMessage(m_window, WINMSG_CLOSE, 0, 0);
  Pump(100);
  EXPECT_FALSE(WinIsWindow(m_window));
  EXPECT_EQ(Seen(EVENT_QUIT).size(), 1u);
  EXPECT_EQ(EventContextCount(), 0u);
}

TEST_F(EventContextTest, AnExceptionInAStepAddsTheGameContextToTheCrashReport) {
  EventContext* context = Start([] {
    EventContextSetValue(7);
    EventSetTimer(
        1.0f, [](const EventHeader&, const void*) { throw std::runtime_error("step"); }, 0);
  });
  FakeClock::Advance(((1 * 60 + 2) * 60 + 5) * 1000);
  EXPECT_THROW(EventPumpIdleProc(FakeClock::RealMs(), 1), std::runtime_error);
  EXPECT_EQ(PropContextGet(), nullptr);

  char expected[160];
  std::snprintf(expected, sizeof(expected),
                "*--> Game Context <--*\r\nMapId: 7\r\nFlags: 0x%x\r\nElapsedTime: 01:02:05\r\n",
                EventContextGetFlags(context));
  ErrorReport* report = ErrorReportCreate();
  ASSERT_NE(report, nullptr);
  ErrorReportExtraSections(report);
  EXPECT_NE(std::string(report->text, report->used).find(expected), std::string::npos)
      << std::string(report->text, report->used);
  ErrorReportRelease(report);
  // The step never resumes; the test ends the context itself.
  PropContextDestroy(context->prop);
}

TEST_F(EventContextTest, TheGraphicsDeviceIsValidatedAndHeldUntilTheInteractiveContextEnds) {
  CGrRecorder recorder;
  HHandle device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
  ASSERT_NE(device, nullptr);
  recorder.Clear();
  EventContext* context = Start();
  Within(context, [device] {
    EXPECT_ASSERT(EventSetGrDevice(nullptr), "device");
    EventSetGrDevice(device);
    EXPECT_ASSERT(EventSetGrDevice(device), "!s_grDevice");
  });
  // Taking the device sent its pending settings to the back end.
  EXPECT_EQ(recorder.OfType(DDI_CMD_UPDATE).size(), 1u);
  // The caller's handle goes; the event system's own keeps the device.
  HandleClose(device);
  EXPECT_EQ(IGrDeviceGetCount(), 1u);
  Within(context, [] { EventContextQuit(); });
  Pump(100);
  EXPECT_EQ(EventContextCount(), 0u);
  EXPECT_EQ(IGrDeviceGetCount(), 0u);
}

TEST_F(EventContextTest, ADeviceThatFailsToValidateIsReported) {
  CGrRecorder recorder;
  HHandle device = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
  ASSERT_NE(device, nullptr);
  recorder.SetResult(DDI_CMD_UPDATE, DDI_RESULT_FAILED);
  EventContext* context = Start();
  Within(context, [device] {
    EXPECT_ASSERT(EventSetGrDevice(device), "Failed to validate Gr device");
  });
  HandleClose(device);
  Within(context, [] { EventContextQuit(); });
  Pump(100);
  EXPECT_EQ(EventContextCount(), 0u);
  EXPECT_EQ(IGrDeviceGetCount(), 0u);
}

// ---- Timers ----

struct TimerFire {
  u32 parameter;
  float seconds;
  u32 simMs;
};
std::vector<TimerFire> s_fires;

void TimerHandler(const EventHeader& header, const void* record) {
  const u32* words = static_cast<const u32*>(record);
  float seconds;
  std::memcpy(&seconds, &words[1], 4);
  EXPECT_EQ(header.id, EVENT_TIMER);
  EXPECT_EQ(header.bytes, 8u);
  s_fires.push_back({words[0], seconds, EventContextGetSimulatedMs(EventContextGetActive())});
  if (words[0] == 100)
    EventSetTimer(0.0f, &TimerHandler, 101);  // due now: fires in the same render
}

class EventTimerTest : public EventContextTest {
 protected:
  void SetUp() override {
    EventContextTest::SetUp();
    s_fires.clear();
    m_context = Start();
  }
  void StepAfter(u32 ms) {
    FakeClock::Advance(ms);
    ASSERT_TRUE(Step(m_context));
  }
  EventContext* m_context = nullptr;
};

TEST_F(EventTimerTest, TimersFireInSimulatedTimeAtTheRenderThatReachesThem) {
  Within(m_context, [] {
    EventSetTimer(0.0f, &TimerHandler, 1);
    EventSetTimer(0.0005f, &TimerHandler, 2);
    EventSetTimer(1.0f, &TimerHandler, 3);
    EventSetTimer(2.5f, &TimerHandler, 4);
  });
  u32 start = EventContextGetSimulatedMs(m_context);
  StepAfter(16);
  ASSERT_EQ(s_fires.size(), 2u);
  EXPECT_EQ(s_fires[0].parameter + s_fires[1].parameter, 3u);
  EXPECT_FLOAT_EQ(s_fires[1].seconds, 0.016f);  // the tick's advance has really passed
  for (int i = 0; i < 62; ++i)
    StepAfter(16);  // 1008 ms
  ASSERT_EQ(s_fires.size(), 3u);
  EXPECT_EQ(s_fires[2].parameter, 3u);
  EXPECT_EQ(s_fires[2].simMs - start, 1008u);
  EXPECT_FLOAT_EQ(s_fires[2].seconds, 1.008f);
  StepAfter(1491);  // 2499 ms: not yet
  EXPECT_EQ(s_fires.size(), 3u);
  StepAfter(1);
  ASSERT_EQ(s_fires.size(), 4u);
  EXPECT_EQ(s_fires[3].parameter, 4u);
}

TEST_F(EventTimerTest, AHandlerThatSetsATimerDueNowSeesItFireInTheSameRender) {
  Within(m_context, [] { EventSetTimer(0.1f, &TimerHandler, 100); });
  StepAfter(100);
  ASSERT_EQ(s_fires.size(), 2u);
  EXPECT_EQ(s_fires[1].parameter, 101u);
  EXPECT_EQ(s_fires[1].simMs, s_fires[0].simMs);
}

TEST_F(EventTimerTest, KillRemovesOneTimerOfTheHandlerAndParameter) {
  Within(m_context, [] {
    EventSetTimer(0.05f, &TimerHandler, 7);
    EventSetTimer(0.05f, &TimerHandler, 7);
    EventSetTimer(0.05f, &TimerHandler, 8);
    EventKillTimer(&TimerHandler, 7);
    EventKillTimer(&TimerHandler, 99);  // none: nothing happens
  });
  StepAfter(50);
  ASSERT_EQ(s_fires.size(), 2u);
  EXPECT_EQ(s_fires[0].parameter + s_fires[1].parameter, 15u);
}

TEST_F(EventTimerTest, NoTimerFiresAfterTheQuit) {
  Within(m_context, [] {
    EventSetTimer(0.0f, &TimerHandler, 1);
    EventContextQuit();
  });
  FakeClock::Advance(16);
  EXPECT_FALSE(Step(m_context));
  EXPECT_TRUE(s_fires.empty());
  EXPECT_ASSERT(EventSetTimer(1.0f, &TimerHandler, 1), "context");
}

}  // namespace

namespace {

// A context without the interactive flag: it sleeps until it has work.
class EventBackgroundTest : public EventContextTest {
 protected:
  EventContext* StartBackground(EventHandler onStart) {
    EventContext* context =
        IEventContextCreateEx(0, onStart, 0, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(context, nullptr);
    return context;
  }
};

u32 s_backgroundFiredAt = 0;

TEST_F(EventBackgroundTest, ItSleepsUntilItsTimerAndWakesForPosts) {
  s_backgroundFiredAt = 0;
  EventContext* context = StartBackground([](const EventHeader&, const void*) {
    RegisterRecorderForAll();
    EventSetTimer(
        0.1f, [](const EventHeader&, const void*) { s_backgroundFiredAt = FakeClock::RealMs(); },
        0);
  });
  u32 startMs = FakeClock::RealMs();
  // The first call runs the start and asks for at most 16 ms; later calls
  // ask for the time to the timer.
  u32 wait = EventPumpIdleProc(FakeClock::RealMs(), 1);
  EXPECT_LE(wait, 16u);
  u32 calls = 0;
  while (!s_backgroundFiredAt && calls < 100) {
    FakeClock::Advance(wait ? wait : 1);
    wait = EventPumpIdleProc(FakeClock::RealMs(), 1);
    ++calls;
  }
  EXPECT_LT(calls, 10u);
  ASSERT_NE(s_backgroundFiredAt, 0u);
  EXPECT_GE(s_backgroundFiredAt - startMs, 100u);
  EXPECT_LE(s_backgroundFiredAt - startMs, 117u);
  // Steps only came when due: far fewer than one per millisecond.
  EXPECT_LT(Seen(EVENT_RENDER).size(), 12u);
  EXPECT_FALSE(EventContextGetFlags(context) & EVENT_CONTEXT_INTERACTIVE);

  // Idle now: a post makes it due at once.
  FakeClock::Advance(5000);
  EventPumpIdleProc(FakeClock::RealMs(), 1);
  s_seen.clear();
  EXPECT_TRUE(EventPost(context, 1, 5, nullptr, 0));
  EventPumpIdleProc(FakeClock::RealMs(), 1);
  EXPECT_EQ(Seen(EVENT_POST).size(), 1u);
}

}  // namespace
