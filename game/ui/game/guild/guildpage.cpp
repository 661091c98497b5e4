// The guild pages' shared frame helpers and grouped list (see guildpage.h).
#include "game/ui/game/guild/guildpage.h"

#include <algorithm>

#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/uitabard.h"

namespace guildpage {

namespace {

constexpr u32 STYLE_VIEW = 0x20000;
constexpr u32 STYLE_HEADER = 768;
constexpr u32 STYLE_ENTRIES = 512;
constexpr u32 STYLE_NOTICE = 768;
constexpr u32 STYLE_EDIT = 768;
constexpr u32 NOTICE_TEXT_FLAGS = 16;
constexpr float INDENT = 16;
constexpr u32 COLOR_ENTRY_PLAIN = 0xFFF0F0F0;
constexpr u32 COLOR_ENTRY_SELECTED = 0xFFFFEAB8;

u32 Child(u32 category, u32 id) {
  return FrameGetChild(category, id);
}

void ShowBody(u32 category, bool show) {
  for (u32 id : {GUILD_CATEGORY_CHILD_EDIT, GUILD_CATEGORY_CHILD_ENTRIES,
                 GUILD_CATEGORY_CHILD_NOTICE})
    if (const u32 c = Child(category, id))
      FrameShow(c, show);
}

}  // namespace

float MeasureHeight(u32 child, float width, float* outWidth) {
  return CtlMeasuredHeight(child, width, 100000, outWidth);
}

void PlaceRect(u32 child, float x, float yTop, float w, float h) {
  if (!child)
    return;
  const float pos[2] = {x, yTop - h};
  const float size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
  FrameSetRect(child, pos, size);
}

void TabardShow(u32 tabard, const u32* words) {
  bool any = false;
  for (u32 i = 0; words && i < UI_TABARD_WORDS; ++i)
    any = any || words[i];
  if (any) {
    UiTabardShow show{0, words};
    FrameSendMessage(tabard, UI_TABARD_MSG_SHOW, &show, nullptr);
  }
  FrameShow(tabard, any);
}

// ---- a selectable entry ----

void EntrySetSelected(u32 entry, u32 nameChild, u32 selectionChild, bool selected) {
  u32 color = selected ? COLOR_ENTRY_SELECTED : COLOR_ENTRY_PLAIN;
  FrameSendMessage(FrameGetChild(entry, nameChild), CTLTEXT_MSG_SET_COLOR, &color, nullptr);
  FrameSendMessage(FrameGetChild(entry, selectionChild), GM_CTL_SELECTION_MSG_SELECTED,
                   FrameMsgValue(selected ? 1 : 0), nullptr);
}

bool EntryOnMouseDown(u32 entry, const void* mouseMsg) {
  const auto* m = static_cast<const FrameMouseMsg*>(mouseMsg);
  if (!m || m->button != 0)
    return false;
  FrameNotify(entry, m->doubleClick ? 8 : 7, 0, 0);
  return true;
}

// ---- the list ----

u32 GroupList::Page() const {
  return CtlViewGetPage(FrameGetChild(frame, GUILD_LIST_CHILD_VIEW));
}

u32 GroupList::Category(u32 key) const {
  return CtlFrameListGetItemFrameId(Page(), key);
}

std::vector<u32> GroupList::Categories() const {
  std::vector<u32> out;
  const u32 page = Page();
  for (u32 c = FrameGetRelative(page, FRAME_RELATION_FIRST_CHILD, 0); c;
       c = FrameGetRelative(page, FRAME_RELATION_NEXT_SIBLING, c))
    out.push_back(c);
  return out;
}

void GroupList::Create(const GroupListDef& listDef) {
  def = &listDef;
  const u32 view = FrameCreate(frame, STYLE_VIEW, GUILD_LIST_CHILD_VIEW, &UiCtlViewProc, nullptr,
                               u"View");
  CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
  FrameSendMessage(Page(), CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(def->order),
                   nullptr);
}

u32 GroupList::EnsureCategory(u32 key) {
  if (const u32 c = Category(key))
    return c;
  u32 k = key;
  const u32 c = CtlFrameListAddItem(Page(), 0, key, def->categoryProc, &k);
  FrameSendMessage(Page(), CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(key), nullptr);
  return c;
}

void GroupList::Remove(u32 key) {
  for (u32 category : Categories()) {
    u32 removed = 0;
    FrameSendMessage(category, def->categoryMsgRemove, FrameMsgValue(key), &removed);
    if (!removed)
      continue;
    if (selected == key) {
      selected = 0;
      FrameNotify(frame, 7, 0, 0);
    }
    DropIfEmpty(category);
    return;
  }
}

void GroupList::DropIfEmpty(u32 category) {
  const u32 key = FrameGetChildId(category);
  if (inviting && key < 32 && ((def->inviteGroups >> key) & 1))
    return;
  u32 empty = 0;
  FrameSendMessage(category, def->categoryMsgIsEmpty, nullptr, &empty);
  if (empty)
    FrameSendMessage(Page(), CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(key), nullptr);
}

void GroupList::SetInviting(bool on) {
  inviting = on;
  for (u32 key = 0; key < 32; ++key) {
    if (!((def->inviteGroups >> key) & 1))
      continue;
    if (on)
      EnsureCategory(key);
    else if (const u32 c = Category(key))
      DropIfEmpty(c);
  }
}

void GroupList::Clear() {
  selected = 0;
  FrameSendMessage(Page(), CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
}

void GroupList::Layout(float width, float height) {
  const float pos[2] = {0, 0}, size[2] = {width, height};
  if (const u32 view = FrameGetChild(frame, GUILD_LIST_CHILD_VIEW))
    FrameSetRect(view, pos, size);
}

// ---- a category ----

bool CategoryCollapsed(CollapsedBits bits, u32 key) {
  const GuildContext* c = GuildContextGet();
  return c && key < 32 && (((c->*bits) >> key) & 1);
}

void CategoryCreate(u32 category, const std::u16string& title, FrameProc entriesProc,
                    FrameOrder order) {
  const u32 header = FrameCreate(category, STYLE_HEADER, GUILD_CATEGORY_CHILD_HEADER,
                                 &UiCtlGroupHeaderProc, const_cast<char16_t*>(title.c_str()),
                                 u"Header");
  FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(1), nullptr);
  const u32 entries = FrameCreate(category, STYLE_ENTRIES, GUILD_CATEGORY_CHILD_ENTRIES,
                                  entriesProc, nullptr, u"Entries");
  FrameSendMessage(entries, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(order), nullptr);
}

void CategoryShowClosed(u32 category) {
  FrameSendMessage(Child(category, GUILD_CATEGORY_CHILD_HEADER), UI_GROUP_HEADER_MSG_SET_OPEN,
                   FrameMsgValue(0), nullptr);
  ShowBody(category, false);
}

void CategorySetTitle(u32 category, const std::u16string& title) {
  FrameSendMessage(Child(category, GUILD_CATEGORY_CHILD_HEADER), UI_GROUP_HEADER_MSG_SET_NAME,
                   const_cast<char16_t*>(title.c_str()), nullptr);
}

void CategoryOnHeader(u32 category, CollapsedBits bits, u32 key, bool open) {
  if (GuildContext* c = GuildContextGet(); c && key < 32) {
    if (open)
      c->*bits &= ~(1u << key);
    else
      c->*bits |= 1u << key;
  }
  ShowBody(category, open);
  FrameInvalidateLayout(category);
}

void CategorySetNoticeAndEdit(u32 category, u32 notice, u32 inviteType, bool collapsed) {
  u32 text = Child(category, GUILD_CATEGORY_CHILD_NOTICE);
  if (notice) {
    if (!text) {
      text = FrameCreate(category, STYLE_NOTICE, GUILD_CATEGORY_CHILD_NOTICE, &CtlTextMlProc,
                         nullptr, u"Notice");
      FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(NOTICE_TEXT_FLAGS),
                       nullptr);
    }
    CtlTextMlSetCodedText(text, TextEncode(notice));
  } else if (text) {
    FrameDestroy(text);
  }
  const u32 edit = Child(category, GUILD_CATEGORY_CHILD_EDIT);
  if (inviteType >= GUILD_INVITE_TYPES) {
    if (edit)
      FrameDestroy(edit);
  } else if (!edit) {
    FrameCreate(category, STYLE_EDIT, GUILD_CATEGORY_CHILD_EDIT, &GuildInviteEditProc, &inviteType,
                u"InviteEdit");
  }
  if (collapsed)
    ShowBody(category, false);
  FrameInvalidateLayout(category);
}

bool CategoryIsEmpty(u32 category) {
  u32 empty = 1;
  FrameSendMessage(Child(category, GUILD_CATEGORY_CHILD_ENTRIES), CTL_FRAMELIST_MSG_IS_EMPTY,
                   nullptr, &empty);
  return empty != 0;
}

u32 CategorySelectFirst(u32 category) {
  const u32 entries = Child(category, GUILD_CATEGORY_CHILD_ENTRIES);
  const u32 first = FrameGetRelative(entries, FRAME_RELATION_FIRST_CHILD, 0);
  const u32 key = first ? FrameGetChildId(first) : 0;
  if (key)
    FrameSendMessage(entries, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(key), nullptr);
  return key;
}

float CategoryArrange(u32 category, float width, float height, bool apply, bool collapsed) {
  const float line = FrameGetLineHeight(category);
  float used = 0;
  auto place = [&](u32 child, float x) {
    if (!child || !FrameIsShown(child))
      return 0.0f;
    const float h = MeasureHeight(child, width - x);
    if (apply)
      PlaceRect(child, x, height - used, width - x, h);
    used += h;
    return h;
  };
  place(Child(category, GUILD_CATEGORY_CHILD_HEADER), 0);
  if (collapsed)
    return used;
  used += line / 2;
  const u32 edit = Child(category, GUILD_CATEGORY_CHILD_EDIT);
  if (place(Child(category, GUILD_CATEGORY_CHILD_NOTICE), INDENT) > 0)
    used += edit ? line / 2 : line;
  if (place(edit, INDENT) > 0)
    used += line;
  place(Child(category, GUILD_CATEGORY_CHILD_ENTRIES), INDENT);
  return used;
}

}  // namespace guildpage
