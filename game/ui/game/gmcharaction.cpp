// The character action menu: a button class whose press opens a list of the
// actions offered about a named character.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "engine/frame/framestate.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlart.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/gmtipskill.h"

// Named after the file: the library's files compile in batches.
namespace gmcharaction_impl {

constexpr u32 NONE = GM_CHAR_ACTIONS;  // no hovered item
constexpr u32 CHILD_MENU = 0;
constexpr u32 MENU_STYLES = 0x4028;
constexpr u32 ITEM_CHILD_TEXT = 0;
constexpr u32 ITEM_TEXT_STYLES = 0x20280;
constexpr u32 ITEM_TEXT_FLAGS = 16;
constexpr u32 COLOR = 0xFFF0F0F0;
constexpr u32 COLOR_HIGHLIGHT = 0xFFFFEAB8;
constexpr u32 CTL_MSG_HIGHLIGHT = 70;
constexpr u32 CTL_MSG_BUTTON_RELEASE = 71;
constexpr u32 CLASS_FLAGS = 0x38000;
constexpr u32 CLASS_FLAG_2 = 2;
constexpr float DRAG_MIN_SQUARED = 16;
constexpr u32 TEXT_IDS[GM_CHAR_ACTIONS] = {443, 439, 440, 441, 442, 445};
constexpr u32 ACTION_MASK = (1u << GM_CHAR_ACTIONS) - 1;
constexpr u32 ITEM_HIGHLIGHT_LAYER = 5;

struct Menu {
  u32 hovered = NONE;
  u32 frameId = 0;
  u32 mask = 0;
  float pressX = 0, pressY = 0;
  bool dragging = false;
  char16_t name[GM_CHAR_ACTION_NAME_CHARS + 1] = {};
};

struct Item {
  u32 action = 0;
  bool highlighted = false;
  char16_t name[GM_CHAR_ACTION_NAME_CHARS + 1] = {};
};

template <typename T>
T* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

// The code of the menu's item under a point of `from`'s client area.
u32 HitItem(u32 menu, u32 from, float x, float y) {
  u32 frame = 0, code = NONE;
  CtlFrameListGetRelativeItem(menu, CTL_FRAMELIST_FIRST, 0, &frame, &code);
  while (frame) {
    float rect[4];
    FrameGetRect(rect, frame);
    const float point[2] = {x, y};
    float local[2] = {0, 0};
    FrameConvertPoint(local, from, point, frame);
    if (local[0] >= 0 && local[0] < rect[2] - rect[0] && local[1] >= 0 &&
        local[1] < rect[3] - rect[1])
      return code;
    const u32 sibling = code;
    frame = 0;
    CtlFrameListGetRelativeItem(menu, CTL_FRAMELIST_AFTER, sibling, &frame, &code);
  }
  return NONE;
}

void Highlight(u32 menu, u32 code, bool on) {
  if (code >= GM_CHAR_ACTIONS)
    return;
  if (const u32 item = CtlFrameListGetItemFrameId(menu, code))
    FrameSendMessage(item, CTL_MSG_HIGHLIGHT, FrameMsgValue(on ? 1 : 0), nullptr);
}

void Choose(const Menu* m, u32 action) {
  FrameNotify(m->frameId, GM_CHAR_ACTION_NOTIFY_CHOSEN, action, 0);
}

void Open(Menu* m) {
  const u32 menu = FrameCreate(m->frameId, MENU_STYLES, CHILD_MENU, &CtlFrameListProc, nullptr,
                               nullptr);
  if (!menu)
    return;
  FrameAddClass(menu, &UiCtlTipProc, 0);
  for (u32 action = 0; action < GM_CHAR_ACTIONS; ++action) {
    if (!(m->mask & (1u << action)))
      continue;
    GmCharActionCreate create = {action, {}};
    std::memcpy(create.name, m->name, sizeof create.name);
    CtlFrameListAddItem(menu, 0, action, &GmCharActionItemProc, &create);
  }
  m->hovered = NONE;
  FrameInvalidateLayout(m->frameId);
}

void ItemColour(u32 frameId, const Item* it) {
  const bool on = it && (it->highlighted || FrameIsMouseOver(frameId));
  if (const u32 text = FrameGetChild(frameId, ITEM_CHILD_TEXT)) {
    u32 c = on ? COLOR_HIGHLIGHT : COLOR;
    FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &c, nullptr);
  }
  FrameClearContentLayers(frameId, 1u << ITEM_HIGHLIGHT_LAYER);
}

}  // namespace gmcharaction_impl

u32 GmCharActionTextId(u32 action) {
  return action < GM_CHAR_ACTIONS ? gmcharaction_impl::TEXT_IDS[action] : 100298;
}

u32 GmCharActionProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmcharaction_impl;
  const u32 result = FrameCallBaseProc(hdr, msg, param);
  Menu* m = Of<Menu>(hdr);
  const u32 menu = FrameGetChild(hdr->frameId, CHILD_MENU);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg)) {
        if (info->baseProc)
          *info->baseProc = &UiCtlBtnProc;
        if (info->baseFlags)
          *info->baseFlags |= CLASS_FLAGS | CLASS_FLAG_2;
      }
      break;
    case FRAME_MSG_CREATE: {
      const auto* create = FrameCreateParamAs<GmCharActionCreate>(msg);
      ASSERTMSG(hdr->param && !*hdr->param, "!obj");
      if (!hdr->param || *hdr->param)
        break;
      auto* obj = new Menu();
      obj->frameId = hdr->frameId;
      if (create) {
        obj->mask = create->actionMask & ACTION_MASK;
        std::memcpy(obj->name, create->name, sizeof obj->name);
        obj->name[GM_CHAR_ACTION_NAME_CHARS] = 0;
      }
      *hdr->param = reinterpret_cast<unsigned_ptr>(obj);
      break;
    }
    case FRAME_MSG_DESTROY:
      delete m;
      if (hdr->param)
        *hdr->param = 0;
      break;
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
      if (!m || !mouse || mouse->button != 0)
        break;
      if (menu)
        FrameDestroy(menu);
      else if (m->mask & ACTION_MASK)
        Open(m);
      m->pressX = mouse->x;
      m->pressY = mouse->y;
      m->dragging = false;
      break;
    }
    case FRAME_MSG_MOUSE_MOVE: {
      const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
      if (!m || !mouse || !menu || !(mouse->buttonState & 1))
        break;
      if (!m->dragging) {
        const float dx = mouse->x - m->pressX, dy = mouse->y - m->pressY;
        if (dx * dx + dy * dy < DRAG_MIN_SQUARED)
          break;
      }
      const u32 hit = HitItem(menu, hdr->frameId, mouse->x, mouse->y);
      Highlight(menu, m->hovered, false);
      Highlight(menu, hit, true);
      m->hovered = hit;
      m->dragging = true;
      break;
    }
    case FRAME_MSG_CLICK: {
      const auto* mouse = static_cast<const FrameMouseMsg*>(msg);
      if (!m || !mouse || mouse->button != 0 || !m->dragging || !menu)
        break;
      const u32 hit = HitItem(menu, hdr->frameId, mouse->x, mouse->y);
      if (hit < GM_CHAR_ACTIONS)
        Choose(m, hit);
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!m || !n || n->childId != CHILD_MENU)
        break;
      if (n->notifyId == FRAME_NOTIFY_DESTROYING) {
        FrameSendMessage(hdr->frameId, CTL_MSG_BUTTON_RELEASE, nullptr, nullptr);
      } else if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
        const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (inner->notifyId == 6) {
          // The item's code: its place in the list.
          u32 code = NONE;
          u32 frame = 0;
          CtlFrameListGetRelativeItem(menu, CTL_FRAMELIST_FIRST, 0, &frame, &code);
          while (frame && frame != inner->frameId) {
            const u32 sibling = code;
            frame = 0;
            CtlFrameListGetRelativeItem(menu, CTL_FRAMELIST_AFTER, sibling, &frame, &code);
          }
          if (frame && code < GM_CHAR_ACTIONS)
            Choose(m, code);
          if (const u32 still = FrameGetChild(hdr->frameId, CHILD_MENU))
            FrameDestroy(still);
        }
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      if (menu) {
        float size[2] = {0, 0};
        FrameMeasureDefault(size, menu);
        const float pos[2] = {0, -size[1]};
        FrameSetRect(menu, pos, size);
      }
      break;
  }
  return result;
}

u32 GmCharActionItemProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmcharaction_impl;
  Item* it = Of<Item>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* create = FrameCreateParamAs<GmCharActionCreate>(msg);
      ASSERTMSG(create && create->actionMask < GM_CHAR_ACTIONS, "action < CHAR_ACTIONS");
      if (!hdr->param || *hdr->param || !create || create->actionMask >= GM_CHAR_ACTIONS)
        return 0;
      it = new Item();
      it->action = create->actionMask;
      std::memcpy(it->name, create->name, sizeof it->name);
      it->name[GM_CHAR_ACTION_NAME_CHARS] = 0;
      *hdr->param = reinterpret_cast<unsigned_ptr>(it);
      if (const u32 text = FrameCreate(hdr->frameId, ITEM_TEXT_STYLES, ITEM_CHILD_TEXT,
                                       &CtlTextProc, nullptr, nullptr)) {
        FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(ITEM_TEXT_FLAGS), nullptr);
        FrameSetMouseFlags(text, 0, 0xFFFFFFFF);
        CtlTextSetCodedText(text, TextEncodeParams(GmCharActionTextId(it->action),
                                                   TEXT_PARAM_STR1, it->name));
      }
      ItemColour(hdr->frameId, it);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete it;
      if (hdr->param)
        *hdr->param = 0;
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
          paint && (paint->invalidLayers & (1u << ITEM_HIGHLIGHT_LAYER)) && it &&
          (it->highlighted || FrameIsMouseOver(hdr->frameId)))
        UiArtAddHighlight(hdr->frameId, paint->frameRect, ITEM_HIGHLIGHT_LAYER, false, true,
                          nullptr);
      return 0;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param)) {
        b[0] = 1;
        b[1] = 0;
        b[2] = 1;
        b[3] = 2;
      }
      return 0;
    case FRAME_MSG_MOUSE_OVER:
      ItemColour(hdr->frameId, it);
      return 0;
    case CTL_MSG_HIGHLIGHT:
      if (it) {
        it->highlighted = FrameMsgValueOf(msg) != 0;
        ItemColour(hdr->frameId, it);
      }
      return 0;
    case FRAME_MSG_CLICK:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0)
        FrameNotify(hdr->frameId, 6, 0, 0);
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 text = FrameGetChild(hdr->frameId, ITEM_CHILD_TEXT)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(text, pos, size);
        }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
        if (const u32 text = FrameGetChild(hdr->frameId, ITEM_CHILD_TEXT)) {
          const float avail[2] = {m->availWidth, m->availHeight};
          FrameMeasure(m->outDims, text, avail);
        }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
