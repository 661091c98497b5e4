// The chat window: the HUD window through which the player reads and writes
// chat in the world. The game view creates it as its child "Chat" with
// GmChatProc and sends it the control messages below. It holds the state
// button, the message line, the whisper-name line, the channel filters,
// the log (gmchatlog.h) and six tabs; each tab writes to one chat channel.
// What the player types becomes one line with the tab's designator in
// front, checked against the territory's scripts (GmChatTextFormat) and
// handed to CommCliSendChat, unless it is one of the window's own slash
// commands. The window never shows its own line: the server sends it back.
//
// The window keeps its state and tab in the preferences (value preferences
// 1 and 2) and its unsent text in the chat edit module (chatedit.h).
// Everything runs on the thread that pumps the frame system; a command may
// broadcast UI messages whose receivers destroy the window, so the window
// reads nothing of itself after one.
#pragma once

#include <string>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 CHAT_TABS = 6;
constexpr u32 CHAT_TAB_NONE = 6;
constexpr u32 CHAT_TAB_WHISPER = 5;
constexpr u32 CHAT_LINE_CHARS = 122;     // a sent line with its terminator
constexpr u32 CHAT_MESSAGE_MAX = 121;    // the message line's maximum with its terminator
constexpr u32 CHAT_NAME_MAX = 20;        // the name line's, 19 characters

// States (value preference 1 keeps 0..2).
constexpr u32 CHAT_STATE_COLLAPSED = 0;
constexpr u32 CHAT_STATE_FULL = 1;
constexpr u32 CHAT_STATE_TYPING = 2;
constexpr u32 CHAT_STATE_INITIAL = 3;

// Control messages the window answers.
constexpr u32 GM_CHAT_MSG_CLOSE = 70;
constexpr u32 GM_CHAT_MSG_FOCUS = 71;
constexpr u32 GM_CHAT_MSG_IS_COLLAPSED = 72;  // answers 1 while collapsed
constexpr u32 GM_CHAT_MSG_OPEN_FULL = 73;
constexpr u32 GM_CHAT_MSG_OPEN_TYPING = 74;
constexpr u32 GM_CHAT_MSG_WHISPER = 75;       // msg: a wide name or null

// Children of the window.
constexpr u32 GM_CHAT_CHILD_STATE = 0;
constexpr u32 GM_CHAT_CHILD_MESSAGE = 1;
constexpr u32 GM_CHAT_CHILD_NAME = 2;
constexpr u32 GM_CHAT_CHILD_FILTERS = 3;
constexpr u32 GM_CHAT_CHILD_LOG = 4;
constexpr u32 GM_CHAT_CHILD_TABS = 5;

u32 GmChatProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmChatFiltersProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmChatEditClassProc(const FrameMsgHeader* hdr, void* msg, void* param);

// True while the player, not observing, holds a key bound to the call key
// (key action 148): a click on the HUD then calls instead of acting.
bool GmChatIsInputActive();

// ---- the tables and rules the window follows ----

// The channel a tab writes to, its designator and its edit-line colour.
u32 GmChatTabChannel(u32 tab);
char16_t GmChatTabDesignator(u32 tab);
u32 GmChatTabColor(u32 tab);
// The tab's page text, the observer's where it has one.
u32 GmChatTabText(u32 tab, bool observer);
// Whether a tab's page is enabled.
bool GmChatTabAvailable(u32 tab, bool observer, bool inGuild);
// The label of filter button 0..5 and the channel it shows.
u32 GmChatFilterLabel(u32 button, bool observer);
u32 GmChatFilterChannel(u32 button);
// The tab a designator key selects (with Shift); CHAT_TAB_NONE for others.
u32 GmChatKeyToTab(u32 keyCode);
// A saved state as the window restores it.
u32 GmChatRestoredState(u32 saved);
// The full line: the message as typed when it starts with a designator or
// "/", else the tab's designator (and on the whisper tab the name and a
// comma) in front.
std::u16string GmChatBuildLine(u32 tab, const std::u16string& message, const std::u16string& name);
// The message line's maximum length (with its terminator).
u32 GmChatMessageMax(u32 tab, u32 nameLength);
// Runs a slash command of the message; true when one took the line. The
// name is the whisper line's text.
bool GmChatRunCommand(const std::u16string& message, u32 tab, const std::u16string& name);

// What tests read of a window.
u32 GmChatGetState(u32 window);
u32 GmChatGetTab(u32 window);
