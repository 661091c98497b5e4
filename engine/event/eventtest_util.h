// Test support for the event system: a simulated clock, a headless window
// that feeds the OS input queue, and a log of dispatched events.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "base/os/input/osinput.h"
#include "engine/event/event_internal.h"
#include "engine/event/eventenv.h"
#include "platform/window/keymap.h"
#include "platform/window/window.h"
#include "tools/testing/qvtest.h"

// A clock that moves only when the pump sleeps or spins, or the test says so.
struct FakeClock {
  static inline u64 s_us = 0;
  static inline u32 s_baseMs = 0x7FFF0000;  // crosses the sign bit within the first minute
  static inline u32 s_shutdowns = 0;
  static inline u32 s_idleAdds = 0;
  static inline std::vector<std::string> s_log;

  static u32 RealMs() { return s_baseMs + static_cast<u32>(s_us / 1000); }
  static u64 Perf() { return s_us; }
  static u64 Frequency() { return 1000000; }
  static void Sleep(u32 ms) { s_us += ms ? ms * 1000ull : 50; }
  static void SpinUntil(u64 target) {
    if (static_cast<s64>(target - s_us) > 0)
      s_us = target;
  }
  static u64 FileTime() { return 0x01DB000000000000ull + s_us * 10; }
  static void Shutdown() { ++s_shutdowns; }
  static void IdleAdd(EventIdleProc) { ++s_idleAdds; }
  static void IdleRemove(EventIdleProc) {}
  static void Log(u32 severity, const char* text) { s_log.emplace_back(text); }
  static void Advance(u32 ms) { s_us += ms * 1000ull; }

  static const EventEnv* Env() {
    static const EventEnv s_env = {&RealMs,   &Perf,     &Frequency, &Sleep,      &SpinUntil,
                                   &FileTime, &Shutdown, &IdleAdd,   &IdleRemove, &Log};
    return &s_env;
  }
};

// One dispatched event as a handler saw it.
struct SeenEvent {
  u32 id;
  u32 flags;
  std::vector<u8> bytes;
  bool operator==(const SeenEvent& other) const { return id == other.id && bytes == other.bytes; }
};

inline void PrintTo(const SeenEvent& event, std::ostream* out) {
  *out << "{id " << event.id << ", " << event.bytes.size() << " bytes}";
}

inline std::vector<SeenEvent> s_seen;

inline void RecordHandler(const EventHeader& header, const void* record) {
  SeenEvent seen{header.id, header.flags, {}};
  if (header.bytes)
    seen.bytes.assign(static_cast<const u8*>(record),
                      static_cast<const u8*>(record) + header.bytes);
  s_seen.push_back(std::move(seen));
}

// Every id a handler can take, except the start event.
inline void RegisterRecorderForAll() {
  for (u32 id = 0; id < EVENTS; ++id) {
    if (id != EVENT_TIMER && id != EVENT_START)
      EventRegisterHandler(id, &RecordHandler);
  }
}

inline std::intptr_t TestWindowProc(HWin window, u32 message, u32 wParam, u32 lParam) {
  if (message == WINMSG_DESTROY) {
    WinPostQuitMessage(0);
    return 0;
  }
  return OsInputQueueMessage(window, message, wParam, lParam);
}

inline u32 Word(const SeenEvent& event, u32 index) {
  u32 value;
  std::memcpy(&value, event.bytes.data() + index * 4, 4);
  return value;
}

inline float FloatWord(const SeenEvent& event, u32 index) {
  float value;
  std::memcpy(&value, event.bytes.data() + index * 4, 4);
  return value;
}

class EventTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeClock::s_us = 0;
    FakeClock::s_shutdowns = 0;
    FakeClock::s_log.clear();
    EventSetEnv(FakeClock::Env());
    EventPumpResetForTests();
    ASSERT_TRUE(WinInitialize(WIN_BACKEND_HEADLESS));
    WinSetKeyboardLayout(WIN_LAYOUT_US);
    OsInputReset();
    IEventInputReset();
    s_seen.clear();
    m_window = WinCreate("test", 0, 0, 640, 480, &TestWindowProc);
    // Tests start without the window's first messages.
    bool quit = false;
    while (OsInputPumpMessages(&quit)) {
    }
    OsInputReset();
  }

  void TearDown() override {
    PropContextSet(nullptr);
    // End whatever context a test left behind.
    for (int i = 0; i < 100 && EventContextCount(); ++i) {
      EventPumpStop();
      FakeClock::Advance(1);
      EventPumpIdleProc(FakeClock::RealMs(), 1);
    }
    EXPECT_EQ(EventContextCount(), 0u);
    // The next test's property contexts start without an event context and
    // on the real clock, as in a fresh process.
    EventFactoryResetForTests();
    WinShutdown();
    OsInputReset();
    EventSetEnv(nullptr);
  }

  // Runs the pump for `ms` of simulated time.
  void Pump(u32 ms, u32 worker = 1) {
    u64 end = FakeClock::s_us + ms * 1000ull;
    while (FakeClock::s_us < end && EventContextCount()) {
      u32 wait = EventPumpIdleProc(FakeClock::RealMs(), worker);
      FakeClock::Advance(wait ? wait : 0);
      if (!wait)
        FakeClock::s_us += 10;
    }
  }

  // One step of a context at the current clock.
  bool Step(EventContext* context) { return EventPumpStep(context, FakeClock::RealMs()); }

  std::vector<SeenEvent> Seen(u32 id) const {
    std::vector<SeenEvent> out;
    for (const SeenEvent& event : s_seen) {
      if (event.id == id)
        out.push_back(event);
    }
    return out;
  }

  // Only the input events (ticks, renders and render results left out).
  std::vector<SeenEvent> InputSeen() const {
    std::vector<SeenEvent> out;
    for (const SeenEvent& event : s_seen) {
      if (event.id != EVENT_TICK && event.id != EVENT_RENDER && event.id != EVENT_QUIT)
        out.push_back(event);
    }
    return out;
  }

  HWin m_window = 0;
};
