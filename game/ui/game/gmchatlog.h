// The chat window's log of the last 512 lines, the links written into its
// entries and its two strips (the state button and the tab strip).
//
// The log ("Log", child 4 of the chat window) fills itself from the chat
// ring (ChatLogGetEntry) when it is made and then from the chat UI
// messages; every line becomes an entry frame whose markup text decodes the
// line's coded text. Once decoded, the entry rewrites the text so that what
// a player typed shows as literal characters: everything after the marker
// "<quote>" (the message part) is written as runs "<quote=N>" of exactly N
// characters, template codes "[name;code]" become links, and a text without
// the marker is literal as a whole. The chat filter runs on the message
// part before the runs are counted, so a filter that removes or adds
// characters never lets a player's markup take effect.
//
// Entries live as long as the log; the 513th line reuses the oldest entry.
// A new line shows for 18.5 seconds, then fades over 2.5 seconds unless the
// window is open in full. Everything runs on the thread that pumps the
// frame system.
#pragma once

#include <string>
#include <vector>

#include "base/rtl/types.h"
#include "engine/frame/frame.h"

constexpr u32 GM_CHAT_LOG_ENTRIES = 512;
constexpr float GM_CHAT_LOG_TIMEOUT_SECONDS = 18.5f;
constexpr float GM_CHAT_LOG_FADE_SECONDS = 2.5f;
constexpr u32 GM_CHAT_CHANNELS = 15;

// Control messages of the log.
constexpr u32 GM_CHAT_LOG_MSG_FULL = 70;  // msg: 0 or 1 (the window's state is 1)
// Control messages of an entry.
constexpr u32 GM_CHAT_ENTRY_MSG_TIMED_OUT = 72;  // msg: 0 or 1
constexpr u32 GM_CHAT_ENTRY_MSG_SET = 73;        // msg: const GmChatEntryLine*
// Control messages of the state button and the tab strip.
constexpr u32 GM_CHAT_TABS_MSG_STATE = 79;       // msg: state 0..3
constexpr u32 GM_CHAT_STATE_BTN_MSG_STATE = 81;  // msg: state 0..3

// The log's notification to the chat window: a whisper to the player named
// by the param (a wide name).
constexpr u32 GM_CHAT_LOG_NOTIFY_WHISPER = 6;

// The sender colour (links, names) and the text colour of a channel.
u32 GmChatChannelNameColor(u32 channel);
u32 GmChatChannelTextColor(u32 channel);

// A template link written into an entry.
struct GmChatLink {
  u32 anchor;  // 2 for the first link of an entry, then 3, 4, ...
  std::u16string code;
  std::u16string name;
  u32 type;  // 0 skill, 1 equipment
};

// What the rewrite asks of the program: the chat filter, the type of a
// template code (above 1: not a code) and the decoded disclaimer text of
// each template type. Tests give their own.
struct GmChatRewriteEnv {
  void (*filter)(std::u16string* text);
  u32 (*templateType)(const char16_t* code);
  const char16_t* disclaimer[2];
};

// Rewrites a decoded entry text in place (see the header's paragraph):
// returns the links it wrote.
std::vector<GmChatLink> GmChatLogRewrite(std::u16string* text, u32 channel,
                                         const GmChatRewriteEnv& env);

// The rewrite's program environment: the chat filter at the player's level
// and the account client's template codes; no disclaimer texts.
GmChatRewriteEnv GmChatLogProgramEnv();

// The coded text of an entry: a time stamp (flag preference 86) or nothing,
// text 57736 for channel 13, then the line.
std::u16string GmChatLogEntryText(const char16_t* codedLine, u32 channel, u64 fileTime);

// An entry's line (control message 73 of an entry).
struct GmChatEntryLine {
  const char16_t* coded;
  u32 channel;
  u32 timeLow;
  u32 timeHigh;
};

u32 GmChatLogProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The chat window's state button (child 0) and tab strip (child 5).
u32 GmChatStateBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);
u32 GmChatTabsProc(const FrameMsgHeader* hdr, void* msg, void* param);
// The strip's tab buttons: no borders, the chosen one over its border art.
u32 GmChatTabBtnProc(const FrameMsgHeader* hdr, void* msg, void* param);

// What tests read of a log: the entry frames in list order and an entry's
// state.
std::vector<u32> GmChatLogEntries(u32 logFrame);
struct GmChatEntryState {
  u32 code;
  u32 channel;
  bool timedOut;
  bool empty;
  std::u16string text;  // the rewritten text, once decoded
  std::vector<GmChatLink> links;
};
bool GmChatLogGetEntry(u32 entryFrame, GmChatEntryState* out);
// The log's scroll view (child 0) and its frame list.
u32 GmChatLogView(u32 logFrame);
u32 GmChatLogList(u32 logFrame);
