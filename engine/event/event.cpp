#include <atomic>
#include <cstdio>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/handle.h"
#include "base/rtl/time.h"
#include "engine/event/event_internal.h"
#include "engine/event/eventenv.h"
#include "engine/gr/grdevice.h"

namespace {

constexpr u32 MAX_SLEEP_MS = 600000;
constexpr u32 SPIN_US = 250;

const u32 s_sizeof[EVENT_IDS] = {
    4,
    4,
    4,
    12,
    EVENT_SIZE_VARIABLE,
    4,
    0,
    16,
    0,
    0,
    4,
    4,
    28,
    8,
    8,
    EVENT_SIZE_VARIABLE,
    0,
    EVENT_SIZE_VARIABLE,
    12,
    12,
    EVENT_SIZE_VARIABLE,
    0,
    12,
    EVENT_SIZE_VARIABLE,
    4,
    12,
    12,
    0,
    24,
    24,
    0,
    24,
    24,
    24,
    8,
    EVENT_SIZE_VARIABLE,
    0,
    8,
    0,
    8,
    4,
    8,
};

struct ScheduleOrder {
  using Record = TPriority;
  static bool Before(const TPriority* a, const TPriority* b) {
    return static_cast<s32>(a->m_priority - b->m_priority) < 0;
  }
};

CritSect* EventLock() {
  static CritSect s_lock;
  static bool s_init = (CritSectInit(&s_lock), true);
  (void)s_init;
  return &s_lock;
}

u32 s_contextCount = 0;
TPriorityQueue<EventContext, ScheduleOrder> s_schedule{LINK_OFFSET(EventContext, schedule)};
std::atomic<u32> s_pumpSerial{0};
bool s_stopping = false;
u32 s_frameRate = 0;
u64 s_framePeriodUs = 0;
EventShutdownHook s_shutdownHook = nullptr;
HHandle s_grDevice = nullptr;
bool s_factoryRegistered = false;

void* CreateProc() {
  auto* context = new EventContext;
  CritSectInit(&context->markLock);
  CritSectScope lock(EventLock());
  if (s_contextCount++ == 0) {
    TimeUseSimulated();
    EventGetEnv().idleProcAdd(&EventPumpIdleProc);
  }
  return context;
}

void DestroyProc(void* state) {
  auto* context = static_cast<EventContext*>(state);
  if (context->flags & EVENT_CONTEXT_INTERACTIVE) {
    EventShutdownHook hook = s_shutdownHook;
    s_shutdownHook = nullptr;
    if (hook)
      hook();
    CritSectScope lock(EventLock());
    if (!s_stopping) {
      s_stopping = true;
      for (u32 i = 0; i < s_schedule.Count(); ++i)
        s_schedule.SetPriority(s_schedule.At(i), EventGetEnv().realMs());
    }
  }
  {
    CritSectScope lock(EventLock());
    s_schedule.Remove(context);
  }
  IEventDestroyTimers(context);
  for (EventHandlerList& list : context->handlers) {
    EventHandlerNode* node = list.head.next;
    while (node != &list.head) {
      EventHandlerNode* next = node->next;
      if (!node->cursor)
        delete node;
      node = next;
    }
    list.head.next = list.head.prev = &list.head;
  }
  if (context->parent)
    std::erase(context->parent->children, context);
  CritSectDestroy(&context->markLock);
  if (context->recorder)
    delete context->recorder;
  delete context;

  CritSectScope lock(EventLock());
  ASSERTMSG(s_contextCount, "s_contextCount");
  if (--s_contextCount == 0) {
    EventGetEnv().idleProcRemove(&EventPumpIdleProc);
    TimeUseReal();
    EventGetEnv().signalShutdown();
  }
}

void EnsureFactory() {
  if (s_factoryRegistered)
    return;
  s_factoryRegistered = true;
  PropRegisterCreateProc(PROP_SLOT_EVENT, &CreateProc);
  PropRegisterDestroyProc(PROP_SLOT_EVENT, &DestroyProc);
}

void MakeAllDueNow() {
  u32 now = EventGetEnv().realMs();
  for (u32 i = 0; i < s_schedule.Count(); ++i)
    s_schedule.SetPriority(s_schedule.At(i), now);
}

// The cursor node lives on the stack and is unlinked before returning.
#pragma GCC diagnostic push
#if !defined(__clang__)  // a g++ warning clang does not know
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
void Dispatch(EventContext* context, u32 flags, u32 id, u32 bytes, const void* record,
              void* extra) {
  ASSERTMSG(id < EVENTS, "id < arrsize(m_handler)");
  u32 handled = 0;
  EventHeader header = {flags, id, bytes, &handled, extra};
  EventHandlerList& list = context->handlers[id];
  EventHandlerNode cursor = {1, nullptr, 0, &list.head, list.head.next};
  list.head.next->prev = &cursor;
  list.head.next = &cursor;
  for (;;) {
    EventHandlerNode* node = cursor.next;
    if (node == &list.head || node->cursor)
      break;
    // Move the cursor past the node before calling it, so the handler may
    // unlink itself or others.
    cursor.prev->next = node;
    node->prev = cursor.prev;
    cursor.prev = node;
    cursor.next = node->next;
    node->next->prev = &cursor;
    node->next = &cursor;
    node->handler(header, record);
    if (handled)
      break;
  }
  cursor.prev->next = cursor.next;
  cursor.next->prev = cursor.prev;
}
#pragma GCC diagnostic pop

void Forward(EventContext* context, u32 id, u32 bytes, const void* record, bool source) {
  for (EventContext* child : context->children)
    child->queue.Append(id, bytes, record, 0, nullptr,
                        source ? EventSource::Set : EventSource::Clear);
}

// The step's own events: recorded, forwarded and dispatched.
void SendLocal(EventContext* context, u32 id, u32 bytes, const void* record, u32 flags,
               void* extra = nullptr) {
  bool live = (flags & EVENT_DISPATCH_LIVE) != 0;
  IEventRecord(context, id, bytes, record, live);
  Forward(context, id, bytes, record, live);
  if (id < EVENTS) {
    context->flags &= ~(EVENT_CONTEXT_DISPATCH_REPLAYED | EVENT_CONTEXT_DISPATCH_LIVE);
    if (live)
      context->flags |= EVENT_CONTEXT_DISPATCH_LIVE;
    Dispatch(context, flags, id, bytes, record, extra);
  }
}

void DeliverQuit(EventContext* context, u32 flags) {
  context->flags |= EVENT_CONTEXT_QUIT;
  SendLocal(context, EVENT_QUIT, 0, nullptr, flags);
}

u32 ComputeDue(EventContext* context) {
  u32 last = context->lastStepMs;
  if (context->flags & EVENT_CONTEXT_INTERACTIVE) {
    if (!s_framePeriodUs)
      return last;
    u64 elapsed = EventPerfToUs(EventGetEnv().perfCounter() - context->frameStart);
    u64 left = elapsed >= s_framePeriodUs ? 0 : s_framePeriodUs - elapsed;
    return last + static_cast<u32>(left / 1000);
  }
  u32 longest = context->maxSleep > context->extraDelay ? context->maxSleep : context->extraDelay;
  if (s_stopping)
    return last;
  if (context->flags & EVENT_CONTEXT_PACING_WAIT)
    return last + longest;
  {
    CritSectScope lock(&context->markLock);
    if (context->waitingId && !BitArrayTest(context->marks, context->waitingId))
      return last + MAX_SLEEP_MS;
  }
  if (!context->stream.IsEmpty())
    return last + context->extraDelay;
  if (context->source)
    return last + MAX_SLEEP_MS;
  if (!context->queue.IsEmpty())
    return last + context->extraDelay;
  u32 due;
  if (IEventEarliestTimer(context, &due)) {
    s32 distance = static_cast<s32>(due - context->simMs);
    if (distance < 0)
      distance = 0;
    if (static_cast<u32>(distance) <= context->maxSleep)
      return last + static_cast<u32>(distance);
  }
  return last + longest;
}

// An exception escaping a step: the crash report that follows carries what
// the interactive context was doing. The pump never resumes the step.
void ReportGameContext(EventContext* stepping) {
  EventContext* context = IEventActive();
  if (!context)
    context = stepping;
  if (!(context->flags & EVENT_CONTEXT_INTERACTIVE))
    return;
  u32 seconds = (context->lastStepMs - context->createMs) / 1000;
  char text[128];
  std::snprintf(text, sizeof(text), "MapId: %u\r\nFlags: 0x%x\r\nElapsedTime: %02u:%02u:%02u\r\n",
                context->value, context->flags.load(), seconds / 3600, seconds / 60 % 60, seconds % 60);
  ErrorReportSection("Game Context", text);
}

u32 FrameMsLeft(EventContext* context) {
  u64 elapsed = EventPerfToUs(EventGetEnv().perfCounter() - context->frameStart);
  if (elapsed >= s_framePeriodUs)
    return 0;
  return static_cast<u32>((s_framePeriodUs - elapsed) / 1000);
}

}  // namespace

u32 EventRecordSize(u32 id) {
  ASSERTMSG(id < EVENT_IDS, "id < arrsize(s_sizeof)");
  return id < EVENT_IDS ? s_sizeof[id] : 0;
}

EventContext* IEventActive() {
  if (!PropContextGet())
    return nullptr;
  return static_cast<EventContext*>(PropGetSlot(PROP_SLOT_EVENT));
}

void IEventWake(EventContext* context) {
  CritSectScope lock(EventLock());
  if (!context->schedule.IsLinked())
    return;
  if (static_cast<s32>(context->schedule.m_priority - context->lastStepMs) > 0)
    s_schedule.SetPriority(context, context->lastStepMs);
}

// The context's clock is the time module's record of its property context
// (current while the context steps). A replayed stream may be damaged: a
// tick before any start, or a second start, must not stop the program, so
// the context keeps its own copy and feeds the time module only what it
// accepts.
u32 IEventTimeAdvance(EventContext* context, u32 ms) {
  context->timeMs += ms;
  if (context->timeSet)
    return TimeAdvance(ms);
  return context->timeMs;
}

void IEventTimeSet(EventContext* context, u64 fileTime, u32 ms) {
  context->timeMs = ms;
  if (context->timeSet)
    return;
  context->timeSet = true;
  TimeSetSimulated(fileTime ? fileTime : 1, ms);
}

EventContext* IEventContextCreateEx(u32 flags, EventHandler createHandler, u32 bytes,
                                    const void* data, std::unique_ptr<CEventPlaybackSource> source,
                                    IEventRecorderStream* recorder,
                                    const char16_t* recordFileName) {
  EnsureFactory();
  const EventEnv& env = EventGetEnv();
  PropContext* prop =
      PropContextCreate((flags & EVENT_CONTEXT_INTERACTIVE) ? PROP_FLAG_INTERACTIVE : 0);
  ASSERTMSG(prop, "property");
  PropContext* previous = PropContextGet();
  PropContextSet(prop);
  auto* context = static_cast<EventContext*>(prop->slots[PROP_SLOT_EVENT]);
  ASSERTMSG(context, "context");
  context->prop = prop;
  context->maxSleep = MAX_SLEEP_MS;
  context->extraDelay = 0;
  context->flags = flags;
  context->lastStepMs = context->createMs = env.realMs();
  context->queue.SetMarkSource(!(flags & EVENT_CONTEXT_CAPTURE));
  context->serial = s_pumpSerial.fetch_add(1);
  context->schedule.m_priority = context->lastStepMs;
  if (recordFileName && recordFileName[0]) {
    context->recordFile = EventPathToUtf8(recordFileName);
    context->fileWriter.SetLimit(EVENT_RECORD_FILE_LIMIT);
  }
  if (source) {
    context->source = std::move(source);
    context->source->Attach(context);
  }
  if (recorder) {
    context->recorder = recorder;
    recorder->Attach(context);
  }
  EventRegisterHandler(EVENT_START, createHandler);
  if (!(flags & EVENT_CONTEXT_CAPTURE)) {
    u64 fileTime = env.fileTime();
    u32 start[4] = {static_cast<u32>(fileTime), static_cast<u32>(fileTime >> 32),
                    context->lastStepMs, bytes};
    context->queue.Append(EVENT_START, sizeof(start), start, bytes, data);
  }
  PropContextSet(previous);
  bool scheduled = false;
  {
    CritSectScope lock(EventLock());
    if (!s_stopping) {
      s_schedule.Add(context);
      scheduled = true;
    }
  }
  if (!scheduled && (flags & EVENT_CONTEXT_CAPTURE)) {
    PropContextDestroy(prop);
    return nullptr;
  }
  return context;
}

EventContext* EventContextCreate(EventHandler createHandler, u32 bytes, const void* data,
                                 const char16_t* recordFileName) {
  ASSERTMSG(!PropContextGet(), "!PropContextGet()");
  ASSERTMSG(createHandler, "createHandler");
  if (PropContextGet() || !createHandler)
    return nullptr;
  return IEventContextCreateEx(EVENT_CONTEXT_INTERACTIVE, createHandler, bytes, data, nullptr,
                               nullptr, recordFileName);
}

EventContext* EventContextGetActive() {
  ASSERTMSG(PropContextGet(), "PropContextGet()");
  return IEventActive();
}

bool EventContextIsCapture() {
  EventContext* context = IEventActive();
  return context && (context->flags & EVENT_CONTEXT_CAPTURE);
}

bool EventContextIsRecording() {
  EventContext* context = IEventActive();
  return context && !context->recordFile.empty();
}

void EventContextSetValue(u32 value) {
  EventContext* context = IEventActive();
  ASSERTMSG(context, "context");
  if (context)
    context->value = value;
}

void EventContextQuit() {
  EventContext* context = IEventActive();
  ASSERTMSG(context, "context");
  if (!context)
    return;
  context->queue.Append(EVENT_QUIT, 0, nullptr);
  CritSectScope lock(EventLock());
  if (context->schedule.IsLinked())
    s_schedule.SetPriority(context, context->lastStepMs);
}

void EventPumpStop() {
  if (EventContextIsCapture())
    return;
  bool none;
  {
    CritSectScope lock(EventLock());
    s_stopping = true;
    MakeAllDueNow();
    none = s_contextCount == 0;
  }
  if (none)
    EventGetEnv().signalShutdown();
}

void EventSetFrameRate(u32 rate) {
  s_frameRate = rate;
  s_framePeriodUs = rate ? 1000000 / rate : 0;
}

void EventSetShutdownHook(EventShutdownHook hook) {
  s_shutdownHook = hook;
}

// The interactive context's end lets go of the graphics device.
static void CloseGrDevice() {
  ASSERTMSG(s_grDevice, "s_grDevice");
  HandleCloseSafe(s_grDevice);
  s_grDevice = nullptr;
}

void EventSetGrDevice(HHandle device) {
  ASSERTMSG(device, "device");
  ASSERTMSG(!s_grDevice, "!s_grDevice");
  if (!device || s_grDevice)
    return;
  s_grDevice = HandleDuplicate(device);
  EventSetShutdownHook(&CloseGrDevice);
  // Sends the device's pending settings to its back end before any drawing.
  const bool valid = GrDeviceValidate(s_grDevice);
  ASSERTMSG(valid, "Failed to validate Gr device");
}

u32 EventContextCount() {
  CritSectScope lock(EventLock());
  return s_contextCount;
}

bool EventPumpIsStopping() {
  CritSectScope lock(EventLock());
  return s_stopping;
}

void EventPumpResetForTests() {
  CritSectScope lock(EventLock());
  s_stopping = false;
  s_shutdownHook = nullptr;
  HandleCloseSafe(s_grDevice);
  s_grDevice = nullptr;
  EventSetFrameRate(0);
}

void EventFactoryResetForTests() {
  CritSectScope lock(EventLock());
  if (s_contextCount || !s_factoryRegistered)
    return;
  s_factoryRegistered = false;
  PropRegisterCreateProc(PROP_SLOT_EVENT, nullptr);
  PropRegisterDestroyProc(PROP_SLOT_EVENT, nullptr);
}

u32 EventContextGetFlags(const EventContext* context) {
  return context->flags;
}

u32 EventContextGetSimulatedMs(const EventContext* context) {
  return context->simMs;
}

u32 EventPumpIdleProc(u32 now, u32 worker) {
  ASSERTMSG(worker, "threadId");
  const EventEnv& env = EventGetEnv();
  u32 g = s_pumpSerial.fetch_add(1);
  CritSectEnter(EventLock());
  bool interactive = false;
  bool stepFailed = false;
  bool haveNext = false;
  u32 nextDue = 0;
  u32 result = 0xFFFFFFFF;
  for (;;) {
    EventContext* context = s_schedule.Top();
    if (!context)
      break;
    bool isInteractive = (context->flags & EVENT_CONTEXT_INTERACTIVE) != 0;
    if (isInteractive) {
      if (context->worker && context->worker != worker) {
        result = 1;
        break;
      }
      context->worker = worker;
      interactive = true;
      result = 0;
    } else {
      now = env.realMs();
    }
    u32 due = context->schedule.m_priority;
    if (static_cast<s32>(context->serial - g) >= 0 || static_cast<s32>(due - now) > 0) {
      if (static_cast<s32>(now - due) < 0)
        result = isInteractive ? (s_framePeriodUs ? due - now : 0) : due - now;
      else
        result = 0;
      break;
    }
    if (isInteractive && s_framePeriodUs) {
      u64 elapsed = EventPerfToUs(env.perfCounter() - context->frameStart);
      if (elapsed + SPIN_US < s_framePeriodUs) {
        result = 1;
        break;
      }
      if (elapsed < s_framePeriodUs) {
        u64 frequency = env.perfFrequency();
        env.spinUntil(context->frameStart + s_framePeriodUs * frequency / 1000000);
      }
      context->frameStart = env.perfCounter();
    }
    if (stepFailed) {
      result = 0;
      break;
    }
    s_schedule.Remove(context);
    CritSectLeave(EventLock());
    bool alive;
    try {
      alive = EventPumpStep(context, now);
    } catch (...) {
      ReportGameContext(context);
      PropContextSet(nullptr);
      throw;
    }
    CritSectEnter(EventLock());
    if (!alive) {
      stepFailed = true;
    } else {
      context->serial = s_pumpSerial.fetch_add(1);
      context->schedule.m_priority = ComputeDue(context);
      s_schedule.Add(context);
    }
    if (!interactive) {
      if (EventContext* top = s_schedule.Top()) {
        haveNext = true;
        nextDue = top->schedule.m_priority;
      }
    } else if (alive && s_framePeriodUs) {
      result = FrameMsLeft(context);
    }
  }
  CritSectLeave(EventLock());
  PropContextSet(nullptr);
  if (interactive && result) {
    env.sleep(result == 1 ? 0 : 1);
    result = 0;
  }
  if (haveNext) {
    s32 distance = static_cast<s32>(nextDue - now);
    if (distance > 0) {
      if (static_cast<u32>(distance) < result)
        result = static_cast<u32>(distance);
      if (result > 16)
        result = 16;
    } else {
      result = 0;
    }
  }
  ASSERTMSG(!interactive || !result, "!isInteractive || !sleep");
  return result;
}

bool EventPumpStep(EventContext* context, u32 now) {
  u32 elapsed = now - context->lastStepMs;
  if (static_cast<s32>(elapsed) < 1)
    elapsed = 0;
  else if (elapsed > 599999)
    elapsed = MAX_SLEEP_MS;
  context->lastStepMs = now;
  PropContext* previous = PropContextGet();
  PropContextSet(context->prop);

  if (context->flags & EVENT_CONTEXT_INTERACTIVE)
    EventOsInputSync(&context->queue);
  bool live = !(context->flags & EVENT_CONTEXT_CAPTURE);
  u32 flags = live ? EVENT_DISPATCH_LIVE : 0;

  if (EventPumpIsStopping()) {
    DeliverQuit(context, flags);
  } else if (!context->source && context->stream.IsEmpty()) {
    bool done = false;
    if (context->flags & EVENT_CONTEXT_CAPTURE) {
      if (context->flags & EVENT_CONTEXT_PLAYBACK) {
        DeliverQuit(context, flags);
        done = true;
      } else {
        if (!(context->flags & EVENT_CONTEXT_STARTED)) {
          u64 fileTime = EventGetEnv().fileTime();
          u32 start[6] = {static_cast<u32>(fileTime),
                          static_cast<u32>(fileTime >> 32),
                          context->lastStepMs,
                          0,
                          0,
                          0};
          IEventTimeSet(context, fileTime, context->lastStepMs);
          context->flags |= EVENT_CONTEXT_STARTED;
          context->simMs = context->startSimMs = context->lastStepMs;
          SendLocal(context, EVENT_START, sizeof(start), start, flags);
        }
        if (!(context->flags & EVENT_CONTEXT_CAPTURE_STARTED)) {
          SendLocal(context, EVENT_CAPTURE_START, 0, nullptr, flags);
          context->flags |= EVENT_CONTEXT_CAPTURE_STARTED;
        }
      }
    }
    if (!done && !(context->flags & EVENT_CONTEXT_STARTED)) {
      IEventDeliverQueued(context, 0);
    } else if (!done) {
      context->simMs = IEventTimeAdvance(context, elapsed);
      SendLocal(context, EVENT_TICK, 4, &elapsed, flags);
      IEventDeliverQueued(context, 0);
      if (!(context->flags & EVENT_CONTEXT_QUIT)) {
        IEventFireTimers(context, context->simMs);
        context->maxSleep = MAX_SLEEP_MS;
        context->renderResult[0] = context->renderResult[1] = 0;
        SendLocal(context, EVENT_RENDER, 4, &elapsed, flags, context->renderResult);
        u32 result[2] = {context->renderResult[0], context->renderResult[1]};
        SendLocal(context, EVENT_RENDER_RESULT, 8, result, flags);
      }
    }
  } else {
    IEventReplay(context);
  }
  if (context->recorder)
    IEventFlushRecorder(context);

  for (EventContext* child : context->children) {
    PropContextSet(child->prop);
    IEventDeliverQueued(child, EVENT_DISPATCH_REPLAYED);
    PropContextSet(context->prop);
  }

  if (context->flags & EVENT_CONTEXT_QUIT) {
    while (!context->children.empty())
      PropContextDestroy(context->children.back()->prop);
    if ((context->flags & EVENT_CONTEXT_INTERACTIVE) && !context->recordFile.empty())
      IEventSaveRecordFile(context);
    PropContext* prop = context->prop;
    PropContextDestroy(prop);  // frees the context
    PropContextSet(previous == prop ? nullptr : previous);
    return false;
  }
  PropContextSet(previous);
  return true;
}

void IEventDeliver(EventContext* context, u32 id, u32 bytes, const void* record, u32 replayed,
                   bool source) {
  EventTrackInput(id, record);
  void* extra = nullptr;
  const auto* words = static_cast<const u32*>(record);
  switch (id) {
    case EVENT_TICK:
      context->simMs = IEventTimeAdvance(context, words[0]);
      break;
    case EVENT_RENDER:
      IEventFireTimers(context, context->simMs);
      context->maxSleep = MAX_SLEEP_MS;
      context->renderResult[0] = context->renderResult[1] = 0;
      extra = context->renderResult;
      break;
    case EVENT_START: {
      u64 fileTime = words[0] | static_cast<u64>(words[1]) << 32;
      IEventTimeSet(context, fileTime, words[2]);
      context->flags |= EVENT_CONTEXT_STARTED;
      context->simMs = context->startSimMs = words[2];
      break;
    }
    case EVENT_QUIT:
      context->flags |= EVENT_CONTEXT_QUIT;
      break;
    case EVENT_CAPTURE_START:
      context->flags |= EVENT_CONTEXT_CAPTURE_STARTED;
      break;
    case EVENT_ID_MARKED:
      IEventMarkDelivered(context, words[0]);
      break;
    case EVENT_RENDER_RESULT:
      if (words[0] != context->renderResult[0] || words[1] != context->renderResult[1]) {
        u32 mismatch[4] = {words[0], words[1], context->renderResult[0], context->renderResult[1]};
        Dispatch(context, 0, EVENT_RENDER_MISMATCH, sizeof(mismatch), mismatch, nullptr);
      }
      break;
    default:
      break;
  }
  u32 masked[3];
  const void* recorded = IEventMaskTypedInput(context, id, bytes, record, masked);
  IEventRecord(context, id, bytes, recorded, source);
  Forward(context, id, bytes, recorded, source);
  if (id < EVENTS) {
    context->flags &= ~(EVENT_CONTEXT_DISPATCH_REPLAYED | EVENT_CONTEXT_DISPATCH_LIVE);
    if (replayed)
      context->flags |= EVENT_CONTEXT_DISPATCH_REPLAYED;
    if (source)
      context->flags |= EVENT_CONTEXT_DISPATCH_LIVE;
    Dispatch(context, (replayed ? EVENT_DISPATCH_REPLAYED : 0) | (source ? EVENT_DISPATCH_LIVE : 0),
             id, bytes, record, extra);
  }
}

void IEventDeliverQueued(EventContext* context, u32 replayed) {
  context->queue.Attach();
  u32 id, bytes;
  bool source;
  const u8* record;
  while (context->queue.Read(&id, &bytes, &source, &record))
    IEventDeliver(context, id, bytes, record, replayed, source);
  context->queue.Detach();
}

// The handler list of an id of the active context; null (after an
// assertion) when the call cannot be served.
static EventHandlerList* HandlerListFor(u32 id, EventHandler handler) {
  EventContext* context = IEventActive();
  ASSERTMSG(context, "context");
  ASSERTMSG(id < EVENTS, "id < EVENTS");
  ASSERTMSG(id != EVENT_TIMER, "id != EVENT_TIMER");
  ASSERTMSG(handler, "handler");
  if (!context || id >= EVENTS || id == EVENT_TIMER || !handler)
    return nullptr;
  return &context->handlers[id];
}

bool EventRegisterHandler(u32 id, EventHandler handler, u32 priority) {
  EventHandlerList* handlers = HandlerListFor(id, handler);
  if (!handlers)
    return false;
  EventHandlerList& list = *handlers;
  EventHandlerNode* before = list.head.next;
  while (before != &list.head && (before->cursor || before->priority >= priority))
    before = before->next;
  auto* node = new EventHandlerNode{0, handler, priority, before->prev, before};
  before->prev->next = node;
  before->prev = node;
  return true;
}

bool EventUnregisterHandler(u32 id, EventHandler handler) {
  EventHandlerList* handlers = HandlerListFor(id, handler);
  if (!handlers)
    return false;
  EventHandlerList& list = *handlers;
  for (EventHandlerNode* node = list.head.next; node != &list.head; node = node->next) {
    if (!node->cursor && node->handler == handler) {
      node->prev->next = node->next;
      node->next->prev = node->prev;
      delete node;
      return true;
    }
  }
  return false;
}

bool EventPost(EventContext* context, u32 flags, u32 code, const void* data, u32 bytes) {
  ASSERTMSG(context, "context");
  if (!context)
    return false;
  if ((context->flags & EVENT_CONTEXT_CAPTURE) && !flags)
    return true;
  u32 header[3] = {flags, code, bytes};
  if (!context->queue.Append(EVENT_POST, sizeof(header), header, bytes, data))
    return false;
  if (!(context->flags & EVENT_CONTEXT_INTERACTIVE))
    IEventWake(context);
  return true;
}

// ---- Timers ----

bool EventSetTimer(float seconds, EventHandler handler, u32 parameter) {
  EventContext* context = IEventActive();
  ASSERTMSG(context, "context");
  ASSERTMSG(handler, "handler");
  if (!context || !handler)
    return false;
  auto* timer = new EventTimer{handler, parameter, context->simMs, {}};
  timer->link.m_priority = context->simMs + static_cast<u32>(static_cast<s64>(seconds * 1000.0f));
  context->timers.Add(timer);
  if (!(context->flags & (EVENT_CONTEXT_INTERACTIVE | EVENT_CONTEXT_CAPTURE))) {
    EventTimer* earliest = context->timers.Top();
    ASSERTMSG(earliest, "timerValid");
    // The simulated clock runs with the step's real clock; wake the
    // context when the timer falls before its next step.
    u32 due = context->lastStepMs + (earliest->link.m_priority - context->simMs);
    CritSectScope lock(EventLock());
    if (context->schedule.IsLinked() && static_cast<s32>(due - context->schedule.m_priority) <= 0)
      s_schedule.SetPriority(context, due);
  }
  return true;
}

void EventKillTimer(EventHandler handler, u32 parameter) {
  EventContext* context = IEventActive();
  ASSERTMSG(context, "context");
  if (!context)
    return;
  for (u32 i = 0; i < context->timers.Count(); ++i) {
    EventTimer* timer = context->timers.At(i);
    if (timer->handler == handler && timer->parameter == parameter) {
      context->timers.RemoveAt(i);
      delete timer;
      return;
    }
  }
}

void IEventFireTimers(EventContext* context, u32 now) {
  while (EventTimer* timer = context->timers.Top()) {
    if (static_cast<s32>(timer->link.m_priority - now) > 0)
      break;
    context->timers.Dequeue();
    EventHandler handler = timer->handler;
    float seconds = static_cast<float>(static_cast<s32>(now - timer->startMs)) / 1000.0f;
    u32 record[2] = {timer->parameter, 0};
    std::memcpy(&record[1], &seconds, 4);
    delete timer;
    ASSERTMSG(handler, "handler");
    const EventHeader header = {0, EVENT_TIMER, 8, nullptr, nullptr};
    handler(header, record);
  }
}

bool IEventEarliestTimer(EventContext* context, u32* due) {
  EventTimer* timer = context->timers.Top();
  if (!timer)
    return false;
  *due = timer->link.m_priority;
  return true;
}

void IEventDestroyTimers(EventContext* context) {
  while (EventTimer* timer = context->timers.Dequeue())
    delete timer;
}
