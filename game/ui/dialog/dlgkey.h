// The key bindings page of the options window (in game only): the player
// picks an action, sees the keys bound to it, presses a key in the capture
// field to see what that key does now, assigns the key to the action (a
// key bound elsewhere moves) or removes keys from it. Defaults restores the
// built-in bindings, Revert the bindings the page opened with. Every change
// is stored at once in the preference store, which hands the table to the
// frame system.
//
// The binding table has one entry per key code 0 to 116: the action (128
// to 297) the key triggers, or the key's own code when it is unbound; the
// value 116 marks a reserved key, which never shows under an action, and
// key 116 itself is never captured or assigned. One page exists at a time.
#pragma once

#include "engine/frame/frame.h"

// Children.
constexpr u32 DLG_KEY_CHILD_HEADER = 0;
constexpr u32 DLG_KEY_CHILD_ACTIONS_LABEL = 1;
constexpr u32 DLG_KEY_CHILD_ACTIONS = 2;
constexpr u32 DLG_KEY_CHILD_DESCRIPTION = 3;
constexpr u32 DLG_KEY_CHILD_KEYS_LABEL = 4;
constexpr u32 DLG_KEY_CHILD_KEYS = 5;
constexpr u32 DLG_KEY_CHILD_CAPTURE_LABEL = 6;
constexpr u32 DLG_KEY_CHILD_CAPTURED_ACTION = 7;
constexpr u32 DLG_KEY_CHILD_CAPTURE = 8;
constexpr u32 DLG_KEY_CHILD_ASSIGN = 9;
constexpr u32 DLG_KEY_CHILD_REMOVE = 10;
constexpr u32 DLG_KEY_CHILD_DEFAULTS = 11;
constexpr u32 DLG_KEY_CHILD_REVERT = 12;

// The capture field's notification: a key captured (value: the key code)
// or the field emptied (value: -1).
constexpr u32 DLG_KEY_NOTIFY_CAPTURED = 12;
constexpr u32 DLG_KEY_NONE = 0xFFFFFFFF;
// Empties the capture field (it forgets its key).
constexpr u32 DLG_KEY_CAPTURE_MSG_CLEAR = 0x7FFFFF01;
constexpr u32 DLG_KEY_RESERVED = 116;

// The page (a direct page of the options window).
u32 DlgKeyProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The capture field, over the game edit field.
u32 DlgKeyCaptureProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The action list's items: the action's name, selectable.
u32 DlgKeyActionItemProc(const FrameMsgHeader* hdr, void* msg, void* param);
