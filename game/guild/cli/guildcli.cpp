// The guild client: slot, lifecycle, queries, requests and the dispatch of
// the guild rows.
#include <algorithm>
#include <cstring>

#include "base/rtl/log.h"
#include "base/rtl/propctx.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "game/comm/commcli.h"
#include "game/guild/cli/guildint.h"
#include "game/uimsg/uimsg.h"
#include "net/cli/netcli.h"
#include "net/gamemsg/guildmsg.h"
#include "net/msg/msgconn.h"

namespace {

void* ICreateState() {
  auto* s = new GuildState;
  s->invites.resize(1);
  s->members.resize(1);
  return s;
}
void IDestroyState(void* state) {
  delete static_cast<GuildState*>(state);
}
const bool s_registered = [] {
  PropRegisterCreateProc(PROP_SLOT_GUILD, &ICreateState);
  PropRegisterDestroyProc(PROP_SLOT_GUILD, &IDestroyState);
  return true;
}();

GuildConnProc s_connProc = &NetCliGetGameConn;
const char16_t* (*s_characterName)() = nullptr;

// Texts from the server end at their first zero or their field's end. They
// go into coded strings as literals, so they are copied as literals: a tab
// becomes a space and the other control characters are left out.
template <size_t N>
void Copy(char16_t (&dst)[N], const char16_t* src, size_t srcChars = N) {
  std::memset(dst, 0, sizeof(dst));
  TextLiteralCopy(dst, N, src, srcChars);
}

void Words(u32 id, std::initializer_list<u32> words) {
  u32 payload[8] = {};
  u32 n = 0;
  for (u32 w : words)
    payload[n++] = w;
  FrameBroadcastMessage(id, n ? payload : nullptr, nullptr);
}

void Broadcast(u32 id, const void* payload) {
  FrameBroadcastMessage(id, const_cast<void*>(payload), nullptr);
}

template <typename T>
void Send(const T& msg) {
  MsgConn* conn = s_connProc();
  if (!conn) {
    LogPrintfAnsi(0, "Guild message %u not sent: no game connection", msg.id);
    return;
  }
  MsgConnSend(conn, sizeof(msg), &msg);
}

void Drop(u32 id, const char* what, u32 value) {
  LogPrintfAnsi(2, "Guild message %u: %s %u, dropped", id, what, value);
}

GuildRecord* Guild(u32 index) {
  GuildState* s = IGuildState();
  if (index == 0)
    index = s->guild;
  return index && index < s->guilds.size() ? s->guilds[index].get() : nullptr;
}

bool Refused(u32 needed, u32 transaction, bool exact = false) {
  const u32 rank = IGuildState()->rank;
  if (exact ? rank == needed : rank >= needed)
    return false;
  Words(UI_MSG_GUILD_TRANSACTION, {transaction, GUILD_RESULT_RANK});
  return true;
}

void SendName(u32 id, const char16_t* name, u32 transaction) {
  GuildMsgSendName msg{id, transaction, {}};
  Copy(msg.name, name);
  Send(msg);
}

void SendInvite(u32 kind, const char16_t* name, u32 transaction) {
  GuildMsgSendInvite msg{GUILDMSG_SEND_INVITE, transaction, {}, kind};
  Copy(msg.name, name);
  Send(msg);
}

void CopyOwnName() {
  Copy(IGuildState()->ownName, s_characterName ? s_characterName() : nullptr);
}

GuildAllianceEntry* FindAlliance(const u8 key[16], size_t* at = nullptr) {
  GuildState* s = IGuildState();
  for (size_t i = 0; i < s->alliance.size(); ++i)
    if (std::memcmp(s->alliance[i]->key, key, 16) == 0) {
      if (at)
        *at = i;
      return s->alliance[i].get();
    }
  return nullptr;
}

void ClearAlliance(bool announce) {
  GuildState* s = IGuildState();
  s->alliance.clear();
  s->own.reset();
  if (announce)
    Broadcast(UI_MSG_GUILD_ALLIANCE_CLEAR, nullptr);
}

void RemoveInvite(u32 slot, bool announce) {
  GuildState* s = IGuildState();
  GuildInvite* invite = s->invites[slot].get();
  if (invite->kind < 3 && s->inviteCounts[invite->kind])
    --s->inviteCounts[invite->kind];
  s->invites[slot].reset();
  s->freeInvites.push_back(slot);
  if (announce)
    Words(UI_MSG_GUILD_INVITE_REMOVE, {slot});
}

void RemoveInvitesOfKind(u32 kind, bool announce) {
  GuildState* s = IGuildState();
  for (u32 slot = 1; slot < s->invites.size(); ++slot)
    if (s->invites[slot] && s->invites[slot]->kind == kind)
      RemoveInvite(slot, announce);
}

GuildMember* FindMember(const char16_t* name) {
  for (auto& m : IGuildState()->members)
    if (m && std::memcmp(m->name, name, sizeof(m->name)) == 0)
      return m.get();
  return nullptr;
}

void RemoveMember(GuildMember* member) {
  GuildState* s = IGuildState();
  const u32 slot = member->slot;
  if (member->rank < GUILD_RANKS && s->rankCounts[member->rank])
    --s->rankCounts[member->rank];
  --s->memberCount;
  s->members[slot].reset();
  s->freeMembers.push_back(slot);
}

void EmptyMembers() {
  GuildState* s = IGuildState();
  s->members.clear();
  s->members.resize(1);
  s->memberCount = 0;
  s->rankCounts = {};
  s->freeMembers.clear();
  s->update.reset();
}

void Left(bool copyName) {
  GuildState* s = IGuildState();
  std::memset(s->guildKey, 0, 16);
  s->guild = 0;
  s->hallMap = GUILD_MAP_NONE;
  std::memset(s->announcement, 0, sizeof(s->announcement));
  std::memset(s->author, 0, sizeof(s->author));
  s->rank = 0;
  ClearAlliance(true);
  s->events.clear();
  s->eventCount = 0;
  EmptyMembers();
  if (copyName)
    CopyOwnName();
}

void Info(u32 id, const void* raw) {
  GuildState* s = IGuildState();
  const bool full = id == GUILDMSG_INFO_FULL;
  const auto brief = GameMsgCopy<GuildMsgInfo>(raw);
  const auto whole = GameMsgCopy<GuildMsgInfoFull>(raw);
  const u32 index = brief.guild;
  if (index == 0 || index >= GUILD_INDEX_LIMIT)
    return Drop(id, "guild index", index);
  if (s->guilds.size() <= index)
    s->guilds.resize(index + 1);
  if (!s->guilds[index]) {
    s->guilds[index] = std::make_unique<GuildRecord>();
    *s->guilds[index] = GuildRecord{};
    s->guilds[index]->side = GUILD_SIDE_NONE;
    s->guilds[index]->territory = GUILD_TERRITORY_NONE;
  }
  GuildRecord& g = *s->guilds[index];
  if (!full && std::memcmp(g.key, brief.key, 16) != 0) {
    g.flags = 0;
    g.valueA = 0;
    g.territory = GUILD_TERRITORY_NONE;
    g.valueB = 0;
  }
  std::memcpy(g.key, brief.key, 16);
  Copy(g.name, brief.name, GUILDMSG_GUILD_NAME_CHARS);
  Copy(g.tag, brief.tag, GUILDMSG_TAG_CHARS);
  g.index = index;
  u32 flags;
  if (full) {
    g.features = whole.features;
    std::memcpy(g.tabard, whole.tabard, sizeof(g.tabard));
    g.side = whole.side;
    g.points = whole.points;
    g.status = whole.status;
    g.valueA = whole.valueA;
    g.valueB = whole.valueB;
    g.territory = whole.territory;
    g.flags = 0x2;
    flags = whole.flags;
  } else {
    g.features = brief.features;
    std::memcpy(g.tabard, brief.tabard, sizeof(g.tabard));
    g.side = brief.side;
    g.points = brief.points;
    g.status = 0;
    flags = brief.flags;
  }
  if (flags & 0x1)
    g.flags |= 0x4;
  if (flags & 0x2)
    g.flags |= 0x8;
  if (g.flags & 0x8)
    s->hallGuild = index;
  bool allied = false;
  for (auto& e : s->alliance)
    if (std::memcmp(e->key, g.key, 16) == 0) {
      e->guild = index;
      allied = true;
    }
  if (s->own && std::memcmp(s->own->key, g.key, 16) == 0) {
    s->own->guild = index;
    allied = true;
  }
  if (allied)
    g.flags |= 0x1;
  UiMsgPartyRecord msg{index, &g};
  Broadcast(full ? UI_MSG_GUILD_INFO_FULL : UI_MSG_GUILD_INFO, &msg);
}

void AllianceAdd(const GuildMsgAllianceAdd& m) {
  GuildState* s = IGuildState();
  GuildRecord* guild = m.guild ? Guild(m.guild) : nullptr;
  if (!guild) {
    LogPrintfAnsi(2, "Guild: %u Rank: %u", m.guild, m.rank);
    return;
  }
  // An entry of a new key past the bound changes nothing.
  if (!FindAlliance(m.key) && s->alliance.size() >= GUILD_ALLIANCE_MAX)
    return Drop(GUILDMSG_ALLIANCE_ADD, "alliance entries beyond", GUILD_ALLIANCE_MAX);
  if (m.rank == 2)
    RemoveInvitesOfKind(0, true);
  size_t at = 0;
  if (GuildAllianceEntry* old = FindAlliance(m.key, &at)) {
    Words(UI_MSG_GUILD_ALLIANCE_REMOVE, {old->guild});
    if (old->rank == 3 && s->own) {
      UiMsgRecord msg{s->own.get()};
      Broadcast(UI_MSG_GUILD_ALLIANCE_ENTRY, &msg);
    }
    s->alliance.erase(s->alliance.begin() + at);
  }
  auto entry = std::make_unique<GuildAllianceEntry>();
  entry->guild = m.guild;
  entry->value = m.value;
  entry->rank = m.rank;
  std::memcpy(entry->key, m.key, 16);
  GuildAllianceEntry* p = entry.get();
  if (m.rank == 3) {
    if (s->own)
      Words(UI_MSG_GUILD_ALLIANCE_REMOVE, {s->own->guild});
    s->alliance.insert(s->alliance.begin(), std::move(entry));
  } else {
    s->alliance.push_back(std::move(entry));
  }
  UiMsgRecord msg{p};
  Broadcast(UI_MSG_GUILD_ALLIANCE_ENTRY, &msg);
  guild->flags |= 0x1;
}

void AllianceRemove(const GuildMsgKey& m) {
  GuildState* s = IGuildState();
  for (auto& g : s->guilds)
    if (g && std::memcmp(g->key, m.key, 16) == 0)
      g->flags &= ~0x1u;
  size_t at = 0;
  GuildAllianceEntry* entry = FindAlliance(m.key, &at);
  const bool ownKey = s->own && std::memcmp(s->own->key, m.key, 16) == 0;
  if (!entry && !ownKey)
    return;
  const u32 index = entry ? entry->guild : s->own->guild;
  if (index && index == s->guild) {
    s->alliance.clear();
    Broadcast(UI_MSG_GUILD_ALLIANCE_CLEAR, nullptr);
    if (s->own) {
      UiMsgRecord msg{s->own.get()};
      Broadcast(UI_MSG_GUILD_ALLIANCE_ENTRY, &msg);
    }
    return;
  }
  if (!entry)
    return;
  Words(UI_MSG_GUILD_ALLIANCE_REMOVE, {entry->guild});
  if (entry->rank == 3 && s->own) {
    UiMsgRecord msg{s->own.get()};
    Broadcast(UI_MSG_GUILD_ALLIANCE_ENTRY, &msg);
  }
  s->alliance.erase(s->alliance.begin() + at);
}

bool RankOk(u32 id, u32 rank) {
  if (rank < GUILD_RANKS)
    return true;
  Drop(id, "rank", rank);
  return false;
}

void MemberAdd(const GuildMsgMember& m) {
  GuildState* s = IGuildState();
  if (!RankOk(GUILDMSG_MEMBER_ADD, m.rank))
    return;
  char16_t name[20];
  Copy(name, m.name, GUILDMSG_NAME_CHARS);
  if (GuildMember* old = FindMember(name)) {
    const u32 slot = old->slot;
    RemoveMember(old);
    Words(UI_MSG_GUILD_MEMBER_REMOVE, {slot});
  } else if (s->memberCount >= GUILD_MEMBERS_MAX) {
    return Drop(GUILDMSG_MEMBER_ADD, "members beyond", GUILD_MEMBERS_MAX);
  }
  u32 slot;
  if (!s->freeMembers.empty()) {
    slot = s->freeMembers.back();
    s->freeMembers.pop_back();
  } else {
    slot = u32(s->members.size());
    s->members.emplace_back();
  }
  auto member = std::make_unique<GuildMember>();
  *member = GuildMember{};
  std::memcpy(member->name, name, sizeof(name));
  if (m.displayName[0])
    Copy(member->displayName, m.displayName, GUILDMSG_NAME_CHARS);
  else
    std::memcpy(member->displayName, name, sizeof(name));
  Copy(member->thirdName, m.thirdName, GUILDMSG_NAME_CHARS);
  Copy(member->text, m.text, GUILDMSG_TEXT_CHARS);
  member->a = m.a;
  member->time = TimeGetMs();
  member->b = m.b;
  member->rank = m.rank;
  member->c = m.c;
  member->slot = slot;
  ++s->memberCount;
  ++s->rankCounts[m.rank];
  s->members[slot] = std::move(member);
  UiMsgRecord msg{s->members[slot]->name};
  Broadcast(UI_MSG_GUILD_MEMBER_ADD, &msg);
}

GuildMemberUpdateRec& Staged() {
  GuildState* s = IGuildState();
  if (!s->update)
    s->update = std::make_unique<GuildMemberUpdateRec>();
  return *s->update;
}

void Commit(const GuildMsgName& m) {
  GuildState* s = IGuildState();
  char16_t name[20];
  Copy(name, m.name, GUILDMSG_NAME_CHARS);
  GuildMember* member = FindMember(name);
  if (!member)
    return;
  if (!s->update)
    return Drop(GUILDMSG_COMMIT, "no staged update for member slot", member->slot);
  const GuildMemberUpdateRec& u = *s->update;
  const u32 time = member->time, c = member->c;
  if (u.flags & 0x1)
    std::memcpy(member->displayName, u.displayName, sizeof(u.displayName));
  if (u.flags & 0x2)
    std::memcpy(member->text, u.text, sizeof(u.text));
  if (u.flags & 0x4) {
    member->a = u.a;
    member->c = u.c;
    member->time = TimeGetMs();
  }
  if (u.flags & 0x8) {
    if (member->rank < GUILD_RANKS && s->rankCounts[member->rank])
      --s->rankCounts[member->rank];
    member->rank = u.rank;
    ++s->rankCounts[u.rank];
  }
  UiMsgGuildMemberUpdate msg{member->name, time, c};
  Broadcast(UI_MSG_GUILD_MEMBER_UPDATE, &msg);
  s->update.reset();
}

void OnRow(u32 id, const void* raw) {
  GuildState* s = IGuildState();
  const auto w = GameMsgCopy<GameMsgThreeWords>(raw);
  switch (id) {
    case GUILDMSG_ALLIANCE_ADD: return AllianceAdd(GameMsgCopy<GuildMsgAllianceAdd>(raw));
    case GUILDMSG_ALLIANCE_REMOVE: return AllianceRemove(GameMsgCopy<GuildMsgKey>(raw));
    case GUILDMSG_OWN_GUILD: {
      const auto m = GameMsgCopy<GuildMsgOwnGuild>(raw);
      if (!RankOk(id, m.rank))
        return;
      if (m.guild == 0 || m.guild >= GUILD_INDEX_LIMIT)
        return Drop(id, "guild index", m.guild);
      // The guild's record may follow (287/288): the own guild and its
      // alliance entry are kept from the row's own key meanwhile.
      GuildRecord* guild = m.guild < s->guilds.size() ? s->guilds[m.guild].get() : nullptr;
      if (!guild)
        LogPrintfAnsi(1, "Guild message %u: own guild %u before its record", id, m.guild);
      s->guild = m.guild;
      std::memcpy(s->guildKey, m.key, 16);
      s->rank = m.rank;
      RemoveInvitesOfKind(2, false);
      CopyOwnName();
      s->own = std::make_unique<GuildAllianceEntry>();
      *s->own = GuildAllianceEntry{m.guild, 0, 3, {}};
      std::memcpy(s->own->key, guild ? guild->key : m.key, 16);
      UiMsgGuildOwn msg{guild ? guild->name : nullptr, guild ? guild->tag : nullptr, {}};
      if (guild)
        std::memcpy(msg.tabard, guild->tabard, sizeof(msg.tabard));
      return Broadcast(UI_MSG_GUILD_OWN_GUILD, &msg);
    }
    case GUILDMSG_LEFT:
      Left(true);
      return Broadcast(UI_MSG_GUILD_LEFT, nullptr);
    case GUILDMSG_CLEARED:
      Left(false);
      s->transfer = 0;
      for (u32 slot = 1; slot < s->invites.size(); ++slot)
        if (s->invites[slot])
          RemoveInvite(slot, false);
      return Broadcast(UI_MSG_GUILD_LEFT, nullptr);
    case GUILDMSG_HALL_ENTRY: {
      const auto m = GameMsgCopy<GuildMsgHallEntry>(raw);
      if (s->hallsComplete) {
        s->halls.clear();
        s->hallCounts = {};
        s->hallsComplete = false;
      }
      if (s->halls.size() >= GUILD_HALLS_MAX)
        return Drop(id, "hall entries beyond", GUILD_HALLS_MAX);
      GuildHallEntry e{};
      e.valueB = m.valueB;
      e.kind = m.kind;
      e.valueD = m.valueD;
      Copy(e.name, m.name, GUILDMSG_GUILD_NAME_CHARS);
      Copy(e.tag, m.tag, GUILDMSG_TAG_CHARS);
      std::memcpy(e.tabard, m.tabard, sizeof(e.tabard));
      e.key = m.key;
      s->halls.push_back(e);
      if (m.kind < 2)
        ++s->hallCounts[m.kind];
      return;
    }
    case GUILDMSG_HALL_END:
      s->hallValue2 = w.value1;
      s->hallValue1 = w.value2;
      s->hallsComplete = true;
      std::sort(s->halls.begin(), s->halls.end(),
                [](const GuildHallEntry& a, const GuildHallEntry& b) { return a.key < b.key; });
      return Broadcast(UI_MSG_GUILD_HALL_LIST, nullptr);
    case GUILDMSG_ROSTER_LOADED:
      s->rosterLoaded = true;
      return Broadcast(UI_MSG_GUILD_ROSTER_LOADED, nullptr);
    case GUILDMSG_RANK:
      if (!RankOk(id, w.value1))
        return;
      s->rank = w.value1;
      return Words(UI_MSG_GUILD_RANK, {w.value1});
    case GUILDMSG_STATUS: {
      GuildRecord* g = w.value1 ? Guild(w.value1) : nullptr;
      if (!g)
        return Drop(id, "no guild", w.value1);
      g->status = w.value2;
      if (w.value1 == s->guild)
        Words(UI_MSG_GUILD_STATUS, {w.value2});
      return;
    }
    case GUILDMSG_EVENT: {
      const auto m = GameMsgCopy<GuildMsgText>(raw);
      if (s->events.size() >= GUILD_EVENTS_MAX) {
        LogPrintfAnsi(2, "Guild message %u: the event log holds %u events; the oldest is dropped",
                      id, GUILD_EVENTS_MAX);
        s->events.erase(s->events.begin());
      }
      auto e = std::make_unique<GuildEvent>();
      e->value = m.value;
      Copy(e->text, m.text, GUILDMSG_TEXT_CHARS);
      e->number = s->eventCount++;
      s->events.push_back(std::move(e));
      UiMsgRecord msg{s->events.back().get()};
      return Broadcast(UI_MSG_GUILD_EVENT, &msg);
    }
    case GUILDMSG_INFO:
    case GUILDMSG_INFO_FULL: return Info(id, raw);
    case GUILDMSG_FACTION:
    case GUILDMSG_VALUE_A:
    case GUILDMSG_FEATURES:
    case GUILDMSG_VALUE_B: {
      GuildRecord* g = w.value1 ? Guild(w.value1) : nullptr;
      if (!g)
        return Drop(id, "no guild", w.value1);
      const bool own = w.value1 == s->guild;
      if (id == GUILDMSG_FACTION) {
        g->side = w.value2;
        g->points = w.value3;
        if (own)
          Words(UI_MSG_GUILD_FACTION, {w.value2, w.value3});
      } else if (id == GUILDMSG_VALUE_A) {
        g->valueA = w.value2;
        if (own)
          Words(UI_MSG_GUILD_VALUE_A, {w.value2});
      } else if (id == GUILDMSG_FEATURES) {
        g->features = w.value2;
        Words(UI_MSG_GUILD_FEATURES, {w.value1, w.value2});
      } else {
        g->valueB = w.value2;
        if (own)
          Words(UI_MSG_GUILD_VALUE_B, {w.value2});
      }
      return;
    }
    case GUILDMSG_HALL_MAP:
      s->hallMap = w.value1;
      return Words(UI_MSG_GUILD_HALL_MAP, {w.value1});
    case GUILDMSG_REFRESH: return Broadcast(UI_MSG_GUILD_REFRESH, nullptr);
    case GUILDMSG_INVITE_ADD: {
      const auto m = GameMsgCopy<GuildMsgInvite>(raw);
      if (m.kind >= 3)
        return Drop(id, "invitation kind", m.kind);
      u32 live = s->inviteCounts[0] + s->inviteCounts[1] + s->inviteCounts[2];
      if (live >= GUILD_INVITES_MAX)
        return Drop(id, "invitations beyond", GUILD_INVITES_MAX);
      u32 slot;
      if (!s->freeInvites.empty()) {
        slot = s->freeInvites.back();
        s->freeInvites.pop_back();
      } else {
        slot = u32(s->invites.size());
        s->invites.emplace_back();
      }
      auto invite = std::make_unique<GuildInvite>();
      *invite = GuildInvite{};
      Copy(invite->guildName, m.guildName, GUILDMSG_GUILD_NAME_CHARS);
      Copy(invite->tag, m.tag, GUILDMSG_TAG_CHARS);
      Copy(invite->inviter, m.inviter, GUILDMSG_NAME_CHARS);
      invite->valueB = m.valueB;
      invite->time = TimeGetMs();
      invite->valueA = m.valueA;
      invite->slot = slot;
      invite->kind = m.kind;
      std::memcpy(invite->key, m.key, 16);
      ++s->inviteCounts[m.kind];
      s->invites[slot] = std::move(invite);
      UiMsgRecord msg{s->invites[slot].get()};
      return Broadcast(UI_MSG_GUILD_INVITE_ADD, &msg);
    }
    case GUILDMSG_INVITE_REMOVE: {
      const auto m = GameMsgCopy<GuildMsgInviteRemove>(raw);
      for (u32 slot = 1; slot < s->invites.size(); ++slot)
        if (s->invites[slot] && s->invites[slot]->kind == m.kind &&
            std::memcmp(s->invites[slot]->key, m.key, 16) == 0)
          return RemoveInvite(slot, true);
      return;
    }
    case GUILDMSG_MEMBER_ADD: return MemberAdd(GameMsgCopy<GuildMsgMember>(raw));
    case GUILDMSG_MEMBER_REMOVE: {
      const auto m = GameMsgCopy<GuildMsgName>(raw);
      char16_t name[20];
      Copy(name, m.name, GUILDMSG_NAME_CHARS);
      if (GuildMember* member = FindMember(name)) {
        const u32 slot = member->slot;
        RemoveMember(member);
        Words(UI_MSG_GUILD_MEMBER_REMOVE, {slot});
      }
      return;
    }
    case GUILDMSG_STAGE_NAME: {
      const auto m = GameMsgCopy<GuildMsgName>(raw);
      Copy(Staged().displayName, m.name, GUILDMSG_NAME_CHARS);
      Staged().flags |= 0x1;
      return;
    }
    case GUILDMSG_STAGE_TEXT: {
      const auto m = GameMsgCopy<GuildMsgText>(raw);
      Copy(Staged().text, m.text, GUILDMSG_TEXT_CHARS);
      Staged().flags |= 0x2;
      return;
    }
    case GUILDMSG_STAGE_VALUES:
      Staged().a = w.value1;
      Staged().c = w.value2;
      Staged().flags |= 0x4;
      return;
    case GUILDMSG_STAGE_RANK:
      if (!RankOk(id, w.value1))
        return;
      Staged().rank = w.value1;
      Staged().flags |= 0x8;
      return;
    case GUILDMSG_COMMIT: return Commit(GameMsgCopy<GuildMsgName>(raw));
    case GUILDMSG_ANNOUNCEMENT: {
      const auto m = GameMsgCopy<GuildMsgAnnouncement>(raw);
      Copy(s->announcement, m.text, GUILDMSG_ANNOUNCEMENT_CHARS);
      Copy(s->author, m.author, GUILDMSG_NAME_CHARS);
      static const char16_t s_empty[1] = {0};
      if (s->announcement[0]) {
        const std::u16string line = TextEncodeParams(532, 7, s->author, 8, s->announcement);
        CommCliPostText(COMM_TYPE_NOTICE, line.c_str());
      }
      UiMsgGuildMotd msg{s->announcement, s->announcement[0] ? s->author : s_empty};
      return Broadcast(UI_MSG_GUILD_MOTD, &msg);
    }
    case GUILDMSG_RESULT: return Words(UI_MSG_GUILD_TRANSACTION, {w.value1, w.value2});
    case GUILDMSG_TRANSFER:
      s->transfer = w.value1 ? std::max(s->transfer, w.value1) : 0;
      return;
    default: return Drop(id, "unknown row", id);
  }
}

MsgDispatchProc IDispatchFor(u32) {
  return &IGuildMsgDispatch;
}

}  // namespace

GuildState* IGuildState() {
  auto* state = static_cast<GuildState*>(PropGetSlot(PROP_SLOT_GUILD));
  if (!state) {
    state = static_cast<GuildState*>(ICreateState());
    PropContextSetSlot(PROP_SLOT_GUILD, state);
  }
  return state;
}

int IGuildMsgDispatch(const void* msg, void*) {
  u32 id;
  std::memcpy(&id, msg, 4);
  // Handlers read wide shapes for short rows: they get the row over zeros.
  const std::vector<u8> row = GameMsgWiden(GuildMsgRows(), msg);
  OnRow(id, row.data());
  return 1;
}

void IGuildSetConnProc(GuildConnProc proc) {
  s_connProc = proc ? proc : &NetCliGetGameConn;
}

void GuildCliSetCharacterNameProc(const char16_t* (*proc)()) {
  s_characterName = proc;
}

void GuildCliInitialize() {
  GameMsgRegister(GuildMsgRows(), &IDispatchFor);
}

void GuildCliClearOwnGuild() {
  GuildState* s = IGuildState();
  s->guild = 0;
  s->rank = 0;
}

void GuildCliReset() {
  GuildState* s = IGuildState();
  s->guild = 0;
  s->rank = 0;
  if (s->own)
    s->own->guild = 0;
  for (auto& e : s->alliance)
    e->guild = 0;
  s->guilds.clear();
  s->hallGuild = 0;
}

void GuildCliClear() {
  GuildState* s = IGuildState();
  std::memset(s->ownName, 0, sizeof(s->ownName));
  s->rosterLoaded = false;
  s->guild = 0;
  s->transfer = 0;
  s->rank = 0;
  s->hallMap = GUILD_MAP_NONE;
  std::memset(s->announcement, 0, sizeof(s->announcement));
  std::memset(s->author, 0, sizeof(s->author));
  std::memset(s->guildKey, 0, 16);
  ClearAlliance(true);
  s->events.clear();
  s->eventCount = 0;
  s->guilds.clear();
  s->hallGuild = 0;
  s->invites.clear();
  s->invites.resize(1);
  s->inviteCounts = {};
  s->freeInvites.clear();
  EmptyMembers();
  Broadcast(UI_MSG_GUILD_LEFT, nullptr);
}

// ---- queries ----

u32 GuildCliGetGuildId() { return IGuildState()->guild; }
u32 GuildCliGetMemberOnlineCount() { return GuildCliGetGuildId(); }
const u8* GuildCliGetOwnGuildGuid() { return IGuildState()->guildKey; }
u32 GuildCliGetRank() { return IGuildState()->rank; }
const char16_t* GuildCliGetName(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g ? g->name : nullptr;
}
const char16_t* GuildCliGetTag(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g ? g->tag : nullptr;
}
u32 GuildCliGetStatus(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g ? g->status : 0;
}
u32 GuildCliGetFeatures(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g ? g->features : 0;
}
u32 GuildCliGetFaction(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g ? g->valueA : 0;
}
u32 GuildCliGetFactionRank(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g ? g->valueB : 0;
}
void GuildCliGetFactionInfo(u32 guild, u32* side, u32* points) {
  GuildRecord* g = Guild(guild);
  *side = g ? g->side : GUILD_SIDE_NONE;
  *points = g ? g->points : 0;
}
void GuildCliGetFactionPoints(u32* side, u32* points) {
  GuildState* s = IGuildState();
  if (s->alliance.empty())
    return GuildCliGetFactionInfo(0, side, points);
  GuildRecord* first = Guild(s->alliance.front()->guild);
  *side = first ? first->side : GUILD_SIDE_NONE;
  *points = 0;
  if (!first)
    return;
  for (auto& e : s->alliance) {
    GuildRecord* g = e->guild ? Guild(e->guild) : nullptr;
    if (g && e->rank > 1 && g->side == *side)
      *points += g->points;
  }
}
const u32* GuildCliGetTabard(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g && g->features >= 20 ? g->tabard : nullptr;
}
u32 GuildCliGetCountry(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g ? g->territory : GUILD_TERRITORY_NONE;
}
bool GuildCliIsGuildInfoKnown(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g && (g->flags & 0x1);
}
bool GuildCliIsGuildHallOwner(u32 guild) {
  GuildRecord* g = Guild(guild);
  return g && (g->flags & 0x4);
}
u32 GuildCliGetHallGuild() { return IGuildState()->hallGuild; }
u32 GuildCliGetOwnHallMap() {
  return GuildCliGetFeatures(0) >= 40 ? IGuildState()->hallMap : GUILD_MAP_NONE;
}
const char16_t* GuildCliGetAnnouncement() { return IGuildState()->announcement; }
const char16_t* GuildCliGetAnnouncementAuthor() {
  GuildState* s = IGuildState();
  return s->announcement[0] ? s->author : s->announcement;
}
const char16_t* GuildCliGetOwnName() {
  GuildState* s = IGuildState();
  return s->ownName[0] ? s->ownName : nullptr;
}
bool GuildCliIsRosterLoaded() { return IGuildState()->rosterLoaded; }
u32 GuildCliGetTransferValue() { return IGuildState()->transfer; }
u32 GuildCliGetAllianceLeader() {
  GuildState* s = IGuildState();
  if (!s->alliance.empty() && s->alliance.front()->rank == 3)
    return s->alliance.front()->guild;
  return s->own ? s->own->guild : 0;
}
bool GuildCliIsAllianceLeader() {
  GuildState* s = IGuildState();
  return s->guild && s->rank == GUILD_RANK_LEADER && GuildCliGetAllianceLeader() == s->guild;
}
const u8* GuildCliGetAllianceEntry(u32 guild) {
  GuildState* s = IGuildState();
  for (auto& e : s->alliance)
    if (e->guild == guild)
      return e->key;
  return s->own && s->own->guild == guild ? s->own->key : nullptr;
}
u32 GuildCliGetAllianceSide(u32 guild) {
  GuildState* s = IGuildState();
  for (auto& e : s->alliance)
    if (e->guild == guild)
      return e->rank;
  return s->own && s->own->guild == guild ? s->own->rank : 0;
}
const GuildAllianceEntry* GuildCliEnumAlliance(const GuildAllianceEntry* previous) {
  GuildState* s = IGuildState();
  if (!previous)
    return s->alliance.empty() ? s->own.get() : s->alliance.front().get();
  for (size_t i = 0; i + 1 < s->alliance.size(); ++i)
    if (s->alliance[i].get() == previous)
      return s->alliance[i + 1].get();
  return nullptr;
}
const GuildEvent* GuildCliGetEvent(u32 number) {
  for (auto& e : IGuildState()->events)
    if (e->number == number)
      return e.get();
  return nullptr;
}
const GuildInvite* GuildCliGetInvite(u32 slot) {
  auto& v = IGuildState()->invites;
  return slot < v.size() ? v[slot].get() : nullptr;
}
const GuildInvite* GuildCliEnumInvites(u32* cursor) {
  auto& v = IGuildState()->invites;
  for (u32 i = *cursor; i < v.size(); ++i)
    if (v[i]) {
      *cursor = i + 1;
      return v[i].get();
    }
  *cursor = u32(v.size());
  return nullptr;
}
const u8* GuildCliGetInviteGuild(u32 slot) {
  const GuildInvite* invite = GuildCliGetInvite(slot);
  return invite ? invite->key : nullptr;
}
u32 GuildCliGetInviteCount(u32 kind) {
  return kind < 3 ? IGuildState()->inviteCounts[kind] : 0;
}
const char16_t* GuildCliGetMember(u32 slot) {
  auto& v = IGuildState()->members;
  return slot < v.size() && v[slot] ? v[slot]->name : nullptr;
}
const char16_t* GuildCliEnumMembers(u32* cursor) {
  auto& v = IGuildState()->members;
  for (u32 i = *cursor; i < v.size(); ++i)
    if (v[i]) {
      *cursor = i + 1;
      return v[i]->name;
    }
  *cursor = u32(v.size());
  return nullptr;
}
u32 GuildCliGetRankCount() {
  const auto& c = IGuildState()->rankCounts;
  return c[3] + c[4] + c[5];
}
const GuildHallEntry* GuildCliFindGuildHall(u32 key) {
  auto& v = IGuildState()->halls;
  auto it = std::lower_bound(v.begin(), v.end(), key,
                             [](const GuildHallEntry& e, u32 k) { return e.key < k; });
  return it != v.end() && it->key == key ? &*it : nullptr;
}
u32 GuildCliGetHallListValue() { return IGuildState()->hallValue1; }
u32 GuildCliGetGuildHallMap() { return IGuildState()->hallValue2; }

// ---- requests ----

void GuildCliRequestLeaderAction(const char16_t* name, u32 transaction) {
  if (!Refused(GUILD_RANK_LEADER, transaction))
    SendName(GUILDMSG_SEND_LEADER_ACTION, name, transaction);
}
void GuildCliRequestTransferLeader(const char16_t* name, u32 transaction) {
  if (!Refused(GUILD_RANK_LEADER, transaction, true))
    SendName(GUILDMSG_SEND_TRANSFER_LEADER, name, transaction);
}
void GuildCliSendTransaction(u32 transaction) {
  Send(GameMsgWord{GUILDMSG_SEND_TRANSACTION, transaction});
}
namespace {
void AnswerInvite(u32 id, u32 slot, u32 transaction) {
  const GuildInvite* invite = GuildCliGetInvite(slot);
  if (!invite)
    return Words(UI_MSG_GUILD_TRANSACTION, {transaction, GUILD_RESULT_NO_INVITE});
  GuildMsgSendKey msg{id, transaction, {}, invite->kind};
  std::memcpy(msg.key, invite->key, 16);
  Send(msg);
}
}  // namespace
void GuildCliAcceptInvite(u32 slot, u32 transaction) {
  AnswerInvite(GUILDMSG_SEND_ACCEPT_INVITE, slot, transaction);
}
void GuildCliDeclineInvite(u32 slot, u32 transaction) {
  AnswerInvite(GUILDMSG_SEND_DECLINE_INVITE, slot, transaction);
}
void GuildCliInviteGuildByName(const char16_t* name, u32 transaction) {
  if (!Refused(GUILD_RANK_LEADER, transaction))
    SendInvite(0, name, transaction);
}
void GuildCliInviteGuestByName(const char16_t* name, u32 transaction) {
  if (!Refused(GUILD_RANK_OFFICER, transaction))
    SendInvite(1, name, transaction);
}
void GuildCliInviteMemberByName(const char16_t* name, u32 transaction) {
  if (!Refused(GUILD_RANK_OFFICER, transaction))
    SendInvite(2, name, transaction);
}
void GuildCliMemberAction(const char16_t* name, u32 transaction) {
  if (!Refused(GUILD_RANK_OFFICER, transaction))
    SendName(GUILDMSG_SEND_MEMBER_ACTION, name, transaction);
}
void GuildCliAllianceGuildRequest(u32 guild, u32 transaction) {
  if (!Refused(GUILD_RANK_LEADER, transaction))
    Send(GameMsgTwoWords{GUILDMSG_SEND_ALLIANCE_GUILD, transaction, guild & 0xFFFF});
}
void GuildCliKickMember(const char16_t* name, u32 transaction) {
  if (!Refused(GUILD_RANK_OFFICER, transaction))
    SendName(GUILDMSG_SEND_KICK, name, transaction);
}
void GuildCliLeaveAlliance(u32 transaction) {
  if (!GuildCliIsAllianceLeader())
    Send(GameMsgWord{GUILDMSG_SEND_LEAVE_ALLIANCE, transaction});
}
void GuildCliAllianceInvite(const char16_t* name, u32 transaction) {
  if (!Refused(GUILD_RANK_OFFICER, transaction))
    SendName(GUILDMSG_SEND_ALLIANCE_INVITE, name, transaction);
}
namespace {
void AllianceChange(u32 kind, const char16_t* name, u32 transaction) {
  if (Refused(GUILD_RANK_OFFICER, transaction))
    return;
  GuildMsgSendAllianceChange msg{GUILDMSG_SEND_ALLIANCE_CHANGE, transaction, kind, {}};
  Copy(msg.name, name);
  Send(msg);
}
}  // namespace
void GuildCliAllianceLeave(const char16_t* name, u32 transaction) {
  AllianceChange(0, name, transaction);
}
void GuildCliAllianceKick(const char16_t* name, u32 transaction) {
  AllianceChange(2, name, transaction);
}
void GuildCliSetAnnouncement(const char16_t* text, u32 transaction) {
  if (Refused(GUILD_RANK_OFFICER, transaction))
    return;
  GuildMsgSendAnnouncement msg{GUILDMSG_SEND_ANNOUNCEMENT, transaction, {}};
  Copy(msg.text, text);
  Send(msg);
}
