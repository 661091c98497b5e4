// Character creation: the screen on which a player builds a new character
// in six steps (chapter, profession, sex, appearance, body, name) and
// creates it. The UI state frame creates it as its child 3 (styles 0x80,
// layer 1) once the game server has put the client into creation
// (UI_MSG_CHAR_CREATE_PREPARE); the pre-game screen stays alive behind it
// and shows the new character's model, which the creation and its steps
// drive through the pre-game screen's control messages 73 to 77 and 81
// (uipregame.h).
//
// The frame owns the creation context (CrContext, crcontext.h), which holds
// every choice and talks to the game server. The steps are children made on
// first need and only hidden and shown afterwards, so a step keeps its
// controls when the player comes back to it. Create sends the create
// request (MissionCliSendCharacterNameQuery); its answer plays the new
// character (NetCliPlayCharacter) and the play result reaches the parent as
// notification 8 with a CharCreatePlayRecord. The children stay disabled
// from the create request until the server answers, so Create cannot be
// pressed twice.
//
// Event-pump thread only.
#pragma once

#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

struct CrContext;
struct UiCharRecord;

// The create parameter (two words, built by the UI state frame).
struct CharCreateParams {
  u32 pvp;           // 1: a PvP-only character (the type page's second card)
  u32 pregameFrame;  // the pre-game screen (UiPregameProc)
};

// Children. A child's frame name is given beside it; children 0 to 14 are
// placed by the state's form.
constexpr u32 CHAR_CREATE_CHILD_APPEARANCE = 0;   // "Appearance", state 3
constexpr u32 CHAR_CREATE_CHILD_BODY_SCALE = 1;   // "BodyScale", state 4
constexpr u32 CHAR_CREATE_CHILD_CAMERA_HELP = 2;  // "CameraHelp", state 5
constexpr u32 CHAR_CREATE_CHILD_CHAPTER = 3;      // "Chapter", state 0
constexpr u32 CHAR_CREATE_CHILD_DOLL = 4;         // "Doll", states 3 to 5
constexpr u32 CHAR_CREATE_CHILD_ITEM_COLOR = 5;   // "ItemColor", state 4
constexpr u32 CHAR_CREATE_CHILD_NAME = 6;         // "Name", state 5
constexpr u32 CHAR_CREATE_CHILD_PROFESSION = 7;   // "Profession", state 1
constexpr u32 CHAR_CREATE_CHILD_SEX = 8;          // "Sex", state 2
constexpr u32 CHAR_CREATE_CHILD_STATE_BAR = 9;    // "State", every step state
constexpr u32 CHAR_CREATE_CHILD_CANCEL = 10;      // "StateCancel", state 0
constexpr u32 CHAR_CREATE_CHILD_CREATE = 11;      // "StateCreate", state 5
constexpr u32 CHAR_CREATE_CHILD_NEXT = 12;        // "StateNext", states 0 to 4
constexpr u32 CHAR_CREATE_CHILD_PREV = 13;        // "StatePrev", states 1 to 5
constexpr u32 CHAR_CREATE_CHILD_TITLE = 14;       // "StateTitle", every state
constexpr u32 CHAR_CREATE_STATE_CHILDREN = 15;    // children 0 to 14
constexpr u32 CHAR_CREATE_CHILD_WAIT = 16;        // network wait while the play request runs
constexpr u32 CHAR_CREATE_CHILD_CREATE_ERROR = 17;  // a refused create request
constexpr u32 CHAR_CREATE_CHILD_PLAY_ERROR = 18;    // a refused play request

// What a step tells the creation frame: notify 6 from the chapter,
// profession and sex steps (a confirmed card) and from the buttons.
constexpr u32 CHAR_CREATE_STEP_NOTIFY_DONE = 6;

// Notifications to the parent (the UI state frame).
constexpr u32 CHAR_CREATE_NOTIFY_LOGOUT = 6;     // a refused or cancelled play request
constexpr u32 CHAR_CREATE_NOTIFY_CANCELLED = 7;  // the player cancelled the creation
constexpr u32 CHAR_CREATE_NOTIFY_PLAY = 8;       // param: const CharCreatePlayRecord*

// The name step's control message: the entered name into a buffer.
constexpr u32 CHAR_CREATE_NAME_MSG_GET = 70;  // msg: maximum characters (FrameMsgValue); param: char16_t*

// The title's control message: its coded text.
constexpr u32 CHAR_CREATE_TITLE_MSG_SET_TEXT = 76;  // msg: const char16_t* coded text

constexpr u32 CHAR_CREATE_NAME_CHARS = 20;
constexpr u32 CHAR_CREATE_SUMMARY_MAX = 64;  // NET_CHARACTER_SUMMARY_MAX

// The created character, as notification 8 hands it to the UI state frame:
// 128 bytes.
struct CharCreatePlayRecord {
  u8 id[16];
  char16_t name[CHAR_CREATE_NAME_CHARS];
  u32 startMap;
  u32 summaryBytes;  // at most CHAR_CREATE_SUMMARY_MAX
  u8 summary[CHAR_CREATE_SUMMARY_MAX];
};
static_assert(sizeof(CharCreatePlayRecord) == 128);

// The click sound of the creation's buttons and steps.
constexpr u32 CHAR_CREATE_SOUND_CLICK = 175328;

// The frame procedure; the create parameter is a CharCreateParams.
u32 CharCreateProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The frame's context (param: CrContext**), and the same as a function;
// null for anything but a creation frame.
constexpr u32 CHAR_CREATE_MSG_GET_CONTEXT = 70;
CrContext* CharCreateGetContext(u32 frameId);

// A summary byte count from the server, cut to CHAR_CREATE_SUMMARY_MAX
// with a log line when it is larger.
u32 CharCreateClampSummary(u32 bytes);

// The slot order ("SlotOrder": one byte a listed character, its slot + 1,
// in name order) with the new character's slot byte put before the first
// listed name that sorts after `name` (UTF-16 unit values), or at the end.
// The stored order is first applied to the listed characters as the
// selection applies it, so every listed character keeps a byte.
std::vector<u8> CharCreateSlotOrderInsert(const std::vector<u8>& stored,
                                          const std::vector<UiCharRecord>& records,
                                          const char16_t* name, u8 slotByte);

// Tests give the string preferences (1 SlotOrder, 2 SecurityCharacterName),
// the account's characters and the sounds; null members use the preference
// store, the network client and the sound module.
struct CharCreateAccess {
  const char16_t* (*getString)(u32 pref);
  void (*setString)(u32 pref, const char16_t* text);
  bool (*characterByIndex)(u32 index, u8* record);
  void (*playSound)(u32 soundFileId);
};
void CharCreateSetAccess(const CharCreateAccess& access);
// Tests stand a procedure of their own in for a child made later (null:
// the child's own procedure).
void CharCreateSetStepProc(u32 child, FrameProc proc);

// The fixed-caption buttons, the Create button, the title and the camera
// help of the creation frame.
u32 CrStateCreateButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CrStateTitleProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 CrCameraHelpProc(const FrameMsgHeader* hdr, void* msg, void* param);
