// The built-in chat word filter: a fixed list of words, kept as a character
// tree, masked out of chat text with "-" at one of three filter levels.
#pragma once

#include "base/rtl/types.h"

// Action bytes of a tree node, one per level.
constexpr u8 FILTER_ACTION_NONE = 0;
constexpr u8 FILTER_ACTION_JOINED = 1;      // the word's letters stood together
constexpr u8 FILTER_ACTION_SPACED = 2;      // even with spaces between them
constexpr u8 FILTER_ACTION_WORD_START = 3;  // as joined, at the start of a word
constexpr u8 FILTER_ACTION_WHOLE_WORD = 4;  // as word start, and the word ends there
constexpr u32 FILTER_LEVELS = 3;

struct FilterRec {
  u16 ch;
  u16 firstChild;
  u16 childCount;
  u8 level[FILTER_LEVELS];
  u8 zero;
};

// The tree: the root's children are nodes 0..rootCount-1.
const FilterRec* ConstFilterChatGetTree(u32* nodeCount, u32* rootCount);

// Filters the zero-terminated text in place at level 1..3; 0 and levels
// above 3 leave it alone.
void ConstFilterChatApply(char16_t* text, int level);

// The chat filter of a level applied to a text in place, as windows ask for
// it (the friend rename check compares the result with the typed text);
// levels outside 1..3 leave the text alone.
void ConstFilterChatGetLevel(char16_t* text, u32 level);
