// The input method as the program sees it: composition and result strings,
// clause attributes, the candidate list and the open state, read while an
// input-method message is handled. A scripted input method drives it in
// tests; the desktop back end drives it from the desktop's text editing.
//
// Every composition message carries the state the input method had when it
// was sent: the reads below answer for the message being dispatched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/window/winmsg.h"

// Attributes of composition characters.
constexpr std::uint8_t WIN_ATTR_INPUT = 0;             // typed, not converted yet
constexpr std::uint8_t WIN_ATTR_TARGET_CONVERTED = 1;  // the clause being converted

struct WinImeComposition {
  std::u16string text;                   // the composition string
  std::int32_t cursor = 0;               // caret within it
  std::vector<std::uint8_t> attributes;  // one per character
  std::vector<std::uint32_t> clauses;    // clause boundaries: 0, ..., text length
  std::u16string result;                 // the committed string
};

struct WinImeCandidateList {
  std::uint32_t style = 0;
  std::uint32_t count = 0;
  std::uint32_t selection = 0;
  std::uint32_t pageStart = 0;
  std::uint32_t pageSize = 0;
  std::vector<std::u16string> strings;  // all candidates
};

// Notification actions the program sends to the input method.
constexpr std::uint32_t WIN_NI_CLOSECANDIDATE = 0x11;
constexpr std::uint32_t WIN_NI_SELECTCANDIDATESTR = 0x12;
constexpr std::uint32_t WIN_NI_COMPOSITIONSTR = 0x15;
constexpr std::uint32_t WIN_NI_SETCANDIDATE_PAGESTART = 0x16;
constexpr std::uint32_t WIN_CPS_COMPLETE = 1;
constexpr std::uint32_t WIN_CPS_CANCEL = 4;
// Conversion mode bit of native input.
constexpr std::uint32_t WIN_IME_CMODE_NATIVE = 1;

struct WinImeNotification {
  std::uint32_t action;
  std::uint32_t index;
  std::uint32_t value;
};

// ---- The program's side ----
bool WinImeIsAvailable();
// Attaches (true) or detaches the input method from the window. On the
// desktop this switches its text input on and off.
void WinImeSetEnabled(bool enabled);
bool WinImeIsEnabled();
bool WinImeGetOpenStatus();
std::uint32_t WinImeGetConversionMode();
// The composition of the message being dispatched.
const WinImeComposition& WinImeGetComposition();
bool WinImeGetCandidateList(WinImeCandidateList* list);
void WinImeNotify(std::uint32_t action, std::uint32_t index, std::uint32_t value);

// ---- The input method's side (scripted in tests, desktop text editing) ----
void WinImeSetAvailable(bool available);
// Sets the open state and conversion mode and sends the open-status and
// conversion-mode notifications.
void WinImeSetOpen(HWin window, bool open, std::uint32_t conversionMode);
// An updated composition string: the start message first when none is in
// progress, then a composition message.
void WinImeCompose(HWin window, const std::u16string& text, std::int32_t cursor,
                   const std::vector<std::uint8_t>& attributes = {},
                   const std::vector<std::uint32_t>& clauses = {});
// The result string: a composition message with the result, then the end.
void WinImeCommit(HWin window, const std::u16string& result);
// Ends the composition without a result.
void WinImeEndComposition(HWin window);
bool WinImeIsComposing();
void WinImeOpenCandidates(HWin window, const WinImeCandidateList& list);
void WinImeChangeCandidates(HWin window, const WinImeCandidateList& list);
void WinImeCloseCandidates(HWin window);
// What the program asked of the input method, oldest first; taking clears.
std::vector<WinImeNotification> WinImeTakeNotifications();
// Forgets every state (between tests).
void WinImeReset();
