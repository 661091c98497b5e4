// The comm client: the narrow path between the chat and the servers. It
// sends what the player types to the game server (sent 98), keeps the last
// sixteen sent texts so the game server can have one forwarded to the
// login server (received 261), and posts coded texts as chat lines to the
// interface (UI_MSG_CHAT_TEXT). Every module that wants a line in the chat
// window calls CommCliPostText.
//
// The ring lives for the program; used on the thread that pumps the
// client's event context.
#pragma once

#include "base/rtl/types.h"

constexpr u32 COMM_TYPES = 15;  // chat channels 0..14
constexpr u32 COMM_TYPE_NOTICE = 10;
constexpr u32 COMM_TYPE_WHISPER = 14;
constexpr u32 COMM_TYPE_UNLOGGED = 7;
constexpr u32 COMM_RING_SLOTS = 16;
constexpr u32 COMM_SEND_CHARS = 137;

// Registers the comm rows on channel 0 (after NetCliInitialize).
void CommCliInitialize();
// Posts a chat line of a comm type; the text must be valid coded text.
void CommCliPostText(u32 commType, const char16_t* codedText);
// Sends a typed text (cut to 137 characters) with the agent it refers to.
void CommCliSendChat(const char16_t* text, u32 targetAgent);
// The text id of a server notice code, 0 for any other code.
u32 CommCliChannelTextId(u32 code);
// Frees the ring and restarts numbering at slot 0.
void CommCliReset();
// Frees the ring; numbering goes on.
void CommCliClear();
// The text kept in a ring slot, null when none (tests and diagnostics).
const char16_t* CommCliGetSentText(u32 slot);
