// The skill lists' remembered group states: per character the player
// controls (slot 0 the controlled character, slot h + 1 the active hero of
// hero index h), which groups of which family of lists, grouped by which
// method, are open. A state is kept only once it differed from the default
// (attribute groups closed, everything else open). Each slot also knows the
// attributes its character has points in: the first point opens that
// attribute's group in every list of the character grouped by attribute, the
// last one removed closes it. Every change is broadcast as
// UI_MSG_SKILL_LIST_GROUP_STATE so open lists follow it.
//
// One instance for the client's life; the game view starts it (Init), feeds
// it the attribute and hero messages and resets it on an account change.
// Agents without a slot are ignored: they read as open and toggle nothing.
// Main UI thread only.
#pragma once

#include "base/rtl/types.h"

struct UiMsgPartyRecord;

namespace SkillListContext {
// The controlled character and hero indexes 0 to 37.
constexpr u32 SKILL_LIST_USERS = 39;
}  // namespace SkillListContext

// Families of lists whose group states are kept apart; 5 = none (always
// open, never stored).
constexpr u32 GM_CTL_SKILL_LIST_PREF_TYPES = 5;
// The family of the lists whose attribute groups follow the points spent.
constexpr u32 GM_CTL_SKILL_LIST_PREF_TYPE_ATTRIBUTES = 1;
constexpr u32 SKILL_LIST_SORT_METHODS = 8;
// Grouping by attribute or title: groups 0 to 50 are attributes.
constexpr u32 SKILL_LIST_SORT_ATTRIBUTE = 0;

// {agent, preference type, sort method, group code, open}.
constexpr u32 UI_MSG_SKILL_LIST_GROUP_STATE = 0x100001b3;
struct UiMsgSkillListGroupState {
  u32 agent;
  u32 prefType;
  u32 sortMethod;
  u32 groupCode;
  u32 open;
};

void SkillListContextConstruct();
// Forgets every group state and attribute set.
void SkillListContextReset();
// Synchronises every attribute of the controlled character and of each
// active hero.
void SkillListContextInit();
// One attribute (0 to 50) of an agent; other attributes are logged.
void SkillListContextSyncAttribute(u32 agent, u32 attribute);
// The game view's hero-added message: {party, record -> {agent, player,
// ...}}; a hero of the local player gets all its attributes synchronised.
void SkillListContextSyncAgent(const UiMsgPartyRecord* msg);

bool SkillListContextIsGroupOpen(u32 agent, u32 prefType, u32 sortMethod, u32 groupCode);
void SkillListContextToggleGroup(u32 agent, u32 prefType, u32 sortMethod, u32 groupCode);
void SkillListContextSetGroupOpen(u32 prefType, u32 sortMethod, u32 groupCode, bool open,
                                  u32 agent);

// The state a group has while no record says otherwise.
bool SkillListContextDefaultOpen(u32 prefType, u32 sortMethod, u32 groupCode);
// The slot of an active hero's index: h + 1, or SKILL_LIST_USERS (logged)
// for an index above 37.
u32 SkillListContextHeroSlot(u32 heroIndex);
// How many group-state records the agent's slot holds (0 without a slot).
u32 SkillListContextRecordCount(u32 agent);
