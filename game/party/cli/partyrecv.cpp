// The party rows of channel 0: registration and the dispatch of received
// rows, each checked where it enters.
#include <algorithm>
#include <cstring>

#include "base/rtl/log.h"
#include "engine/text/text.h"
#include "game/char/charcli.h"
#include "game/party/cli/partyint.h"
#include "game/uimsg/uimsg.h"
#include "net/gamemsg/partymsg.h"

namespace {

void Drop(u32 id, const char* what, u32 value) {
  LogPrintfAnsi(2, "Party message %u: %s %u, dropped", id, what, value);
}

// The building-aware lookup of the rows that build parties.
PartyRec* FindBuilding(u32 party) {
  PartyState* s = IPartyState();
  if (s->building && s->building->partyId == party)
    return s->building.get();
  return IPartyFind(party);
}

bool Building(const PartyRec* party) {
  return party == IPartyState()->building.get();
}

// A coded text of a row, empty when it is not valid.
std::u16string Coded(const char16_t* text, u32 chars) {
  u32 length = 0;
  while (length < chars && text[length])
    ++length;
  std::u16string out(text, length < chars ? length : 0);
  if (!out.empty() && !TextValidateCoded(out.c_str())) {
    LogPrintfAnsi(2, "Party message: a text is not valid coded text, kept empty");
    out.clear();
  }
  return out;
}

void StoreBattleEntry(const PartyMsgBattleEntry& m) {
  PartyState* s = IPartyState();
  if (s->battle.size() >= PARTY_BATTLE_SLOTS)
    return;
  if (m.entry >= PARTY_BATTLE_SLOTS)
    return Drop(m.id, "battle entry index", m.entry);
  auto entry = std::make_unique<PartyBattleEntry>();
  entry->index = m.entry;
  entry->type = m.type;
  std::memcpy(entry->name, m.name, sizeof(entry->name));
  entry->name[31] = 0;
  entry->value1 = m.value1;
  entry->value2 = m.value2;
  entry->tournament = m.tournament;
  if (s->battle.size() <= m.entry)
    s->battle.resize(m.entry + 1);
  s->battle[m.entry] = std::move(entry);
}

void Result(u32 uiId, u32 code, bool post) {
  const std::u16string text = IPartyResultText(code);
  if (post)
    IPartyPostResult(code, text);
  UiMsgPartyCode msg{code, text.c_str()};
  IPartyBroadcast(uiId, &msg);
}

void Unlist(u32 id, u32 partyId, PartyList list, u32 reason) {
  PartyState* s = IPartyState();
  PartyRec* party = IPartyFind(partyId);
  if (!party || party->list != list)
    return Drop(id, "party not in the invitation list:", partyId);
  auto& v = list == PARTY_LIST_IN ? s->incoming : s->outgoing;
  v.erase(std::find(v.begin(), v.end(), party));
  party->list = PARTY_LIST_NONE;
  IPartyWords(UI_MSG_PARTY_INVITE_REMOVE, {IPartyPayloadId(party), reason});
}

void List(u32 id, u32 partyId, PartyList list, u32 uiId) {
  PartyState* s = IPartyState();
  PartyRec* party = IPartyFind(partyId);
  if (!party)
    return Drop(id, "no party", partyId);
  if (party->list != PARTY_LIST_NONE)
    return Drop(id, "party already in an invitation list:", partyId);
  (list == PARTY_LIST_IN ? s->incoming : s->outgoing).push_back(party);
  party->list = list;
  IPartyWords(uiId, {IPartyPayloadId(party)});
}

PartyPlayer* PlayerOf(u32 id, PartyRec* party, u32 partyId, u32 player) {
  if (!party) {
    Drop(id, "no party", partyId);
    return nullptr;
  }
  for (PartyPlayer& p : party->players)
    if (p.player == player)
      return &p;
  Drop(id, "no such player in the party:", player);
  return nullptr;
}

void PlayerFlag(u32 id, u32 partyId, u32 player, u32 set, u32 clear, u32 uiId) {
  PartyRec* party = IPartyFind(partyId);
  PartyPlayer* p = PlayerOf(id, party, partyId, player);
  if (!p)
    return;
  p->flags = (p->flags | set) & ~clear;
  UiMsgPartyRecord msg{IPartyPayloadId(party), p};
  IPartyBroadcast(uiId, &msg);
}

void Commit(u32 partyId) {
  PartyState* s = IPartyState();
  if (!s->building || s->building->partyId != partyId)
    return Drop(PARTYMSG_BUILD_END, "no party under construction with id", partyId);
  PartyRec* existing = IPartyFind(partyId);
  if (existing) {
    existing->players = s->building->players;
    existing->henchmen = s->building->henchmen;
    existing->heroes = s->building->heroes;
    existing->dirty = true;
    s->building.reset();
  } else {
    if (s->table.size() <= partyId)
      s->table.resize(partyId + 1);
    s->table[partyId] = std::move(s->building);
  }
  IPartyRefreshAll();
}

void Travel(const PartyMsgText& m) {
  PartyState* s = IPartyState();
  s->flags &= ~(PARTY_BIT_CANCEL_PENDING | PARTY_BIT_TRAVEL_PENDING);
  if (m.value && m.flag)
    s->flags |= PARTY_BIT_NOTICE;
  else
    s->flags &= ~PARTY_BIT_NOTICE;
  if (m.value == s->travel)
    return;
  if (m.value && !s->travel) {
    IPartyLockTake();
    IPartyWords(UI_MSG_PARTY_TRAVEL, {1});
    const std::u16string text = Coded(m.text, PARTYMSG_TEXT_CHARS);
    if (!text.empty()) {
      UiMsgPartyNotice msg{text.c_str(), m.flag, 0};
      IPartyBroadcast(UI_MSG_PARTY_NOTICE, &msg);
    }
  } else if (!m.value && s->travel) {
    IPartyWords(UI_MSG_PARTY_TRAVEL, {0});
    IPartyLockRelease();
  }
  s->travel = m.value;
  if (IPartyMission().RefreshTournamentNotice)
    IPartyMission().RefreshTournamentNotice();
}

template <typename T>
bool Member(u32 id, std::vector<T>& list, const char* what) {
  if (list.size() < PARTY_MEMBERS_MAX)
    return true;
  LogPrintfAnsi(2, "Party message %u: more than %u %s, dropped", id, PARTY_MEMBERS_MAX, what);
  return false;
}

void OnRow(u32 id, const void* raw) {
  PartyState* s = IPartyState();
  const auto w = GameMsgCopy<GameMsgThreeWords>(raw);
  switch (id) {
    case PARTYMSG_OWN_PARTY: {
      PartyRec* party = w.value1 ? IPartyFind(w.value1) : s->own;
      if (!party)
        return Drop(id, "no party", w.value1);
      s->flags &= ~PARTY_BITS_PENDING;
      s->own = party;
      s->flags = w.value2 ? s->flags | PARTY_BIT_LEADER : s->flags & ~PARTY_BIT_LEADER;
      IPartyWords(UI_MSG_PARTY_OWN_PARTY, {w.value1, w.value2});
      if (w.value2)
        IPartyBroadcast(UI_MSG_PARTY_LEADER, nullptr);
      return IPartyRefreshAll();
    }
    case PARTYMSG_BATTLE_ENTRY:
    case PARTYMSG_BATTLE_ENTRY_QUIET: {
      const auto m = GameMsgCopy<PartyMsgBattleEntry>(raw);
      StoreBattleEntry(m);
      if (id == PARTYMSG_BATTLE_ENTRY && m.type != 6)
        IPartyBroadcast(UI_MSG_PARTY_BATTLE_ENTRIES, nullptr);
      return;
    }
    case PARTYMSG_BATTLE_CLEAR:
      s->battle.clear();
      return IPartyBroadcast(UI_MSG_PARTY_BATTLE_ENTRIES, nullptr);
    case PARTYMSG_BATTLE_CHANGED: return IPartyBroadcast(UI_MSG_PARTY_BATTLE_ENTRIES, nullptr);
    case PARTYMSG_BATTLE_REMOVE:
      if (w.value1 >= s->battle.size())
        return Drop(id, "battle entry index", w.value1);
      s->battle[w.value1].reset();
      return IPartyBroadcast(UI_MSG_PARTY_BATTLE_ENTRIES, nullptr);
    case PARTYMSG_BATTLE_RESULT:
      s->flags &= ~PARTY_BIT_BATTLE_PENDING;
      return Result(UI_MSG_PARTY_BATTLE_REFUSED, w.value1, true);
    case PARTYMSG_LOCK:
      IPartyLockTake();
      s->flags = (s->flags & ~PARTY_BIT_BATTLE_PENDING) | PARTY_BIT_LOCKED;
      return IPartyWords(UI_MSG_PARTY_LOCKED, {1});
    case PARTYMSG_UNLOCK:
      s->battle.clear();
      IPartyBroadcast(UI_MSG_PARTY_BATTLE_ENTRIES, nullptr);
      s->flags &= ~(PARTY_BIT_BATTLE_PENDING | PARTY_BIT_LOCKED);
      IPartyWords(UI_MSG_PARTY_LOCKED, {0});
      return IPartyLockRelease();
    case PARTYMSG_NOTICE: {
      const auto m = GameMsgCopy<PartyMsgText>(raw);
      s->flags = m.flag ? s->flags | PARTY_BIT_NOTICE : s->flags & ~PARTY_BIT_NOTICE;
      const std::u16string text = Coded(m.text, PARTYMSG_TEXT_CHARS);
      UiMsgPartyNotice msg{text.c_str(), m.flag, m.value};
      return IPartyBroadcast(UI_MSG_PARTY_NOTICE, &msg);
    }
    case PARTYMSG_ERROR: return Result(UI_MSG_PARTY_ERROR, w.value1, true);
    case PARTYMSG_ACTIVITY:
      s->activity = w.value1;
      if (IPartyMission().RefreshTournamentNotice)
        IPartyMission().RefreshTournamentNotice();
      return;
    case PARTYMSG_SEARCH_FLAG:
      s->flags = w.value1 ? s->flags | PARTY_BIT_SEARCH : s->flags & ~PARTY_BIT_SEARCH;
      return IPartyWords(UI_MSG_PARTY_SEARCH_FLAG, {w.value1});
    case PARTYMSG_HENCHMAN_ADD: {
      const auto m = GameMsgCopy<PartyMsgHenchman>(raw);
      PartyRec* party = FindBuilding(m.party);
      if (!party)
        return;
      for (const PartyHenchman& h : party->henchmen)
        if (h.agentId == m.agent)
          return;
      if (!Member(id, party->henchmen, "henchmen"))
        return;
      party->dirty = true;
      PartyHenchman h{m.agent, {}, m.value1, m.value2};
      std::memcpy(h.name, m.name, sizeof(h.name));
      h.name[19] = 0;
      party->henchmen.push_back(h);
      if (Building(party))
        return;
      UiMsgPartyRecord msg{IPartyPayloadId(party), &party->henchmen.back()};
      IPartyBroadcast(UI_MSG_PARTY_HENCHMAN_ADD, &msg);
      return IPartyRefreshAgent(m.agent);
    }
    case PARTYMSG_HENCHMAN_REMOVE: {
      PartyRec* party = IPartyFind(w.value1);
      if (!party)
        return;
      auto it = std::find_if(party->henchmen.begin(), party->henchmen.end(),
                             [&](const PartyHenchman& h) { return h.agentId == w.value2; });
      if (it != party->henchmen.end())
        party->henchmen.erase(it);
      party->dirty = true;
      if (Building(party))
        return;
      IPartyWords(UI_MSG_PARTY_HENCHMAN_REMOVE, {IPartyPayloadId(party), w.value2});
      return IPartyRefreshAgent(w.value2);
    }
    case PARTYMSG_HENCHMEN_CLEAR: {
      PartyRec* party = IPartyFind(w.value1);
      if (!party)
        return;
      party->henchmen.clear();
      party->dirty = true;
      IPartyWords(UI_MSG_PARTY_HENCHMEN_CLEAR, {IPartyPayloadId(party)});
      return IPartyRefreshAll();
    }
    case PARTYMSG_HERO_ADD: {
      const auto m = GameMsgCopy<PartyMsgHero>(raw);
      PartyRec* party = FindBuilding(m.party);
      if (!party || !Member(id, party->heroes, "heroes"))
        return;
      party->dirty = true;
      party->heroes.push_back({m.agent, m.owner, m.heroId, {0, 0}, m.value});
      if (Building(party))
        return;
      UiMsgPartyRecord msg{IPartyPayloadId(party), &party->heroes.back()};
      IPartyBroadcast(UI_MSG_PARTY_HERO_ADD, &msg);
      return IPartyRefreshAgent(m.agent);
    }
    case PARTYMSG_HERO_REMOVE: {
      PartyRec* party = IPartyFind(w.value1);
      if (!party)
        return;
      u32 heroId = 0;
      auto it = std::find_if(party->heroes.begin(), party->heroes.end(),
                             [&](const PartyHero& h) { return h.agent == w.value3; });
      if (it != party->heroes.end()) {
        heroId = it->heroId;
        party->heroes.erase(it);
      }
      party->dirty = true;
      if (heroId)
        IPartyWords(UI_MSG_PARTY_HERO_REMOVE, {IPartyPayloadId(party), w.value3, w.value2, heroId});
      return IPartyRefreshAgent(w.value3);
    }
    case PARTYMSG_INVITE_OUT_ADD: return List(id, w.value1, PARTY_LIST_OUT, UI_MSG_PARTY_INVITE_OUT_ADD);
    case PARTYMSG_INVITE_IN_ADD: return List(id, w.value1, PARTY_LIST_IN, UI_MSG_PARTY_INVITE_IN_ADD);
    case PARTYMSG_INVITE_OUT_REMOVE: return Unlist(id, w.value1, PARTY_LIST_OUT, 1);
    case PARTYMSG_INVITE_IN_REMOVE: return Unlist(id, w.value1, PARTY_LIST_IN, 0);
    case PARTYMSG_INVITE_IN_REMOVE_2: return Unlist(id, w.value1, PARTY_LIST_IN, 2);
    case PARTYMSG_INVITE_OUT_REMOVE_2: return Unlist(id, w.value1, PARTY_LIST_OUT, 3);
    case PARTYMSG_LEADER:
      s->flags = w.value1 ? s->flags | PARTY_BIT_LEADER : s->flags & ~PARTY_BIT_LEADER;
      return IPartyBroadcast(UI_MSG_PARTY_LEADER, nullptr);
    case PARTYMSG_PLAYER_ADD: {
      PartyRec* party = FindBuilding(w.value1);
      if (!party)
        return Drop(id, "no party", w.value1);
      if (!Member(id, party->players, "players"))
        return;
      party->dirty = true;
      party->players.push_back({w.value2, 0, w.value3 & 0x3});
      if (Building(party))
        return;
      UiMsgPartyRecord msg{IPartyPayloadId(party), &party->players.back()};
      return IPartyBroadcast(UI_MSG_PARTY_PLAYER_ADD, &msg);
    }
    case PARTYMSG_PLAYER_FLAG4_CLEAR:
      return PlayerFlag(id, w.value1, w.value2, 0, 0x4, UI_MSG_PARTY_PLAYER_FLAG4_CLEAR);
    case PARTYMSG_PLAYER_FLAG4_SET:
      return PlayerFlag(id, w.value1, w.value2, 0x4, 0, UI_MSG_PARTY_PLAYER_FLAG4_SET);
    case PARTYMSG_PLAYER_FLAG1_SET:
      return PlayerFlag(id, w.value1, w.value2, 0x1, 0, UI_MSG_PARTY_PLAYER_FLAG1_SET);
    case PARTYMSG_PLAYER_FLAG1_CLEAR:
      return PlayerFlag(id, w.value1, w.value2, 0, 0x1, UI_MSG_PARTY_PLAYER_FLAG1_CLEAR);
    case PARTYMSG_PLAYER_READY:
      return PlayerFlag(id, w.value1, w.value2, w.value3 ? 0x2 : 0, w.value3 ? 0 : 0x2,
                        UI_MSG_PARTY_PLAYER_READY);
    case PARTYMSG_PLAYER_REMOVE: {
      PartyRec* party = IPartyFind(w.value1);
      if (!party)
        return;
      PartyPlayer* p = PlayerOf(id, party, w.value1, w.value2);
      if (!p)
        return;
      const u32 index = u32(p - party->players.data());
      party->players.erase(party->players.begin() + index);
      party->dirty = true;
      if (party == s->own) {
        // Arrival positions past the removed player move down by one.
        s->arrival.erase(std::remove(s->arrival.begin(), s->arrival.end(), index), s->arrival.end());
        for (u32& a : s->arrival)
          if (a > index)
            --a;
      }
      IPartyWords(UI_MSG_PARTY_PLAYER_REMOVE, {IPartyPayloadId(party), w.value2});
      if (const u32 agent = CharCliPlayerGetAgent(w.value2))
        IPartyRefreshAgent(agent);
      return;
    }
    case PARTYMSG_BUILD_BEGIN:
      if (w.value1 >= PARTY_ID_LIMIT)
        return Drop(id, "party id", w.value1);
      if (s->building) {
        Drop(id, "a party is already under construction; it is replaced by", w.value1);
      }
      s->building = std::make_unique<PartyRec>();
      s->building->partyId = w.value1;
      return;
    case PARTYMSG_BUILD_END: return Commit(w.value1);
    case PARTYMSG_MESSAGE_BOX: {
      const auto m = GameMsgCopy<PartyMsgTextOnly>(raw);
      const std::u16string text = Coded(m.text, PARTYMSG_TEXT_CHARS);
      UiMsgMessageBox msg{0, text.c_str()};
      return IPartyBroadcast(UI_MSG_MESSAGE_BOX, &msg);
    }
    case PARTYMSG_OBSERVED:
      s->flags |= PARTY_BIT_OBSERVED;
      return IPartyBroadcast(UI_MSG_PARTY_OBSERVED, nullptr);
    case PARTYMSG_CANCEL_RESULT:
      s->flags &= ~PARTY_BIT_CANCEL_PENDING;
      return Result(UI_MSG_PARTY_CANCEL_REFUSED, w.value1, true);
    case PARTYMSG_FORMATION: {
      const auto m = GameMsgCopy<PartyMsgFormation>(raw);
      s->formationReceived = true;
      const u32 n = std::min(m.count, PARTYMSG_FORMATION_MAX);
      const u32 k = std::min(m.itemCount, PARTYMSG_FORMATION_MAX);
      s->formation.values.assign(m.values, m.values + n);
      s->formation.items.clear();
      for (u32 i = 0; i < k; ++i)
        s->formation.items.push_back({m.items[i].a, m.items[i].b, m.items[i].c});
      UiMsgPartyFormation msg{&s->formation};
      return IPartyBroadcast(UI_MSG_PARTY_FORMATION, &msg);
    }
    case PARTYMSG_REDIRECT:
      s->flags |= PARTY_BIT_REDIRECT;
      return IPartyBroadcast(UI_MSG_PARTY_REDIRECT, nullptr);
    case PARTYMSG_TRAVEL: return Travel(GameMsgCopy<PartyMsgText>(raw));
    case PARTYMSG_EXTRA_MEMBERS: {
      PartyRec* party = IPartyFind(w.value1);
      if (!party)
        return;
      party->extra = w.value2;
      return IPartyWords(UI_MSG_PARTY_EXTRA_MEMBERS, {IPartyPayloadId(party), w.value2});
    }
    case PARTYMSG_TRAVEL_RESULT: {
      s->flags &= ~PARTY_BIT_TRAVEL_PENDING;
      const std::u16string text = IPartyResultText(w.value1);
      UiMsgPartyTravelRefused msg{w.value1, PARTY_NOTICE_NONE, text.c_str()};
      return IPartyBroadcast(UI_MSG_PARTY_TRAVEL_REFUSED, &msg);
    }
    case PARTYMSG_TRAVEL_TEXT: {
      s->flags &= ~PARTY_BIT_TRAVEL_PENDING;
      const auto m = GameMsgCopy<PartyMsgTextOnly>(raw);
      const std::u16string text = Coded(m.text, PARTYMSG_TEXT_CHARS);
      UiMsgPartyTravelRefused msg{PARTY_RESULT_ALLOWED, PARTY_NOTICE_NONE, text.c_str()};
      return IPartyBroadcast(UI_MSG_PARTY_TRAVEL_REFUSED, &msg);
    }
    case PARTYMSG_TRAVEL_NOTICE: {
      s->flags &= ~PARTY_BIT_TRAVEL_PENDING;
      if (w.value1 >= PARTY_NOTICE_NONE)
        return Drop(id, "notice index", w.value1);
      const std::u16string text = IPartyNoticeText(w.value1);
      UiMsgPartyTravelRefused msg{PARTY_RESULT_ALLOWED, w.value1, text.c_str()};
      return IPartyBroadcast(UI_MSG_PARTY_TRAVEL_REFUSED, &msg);
    }
    case PARTYMSG_NOTICE_BOX: {
      if (w.value1 >= PARTY_NOTICE_NONE)
        return Drop(id, "notice index", w.value1);
      const std::u16string text = IPartyNoticeText(w.value1);
      UiMsgPartyCode msg{w.value1, text.c_str()};
      return IPartyBroadcast(UI_MSG_PARTY_MESSAGE_BOX, &msg);
    }
    default:
      if (!IPartySearchRow(id, raw))
        Drop(id, "unknown row", id);
      return;
  }
}

MsgDispatchProc IDispatchFor(u32) {
  return &IPartyMsgDispatch;
}

}  // namespace

int IPartyMsgDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, 4);
  // Handlers read wide shapes for short rows: they get the row over zeros.
  const std::vector<u8> row = GameMsgWiden(PartyMsgRows(), msg);
  OnRow(id, row.data());
  return 1;
}

void PartyCliInitialize() {
  GameMsgRegister(PartyMsgRows(), &IDispatchFor);
}
