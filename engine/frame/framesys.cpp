// The frame system on the event system: start-up on the active event
// context and the handlers it registers there. Every tick advances frame
// time; every render event broadcasts the update, runs the frame timers,
// lays the tree out, re-evaluates the mouse, rebuilds content, draws the
// render cache and the cursor and ends the graphics frame; keys,
// characters, input methods and the mouse are routed to frames. Under a
// recording or playback context with a "Capture" folder, every rendered
// frame is also written there as a numbered bitmap.
#include "base/os/ospath.h"
#include "base/rtl/str.h"
#include "engine/event/event.h"
#include "engine/frame/frame.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framepriv.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grimage.h"

namespace IFrame {

namespace {

constexpr u32 CAPTURE_WIDTH = 640;
constexpr u32 CAPTURE_HEIGHT = 480;
constexpr u32 CAPTURE_MODE = 1;
constexpr u32 METRIC_WIDTH = 10;
constexpr u32 METRIC_HEIGHT = 11;

struct SysState {
  HandleRec* device = nullptr;
  bool screenValid = false;
  float deferredRender = 0;  // smoothed time that passed while the screen was not valid
  bool clearDepth = false;   // the next render clears the depth buffer
  u8** captureBits = nullptr;  // A8R8G8B8 back-buffer reads
  u8** bufferBits = nullptr;   // R8G8B8, written to the capture files
  u32 captureCounter = 0;
};
SysState s_sys;

const Coord2u CAPTURE_DIMS = {CAPTURE_WIDTH, CAPTURE_HEIGHT};

// Writes the frame just drawn as Capture/NNNNNNNN.bmp.
void CaptureFrame() {
  char16_t path[32];
  StrPrintf(path, ArrSize(path), u"Capture/%08u.bmp", s_sys.captureCounter++);
  GrDeviceReadBackBuffer(nullptr, GR_FORMAT_ARGB_8888, CAPTURE_DIMS, s_sys.captureBits[0]);
  GrImageConvert(s_sys.bufferBits, nullptr, GR_FORMAT_RGB_888, s_sys.captureBits, nullptr,
                 GR_FORMAT_ARGB_8888, CAPTURE_DIMS, 1, 0);
  GrImageSave(path, s_sys.bufferBits, nullptr, GR_FORMAT_RGB_888, CAPTURE_DIMS, 1);
}

void StartCapture(HandleRec* device) {
  FrameSetSysCursor(false);
  TArray<PathFoundFile> found;
  PathFindFiles(&found, u"Capture", PATH_FIND_FOLDERS);
  if (!found.Count())
    return;
  GrDeviceSetModeMetric(device, CAPTURE_MODE, METRIC_WIDTH, CAPTURE_WIDTH);
  GrDeviceSetModeMetric(device, CAPTURE_MODE, METRIC_HEIGHT, CAPTURE_HEIGHT);
  GrDeviceSetMode(device, CAPTURE_MODE);
  ASSERTMSG(!s_sys.captureBits, "!s_captureBits");
  ASSERTMSG(!s_sys.bufferBits, "!s_bufferBits");
  s_sys.captureBits = GrImageAlloc(GR_FORMAT_ARGB_8888, CAPTURE_DIMS, 1, nullptr);
  s_sys.bufferBits = GrImageAlloc(GR_FORMAT_RGB_888, CAPTURE_DIMS, 1, nullptr);
}

// The graphics steps of a render: content, cursor, the render cache, the
// capture file; the end of the frame comes after the post-render broadcast.
void DrawFrame(float renderElapsed) {
  GrDeviceValidate(nullptr);
  Broadcast(FRAME_MSG_PRE_RENDER, &renderElapsed, nullptr);
  FrameContentTick(renderElapsed);
  CursorUpdate();
  if (s_sys.clearDepth) {
    GrDeviceClear(nullptr, GR_CLEAR_DEPTH, 0);
    s_sys.clearDepth = false;
  }
  CacheRender(renderElapsed);
  CursorDraw();
  if (s_sys.captureBits && s_sys.bufferBits)
    CaptureFrame();
}

bool Running() {
  return Root() != nullptr;
}

bool SizeIs(const EventHeader& header, u32 bytes) {
  ASSERTMSG(header.bytes == bytes, "hdr.bytes == sizeof(*data)");
  return header.bytes >= bytes;
}

const u32* Words(const void* record) {
  return static_cast<const u32*>(record);
}

void OnTick(const EventHeader& header, const void* record) {
  if (!Running() || !SizeIs(header, 4))
    return;
  FrameTick(Words(record)[0]);
}

void OnRender(const EventHeader& header, const void* record) {
  float smoothed = FrameGetSmoothedElapsed();
  if (!Running() || !(smoothed > 0) || header.bytes < 4)
    return;
  u32 word = Words(record)[0];
  ASSERTMSG(word, "param");
  float raw = TickRawElapsed();
  FrameUpdateMsg update = {smoothed, raw, word};
  Broadcast(FRAME_MSG_UPDATE, &update, nullptr);
  FrameRunTimers(raw);
  if (!s_sys.screenValid) {
    s_sys.deferredRender += smoothed;
    return;
  }
  float renderElapsed = smoothed;
  if (s_sys.deferredRender != 0) {
    renderElapsed = s_sys.deferredRender;
    s_sys.deferredRender = 0;
  }
  ASSERTMSG(renderElapsed >= 0, "renderElapsed >= 0");
  renderElapsed = renderElapsed > 1 ? 1 : renderElapsed;
  FrameLayoutPass();
  MouseEvaluateIfDirty();
  if (!s_sys.device) {
    Broadcast(FRAME_MSG_PRE_RENDER, &renderElapsed, nullptr);
    FrameContentTick(renderElapsed);
    Broadcast(FRAME_MSG_POST_RENDER, nullptr, nullptr);
    return;
  }
  SysDrawFrame(renderElapsed);
}

void OnCursorShown(const EventHeader& header, const void* record) {
  if (Running() && header.bytes >= 4)
    FrameSetSysCursor(Words(record)[0] != 0);
}

void OnChar(const EventHeader& header, const void* record) {
  if (Running() && SizeIs(header, 12))
    KeyChar(Words(record));
}

void OnImeChar(const EventHeader& header, const void* record) {
  if (Running() && SizeIs(header, 12))
    KeyImeChar(Words(record));
}

void OnImeState(const EventHeader& header, const void* record) {
  if (!Running() || !SizeIs(header, 12))
    return;
  const u32* w = Words(record);
  if (s_sys.device && w[2] == 3 && w[0] == 0 && GrDeviceGetModeMetric(nullptr, 0, 2) == 0) {
    GrDeviceSetModeMetric(nullptr, 0, 2, 1);
    GrDeviceSetModeMetric(nullptr, 0, 5, 0);
  }
  u32 old = KeyImeState(w);
  u32 now = FrameGetImeState();
  if (old != now) {
    const u32 msg[2] = {old, now};
    Broadcast(FRAME_MSG_IME_STATE, const_cast<u32*>(msg), nullptr);
  }
}

void OnImeEvent(const EventHeader& header, const void* record) {
  if (Running())
    KeyImeEvent(header.id, static_cast<const u8*>(record), header.bytes);
}

void OnKey(const EventHeader& header, const void* record) {
  if (!Running() || !SizeIs(header, 12))
    return;
  if (header.id == EVENT_KEY_DOWN)
    KeyDown(Words(record));
  else
    KeyUp(Words(record));
}

void OnMouse(const EventHeader& header, const void* record) {
  if (!Running())
    return;
  if (header.id != EVENT_MOUSE_LEAVE && !SizeIs(header, 24))
    return;
  MouseDispatch(header.id, record);
}

void OnPost(const EventHeader& header, const void* record) {
  if (!Running() || header.bytes < 12)
    return;
  const u32* w = Words(record);
  // The posted bytes follow the three-word header; never read past the record.
  u32 bytes = w[2] <= header.bytes - 12 ? w[2] : header.bytes - 12;
  FrameSystemEventMsg msg = {w[0], w[1], bytes, static_cast<const u8*>(record) + 12};
  Broadcast(FRAME_MSG_SYSTEM_EVENT, &msg, nullptr);
}

void OnWindowSize(const EventHeader& header, const void* record) {
  if (!Running() || !SizeIs(header, 8))
    return;
  u32 width = Words(record)[0], height = Words(record)[1];
  bool valid = width && height;
  if (s_sys.screenValid && !valid)
    s_sys.deferredRender = 0;
  s_sys.screenValid = valid;
  if (!valid)
    return;
  FrameSetScreenPixels(width, height);
  FrameResetAllPlacements();
  CursorDisplayReset();
  s_sys.clearDepth = true;
}

struct Registration {
  u32 id;
  EventHandler handler;
};

// In the order the handlers are registered.
const Registration s_handlers[] = {
    {EVENT_TICK, &OnTick},
    {EVENT_RENDER, &OnRender},
    {EVENT_CHAR, &OnChar},
    {EVENT_CURSOR_SHOWN, &OnCursorShown},
    {EVENT_IME_CAND_CLOSE, &OnImeEvent},
    {EVENT_IME_CAND_OPEN, &OnImeEvent},
    {EVENT_IME_CAND_CHANGE, &OnImeEvent},
    {EVENT_IME_CHAR, &OnImeChar},
    {EVENT_IME_STATE, &OnImeState},
    {EVENT_IME_READING, &OnImeEvent},
    {EVENT_IME_READING_CLOSE, &OnImeEvent},
    {EVENT_IME_SELECTION, &OnImeEvent},
    {EVENT_IME_COMPOSITION, &OnImeEvent},
    {EVENT_KEY_DOWN, &OnKey},
    {EVENT_KEY_UP, &OnKey},
    {EVENT_BUTTON_DOWN, &OnMouse},
    {EVENT_MOUSE_LEAVE, &OnMouse},
    {EVENT_MOUSE_MOVE, &OnMouse},
    {EVENT_MOUSE_RELATIVE, &OnMouse},
    {EVENT_BUTTON_UP, &OnMouse},
    {EVENT_WHEEL, &OnMouse},
    {EVENT_POST, &OnPost},
    {EVENT_WINDOW_SIZE, &OnWindowSize},
};

}  // namespace

void SysDrawFrame(float renderElapsed) {
  DrawFrame(renderElapsed);
  Broadcast(FRAME_MSG_POST_RENDER, nullptr, nullptr);
  GrDeviceEndFrame(nullptr);
}

void SysReset() {
  if (s_sys.captureBits)
    GrImageFree(s_sys.captureBits);
  ASSERTMSG(s_sys.bufferBits || !s_sys.captureBits, "s_bufferBits");
  if (s_sys.bufferBits)
    GrImageFree(s_sys.bufferBits);
  s_sys = SysState();
}

}  // namespace IFrame

using namespace IFrame;

void FrameInitialize(HandleRec* device) {
  ASSERTMSG(!Running(), "!s_initialized");
  ASSERTMSG(device, "device");
  if (Running() || !device)
    return;
  EventSetGrDevice(device);
  for (const Registration& r : s_handlers)
    EventRegisterHandler(r.id, r.handler);
  s_sys = SysState();
  s_sys.device = device;
  if (EventContextIsCapture())
    StartCapture(device);
  u32 size[2];
  EventGetWindowSize(size);
  s_sys.screenValid = size[0] && size[1];
  FrameInitialize(size[0], size[1]);
}
