// The auto-complete edit: an edit control (CtlEditProc is its base) that
// knows a set of candidate words (coded texts). While the player types, a
// popup list below the edit (child CHILD_CANDIDATE_LIST, a scroll view whose
// page is a selecting frame list of selectable texts sorted by their text)
// shows the candidates that begin with the typed text ignoring case; the
// text is completed with the first of them, the completion selected, and
// Up and Down walk through them, Down past the last one going back to what
// was typed. The control asks itself for its list classes and placement
// (message 83) so a skin stacked above it changes them.
#pragma once

#include "engine/controls/ctl.h"

constexpr u32 CTL_EDITAC_STYLE_LIST_ON_FOCUS = 0x4000000;
constexpr u32 CHILD_CANDIDATE_LIST = 0;

// Control messages (all others are the edit's).
constexpr u32 CTL_EDITAC_MSG_SET_WORDS = 82;  // msg: const CtlEditAcWords*
constexpr u32 CTL_EDITAC_MSG_PARAMS = 83;     // param: CtlEditAcParams* (a skin answers)

struct CtlEditAcWords {
  const char16_t* words;  // zero-separated coded texts
  u32 unused;
  u32 count;  // characters of the whole buffer
};

// Preset to {CtlTextSelectableProc, CtlViewProc, 0, 0, 0, 0, 100}.
struct CtlEditAcParams {
  FrameProc itemProc;
  FrameProc listProc;
  float xOffset;
  float extraWidth;
  float gapAbove;
  float yOffset;
  float maxHeight;
};

u32 CtlEditAutoCompleteProc(const FrameMsgHeader* hdr, void* msg, void* param);
// Replaces the candidate words with the zero-separated words of the buffer
// (count characters in all).
void CtlEditAcSetWords(u32 frameId, const char16_t* words, u32 count);
