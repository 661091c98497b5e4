// The friend client: the player's friend list as the login server reports
// it (friends, ignored players, and two kinds of entries kept only here),
// with each entry's account id, names, online status and map. Requests go
// to the login server through the network client; its answers arrive as
// network notifications (posted events whose code is a NET_EVENT_* kind)
// and every change is announced with a UI message.
//
// One table per program, used on the thread that pumps the client's event
// context. Records from the server are bounded (FRIEND_RECORDS_MAX).
#pragma once

#include "base/rtl/types.h"

constexpr u32 FRIEND_CATEGORIES = 5;  // 2: ignored; 3 and 4 kept only here
constexpr u32 FRIEND_CATEGORY_IGNORED = 2;
constexpr u32 FRIEND_STATUSES = 4;
constexpr u32 FRIEND_STATUS_UNKNOWN = 4;
constexpr u32 FRIEND_NAME_CHARS = 20;
constexpr u32 FRIEND_RECORDS_MAX = 1024;

struct FriendRecord {
  u32 category;
  u32 status;
  u8 accountId[16];
  char16_t friendName[FRIEND_NAME_CHARS];
  char16_t characterName[FRIEND_NAME_CHARS];
  u32 friendId;
  u32 map;
};

void FriendInit();     // clears the table and handles the network notifications
void FriendDestroy();  // own status 0 to the login server, handler removed, table cleared
void FriendShutdown(); // clears the table
const FriendRecord* FriendAdd(const char16_t* characterName, const char16_t* friendName,
                              u32 category);
void FriendRemove(u32 friendId);
void FriendMove(u32 friendId, u32 category);
void FriendRename(u32 friendId, const char16_t* newName);
void FriendSetStatus(u32 status);
u32 FriendGetStatus();
const FriendRecord* FriendGetByIndex(u32 friendId);
const FriendRecord* FriendEnum(u32* index);
const FriendRecord* FriendFindByName(const char16_t* friendName);
const FriendRecord* FriendFindByCharacterName(const char16_t* characterName);
const FriendRecord* FriendFindByGuid(const u8 accountId[16]);
u32 FriendGetCategoryCount(u32 category);
bool FriendIsIgnored(const char16_t* characterName);

// A network notification as the network client posts it: its kind
// (NET_EVENT_FRIEND, NET_EVENT_FRIEND_RENAME, NET_EVENT_FRIEND_STATUS, or
// 40 for a friend's map) and its record. Other kinds are ignored.
void FriendOnNetEvent(u32 kind, const void* record, u32 bytes);
