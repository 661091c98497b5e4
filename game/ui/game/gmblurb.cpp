// The animation monitor, the blurb and the bundle button.
#include "game/ui/game/gmblurb.h"

#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/ui/controls/uictlbullet.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictllink.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmblurb_impl {

constexpr u32 TEXT_LITERAL = 8;
constexpr u32 TEXT_NUMBER = 4;
constexpr float FADE = 1;

void NoMouse(u32 frame) {
  FrameSetMouseFlags(frame, 0, 0xFFFFFFFF);
}

// ---- the animation monitor ----

constexpr u32 MONITOR_CLASS_FLAGS = 0x20;
constexpr u32 MONITOR_DIALOG_VALUE = 25;
constexpr u32 HEADER_STYLES = 0x80300;
constexpr u32 HEADER_COLOUR = 0xFF80FFFF;
constexpr u32 TEXT_FLAGS = 8;
constexpr u32 SEPARATOR_STYLES = 0x300;
constexpr u32 PANEL_STYLES = 0x20300;
constexpr u32 ROW_STYLES = 0x300;
constexpr u32 ROW_COLUMN_STYLES = 0x300;
constexpr u32 ROW_COLOUR = 0xFFFFFFFF;
constexpr u32 ROW_NAME_OPTION = 8;
constexpr u32 MARGIN_TOP = 0x10;
constexpr u32 PLACE_TOP_CONSUME = 304;
constexpr u32 PLACE_FILL = 96;
constexpr const char16_t* HEADERS[4] = {u"Agent", u"Name", u"Sequence", u"Animation"};
constexpr float HEADER_X[4] = {0, 0.1f, 0.45f, 0.625f};
constexpr float COLUMN_X[4] = {0, 0.1f, 0.45f, 0.625f};
constexpr float COLUMN_W[3] = {0.085f, 0.335f, 0.16f};

std::u16string Literal(const char16_t* text) {
  return TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, text);
}

const char16_t* Coded(const char16_t* text) {
  return text ? text : u"";
}

class CAnimMonitorRow : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* r = static_cast<const UiMsgMonitoredAgent*>(createParam);
    ASSERTMSG(r, "createParam");
    NoMouse(m_frameId);
    for (u32 c = 0; c < 4; ++c) {
      const u32 column = FrameCreate(m_frameId, ROW_COLUMN_STYLES, c,
                                     c == 1 ? &CtlTextMlProc : &CtlTextProc, nullptr, nullptr);
      if (!column)
        continue;
      u32 colour = ROW_COLOUR;
      if (c == 1) {
        FrameSendMessage(column, CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
        FrameSendMessage(column, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(ROW_NAME_OPTION),
                         nullptr);
      } else {
        FrameSendMessage(column, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
        FrameSendMessage(column, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_FLAGS), nullptr);
      }
    }
    if (r)
      Set(*r);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_MONITORED_AGENT_UPDATE:
        if (msg)
          Set(*static_cast<const UiMsgMonitoredAgent*>(msg));
        return 0;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float, float* out) { Measure(w, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Set(const UiMsgMonitoredAgent& r) {
    if (const u32 agent = FrameGetChild(m_frameId, 0))
      CtlTextSetCodedText(agent, TextEncodeParams(TEXT_NUMBER, TEXT_PARAM_NUM1, r.agent));
    if (const u32 name = FrameGetChild(m_frameId, 1))
      CtlTextMlSetCodedText(name, Coded(r.name));
    if (const u32 sequence = FrameGetChild(m_frameId, 2))
      CtlTextSetCodedText(sequence, Coded(r.sequence));
    if (const u32 animation = FrameGetChild(m_frameId, 3))
      CtlTextSetCodedText(animation, Coded(r.animation));
  }

  void Arrange(float w, float h) {
    for (u32 c = 0; c < 4; ++c)
      if (const u32 column = FrameGetChild(m_frameId, c)) {
        float at[2];
        GmAnimMonitorRowColumn(c, w, at);
        const float pos[2] = {at[0], 0}, size[2] = {at[1], h};
        FrameSetRect(column, pos, size);
      }
  }

  // A row never gets lower than it once was.
  void Measure(float w, float out[2]) {
    float height = m_tallest;
    for (u32 c = 0; c < 4; ++c)
      if (const u32 column = FrameGetChild(m_frameId, c)) {
        float at[2], size[2] = {};
        GmAnimMonitorRowColumn(c, w, at);
        const float avail[2] = {at[1], 0};
        FrameMeasure(size, column, avail);
        height = std::max(height, size[1]);
      }
    m_tallest = height;
    out[0] = w;
    out[1] = height;
  }

  float m_tallest = 0;
};

class CAnimMonitor : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (info && info->baseFlags)
      *info->baseFlags = MONITOR_CLASS_FLAGS;
  }

  void OnCreate(void*) {
    FrameSetTitle(m_frameId, Literal(u"Animation Monitor").c_str());
    for (u32 h = 0; h < 4; ++h) {
      const std::u16string text = Literal(HEADERS[h]);
      const u32 header = FrameCreate(m_frameId, HEADER_STYLES, ANIM_MONITOR_CHILD_HEADER_FIRST + h,
                                     &CtlTextProc, const_cast<char16_t*>(text.c_str()), nullptr);
      if (!header)
        continue;
      u32 colour = HEADER_COLOUR;
      FrameSendMessage(header, CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
      FrameSendMessage(header, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_FLAGS), nullptr);
    }
    FrameCreate(m_frameId, SEPARATOR_STYLES, ANIM_MONITOR_CHILD_SEPARATOR, &UiCtlDividerProc,
                nullptr, nullptr);
    if (const u32 panel = FrameCreate(m_frameId, PANEL_STYLES, ANIM_MONITOR_CHILD_PANEL,
                                      &UiCtlViewProc, nullptr, nullptr)) {
      CtlViewCreatePage(panel, 0, &CtlFrameListProc, nullptr);
      NoMouse(panel);
    }
    FrameAddClass(m_frameId, &UiCtlDlgProc, MONITOR_DIALOG_VALUE);
    FrameRegisterMessage(m_frameId, UI_MSG_MONITORED_AGENT_UPDATE);
    FrameRegisterMessage(m_frameId, UI_MSG_MONITORED_AGENT_REMOVE);
    FrameShow(m_frameId, false);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_CLOSE_QUERY:
        FrameShow(m_frameId, false);
        if (param)
          *static_cast<u32*>(param) = 1;
        return 0;
      case UI_MSG_MONITORED_AGENT_UPDATE:
        if (msg)
          Update(static_cast<UiMsgMonitoredAgent*>(msg));
        return 0;
      case UI_MSG_MONITORED_AGENT_REMOVE:
        Remove(msg ? static_cast<const UiMsgValue*>(msg)->value : 0);
        return 0;
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void Update(UiMsgMonitoredAgent* r) {
    const u32 list = GmAnimMonitorGetList(m_frameId);
    if (!list)
      return;
    u32 row = CtlFrameListGetItemFrameId(list, r->agent);
    if (!row) {
      row = CtlFrameListAddItem(list, ROW_STYLES, r->agent, &GmAnimMonitorRowProc, r);
      FrameShow(m_frameId, true);
    }
    if (row)
      FrameSendMessage(row, UI_MSG_MONITORED_AGENT_UPDATE, r, nullptr);
  }

  void Remove(u32 agent) {
    const u32 list = GmAnimMonitorGetList(m_frameId);
    if (!list || !CtlFrameListGetItemFrameId(list, agent))
      return;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(agent), nullptr);
    u32 empty = 0;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
    FrameShow(m_frameId, empty == 0);
  }

  void Arrange(float w, float h) {
    const u32 first = FrameGetChild(m_frameId, ANIM_MONITOR_CHILD_HEADER_FIRST);
    const float lh = first ? FrameGetLineHeight(first) : 0;
    for (u32 i = 0; i < 4; ++i)
      if (const u32 header = FrameGetChild(m_frameId, ANIM_MONITOR_CHILD_HEADER_FIRST + i)) {
        const float pos[2] = {HEADER_X[i] * w, h - lh}, size[2] = {0, 0};
        FrameSetRect(header, pos, size);
      }
    float margins[4] = {0, 0, w, h};
    FrameMarginsApply(lh, MARGIN_TOP, margins);
    if (const u32 separator = FrameGetChild(m_frameId, ANIM_MONITOR_CHILD_SEPARATOR))
      FrameMarginsPlaceChild(separator, PLACE_TOP_CONSUME, margins, nullptr);
    if (const u32 panel = FrameGetChild(m_frameId, ANIM_MONITOR_CHILD_PANEL))
      FrameMarginsPlaceChild(panel, PLACE_FILL, margins, nullptr);
  }
};

// ---- the blurb ----

constexpr u32 BLURB_CLASS_FLAGS = 0x20;
constexpr u32 BLURB_TIP_VALUE = 1;
constexpr u32 LIST_STYLES = 0x4280;
constexpr u32 LINE_TEXT_STYLES = 0x200;
constexpr u32 LINE_BULLET_STYLES = 0x300;
constexpr u32 LINE_HEADER_STYLE = 8;
constexpr u32 LINE_STYLE = 7;
constexpr u32 LINE_HEADER_COLOUR = 0xFFFFEAB8;
constexpr u32 LINE_MSG_BULLET = 70;
constexpr u32 PLACE_BULLET = 148;
constexpr u32 TIMER_READ = 0;
constexpr u32 TIMER_FADE = 1;
constexpr u32 QUEUE_DONE = 6;
constexpr u32 QUEUE_LEAVE = 7;
constexpr u32 QUEUE_HIDE = 8;
constexpr u32 QUEUE_ENQUEUE = 9;
constexpr u32 QUEUE_IS_ACTIVE = 10;
constexpr u32 QUEUE_MSG_SHOW = 70;
constexpr u32 QUEUE_MSG_PUT_AWAY = 71;
// A query of the tests: param u32*, the flags word.
constexpr u32 MSG_GET_FLAGS = 90;

class CBlurbLine : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    const auto* r = static_cast<const UiMsgBlurbLine*>(createParam);
    ASSERTMSG(r, "createParam");
    NoMouse(m_frameId);
    const bool header = r && (r->flags & BLURB_LINE_HEADER);
    const char16_t* text = r && r->text ? r->text : u"";
    if (const u32 t = FrameCreate(m_frameId, LINE_TEXT_STYLES, BLURB_LINE_CHILD_TEXT,
                                  &CtlTextMlProc, const_cast<char16_t*>(text), nullptr)) {
      NoMouse(t);
      FrameSetTextStyle(t, header ? LINE_HEADER_STYLE : LINE_STYLE);
      if (header) {
        u32 colour = LINE_HEADER_COLOUR;
        FrameSendMessage(t, CTL_TEXTML_MSG_SET_TEXT_COLOR, &colour, nullptr);
      }
    }
    if (!header)
      if (const u32 bullet = FrameCreate(m_frameId, LINE_BULLET_STYLES, BLURB_LINE_CHILD_BULLET,
                                         &UiCtlBulletProc, nullptr, nullptr))
        FrameSendMessage(bullet, UI_BULLET_MSG_SET, nullptr, nullptr);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case LINE_MSG_BULLET:
        if (const u32 bullet = FrameGetChild(m_frameId, BLURB_LINE_CHILD_BULLET)) {
          FrameShow(bullet, FrameMsgValueOf(msg) != 0);
          FrameInvalidateLayout(m_frameId);
        }
        return 0;
      case FRAME_MSG_GET_BORDERS:
        if (auto* b = static_cast<float*>(param)) {
          b[0] = 0;
          b[1] = 2;
          b[2] = 0;
          b[3] = 2;
        }
        return 0;
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims) {
          float margins[4] = {0, 0, m->availWidth, m->availHeight};
          float occupied[2] = {0, 0};
          for (u32 id : {BLURB_LINE_CHILD_BULLET, BLURB_LINE_CHILD_TEXT})
            if (const u32 child = FrameGetChild(m_frameId, id))
              FrameMarginsMeasureChild(child, PLACE_BULLET, margins, occupied, nullptr);
          m->outDims[0] = occupied[0];
          m->outDims[1] = occupied[1];
        }
        return 0;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float width, float height) {
          float margins[4] = {0, 0, width, height};
          const u32 bullet = FrameGetChild(m_frameId, BLURB_LINE_CHILD_BULLET);
          if (bullet && FrameIsShown(bullet))
            FrameMarginsPlaceChild(bullet, PLACE_BULLET, margins, nullptr);
          if (const u32 text = FrameGetChild(m_frameId, BLURB_LINE_CHILD_TEXT))
            FrameMarginsPlaceChild(text, PLACE_FILL, margins, nullptr);
        });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }
};

class CBlurb : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo* info) {
    if (info && info->baseFlags)
      *info->baseFlags = BLURB_CLASS_FLAGS;
  }

  void OnCreate(void*) {
    if (const u32 list =
            FrameCreate(m_frameId, LIST_STYLES, BLURB_CHILD_LIST, &CtlFrameListProc, nullptr, nullptr))
      NoMouse(list);
    FrameAddClass(m_frameId, &UiCtlTipProc, BLURB_TIP_VALUE);
    FrameRegisterMessage(m_frameId, UI_MSG_BLURB_LINE_ADDED);
    FrameRegisterMessage(m_frameId, UI_MSG_BLURB_LINES_CLEARED);
    u32 index = 0, count = 0;
    CharNoticeLine line{};
    while (CharCliEnumNoticeLines(&index, &line)) {
      const UiMsgBlurbLine record{line.text, line.flags};
      AddLine(record);
      ++count;
    }
    if (!count)
      FrameNotify(m_frameId, QUEUE_DONE, 0, 0);
    FrameSetOpacity(m_frameId, 0);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case QUEUE_MSG_SHOW:
        Show();
        return 0;
      case QUEUE_MSG_PUT_AWAY:
        if (param)
          *static_cast<u32*>(param) = 0;
        FadeOut();
        return 0;
      case MSG_GET_FLAGS:
        if (param)
          *static_cast<u32*>(param) = m_flags;
        return 0;
      case UI_MSG_BLURB_LINE_ADDED: {
        if (!msg)
          return 0;
        AddLine(*static_cast<const UiMsgBlurbLine*>(msg));
        u32 active = 0;
        FrameNotify(m_frameId, QUEUE_IS_ACTIVE, 0, reinterpret_cast<unsigned_ptr>(&active));
        if (active) {
          Show();
        } else {
          m_flags |= BLURB_SOUND_PENDING;
          FrameNotify(m_frameId, QUEUE_ENQUEUE, 0, 0);
        }
        return 0;
      }
      case UI_MSG_BLURB_LINES_CLEARED:
        m_flags |= BLURB_CLEAR_PENDING;
        FadeOut();
        FrameNotify(m_frameId, QUEUE_LEAVE, 0, 0);
        return 0;
      case FRAME_MSG_CLOSE_QUERY:
        if (param)
          *static_cast<u32*>(param) = 1;
        Dismiss();
        return 0;
      case FRAME_MSG_MOUSE_DOWN: {
        const auto* m = static_cast<const FrameMouseMsg*>(msg);
        if (m && m->button == 0 && (m->modifiers & 1) && m->doubleClick) {
          Dismiss();
          return 0;
        }
        break;
      }
      case FRAME_MSG_TIMER: {
        const auto* t = static_cast<const FrameTimerMsg*>(msg);
        if (t && t->timerId == TIMER_READ) {
          FadeOut();
          FrameNotify(m_frameId, QUEUE_LEAVE, 0, 0);
        } else if (t && t->timerId == TIMER_FADE) {
          FrameKillTimer(m_frameId, TIMER_FADE);
          FrameNotify(m_frameId, QUEUE_HIDE, 0, 0);
        }
        return 0;
      }
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims)
          if (const u32 list = FrameGetChild(m_frameId, BLURB_CHILD_LIST)) {
            const float avail[2] = {std::min(m->availWidth, BLURB_MAX_WIDTH), 0};
            FrameMeasure(m->outDims, list, avail);
          }
        return 0;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutFillChild(hdr, msg, param, BLURB_CHILD_LIST);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void AddLine(const UiMsgBlurbLine& r) {
    const u32 list = FrameGetChild(m_frameId, BLURB_CHILD_LIST);
    if (!list)
      return;
    if ((m_flags & BLURB_CLEAR_PENDING) || (r.flags & BLURB_LINE_NEW)) {
      m_flags &= ~BLURB_CLEAR_PENDING;
      FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
    }
    u32 empty = 0;
    FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
    if (empty)
      m_flags |= BLURB_SOUND_PENDING;
    CtlFrameListAddItem(list, 0, 0, &GmBlurbLineProc, const_cast<UiMsgBlurbLine*>(&r));
    u32 first = 0, code = 0;
    CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &first, &code);
    if (first)
      FrameSendMessage(first, LINE_MSG_BULLET, FrameMsgValue(empty ? 0 : 1), nullptr);
    FrameInvalidateLayout(m_frameId);
  }

  void Show() {
    FrameKillTimer(m_frameId, TIMER_READ);
    FrameKillTimer(m_frameId, TIMER_FADE);
    FrameFadeOpacity(m_frameId, 0, 1, FADE, 0);
    FrameSetTimer(m_frameId, TIMER_READ, BLURB_SECONDS);
    if (m_flags & BLURB_SOUND_PENDING) {
      m_flags &= ~BLURB_SOUND_PENDING;
      char16_t name[FILE_ID_MAX_PATH];
      FileIdToName(BLURB_SOUND, name);
      UiPlaySound(name, false);
    }
    FrameActivate(m_frameId);
  }

  void FadeOut() {
    FrameKillTimer(m_frameId, TIMER_READ);
    FrameKillTimer(m_frameId, TIMER_FADE);
    FrameFadeOpacity(m_frameId, 1, 0, FADE, 0);
    FrameSetTimer(m_frameId, TIMER_FADE, FADE);
  }

  void Dismiss() {
    FrameKillTimer(m_frameId, TIMER_READ);
    FrameKillTimer(m_frameId, TIMER_FADE);
    FrameSetOpacity(m_frameId, 0);
    FrameNotify(m_frameId, QUEUE_DONE, 0, 0);
  }

  u32 m_flags = 0;
};

// ---- the bundle button ----

constexpr u32 BUTTON_STYLES = 0x20380;
constexpr float BUTTON_FADE = 0.15f;
constexpr u32 BUTTON_NOTIFY_PRESSED = 6;
constexpr u32 MSG_GET_ITEM = 90;

class CBundle : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void*) {
    NoMouse(m_frameId);
    const std::u16string label = TextEncode(BUNDLE_TEXT_DROP);
    if (const u32 button = FrameCreate(m_frameId, BUTTON_STYLES, BUNDLE_CHILD_BUTTON,
                                       &UiCtlFramedBtnProc, const_cast<char16_t*>(label.c_str()),
                                       nullptr)) {
      FrameEnable(button, false);
      FrameSetOpacity(button, 0);
    }
    SetItem(CharCliAgentGetBundleItem(CharCliAgentGetControlled()));
    FrameRegisterMessage(m_frameId, UI_MSG_AGENT_BUNDLE_TAKEN);
    FrameRegisterMessage(m_frameId, UI_MSG_AGENT_BUNDLE_DROPPED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY: {
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->childId == BUNDLE_CHILD_BUTTON && n->notifyId == BUTTON_NOTIFY_PRESSED) {
          CharCliDropBundle();
          return 0;
        }
        break;
      }
      case MSG_GET_ITEM:
        if (param)
          *static_cast<u32*>(param) = m_item;
        return 0;
      case UI_MSG_AGENT_BUNDLE_TAKEN: {
        const auto* m = static_cast<const UiMsgAgentWord*>(msg);
        if (m && m->agent == CharCliAgentGetControlled())
          SetItem(m->value);
        return 0;
      }
      case UI_MSG_AGENT_BUNDLE_DROPPED: {
        const auto* m = static_cast<const UiMsgAgent*>(msg);
        if (m && m->agent == CharCliAgentGetControlled() && m_item) {
          if (const u32 button = FrameGetChild(m_frameId, BUNDLE_CHILD_BUTTON)) {
            FrameEnable(button, false);
            FrameFadeOpacity(button, 1, 0, BUTTON_FADE, 0);
          }
          m_item = 0;
        }
        return 0;
      }
      case FRAME_MSG_MEASURE: {
        auto* m = static_cast<FrameMeasureMsg*>(msg);
        if (m && m->outDims)
          if (const u32 button = FrameGetChild(m_frameId, BUNDLE_CHILD_BUTTON)) {
            float size[2] = {};
            const float avail[2] = {0, 0};
            FrameMeasure(size, button, avail);
            m->outDims[0] = std::max(m->availWidth, size[0]);
            m->outDims[1] = size[1];
          }
        return 0;
      }
      case FRAME_MSG_LAYOUT:
        return CtlLayoutFillChild(hdr, msg, param, BUNDLE_CHILD_BUTTON);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void SetItem(u32 item) {
    const u32 button = FrameGetChild(m_frameId, BUNDLE_CHILD_BUTTON);
    if (m_item && !item) {
      if (button) {
        FrameEnable(button, false);
        FrameFadeOpacity(button, 1, 0, BUTTON_FADE, 0);
      }
    } else if (!m_item && item) {
      if (button) {
        FrameEnable(button, true);
        FrameFadeOpacity(button, 0, 1, BUTTON_FADE, 0);
      }
    }
    m_item = item;
  }

  u32 m_item = 0;
};

// The word a window answers to query `query` (param u32*), 0 when the frame
// has gone.
u32 AskWord(u32 frame, u32 query) {
  u32 word = 0;
  if (FrameIsValid(frame))
    FrameSendMessage(frame, query, nullptr, &word);
  return word;
}

}  // namespace gmblurb_impl

using namespace gmblurb_impl;

u32 GmAnimMonitorProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CAnimMonitor>(hdr, msg, param);
}

u32 GmAnimMonitorRowProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CAnimMonitorRow>(hdr, msg, param);
}

u32 GmAnimMonitorGetList(u32 monitor) {
  const u32 panel = FrameGetChild(monitor, ANIM_MONITOR_CHILD_PANEL);
  return panel ? CtlViewGetPage(panel) : 0;
}

void GmAnimMonitorRowColumn(u32 column, float w, float out[2]) {
  const u32 c = std::min(column, 3u);
  out[0] = COLUMN_X[c] * w;
  out[1] = c < 3 ? COLUMN_W[c] * w : w - COLUMN_X[3] * w;
}

u32 GmBlurbProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CBlurb>(hdr, msg, param);
}

u32 GmBlurbLineProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CBlurbLine>(hdr, msg, param);
}

u32 GmBlurbGetFlags(u32 blurb) {
  return AskWord(blurb, MSG_GET_FLAGS);
}

u32 GmBundleProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<CBundle>(hdr, msg, param);
}

u32 GmBundleGetItem(u32 bundle) {
  return AskWord(bundle, MSG_GET_ITEM);
}
