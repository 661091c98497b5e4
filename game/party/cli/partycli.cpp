// The party client's slot, reset, queries, the reports of the character
// client, the result texts and the requests.
#include <algorithm>
#include <cstring>

#include "base/os/errdump/ederror.h"
#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/char/avdriver.h"
#include "game/comm/commcli.h"
#include "game/const/const.h"
#include "game/party/cli/partyint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/partymsg.h"
#include "net/msg/msgconn.h"

namespace {

void* ICreateState() {
  return new PartyState;
}
void IDestroyState(void* state) {
  delete static_cast<PartyState*>(state);
}
const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_PARTY, &ICreateState);
  PropRegisterDestroyProc(PROP_SLOT_PARTY, &IDestroyState);
  return true;
}();

PartyConnProc s_connProc = &NetCliGetGameConn;
const PartyMissionHooks* s_mission = nullptr;

// Result texts 0..79 and notices 80..87.
constexpr u32 s_resultText[88] = {
    59896, 63117, TEXTSTRS, 2582, 2583, 2584, 62668, 55090, 55091, 2585, 2587, 2588, 2589,
    62670, 2590, 2591, 59836, 59837, 61676, 59897, 64065, 64066, 64067, 61677, 59898, 59838,
    59899, 61678, 59900, 64903, 68607, 80958, 2592, TEXTSTRS, 2593, 2594, 2595, 2596, 2597,
    2598, TEXTSTRS, TEXTSTRS, 2599, 2600, 75274, 77637, 2601, 2602, 2603, 2604, 2605, 2606,
    2607, 2608, 2609, 2610, 2611, 2612, 2613, 2614, 2615, 57807, 57808, 2616, 51802, 2617,
    51803, 2618, 57809, 2619, 82876, 83575, 83576, 85987, 88098, 88099, 89153, 89154, 89155,
    89156, 33746, 2620, 2621, 2622, 2623, 2624, 2625, 51804};
constexpr u32 PARTY_TEXT_NO_RESULT = 2599;

PartyRec* Own() {
  PartyRec* own = IPartyState()->own;
  ASSERTMSG(own, "m_partyClient");
  return own;
}

bool Leader() {
  return IPartyState()->flags & PARTY_BIT_LEADER;
}

void SendWord(u32 id, u32 value) {
  IPartySendMsg(GameMsgWord{id, value});
}

void SendEmpty(u32 id) {
  IPartySendMsg(GameMsgEmpty{id});
}

void CopyText(char16_t* dst, const char16_t* src, u32 chars) {
  std::memset(dst, 0, chars * sizeof(char16_t));
  for (u32 i = 0; src && src[i] && i + 1 < chars; ++i)
    dst[i] = src[i];
}

// Refusal of kind A: posted to chat and reported.
void RefuseA(u32 code) {
  const std::u16string text = IPartyResultText(code);
  IPartyPostResult(code, text);
  UiMsgPartyCode msg{code, text.c_str()};
  IPartyBroadcast(UI_MSG_PARTY_ERROR, &msg);
}

// Refusal of kinds B and C: the pending travel bit clears and the reason is
// reported.
void RefuseBC(u32 code) {
  IPartyState()->flags &= ~PARTY_BIT_TRAVEL_PENDING;
  const std::u16string text = IPartyResultText(code);
  UiMsgPartyTravelRefused msg{code, PARTY_NOTICE_NONE, text.c_str()};
  IPartyBroadcast(UI_MSG_PARTY_TRAVEL_REFUSED, &msg);
}

u32 GateA(bool start) {
  const u32 flags = IPartyState()->flags;
  u32 code = (flags & PARTY_BIT_LEADER) ? PARTY_RESULT_ALLOWED : PARTY_RESULT_NOT_LEADER;
  if (start ? (flags & PARTY_BIT_LOCKED) : !(flags & PARTY_BIT_LOCKED))
    code = PARTY_RESULT_REFUSED;
  if (flags & PARTY_BITS_PENDING)
    code = PARTY_RESULT_PENDING;
  return code;
}

u32 GateB(u32 entry) {
  PartyState* s = IPartyState();
  u32 code = entry && entry < s->battle.size() && s->battle[entry] ? PARTY_RESULT_ALLOWED
                                                                    : PARTY_RESULT_REFUSED;
  if (!(s->flags & PARTY_BIT_LEADER))
    code = PARTY_RESULT_NOT_LEADER;
  if (!(s->flags & PARTY_BIT_LOCKED))
    code = PARTY_RESULT_REFUSED;
  if (s->travel)
    code = PARTY_RESULT_REFUSED;
  if (s->flags & PARTY_BITS_PENDING)
    code = PARTY_RESULT_PENDING;
  return code;
}

u32 GateC() {
  PartyState* s = IPartyState();
  u32 code = s->travel ? PARTY_RESULT_REFUSED
                       : (s->flags & PARTY_BIT_LEADER) ? PARTY_RESULT_ALLOWED
                                                       : PARTY_RESULT_NOT_LEADER;
  if (s->flags & PARTY_BITS_PENDING)
    code = PARTY_RESULT_PENDING;
  return code;
}

bool InList(const std::vector<PartyRec*>& list, u32 party) {
  PartyRec* rec = IPartyFind(party);
  return rec && std::find(list.begin(), list.end(), rec) != list.end();
}

// A party's list of one kind of member (`list` names the member), by
// party id: its length, the member at an index, and where the member whose
// `field` holds `key` stands. A missing party has none.
template <typename Member>
u32 ListCount(u32 party, std::vector<Member> PartyRec::*list) {
  PartyRec* p = IPartyFind(party);
  return p ? u32((p->*list).size()) : 0;
}
template <typename Member>
const Member* ListAt(u32 party, std::vector<Member> PartyRec::*list, u32 index) {
  PartyRec* p = IPartyFind(party);
  return p && index < (p->*list).size() ? &(p->*list)[index] : nullptr;
}
template <typename Member>
bool ListFind(u32 party, std::vector<Member> PartyRec::*list, u32 Member::*field, u32 key,
              u32* index) {
  if (index)
    *index = 0;
  PartyRec* p = IPartyFind(party);
  for (u32 i = 0; p && i < (p->*list).size(); ++i)
    if ((p->*list)[i].*field == key) {
      if (index)
        *index = i;
      return true;
    }
  return false;
}

template <typename Index>
const PartyMember* Lookup(PartyRec* party, Index PartyRec::*index, u32 key) {
  if (!party)
    return nullptr;
  IPartyRebuild(party);
  const auto& v = party->*index;
  auto it = std::lower_bound(v.begin(), v.end(), key,
                             [](const std::pair<u32, u32>& p, u32 k) { return p.first < k; });
  if (it == v.end() || it->first != key)
    return nullptr;
  return &party->members[it->second];
}

}  // namespace

// ---- state ----

PartyState* IPartyState() {
  auto* state = static_cast<PartyState*>(PropGetSlot(PROP_SLOT_PARTY));
  if (!state) {
    state = static_cast<PartyState*>(ICreateState());
    PropContextSetSlot(PROP_SLOT_PARTY, state);
  }
  return state;
}

PartyRec* IPartyFind(u32 party) {
  PartyState* s = IPartyState();
  if (party == 0)
    return s->own;
  return party < s->table.size() ? s->table[party].get() : nullptr;
}

u32 IPartyPayloadId(const PartyRec* party) {
  return party && party != IPartyState()->own ? party->partyId : 0;
}

void IPartySetConnProc(PartyConnProc proc) {
  s_connProc = proc ? proc : &NetCliGetGameConn;
}

void IPartySend(u32 bytes, const void* image) {
  MsgConn* conn = s_connProc();
  if (!conn) {
    u32 id;
    std::memcpy(&id, image, 4);
    LogPrintfAnsi(0, "Party message %u not sent: no game connection", id);
    return;
  }
  MsgConnSend(conn, bytes, image);
}

void IPartyBroadcast(u32 id, const void* payload) {
  FrameBroadcastMessage(id, const_cast<void*>(payload), nullptr);
}

void IPartyWords(u32 id, std::initializer_list<u32> words) {
  u32 payload[8] = {};
  u32 n = 0;
  for (u32 w : words)
    payload[n++] = w;
  FrameBroadcastMessage(id, n ? payload : nullptr, nullptr);
}

void IPartyRefreshAgent(u32 agent) {
  const AvDriver* av = CharCliGetAvDriver();
  if (av && av->AvCharRefreshPartyLink)
    av->AvCharRefreshPartyLink(agent);
}

void IPartyRefreshAll() {
  const AvDriver* av = CharCliGetAvDriver();
  if (av && av->AvCharRefreshAllPartyLinks)
    av->AvCharRefreshAllPartyLinks();
}

void IPartyLockTake() {
  PartyState* s = IPartyState();
  if (s->lockCount++ == 0)
    IPartyWords(UI_MSG_PARTY_MEMBERSHIP_LOCK, {1});
}

void IPartyLockRelease() {
  PartyState* s = IPartyState();
  if (s->lockCount == 0) {
    LogPrintfAnsi(2, "Party: the membership lock released with no holder, ignored");
    return;
  }
  if (--s->lockCount == 0)
    IPartyWords(UI_MSG_PARTY_MEMBERSHIP_LOCK, {0});
}

const PartyMissionHooks& IPartyMission() {
  static const PartyMissionHooks s_none{};
  return s_mission ? *s_mission : s_none;
}

void PartyCliSetMissionHooks(const PartyMissionHooks* hooks) {
  s_mission = hooks;
}

std::u16string IPartyResultText(u32 code) {
  // Codes above the table show the text of codes without one.
  const u32 id = code < 80 ? s_resultText[code] : TEXTSTRS;
  if (id == TEXTSTRS)
    return TextEncode(PARTY_TEXT_NO_RESULT);
  const PartyMissionHooks& mission = IPartyMission();
  const u32 map = mission.GetMissionId ? mission.GetMissionId() : PARTY_MAP_NONE;
  const ConstMissionData* data = map < MISSIONS ? ConstMissionGetData(map) : nullptr;
  if (code == 46 || code == 47)
    return TextEncodeParams(id, 1, data ? data->levelLow : 0, 2, data ? data->levelHigh : 0);
  if (code == 68) {
    const u32 range = data && data->partySize > data->minimumPartySize
                          ? data->partySize - data->minimumPartySize
                          : 0;
    return TextEncodeParams(id, 1, range);
  }
  if (code == 70) {
    const std::u16string nested = TextEncode(82779);
    return TextEncodeParams(id, 10, nested.c_str());
  }
  return TextEncode(id);
}

std::u16string IPartyNoticeText(u32 notice) {
  // Notices beyond the table show nothing.
  return notice < 8 ? std::u16string(TextEncode(s_resultText[80 + notice])) : std::u16string();
}

void IPartyPostResult(u32, const std::u16string& text) {
  if (!text.empty())
    CommCliPostText(COMM_TYPE_NOTICE, text.c_str());
}

const char16_t* PartyCliGetResultText(u32 code) {
  PartyState* s = IPartyState();
  s->text = IPartyResultText(code);
  return s->text.c_str();
}

void IPartyRebuild(PartyRec* party) {
  if (!party->dirty)
    return;
  party->members.clear();
  party->agentIndex.clear();
  party->playerIndex.clear();
  auto add = [&](u32 kind, u32 id) {
    const u32 position = u32(party->members.size());
    party->members.push_back({position, kind, id});
    (kind ? party->agentIndex : party->playerIndex).push_back({id, position});
  };
  for (const PartyPlayer& p : party->players) {
    add(0, p.player);
    for (const PartyHero& h : party->heroes)
      if (h.owner == p.player)
        add(1, h.agent);
  }
  for (const PartyHenchman& h : party->henchmen)
    add(1, h.agentId);
  for (u32 m : party->minions)
    add(1, m);
  auto byKey = [](const std::pair<u32, u32>& a, const std::pair<u32, u32>& b) {
    return a.first < b.first;
  };
  std::sort(party->agentIndex.begin(), party->agentIndex.end(), byKey);
  std::sort(party->playerIndex.begin(), party->playerIndex.end(), byKey);
  party->dirty = false;
}

void PartyCliReset() {
  PartyState* s = IPartyState();
  const u32 searchOwn = s->searchOwn;
  std::vector<u32> out = std::move(s->searchOut), in = std::move(s->searchIn);
  *s = PartyState();
  s->searchOwn = searchOwn;
  s->searchOut = std::move(out);
  s->searchIn = std::move(in);
}

// ---- queries ----

u32 PartyCliGetOwnPartyId() {
  PartyRec* own = IPartyState()->own;
  return own ? own->partyId : 0;
}

u32 PartyCliGetPlayerCount(u32 party) {
  return ListCount(party, &PartyRec::players);
}

const PartyPlayer* PartyCliGetPlayer(u32 party, u32 index) {
  return ListAt(party, &PartyRec::players, index);
}

u32 PartyCliGetHenchmanCount(u32 party) {
  return ListCount(party, &PartyRec::henchmen);
}

const PartyHenchman* PartyCliGetHenchman(u32 party, u32 index) {
  return ListAt(party, &PartyRec::henchmen, index);
}

u32 PartyCliGetHeroCount(u32 party) {
  return ListCount(party, &PartyRec::heroes);
}

const PartyHero* PartyCliGetHero(u32 party, u32 index) {
  return ListAt(party, &PartyRec::heroes, index);
}

u32 PartyCliGetMinionCount(u32 party) {
  return ListCount(party, &PartyRec::minions);
}

const u32* PartyCliGetMinion(u32 party, u32 index) {
  return ListAt(party, &PartyRec::minions, index);
}

u32 PartyCliGetExtraMemberCount(u32 party) {
  PartyRec* p = IPartyFind(party);
  return p ? p->extra : 0;
}

const PartyMember* PartyCliGetMemberAt(u32 party, u32 position) {
  PartyRec* p = IPartyFind(party);
  if (!p)
    return nullptr;
  IPartyRebuild(p);
  return position < p->members.size() ? &p->members[position] : nullptr;
}

const PartyMember* PartyCliFindAgentMember(u32 party, u32 agent) {
  return Lookup(IPartyFind(party), &PartyRec::agentIndex, agent);
}

const PartyMember* PartyCliFindPlayerMember(u32 party, u32 player) {
  return Lookup(IPartyFind(party), &PartyRec::playerIndex, player);
}

bool PartyCliFindPlayer(u32 party, u32 player, u32* index) {
  return ListFind(party, &PartyRec::players, &PartyPlayer::player, player, index);
}

bool PartyCliFindHenchman(u32 party, u32 agent, u32* index) {
  return ListFind(party, &PartyRec::henchmen, &PartyHenchman::agentId, agent, index);
}

bool PartyCliFindHeroOwner(u32 party, u32 agent, u32* owner) {
  u32 index = 0;
  const bool found = ListFind(party, &PartyRec::heroes, &PartyHero::agent, agent, &index);
  if (owner)
    *owner = found ? PartyCliGetHero(party, index)->owner : 0;
  return found;
}

bool PartyCliIsPlayerReady(u32 party, u32 player) {
  PartyRec* p = IPartyFind(party);
  if (!p)
    return true;
  u32 index = 0;
  const bool found = PartyCliFindPlayer(party, player, &index);
  ASSERTMSG(found, "player != term");
  return found && (p->players[index].flags & 0x2);
}

bool PartyCliIsInvited(u32 player) {
  for (PartyRec* p : IPartyState()->outgoing)
    for (const PartyPlayer& pl : p->players)
      if (pl.player == player)
        return true;
  return false;
}

void PartyCliListIncomingInvites(std::vector<u32>* out) {
  for (PartyRec* p : IPartyState()->incoming)
    out->push_back(p->partyId);
}

void PartyCliListOutgoingInvites(std::vector<u32>* out) {
  for (PartyRec* p : IPartyState()->outgoing)
    out->push_back(p->partyId);
}

const PartyBattleEntry* PartyCliEnumBattleEntries(u32* cursor) {
  PartyState* s = IPartyState();
  const PartyMissionHooks& mission = IPartyMission();
  for (u32 i = *cursor; i < s->battle.size(); ++i) {
    const PartyBattleEntry* e = s->battle[i].get();
    if (!e)
      continue;
    const bool exists = e->tournament && mission.HasTournament && mission.HasTournament(e->tournament);
    if (e->tournament && !exists)
      continue;
    const u32 type = exists && mission.GetTournamentType ? mission.GetTournamentType(e->tournament)
                                                         : 0;
    if (e->type == 6 && !(exists && type == 0))
      continue;
    if ((e->type == 7 || e->type == 8) && !(exists && type != 0))
      continue;
    *cursor = i + 1;
    return e;
  }
  *cursor = u32(s->battle.size());
  return nullptr;
}

const PartyBattleEntry* PartyCliGetBattleEntry(u32 index) {
  PartyState* s = IPartyState();
  return index < s->battle.size() ? s->battle[index].get() : nullptr;
}

const PartyPlayer* PartyCliGetArrivedPlayer(u32 n) {
  PartyState* s = IPartyState();
  if (n >= s->arrival.size() || !s->own)
    return nullptr;
  const u32 index = s->arrival[s->arrival.size() - 1 - n];
  return index < s->own->players.size() ? &s->own->players[index] : nullptr;
}

bool PartyCliIsLeader() { return IPartyState()->flags & PARTY_BIT_LEADER; }
bool PartyCliHasPendingJoin() { return IPartyState()->flags & PARTY_BIT_BATTLE_PENDING; }
bool PartyCliIsStateBit4() { return IPartyState()->flags & PARTY_BIT_SEARCH; }
bool PartyCliIsStateBit6() { return IPartyState()->flags & PARTY_BIT_LOCKED; }
bool PartyCliIsStateBit8() { return IPartyState()->flags & PARTY_BIT_OBSERVED; }
bool PartyCliIsTravelActive() { return IPartyState()->travel != 0; }
bool PartyCliIsBusy() { return IPartyState()->travel == 3 || (IPartyState()->activity & 1); }
bool PartyCliIsMembershipLocked() { return IPartyState()->lockCount > 0; }

// ---- reports of the character client ----

void PartyCliOnPlayerUpdate(u32 player, u32 agent) {
  PartyState* s = IPartyState();
  PartyRec* own = s->own;
  u32 n = 0;
  if (!own || !PartyCliFindPlayer(0, player, &n))
    return;
  bool wasLast = false;
  if (own->players[n].agent) {
    auto it = std::find(s->arrival.begin(), s->arrival.end(), n);
    if (it != s->arrival.end()) {
      wasLast = it + 1 == s->arrival.end();
      s->arrival.erase(it);
    }
  }
  own->players[n].agent = agent;
  if (agent) {
    s->arrival.push_back(n);
    IPartyWords(UI_MSG_PARTY_PLAYER_AGENT, {player, agent, 0});
    return;
  }
  u32 p = 0, a = 0;
  if (wasLast && !s->arrival.empty() && s->arrival.back() < own->players.size()) {
    p = own->players[s->arrival.back()].player;
    a = own->players[s->arrival.back()].agent;
  }
  IPartyWords(UI_MSG_PARTY_PLAYER_AGENT, {p, a, player});
}

void PartyCliAddMinion(u32 partyId, u32 agent) {
  PartyState* s = IPartyState();
  PartyRec* party = IPartyFind(partyId);
  if (!party) {
    if (partyId >= PARTY_ID_LIMIT) {
      LogPrintfAnsi(2, "Party: minion for party %u out of range, dropped", partyId);
      return;
    }
    if (s->table.size() <= partyId)
      s->table.resize(partyId + 1);
    s->table[partyId] = std::make_unique<PartyRec>();
    party = s->table[partyId].get();
    party->partyId = partyId;
  }
  if (std::find(party->minions.begin(), party->minions.end(), agent) != party->minions.end())
    return;
  if (party->minions.size() >= PARTY_MINIONS_MAX) {
    LogPrintfAnsi(2, "Party %u: more than %u minions, dropped", partyId, PARTY_MINIONS_MAX);
    return;
  }
  party->minions.push_back(agent);
  party->dirty = true;
  UiMsgPartyRecord msg{IPartyPayloadId(party), &party->minions.back()};
  IPartyBroadcast(UI_MSG_PARTY_MINION_ADD, &msg);
  IPartyRefreshAgent(agent);
}

void PartyCliRemoveMinion(u32 partyId, u32 agent) {
  PartyRec* party = IPartyFind(partyId);
  if (!party)
    return;
  auto it = std::find(party->minions.begin(), party->minions.end(), agent);
  if (it != party->minions.end()) {
    party->minions.erase(it);
    party->dirty = true;
    IPartyWords(UI_MSG_PARTY_MINION_REMOVE, {IPartyPayloadId(party), agent});
  }
  IPartyRefreshAgent(agent);
}

// ---- requests ----

namespace {

// Asks the server to start or stop the battle when gate A allows it; the
// request stays pending until the server answers.
void BattleRequest(bool start) {
  const u32 code = GateA(start);
  if (code != PARTY_RESULT_ALLOWED)
    return RefuseA(code);
  SendEmpty(start ? PARTYMSG_SEND_BATTLE_START : PARTYMSG_SEND_BATTLE_STOP);
  IPartyState()->flags |= PARTY_BIT_BATTLE_PENDING;
}

}  // namespace

void PartyCliBattleStart() {
  BattleRequest(true);
}

void PartyCliBattleStop() {
  BattleRequest(false);
}

void PartyCliRequestFormation() {
  PartyState* s = IPartyState();
  if (s->formationReceived) {
    UiMsgPartyFormation msg{&s->formation};
    IPartyBroadcast(UI_MSG_PARTY_FORMATION, &msg);
    return;
  }
  SendEmpty(PARTYMSG_SEND_FORMATION);
}

void PartyCliSetSearchFlag(u32 flag) {
  if (!Own())
    return;
  PartyState* s = IPartyState();
  s->flags = flag ? s->flags | PARTY_BIT_SEARCH : s->flags & ~PARTY_BIT_SEARCH;
  SendWord(PARTYMSG_SEND_SEARCH_FLAG, flag & 0xFF);
}

namespace {

void InviteAnswer(u32 id, u32 party, const std::vector<PartyRec*>& list) {
  if (!Own() || !Leader())
    return;
  ASSERTMSG(InList(list, party), "found");
  SendWord(id, party & 0xFFFF);
}

}  // namespace

void PartyCliAcceptInvite(u32 party) {
  InviteAnswer(PARTYMSG_SEND_ACCEPT_INVITE, party, IPartyState()->incoming);
}

void PartyCliCancelInvite(u32 party) {
  InviteAnswer(PARTYMSG_SEND_CANCEL_INVITE, party, IPartyState()->outgoing);
}

void PartyCliDeclineInvite(u32 party) {
  InviteAnswer(PARTYMSG_SEND_DECLINE_INVITE, party, IPartyState()->incoming);
}

void PartyCliInviteAgent(u32 agent) {
  if (Own() && Leader())
    SendWord(PARTYMSG_SEND_INVITE_AGENT, agent & 0xFFFF);
}

void PartyCliInvitePlayer(u32 player) {
  if (Own() && Leader())
    SendWord(PARTYMSG_SEND_INVITE_PLAYER, player & 0xFFFF);
}

void PartyCliInviteByName(const char16_t* name) {
  if (!Own() || !Leader())
    return;
  PartyMsgSendName msg{PARTYMSG_SEND_INVITE_NAME, {}};
  CopyText(msg.name, name, PARTYMSG_NAME_CHARS);
  IPartySendMsg(msg);
}

void PartyCliLeave() {
  PartyRec* own = Own();
  if (!own || own->players.size() + own->henchmen.size() + own->heroes.size() <= 1)
    return;
  SendEmpty(PARTYMSG_SEND_LEAVE);
}

void PartyCliCancelTravel() {
  PartyState* s = IPartyState();
  if (s->flags & (PARTY_BIT_CANCEL_PENDING | PARTY_BIT_TRAVEL_PENDING))
    return RefuseA(PARTY_RESULT_REFUSED);
  if (!Own())
    return;
  SendEmpty(PARTYMSG_SEND_CANCEL_TRAVEL);
  s->flags |= PARTY_BIT_CANCEL_PENDING;
}

void PartyCliJoinBattle(u32 entry, const char16_t* text) {
  const u32 code = GateB(entry);
  if (code != PARTY_RESULT_ALLOWED)
    return RefuseBC(code);
  PartyMsgSendJoinBattle msg{PARTYMSG_SEND_JOIN_BATTLE, entry & 0xFF, {}};
  CopyText(msg.text, text, PARTYMSG_JOIN_TEXT_CHARS);
  IPartySendMsg(msg);
  IPartyState()->flags |= PARTY_BIT_TRAVEL_PENDING;
}

void PartyCliJoinTournamentBattle(u32 tournament) {
  u32 cursor = 0;
  u32 entry = 0;
  while (const PartyBattleEntry* e = PartyCliEnumBattleEntries(&cursor))
    if (e->tournament == tournament) {
      entry = e->index;
      break;
    }
  PartyCliJoinBattle(entry, u"");
}

void PartyCliTravel(u32 value) {
  const u32 code = GateC();
  if (code != PARTY_RESULT_ALLOWED)
    return RefuseBC(code);
  if (!Own())
    return;
  SendWord(PARTYMSG_SEND_TRAVEL, value & 0xFF);
  IPartyState()->flags |= PARTY_BIT_TRAVEL_PENDING;
}

void PartyCliTravelTo(u32 map, u32 value2, u32 value3) {
  const u32 code = GateC();
  if (code != PARTY_RESULT_ALLOWED)
    return RefuseBC(code);
  if (!Own())
    return;
  if (map == PARTY_MAP_NONE)
    SendWord(PARTYMSG_SEND_TRAVEL, value3 & 0xFF);
  else
    IPartySendMsg(GameMsgThreeWords{PARTYMSG_SEND_TRAVEL_TO, map & 0xFFFF, value2, value3 & 0xFF});
  IPartyState()->flags |= PARTY_BIT_TRAVEL_PENDING;
}

void PartyCliRedirect() {
  PartyState* s = IPartyState();
  if ((s->flags & 0xA7) != 0xA0 || s->travel)
    return;
  SendEmpty(PARTYMSG_SEND_REDIRECT);
  s->flags |= PARTY_BIT_TRAVEL_PENDING;
}

void PartyCliKickAgent(u32 agent) {
  if (Own() && Leader())
    SendWord(PARTYMSG_SEND_KICK_AGENT, agent & 0xFFFF);
}

void PartyCliKickPlayer(u32 player) {
  if (Own() && Leader())
    SendWord(PARTYMSG_SEND_KICK_PLAYER, player & 0xFFFF);
}

void PartyCliSetReady(u32 ready) {
  if (Own())
    SendWord(PARTYMSG_SEND_READY, ready & 0xFF);
}

void PartyCliTransferToKey(const u8 key[16], u32 value) {
  PartyMsgSendTransferKey msg{PARTYMSG_SEND_TRANSFER_KEY, {}, value & 0xFF};
  std::memcpy(msg.key, key, 16);
  IPartySendMsg(msg);
}

void PartyCliTransferToMap(u32 map, u32 a, u32 b, u32 c, u32 value) {
  IPartySendMsg(PartyMsgSendTransferMap{PARTYMSG_SEND_TRANSFER_MAP, map & 0xFFFF, a & 0xFF,
                                        b & 0xFFFF, c & 0xFF, value & 0xFF});
}

void PartyCliTransferDefault(u32 value) {
  SendWord(PARTYMSG_SEND_TRANSFER_DEFAULT, value & 0xFF);
}
