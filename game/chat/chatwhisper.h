// The chat log's side of the login server's notifications: incoming
// whispers (filtered, held while delivery is off, announced with a sound
// once per sender in three minutes, kept from strangers when the player
// asks so), and the friend and system notices turned into chat lines.
#pragma once

#include "base/rtl/types.h"

constexpr u32 CHAT_WHISPER_QUIET_MS = 180000;
constexpr u32 CHAT_WHISPER_SOUND_FILE = 152357;
constexpr u32 CHAT_PENDING_WHISPERS_MAX = 256;
constexpr u32 CHAT_PREF_FRIENDS_ONLY = 85;  // flag preference: whispers from known players only

// What the chat asks of the preference store, which sits above this
// module; null entries answer level 0 and flags clear.
struct ChatPrefHooks {
  u32 (*GetChatFilter)();
  bool (*GetFlag)(u32 flagPref);
};
void ChatSetPrefHooks(const ChatPrefHooks* hooks);

// A notification of the login server's connection: its kind (45..50) and
// record as the network client posts it. Other kinds are ignored.
void ChatOnNetEvent(u32 kind, const void* record, u32 bytes);
// Shows a whisper (the filter and the friends-only rule applied).
void ChatDeliverWhisper(const char16_t* sender, const char16_t* text);
