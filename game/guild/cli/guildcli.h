// The guild client: the client's copy of what the game server says about
// guilds (every guild it has heard of, by index and by 16-byte key), the
// player's own guild and rank, the alliance, the members, the invitations,
// the event log, the announcement and the sorted list of guilds with
// halls; and the guild window's transactions, answered by the server with
// a result (UI_MSG_GUILD_TRANSACTION).
//
// State lives in property-context slot 15 (PROP_SLOT_GUILD), used on the
// thread that pumps the client's event context; no locks. Guild index 0
// names the own guild in queries. Received rows are checked where they
// enter: ranks of 6 or more, unknown guild indexes and unstaged updates are
// logged and dropped; the event log keeps the newest 1000 events.
#pragma once

#include "base/rtl/types.h"

constexpr u32 GUILD_RANKS = 6;
constexpr u32 GUILD_RANK_LEADER = 5;
constexpr u32 GUILD_RANK_OFFICER = 4;
constexpr u32 GUILD_RESULT_RANK = 25;
constexpr u32 GUILD_RESULT_NO_INVITE = 17;
constexpr u32 GUILD_EVENTS_MAX = 1000;
constexpr u32 GUILD_MEMBERS_MAX = 4096;
constexpr u32 GUILD_INVITES_MAX = 256;
constexpr u32 GUILD_HALLS_MAX = 4096;
// Other guilds the alliance list holds at most: an alliance joins a handful
// of guilds; entries past the bound are logged and dropped.
constexpr u32 GUILD_ALLIANCE_MAX = 64;
constexpr u32 GUILD_INDEX_LIMIT = 0x10000;
constexpr u32 GUILD_MAP_NONE = 877;
constexpr u32 GUILD_SIDE_NONE = 4;
constexpr u32 GUILD_TERRITORY_NONE = 7;

struct GuildRecord {
  u8 key[16];
  u32 index;
  u32 valueA;
  u32 features;  // 20 and above: a tabard; 40 and above: a guild hall
  char16_t name[32];
  u32 valueB;
  u32 side;
  u32 points;
  u32 status;
  char16_t tag[5];
  u32 flags;  // 0x1 own alliance, 0x2 full info, 0x4 hall owner, 0x8 hall guild
  u32 tabard[7];
  u32 territory;
};
struct GuildAllianceEntry {
  u32 guild;
  u32 value;
  u32 rank;  // 3: the alliance leader
  u8 key[16];
};
struct GuildInvite {
  char16_t guildName[32];
  char16_t tag[5];
  char16_t inviter[32];
  u32 valueB;
  u32 time;
  u32 valueA;
  u32 slot;
  u32 kind;  // 0 alliance, 1 guest, 2 member
  u8 key[16];
};
// Windows receive the address of `name` and read the fields after it.
struct GuildMember {
  char16_t name[20];
  char16_t displayName[20];
  char16_t thirdName[20];
  char16_t text[64];
  u32 a;
  u32 time;
  u32 b;
  u32 rank;
  u32 c;
  u32 slot;
};
struct GuildEvent {
  u32 value;
  char16_t text[64];
  u32 number;
};
struct GuildHallEntry {
  u32 valueB;
  u32 kind;
  u32 valueD;
  char16_t name[32];
  char16_t tag[5];
  u32 tabard[7];
  u32 key;
};

// The mission client's character name, which sits above this module.
void GuildCliSetCharacterNameProc(const char16_t* (*proc)());

void GuildCliInitialize();
void GuildCliClearOwnGuild();
void GuildCliReset();
void GuildCliClear();

// ---- queries ----
u32 GuildCliGetGuildId();
// The map title's name of the same query: the id of the player's own guild,
// 0 when none.
u32 GuildCliGetMemberOnlineCount();
const u8* GuildCliGetOwnGuildGuid();
u32 GuildCliGetRank();
const char16_t* GuildCliGetName(u32 guild);
const char16_t* GuildCliGetTag(u32 guild);
u32 GuildCliGetStatus(u32 guild);
u32 GuildCliGetFeatures(u32 guild);
u32 GuildCliGetFaction(u32 guild);
u32 GuildCliGetFactionRank(u32 guild);
void GuildCliGetFactionInfo(u32 guild, u32* side, u32* points);
void GuildCliGetFactionPoints(u32* side, u32* points);
const u32* GuildCliGetTabard(u32 guild);
u32 GuildCliGetCountry(u32 guild);
bool GuildCliIsGuildInfoKnown(u32 guild);
bool GuildCliIsGuildHallOwner(u32 guild);
u32 GuildCliGetHallGuild();
u32 GuildCliGetOwnHallMap();
const char16_t* GuildCliGetAnnouncement();
const char16_t* GuildCliGetAnnouncementAuthor();
const char16_t* GuildCliGetOwnName();
bool GuildCliIsRosterLoaded();
u32 GuildCliGetTransferValue();
u32 GuildCliGetAllianceLeader();
bool GuildCliIsAllianceLeader();
const u8* GuildCliGetAllianceEntry(u32 guild);
u32 GuildCliGetAllianceSide(u32 guild);
const GuildAllianceEntry* GuildCliEnumAlliance(const GuildAllianceEntry* previous);
const GuildEvent* GuildCliGetEvent(u32 number);
const GuildInvite* GuildCliGetInvite(u32 slot);
const GuildInvite* GuildCliEnumInvites(u32* cursor);
const u8* GuildCliGetInviteGuild(u32 slot);
u32 GuildCliGetInviteCount(u32 kind);
const char16_t* GuildCliGetMember(u32 slot);
const char16_t* GuildCliEnumMembers(u32* cursor);
u32 GuildCliGetRankCount();
const GuildHallEntry* GuildCliFindGuildHall(u32 key);
u32 GuildCliGetHallListValue();
// The word of the last hall list end, which world-2 locations compare with
// their territory threshold to decide which side holds them.
u32 GuildCliGetGuildHallMap();

// ---- requests (the first argument after the data is the transaction) ----
void GuildCliRequestLeaderAction(const char16_t* name, u32 transaction);
void GuildCliRequestTransferLeader(const char16_t* name, u32 transaction);
void GuildCliSendTransaction(u32 transaction);
void GuildCliAcceptInvite(u32 slot, u32 transaction);
void GuildCliInviteGuildByName(const char16_t* name, u32 transaction);
void GuildCliDeclineInvite(u32 slot, u32 transaction);
void GuildCliInviteGuestByName(const char16_t* name, u32 transaction);
void GuildCliInviteMemberByName(const char16_t* name, u32 transaction);
void GuildCliMemberAction(const char16_t* name, u32 transaction);
void GuildCliAllianceGuildRequest(u32 guild, u32 transaction);
void GuildCliKickMember(const char16_t* name, u32 transaction);
void GuildCliLeaveAlliance(u32 transaction);
void GuildCliAllianceInvite(const char16_t* name, u32 transaction);
void GuildCliAllianceLeave(const char16_t* name, u32 transaction);
void GuildCliAllianceKick(const char16_t* name, u32 transaction);
void GuildCliSetAnnouncement(const char16_t* text, u32 transaction);
