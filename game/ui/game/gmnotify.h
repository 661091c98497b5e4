// Three small HUD messages that appear, stay for their reading time and fade
// away: the notify text (one line of coded text, a notice of the game
// view's "NotifyText" queue), the hint (a hint of the character client with
// its text and a picture or the skill of a skill bar slot, a notice of the
// "Hint" queue) and the title labels (a main text over a sub text, for the
// map's title on arrival and for a guild's name). Notices talk to their
// queue (game/ui/uiframequeue.h): 10 asks whether they may show now, 7 says
// they have gone. Everything runs on the interactive thread.
#pragma once

#include "engine/frame/frame.h"

// ---- the notify text ----
// Create parameter: a record whose first word is the coded text
// (UiMsgText), which must not be empty.
constexpr u32 GM_NOTIFY_CHILD_TEXT = 0;
// Control messages of the notify text and the hint: show again (once the
// display seconds are known); hide now (param u32* set to 0).
constexpr u32 GM_NOTIFY_MSG_SHOW = 70;
constexpr u32 GM_NOTIFY_MSG_HIDE = 71;
// Notifications to the parent: may it show now (param u32*, non-zero
// shows it); it has gone.
constexpr u32 GM_NOTIFY_ASK_SHOW = 10;
constexpr u32 GM_NOTIFY_GONE = 7;
u32 GmNotifyEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
// How long a notify text of that reading time stays: max(seconds + 1, 4).
float GmNotifyDisplaySeconds(float readingSeconds);
// The frame's display seconds, 0 while its text is still decoding.
float GmNotifyGetDisplaySeconds(u32 frame);

// ---- the hint ----
// Create parameter: UiMsgHint. Kinds 6..13 show the skill of skill bar slot
// kind - 6 of the controlled agent (when the slot holds one); the others
// the picture of archive file `pictureFile`.
constexpr u32 GM_HINT_CHILD_TEXT = 0;
constexpr u32 GM_HINT_CHILD_PICTURE = 1;
constexpr u32 GM_HINT_CHILD_SKILL = 2;
constexpr u32 GM_HINT_KIND_SLOT_FIRST = 6;
constexpr u32 GM_HINT_KIND_SLOT_LAST = 13;
constexpr float GM_HINT_PICTURE_SIZE = 96;
constexpr float GM_HINT_SKILL_SIZE = 64;
u32 GmHintEntryProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The hint's display seconds (its own time, else the reading time once the
// text decoded; 0 before).
float GmHintGetDisplaySeconds(u32 frame);

// ---- the title labels ----
constexpr u32 GM_LABEL_CHILD_MAIN = 0;
constexpr u32 GM_LABEL_CHILD_SUB = 1;
constexpr u32 GM_LABEL_STYLE_MAIN = 10;
// The guild-name label's record (also the payload of 0x10000029): texts
// coded, a display time of 0 or less meaning 4 seconds.
struct GmGuildNameLabel {
  const char16_t* main;
  const char16_t* sub;
  u32 subFlag;
  float displaySeconds;
  u32 colour;
};
// A label's create record.
struct GmLabelRecord {
  const char16_t* main;  // coded
  const char16_t* sub;   // coded, may be empty
  u32 subStyle;
  u32 colour;
  float delay;
  float display;
  float fade;
};
u32 GmLabelProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Creating a label fades every live label out first (a fading label may
// keep the same child id until its fade ends).
u32 GmLabelCreate(u32 parent, u32 childId, const GmLabelRecord* record);
u32 GmLabelCreateGuildName(u32 parent, u32 childId, const GmGuildNameLabel* record);
// The map's title as child `childId` of `parent`: only in an outpost or on
// a map of location type 2, 14 or 18, never in mission 646; 0 when none.
u32 GmLabelGetMapTitle(u32 parent, u32 childId = 0);
// The title's sub text for a location type (0 when none).
u32 GmLabelMapSubText(u32 locationType);
// Fades every live label out.
void GmLabelShutdown();
// The live labels, by frame id.
u32 GmLabelCount();
