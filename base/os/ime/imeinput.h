// Input methods: the bridge between the desktop's input method and the
// game's own edit controls. It mirrors the focused edit control's text and
// selection, applies composition and result strings to the mirror, reads
// candidate lists, tracks the input method's language and open state, and
// hands records to the OS input queue.
#pragma once

#include "base/rtl/types.h"
#include "platform/window/window.h"

enum : u32 {
  IME_LANG_NONE = 0,
  IME_LANG_KOR = 1,
  IME_LANG_CHT = 2,
  IME_LANG_CHS = 3,
  IME_LANG_JPN = 4,
};

constexpr u32 IME_MAX_STRING = 255;
constexpr u32 IME_MAX_CANDIDATES = 10;
constexpr u32 IME_MAX_CLAUSES = 256;

// The language of a keyboard layout value.
u32 ImeLanguageOfLayout(u32 layout);

// Whether text services run on this desktop (none do here unless a test
// provides one); read by ImeInitialize.
void ImeSetTextServicesAvailable(bool available);
void ImeInitialize();
void ImeSetWindow(HWin window);
void ImeEnable();
void ImeDisable();
void ImeCloseCandidates();
void ImeSelectCandidate(u32 index);
void ImeSelectCandidatePage(u32 index);
void ImeCancelComposition();
void ImeCompleteComposition();
void ImeSetEditText(const char16_t* text, u32 chars);
void ImeSetEditSelection(u32 caret, u32 start, u32 end);
void ImeSetEditRect(s32 left, s32 top, s32 right, s32 bottom);
// Text services only: true when the game draws candidate and reading lists.
void ImeSetCandidateUiHidden(bool gameDraws);
void ImeShutdown(HWin window);
// The current input-method language.
u32 ImeGetLanguage();
