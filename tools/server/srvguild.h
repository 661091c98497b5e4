// The guilds of one map (net/gamemsg/guildmsg.h): the demo guild "Wardens
// of the Vale" that the companion leads and every arriving player enters
// as an officer, and the guilds players found at the registrar.
//
// A guild keeps its members by name with their ranks (1 invited, 2 guest,
// 3 member, 4 officer, 5 leader), its invitations (kind 1 guest, 2 member by
// character name; kind 0 alliance by guild name), its announcement and its
// alliance. A player who leaves the map leaves the demo guild's roster but
// stays in a founded guild, offline. Every guild request (send 177..189)
// is checked before anything changes and answered with its transaction and
// a result (305): 0 done, else the code the client's tables explain; every
// member on the map hears each change of the roster, the ranks, the
// invitations and the alliance. The companion answers for herself: she
// accepts a member invitation (leaving the demo guild, which she rejoins
// as its leader when kicked) and, as the demo guild's leader, an alliance
// invitation. A founded guild keeps a history (joins, promotions and
// demotions, kicks, the leadership passed on), sent to a member at entry
// and told to the members as it grows.
//
// The registrar's services (send 52 found, 54 tabard, 50 service) and the
// faction representative's (send 51: a member gives 5000 of his points of
// the faction his guild stands with to the guild) are checked here too and
// answered by the caller with VENDOR_RESULT. A founded guild stands with
// the faction its founder held more points of (none when even); the demo
// guild with none.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tools/server/srvitem.h"

// Results of guild requests (305), as the client's texts explain them.
constexpr std::uint32_t SRV_GUILD_DONE = 0;
constexpr std::uint32_t SRV_GUILD_REFUSED = 1;          // not served, malformed
constexpr std::uint32_t SRV_GUILD_LEADS_ALLIANCE = 10;  // leaving: the guild leads an alliance
constexpr std::uint32_t SRV_GUILD_NO_SUCH_NAME = 12;
constexpr std::uint32_t SRV_GUILD_NOT_ALLIED = 13;     // the guild is not of the alliance    // nobody (no guild) of that name here
constexpr std::uint32_t SRV_GUILD_IN_A_GUILD = 14;      // the invited belongs to another guild
constexpr std::uint32_t SRV_GUILD_INVITED = 15;         // invited already
constexpr std::uint32_t SRV_GUILD_MEMBER = 16;          // a member already
constexpr std::uint32_t SRV_GUILD_NO_INVITE = 17;       // no such invitation
constexpr std::uint32_t SRV_GUILD_NOT_MEMBER = 19;      // not a member of the guild
constexpr std::uint32_t SRV_GUILD_OTHERS_REMAIN = 20;   // the leader leaves a guild with members
constexpr std::uint32_t SRV_GUILD_RANK = 25;            // the own rank does not allow it
constexpr std::uint32_t SRV_GUILD_TARGET_RANK = 26;     // the member's rank does not allow it
constexpr std::uint32_t SRV_GUILD_NOT_OFFICER = 29;     // the leader action needs an officer

constexpr std::uint32_t SRV_GUILD_INDEX = 1;  // the demo guild
constexpr std::uint32_t SRV_GUILD_RANK_INVITED = 1;
constexpr std::uint32_t SRV_GUILD_RANK_GUEST = 2;
constexpr std::uint32_t SRV_GUILD_RANK_MEMBER = 3;
constexpr std::uint32_t SRV_GUILD_RANK_OFFICER = 4;  // every player of the demo guild
constexpr std::uint32_t SRV_GUILD_RANK_LEADER = 5;   // the companion leads it
constexpr std::uint32_t SRV_GUILD_FEATURES = 1;      // the demo guild's: no tabard
constexpr std::uint32_t SRV_GUILD_FEATURES_FOUNDED = 20;  // a founded guild wears a tabard
constexpr std::uint32_t SRV_GUILD_REGISTER_PRICE = 500;
constexpr std::uint32_t SRV_GUILD_TABARD_PRICE = 100;
constexpr std::uint32_t SRV_GUILD_SERVICES_OFFERED = 0x7FFE;  // services 1 to 14
constexpr std::uint32_t SRV_GUILD_MEMBERS_MAX = 500;
constexpr std::uint32_t SRV_GUILD_INVITES_MAX = 50;
constexpr std::uint32_t SRV_GUILDS_MAX = 256;  // guilds one map founds at most
constexpr std::uint32_t SRV_GUILD_EVENTS_MAX = 100;  // a guild's history
// History lines (texts with the member's name): joined, an officer now,
// a member again, kicked, leading, left.
constexpr std::uint32_t SRV_GUILD_EVENT_JOINED = 1836;
constexpr std::uint32_t SRV_GUILD_EVENT_PROMOTED = 1851;
constexpr std::uint32_t SRV_GUILD_EVENT_KICKED = 1849;
constexpr std::uint32_t SRV_GUILD_EVENT_LEADS = 1837;
constexpr std::uint32_t SRV_GUILD_EVENT_ANNOUNCED = 100960;  // a new message of the day
// Factions (0 and 1; 4 none) and what one faction adjustment moves.
constexpr std::uint32_t SRV_GUILD_FACTION_NONE = 4;
constexpr std::uint32_t SRV_GUILD_FACTION_AMOUNT = 5000;
constexpr std::uint32_t SRV_GUILD_FACTION_POINTS_MAX = 100000000;  // a guild holds at most

// Answers of the registrar (VENDOR_RESULT reasons; srvgame.h has the
// vendor's own: too little gold, a price that is not the price).
constexpr std::uint32_t SRV_VENDOR_DONE = 0;
constexpr std::uint32_t SRV_VENDOR_BAD_NAME = 2;    // name or tag against the rules, or taken
constexpr std::uint32_t SRV_VENDOR_FACTION = 4;     // no faction adjustment: points, side or amount
constexpr std::uint32_t SRV_VENDOR_NOT_LEADER = 12;
constexpr std::uint32_t SRV_VENDOR_IN_GUILD = 14;   // a guild member founds none
constexpr std::uint32_t SRV_VENDOR_OWNED = 19;      // the guild owns the service already

class CSrvGuilds {
 public:
  using Send = CSrvItems::Send;

  void SetCompanion(const std::u16string& name);
  // A player arrives: its guild (a founded guild it belongs to, else the
  // demo guild) hears it online; it hears its guild.
  void Join(std::uint32_t player, const std::u16string& name, const Send& send);
  void Leave(std::uint32_t player);
  // A guild request (send 177..189) of a player on the map; false when `id`
  // is none of them.
  bool Handle(std::uint32_t player, std::uint32_t id, const std::uint8_t* msg, const char* who);

  // The registrar: the services it offers the player (8 found a guild to
  // one outside a guild; 9 tabard and 5 services to a guild's leader).
  std::vector<std::uint32_t> RegistrarServices(std::uint32_t player) const;
  // Found a guild led by the player (price checked by the caller against
  // the gold it takes); a vendor reason, SRV_VENDOR_DONE when founded.
  std::uint32_t CheckRegister(std::uint32_t player, const char16_t* name, std::size_t nameUnits,
                              const char16_t* tag, std::size_t tagUnits, const char* who) const;
  // `faction`: the founder's (0 or 1), the guild's from now on; another
  // value founds a guild of no faction.
  void Register(std::uint32_t player, const char16_t* name, std::size_t nameUnits,
                const char16_t* tag, std::size_t tagUnits,
                std::uint32_t faction = SRV_GUILD_FACTION_NONE);
  std::uint32_t CheckTabard(std::uint32_t player) const;
  // The guild services: those the registrar offers (bit s: service s) and
  // those the player's guild owns; a purchase checked (the leader, a
  // service offered and not owned) and recorded.
  std::uint32_t OfferedServices() const { return SRV_GUILD_SERVICES_OFFERED; }
  std::uint32_t OwnedServices(std::uint32_t player) const;
  std::uint32_t CheckService(std::uint32_t player, std::uint32_t service) const;
  void BuyService(std::uint32_t player, std::uint32_t service);
  void SetTabard(std::uint32_t player, const std::uint32_t tabard[7]);
  // The faction representative of `faction`: the player (holding `points`
  // of it) gives `amount` of them to his guild. Checked: the amount is
  // SRV_GUILD_FACTION_AMOUNT, the player is in a guild standing with the
  // faction, holds at least the amount and the guild can take it; a vendor
  // reason. Adjusting adds the amount to the guild's points, told to every
  // member of its alliance (or of the guild alone).
  std::uint32_t CheckFaction(std::uint32_t player, std::uint32_t faction, std::uint32_t amount,
                             std::uint32_t points, const char* who) const;
  void AdjustFaction(std::uint32_t player, std::uint32_t amount);

  // Tests: the guild a name belongs to (0: none) and its rank there; a
  // guild's faction (SRV_GUILD_FACTION_NONE for none or no guild) and its
  // points.
  std::uint32_t GuildOfName(const std::u16string& name, std::uint32_t* rank = nullptr) const;
  std::uint32_t FactionOf(std::uint32_t guild, std::uint32_t* points = nullptr) const;

 private:
  struct Member {
    std::u16string name;
    std::uint32_t rank = SRV_GUILD_RANK_MEMBER;
  };
  struct Invite {
    std::uint32_t kind = 2;
    std::u16string name;     // the invited character, or guild (kind 0)
    std::u16string inviter;
  };
  struct Guild {
    std::uint32_t index = 0;
    std::uint8_t key[16] = {};
    std::u16string name, tag;
    std::uint32_t features = SRV_GUILD_FEATURES;
    std::uint32_t tabard[7] = {};
    std::vector<Member> members;
    std::vector<Invite> invites;
    std::u16string announcement, announcer;
    std::uint32_t alliance = 0;  // the leading guild of its alliance; 0: none
    struct Event {
      std::uint32_t date;  // days since 1900-01-01 | minutes << 16
      std::u16string text;  // coded
    };
    std::vector<Event> events;  // the newest SRV_GUILD_EVENTS_MAX
    std::uint32_t services = 0;  // bit s: the guild owns service s
    std::uint32_t faction = SRV_GUILD_FACTION_NONE;
    std::uint32_t points = 0;  // its faction points
  };
  struct Player {
    Send send;
    std::u16string name;
  };

  Guild* GuildOf(const std::u16string& name, Member** member = nullptr);
  const Guild* GuildOf(const std::u16string& name) const;
  Guild* ByIndex(std::uint32_t index);
  Guild* ByName(const char16_t* name, std::size_t units);
  const Player* Online(const std::u16string& name) const;
  bool IsOnline(const std::u16string& name) const;
  std::vector<const Guild*> Alliance(const Guild& g) const;
  void SendInfo(const Guild& g, const Send& send) const;
  void SendMember(const Guild& g, const Member& m, const Send& send) const;
  void SendAll(const Guild& g, const Player& p) const;
  template <class F>
  void Tell(const Guild& g, F&& f) const;
  void AddMember(Guild& g, const std::u16string& name, std::uint32_t rank);
  void RemoveMember(Guild& g, const std::u16string& name, bool toDemo);
  void SetRank(Guild& g, Member& m, std::uint32_t rank);
  void SendInvite(const Guild& g, const Invite& i) const;
  void DropInvite(Guild& g, std::size_t at);
  void Ally(Guild& leader, Guild& joined);
  void Record(Guild& g, std::uint32_t text, const std::u16string& name);
  void LeaveAlliance(Guild& g);
  std::uint32_t Request(Player& p, std::uint32_t id, const std::uint8_t* msg, const char* who);

  std::map<std::uint32_t, Player> m_players;
  std::map<std::uint32_t, Guild> m_guilds;
  std::u16string m_companion;
  std::uint32_t m_nextIndex = SRV_GUILD_INDEX + 1;
};
