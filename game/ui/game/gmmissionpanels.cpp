// The mission progress panel and the mission status panel.
#include "game/ui/game/gmmissionpanels.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctlprogress.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/ui/controls/uictlprogress.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmmissionpanels_impl {

void NoMouse(u32 frame) {
  FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
}

u32 Orientation(const void* msg) {
  return std::min(FrameMsgValueOf(msg), MISSION_PROGRESS_ORIENTATIONS - 1);
}

// ---- the progress bars ----

constexpr u32 BAR_CONTROL_STYLES = 128;
constexpr float BAR_THICKNESS = 16;
constexpr float BAR_MIN_LENGTH = 150;
constexpr float SPRING_TIME = 0.5f;
constexpr u32 LINE_BAR_STYLES = 768;
constexpr u32 LINE_CAPTION_STYLES = 0x80300;
constexpr float CAPTION_LEFT = 5, CAPTION_TOP = 2, CAPTION_RIGHT = 5, CAPTION_BOTTOM = 5;
constexpr float FADE_IN = 0.2f;
constexpr float FADE_OUT = 0.4f;
constexpr float STACK_GAP = 3;
constexpr float ROW_GAP = 2;

bool ReadEntry(u32 id, MissionProgress* entry) {
  if (MissionCliGetProgress(id, entry))
    return true;
  LogPrintfAnsi(2, "Mission progress: entry %u has no record", id);
  return false;
}

class CProgressBar : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    m_id = FrameMsgValueOf(createParam);
    const u32 control = FrameCreate(m_frameId, BAR_CONTROL_STYLES, MISSION_PROGRESS_BAR_CHILD_CONTROL,
                                    &UiCtlProgressActionProc, nullptr, nullptr);
    if (control)
      FrameSendMessage(control, CTL_PROGRESS_MSG_SET_MAX, FrameMsgValue(MISSION_PROGRESS_MAX),
                       nullptr);
    FrameRegisterMessage(m_frameId, UI_MSG_MISSION_PROGRESS_CHANGED);
    m_spring = MissionCliGetMissionId() == MISSION_PROGRESS_SPRING_MISSION;
    if (m_spring)
      FrameRegisterMessage(m_frameId, FRAME_MSG_TICK);
    Update(true);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case MISSION_PROGRESS_MSG_ORIENTATION:
        m_orientation = Orientation(msg);
        FrameInvalidateLayout(m_frameId);
        return 0;
      case UI_MSG_MISSION_PROGRESS_CHANGED:
        if (msg && static_cast<const UiMsgValue*>(msg)->value == m_id)
          Update(false);
        return 0;
      case FRAME_MSG_TICK:
        if (const auto* t = static_cast<const FrameTickMsg*>(msg); t && m_spring) {
          GmMissionProgressSpring(&m_shown, &m_velocity, m_target, t->smoothed);
          Show();
        }
        break;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float availWidth, float availHeight, float* out) {
          out[0] = m_orientation ? BAR_THICKNESS : std::max(availWidth, BAR_MIN_LENGTH);
          out[1] = m_orientation ? std::max(availHeight, BAR_MIN_LENGTH) : BAR_THICKNESS;
        });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutFillChild(hdr, msg, param, MISSION_PROGRESS_BAR_CHILD_CONTROL);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Update(bool first) {
    MissionProgress entry{};
    const u32 control = FrameGetChild(m_frameId, MISSION_PROGRESS_BAR_CHILD_CONTROL);
    if (!control || !ReadEntry(m_id, &entry))
      return;
    if (m_spring) {
      m_target = entry.fraction;
      if (first)
        m_shown = std::max(entry.fraction, 0.0f);
      Show();
    } else {
      const float value = std::max(entry.fraction, 0.0f);
      FrameSendMessage(control, CTL_PROGRESS_MSG_SET_CURRENT,
                       FrameMsgValue(u32(std::lround(value * MISSION_PROGRESS_MAX))), nullptr);
      float rate = entry.rate * float(MISSION_PROGRESS_MAX);
      FrameSendMessage(control, CTL_PROGRESS_MSG_SET_RATE, &rate, nullptr);
    }
    // The display values: the skin (the control's range, checked here as it
    // comes from the server) and the two pulses.
    if (entry.values[0] <= UI_CTL_PROGRESS_ACTION_SKINS)
      FrameSendMessage(control, UI_CTL_PROGRESS_ACTION_MSG_SKIN, FrameMsgValue(entry.values[0]),
                       nullptr);
    else
      LogPrintfAnsi(2, "Mission progress: entry %u skin %u out of range", m_id, entry.values[0]);
    if (entry.values[1])
      FrameSendMessage(control, UI_CTL_PROGRESS_ACTION_MSG_PULSE_1, nullptr, nullptr);
    if (entry.values[2])
      FrameSendMessage(control, UI_CTL_PROGRESS_ACTION_MSG_PULSE_0, nullptr, nullptr);
  }

  void Show() {
    if (const u32 control = FrameGetChild(m_frameId, MISSION_PROGRESS_BAR_CHILD_CONTROL))
      FrameSendMessage(
          control, CTL_PROGRESS_MSG_SET_CURRENT,
          FrameMsgValue(u32(std::lround(std::max(m_shown, 0.0f) * MISSION_PROGRESS_MAX))), nullptr);
  }

  u32 m_id = 0;
  u32 m_orientation = 0;
  bool m_spring = false;
  float m_shown = 0, m_target = 0, m_velocity = 0;
};

class CProgressLine : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    m_id = FrameMsgValueOf(createParam);
    NoMouse(m_frameId);
    FrameCreate(m_frameId, LINE_BAR_STYLES, MISSION_PROGRESS_LINE_CHILD_BAR,
                &GmMissionProgressBarProc, FrameMsgValue(m_id), nullptr);
    FrameCreate(m_frameId, LINE_CAPTION_STYLES, MISSION_PROGRESS_LINE_CHILD_CAPTION, &CtlTextProc,
                nullptr, nullptr);
    FrameRegisterMessage(m_frameId, UI_MSG_MISSION_PROGRESS_CHANGED);
    Update();
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case MISSION_PROGRESS_MSG_ORIENTATION: {
        m_orientation = Orientation(msg);
        if (const u32 bar = FrameGetChild(m_frameId, MISSION_PROGRESS_LINE_CHILD_BAR))
          FrameSendMessage(bar, MISSION_PROGRESS_MSG_ORIENTATION, FrameMsgValue(m_orientation),
                           nullptr);
        if (const u32 caption = FrameGetChild(m_frameId, MISSION_PROGRESS_LINE_CHILD_CAPTION))
          FrameShow(caption, m_orientation == 0);
        FrameInvalidateLayout(m_frameId);
        return 0;
      }
      case UI_MSG_MISSION_PROGRESS_CHANGED:
        if (msg && static_cast<const UiMsgValue*>(msg)->value == m_id)
          Update();
        return 0;
      case FRAME_MSG_PLACED: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        bool lower = false, left = false;
        CtlScreenHalves(m_frameId, &lower, &left);
        if (left != m_left) {
          m_left = left;
          PlaceTip();
        }
        return result;
      }
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float h, float* out) { Measure(w, h, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Update() {
    MissionProgress entry{};
    if (!ReadEntry(m_id, &entry))
      return;
    if (const u32 caption = FrameGetChild(m_frameId, MISSION_PROGRESS_LINE_CHILD_CAPTION))
      CtlTextSetCodedText(caption, entry.content ? entry.content : u"");
    if (entry.tooltip && *entry.tooltip) {
      const std::u16string tip = entry.tooltip;
      FrameSetTooltip(m_frameId, 0, &UiTipTextProc, const_cast<char16_t*>(tip.c_str()),
                      u32((tip.size() + 1) * sizeof(char16_t)));
      PlaceTip();
    } else {
      FrameClearTooltip(m_frameId);
    }
  }

  void PlaceTip() {
    if (!FrameHasTooltip(m_frameId))
      return;
    const float offset[2] = {0, 0};
    FrameSetTooltipRect(m_frameId, m_left ? 12 : 10, m_left ? 10 : 12, offset);
  }

  void CaptionSize(float availWidth, float out[2]) const {
    out[0] = out[1] = 0;
    const u32 caption = FrameGetChild(m_frameId, MISSION_PROGRESS_LINE_CHILD_CAPTION);
    if (!caption || m_orientation)
      return;
    const float avail[2] = {std::max(availWidth - CAPTION_LEFT - CAPTION_RIGHT, 0.0f), 0};
    FrameMeasure(out, caption, avail);
    out[0] += CAPTION_LEFT + CAPTION_RIGHT;
    out[1] += CAPTION_TOP + CAPTION_BOTTOM;
  }

  void Measure(float w, float h, float out[2]) {
    float bar[2] = {};
    if (const u32 b = FrameGetChild(m_frameId, MISSION_PROGRESS_LINE_CHILD_BAR)) {
      const float avail[2] = {w, h};
      FrameMeasure(bar, b, avail);
    }
    if (m_orientation) {
      out[0] = bar[0];
      out[1] = h;
      return;
    }
    float caption[2];
    CaptionSize(w, caption);
    out[0] = w;
    out[1] = caption[1] + bar[1];
  }

  // Horizontal: the caption on top, the bar below it at the full width;
  // vertical: the bar alone.
  void Arrange(float w, float h) {
    const u32 bar = FrameGetChild(m_frameId, MISSION_PROGRESS_LINE_CHILD_BAR);
    if (m_orientation) {
      if (bar) {
        const float pos[2] = {0, 0}, size[2] = {w, h};
        FrameSetRect(bar, pos, size);
      }
      return;
    }
    float caption[2];
    CaptionSize(w, caption);
    if (const u32 c = FrameGetChild(m_frameId, MISSION_PROGRESS_LINE_CHILD_CAPTION)) {
      const float pos[2] = {CAPTION_LEFT, h - caption[1] + CAPTION_BOTTOM};
      const float size[2] = {std::max(w - CAPTION_LEFT - CAPTION_RIGHT, 0.0f),
                             std::max(caption[1] - CAPTION_TOP - CAPTION_BOTTOM, 0.0f)};
      FrameSetRect(c, pos, size);
    }
    if (bar) {
      const float pos[2] = {0, 0}, size[2] = {w, std::max(h - caption[1], 0.0f)};
      FrameSetRect(bar, pos, size);
    }
  }

  u32 m_id = 0;
  u32 m_orientation = 0;
  bool m_left = true;
};

class CProgressPanel : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    NoMouse(m_frameId);
    FrameRegisterMessage(m_frameId, UI_MSG_MISSION_PROGRESS_ADDED);
    FrameRegisterMessage(m_frameId, UI_MSG_MISSION_PROGRESS_REMOVED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_MISSION_PROGRESS_ADDED:
        if (const u32 id = Id(msg); id < MISSION_PROGRESS_ENTRIES) {
          u32 line = FrameGetChild(m_frameId, id);
          if (!line && (line = FrameCreate(m_frameId, 0, id, &GmMissionProgressLineProc,
                                           FrameMsgValue(id), nullptr)))
            FrameSetOpacity(line, 0);
          if (line)
            FrameFadeOpacity(line, 0, 1, FADE_IN, 0);
          FrameInvalidateLayout(m_frameId);
        }
        return 0;
      case UI_MSG_MISSION_PROGRESS_REMOVED:
        if (const u32 id = Id(msg); id < MISSION_PROGRESS_ENTRIES)
          if (const u32 line = FrameGetChild(m_frameId, id))
            FrameFadeOpacity(line, 1, 0, FADE_OUT, FRAME_FADE_DESTROY);
        return 0;
      case FRAME_MSG_PLACED: {
        const u32 result = FrameCallBaseProc(hdr, msg, param);
        bool lower = false, left = false;
        CtlScreenHalves(m_frameId, &lower, &left);
        if (lower != m_lower || left != m_left) {
          m_lower = lower;
          m_left = left;
          FrameInvalidateLayout(m_frameId);
        }
        return result;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  static u32 Id(const void* msg) {
    if (!msg)
      return MISSION_PROGRESS_ENTRIES;
    const u32 id = static_cast<const UiMsgValue*>(msg)->value;
    if (id >= MISSION_PROGRESS_ENTRIES)
      LogPrintfAnsi(2, "Mission progress: entry %u out of range, dropped", id);
    return id;
  }

  void Arrange(float w, float h) {
    const bool wide = w > h;
    const u32 orientation = wide ? 0 : 1;
    float along = 0;
    for (u32 id = 0; id < MISSION_PROGRESS_ENTRIES; ++id) {
      const u32 line = FrameGetChild(m_frameId, id);
      if (!line)
        continue;
      FrameSendMessage(line, MISSION_PROGRESS_MSG_ORIENTATION, FrameMsgValue(orientation),
                       nullptr);
      float size[2] = {};
      const float avail[2] = {w, h};
      FrameMeasure(size, line, avail);
      size[0] = std::min(size[0], w);
      size[1] = std::min(size[1], h);
      float pos[2];
      if (wide) {
        pos[0] = m_left ? 0 : w - size[0];
        pos[1] = m_lower ? along : h - along - size[1];
        along += size[1] + STACK_GAP;
      } else {
        pos[0] = m_left ? along : w - along - size[0];
        pos[1] = m_lower ? 0 : h - size[1];
        along += size[0] + ROW_GAP;
      }
      FrameSetRect(line, pos, size);
    }
  }

  bool m_lower = true;
  bool m_left = true;
};

// ---- the status lines ----

constexpr u32 LINE_TEXT_STYLES = 0x4300;
constexpr u32 LINE_CLOCK_STYLES = 0x80300;
constexpr u32 LINE_TEXT_STYLE = 8;
constexpr u32 LINE_TEXT_FLAGS = 8;
constexpr u32 LINE_BUTTON_STYLES = 0x20300;
constexpr u32 TEXT_BUTTON[3] = {1210, 24, 63139};
constexpr u32 TEXT_PARTY_WAIT = 59834;
constexpr u32 TEXT_UNKNOWN = 3;
constexpr float LINE_TEXT_MAX = 300;
constexpr float LINE_GAP = 4;
constexpr float BUTTON_MIN = 100;
constexpr float PULSE_SECONDS = 0.5f;
constexpr float PULSE_BELOW = 30;
constexpr float TICK_SECONDS = 0.25f;
constexpr u32 TIMER_TICK = 0;
constexpr float PLAIN_BORDERS[4] = {7, 9, 7, 9};
constexpr u32 MSG_GET_STATE = 90;
constexpr u32 MAP_TYPE_NO_READY = 4;
constexpr float PANEL_GAP = 5;
constexpr float PANEL_ROW_EXTRA = 10;
constexpr float PANEL_STACK_GAP = 10;

class CStatusLine : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    NoMouse(m_frameId);
    FrameRegisterMessage(m_frameId, UI_MSG_MISSION_STATUS_BUTTON2_ENABLE);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case MISSION_STATUS_LINE_MSG_CONTENT:
        if (msg)
          SetContent(*static_cast<const MissionStatusContent*>(msg));
        return 0;
      case MSG_GET_STATE:
        if (auto* out = static_cast<MissionStatusLineState*>(param))
          *out = MissionStatusLineState{m_flags, m_timerType, m_value};
        return 0;
      case UI_MSG_MISSION_STATUS_BUTTON2_ENABLE:
        if (const u32 b = FrameGetChild(m_frameId, MISSION_STATUS_LINE_CHILD_BUTTON_FIRST + 2))
          FrameEnable(b, msg && static_cast<const UiMsgValue*>(msg)->value == 0);
        return 0;
      case FRAME_MSG_TIMER:
        if (const auto* t = static_cast<const FrameTimerMsg*>(msg); t && t->timerId == TIMER_TICK)
          Tick(t->elapsed > 0 ? t->elapsed : TICK_SECONDS, false);
        return 0;
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == CTLBTN_NOTIFY_CLICK && n->childId < 3) {
          OnButton(n->childId, n->frameId);
          return 0;
        }
        break;
      }
      case FRAME_MSG_GET_BORDERS:
        if (!m_tipClass)
          if (auto* b = static_cast<float*>(param)) {
            std::copy(PLAIN_BORDERS, PLAIN_BORDERS + 4, b);
            return 0;
          }
        break;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float, float* out) { Stack(w, 0, false, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) {
          float unused[2];
          Stack(w, h, true, unused);
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void SetContent(const MissionStatusContent& c) {
    m_flags = c.flags;
    m_line = c.line;
    m_timerType = c.timerType <= TIMER_TYPE_MISSION ? c.timerType : TIMER_TYPE_NONE;
    if (c.timerType > TIMER_TYPE_MISSION)
      LogPrintfAnsi(2, "Mission status: timer type %u unknown, no clock", c.timerType);
    u32 seconds = c.seconds;
    if (seconds && m_timerType == TIMER_TYPE_NONE) {
      LogPrintfAnsi(2, "Mission status: %u clock seconds without a timer type, ignored", seconds);
      seconds = 0;
    }
    const bool tip = (m_flags & MISSION_STATUS_FLAG_TIP) != 0;
    if (tip && !m_tipClass) {
      FrameAddClass(m_frameId, &UiCtlTipProc, 0);
      m_tipClass = true;
      if (m_flags & MISSION_STATUS_FLAG_TIP_SELF)
        FrameSendMessage(m_frameId, UI_DLG_MSG_SET_COLOR, nullptr, nullptr);
    } else if (!tip && m_tipClass) {
      // The plain border replaces the tooltip look: the line is made again
      // by its panel with the other look, so only the flag changes here.
      m_tipClass = false;
    }
    FrameKillTimer(m_frameId, TIMER_TICK);
    if (m_timerType != TIMER_TYPE_NONE) {
      if (m_timerType == TIMER_TYPE_COUNTDOWN && !seconds)
        LogPrintfAnsi(2, "Mission status: a countdown of 0 seconds");
      m_value = double(seconds);
      if (!Child(MISSION_STATUS_LINE_CHILD_CLOCK))
        if (const u32 clock = FrameCreate(m_frameId, LINE_CLOCK_STYLES,
                                          MISSION_STATUS_LINE_CHILD_CLOCK, &CtlTextProc, nullptr,
                                          nullptr)) {
          FrameSetTextStyle(clock, LINE_TEXT_STYLE);
          FrameSendMessage(clock, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LINE_TEXT_FLAGS),
                           nullptr);
        }
      Tick(0, true);
    } else if (const u32 clock = Child(MISSION_STATUS_LINE_CHILD_CLOCK)) {
      FrameDestroy(clock);
    }
    const u32 text = Child(MISSION_STATUS_LINE_CHILD_TEXT);
    if (c.text && *c.text) {
      if (text) {
        CtlTextSetCodedText(text, c.text);
      } else if (const u32 t = FrameCreate(m_frameId, LINE_TEXT_STYLES,
                                           MISSION_STATUS_LINE_CHILD_TEXT, &CtlTextProc,
                                           const_cast<char16_t*>(c.text), nullptr)) {
        FrameSetTextStyle(t, LINE_TEXT_STYLE);
        FrameSendMessage(t, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LINE_TEXT_FLAGS), nullptr);
      }
    } else if (text) {
      FrameDestroy(text);
    }
    Buttons();
  }

  void Buttons() {
    for (u32 b = 0; b < 3; ++b)
      if (const u32 button = Child(MISSION_STATUS_LINE_CHILD_BUTTON_FIRST + b))
        FrameDestroy(button);
    if (m_flags & MISSION_STATUS_FLAG_BUTTON_2) {
      const u32 button = MakeButton(2);
      u32 disabled = 0;
      FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON2_QUERY, nullptr, &disabled);
      if (button && disabled)
        FrameEnable(button, false);
    }
    if (m_flags & MISSION_STATUS_FLAG_BUTTON_0)
      if (const u32 button = MakeButton(0); button && (m_flags & MISSION_STATUS_FLAG_PULSE)) {
        const float pulse = PULSE_SECONDS;
        FrameSendMessage(button, CTLBTN_MSG_SET_BLINK, const_cast<float*>(&pulse), nullptr);
      }
    if (m_flags & MISSION_STATUS_FLAG_BUTTON_1)
      MakeButton(1);
    FrameInvalidateLayout(m_frameId);
  }

  u32 MakeButton(u32 b) {
    const std::u16string label = TextEncode(TEXT_BUTTON[b]);
    return FrameCreate(m_frameId, LINE_BUTTON_STYLES, MISSION_STATUS_LINE_CHILD_BUTTON_FIRST + b,
                       &UiCtlBtnProc, const_cast<char16_t*>(label.c_str()), nullptr);
  }

  void OnButton(u32 b, u32 button) {
    UiMsgValue line{m_line};
    switch (b) {
      case 0:
        FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON, &line, nullptr);
        break;
      case 1:
        FrameEnable(button, false);
        PartyCliSetReady(1);
        break;
      case 2:
        FrameBroadcastMessage(UI_MSG_MISSION_STATUS_BUTTON2, &line, nullptr);
        break;
    }
  }

  void Tick(float elapsed, bool forced) {
    const long before = std::lround(m_value);
    switch (m_timerType) {
      case TIMER_TYPE_COUNTDOWN:
        m_value = std::max(0.0, m_value - elapsed);
        break;
      case TIMER_TYPE_COUNT_UP:
        m_value += elapsed;
        break;
      case TIMER_TYPE_MISSION: {
        u32 ms = 0;
        MissionCliGetMissionTimer(&ms);
        m_value = double(ms) / 1000.0;
        break;
      }
      default:
        return;
    }
    const long now = std::lround(m_value);
    if (now != before || forced) {
      if (m_timerType == TIMER_TYPE_COUNTDOWN && (m_flags & MISSION_STATUS_FLAG_BUTTON_0)) {
        // From the moment the shown clock reaches 30.
        const bool pulse = float(now) <= PULSE_BELOW;
        if (pulse != ((m_flags & MISSION_STATUS_FLAG_PULSE) != 0)) {
          m_flags ^= MISSION_STATUS_FLAG_PULSE;
          Buttons();
        }
      }
      if (const u32 clock = Child(MISSION_STATUS_LINE_CHILD_CLOCK))
        CtlTextSetCodedText(clock, ConstTimeFormatDuration(u32(std::max(now, 0L))));
    }
    FrameSetTimer(m_frameId, TIMER_TICK, TICK_SECONDS);
  }

  // Top to bottom: the text (at most 300 wide), the clock, the buttons 2,
  // 0 and 1 (each at least 100 wide), 4 units apart.
  void Stack(float w, float h, bool place, float out[2]) {
    const u32 order[] = {MISSION_STATUS_LINE_CHILD_TEXT, MISSION_STATUS_LINE_CHILD_CLOCK,
                         MISSION_STATUS_LINE_CHILD_BUTTON_FIRST + 2,
                         MISSION_STATUS_LINE_CHILD_BUTTON_FIRST,
                         MISSION_STATUS_LINE_CHILD_BUTTON_FIRST + 1};
    float top = h, width = 0, height = 0;
    bool first = true;
    for (u32 id : order) {
      const u32 child = Child(id);
      if (!child)
        continue;
      const bool text = id == MISSION_STATUS_LINE_CHILD_TEXT;
      const float avail[2] = {text ? std::min(place ? w : LINE_TEXT_MAX, LINE_TEXT_MAX)
                                   : std::max(w, BUTTON_MIN),
                              0};
      float size[2] = {};
      FrameMeasure(size, child, avail);
      if (id < 3)
        size[0] = std::max(size[0], BUTTON_MIN);
      if (text)
        size[0] = std::min(size[0], LINE_TEXT_MAX);
      if (!first) {
        top -= LINE_GAP;
        height += LINE_GAP;
      }
      first = false;
      if (place) {
        const float pos[2] = {(w - size[0]) / 2, top - size[1]};
        FrameSetRect(child, pos, size);
      }
      top -= size[1];
      height += size[1];
      width = std::max(width, size[0]);
    }
    out[0] = width;
    out[1] = height;
  }

  u32 m_flags = 0;
  u32 m_line = 0;
  u32 m_timerType = TIMER_TYPE_NONE;
  double m_value = 0;
  bool m_tipClass = false;
};

class CStatusPanel : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    NoMouse(m_frameId);
    for (u32 id : {UI_MSG_MISSION_CLOCK_CLEARED, UI_MSG_MISSION_CLOCK_SET, UI_MSG_PARTY_LOCKED,
                   UI_MSG_PARTY_NOTICE, UI_MSG_PARTY_TRAVEL, UI_MSG_PARTY_WAIT})
      FrameRegisterMessage(m_frameId, id);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_MISSION_CLOCK_CLEARED:
        Destroy(MISSION_STATUS_LINE_CLOCK);
        return 0;
      case UI_MSG_MISSION_CLOCK_SET:
        if (msg)
          OnClock(*static_cast<const UiMsgMissionClock*>(msg));
        return 0;
      case UI_MSG_PARTY_LOCKED:
      case MISSION_STATUS_MSG_PARTY_WAIT:
        PartyWait(hdr->msgId == UI_MSG_PARTY_LOCKED
                      ? (msg ? static_cast<const UiMsgValue*>(msg)->value : 0)
                      : FrameMsgValueOf(msg));
        return 0;
      case UI_MSG_PARTY_NOTICE:
        if (msg)
          OnRedirect(*static_cast<const UiMsgPartyNotice*>(msg));
        return 0;
      case UI_MSG_PARTY_TRAVEL:
        if (msg && static_cast<const UiMsgValue*>(msg)->value == 0) {
          Destroy(MISSION_STATUS_LINE_REDIRECT);
          if (PartyCliIsStateBit6())
            PartyWait(1);
        }
        return 0;
      case UI_MSG_PARTY_WAIT:
        if (msg)
          OnWait(*static_cast<const UiMsgPartyWait*>(msg));
        return 0;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float h, float* out) { Measure(w, h, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Destroy(u32 line) {
    if (const u32 frame = FrameGetChild(m_frameId, line))
      FrameDestroy(frame);
    Changed();
  }

  void Set(u32 line, const MissionStatusContent& content) {
    u32 frame = FrameGetChild(m_frameId, line);
    if (!frame)
      frame = FrameCreate(m_frameId, 0, line, &GmMissionStatusLineProc, nullptr, nullptr);
    if (frame)
      FrameSendMessage(frame, MISSION_STATUS_LINE_MSG_CONTENT,
                       const_cast<MissionStatusContent*>(&content), nullptr);
    Changed();
  }

  void Changed() {
    if (const u32 score = FrameGetChild(m_frameId, MISSION_STATUS_CHILD_SCORE))
      FrameShow(score, !FrameGetChild(m_frameId, MISSION_STATUS_LINE_REDIRECT) &&
                           !FrameGetChild(m_frameId, MISSION_STATUS_LINE_WAIT));
    FrameInvalidateLayout(m_frameId);
  }

  void OnClock(const UiMsgMissionClock& m) {
    Destroy(MISSION_STATUS_LINE_CLOCK);
    u32 flags = m.tooltip ? MISSION_STATUS_FLAG_TIP : 0;
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST && MissionCliGetMapType() != MAP_TYPE_NO_READY &&
        PartyCliHasPendingJoin() && PartyCliIsLeader())
      flags |= MISSION_STATUS_FLAG_BUTTON_1;
    const MissionStatusContent c{0, 0, flags, m.text,
                                 m.noClock ? TIMER_TYPE_NONE : TIMER_TYPE_MISSION, 0};
    Set(MISSION_STATUS_LINE_CLOCK, c);
  }

  void OnRedirect(const UiMsgPartyNotice& m) {
    if (!m.text || !*m.text) {
      Destroy(MISSION_STATUS_LINE_REDIRECT);
      return;
    }
    const MissionStatusContent c{m.value, 0, m.flag ? MISSION_STATUS_FLAG_BUTTON_1 : 0u, m.text,
                                 m.value ? TIMER_TYPE_COUNTDOWN : TIMER_TYPE_NONE, 0};
    Set(MISSION_STATUS_LINE_REDIRECT, c);
  }

  void OnWait(const UiMsgPartyWait& m) {
    if (!m.text || !*m.text) {
      Destroy(MISSION_STATUS_LINE_WAIT);
      return;
    }
    u32 flags = 0;
    if (m.options & 2)
      flags |= MISSION_STATUS_FLAG_BUTTON_1;
    if (m.options & 4)
      flags |= MISSION_STATUS_FLAG_BUTTON_2;
    if (m.options & 1)
      flags |= MISSION_STATUS_FLAG_BUTTON_0 | MISSION_STATUS_FLAG_TIP_SELF;
    const MissionStatusContent c{m.seconds, 0, flags, m.text,
                                 m.seconds ? TIMER_TYPE_COUNTDOWN : TIMER_TYPE_NONE, m.line};
    Set(MISSION_STATUS_LINE_WAIT, c);
  }

  void PartyWait(u32 flag) {
    if (PartyCliIsLeader())
      return;
    if (!flag) {
      Destroy(MISSION_STATUS_LINE_REDIRECT);
      return;
    }
    const PartyPlayer* leader = PartyCliGetPlayer(0, 0);
    const char16_t* name = leader ? CharCliPlayerGetName(leader->player) : nullptr;
    const std::u16string coded = name ? std::u16string(TextEncodeParams(8, TEXT_PARAM_STR1, name))
                                      : std::u16string(TextEncode(TEXT_UNKNOWN));
    const std::u16string text = TextEncodeParams(TEXT_PARTY_WAIT, TEXT_PARAM_CODED1, coded.c_str());
    const MissionStatusContent c{0, 0, MISSION_STATUS_FLAG_PARTY_WAIT, text.c_str(),
                                 TIMER_TYPE_NONE, 0};
    Set(MISSION_STATUS_LINE_REDIRECT, c);
  }

  float Measured(u32 frame, float availW, float out[2]) {
    const float avail[2] = {availW, 0};
    FrameMeasure(out, frame, avail);
    return out[1];
  }

  void Lines(u32 out[3]) const {
    const u32 order[3] = {MISSION_STATUS_LINE_REDIRECT, MISSION_STATUS_LINE_CLOCK,
                          MISSION_STATUS_LINE_WAIT};
    for (u32 i = 0; i < 3; ++i)
      out[i] = FrameGetChild(m_frameId, order[i]);
  }

  bool ScoreRow(float w, float score[2]) {
    score[0] = score[1] = 0;
    const u32 box = FrameGetChild(m_frameId, MISSION_STATUS_CHILD_SCORE);
    if (box && FrameIsShown(box))
      Measured(box, w, score);
    return score[0] > score[1];
  }

  void Measure(float w, float h, float out[2]) {
    float score[2];
    const bool row = ScoreRow(w, score);
    u32 lines[3];
    Lines(lines);
    float width = 0, height = 0;
    u32 count = 0;
    for (u32 line : lines) {
      if (!line)
        continue;
      float size[2];
      Measured(line, w, size);
      if (row) {
        width += size[0] + (count ? PANEL_STACK_GAP : 0);
        height = std::max(height, size[1]);
      } else {
        width = std::max(width, size[0]);
        height += size[1] + PANEL_STACK_GAP;
      }
      ++count;
    }
    if (row && count)
      height += PANEL_ROW_EXTRA;
    if (score[1] > 0) {
      height += score[1] + PANEL_STACK_GAP;
      width = std::max(width, score[0]);
    }
    out[0] = std::max(width, w);
    out[1] = std::max(height, h);
  }

  void Arrange(float w, float h) {
    float score[2];
    const bool row = ScoreRow(w, score);
    const float centre = w / 2;
    float bottom = h;
    // Places a line with its bottom on the panel's; its height.
    auto place = [&](u32 line, float x) {
      float size[2];
      Measured(line, w, size);
      const float pos[2] = {x, h - size[1]};
      FrameSetRect(line, pos, size);
      return size[1];
    };
    const u32 redirect = FrameGetChild(m_frameId, MISSION_STATUS_LINE_REDIRECT);
    const u32 wait = FrameGetChild(m_frameId, MISSION_STATUS_LINE_WAIT);
    const u32 clock = FrameGetChild(m_frameId, MISSION_STATUS_LINE_CLOCK);
    const u32 count = (redirect ? 1 : 0) + (wait ? 1 : 0) + (clock ? 1 : 0);
    if (row) {
      float tallest = 0;
      auto size = [&](u32 line) {
        float s[2];
        Measured(line, w, s);
        return s[0];
      };
      for (u32 line : {redirect, clock, wait}) {
        if (!line)
          continue;
        float x = centre - size(line) / 2;
        if (count > 1) {
          if (line == redirect)
            x = centre - PANEL_GAP - size(line);
          else if (line == clock)
            x = centre + PANEL_GAP;
          else
            x = redirect ? centre + PANEL_GAP : centre - PANEL_GAP - size(line);
        }
        tallest = std::max(tallest, place(line, x));
      }
      bottom = h - (count ? tallest + PANEL_ROW_EXTRA : 0);
    } else {
      float top = h;
      for (u32 line : {redirect, clock, wait}) {
        if (!line)
          continue;
        float s[2];
        Measured(line, w, s);
        const float pos[2] = {centre - s[0] / 2, top - s[1]};
        FrameSetRect(line, pos, s);
        top -= s[1] + PANEL_STACK_GAP;
      }
      bottom = top;
    }
    if (score[1] > 0)
      if (const u32 box = FrameGetChild(m_frameId, MISSION_STATUS_CHILD_SCORE)) {
        const float pos[2] = {centre - score[0] / 2, bottom - score[1]};
        FrameSetRect(box, pos, score);
      }
  }
};

}  // namespace gmmissionpanels_impl

using namespace gmmissionpanels_impl;

u32 GmMissionProgressProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CProgressPanel>(hdr, msg, param);
}

u32 GmMissionProgressLineProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CProgressLine>(hdr, msg, param);
}

u32 GmMissionProgressBarProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CProgressBar>(hdr, msg, param);
}

void GmMissionProgressSpring(float* shown, float* velocity, float target, float dt) {
  const float w = 2.0f / SPRING_TIME;
  const float x = w * dt;
  const float f = 1.0f / (1.0f + x + 0.5f * x * x + 0.16666667f * x * x * x);
  const float d = *shown - target;
  const float g = dt * (*velocity + w * d);
  *shown = target + f * (d + g);
  *velocity = f * (*velocity - w * g);
}

u32 GmMissionStatusProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CStatusPanel>(hdr, msg, param);
}

u32 GmMissionStatusLineProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CStatusLine>(hdr, msg, param);
}

bool GmMissionStatusLineGetState(u32 line, MissionStatusLineState* out) {
  *out = MissionStatusLineState{0, TIMER_TYPE_NONE, 0};
  if (!line || !FrameIsValid(line))
    return false;
  FrameSendMessage(line, MSG_GET_STATE, nullptr, out);
  return true;
}
