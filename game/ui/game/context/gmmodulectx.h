// The contexts of the game windows that outlive their windows: the
// automated tournament window, the guild window, the help guide, the
// observer mode and the person notices. The game view context creates,
// resets (an account change) and destroys them with its own
// (`GmContextCreate`, `GmContextReset`, `GmContextDestroy`). Each exists
// once; creating one twice or using one that does not exist is a
// programming error. Main UI thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "base/rtl/types.h"

// ---- automated tournaments ----
// The round last viewed of each tournament, by tournament id (none
// remembered: absent). Tournament ids come from the server: at most
// ATN_REMEMBERED_MAX are kept, a further one is logged and not kept.
constexpr u32 ATN_REMEMBERED_MAX = 64;
struct AtnContext {
  std::map<u32, u32> rounds;
};
void AtnContextCreate();
void AtnContextDestroy();
void AtnContextReset();
AtnContext* AtnContextGet();
// The remembered round of a tournament, 0 when none.
u32 AtnContextGetRound(u32 tournament);
void AtnContextSetRound(u32 tournament, u32 round);

// ---- the guild window ----
struct GuildContext {
  u32 selectedPage;                // 0..3, the navigation page last chosen
  u32 collapsedAllianceCategories; // bit k: alliance category k collapsed
  u32 collapsedMemberCategories;   // bit k: member category of rank k collapsed
};
void GuildContextCreate();
void GuildContextDestroy();
void GuildContextReset();
GuildContext* GuildContextGet();

// ---- the help guide: the missions and skills seen last ----
constexpr u32 HELP_RECENT_MISSIONS_MAX = 5;
constexpr u32 HELP_RECENT_SKILLS_MAX = 18;
struct HelpRecentMission {
  u32 mission;
  u32 mapKind;  // 0 outpost, 1 game map
  bool operator==(const HelpRecentMission& o) const {
    return mission == o.mission && mapKind == o.mapKind;
  }
};
void HelpGuideCreate();
void HelpGuideDestroy();
void HelpGuideReset();
// Notes a visited mission or a skill shown: one already first changes
// nothing; one further down moves to the front; a new one goes to the front
// and, with the list full, the oldest goes. A change broadcasts
// UI_MSG_HELP_RECENT_MISSIONS or UI_MSG_HELP_RECENT_SKILLS. Without a
// context nothing is kept; ids past their tables (they come from the
// server) and map kinds other than 0 and 1 are logged and left out.
void HelpGuideRecordMission(u32 mission, u32 mapKind);
void HelpGuideRecordSkill(u32 skill);
// The same as HelpGuideRecordSkill, under the name the HUD's monitors use.
void HelpGuideNoteSkill(u32 skill);
// Most recent first.
const std::vector<HelpRecentMission>& HelpGuideGetRecentMissions();
const std::vector<u32>& HelpGuideGetRecentSkills();

// ---- the observer mode (no state: it lives with the other contexts) ----
void ObContextCreate();
void ObContextDestroy();
void ObContextReset();

// ---- person notices: friends and guild members coming and going ----
constexpr u32 PERSON_NOTICE_TYPES = 2;  // 0 gone or left, 1 came or joined
constexpr float PERSON_NOTICE_SECONDS = 2.0f;
struct PersonNotice {
  u32 type;
  float secondsUntilDispatch;
  std::u16string characterName;  // never empty
  std::u16string friendName;
  std::u16string guildMemberName;
};
void PersonCreate();
void PersonDestroy();
void PersonReset();
// Finds the notice of that type for the character (names compared ignoring
// case) or appends a new one, and stores the friend's or the guild member's
// name in it; the countdown does not restart. A missing name (names come
// from the server) is logged and ignored.
void PersonFriendNotice0(const char16_t* friendName, const char16_t* characterName);
void PersonFriendNotice1(const char16_t* friendName, const char16_t* characterName);
void PersonGuildMemberNotice0(const char16_t* memberName, const char16_t* characterName);
void PersonGuildMemberNotice1(const char16_t* memberName, const char16_t* characterName);
// Ages every notice; a notice whose time is up goes. Without a context
// there is nothing to age or list.
void PersonUpdate(float seconds);
// Oldest first.
const std::vector<PersonNotice>& PersonGetNotices();
