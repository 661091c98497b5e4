// The creation context: the model of character creation. It keeps, for every
// chapter (race) 0-2, sex 0-1 and profession 0-10, a complete appearance word
// (66 words drawn once at creation, so switching back and forth keeps the
// player's choices), the current chapter, sex, profession and step state,
// the dye colours of the nine context slots and the bookkeeping of the
// requests that go to the game server while the player chooses.
//
// Every change is announced with one of the private UI messages
// CR_MSG_* (FrameBroadcastMessage; msg points to the u32 value the table
// gives, or is null; param is the context). Only frames of the creation
// register for them. The creation frame owns the context; its steps receive
// the pointer as their create parameter and call the functions below.
//
// Server requests are paced by the millisecond clock (TimeGetMs, simulated
// in tests): at most one profession or dye request waits for an answer; a
// profession goes out at most every 50 ms; a dye goes out no sooner than
// 500 ms after the player's last change and after the previous answer. A
// request whose answer does not arrive within CR_REQUEST_TIMEOUT_MS counts
// as failed: the wait ends and Create is possible again.
//
// Frame thread only. Argument checks (state, slot, property, chapter) are
// assertions: they report the caller's programming error.
#pragma once

#include "base/rtl/types.h"

struct CrContext;

// ---- creation UI messages ---------------------------------------------------
constexpr u32 CR_MSG_APPEARANCE_CHANGED = 0x20000000;  // msg: const u32* property (3 after a profession change)
constexpr u32 CR_MSG_SEX_CHANGED = 0x20000001;         // msg: null
constexpr u32 CR_MSG_CHAPTER_CHANGED = 0x20000002;     // msg: const u32* chapter (also when unchanged)
constexpr u32 CR_MSG_CAN_CREATE_CHANGED = 0x20000003;  // msg: null
constexpr u32 CR_MSG_SLOT_ITEM_CHANGED = 0x20000004;   // msg: const u32* context slot
constexpr u32 CR_MSG_FLAGS_CHANGED = 0x20000005;       // msg: null
constexpr u32 CR_MSG_PROFESSION_CHANGED = 0x20000006;  // msg: null
constexpr u32 CR_MSG_STATE_CHANGED = 0x20000008;       // msg: null
constexpr u32 CR_MSG_FIRST = CR_MSG_APPEARANCE_CHANGED;
constexpr u32 CR_MSG_LAST = CR_MSG_STATE_CHANGED;

// ---- steps --------------------------------------------------------------------
constexpr u32 CR_STATE_CHAPTER = 0;
constexpr u32 CR_STATE_PROFESSION = 1;
constexpr u32 CR_STATE_SEX = 2;
constexpr u32 CR_STATE_APPEARANCE = 3;
constexpr u32 CR_STATE_BODY = 4;
constexpr u32 CR_STATE_NAME = 5;
constexpr u32 CREATE_STATES = 6;
// The state before the creation frame starts the context.
constexpr u32 CR_STATE_NONE = 6;

// ---- chapters, professions, appearance ----------------------------------------
constexpr u32 CR_CHAPTERS = 3;             // chapters 1-3, chapter index 0-2
constexpr u32 CHAPTER_4 = 4;               // has no words here
constexpr u32 CR_SEXES = 2;
constexpr u32 CR_PROFESSIONS = 11;         // profession 0-10 per chapter and sex
constexpr u32 CR_PROFESSION_NONE = 11;     // no pending profession
constexpr u32 CR_APPEARANCE_WORDS = CR_CHAPTERS * CR_SEXES * CR_PROFESSIONS;  // 66
// Appearance properties: the character client's fields (CHAR_LOOK_*).
constexpr u32 CHAR_APPEARANCES = 8;
constexpr u32 CHAR_APPEARANCE_FACE = 0;
constexpr u32 CHAR_APPEARANCE_HAIR_COLOR = 1;
constexpr u32 CHAR_APPEARANCE_HAIR_STYLE = 2;
constexpr u32 CHAR_APPEARANCE_PROFESSION = 3;
constexpr u32 CHAR_APPEARANCE_RACE = 4;
constexpr u32 CHAR_APPEARANCE_HEIGHT = 5;
constexpr u32 CHAR_APPEARANCE_SEX = 6;
constexpr u32 CHAR_APPEARANCE_SKIN = 7;

// ---- flags ----------------------------------------------------------------------
constexpr u32 CR_FLAG_SHOW_HEAD = 0x1;  // show the head slot (helm) on the doll
constexpr u32 CR_FLAG_PVP = 0x2;        // a PvP-only character

// ---- slots and dyes --------------------------------------------------------------
// Context slots 0-8; 0-4 are Head, Torso, Legs, Hands, Feet of the item
// colour step; each maps to an equipment slot (CrSlotGetEquipSlot).
constexpr u32 EQUIPMENT_SLOTS = 9;
constexpr u32 CR_EQUIP_SLOT_NONE = 9;
constexpr u32 CR_SLOT_HEAD = 0;
constexpr u32 CR_SLOT_TORSO = 1;
constexpr u32 CR_SLOT_LEGS = 2;
constexpr u32 CR_SLOT_HANDS = 3;
constexpr u32 CR_SLOT_FEET = 4;
constexpr u32 CR_COLOR_SLOTS = 5;  // the slots whose colour the player picks
// A slot record's flags: the player changed the colour since the last send.
constexpr u32 CR_SLOT_FLAG_CHANGED = 0x1;

// ---- pacing ------------------------------------------------------------------------
constexpr u32 CR_PROFESSION_INTERVAL_MS = 50;
constexpr u32 CR_SLOT_DELAY_MS = 500;
// A profession or dye request unanswered this long is given up: the wait
// ends (Create possible again) and queued work goes on.
constexpr u32 CR_REQUEST_TIMEOUT_MS = 10000;

// ---- life ------------------------------------------------------------------------
// Draws the 66 words and one dye for all slots from the game's generator
// (RandomGet); sets flag preferences 13, 15 and 16; state CR_STATE_NONE.
CrContext* CrContextCreate(u32 pregameFrame);
void CrContextDestroy(CrContext* context);
// The creation frame starts the context in state 0 as a normal or a PvP-only
// character (flags bit 1 and flag preference 14).
void CrContextStartNormal(CrContext* context);
void CrContextStartPvp(CrContext* context);

// ---- queries ---------------------------------------------------------------------
// The word of the current chapter index, sex and profession.
u32 CrContextGetAppearance(const CrContext* context);
// The word of the current chapter index and profession for the given sex.
u32 CrContextGetSexAppearance(const CrContext* context, u32 sex);
s32 CrContextGetAppearanceValue(const CrContext* context, u32 property);
u32 CrContextGetChapter(const CrContext* context);       // 1-3, 0 = none chosen
u32 CrContextGetChapterIndex(const CrContext* context);  // 0-2
u32 CrContextGetSex(const CrContext* context);
u32 CrContextGetProfession(const CrContext* context);    // as the server confirmed
u32 CrContextGetState(const CrContext* context);
u32 CrContextGetPregameFrame(const CrContext* context);
bool CrContextTestFlags(const CrContext* context, u32 mask);
bool CrContextIsPvp(const CrContext* context);
bool CrContextIsProfessionAllowed(const CrContext* context, u32 profession);
u32 CrContextGetSlotColor(const CrContext* context, u32 slot);
// The slot's colour is queued or its request is in flight.
bool CrContextIsSlotPending(const CrContext* context, u32 slot);
// A profession or dye request waits for the server's answer.
bool CrContextIsRequestPending(const CrContext* context);
// Name valid, no request pending, no colour queued, no profession pending.
bool CrContextCanCreate(const CrContext* context);
// The context slot's equipment slot, CR_EQUIP_SLOT_NONE for slots 7 and 8.
u32 CrSlotGetEquipSlot(u32 slot);
// The item the player's inventory agent wears in the slot's equipment slot;
// 0 without an equipment slot, an inventory or an item.
u32 CrSlotGetItem(u32 slot);

// ---- changes (each broadcasts as the message table says) -------------------------
void CrContextSetState(CrContext* context, u32 state);
void CrContextSetSex(CrContext* context, u32 sex);
// Chapter 1-3 (0 = none); sets the race of the word and (re)requests the
// profession, also when the chapter is the same.
void CrContextSetChapter(CrContext* context, u32 chapter);
// The profession step's choice: sent now or kept pending (50 ms rule, one
// request in flight).
void CrContextRequestProfession(CrContext* context, u32 profession);
// The server confirmed a profession (the agent's professions changed).
void CrContextSetProfession(CrContext* context, u32 profession);
// A choice index of face, hair colour, hair style, height or skin.
void CrContextSetAppearanceValue(CrContext* context, u32 property, u32 index);
void CrContextSetNameValid(CrContext* context, bool valid);
void CrContextSetSlotColor(CrContext* context, u32 slot, u32 dye);
void CrContextSetFlags(CrContext* context, u32 mask);
void CrContextClearFlags(CrContext* context, u32 mask);
// The server created the character: nothing more is sent.
void CrContextSetCreated(CrContext* context);
// The item client's messages, forwarded by the creation frame.
void CrContextOnItemAdded(CrContext* context, u32 item);
void CrContextOnItemRemoved(CrContext* context, u32 item);
// Periodic work on every FRAME_MSG_UPDATE of the creation frame: pending
// profession, queued dyes, given-up requests.
void CrContextUpdate(CrContext* context);

// ---- appearance words and choices -------------------------------------------------
// A random word for the combination; 0 when it has no face, hair style, hair
// colour candidate or skin colour candidate.
u32 CrContextRandomAppearance(u32 chapterIndex, u32 profession, u32 sex);
// The number of choices of a property (0 face, 1 hair colour, 2 hair style,
// 7 skin colour; 0 for the others).
u32 CrAppearanceValueCount(u32 property, u32 chapterIndex, u32 sex, u32 profession);
// A choice index's value and back; faces are numbered across the chapters.
s32 CrAppearanceIndexToValue(u32 property, u32 index, u32 chapterIndex, u32 sex, u32 profession);
u32 CrAppearanceValueToIndex(u32 property, s32 value, u32 chapterIndex, u32 sex, u32 profession);

// ---- dyes --------------------------------------------------------------------------
// The dye choices of the constant tables (9, 2, 3, 4, 5, 6, 7, 8 in the demo):
// the n-th choice's dye word; false past the last.
bool CrItemColorGetChoice(u32 n, u32* dye);
u32 CrItemColorChoiceCount();
// A uniform choice among the dye choices (RandomGet).
u32 CrItemColorRandom();
// The packed item colour a palette shows for a dye (ConstItemColorPackDye).
u32 CrItemColorPacked(u32 dye);
