// The help guide (gmhelpguide.h).
#include "game/ui/game/gmhelpguide.h"

#include <algorithm>
#include <string>

#include "base/os/errdump/ederror.h"
#include "base/rtl/array.h"
#include "base/rtl/log.h"
#include "base/services/url.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlinstance.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextsel.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/framestate.h"
#include "engine/frame/frametext.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictldivider.h"
#include "game/ui/controls/uictlgroupheader.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/uiapi.h"
#include "game/ui/uictlweblink.h"
#include "game/uimsg/uimsg.h"

// Named after the file: the library's files compile in batches.
namespace gmhelpguide_impl {

// Which group types are expanded, for the rest of the run.
u32 s_groupOpenBits = (1u << HELP_ENTRY_GROUP_TYPES) - 1;

constexpr u32 TEXT_NO_KIND = 3;
constexpr u32 TEXT_NAME = 8;
constexpr u32 TEXT_MISSION_PAGE = 70139;
constexpr u32 TEXT_PROFESSION_PAGE = 70157;
constexpr u32 TEXT_SEARCH = 70138;
constexpr u32 TEXT_HEADING_GENERAL = 69096;
constexpr u32 TEXT_HEADING_GROUPS = 70163;
constexpr u32 URL_ID_WIKI_HOME = 20;
constexpr u32 URL_CHARS = 256;
constexpr u32 SEARCH_CHARS = 256;
constexpr u32 MAP_KINDS = 2;
constexpr u32 MISSION_TYPE_NO_HELP = 14;

constexpr u32 HEADER_TEXT[HELP_ENTRY_GROUP_TYPES] = {69095, 70159, 70160, 70161, 70162, 69096};
struct GeneralPage {
  u32 text;
  u32 urlId;
};
constexpr GeneralPage GENERAL_PAGES[] = {
    {69093, 4}, {69091, 5}, {70158, 19}, {69090, 3}, {91435, 39},
};
constexpr u32 GROUPS_ORDER[] = {0, 4, 3, 2, 1};

// Kind texts by mission type: {game map, outpost}.
struct KindRow {
  u32 type;
  u32 game, outpost;
};
constexpr KindRow KIND_TEXTS[] = {
    {0, 70143, 70144},  {1, 70150, 70151},  {2, 70145, 3},     {3, 70146, 3},
    {4, 3, 70147},      {5, 70148, 70149},  {6, 70148, 70149}, {7, 70148, 70149},
    {8, 70148, 70149},  {9, 70148, 70149},  {10, 3, 70152},    {11, 70153, 70154},
    {12, 70150, 70151}, {13, 3, 70155},     {15, 3, 70142},    {16, 70140, 70141},
    {18, 71286, 3},     {19, 3, 77604},     {20, 3, 3},
};

constexpr u32 SEARCH_BUTTON_STYLES = 0x20100;
constexpr u32 SEARCH_EDIT_STYLES = 0x100;
constexpr u32 SEPARATOR_STYLES = 0x2100;
constexpr u32 VIEW_STYLES = 0x20100;
constexpr u32 LIST_STYLES = 0x300;
constexpr u32 HEADING_STYLES = 0x80300;
constexpr u32 HEADING_TEXT_STYLE = 8;
constexpr u32 HEADER_STYLES = 0x300;
constexpr u32 LINK_STYLES = 0x1000;
constexpr float BUTTON_MIN_WIDTH = 100;
constexpr float GAP = 3;
constexpr float LIST_GAP = 12;
constexpr float GROUP_INDENT = 18;

template <typename T>
T* Of(const FrameMsgHeader* hdr) {
  return hdr->param ? reinterpret_cast<T*>(*hdr->param) : nullptr;
}

// ---- a group of links ---------------------------------------------------------------

struct Group {
  u32 frameId = 0;
  u32 type = 0;
  u32 nextCode = 0;
  u32 available = 0;
};

u32 List(const Group* g) {
  return FrameGetChild(g->frameId, GM_HELP_GROUP_CHILD_LIST);
}

std::u16string Caption(u32 link) {
  TArray<char16_t> text;
  FrameSendMessage(link, UI_WEB_LINK_MSG_GET_CAPTION, nullptr, &text);
  return text.Count() ? std::u16string(text.Ptr()) : std::u16string();
}

u32 SortByCaption(u32 a, u32 b) {
  return CtlTextSelectableCompare(Caption(a).c_str(), Caption(b).c_str()) > 0 ? 1 : 0;
}

void CountUp(Group* g) {
  if (g->available++ == 0)
    FrameNotify(g->frameId, 6, 1, 0);
}

void CountDown(Group* g) {
  ASSERTMSG(g->available, "m_availablePageCount");
  if (g->available && --g->available == 0)
    FrameNotify(g->frameId, 6, 0, 0);
}

// A link with the next code: its caption, then its target.
void AddLink(Group* g, const char16_t* caption, u32 setMsg, void* target) {
  const u32 list = List(g);
  if (!list)
    return;
  const u32 code = g->nextCode++;
  const u32 link = CtlFrameListAddItem(list, LINK_STYLES, code, &UiCtlWebLinkProc, nullptr);
  if (!link)
    return;
  FrameSendMessage(link, UI_WEB_LINK_MSG_SET_CAPTION, const_cast<char16_t*>(caption), nullptr);
  FrameSendMessage(link, setMsg, target, nullptr);
  u32 available = 0;
  FrameSendMessage(link, UI_WEB_LINK_MSG_GET_AVAILABLE, nullptr, &available);
  if (available)
    CountUp(g);
  CtlFrameListShowItem(list, code, available != 0);
}

void AddMission(Group* g, u32 mission, u32 mapKind) {
  const ConstMissionData* record = mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
  if (!record)
    return;
  const u32 kind = HelpGuideMissionKindText(record->type, mapKind);
  if (kind == TEXT_NO_KIND && !(record->type == 20 && mapKind == 1))
    LogPrintfAnsi(2,
                  "CHelpEntryGroupFrame::CreateEntryForWikiMission() ERROR: There's no type string "
                  "for missionId %u and missionMap (%u)",
                  mission, mapKind);
  const std::u16string name = TextEncode(record->name);
  const std::u16string kindText = TextEncode(kind);
  const std::u16string caption = TextEncodeParams(TEXT_MISSION_PAGE, TEXT_PARAM_CODED1,
                                                  name.c_str(), TEXT_PARAM_CODED1 + 1,
                                                  kindText.c_str());
  UiWebLinkMission target = {mission, mapKind};
  AddLink(g, caption.c_str(), UI_WEB_LINK_MSG_SET_MISSION, &target);
}

void AddSkill(Group* g, u32 skill) {
  const ConstSkillData* data = skill && skill < SKILLS ? ConstSkillGetData(skill) : nullptr;
  if (!data)
    return;
  const std::u16string caption = TextEncode(data->name);
  AddLink(g, caption.c_str(), UI_WEB_LINK_MSG_SET_SKILL, FrameMsgValue(skill));
}

void AddQuests(Group* g) {
  u32 it = 0;
  for (u32 quest; (quest = CharCliChallengeEnum(&it)) != CHAR_QUEST_NONE;) {
    CharQuestText text{};
    if (!CharCliChallengeGetText(quest, &text) || !text.name)
      continue;
    AddLink(g, text.name, UI_WEB_LINK_MSG_SET_CHALLENGE, FrameMsgValue(quest));
  }
  u32 mit = 0;
  if (CharCliQuestMissionEnum(&mit) != CHAR_QUEST_NONE) {
    const u32 mission = MissionCliGetMissionId();
    if (mission < MISSIONS)
      AddMission(g, mission, MissionCliGetMap() == 1 ? 1 : 0);
  }
}

void AddGuilds(Group* g) {
  std::vector<std::u16string> names;
  auto add = [&](const char16_t* name) {
    if (!name || !*name || std::find(names.begin(), names.end(), name) != names.end())
      return;
    names.push_back(name);
    const std::u16string caption = TextEncodeParams(TEXT_NAME, TEXT_PARAM_STR1, name);
    AddLink(g, caption.c_str(), UI_WEB_LINK_MSG_SET_GUILD, const_cast<char16_t*>(name));
  };
  for (const GuildAllianceEntry* e = GuildCliEnumAlliance(nullptr); e; e = GuildCliEnumAlliance(e))
    add(GuildCliGetName(e->guild));
  u32 cursor = 0;
  for (const GuildInvite* invite; (invite = GuildCliEnumInvites(&cursor));) {
    char16_t name[33] = {};
    std::copy(invite->guildName, invite->guildName + 32, name);
    add(name);
  }
}

void AddRecentSkills(Group* g) {
  const u32 agent = CharCliAgentGetControlled();
  u32 shown = 0;
  for (u32 skill : HelpGuideGetRecentSkills()) {
    if (shown >= HELP_RECENT_SKILLS_SHOWN)
      break;
    bool onBar = false;
    for (u32 key = 0; agent && key < 8 && !onBar; ++key) {
      u32 barSkill = 0, copy = 0;
      CharCliSkillBarGetSlot(agent, key, &barSkill, &copy);
      onBar = barSkill == skill;
    }
    if (onBar)
      continue;
    AddSkill(g, skill);
    ++shown;
  }
}

void AddCharacter(Group* g) {
  const u32 agent = CharCliAgentGetControlled();
  if (!agent)
    return;
  for (u32 profession :
       {CharCliAgentGetPrimaryProfession(agent), CharCliAgentGetSecondaryProfession(agent)}) {
    // 0 is none; a value past the table (a character the client has no
    // record of) names no profession.
    if (!profession || profession >= CHAR_PROFESSIONS)
      continue;
    const std::u16string name = TextEncode(ConstCharGetProfessionName(profession));
    const std::u16string caption =
        TextEncodeParams(TEXT_PROFESSION_PAGE, TEXT_PARAM_CODED1, name.c_str());
    AddLink(g, caption.c_str(), UI_WEB_LINK_MSG_SET_PROFESSION, FrameMsgValue(profession));
  }
  for (u32 key = 0; key < 8; ++key) {
    u32 skill = 0, copy = 0;
    CharCliSkillBarGetSlot(agent, key, &skill, &copy);
    if (skill)
      AddSkill(g, skill);
  }
}

void Build(Group* g) {
  if (const u32 list = List(g)) {
    for (u32 code = 0; code < g->nextCode; ++code) {
      const u32 link = CtlFrameListGetItemFrameId(list, code);
      if (!link)
        continue;
      u32 available = 0;
      FrameSendMessage(link, UI_WEB_LINK_MSG_GET_AVAILABLE, nullptr, &available);
      if (available)
        CountDown(g);
    }
    FrameSendMessage(list, CTL_FRAMELIST_MSG_CLEAR, nullptr, nullptr);
  }
  ASSERTMSG(g->available == 0, "m_availablePageCount == 0");
  g->available = 0;
  switch (g->type) {
    case 0:
      AddQuests(g);
      break;
    case 1:
      AddGuilds(g);
      break;
    case 2:
      for (const HelpRecentMission& m : HelpGuideGetRecentMissions())
        AddMission(g, m.mission, m.mapKind);
      break;
    case 3:
      AddRecentSkills(g);
      break;
    case 4:
      AddCharacter(g);
      break;
    case 5:
      for (const GeneralPage& page : GENERAL_PAGES)
        AddLink(g, TextEncode(page.text), UI_WEB_LINK_MSG_SET_URL, FrameMsgValue(page.urlId));
      break;
  }
  if (const u32 list = List(g); list && g->type <= 1)
    FrameSendMessage(list, CTL_FRAMELIST_MSG_SORT, nullptr, nullptr);
  FrameInvalidateLayout(g->frameId);
}

const u32 s_rebuildOn[][9] = {
    {UI_MSG_QUEST_ADDED, UI_MSG_QUEST_REMOVED, UI_MSG_QUEST_MISSION_ADDED},
    {UI_MSG_GUILD_ALLIANCE_ENTRY, UI_MSG_GUILD_ALLIANCE_REMOVE, UI_MSG_GUILD_ALLIANCE_CLEAR,
     UI_MSG_GUILD_OWN_GUILD, UI_MSG_GUILD_LEFT, UI_MSG_GUILD_ROSTER_LOADED, UI_MSG_GUILD_INVITE_ADD,
     UI_MSG_GUILD_INVITE_REMOVE},
    {UI_MSG_HELP_RECENT_MISSIONS},
    {UI_MSG_HELP_RECENT_SKILLS, UI_MSG_SKILLBAR_CHANGED},
    {UI_MSG_CHAR_PROFESSIONS_CHANGED, UI_MSG_SKILLBAR_CHANGED},
    {},
};

bool RebuildsOn(u32 type, u32 msgId, const void* msg) {
  if (type >= HELP_ENTRY_GROUP_TYPES)
    return false;
  for (u32 id : s_rebuildOn[type]) {
    if (!id || id != msgId)
      continue;
    // The skill bar and the professions only of the controlled character.
    if (msgId == UI_MSG_SKILLBAR_CHANGED || msgId == UI_MSG_CHAR_PROFESSIONS_CHANGED)
      return msg && *static_cast<const u32*>(msg) == CharCliAgentGetControlled();
    return true;
  }
  return false;
}

// ---- the page ------------------------------------------------------------------------

void AddGroup(u32 list, u32 styles, u32 type) {
  unsigned_ptr param = type;
  const u32 group = CtlFrameListAddItem(list, styles, type, &GmHelpGroupProc, &param);
  if (!group)
    return;
  u32 pages = 0;
  FrameSendMessage(group, GM_HELP_GROUP_MSG_HAS_PAGES, nullptr, &pages);
  CtlFrameListShowItem(list, type, pages != 0);
}

float Height(u32 frame, float width) {
  return CtlMeasuredHeight(frame, width, 100000);
}

void Search(u32 dialog) {
  char16_t text[SEARCH_CHARS] = {};
  if (const u32 edit = FrameGetChild(dialog, GM_HELP_CHILD_SEARCH_EDIT))
    CtlEditGetText(edit, SEARCH_CHARS, text);
  char url[URL_CHARS] = {};
  if (text[0])
    UrlBuildSearch(text, URL_CHARS, url);
  else
    UrlGet(URL_ID_WIKI_HOME, URL_CHARS, url);
  UiLaunchUrl(url);
}

}  // namespace gmhelpguide_impl

u32 HelpGuideMissionKindText(u32 type, u32 mapKind) {
  using namespace gmhelpguide_impl;
  ASSERTMSG(mapKind < MAP_KINDS, "missionMap < 2");
  for (const KindRow& row : KIND_TEXTS)
    if (row.type == type)
      return mapKind == 1 ? row.game : row.outpost;
  return TEXT_NO_KIND;
}

// ---- the dialog ----------------------------------------------------------------------

u32 GmHelpGuideProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmhelpguide_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      if (const u32 button = FrameCreate(frame, SEARCH_BUTTON_STYLES, GM_HELP_CHILD_SEARCH_BUTTON,
                                         &UiCtlBtnProc, const_cast<char16_t*>(TextEncode(TEXT_SEARCH)),
                                         nullptr)) {
        FrameSetClassFlags(button, &UiCtlBtnProc, 1, 0);
        CtlBtnSetCodedText(button, TextEncode(TEXT_SEARCH));
      }
      FrameCreate(frame, SEARCH_EDIT_STYLES, GM_HELP_CHILD_SEARCH_EDIT, &UiCtlEditProc, nullptr,
                  nullptr);
      FrameCreate(frame, SEPARATOR_STYLES, GM_HELP_CHILD_SEPARATOR, &UiCtlDividerProc, nullptr,
                  nullptr);
      CtlViewChild page = {0, &GmHelpGuidePageProc, nullptr};
      FrameCreate(frame, VIEW_STYLES, GM_HELP_CHILD_VIEW, &UiCtlViewProc, &page, nullptr);
      return 0;
    }
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg)) {
        if (n->childId == GM_HELP_CHILD_SEARCH_EDIT && n->notifyId == 9) {
          if (const u32 button = FrameGetChild(frame, GM_HELP_CHILD_SEARCH_BUTTON))
            FrameSendMessage(button, CTLBTN_MSG_CLICK, nullptr, nullptr);
          return 0;
        }
        if (n->childId == GM_HELP_CHILD_SEARCH_BUTTON && n->notifyId == CTLBTN_NOTIFY_CLICK) {
          Search(frame);
          return 0;
        }
      }
      break;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        const u32 button = FrameGetChild(frame, GM_HELP_CHILD_SEARCH_BUTTON);
        const u32 edit = FrameGetChild(frame, GM_HELP_CHILD_SEARCH_EDIT);
        float bsize[2] = {0, 0}, esize[2] = {0, 0}, ssize[2] = {0, 0};
        if (button)
          FrameMeasureDefault(bsize, button);
        bsize[0] = std::max(bsize[0], BUTTON_MIN_WIDTH);
        if (edit)
          FrameMeasureDefault(esize, edit);
        const float top = l->height;
        if (button) {
          const float pos[2] = {l->width - bsize[0], top - bsize[1]};
          FrameSetRect(button, pos, bsize);
        }
        if (edit) {
          const float w = std::max(0.0f, l->width - bsize[0] - GAP);
          const float pos[2] = {0, top - bsize[1] + (bsize[1] - esize[1]) / 2};
          const float size[2] = {w, esize[1]};
          FrameSetRect(edit, pos, size);
        }
        float y = top - bsize[1];
        if (const u32 line = FrameGetChild(frame, GM_HELP_CHILD_SEPARATOR)) {
          FrameMeasureDefault(ssize, line);
          y -= ssize[1];
          const float pos[2] = {0, y}, size[2] = {l->width, ssize[1]};
          FrameSetRect(line, pos, size);
        }
        if (const u32 view = FrameGetChild(frame, GM_HELP_CHILD_VIEW)) {
          const float pos[2] = {0, 0}, size[2] = {l->width, std::max(0.0f, y)};
          FrameSetRect(view, pos, size);
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmHelpGuidePageProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmhelpguide_impl;
  const u32 frame = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 general =
          FrameCreate(frame, LIST_STYLES, GM_HELP_PAGE_CHILD_GENERAL, &CtlFrameListProc, nullptr,
                      nullptr);
      const u32 groups =
          FrameCreate(frame, LIST_STYLES, GM_HELP_PAGE_CHILD_GROUPS, &CtlFrameListProc, nullptr,
                      nullptr);
      for (auto [child, text] : {std::pair{GM_HELP_PAGE_CHILD_HEADING_GENERAL, TEXT_HEADING_GENERAL},
                                 std::pair{GM_HELP_PAGE_CHILD_HEADING_GROUPS, TEXT_HEADING_GROUPS}})
        if (const u32 heading = FrameCreate(frame, HEADING_STYLES, child, &CtlTextProc, nullptr,
                                            nullptr)) {
          FrameSetTextStyle(heading, HEADING_TEXT_STYLE);
          CtlTextSetCodedText(heading, TextEncode(text));
        }
      if (general)
        AddGroup(general, 0, 5);
      if (groups)
        for (u32 type : GROUPS_ORDER)
          AddGroup(groups, GM_HELP_GROUP_STYLE_HEADER, type);
      return 0;
    }
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg);
          n && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM && n->param &&
          (n->childId == GM_HELP_PAGE_CHILD_GENERAL || n->childId == GM_HELP_PAGE_CHILD_GROUPS)) {
        const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
        if (inner->notifyId == 6) {
          CtlFrameListShowItem(n->frameId, inner->childId, inner->value != 0);
          FrameInvalidateLayout(frame);
        }
        return 0;
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims) {
        float h = LIST_GAP;
        for (u32 child : {GM_HELP_PAGE_CHILD_HEADING_GENERAL, GM_HELP_PAGE_CHILD_GENERAL,
                          GM_HELP_PAGE_CHILD_HEADING_GROUPS, GM_HELP_PAGE_CHILD_GROUPS})
          h += Height(FrameGetChild(frame, child), m->availWidth);
        m->outDims[0] = m->availWidth;
        m->outDims[1] = h;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg)) {
        float y = l->height;
        for (u32 child : {GM_HELP_PAGE_CHILD_HEADING_GENERAL, GM_HELP_PAGE_CHILD_GENERAL,
                          GM_HELP_PAGE_CHILD_HEADING_GROUPS, GM_HELP_PAGE_CHILD_GROUPS}) {
          if (child == GM_HELP_PAGE_CHILD_HEADING_GROUPS)
            y -= LIST_GAP;
          const u32 f = FrameGetChild(frame, child);
          const float h = Height(f, l->width);
          y -= h;
          if (f) {
            const float pos[2] = {0, y}, size[2] = {l->width, h};
            FrameSetRect(f, pos, size);
          }
        }
      }
      return 0;
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GmHelpGroupProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  using namespace gmhelpguide_impl;
  const u32 frame = hdr->frameId;
  Group* g = Of<Group>(hdr);
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const auto* type = FrameCreateParamAs<unsigned_ptr>(msg);
      ASSERTMSG(type && *type < HELP_ENTRY_GROUP_TYPES, "m_groupType < HELP_ENTRY_GROUP_TYPES");
      if (!hdr->param || *hdr->param || !type || *type >= HELP_ENTRY_GROUP_TYPES)
        return 0;
      g = new Group;
      g->frameId = frame;
      g->type = u32(*type);
      *hdr->param = reinterpret_cast<unsigned_ptr>(g);
      const bool open = (s_groupOpenBits >> g->type) & 1;
      if (hdr->styles & GM_HELP_GROUP_STYLE_HEADER)
        if (const u32 header = FrameCreate(frame, HEADER_STYLES, GM_HELP_GROUP_CHILD_HEADER,
                                           &UiCtlGroupHeaderProc,
                                           const_cast<char16_t*>(TextEncode(HEADER_TEXT[g->type])),
                                           nullptr)) {
          FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_OPEN, FrameMsgValue(open ? 1 : 0),
                           nullptr);
          FrameSendMessage(header, UI_GROUP_HEADER_MSG_SET_NAME,
                           const_cast<char16_t*>(TextEncode(HEADER_TEXT[g->type])), nullptr);
        }
      if (const u32 list = FrameCreate(frame, LIST_STYLES, GM_HELP_GROUP_CHILD_LIST,
                                       &CtlFrameListProc, nullptr, nullptr)) {
        FrameShow(list, open || !(hdr->styles & GM_HELP_GROUP_STYLE_HEADER));
        if (g->type <= 1)
          FrameSendMessage(list, CTL_FRAMELIST_MSG_SET_SORT,
                           reinterpret_cast<void*>(&SortByCaption), nullptr);
      }
      Build(g);
      for (u32 id : s_rebuildOn[g->type])
        if (id)
          FrameRegisterMessage(frame, id);
      return 0;
    }
    case FRAME_MSG_DESTROY:
      delete g;
      if (hdr->param)
        *hdr->param = 0;
      return 0;
    case GM_HELP_GROUP_MSG_HAS_PAGES: {
      auto* out = static_cast<u32*>(param);
      ASSERTMSG(out, "pagesAreAvailable");
      if (out)
        *out = g && g->available ? 1 : 0;
      return 0;
    }
    case FRAME_MSG_NOTIFY:
      if (const auto* n = static_cast<const FrameNotifyRecord*>(msg); n && g) {
        if (n->childId == GM_HELP_GROUP_CHILD_HEADER && n->notifyId == UI_GROUP_HEADER_NOTIFY_OPEN) {
          const bool open = n->value != 0;
          if (const u32 list = List(g))
            FrameShow(list, open);
          s_groupOpenBits = open ? s_groupOpenBits | (1u << g->type)
                                 : s_groupOpenBits & ~(1u << g->type);
          FrameInvalidateLayout(frame);
          if (const u32 parent = FrameGetParent(frame))
            FrameInvalidateLayout(parent);
          return 0;
        }
        if (n->childId == GM_HELP_GROUP_CHILD_LIST && n->notifyId == CTL_FRAMELIST_NOTIFY_ITEM &&
            n->param) {
          const auto* inner = reinterpret_cast<const FrameNotifyRecord*>(n->param);
          if (inner->notifyId == 6) {
            if (inner->value)
              CountUp(g);
            else
              CountDown(g);
            CtlFrameListShowItem(List(g), inner->childId, inner->value != 0);
          } else if (inner->notifyId == UI_WEB_LINK_NOTIFY_DECODED && inner->value == 0 &&
                     g->type <= 1) {
            FrameSendMessage(List(g), CTL_FRAMELIST_MSG_SORT_ITEM, FrameMsgValue(inner->childId),
                             nullptr);
          }
          return 0;
        }
      }
      break;
    case FRAME_MSG_MEASURE:
      if (auto* m = static_cast<FrameMeasureMsg*>(msg); m && m->outDims && g) {
        float h = Height(FrameGetChild(frame, GM_HELP_GROUP_CHILD_HEADER), m->availWidth);
        h += Height(List(g), std::max(0.0f, m->availWidth - GROUP_INDENT));
        m->outDims[0] = m->availWidth;
        m->outDims[1] = h;
      }
      return 0;
    case FRAME_MSG_LAYOUT:
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg); l && g) {
        float y = l->height;
        if (const u32 header = FrameGetChild(frame, GM_HELP_GROUP_CHILD_HEADER)) {
          const float h = Height(header, l->width);
          y -= h;
          const float pos[2] = {0, y}, size[2] = {l->width, h};
          FrameSetRect(header, pos, size);
        }
        if (const u32 list = List(g)) {
          const float w = std::max(0.0f, l->width - GROUP_INDENT);
          const float h = Height(list, w);
          const float pos[2] = {GROUP_INDENT, y - h}, size[2] = {w, h};
          FrameSetRect(list, pos, size);
        }
      }
      return 0;
    default:
      if (g && RebuildsOn(g->type, hdr->msgId, msg)) {
        Build(g);
        return 0;
      }
      break;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
