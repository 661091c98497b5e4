// The event context record and the parts of the event system that share it.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "base/os/critsect.h"
#include "base/rtl/bitarray.h"
#include "base/rtl/file.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/propctx.h"
#include "engine/event/event.h"
#include "engine/event/eventqueue.h"
#include "engine/event/eventrec.h"

struct EventHandlerNode {
  u32 cursor;  // 0 for a handler, 1 for a dispatch in progress
  EventHandler handler;
  u32 priority;
  EventHandlerNode* prev;
  EventHandlerNode* next;
};

// A list with a sentinel node.
struct EventHandlerList {
  EventHandlerNode head{1, nullptr, 0, &head, &head};
};

struct EventTimer {
  EventHandler handler;
  u32 parameter;
  u32 startMs;
  TPriority link;  // due time
};

class CEventPlaybackSource;

struct EventContext {
  EventContext* parent = nullptr;
  std::vector<EventContext*> children;
  // Atomic: the pump changes its state bits while other threads post to
  // the context, and EventPost reads the kind bits (interactive, capture).
  std::atomic<u32> flags = 0;
  PropContext* prop = nullptr;
  EventHandlerList handlers[EVENTS];
  CEventQueue queue;
  CEventQueue stream;
  TPriorityQueue<EventTimer> timers{LINK_OFFSET(EventTimer, link)};
  TPriority schedule;  // due time
  u32 serial = 0;
  u32 renderResult[2] = {0, 0};
  u32 maxSleep = 600000;
  u32 lastStepMs = 0;
  u32 createMs = 0;
  u32 simMs = 0;
  u32 startSimMs = 0;
  u32 extraDelay = 0;
  u64 frameStart = 0;
  u32 value = 0;
  std::unique_ptr<CEventPlaybackSource> source;
  IEventRecorderStream* recorder = nullptr;
  CEventRecordBuffer recorderBuffer;
  CEventRecordBuffer fileWriter;
  std::string recordFile;
  CritSect markLock;
  // The ids marked (EventContextMarkIds), and those whose mark has come
  // through the stream to the handlers: delivered from the queue, or met
  // in a replay's recording.
  TBitArray marks;
  TBitArray streamMarks;
  u32 waitingId = 0;
  u32 worker = 0;
  // The context's simulated clock, as the time module keeps it.
  bool timeSet = false;
  u32 timeMs = 0;
  // A password field has the focus: typed text is recorded masked. The keys
  // whose down was masked stay masked up to their release.
  bool passwordEntry = false;
  u8 maskedKeys[128] = {};
};

// Context helpers shared by the parts.
EventContext* IEventActive();
void IEventWake(EventContext* context);
void IEventDeliver(EventContext* context, u32 id, u32 bytes, const void* record, u32 replayed,
                   bool source);
void IEventDeliverQueued(EventContext* context, u32 replayed);
// A mark has reached the handlers (EventContextIsMarkPending).
void IEventMarkDelivered(EventContext* context, u32 id);
u32 IEventTimeAdvance(EventContext* context, u32 ms);
void IEventTimeSet(EventContext* context, u64 fileTime, u32 ms);

// Clears the stop flag, the shutdown hook, the graphics device and the
// frame rate (tests).
void EventPumpResetForTests();
// Withdraws the event slot's factory once no event context lives (tests).
// While it stays registered every property context gets an event context,
// and the first one switches the process to simulated time: a later test's
// own property context would then read a clock nobody set. The next event
// context registers the factory again.
void EventFactoryResetForTests();

// Timers.
void IEventFireTimers(EventContext* context, u32 now);
bool IEventEarliestTimer(EventContext* context, u32* due);
void IEventDestroyTimers(EventContext* context);

// OS input.
void EventOsInputSync(CEventQueue* queue);
void EventTrackInput(u32 id, const void* record);
void IEventInputReset();

// Recording and playback.
void IEventRecord(EventContext* context, u32 id, u32 bytes, const void* record, bool source);
// What a recording and the child contexts get of a delivered record: typed
// input while a password field has the focus comes masked (in `masked`).
const void* IEventMaskTypedInput(EventContext* context, u32 id, u32 bytes, const void* record,
                                 u32 masked[3]);
void IEventReplay(EventContext* context);
void IEventFlushRecorder(EventContext* context);
void IEventSaveRecordFile(EventContext* context);
bool IEventFeedSource(EventContext* context);
EventContext* IEventContextCreateEx(u32 flags, EventHandler createHandler, u32 bytes,
                                    const void* data, std::unique_ptr<CEventPlaybackSource> source,
                                    IEventRecorderStream* recorder, const char16_t* recordFileName);

class CEventPlaybackSource {
 public:
  CEventPlaybackSource() = default;
  CEventPlaybackSource(const CEventPlaybackSource&) = delete;
  CEventPlaybackSource& operator=(const CEventPlaybackSource&) = delete;
  // Unlocks the file's data and closes it.
  ~CEventPlaybackSource();
  // Opens the file, locks its whole data and checks the header; false
  // (logged, and the reason in words in `*why`) when it cannot be used.
  bool Open(const char16_t* path, std::string* why);
  void Attach(EventContext* context);
  bool Feed(CEventQueue* stream);

 private:
  EventContext* m_context = nullptr;
  HFile m_file = nullptr;
  const u8* m_data = nullptr;
  u32 m_curr = 0;
  u32 m_term = 0;
  std::string m_path;
};
