#include "tools/server/srvguild.h"

#include <algorithm>
#include <cstring>
#include <ctime>

#include "net/gamelib/gmname.h"
#include "engine/text/text.h"
#include "net/gamemsg/guildmsg.h"
#include "tools/server/srvitem.h"
#include "tools/server/srvpriv.h"

namespace {

constexpr std::uint8_t DEMO_KEY[16] = {'Q', 'V', 'G', 'U', 'I', 'L', 'D', 1};
constexpr char16_t DEMO_NAME[] = u"Wardens of the Vale";
constexpr char16_t DEMO_TAG[] = u"WV";
constexpr std::uint32_t ALLIANCE_LEADER = 3;  // rank of an alliance entry
constexpr std::uint32_t ALLIANCE_MEMBER = 2;
constexpr std::uint32_t STATUS_ONLINE = 1;
constexpr std::uint32_t NAME_CHECK_CHARS = 40;

using ISrv::Log;
using ISrv::SendRow;

template <std::size_t N>
void Copy(char16_t (&out)[N], const std::u16string& text) {
  const std::size_t n = std::min(text.size(), N - 1);
  std::fill(out, out + N, u'\0');
  std::copy_n(text.data(), n, out);
}

std::u16string Text(const char16_t* text, std::size_t units) {
  std::size_t n = 0;
  while (n < units && text[n])
    ++n;
  return std::u16string(text, n);
}

char16_t Lower(char16_t c) {
  return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
}

bool Same(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size() || a.empty())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i]))
      return false;
  return true;
}

// A guild name or tag as the name rules of some mode of the territory allow
// it (the registration form checks the same).
bool NameAllowed(const std::u16string& text, bool tag) {
  if (text.empty() || text.size() >= NAME_CHECK_CHARS)
    return false;
  char16_t src[NAME_CHECK_CHARS + 1] = {};
  std::copy(text.begin(), text.end(), src);
  u32 count = 0;
  const s32* modes = tag ? GmNameGetModes2(0, &count) : GmNameGetModes(0, &count);
  for (u32 i = 0; modes && i < count; ++i) {
    char16_t out[NAME_CHECK_CHARS + 1] = {};
    u32 failed = 0, vacant = 0;
    if (tag)
      GmNameValidateKind2(out, src, NAME_CHECK_CHARS, modes[i], &failed, &vacant);
    else
      GmNameValidateKind1(out, src, NAME_CHECK_CHARS, modes[i], &failed, &vacant);
    if (!failed)
      return true;
  }
  return false;
}

// A text id with the name as its literal parameter, as coded text cut to
// `units` (the name cut whole characters at a time).
std::u16string NamedText(std::uint32_t id, const std::u16string& name, std::size_t units) {
  char16_t head[8] = {};
  SrvCodedText(head, 8, id);
  std::u16string out(head);
  out.push_back(char16_t(WORD_VALUE_BASE + TEXT_PARAM_STR1));
  for (char16_t c : TextLiteral(name.c_str())) {
    const bool escape = c == u'[' || c == u'\\' || c == u']';
    if (out.size() + (escape ? 2 : 1) + 2 > units)
      break;
    if (escape)
      out.push_back(u'\\');
    out.push_back(c);
  }
  out.push_back(TERM_INTERMEDIATE);
  return out;
}

// Today as the guild's packed date: days since 1900-01-01 and minutes.
std::uint32_t PackedNow() {
  const std::time_t now = std::time(nullptr);
  const std::uint64_t days = std::uint64_t(now) / 86400 + 25567;  // 1900 to 1970
  const std::uint32_t minutes = std::uint32_t(std::uint64_t(now) % 86400 / 60);
  return std::uint32_t(days & 0xFFFF) | minutes << 16;
}

}  // namespace

// ---- lookups ----

// The guild a character is a member of (ranks 3 to 5; an invited
// character or a guest is listed by a guild without belonging to it).
CSrvGuilds::Guild* CSrvGuilds::GuildOf(const std::u16string& name, Member** member) {
  for (auto& [index, g] : m_guilds)
    for (Member& m : g.members)
      if (m.rank >= SRV_GUILD_RANK_MEMBER && Same(m.name, name)) {
        if (member)
          *member = &m;
        return &g;
      }
  return nullptr;
}

const CSrvGuilds::Guild* CSrvGuilds::GuildOf(const std::u16string& name) const {
  return const_cast<CSrvGuilds*>(this)->GuildOf(name);
}

std::uint32_t CSrvGuilds::GuildOfName(const std::u16string& name, std::uint32_t* rank) const {
  for (const auto& [index, g] : m_guilds)
    for (const Member& m : g.members)
      if (m.rank >= SRV_GUILD_RANK_MEMBER && Same(m.name, name)) {
        if (rank)
          *rank = m.rank;
        return index;
      }
  return 0;
}

CSrvGuilds::Guild* CSrvGuilds::ByIndex(std::uint32_t index) {
  auto found = m_guilds.find(index);
  return found == m_guilds.end() ? nullptr : &found->second;
}

CSrvGuilds::Guild* CSrvGuilds::ByName(const char16_t* name, std::size_t units) {
  const std::u16string wanted = Text(name, units);
  for (auto& [index, g] : m_guilds)
    if (Same(g.name, wanted))
      return &g;
  return nullptr;
}

const CSrvGuilds::Player* CSrvGuilds::Online(const std::u16string& name) const {
  for (const auto& [id, p] : m_players)
    if (Same(p.name, name))
      return &p;
  return nullptr;
}

bool CSrvGuilds::IsOnline(const std::u16string& name) const {
  return Online(name) || (!m_companion.empty() && Same(name, m_companion));
}

// The guilds of a guild's alliance, the leading one first (none: empty).
std::vector<const CSrvGuilds::Guild*> CSrvGuilds::Alliance(const Guild& g) const {
  std::vector<const Guild*> out;
  if (!g.alliance)
    return out;
  auto leader = m_guilds.find(g.alliance);
  if (leader != m_guilds.end())
    out.push_back(&leader->second);
  for (const auto& [index, other] : m_guilds)
    if (other.alliance == g.alliance && index != g.alliance)
      out.push_back(&other);
  return out;
}

// ---- what members hear ----

void CSrvGuilds::SendInfo(const Guild& g, const Send& send) const {
  GuildMsgInfo info{};
  info.id = GUILDMSG_INFO;
  info.guild = g.index;
  std::memcpy(info.key, g.key, sizeof(info.key));
  Copy(info.name, g.name);
  Copy(info.tag, g.tag);
  info.features = g.features;
  std::copy(g.tabard, g.tabard + 7, info.tabard);
  info.side = g.faction;
  info.points = g.points;
  SendRow(send, info);
}

void CSrvGuilds::SendMember(const Guild&, const Member& m, const Send& send) const {
  GuildMsgMember row{};
  row.id = GUILDMSG_MEMBER_ADD;
  Copy(row.name, m.name);
  Copy(row.displayName, m.name);
  row.rank = m.rank;
  row.c = IsOnline(m.name) ? STATUS_ONLINE : 0;
  SendRow(send, row);
}

template <class F>
void CSrvGuilds::Tell(const Guild& g, F&& f) const {
  for (const Member& m : g.members)
    if (const Player* p = Online(m.name); p && m.rank >= SRV_GUILD_RANK_MEMBER)
      f(*p, m);
}

// The guild as a member hears it: its record, the alliance, the own rank,
// the roster, the announcement; and the invitations waiting for the player.
void CSrvGuilds::SendAll(const Guild& g, const Player& p) const {
  SendInfo(g, p.send);
  const std::vector<const Guild*> alliance = Alliance(g);
  for (const Guild* a : alliance)
    if (a != &g)
      SendInfo(*a, p.send);
  GuildMsgOwnGuild own{};
  own.id = GUILDMSG_OWN_GUILD;
  own.guild = g.index;
  std::memcpy(own.key, g.key, sizeof(own.key));
  for (const Member& m : g.members)
    if (Same(m.name, p.name))
      own.rank = m.rank;
  SendRow(p.send, own);
  for (const Guild* a : alliance) {
    GuildMsgAllianceAdd row{GUILDMSG_ALLIANCE_ADD, a->index, {},
                            a->index == g.alliance ? ALLIANCE_LEADER : ALLIANCE_MEMBER, 0};
    std::memcpy(row.key, a->key, 16);
    SendRow(p.send, row);
  }
  for (const Member& m : g.members)
    SendMember(g, m, p.send);
  SendRow(p.send, GameMsgEmpty{GUILDMSG_ROSTER_LOADED});
  for (const Guild::Event& e : g.events) {
    GuildMsgText row{GUILDMSG_EVENT, e.date, {}};
    Copy(row.text, e.text);
    SendRow(p.send, row);
  }
  if (!g.announcement.empty()) {
    GuildMsgAnnouncement a{};
    a.id = GUILDMSG_ANNOUNCEMENT;
    Copy(a.text, g.announcement);
    Copy(a.author, g.announcer);
    SendRow(p.send, a);
  }
}

void CSrvGuilds::SendInvite(const Guild& g, const Invite& i) const {
  // A member invitation reaches the character, an alliance invitation the
  // invited guild's leader.
  const Player* to = nullptr;
  if (i.kind == 0) {
    for (const auto& [index, other] : m_guilds)
      if (Same(other.name, i.name))
        for (const Member& m : other.members)
          if (m.rank == SRV_GUILD_RANK_LEADER)
            to = Online(m.name);
  } else {
    to = Online(i.name);
  }
  if (!to)
    return;
  GuildMsgInvite row{};
  row.id = GUILDMSG_INVITE_ADD;
  std::memcpy(row.key, g.key, 16);
  Copy(row.guildName, g.name);
  Copy(row.tag, g.tag);
  Copy(row.inviter, i.inviter);
  row.kind = i.kind;
  SendRow(to->send, row);
}

void CSrvGuilds::DropInvite(Guild& g, std::size_t at) {
  const Invite i = g.invites[at];
  g.invites.erase(g.invites.begin() + std::ptrdiff_t(at));
  const Player* to = i.kind == 0 ? nullptr : Online(i.name);
  if (i.kind == 0)
    for (const auto& [index, other] : m_guilds)
      if (Same(other.name, i.name))
        for (const Member& m : other.members)
          if (m.rank == SRV_GUILD_RANK_LEADER)
            to = Online(m.name);
  if (to) {
    GuildMsgInviteRemove row{GUILDMSG_INVITE_REMOVE, {}, i.kind};
    std::memcpy(row.key, g.key, 16);
    SendRow(to->send, row);
  }
}

// ---- changes ----

void CSrvGuilds::Record(Guild& g, std::uint32_t text, const std::u16string& name) {
  if (g.index == SRV_GUILD_INDEX)
    return;  // the demo guild keeps no history
  if (g.events.size() >= SRV_GUILD_EVENTS_MAX)
    g.events.erase(g.events.begin());
  g.events.push_back({PackedNow(), NamedText(text, name, GUILDMSG_TEXT_CHARS)});
  GuildMsgText row{GUILDMSG_EVENT, g.events.back().date, {}};
  Copy(row.text, g.events.back().text);
  Tell(g, [&](const Player& p, const Member&) { SendRow(p.send, row); });
}

void CSrvGuilds::AddMember(Guild& g, const std::u16string& name, std::uint32_t rank) {
  g.members.push_back({name, rank});
  const Member& added = g.members.back();
  Tell(g, [&](const Player& p, const Member& m) {
    if (!Same(m.name, name))
      SendMember(g, added, p.send);
  });
  if (rank >= SRV_GUILD_RANK_MEMBER)
    if (const Player* p = Online(name))
      SendAll(g, *p);
}

void CSrvGuilds::RemoveMember(Guild& g, const std::u16string& name, bool toDemo) {
  auto it = std::find_if(g.members.begin(), g.members.end(),
                         [&](const Member& m) { return Same(m.name, name); });
  if (it == g.members.end())
    return;
  const std::uint32_t rank = it->rank;
  const std::u16string removed = it->name;
  g.members.erase(it);
  GuildMsgName row{};
  row.id = GUILDMSG_MEMBER_REMOVE;
  Copy(row.name, removed);
  Tell(g, [&](const Player& p, const Member&) { SendRow(p.send, row); });
  if (rank >= SRV_GUILD_RANK_MEMBER)
    if (const Player* p = Online(removed))
      SendRow(p->send, GameMsgEmpty{GUILDMSG_LEFT});
  if (toDemo && !m_companion.empty() && Same(removed, m_companion))
    if (Guild* demo = ByIndex(SRV_GUILD_INDEX))
      AddMember(*demo, m_companion, SRV_GUILD_RANK_LEADER);
}

void CSrvGuilds::SetRank(Guild& g, Member& member, std::uint32_t rank) {
  const std::uint32_t old = member.rank;
  member.rank = rank;
  const std::u16string name = member.name;
  GuildMsgName commit{};
  commit.id = GUILDMSG_COMMIT;
  Copy(commit.name, name);
  Tell(g, [&](const Player& p, const Member& m) {
    if (old < SRV_GUILD_RANK_MEMBER && Same(m.name, name))
      return;  // joins: hears the whole guild below
    SendRow(p.send, GameMsgWord{GUILDMSG_STAGE_RANK, rank});
    SendRow(p.send, commit);
  });
  if (const Player* p = Online(name)) {
    if (old < SRV_GUILD_RANK_MEMBER && rank >= SRV_GUILD_RANK_MEMBER)
      SendAll(g, *p);
    else
      SendRow(p->send, GameMsgWord{GUILDMSG_RANK, rank});
  }
}

void CSrvGuilds::Ally(Guild& leader, Guild& joined) {
  if (!leader.alliance)
    leader.alliance = leader.index;
  joined.alliance = leader.alliance;
  // Everyone of the alliance hears every guild of it again.
  for (const Guild* g : Alliance(leader))
    Tell(*g, [&](const Player& p, const Member&) {
      for (const Guild* a : Alliance(leader)) {
        if (a != g)
          SendInfo(*a, p.send);
        GuildMsgAllianceAdd row{GUILDMSG_ALLIANCE_ADD, a->index, {},
                                a->index == leader.alliance ? ALLIANCE_LEADER : ALLIANCE_MEMBER, 0};
        std::memcpy(row.key, a->key, 16);
        SendRow(p.send, row);
      }
    });
}

void CSrvGuilds::LeaveAlliance(Guild& g) {
  const std::vector<const Guild*> before = Alliance(g);
  g.alliance = 0;
  for (const Guild* other : before) {
    // The leaving guild hears every other removed; the rest hear it go.
    const Guild& hearer = *other;
    Tell(hearer, [&](const Player& p, const Member&) {
      for (const Guild* a : before) {
        if (&hearer == &g ? a == &g : a != &g)
          continue;
        GuildMsgKey row{GUILDMSG_ALLIANCE_REMOVE, {}};
        std::memcpy(row.key, a->key, 16);
        SendRow(p.send, row);
      }
    });
  }
  // An alliance of one guild is none.
  std::vector<Guild*> rest;
  for (auto& [index, other] : m_guilds)
    if (other.alliance && other.alliance == (before.empty() ? 0 : before.front()->index))
      rest.push_back(&other);
  if (rest.size() == 1)
    rest.front()->alliance = 0;
}

// ---- the map's players ----

void CSrvGuilds::SetCompanion(const std::u16string& name) {
  m_companion = name;
  Guild* demo = ByIndex(SRV_GUILD_INDEX);
  if (!demo) {
    Guild& g = m_guilds[SRV_GUILD_INDEX];
    g.index = SRV_GUILD_INDEX;
    std::memcpy(g.key, DEMO_KEY, 16);
    g.name = DEMO_NAME;
    g.tag = DEMO_TAG;
    demo = &g;
  }
  if (!name.empty() && !GuildOf(name))
    demo->members.insert(demo->members.begin(), {name, SRV_GUILD_RANK_LEADER});
}

void CSrvGuilds::Join(std::uint32_t player, const std::u16string& name, const Send& send) {
  if (!ByIndex(SRV_GUILD_INDEX))
    SetCompanion(m_companion);
  m_players[player] = {send, name};
  const Player& p = m_players[player];
  Member* member = nullptr;
  Guild* g = GuildOf(name, &member);
  if (g && member->rank >= SRV_GUILD_RANK_MEMBER) {
    // Back on the map: the others hear it online.
    SendAll(*g, p);
    Tell(*g, [&](const Player& other, const Member& m) {
      if (!Same(m.name, name))
        SendMember(*g, *member, other.send);
    });
  } else {
    Guild& demo = *ByIndex(SRV_GUILD_INDEX);
    demo.members.push_back({name, SRV_GUILD_RANK_OFFICER});
    SendAll(demo, p);
    Tell(demo, [&](const Player& other, const Member& m) {
      if (!Same(m.name, name))
        SendMember(demo, demo.members.back(), other.send);
    });
  }
  // Invitations waiting for it.
  for (const auto& [index, other] : m_guilds)
    for (const Invite& i : other.invites)
      if (i.kind != 0 && Same(i.name, name))
        SendInvite(other, i);
}

void CSrvGuilds::Leave(std::uint32_t player) {
  auto found = m_players.find(player);
  if (found == m_players.end())
    return;
  const std::u16string name = found->second.name;
  m_players.erase(found);
  Member* member = nullptr;
  Guild* g = GuildOf(name, &member);
  if (!g)
    return;
  if (g->index == SRV_GUILD_INDEX) {
    RemoveMember(*g, name, false);
    return;
  }
  const Member offline = *member;
  Tell(*g, [&](const Player& p, const Member&) { SendMember(*g, offline, p.send); });
}

// ---- the registrar ----

std::vector<std::uint32_t> CSrvGuilds::RegistrarServices(std::uint32_t player) const {
  auto found = m_players.find(player);
  if (found == m_players.end())
    return {};
  std::uint32_t rank = 0;
  if (!GuildOfName(found->second.name, &rank))
    return {8};
  if (rank == SRV_GUILD_RANK_LEADER)
    return {9, 5};
  return {8};  // the page names the player's guild
}

std::uint32_t CSrvGuilds::CheckRegister(std::uint32_t player, const char16_t* name,
                                        std::size_t nameUnits, const char16_t* tag,
                                        std::size_t tagUnits, const char* who) const {
  auto found = m_players.find(player);
  if (found == m_players.end())
    return SRV_VENDOR_IN_GUILD;
  if (GuildOfName(found->second.name)) {
    Log("%s: guild registration refused: in a guild", who);
    return SRV_VENDOR_IN_GUILD;
  }
  const std::u16string n = Text(name, nameUnits), t = Text(tag, tagUnits);
  if (!NameAllowed(n, false) || !NameAllowed(t, true)) {
    Log("%s: guild registration refused: the name or tag breaks the rules", who);
    return SRV_VENDOR_BAD_NAME;
  }
  for (const auto& [index, g] : m_guilds)
    if (Same(g.name, n) || Same(g.tag, t)) {
      Log("%s: guild registration refused: name or tag taken", who);
      return SRV_VENDOR_BAD_NAME;
    }
  if (m_guilds.size() >= SRV_GUILDS_MAX) {
    Log("%s: guild registration refused: the map holds %u guilds", who, SRV_GUILDS_MAX);
    return SRV_VENDOR_BAD_NAME;
  }
  return SRV_VENDOR_DONE;
}

void CSrvGuilds::Register(std::uint32_t player, const char16_t* name, std::size_t nameUnits,
                          const char16_t* tag, std::size_t tagUnits, std::uint32_t faction) {
  auto found = m_players.find(player);
  if (found == m_players.end())
    return;
  const std::uint32_t index = m_nextIndex++;
  Guild& g = m_guilds[index];
  g.index = index;
  const std::uint8_t key[16] = {'Q', 'V', 'G', 'U', 'I', 'L', 'D', std::uint8_t(index),
                                std::uint8_t(index >> 8)};
  std::memcpy(g.key, key, 16);
  g.name = Text(name, nameUnits);
  g.tag = Text(tag, tagUnits);
  g.features = SRV_GUILD_FEATURES_FOUNDED;
  g.faction = faction < 2 ? faction : SRV_GUILD_FACTION_NONE;
  AddMember(g, found->second.name, SRV_GUILD_RANK_LEADER);
}

std::uint32_t CSrvGuilds::CheckTabard(std::uint32_t player) const {
  auto found = m_players.find(player);
  std::uint32_t rank = 0;
  if (found == m_players.end() || !GuildOfName(found->second.name, &rank) ||
      rank != SRV_GUILD_RANK_LEADER)
    return SRV_VENDOR_NOT_LEADER;
  return SRV_VENDOR_DONE;
}

void CSrvGuilds::SetTabard(std::uint32_t player, const std::uint32_t tabard[7]) {
  auto found = m_players.find(player);
  if (found == m_players.end())
    return;
  Guild* g = GuildOf(found->second.name);
  if (!g)
    return;
  std::copy(tabard, tabard + 7, g->tabard);
  for (const Guild* a : Alliance(*g).empty() ? std::vector<const Guild*>{g} : Alliance(*g))
    Tell(*a, [&](const Player& p, const Member&) { SendInfo(*g, p.send); });
}

std::uint32_t CSrvGuilds::OwnedServices(std::uint32_t player) const {
  auto found = m_players.find(player);
  const Guild* g = found == m_players.end() ? nullptr : GuildOf(found->second.name);
  return g ? g->services : 0;
}

std::uint32_t CSrvGuilds::CheckService(std::uint32_t player, std::uint32_t service) const {
  if (CheckTabard(player) != SRV_VENDOR_DONE)
    return SRV_VENDOR_NOT_LEADER;
  if (service >= 32 || !(SRV_GUILD_SERVICES_OFFERED & (1u << service)))
    return SRV_VENDOR_NOT_LEADER;
  if (OwnedServices(player) & (1u << service))
    return SRV_VENDOR_OWNED;
  return SRV_VENDOR_DONE;
}

void CSrvGuilds::BuyService(std::uint32_t player, std::uint32_t service) {
  auto found = m_players.find(player);
  if (found == m_players.end() || service >= 32)
    return;
  if (Guild* g = GuildOf(found->second.name))
    g->services |= 1u << service;
}

std::uint32_t CSrvGuilds::CheckFaction(std::uint32_t player, std::uint32_t faction,
                                        std::uint32_t amount, std::uint32_t points,
                                        const char* who) const {
  auto found = m_players.find(player);
  const Guild* g = found == m_players.end() ? nullptr : GuildOf(found->second.name);
  const char* why = nullptr;
  if (amount != SRV_GUILD_FACTION_AMOUNT)
    why = "not the amount one adjustment moves";
  else if (!g)
    why = "in no guild";
  else if (g->faction != faction)
    why = "the guild stands with another faction or none";
  else if (points < amount)
    why = "too few points";
  else if (g->points > SRV_GUILD_FACTION_POINTS_MAX - amount)
    why = "the guild holds the most points it may";
  if (!why)
    return SRV_VENDOR_DONE;
  Log("%s: faction adjustment refused: %s", who, why);
  return SRV_VENDOR_FACTION;
}

void CSrvGuilds::AdjustFaction(std::uint32_t player, std::uint32_t amount) {
  auto found = m_players.find(player);
  Guild* g = found == m_players.end() ? nullptr : GuildOf(found->second.name);
  if (!g)
    return;
  g->points += amount;
  const GameMsgThreeWords row{GUILDMSG_FACTION, g->index, g->faction, g->points};
  for (const Guild* a : Alliance(*g).empty() ? std::vector<const Guild*>{g} : Alliance(*g))
    Tell(*a, [&](const Player& p, const Member&) { SendRow(p.send, row); });
}

std::uint32_t CSrvGuilds::FactionOf(std::uint32_t guild, std::uint32_t* points) const {
  auto found = m_guilds.find(guild);
  if (points)
    *points = found == m_guilds.end() ? 0 : found->second.points;
  return found == m_guilds.end() ? SRV_GUILD_FACTION_NONE : found->second.faction;
}

// ---- requests ----

bool CSrvGuilds::Handle(std::uint32_t player, std::uint32_t id, const std::uint8_t* msg,
                        const char* who) {
  if (id < GUILDMSG_SEND_LEADER_ACTION || id > GUILDMSG_SEND_ALLIANCE_CHANGE)
    return false;
  auto found = m_players.find(player);
  if (found == m_players.end())
    return false;
  const std::uint32_t transaction = GameMsgCopy<GameMsgWord>(msg).value;
  const Send send = found->second.send;
  const std::uint32_t result = Request(found->second, id, msg, who);
  if (result != SRV_GUILD_DONE)
    Log("%s: guild request %u refused with %u", who, id, result);
  SendRow(send, GameMsgTwoWords{GUILDMSG_RESULT, transaction, result});
  return true;
}

std::uint32_t CSrvGuilds::Request(Player& p, std::uint32_t id, const std::uint8_t* msg,
                                  const char*) {
  Member* me = nullptr;
  Guild* g = GuildOf(p.name, &me);
  const std::uint32_t rank = me ? me->rank : 0;
  // A member of the own guild named by a request, and its entry.
  auto target = [&](const std::u16string& name, Member** out) {
    if (!g)
      return false;
    for (Member& m : g->members)
      if (Same(m.name, name)) {
        *out = &m;
        return true;
      }
    return false;
  };
  switch (id) {
    case GUILDMSG_SEND_LEADER_ACTION:      // the leader demotes an officer
    case GUILDMSG_SEND_TRANSFER_LEADER:    // the leader hands the guild on
    case GUILDMSG_SEND_MEMBER_ACTION:      // an officer sends a guest away
    case GUILDMSG_SEND_KICK:               // an officer removes a member
    case GUILDMSG_SEND_ALLIANCE_INVITE: {  // an officer promotes a member
      const auto r = GameMsgCopy<GuildMsgSendName>(msg);
      const std::u16string name = Text(r.name, GUILDMSG_NAME_CHARS);
      const std::uint32_t needed =
          id == GUILDMSG_SEND_LEADER_ACTION || id == GUILDMSG_SEND_TRANSFER_LEADER
              ? SRV_GUILD_RANK_LEADER
              : SRV_GUILD_RANK_OFFICER;
      if (rank < needed)
        return SRV_GUILD_RANK;
      Member* m = nullptr;
      if (!target(name, &m) || Same(name, p.name))
        return SRV_GUILD_NOT_MEMBER;
      switch (id) {
        case GUILDMSG_SEND_LEADER_ACTION:
          if (m->rank != SRV_GUILD_RANK_OFFICER)
            return SRV_GUILD_NOT_OFFICER;
          SetRank(*g, *m, SRV_GUILD_RANK_MEMBER);
          Record(*g, SRV_GUILD_EVENT_JOINED, name);
          return SRV_GUILD_DONE;
        case GUILDMSG_SEND_TRANSFER_LEADER:
          if (m->rank < SRV_GUILD_RANK_MEMBER)
            return SRV_GUILD_TARGET_RANK;
          SetRank(*g, *m, SRV_GUILD_RANK_LEADER);
          SetRank(*g, *me, SRV_GUILD_RANK_OFFICER);
          Record(*g, SRV_GUILD_EVENT_LEADS, name);
          return SRV_GUILD_DONE;
        case GUILDMSG_SEND_MEMBER_ACTION:
          if (m->rank != SRV_GUILD_RANK_GUEST)
            return SRV_GUILD_TARGET_RANK;
          for (std::size_t i = 0; i < g->invites.size(); ++i)
            if (g->invites[i].kind == 1 && Same(g->invites[i].name, name)) {
              DropInvite(*g, i);
              break;
            }
          RemoveMember(*g, name, false);
          return SRV_GUILD_DONE;
        case GUILDMSG_SEND_KICK:
          if (m->rank < SRV_GUILD_RANK_MEMBER || m->rank >= rank)
            return SRV_GUILD_TARGET_RANK;
          RemoveMember(*g, name, true);
          Record(*g, SRV_GUILD_EVENT_KICKED, name);
          return SRV_GUILD_DONE;
        default:
          if (m->rank != SRV_GUILD_RANK_MEMBER)
            return SRV_GUILD_TARGET_RANK;
          SetRank(*g, *m, SRV_GUILD_RANK_OFFICER);
          Record(*g, SRV_GUILD_EVENT_PROMOTED, name);
          return SRV_GUILD_DONE;
      }
    }
    case GUILDMSG_SEND_INVITE: {
      const auto r = GameMsgCopy<GuildMsgSendInvite>(msg);
      const std::u16string name = Text(r.name, GUILDMSG_GUILD_NAME_CHARS);
      if (r.kind > 2)
        return SRV_GUILD_REFUSED;
      if (rank < (r.kind == 0 ? SRV_GUILD_RANK_LEADER : SRV_GUILD_RANK_OFFICER))
        return SRV_GUILD_RANK;
      for (const Invite& i : g->invites)
        if (i.kind == r.kind && Same(i.name, name))
          return SRV_GUILD_INVITED;
      if (g->invites.size() >= SRV_GUILD_INVITES_MAX)
        return SRV_GUILD_REFUSED;
      if (r.kind == 0) {
        Guild* other = ByName(r.name, GUILDMSG_GUILD_NAME_CHARS);
        if (!other)
          return SRV_GUILD_NO_SUCH_NAME;
        if (other == g || (g->alliance && other->alliance == g->alliance))
          return SRV_GUILD_MEMBER;
        if (other->alliance)
          return SRV_GUILD_IN_A_GUILD;
        // The companion leads the demo guild and answers at once.
        bool companionLeads = false;
        for (const Member& m : other->members)
          if (m.rank == SRV_GUILD_RANK_LEADER && !m_companion.empty() && Same(m.name, m_companion))
            companionLeads = true;
        if (companionLeads) {
          Guild* leader = g->alliance ? ByIndex(g->alliance) : g;
          Ally(leader ? *leader : *g, *other);
          return SRV_GUILD_DONE;
        }
        g->invites.push_back({0, other->name, p.name});
        SendInvite(*g, g->invites.back());
        return SRV_GUILD_DONE;
      }
      if (!IsOnline(name))
        return SRV_GUILD_NO_SUCH_NAME;
      Member* already = nullptr;
      if (target(name, &already))
        return SRV_GUILD_MEMBER;
      Member* elsewhere = nullptr;
      Guild* theirs = GuildOf(name, &elsewhere);
      const bool companion = !m_companion.empty() && Same(name, m_companion);
      if (theirs && elsewhere->rank >= SRV_GUILD_RANK_MEMBER &&
          !(companion && theirs->index == SRV_GUILD_INDEX))
        return SRV_GUILD_IN_A_GUILD;
      const std::u16string shown = companion ? m_companion : Online(name)->name;
      if (companion && r.kind == 2) {
        // She accepts at once: out of the demo guild, into this one.
        AddMember(*g, shown, SRV_GUILD_RANK_INVITED);
        if (theirs)
          RemoveMember(*theirs, shown, false);
        Member* her = nullptr;
        if (target(shown, &her))
          SetRank(*g, *her, SRV_GUILD_RANK_MEMBER);
        Record(*g, SRV_GUILD_EVENT_JOINED, shown);
        return SRV_GUILD_DONE;
      }
      g->invites.push_back({r.kind, shown, p.name});
      AddMember(*g, shown, r.kind == 2 ? SRV_GUILD_RANK_INVITED : SRV_GUILD_RANK_GUEST);
      SendInvite(*g, g->invites.back());
      return SRV_GUILD_DONE;
    }
    case GUILDMSG_SEND_ACCEPT_INVITE:
    case GUILDMSG_SEND_DECLINE_INVITE: {
      const auto r = GameMsgCopy<GuildMsgSendKey>(msg);
      Guild* from = nullptr;
      for (auto& [index, other] : m_guilds)
        if (std::memcmp(other.key, r.key, 16) == 0)
          from = &other;
      if (!from || r.kind > 2)
        return SRV_GUILD_NO_INVITE;
      std::size_t at = from->invites.size();
      for (std::size_t i = 0; i < from->invites.size(); ++i) {
        const Invite& inv = from->invites[i];
        if (inv.kind != r.kind)
          continue;
        if (r.kind == 0 ? g && Same(inv.name, g->name) : Same(inv.name, p.name))
          at = i;
      }
      if (at == from->invites.size())
        return SRV_GUILD_NO_INVITE;
      if (r.kind == 0 && rank != SRV_GUILD_RANK_LEADER)
        return SRV_GUILD_RANK;
      const std::u16string name = p.name;
      DropInvite(*from, at);
      if (id == GUILDMSG_SEND_DECLINE_INVITE) {
        if (r.kind != 0)
          RemoveMember(*from, name, false);
        return SRV_GUILD_DONE;
      }
      if (r.kind == 0) {
        Guild* leader = from->alliance ? ByIndex(from->alliance) : from;
        Ally(leader ? *leader : *from, *g);
        return SRV_GUILD_DONE;
      }
      if (r.kind == 1)
        return SRV_GUILD_DONE;  // a guest visits the hall: nothing more here
      if (g)
        RemoveMember(*g, name, false);
      Member* joined = nullptr;
      for (Member& m : from->members)
        if (Same(m.name, name))
          joined = &m;
      if (!joined)
        return SRV_GUILD_NO_INVITE;
      SetRank(*from, *joined, SRV_GUILD_RANK_MEMBER);
      Record(*from, SRV_GUILD_EVENT_JOINED, name);
      return SRV_GUILD_DONE;
    }
    case GUILDMSG_SEND_ALLIANCE_GUILD: {  // the alliance leader sends a guild away
      const std::uint32_t index = GameMsgCopy<GameMsgTwoWords>(msg).value2;
      if (rank != SRV_GUILD_RANK_LEADER || !g->alliance || g->alliance != g->index)
        return SRV_GUILD_RANK;
      Guild* other = ByIndex(index);
      if (!other || other == g || other->alliance != g->alliance)
        return SRV_GUILD_NOT_ALLIED;
      LeaveAlliance(*other);
      return SRV_GUILD_DONE;
    }
    case GUILDMSG_SEND_TRANSACTION: {  // leaving the guild (its last leader disbands it)
      if (!g)
        return SRV_GUILD_NOT_MEMBER;
      if (g->index == SRV_GUILD_INDEX && rank == SRV_GUILD_RANK_LEADER)
        return SRV_GUILD_REFUSED;
      if (rank == SRV_GUILD_RANK_LEADER) {
        std::uint32_t others = 0;
        for (const Member& m : g->members)
          others += m.rank >= SRV_GUILD_RANK_MEMBER && !Same(m.name, p.name) ? 1 : 0;
        if (others)
          return SRV_GUILD_OTHERS_REMAIN;
        if (Alliance(*g).size() > 1)
          return SRV_GUILD_LEADS_ALLIANCE;
        // The guild ends: its invitations go with it.
        while (!g->invites.empty())
          DropInvite(*g, 0);
        const std::uint32_t index = g->index;
        const std::vector<Member> rest = g->members;
        for (const Member& m : rest)
          RemoveMember(*g, m.name, true);
        m_guilds.erase(index);
        return SRV_GUILD_DONE;
      }
      RemoveMember(*g, p.name, false);
      return SRV_GUILD_DONE;
    }
    case GUILDMSG_SEND_LEAVE_ALLIANCE: {
      if (rank != SRV_GUILD_RANK_LEADER)
        return SRV_GUILD_RANK;
      if (!g->alliance)
        return SRV_GUILD_OTHERS_REMAIN;  // 20: in no alliance
      if (g->alliance == g->index)
        return SRV_GUILD_LEADS_ALLIANCE;
      LeaveAlliance(*g);
      return SRV_GUILD_DONE;
    }
    case GUILDMSG_SEND_ANNOUNCEMENT: {
      if (rank < SRV_GUILD_RANK_OFFICER)
        return SRV_GUILD_RANK;
      auto r = GameMsgCopy<GuildMsgSendAnnouncement>(msg);
      const std::u16string text = Text(r.text, GUILDMSG_ANNOUNCEMENT_CHARS - 1);
      // Plain text: no control characters but line breaks.
      for (char16_t c : text)
        if (c < 0x20 && c != u'\n')
          return SRV_GUILD_REFUSED;
      g->announcement = text;
      g->announcer = text.empty() ? u"" : p.name;
      GuildMsgAnnouncement a{};
      a.id = GUILDMSG_ANNOUNCEMENT;
      Copy(a.text, g->announcement);
      Copy(a.author, g->announcer);
      Tell(*g, [&](const Player& to, const Member&) { SendRow(to.send, a); });
      Record(*g, SRV_GUILD_EVENT_ANNOUNCED, p.name);
      return SRV_GUILD_DONE;
    }
    case GUILDMSG_SEND_ALLIANCE_CHANGE: {  // an invitation withdrawn
      const auto r = GameMsgCopy<GuildMsgSendAllianceChange>(msg);
      if (rank < SRV_GUILD_RANK_OFFICER)
        return SRV_GUILD_RANK;
      if (r.kind != 0 && r.kind != 2)
        return SRV_GUILD_REFUSED;
      const std::u16string name = Text(r.name, GUILDMSG_GUILD_NAME_CHARS);
      for (std::size_t i = 0; i < g->invites.size(); ++i)
        if (g->invites[i].kind == r.kind && Same(g->invites[i].name, name)) {
          DropInvite(*g, i);
          if (r.kind == 2)
            RemoveMember(*g, name, false);
          return SRV_GUILD_DONE;
        }
      return SRV_GUILD_NO_INVITE;
    }
  }
  return SRV_GUILD_REFUSED;
}
