// The pet commander: a small floating window that controls one pet (the
// player's or a hero's): a portrait, three behaviour buttons (the first
// also locks the pet on the current target, or releases the lock), a
// health bar and two effect monitors hanging below it. The game view opens
// it as floating dialog 30 ("PetCommanderPlayer") or 31 + the owning hero's
// commander slot, with the pet agent as the create parameter. Event-pump
// thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 PET_COMMANDER_CHILD_MODE_FIRST = 0;  // modes 0..2
constexpr u32 PET_COMMANDER_CHILD_PORTRAIT = 4;
constexpr u32 PET_COMMANDER_CHILD_EFFECTS = 5;
constexpr u32 PET_COMMANDER_CHILD_HEALTH = 6;
constexpr u32 PET_COMMANDER_CHILD_UPKEEP = 7;
constexpr u32 PET_COMMANDER_MODES = 3;

// Control message 70 writes the pet agent into the u32 msg points to.
constexpr u32 PET_COMMANDER_MSG_GET_PET = 70;
// The window's answers to its buttons (notifications).
constexpr u32 PET_COMMANDER_NOTIFY_PET = 6;
constexpr u32 PET_COMMANDER_NOTIFY_MODE = 7;    // value 1: a lock reads as mode 0
constexpr u32 PET_COMMANDER_NOTIFY_LOCKED = 8;
constexpr u32 PET_COMMANDER_NOTIFY_LOCK = 9;    // value: the new locked target

// UI messages. The query asks whether a commander of the pet (msg: the pet
// agent as the value) is open; the window writes 1 into the u32 the param
// points to.
constexpr u32 UI_MSG_PET_COMMANDER_QUERY = 0x100001ac;
// Ours, above every id the other windows use: announcements for the party
// windows, and the number the party window gives the pet ({pet, number};
// the party window writes the number).
constexpr u32 UI_MSG_PET_COMMANDER_OPENED = 0x100001d3;  // {pet}
constexpr u32 UI_MSG_PET_COMMANDER_CLOSED = 0x100001d4;  // {pet}
constexpr u32 UI_MSG_PET_COMMANDER_INDEX = 0x100001d5;   // GmPetCommanderIndex

struct GmPetCommanderIndex {
  u32 pet;
  u32 number;
};

constexpr u32 PET_COMMANDER_TEXT_TITLE = 63271;
constexpr u32 PET_COMMANDER_TEXT_ATTACK = 56285;
constexpr u32 PET_COMMANDER_TEXT_LOCKED = 56286;
constexpr u32 PET_COMMANDER_TEXT_NO_TARGET = 56287;
constexpr u32 PET_COMMANDER_TEXT_MODE_1 = 58775;
constexpr u32 PET_COMMANDER_TEXT_MODE_2 = 58776;

u32 GmPetCommanderProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmPetModeButtonProc(const FrameMsgHeader* hdr, void* msg, void* param);

// A valid character view (kind 219) with allegiance 2 or 3.
bool GmPetIsAttackTarget(u32 agent);
