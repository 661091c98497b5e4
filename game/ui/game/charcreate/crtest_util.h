// What the creation's tests share: the demo's dye choices, the preference store the
// creation context writes its flags to, run as the client start-up makes it
// (without a local section), with an event slot on the test's property
// contexts for the store's write-back timer (never pumped here), and the
// simulated millisecond clock the context's request pacing reads.
#pragma once

#include <string>

#include "base/os/critsect.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/event/event_internal.h"
#include "game/const/consttest_util.h"
#include "game/param/param.h"
#include "game/pref/pref.h"
#include "game/pref/prefint.h"

namespace crtest {

// Every property context made from now on holds an event context of its
// own, so that the store can set its timer; StopPrefs withdraws it.
inline void* CreateEventSlot() {
  auto* context = new EventContext;
  CritSectInit(&context->markLock);
  return context;
}
inline void DestroyEventSlot(void* state) {
  auto* context = static_cast<EventContext*>(state);
  IEventDestroyTimers(context);
  // The handlers the screens registered on it (the root's window move, the
  // state frame's mission and friend events) go with it, as they go with a
  // context the event system ends.
  for (EventHandlerList& list : context->handlers) {
    for (EventHandlerNode* node = list.head.next; node != &list.head;) {
      EventHandlerNode* next = node->next;
      delete node;
      node = next;
    }
    list.head.next = list.head.prev = &list.head;
  }
  CritSectDestroy(&context->markLock);
  delete context;
}

inline void StartPrefs() {
  PropRegisterCreateProc(PROP_SLOT_EVENT, &CreateEventSlot);
  PropRegisterDestroyProc(PROP_SLOT_EVENT, &DestroyEventSlot);
  IPref::ResetForTests();
  ParamSetFlag(PARAM_FLAG_PREFRESETLOCAL, 1);
  PrefInitialize();
}

inline void StopPrefs() {
  IPref::ResetForTests();
  ParamReset();
  PropRegisterCreateProc(PROP_SLOT_EVENT, nullptr);
  PropRegisterDestroyProc(PROP_SLOT_EVENT, nullptr);
}

// On the property context of the test (after the fixture made it).
inline void StartClock() {
  TimeUseSimulated();
  TimeSetSimulated(0x01D0000000000000ull, 1000);
}

inline void StopClock() { TimeUseReal(); }

// The demo's eight dye choices, 9, 2, 3, ..., 8 (item colour rows 0 to 7).
inline void LoadDyeChoices() {
  std::string source = "row\tname\tdye0\tdye1\tdyeUsed\n";
  const u32 dyes[] = {9, 2, 3, 4, 5, 6, 7, 8};
  for (u32 row = 0; row < 8; ++row)
    source += std::to_string(row) + "\t" + std::to_string(3880 + row) + "\t" +
              std::to_string(dyes[row]) + "\t0\t1\n";
  ConstTestLoad("itemcolor", source);
}

}  // namespace crtest
