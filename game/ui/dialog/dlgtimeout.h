// The timeout dialog: a message dialog with two buttons that counts down
// from 15 seconds. Its message is the coded text it was created with,
// followed by the seconds left (text 1416); at 0 it tells the owner as if
// its button 4 had been pressed (notification 9) and destroys itself.
// Button 6 (notification 11) and button 4 are the owner's to label and to
// act on; the owner destroys the dialog when a button is pressed.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 DLG_TIMEOUT_SECONDS = 15;

// Created with the coded text as the create parameter (the dialog keeps
// its own copy).
u32 DlgTimeoutProc(const FrameMsgHeader* hdr, void* msg, void* param);

// The dialog as `parent`'s child `childId` in the game's dialog look, its
// message and button labels coded texts (button 4: the answer the countdown
// gives).
u32 DlgTimeoutCreate(u32 parent, u32 childId, const char16_t* message, const char16_t* button4,
                     const char16_t* button6);
