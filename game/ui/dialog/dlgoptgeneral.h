// The General page of the options window: the text and audio languages,
// the chat filter, the clock format, three sliders (floating-text scale,
// camera field of view and turning speed) and a column of check boxes, each
// bound to one flag preference. A change is stored at once and, where it has
// a live effect, applied at once; the sliders act only when a dragged thumb
// is released. The language lists stay disabled until every language's
// name in its own language has been asked for and answered (a language
// without texts answers with an empty name and is listed by its name in the
// interface's language).
#pragma once

#include "engine/frame/frame.h"

constexpr u32 UI_OPT_GENERAL_CHILD_CLOCK = 4;
constexpr u32 UI_OPT_GENERAL_CHILD_LANGUAGES = 30;
constexpr u32 UI_OPT_GENERAL_CHILD_AUDIO = 31;
constexpr u32 UI_OPT_GENERAL_CHILD_FILTER = 32;
constexpr u32 UI_OPT_GENERAL_CHILD_FLOATER = 33;
constexpr u32 UI_OPT_GENERAL_CHILD_FOV = 34;
constexpr u32 UI_OPT_GENERAL_CHILD_ROTATE = 35;
constexpr u32 UI_OPT_GENERAL_LANGUAGES = 11;
// The audio list's first item: the audio follows the text language.
constexpr u32 UI_OPT_GENERAL_AUDIO_FOLLOWS = 0xFFFF;

u32 UiOptGeneralProc(const FrameMsgHeader* hdr, void* msg, void* param);

// A check box of the page: its child id, text and flag preference, and
// whether it is checked while the flag is 0.
struct UiOptGeneralCheck {
  u32 child;
  const char16_t* name;
  u32 text;
  u32 flag;
  bool inverted;
};
const UiOptGeneralCheck* UiOptGeneralChecks(u32* count);
