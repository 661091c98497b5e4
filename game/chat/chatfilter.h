// The chat filter: cleans a chat text in place before it is shown. The
// built-in word filter of the network layer at the player's level first,
// then the player's own word list "ChatFilter.ini" in the user folder, and,
// at a level above 0, the word list the login server supplies as archive
// file 10. A suppress entry that matches empties the whole text; a censor
// entry overwrites the first occurrence of its word with hyphens.
//
// The lists live for the program; the user file is checked for a newer
// write time at most once a second. One thread (the client's event
// context).
#pragma once

#include <string>

#include "base/rtl/types.h"

constexpr u32 CHAT_FILTER_SERVER_FILE = 10;  // archive file id
constexpr u32 CHAT_FILTER_CHECK_MS = 1000;

// Filters the text in place at level 0..3; an empty result was suppressed.
void ChatFilterText(char16_t* text, u32 level);

// A word list: entries of a mode character ('a' anywhere, 'w' whole
// words), the word and its zero, closed by one more zero.
using ChatFilterList = std::u16string;
// Loads the suppress and censor lists of a profile file's "ChatFilter"
// section; false when it cannot be read (the lists then hold their closing
// zero only).
bool ChatFilterLoadFile(const char16_t* path, ChatFilterList* suppress, ChatFilterList* censor);
// Applies a list; true when it matched. With `replace` the matches are
// overwritten with '-'; without, a match empties the text.
bool ChatFilterApplyList(const ChatFilterList& list, char16_t* text, bool replace);
