// Fixture of the routing tests: the frame system started on an event
// context of a headless 800 x 600 window, input scripted through the
// window and delivered by the event pump on the simulated clock, and a log
// of the key, mouse and non-client messages frames receive.
#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "base/rtl/handle.h"
#include "engine/event/eventtest_util.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grrecord.h"
#include "engine/frame/frame.h"
#include "engine/frame/frametest.h"

namespace frameinput {

using namespace frametest;

// One message as a frame received it, with the words that matter for it.
struct Got {
  u32 frameId;
  u32 msgId;
  u32 a = 0;  // key or character, button, value, accept, click element
  u32 b = 0;  // over, track element
  float x = 0;
  float y = 0;
  bool operator==(const Got& o) const {
    return frameId == o.frameId && msgId == o.msgId && a == o.a && b == o.b;
  }
};

inline void PrintTo(const Got& g, std::ostream* out) {
  *out << "{frame " << g.frameId << ", msg " << g.msgId << ", " << g.a << ", " << g.b << "}";
}

inline std::vector<Got>& Log() {
  static std::vector<Got> s_log;
  return s_log;
}

// The graphics device the frame system draws through: a real device over
// the recording back end, which the fixture installs while it lives.
inline HHandle& DeviceHandle() {
  static HHandle s_device = nullptr;
  return s_device;
}

inline void StartFrames(const EventHeader&, const void*) {
  FrameInitialize(DeviceHandle());
}

// Scan codes of the keys the tests press.
constexpr u32 SCAN_ESCAPE = 0x01;
constexpr u32 SCAN_A = 0x1E;
constexpr u32 SCAN_H = 0x23;
constexpr u32 SCAN_CTRL = 0x1D;
constexpr u32 SCAN_SHIFT = 0x2A;
constexpr u32 SCAN_F1 = 0x3B;
constexpr u32 KEY_A = 65;
constexpr u32 KEY_H = 72;
constexpr u32 KEY_F1 = 32;
constexpr u32 KEY_ESC = 9;

class FrameInputTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    Messages().clear();
    Handlers().clear();
    Log().clear();
    m_recorder = std::make_unique<CGrRecorder>();
    DeviceHandle() = GrDeviceCreate(DDI_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(DeviceHandle(), nullptr);
    m_context = EventContextCreate(&StartFrames, 0, nullptr, nullptr);
    ASSERT_TRUE(Step(m_context));
    WinSetClientSize(m_window, 800, 600);
    NextFrame();
    FrameGetScreenDims(m_screen);
    LogMessages();
  }

  void TearDown() override {
    Handlers().clear();
    FrameShutdown();
    u32 identity[KEYS];
    for (u32 i = 0; i < KEYS; ++i)
      identity[i] = i;
    FrameSetKeyRemap(KEYS, identity);
    EventTest::TearDown();
    HandleClose(DeviceHandle());
    DeviceHandle() = nullptr;
    m_recorder.reset();
  }

  // Records the routing messages in Log(); a test may replace any handler.
  static void LogMessages() {
    for (u32 msgId : {FRAME_MSG_KEY_DOWN, FRAME_MSG_KEY_UP, FRAME_MSG_CHAR}) {
      Handlers()[msgId] = [msgId](const FrameMsgHeader* hdr, void* msg, void*) {
        const auto* key = static_cast<const FrameKeyMsg*>(msg);
        Log().push_back({hdr->frameId, msgId, key->key, key->repeat});
        return std::optional<u32>(0);
      };
    }
    for (u32 msgId : {FRAME_MSG_FOCUS, FRAME_MSG_MOUSE_OVER, FRAME_MSG_MOUSE_FOCUS}) {
      Handlers()[msgId] = [msgId](const FrameMsgHeader* hdr, void* msg, void*) {
        Log().push_back({hdr->frameId, msgId, FrameMsgValueOf(msg)});
        return std::optional<u32>(0);
      };
    }
    for (u32 msgId : {FRAME_MSG_MOUSE_DOWN, FRAME_MSG_MOUSE_MOVE, FRAME_MSG_MOUSE_DRAG,
                      FRAME_MSG_CLICK, FRAME_MSG_WHEEL}) {
      Handlers()[msgId] = [msgId](const FrameMsgHeader* hdr, void* msg, void*) {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        Log().push_back({hdr->frameId, msgId, m->button, m->over, m->x, m->y});
        return std::optional<u32>(0);
      };
    }
    for (u32 msgId : {FRAME_MSG_DRAG_SOURCE, FRAME_MSG_DRAG_SOURCE_MOVE, FRAME_MSG_DRAG_TARGET,
                      FRAME_MSG_DRAG_TARGET_OVER}) {
      Handlers()[msgId] = [msgId](const FrameMsgHeader* hdr, void* msg, void*) {
        const auto* m = static_cast<const FrameDragMsg*>(msg);
        Log().push_back({hdr->frameId, msgId, static_cast<u32>(m->accept), m->kind, m->x, m->y});
        return std::optional<u32>(0);
      };
    }
    Handlers()[FRAME_MSG_NC_ZONE] = [](const FrameMsgHeader* hdr, void* msg, void*) {
      const auto* m = static_cast<const FrameNcZoneMsg*>(msg);
      Log().push_back({hdr->frameId, FRAME_MSG_NC_ZONE, m->clickElement, m->trackElement});
      return std::optional<u32>(0);
    };
  }

  // One frame of the pump: tick, the input that waits, render.
  void NextFrame() {
    FakeClock::Advance(16);
    ASSERT_TRUE(Step(m_context));
  }

  void Key(u32 scan, bool up) {
    WinHeadlessKey(m_window, scan, false, up);
    NextFrame();
  }
  void Tap(u32 scan) {
    Key(scan, false);
    Key(scan, true);
  }

  // Window pixels of a point in screen units (y upward).
  s32 PixelX(float x) const { return static_cast<s32>(std::lround(x / m_screen[0] * 800)); }
  s32 PixelY(float y) const { return 599 - static_cast<s32>(std::lround(y / m_screen[1] * 600)); }

  void MoveTo(float x, float y) {
    WinHeadlessMouseMove(m_window, PixelX(x), PixelY(y));
    NextFrame();
  }
  void Button(u32 button, bool up, float x, float y) {
    WinHeadlessMouseButton(m_window, button, up, false, PixelX(x), PixelY(y));
    NextFrame();
  }
  void Click(u32 button, float x, float y) {
    Button(button, false, x, y);
    Button(button, true, x, y);
  }

  // A frame at (x, y) with size w x h in screen units, laid out at once.
  u32 Make(u32 parentId, float x, float y, float w, float h, u32 styles = 0) {
    u32 id = FrameCreate(parentId, styles, 0, &TestProc, nullptr, nullptr);
    const float pos[2] = {x, y};
    const float size[2] = {w, h};
    FrameSetRect(id, pos, size);
    FrameLayoutPass();
    return id;
  }

  // The logged messages of one id.
  static std::vector<Got> Of(u32 msgId) {
    std::vector<Got> out;
    for (const Got& g : Log()) {
      if (g.msgId == msgId)
        out.push_back(g);
    }
    return out;
  }

  EventContext* m_context = nullptr;
  float m_screen[2] = {0, 0};
  std::unique_ptr<CGrRecorder> m_recorder;
};

}  // namespace frameinput
