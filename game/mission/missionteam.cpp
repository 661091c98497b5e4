// Teams of the map, the observe table, tournaments and feat lists: the rows
// that fill them and the caches that decide when to ask the server again.
#include <algorithm>
#include <cstring>

#include "base/os/exe/time.h"
#include "base/rtl/log.h"
#include "game/mission/missionint.h"
#include "game/party/cli/partycli.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/missionmsg.h"

namespace {

// Milliseconds since `then` on the process clock, wrap-safe.
u32 ISince(u32 then) {
  const s32 since = s32(ExeTimeGetMs() - then);
  return since > 0 ? u32(since) : 0;
}

MissionTeam* IFindTeam(u32 party) {
  for (MissionTeam& team : IMissionGetState()->teams)
    if (team.record.party == party)
      return &team;
  return nullptr;
}

MissionTournamentEntry* IFindTournament(u32 id) {
  for (MissionTournamentEntry& t : IMissionGetState()->tournaments)
    if (t.record.id == id)
      return &t;
  return nullptr;
}

void IOnTeam(const MissionMsgTeam& m) {
  MissionState* state = IMissionGetState();
  MissionTeam* team = IFindTeam(m.party);
  if (!team) {
    if (state->teams.size() >= MISSION_TEAMS_MAX) {
      LogPrintfAnsi(2, "Mission message %u: more than %u teams, dropped", m.id, MISSION_TEAMS_MAX);
      return;
    }
    team = &state->teams.emplace_back();
  }
  team->record = {m.party, m.token, m.colour, m.flags, m.ownerValue, m.ownerFlags, m.value};
  team->name = IMissionCoded(m.id, m.name, MISSIONMSG_TEAM_NAME_CHARS);
}

void IOnObserveList(const MissionMsgObserveList& m) {
  MissionState* state = IMissionGetState();
  const u32 count = std::min(m.count, MISSIONMSG_OBSERVE_GAMES);
  state->observe.assign(count, MissionObserveEntry());
  for (u32 i = 0; i < count; ++i) {
    const MissionMsgObserveGame& g = m.game[i];
    MissionObserveEntry& e = state->observe[i];
    e.game = {g.key, g.mission, g.minutes, g.type, g.round, g.teamKind, {}};
    for (u32 t = 0; t < 2; ++t) {
      ObservableTeam& team = e.game.team[t];
      team.colour = g.team[t].colour;
      team.flags = g.team[t].flags;
      team.hasTabard = g.team[t].hasTabard;
      std::memcpy(team.tabard, g.team[t].tabard, sizeof(team.tabard));
      e.names[t] = IMissionCoded(m.id, g.team[t].name, MISSIONMSG_TEAM_NAME_CHARS);
    }
  }
  for (MissionObserveEntry& e : state->observe)
    for (u32 t = 0; t < 2; ++t)
      e.game.team[t].name = e.names[t].c_str();
  IMissionBroadcast(UI_MSG_OBSERVE_GAMES_CHANGED, nullptr);
}

void IOnTournament(const MissionMsgTournament& m) {
  MissionState* state = IMissionGetState();
  auto& list = state->tournaments;
  if (m.type == 255) {
    const size_t before = list.size();
    std::erase_if(list, [&](const MissionTournamentEntry& t) { return t.record.id == m.tournament; });
    if (list.size() != before)
      IMissionBroadcast(UI_MSG_BATTLE_ENTRIES_CHANGED, nullptr);
    return;
  }
  MissionTournamentEntry* t = IFindTournament(m.tournament);
  if (!t) {
    if (list.size() >= MISSION_TOURNAMENTS_MAX) {
      LogPrintfAnsi(2, "Mission message %u: more than %u tournaments, dropped", m.id,
                    MISSION_TOURNAMENTS_MAX);
      return;
    }
    t = &list.emplace_back();
  }
  t->record = {m.tournament, m.type,         m.nameText, m.descriptionText, m.start,
               m.end,        m.third,        m.roundTotal, m.currentRound,  m.roundCount,
               m.n1,         m.n2,           m.n3,         m.feeCount,      m.ticket,
               m.period};
  IMissionBroadcast(UI_MSG_BATTLE_ENTRIES_CHANGED, nullptr);
}

}  // namespace

// The party client asks after its activity or travel state changed; the
// windows that offer tournaments read the party's state again when the
// notice turns.
void MissionCliRefreshTournamentNotice() {
  MissionState* state = IMissionGetState();
  const bool notice = !state->tournaments.empty() && PartyCliIsLeader() && !PartyCliIsBusy() &&
                      !PartyCliIsTravelActive();
  if (notice == state->tournamentNotice)
    return;
  state->tournamentNotice = notice;
  IMissionBroadcast(UI_MSG_BATTLE_ENTRIES_CHANGED, nullptr);
}

namespace {

void IOnTournamentRound(const MissionMsgTournamentRound& m) {
  MissionTournamentEntry* t = IFindTournament(m.tournament);
  if (!t) {
    LogPrintfAnsi(2, "Mission message %u: tournament %u unknown, dropped", m.id, m.tournament);
    return;
  }
  if (!t->rounds.count(m.round) && t->rounds.size() >= MISSION_TOURNAMENT_ROUNDS_MAX) {
    LogPrintfAnsi(2, "Mission message %u: more than %u rounds, dropped", m.id,
                  MISSION_TOURNAMENT_ROUNDS_MAX);
    return;
  }
  std::vector<MissionTournamentParty>& parties = t->rounds[m.round];
  const u32 count = std::min(m.count, MISSIONMSG_ROUND_PARTIES);
  parties.resize(count);
  for (u32 i = 0; i < count; ++i)
    parties[i] = {static_cast<s32>(m.party[i].opponent), m.party[i].status, m.party[i].state};
  IMissionBroadcast(UI_MSG_TOURNAMENT_DATA_CHANGED, nullptr);
  const UiMsgAgentWord payload{m.tournament, m.round};
  IMissionBroadcast(UI_MSG_TOURNAMENT_ROUND, &payload);
}

u64 IFeatKey(u32 feat, u32 category) {
  return (u64(feat) << 32) | category;
}

void IOnFeatList(const MissionMsgFeatList& m) {
  MissionState* state = IMissionGetState();
  const u64 key = IFeatKey(m.feat, m.category);
  if (!state->feats.count(key) && state->feats.size() >= MISSION_FEAT_LISTS_MAX) {
    // The oldest list goes.
    auto oldest = state->feats.begin();
    for (auto it = state->feats.begin(); it != state->feats.end(); ++it)
      if (s32(it->second.arrived - oldest->second.arrived) < 0)
        oldest = it;
    state->feats.erase(oldest);
  }
  MissionFeatList& list = state->feats[key];
  const u32 count = std::min(m.count, MISSIONMSG_FEATS);
  list.arrived = ExeTimeGetMs();
  list.names.assign(count, std::u16string());
  list.playerNames.assign(count, std::vector<std::u16string>());
  list.entries.assign(count, MissionFeat{});
  for (u32 i = 0; i < count; ++i) {
    list.names[i] = IMissionCoded(m.id, m.item[i].name, MISSIONMSG_TEAM_NAME_CHARS);
    MissionFeat& e = list.entries[i];
    e = {m.feat, m.item[i].detail, m.category, m.item[i].rank, m.item[i].score, nullptr, 0, {}};
  }
  // An entry's players' names come in rx 383; until then it has none.
  for (u32 i = 0; i < count; ++i)
    list.entries[i].name = list.names[i].c_str();
  const UiMsgAgentWord payload{m.feat, m.category};
  IMissionBroadcast(UI_MSG_FEATS_ARRIVED, &payload);
}

void IOnFeatNames(const MissionMsgFeatNames& m) {
  MissionState* state = IMissionGetState();
  auto it = state->feats.find(IFeatKey(m.feat, m.category));
  if (it == state->feats.end() || m.index >= it->second.entries.size()) {
    LogPrintfAnsi(2, "Mission message %u: no entry %u of feat list %u/%u, dropped", m.id, m.index,
                  m.feat, m.category);
    return;
  }
  MissionFeatList& list = it->second;
  std::vector<std::u16string>& names = list.playerNames[m.index];
  names.clear();
  const u32 count = std::min(m.count, MISSIONMSG_FEAT_NAMES_MAX);
  for (u32 i = 0; i < count; ++i) {
    u32 length = 0;
    while (length < MISSIONMSG_NAME_CHARS && m.name[i][length])
      ++length;
    if (length == 0 || length == MISSIONMSG_NAME_CHARS) {
      LogPrintfAnsi(2, "Mission message %u: name %u empty or unterminated, left out", m.id, i);
      continue;
    }
    names.emplace_back(m.name[i], length);
  }
  MissionFeat& e = list.entries[m.index];
  e.nameCount = u32(names.size());
  for (u32 i = 0; i < MISSION_FEAT_NAMES; ++i)
    e.names[i] = i < names.size() ? names[i].c_str() : nullptr;
  const UiMsgAgentWord payload{m.feat, m.category};
  IMissionBroadcast(UI_MSG_FEATS_ARRIVED, &payload);
}

}  // namespace

void IMissionOnTeamRow(u32 id, const void* msg) {
  switch (id) {
    case MISSIONMSG_TEAM:
      IOnTeam(GameMsgCopy<MissionMsgTeam>(msg));
      break;
    case MISSIONMSG_OBSERVE_LIST:
      IOnObserveList(GameMsgCopy<MissionMsgObserveList>(msg));
      break;
    case MISSIONMSG_OBSERVE_RESULT:
      IMissionBroadcast(UI_MSG_OBSERVE_REQUEST_ENDED, nullptr);
      break;
    case MISSIONMSG_TOURNAMENT:
      IOnTournament(GameMsgCopy<MissionMsgTournament>(msg));
      break;
    case MISSIONMSG_TOURNAMENT_ROUND:
      IOnTournamentRound(GameMsgCopy<MissionMsgTournamentRound>(msg));
      break;
    case MISSIONMSG_FEAT_LIST:
      IOnFeatList(GameMsgCopy<MissionMsgFeatList>(msg));
      break;
    case MISSIONMSG_FEAT_NAMES:
      IOnFeatNames(GameMsgCopy<MissionMsgFeatNames>(msg));
      break;
    case MISSIONMSG_CREDITS_ROLL: {
      const u32 chapter = GameMsgCopy<GameMsgWord>(msg).value;
      if (chapter < 1 || chapter > MISSION_CREDITS_CHAPTERS) {
        LogPrintfAnsi(2, "Mission message %u: chapter %u has no credits, dropped", id, chapter);
        break;
      }
      const UiMsgValue roll{chapter};
      IMissionBroadcast(UI_MSG_CREDITS_ROLL, &roll);
      break;
    }
    default:
      break;
  }
}

// ---- teams ----

u32 MissionCliGetTeamCount() {
  return static_cast<u32>(IMissionGetState()->teams.size());
}

void MissionCliEnumTeamTokens(std::vector<u32>* out) {
  for (const MissionTeam& team : IMissionGetState()->teams)
    out->push_back(team.record.token);
}

u32 MissionCliGetTeamPartyId(u32 token, u32) {
  if (IMissionGetState()->mapKind != MISSION_MAP_GAME)
    return 0;
  for (const MissionTeam& team : IMissionGetState()->teams)
    if (team.record.token == token)
      return team.record.party;
  return 0;
}

const char16_t* MissionCliGetTeamName(u32 party) {
  const MissionTeam* team = IFindTeam(party);
  if (!team || team->name.empty())
    return IMissionGetState()->textUnknown.c_str();
  return team->name.c_str();
}

u32 MissionCliGetTeamColor(u32 party) {
  const MissionTeam* team = IFindTeam(party);
  return team ? team->record.colour : 0;
}

u32 MissionCliGetTeamValue(u32 party) {
  if (IMissionGetState()->mapKind != MISSION_MAP_GAME)
    return 0;
  const MissionTeam* team = IFindTeam(party);
  return team ? team->record.value : 0;
}

u32 MissionCliGetTeamOwnerValue(u32 party) {
  const MissionTeam* team = IFindTeam(party);
  return team ? team->record.ownerValue : 0;
}

u32 MissionCliGetTeamOwnerFlags(u32 party) {
  const MissionTeam* team = IFindTeam(party);
  return team ? team->record.ownerFlags : 0;
}

const MissionTeamGuild* MissionCliGetTeamGuildInfo(u32 party) {
  if (IMissionGetState()->mapKind != MISSION_MAP_GAME)
    return nullptr;
  const MissionTeam* team = IFindTeam(party);
  return team && (team->record.flags & 4) ? &team->record : nullptr;
}

// ---- observing ----

void MissionCliObserveRefreshGames() {
  MissionState* state = IMissionGetState();
  if (state->observeAsked && ISince(state->observeAskedAt) < MISSION_OBSERVE_FRESH_MS) {
    IMissionBroadcast(UI_MSG_OBSERVE_GAMES_CHANGED, nullptr);
    return;
  }
  state->observeAsked = true;
  state->observeAskedAt = ExeTimeGetMs();
  const GameMsgEmpty m{MISSIONMSG_SEND_OBSERVE_LIST_REQ};
  IMissionSend(sizeof(m), &m);
}

u32 MissionCliObserveGetGameCount() {
  return static_cast<u32>(IMissionGetState()->observe.size());
}

const ObservableGame* MissionCliObserveGetGame(u32 index) {
  const auto& table = IMissionGetState()->observe;
  return index < table.size() ? &table[index].game : nullptr;
}

const ObservableGame* MissionCliObserveFindGame(u32 key) {
  for (const MissionObserveEntry& e : IMissionGetState()->observe)
    if (e.game.key == key)
      return &e.game;
  return nullptr;
}

void MissionCliObserveRequestGame(u32 key) {
  if (!MissionCliObserveFindGame(key)) {
    LogPrintfAnsi(2, "Mission: game %u to observe is not in the table", key);
    return;
  }
  const GameMsgWord m{MISSIONMSG_SEND_OBSERVE_REQ, key};
  IMissionSend(sizeof(m), &m);
}

// ---- tournaments ----

const MissionTournament* MissionCliGetTournament(u32 id) {
  const MissionTournamentEntry* t = IFindTournament(id);
  return t ? &t->record : nullptr;
}

u32 MissionCliGetTournamentType(u32 id) {
  const MissionTournamentEntry* t = IFindTournament(id);
  return t ? t->record.type : 0;
}

u32 MissionCliGetTournamentCount() {
  return static_cast<u32>(IMissionGetState()->tournaments.size());
}

const MissionTournament* MissionCliEnumTournaments(u32* cursor) {
  const auto& list = IMissionGetState()->tournaments;
  if (*cursor >= list.size())
    return nullptr;
  return &list[(*cursor)++].record;
}

const MissionTournamentParty* MissionCliGetTournamentParty(u32 id, u32 round, u32 index) {
  const MissionTournamentEntry* t = IFindTournament(id);
  if (!t)
    return nullptr;
  auto it = t->rounds.find(round);
  if (it == t->rounds.end() || index >= it->second.size())
    return nullptr;
  return &it->second[index];
}

u32 MissionCliGetTournamentRound(u32 id) {
  const MissionTournamentEntry* t = IFindTournament(id);
  return t ? t->record.currentRound : 0;
}

u32 MissionCliGetTournamentRoundCount(u32 id, u32 round) {
  const MissionTournamentEntry* t = IFindTournament(id);
  if (!t)
    return 0;
  auto it = t->rounds.find(round);
  if (it == t->rounds.end())
    return 0;
  return it->second.empty() ? 1 : static_cast<u32>(it->second.size());
}

void MissionCliRequestTournamentUpdate(u32 id, u32 round) {
  MissionState* state = IMissionGetState();
  auto& requests = state->roundRequests;
  std::erase_if(requests, [](const std::pair<u64, u32>& r) {
    return ISince(r.second) >= MISSION_ROUND_FORGET_MS;
  });
  const u64 key = (u64(id) << 32) | round;
  for (auto& r : requests)
    if (r.first == key) {
      if (ISince(r.second) < MISSION_ROUND_REPEAT_MS)
        return;
      r.second = ExeTimeGetMs();
      const GameMsgTwoWords m{MISSIONMSG_SEND_TOURNAMENT_REQ, id, round};
      IMissionSend(sizeof(m), &m);
      return;
    }
  if (requests.size() >= MISSION_TOURNAMENT_ROUNDS_MAX)
    requests.erase(requests.begin());
  requests.emplace_back(key, ExeTimeGetMs());
  const GameMsgTwoWords m{MISSIONMSG_SEND_TOURNAMENT_REQ, id, round};
  IMissionSend(sizeof(m), &m);
}

// ---- feats ----

void MissionCliRequestFeats(u32 feat, u32 category) {
  MissionState* state = IMissionGetState();
  auto it = state->feats.find(IFeatKey(feat, category));
  if (it != state->feats.end() && ISince(it->second.arrived) < MISSION_FEATS_FRESH_MS) {
    const UiMsgAgentWord payload{feat, category};
    IMissionBroadcast(UI_MSG_FEATS_ARRIVED, &payload);
    return;
  }
  const GameMsgTwoWords m{MISSIONMSG_SEND_FEATS_REQ, feat, category};
  IMissionSend(sizeof(m), &m);
}

const MissionFeat* MissionCliGetFeat(u32 feat, u32 category, u32 n) {
  const MissionState* state = IMissionGetState();
  auto it = state->feats.find(IFeatKey(feat, category));
  if (it == state->feats.end() || n >= it->second.entries.size())
    return nullptr;
  return &it->second.entries[n];
}
