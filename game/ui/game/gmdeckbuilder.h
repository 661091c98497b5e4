// The deck builder: the floating dialog "DeckBuilder" of the game view,
// where the player prepares the eight skills of the own character or of a
// hero. It shows the agent's attribute points and attribute list (a panel
// whose header opens and closes the list by flag preference 11; the list's
// buttons raise and lower attributes through the character client, as the
// character sheet's do), the agent's secondary profession
// (a drop list, changed through the character client in an outpost only)
// and the skills pane:
// the agent's skill bar above a pool of the skills the agent may put on it
// (the owned skills, as many times as copies are owned; a hero's unlocked
// skills; a generated sealed deck in sealed missions; the current bar in a
// chapter 5 map). Skills move by dragging between the pool and the bar;
// every change is a request to the character client. A toggle switches
// between the pool and a page of the bar's eight slot descriptions (flag
// preference 12). The pool list's selection of each agent is kept in the
// game context's skill list words while the game runs. Main UI thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// Children of the dialog.
constexpr u32 GM_DECK_CHILD_ATTRIBS = 0;  // the attributes panel
constexpr u32 GM_DECK_CHILD_PROFESSION = 1;
constexpr u32 GM_DECK_CHILD_SEPARATOR = 2;  // the line under the roster
constexpr u32 GM_DECK_CHILD_LABEL = 3;
constexpr u32 GM_DECK_CHILD_ROSTER = 4;  // the posse roster: whose skills show
constexpr u32 GM_DECK_CHILD_SKILLS = 5;
constexpr u32 GM_DECK_CHILD_TEMPLATES = 6;  // the skill templates' storage menu

// Children of the skills pane.
constexpr u32 GM_DECK_SKILLS_CHILD_TOGGLE = 0;
constexpr u32 GM_DECK_SKILLS_CHILD_SLOTS = 1;
constexpr u32 GM_DECK_SKILLS_CHILD_BAR = 2;
constexpr u32 GM_DECK_SKILLS_CHILD_LIST = 3;
constexpr u32 GM_DECK_SKILLS_CHILD_EMPTY = 4;
constexpr u32 GM_DECK_SKILLS_CHILD_ON_MAP = 5;

// Children of the attributes panel: the attribute list (AttribListProc,
// shown while the panel is open) and the group header with the agent's
// unspent and total attribute points.
constexpr u32 GM_DECK_ATTRIBS_CHILD_LIST = 0;
constexpr u32 GM_DECK_ATTRIBS_CHILD_HEADER = 1;

// Control message 70 to the skills pane, the attributes panel and the slot
// view: set the agent (msg: the agent id).
constexpr u32 GM_DECK_MSG_SET_AGENT = 70;

// Preferences.
constexpr u32 GM_DECK_PREF_ATTRIBS_OPEN = 11;  // flag: the attributes panel open
constexpr u32 GM_DECK_PREF_SHOW_POOL = 12;    // flag: the pool instead of the slot view
constexpr u32 GM_DECK_PREF_ATTRIBS_SEEN = 49;  // flag: cleared as the panel shows
constexpr u32 GM_DECK_PREF_SEALED_SEED = 34;  // value
constexpr u32 GM_DECK_PREF_SEALED_SIZE = 35;  // value
constexpr u32 GM_DECK_PREF_SEALED_FLAG0 = 73; // flags 73..77

// The sealed deck is generated into an array of this many skills; a
// larger size from the preferences (stored locally and on the server) is
// cut to it.
constexpr u32 GM_DECK_SEALED_CAPACITY = 1024;
// Above this many skills a sealed deck keeps every profession's skills.
constexpr u32 GM_DECK_SEALED_ALL_PROFESSIONS = 1000;

// Player-versus-player maps: map flag 0x40000 or map type 4.
constexpr u32 GM_DECK_MAP_FLAG_PVP = 0x40000;
constexpr u32 GM_DECK_MAP_TYPE_PVP = 4;
// Skill flags the pool reads.
constexpr u32 GM_DECK_SKILLFLAG_ELITE = 0x4;
constexpr u32 GM_DECK_SKILLFLAG_NO_VARIANT = 0x400000;
constexpr u32 GM_DECK_SKILLFLAG_NOT_FOR_HEROES = 0x2080000;
constexpr u32 GM_DECK_HERO_SKILL_TITLE = 48;  // the title byte of skills heroes may use

// Texts.
constexpr u32 GM_DECK_TEXT_LABEL = 44161;
constexpr u32 GM_DECK_TEXT_ATTRIB_POINTS = 57737;  // unspent and total points
constexpr u32 GM_DECK_TEXT_NO_AGENT = 3;
constexpr u32 GM_DECK_TEXT_PROFESSIONS = 44162;  // primary / secondary
constexpr u32 GM_DECK_TEXT_TITLE = 35886;
constexpr u32 GM_DECK_TEXT_TITLE_CHAPTER5 = 78942;
constexpr u32 GM_DECK_TEXT_TITLE_AGENT = 51772;  // the title and the agent's name
constexpr u32 GM_DECK_TEXT_POOL_TITLE = 44160;  // the agent's name
constexpr u32 GM_DECK_TEXT_SEALED = 82871;
constexpr u32 GM_DECK_TEXT_ON_MAP = 43669;
constexpr u32 GM_DECK_TEXT_ON_MAP_CHAPTER5 = 78941;
constexpr u32 GM_DECK_TEXT_EMPTY = 43670;
constexpr u32 GM_DECK_TEXT_SLOT = 58889;  // a hot key's skill name and description
constexpr u32 GM_DECK_TEXT_SLOT_EMPTY = 58888;
constexpr u32 GM_DECK_TEXT_SLOT_EMPTY_CHAPTER5 = 78940;

// The sealed-deck parameters of the skills pane; seed 0: no sealed deck.
struct GmDeckSealed {
  u32 seed;
  u32 size;
  u32 flags[5];
  u32 allProfessions;
};

// The sealed deck's size from value preference 35, cut to the capacity.
u32 GmDeckSealedSize(u32 preference);
// The parameters of the current mission: from the preferences in a sealed
// mission, all zero elsewhere.
GmDeckSealed GmDeckSealedFromPrefs();
// True on a player-versus-player map.
bool GmDeckIsPvpMap();
// The skill the pool shows for `skill`: on a player-versus-player map its
// variant when the skill record names one and does not forbid it.
u32 GmDeckPoolSkill(u32 skill, bool pvp);
// The skills of the agent's pool in the order they are added (a skill
// owned three times three times). Nothing for agent 0, an agent that is
// neither the controlled character nor an active hero (logged).
void GmDeckBuildPool(u32 agent, const GmDeckSealed& sealed, std::vector<u32>* out);
// The professions the agent's secondary profession list offers, in order
// (0: none), and the index of the current secondary profession in it.
void GmDeckProfessionEntries(u32 agent, std::vector<u32>* out, u32* selected);

u32 GmDeckBuilderProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmDeckSlotViewProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmDeckSkillsProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmDeckAttribPanelProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmDeckToggleBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
