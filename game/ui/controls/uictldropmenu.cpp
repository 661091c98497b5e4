// The drop menu and its entries (uictldropmenu.h).
#include "game/ui/controls/uictldropmenu.h"

#include <algorithm>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/framecontent.h"
#include "game/ui/controls/uictlart.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlskin.h"

namespace uictldropmenu_impl {

constexpr u32 ICON_STYLES = 0x1300;
constexpr u32 LABEL_STYLES = 0xA0200;
constexpr u32 LABEL_TEXT_FLAGS = 64;
constexpr float ENTRY_BORDER = 2;
constexpr float ICON_INSET = 2, ICON_GAP = 4;
constexpr u32 ICON_MSG_HIGHLIGHT = 70;

u32 Button(u32 menu) {
  return FrameGetChild(menu, UI_DROP_MENU_CHILD_BUTTON);
}
u32 List(u32 menu) {
  return FrameGetChild(menu, UI_DROP_MENU_CHILD_LIST);
}

// Control message 72 to the button; its out word is there for a button
// that answers the message with a state (the engine button's checked).
void Release(u32 button) {
  u32 out = 0;
  FrameSendMessage(button, UI_DROP_MENU_BUTTON_MSG_RELEASE, nullptr, &out);
}

void OpenList(u32 menu) {
  ASSERTMSG(!List(menu), "!FrameGetChild(thisFrame, CTL_LIST_ENTRIES)");
  if (List(menu))
    return;
  const u32 list = FrameCreate(menu, UI_DROP_MENU_LIST_STYLES, UI_DROP_MENU_CHILD_LIST,
                               &CtlFrameListProc, nullptr, nullptr);
  if (!list)
    return;
  FrameAddClass(list, &UiCtlTipProc, 0);
  FrameNotify(menu, UI_DROP_MENU_NOTIFY_FILL, 0, 0);
  FrameInvalidateLayout(menu);
}

u32 AddEntry(u32 menu, FrameProc proc, void* createParam, unsigned_ptr data, bool enabled) {
  const u32 list = List(menu);
  ASSERTMSG(list, "listFrame");
  if (!list)
    return 0;
  u32 count = 0;
  for (u32 c = FrameGetRelative(list, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(list, FRAME_RELATION_NEXT_SIBLING, c))
    ++count;
  CtlFrameListAdd add = {0, count + 1, proc, createParam};
  u32 entry = 0;
  FrameSendMessage(list, CTL_FRAMELIST_MSG_ADD, &add, &entry);
  if (entry) {
    FrameSetData(entry, data);
    if (!enabled)
      FrameEnable(entry, false);
  }
  FrameInvalidateLayout(menu);
  return entry;
}

void OnNotify(u32 menu, const FrameNotifyRecord* n) {
  const u32 button = Button(menu);
  if (n->childId == UI_DROP_MENU_CHILD_BUTTON) {
    if (n->notifyId == 7) {
      if (button && !FrameGetData(button))
        OpenList(menu);
      else if (button)
        Release(button);
    } else if (n->notifyId == 6) {
      if (const u32 list = List(menu))
        FrameDestroy(list);
    }
    return;
  }
  if (n->childId != UI_DROP_MENU_CHILD_LIST)
    return;
  if (n->notifyId == FRAME_NOTIFY_DESTROYING) {
    if (button) {
      FrameSetData(button, 1);
      Release(button);
    }
    FrameRegisterMessage(menu, FRAME_MSG_UPDATE);
    return;
  }
  if (n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
    const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
    if (inner->notifyId != 6)
      return;
    const u32 data = u32(FrameGetData(inner->frameId));
    if (const u32 list = List(menu))
      FrameDestroy(list);
    FrameNotify(menu, UI_DROP_MENU_NOTIFY_CHOSEN, data, 0);
  }
}

void Layout(u32 menu, const FrameLayoutMsg* l) {
  if (const u32 button = Button(menu)) {
    const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
    FrameSetRect(button, pos, size);
  }
  if (const u32 list = List(menu)) {
    const float avail[2] = {l->width, 2000};
    float size[2] = {0, 0};
    FrameMeasure(size, list, avail);
    size[0] = std::max(size[0], l->width);
    // Below the button, its left edge on the button's.
    const float pos[2] = {0, -size[1]};
    FrameSetRect(list, pos, size);
  }
}

// ---- entries ----

struct EntryState {
  u32 frame;
  u32 color;
};

std::vector<EntryState>& Entries() {
  static std::vector<EntryState> s_entries;
  return s_entries;
}

void Colour(u32 entry) {
  const bool enabled = FrameIsEnabled(entry);
  const bool over = FrameIsMouseOver(entry);
  const u32 colour = !enabled ? UI_DROP_MENU_COLOR_DISABLED
                     : over   ? UI_DROP_MENU_COLOR_HOVER
                              : UI_DROP_MENU_COLOR;
  for (EntryState& e : Entries())
    if (e.frame == entry)
      e.color = colour;
  if (const u32 label = FrameGetChild(entry, UI_DROP_MENU_ENTRY_LABEL)) {
    u32 c = colour;
    FrameSendMessage(label, CTLTEXT_MSG_SET_COLOR, &c, nullptr);
  }
  if (const u32 icon = FrameGetChild(entry, UI_DROP_MENU_ENTRY_ICON))
    FrameSendMessage(icon, ICON_MSG_HIGHLIGHT, FrameMsgValue(over && enabled ? 1 : 0), nullptr);
  FrameClearContent(entry);
}

float IconSide(float height) {
  return std::max(0.0f, height - 2 * ICON_INSET);
}

}  // namespace uictldropmenu_impl

u32 UiCtlDropMenuProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictldropmenu_impl;
  const u32 menu = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* p = msg ? *static_cast<const UiDropMenuParams* const*>(msg) : nullptr;
      ASSERTMSG(p, "msg.createParam");
      if (p && p->buttonProc)
        FrameCreate(menu, UI_DROP_MENU_BUTTON_STYLES, UI_DROP_MENU_CHILD_BUTTON, p->buttonProc,
                    p->buttonCreateParam, nullptr);
      return 0;
    }
    case FRAME_MSG_NOTIFY:
      if (msg)
        OnNotify(menu, static_cast<const FrameNotifyRecord*>(msg));
      return 0;
    case FRAME_MSG_UPDATE:
      if (const u32 button = Button(menu))
        FrameSetData(button, 0);
      FrameUnregisterMessage(menu, FRAME_MSG_UPDATE);
      return 0;
    case FRAME_MSG_ENABLE: {
      const bool enabled = FrameMsgValueOf(msg) != 0;
      if (!enabled)
        if (const u32 list = List(menu))
          FrameDestroy(list);
      if (const u32 button = Button(menu))
        FrameEnable(button, enabled);
      return 0;
    }
    case FRAME_MSG_LAYOUT:
      if (msg)
        Layout(menu, static_cast<const FrameLayoutMsg*>(msg));
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims)
        if (const u32 button = Button(menu)) {
          const float avail[2] = {m->availWidth, m->availHeight};
          FrameMeasure(m->outDims, button, avail);
        }
      return 0;
    case UI_DROP_MENU_MSG_ADD:
    case UI_DROP_MENU_MSG_ADD_DISABLED:
      if (const auto* e = static_cast<const UiDropMenuEntry*>(msg))
        AddEntry(menu, e->proc ? e->proc : &UiCtlDropMenuEntryProc, e->createParam, e->data,
                 hdr->msgId == UI_DROP_MENU_MSG_ADD);
      return 0;
    case UI_DROP_MENU_MSG_ADD_SEPARATOR: {
      const auto proc = reinterpret_cast<FrameProc>(param);
      AddEntry(menu, proc ? proc : &UiCtlDividerProc, nullptr, 0, false);
      return 0;
    }
    case UI_DROP_MENU_MSG_GET_BUTTON: {
      const u32 button = Button(menu);
      ASSERTMSG(button, "buttonFrameId");
      if (param)
        *static_cast<u32*>(param) = button;
      return 0;
    }
    case UI_DROP_MENU_MSG_REFILL:
      if (const u32 list = List(menu)) {
        FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
        FrameNotify(menu, UI_DROP_MENU_NOTIFY_FILL, 0, 0);
        FrameInvalidateLayout(menu);
      }
      return 0;
    case UI_DROP_MENU_MSG_BUTTON_VALUE:
      if (const u32 button = Button(menu))
        return FrameSendMessage(button, UI_DROP_MENU_BUTTON_MSG_VALUE, msg, nullptr);
      return 0;
  }
  return 0;
}

u32 UiCtlDropMenuEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace uictldropmenu_impl;
  const u32 entry = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* p = msg ? *static_cast<const UiDropMenuEntryParams* const*>(msg) : nullptr;
      ASSERTMSG(p, "msg.createParam");
      Entries().push_back({entry, UI_DROP_MENU_COLOR});
      if (p && p->iconProc)
        FrameCreate(entry, ICON_STYLES, UI_DROP_MENU_ENTRY_ICON, p->iconProc, p->iconCreateParam,
                    nullptr);
      if (p && p->label) {
        if (const u32 label = FrameCreate(entry, LABEL_STYLES, UI_DROP_MENU_ENTRY_LABEL,
                                          &CtlTextProc, nullptr, nullptr)) {
          FrameSendMessage(label, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(LABEL_TEXT_FLAGS),
                           nullptr);
          FrameSetMouseFlags(label, 0, 0xFFFFFFFF);
          CtlTextSetCodedText(label, p->label);
        }
      }
      Colour(entry);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      std::erase_if(Entries(), [entry](const EntryState& e) { return e.frame == entry; });
      return 0;
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER:
      Colour(entry);
      return 0;
    case FRAME_MSG_PAINT_DONE:
      if (const auto* paint = static_cast<const FramePaintDoneMsg*>(msg);
          paint && (paint->invalidLayers & 1))
        UiArtAddHighlight(entry, paint->frameRect, 0, false,
                          FrameIsMouseOver(entry) && FrameIsEnabled(entry), nullptr);
      return 0;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param)) {
        b[0] = 0;
        b[1] = ENTRY_BORDER;
        b[2] = 0;
        b[3] = ENTRY_BORDER;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        float x = 0;
        if (const u32 icon = FrameGetChild(entry, UI_DROP_MENU_ENTRY_ICON)) {
          const float side = IconSide(l->height);
          const float pos[2] = {ICON_INSET, ICON_INSET}, size[2] = {side, side};
          FrameSetRect(icon, pos, size);
          x = ICON_INSET + side + ICON_GAP;
        }
        if (const u32 label = FrameGetChild(entry, UI_DROP_MENU_ENTRY_LABEL)) {
          const float pos[2] = {x, 0}, size[2] = {std::max(0.0f, l->width - x), l->height};
          FrameSetRect(label, pos, size);
        }
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        float label[2] = {0, 0};
        if (const u32 l = FrameGetChild(entry, UI_DROP_MENU_ENTRY_LABEL)) {
          const float avail[2] = {m->availWidth, m->availHeight};
          FrameMeasure(label, l, avail);
        }
        const bool icon = FrameGetChild(entry, UI_DROP_MENU_ENTRY_ICON) != 0;
        const float height = std::max(label[1], icon ? 16.0f : 0.0f);
        m->outDims[0] = label[0] + (icon ? ICON_INSET + IconSide(height + 2 * ICON_INSET) + ICON_GAP : 0);
        m->outDims[1] = height;
      }
      return 0;
    case FRAME_MSG_CLICK:
      if (const auto* m = static_cast<const FrameMouseMsg*>(msg); m && m->button == 0 && m->over)
        FrameNotify(entry, 6, 0, 0);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 UiCtlDropMenuEntryColor(u32 entry) {
  for (const uictldropmenu_impl::EntryState& e : uictldropmenu_impl::Entries())
    if (e.frame == entry)
      return e.color;
  return 0;
}
