// Inside the guild client: its state in the context slot.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/guild/cli/guildcli.h"

struct MsgConn;

struct GuildMemberUpdateRec {
  u32 flags = 0;  // 0x1 display name, 0x2 text, 0x4 values a and c, 0x8 rank
  char16_t displayName[20] = {};
  char16_t text[64] = {};
  u32 a = 0, rank = 0, c = 0;
};

struct GuildState {
  std::unique_ptr<GuildAllianceEntry> own;
  std::vector<std::unique_ptr<GuildAllianceEntry>> alliance;  // the leader first
  char16_t ownName[20] = {};
  bool rosterLoaded = false;
  u32 guild = 0;
  u8 guildKey[16] = {};
  u32 hallMap = 0;
  char16_t announcement[256] = {};
  char16_t author[20] = {};
  u32 rank = 0;
  u32 transfer = 0;
  std::vector<GuildHallEntry> halls;
  std::array<u32, 2> hallCounts{};
  bool hallsComplete = true;
  u32 hallValue1 = 0, hallValue2 = 0;
  std::vector<std::unique_ptr<GuildEvent>> events;  // the newest GUILD_EVENTS_MAX
  u32 eventCount = 0;
  u32 hallGuild = 0;
  std::vector<std::unique_ptr<GuildRecord>> guilds;  // by guild index
  std::vector<std::unique_ptr<GuildInvite>> invites;  // slot 0 never used
  std::array<u32, 3> inviteCounts{};
  std::vector<u32> freeInvites;
  std::vector<std::unique_ptr<GuildMember>> members;  // slot 0 never used
  u32 memberCount = 0;
  std::array<u32, GUILD_RANKS> rankCounts{};
  std::vector<u32> freeMembers;
  std::unique_ptr<GuildMemberUpdateRec> update;
};

GuildState* IGuildState();
int IGuildMsgDispatch(const void* msg, void*);
using GuildConnProc = MsgConn* (*)();
void IGuildSetConnProc(GuildConnProc proc);
