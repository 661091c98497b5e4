// The key bindings page.
#include "game/ui/dialog/dlgkey.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctllist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/pref/pref.h"
#include "game/ui/controls/uictlart.h"
#include "game/ui/controls/uictlskin.h"

// Named after the file: the library's files compile in batches.
namespace dlgkey_impl {

constexpr u32 KEYS = CONST_KEYS;
constexpr u32 TEXT_HEADER = 38703;
constexpr u32 TEXT_ACTIONS = 167;
constexpr u32 TEXT_CAPTURE = 168;
constexpr u32 TEXT_KEYS = 169;
constexpr u32 TEXT_ASSIGN = 20;
constexpr u32 TEXT_REMOVE = 21;
constexpr u32 TEXT_DEFAULTS = 41930;
constexpr u32 TEXT_REVERT = 41982;
constexpr u32 TEXT_NO_KEY = 1;
constexpr u32 TEXT_KEY_DOES = 164;
constexpr u32 TEXT_KEY_UNBOUND = 165;
constexpr u32 PARAM_CODED = 10;
constexpr u32 LABEL_COLOR = 0xFFFFEAB8;
constexpr u32 HEADER_TEXT_STYLE = 8;
constexpr u32 ITEM_STYLES = 0x4000;
constexpr u32 KEY_ITEM_FLAGS = 48;
constexpr u32 ITEM_NOTIFY_PRESS = 9;
constexpr u32 KEY_ESC = 9;
constexpr u32 KEY_BACKSPACE = 18;
constexpr u32 KEY_ENTER = 20;
constexpr u32 KEY_TAB = 22;
constexpr u32 KEY_F1 = 32;
constexpr u32 KEY_F12 = 43;
constexpr u32 KEY_NAME_REQUEST = 1;
constexpr float LINE = 16;
constexpr float GAP = 8;
constexpr float RIGHT_MIN = 162;
constexpr float BUTTON_WIDTH = 130;
constexpr float BUTTON_HEIGHT = 24;
constexpr float ITEM_HEIGHT = 18;
constexpr u32 ITEM_COLOR = 0xFFDCDCDC;
constexpr u32 ITEM_COLOR_SELECTED = 0xFFFFFFFF;

// The working table, the table at opening and the captured key.
u32 s_keys[KEYS];
u32 s_opening[KEYS];
u32 s_currKey = DLG_KEY_NONE;
u32 s_instance = 0;

u32 Child(u32 page, u32 id) {
  return FrameGetChild(page, id);
}

u32 ActionList(u32 page) {
  const u32 view = Child(page, DLG_KEY_CHILD_ACTIONS);
  return view ? CtlViewGetPage(view) : 0;
}

u32 SelectedAction(u32 page) {
  u32 code = 0;
  const u32 list = ActionList(page);
  if (!list || !CtlFrameListGetSelection(list, &code))
    return 0;
  return code;
}

bool Differs(const u32* a, const u32* b) {
  return std::memcmp(a, b, sizeof(u32) * KEYS) != 0;
}

void Enable(u32 page, u32 id, bool enable) {
  FrameEnable(Child(page, id), enable);
}

void SetCoded(u32 frame, const char16_t* coded) {
  FrameSendMessage(frame, CTLTEXT_MSG_SET_CODED_TEXT, const_cast<char16_t*>(coded), nullptr);
}

void Store() {
  PrefSetKeys(KEYS, s_keys);
}

void FillKeys(u32 page) {
  Enable(page, DLG_KEY_CHILD_REMOVE, false);
  const u32 list = Child(page, DLG_KEY_CHILD_KEYS);
  FrameSendMessage(list, CTL_LIST_MSG_CLEAR, nullptr, nullptr);
  const u32 action = SelectedAction(page);
  ASSERTMSG(action, "actionSelected");
  if (!action)
    return;
  for (u32 key = 0; key < KEYS; ++key) {
    if (s_keys[key] != action)
      continue;
    const std::u16string name = ConstKeyGetText(key);
    CtlListItem item = {};
    item.fieldMask = FIELD_FLAGS | FIELD_PARAM | FIELD_TEXT;
    item.flags = 0;
    item.param = key;
    item.text = const_cast<char16_t*>(name.c_str());
    FrameSendMessage(list, CTL_LIST_MSG_INSERT, &item, nullptr);
  }
}

void Update(u32 page, u32 key, bool dirty) {
  s_currKey = key;
  if (dirty) {
    Enable(page, DLG_KEY_CHILD_DEFAULTS, Differs(s_keys, ConstPrefGetDefaults()));
    Enable(page, DLG_KEY_CHILD_REVERT, Differs(s_keys, s_opening));
  }
  const u32 action = SelectedAction(page);
  ASSERTMSG(action, "actionSelected");
  const bool captured = key < KEYS;
  Enable(page, DLG_KEY_CHILD_ASSIGN,
         captured && key != DLG_KEY_RESERVED && action && s_keys[key] != action);
  const u32 does = Child(page, DLG_KEY_CHILD_CAPTURED_ACTION);
  if (!captured) {
    SetCoded(does, TextEncode(TEXT_NO_KEY));
    return;
  }
  const std::u16string what =
      s_keys[key] == key ? TextEncode(TEXT_KEY_UNBOUND) : ConstKeyGetText(s_keys[key]);
  SetCoded(does, TextEncodeParams(TEXT_KEY_DOES, PARAM_CODED, what.c_str()));
}

void ShowAction(u32 page, u32 action) {
  SetCoded(Child(page, DLG_KEY_CHILD_DESCRIPTION), ConstKeyGetInfo(action));
}

void ClearCapture(u32 page) {
  FrameSendMessage(Child(page, DLG_KEY_CHILD_CAPTURE), DLG_KEY_CAPTURE_MSG_CLEAR, nullptr, nullptr);
}

void Assign(u32 page) {
  const u32 action = SelectedAction(page);
  ASSERTMSG(action, "actionSelected");
  ASSERTMSG(s_currKey < KEYS, "s_currKey < arrsize(s_keys)");
  if (!action || s_currKey >= KEYS)
    return;
  s_keys[s_currKey] = action;
  FillKeys(page);
  // The field forgets its key; the page no longer holds one.
  ClearCapture(page);
  Update(page, DLG_KEY_NONE, true);
  Store();
}

void Remove(u32 page) {
  const u32 list = Child(page, DLG_KEY_CHILD_KEYS);
  u32 row = CTL_LIST_INDEX_HEADER;
  FrameSendMessage(list, CTL_LIST_MSG_GET_SELECTION, nullptr, &row);
  CtlListItem item = {};
  item.fieldMask = FIELD_PARAM;
  item.index = row;
  if (row != u32(-1))
    FrameSendMessage(list, CTL_LIST_MSG_GET_ITEM, &item, nullptr);
  ASSERTMSG(row != u32(-1), "item.index != CTL_LIST_INDEX_NULL");
  ASSERTMSG(item.param < KEYS, "(unsigned)item.param < arrsize(s_keys)");
  if (row == u32(-1) || item.param >= KEYS)
    return;
  s_keys[item.param] = item.param;
  FrameSendMessage(list, CTL_LIST_MSG_DELETE, FrameMsgValue(row), nullptr);
  Enable(page, DLG_KEY_CHILD_REMOVE, false);
  Update(page, s_currKey, true);
  Store();
}

void Restore(u32 page, const u32* table) {
  std::memcpy(s_keys, table, sizeof(s_keys));
  FillKeys(page);
  Update(page, s_currKey, true);
  Store();
}

u32 MakeText(u32 page, u32 styles, u32 id, const char16_t* coded, bool coloured) {
  const u32 text = FrameCreate(page, styles, id, &CtlTextProc, nullptr, nullptr);
  if (coded)
    SetCoded(text, coded);
  if (coloured)
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&LABEL_COLOR), nullptr);
  return text;
}

u32 MakeButton(u32 page, u32 styles, u32 id, u32 textId) {
  return FrameCreate(page, styles, id, &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(textId)),
                     nullptr);
}

// Decoded texts compare as the player reads them; undecoded ones last.
std::u16string ItemText(u32 item) {
  TArray<char16_t> text;
  FrameSendMessage(FrameGetChild(item, 0), CTLTEXT_MSG_GET_DECODED, nullptr, &text);
  return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
}

u32 CompareItems(u32 a, u32 b) {
  return ItemText(a) > ItemText(b) ? 1 : 0;
}

void OnCreate(u32 page) {
  ASSERTMSG(!s_instance++, "!s_instance++");
  const u32 header = MakeText(page, 0x100, DLG_KEY_CHILD_HEADER, TextEncode(TEXT_HEADER), false);
  FrameSetTextStyle(header, HEADER_TEXT_STYLE);
  MakeText(page, 0x100, DLG_KEY_CHILD_ACTIONS_LABEL, TextEncode(TEXT_ACTIONS), true);
  CtlViewChild content = {0x18000, &CtlFrameListSelectProc, nullptr};
  const u32 view = FrameCreate(page, CTL_VIEW_STYLE_SCROLL_ON_RIGHT, DLG_KEY_CHILD_ACTIONS,
                               &UiCtlViewProc, &content, nullptr);
  FrameAddClass(view, &UiCtlPanelProc, 0);
  MakeText(page, 0x40100, DLG_KEY_CHILD_DESCRIPTION, nullptr, false);
  FrameCreate(page, 0x100, DLG_KEY_CHILD_CAPTURE, &DlgKeyCaptureProc, nullptr, nullptr);
  MakeText(page, 0x100, DLG_KEY_CHILD_CAPTURE_LABEL, TextEncode(TEXT_CAPTURE), true);
  MakeText(page, 0x40100, DLG_KEY_CHILD_CAPTURED_ACTION, nullptr, true);
  MakeText(page, 0x100, DLG_KEY_CHILD_KEYS_LABEL, TextEncode(TEXT_KEYS), true);
  CtlListCreate columns = {1, nullptr, nullptr};
  FrameCreate(page, 0, DLG_KEY_CHILD_KEYS, &UiCtlListProc, &columns, nullptr);
  MakeButton(page, 0x224102, DLG_KEY_CHILD_ASSIGN, TEXT_ASSIGN);
  MakeButton(page, 0x220102, DLG_KEY_CHILD_REMOVE, TEXT_REMOVE);
  MakeButton(page, 0x220100, DLG_KEY_CHILD_DEFAULTS, TEXT_DEFAULTS);
  MakeButton(page, 0x220100, DLG_KEY_CHILD_REVERT, TEXT_REVERT);
  Enable(page, DLG_KEY_CHILD_REVERT, false);

  const u32* stored = PrefGetKeys();
  const u32* source = stored ? stored : ConstPrefGetDefaults();
  std::memcpy(s_keys, source, sizeof(s_keys));
  std::memcpy(s_opening, source, sizeof(s_opening));
  s_currKey = DLG_KEY_NONE;
  const u32 list = ActionList(page);
  for (u32 action = CONST_KEY_FIRST; action < CONST_KEY_TERM; ++action)
    CtlFrameListAddItem(list, ITEM_STYLES, action, &DlgKeyActionItemProc,
                        reinterpret_cast<void*>(static_cast<unsigned_ptr>(action)));
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&CompareItems),
                   nullptr);
  FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(CONST_KEY_FIRST), nullptr);
  ShowAction(page, CONST_KEY_FIRST);
  FillKeys(page);
  Update(page, DLG_KEY_NONE, false);
  Enable(page, DLG_KEY_CHILD_DEFAULTS, Differs(s_keys, ConstPrefGetDefaults()));
}

bool OnNotify(u32 page, const FrameNotifyRecord* n) {
  switch (n->childId) {
    case DLG_KEY_CHILD_ACTIONS:
      if (n->notifyId == CTL_FRAMELIST_NOTIFY_SELECTED) {
        ShowAction(page, n->value);
        FillKeys(page);
        Update(page, s_currKey, false);
        return true;
      }
      if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM) {
        const auto* item = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (item && item->notifyId == ITEM_NOTIFY_PRESS && item->value == 0)
          FrameSendMessage(ActionList(page), CTL_FRAMELIST_MSG_SELECT,
                           FrameMsgValue(FrameGetChildId(item->frameId)), nullptr);
        return true;
      }
      return false;
    case DLG_KEY_CHILD_KEYS:
      if (n->notifyId != CTL_LIST_NOTIFY_SELECTION)
        return false;
      Enable(page, DLG_KEY_CHILD_REMOVE, n->value != u32(-1));
      return true;
    case DLG_KEY_CHILD_CAPTURE:
      if (n->notifyId != DLG_KEY_NOTIFY_CAPTURED)
        return false;
      Update(page, n->value, false);
      return true;
  }
  if (n->notifyId != CTLBTN_NOTIFY_CLICK)
    return false;
  switch (n->childId) {
    case DLG_KEY_CHILD_ASSIGN:
      Assign(page);
      return true;
    case DLG_KEY_CHILD_REMOVE:
      Remove(page);
      return true;
    case DLG_KEY_CHILD_DEFAULTS:
      Restore(page, ConstPrefGetDefaults());
      return true;
    case DLG_KEY_CHILD_REVERT:
      Restore(page, s_opening);
      return true;
  }
  return false;
}

void SetRect(u32 page, u32 id, float x0, float y0, float x1, float y1) {
  const float pos[2] = {x0, y0};
  const float size[2] = {std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
  if (const u32 child = Child(page, id))
    FrameSetRect(child, pos, size);
}

// Header across the top; a right column for the keys of the action and
// the captured key; the actions with their description on the left.
void OnLayout(u32 page, float width, float height) {
  if (!width || !height)
    return;
  float top = height;
  SetRect(page, DLG_KEY_CHILD_HEADER, 0, top - LINE, width, top);
  top -= 2 * LINE;
  const float right = std::max(RIGHT_MIN, BUTTON_WIDTH * 2 + GAP);
  const float split = std::max(0.0f, width - right);
  float y = top;
  SetRect(page, DLG_KEY_CHILD_KEYS_LABEL, split, y - LINE, width, y);
  y -= LINE + GAP / 2;
  const float half = (width - split - GAP) / 2;
  SetRect(page, DLG_KEY_CHILD_REVERT, split, y - BUTTON_HEIGHT, split + half, y);
  SetRect(page, DLG_KEY_CHILD_DEFAULTS, split + half + GAP, y - BUTTON_HEIGHT, width, y);
  y -= BUTTON_HEIGHT + GAP / 2;
  SetRect(page, DLG_KEY_CHILD_REMOVE, split, y - BUTTON_HEIGHT, split + half, y);
  SetRect(page, DLG_KEY_CHILD_ASSIGN, split + half + GAP, y - BUTTON_HEIGHT, width, y);
  y -= BUTTON_HEIGHT + GAP / 2;
  SetRect(page, DLG_KEY_CHILD_CAPTURED_ACTION, split, y - 2.5f * LINE, width, y);
  y -= 2.5f * LINE + GAP / 2;
  SetRect(page, DLG_KEY_CHILD_CAPTURE_LABEL, split, y - LINE, width, y);
  y -= LINE;
  SetRect(page, DLG_KEY_CHILD_CAPTURE, split, y - BUTTON_HEIGHT, width, y);
  y -= BUTTON_HEIGHT + GAP / 2;
  SetRect(page, DLG_KEY_CHILD_KEYS, split, 0, width, y);
  const float left = std::max(0.0f, split - GAP);
  y = top;
  SetRect(page, DLG_KEY_CHILD_ACTIONS_LABEL, 0, y - LINE, left, y);
  y -= LINE;
  SetRect(page, DLG_KEY_CHILD_DESCRIPTION, 0, y - 4.5f * LINE, left, y);
  y -= 4.5f * LINE + GAP / 2;
  SetRect(page, DLG_KEY_CHILD_ACTIONS, 0, 0, left, y);
}

// ---- the action items ----

class CActionItem : public CtlInstance {
 public:
  static void BaseInfo(FrameClassInfo*) {}

  void OnCreate(void* createParam) {
    m_action = static_cast<u32>(reinterpret_cast<unsigned_ptr>(createParam));
    const u32 text = FrameCreate(m_frameId, 0x20380, 0, &CtlTextProc, nullptr, nullptr);
    SetCoded(text, ConstKeyGetText(m_action));
    SetColour(ITEM_COLOR);
  }

  u32 OnMessage(const FrameMsgHeader* hdr, void* msg, void* param) {
    switch (hdr->msgId) {
      case CTL_FRAMELIST_ITEM_DESELECTED:
      case CTL_FRAMELIST_ITEM_SELECTED:
        m_selected = hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED;
        SetColour(m_selected ? ITEM_COLOR_SELECTED : ITEM_COLOR);
        FrameClearContent(m_frameId);
        return 0;
      case FRAME_MSG_NOTIFY: {
        // The name arrived: the list puts the item in its place.
        const auto* n = static_cast<const FrameNotifyRecord*>(msg);
        if (n && n->notifyId == CTLTEXT_NOTIFY_DECODED)
          FrameSendMessage(FrameGetParent(m_frameId), CTL_FRAMELIST_MSG_SORT_ITEM,
                           FrameMsgValue(m_action), nullptr);
        return 0;
      }
      case FRAME_MSG_MOUSE_OVER:
        FrameClearContent(m_frameId);
        break;
      case FRAME_MSG_MOUSE_DOWN:
        FrameNotify(m_frameId, ITEM_NOTIFY_PRESS, 0, 0);
        return 0;
      case FRAME_MSG_PAINT_DONE:
        if (const auto* paint = static_cast<const FramePaintDoneMsg*>(msg))
          UiArtAddHighlight(m_frameId, paint->clientRect, 0, m_selected,
                            FrameIsMouseOver(m_frameId), nullptr);
        break;
      case FRAME_MSG_MEASURE:
        return CtlMeasureRow(msg, ITEM_HEIGHT);
    }
    return FrameCallBaseProc(hdr, msg, param);
  }

 private:
  void SetColour(u32 colour) {
    FrameSendMessage(FrameGetChild(m_frameId, 0), CTLTEXT_MSG_SET_COLOR, &colour, nullptr);
  }
  u32 m_action = 0;
  bool m_selected = false;
};

// ---- the capture field ----

void Capture(u32 field, unsigned_ptr* shown, u32 key) {
  *shown = key + 1;
  FrameTextLoad(field, ConstKeyGetText(key), KEY_NAME_REQUEST);
  FrameNotify(field, DLG_KEY_NOTIFY_CAPTURED, key, 0);
}

void BindCaptureKeys(u32 field, bool bind) {
  if (bind) {
    FrameAddKeyBinding(field, KEY_ESC, FRAME_KEY_PRIORITY);
    for (u32 key = KEY_F1; key <= KEY_F12; ++key)
      FrameAddKeyBinding(field, key, FRAME_KEY_IGNORE_MODIFIERS);
  } else {
    FrameRemoveKeyBinding(field, KEY_ESC, FRAME_KEY_PRIORITY);
    for (u32 key = KEY_F1; key <= KEY_F12; ++key)
      FrameRemoveKeyBinding(field, key, FRAME_KEY_IGNORE_MODIFIERS);
  }
}

}  // namespace dlgkey_impl

u32 DlgKeyActionItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgkey_impl;
  return CtlInstanceProc<CActionItem>(hdr, msg, param);
}

u32 DlgKeyCaptureProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgkey_impl;
  const u32 field = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlEditProc;
      return 0;
    case FRAME_MSG_CREATE:
      *hdr->param = 0;
      return 0;
    case FRAME_MSG_DESTROY:
      BindCaptureKeys(field, false);
      return 0;
    case FRAME_MSG_CHAR:
      return 0;
    case FRAME_MSG_FOCUS:
      BindCaptureKeys(field, FrameMsgValueOf(msg) != 0);
      break;
    case DLG_KEY_CAPTURE_MSG_CLEAR:
      *hdr->param = 0;
      CtlEditSetText(field, u"");
      return 0;
    case FRAME_MSG_TEXT_READY: {
      const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
      if (ready && ready->requestId == KEY_NAME_REQUEST) {
        if (*hdr->param)
          CtlEditSetText(field, ready->text ? ready->text : u"");
        return 0;
      }
      break;
    }
    case FRAME_MSG_KEY_DOWN: {
      const auto* key = static_cast<const FrameKeyMsg*>(msg);
      if (!key)
        break;
      unsigned_ptr* shown = hdr->param;
      switch (key->key) {
        case KEY_ESC:
        case KEY_ENTER:
        case KEY_TAB:
          if (*shown)
            break;  // ordinary dialog handling
          Capture(field, shown, key->key);
          return 0;
        case KEY_BACKSPACE:
          if (*shown) {
            *shown = 0;
            CtlEditSetText(field, u"");
            FrameNotify(field, DLG_KEY_NOTIFY_CAPTURED, DLG_KEY_NONE, 0);
          } else {
            Capture(field, shown, key->key);
          }
          return 0;
        case DLG_KEY_RESERVED:
          return 0;
        default:
          if (key->key < CONST_KEYS)
            Capture(field, shown, key->key);
          return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 DlgKeyProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace dlgkey_impl;
  const u32 page = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      OnCreate(page);
      break;
    case FRAME_MSG_DESTROY:
      ASSERTMSG(!--s_instance, "!--s_instance");
      break;
    case FRAME_MSG_NOTIFY:
      if (msg && OnNotify(page, static_cast<const FrameNotifyRecord*>(msg)))
        return 0;
      break;
    case FRAME_MSG_LAYOUT:
      return CtlLayoutThen(hdr, msg, param, [&](float w, float h) { OnLayout(page, w, h); });
  }
  return FrameCallBaseProc(hdr, msg, param);
}
