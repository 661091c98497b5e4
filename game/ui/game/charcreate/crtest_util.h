// Test support for the creation's frames: the creation context made the way
// the client makes it, for fixtures whose frames live in a property context
// without an event context. The context keeps choices in the preference
// store, which marks them dirty on the event timers, so the context is made
// and started inside an event context of its own on the event tests' fake
// clock; the frames, composites and texts stay in the fixture's property
// context. Call Start() after the fixture's own set-up and Stop() after its
// tear-down.
#pragma once

#include <gtest/gtest.h>

#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/event/eventtest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"
#include "game/ui/game/charcreate/crcontext.h"

namespace crtest {

inline void NoStart(const EventHeader&, const void*) {}

struct StartedContext {
  // The store runs without a local section, as the client start-up makes it.
  static void PrefStart() {
    IPref::ResetForTests();
    ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
    PrefInitialize();
  }
  // Made with the given seed of the event context's generator and started
  // as a normal (not PvP-only) character in state 0. The store runs from
  // here until Stop() unless keepStore is false (a fixture whose frames
  // write preferences of their own without an event context).
  void Start(u32 seedZ, u32 seedW, bool keepStore = true) {
    PropContext* frames = PropContextGet();
    PropContextSet(nullptr);
    EventSetEnv(FakeClock::Env());
    EventPumpResetForTests();
    events = EventContextCreate(&NoStart, 0, nullptr, nullptr);
    ASSERT_TRUE(events);
    PropContextSet(events->prop);
    TimeSetSimulated(1, 1000);
    PrefStart();
    RandomSeed(seedZ, seedW);
    context = CrContextCreate(0);
    CrContextStartNormal(context);
    if (!keepStore)
      IPref::ResetForTests();
    PropContextSet(frames);
    // The clock is simulated while the event context lives: the fixture's
    // property context gets a time of its own when it has none.
    if (frames && TimeGetFileTime() == 0)
      TimeSetSimulated(1, 1000);
  }
  void Stop() {
    if (context)
      CrContextDestroy(context);
    context = nullptr;
    if (!events)
      return;
    PropContext* frames = PropContextGet();
    PropContextSet(events->prop);
    IPref::ResetForTests();
    ParamReset();
    PropContextSet(nullptr);
    for (int i = 0; i < 100 && EventContextCount(); ++i) {
      EventPumpStop();
      FakeClock::Advance(1);
      EventPumpIdleProc(FakeClock::RealMs(), 1);
    }
    events = nullptr;
    EventFactoryResetForTests();
    EventSetEnv(nullptr);
    PropContextSet(frames);
  }
  EventContext* events = nullptr;
  CrContext* context = nullptr;
};

}  // namespace crtest
