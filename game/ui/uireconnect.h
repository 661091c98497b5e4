// The reconnect dialog: asks whether to return to the map a stored
// reconnect record names. With its countdown flag, Yes stays disabled for
// three seconds while a timer text counts down. Yes notifies the parent 6,
// No 7; the parent destroys the dialog.
#pragma once

#include "engine/frame/frame.h"

struct UiReconnectParams {
  u32 countdown;          // non-zero: count down before Yes is allowed
  const char16_t* text;   // coded question
};

// Child ids.
constexpr u32 UI_RECONNECT_ICON = 0;
constexpr u32 UI_RECONNECT_MESSAGE = 1;
constexpr u32 UI_RECONNECT_TIMER = 2;
constexpr u32 UI_RECONNECT_YES = 3;
constexpr u32 UI_RECONNECT_NO = 4;

// The create parameter is a UiReconnectParams*.
u32 UiReconnectProc(const FrameMsgHeader* hdr, void* msg, void* param);
