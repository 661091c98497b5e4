// The NPC interaction window: dialog, dialogue page and answer buttons.
#include "game/ui/game/gmnpc.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/services/url.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frameimagelist.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/gadget/gadgetcli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskimage.h"
#include "game/ui/game/gmtipskill.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmnpc_impl {

constexpr u32 KIND_GADGET = 0;
constexpr u32 KIND_CHARACTER = 1;
constexpr u32 MODE_NONE = 2;

constexpr u32 NAME_STYLES = 0x300;
constexpr u32 NAME_TEXT_STYLE = 8;
constexpr u32 VIEW_STYLES = 0x20300;
constexpr u32 BODY_STYLES = 0x4300;
constexpr u32 BODY_COLOUR = 0xFFF0F0F0;
constexpr u32 BOTTOM_BUTTON_STYLES = 0x20300;
constexpr u32 LABEL_STYLES = 0x300;
constexpr u32 LABEL_TEXT_STYLE = 3;
constexpr u32 LABEL_TEXT_STYLE_HOVER = 5;
constexpr u32 SKILL_STYLES = 0x300;
constexpr u32 TEXT_LINK_LABEL = 8;  // %str1%

constexpr float DIALOG_MIN_WIDTH = 272;
constexpr float BOTTOM_BUTTON_MIN_WIDTH = 100;
constexpr float VIEW_MAX_HEIGHT = 350;
constexpr float BUTTON_MAX_WIDTH = 250;
constexpr float BUTTON_GAP = 4;
constexpr float ICON_GAP = 4;
constexpr float SKILL_SIDE = 32;
constexpr float BARE_LABEL_HEIGHT = 16;
constexpr u32 BUTTON_LAYER = 1;
constexpr u32 TEX_OP_BLEND = 7;
constexpr u32 LARGE_IMAGES = 26;
constexpr u32 SMALL_IMAGES = 22;

constexpr u32 STATE_HOVER = 0x1;
constexpr u32 STATE_PRESSED = 0x2;

// Frame message 15 whose first word is 1 chooses a button, as a click does.
constexpr u32 FRAME_MSG_COMMAND = 15;

// The icon table by button type; a type past it shows none.
constexpr GmNpcIcon ICONS[] = {
    {GmNpcIconList::LARGE, 20}, {GmNpcIconList::LARGE, 12}, {GmNpcIconList::LARGE, 14},
    {GmNpcIconList::LARGE, 2},  {GmNpcIconList::LARGE, 16}, {GmNpcIconList::LARGE, 8},
    {GmNpcIconList::LARGE, 10}, {GmNpcIconList::LARGE, 6},  {GmNpcIconList::LARGE, 22},
    {GmNpcIconList::LARGE, 18}, {GmNpcIconList::LARGE, 24}, {GmNpcIconList::SMALL, 0},
    {GmNpcIconList::NONE, 0},   {GmNpcIconList::SMALL, 10}, {GmNpcIconList::SMALL, 12},
    {GmNpcIconList::SMALL, 2},  {GmNpcIconList::LARGE, 0},  {GmNpcIconList::LARGE, 2},
    {GmNpcIconList::SMALL, 4},  {GmNpcIconList::SMALL, 20}, {GmNpcIconList::SMALL, 18},
    {GmNpcIconList::SMALL, 6},  {GmNpcIconList::SMALL, 8},  {GmNpcIconList::LARGE, 4},
    {GmNpcIconList::SMALL, 10}, {GmNpcIconList::SMALL, 12}, {GmNpcIconList::SMALL, 14},
    {GmNpcIconList::SKILL, 0},  {GmNpcIconList::SMALL, 16},
};

HFrameImageList s_large = nullptr;
HFrameImageList s_small = nullptr;
u32 s_buttonClassUsers = 0;

HFrameImageList MakeList(u32 file, u32 cell, const Coord2u& art, u32 count) {
  char16_t name[3];
  FileIdToName(file, name);
  return FrameImageListCreate(GR_FORMAT_ARGB_8888, TEX_OP_BLEND, 0, Coord2u{cell, cell}, art, name,
                              count);
}

HFrameImageList ListOf(GmNpcIconList list) {
  return list == GmNpcIconList::LARGE ? s_large : list == GmNpcIconList::SMALL ? s_small : nullptr;
}

float LineHeight(u32 frame) {
  return FrameGetLineHeight(frame);
}

void Measure(u32 child, float availW, float availH, float out[2]) {
  const float avail[2] = {availW, availH};
  out[0] = out[1] = 0;
  if (child)
    FrameMeasure(out, child, avail);
}

// Every child of a frame, in child order.
template <class Fn>
void ForEachChild(u32 frame, Fn&& fn) {
  for (u32 c = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); c;) {
    const u32 next = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, c);
    fn(c);
    c = next;
  }
}

bool IsAnswerButton(u32 frame) {
  const u32 id = FrameGetChildId(frame);
  return id == GM_NPC_PAGE_CHILD_SERVER_BUTTON || id == GM_NPC_PAGE_CHILD_LINK_BUTTON;
}

// ---- the answer button ----

class CChoiceButton : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const auto* record = static_cast<const UiMsgDialogButton*>(param);
    ASSERTMSG(record, "createParam");
    if (!record)
      return;
    m_choice = {record->type, record->value, record->extra};
    const GmNpcIcon icon = GmNpcButtonIcon(m_choice.type);
    if (icon.list == GmNpcIconList::SKILL) {
      const u32 skill = FrameCreate(m_frameId, SKILL_STYLES, GM_NPC_CHOICE_CHILD_SKILL,
                                    &GmCtlSkImageProc, nullptr, nullptr);
      if (skill) {
        FrameSendMessage(skill, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, FrameMsgValue(m_choice.extra),
                         nullptr);
        FrameSetMouseFlags(skill, 0, 0xFFFFFFFF);
        if (m_choice.extra) {
          TipSkillMsgCreate tip = {m_choice.extra, 0, 1, 0, 0};
          FrameSetTooltip(skill, 0, &GmTipSkillProc, &tip, sizeof tip);
          const float offset[2] = {0, 0};
          FrameSetTooltipRect(skill, 10, 3, offset);
        }
      }
    } else if (HFrameImageList list = ListOf(icon.list)) {
      CtlImageListCell cell = {list, icon.image};
      FrameCreate(m_frameId, 0, GM_NPC_CHOICE_CHILD_ICON, &CtlImageListProc, &cell, nullptr);
    }
    const u32 label =
        FrameCreate(m_frameId, LABEL_STYLES, GM_NPC_CHOICE_CHILD_LABEL, &CtlTextMlProc,
                    const_cast<char16_t*>(record->label ? record->label : u""), nullptr);
    if (label) {
      FrameSetTextStyle(label, LABEL_TEXT_STYLE);
      FrameSetMouseFlags(label, 0, 0xFFFFFFFF);
    }
    FrameRegisterMessage(m_frameId, FRAME_MSG_HOVER);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_GET_BORDERS:
        if (auto* b = static_cast<float*>(param)) {
          const bool pressed = (m_state & STATE_PRESSED) != 0;
          b[0] = pressed ? 5 : 4;
          b[1] = pressed ? 3 : 4;
          b[2] = pressed ? 3 : 4;
          b[3] = pressed ? 5 : 4;
        }
        return 0;
      case FRAME_MSG_PAINT_DONE:
        if (const auto* done = static_cast<const FramePaintDoneMsg*>(msg);
            done && (done->invalidLayers & (1u << BUTTON_LAYER))) {
          char16_t art[3];
          FileIdToName((m_state & STATE_HOVER) ? GM_NPC_ART_BUTTON_HOVER : GM_NPC_ART_BUTTON, art);
          FrameAddArtBorder(m_frameId, done->frameRect, art, Coord2u{32, 32}, 0, 0, BUTTON_LAYER,
                            nullptr);
        }
        return FrameCallBaseProc(hdr, msg, param);
      case FRAME_MSG_HOVER:
        if (const auto* h = static_cast<const FrameHoverMsg*>(msg))
          SetHover(h->newFrameId && (h->newFrameId == m_frameId ||
                                     FrameIsAncestor(m_frameId, h->newFrameId)));
        return 0;
      case FRAME_MSG_MOUSE_DOWN:
        if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0) {
          m_state |= STATE_PRESSED;
          FrameInvalidateLayout(m_frameId);
        }
        return 0;
      case FRAME_MSG_CLICK:
        if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0) {
          const bool wasPressed = (m_state & STATE_PRESSED) != 0;
          m_state &= ~STATE_PRESSED;
          FrameInvalidateLayout(m_frameId);
          if (wasPressed && m->over)
            Choose();
        }
        return 0;
      case FRAME_MSG_COMMAND:
        if (msg && *static_cast<const u32*>(msg) == 1)
          Choose();
        return 0;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float h, float* out) { MeasureButton(w, h, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  u32 Child(u32 id) const { return FrameGetChild(m_frameId, id); }

  void Choose() {
    GmNpcChoice choice = m_choice;
    FrameNotify(m_frameId, GM_NPC_NOTIFY_CHOSEN, choice.value,
                reinterpret_cast<unsigned_ptr>(&choice));
  }

  void SetHover(bool on) {
    if (on == ((m_state & STATE_HOVER) != 0))
      return;
    m_state = on ? (m_state | STATE_HOVER) : (m_state & ~STATE_HOVER);
    if (const u32 icon = Child(GM_NPC_CHOICE_CHILD_ICON)) {
      const u32 image = GmNpcButtonIcon(m_choice.type).image;
      FrameSendMessage(icon, CTLIMAGELIST_MSG_SET_INDEX, FrameMsgValue(on ? (image | 1) : image),
                       nullptr);
    }
    if (const u32 skill = Child(GM_NPC_CHOICE_CHILD_SKILL))
      FrameSendMessage(skill, GM_CTL_SKILL_IMAGE_MSG_SET_HOVER, FrameMsgValue(on ? 1 : 0), nullptr);
    if (const u32 label = Child(GM_NPC_CHOICE_CHILD_LABEL))
      FrameSetTextStyle(label, on ? LABEL_TEXT_STYLE_HOVER : LABEL_TEXT_STYLE);
    FrameClearContentLayers(m_frameId, 1u << BUTTON_LAYER);
  }

  // The icon's (or skill image's) size; without either no width, but the
  // row stays 16 high.
  void IconSize(float availH, float out[2]) const {
    out[0] = 0;
    out[1] = BARE_LABEL_HEIGHT;
    if (Child(GM_NPC_CHOICE_CHILD_SKILL)) {
      out[0] = out[1] = SKILL_SIDE;
    } else if (const u32 icon = Child(GM_NPC_CHOICE_CHILD_ICON)) {
      Measure(icon, SKILL_SIDE, availH, out);
    }
  }

  void MeasureButton(float availW, float availH, float out[2]) {
    float icon[2];
    IconSize(availH, icon);
    const float lead = icon[0] > 0 ? icon[0] + ICON_GAP : 0;
    float label[2] = {0, 0};
    if (const u32 text = Child(GM_NPC_CHOICE_CHILD_LABEL))
      Measure(text, std::max(availW - lead, 0.0f), availH, label);
    out[0] = lead + label[0];
    out[1] = std::max(icon[1], label[1]);
  }

  void Arrange(float width, float height) {
    float margins[4] = {0, 0, width, height};
    float icon[2];
    IconSize(height, icon);
    const u32 iconFrame = Child(GM_NPC_CHOICE_CHILD_SKILL) ? Child(GM_NPC_CHOICE_CHILD_SKILL)
                                                           : Child(GM_NPC_CHOICE_CHILD_ICON);
    if (iconFrame) {
      FrameMarginsParams p = {};
      p.inputMask = FrameMarginsParams::INPUT_WIDTH | FrameMarginsParams::INPUT_HEIGHT;
      p.width = icon[0];
      p.height = icon[1];
      FrameMarginsPlaceChild(iconFrame,
                             FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_X,
                             margins, &p);
      FrameMarginsApply(ICON_GAP, FRAME_MARGINS_LEFT, margins);
    }
    if (const u32 label = Child(GM_NPC_CHOICE_CHILD_LABEL))
      FrameMarginsPlaceChild(label, FRAME_MARGINS_LEFT | FRAME_MARGINS_CENTRE | FRAME_MARGINS_FILL_WIDTH,
                             margins, nullptr);
  }

  GmNpcChoice m_choice = {};
  u32 m_state = 0;
};

// ---- the dialogue page ----

class CDialogPage : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const auto* dialog = static_cast<const UiMsgDialog*>(param);
    ASSERTMSG(dialog, "createParam");
    if (!dialog)
      return;
    if (!dialog->text || !*dialog->text)
      LogPrintfAnsi(2, "NPC dialogue: the dialogue of agent %u has no text", dialog->agent);
    const u32 text = FrameCreate(m_frameId, BODY_STYLES, GM_NPC_PAGE_CHILD_TEXT, &CtlTextMlProc,
                                 const_cast<char16_t*>(dialog->text ? dialog->text : u""),
                                 nullptr);
    if (text) {
      const u32 colour = BODY_COLOUR;
      FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<u32*>(&colour), nullptr);
    }
    m_mode = dialog->kind == KIND_GADGET || dialog->kind == KIND_CHARACTER ? dialog->kind
                                                                           : MODE_NONE;
    FrameRegisterMessage(m_frameId, UI_MSG_NPC_DIALOG_BUTTON);
    FrameRegisterMessage(m_frameId, UI_MSG_URL_LAUNCH_DECLINED);
    FrameRegisterMessage(m_frameId, UI_MSG_URL_LAUNCHED);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case UI_MSG_NPC_DIALOG_BUTTON:
        if (msg)
          OnServerButton(*static_cast<const UiMsgDialogButton*>(msg));
        return 0;
      case UI_MSG_URL_LAUNCH_DECLINED:
      case UI_MSG_URL_LAUNCHED:
        if (m_urlOpen) {
          m_urlOpen = false;
          Answer(m_pending);
          m_pending = 0;
        }
        return 0;
      case GM_NPC_PAGE_MSG_ANSWER:
        Answer(FrameMsgValueOf(msg));
        return 0;
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg); n && n->frameId != m_frameId)
          OnNotify(*n);
        return 0;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float h, float* out) { MeasurePage(w, h, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void OnServerButton(const UiMsgDialogButton& b) {
    if (b.type == GM_NPC_TYPE_BOTTOM) {
      UiMsgDialogButton copy = b;
      FrameNotify(m_frameId, GM_NPC_NOTIFY_BOTTOM_BUTTON, b.value,
                  reinterpret_cast<unsigned_ptr>(&copy));
      return;
    }
    const u32 button = FrameCreate(m_frameId, 0, GM_NPC_PAGE_CHILD_SERVER_BUTTON,
                                   &GmNpcChoiceButtonProc, const_cast<UiMsgDialogButton*>(&b),
                                   nullptr);
    if (!button)
      return;
    FrameSetData(button, b.value);
    FrameSetOrder(button, 1, 0);
    if (!m_firstServerButton || !FrameIsValid(m_firstServerButton))
      m_firstServerButton = button;
    FrameInvalidateLayout(m_frameId);
  }

  // The links of the body text, laid out anew: their buttons come before
  // the server's.
  void OnLinks(const CtlTextMlAnchorList* list) {
    std::vector<u32> old;
    ForEachChild(m_frameId, [&](u32 c) {
      if (FrameGetChildId(c) == GM_NPC_PAGE_CHILD_LINK_BUTTON)
        old.push_back(c);
    });
    for (u32 c : old)
      FrameDestroy(c);
    if (!list || !list->anchors)
      return;
    const bool haveServer = m_firstServerButton && FrameIsValid(m_firstServerButton);
    for (u32 i = 0; i < list->count; ++i) {
      const CtlTextMlAnchor& a = list->anchors[i];
      const std::u16string label =
          TextEncodeParams(TEXT_LINK_LABEL, TEXT_PARAM_STR1, a.text ? a.text : u"");
      UiMsgDialogButton record = {GmNpcLinkButtonType(a.anchorId), label.c_str(), a.anchorId, 0};
      const u32 button = FrameCreate(m_frameId, 0, GM_NPC_PAGE_CHILD_LINK_BUTTON,
                                     &GmNpcChoiceButtonProc, &record, nullptr);
      if (!button)
        continue;
      FrameSetData(button, a.anchorId);
      // Before the first server button, or last.
      FrameSetOrder(button, 1, haveServer ? m_firstServerButton : 0);
    }
    FrameInvalidateLayout(m_frameId);
  }

  void OnNotify(const FrameNotifyRecord& n) {
    if (n.childId == GM_NPC_PAGE_CHILD_TEXT && n.notifyId == CTL_TEXTML_NOTIFY_ANCHORS) {
      OnLinks(reinterpret_cast<const CtlTextMlAnchorList*>(n.param));
      return;
    }
    if ((n.childId != GM_NPC_PAGE_CHILD_SERVER_BUTTON &&
         n.childId != GM_NPC_PAGE_CHILD_LINK_BUTTON) ||
        n.notifyId != GM_NPC_NOTIFY_CHOSEN || !n.param)
      return;
    const GmNpcChoice choice = *reinterpret_cast<const GmNpcChoice*>(n.param);
    if (choice.value == GM_NPC_VALUE_CLOSE) {
      GmNpcChoice copy = choice;
      FrameNotify(m_frameId, GM_NPC_NOTIFY_CHOSEN, choice.value,
                  reinterpret_cast<unsigned_ptr>(&copy));
      return;
    }
    if (choice.type == GM_NPC_TYPE_URL && choice.extra) {
      if (choice.extra < URLS) {
        if (m_answered)
          return;
        m_pending = choice.value;
        m_urlOpen = true;
        UiLaunchUrlId(choice.extra);
        return;
      }
      // A web page the client does not know: answered as a plain button.
      LogPrintfAnsi(2, "NPC dialogue: web page %u of a button is unknown, not opened",
                    choice.extra);
    }
    Answer(choice.value);
  }

  void Answer(u32 value) {
    if (m_answered)
      return;
    if (m_mode == KIND_GADGET) {
      m_answered = true;
      CharCliSendMsg81(value);
    } else if (m_mode == KIND_CHARACTER) {
      m_answered = true;
      CharCliDialogSelect(value);
    }
  }

  void MeasurePage(float availW, float availH, float out[2]) {
    float text[2];
    Measure(FrameGetChild(m_frameId, GM_NPC_PAGE_CHILD_TEXT), availW, availH, text);
    float height = text[1] + LineHeight(m_frameId);
    float width = text[0];
    bool first = true;
    ForEachChild(m_frameId, [&](u32 c) {
      if (!IsAnswerButton(c))
        return;
      float size[2];
      Measure(c, std::min(availW, BUTTON_MAX_WIDTH), availH, size);
      height += size[1] + (first ? 0 : BUTTON_GAP);
      width = std::max(width, std::min(size[0], BUTTON_MAX_WIDTH));
      first = false;
    });
    out[0] = width;
    out[1] = height;
  }

  void Arrange(float width, float height) {
    float margins[4] = {0, 0, width, height};
    if (const u32 text = FrameGetChild(m_frameId, GM_NPC_PAGE_CHILD_TEXT))
      FrameMarginsPlaceChild(text, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH |
                                       FRAME_MARGINS_CONSUME_Y,
                             margins, nullptr);
    FrameMarginsApply(LineHeight(m_frameId), FRAME_MARGINS_TOP, margins);
    bool first = true;
    ForEachChild(m_frameId, [&](u32 c) {
      if (!IsAnswerButton(c))
        return;
      if (!first)
        FrameMarginsApply(BUTTON_GAP, FRAME_MARGINS_TOP, margins);
      first = false;
      FrameMarginsParams p = {};
      p.inputMask = FrameMarginsParams::INPUT_WIDTH;
      p.width = std::min(width, BUTTON_MAX_WIDTH);
      FrameMarginsPlaceChild(c, FRAME_MARGINS_TOP | FRAME_MARGINS_CENTRE | FRAME_MARGINS_CONSUME_Y,
                             margins, &p);
    });
  }

  u32 m_mode = MODE_NONE;
  u32 m_firstServerButton = 0;
  u32 m_pending = 0;
  bool m_urlOpen = false;
  bool m_answered = false;
};

// ---- the dialog ----

class CInteract : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* param) {
    const auto* dialog = static_cast<const UiMsgDialog*>(param);
    ASSERTMSG(dialog, "createParam");
    if (!dialog)
      return;
    if (dialog->agent && AvValidate(dialog->agent)) {
      const char16_t* name = nullptr;
      if (dialog->kind == KIND_GADGET)
        name = GadgetCliAgentGetName(dialog->agent);
      else if (dialog->kind == KIND_CHARACTER)
        name = CharCliAgentGetName(dialog->agent);
      if (name && *name)
        if (const u32 text = FrameCreate(m_frameId, NAME_STYLES, GM_NPC_CHILD_NAME, &CtlTextProc,
                                         const_cast<char16_t*>(name), nullptr))
          FrameSetTextStyle(text, NAME_TEXT_STYLE);
    }
    const u32 view =
        FrameCreate(m_frameId, VIEW_STYLES, GM_NPC_CHILD_VIEW, &UiCtlViewProc, nullptr, nullptr);
    if (view)
      CtlViewCreatePage(view, 0, &GmNpcDialogPageProc, const_cast<UiMsgDialog*>(dialog));
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case FRAME_MSG_NOTIFY:
        if (const auto* n = static_cast<const FrameNotifyRecord*>(msg); n && n->frameId != m_frameId)
          if (OnNotify(*n))
            return 0;
        break;
      case FRAME_MSG_MEASURE:
        return CtlMeasureWith(msg, [&](float w, float h, float* out) { MeasureDialog(w, h, out); });
      case FRAME_MSG_LAYOUT:
        return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { Arrange(w, h); });
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  // True when the notification was this window's.
  bool OnNotify(const FrameNotifyRecord& n) {
    if (n.childId == GM_NPC_CHILD_VIEW) {
      if (n.notifyId == GM_NPC_NOTIFY_BOTTOM_BUTTON && n.param) {
        AddBottomButton(*reinterpret_cast<const UiMsgDialogButton*>(n.param));
        return true;
      }
      if (n.notifyId == GM_NPC_NOTIFY_CHOSEN) {
        FrameClose(m_frameId);
        return true;
      }
      return false;
    }
    if (n.childId == GM_NPC_CHILD_BOTTOM_BUTTON && n.notifyId == CTLBTN_NOTIFY_CLICK) {
      if (const u32 view = FrameGetChild(m_frameId, GM_NPC_CHILD_VIEW))
        FrameSendMessage(view, GM_NPC_PAGE_MSG_ANSWER,
                         FrameMsgValue(u32(FrameGetData(n.frameId))), nullptr);
      return true;
    }
    return false;
  }

  void AddBottomButton(const UiMsgDialogButton& b) {
    const u32 button = FrameCreate(m_frameId, BOTTOM_BUTTON_STYLES, GM_NPC_CHILD_BOTTOM_BUTTON,
                                   &UiCtlBtnProc, const_cast<char16_t*>(b.label ? b.label : u""),
                                   nullptr);
    if (!button)
      return;
    FrameSetData(button, b.value);
    FrameSetOrder(button, 0, 0);
    FrameInvalidateLayout(m_frameId);
  }

  // The bottom row's width and height.
  void MeasureRow(float availW, float availH, float out[2]) const {
    out[0] = out[1] = 0;
    ForEachChild(m_frameId, [&](u32 c) {
      if (FrameGetChildId(c) != GM_NPC_CHILD_BOTTOM_BUTTON)
        return;
      float size[2];
      Measure(c, availW, availH, size);
      out[0] += std::max(size[0], BOTTOM_BUTTON_MIN_WIDTH);
      out[1] = std::max(out[1], size[1]);
    });
  }

  void MeasureDialog(float availW, float availH, float out[2]) {
    float row[2];
    MeasureRow(availW, availH, row);
    float name[2];
    Measure(FrameGetChild(m_frameId, GM_NPC_CHILD_NAME), availW, availH, name);
    const float width = std::max(DIALOG_MIN_WIDTH, row[0]);
    float view[2];
    Measure(FrameGetChild(m_frameId, GM_NPC_CHILD_VIEW), width, std::min(availH, VIEW_MAX_HEIGHT),
            view);
    out[0] = width;
    out[1] = row[1] + name[1] + LineHeight(m_frameId) + std::min(view[1], VIEW_MAX_HEIGHT);
  }

  void Arrange(float width, float height) {
    float margins[4] = {0, 0, width, height};
    if (const u32 name = FrameGetChild(m_frameId, GM_NPC_CHILD_NAME))
      FrameMarginsPlaceChild(name, FRAME_MARGINS_TOP | FRAME_MARGINS_FILL_WIDTH |
                                       FRAME_MARGINS_CONSUME_Y,
                             margins, nullptr);
    FrameMarginsApply(LineHeight(m_frameId), FRAME_MARGINS_TOP, margins);
    float row[2];
    MeasureRow(width, height, row);
    if (row[1] > 0) {
      // Placed from the right edge leftwards, in child order.
      float rowMargins[4] = {margins[0], margins[1], margins[2], margins[1] + row[1]};
      ForEachChild(m_frameId, [&](u32 c) {
        if (FrameGetChildId(c) != GM_NPC_CHILD_BOTTOM_BUTTON)
          return;
        FrameMarginsParams p = {};
        p.inputMask = FrameMarginsParams::INPUT_WIDTH_MIN;
        p.width = BOTTOM_BUTTON_MIN_WIDTH;
        FrameMarginsPlaceChild(c, FRAME_MARGINS_RIGHT | FRAME_MARGINS_BOTTOM |
                                      FRAME_MARGINS_CONSUME_X,
                               rowMargins, &p);
      });
      FrameMarginsApply(row[1], FRAME_MARGINS_BOTTOM, margins);
    }
    if (const u32 view = FrameGetChild(m_frameId, GM_NPC_CHILD_VIEW))
      FrameMarginsPlaceChild(view, FRAME_MARGINS_LEFT | FRAME_MARGINS_BOTTOM |
                                       FRAME_MARGINS_FILL_WIDTH | FRAME_MARGINS_FILL_HEIGHT,
                             margins, nullptr);
  }
};

}  // namespace gmnpc_impl

GmNpcIcon GmNpcButtonIcon(u32 type) {
  using namespace gmnpc_impl;
  if (type >= std::size(ICONS))
    return {GmNpcIconList::NONE, 0};
  return ICONS[type];
}

u32 GmNpcLinkButtonType(u32 linkValue) {
  switch (linkValue) {
    case 127:
      return 26;
    case GM_NPC_VALUE_CLOSE:
      return 15;
    case 130:
      return 21;
    default:
      return 11;
  }
}

u32 GmNpcInteractProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmnpc_impl::CInteract>(hdr, msg, param);
}

u32 GmNpcDialogPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return CtlInstanceProc<gmnpc_impl::CDialogPage>(hdr, msg, param);
}

u32 GmNpcChoiceButtonProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmnpc_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
      // The icon lists live while any answer button class is started.
      if (s_buttonClassUsers++ == 0) {
        s_large = MakeList(GM_NPC_ART_ICONS_LARGE, 32, Coord2u{256, 128}, LARGE_IMAGES);
        s_small = MakeList(GM_NPC_ART_ICONS_SMALL, 16, Coord2u{128, 64}, SMALL_IMAGES);
      }
      return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
      if (s_buttonClassUsers && --s_buttonClassUsers == 0) {
        HandleCloseSafe(s_large);
        HandleCloseSafe(s_small);
        s_large = s_small = nullptr;
      }
      return 0;
  }
  return CtlInstanceProc<CChoiceButton>(hdr, msg, param);
}
