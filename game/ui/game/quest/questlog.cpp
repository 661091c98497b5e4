// The quest log window, its quest list and the abandon confirmation
// (questlog.h).
#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/dialog/dlgmsg.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/agent/agent.h"
#include "game/char/charcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/quest/questlog.h"
#include "game/ui/uiart.h"
#include "game/ui/uitip.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace questlog_impl {

constexpr u32 BUTTON_STYLES = 0x20100;
constexpr u32 VIEW_STYLES = 0x20100;
constexpr u32 HEADING_STYLES = 0x90100;
constexpr u32 HEADING_TEXT_STYLE = 8;
constexpr u32 HEADING_COLOR = 0xFFFFEAB8;
constexpr u32 GROUPS_STYLES = 0x380;
constexpr u32 CONFIRM_STYLES = 0x89000;
constexpr u32 TEXT_YES = 23;
constexpr u32 TEXT_NO = 24;
constexpr u32 LIST_CHILD = 0;
constexpr float GAP = 4;
constexpr float INSET = 2;
constexpr float LIST_MIN_HEIGHT = 80;
constexpr float LIST_SHARE = 0.4f;
constexpr float BUTTON_MIN_WIDTH = 100;
constexpr float DETAILS_GAP = 5;
constexpr float BIG = 100000;

// The tags of the open abandon confirmations, by frame.
std::unordered_map<u32, QuestTag>& AbandonTags() {
  static std::unordered_map<u32, QuestTag> s_tags;
  return s_tags;
}

const QuestTag* TagParam(unsigned_ptr param) {
  return reinterpret_cast<const QuestTag*>(param);
}

QuestTag Valid(const QuestTag& tag) {
  return tag.type == QUEST_TYPE_CHALLENGE || tag.type == QUEST_TYPE_MISSION ? tag : QUEST_TAG_NONE;
}

// ---- quest list ----

u32 Groups(u32 list) {
  return FrameGetChild(list, LIST_CHILD);
}

std::u16string GroupTitle(u32 group) {
  std::u16string title;
  FrameSendMessage(group, QUEST_GROUP_MSG_TITLE, nullptr, &title);
  return title;
}

u32 GroupKind(u32 group) {
  u32 kind = 0;
  FrameSendMessage(group, QUEST_GROUP_MSG_SORT_KIND, nullptr, &kind);
  return kind;
}

u32 SortGroups(u32 a, u32 b) {
  const u32 ka = GroupKind(a), kb = GroupKind(b);
  if (ka != kb)
    return ka > kb ? 1 : 0;
  return StrCmp(GroupTitle(a).c_str(), GroupTitle(b).c_str()) > 0 ? 1 : 0;
}

void ListAdd(u32 list, const QuestTag& tag) {
  if (tag.type == QUEST_TYPE_CHALLENGE && tag.id >= QUEST_ID_LIMIT) {
    LogPrintfAnsi(2, "Quest log: quest %u is an entry code, not listed", tag.id);
    return;
  }
  QuestGroupInfo info;
  const u32 groups = Groups(list);
  if (!groups || !QuestGetGroup(tag, &info))
    return;
  u32 group = CtlFrameListGetItemFrameId(groups, info.code);
  if (!group) {
    const QuestGroupCreate create = {info.title.c_str(), info.sortKind};
    group = CtlFrameListAddItem(groups, 0, info.code, &QuestEntryGroupProc,
                                const_cast<QuestGroupCreate*>(&create));
  }
  if (group)
    FrameSendMessage(group, QUEST_GROUP_MSG_ADD, const_cast<QuestTag*>(&tag), nullptr);
}

void ListRemove(u32 list, const QuestTag& tag) {
  const u32 groups = Groups(list);
  if (!groups)
    return;
  std::vector<u32> empty;
  for (u32 g = FrameGetRelative(groups, FRAME_RELATION_FIRST_CHILD, 0); g;
       g = FrameGetRelative(groups, FRAME_RELATION_NEXT_SIBLING, g)) {
    FrameSendMessage(g, QUEST_GROUP_MSG_REMOVE, const_cast<QuestTag*>(&tag), nullptr);
    u32 isEmpty = 0;
    FrameSendMessage(g, QUEST_GROUP_MSG_IS_EMPTY, nullptr, &isEmpty);
    if (isEmpty)
      empty.push_back(FrameGetChildId(g));
  }
  for (u32 code : empty)
    FrameSendMessage(groups, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(code), nullptr);
}

QuestTag ListSelected(u32 list) {
  const u32 groups = Groups(list);
  u32 code = 0;
  QuestTag tag = QUEST_TAG_NONE;
  if (groups && CtlFrameListGetSelection(groups, &code))
    if (const u32 g = CtlFrameListGetItemFrameId(groups, code))
      FrameSendMessage(g, QUEST_GROUP_MSG_SELECTED, nullptr, &tag);
  return tag;
}

void ListSelect(u32 list, const QuestTag& tag) {
  const u32 groups = Groups(list);
  if (!groups)
    return;
  if (Valid(tag).type == QUEST_TYPE_NONE) {
    FrameSendMessage(groups, CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
    return;
  }
  QuestGroupInfo info;
  if (!QuestGetGroup(tag, &info))
    return;
  if (const u32 g = CtlFrameListGetItemFrameId(groups, info.code))
    FrameSendMessage(g, QUEST_GROUP_MSG_SELECT, const_cast<QuestTag*>(&tag), nullptr);
}

// ---- window ----

u32 List(u32 frame) {
  return FrameGetChild(frame, QUEST_CHILD_LIST);
}

QuestTag DetailsTag(u32 frame) {
  QuestTag tag = QUEST_TAG_NONE;
  if (const u32 view = FrameGetChild(frame, QUEST_CHILD_DETAILS))
    if (CtlViewGetPage(view))
      FrameSendMessage(view, QUEST_PAGE_MSG_TAG, nullptr, &tag);
  return tag;
}

QuestTag SelectedTag(u32 frame) {
  QuestTag tag = QUEST_TAG_NONE;
  if (const u32 list = List(frame))
    FrameSendMessage(list, QUEST_LIST_MSG_SELECTED, nullptr, &tag);
  return Valid(tag);
}

void UpdateAbandon(u32 frame) {
  const u32 button = FrameGetChild(frame, QUEST_CHILD_ABANDON);
  if (!button)
    return;
  const QuestTag tag = SelectedTag(frame);
  CharQuestText text{};
  const bool quest = tag.type == QUEST_TYPE_CHALLENGE && CharCliChallengeGetText(tag.id, &text) &&
                     !(text.flags & QUEST_FLAG_CURRENT_MAP);
  FrameClearTooltip(button);
  if (!quest) {
    if (FrameIsShown(button)) {
      FrameShow(button, false);
      FrameInvalidateLayout(frame);
    }
    return;
  }
  if (!FrameIsShown(button)) {
    FrameShow(button, true);
    FrameInvalidateLayout(frame);
  }
  u32 tip = 0;
  if (text.flags & QUEST_FLAG_NO_ABANDON)
    tip = QUEST_TEXT_CANNOT_ABANDON;
  else if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
    tip = QUEST_TEXT_NOT_IN_OUTPOST;
  FrameEnable(button, tip == 0);
  if (tip) {
    const std::u16string coded = TextEncode(tip);
    FrameSetTooltip(button, 0, &UiTipTextProc, const_cast<char16_t*>(coded.c_str()),
                    u32((coded.size() + 1) * sizeof(char16_t)));
    const float none[2] = {0, 0};
    FrameSetTooltipRect(button, 4, 2, none);
  }
}

void Select(u32 frame, const QuestTag& requested, bool updateList) {
  const QuestTag tag = Valid(requested);
  if (updateList)
    if (const u32 list = List(frame))
      FrameSendMessage(list, QUEST_LIST_MSG_SELECT, const_cast<QuestTag*>(&tag), nullptr);
  if (!FrameIsValid(frame))
    return;
  const u32 view = FrameGetChild(frame, QUEST_CHILD_DETAILS);
  const QuestTag shown = DetailsTag(frame);
  if (view && !(shown == tag && (tag.type != QUEST_TYPE_NONE || !CtlViewGetPage(view)))) {
    FrameProc proc = nullptr;
    if (tag.type == QUEST_TYPE_CHALLENGE)
      proc = &QuestChallengePageProc;
    else if (tag.type == QUEST_TYPE_MISSION)
      proc = &QuestMissionPageProc;
    CtlViewCreatePage(view, 0, proc, const_cast<QuestTag*>(&tag));
  }
  UpdateAbandon(frame);
}

bool HasMissionEntry() {
  u32 it = 0;
  return CharCliQuestMissionEnum(&it) != CHAR_QUEST_NONE;
}

void Create(u32 frame) {
  if (const u32 button =
          FrameCreate(frame, BUTTON_STYLES, QUEST_CHILD_ABANDON, &UiCtlBtnProc,
                      const_cast<char16_t*>(TextEncode(QUEST_TEXT_ABANDON)), nullptr)) {
    FrameSetClassFlags(button, &UiCtlBtnProc, 1, 0);
    CtlBtnSetCodedText(button, TextEncode(QUEST_TEXT_ABANDON));
    FrameShow(button, false);
  }
  CtlViewChild page = {0, &QuestListProc, nullptr};
  if (const u32 view =
          FrameCreate(frame, VIEW_STYLES, QUEST_CHILD_LIST, &UiCtlViewProc, &page, nullptr))
    FrameAddClass(view, &UiPanelArtProc, 0);
  for (auto [child, text] : {std::pair{QUEST_CHILD_LIST_HEADING, QUEST_TEXT_LIST_HEADING},
                             std::pair{QUEST_CHILD_DETAILS_HEADING, QUEST_TEXT_DETAILS_HEADING}})
    if (const u32 heading =
            FrameCreate(frame, HEADING_STYLES, child, &CtlTextProc, nullptr, nullptr)) {
      FrameSetTextStyle(heading, HEADING_TEXT_STYLE);
      const u32 color = HEADING_COLOR;
      FrameSendMessage(heading, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
      CtlTextSetCodedText(heading, TextEncode(text));
    }
  CtlViewChild none = {0, nullptr, nullptr};
  FrameCreate(frame, VIEW_STYLES, QUEST_CHILD_DETAILS, &UiCtlViewProc, &none, nullptr);

  const u32 list = List(frame);
  u32 it = 0;
  for (u32 quest; (quest = CharCliChallengeEnum(&it)) != CHAR_QUEST_NONE;) {
    const QuestTag tag = {QUEST_TYPE_CHALLENGE, quest};
    FrameSendMessage(list, QUEST_LIST_MSG_ADD, const_cast<QuestTag*>(&tag), nullptr);
  }
  const bool mission = HasMissionEntry();
  if (mission) {
    const QuestTag tag = {QUEST_TYPE_MISSION, QUEST_ID_NONE};
    FrameSendMessage(list, QUEST_LIST_MSG_ADD, const_cast<QuestTag*>(&tag), nullptr);
  }
  u32 active = CHAR_QUEST_NONE, markerMission = 0;
  AgentPoint marker{};
  QuestTag first = QUEST_TAG_NONE;
  if (CharCliChallengeGetActive(&active, &marker, &markerMission)) {
    if (!std::isinf(marker.x) || !mission)
      first = {QUEST_TYPE_CHALLENGE, active};
    else
      first = {QUEST_TYPE_MISSION, QUEST_ID_NONE};
  } else if (mission) {
    first = {QUEST_TYPE_MISSION, QUEST_ID_NONE};
  }
  Select(frame, first, true);
  UpdateAbandon(frame);
  for (u32 id :
       {UI_MSG_QUEST_ADDED, UI_MSG_QUEST_REMOVED, UI_MSG_QUEST_FOCUS, UI_MSG_QUEST_MISSION_ADDED})
    FrameRegisterMessage(frame, id);
}

void AskAbandon(u32 frame) {
  if (MissionCliGetMap() != MISSION_MAP_OUTPOST) {
    ASSERTMSG(false, "MISSION_MAP_OUTPOST == MissionCliGetMap()");
    return;
  }
  const QuestTag tag = SelectedTag(frame);
  if (tag.type != QUEST_TYPE_CHALLENGE)
    return;
  if (const u32 old = FrameGetChild(frame, QUEST_CHILD_CONFIRM))
    FrameDestroy(old);
  const u32 confirm =
      FrameCreate(frame, CONFIRM_STYLES, QUEST_CHILD_CONFIRM, &QuestAbandonDlgProc,
                  const_cast<char16_t*>(TextEncode(QUEST_TEXT_ABANDON_ASK)), nullptr);
  if (!confirm)
    return;
  FrameAddClass(confirm, &UiCtlDlgProc, 0);
  UiCtlDlgMsgSetLabel(confirm, DLG_MSG_MSG_SET_BTN_5, TEXT_YES);
  UiCtlDlgMsgSetLabel(confirm, DLG_MSG_MSG_SET_BTN_2, TEXT_NO);
  FrameSendMessage(confirm, QUEST_ABANDON_MSG_SET_TAG, const_cast<QuestTag*>(&tag), nullptr);
}

void OnNotify(u32 frame, const FrameNotifyRecord* n) {
  switch (n->childId) {
    case QUEST_CHILD_ABANDON:
      if (n->notifyId == CTLBTN_NOTIFY_CLICK)
        AskAbandon(frame);
      break;
    case QUEST_CHILD_CONFIRM:
      if (n->notifyId == DLG_MSG_NOTIFY_BTN_5) {
        QuestTag tag = QUEST_TAG_NONE;
        const u32 confirm = FrameGetChild(frame, QUEST_CHILD_CONFIRM);
        FrameSendMessage(confirm, QUEST_ABANDON_MSG_GET_TAG, nullptr, &tag);
        ASSERTMSG(tag.type == QUEST_TYPE_CHALLENGE, "QUEST_TYPE_CHALLENGE == questTag.questType");
        if (tag.type == QUEST_TYPE_CHALLENGE)
          CharCliChallengeAbandon(tag.id);
      }
      break;
    case QUEST_CHILD_LIST:
      if (n->notifyId == QUEST_LIST_NOTIFY_DESELECTED) {
        Select(frame, QUEST_TAG_NONE, false);
      } else if (n->notifyId == QUEST_LIST_NOTIFY_SELECTED && n->param) {
        const QuestTag tag = Valid(*TagParam(n->param));
        Select(frame, tag, false);
        if (tag.type == QUEST_TYPE_MISSION) {
          CharCliChallengeClearActive();
        } else if (tag.type == QUEST_TYPE_CHALLENGE) {
          u32 active = CHAR_QUEST_NONE, mission = 0;
          AgentPoint marker{};
          if (!CharCliChallengeGetActive(&active, &marker, &mission) || active != tag.id)
            CharCliChallengeSetActive(tag.id);
        }
      }
      break;
  }
}

float MeasureHeight(u32 child, float width) {
  return CtlMeasuredHeight(child, width, BIG);
}

void Layout(u32 frame, const FrameLayoutMsg* l) {
  float top = l->height;
  const float width = l->width;
  if (const u32 heading = FrameGetChild(frame, QUEST_CHILD_LIST_HEADING)) {
    const float h = MeasureHeight(heading, width);
    top -= h;
    const float pos[2] = {0, top}, size[2] = {width, h};
    FrameSetRect(heading, pos, size);
  }
  top -= GAP;
  const float listHeight = std::max(LIST_MIN_HEIGHT, std::max(0.0f, top) * LIST_SHARE);
  top -= listHeight;
  if (const u32 list = List(frame)) {
    const float pos[2] = {INSET, top}, size[2] = {std::max(0.0f, width - 2 * INSET), listHeight};
    FrameSetRect(list, pos, size);
  }
  top -= GAP;
  const u32 button = FrameGetChild(frame, QUEST_CHILD_ABANDON);
  const u32 heading = FrameGetChild(frame, QUEST_CHILD_DETAILS_HEADING);
  float row = 0;
  if (button && FrameIsShown(button)) {
    float size[2] = {0, 0};
    FrameMeasureDefault(size, button);
    size[0] = std::max(size[0], BUTTON_MIN_WIDTH);
    const float pos[2] = {width - size[0], top - size[1]};
    FrameSetRect(button, pos, size);
    row = size[1];
  }
  if (heading) {
    const float h = MeasureHeight(heading, width);
    const float pos[2] = {0, top - h}, size[2] = {width, h};
    FrameSetRect(heading, pos, size);
    row = std::max(row, h);
  }
  top -= row + DETAILS_GAP;
  if (const u32 details = FrameGetChild(frame, QUEST_CHILD_DETAILS)) {
    const float pos[2] = {0, 0}, size[2] = {width, std::max(0.0f, top)};
    FrameSetRect(details, pos, size);
  }
}

}  // namespace questlog_impl

u32 QuestListProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace questlog_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (const u32 groups = FrameCreate(frame, GROUPS_STYLES, LIST_CHILD, &CtlFrameListSelectProc,
                                         nullptr, nullptr))
        FrameSendMessage(groups, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&SortGroups),
                         nullptr);
      return 0;
    case QUEST_LIST_MSG_ADD:
      if (msg)
        ListAdd(frame, *static_cast<const QuestTag*>(msg));
      return 0;
    case QUEST_LIST_MSG_SELECTED:
      if (auto* out = static_cast<QuestTag*>(param))
        *out = ListSelected(frame);
      return 0;
    case QUEST_LIST_MSG_REMOVE:
      if (msg)
        ListRemove(frame, *static_cast<const QuestTag*>(msg));
      return 0;
    case QUEST_LIST_MSG_SELECT:
      if (msg)
        ListSelect(frame, *static_cast<const QuestTag*>(msg));
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->childId == LIST_CHILD && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param) {
        const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        switch (inner->notifyId) {
          case QUEST_GROUP_NOTIFY_DESELECTED:
            if (inner->param)
              FrameNotify(frame, QUEST_LIST_NOTIFY_DESELECTED, 0, inner->param);
            break;
          case QUEST_GROUP_NOTIFY_SELECTED:
            if (inner->param)
              FrameNotify(frame, QUEST_LIST_NOTIFY_SELECTED, 0, inner->param);
            break;
          case QUEST_GROUP_NOTIFY_TITLE:
            if (const u32 groups = Groups(frame))
              FrameSendMessage(groups, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(inner->childId),
                               nullptr);
            break;
        }
        return 0;
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = MeasureHeight(Groups(frame), m->availWidth);
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 groups = Groups(frame)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(groups, pos, size);
        }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 QuestAbandonDlgProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace questlog_impl;
  switch (hdr->msgId) {
    case FRAME_MSG_GET_CLASS_INFO:
      *static_cast<FrameClassInfo*>(msg)->baseProc = &UiCtlDlgMsgProc;
      return 0;
    case FRAME_MSG_CREATE:
      AbandonTags()[hdr->frameId] = QUEST_TAG_NONE;
      break;
    case FRAME_MSG_DESTROY:
      AbandonTags().erase(hdr->frameId);
      break;
    case QUEST_ABANDON_MSG_GET_TAG: {
      auto* out = static_cast<QuestTag*>(param);
      ASSERTMSG(out, "param");
      const auto it = AbandonTags().find(hdr->frameId);
      if (out)
        *out = it == AbandonTags().end() ? QUEST_TAG_NONE : it->second;
      return 0;
    }
    case QUEST_ABANDON_MSG_SET_TAG: {
      const auto* tag = static_cast<const QuestTag*>(msg);
      ASSERTMSG(tag, "data");
      if (tag)
        AbandonTags()[hdr->frameId] = *tag;
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmQuestLogProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace questlog_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      Create(frame);
      return 0;
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && FrameGetParent(n->frameId) == frame) {
        OnNotify(frame, n);
        return 0;
      }
      break;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        Layout(frame, l);
      return 0;
    case UI_MSG_QUEST_ADDED:
      if (msg) {
        const QuestTag tag = {QUEST_TYPE_CHALLENGE, *static_cast<const u32*>(msg)};
        FrameSendMessage(List(frame), QUEST_LIST_MSG_ADD, const_cast<QuestTag*>(&tag), nullptr);
        Select(frame, tag, true);
      }
      return 0;
    case UI_MSG_QUEST_REMOVED:
      if (msg) {
        const QuestTag tag = {QUEST_TYPE_CHALLENGE, *static_cast<const u32*>(msg)};
        FrameSendMessage(List(frame), QUEST_LIST_MSG_REMOVE, const_cast<QuestTag*>(&tag), nullptr);
        if (const u32 confirm = FrameGetChild(frame, QUEST_CHILD_CONFIRM)) {
          QuestTag asked = QUEST_TAG_NONE;
          FrameSendMessage(confirm, QUEST_ABANDON_MSG_GET_TAG, nullptr, &asked);
          if (asked == tag)
            FrameDestroy(confirm);
        }
        if (FrameIsValid(frame))
          UpdateAbandon(frame);
      }
      return 0;
    case UI_MSG_QUEST_FOCUS:
      if (msg)
        Select(frame, QuestTag{QUEST_TYPE_CHALLENGE, *static_cast<const u32*>(msg)}, true);
      return 0;
    case UI_MSG_QUEST_MISSION_ADDED: {
      const QuestTag tag = {QUEST_TYPE_MISSION, QUEST_ID_NONE};
      FrameSendMessage(List(frame), QUEST_LIST_MSG_ADD, const_cast<QuestTag*>(&tag), nullptr);
      if (SelectedTag(frame).type == QUEST_TYPE_NONE)
        Select(frame, tag, true);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}
