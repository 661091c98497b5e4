// The name step (state 5, child 6 "Name" of the creation frame): a label
// over the game's name creator for character names, on the bordered panel.
// The name creator checks the typed name against the network library's
// character-name rules of the home territory's name modes; every change
// tells the context whether the name is valid, which enables or disables
// Create. The creation frame reads the name with control message 70.
//
// The create parameter is the creation context. Event-pump thread only.
#pragma once

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 CR_NAME_CHILD_LABEL = 0;    // text 359
constexpr u32 CR_NAME_CHILD_CREATOR = 1;  // the name creator (character names)
// The entered name: msg maximum characters (FrameMsgValue), param char16_t*
// of that many characters and a terminator.
constexpr u32 CR_NAME_MSG_GET = 70;
constexpr u32 CR_NAME_SOUND_CHANGED = 175334;
constexpr float CR_NAME_GAP = 4;

u32 CrNameProc(const FrameMsgHeader* hdr, void* msg, void* param);
