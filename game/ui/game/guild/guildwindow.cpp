// The guild window: the floating dialog, its navigation (name, travel
// button, status line, four pages) and the page of incoming invitations.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/os/errdump/ederror.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frametext.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextml.h"
#include "engine/text/text.h"
#include "game/const/const.h"
#include "game/guild/cli/guildcli.h"
#include "game/mission/missioncli.h"
#include "game/ui/controls/uictlskin.h"
#include "game/ui/game/context/gmmodulectx.h"
#include "game/ui/game/guild/guild.h"
#include "game/ui/uiapi.h"
#include "game/uimsg/uimsg.h"

namespace guildwindow_impl {

constexpr u32 STYLE_CONTENT = 128;
constexpr u32 STYLE_TITLE = 0x84000;
constexpr u32 STYLE_TRAVEL = 0x20000;
constexpr u32 STYLE_PAGES = 0x2200;  // fills its host, which the form places
constexpr u32 STYLE_PLAIN = 0x80000;
constexpr u32 COLOR_TITLE = 0xFFFFEAB8;
constexpr u32 MAP_TYPE_HALL = 4;
constexpr u32 WORLD_NO_HALLS = 1;
constexpr u32 FACTION_NONE = 4;
constexpr u32 TEXT_UNRANKED = 537;

u32 GuildPagesHostProc(const FrameMsgHeader* hdr, void* msg, void* param);

struct Page {
  u32 label;
  FrameProc proc;
};
const Page PAGES[GUILD_PAGES] = {
    {535, &GuildRosterProc},
    {536, &GuildStatusProc},
    {534, &GuildInviteIncomingProc},
    {533, &GuildAllianceProc},
};

void FillChild(u32 frame, const FrameLayoutMsg* l, u32 child) {
  if (!l)
    return;
  const float pos[2] = {0, 0}, size[2] = {l->width, l->height};
  if (const u32 c = FrameGetChild(frame, child))
    FrameSetRect(c, pos, size);
}

void BuildContent(u32 frame) {
  if (const u32 old = FrameGetChild(frame, GUILD_CHILD_CONTENT))
    FrameDestroy(old);
  if (!GuildCliIsRosterLoaded())
    return;
  FrameCreate(frame, STYLE_CONTENT, GUILD_CHILD_CONTENT,
              GuildCliGetGuildId() ? &GuildNavProc : &GuildInviteIncomingProc, nullptr, nullptr);
  FrameInvalidateLayout(frame);
}

// ---- the navigation ----

void SetTitle(u32 nav) {
  const char16_t* name = GuildCliGetName(0);
  const char16_t* tag = GuildCliGetTag(0);
  CtlTextSetCodedText(FrameGetChild(nav, GUILD_NAV_CHILD_TITLE),
                      TextEncodeParams(510, TEXT_PARAM_STR1, name ? name : u"",
                                       TEXT_PARAM_STR1 + 1, tag ? tag : u""));
}

void UpdateTravel(u32 nav, u32 features) {
  const u32 button = FrameGetChild(nav, GUILD_NAV_CHILD_TRAVEL);
  FrameShow(button, features >= GUILD_FEATURES_HALL && GuildHallTravelAllowed());
  FrameSendMessage(button, CTLBTN_MSG_SET_CODED_TEXT,
                   const_cast<char16_t*>(TextEncode(GuildCanLeaveHall() ? 512 : 511)), nullptr);
}

void UpdateStatus(u32 nav) {
  CtlTextMlSetCodedText(FrameGetChild(nav, GUILD_NAV_CHILD_STATUS), GuildStatusLineText().c_str());
}

void NavCreate(u32 nav) {
  const u32 title = FrameCreate(nav, STYLE_TITLE, GUILD_NAV_CHILD_TITLE, &CtlTextProc, nullptr,
                                u"TxtGuild");
  u32 color = COLOR_TITLE;
  FrameSendMessage(title, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
  FrameSetTextStyle(title, 8);
  SetTitle(nav);
  const u32 travel = FrameCreate(nav, STYLE_TRAVEL, GUILD_NAV_CHILD_TRAVEL, &UiCtlBtnProc,
                                 const_cast<char16_t*>(TextEncode(511)), u"BtnTravel");
  FrameSetLayer(travel, 1);
  FrameCreate(nav, 0, GUILD_NAV_CHILD_STATUS, &CtlTextMlProc, nullptr, u"TxtStatus");
  // The pages fill a host frame the form places below the status line.
  const u32 host = FrameCreate(nav, 0, GUILD_NAV_CHILD_PAGES, &GuildPagesHostProc, nullptr,
                               u"Pages");
  const u32 pages = FrameCreate(host, STYLE_PAGES, 0, &UiCtlPageProc, nullptr, nullptr);
  for (u32 i = 0; i < GUILD_PAGES; ++i)
    CtlPageAddPage(pages, TextEncode(PAGES[i].label), 0, s32(i), PAGES[i].proc, nullptr);
  const GuildContext* c = GuildContextGet();
  const u32 selected = c && c->selectedPage < GUILD_PAGES ? c->selectedPage : 0;
  FrameSendMessage(pages, CTL_PAGE_MSG_SHOW_PAGE, FrameMsgValue(selected), nullptr);
  for (u32 id : {UI_MSG_GUILD_INFO_FULL, UI_MSG_GUILD_INFO, UI_MSG_GUILD_ALLIANCE_ENTRY,
                 UI_MSG_GUILD_ALLIANCE_REMOVE, UI_MSG_GUILD_STATUS, UI_MSG_GUILD_FACTION,
                 UI_MSG_GUILD_FEATURES, UI_MSG_GUILD_VALUE_A, UI_MSG_GUILD_VALUE_B,
                 UI_MSG_GUILD_REFRESH})
    FrameRegisterMessage(nav, id);
  UpdateTravel(nav, GuildCliGetFeatures(0));
  UpdateStatus(nav);
}

// The pages' host passes the pages' notifications on as its own.
u32 GuildPagesHostProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_LAYOUT) {
    const u32 result = FrameCallBaseProc(hdr, msg, param);
    FillChild(hdr->frameId, static_cast<const FrameLayoutMsg*>(msg), 0);
    return result;
  }
  if (hdr->msgId == FRAME_MSG_NOTIFY) {
    const auto* n = static_cast<const FrameNotifyRecord*>(msg);
    if (n && n->notifyId >= FRAME_NOTIFY_EX && FrameGetParent(n->frameId) == hdr->frameId) {
      FrameNotify(hdr->frameId, n->notifyId, n->value, n->param);
      return 0;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

// The name and the travel button on one line at the top, the status line
// under them, the pages filling the rest.
void NavLayout(u32 nav, float width, float height) {
  auto place = [](u32 child, float x, float yTop, float w, float h) {
    const float pos[2] = {x, yTop - h}, size[2] = {std::max(w, 0.0f), std::max(h, 0.0f)};
    if (child)
      FrameSetRect(child, pos, size);
  };
  const float line = FrameGetLineHeight(nav);
  const u32 travel = FrameGetChild(nav, GUILD_NAV_CHILD_TRAVEL);
  float tw = 0, measured[2] = {};
  if (travel && FrameIsShown(travel)) {
    const float avail[2] = {width, height};
    FrameMeasure(measured, travel, avail);
    tw = std::max(measured[0], 120.0f);
  }
  const float top = std::max(line + 8, measured[1]);
  place(travel, width - tw - 4, height - 2, tw, top - 4);
  place(FrameGetChild(nav, GUILD_NAV_CHILD_TITLE), 8, height - 4, width - tw - 16, line + 4);
  const float status = 2 * line + 4;
  place(FrameGetChild(nav, GUILD_NAV_CHILD_STATUS), 8, height - top, width - 16, status);
  place(FrameGetChild(nav, GUILD_NAV_CHILD_PAGES), 0, height - top - status, width,
        height - top - status);
}

void Travel(u32 nav) {
  if (!GuildCanLeaveHall()) {
    u8 key[16] = {};
    if (const u8* own = GuildCliGetOwnGuildGuid())
      std::memcpy(key, own, 16);
    FrameBroadcastMessage(UI_MSG_GUILD_HALL_TRAVEL, key, nullptr);
  } else {
    FrameBroadcastMessage(UI_MSG_GUILD_HALL_LEAVE, nullptr, nullptr);
  }
  if (FrameIsValid(nav))
    FrameEnable(FrameGetChild(nav, GUILD_NAV_CHILD_TRAVEL), false);
}

}  // namespace guildwindow_impl

using namespace guildwindow_impl;

u32 GuildNavPages(u32 nav) {
  const u32 host = nav ? FrameGetChild(nav, GUILD_NAV_CHILD_PAGES) : 0;
  return host ? FrameGetChild(host, 0) : 0;
}

bool GuildHallTravelAllowed() {
  u32 world = MissionCliGetMapWorld();
  if (MissionCliIsObserver()) {
    const ConstMissionData* home = ConstMissionGetData(MissionCliGetHomeMissionId());
    world = home ? home->world : 0;
  }
  return world != WORLD_NO_HALLS;
}

bool GuildCanLeaveHall() {
  return MissionCliGetMapType() == MAP_TYPE_HALL && !GuildCliIsGuildHallOwner(0);
}

std::u16string GuildStatusLineText() {
  u32 side = FACTION_NONE, points = 0;
  GuildCliGetFactionPoints(&side, &points);
  const std::u16string territory = TextEncode(UiGetTerritoryTextId(s32(GuildCliGetCountry(0))));
  const u32 faction = GuildCliGetFaction(0);
  const std::u16string factionText =
      faction ? std::u16string(TextEncodeParams(4, TEXT_PARAM_NUM1, faction))
              : std::u16string(TextEncode(TEXT_UNRANKED));
  const std::u16string sideText = side == FACTION_NONE
                                      ? std::u16string(TextEncode(TEXT_UNRANKED))
                                      : std::u16string(TextEncode(ConstCharGetFaction(side)));
  return TextEncodeParams(31242, TEXT_PARAM_NUM1, GuildCliGetFactionRank(0), TEXT_PARAM_NUM1 + 1,
                          points, TEXT_PARAM_NUM1 + 2, GuildCliGetStatus(0), TEXT_PARAM_CODED1,
                          territory.c_str(), TEXT_PARAM_CODED1 + 1, factionText.c_str(),
                          TEXT_PARAM_CODED1 + 2, sideText.c_str());
}

u32 GuildFrameProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      GuildTransactionMgrCreate();
      for (u32 id : {UI_MSG_GUILD_OWN_GUILD, UI_MSG_GUILD_LEFT, UI_MSG_GUILD_ROSTER_LOADED,
                     UI_MSG_GUILD_TRANSACTION})
        FrameRegisterMessage(hdr->frameId, id);
      BuildContent(hdr->frameId);
      return result;
    }
    case FRAME_MSG_DESTROY:
      GuildTransactionMgrDestroy();
      break;
    case UI_MSG_GUILD_OWN_GUILD:
    case UI_MSG_GUILD_LEFT:
    case UI_MSG_GUILD_ROSTER_LOADED:
      BuildContent(hdr->frameId);
      return 0;
    case UI_MSG_GUILD_TRANSACTION:
      GuildTransactionMgrComplete(msg);
      return 0;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      FillChild(hdr->frameId, static_cast<const FrameLayoutMsg*>(msg), GUILD_CHILD_CONTENT);
      return result;
    }
    case FRAME_MSG_MEASURE: {
      auto* m = static_cast<FrameMeasureMsg*>(msg);
      const u32 content = FrameGetChild(hdr->frameId, GUILD_CHILD_CONTENT);
      if (m && m->outDims && content) {
        const float avail[2] = {m->availWidth, m->availHeight};
        FrameMeasure(m->outDims, content, avail);
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildNavProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  const u32 nav = hdr->frameId;
  switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      NavCreate(nav);
      return result;
    }
    case UI_MSG_GUILD_ALLIANCE_ENTRY:
    case UI_MSG_GUILD_ALLIANCE_REMOVE:
    case UI_MSG_GUILD_INFO_FULL:
    case UI_MSG_GUILD_INFO:
    case UI_MSG_GUILD_STATUS:
    case UI_MSG_GUILD_FACTION:
    case UI_MSG_GUILD_VALUE_A:
    case UI_MSG_GUILD_VALUE_B:
      UpdateStatus(nav);
      return 0;
    case UI_MSG_GUILD_FEATURES: {
      u32 words[2] = {};
      if (msg)
        std::memcpy(words, msg, sizeof(words));
      if (words[0] == GuildCliGetGuildId())
        UpdateTravel(nav, words[1]);
      return 0;
    }
    case UI_MSG_GUILD_REFRESH:
      UpdateTravel(nav, GuildCliGetFeatures(0));
      SetTitle(nav);
      UpdateStatus(nav);
      return 0;
    case FRAME_MSG_LAYOUT: {
      const u32 result = FrameCallBaseProc(hdr, msg, param);
      if (const auto* l = static_cast<const FrameLayoutMsg*>(msg))
        NavLayout(nav, l->width, l->height);
      return result;
    }
    case FRAME_MSG_NOTIFY: {
      const auto* n = static_cast<const FrameNotifyRecord*>(msg);
      if (!n || FrameGetParent(n->frameId) != nav)
        break;
      if (n->childId == GUILD_NAV_CHILD_TRAVEL && n->notifyId == 6) {
        Travel(nav);
        return 0;
      }
      if (n->childId == GUILD_NAV_CHILD_PAGES && n->notifyId == CTL_PAGE_NOTIFY_CHOSEN) {
        if (GuildContext* c = GuildContextGet(); c && n->value < GUILD_PAGES)
          c->selectedPage = n->value;
        return 0;
      }
      break;
    }
  }
  return FrameCallBaseProc(hdr, msg, param);
}

u32 GuildInviteIncomingProc(const FrameMsgHeader* hdr, void* msg, void* param) {
  if (hdr->msgId == FRAME_MSG_CREATE) {
    const u32 result = FrameCallBaseProc(hdr, msg, param);
    const u32 frame = hdr->frameId;
    u32 guest = 1;
    FrameCreate(frame, 0, GUILD_INCOMING_CHILD_GUEST, &GuildInvitationListProc, &guest,
                u"InviteGuest");
    const bool guilded = GuildCliGetGuildId() != 0;
    if (!guilded) {
      const u32 title = FrameCreate(frame, STYLE_PLAIN, GUILD_INCOMING_CHILD_CREATE_TITLE,
                                    &CtlTextProc, nullptr, u"TxtCreateTitle");
      CtlTextSetCodedText(title, TextEncode(526));
      FrameSetTextStyle(title, 8);
      u32 color = COLOR_TITLE;
      FrameSendMessage(title, CTLTEXT_MSG_SET_COLOR, &color, nullptr);
      const u32 text = FrameCreate(frame, STYLE_PLAIN, GUILD_INCOMING_CHILD_CREATE_TEXT,
                                   &CtlTextProc, nullptr, u"TxtCreate");
      CtlTextSetCodedText(text, TextEncode(527));
      u32 member = 2;
      FrameCreate(frame, 0, GUILD_INCOMING_CHILD_MEMBER, &GuildInvitationListProc, &member,
                  u"InviteMember");
    }
    FrameSetForm(frame, guilded ? u"GuildInviteIncoming-Guilded" : u"GuildInviteIncoming-Unguilded");
    return result;
  }
  return FrameCallBaseProc(hdr, msg, param);
}
