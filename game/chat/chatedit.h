// The chat edit line's state that outlives the chat window: the history of
// sent lines (50), the names of the latest whisper partners (8), the typed
// but unsent fragments, and the set of names offered for completion when
// the player addresses a whisper (rebuilt when its sources change, and
// announced with UI_MSG_CHAT_NAME_SET_CHANGED when it changed).
//
// One state per program, used on the thread that pumps the client's event
// context.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"

constexpr u32 CHAT_EDIT_HISTORY = 50;
constexpr u32 CHAT_EDIT_WHISPER_NAMES = 8;
constexpr u32 CHAT_EDIT_NAME_CHARS = 20;

void ChatEditStart();  // part of ChatInitialize
void ChatEditStop();   // part of ChatShutdown
void ChatEditEnable();
void ChatEditDisable();
void ChatEditHistoryAdd(const char16_t* text);
const char16_t* ChatEditHistoryOlder();
const char16_t* ChatEditHistoryNewer();
void ChatEditHistoryReset();
void ChatEditAddWhisperName(const char16_t* name);
const char16_t* ChatEditGetLastWhisper();
void ChatEditSetMessageFragment(const char16_t* text, u32 hadFocus);
void ChatEditSetWhisperFragment(const char16_t* text, u32 hadFocus);
void ChatEditGetMessageFragment(std::u16string* text, u32* hadFocus);
void ChatEditGetWhisperFragment(std::u16string* text, u32* hadFocus);
void ChatEditGetNameSet(std::vector<char16_t>* words);
void ChatEditReset();
// The local player, left out of the party's names (the program joins it
// to the mission client's; none by default).
void ChatEditSetLocalPlayerProc(u32 (*proc)());
