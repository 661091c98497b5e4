// The text button: a piece of text that acts as a button, like a link. It
// shows its text (coded and decoded asynchronously, or plain) in a normal
// colour and in a hover colour while the mouse is over it, uses shared
// cursor 1, and activates (notify 6) on a click or on Enter or Space. With
// CTL_TEXTBTN_STYLE_MODEL_COLOR it keeps its glyph models and tints them.
#pragma once

#include "engine/controls/ctl.h"

constexpr u32 CTL_TEXTBTN_STYLE_ACTIVATE_ON_PRESS = 0x2000;
constexpr u32 CTL_TEXTBTN_STYLE_MODEL_COLOR = 0x4000;

constexpr u32 CTL_TEXTBTN_MSG_ACTIVATE = 70;
constexpr u32 CTL_TEXTBTN_MSG_GET_COLOR = 71;        // param: u32*
constexpr u32 CTL_TEXTBTN_MSG_GET_HOVER_COLOR = 72;  // param: u32*
constexpr u32 CTL_TEXTBTN_MSG_GET_TEXT = 73;         // msg: CtlTextBtnText*
constexpr u32 CTL_TEXTBTN_MSG_GET_LENGTH = 74;       // param: u32*
constexpr u32 CTL_TEXTBTN_MSG_SET_COLOR = 75;        // msg: const u32*
constexpr u32 CTL_TEXTBTN_MSG_SET_OPTIONS = 76;      // msg: const u32*
constexpr u32 CTL_TEXTBTN_MSG_SET_HOVER_COLOR = 77;  // msg: const u32*
constexpr u32 CTL_TEXTBTN_MSG_SET_MODEL_COLOR = 78;  // msg: const u32*
constexpr u32 CTL_TEXTBTN_MSG_SET_CODED_TEXT = 79;   // msg: coded text
constexpr u32 CTL_TEXTBTN_MSG_SET_TEXT = 80;         // msg: const CtlTextBtnText*

constexpr u32 CTL_TEXTBTN_NOTIFY_ACTIVATED = 6;  // param: the press's double-click bit
constexpr u32 CTL_TEXTBTN_NOTIFY_HOVER = 7;      // value: 1 entered, 0 left
constexpr u32 CTL_TEXTBTN_NOTIFY_DECODED = 8;    // value: the decode id

constexpr u32 CTL_TEXTBTN_COLOR = 0xFF64BEEB;
constexpr u32 CTL_TEXTBTN_COLOR_HOVER = 0xFF78D2FF;

struct CtlTextBtnText {
  const char16_t* text;  // in 80; the buffer in 73
  u32 maxChars;
};

u32 CtlTextBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
void CtlTextBtnGetText(u32 frameId, char16_t* buffer, u32 maxChars);
void CtlTextBtnSetCodedText(u32 frameId, const char16_t* codedText);
void CtlTextBtnSetText(u32 frameId, const char16_t* text, u32 maxChars);
