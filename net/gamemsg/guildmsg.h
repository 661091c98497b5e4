// The guild client's rows of channel 0 (send 177..189, receive 277..307)
// and their struct images. Guild indexes travel in 16 bits; guilds are
// named by 16-byte keys.
#pragma once

#include "net/gamemsg/gamemsg.h"

constexpr u32 GUILDMSG_NAME_CHARS = 20;
constexpr u32 GUILDMSG_GUILD_NAME_CHARS = 32;
constexpr u32 GUILDMSG_TAG_CHARS = 6;
constexpr u32 GUILDMSG_TEXT_CHARS = 64;
constexpr u32 GUILDMSG_ANNOUNCEMENT_CHARS = 256;

enum EGuildMsg : u32 {
  GUILDMSG_SEND_LEADER_ACTION = 177,
  GUILDMSG_SEND_TRANSFER_LEADER = 178,
  GUILDMSG_SEND_INVITE = 179,
  GUILDMSG_SEND_ACCEPT_INVITE = 180,
  GUILDMSG_SEND_DECLINE_INVITE = 181,
  GUILDMSG_SEND_MEMBER_ACTION = 182,
  GUILDMSG_SEND_ALLIANCE_GUILD = 183,
  GUILDMSG_SEND_KICK = 184,
  GUILDMSG_SEND_TRANSACTION = 185,
  GUILDMSG_SEND_LEAVE_ALLIANCE = 186,
  GUILDMSG_SEND_ALLIANCE_INVITE = 187,
  GUILDMSG_SEND_ANNOUNCEMENT = 188,
  GUILDMSG_SEND_ALLIANCE_CHANGE = 189,

  GUILDMSG_ALLIANCE_ADD = 277,
  GUILDMSG_ALLIANCE_REMOVE = 278,
  GUILDMSG_OWN_GUILD = 279,
  GUILDMSG_LEFT = 280,
  GUILDMSG_HALL_ENTRY = 281,
  GUILDMSG_HALL_END = 282,
  GUILDMSG_ROSTER_LOADED = 283,
  GUILDMSG_RANK = 284,
  GUILDMSG_STATUS = 285,
  GUILDMSG_EVENT = 286,
  GUILDMSG_INFO = 287,
  GUILDMSG_INFO_FULL = 288,
  GUILDMSG_FACTION = 289,
  GUILDMSG_INVITE_ADD = 290,
  GUILDMSG_INVITE_REMOVE = 291,
  GUILDMSG_VALUE_A = 292,
  GUILDMSG_FEATURES = 293,
  GUILDMSG_MEMBER_ADD = 294,
  GUILDMSG_MEMBER_REMOVE = 295,
  GUILDMSG_STAGE_NAME = 296,
  GUILDMSG_COMMIT = 297,
  GUILDMSG_STAGE_TEXT = 298,
  GUILDMSG_STAGE_VALUES = 299,
  GUILDMSG_STAGE_RANK = 300,
  GUILDMSG_HALL_MAP = 301,
  GUILDMSG_ANNOUNCEMENT = 302,
  GUILDMSG_VALUE_B = 303,
  GUILDMSG_CLEARED = 304,
  GUILDMSG_RESULT = 305,
  GUILDMSG_TRANSFER = 306,
  GUILDMSG_REFRESH = 307,
};

#pragma pack(push, 1)
struct GuildMsgSendName {  // send 177, 178, 182, 184, 187
  u32 id;
  u32 transaction;
  char16_t name[GUILDMSG_NAME_CHARS];
};
struct GuildMsgSendInvite {  // send 179
  u32 id;
  u32 transaction;
  char16_t name[GUILDMSG_GUILD_NAME_CHARS];
  u32 kind;  // 8 bits
};
struct GuildMsgSendKey {  // send 180, 181
  u32 id;
  u32 transaction;
  u8 key[16];
  u32 kind;  // 8 bits
};
struct GuildMsgSendAnnouncement {  // send 188
  u32 id;
  u32 transaction;
  char16_t text[GUILDMSG_ANNOUNCEMENT_CHARS];
};
struct GuildMsgSendAllianceChange {  // send 189
  u32 id;
  u32 transaction;
  u32 kind;  // 8 bits
  char16_t name[GUILDMSG_GUILD_NAME_CHARS];
};

struct GuildMsgAllianceAdd {  // recv 277
  u32 id;
  u32 guild;
  u8 key[16];
  u32 rank;
  u32 value;
};
struct GuildMsgKey {  // recv 278
  u32 id;
  u8 key[16];
};
struct GuildMsgOwnGuild {  // recv 279
  u32 id;
  u32 guild;
  u8 key[16];
  u32 rank;
};
struct GuildMsgHallEntry {  // recv 281
  u32 id;
  u32 key;
  u32 valueB;
  u32 kind;
  u32 valueD;
  char16_t name[GUILDMSG_GUILD_NAME_CHARS];
  char16_t tag[GUILDMSG_TAG_CHARS];
  u32 tabard[7];
};
struct GuildMsgText {  // recv 286, 298
  u32 id;
  u32 value;
  char16_t text[GUILDMSG_TEXT_CHARS];
};
struct GuildMsgInfo {  // recv 287
  u32 id;
  u32 guild;
  u8 key[16];
  char16_t name[GUILDMSG_GUILD_NAME_CHARS];
  char16_t tag[GUILDMSG_TAG_CHARS];
  u32 features;
  u32 tabard[7];
  u32 side;
  u32 points;
  u32 flags;
};
struct GuildMsgInfoFull {  // recv 288
  u32 id;
  u32 guild;
  u8 key[16];
  char16_t name[GUILDMSG_GUILD_NAME_CHARS];
  char16_t tag[GUILDMSG_TAG_CHARS];
  u32 features;
  u32 territory;
  u32 tabard[7];
  u32 side;
  u32 points;
  u32 status;
  u32 valueB;
  u32 valueA;
  u32 flags;
};
struct GuildMsgInvite {  // recv 290
  u32 id;
  u8 key[16];
  char16_t guildName[GUILDMSG_GUILD_NAME_CHARS];
  char16_t tag[GUILDMSG_TAG_CHARS];
  char16_t inviter[GUILDMSG_NAME_CHARS];
  u32 valueA;
  u32 valueB;
  u32 kind;
};
struct GuildMsgInviteRemove {  // recv 291
  u32 id;
  u8 key[16];
  u32 kind;
};
struct GuildMsgMember {  // recv 294
  u32 id;
  char16_t name[GUILDMSG_NAME_CHARS];
  char16_t displayName[GUILDMSG_NAME_CHARS];
  char16_t thirdName[GUILDMSG_NAME_CHARS];
  char16_t text[GUILDMSG_TEXT_CHARS];
  u32 a, b, c;
  u32 rank;
  u32 unused;
};
struct GuildMsgName {  // recv 295, 296, 297
  u32 id;
  char16_t name[GUILDMSG_NAME_CHARS];
};
struct GuildMsgAnnouncement {  // recv 302
  u32 id;
  char16_t text[GUILDMSG_ANNOUNCEMENT_CHARS];
  char16_t author[GUILDMSG_NAME_CHARS];
};
#pragma pack(pop)
