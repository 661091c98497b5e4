// Name plates, speech bubbles and party labels: the rules their frames
// follow, exposed for tests (the procedures are in atbase.h).
#pragma once

#include <string>

#include "base/rtl/types.h"

// A short bubble keeps a text of at most 31 characters whole; a longer one
// keeps its first 28 characters and "...".
constexpr size_t AT_SHORT_TEXT_CHARS = 31;
constexpr size_t AT_SHORT_TEXT_KEEP = 28;

// A bubble's text as shown: links [name;data] as [name] (an empty name or
// data leaves the link as it is; the first incomplete link ends the step),
// paragraph tags "<p>" out, the chat filter at the level, short texts cut.
void AtMonologFilter(std::u16string* text, u32 filterLevel, bool shortText);

// A plate's opacity at a squared camera distance: 1 within 1000 units,
// 0.55 beyond 3000, linear in the square between.
float AtNameFadeOpacity(float distanceSquared);
