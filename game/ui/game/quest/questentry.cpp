// The quest log's groups, entries, details pages and objective lines
// (questlog.h).
#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/ui/controls/uictlbullet.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/controls/gmctlskcard.h"
#include "game/ui/game/quest/questlog.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace questentry_impl {

constexpr u32 HEADER_STYLES = 0x300;
constexpr u32 LIST_STYLES = 0x300;
constexpr u32 NAME_STYLES = 0x2000;
constexpr u32 NAME_TEXT_FLAGS = 64;
constexpr u32 TASK_TEXT_STYLES = 0x300;
constexpr u32 TASK_TEXT_FLAGS_DONE = 128;
constexpr u32 PAGE_LIST_STYLES = 0x300;
constexpr u32 VIEW_STYLES = 0x300;
constexpr u32 TEXT_NOTHING = 1;
constexpr u32 TEXT_LITERAL = 8;
constexpr u32 NO_MISSION = 877;
constexpr u32 LOCATION_COLOR = 0xFFFFEAB8;
constexpr u32 OBJECTIVES_REQUEST = 1;
constexpr float BIG = 100000;

template <typename T>
T* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

template <typename T>
void Store(const FrameMsgHeader* hdr, T* object) {
  if (hdr->param)
    *hdr->param = reinterpret_cast<unsigned_ptr>(object);
}

float Height(u32 frame, float width) {
  return CtlMeasuredHeight(frame, width, BIG);
}

float Width(u32 frame, float height) {
  if (!frame || !FrameIsShown(frame))
    return 0;
  float size[2] = {0, 0};
  const float avail[2] = {BIG, height};
  FrameMeasure(size, frame, avail);
  return size[0];
}

// The list code of an entry: 0 for the mission, the quest id moved past
// the top bit for a quest.
u32 EntryCode(const QuestTag& tag) {
  if (tag.type == QUEST_TYPE_CHALLENGE) {
    ASSERTMSG(tag.id < QUEST_ID_LIMIT,
              "questTag.challengeCode < (ITEM_CODE_CHALLENGE_TERM - ITEM_CODE_CHALLENGE_FIRST)");
    return tag.id - 0x80000000u;
  }
  return 0;
}

QuestTag EntryTag(u32 entry) {
  QuestTag tag = QUEST_TAG_NONE;
  if (entry)
    FrameSendMessage(entry, QUEST_ENTRY_MSG_TAG, nullptr, &tag);
  return tag;
}

std::u16string DecodedName(u32 entry) {
  std::u16string name;
  FrameSendMessage(entry, QUEST_ENTRY_MSG_NAME, nullptr, &name);
  return name;
}

u32 SortEntries(u32 a, u32 b) {
  u32 guideA = 0, guideB = 0;
  FrameSendMessage(a, QUEST_ENTRY_MSG_IS_GUIDE, nullptr, &guideA);
  FrameSendMessage(b, QUEST_ENTRY_MSG_IS_GUIDE, nullptr, &guideB);
  if (guideA != guideB)
    return guideB ? 1 : 0;
  return StrCmp(DecodedName(a).c_str(), DecodedName(b).c_str()) > 0 ? 1 : 0;
}

// ---- group ----

struct Group {
  u32 frameId = 0;
  std::u16string title;
  u32 sortKind = 0;
};

u32 GroupList(const Group* g) {
  return FrameGetChild(g->frameId, QUEST_GROUP_CHILD_LIST);
}

u32 GroupEntry(const Group* g, const QuestTag& tag) {
  const u32 list = GroupList(g);
  if (!list || (tag.type != QUEST_TYPE_CHALLENGE && tag.type != QUEST_TYPE_MISSION))
    return 0;
  if (tag.type == QUEST_TYPE_CHALLENGE && tag.id >= QUEST_ID_LIMIT)
    return 0;
  return CtlFrameListGetItemFrameId(list, EntryCode(tag));
}

void GroupNotifyTag(const Group* g, u32 notifyId, u32 entryCode) {
  const QuestTag tag = EntryTag(CtlFrameListGetItemFrameId(GroupList(g), entryCode));
  FrameNotify(g->frameId, notifyId, tag.type, reinterpret_cast<unsigned_ptr>(&tag));
}

void GroupCreate(const FrameMsgHeader* hdr, const QuestGroupCreate* create) {
  auto* g = new Group;
  g->frameId = hdr->frameId;
  g->title = create && create->title ? create->title : u"";
  g->sortKind = create ? create->sortKind : 3;
  Store(hdr, g);
  const u32 frame = hdr->frameId;
  const bool open = QuestGroupIsOpen(g->title.c_str());
  if (const u32 header =
          FrameCreate(frame, HEADER_STYLES, QUEST_GROUP_CHILD_HEADER, &UiCtlGroupHeaderProc,
                      const_cast<char16_t*>(g->title.c_str()), nullptr)) {
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_NAME, const_cast<char16_t*>(g->title.c_str()),
                     nullptr);
    FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(open ? 1 : 0), nullptr);
  }
  if (const u32 list = FrameCreate(frame, LIST_STYLES, QUEST_GROUP_CHILD_LIST,
                                   &CtlFrameListSelectProc, nullptr, nullptr)) {
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT, reinterpret_cast<void*>(&SortEntries),
                     nullptr);
    FrameShow(list, open);
  }
}

void GroupOnNotify(Group* g, const FrameNotifyRecord* n) {
  const u32 frame = g->frameId;
  if (n->childId == QUEST_GROUP_CHILD_HEADER) {
    if (n->notifyId == UI_GROUP_HEADER_NOTIFY_OPEN) {
      const bool open = n->value != 0;
      if (const u32 list = GroupList(g))
        FrameShow(list, open);
      FrameInvalidateLayout(frame);
      if (const u32 parent = FrameGetParent(frame))
        FrameInvalidateLayout(parent);
      QuestGroupSetOpen(g->title.c_str(), open);
    } else if (n->notifyId == UI_GROUP_HEADER_NOTIFY_NAME) {
      FrameNotify(frame, QUEST_GROUP_NOTIFY_TITLE, 0, 0);
    }
    return;
  }
  if (n->childId != QUEST_GROUP_CHILD_LIST)
    return;
  const u32 list = GroupList(g);
  switch (n->notifyId) {
    case CTL_FRAMELIST_NOTIFY_ITEM:
      if (const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
          inner && inner->notifyId == 8)
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(inner->childId), nullptr);
      break;
    case CTL_FRAMELIST_NOTIFY_DESELECTED:
      GroupNotifyTag(g, QUEST_GROUP_NOTIFY_DESELECTED, n->value);
      break;
    case CTL_FRAMELIST_NOTIFY_SELECTED: {
      const u32 code = n->value;
      FrameNotify(frame, QUEST_GROUP_NOTIFY_PICKED, 0, 0);
      if (FrameIsValid(frame) && FrameIsValid(list))
        GroupNotifyTag(g, QUEST_GROUP_NOTIFY_SELECTED, code);
      break;
    }
  }
}

// ---- entry ----

enum class EntryKind { Quest, Mission };

struct Entry {
  u32 frameId = 0;
  EntryKind kind = EntryKind::Quest;
  u32 quest = QUEST_ID_NONE;
};

QuestTag TagOf(const Entry* e) {
  return e->kind == EntryKind::Quest ? QuestTag{QUEST_TYPE_CHALLENGE, e->quest}
                                     : QuestTag{QUEST_TYPE_MISSION, QUEST_ID_NONE};
}

u32 QuestFlags(u32 quest) {
  CharQuestText text{};
  return CharCliChallengeGetText(quest, &text) ? text.flags : 0;
}

std::u16string CodedName(const Entry* e) {
  if (e->kind == EntryKind::Mission)
    return TextEncode(QUEST_TEXT_MISSION_ENTRY);
  CharQuestText text{};
  CharCliChallengeGetText(e->quest, &text);
  const char16_t* name = text.name && text.name[0] ? text.name : TextEncode(TEXT_NOTHING);
  if (text.flags & QUEST_FLAG_NAME_WRAPPED)
    return TextEncodeParams(QUEST_TEXT_NAME_WRAPPED, TEXT_PARAM_CODED1, name);
  return name;
}

void SetNameColor(const Entry* e, u32 color) {
  if (const u32 name = FrameGetChild(e->frameId, QUEST_ENTRY_CHILD_NAME))
    FrameSendMessage(name, CTL_TEXTML_MSG_SET_TEXT_COLOR, &color, nullptr);
}

void RebuildName(const Entry* e) {
  if (const u32 name = FrameGetChild(e->frameId, QUEST_ENTRY_CHILD_NAME)) {
    const std::u16string coded = CodedName(e);
    CtlTextMlSetCodedText(name, coded.c_str());
    FrameSendMessage(name, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(0), nullptr);
  }
}

u32 EntryHandle(const FrameMsgHeader* hdr, void* msg, void* param, EntryKind kind) {
  const u32 frame = hdr->frameId;
  Entry* e = Of<Entry>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const QuestTag* tag = FrameCreateParamAs<QuestTag>(msg);
      const u32 want = kind == EntryKind::Quest ? QUEST_TYPE_CHALLENGE : QUEST_TYPE_MISSION;
      ASSERTMSG(tag && tag->type == want, kind == EntryKind::Quest
                                              ? "QUEST_TYPE_CHALLENGE == questTag.questType"
                                              : "QUEST_TYPE_MISSION == questTag.questType");
      if (!hdr->param || *hdr->param || !tag || tag->type != want)
        return 0;
      e = new Entry;
      e->frameId = frame;
      e->kind = kind;
      e->quest = tag->id;
      Store(hdr, e);
      if (const u32 sel = FrameCreate(frame, 0, QUEST_ENTRY_CHILD_SELECTION, &GmCtlSelectionProc,
                                      nullptr, u"Selection"))
        FrameSetLayer(sel, -1);
      if (const u32 name = FrameCreate(frame, NAME_STYLES, QUEST_ENTRY_CHILD_NAME, &CtlTextMlProc,
                                       nullptr, u"TxtName")) {
        FrameSendMessage(name, CTL_TEXTML_MSG_SET_TEXT_FLAGS, FrameMsgValue(NAME_TEXT_FLAGS),
                         nullptr);
        FrameSetMouseFlags(name, 0, u32(-1));
      }
      SetNameColor(e, QUEST_ENTRY_NAME_COLOR);
      FrameSetForm(frame, u"GmQuestLog-Entry");
      if (kind == EntryKind::Quest)
        FrameRegisterMessage(frame, UI_MSG_QUEST_MARKER_SET);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete e;
      Store<Entry>(hdr, nullptr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!e)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATED:
    case QUEST_ENTRY_MSG_REBUILD:
      RebuildName(e);
      return hdr->msgId == FRAME_MSG_CREATED ? FrameCallBaseProc(hdr, msg, param) : 0;
    case QUEST_ENTRY_MSG_NORMAL:
    case QUEST_ENTRY_MSG_SELECTED: {
      const bool selected = hdr->msgId == QUEST_ENTRY_MSG_SELECTED;
      SetNameColor(e, selected ? QUEST_ENTRY_NAME_COLOR_SELECTED : QUEST_ENTRY_NAME_COLOR);
      if (const u32 sel = FrameGetChild(frame, QUEST_ENTRY_CHILD_SELECTION))
        FrameSendMessage(sel, GM_CTL_SELECTION_MSG_SELECTED, FrameMsgValue(selected ? 1 : 0),
                         nullptr);
      return 0;
    }
    case QUEST_ENTRY_MSG_IS_GUIDE:
    case QUEST_ENTRY_MSG_GUIDE_FLAG: {
      auto* out = static_cast<u32*>(param);
      ASSERTMSG(out, "isGuide");
      if (out)
        *out = e->kind == EntryKind::Quest && (QuestFlags(e->quest) & QUEST_FLAG_GUIDE) ? 1 : 0;
      return 0;
    }
    case QUEST_ENTRY_MSG_NAME: {
      auto* out = static_cast<std::u16string*>(param);
      ASSERTMSG(out, "decodedName");
      if (out) {
        out->clear();
        TArray<char16_t> text;
        if (const u32 name = FrameGetChild(frame, QUEST_ENTRY_CHILD_NAME))
          FrameSendMessage(name, CTL_TEXTML_MSG_GET_DECODED, nullptr, &text);
        if (text.Count())
          *out = text.Ptr();
      }
      return 0;
    }
    case QUEST_ENTRY_MSG_TAG: {
      auto* out = static_cast<QuestTag*>(param);
      ASSERTMSG(out, "questTag");
      if (out)
        *out = TagOf(e);
      return 0;
    }
    case QUEST_ENTRY_MSG_CODED_NAME: {
      auto* out = static_cast<std::u16string*>(param);
      ASSERTMSG(out, "codedName");
      if (out)
        *out = CodedName(e);
      return 0;
    }
    case FRAME_MSG_MOUSE_DOWN: {
      const auto* m = static_cast<const FrameMouseMsg*>(msg);
      if (m && m->button == 0 && m->buttonState)
        FrameNotify(frame, 7, 0, 0);
      return 0;
    }
    case FRAME_MSG_MOUSE_OVER:
      if (const u32 sel = FrameGetChild(frame, QUEST_ENTRY_CHILD_SELECTION))
        FrameSendMessage(sel, GM_CTL_SELECTION_MSG_HOVER, msg, nullptr);
      return FrameCallBaseProc(hdr, msg, param);
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->childId == QUEST_ENTRY_CHILD_NAME && n->notifyId == CTL_TEXTML_NOTIFY_DECODED &&
          n->value == 0) {
        FrameNotify(frame, 8, 0, 0);
        return 0;
      }
      break;
    case UI_MSG_QUEST_MARKER_SET:
      if (msg && *static_cast<const u32*>(msg) == e->quest)
        RebuildName(e);
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// ---- task line ----

void TaskSetLook(u32 frame, bool done) {
  if (const u32 text = FrameGetChild(frame, QUEST_TASK_CHILD_TEXT)) {
    const u32 color = done ? QUEST_TASK_COLOR_DONE : QUEST_TASK_COLOR_OPEN;
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_COLOR, const_cast<u32*>(&color), nullptr);
    FrameSendMessage(text, CTL_TEXTML_MSG_SET_TEXT_FLAGS,
                     FrameMsgValue(done ? TASK_TEXT_FLAGS_DONE : 0), nullptr);
  }
  if (const u32 bullet = FrameGetChild(frame, QUEST_TASK_CHILD_BULLET))
    FrameSendMessage(bullet, UI_BULLET_MSG_SET, FrameMsgValue(done ? 1 : 0), nullptr);
}

void TaskSetText(u32 frame, const char16_t* coded) {
  ASSERTMSG(coded && coded[0], "codedText && codedText[0]");
  if (!coded || !coded[0])
    return;
  if (const u32 text = FrameGetChild(frame, QUEST_TASK_CHILD_TEXT))
    CtlTextMlSetCodedText(text, coded);
}

// Adds a line to a frame list of task lines.
void AddTask(u32 list, u32 code, u32 styles, const char16_t* coded, bool done) {
  if (!list || !coded || !coded[0])
    return;
  const QuestTaskCreate create = {coded, done ? 1u : 0u};
  CtlFrameListAddItem(list, styles, code, &QuestTaskProc, const_cast<QuestTaskCreate*>(&create));
}

// ---- quest page ----

struct QuestPage {
  u32 frameId = 0;
  u32 quest = QUEST_ID_NONE;
};

void FillObjectives(const QuestPage* p, const std::u16string& decoded) {
  const u32 list = FrameGetChild(p->frameId, QUEST_PAGE_CHILD_TASKS);
  if (!list)
    return;
  FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
  u32 code = 0;
  for (const QuestObjectiveLine& line : QuestParseObjectives(decoded.c_str())) {
    const std::u16string coded = TextEncodeParams(TEXT_LITERAL, TEXT_PARAM_STR1, line.text.c_str());
    // Every line under code 0 in order, as the objectives read.
    AddTask(list, code++, 0, coded.c_str(), line.completed);
  }
  FrameInvalidateLayout(p->frameId);
}

void FillQuestPage(QuestPage* p) {
  const u32 frame = p->frameId;
  CharQuestDescription d{};
  const bool has = CharCliChallengeGetDescription(p->quest, &d);
  // Location line.
  if (const u32 location = FrameGetChild(frame, QUEST_PAGE_CHILD_LOCATION)) {
    const char16_t* place = has && d.place ? d.place : u"";
    std::u16string line;
    if (has && d.mission != NO_MISSION && d.mission < MISSIONS) {
      const ConstMissionData* data = ConstMissionGetData(d.mission);
      const std::u16string m = data ? TextEncode(data->name) : TextEncode(TEXT_NOTHING);
      line = place[0] ? TextEncodeParams(QUEST_TEXT_PLACE_MISSION, TEXT_PARAM_CODED1, place,
                                         TEXT_PARAM_CODED1 + 1, m.c_str())
                      : TextEncodeParams(QUEST_TEXT_PLACE, TEXT_PARAM_CODED1, m.c_str());
    } else if (place[0]) {
      line = TextEncodeParams(QUEST_TEXT_PLACE, TEXT_PARAM_CODED1, place);
    }
    FrameShow(location, !line.empty());
    if (!line.empty())
      CtlTextSetCodedText(location, line.c_str());
  }
  // Objectives.
  if (has && d.objective && d.objective[0]) {
    FrameTextLoad(frame, d.objective, OBJECTIVES_REQUEST);
  } else if (const u32 list = FrameGetChild(frame, QUEST_PAGE_CHILD_TASKS)) {
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
  }
  // Description.
  if (const u32 text = FrameGetChild(frame, QUEST_PAGE_CHILD_DESCRIPTION)) {
    if (has && d.description && d.description[0]) {
      CtlTextMlSetCodedText(text, d.description);
    } else {
      if (has)
        LogPrintfAnsi(2, "No description text found for challenge %u", p->quest);
      CtlTextMlSetCodedText(text, TextEncode(TEXT_NOTHING));
    }
  }
  FrameInvalidateLayout(frame);
}

// ---- mission page ----

u32 MissionList(u32 page) {
  const u32 view = FrameGetChild(page, QUEST_MISSION_PAGE_CHILD_VIEW);
  return view ? CtlViewGetPage(view) : 0;
}

void AddObjective(u32 list, u32 entry, const char16_t* name, u32 flags) {
  AddTask(list, entry, (flags & CHAR_OBJECTIVE_MAIN) ? 0 : QUEST_TASK_STYLE_NO_BULLET, name,
          (flags & CHAR_OBJECTIVE_DONE) != 0);
}

}  // namespace questentry_impl

u32 QuestEntryGroupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace questentry_impl;
  const u32 frame = hdr->frameId;
  Group* g = Of<Group>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
      if (hdr->param && !*hdr->param)
        GroupCreate(hdr, FrameCreateParamAs<QuestGroupCreate>(msg));
      return 0;
    case FRAME_MSG_DESTROY:
      delete g;
      Store<Group>(hdr, nullptr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!g)
    return FrameCallBaseProc(hdr, msg, param);
  const u32 list = GroupList(g);
  switch (hdr->msgId) {
    case QUEST_GROUP_MSG_DESELECT:
      if (list)
        FrameSendMessage(list, CTL_FRAMELIST_MSG_DESELECT, nullptr, nullptr);
      return 0;
    case QUEST_GROUP_MSG_SELECT_FIRST: {
      u32 code = 0;
      if (list && !CtlFrameListGetSelection(list, &code)) {
        u32 first = 0, firstCode = 0;
        CtlFrameListGetRelativeItem(list, CTL_FRAMELIST_FIRST, 0, &first, &firstCode);
        if (first) {
          FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(firstCode), nullptr);
          const QuestTag tag = EntryTag(first);
          FrameNotify(frame, QUEST_GROUP_NOTIFY_SELECTED, tag.type,
                      reinterpret_cast<unsigned_ptr>(&tag));
        }
      }
      return 0;
    }
    case QUEST_GROUP_MSG_ADD: {
      const auto* tag = static_cast<const QuestTag*>(msg);
      if (!tag || !list || GroupEntry(g, *tag))
        return 0;
      if (tag->type == QUEST_TYPE_CHALLENGE && tag->id < QUEST_ID_LIMIT)
        CtlFrameListAddItem(list, 0, EntryCode(*tag), &QuestChallengeEntryProc,
                            const_cast<QuestTag*>(tag));
      else if (tag->type == QUEST_TYPE_MISSION)
        CtlFrameListAddItem(list, 0, EntryCode(*tag), &QuestMissionEntryProc,
                            const_cast<QuestTag*>(tag));
      FrameInvalidateLayout(frame);
      return 0;
    }
    case QUEST_GROUP_MSG_IS_EMPTY: {
      auto* out = static_cast<u32*>(param);
      ASSERTMSG(out, "isEmpty");
      if (out) {
        u32 empty = 1;
        if (list)
          FrameSendMessage(list, CTL_FRAMELIST_MSG_IS_EMPTY, nullptr, &empty);
        *out = empty ? 1 : 0;
      }
      return 0;
    }
    case QUEST_GROUP_MSG_TITLE: {
      auto* out = static_cast<std::u16string*>(param);
      ASSERTMSG(out, "decodedNameText");
      if (out) {
        char16_t text[256] = {};
        UiGroupHeaderName name = {text, 256};
        if (const u32 header = FrameGetChild(frame, QUEST_GROUP_CHILD_HEADER))
          FrameSendMessage(header, UI_GROUP_HEADER_MSG_GET_NAME, nullptr, &name);
        *out = text;
      }
      return 0;
    }
    case QUEST_GROUP_MSG_SELECTED: {
      auto* out = static_cast<QuestTag*>(param);
      ASSERTMSG(out, "questTag");
      if (out) {
        *out = QUEST_TAG_NONE;
        u32 code = 0;
        if (list && CtlFrameListGetSelection(list, &code))
          *out = EntryTag(CtlFrameListGetItemFrameId(list, code));
      }
      return 0;
    }
    case QUEST_GROUP_MSG_SORT_KIND: {
      auto* out = static_cast<u32*>(param);
      ASSERTMSG(out, "sortCode");
      if (out)
        *out = g->sortKind;
      return 0;
    }
    case QUEST_GROUP_MSG_REMOVE: {
      const auto* tag = static_cast<const QuestTag*>(msg);
      if (tag && GroupEntry(g, *tag)) {
        FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(EntryCode(*tag)), nullptr);
        FrameInvalidateLayout(frame);
      }
      return 0;
    }
    case QUEST_GROUP_MSG_SELECT: {
      const auto* tag = static_cast<const QuestTag*>(msg);
      if (!tag || !GroupEntry(g, *tag))
        return 0;
      u32 code = 0;
      const bool had = CtlFrameListGetSelection(list, &code);
      if (!had || code != EntryCode(*tag))
        FrameSendMessage(list, CTL_FRAMELIST_MSG_SELECT, FrameMsgValue(EntryCode(*tag)), nullptr);
      if (FrameIsValid(frame))
        FrameNotify(frame, QUEST_GROUP_NOTIFY_PICKED, 0, 0);
      return 0;
    }
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && FrameGetParent(n->frameId) == frame) {
        GroupOnNotify(g, n);
        return 0;
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        m->outDims[0] = m->availWidth;
        m->outDims[1] = Height(FrameGetChild(frame, QUEST_GROUP_CHILD_HEADER), m->availWidth) +
                        Height(list, m->availWidth);
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        float y = l->height;
        if (const u32 header = FrameGetChild(frame, QUEST_GROUP_CHILD_HEADER)) {
          const float h = Height(header, l->width);
          y -= h;
          const float pos[2] = {0, y}, size[2] = {l->width, h};
          FrameSetRect(header, pos, size);
        }
        if (list && FrameIsShown(list)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, std::max(0.0f, y)};
          FrameSetRect(list, pos, size);
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 QuestChallengeEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return questentry_impl::EntryHandle(hdr, msg, param, questentry_impl::EntryKind::Quest);
}

u32 QuestMissionEntryProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  return questentry_impl::EntryHandle(hdr, msg, param, questentry_impl::EntryKind::Mission);
}

u32 QuestTaskProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace questentry_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* create = FrameCreateParamAs<QuestTaskCreate>(msg);
      if (!(hdr->styles & QUEST_TASK_STYLE_NO_BULLET))
        FrameCreate(frame, 0, QUEST_TASK_CHILD_BULLET, &UiCtlBulletProc, nullptr, nullptr);
      FrameCreate(frame, TASK_TEXT_STYLES, QUEST_TASK_CHILD_TEXT, &CtlTextMlProc, nullptr, nullptr);
      TaskSetLook(frame, create && create->completed);
      TaskSetText(frame, create ? create->codedText : nullptr);
      return 0;
    }
    case QUEST_TASK_MSG_SET_DONE:
      TaskSetLook(frame, FrameMsgValueOf(msg) != 0);
      return 0;
    case QUEST_TASK_MSG_SET_TEXT:
      TaskSetText(frame, static_cast<const char16_t*>(msg));
      return 0;
    case FRAME_MSG_GET_BORDERS:
      if (auto* b = static_cast<float*>(param)) {
        b[0] = 0;
        b[1] = 1;
        b[2] = 0;
        b[3] = 1;
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const u32 bullet = FrameGetChild(frame, QUEST_TASK_CHILD_BULLET);
        const float bw = bullet ? UI_BULLET_SIZE + UI_BULLET_BORDER_RIGHT : 0;
        const float w = std::max(0.0f, m->availWidth - bw);
        const float th = Height(FrameGetChild(frame, QUEST_TASK_CHILD_TEXT), w);
        m->outDims[0] = m->availWidth;
        m->outDims[1] = std::max(th, bullet ? UI_BULLET_SIZE : 0.0f);
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        float x = 0;
        if (const u32 bullet = FrameGetChild(frame, QUEST_TASK_CHILD_BULLET)) {
          const float pos[2] = {0, l->height - UI_BULLET_SIZE - 3},
                      size[2] = {UI_BULLET_SIZE, UI_BULLET_SIZE};
          FrameSetRect(bullet, pos, size);
          x = UI_BULLET_SIZE + UI_BULLET_BORDER_RIGHT;
        }
        if (const u32 text = FrameGetChild(frame, QUEST_TASK_CHILD_TEXT)) {
          const float pos[2] = {x, 0}, size[2] = {std::max(0.0f, l->width - x), l->height};
          FrameSetRect(text, pos, size);
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 QuestChallengePageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace questentry_impl;
  const u32 frame = hdr->frameId;
  QuestPage* p = Of<QuestPage>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const QuestTag* tag = FrameCreateParamAs<QuestTag>(msg);
      ASSERTMSG(tag && tag->type == QUEST_TYPE_CHALLENGE,
                "QUEST_TYPE_CHALLENGE == questTag.questType");
      if (!hdr->param || *hdr->param || !tag || tag->type != QUEST_TYPE_CHALLENGE)
        return 0;
      p = new QuestPage;
      p->frameId = frame;
      p->quest = tag->id;
      Store(hdr, p);
      FrameRegisterMessage(frame, UI_MSG_QUEST_DESCRIPTION);
      FrameCreate(frame, PAGE_LIST_STYLES, QUEST_PAGE_CHILD_TASKS, &CtlFrameListProc, nullptr,
                  nullptr);
      FrameCreate(frame, 0, QUEST_PAGE_CHILD_DESCRIPTION, &CtlTextMlProc, nullptr, nullptr);
      if (const u32 location =
              FrameCreate(frame, 0, QUEST_PAGE_CHILD_LOCATION, &CtlTextProc, nullptr, nullptr)) {
        const u32 color = LOCATION_COLOR;
        FrameSendMessage(location, CTLTEXT_MSG_SET_COLOR, const_cast<u32*>(&color), nullptr);
      }
      FillQuestPage(p);
      CharQuestDescription d{};
      if (!CharCliChallengeGetDescription(p->quest, &d))
        CharCliChallengeRequestDescription(p->quest);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete p;
      Store<QuestPage>(hdr, nullptr);
      return FrameCallBaseProc(hdr, msg, param);
  }
  if (!p)
    return FrameCallBaseProc(hdr, msg, param);
  switch (hdr->msgId) {
    case QUEST_PAGE_MSG_TAG:
      if (auto* out = static_cast<QuestTag*>(param))
        *out = QuestTag{QUEST_TYPE_CHALLENGE, p->quest};
      return 0;
    case UI_MSG_QUEST_DESCRIPTION:
      if (msg && *static_cast<const u32*>(msg) == p->quest) {
        CharQuestDescription d{};
        const bool set = CharCliChallengeGetDescription(p->quest, &d);
        ASSERTMSG(set, "set");
        if (set)
          FillQuestPage(p);
      }
      return 0;
    case FRAME_MSG_TEXT_STYLE: {
      // The text's size changed: decode the objectives again.
      CharQuestDescription d{};
      if (CharCliChallengeGetDescription(p->quest, &d) && d.objective && d.objective[0])
        FrameTextLoad(frame, d.objective, OBJECTIVES_REQUEST);
      return FrameCallBaseProc(hdr, msg, param);
    }
    case FRAME_MSG_TEXT_READY:
      if (const auto* ready = static_cast<const FrameTextReadyMsg*>(msg);
          ready && ready->requestId == OBJECTIVES_REQUEST) {
        FillObjectives(p, ready->text ? ready->text : u"");
        return 0;
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const float line = FrameGetLineHeight(frame);
        const float w = m->availWidth;
        const u32 location = FrameGetChild(frame, QUEST_PAGE_CHILD_LOCATION);
        float h = Height(FrameGetChild(frame, QUEST_PAGE_CHILD_TASKS), w);
        if (location && FrameIsShown(location))
          h += line + Height(location, w);
        h += line + Height(FrameGetChild(frame, QUEST_PAGE_CHILD_DESCRIPTION), w);
        m->outDims[0] = w;
        m->outDims[1] = h;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        const float line = FrameGetLineHeight(frame);
        float y = l->height;
        auto place = [&](u32 child) {
          const float h = Height(child, l->width);
          y -= h;
          const float pos[2] = {0, y}, size[2] = {l->width, h};
          FrameSetRect(child, pos, size);
          return h;
        };
        if (const u32 tasks = FrameGetChild(frame, QUEST_PAGE_CHILD_TASKS))
          place(tasks);
        y -= line;
        if (const u32 location = FrameGetChild(frame, QUEST_PAGE_CHILD_LOCATION);
            location && FrameIsShown(location)) {
          if (place(location) > 0)
            y -= line;
        }
        if (const u32 text = FrameGetChild(frame, QUEST_PAGE_CHILD_DESCRIPTION))
          place(text);
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 QuestMissionPageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace questentry_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const QuestTag* tag = FrameCreateParamAs<QuestTag>(msg);
      ASSERTMSG(tag && tag->type == QUEST_TYPE_MISSION, "QUEST_TYPE_MISSION == questTag.questType");
      CtlViewChild page = {0, &CtlFrameListProc, nullptr};
      FrameCreate(frame, VIEW_STYLES, QUEST_MISSION_PAGE_CHILD_VIEW, &UiCtlViewProc, &page,
                  nullptr);
      const u32 list = MissionList(frame);
      u32 it = 0;
      for (u32 entry; (entry = CharCliQuestMissionEnum(&it)) != CHAR_QUEST_NONE;) {
        CharQuestObjective o{};
        if (CharCliQuestMissionGet(entry, &o))
          AddObjective(list, entry, o.name, o.flags);
      }
      FrameRegisterMessage(frame, UI_MSG_QUEST_MISSION_ADDED);
      FrameRegisterMessage(frame, UI_MSG_QUEST_MISSION_COMPLETED);
      FrameRegisterMessage(frame, UI_MSG_QUEST_MISSION_TEXT);
      return 0;
    }
    case QUEST_PAGE_MSG_TAG:
      if (auto* out = static_cast<QuestTag*>(param))
        *out = QuestTag{QUEST_TYPE_MISSION, QUEST_ID_NONE};
      return 0;
    case UI_MSG_QUEST_MISSION_ADDED:
      if (const auto* m = static_cast<const UiMsgQuestObjective*>(msg)) {
        const u32 list = MissionList(frame);
        // A replaced entry comes again under its id: its line is made anew.
        if (list && CtlFrameListGetItemFrameId(list, m->entry))
          FrameSendMessage(list, CTL_FRAMELIST_MSG_REMOVE, FrameMsgValue(m->entry), nullptr);
        AddObjective(list, m->entry, m->text, m->flags);
        FrameInvalidateLayout(frame);
      }
      return 0;
    case UI_MSG_QUEST_MISSION_COMPLETED:
      if (msg)
        if (const u32 line =
                CtlFrameListGetItemFrameId(MissionList(frame), *static_cast<const u32*>(msg)))
          FrameSendMessage(line, QUEST_TASK_MSG_SET_DONE, FrameMsgValue(1), nullptr);
      return 0;
    case UI_MSG_QUEST_MISSION_TEXT:
      if (const auto* m = static_cast<const UiMsgQuestObjective*>(msg)) {
        CharQuestObjective o{};
        if (const u32 line = CtlFrameListGetItemFrameId(MissionList(frame), m->entry);
            line && CharCliQuestMissionGet(m->entry, &o) && o.name && o.name[0])
          FrameSendMessage(line, QUEST_TASK_MSG_SET_TEXT, const_cast<char16_t*>(o.name), nullptr);
      }
      return 0;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        const float avail[2] = {m->availWidth, m->availHeight};
        if (const u32 view = FrameGetChild(frame, QUEST_MISSION_PAGE_CHILD_VIEW))
          FrameMeasure(m->outDims, view, avail);
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        if (const u32 view = FrameGetChild(frame, QUEST_MISSION_PAGE_CHILD_VIEW)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
          FrameSetRect(view, pos, size);
        }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
