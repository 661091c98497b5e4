// The skill capture, skill placing and skill tome windows: floating dialogs
// of the game view that let the player acquire a skill.
//
// Skill capture ("DlgSkillCapture", opened with a GmSkillCaptureOffer):
// the defeated bosses' names above the list of their skills; owned skills
// are marked and cannot be captured; Capture answers the chosen skill
// through the character client, Cancel or closing declines.
//
// Skill placing ("DlgSkillPlace", opened with a GmSkillPlaceOffer): the new
// skill's card above the eight hot keys of the controlled character's bar;
// a picked hot key takes the new skill's image and enables Equip, which
// answers the hot key; closing the window any other way answers
// CHAR_SKILL_PLACE_NONE. The form is "GmSkillPlace" for a learned skill,
// "GmSkillPlace-NotOwned" for one not owned yet.
//
// Skill tome ("SkillTome", opened with a GmSkillTomeOffer): the account's
// unlocked skills of the tome's profession and eliteness; owned ones are
// marked and cannot be learned; Learn answers the chosen skill through the
// item client's option request. The window closes itself when the tome
// leaves the inventory or the character loses the tome's profession.
// Main UI thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

// The capture offer; the arrays are read during creation only.
struct GmSkillCaptureOffer {
  u32 bossCount;
  const u32* bosses;
  u32 skillCount;
  const u32* skills;
};
// The placing offer.
struct GmSkillPlaceOffer {
  u32 skill;
  u32 word;
  u32 learned;
};

// Children of the capture window.
constexpr u32 GM_SKILL_CAPTURE_CHILD_CAPTURE = 0;
constexpr u32 GM_SKILL_CAPTURE_CHILD_CANCEL = 1;
constexpr u32 GM_SKILL_CAPTURE_CHILD_BOSSES = 2;
constexpr u32 GM_SKILL_CAPTURE_CHILD_LIST = 3;
constexpr u32 GM_SKILL_CAPTURE_CHILD_TEXT = 4;
constexpr u32 GM_SKILL_CAPTURE_CHILD_INFO = 5;
// The information line: no skills, every skill owned, a choice.
constexpr u32 GM_SKILL_CAPTURE_TEXT_NONE = 867;
constexpr u32 GM_SKILL_CAPTURE_TEXT_ALL_OWNED = 866;
constexpr u32 GM_SKILL_CAPTURE_TEXT_CHOOSE = 865;
// The list entry flags of an owned skill.
constexpr u32 GM_SKILL_DLG_OWNED = 3;
// The information text id for an offer.
u32 GmSkillCaptureInfoText(u32 skillCount, u32 ownedCount);

// Children of the placing window.
constexpr u32 GM_SKILL_PLACE_CHILD_TITLE = 0;
constexpr u32 GM_SKILL_PLACE_CHILD_LEARNED = 1;
constexpr u32 GM_SKILL_PLACE_CHILD_CARD = 2;
constexpr u32 GM_SKILL_PLACE_CHILD_NO_ROOM = 3;
constexpr u32 GM_SKILL_PLACE_CHILD_LATER = 4;
constexpr u32 GM_SKILL_PLACE_CHILD_EQUIP = 5;
constexpr u32 GM_SKILL_PLACE_CHILD_CANCEL = 6;
constexpr u32 GM_SKILL_PLACE_CHILD_ICON_BORDER = 7;  // the panel round the hot keys
constexpr u32 GM_SKILL_PLACE_CHILD_NEW = 8;
constexpr u32 GM_SKILL_PLACE_CHILD_SLOT0 = 9;  // 9..16: hot keys 0..7
constexpr u32 GM_SKILL_PLACE_NOTIFY_PICKED = FRAME_NOTIFY_MOUSE;  // a slot pressed
constexpr u32 GM_SKILL_PLACE_SLOT_MSG_MARK = 79;

// The tome offer: the tome item (required), its profession (below the
// profession count) and whether it teaches elite skills.
struct GmSkillTomeOffer {
  u32 item;
  u32 profession;
  u32 elite;
};

// Children of the tome window.
constexpr u32 GM_SKILL_TOME_CHILD_LEARN = 0;
constexpr u32 GM_SKILL_TOME_CHILD_CANCEL = 1;
constexpr u32 GM_SKILL_TOME_CHILD_LIST = 2;
constexpr u32 GM_SKILL_TOME_CHILD_TEXT = 3;
// The list's caption: elite or ordinary skills of the profession.
constexpr u32 GM_SKILL_TOME_TEXT_ELITE = 58898;
constexpr u32 GM_SKILL_TOME_TEXT_PLAIN = 58899;

u32 GmSkillCaptureProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmSkillPlaceProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmSkillPlaceSlotProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmSkillTomeProc(const FrameMsgHeader* hdr, void* msg, void* param);
