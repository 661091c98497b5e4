// Shy text: a text that fades to 0.2 while the mouse is over a watched
// sibling (and its children), and comes back when the mouse leaves it.
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_TEXT_SHY_NONE = 0xFFFFFFFF;  // no watched sibling
constexpr float UI_TEXT_SHY_FADED = 0.2f;
constexpr float UI_TEXT_SHY_FADE_OUT_SECONDS = 0.2f;
constexpr float UI_TEXT_SHY_FADE_IN_SECONDS = 0.6f;
// Control message: msg the watched sibling's child id.
constexpr u32 UI_TEXT_SHY_MSG_WATCH = 78;

u32 UiCtlTextShyProc(const FrameMsgHeader* hdr, void* msg, void* param);
