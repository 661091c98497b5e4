// The help guide: the game view's floating dialog "HelpGuide" of links to
// the reference pages that fit what the player does (the quests and the
// mission, the guild's alliance and invitations, the character's
// professions and skill bar, the missions and skills seen lately, general
// pages) and a search box for the reference site.
//
// The recent missions and skills it lists are kept by the help guide's
// context (context/gmmodulectx.h), which lives with the game view's.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"
#include "game/ui/game/context/gmmodulectx.h"

constexpr u32 HELP_ENTRY_GROUP_TYPES = 6;
constexpr u32 HELP_RECENT_SKILLS_SHOWN = 10;

// Dialog children.
constexpr u32 GM_HELP_CHILD_SEARCH_BUTTON = 0;
constexpr u32 GM_HELP_CHILD_SEARCH_EDIT = 1;
constexpr u32 GM_HELP_CHILD_SEPARATOR = 2;
constexpr u32 GM_HELP_CHILD_VIEW = 3;
// Page children: the general list, the list of groups, their headings.
constexpr u32 GM_HELP_PAGE_CHILD_GENERAL = 0;
constexpr u32 GM_HELP_PAGE_CHILD_GROUPS = 1;
constexpr u32 GM_HELP_PAGE_CHILD_HEADING_GENERAL = 2;
constexpr u32 GM_HELP_PAGE_CHILD_HEADING_GROUPS = 3;
// Group children: the header (with style 0x1000) and the list of links.
constexpr u32 GM_HELP_GROUP_CHILD_HEADER = 0;
constexpr u32 GM_HELP_GROUP_CHILD_LIST = 1;
constexpr u32 GM_HELP_GROUP_STYLE_HEADER = 0x1000;
// Group control message 70: param u32*, whether it has pages to offer.
constexpr u32 GM_HELP_GROUP_MSG_HAS_PAGES = 70;

// The kind text of a mission page by the mission's type and map kind; 3
// where the type has none.
u32 HelpGuideMissionKindText(u32 type, u32 mapKind);

u32 GmHelpGuideProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmHelpGuidePageProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Create parameter: pointer to the group type (unsigned_ptr).
u32 GmHelpGroupProc(const FrameMsgHeader* hdr, void* msg, void* param);
