// The friends list.
#include "game/ui/game/gmfriends.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/friend/friend.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlobject.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/controls/uictlstateimage.h"
#include "game/ui/game/gmtipskill.h"
#include "game/ui/uireauth.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamelib/constfilterchat.h"
#include "net/gamelib/gmchattext.h"
#include "net/gamelib/gmname.h"

// Named after the file: the library's files compile in batches.
namespace gmfriends_impl {

constexpr u32 UI_MSG_WHISPER_TO = 0x10000090;  // payload: a wide character name
constexpr u32 SYSTEM_EVENT_LOGIN_STATE = 43;
constexpr u32 STYLE_CHILD = 0x80;
constexpr u32 STYLE_VIEW = 0x20080;
constexpr u32 STYLE_GROUP_LIST = 0x300;
constexpr u32 STYLE_ADD_BOX = 0x92E000;
constexpr u32 STYLE_NAME = 0xA0000;
constexpr u32 STYLE_NAME_PLAIN = 0xA0002;
constexpr u32 STYLE_RENAME_DIALOG = 0x30;
constexpr u32 STYLE_STATUS_TEXT = 0xA0000;
constexpr u32 COLOR_OWN_NAME = 0xFFFFEAB8;
constexpr u32 COLOR_STATUS = 0xFFF0F0F0;
constexpr u32 COLOR_NAME_HOVER = 0xFFFFF5DF;
constexpr u32 TEXT_LAYOUT_16 = 16;
constexpr u32 TEXT_STYLE_NAME = 8;
constexpr u32 TEXT_STATUS_AWAY = 496;  // status 2
constexpr u32 TEXT_STATUS_BUSY = 495;  // status 3
constexpr u32 STATUS_TEXTS[4] = {494, 491, 492, 493};
constexpr float RENAME_WIDTH = 250;
constexpr float RENAME_BUTTON_WIDTH = 110;

const GmFriendGroupInfo GROUPS[GM_FRIEND_GROUPS] = {
    {2, 486, 0x6D, 0xFFFFEAB8},
    {3, 487, 0x2C, 0xFFA0A0A0},
    {4, 488, 0xB2, 0xFFF0F0F0},
    {5, 59771, 0x0B, 0xFFF0F0F0},
    {6, 59772, 0x0B, 0xFFF0F0F0},
};
const u32 GROUP_NUMBERS[GM_FRIEND_GROUPS] = {0, 1, 2, 3, 4};
constexpr u32 FLAG_ADD_FRIEND = 0x40;
constexpr u32 FLAG_ADD_IGNORED = 0x80;
constexpr u32 FLAG_ACTIONS = 0x3F;

u32 s_instanceCount = 0;
u32 s_expanded = 0x1F;

// A record by its index, or null: indices come from list codes, which may
// outlive a record the friend client dropped.
const FriendRecord* Record(u32 index) {
  u32 cursor = 0;
  while (const FriendRecord* r = FriendEnum(&cursor))
    if (r->friendId == index)
      return r;
  return nullptr;
}

std::u16string Name(const char16_t* name) {
  std::u16string s;
  for (u32 i = 0; i < FRIEND_NAME_CHARS && name[i]; ++i)
    s.push_back(name[i]);
  return s;
}

u32 Ancestor(u32 frame, FrameProc proc) {
  for (u32 f = FrameGetParent(frame); f; f = FrameGetParent(f))
    if (FrameHasClass(f, proc))
      return f;
  return 0;
}

float MeasureHeight(u32 child, float width, float* outWidth = nullptr) {
  float out[2] = {};
  const float avail[2] = {width, 100000};
  if (child)
    FrameMeasure(out, child, avail);
  if (outWidth)
    *outWidth = out[0];
  return out[1];
}

void PlaceRect(u32 child, float x, float yTop, float w, float h) {
  const float pos[2] = {x, yTop - h};
  const float size[2] = {w, h};
  FrameSetRect(child, pos, size);
}

// ---- the content ----

u32 Page(u32 content) {
  return CtlViewGetPage(FrameGetChild(content, GM_FRIENDS_CONTENT_CHILD_VIEW));
}

void Place(u32 content, const FriendRecord* r) {
  const u32 group = GmFriendGroupOf(r->category, r->status);
  if (group >= GM_FRIEND_GROUPS)
    return;
  if (const u32 g = GmFriendsGetGroup(content, group))
    FrameSendMessage(g, GM_FRIEND_GROUP_MSG_ADD, const_cast<FriendRecord*>(r), nullptr);
}

void ApplyLimits(u32 content) {
  for (u32 g = 0; g < GM_FRIEND_GROUPS; ++g) {
    const u32 group = GmFriendsGetGroup(content, g);
    if (GROUPS[g].flags & FLAG_ADD_FRIEND)
      FrameSendMessage(group, GM_FRIEND_GROUP_MSG_SET_ADDING,
                       FrameMsgValue(FriendGetCategoryCount(1) < GM_FRIEND_CATEGORY_FRIENDS_MAX),
                       nullptr);
    if (GROUPS[g].flags & FLAG_ADD_IGNORED)
      FrameSendMessage(group, GM_FRIEND_GROUP_MSG_SET_ADDING,
                       FrameMsgValue(FriendGetCategoryCount(FRIEND_CATEGORY_IGNORED) <
                                     GM_FRIEND_CATEGORY_IGNORED_MAX),
                       nullptr);
  }
}

// The add boxes usable again after the friend client answered (1 also
// empties them); the limits are applied after it, so a box at its limit
// stays disabled.
void AnswerAdds(u32 content, u32 empty) {
  for (u32 g = 0; g < GM_FRIEND_GROUPS; ++g)
    if (GROUPS[g].flags & (FLAG_ADD_FRIEND | FLAG_ADD_IGNORED))
      FrameSendMessage(GmFriendsGetGroup(content, g), GM_FRIEND_GROUP_MSG_ADD_ANSWERED,
                       FrameMsgValue(empty), nullptr);
}

void RemoveEverywhere(u32 content, u32 index) {
  for (u32 g = 0; g < GM_FRIEND_GROUPS; ++g)
    FrameSendMessage(GmFriendsGetGroup(content, g), GM_FRIEND_GROUP_MSG_REMOVE, &index, nullptr);
}

// A name typed into a group's add box.
void AddByName(u32 group, const char16_t* name) {
  const u32 category = group <= 1 ? 1 : group;
  if (const FriendRecord* r = FriendFindByName(name))
    return FriendMove(r->friendId, category);
  FriendAdd(name, name, category);
}

void ContentCreate(u32 content) {
  const u32 view = FrameCreate(content, STYLE_VIEW, GM_FRIENDS_CONTENT_CHILD_VIEW, &UiCtlViewProc,
                               nullptr, nullptr);
  CtlViewCreatePage(view, 0, &CtlFrameListProc, nullptr);
  const u32 page = CtlViewGetPage(view);
  CtlFrameListAddItem(page, 0, GM_FRIENDS_ITEM_STATUS, &GmFriendsStatusProc, nullptr);
  for (u32 g = 0; g < GM_FRIEND_GROUPS; ++g)
    CtlFrameListAddItem(page, 0, GROUPS[g].itemCode, &GmFriendGroupProc,
                        const_cast<u32*>(&GROUP_NUMBERS[g]));
  u32 cursor = 0;
  while (const FriendRecord* r = FriendEnum(&cursor))
    Place(content, r);
  ApplyLimits(content);
  for (u32 id : {UI_MSG_FRIEND_ADDED, UI_MSG_FRIEND_ADD_FAILED, UI_MSG_FRIEND_REMOVED,
                 UI_MSG_FRIEND_CHANGED})
    FrameRegisterMessage(content, id);
}

void ContentOnUiMessage(u32 content, u32 id, const void* msg) {
  switch (id) {
    case UI_MSG_FRIEND_ADDED: {
      u32 index = 0;
      if (msg)
        std::memcpy(&index, msg, 4);
      if (const FriendRecord* r = Record(index))
        Place(content, r);
      AnswerAdds(content, 1);
      return ApplyLimits(content);
    }
    case UI_MSG_FRIEND_ADD_FAILED:
      AnswerAdds(content, 0);
      return ApplyLimits(content);
    case UI_MSG_FRIEND_REMOVED: {
      u32 index = 0;
      if (msg)
        std::memcpy(&index, msg, 4);
      RemoveEverywhere(content, index);
      AnswerAdds(content, 1);
      return ApplyLimits(content);
    }
    case UI_MSG_FRIEND_CHANGED: {
      const auto* m = static_cast<const UiMsgFriendChanged*>(msg);
      const auto* r = m ? static_cast<const FriendRecord*>(m->record) : nullptr;
      if (!r)
        return;
      RemoveEverywhere(content, r->friendId);
      Place(content, r);
      AnswerAdds(content, 1);
      return ApplyLimits(content);
    }
  }
}

// ---- a group ----

struct CGroup {
  u32 frame = 0;
  u32 group = 0;

  u32 List() const { return FrameGetChild(frame, GM_FRIEND_GROUP_CHILD_LIST); }
  u32 Item(u32 code) const { return CtlFrameListGetItemFrameId(List(), code); }
  u32 Entries() const { return Item(GM_FRIEND_GROUP_ITEM_ENTRIES); }

  void Create(u32 number) {
    group = number < GM_FRIEND_GROUPS ? number : 0;
    const GmFriendGroupInfo& info = GROUPS[group];
    const u32 list = FrameCreate(frame, STYLE_GROUP_LIST, GM_FRIEND_GROUP_CHILD_LIST,
                                 &CtlFrameListProc, nullptr, nullptr);
    const std::u16string title = TextEncode(info.titleText);
    const u32 header = CtlFrameListAddItem(list, 0, GM_FRIEND_GROUP_ITEM_HEADER,
                                           &UiCtlGroupHeaderProc, const_cast<char16_t*>(title.c_str()));
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN,
                     FrameMsgValue((s_expanded >> group) & 1), nullptr);
    for (auto [flag, code, text] : {std::tuple{FLAG_ADD_FRIEND, GM_FRIEND_GROUP_ITEM_ADD_FRIEND,
                                               GM_FRIENDS_TEXT_ADD_FRIEND},
                                    std::tuple{FLAG_ADD_IGNORED, GM_FRIEND_GROUP_ITEM_ADD_IGNORED,
                                               GM_FRIENDS_TEXT_ADD_IGNORED}}) {
      if (!(info.flags & flag))
        continue;
      const u32 box = CtlFrameListAddItem(list, STYLE_ADD_BOX, code, &UiCtlEditProc, nullptr);
      FrameSendMessage(box, CTL_EDIT_MSG_SET_HINT, const_cast<char16_t*>(TextEncode(text)), nullptr);
      FrameSendMessage(box, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(GM_FRIEND_ADD_CHARS + 1), nullptr);
    }
    const u32 entries =
        CtlFrameListAddItem(list, 0, GM_FRIEND_GROUP_ITEM_ENTRIES, &CtlFrameListProc, nullptr);
    FrameSendMessage(entries, CTL_FRAMELIST_MSG_SET_SORT,
                     reinterpret_cast<void*>(&GmFriendCompareByName), nullptr);
    UpdateItems();
    UpdateShown();
  }

  bool Expanded() const { return (s_expanded >> group) & 1; }

  void UpdateItems() {
    const u32 list = List();
    for (u32 code : {GM_FRIEND_GROUP_ITEM_ADD_FRIEND, GM_FRIEND_GROUP_ITEM_ADD_IGNORED,
                     GM_FRIEND_GROUP_ITEM_ENTRIES})
      if (const u32 item = Item(code))
        CtlFrameListShowItem(list, code, Expanded() && FrameIsEnabled(item));
  }

  void UpdateShown() {
    u32 empty = 1;
    if (const u32 entries = Entries())
      FrameSendMessage(entries, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
    bool adding = false;
    for (u32 code : {GM_FRIEND_GROUP_ITEM_ADD_FRIEND, GM_FRIEND_GROUP_ITEM_ADD_IGNORED})
      if (const u32 box = Item(code))
        adding = adding || FrameIsEnabled(box);
    const bool show = !empty || adding;
    if (const u32 parent = FrameGetParent(frame);
        parent && FrameHasClass(parent, &CtlFrameListProc))
      CtlFrameListShowItem(parent, FrameGetChildId(frame), show);
    else
      FrameShow(frame, show);
  }

  void OnAdd(const FriendRecord* r) {
    const u32 entries = Entries();
    if (!r || !entries)
      return;
    if (CtlFrameListGetItemFrameId(entries, r->friendId))
      FrameSendMessage(entries, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(r->friendId), nullptr);
    CtlFrameListAddItem(entries, 0, r->friendId, &GmFriendEntryProc, const_cast<FriendRecord*>(r));
    UpdateShown();
  }

  void OnRemove(u32 index) {
    const u32 entries = Entries();
    if (entries && CtlFrameListGetItemFrameId(entries, index))
      FrameSendMessage(entries, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(index), nullptr);
    UpdateShown();
  }

  void OnSetAdding(bool enable) {
    for (u32 code : {GM_FRIEND_GROUP_ITEM_ADD_FRIEND, GM_FRIEND_GROUP_ITEM_ADD_IGNORED})
      if (const u32 box = Item(code))
        FrameEnable(box, enable);
    UpdateItems();
    UpdateShown();
  }

  void OnAnswered(bool empty) {
    for (u32 code : {GM_FRIEND_GROUP_ITEM_ADD_FRIEND, GM_FRIEND_GROUP_ITEM_ADD_IGNORED}) {
      const u32 box = Item(code);
      if (!box)
        continue;
      FrameEnable(box, true);
      if (empty) {
        CtlEditSetText(box, u"");
        if (FrameHasFocus(box))
          FrameSetFocus(0);
      }
    }
    UpdateItems();
  }

  void OnAction(u32 index, u32 action) {
    const FriendRecord* r = Record(index);
    if (!r) {
      LogPrintfAnsi(1, "Friends list: action %u for a friend that is gone (%u)", action, index);
      return;
    }
    switch (action) {
      case 0: {
        const std::u16string name = Name(r->characterName);
        FrameBroadcastMessage(UI_MSG_WHISPER_TO, const_cast<char16_t*>(name.c_str()), nullptr);
        return;
      }
      case 1: return FriendMove(index, 1);
      case 2:
      case 4: return FriendRemove(index);
      case 3: return FriendMove(index, FRIEND_CATEGORY_IGNORED);
      case 5:
        if (const u32 old = FrameGetChild(frame, GM_FRIEND_GROUP_CHILD_RENAME))
          FrameDestroy(old);
        if (const u32 dialog = FrameCreate(frame, STYLE_RENAME_DIALOG, GM_FRIEND_GROUP_CHILD_RENAME,
                                           &GmFriendRenameDlgProc, const_cast<FriendRecord*>(r),
                                           nullptr))
          FrameAddClass(dialog, &UiCtlDlgProc, 0);
        return;
    }
  }

  void OnEnter(u32 box) {
    char16_t name[GM_FRIEND_ADD_CHARS + 1];
    GmFriendReadAddBox(box, name);
    if (!name[0])
      return;
    FrameEnable(box, false);
    AddByName(group, name);
  }

  void OnListNotify(const FrameNotifyRecord* n) {
    if (n->notifyId != CTL_FRAMELIST_NOTIFY_ITEM || !n->param)
      return;
    const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
    switch (inner->childId) {
      case GM_FRIEND_GROUP_ITEM_HEADER:
        if (inner->notifyId == UI_GROUP_HEADER_NOTIFY_OPEN) {
          if (inner->value)
            s_expanded |= 1u << group;
          else
            s_expanded &= ~(1u << group);
          UpdateItems();
        }
        return;
      case GM_FRIEND_GROUP_ITEM_ADD_FRIEND:
      case GM_FRIEND_GROUP_ITEM_ADD_IGNORED:
        if (inner->notifyId == CTL_EDIT_NOTIFY_ENTER)
          OnEnter(inner->frameId);
        else if (inner->notifyId == 10) {
          CtlEditSetText(inner->frameId, u"");
          FrameSetFocus(0);
        } else if (inner->notifyId == 11) {
          FrameSetFocus(0);
        }
        return;
    }
  }

  void Layout(float width, float height) {
    const float pos[2] = {0, 0}, size[2] = {width, height};
    if (const u32 list = List())
      FrameSetRect(list, pos, size);
  }
};

// ---- an entry ----

struct CEntry {
  u32 frame = 0;
  u32 group = 0;
  u32 index = 0;

  void Create(const FriendRecord* r) {
    if (!r)
      return;
    index = r->friendId;
    group = GmFriendGroupOf(r->category, r->status);
    if (group >= GM_FRIEND_GROUPS)
      group = 0;
    const GmFriendGroupInfo& info = GROUPS[group];
    const std::u16string friendName = Name(r->friendName);
    const std::u16string characterName = Name(r->characterName);
    std::u16string text;
    if (group != 1 && group != 2 && !characterName.empty() && characterName != friendName)
      text = TextEncodeParams(GM_FRIENDS_TEXT_NAMES, TEXT_PARAM_STR1, friendName.c_str(),
                              TEXT_PARAM_STR1 + 1, characterName.c_str());
    else
      text = TextEncodeParams(GM_FRIENDS_TEXT_LITERAL, TEXT_PARAM_STR1, friendName.c_str());
    if (r->map && r->map < MISSIONS && group != 1 && group != 2) {
      if (const ConstMissionData* mission = ConstMissionGetData(r->map))
        text = TextAppendParams(text.c_str(), GM_FRIENDS_TEXT_MAP, TEXT_PARAM_STR1, u"",
                                TEXT_PARAM_CODED1 + 1, TextEncode(mission->name));
    }
    GmCharActionCreate create = {info.flags & FLAG_ACTIONS, {}};
    std::copy(friendName.begin(), friendName.end(), create.name);
    if (const u32 actions =
            FrameCreate(frame, 0, GM_FRIEND_ENTRY_CHILD_ACTIONS, &GmCharActionProc, &create, nullptr))
      FrameAddClass(actions, &UiCtlStateImageProc, 0);
    const u32 name = FrameCreate(frame, (info.flags & 1) ? STYLE_NAME : STYLE_NAME_PLAIN,
                                 GM_FRIEND_ENTRY_CHILD_NAME, &CtlTextProc,
                                 const_cast<char16_t*>(text.c_str()), nullptr);
    u32 color = info.color;
    FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
    FrameSendMessage(name, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_LAYOUT_16), nullptr);
    const u32 statusText = r->status == 2 ? TEXT_STATUS_AWAY : r->status == 3 ? TEXT_STATUS_BUSY : 0;
    if (statusText) {
      const u32 status = FrameCreate(frame, STYLE_STATUS_TEXT, GM_FRIEND_ENTRY_CHILD_STATUS,
                                     &CtlTextProc, const_cast<char16_t*>(TextEncode(statusText)),
                                     nullptr);
      u32 statusColor = COLOR_STATUS;
      FrameSendMessage(status, CTLTEXT_MSG_SET_COLOR, &statusColor, nullptr);
    }
  }

  void Act(u32 action) {
    if (const u32 g = Ancestor(frame, &GmFriendGroupProc)) {
      u32 words[2] = {index, action};
      FrameSendMessage(g, GM_FRIEND_GROUP_MSG_ACTION, words, nullptr);
    }
  }

  // The action button's size: its own measure, or a square of the line
  // when it has no face of its own to measure.
  void ButtonSize(float width, float* w, float* h) const {
    const float line = FrameGetLineHeight(frame);
    *h = std::max(MeasureHeight(FrameGetChild(frame, GM_FRIEND_ENTRY_CHILD_ACTIONS), width, w), line);
    *w = std::max(*w, line);
  }

  void Layout(float width, float height) {
    const u32 actions = FrameGetChild(frame, GM_FRIEND_ENTRY_CHILD_ACTIONS);
    const u32 name = FrameGetChild(frame, GM_FRIEND_ENTRY_CHILD_NAME);
    const u32 status = FrameGetChild(frame, GM_FRIEND_ENTRY_CHILD_STATUS);
    const float top = height - 1;  // a border of 1 at the top and bottom
    const float inner = std::max(height - 2, 0.0f);
    float aw = 0, ah = 0, sw = 0;
    ButtonSize(width, &aw, &ah);
    if (status)
      MeasureHeight(status, width, &sw);
    PlaceRect(actions, 0, top, aw, inner);
    if (status)
      PlaceRect(status, width - sw, top, sw, inner);
    PlaceRect(name, aw, top, std::max(width - aw - sw, 0.0f), inner);
  }

  void Measure(float width, float out[2]) {
    float aw = 0, ah = 0, nw = 0, sw = 0;
    ButtonSize(width, &aw, &ah);
    MeasureHeight(FrameGetChild(frame, GM_FRIEND_ENTRY_CHILD_NAME), width, &nw);
    if (const u32 status = FrameGetChild(frame, GM_FRIEND_ENTRY_CHILD_STATUS))
      MeasureHeight(status, width, &sw);
    out[0] = aw + nw + sw;
    out[1] = ah + 2;
  }
};

// ---- the rename dialog ----

struct CRename {
  u32 frame = 0;
  std::u16string oldName;
  u8 guid[16] = {};
  u32 warning = 0;  // the text the warning shows, 0 while hidden

  u32 Child(u32 id) const { return FrameGetChild(frame, id); }

  void Create(const FriendRecord* r) {
    if (r) {
      oldName = Name(r->friendName);
      std::memcpy(guid, r->accountId, 16);
    }
    const u32 ok = FrameCreate(frame, 0x224000, GM_FRIEND_RENAME_CHILD_OK, &UiCtlBtnProc,
                               const_cast<char16_t*>(TextEncode(GM_FRIENDS_TEXT_RENAME)), nullptr);
    FrameEnable(ok, false);
    FrameCreate(frame, 0x222000, GM_FRIEND_RENAME_CHILD_CANCEL, &UiCtlBtnProc,
                const_cast<char16_t*>(TextEncode(GM_FRIENDS_TEXT_CANCEL)), nullptr);
    FrameCreate(frame, 0, GM_FRIEND_RENAME_CHILD_OLD_LABEL, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(GM_FRIENDS_TEXT_OLD_NAME)), nullptr);
    const u32 old = FrameCreate(frame, 0x200000, GM_FRIEND_RENAME_CHILD_OLD, &UiCtlEditProc,
                                nullptr, nullptr);
    FrameSendMessage(old, CTL_EDIT_MSG_SET_READ_ONLY, FrameMsgValue(1), nullptr);
    CtlEditSetText(old, oldName.c_str());
    FrameCreate(frame, 0, GM_FRIEND_RENAME_CHILD_NEW_LABEL, &CtlTextProc,
                const_cast<char16_t*>(TextEncode(GM_FRIENDS_TEXT_NEW_NAME)), nullptr);
    const u32 edit = FrameCreate(frame, 0x220000, GM_FRIEND_RENAME_CHILD_NEW, &UiCtlEditProc,
                                 nullptr, nullptr);
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MAX, FrameMsgValue(GM_FRIEND_RENAME_LIMIT), nullptr);
    FrameSetFocus(edit);
    const u32 warn = FrameCreate(frame, 0x300, GM_FRIEND_RENAME_CHILD_WARNING, &CtlTextProc,
                                 nullptr, nullptr);
    FrameShow(warn, false);
    u32 color = GM_FRIENDS_COLOR_WARNING;
    FrameSendMessage(warn, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
    FrameRegisterMessage(frame, UI_MSG_FRIEND_RENAME_RESULT);
  }

  std::u16string Typed() const {
    char16_t text[GM_FRIEND_RENAME_LIMIT + 1] = {};
    CtlEditGetText(Child(GM_FRIEND_RENAME_CHILD_NEW), GM_FRIEND_RENAME_LIMIT + 1, text);
    return text;
  }

  void ShowWarning(u32 textId, std::u16string name) {
    // The name goes in as a literal: control characters (a pasted text, a
    // server's answer) become '#', as the chat check marks them.
    for (char16_t& c : name)
      if (c < u' ')
        c = u'#';
    const u32 warn = Child(GM_FRIEND_RENAME_CHILD_WARNING);
    CtlTextSetCodedText(warn, TextEncodeParams(textId, TEXT_PARAM_STR1, name.c_str()));
    FrameShow(warn, true);
    warning = textId;
    FrameLayoutPass();
  }
  void HideWarning() {
    if (!warning)
      return;
    FrameShow(Child(GM_FRIEND_RENAME_CHILD_WARNING), false);
    warning = 0;
  }

  void OnEdit() {
    const std::u16string typed = Typed();
    char16_t formatted[GM_FRIEND_RENAME_LIMIT + 1] = {};
    u32 failures = 0;
    GmChatTextFormat(formatted, typed.c_str(), GM_FRIEND_RENAME_LIMIT, s32(NetCliGetTerritory()), 0,
                     &failures);
    formatted[GM_FRIEND_RENAME_LIMIT] = 0;
    ConstFilterChatGetLevel(formatted, 1);
    std::vector<u32> marks(typed.size(), 0);
    bool differs = false;
    for (size_t i = 0; i < typed.size(); ++i)
      if (formatted[i] != typed[i]) {
        marks[i] = 1;
        differs = true;
      }
    const u32 edit = Child(GM_FRIEND_RENAME_CHILD_NEW);
    const CtlEditMarks set = {differs ? u32(marks.size()) : 0, differs ? marks.data() : nullptr};
    FrameSendMessage(edit, CTL_EDIT_MSG_SET_MARKS, const_cast<CtlEditMarks*>(&set), nullptr);
    if (!differs) {
      HideWarning();
      FrameEnable(Child(GM_FRIEND_RENAME_CHILD_OK), !typed.empty());
      return;
    }
    FrameEnable(Child(GM_FRIEND_RENAME_CHILD_OK), false);
    const u32 textId = failures ? GM_FRIENDS_TEXT_NOT_ALLOWED : GM_FRIENDS_TEXT_FILTERED;
    if (warning != textId)
      ShowWarning(textId, typed);
  }

  void OnOk() {
    const FriendRecord* r = FriendFindByGuid(guid);
    if (!r)
      return;
    for (u32 id : {GM_FRIEND_RENAME_CHILD_NEW, GM_FRIEND_RENAME_CHILD_CANCEL, GM_FRIEND_RENAME_CHILD_OK})
      FrameEnable(Child(id), false);
    FriendRename(r->friendId, Typed().c_str());
  }

  // True when the dialog is gone.
  bool OnResult(const UiMsgFriendRename* m) {
    if (!m)
      return false;
    if (m->result == 0) {
      FrameDestroy(frame);
      return true;
    }
    FrameEnable(Child(GM_FRIEND_RENAME_CHILD_NEW), true);
    FrameEnable(Child(GM_FRIEND_RENAME_CHILD_CANCEL), true);
    u32 textId = CommCliChannelTextId(m->result);
    if (!textId) {
      LogPrintfAnsi(1, "Friends list: rename result %u has no text", m->result);
      textId = GM_FRIENDS_TEXT_NOT_ALLOWED;
    }
    ShowWarning(textId, m->name ? Name(m->name) : Typed());
    return false;
  }

  void Layout(float width, float height) {
    float y = height;
    const float w = std::max(width, RENAME_WIDTH);
    auto row = [&](u32 id, float rowWidth) {
      const u32 child = Child(id);
      const float h = MeasureHeight(child, rowWidth);
      PlaceRect(child, 0, y, rowWidth, h);
      y -= h;
    };
    row(GM_FRIEND_RENAME_CHILD_OLD_LABEL, w);
    row(GM_FRIEND_RENAME_CHILD_OLD, RENAME_WIDTH);
    y -= 10;
    row(GM_FRIEND_RENAME_CHILD_NEW_LABEL, w);
    row(GM_FRIEND_RENAME_CHILD_NEW, RENAME_WIDTH);
    if (warning) {
      y -= 4;
      row(GM_FRIEND_RENAME_CHILD_WARNING, RENAME_WIDTH);
      y -= 4;
    } else {
      y -= 15;
    }
    const u32 ok = Child(GM_FRIEND_RENAME_CHILD_OK), cancel = Child(GM_FRIEND_RENAME_CHILD_CANCEL);
    const float h = std::max(MeasureHeight(ok, RENAME_BUTTON_WIDTH), MeasureHeight(cancel, RENAME_BUTTON_WIDTH));
    PlaceRect(ok, 0, y, RENAME_BUTTON_WIDTH, h);
    PlaceRect(cancel, RENAME_BUTTON_WIDTH + 5, y, RENAME_BUTTON_WIDTH, h);
  }

  void Measure(float out[2]) {
    float h = 0;
    for (u32 id : {GM_FRIEND_RENAME_CHILD_OLD_LABEL, GM_FRIEND_RENAME_CHILD_OLD,
                   GM_FRIEND_RENAME_CHILD_NEW_LABEL, GM_FRIEND_RENAME_CHILD_NEW})
      h += MeasureHeight(Child(id), RENAME_WIDTH);
    h += 10;
    h += warning ? 8 + MeasureHeight(Child(GM_FRIEND_RENAME_CHILD_WARNING), RENAME_WIDTH) : 15;
    h += MeasureHeight(Child(GM_FRIEND_RENAME_CHILD_OK), RENAME_BUTTON_WIDTH);
    out[0] = std::max(RENAME_WIDTH, 2 * RENAME_BUTTON_WIDTH + 5);
    out[1] = h;
  }
};

void FillChild(u32 frame, const FrameLayoutMsg* l) {
  if (!l)
    return;
  const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
  for (u32 id : {GM_FRIENDS_CHILD_CONTENT, GM_FRIENDS_CHILD_REAUTH, GM_FRIENDS_CONTENT_CHILD_VIEW})
    if (const u32 child = FrameGetChild(frame, id))
      FrameSetRect(child, pos, size);
}

// FRAME_MSG_MEASURE answered with the size a child asks for in the room
// offered; false when the message has no place for the answer.
bool MeasureAsChild(void* msg, u32 child) {
  auto* m = static_cast<FrameMeasureMsg*>(msg);
  if (!m || !m->outDims)
    return false;
  const float avail[2] = {m->availWidth, m->availHeight};
  FrameMeasure(m->outDims, child, avail);
  return true;
}

void CreateContentOrPanel(u32 frame, bool loggedIn) {
  FrameDestroyChildren(frame);
  if (loggedIn)
    FrameCreate(frame, STYLE_CHILD, GM_FRIENDS_CHILD_CONTENT, &GmFriendsListContentProc, nullptr,
                nullptr);
  else
    FrameCreate(frame, STYLE_CHILD, GM_FRIENDS_CHILD_REAUTH, &UiReauthProc, nullptr, nullptr);
}

}  // namespace gmfriends_impl

using namespace gmfriends_impl;

const GmFriendGroupInfo& GmFriendGetGroupInfo(u32 group) {
  return GROUPS[group < GM_FRIEND_GROUPS ? group : 0];
}

u32 GmFriendGroupOf(u32 category, u32 status) {
  switch (category) {
    case 1: return (status == 0 || status == FRIEND_STATUS_UNKNOWN) ? 1 : 0;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    default: return GM_FRIEND_GROUPS;
  }
}

void GmFriendReadAddBox(u32 box, char16_t name[GM_FRIEND_ADD_CHARS + 1]) {
  std::fill(name, name + GM_FRIEND_ADD_CHARS + 1, u'\0');
  CtlEditGetText(box, GM_FRIEND_ADD_CHARS + 1, name);
  name[GM_FRIEND_ADD_CHARS] = 0;
  if (name[0])
    GmNameNormalize(name);
}

u32 GmFriendCompareByName(u32 itemA, u32 itemB) {
  const FriendRecord* a = Record(FrameGetChildId(itemA));
  const FriendRecord* b = Record(FrameGetChildId(itemB));
  if (!a || !b)
    return 0;
  return Name(a->friendName) > Name(b->friendName) ? 1 : 0;
}

u32 GmFriendsGetGroup(u32 content, u32 group) {
  if (!content || group >= GM_FRIEND_GROUPS)
    return 0;
  const u32 page = Page(content);
  return page ? CtlFrameListGetItemFrameId(page, GROUPS[group].itemCode) : 0;
}

bool GmFriendsIsExpanded(u32 group) {
  return group < GM_FRIEND_GROUPS && ((s_expanded >> group) & 1);
}

void GmFriendsResetExpanded() {
  s_expanded = 0x1F;
}

u32 GmFriendsListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      ASSERTMSG(s_instanceCount == 0, "!s_instanceCount");
      ++s_instanceCount;
      CreateContentOrPanel(hdr->frameId, NetCliIsLoggedIn());
      FrameRegisterMessage(hdr->frameId, FRAME_MSG_SYSTEM_EVENT);
      return result;
    }
    case FRAME_MSG_DESTROY:
      if (s_instanceCount)
        --s_instanceCount;
      break;
    case FRAME_MSG_SYSTEM_EVENT: {
      const auto* e = static_cast<const FrameSystemEventMsg*>(msg);
      if (e && e->type == SYSTEM_EVENT_LOGIN_STATE) {
        u32 up = 0;
        if (e->data && e->bytes >= 4)
          std::memcpy(&up, e->data, 4);
        CreateContentOrPanel(hdr->frameId, up != 0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FillChild(hdr->frameId, static_cast<const FrameLayoutMsg*>(msg));
      return result;
    }
    case FRAME_MSG_MEASURE: {
      const u32 child = FrameGetChild(hdr->frameId, GM_FRIENDS_CHILD_CONTENT)
                            ? FrameGetChild(hdr->frameId, GM_FRIENDS_CHILD_CONTENT)
                            : FrameGetChild(hdr->frameId, GM_FRIENDS_CHILD_REAUTH);
      if (child && MeasureAsChild(msg, child))
        return 0;
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmFriendsListContentProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      ContentCreate(hdr->frameId);
      return result;
    }
    case UI_MSG_FRIEND_ADDED:
    case UI_MSG_FRIEND_ADD_FAILED:
    case UI_MSG_FRIEND_REMOVED:
    case UI_MSG_FRIEND_CHANGED:
      ContentOnUiMessage(hdr->frameId, hdr->msgId, msg);
      return 0;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FillChild(hdr->frameId, static_cast<const FrameLayoutMsg*>(msg));
      return result;
    }
    case FRAME_MSG_MEASURE:
      if (MeasureAsChild(msg, FrameGetChild(hdr->frameId, GM_FRIENDS_CONTENT_CHILD_VIEW)))
        return 0;
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmFriendsStatusProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      const u32 frame = hdr->frameId;
      const char16_t* own = CharCliPlayerGetName(MissionCliGetPlayerId());
      const std::u16string name = own ? own : u"";
      const u32 text = FrameCreate(frame, STYLE_NAME, GM_FRIENDS_STATUS_CHILD_NAME, &CtlTextProc,
                                   const_cast<char16_t*>(name.c_str()), u"CharName");
      u32 color = COLOR_OWN_NAME;
      FrameSendMessage(text, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
      FrameSendMessage(text, CTLTEXT_MSG_SET_TEXT_FLAGS, FrameMsgValue(TEXT_LAYOUT_16), nullptr);
      FrameSetTextStyle(text, TEXT_STYLE_NAME);
      FrameCreate(frame, STYLE_NAME, GM_FRIENDS_STATUS_CHILD_LABEL, &CtlTextProc,
                  const_cast<char16_t*>(TextEncode(GM_FRIENDS_TEXT_STATUS_LABEL)), u"StatusLabel");
      const u32 list = FrameCreate(frame, 0, GM_FRIENDS_STATUS_CHILD_LIST, &UiCtlDropListProc,
                                   nullptr, u"StatusList");
      for (u32 i = 0; i < 4; ++i) {
        const std::u16string coded = TextEncode(STATUS_TEXTS[i]);
        const CtlDropListEntry entry = {coded.c_str(), 0};
        FrameSendMessage(list, CTL_DROPLIST_MSG_ADD, const_cast<CtlDropListEntry*>(&entry), nullptr);
      }
      const u32 status = FriendGetStatus();
      for (u32 i = 0; i < 4 && status < FRIEND_STATUSES; ++i)
        if (GM_FRIENDS_STATUS_ENTRIES[i] == status)
          FrameSendMessage(list, CTL_DROPLIST_MSG_SELECT, FrameMsgValue(i), nullptr);
      FrameSetForm(frame, u"FriendsListStatus");
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == GM_FRIENDS_STATUS_CHILD_LIST &&
          FrameGetParent(n->frameId) == hdr->frameId && n->notifyId == CTL_DROPLIST_NOTIFY_SELECTION &&
          n->value < 4) {
        FriendSetStatus(GM_FRIENDS_STATUS_ENTRIES[n->value]);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmFriendGroupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CGroup>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CGroup>(hdr, msg, param, [&](CGroup& g) {
        g.frame = hdr->frameId;
        const auto* number = FrameCreateParamAs<u32>(msg);
        g.Create(number ? *number : 0);
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case GM_FRIEND_GROUP_MSG_ADD:
      self->OnAdd(static_cast<const FriendRecord*>(msg));
      return 0;
    case GM_FRIEND_GROUP_MSG_SET_ADDING:
      self->OnSetAdding(FrameMsgValueOf(msg) != 0);
      return 0;
    case GM_FRIEND_GROUP_MSG_REMOVE:
      if (msg)
        self->OnRemove(*static_cast<const u32*>(msg));
      return 0;
    case GM_FRIEND_GROUP_MSG_ADD_ANSWERED:
      self->OnAnswered(FrameMsgValueOf(msg) == 1);
      return 0;
    case GM_FRIEND_GROUP_MSG_ACTION:
      if (msg)
        self->OnAction(static_cast<const u32*>(msg)[0], static_cast<const u32*>(msg)[1]);
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == GM_FRIEND_GROUP_CHILD_LIST && FrameGetParent(n->frameId) == hdr->frameId) {
        self->OnListNotify(n);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        self->Layout(l->width, l->height);
      return result;
    }
    case FRAME_MSG_MEASURE:
      if (MeasureAsChild(msg, self->List()))
        return 0;
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmFriendEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CEntry>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CEntry>(hdr, msg, param, [&](CEntry& e) {
        e.frame = hdr->frameId;
        e.Create(FrameCreateParamAs<FriendRecord>(msg));
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_MOUSE_OVER: {
      // The name lights up while the mouse is over the entry.
      const u32 name = FrameGetChild(hdr->frameId, GM_FRIEND_ENTRY_CHILD_NAME);
      if (name && FrameIsEnabled(name)) {
        u32 color = FrameMsgValueOf(msg) ? COLOR_NAME_HOVER : GROUPS[self->group].color;
        FrameSendMessage(name, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
      }
      break;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && m->doubleClick && (GROUPS[self->group].flags & 1)) {
        self->Act(0);
        return 0;
      }
      break;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (n && n->childId == GM_FRIEND_ENTRY_CHILD_ACTIONS &&
          FrameGetParent(n->frameId) == hdr->frameId &&
          n->notifyId == GM_CHAR_ACTION_NOTIFY_CHOSEN) {
        self->Act(n->value);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
    case FRAME_MSG_MEASURE:
      return UiCtlObjectMeasure(hdr, msg, param, self);
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmFriendRenameDlgProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  auto* self = UiCtlObjectOf<CRename>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      if (auto* info = static_cast<FrameClassInfo*>(msg))
        *info->baseProc = &CtlDefDlgProc;
      return 0;
    case FRAME_MSG_CREATE:
      return UiCtlObjectCreate<CRename>(hdr, msg, param, [&](CRename& r) {
        r.frame = hdr->frameId;
        r.Create(FrameCreateParamAs<FriendRecord>(msg));
      });
    case FRAME_MSG_DESTROY:
      return UiCtlObjectDestroy(hdr, msg, param, self);
  }
  if (!self)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case UI_MSG_FRIEND_RENAME_RESULT:
      self->OnResult(static_cast<const UiMsgFriendRename*>(msg));
      return 0;
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != hdr->frameId)
        break;
      if (n->childId == GM_FRIEND_RENAME_CHILD_NEW && n->notifyId == CTL_EDIT_NOTIFY_CHANGED) {
        self->OnEdit();
        return 0;
      }
      if (n->childId == GM_FRIEND_RENAME_CHILD_OK && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        self->OnOk();
        return 0;
      }
      if (n->childId == GM_FRIEND_RENAME_CHILD_CANCEL && n->notifyId == CTLBTN_NOTIFY_CLICK) {
        FrameDestroy(hdr->frameId);
        return 0;
      }
      break;
    }
    case FRAME_MSG_LAYOUT:
      return UiCtlObjectLayout(hdr, msg, param, self);
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      if (m && m->outDims) {
        self->Measure(m->outDims);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
