// Person notices and the announcement window.
//
// The person notices are short-lived records about friends and guild
// members, keyed by character name, which the game view makes from friend
// and guild changes and ages every frame; each lives two seconds and then
// goes with no further effect. They live with the game view's context
// (GmContextCreate and the like call PersonCreate, PersonDestroy and
// PersonReset).
//
// The announcement window is the game view's floating dialog
// "Announcement": a scrolling markup text of the coded text it is created
// with.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 PERSON_NOTIFICATION_TYPES = 2;
constexpr float PERSON_NOTICE_SECONDS = 2.0f;

struct PersonNotice {
  u32 type;  // 1 came online or joined, 0 went offline or left
  float secondsUntilDispatch;
  std::u16string characterName;
  std::u16string friendName;
  std::u16string guildMemberName;
};

void PersonCreate();
void PersonDestroy();
void PersonReset();
// Find or make the notice of the type for the character name (names equal
// ignoring case) and store the friend's or guild member's name in it. An
// empty name is logged and ignored (names come from the server).
void PersonFriendNotice0(const char16_t* friendName, const char16_t* characterName);
void PersonFriendNotice1(const char16_t* friendName, const char16_t* characterName);
void PersonGuildMemberNotice0(const char16_t* memberName, const char16_t* characterName);
void PersonGuildMemberNotice1(const char16_t* memberName, const char16_t* characterName);
// Ages the notices; those at or below 0 seconds go.
void PersonUpdate(float elapsedSeconds);
// The notices, oldest first (for tests and tools).
std::vector<PersonNotice> PersonGetNotices();

constexpr u32 GM_ANNOUNCEMENT_CHILD_VIEW = 0;
// Create parameter: the coded text.
u32 GmAnnouncementProc(const FrameMsgHeader* hdr, void* msg, void* param);
