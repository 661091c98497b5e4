// The skill list: a set of skills (entries a window adds, each a skill id
// with a flags word) shown as collapsible groups, grouped by one of eight
// methods and shown in one of three view modes (both the player's account
// preferences SkillListSortMethod and SkillListViewMode, so every list
// follows the last choice), one skill selected and shown in the skill card
// below, skills dragged out. Groups and entries are gmctlsklistgroup.h; the
// remembered open state of each group is gmctlsklistcontext.h.
//
// A list answers control messages 70 to 80 and tells its parent 6 (size of
// a drag image), 7 (may it be dragged) and 8 (the selection changed). It
// follows the attribute, profession, preference and group-state UI
// messages. Skill ids of SKILLS or more are logged and ignored where an
// entry comes in. Main UI thread only.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// The unit every add, remove and selection passes.
struct GmSkListEntry {
  u32 skillId;  // non-zero, below 65536
  u32 flags;    // GM_SKLIST_ENTRY_*
};
constexpr u32 GM_SKLIST_ENTRY_DESATURATED = 0x1;
constexpr u32 GM_SKLIST_ENTRY_TAG_A = 0x2;  // text 903
constexpr u32 GM_SKLIST_ENTRY_TAG_B = 0x4;  // text 904
constexpr u32 GM_SKLIST_ENTRY_TAGS = GM_SKLIST_ENTRY_TAG_A | GM_SKLIST_ENTRY_TAG_B;

constexpr u32 SKILL_LIST_VIEW_MODES = 3;
constexpr u32 GM_SKLIST_VIEW_LARGE = 0;
constexpr u32 GM_SKLIST_VIEW_SMALL = 1;
constexpr u32 GM_SKLIST_VIEW_DETAIL = 2;
constexpr u32 GM_SKLIST_VIEW_NONE = 3;

// Sort methods (SKILL_LIST_SORT_METHODS in gmctlsklistcontext.h).
enum GmSkListSortMethod : u32 {
  GM_SKLIST_SORT_ATTRIBUTE = 0,
  GM_SKLIST_SORT_CHAPTER = 1,
  GM_SKLIST_SORT_COST = 2,
  GM_SKLIST_SORT_ELITE = 3,
  GM_SKLIST_SORT_PROFESSION = 4,
  GM_SKLIST_SORT_RECHARGE = 5,
  GM_SKLIST_SORT_TYPE = 6,
  GM_SKLIST_SORT_ACTIVATION = 7,
};

// Style of the list (and of its groups and entries): no skill card, entries
// show no selection.
constexpr u32 GM_SKLIST_STYLE_NO_CARD = 0x1000;

// Children of the list.
constexpr u32 GM_SKLIST_CHILD_VIEW = 0;
constexpr u32 GM_SKLIST_CHILD_SEALED = 1;
constexpr u32 GM_SKLIST_CHILD_SORT = 2;
constexpr u32 GM_SKLIST_CHILD_VIEW_MODE = 3;
constexpr u32 GM_SKLIST_CHILD_CARD = 4;
constexpr u32 GM_SKLIST_CHILD_CAPTION = 5;

// Control messages of the list.
constexpr u32 GM_SKLIST_MSG_CLEAR = 70;
constexpr u32 GM_SKLIST_MSG_ADD = 71;          // msg: const GmSkListEntry*
constexpr u32 GM_SKLIST_MSG_REMOVE = 72;       // msg: skill id
constexpr u32 GM_SKLIST_MSG_IS_EMPTY = 73;     // param: u32*
constexpr u32 GM_SKLIST_MSG_SELECTION = 74;    // param: GmSkListEntry*
constexpr u32 GM_SKLIST_MSG_COPY_COUNT = 75;   // msg: skill id; param: u32*
constexpr u32 GM_SKLIST_MSG_SELECT = 76;       // msg: skill id
constexpr u32 GM_SKLIST_MSG_SET_AGENT = 77;    // msg: agent id
constexpr u32 GM_SKLIST_MSG_SET_FILTER = 78;   // msg: filter flags
constexpr u32 GM_SKLIST_MSG_SET_PREF_TYPE = 79;  // msg: preference type
constexpr u32 GM_SKLIST_MSG_SET_CAPTION = 80;  // msg: coded text

// Filter flags.
constexpr u32 GM_SKLIST_FILTER_PREF53 = 0x1;
constexpr u32 GM_SKLIST_FILTER_RARITY = 0x2;

// Notifications to the parent.
constexpr u32 GM_SKLIST_NOTIFY_DRAG_SIZE = 6;   // param: float[2], preset 56 x 56
constexpr u32 GM_SKLIST_NOTIFY_DRAG_ALLOW = 7;  // param: u32*, preset 0
constexpr u32 GM_SKLIST_NOTIFY_SELECTED = 8;    // param: const GmSkListEntry* (zeros: none)

// Preferences the list reads and writes.
constexpr u32 GM_SKLIST_PREF_FLAG_53 = 53;
constexpr u32 GM_SKLIST_PREF_RARITY = 16;       // SkillListFilterRarity
constexpr u32 GM_SKLIST_PREF_SORT_METHOD = 17;  // SkillListSortMethod
constexpr u32 GM_SKLIST_PREF_VIEW_MODE = 18;    // SkillListViewMode
constexpr u32 GM_SKLIST_PREF_SEALED_SEED = 34;
constexpr u32 GM_SKLIST_PREF_SEALED_COUNT = 35;
constexpr u32 GM_SKLIST_PREF_FLAG_SEALED_C0 = 73;

// {SealedSeed, SealedCount, flags SealedC0..C4, the chosen value}.
constexpr u32 UI_MSG_SKILL_LIST_SEALED_FILTER = 0x1000018f;
struct UiMsgSkillListSealedFilter {
  u32 words[8];
};

// ---- grouping ----

// The group of a skill under one method: its code (the group's item code),
// sort code and coded name; name may be null when only the codes are
// wanted.
using GmSkListGroupingFunc = u32 (*)(u32 skill, u32 agent, u32* outSortCode,
                                     std::u16string* outName);
// The grouping function of a sort method (null above 7, asserted).
GmSkListGroupingFunc GmSkListGetGroupingFunc(u32 sortMethod);

// Energy groups come last, adrenaline before them, skills without cost
// first.
constexpr u32 GM_SKLIST_COST_ENERGY = 0x20000;
constexpr u32 GM_SKLIST_COST_ADRENALINE = 0x10000;
// The group of a skill with both an attribute and a title.
constexpr u32 GM_SKLIST_GROUP_INVALID = 0xFFFFFFFF;
constexpr u32 GM_SKLIST_SORT_CODE_INVALID = 255;

// ---- the option buttons ----

// Modes of GmCtlSkListMenuButtonProc; messages 70 to 74 switch to mode 1 to
// 5 with a value.
constexpr u32 GM_SKLIST_MENU_RARITY = 1;
constexpr u32 GM_SKLIST_MENU_ON_OFF = 2;
constexpr u32 GM_SKLIST_MENU_SORT = 3;
constexpr u32 GM_SKLIST_MENU_VIEW = 4;
constexpr u32 GM_SKLIST_MENU_SEALED = 5;
constexpr u32 GM_SKLIST_MENU_MSG_RARITY = 70;
constexpr u32 GM_SKLIST_MENU_MSG_ON_OFF = 71;
constexpr u32 GM_SKLIST_MENU_MSG_SORT = 72;
constexpr u32 GM_SKLIST_MENU_MSG_VIEW = 73;
constexpr u32 GM_SKLIST_MENU_MSG_SEALED = 74;

// One value of a mode: its icon index and texts.
struct GmSkListMenuValue {
  u32 value;
  u32 icon;
  u32 label;
  u32 tooltip;
};
// The values of a mode in its menu order; count 0 for an unknown mode.
const GmSkListMenuValue* GmSkListMenuValues(u32 mode, u32* count);
// The notify id a mode's choice is told with.
u32 GmSkListMenuNotifyId(u32 mode);
// The icon sheet cell a menu icon paints: kind 4 (highlighted) or 5, the
// icon index, enabled or not.
u32 GmSkListMenuIconCell(u32 kind, u32 icon, bool enabled);
// The tooltip text of a mode's value when enabled or disabled.
u32 GmSkListMenuTooltip(u32 mode, u32 tooltip, bool enabled);

// Art of the option buttons.
constexpr u32 GM_SKLIST_MENU_BACKGROUND_ART = 293022;  // 3 cells of 24 x 24 in 64 x 64
constexpr u32 GM_SKLIST_MENU_ICON_ART = 277156;        // 36 cells of 24 x 24 in 256 x 128
constexpr u32 GM_SKLIST_MENU_HIGHLIGHT_ART = 152636;   // 1 cell of 32 x 32

u32 GmCtlSkListProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlSkListMenuButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmCtlSkListMenuIconProc(const FrameMsgHeader* hdr, void* msg, void* param);

// Layout of the list (client size w x h): the card is hidden when less than
// this height would remain for the groups.
constexpr float GM_SKLIST_CARD_HEIGHT = 145;
constexpr float GM_SKLIST_MIN_GROUPS_HEIGHT = 60;
