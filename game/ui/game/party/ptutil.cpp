// Shared helpers of the party windows (see ptutil.h).
#include "game/ui/game/party/ptutil.h"

#include <cstring>

#include "base/os/errdump/ederror.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/agentview/avapi.h"
#include "game/char/charcli.h"
#include "game/const/const.h"
#include "game/const/schema/consttables.h"
#include "game/mission/missioncli.h"
#include "game/party/cli/partycli.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"

namespace {

constexpr u32 SEARCH_TYPE_ORDER[PT_SEARCH_TYPES] = {1, 2, 0, 4, 3};
constexpr u32 SEARCH_TYPE_TEXTS[PT_SEARCH_TYPES] = {57782, 57784, 57785, 57786, 57833};
constexpr u32 TEXT_NONE = 100298;
constexpr u32 TEXT_TEAM_WITH_OWNER = 2655;

constexpr u32 PARTY_MESSAGES[] = {
    UI_MSG_PARTY_HENCHMAN_ADD, UI_MSG_PARTY_HENCHMAN_REMOVE, UI_MSG_PARTY_HENCHMEN_CLEAR,
    UI_MSG_PARTY_HERO_ADD,     UI_MSG_PARTY_HERO_REMOVE,     UI_MSG_PARTY_PLAYER_ADD,
    UI_MSG_PARTY_PLAYER_REMOVE, UI_MSG_PARTY_EXTRA_MEMBERS,
};

constexpr u32 ENTRY_STYLE_PLATE = 0x468000;
constexpr u32 ENTRY_STYLE_PLATE_COMPACT = 0x469000;
constexpr u32 ENTRY_STYLE_2000 = 0x100000;
constexpr u32 ENTRY_STYLE_4000 = 0x200000;

constexpr u32 MAP_TYPE_QUEUE = 4;
constexpr u32 MAP_TYPE_QUEUE_RANKED = 15;
constexpr u32 MAP_TYPE_BITS = 32;
constexpr u32 TERRITORY_WITH_LANGUAGES = 2;

}  // namespace

u32 PtPartyCount(u32 party) {
  return PtPartyCountNoHenchmen(party) + PartyCliGetHenchmanCount(party);
}

u32 PtPartyCountNoHenchmen(u32 party) {
  return PartyCliGetPlayerCount(party) + PartyCliGetHeroCount(party) +
         PartyCliGetExtraMemberCount(party);
}

const ConstMissionData* PtCurrentMission() {
  const u32 mission = MissionCliGetMissionId();
  return mission < MISSIONS ? ConstMissionGetData(mission) : nullptr;
}

u32 PtMissionPartySize() {
  const ConstMissionData* record = PtCurrentMission();
  return record ? record->partySize : 0;
}

u32 PtSearchTypeByIndex(u32 index) {
  return index < PT_SEARCH_TYPES ? SEARCH_TYPE_ORDER[index] : PT_SEARCH_TYPE_END;
}

s32 PtSearchTypeIndex(u32 type) {
  for (u32 i = 0; i < PT_SEARCH_TYPES; ++i) {
    if (SEARCH_TYPE_ORDER[i] == type)
      return s32(i);
  }
  return -1;
}

u32 PtSearchTypeText(u32 type) {
  return type < PT_SEARCH_TYPES ? SEARCH_TYPE_TEXTS[type] : TEXT_NONE;
}

bool PtIsPartyMessage(u32 msgId) {
  for (const u32 id : PARTY_MESSAGES) {
    if (id == msgId)
      return true;
  }
  return false;
}

void PtRegisterPartyMessages(u32 frame) {
  for (const u32 id : PARTY_MESSAGES)
    FrameRegisterMessage(frame, id);
}

u32 PtMsgWord(const void* msg, u32 index) {
  u32 w = 0;
  std::memcpy(&w, static_cast<const u8*>(msg) + index * 4, 4);
  return w;
}

const void* PtPartyRecordFor(const void* msg, u32 party) {
  const auto* m = static_cast<const UiMsgPartyRecord*>(msg);
  return m && m->party == party ? m->record : nullptr;
}

void PtFitWindow(u32 window, u32 minWidth, float minHeight) {
  const u32 def[2] = {minWidth, u32(minHeight + 0.5f)};
  FrameSetDefSize(window, def);
  float rect[4] = {0, 0, 0, 0};
  FrameGetRect(rect, window);
  const float w = rect[2] - rect[0];
  if (w <= 0)
    return;
  float dims[2] = {0, 0};
  const float avail[2] = {w, 0};
  FrameMeasure(dims, window, avail);
  const float pos[2] = {rect[0], rect[1]};
  const float size[2] = {dims[0] > float(minWidth) ? dims[0] : float(minWidth),
                         dims[1] > minHeight ? dims[1] : minHeight};
  FrameSetRect(window, pos, size);
}

bool PtHeroKeyIdsValid(u32 player, u32 heroAgent) {
  return player < PT_HERO_KEY_LIMIT && heroAgent < PT_HERO_KEY_LIMIT;
}

u32 PtHeroKey(u32 player, u32 heroAgent) {
  ASSERTMSG(PtHeroKeyIdsValid(player, heroAgent), "hero key ids");
  return (player << 16) | (heroAgent & 0xFFFF);
}

void PtHeroKeySplit(u32 key, u32* player, u32* heroAgent) {
  if (player)
    *player = key >> 16;
  if (heroAgent)
    *heroAgent = key & 0xFFFF;
}

std::u16string PtLeaderName(u32 party) {
  const PartyPlayer* leader = PartyCliGetPlayer(party, 0);
  if (!leader)
    return {};
  const char16_t* name = CharCliPlayerGetName(leader->player);
  return name ? name : u"";
}

std::u16string PtTeamDisplayName(u32 party) {
  const char16_t* name = MissionCliGetTeamName(party);
  const std::u16string team = name ? name : u"";
  const u32 owner = MissionCliGetTeamOwnerValue(party);
  if (!owner)
    return team;
  const char16_t* coded = TextEncodeParams(TEXT_TEAM_WITH_OWNER, TEXT_PARAM_NUM1, owner,
                                           TEXT_PARAM_CODED1, team.c_str());
  return coded ? coded : team;
}

u32 PtEntryStyles(u32 rosterFrame) {
  u32 styles = FrameTestStyles(rosterFrame, PT_ROSTER_STYLE_COMPACT) ? ENTRY_STYLE_PLATE_COMPACT
                                                                      : ENTRY_STYLE_PLATE;
  if (FrameTestStyles(rosterFrame, PT_ROSTER_STYLE_2000))
    styles |= ENTRY_STYLE_2000;
  if (FrameTestStyles(rosterFrame, PT_ROSTER_STYLE_4000))
    styles |= ENTRY_STYLE_4000;
  return styles;
}

bool PtMapIsFormation() {
  return !(MissionCliGetMapFlags() & PT_MAP_FLAG_NO_FORMATION);
}

bool PtMapIsQueueOutpost() {
  if (MissionCliGetMap() != MISSION_MAP_OUTPOST)
    return false;
  const u32 type = MissionCliGetMapType();
  return type == MAP_TYPE_QUEUE || type == MAP_TYPE_QUEUE_RANKED;
}

bool PtMapHasEnterButton() {
  const u32 type = MissionCliGetMapType();
  if (type >= MAP_TYPE_BITS || !(PT_MAP_ENTER_TYPES & (1u << type)))
    return false;
  return !(MissionCliGetMapFlags() & PT_MAP_FLAG_NO_ENTER);
}

bool PtTerritoryHasLanguages() {
  return NetCliGetTerritory() == TERRITORY_WITH_LANGUAGES;
}

bool PtGetInviteCandidate(u32 agent, u32* linked) {
  const u32 link = AvCharGetLinkedChar(agent);
  if (linked)
    *linked = link;
  if (link)
    return !PartyCliFindPlayer(0, link, nullptr) && !PartyCliIsInvited(link);
  return AvCharIsSpirit(agent) && !PartyCliFindHenchman(0, agent, nullptr);
}
