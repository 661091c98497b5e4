// The event system: event contexts with their queues, handlers, timers and
// the pump that drives them, OS input turned into events, and recording and
// playback of event streams.
#pragma once

#include "base/rtl/types.h"

struct EventContext;
struct HandleRec;

// Event ids.
enum : u32 {
  EVENT_ACTIVATE = 0,
  EVENT_TICK = 1,
  EVENT_RENDER = 2,
  EVENT_CHAR = 3,
  EVENT_START = 4,
  EVENT_CURSOR_SHOWN = 5,
  EVENT_QUIT = 6,
  EVENT_RENDER_MISMATCH = 7,
  EVENT_APP_DRIVER_ERROR = 8,
  EVENT_APP_DEVICE_RESET = 9,
  EVENT_IME_CAND_OPEN = 15,
  EVENT_IME_CAND_CLOSE = 16,
  EVENT_IME_CAND_CHANGE = 17,
  EVENT_IME_CHAR = 18,
  EVENT_IME_STATE = 19,
  EVENT_IME_READING = 20,
  EVENT_IME_READING_CLOSE = 21,
  EVENT_IME_SELECTION = 22,
  EVENT_IME_COMPOSITION = 23,
  EVENT_CREATED = 24,
  EVENT_KEY_DOWN = 25,
  EVENT_KEY_UP = 26,
  EVENT_FOCUS_LOST = 27,
  EVENT_MOUSE_RELATIVE = 28,
  EVENT_BUTTON_DOWN = 29,
  EVENT_MOUSE_LEAVE = 30,
  EVENT_MOUSE_MOVE = 31,
  EVENT_BUTTON_UP = 32,
  EVENT_WHEEL = 33,
  EVENT_WINDOW_MOVE = 34,
  EVENT_POST = 35,
  EVENT_FOCUS_GAINED = 36,
  EVENT_WINDOW_SIZE = 37,
  EVENT_CAPTURE_START = 38,
  EVENT_TIMER = 39,
  EVENTS = 40,
  EVENT_ID_MARKED = 40,
  EVENT_RENDER_RESULT = 41,
  EVENT_IDS = 42,
};

// Context flags.
enum : u32 {
  EVENT_CONTEXT_INTERACTIVE = 0x1,
  EVENT_CONTEXT_CAPTURE = 0x4,
  EVENT_CONTEXT_SOURCE_ONLY = 0x8,
  EVENT_CONTEXT_PLAYBACK = 0x10,
  EVENT_CONTEXT_STARTED = 0x40,
  EVENT_CONTEXT_QUIT = 0x80,
  EVENT_CONTEXT_DISPATCH_REPLAYED = 0x100,
  EVENT_CONTEXT_DISPATCH_LIVE = 0x200,
  EVENT_CONTEXT_PACING_WAIT = 0x400,
  EVENT_CONTEXT_CAPTURE_STARTED = 0x800,
  EVENT_CONTEXT_NO_PACING = 0x1000,
};

// Dispatch flags of a handler's header.
constexpr u32 EVENT_DISPATCH_REPLAYED = 1;
constexpr u32 EVENT_DISPATCH_LIVE = 2;

// Buttons and their count; button 5 in a move record means none.
constexpr u32 BUTTONS = 5;
constexpr u32 BUTTON_NONE = 5;

struct EventHeader {
  u32 flags;
  u32 id;
  u32 bytes;
  u32* handled;  // a handler sets it non-zero to stop the handlers after it
  void* extra;   // the render result (two words) for the render event
};

using EventHandler = void (*)(const EventHeader& header, const void* record);
using EventIdleProc = u32 (*)(u32 nowMs, u32 workerNumber);
using EventShutdownHook = void (*)();

// Record sizes by id; EVENT_SIZE_VARIABLE for records with a trailing block.
constexpr u32 EVENT_SIZE_VARIABLE = 0xFFFFFFFF;
u32 EventRecordSize(u32 id);

// Contexts and the pump.
EventContext* EventContextCreate(EventHandler createHandler, u32 bytes, const void* data,
                                 const char16_t* recordFileName);
EventContext* EventContextGetActive();
bool EventContextIsCapture();
// Whether the active context writes its events to a record file.
bool EventContextIsRecording();
void EventContextSetValue(u32 value);
void EventContextQuit();
void EventPumpStop();
void EventSetFrameRate(u32 rate);
u32 EventPumpIdleProc(u32 nowMs, u32 workerNumber);
bool EventPumpStep(EventContext* context, u32 nowMs);
void EventSetShutdownHook(EventShutdownHook hook);
// Connects the graphics device: the event system keeps a handle of its own
// to it until the interactive context ends (through the shutdown hook).
// Only one device at a time.
void EventSetGrDevice(HandleRec* device);
// The number of live contexts, and whether the pump is stopping.
u32 EventContextCount();
bool EventPumpIsStopping();
// Flags and simulated time of a context (diagnostics and tests).
u32 EventContextGetFlags(const EventContext* context);
u32 EventContextGetSimulatedMs(const EventContext* context);

// Handlers and posted events.
bool EventRegisterHandler(u32 id, EventHandler handler, u32 priority = 0);
bool EventUnregisterHandler(u32 id, EventHandler handler);
bool EventPost(EventContext* context, u32 flags, u32 code, const void* data, u32 bytes);

// Timers of the active context, in its simulated time.
bool EventSetTimer(float seconds, EventHandler handler, u32 parameter);
void EventKillTimer(EventHandler handler, u32 parameter);

// Input state.
bool EventIsKeyDown(u32 key);
bool EventIsButtonDown(u32 button);
bool EventIsKeyToggled(u32 key);
void EventGetWindowSize(u32 size[2]);
void EventSetImeStatus(const u32 record[3]);
u32 EventGetImeIndicator();
u32 EventGetImeLanguage();
void EventPostButtonState(u32 button);

// Recording and playback.
EventContext* EventContextCreatePlayback(EventHandler createHandler,
                                         const char16_t* recordFileName);
// Marks the end of work known by id (a file-client task's sequence). A live
// context delivers the mark through its queue, writing it into its
// recording there; a replay waits at a recorded mark until the same id has
// been marked.
void EventContextMarkIds(EventContext* context, u32 id);
// Whether id is marked but its mark has not yet come through the context's
// stream to its handlers: not yet delivered by the pump, in a context that
// writes a recording, or not yet met in the recording, in a replay. Work
// whose end is marked has ended, for a recorded or replayed context, only
// once this is false again: what such a context decides from a live "it has
// ended" must wait for it, or the replay, whose live work may end sooner or
// later, decides at another point of the stream than the recording did.
// Always false in a context that neither records nor replays.
bool EventContextIsMarkPending(EventContext* context, u32 id);
bool EventContextPostStream(EventContext* context, const void* data, u32* bytes);
// The bytes of the start data that hold a secret; recordings carry them as
// zeros. The default covers the password of the client's login block.
void EventSetStartSecret(u32 offset, u32 bytes);
// Set while a password field of the active context has the focus: its
// recordings then carry typed characters as '*' and the keys that type
// text as KEY_OTHER, so no recording holds what was typed.
void EventSetPasswordEntry(bool active);
