// The game service's parties, trades and guild on one map, with the
// companion: a
// server-side player of the map (a scene NPC of role "companion", with a
// player id and a name of its own) that accepts every party invitation and
// trades with whoever talks to it. Two players of the map trade with each
// other too: a request (character row 71) opens it for both (5 to the one
// who asked, 0 to the other), each side composes its offer (items, then
// its gold, which submits it: the other hears the items and the gold),
// and the trade completes once both have accepted (7); withdrawing the
// acceptance (4) or the gold (6) takes the offer back and annuls the
// other's acceptance. Rows: net/gamemsg/partymsg.h and
// trademsg.h; items and gold of a trade move through the player's
// inventory (srvitem.h) and its item rows. Everyone on the map belongs to
// the demo guild the companion leads, or the guild it founded or joined
// (srvguild.h).
//
// Every player starts in a party of its own (the party id is the player
// id). A leader invites the companion (who joins at once) or, by player id
// or name, another player alone in a party of its own, who joins when it
// accepts (154); one invitation stands for each invited player. Requests
// are checked before anything changes (party search below): only a leader invites and kicks,
// only the companion is kicked, a ready flag
// is 0 or 1, a trade request needs an open trade, items the player owns
// and has not equipped, gold the player carries; at most one request of a
// trade is answered at a time, and an offer holds at most
// SRV_TRADE_ITEMS items. A bad request is logged and answered with nothing
// (a trade request with a refusal, result 1).
//
// Party search: a leader sets its party's flag of looking for members (153,
// 0 or 1: 445 to its players) and advertises the party (168: a type 0 to 4
// and a description; the entry, 476, to everyone on the map, its id, 477,
// to the party's players; again with a new text or type, it changes), or
// only its type (172), or withdraws it (169: 478 to everyone, 477 with 0
// to the party). With an entry of its own, a leader asks another entry's
// party to let it join (170), or, when that party asked first, takes it
// in: its players join the leader's party and its entry goes; 171 ends a
// request either way. Requests reach both parties as 474 {asking entry,
// asked entry} and end with 475. An entry goes with its party's leader.
// Entry fields (476): district, language, size (players and heroes), 0,
// type, flags 0, description, leader name, profession 0, 0, level 0, and
// the order word (the entry id, so older entries sort first).
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tools/server/srvguild.h"
#include "tools/server/srvitem.h"

constexpr std::uint32_t SRV_COMPANION_PLAYER = 0xFFFE;  // its player id and party id
constexpr std::uint32_t SRV_TRADE_ITEMS = 7;             // items of one offer
constexpr std::uint32_t SRV_COMPANION_GOLD = 100;        // what the companion offers
constexpr std::uint32_t SRV_COMPANION_ITEM = 0x80000;    // its offered item's id
constexpr std::uint32_t SRV_COMPANION_ITEM_NAME = 30108;
constexpr std::uint32_t SRV_SEARCH_TYPE_LAST = 4;        // party search types 0 to 4
constexpr std::uint32_t SRV_SEARCH_ENTRY_LAST = 0xFFFF;  // entry ids travel in 16 bits

// Trade results (message 1).
constexpr std::uint32_t SRV_TRADE_DONE = 0;
constexpr std::uint32_t SRV_TRADE_REFUSED = 1;
constexpr std::uint32_t SRV_TRADE_ENDED = 2;  // the other side cancelled or left


class CSrvSocial {
 public:
  using Send = CSrvItems::Send;

  // The map instance's district and its language, as search entries carry
  // them.
  void SetPlace(std::uint32_t district, std::uint32_t language) {
    m_district = district;
    m_language = language;
  }
  // The map's companion (agent 0: the map has none).
  void SetCompanion(std::uint32_t agent, const std::u16string& name);
  std::uint32_t CompanionAgent() const { return m_companion; }

  // A player arrives: its own party (and the companion's) and the guild
  // are sent.
  void Join(std::uint32_t player, const std::u16string& name, const Send& send);
  // A player leaves the map: its party and trade end.
  void Leave(std::uint32_t player);
  // A party or trade request of a player: true when `id` is one of those
  // rows (handled, or logged and ignored under `who`).
  bool Handle(std::uint32_t player, std::uint32_t id, const std::uint8_t* msg, CSrvItems* items,
              const char* who);
  // A hero (its agent and hero id) joins or leaves the player's party:
  // every member hears it, and the party's later builds list it.
  void HeroJoined(std::uint32_t player, std::uint32_t agent, std::uint32_t hero);
  void HeroLeft(std::uint32_t player, std::uint32_t agent);
  // The player talked to the companion: it opens a trade and offers.
  void OpenTrade(std::uint32_t player, CSrvItems* items, const char* who);
  // A player asked another player of the map to trade (false, logged,
  // when either is unknown, is the other or trades already).
  bool RequestTrade(std::uint32_t player, CSrvItems* items, std::uint32_t other,
                    CSrvItems* otherItems, const char* who);

  // The map's guilds (srvguild.h).
  CSrvGuilds& Guilds() { return m_guilds; }

  // The members of a player's party in order (leader first).
  std::vector<std::uint32_t> PartyOf(std::uint32_t player) const;
  // The players (not the companion) of a player's party, leader first.
  std::vector<std::uint32_t> PlayersOf(std::uint32_t player) const;
  // Whether the player leads its party (a party of one included).
  bool IsLeader(std::uint32_t player) const;
  // Players arriving together join the party `head` leads (each alone, or
  // in a party of their group, before); every member hears it again.
  void Gather(const std::vector<std::uint32_t>& players, std::uint32_t head);
  // Sends a row to every player of a player's party.
  void SendToParty(std::uint32_t player, std::uint32_t bytes, const void* msg) const;

 private:
  struct Trade {
    bool open = false;
    std::uint32_t partner = 0;  // a player id; SRV_COMPANION_PLAYER for the companion
    CSrvItems* items = nullptr;  // the player's own inventory
    bool offered = false;   // its items and gold went to the partner
    bool accepted = false;  // it accepted the exchange (7)
    std::uint32_t gold = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> offer;  // item, quantity
  };
  struct Member {
    Send send;
    std::u16string name;
    std::uint32_t party = 0;  // the party id it belongs to
    bool ready = false;
    Trade trade;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> heroes;  // agent, hero id
  };
  void SendParty(std::uint32_t party, const Send& send) const;
  void Rebuild(std::uint32_t party);
  void CompanionReturns();
  bool HandleParty(std::uint32_t player, Member& m, std::uint32_t id, const std::uint8_t* msg,
                   const char* who);
  bool HandleTrade(Member& m, std::uint32_t id, const std::uint8_t* msg, CSrvItems* items,
                   const char* who);
  void EndTrade(Member& m, bool completed, CSrvItems* items);
  Member* PartnerOf(const Member& m);
  void SendOffer(const Member& from, const Member& to) const;
  void Withdraw(Member& m, Member* partner);
  bool Exchange(Member& m, Member& partner, const char* who);
  std::uint32_t PlayersIn(std::uint32_t party) const;
  bool InvitePlayer(std::uint32_t player, Member& m, std::uint32_t invited, const char* who);
  bool AcceptInvite(std::uint32_t player, Member& m, std::uint32_t party, const char* who);
  void DropInvite(std::uint32_t invited);
  void DropInvites(std::uint32_t player);
  void LeavePlayerParty(std::uint32_t player);
  // Party search (rows 153, 168 to 172).
  struct SearchEntry {
    std::uint32_t party = 0;  // the leader's player id
    std::uint32_t type = 0;   // 0 to 4
    std::u16string text;      // at most 31 characters
  };
  bool HandleSearch(std::uint32_t player, Member& m, std::uint32_t id, const std::uint8_t* msg,
                    const char* who);
  std::uint32_t EntryOf(std::uint32_t party) const;
  void SendEntry(std::uint32_t entry, const Send& send) const;
  void SendEntryToAll(std::uint32_t entry) const;
  void SendPartyRow(std::uint32_t party, std::uint32_t bytes, const void* row) const;
  void WithdrawEntry(std::uint32_t entry);
  void EndRequest(std::uint32_t from, std::uint32_t to);

  std::uint32_t m_companion = 0;
  std::u16string m_companionName;
  std::uint32_t m_companionParty = SRV_COMPANION_PLAYER;
  std::map<std::uint32_t, Member> m_members;  // by player id
  std::map<std::uint32_t, std::uint32_t> m_invites;  // invited player -> inviting party
  std::uint32_t m_district = 1, m_language = 0;
  std::map<std::uint32_t, bool> m_searchFlags;           // by party: looking for members
  std::map<std::uint32_t, SearchEntry> m_entries;        // by entry id (1 up)
  std::set<std::pair<std::uint32_t, std::uint32_t>> m_requests;  // {asking entry, asked entry}
  std::uint32_t m_nextEntry = 1;
  CSrvGuilds m_guilds;
};
