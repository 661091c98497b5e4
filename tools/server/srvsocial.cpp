#include "tools/server/srvsocial.h"

#include <algorithm>
#include <cstring>
#include <tuple>

#include "net/gamemsg/guildmsg.h"
#include "net/gamemsg/itemmsg.h"
#include "net/gamemsg/partymsg.h"
#include "net/gamemsg/trademsg.h"
#include "tools/server/srvpriv.h"

namespace {

// A party member's flags (458): bit 0, present on the map. Every member
// the service lists is on the map with the listener (a member who leaves
// it leaves the party).
constexpr std::uint32_t MEMBER_FLAGS = 1;
constexpr std::uint32_t TYPE_MATERIAL = 11;
constexpr std::uint32_t MODEL_BARREL = 20483;

using ISrv::Log;
using ISrv::SendRow;

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool SameName(const char16_t* a, std::size_t units, const std::u16string& b) {
  std::size_t n = 0;
  while (n < units && a[n])
    ++n;
  if (n != b.size() || n == 0)
    return false;
  for (std::size_t i = 0; i < n; ++i)
    if (Lower(a[i]) != Lower(b[i]))
      return false;
  return true;
}

// The item the companion offers.
SrvItem CompanionItem() {
  SrvItem it;
  it.id = SRV_COMPANION_ITEM;
  it.fileId = MODEL_BARREL;
  it.type = TYPE_MATERIAL;
  it.value = 25;
  it.quantity = 1;
  it.nameText = SRV_COMPANION_ITEM_NAME;
  return it;
}

template <std::size_t N>
void Copy(char16_t (&out)[N], const std::u16string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::copy_n(text.data(), n, out);
  out[n] = 0;
}

}  // namespace

void CSrvSocial::SetCompanion(std::uint32_t agent, const std::u16string& name) {
  m_companion = agent;
  m_companionName = name;
  m_guilds.SetCompanion(agent ? name : u"");
}

std::vector<std::uint32_t> CSrvSocial::PartyOf(std::uint32_t player) const {
  std::vector<std::uint32_t> members;
  auto found = m_members.find(player);
  if (found == m_members.end())
    return members;
  const std::uint32_t party = found->second.party;
  if (m_members.count(party) && m_members.at(party).party == party)
    members.push_back(party);
  for (const auto& [p, m] : m_members)
    if (m.party == party && p != party)
      members.push_back(p);
  if (m_companion && m_companionParty == party)
    members.push_back(SRV_COMPANION_PLAYER);
  return members;
}

std::vector<std::uint32_t> CSrvSocial::PlayersOf(std::uint32_t player) const {
  std::vector<std::uint32_t> players = PartyOf(player);
  std::erase(players, SRV_COMPANION_PLAYER);
  return players;
}

bool CSrvSocial::IsLeader(std::uint32_t player) const {
  auto found = m_members.find(player);
  return found != m_members.end() && found->second.party == player;
}

void CSrvSocial::Gather(const std::vector<std::uint32_t>& players, std::uint32_t head) {
  auto leader = m_members.find(head);
  if (leader == m_members.end())
    return;
  leader->second.party = head;
  for (std::uint32_t p : players) {
    auto found = m_members.find(p);
    if (found == m_members.end() || p == head)
      continue;
    DropInvites(p);
    found->second.party = head;
  }
  Rebuild(head);
}

void CSrvSocial::SendToParty(std::uint32_t player, std::uint32_t bytes, const void* msg) const {
  for (std::uint32_t p : PlayersOf(player))
    if (auto found = m_members.find(p); found != m_members.end())
      found->second.send(bytes, msg);
}

// A party as the client builds it: begin, each member, end.
void CSrvSocial::SendParty(std::uint32_t party, const Send& send) const {
  SendRow(send, GameMsgWord{PARTYMSG_BUILD_BEGIN, party});
  std::vector<std::uint32_t> members;
  if (party == SRV_COMPANION_PLAYER) {
    members.push_back(SRV_COMPANION_PLAYER);
  } else {
    auto found = m_members.find(party);
    members = PartyOf(found != m_members.end() ? party : 0);
  }
  for (std::uint32_t p : members)
    SendRow(send, GameMsgThreeWords{PARTYMSG_PLAYER_ADD, party, p, MEMBER_FLAGS});
  for (std::uint32_t p : members)
    if (auto m = m_members.find(p); m != m_members.end())
      for (const auto& [agent, hero] : m->second.heroes)
        SendRow(send, PartyMsgHero{PARTYMSG_HERO_ADD, party, p, agent, hero, 0});
  SendRow(send, GameMsgWord{PARTYMSG_BUILD_END, party});
}

void CSrvSocial::HeroJoined(std::uint32_t player, std::uint32_t agent, std::uint32_t hero) {
  auto found = m_members.find(player);
  if (found == m_members.end())
    return;
  found->second.heroes.push_back({agent, hero});
  const std::uint32_t party = found->second.party;
  for (const auto& [p, m] : m_members)
    if (m.party == party)
      SendRow(m.send, PartyMsgHero{PARTYMSG_HERO_ADD, party, player, agent, hero, 0});
}

void CSrvSocial::HeroLeft(std::uint32_t player, std::uint32_t agent) {
  auto found = m_members.find(player);
  if (found == m_members.end())
    return;
  auto& heroes = found->second.heroes;
  const auto it = std::find_if(heroes.begin(), heroes.end(),
                               [agent](const auto& h) { return h.first == agent; });
  if (it == heroes.end())
    return;
  heroes.erase(it);
  const std::uint32_t party = found->second.party;
  for (const auto& [p, m] : m_members)
    if (m.party == party)
      SendRow(m.send, GameMsgThreeWords{PARTYMSG_HERO_REMOVE, party, player, agent});
}

// Every member of a party hears it again, and which is theirs.
void CSrvSocial::Rebuild(std::uint32_t party) {
  for (auto& [p, m] : m_members) {
    if (m.party != party)
      continue;
    SendParty(party, m.send);
    SendRow(m.send, GameMsgTwoWords{PARTYMSG_OWN_PARTY, party, p == party ? 1u : 0u});
  }
}

// The companion back in a party of its own, as everyone hears.
void CSrvSocial::CompanionReturns() {
  m_companionParty = SRV_COMPANION_PLAYER;
  for (auto& [p, m] : m_members)
    SendParty(SRV_COMPANION_PLAYER, m.send);
}

void CSrvSocial::Join(std::uint32_t player, const std::u16string& name, const Send& send) {
  Member& m = m_members[player];
  m.send = send;
  m.name = name;
  m.party = player;
  if (m_companion)
    SendParty(SRV_COMPANION_PLAYER, send);
  SendParty(player, send);
  SendRow(send, GameMsgTwoWords{PARTYMSG_OWN_PARTY, player, 1});
  for (const auto& [entry, e] : m_entries)
    SendEntry(entry, send);
  m_guilds.Join(player, name, send);
}

void CSrvSocial::Leave(std::uint32_t player) {
  auto found = m_members.find(player);
  if (found == m_members.end())
    return;
  const std::uint32_t party = found->second.party;
  if (found->second.trade.open) {
    if (Member* partner = PartnerOf(found->second)) {
      partner->trade = Trade{};
      SendRow(partner->send, GameMsgWord{TRADEMSG_RESULT, SRV_TRADE_ENDED});
    }
  }
  if (const std::uint32_t entry = EntryOf(player))
    WithdrawEntry(entry);
  m_searchFlags.erase(player);
  found = m_members.find(player);
  m_members.erase(found);
  DropInvites(player);
  m_guilds.Leave(player);
  if (party != player) {
    // A member of another's party: the rest hear the party again.
    for (auto& [p, m] : m_members)
      if (m.party == party)
        SendRow(m.send, GameMsgTwoWords{PARTYMSG_PLAYER_REMOVE, party, player});
    Rebuild(party);
    return;
  }
  if (m_companionParty == party)
    CompanionReturns();
  // The others of a party it led keep one of their own each.
  for (auto& [p, m] : m_members) {
    if (m.party != party)
      continue;
    m.party = p;
    SendParty(p, m.send);
    SendRow(m.send, GameMsgTwoWords{PARTYMSG_OWN_PARTY, p, 1});
  }
}

bool CSrvSocial::Handle(std::uint32_t player, std::uint32_t id, const std::uint8_t* msg,
                        CSrvItems* items, const char* who) {
  auto found = m_members.find(player);
  if (found == m_members.end())
    return false;
  Member& m = found->second;
  if (id <= TRADEMSG_SEND_SUBMIT)
    return HandleTrade(m, id, msg, items, who);
  if (id == PARTYMSG_SEND_SEARCH_FLAG ||
      (id >= PARTYMSG_SEND_SEARCH_POST && id <= PARTYMSG_SEND_SEARCH_TYPE))
    return HandleSearch(player, m, id, msg, who);
  if (id >= PARTYMSG_SEND_BATTLE_START && id <= PARTYMSG_SEND_TRANSFER_DEFAULT)
    return HandleParty(player, m, id, msg, who);
  return m_guilds.Handle(player, id, msg, who);
}

bool CSrvSocial::HandleParty(std::uint32_t player, Member& m, std::uint32_t id,
                             const std::uint8_t* msg, const char* who) {
  auto refuse = [&](const char* why) {
    Log("%s: party request %u ignored: %s", who, id, why);
    return true;
  };
  const bool leader = m.party == player;
  switch (id) {
    case PARTYMSG_SEND_INVITE_AGENT:
    case PARTYMSG_SEND_INVITE_PLAYER:
    case PARTYMSG_SEND_INVITE_NAME: {
      bool companion = false;
      std::uint32_t invited = 0;  // another player on the map
      if (id == PARTYMSG_SEND_INVITE_NAME) {
        const auto r = GameMsgCopy<PartyMsgSendName>(msg);
        companion = SameName(r.name, PARTYMSG_NAME_CHARS, m_companionName);
        for (const auto& [p, other] : m_members)
          if (SameName(r.name, PARTYMSG_NAME_CHARS, other.name))
            invited = p;
      } else {
        const auto r = GameMsgCopy<GameMsgWord>(msg);
        companion = id == PARTYMSG_SEND_INVITE_AGENT ? r.value == m_companion
                                                     : r.value == SRV_COMPANION_PLAYER;
        if (id == PARTYMSG_SEND_INVITE_PLAYER && m_members.count(r.value))
          invited = r.value;
      }
      if (!companion && invited)
        return InvitePlayer(player, m, invited, who);
      if (!m_companion || !companion)
        return refuse("only the companion and players on the map answer invitations");
      if (!leader)
        return refuse("only a leader invites");
      if (m_companionParty != SRV_COMPANION_PLAYER)
        return refuse("the companion is in a party already");
      // Invited, and at once accepted: the invitation goes, the companion
      // joins the inviter's party.
      SendRow(m.send, GameMsgWord{PARTYMSG_INVITE_OUT_ADD, SRV_COMPANION_PLAYER});
      SendRow(m.send, GameMsgWord{PARTYMSG_INVITE_OUT_REMOVE, SRV_COMPANION_PLAYER});
      m_companionParty = m.party;
      for (auto& [p, other] : m_members)
        SendRow(other.send, GameMsgTwoWords{PARTYMSG_PLAYER_REMOVE, SRV_COMPANION_PLAYER,
                                            SRV_COMPANION_PLAYER});
      Rebuild(m.party);
      return true;
    }
    case PARTYMSG_SEND_ACCEPT_INVITE:
      return AcceptInvite(player, m, GameMsgCopy<GameMsgWord>(msg).value, who);
    case PARTYMSG_SEND_LEAVE: {
      if (PartyOf(player).size() < 2)
        return refuse("alone in the party");
      if (PlayersIn(m.party) > 1) {
        LeavePlayerParty(player);
        return true;
      }
      // Leaving the companion's company: it goes back to its own party.
      if (m_companionParty == m.party)
        SendRow(m.send,
                GameMsgTwoWords{PARTYMSG_PLAYER_REMOVE, m.party, SRV_COMPANION_PLAYER});
      CompanionReturns();
      return true;
    }
    case PARTYMSG_SEND_CANCEL_INVITE: {
      // The leader withdraws the invitation of the party the invited
      // player is alone in (its id is the player's).
      const std::uint32_t invited = GameMsgCopy<GameMsgWord>(msg).value;
      if (!leader)
        return refuse("only a leader withdraws invitations");
      auto pending = m_invites.find(invited);
      if (pending == m_invites.end() || pending->second != m.party)
        return refuse("no invitation of this party to withdraw");
      DropInvite(invited);
      return true;
    }
    case PARTYMSG_SEND_DECLINE_INVITE: {
      const std::uint32_t party = GameMsgCopy<GameMsgWord>(msg).value;
      auto pending = m_invites.find(player);
      if (pending == m_invites.end() || pending->second != party)
        return refuse("no invitation of that party to decline");
      DropInvite(player);
      return true;
    }
    case PARTYMSG_SEND_KICK_AGENT:
    case PARTYMSG_SEND_KICK_PLAYER: {
      const auto r = GameMsgCopy<GameMsgWord>(msg);
      const bool companion = id == PARTYMSG_SEND_KICK_AGENT ? r.value == m_companion && m_companion
                                                            : r.value == SRV_COMPANION_PLAYER;
      if (!leader)
        return refuse("only a leader kicks");
      if (id == PARTYMSG_SEND_KICK_PLAYER && !companion) {
        // Another player of the party: a party of its own again.
        auto target = m_members.find(r.value);
        if (r.value == player || target == m_members.end() || target->second.party != m.party)
          return refuse("not another player of the party");
        LeavePlayerParty(r.value);
        return true;
      }
      if (!companion || m_companionParty != m.party)
        return refuse("not a member of the party");
      for (auto& [p, other] : m_members)
        if (other.party == m.party)
          SendRow(other.send,
                  GameMsgTwoWords{PARTYMSG_PLAYER_REMOVE, m.party, SRV_COMPANION_PLAYER});
      CompanionReturns();
      return true;
    }
    case PARTYMSG_SEND_READY: {
      const auto r = GameMsgCopy<GameMsgWord>(msg);
      if (r.value > 1)
        return refuse("a ready flag other than 0 or 1");
      m.ready = r.value != 0;
      for (auto& [p, other] : m_members)
        if (other.party == m.party)
          SendRow(other.send, GameMsgThreeWords{PARTYMSG_PLAYER_READY, m.party, player, r.value});
      return true;
    }
    default:
      return refuse("not served");
  }
}

// ---- party search ----

std::uint32_t CSrvSocial::EntryOf(std::uint32_t party) const {
  for (const auto& [id, e] : m_entries)
    if (e.party == party)
      return id;
  return 0;
}

void CSrvSocial::SendEntry(std::uint32_t entry, const Send& send) const {
  const auto found = m_entries.find(entry);
  if (found == m_entries.end())
    return;
  const SearchEntry& e = found->second;
  PartyMsgSearchEntry row{};
  row.id = PARTYMSG_SEARCH_ENTRY;
  row.entry = entry;
  row.a = m_district;
  row.b = m_language;
  std::uint32_t size = 0;
  for (std::uint32_t p : PlayersOf(e.party))
    if (auto m = m_members.find(p); m != m_members.end())
      size += 1 + std::uint32_t(m->second.heroes.size());
  row.c = size;
  row.e = e.type;
  Copy(row.text1, e.text);
  if (auto leader = m_members.find(e.party); leader != m_members.end())
    Copy(row.text2, leader->second.name);
  row.j = entry;
  SendRow(send, row);
}

void CSrvSocial::SendEntryToAll(std::uint32_t entry) const {
  for (const auto& [p, m] : m_members)
    SendEntry(entry, m.send);
}

void CSrvSocial::SendPartyRow(std::uint32_t party, std::uint32_t bytes, const void* row) const {
  SendToParty(party, bytes, row);
}

void CSrvSocial::EndRequest(std::uint32_t from, std::uint32_t to) {
  if (!m_requests.erase({from, to}))
    return;
  const GameMsgTwoWords end{PARTYMSG_SEARCH_REQUEST_END, from, to};
  for (std::uint32_t entry : {from, to})
    if (auto e = m_entries.find(entry); e != m_entries.end())
      SendPartyRow(e->second.party, sizeof end, &end);
}

// The entry goes: its requests end, everyone hears it removed, its party
// has no entry any more.
void CSrvSocial::WithdrawEntry(std::uint32_t entry) {
  auto found = m_entries.find(entry);
  if (found == m_entries.end())
    return;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ending;
  for (const auto& r : m_requests)
    if (r.first == entry || r.second == entry)
      ending.push_back(r);
  for (const auto& [from, to] : ending)
    EndRequest(from, to);
  const std::uint32_t party = found->second.party;
  m_entries.erase(found);
  for (const auto& [p, m] : m_members)
    SendRow(m.send, GameMsgWord{PARTYMSG_SEARCH_REMOVE, entry});
  const GameMsgWord none{PARTYMSG_SEARCH_OWN, 0};
  SendPartyRow(party, sizeof none, &none);
}

bool CSrvSocial::HandleSearch(std::uint32_t player, Member& m, std::uint32_t id,
                              const std::uint8_t* msg, const char* who) {
  auto refuse = [&](const char* why) {
    Log("%s: party search request %u ignored: %s", who, id, why);
    return true;
  };
  if (m.party != player)
    return refuse("only a leader searches");
  const std::uint32_t own = EntryOf(player);
  switch (id) {
    case PARTYMSG_SEND_SEARCH_FLAG: {
      const std::uint32_t flag = GameMsgCopy<GameMsgWord>(msg).value;
      if (flag > 1)
        return refuse("a flag other than 0 or 1");
      m_searchFlags[player] = flag != 0;
      const GameMsgWord row{PARTYMSG_SEARCH_FLAG, flag};
      SendPartyRow(player, sizeof row, &row);
      return true;
    }
    case PARTYMSG_SEND_SEARCH_POST: {
      auto r = GameMsgCopy<PartyMsgSendSearchPost>(msg);
      if (r.kind > SRV_SEARCH_TYPE_LAST)
        return refuse("no such party type");
      r.text[PARTYMSG_ENTRY_NAME_CHARS - 1] = 0;
      std::u16string text(r.text);
      for (char16_t c : text)
        if (c < 0x20)
          return refuse("a control character in the description");
      const std::uint32_t target = r.entry;
      if (target && (!m_entries.count(target) || target == own))
        return refuse("no other entry to ask");
      std::uint32_t entry = own;
      if (!entry) {
        entry = m_nextEntry++;
        if (m_nextEntry > SRV_SEARCH_ENTRY_LAST)
          m_nextEntry = 1;
        if (m_entries.count(entry))
          return refuse("no free entry id");
        m_entries[entry].party = player;
      }
      m_entries[entry].type = r.kind;
      m_entries[entry].text = text;
      SendEntryToAll(entry);
      if (!own) {
        const GameMsgWord ownRow{PARTYMSG_SEARCH_OWN, entry};
        SendPartyRow(player, sizeof ownRow, &ownRow);
      }
      if (target && m_requests.insert({entry, target}).second) {
        const GameMsgTwoWords ask{PARTYMSG_SEARCH_REQUEST, entry, target};
        SendPartyRow(player, sizeof ask, &ask);
        SendPartyRow(m_entries[target].party, sizeof ask, &ask);
      }
      return true;
    }
    case PARTYMSG_SEND_SEARCH_REFRESH:
      if (!own)
        return refuse("no entry to withdraw");
      WithdrawEntry(own);
      return true;
    case PARTYMSG_SEND_SEARCH_TYPE: {
      const std::uint32_t type = GameMsgCopy<GameMsgWord>(msg).value;
      if (!own)
        return refuse("no entry to change");
      if (type > SRV_SEARCH_TYPE_LAST)
        return refuse("no such party type");
      m_entries[own].type = type;
      for (const auto& [p, other] : m_members)
        SendRow(other.send, GameMsgThreeWords{PARTYMSG_SEARCH_EF, own, type, 0});
      return true;
    }
    case PARTYMSG_SEND_SEARCH_JOIN: {
      const std::uint32_t target = GameMsgCopy<GameMsgWord>(msg).value;
      if (!own)
        return refuse("no entry of its own");
      auto other = m_entries.find(target);
      if (target == own || other == m_entries.end())
        return refuse("no other entry");
      if (m_requests.count({target, own})) {
        // It asked first: its players join this party; its entry goes.
        const std::uint32_t joining = other->second.party;
        std::vector<std::uint32_t> players = PlayersOf(player);
        const std::vector<std::uint32_t> theirs = PlayersOf(joining);
        players.insert(players.end(), theirs.begin(), theirs.end());
        WithdrawEntry(target);
        if (m_companion && m_companionParty == joining)
          CompanionReturns();
        for (std::uint32_t p : theirs)
          if (p != joining)
            if (auto mm = m_members.find(p); mm != m_members.end())
              mm->second.party = p;
        Gather(players, player);
        SendEntryToAll(own);
        return true;
      }
      if (!m_requests.insert({own, target}).second)
        return refuse("asked already");
      const GameMsgTwoWords ask{PARTYMSG_SEARCH_REQUEST, own, target};
      SendPartyRow(player, sizeof ask, &ask);
      SendPartyRow(other->second.party, sizeof ask, &ask);
      return true;
    }
    case PARTYMSG_SEND_SEARCH_INVITE: {
      const std::uint32_t target = GameMsgCopy<GameMsgWord>(msg).value;
      if (!own || !(m_requests.count({own, target}) || m_requests.count({target, own})))
        return refuse("no request with that entry");
      EndRequest(own, target);
      EndRequest(target, own);
      return true;
    }
    default:
      return refuse("not served");
  }
}

std::uint32_t CSrvSocial::PlayersIn(std::uint32_t party) const {
  std::uint32_t n = 0;
  for (const auto& [p, m] : m_members)
    n += m.party == party ? 1 : 0;
  return n;
}

// A leader invites another player who is alone in a party of its own; the
// invitation stands until it is accepted or either of them leaves.
bool CSrvSocial::InvitePlayer(std::uint32_t player, Member& m, std::uint32_t invited,
                              const char* who) {
  auto refuse = [&](const char* why) {
    Log("%s: party invitation of player %u ignored: %s", who, invited, why);
    return true;
  };
  if (invited == player)
    return refuse("the inviter itself");
  if (m.party != player)
    return refuse("only a leader invites");
  Member& target = m_members.at(invited);
  if (target.party == m.party)
    return refuse("already in the party");
  if (target.party != invited || PlayersIn(invited) > 1 ||
      (m_companion && m_companionParty == invited))
    return refuse("the player is in a party with others");
  auto pending = m_invites.find(invited);
  if (pending != m_invites.end() && pending->second == m.party)
    return refuse("invited already");
  if (pending != m_invites.end())
    DropInvite(invited);
  m_invites[invited] = m.party;
  // Each side learns the other's party, then the invitation.
  SendParty(invited, m.send);
  SendRow(m.send, GameMsgWord{PARTYMSG_INVITE_OUT_ADD, invited});
  SendParty(m.party, target.send);
  SendRow(target.send, GameMsgWord{PARTYMSG_INVITE_IN_ADD, m.party});
  return true;
}

// The invited player takes the invitation of `party`: it joins that party,
// which every member hears again.
bool CSrvSocial::AcceptInvite(std::uint32_t player, Member& m, std::uint32_t party,
                              const char* who) {
  auto pending = m_invites.find(player);
  if (pending == m_invites.end() || pending->second != party) {
    Log("%s: party %u accepted without its invitation", who, party);
    return true;
  }
  if (m.party != player || PlayersIn(player) > 1) {
    Log("%s: party %u accepted while in a party with others", who, party);
    return true;
  }
  DropInvite(player);
  if (m_companion && m_companionParty == player)
    CompanionReturns();
  m.party = party;
  Rebuild(party);
  return true;
}

void CSrvSocial::DropInvite(std::uint32_t invited) {
  auto pending = m_invites.find(invited);
  if (pending == m_invites.end())
    return;
  const std::uint32_t party = pending->second;
  m_invites.erase(pending);
  if (auto target = m_members.find(invited); target != m_members.end())
    SendRow(target->second.send, GameMsgWord{PARTYMSG_INVITE_IN_REMOVE, party});
  for (auto& [p, other] : m_members)
    if (other.party == party)
      SendRow(other.send, GameMsgWord{PARTYMSG_INVITE_OUT_REMOVE, invited});
}

// A player gone: the invitations to it and from its party end.
void CSrvSocial::DropInvites(std::uint32_t player) {
  DropInvite(player);
  std::vector<std::uint32_t> invitedByIt;
  for (const auto& [invited, party] : m_invites)
    if (party == player)
      invitedByIt.push_back(invited);
  for (std::uint32_t invited : invitedByIt)
    DropInvite(invited);
}

// A player leaves a party of other players: a member gets a party of its
// own back; a leader's members each keep one of their own.
void CSrvSocial::LeavePlayerParty(std::uint32_t player) {
  Member& m = m_members.at(player);
  const std::uint32_t party = m.party;
  if (party != player) {
    for (auto& [p, other] : m_members)
      if (other.party == party)
        SendRow(other.send, GameMsgTwoWords{PARTYMSG_PLAYER_REMOVE, party, player});
    m.party = player;
    SendParty(player, m.send);
    SendRow(m.send, GameMsgTwoWords{PARTYMSG_OWN_PARTY, player, 1});
    Rebuild(party);
    return;
  }
  if (m_companionParty == party)
    CompanionReturns();
  for (auto& [p, other] : m_members) {
    if (other.party != party || p == player)
      continue;
    other.party = p;
    SendParty(p, other.send);
    SendRow(other.send, GameMsgTwoWords{PARTYMSG_OWN_PARTY, p, 1});
  }
  SendParty(player, m.send);
  SendRow(m.send, GameMsgTwoWords{PARTYMSG_OWN_PARTY, player, 1});
}

void CSrvSocial::OpenTrade(std::uint32_t player, CSrvItems* items, const char* who) {
  auto found = m_members.find(player);
  if (found == m_members.end() || !m_companion)
    return;
  Member& m = found->second;
  if (m.trade.open) {
    Log("%s: a trade is open already", who);
    return;
  }
  m.trade = Trade{};
  m.trade.open = true;
  m.trade.partner = SRV_COMPANION_PLAYER;
  m.trade.items = items;
  // The companion opens it and submits gold and an item at once (the item
  // sent whole first, so the trade window can name it; the gold last, as
  // it submits the offer).
  SendRow(m.send, GameMsgWord{TRADEMSG_OPENED_BY_PARTNER, m_companion});
  CSrvItems::SendFull(CompanionItem(), ITEMMSG_FULL, m.send);
  SendRow(m.send, GameMsgTwoWords{TRADEMSG_PARTNER_ITEM, SRV_COMPANION_ITEM, 1});
  SendRow(m.send, GameMsgWord{TRADEMSG_PARTNER_GOLD, SRV_COMPANION_GOLD});
}

bool CSrvSocial::RequestTrade(std::uint32_t player, CSrvItems* items, std::uint32_t other,
                              CSrvItems* otherItems, const char* who) {
  auto a = m_members.find(player);
  auto b = m_members.find(other);
  if (a == m_members.end() || b == m_members.end() || player == other) {
    Log("%s: trade request ignored: not another player of the map", who);
    return false;
  }
  if (a->second.trade.open || b->second.trade.open) {
    Log("%s: trade request ignored: one of the two trades already", who);
    return false;
  }
  for (auto [m, partner, mine] : {std::tuple{&a->second, other, items},
                                  std::tuple{&b->second, player, otherItems}}) {
    m->trade = Trade{};
    m->trade.open = true;
    m->trade.partner = partner;
    m->trade.items = mine;
  }
  SendRow(a->second.send, GameMsgWord{TRADEMSG_OPENED, other});
  SendRow(b->second.send, GameMsgWord{TRADEMSG_OPENED_BY_PARTNER, player});
  return true;
}

CSrvSocial::Member* CSrvSocial::PartnerOf(const Member& m) {
  if (m.trade.partner == SRV_COMPANION_PLAYER)
    return nullptr;
  auto found = m_members.find(m.trade.partner);
  return found == m_members.end() ? nullptr : &found->second;
}

// An offered item shows on the other side under an id of the offer's
// own (its place in the offer), never one of the other's inventory.
static std::uint32_t OfferedItemId(std::size_t index) {
  return SRV_COMPANION_ITEM + 1 + std::uint32_t(index);
}

void CSrvSocial::SendOffer(const Member& from, const Member& to) const {
  for (std::size_t i = 0; i < from.trade.offer.size(); ++i) {
    const auto& [item, quantity] = from.trade.offer[i];
    const SrvItem* found = from.trade.items ? from.trade.items->Find(item) : nullptr;
    if (!found)
      continue;
    SrvItem shown = *found;
    shown.id = OfferedItemId(i);
    shown.quantity = quantity;
    CSrvItems::SendFull(shown, ITEMMSG_FULL, to.send);
    SendRow(to.send, GameMsgTwoWords{TRADEMSG_PARTNER_ITEM, shown.id, quantity});
  }
  SendRow(to.send, GameMsgWord{TRADEMSG_PARTNER_GOLD, from.trade.gold});
}

// The player's offer goes back to composing; the partner's acceptance of
// it goes too (7 when it had accepted, else 8).
void CSrvSocial::Withdraw(Member& m, Member* partner) {
  m.trade.offered = false;
  m.trade.accepted = false;
  m.trade.gold = 0;
  if (!partner)
    return;
  const bool annulled = partner->trade.accepted;
  partner->trade.accepted = false;
  SendRow(partner->send,
          GameMsgEmpty{annulled ? TRADEMSG_PARTNER_RESET : TRADEMSG_PARTNER_WITHDRAWN});
}

// Both accepted: each side's items and gold go to the other. Checked
// first, nothing moves when a side cannot give or take.
bool CSrvSocial::Exchange(Member& m, Member& partner, const char* who) {
  for (Member* side : {&m, &partner}) {
    Member* other = side == &m ? &partner : &m;
    CSrvItems* mine = side->trade.items;
    CSrvItems* theirs = other->trade.items;
    if (!mine || !theirs)
      return false;
    for (const auto& [item, quantity] : side->trade.offer)
      if (!mine->CanGive(item, quantity)) {
        Log("%s: trade not completed: an offered item is gone", who);
        return false;
      }
    if (side->trade.gold > mine->GoldCarried() ||
        std::uint64_t(theirs->GoldCarried()) + side->trade.gold > SRV_GOLD_CARRIED_MAX) {
      Log("%s: trade not completed: the gold does not fit", who);
      return false;
    }
    if (side->trade.offer.size() > theirs->FreeSlots()) {
      Log("%s: trade not completed: no room for the offer", who);
      return false;
    }
  }
  for (Member* side : {&m, &partner}) {
    Member* other = side == &m ? &partner : &m;
    for (std::size_t i = 0; i < side->trade.offer.size(); ++i) {
      const auto& [item, quantity] = side->trade.offer[i];
      const SrvItem* found = side->trade.items->Find(item);
      if (!found)
        continue;
      SrvItem moved = *found;
      moved.quantity = quantity;
      side->trade.items->Give(item, quantity, side->send);
      other->trade.items->Take(moved, OfferedItemId(i), other->send);
    }
    side->trade.items->Spend(side->trade.gold, side->send);
    other->trade.items->Earn(side->trade.gold, other->send);
  }
  return true;
}

void CSrvSocial::EndTrade(Member& m, bool completed, CSrvItems* items) {
  if (completed) {
    for (const auto& [item, quantity] : m.trade.offer)
      items->Give(item, quantity, m.send);
    items->Spend(m.trade.gold, m.send);
    items->Earn(SRV_COMPANION_GOLD, m.send);
    items->Take(CompanionItem(), SRV_COMPANION_ITEM, m.send);
  }
  m.trade = Trade{};
  SendRow(m.send, GameMsgEmpty{TRADEMSG_CLOSED});
}

bool CSrvSocial::HandleTrade(Member& m, std::uint32_t id, const std::uint8_t* msg,
                             CSrvItems* items, const char* who) {
  Trade& t = m.trade;
  auto answer = [&](std::uint32_t result) {
    SendRow(m.send, GameMsgWord{TRADEMSG_RESULT, result});
  };
  auto refuse = [&](const char* why) {
    Log("%s: trade request %u refused: %s", who, id, why);
    if (t.open)
      answer(SRV_TRADE_REFUSED);
    return true;
  };
  if (!t.open)
    return refuse("no trade is open");
  const bool companion = t.partner == SRV_COMPANION_PLAYER;
  Member* partner = PartnerOf(m);
  if (!companion && !partner) {
    // The partner left without the trade ending here: it ends now.
    m.trade = Trade{};
    SendRow(m.send, GameMsgWord{TRADEMSG_RESULT, SRV_TRADE_ENDED});
    Log("%s: trade request %u: the partner is gone", who, id);
    return true;
  }
  // The partner hears how many items the player is choosing.
  auto composing = [&] {
    if (partner)
      SendRow(partner->send, GameMsgTwoWords{TRADEMSG_STATUS, 0, std::uint32_t(t.offer.size())});
  };
  switch (id) {
    case TRADEMSG_SEND_ANSWER:
      return true;  // the echo of the opening
    case TRADEMSG_SEND_CANCEL:
      answer(SRV_TRADE_DONE);
      if (partner) {
        partner->trade = Trade{};
        SendRow(partner->send, GameMsgWord{TRADEMSG_RESULT, SRV_TRADE_ENDED});
        m.trade = Trade{};
        return true;
      }
      EndTrade(m, false, items);
      return true;
    case TRADEMSG_SEND_ADD_ITEM: {
      const auto r = GameMsgCopy<GameMsgTwoWords>(msg);
      if (t.offered)
        return refuse("the offer is submitted");
      if (t.offer.size() >= SRV_TRADE_ITEMS)
        return refuse("the offer is full");
      for (const auto& [item, quantity] : t.offer)
        if (item == r.value1)
          return refuse("the item is offered already");
      if (!items->CanGive(r.value1, r.value2))
        return refuse("not an item the player may give");
      t.offer.emplace_back(r.value1, r.value2);
      answer(SRV_TRADE_DONE);
      composing();
      return true;
    }
    case TRADEMSG_SEND_REMOVE_ITEM: {
      const auto r = GameMsgCopy<GameMsgTwoWords>(msg);
      auto it = std::find(t.offer.begin(), t.offer.end(), std::make_pair(r.value1, r.value2));
      if (t.offered || it == t.offer.end())
        return refuse("not in the offer, or the offer is submitted");
      t.offer.erase(it);
      answer(SRV_TRADE_DONE);
      composing();
      return true;
    }
    case TRADEMSG_SEND_GOLD: {
      // The gold submits the offer; 0 offers the items alone.
      const auto r = GameMsgCopy<GameMsgWord>(msg);
      if (t.offered)
        return refuse("the offer is submitted already");
      if (r.value > items->GoldCarried())
        return refuse("more gold than the player carries");
      t.gold = r.value;
      t.offered = true;
      answer(SRV_TRADE_DONE);
      if (partner)
        SendOffer(m, *partner);
      return true;
    }
    case TRADEMSG_SEND_RETRACT_GOLD:
      if (!t.offered || t.accepted)
        return refuse("no offer submitted, or it is accepted");
      answer(SRV_TRADE_DONE);
      Withdraw(m, partner);
      return true;
    case TRADEMSG_SEND_ACCEPT:
      // Withdraws the acceptance, and with it the submitted offer.
      if (!t.accepted)
        return refuse("the trade is not accepted");
      answer(SRV_TRADE_DONE);
      Withdraw(m, partner);
      return true;
    case TRADEMSG_SEND_SUBMIT: {
      if (!t.offered || t.accepted)
        return refuse("no offer submitted, or accepted already");
      if (partner && !partner->trade.offered)
        return refuse("the partner has not submitted an offer");
      if (companion) {
        // The offer may have changed under it (a destroyed item, gold spent).
        for (const auto& [item, quantity] : t.offer)
          if (!items->CanGive(item, quantity))
            return refuse("an offered item is gone");
        if (t.gold > items->GoldCarried() ||
            std::uint64_t(items->GoldCarried()) - t.gold + SRV_COMPANION_GOLD >
                SRV_GOLD_CARRIED_MAX)
          return refuse("the gold does not fit");
        if (!items->HasRoom())
          return refuse("no room for the companion's item");
        // The companion has accepted whatever it is offered.
        answer(SRV_TRADE_DONE);
        EndTrade(m, true, items);
        return true;
      }
      t.accepted = true;
      answer(SRV_TRADE_DONE);
      SendRow(partner->send, GameMsgEmpty{TRADEMSG_PARTNER_NOTICE});
      if (!partner->trade.accepted)
        return true;
      const bool exchanged = Exchange(m, *partner, who);
      for (Member* side : {&m, partner}) {
        side->trade = Trade{};
        if (exchanged)
          SendRow(side->send, GameMsgEmpty{TRADEMSG_CLOSED});
        else
          SendRow(side->send, GameMsgWord{TRADEMSG_RESULT, SRV_TRADE_ENDED});
      }
      return true;
    }
    default:
      return false;
  }
}
